// TImageList: strips split into images, masks and mask colours make transparent parts.
#include "platform/gui/Bitmap.h"
#include "platform/gui/ImageList.h"

#include <gtest/gtest.h>

TEST(ImageList, StripsMasksAndDrawing)
{
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(4);
    // A strip of three 4x4 images: red, green, blue; the blue one has a lime corner.
    TBitmap strip(12, 4);
    TCanvas& s = *strip.Canvas();
    const TColor colours[] = {clRed, clGreen, clBlue};
    for (int i = 0; i < 3; ++i) {
        s.Brush()->SetColor(colours[i]);
        s.FillRect(Rect(i * 4, 0, i * 4 + 4, 4));
    }
    s.SetPixel(8, 0, clLime);
    EXPECT_EQ(list.AddMasked(&strip, clLime), 0);
    EXPECT_EQ(list.Count(), 3);

    TBitmap mask(4, 4); // white = transparent: the left column
    mask.SetMonochrome(true);
    mask.Canvas()->Brush()->SetColor(clBlack);
    mask.Canvas()->FillRect(Rect(1, 0, 4, 4));
    TBitmap red(4, 4);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(list.Add(&red, &mask), 3);

    TBitmap target(20, 4);
    TCanvas& t = *target.Canvas();
    list.Draw(&t, 0, 0, 2);
    list.Draw(&t, 8, 0, 3);
    list.Draw(&t, 14, 0, 99);          // nothing for a wrong index
    EXPECT_EQ(t.Pixel(0, 0), clWhite); // lime corner transparent
    EXPECT_EQ(t.Pixel(1, 1), clBlue);
    EXPECT_EQ(t.Pixel(8, 0), clWhite); // masked column
    EXPECT_EQ(t.Pixel(9, 0), clRed);
    EXPECT_EQ(t.Pixel(15, 0), clWhite);

    list.Delete(0);
    EXPECT_EQ(list.Count(), 3);
    list.SetWidth(8); // a new size empties the list
    EXPECT_EQ(list.Count(), 0);
}
