// Metafiles: a recorded page replayed scaled into a smaller rectangle.
#include "platform/gui/Bitmap.h"
#include "platform/gui/Metafile.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPicture>
#include <string>
#include <vector>

TEST(Metafile, RecordedPageReplaysScaled)
{
    TBitmap reference(200, 100); // stands for the printer page
    TMetafile page;
    {
        TMetafileCanvas canvas(&page, reference.Canvas());
        EXPECT_EQ(canvas.GetDeviceCaps(HORZRES), 200);
        canvas.Brush()->SetColor(clRed);
        canvas.Pen()->SetStyle(psClear);
        canvas.FillRect(Rect(0, 0, 100, 50));
        canvas.Brush()->SetColor(clBlue);
        canvas.FillRect(Rect(100, 50, 200, 100));
        canvas.Font()->SetHeight(-40);
        canvas.Font()->SetColor(clBlack);
        canvas.Brush()->SetStyle(bsClear);
        canvas.TextOut(120, 2, "W"); // text survives the recording
    }
    EXPECT_EQ(page.Width(), 200);
    EXPECT_EQ(page.Height(), 100);

    TBitmap preview(100, 50); // half size
    preview.Canvas()->StretchDraw(Rect(0, 0, 100, 50), &page);
    TCanvas& c = *preview.Canvas();
    EXPECT_EQ(c.Pixel(10, 10), clRed);
    EXPECT_EQ(c.Pixel(45, 20), clRed);
    EXPECT_EQ(c.Pixel(55, 20), clWhite);
    EXPECT_EQ(c.Pixel(55, 30), clBlue);
    EXPECT_EQ(c.Pixel(99, 49), clBlue);
    EXPECT_EQ(c.Pixel(45, 30), clWhite);
    int dark = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 55; x < 100; ++x)
            dark += GetRValue(c.Pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 10);

    TBitmap twice(400, 200); // and twice the size, placed with an offset
    twice.Canvas()->StretchDraw(Rect(0, 0, 400, 200), &page);
    EXPECT_EQ(twice.Canvas()->Pixel(190, 90), clRed);
    EXPECT_EQ(twice.Canvas()->Pixel(210, 110), clBlue);
}

// A page of text is recorded character by character at the advances given, and holds a few hundred bytes a
// character at most (a recorded run of glyphs kept their outlines: a kilobyte and more each).
TEST(Metafile, TextKeepsItsAdvancesInFewBytesACharacter)
{
    TBitmap reference(600, 400);
    TMetafile page;
    constexpr int kLines = 20, kChars = 60, kCell = 9;
    {
        TMetafileCanvas canvas(&page, reference.Canvas());
        canvas.Font()->SetHeight(-14);
        canvas.Font()->SetColor(clBlack);
        canvas.Brush()->SetStyle(bsClear);
        std::string line;
        for (int i = 0; i < kChars; ++i)
            line += static_cast<char>(i % 2 ? '\xC6' : 'W'); // Cyrillic capital ZHE and W
        const std::vector<int> dx(kChars, kCell);
        for (int y = 0; y < kLines; ++y)
            canvas.ExtTextOut(4, 4 + y * 18, 0, nullptr, line, dx.data());
    }
    EXPECT_LT(page.Picture().size(), 400u * kLines * kChars);

    TBitmap replay(600, 400);
    replay.Canvas()->StretchDraw(Rect(0, 0, 600, 400), &page);
    // Every cell of the first line has ink, and the gap after the last cell has none.
    auto inked = [&](int left, int right) {
        for (int y = 4; y < 22; ++y)
            for (int x = left; x < right; ++x)
                if (GetRValue(replay.Canvas()->Pixel(x, y)) < 128)
                    return true;
        return false;
    };
    for (int i = 0; i < kChars; ++i)
        EXPECT_TRUE(inked(4 + i * kCell, 4 + (i + 1) * kCell)) << "cell " << i;
    EXPECT_FALSE(inked(4 + kChars * kCell + 4, 600));
}
