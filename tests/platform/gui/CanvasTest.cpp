// Canvas drawing checked on bitmap pixels: text cells, opaque background and clipping, shapes,
// clip regions, saved states and mapping.
#include "platform/core/Exceptions.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Regions.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>
#include <QFontInfo>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

using kovra_test::NewBitmap;

bool Dark(TCanvas& c, int x, int y)
{
    TColor p = c.Pixel(x, y);
    return GetRValue(p) < 100 && GetGValue(p) < 100 && GetBValue(p) < 100;
}

bool AnyDark(TCanvas& c, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Dark(c, x, y))
                return true;
    return false;
}

} // namespace

TEST(Canvas, ExtTextOutOpaqueClippedWithCellAdvances)
{
    auto bmp = NewBitmap(240, 40);
    TCanvas& c = *bmp->Canvas();
    c.Font()->SetName("Courier New");
    c.Font()->SetHeight(-14);
    TTextMetric tm = c.GetTextMetrics();
    const int cell = 20; // much wider than a glyph: gaps between cells stay blank
    const int dx[] = {cell, cell, cell, cell, cell, cell};
    c.SetTextColor(clBlack);
    c.SetBkColor(clRed);
    c.SetBkMode(OPAQUE);
    TRect clip = Rect(10, 5, 10 + 3 * cell, 5 + tm.tmHeight); // room for three of the six cells
    c.ExtTextOut(10, 5, ETO_OPAQUE | ETO_CLIPPED, &clip, "||||||", dx);

    EXPECT_EQ(c.Pixel(10, 5), clRed);               // background inside the rectangle
    EXPECT_EQ(c.Pixel(clip.Right + 5, 6), clWhite); // neither background nor text past the clip
    EXPECT_FALSE(AnyDark(c, clip.Right, 0, 240, 40));
    EXPECT_EQ(c.Pixel(10, clip.Bottom), clWhite); // nothing below the cell
    for (int i = 0; i < 3; ++i)                   // one glyph per cell, each inside its own cell's left part
        EXPECT_TRUE(AnyDark(c, 10 + i * cell, 5, 10 + i * cell + tm.tmAveCharWidth + 1, clip.Bottom)) << i;
    for (int i = 0; i < 3; ++i) // the rest of each cell is empty
        EXPECT_FALSE(AnyDark(c, 10 + i * cell + tm.tmAveCharWidth + 2, 5, 10 + (i + 1) * cell, clip.Bottom)) << i;
}

TEST(Canvas, TextOutUsesFontColourAndBrushUntilChangedAgain)
{
    auto bmp = NewBitmap(100, 30);
    TCanvas& c = *bmp->Canvas();
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-12);
    c.Font()->SetColor(clBlack);
    c.Brush()->SetColor(clYellow);
    c.TextOut(2, 2, "W");
    EXPECT_EQ(c.Pixel(2, 2), clYellow); // opaque with the brush colour
    EXPECT_EQ(c.PenPos(), Point(2 + c.TextWidth("W"), 2));
    c.Brush()->SetStyle(bsClear);
    c.TextOut(40, 2, "W");
    EXPECT_EQ(c.Pixel(40, 2), clWhite); // transparent brush: no background
    // A device-context colour set after the font was selected stays until the font changes.
    c.SetTextColor(clBlue);
    c.SetBkMode(TRANSPARENT);
    c.ExtTextOut(70, 2, 0, nullptr, "W");
    bool blue = false;
    for (int y = 2; y < 20; ++y)
        for (int x = 70; x < 85; ++x)
            blue = blue || (GetBValue(c.Pixel(x, y)) > 200 && GetRValue(c.Pixel(x, y)) < 120);
    EXPECT_TRUE(blue);
}

// An underline or a strike-out lies under the text it belongs to, wherever the text stands.
TEST(Canvas, DecorationsStayUnderTheirText)
{
    for (TFontStyle style : {fsUnderline, fsStrikeOut}) {
        SCOPED_TRACE(style == fsUnderline ? "underline" : "strike-out");
        auto bmp = NewBitmap(200, 30);
        TCanvas& c = *bmp->Canvas();
        c.Font()->SetName("Arial");
        c.Font()->SetHeight(-14);
        c.Font()->SetColor(clBlack);
        c.Font()->SetStyle(style);
        c.Brush()->SetStyle(bsClear);
        c.TextOut(120, 4, "a   a");
        const int w = c.TextWidth("a   a");
        EXPECT_FALSE(AnyDark(c, 0, 0, 118, 30)) << "a decoration drawn away from its text";
        // Over the blanks the decoration is the only ink.
        EXPECT_TRUE(AnyDark(c, 120 + w / 2 - 1, 4, 120 + w / 2 + 1, 26));
    }
}

TEST(Canvas, TextRectFillsWithBrushAndClips)
{
    auto bmp = NewBitmap(100, 30);
    TCanvas& c = *bmp->Canvas();
    c.Brush()->SetColor(clLime);
    c.TextRect(Rect(5, 5, 30, 25), 0, 0, "WWWWWWWWWW");
    EXPECT_EQ(c.Pixel(29, 24), clLime);
    EXPECT_EQ(c.Pixel(30, 10), clWhite);
    EXPECT_EQ(c.Pixel(4, 10), clWhite);
    EXPECT_FALSE(AnyDark(c, 30, 0, 100, 30));
}

TEST(Canvas, MetricsAndFitCountInCells)
{
    auto bmp = NewBitmap(10, 10);
    TCanvas& c = *bmp->Canvas();
    c.Font()->SetName("Courier New");
    c.Font()->SetHeight(-13);
    TTextMetric tm = c.GetTextMetrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0); // clear bit = fixed pitch
    EXPECT_EQ(tm.tmOverhang, 0);
    const int cw = c.GetCharWidth('a');
    EXPECT_GT(cw, 0);
    EXPECT_EQ(c.GetCharWidth('W'), cw);
    EXPECT_EQ(c.TextWidth("abcdef"), 6 * cw);
    EXPECT_EQ(c.TextHeight("x"), tm.tmHeight);
    int fit = -1;
    int dx[6] = {};
    TSize sz = c.GetTextExtentExPoint("abcdef", 3 * cw + 1, &fit, dx);
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(sz.cx, 6 * cw);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dx[i], (i + 1) * cw);
    c.GetTextExtentExPoint("abc", 0, &fit, nullptr);
    EXPECT_EQ(fit, 0);

    c.Font()->SetName("Arial");
    EXPECT_NE(c.GetTextMetrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_LT(c.TextWidth("iii"), c.TextWidth("WWW"));
    c.Font()->SetStyle(fsBold);
    EXPECT_EQ(c.GetTextMetrics().tmWeight, 700);
}

TEST(Canvas, FontFamiliesMapToMetricCompatibleFaces)
{
    EXPECT_EQ(MapFontFamily("courier new"), "Liberation Mono");
    EXPECT_EQ(MapFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(MapFontFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(MapFontFamily("Some Font"), "Some Font");
    TFont f;
    f.SetName("Courier New");
    QFontInfo info(f.ToQFont());
    EXPECT_TRUE(info.fixedPitch());
    EXPECT_EQ(info.family(), "Liberation Mono");
    f.SetSize(10);
    EXPECT_EQ(f.Height(), -13);
    EXPECT_EQ(f.Size(), 10);
    f.SetHeight(20); // positive: the cell height
    TFont g;
    g.SetName("Courier New");
    g.SetHeight(20);
    auto bmp = NewBitmap(4, 4);
    bmp->Canvas()->Font()->Assign(g);
    EXPECT_NEAR(bmp->Canvas()->GetTextMetrics().tmHeight, 20, 1);
}

TEST(Canvas, ShapesCoverPlatformPixels)
{
    auto bmp = NewBitmap(20, 20);
    TCanvas& c = *bmp->Canvas();
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetColor(clRed);
    c.Rectangle(2, 2, 8, 8);
    EXPECT_EQ(c.Pixel(2, 2), clBlack);
    EXPECT_EQ(c.Pixel(7, 7), clBlack);
    EXPECT_EQ(c.Pixel(8, 8), clWhite); // right and bottom edges are outside
    EXPECT_EQ(c.Pixel(4, 4), clRed);
    c.Brush()->SetColor(clBlue);
    c.FrameRect(Rect(10, 10, 15, 15));
    EXPECT_EQ(c.Pixel(10, 10), clBlue);
    EXPECT_EQ(c.Pixel(14, 14), clBlue);
    EXPECT_EQ(c.Pixel(12, 12), clWhite);
    c.MoveTo(0, 19);
    c.LineTo(5, 19);
    EXPECT_EQ(c.Pixel(4, 19), clBlack);
    EXPECT_EQ(c.Pixel(5, 19), clWhite); // the end point is not drawn
    // A focus rectangle drawn twice leaves the picture as it was.
    c.DrawFocusRect(Rect(1, 1, 19, 19));
    EXPECT_NE(c.Pixel(1, 1), clWhite);
    c.DrawFocusRect(Rect(1, 1, 19, 19));
    EXPECT_EQ(c.Pixel(1, 1), clWhite);
}

TEST(Canvas, ClipRegionAndSavedStates)
{
    auto bmp = NewBitmap(40, 40);
    TCanvas& c = *bmp->Canvas();
    auto rgn = CreateEllipticRgn(0, 0, 40, 40);
    int level = c.SaveDC();
    EXPECT_EQ(level, 1);
    c.SelectClipRgn(rgn.get());
    c.SetTextColor(clRed);
    c.Brush()->SetColor(clGreen);
    c.FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(c.Pixel(20, 20), clGreen);
    EXPECT_EQ(c.Pixel(1, 1), clWhite); // corner outside the ellipse
    EXPECT_TRUE(c.RestoreDC(-1));
    EXPECT_EQ(c.GetTextColor(), clBlack);
    EXPECT_EQ(c.Brush()->Color(), clWhite);
    c.Brush()->SetColor(clBlue);
    c.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(c.Pixel(1, 1), clBlue); // the clip went with the restored state
    EXPECT_FALSE(c.RestoreDC(-1));
    c.IntersectClipRect(10, 10, 20, 20);
    EXPECT_EQ(c.ClipRect(), Rect(10, 10, 20, 20));
    c.FillRect(Rect(0, 0, 40, 40));
    EXPECT_NE(c.Pixel(9, 9), clBlue);
    EXPECT_EQ(c.Pixel(19, 19), clBlue);
    EXPECT_NE(c.Pixel(20, 20), clBlue);
}

TEST(Canvas, WindowOriginMovesDrawing)
{
    auto bmp = NewBitmap(20, 20);
    TCanvas& c = *bmp->Canvas();
    c.SetWindowOrg(100, 50);
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(100, 50, 102, 52));
    EXPECT_EQ(c.Pixel(100, 50), clRed);
    c.SetWindowOrg(0, 0);
    EXPECT_EQ(c.Pixel(0, 0), clRed);
    EXPECT_EQ(c.Pixel(2, 2), clWhite);
}

namespace {

// A widget that paints through a canvas, as controls do in their paint events.
class PaintedWidget : public QWidget {
public:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        TCanvas canvas;
        canvas.BeginPaint(&painter, FromQRect(event->rect()));
        canvas.Brush()->SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, width(), height()));
        auto rgn = CreateRectRgn(0, 0, 30, 40); // only the left part may be painted
        canvas.SelectClipRgn(rgn.get());
        canvas.Font()->SetName("Courier New");
        canvas.Font()->SetHeight(-16);
        canvas.Font()->SetColor(clBlack);
        canvas.Brush()->SetColor(clAqua);
        canvas.TextOut(2, 2, "MMMMMMMMMM");
        canvas.SelectClipRgn(nullptr);
        canvas.EndPaint();
    }
};

} // namespace

TEST(Canvas, PaintsWidgetThroughPaintEvent)
{
    PaintedWidget w;
    w.resize(120, 40);
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    w.render(&image);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::cyan)); // opaque text background
    EXPECT_EQ(image.pixelColor(29, 3), QColor(Qt::cyan));
    EXPECT_EQ(image.pixelColor(31, 3), QColor(Qt::white)); // clipped away
    EXPECT_EQ(image.pixelColor(100, 30), QColor(Qt::white));
    bool ink = false;
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 30; ++x)
            ink = ink || image.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(ink);
}

TEST(Canvas, EdgesUseButtonColours)
{
    auto bmp = NewBitmap(12, 12);
    TCanvas& c = *bmp->Canvas();
    TRect r = Rect(0, 0, 12, 12);
    c.Frame3D(r, clRed, clBlue, 2);
    EXPECT_EQ(r, Rect(2, 2, 10, 10));
    EXPECT_EQ(c.Pixel(0, 5), clRed);   // left
    EXPECT_EQ(c.Pixel(1, 1), clRed);   // second ring
    EXPECT_EQ(c.Pixel(11, 5), clBlue); // right
    EXPECT_EQ(c.Pixel(11, 0), clBlue); // top-right corner belongs to the right side
    EXPECT_EQ(c.Pixel(5, 5), clWhite);

    TRect e = Rect(2, 2, 10, 10);
    c.DrawEdge(e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(e, Rect(4, 4, 8, 8));
    EXPECT_EQ(c.Pixel(2, 5), ColorToRGB(clBtnShadow));
    EXPECT_EQ(c.Pixel(3, 5), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(c.Pixel(9, 5), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(c.Pixel(8, 5), ColorToRGB(cl3DLight));
}

TEST(Canvas, InjectedMetricsAnswerEveryMeasuringCall)
{
    auto bmp = NewBitmap(10, 10);
    TCanvas& c = *bmp->Canvas();
    TFixedTextMetrics fixed;
    c.SetMetricsSource(&fixed);
    c.Font()->SetHeight(-16);
    EXPECT_EQ(c.GetCharWidth('i'), 8);
    EXPECT_EQ(c.GetCharWidth(0xE0), 8);
    EXPECT_EQ(c.TextWidth("iWi"), 24);
    const TTextMetric tm = c.GetTextMetrics();
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmDescent, 4);
    int fit = -1;
    EXPECT_EQ(c.GetTextExtentExPoint("abcdef", 20, &fit, nullptr).cx, 48);
    EXPECT_EQ(fit, 2);
    // Scaled by the font's pixel height; a new font is measured by the source too.
    c.Font()->SetHeight(-32);
    EXPECT_EQ(c.TextWidth("ab"), 32);
    c.SetMetricsSource(nullptr);
    c.Font()->SetName("Arial");
    EXPECT_LT(c.TextWidth("iii"), c.TextWidth("WWW"));
}
