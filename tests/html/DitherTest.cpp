// Tests of colour reduction: lookups, Floyd-Steinberg arithmetic, serpentine rows, palettes, failures.
#include "html/Dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

TDibImage Rgb(int w, int h, const std::vector<TPaletteEntry>& pixels)
{
    TDibImage image;
    image.Allocate(w, h, 24);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = image.Row(i / w) + (i % w) * 3;
        p[0] = pixels[static_cast<size_t>(i)].B;
        p[1] = pixels[static_cast<size_t>(i)].G;
        p[2] = pixels[static_cast<size_t>(i)].R;
    }
    return image;
}

TPaletteEntry Grey(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)}; }

std::vector<int> Indexes(const TDibImage& image)
{
    std::vector<int> out;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            out.push_back(image.Row(y)[x]);
    return out;
}

} // namespace

TEST(Dither, WebCubeLevels)
{
    TNetscapeColorLookup cube;
    struct Case {
        int grey, index, level;
    } cases[] = {{0, 0, 0}, {24, 0, 0}, {25, 0, 0}, {48, 43, 51}, {255, 215, 255}};
    for (const Case& c : cases) {
        uint8_t r, g, b;
        EXPECT_EQ(c.index, cube.Lookup(Grey(c.grey).R, Grey(c.grey).G, Grey(c.grey).B, r, g, b)) << c.grey;
        EXPECT_EQ(c.level, r);
    }
    const TPalette web = WebPalette();
    ASSERT_EQ(216u, web.size());
    EXPECT_EQ((TPaletteEntry{0, 51, 102}), web[0 * 36 + 1 * 6 + 2]);
}

TEST(Dither, FirstColourOfACellDecidesTheWholeCell)
{
    // (0,0,4) is nearer entry 0, (7,0,0) nearer entry 1; both lie in the same 5-bit cell.
    const TPalette palette = {{0, 0, 12}, {12, 0, 0}};
    uint8_t r, g, b;
    TFastColorLookup a(palette);
    EXPECT_EQ(0, a.Lookup(0, 0, 4, r, g, b));
    EXPECT_EQ(0, a.Lookup(7, 0, 0, r, g, b));
    TFastColorLookup other(palette);
    EXPECT_EQ(1, other.Lookup(7, 0, 0, r, g, b));
    EXPECT_EQ(1, other.Lookup(0, 0, 4, r, g, b));
}

TEST(Dither, SecondRowRunsRightToLeft)
{
    // Row 2 holds the two colours of one cell: walking right to left, the right one decides.
    const TPalette palette = {{0, 0, 12}, {12, 0, 0}};
    TDibImage image = Rgb(2, 2, {{0, 0, 12}, {0, 0, 12}, {0, 0, 4}, {7, 0, 0}});
    auto result = ReduceColors(image, rmPalette, dmNearest, palette);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1}), Indexes(*result));
}

TEST(Dither, FloydSteinbergOnAKnownGradient)
{
    const TPalette blackWhite = {Grey(0), Grey(255)};
    TDibImage ramp = Rgb(4, 1, {Grey(64), Grey(128), Grey(192), Grey(255)});
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1}), Indexes(*ReduceColors(ramp, rmPalette, dmFloydSteinberg, blackWhite)));

    // Error -2 from the first pixel arrives as -14/16, which must round to 0 (not -1): 192 stays
    // nearer white, while 191 would go to grey.
    const TPalette greyWhite = {Grey(128), Grey(255)};
    TDibImage negative = Rgb(2, 1, {Grey(126), Grey(192)});
    EXPECT_EQ((std::vector<int>{0, 1}), Indexes(*ReduceColors(negative, rmPalette, dmFloydSteinberg, greyWhite)));
}

TEST(Dither, FloydSteinbergOnATwoDimensionalGradient)
{
    // 8x4 greys rising by 36 along a row and by 10 down a column, reduced to four greys. The expected
    // indexes were worked out separately from the rules: serpentine rows, errors in sixteenths carried
    // 7 ahead and 3, 5, 1 into the next row, and the first colour of a 5-bit cell deciding the cell.
    const TPalette fourGreys = {Grey(0), Grey(85), Grey(170), Grey(255)};
    std::vector<TPaletteEntry> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(Grey(std::min(255, x * 36 + y * 10)));
    TDibImage gradient = Rgb(8, 4, pixels);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, //
                                0, 1, 1, 1, 2, 2, 2, 3, //
                                0, 1, 1, 2, 2, 2, 3, 3, //
                                0, 1, 1, 1, 2, 3, 3, 3}),
              Indexes(*ReduceColors(gradient, rmPalette, dmFloydSteinberg, fourGreys)));
}

TEST(Dither, UniformImageInThePaletteHasNoNoise)
{
    const TPalette palette = {Grey(0), {10, 200, 30}, Grey(255)};
    TDibImage image = Rgb(5, 4, std::vector<TPaletteEntry>(20, {10, 200, 30}));
    EXPECT_EQ(std::vector<int>(20, 1), Indexes(*ReduceColors(image, rmPalette, dmFloydSteinberg, palette)));
}

TEST(Dither, WidthOneImage)
{
    TDibImage column = Rgb(1, 3, {Grey(100), Grey(200), Grey(30)});
    auto result = ReduceColors(column, rmWindows20, dmFloydSteinberg, {});
    EXPECT_EQ(3u, Indexes(*result).size());
    EXPECT_EQ(20u, result->Palette.size());
}

TEST(Dither, BadReductionOrModeGivesAnEmptyEightBitImage)
{
    struct Case {
        int reduction, mode;
        TPalette palette;
    } cases[] = {{2, 1, {Grey(0)}}, {9, 1, {Grey(0)}}, {4, 7, {Grey(0)}}, {4, 1, {}}};
    for (const Case& c : cases) {
        TDibImage image = Rgb(2, 1, {Grey(9), Grey(99)});
        auto result = ReduceColors(image, c.reduction, c.mode, c.palette);
        EXPECT_EQ(8, result->BitCount);
        EXPECT_EQ(2, result->Width);
        EXPECT_TRUE(result->Palette.empty());
        EXPECT_EQ((std::vector<int>{0, 0}), Indexes(*result));
    }
}

TEST(Dither, ReadingConvertsTheCallersBitmap)
{
    TDibImage indexed;
    indexed.Allocate(2, 1, 8);
    indexed.Palette = {{1, 2, 3}, {4, 5, 6}};
    indexed.Row(0)[1] = 1;
    auto copy = ReduceColors(indexed, rmNone, dmNearest, {});
    EXPECT_EQ(24, indexed.BitCount); // the caller's bitmap is now 24-bit
    EXPECT_EQ((TPaletteEntry{4, 5, 6}), indexed.Pixel(1, 0));
    EXPECT_EQ(24, copy->BitCount);
    EXPECT_EQ((TPaletteEntry{4, 5, 6}), copy->Pixel(1, 0));
}

TEST(Dither, RowAccessErrors)
{
    TDibImage image = Rgb(1, 2, {Grey(1), Grey(2)});
    EXPECT_NO_THROW(image.ScanLine(1));
    for (int row : {-1, 2}) {
        try {
            image.ScanLine(row);
            ADD_FAILURE() << row;
        } catch (const GIFException& e) {
            EXPECT_EQ("Scan line index out of range", e.Message());
        }
    }
    // Each failure of the row access raises its own message.
    auto message = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const GIFException& e) {
            return e.Message();
        }
        return "no exception";
    };
    EXPECT_EQ("Invalid pixel format", message([&] { image.ConvertTo(16); }));
    EXPECT_EQ("Invalid pixel format", message([&] { image.ConvertTo(8); })); // no reduction here
    TDibImage none;
    EXPECT_EQ("Image has no DIB", message([&] { none.ScanLine(0); }));
    TDibImage unbacked; // a description of 20000 x 20000 pixels with none behind it
    unbacked.Width = unbacked.Height = 20000;
    EXPECT_EQ("Bitmap image is not valid", message([&] { unbacked.ConvertTo(24); }));
    EXPECT_EQ("Bitmap image is not valid", message([&] { ReduceColors(unbacked, rmPalette, dmNearest, {Grey(0)}); }));
    EXPECT_EQ(nullptr, DitherBitmap(TDibImage(), 8, {Grey(0)}));
}

TEST(Dither, OctreePalettes)
{
    TDibImage three = Rgb(3, 1, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    TPalette plain = QuantizePalette(three, 256, 8, false);
    ASSERT_EQ(3u, plain.size());
    EXPECT_EQ((TPaletteEntry{0, 0, 255}), plain[0]); // tree order: blue (child 1) before green and red
    EXPECT_EQ((TPaletteEntry{255, 0, 0}), plain[2]);
    // Over the limit, single-child chains fold first, so three top-level colours end as one.
    EXPECT_EQ(1u, QuantizePalette(three, 2, 8, false).size());
    EXPECT_EQ(1u, QuantizePalette(three, 0, 8, false).size()); // a count below 1 is taken as 1
    TPalette windows = QuantizePalette(three, 256, 8, true);
    ASSERT_EQ(256u, windows.size());
    EXPECT_EQ(SystemPalette20()[1], windows[1]);
    EXPECT_EQ(SystemPalette20()[19], windows[255]);
    EXPECT_EQ((TPaletteEntry{0, 0, 255}), windows[10]);
}

TEST(Dither, DitherBitmapPicksTheReduction)
{
    EXPECT_EQ(nullptr, DitherBitmap(TDibImage(), 8, {}));
    TDibImage image = Rgb(1, 1, {{250, 250, 250}});
    EXPECT_EQ(20u, DitherBitmap(image, 4, {Grey(0)})->Palette.size());
    EXPECT_EQ(1u, DitherBitmap(image, 8, {Grey(0)})->Palette.size());
    EXPECT_EQ(24, image.BitCount);
}

TEST(Dither, BmpWriteBack)
{
    TDibImage image;
    image.Allocate(3, 2, 8);
    image.Palette = {{1, 2, 3}};
    image.Row(0)[2] = 7;
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(WriteDibAsBmp(image, bmp));
    EXPECT_EQ(14u + 1064u + 8u, bmp.size());
    EXPECT_EQ('B', bmp[0]);
    EXPECT_EQ(bmp.size(), static_cast<size_t>(bmp[2] | bmp[3] << 8));
    EXPECT_EQ(3, bmp[54]); // palette stored blue, green, red
    EXPECT_EQ(1, bmp[56]);
    EXPECT_EQ(7, bmp[14 + 1064 + 4 + 2]); // top row is stored last
    // A size whose file would pass the 32-bit fields is refused, not wrapped.
    TDibImage huge;
    huge.Width = 50000;
    huge.Height = 50000;
    EXPECT_FALSE(WriteDibAsBmp(huge, bmp));
}

// A picture that cannot be had shows as missing; any other error is no picture failure and passes on.
TEST(Dither, PictureFailuresLeaveThePictureMissing)
{
    const std::function<void()> dropped[] = {
        [] { throw EFOpenError("Cannot open file"); },
        [] { throw EInOutError("Can't locate file"); },
        [] { throw GIFException("Corrupt GIF Image"); },
        [] { throw EOutOfResources("Out of system resources"); },
        [] { throw std::bad_alloc(); },
    };
    for (const auto& fail : dropped)
        EXPECT_EQ(PictureOr(-1, [&] { return fail(), 1; }), -1);
    EXPECT_EQ(PictureOr(-1, [] { return 1; }), 1);
    int failures = 0;
    PictureOr(
        -1, []() -> int { throw GIFException("Corrupt GIF Image"); }, [&] { ++failures; });
    PictureOr(
        -1, [] { return 1; }, [&] { ++failures; });
    EXPECT_EQ(failures, 1); // told of the failure only
    EXPECT_THROW(PictureOr(-1, []() -> int { throw std::logic_error("a fault of ours"); }), std::logic_error);
    EXPECT_THROW(PictureOr(-1, []() -> int { throw EConvertError("not a number"); }), EConvertError);
}
