// Tests of JPEG decoding: colour, greyscale, progressive, 8-bit output and broken files.
#include "html/ImageKind.h"
#include "html/JpegImage.h"
#include "support/ReadFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using kovra_test::ReadTestData;

bool Near(TPaletteEntry a, TPaletteEntry b)
{
    // Each channel may differ by up to 3, allowing for lossy decoding.
    return std::abs(a.R - b.R) <= 3 && std::abs(a.G - b.G) <= 3 && std::abs(a.B - b.B) <= 3;
}

} // namespace

TEST(JpegImage, DecodesColourGreyAndProgressive)
{
    // 24 asks for 24-bit output; the empty palette is not used at that depth.
    auto colour = DecodeJpeg(ReadTestData("html/colour.jpg"), 24, {}); // 16x8, red at the top, blue at the bottom
    ASSERT_TRUE(colour);
    EXPECT_EQ(16, colour->Width);
    EXPECT_EQ(8, colour->Height);
    EXPECT_EQ(24, colour->BitCount);
    EXPECT_TRUE(Near({254, 0, 0}, colour->Pixel(15, 0)));
    EXPECT_LT(colour->Pixel(0, 7).R, 40);
    EXPECT_GT(colour->Pixel(0, 7).B, 200);

    auto grey = DecodeJpeg(ReadTestData("html/grey.jpg"), 24, {});
    ASSERT_TRUE(grey);
    EXPECT_GT(grey->Pixel(3, 0).R, 220);
    // A grey picture gives equal red, green and blue.
    EXPECT_EQ(grey->Pixel(3, 0).R, grey->Pixel(3, 0).B);

    auto progressive = DecodeJpeg(ReadTestData("html/progressive.jpg"), 24, {});
    ASSERT_TRUE(progressive);
    EXPECT_TRUE(Near({255, 0, 0}, progressive->Pixel(0, 0)));
}

// Camera pictures begin with an Exif block, and CMYK pictures from image tools with an Adobe block:
// both are recognised and decoded like a JFIF file.
TEST(JpegImage, ExifAndAdobeCmykFiles)
{
    using namespace std::string_literals;
    const std::string jfif = ReadTestData("html/colour.jpg");
    ASSERT_EQ('\xE0', jfif[3]);
    // Bytes 4 and 5 are the big-endian APP0 length, counting its own two bytes, so a length of 16
    // puts the block's end at 20.
    const size_t app0 = 4 + ((jfif[4] & 0xFF) << 8 | (jfif[5] & 0xFF)); // the end of the JFIF block
    const std::string tiff = "Exif\0\0MM\0\x2A\0\0\0\x08\0\0\0\0\0\0"s;
    std::string exif = "\xFF\xD8\xFF\xE1"s;
    // The segment length covers the TIFF bytes plus its own two length bytes.
    exif += static_cast<char>((tiff.size() + 2) >> 8);
    exif += static_cast<char>((tiff.size() + 2) & 0xFF);
    // Start of image, then an APP1 Exif block in place of APP0, then the rest of the JFIF file.
    exif += tiff + jfif.substr(app0);
    const std::string cmyk = ReadTestData("html/cmyk.jpg");
    ASSERT_EQ("\xFF\xD8\xFF\xEE"s, cmyk.substr(0, 4));
    for (const std::string* bytes : {static_cast<const std::string*>(&exif), &cmyk}) {
        EXPECT_EQ(Jpg, DetectImageKind(*bytes));
        auto image = DecodeJpeg(*bytes, 24, {});
        ASSERT_TRUE(image);
        EXPECT_EQ(16, image->Width);
        EXPECT_EQ(8, image->Height);
        const TPaletteEntry top = image->Pixel(15, 0), bottom = image->Pixel(0, 7);
        EXPECT_GT(top.R, 200);
        EXPECT_LT(top.B, 60);
        EXPECT_LT(bottom.R, 60);
        EXPECT_GT(bottom.B, 180);
    }
}

TEST(JpegImage, EightBitDisplaysGetPalettedPictures)
{
    const TPalette palette = {{0, 0, 0}, {250, 0, 0}, {0, 0, 250}};
    auto colour = DecodeJpeg(ReadTestData("html/colour.jpg"), 8, palette);
    ASSERT_TRUE(colour);
    EXPECT_EQ(8, colour->BitCount);
    EXPECT_EQ(palette, colour->Palette);
    // The red top-left pixel maps to palette entry 1, (250, 0, 0).
    EXPECT_EQ(1, colour->Row(0)[0]);
    auto grey = DecodeJpeg(ReadTestData("html/grey.jpg"), 8, palette);
    ASSERT_TRUE(grey);
    EXPECT_EQ(8, grey->BitCount);
    // The caller's three-entry palette is not used for grey.
    EXPECT_EQ(256u, grey->Palette.size()); // a grey ramp of its own
}

TEST(JpegImage, BrokenFilesGiveNothing)
{
    const std::string good = ReadTestData("html/colour.jpg");
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"header then garbage", good.substr(0, 20) + std::string(300, '\x5A')},
        {"not a jpeg", "hello world, this is text"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeJpeg(c.bytes, 24, {})) << c.name;
}

TEST(JpegImage, HugeFramesAreRefusedBeforeDecoding)
{
    std::string huge = ReadTestData("html/colour.jpg");
    const size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(std::string::npos, frame);
    // In the SOF0 frame, offsets 5 to 8 hold height and width, each big-endian; 0xEA60 is 60000.
    huge.replace(frame + 5, 4, "\xEA\x60\xEA\x60"); // 60000 x 60000
    EXPECT_FALSE(DecodeJpeg(huge, 24, {}));
    // A caller's lower limit: 16 x 8 pixels pass at 128 and are refused at 127.
    EXPECT_TRUE(DecodeJpeg(ReadTestData("html/colour.jpg"), 24, {}, 128));
    EXPECT_FALSE(DecodeJpeg(ReadTestData("html/colour.jpg"), 24, {}, 127));
}
