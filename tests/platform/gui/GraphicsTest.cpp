// Fonts, brushes and colours: change notices, sizes across resolutions, system colours from the palette.
#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/SystemFonts.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cmath>

TEST(Graphics, FontChangeNoticesAndResolution)
{
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    };
    font.SetName("Arial");
    font.SetName("Arial"); // unchanged: no notice
    font.SetStyle(fsBold | fsItalic);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(font.Style(), fsBold | fsItalic);

    TFont screen;
    screen.SetSize(12); // 16 pixels at 96 per inch
    EXPECT_EQ(screen.Height(), -16);
    TFont printer;
    printer.SetPixelsPerInch(600);
    printer.Assign(screen); // keeps the size in points at the printer's resolution
    EXPECT_EQ(printer.Height(), -100);
    EXPECT_EQ(printer.Size(), 12);
}

TEST(Graphics, BrushColourMakesClearBrushSolid)
{
    TBrush brush;
    brush.SetStyle(bsClear);
    brush.SetColor(clRed);
    EXPECT_EQ(brush.Style(), bsSolid);
    brush.SetColor(clNone);
    EXPECT_EQ(brush.Style(), bsClear);
}

TEST(Graphics, SystemColoursFollowThePalette)
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Highlight, QColor(10, 20, 30));
    LoadSystemColors(palette);
    EXPECT_EQ(ColorToRGB(clWindow), RGB(1, 2, 3));
    EXPECT_EQ(ToQColor(clHighlight), QColor(10, 20, 30));
    EXPECT_EQ(ToQColor(RGB(7, 8, 9) | 0x02000000), QColor(7, 8, 9)); // palette-relative flag ignored
    LoadSystemColors();
}

TEST(Graphics, DisplayFactsComeFromTheScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int ppi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    EXPECT_EQ(ScreenPixelsPerInch(), ppi);
    EXPECT_EQ(Screen().PixelsPerInch(), ppi);
    EXPECT_EQ(DisplayColorBits(), screen->depth());
    // Pictures in memory answer with the screen's facts, as windows do.
    TBitmap bitmap(10, 10);
    EXPECT_EQ(bitmap.Canvas()->GetDeviceCaps(BITSPIXEL), screen->depth());
    EXPECT_EQ(bitmap.Canvas()->GetDeviceCaps(LOGPIXELSX), ppi);
    EXPECT_EQ(bitmap.Canvas()->GetDeviceCaps(LOGPIXELSY), ppi);
    // A new font is 8 points at the screen's resolution.
    TFont font;
    EXPECT_EQ(font.PixelsPerInch(), ppi);
    EXPECT_EQ(font.Size(), 8);
}

// The screen's device context answers with the display's facts, and text measured on it uses them.
TEST(Graphics, ScreenCanvasReportsTheDisplay)
{
    TScreenCanvas screen;
    const QScreen* display = QGuiApplication::primaryScreen();
    ASSERT_NE(nullptr, display);
    const int ppi = qRound(display->logicalDotsPerInchY());
    EXPECT_EQ(ppi, Screen().PixelsPerInch());
    EXPECT_EQ(ppi, screen.GetDeviceCaps(LOGPIXELSX));
    EXPECT_EQ(ppi, screen.GetDeviceCaps(LOGPIXELSY));
    EXPECT_EQ(display->geometry().width(), screen.GetDeviceCaps(HORZRES));
    EXPECT_EQ(display->geometry().height(), screen.GetDeviceCaps(VERTRES));
    EXPECT_EQ(ppi, screen.Font()->PixelsPerInch());
    EXPECT_GT(screen.TextWidth("Kovra"), 0);
}

// The desktop's fonts as the caption bar and the colour picker take them: the general font by its name and
// size alone, the caption font with a name of at most 32 characters.
TEST(Graphics, SystemFontsCarryTheDesktopsNameAndSize)
{
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const TFont general = SystemGeneralFont();
    EXPECT_EQ(general.Name(), FromQString(desktop.family()));
    EXPECT_NE(general.Height(), 0);
    EXPECT_EQ(general.Style(), 0);
    const TFont caption = SystemCaptionFont();
    EXPECT_FALSE(caption.Name().empty());
    EXPECT_LE(caption.Name().size(), 32u);
    EXPECT_NE(caption.Height(), 0);
}
