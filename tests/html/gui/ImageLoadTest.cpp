// Tests of picture loading, masks, display adaptation, transparent drawing, printing runs, palettes.
#include "html/gui/ImageLoad.h"

#include "html/HtmlSupport.h"
#include "platform/core/Streams.h"
#include "platform/gui/Metafile.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Joins the data root, the html folder and the name. A name with a subfolder, such as
// gif/gradient.gif, passes through as written.
std::string Data(const std::string& name)
{
    std::string path = KOVRA_TEST_DATA; // built up in place: GCC 12 warns falsely about a + chain here
    path += "/html/";
    path += name;
    return path;
}

using kovra_test::ReadFile;

// Forces the display class for one test.
struct DisplayBits {
    // Sets the module's colour depth for the test's lifetime. For 8 bits it also builds the
    // halftone palette that the destructor clears again.
    explicit DisplayBits(int bits)
    {
        HtmlModule().ColorBits = bits;
        if (bits == 8)
            MakeHalftonePalette();
    }
    // Puts back a 24-bit display with no palette, so the next test does not inherit an 8-bit
    // display from this one.
    ~DisplayBits()
    {
        HtmlModule().ColorBits = 24;
        HtmlModule().ThePalette.clear();
    }
};

// Drops the alpha byte so results compare as 0xRRGGBB. For example, opaque red 0xFFFF0000 becomes
// 0xFF0000. This is the reverse byte order of a TColor, whose red sits in the low byte.
QRgb PixelOf(TBitmap& b, int x, int y) { return b.Image().pixel(x, y) & 0xFFFFFF; }

} // namespace

// Each file kind must load and report its pixel size. A name that does not exist gives an empty
// pointer rather than an exception.
TEST(ImageLoad, LoadsEachKindFromFiles)
{
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {{"rgb24.bmp", 5, 3},          {"pal4.bmp", 5, 3},           {"colour.jpg", 16, 8},
                 {"gif/gradient.gif", 24, 24}, {"gif/animated.gif", 16, 16}, {"palette.png", 7, 5},
                 {"alpha.png", 6, 4}};
    // The file name goes into every failure message. ASSERT stops at the first file that does not
    // load, so the size checks never dereference a null bitmap.
    for (const Case& c : cases) {
        auto bitmap = LoadImageFromFile(Data(c.file), true);
        ASSERT_TRUE(bitmap) << c.file;
        EXPECT_EQ(c.width, bitmap->Width()) << c.file;
        EXPECT_EQ(c.height, bitmap->Height()) << c.file;
    }
    EXPECT_FALSE(LoadImageFromFile(Data("missing.gif"), true));
}

TEST(ImageLoad, UnrecognisedAndBrokenFilesGiveNothing)
{
    const kovra_test::TempFolder dir("kovra-images");
    // A JPEG whose first segment is not JFIF is still a JPEG; it is the broken ones that give nothing.
    const std::string cmyk = dir / "cmyk.jpg";
    std::ofstream(cmyk, std::ios::binary) << ReadFile(Data("cmyk.jpg"));
    // A JPEG whose first segment is not JFIF must still load with its real width.
    auto shown = LoadImageFromFile(cmyk, true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(16, shown->Width());
    const std::string cut = dir / "cut.jpg";
    // Only the first 150 bytes of a good JPEG are kept. The header is there but the data is cut
    // off, and the load must give nothing rather than a partial picture.
    std::ofstream(cut, std::ios::binary) << ReadFile(Data("colour.jpg")).substr(0, 150);
    EXPECT_FALSE(LoadImageFromFile(cut, true));
    const std::string shortFile = dir / "short.gif";
    // Four bytes of a GIF signature, too short to hold even the header.
    std::ofstream(shortFile, std::ios::binary) << "GIF8";
    EXPECT_FALSE(LoadImageFromFile(shortFile, true));
}

TEST(ImageLoad, GifWithTransparentColourGetsAMask)
{
    uint8_t transparent = 0;
    std::unique_ptr<TBitmap> mask;
    // The transparency kind is passed in and out. For a GIF carrying its own transparent colour,
    // the loader is expected to report 2.
    auto bitmap = LoadImageWithMask(Data("gif/transparent.gif"), transparent, mask);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(mask);
    EXPECT_EQ(2, transparent);
    // The mask is white where the picture is transparent and black where it is opaque.
    EXPECT_EQ(0xFFFFFFu, PixelOf(*mask, 0, 0)); // outside the red square: transparent
    EXPECT_EQ(0u, PixelOf(*mask, 5, 5));
    EXPECT_EQ(0xFF0000u, PixelOf(*bitmap, 5, 5));

    // A failed load must leave the caller's mask pointer alone. Comparing the raw pointer before
    // and after catches both replacement and reset.
    auto untouched = std::make_unique<TBitmap>(1, 1);
    TBitmap* before = untouched.get();
    EXPECT_FALSE(LoadImageWithMask(Data("nothing-here.gif"), transparent, untouched));
    EXPECT_EQ(before, untouched.get());
}

TEST(ImageLoad, LowerLeftPixelMask)
{
    uint8_t transparent = 1;
    std::unique_ptr<TBitmap> mask;
    // Kind 1 masks the colour of the lower-left pixel. In this 5x3 picture that pixel is in row 2,
    // so the mask is white at (4,2) and black in the top row at (4,0).
    auto bitmap = LoadImageWithMask(Data("rgb24.bmp"), transparent, mask); // bottom row blue
    ASSERT_TRUE(bitmap && mask);
    EXPECT_EQ(0xFFFFFFu, PixelOf(*mask, 4, 2));
    EXPECT_EQ(0u, PixelOf(*mask, 4, 0));
}

TEST(ImageLoad, MaskComesFromThePictureBeforeItIsReduced)
{
    // Two near greys that the 8-bit display shows alike: only the exact lower-left colour is masked.
    DisplayBits bits(8);
    TDibImage picture;
    ASSERT_TRUE(picture.Allocate(2, 1, 24));
    // A 24-bit row holds three bytes per pixel. Pixel 0 gets grey 10,10,10 and pixel 1 gets grey
    // 12,12,12.
    std::fill_n(picture.Row(0), 3, uint8_t{10});
    std::fill_n(picture.Row(0) + 3, 3, uint8_t{12});
    std::vector<uint8_t> bmp;
    // The picture is turned into BMP bytes and saved to a file, because LoadImageWithMask reads
    // only from a path.
    ASSERT_TRUE(WriteDibAsBmp(picture, bmp));
    const kovra_test::TempFolder dir("kovra-images");
    const std::string file = dir / "greys.bmp";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    uint8_t transparent = 1;
    std::unique_ptr<TBitmap> mask;
    auto bitmap = LoadImageWithMask(file, transparent, mask);
    ASSERT_TRUE(bitmap && mask);
    EXPECT_EQ(pf8bit, bitmap->PixelFormat()); // the result is the second, reduced load
    // After reduction both greys map to the same palette entry. A mask built from the reduced
    // picture would therefore cover both pixels, while the expected mask covers only pixel 0.
    EXPECT_EQ(PixelOf(*bitmap, 0, 0), PixelOf(*bitmap, 1, 0));
    EXPECT_EQ(0xFFFFFFu, PixelOf(*mask, 0, 0));
    EXPECT_EQ(0u, PixelOf(*mask, 1, 0));
}

TEST(ImageLoad, StreamsTakeOnlyBmpAndJpeg)
{
    // Copies the given bytes into a fresh memory stream, one stream per attempt.
    auto stream = [](const std::string& bytes) {
        auto s = std::make_unique<TMemoryStream>();
        s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return s;
    };
    uint8_t transparent = 1;
    std::unique_ptr<TBitmap> mask;
    const std::string bmp = ReadFile(Data("rgb24.bmp"));
    auto s = stream(bmp);
    auto bitmap = LoadImageFromStream(s.get(), transparent, mask);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(mask); // kind 1: the lower-left colour
    // A 19-byte stream is refused. From 20 bytes on, the loader attempts the stream, and the
    // existing comment below covers that case.
    s = stream(bmp.substr(0, 19));
    EXPECT_FALSE(LoadImageFromStream(s.get(), transparent, mask));
    s = stream(bmp.substr(0, 20)); // tried, and too short to be a picture
    EXPECT_FALSE(LoadImageFromStream(s.get(), transparent, mask));
    // The mask made by the first, successful load must be gone after these failed calls.
    EXPECT_FALSE(mask);
    s = stream(ReadFile(Data("gif/gradient.gif")));
    // A GIF is refused when it comes from a stream.
    EXPECT_FALSE(LoadImageFromStream(s.get(), transparent, mask));
    s = stream(ReadFile(Data("colour.jpg")));
    EXPECT_TRUE(LoadImageFromStream(s.get(), transparent, mask));
    // A JPEG from a stream sets the transparency kind to 0.
    EXPECT_EQ(0, transparent);
    EXPECT_FALSE(LoadImageFromStream(nullptr, transparent, mask));
}

TEST(ImageLoad, EightBitDisplaysGetReducedPictures)
{
    DisplayBits bits(8);
    auto jpeg = LoadImageFromFile(Data("colour.jpg"), true);
    ASSERT_TRUE(jpeg);
    // With the second argument true on an 8-bit display, both JPEG and 24-bit BMP come back as
    // 8-bit. With false the original depth is kept.
    EXPECT_EQ(pf8bit, jpeg->PixelFormat());
    auto bmp = LoadImageFromFile(Data("rgb24.bmp"), true); // a 24-bit picture is dithered
    ASSERT_TRUE(bmp);
    EXPECT_EQ(pf8bit, bmp->PixelFormat());
    auto kept = LoadImageFromFile(Data("rgb24.bmp"), false);
    EXPECT_EQ(pf24bit, kept->PixelFormat());
}

TEST(ImageLoad, HalftonePaletteLayout)
{
    const std::vector<TColor> p = HalftonePalette();
    ASSERT_EQ(256u, p.size());
    // Packs red into the low byte like TColor. For example, rgb(0,0,255) is 0xFF0000, which in a
    // QRgb would be red.
    auto rgb = [](int r, int g, int b) { return static_cast<TColor>(r | g << 8 | b << 16); };
    EXPECT_EQ(rgb(0, 0, 0), p[0]);
    EXPECT_EQ(rgb(255, 255, 255), p[255]);
    EXPECT_EQ(rgb(55, 55, 55), p[10]);
    // From index 10 to 11 only red changes, from 55 to 115, which shows red is the
    // fastest-changing channel.
    EXPECT_EQ(rgb(115, 55, 55), p[11]);    // red varies fastest
    EXPECT_EQ(rgb(235, 255, 255), p[224]); // the cube without white
    EXPECT_EQ(rgb(135, 135, 135), p[225]);
    EXPECT_EQ(rgb(250, 250, 250), p[245]);
    // Copying an empty palette gives an empty one.
    EXPECT_TRUE(CopyPalette({}).empty());
}

// Screens and printers draw pictures through the same canvas calls: a masked picture printed row by
// row, drawn transparent, or recorded into a metafile page and replayed gives the same pixels.
TEST(ImageLoad, PrintedAndShownPicturesDrawAlike)
{
    // Colours cycle with (x + y) % 4. Mask cells with (x + y) % 3 == 0 are white, which here means
    // (0,0), (3,0) and (2,1).
    TBitmap picture(4, 2), mask(4, 2);
    const TColor colours[4] = {clBlue, clLime, clYellow, clFuchsia};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            picture.Canvas()->SetPixel(x, y, colours[(x + y) % 4]);
            mask.Canvas()->SetPixel(x, y, (x + y) % 3 == 0 ? clWhite : clBlack);
        }
    mask.Mask(clWhite);
    // An 8x4 red page, so every transparent cell reads back as 0xFF0000.
    auto page = [] {
        auto b = std::make_unique<TBitmap>(8, 4);
        b->SetPixelFormat(pf24bit);
        b->Canvas()->Brush()->SetColor(clRed);
        b->Canvas()->FillRect(TRect{0, 0, 8, 4});
        return b;
    };
    auto shown = page(), printed = page(), replayed = page();
    // The 4x2 picture is stretched to 8x4, so each source pixel covers a 2x2 block.
    DrawTransparentStretched(*shown->Canvas(), picture, mask, 0, 0, 8, 4);
    PrintMaskedBitmapRows(*printed->Canvas(), 0, 0, 8, 4, picture, mask);
    {
        TMetafile metafile;
        metafile.SetWidth(8);
        metafile.SetHeight(4);
        {
            // The inner scope ends the recording before the metafile is replayed onto the same
            // page.
            TMetafileCanvas recorder(&metafile, replayed->Canvas());
            DrawTransparentStretched(recorder, picture, mask, 0, 0, 8, 4);
        }
        replayed->Canvas()->Draw(0, 0, &metafile);
    }
    // Each painter is released before its pixels are read, as every pixel read in these tests
    // does.
    for (auto* b : {shown.get(), printed.get(), replayed.get()})
        b->Canvas()->ReleasePainter();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Worked cases: (5,1) maps to source (2,0), and 2 % 3 != 0, so it shows the picture
            // colour. (6,0) maps to source (3,0), which is clear, so it shows red.
            const bool clear = (x / 2 + y / 2) % 3 == 0;
            const uint32_t want = clear ? 0xFF0000u : PixelOf(picture, x / 2, y / 2);
            EXPECT_EQ(want, PixelOf(*shown, x, y)) << x << "," << y;
            EXPECT_EQ(want, PixelOf(*printed, x, y)) << x << "," << y;
            EXPECT_EQ(want, PixelOf(*replayed, x, y)) << x << "," << y;
        }
    // A tiled picture printed with its mask ORed on: the transparent parts print white.
    auto tiled = page();
    // Drawn unstretched at 4x2. Cell (0,0) is transparent and prints white rather than the page's
    // red. Cell (1,0) is opaque and keeps the picture's colour.
    PrintMaskedBitmapDIB(*tiled->Canvas(), 0, 0, 4, 2, picture, mask);
    tiled->Canvas()->ReleasePainter();
    EXPECT_EQ(0xFFFFFFu, PixelOf(*tiled, 0, 0));
    EXPECT_EQ(PixelOf(picture, 1, 0), PixelOf(*tiled, 1, 0));
}

TEST(ImageLoad, MaskedRowsSendOnlyOpaqueRuns)
{
    // 4x1 with mask 0 1 0 0: two runs.
    const auto runs = MaskedBitmapRuns(10, 20, 8, 2, 4, 1, {0, 1, 0, 0});
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ((TPrintRun{0, 0, 1, 10, 20, 2, 2}), runs[0]);
    EXPECT_EQ((TPrintRun{0, 2, 4, 14, 20, 4, 2}), runs[1]);
    // A fully masked row yields no runs.
    EXPECT_TRUE(MaskedBitmapRuns(0, 0, 4, 1, 4, 1, {1, 1, 1, 1}).empty());
    // A 1-row picture stretched tall never names a row past its last one.
    for (const TPrintRun& run : MaskedBitmapRuns(0, 0, 1, 10, 1, 1, {0}))
        EXPECT_EQ(0, run.SourceRow);
}

TEST(ImageLoad, TransparentDrawingKeepsMaskedPixels)
{
    TBitmap target(2, 1);
    target.Canvas()->Brush()->SetColor(clRed);
    target.Canvas()->FillRect(TRect{0, 0, 2, 1});
    TBitmap picture(2, 1);
    picture.Canvas()->Brush()->SetColor(clBlue);
    picture.Canvas()->FillRect(TRect{0, 0, 2, 1});
    TBitmap mask(2, 1);
    mask.Canvas()->Brush()->SetColor(clBlack);
    mask.Canvas()->FillRect(TRect{0, 0, 2, 1});
    // Black mask pixels are opaque and white ones are transparent. Pixel 0 takes the blue picture,
    // reading 0x0000FF, and pixel 1 keeps the red target.
    mask.Canvas()->SetPixel(1, 0, clWhite);
    DrawTransparentStretched(*target.Canvas(), picture, mask, 0, 0, 2, 1);
    target.Canvas()->ReleasePainter();
    EXPECT_EQ(0x0000FFu, PixelOf(target, 0, 0));
    EXPECT_EQ(0xFF0000u, PixelOf(target, 1, 0));
}

TEST(ImageLoad, DitheringAndMonochromeTargets)
{
    DisplayBits bits(8);
    TBitmap empty;
    // An empty bitmap gives no result.
    EXPECT_FALSE(DitherBitmap(empty));
    TBitmap device(3, 2); // device-dependent: copied as it is
    auto copy = DitherBitmap(device);
    ASSERT_TRUE(copy);
    EXPECT_EQ(pfDevice, copy->PixelFormat());
    TBitmap indexed(3, 2);
    indexed.SetPixelFormat(pf24bit);
    // A 24-bit bitmap is dithered to 8 bits on the 8-bit display.
    EXPECT_EQ(pf8bit, DitherBitmap(indexed)->PixelFormat());

    // A transparent picture drawn on a monochrome target leaves it as it was.
    TBitmap target(2, 1);
    target.SetMonochrome(true);
    // A copy of the image taken before drawing, compared whole afterwards.
    const QImage before = target.Image().copy();
    TBitmap picture(2, 1), mask(2, 1);
    picture.Canvas()->Brush()->SetColor(clBlack);
    picture.Canvas()->FillRect(TRect{0, 0, 2, 1});
    DrawTransparentStretched(*target.Canvas(), picture, mask, 0, 0, 2, 1);
    target.Canvas()->ReleasePainter();
    EXPECT_EQ(before, target.Image());
}
