// Tests of the viewer's drawing helpers, platform fonts and module start on the offscreen platform.
#include <gtest/gtest.h>

#include <QCursor>
#include <QPoint>

#include "html/HtmlSupport.h"
#include "html/StyleProps.h"
#include "html/gui/HtmlDraw.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/MyFont.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "support/Pictures.h"

namespace {

using kovra_test::WhiteBitmap;

// The lowest row holding a pixel that is not white, or -1.
int LowestInk(TBitmap& b)
{
    for (int y = b.Height() - 1; y >= 0; --y)
        for (int x = 0; x < b.Width(); ++x)
            if (ColorToRGB(b.Canvas()->Pixel(x, y)) != clWhite)
                return y;
    return -1;
}

TEST(HtmlDraw, WrapTextInRect)
{
    auto b = WhiteBitmap(200, 200);
    TCanvas& c = *b->Canvas();
    c.Font()->SetColor(clBlack);
    const int line = c.TextHeight("A");
    WrapTextInRect(c, 5, 5, 60, 5 + 3 * line, "one two three four five six seven eight nine ten eleven");
    const int lowest = LowestInk(*b);
    EXPECT_GT(lowest, 5 + line);     // wrapped onto further lines
    EXPECT_LT(lowest, 5 + 3 * line); // no line passes Bottom

    auto narrow = WhiteBitmap(100, 100);
    WrapTextInRect(*narrow->Canvas(), 10, 0, 12, 100, "overlongword"); // a word that never fits: one line
    EXPECT_GE(LowestInk(*narrow), 0);
    WrapTextInRect(*narrow->Canvas(), 50, 0, 10, 100, "a b c"); // Right <= X ends
    WrapTextInRect(*narrow->Canvas(), 0, 0, 100, 100, "   ");
}

TEST(HtmlDraw, ThreeDEdgesAndFormFrames)
{
    auto b = WhiteBitmap(50, 50);
    TCanvas& c = *b->Canvas();
    T3DRectStyle doc;
    doc.Background = clWhite;
    Draw3DRect(doc, c, 10, 10, 30, 30, true);
    EXPECT_EQ(ColorToRGB(c.Pixel(10, 15)), clSilver); // light edge on a white page
    EXPECT_EQ(ColorToRGB(c.Pixel(29, 15)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(c.Pixel(20, 20)), clWhite);
    Draw3DRect(doc, c, 0, -100000, 5, 100000, false);               // clamped vertically, no failure
    EXPECT_EQ(ColorToRGB(c.Pixel(0, 49)), ColorToRGB(clBtnShadow)); // the left edge runs on past the area
    // A white page from a document colour (bgcolor=#ffffff carries the palette flag) is white too.
    for (TColor white : {TColor(0x2FFFFFF), TColor(0x0FFFFFF)}) {
        doc.Background = white;
        c.Brush()->SetColor(clBlue);
        c.FillRect(TRect{40, 0, 70, 30});
        Draw3DRect(doc, c, 40, 10, 60, 30, true);
        EXPECT_EQ(ColorToRGB(c.Pixel(40, 15)), clSilver) << std::hex << white;
    }
    ASSERT_NE(ColorToRGB(clBtnHighlight) & 0xFFFFFF, clSilver); // the edge a coloured page gets differs

    DrawFormControlRect(c, 0, 0, 20, 20, false);
    EXPECT_EQ(ColorToRGB(c.Pixel(0, 5)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(c.Pixel(10, 10)), clWhite);
    EXPECT_EQ(TextExtentX(c, "abcdef", 3), c.TextWidth("abc"));
    EXPECT_EQ(TextExtentX(c, "abc", 99), c.TextWidth("abc"));
}

TEST(HtmlDraw, ThreeDEdgesOfATallPageKeepTheirLowerPart)
{
    // A printed page at a high resolution is far taller than a screen.
    auto b = WhiteBitmap(40, 7000);
    TCanvas& c = *b->Canvas();
    T3DRectStyle doc;
    doc.Background = clWhite;
    Draw3DRect(doc, c, 10, 100, 30, 6500, false);
    EXPECT_EQ(ColorToRGB(c.Pixel(10, 5000)), ColorToRGB(clBtnShadow)); // left edge
    EXPECT_EQ(ColorToRGB(c.Pixel(20, 6499)), clSilver);                // bottom edge
    EXPECT_EQ(ColorToRGB(c.Pixel(20, 6000)), clWhite);
}

TEST(HtmlDraw, ModuleStartAndPlatformFonts)
{
    StartHtmlModule();
    ASSERT_NE(StockBitmap(1001), nullptr);
    ASSERT_NE(StockBitmap(1002), nullptr);
    ASSERT_NE(StockBitmap(1005), nullptr);
    EXPECT_TRUE(StockBitmap(1005)->Monochrome());
    EXPECT_EQ(StockBitmap(1003), nullptr);
    // Drawn when first asked for, once: the same picture every time, each with its own art.
    EXPECT_EQ(StockBitmap(1001), StockBitmap(1001));
    EXPECT_EQ(ColorToRGB(StockBitmap(1001)->Canvas()->Pixel(2, 2)), 0x0000FF);  // the red cross
    EXPECT_EQ(ColorToRGB(StockBitmap(1002)->Canvas()->Pixel(11, 2)), 0x00FFFF); // the yellow sun
    EXPECT_EQ(ColorToRGB(StockBitmap(1005)->Canvas()->Pixel(15, 0)), clWhite);  // transparent corner
    EXPECT_EQ(ColorToRGB(StockBitmap(1005)->Canvas()->Pixel(0, 0)), clBlack);
    EXPECT_EQ(HtmlModule().ColorBits, 24); // every screen deeper than 8 bits counts as true colour
    EXPECT_EQ(HtmlModule().ScreenPPI, ScreenPixelsPerInch());
    // The five viewer cursors are the program's pictures, each with its own hot spot.
    const QPoint hotSpots[5] = {{5, 0}, {7, 8}, {7, 7}, {7, 7}, {7, 7}};
    for (int i = HandCursor; i <= DownOnlyCursor; ++i) {
        const QCursor cursor = Screen().Cursors(i);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << i;
        EXPECT_EQ(cursor.hotSpot(), hotSpots[i - 1]) << i;
    }

    // Fallback through the platform: a face nobody has, then a generic family.
    TPlatformFontResolver platformFonts;
    TStyleContext document;
    document.Fonts = &platformFonts;
    TProperties p;
    p.Context = &document;
    p.Props[piFontFamily] = "No Such Face Anywhere, monospace";
    p.Props[piFontSize] = 12.0;
    const TFontInfo font = p.GetFont();
    EXPECT_EQ(font.Name, "Courier New");
    EXPECT_GT(platformFonts.EmHeight(font), 10);
    auto made = MakeMyFont(font);
    EXPECT_EQ(made->Size(), 12);
    TMyFont copy;
    made->BGColor = 0x123456;
    copy.Assign(*made);
    EXPECT_EQ(copy.BGColor, 0x123456);
    EXPECT_EQ(copy.Name(), "Courier New");
    EndHtmlModule();
    EXPECT_EQ(StockBitmap(1001), nullptr);
}

} // namespace
