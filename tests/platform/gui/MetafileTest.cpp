// Metafiles: a recorded page replayed scaled into a smaller rectangle.
#include "platform/gui/Bitmap.h"
#include "platform/gui/Metafile.h"

#include <gtest/gtest.h>
#include <QImage>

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
