// Bitmaps: mask drawing with raster operations, transparent drawing, scan lines, resizing and BMP files.
#include "platform/core/Exceptions.h"
#include "platform/gui/Bitmap.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cstdio>

namespace {

using kovra_test::NewBitmap;

} // namespace

TEST(Bitmap, MaskDrawingWithRasterOperations)
{
    // Picture: a red square on a green background; green is transparent.
    auto picture = NewBitmap(10, 10);
    picture->Canvas()->Brush()->SetColor(clLime);
    picture->Canvas()->FillRect(Rect(0, 0, 10, 10));
    picture->Canvas()->Brush()->SetColor(clRed);
    picture->Canvas()->FillRect(Rect(3, 3, 7, 7));
    // Mask by copying into a monochrome bitmap with the source's background colour = key.
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(10, 10);
    picture->Canvas()->SetBkColor(clLime);
    ASSERT_TRUE(mask.Canvas()->BitBlt(0, 0, 10, 10, picture->Canvas(), 0, 0, SRCCOPY));
    EXPECT_EQ(mask.Canvas()->Pixel(0, 0), clWhite);
    EXPECT_EQ(mask.Canvas()->Pixel(5, 5), clBlack);

    auto dest = NewBitmap(10, 10);
    TCanvas& d = *dest->Canvas();
    d.Brush()->SetColor(clBlue);
    d.FillRect(Rect(0, 0, 10, 10));
    d.BitBlt(0, 0, 10, 10, picture->Canvas(), 0, 0, SRCINVERT);
    d.SetTextColor(clBlack); // the fill above made the background colour blue
    d.SetBkColor(clWhite);
    d.BitBlt(0, 0, 10, 10, mask.Canvas(), 0, 0, SRCAND); // mono source: 0 = text colour, 1 = background
    d.BitBlt(0, 0, 10, 10, picture->Canvas(), 0, 0, SRCINVERT);
    EXPECT_EQ(d.Pixel(0, 0), clBlue);
    EXPECT_EQ(d.Pixel(5, 5), clRed);

    // The same through Mask() and a transparent Draw.
    TBitmap copy;
    copy.Assign(*picture);
    copy.Mask(clLime);
    EXPECT_TRUE(copy.Monochrome());
    EXPECT_EQ(copy.Canvas()->Pixel(0, 0), clWhite);
    picture->SetTransparent(true); // transparent colour: the bottom-left pixel (green)
    EXPECT_EQ(picture->TransparentColor(), clLime);
    auto dest2 = NewBitmap(20, 20);
    dest2->Canvas()->StretchDraw(Rect(0, 0, 20, 20), picture.get());
    EXPECT_EQ(dest2->Canvas()->Pixel(1, 1), clWhite);
    EXPECT_EQ(dest2->Canvas()->Pixel(10, 10), clRed);
}

TEST(Bitmap, PixelFormatsScanLinesAndFiles)
{
    auto b = NewBitmap(3, 2);
    b->Canvas()->SetPixel(0, 0, RGB(10, 20, 30));
    auto* row = static_cast<unsigned char*>(b->ScanLine(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], 30); // blue, green, red
    EXPECT_EQ(row[1], 20);
    EXPECT_EQ(row[2], 10);
    row[3] = 200; // pixel (1, 0) blue byte
    EXPECT_EQ(b->Canvas()->Pixel(1, 0), RGB(255, 255, 200));
    EXPECT_EQ(b->ScanLine(2), nullptr);

    EXPECT_THROW(b->SetSize(200000, 200000), EOutOfResources);
    EXPECT_EQ(b->Width(), 3);
    b->SetSize(5, 4); // old pixels stay, new ones are white
    EXPECT_EQ(b->Canvas()->Pixel(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(b->Canvas()->Pixel(4, 3), clWhite);

    const kovra_test::TempFolder folder("kovra-bitmap");
    const std::string name = folder / "saved.bmp";
    b->SaveToFile(name);
    TBitmap loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.Width(), 5);
    EXPECT_EQ(loaded.Height(), 4);
    EXPECT_EQ(loaded.Canvas()->Pixel(0, 0), RGB(10, 20, 30));

    EXPECT_THROW(loaded.LoadFromBytes("not a picture"), EInvalidGraphic);
    EXPECT_EQ(loaded.Width(), 5); // a failed load keeps the picture
    EXPECT_THROW(loaded.LoadFromFile(folder / "no_such_file.bmp"), EFOpenError);

    TBitmap eight;
    eight.SetPixelFormat(pf8bit);
    eight.SetSize(2, 2);
    eight.Canvas()->Brush()->SetColor(clRed);
    eight.Canvas()->FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(eight.Canvas()->Pixel(0, 0), clRed); // painted through a true-colour copy, mapped back
    EXPECT_EQ(eight.PixelFormat(), pf8bit);
}
