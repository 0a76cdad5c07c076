// Tests of picture kind detection, the GIF and PNG transparent-colour probes and the BMP reader.
#include "html/ImageKind.h"
#include "support/ReadFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::string_literals;

namespace {

using kovra_test::ReadTestData;

// A GIF89a header with a 4-entry global table (entry 2 is (10, 20, 30)) followed by After.
std::string Gif89WithTable(const std::string& after)
{
    std::string s = "GIF89a\x01\x00\x01\x00\x81\x00\x00"s;
    s += "\0\0\0\1\1\1\x0A\x14\x1E\3\3\3"s;
    return s + after;
}

std::string Chunk(const char* type, const std::string& data)
{
    std::string s;
    for (int shift : {24, 16, 8, 0})
        s += static_cast<char>((data.size() >> shift) & 0xFF);
    return s + type + data + "CRC!";
}

const std::string kPngSignature = "\x89PNG\r\n\x1A\n"s;
std::string Ihdr(char colorType) { return Chunk("IHDR", "\0\0\0\1\0\0\0\1\x08"s + colorType + "\0\0\0"s); }

} // namespace

TEST(ImageKind, DetectsByFirstBytes)
{
    struct Case {
        std::string bytes;
        TImageType kind;
    } cases[] = {
        {"GIF87a", Gif},
        {"GIF89a", Gif89},
        {"BM\0\0\0"s, Bmp},
        {"\x89PNG\r"s, Png},
        {"\xFF\xD8\xFF\xE0\0"s, Jpg},
        {"\xFF\xD8\xFF\xE1\0"s, Jpg}, // Exif
        {"\xFF\xD8\xFF\xEE\0"s, Jpg}, // Adobe
        {"\xFF\xD8\xFF\xDB\0"s, Jpg}, // tables straight after the marker
        {"\xFF\xD9\xFF\xE0\0"s, NoImage},
        {"GIF8", NoImage},
        {"", NoImage},
        {"hello", NoImage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, DetectImageKind(c.bytes)) << c.bytes;
}

TEST(ImageKind, GifTransparentColourOnlyRightAfterTheTable)
{
    TColor color = 0;
    // Byte 25 = 13 + 12: the extension must start there, with the flag in its packed byte.
    EXPECT_TRUE(GetGIFTransparentColor(Gif89WithTable("\x21\xF9\x04\x01\x00\x00\x02\x00"s), color));
    EXPECT_EQ(10 + 20 * 256 + 30 * 65536, color);
    color = 7;
    EXPECT_FALSE(GetGIFTransparentColor(Gif89WithTable("\x21\xF9\x04\x00\x00\x00\x02\x00"s), color)); // no flag
    EXPECT_FALSE(GetGIFTransparentColor(Gif89WithTable("\x21\xFE\x01x\x00\x21\xF9\x04\x01\x00\x00\x02\x00"s), color));
    std::string gif87 = Gif89WithTable("\x21\xF9\x04\x01\x00\x00\x02\x00"s);
    gif87[4] = '7';
    EXPECT_FALSE(GetGIFTransparentColor(gif87, color));
    EXPECT_EQ(7, color);
    // Index 255 of a small table reads inside the zero-filled buffer, never past the data.
    EXPECT_TRUE(GetGIFTransparentColor(Gif89WithTable("\x21\xF9\x04\x01\x00\x00\xFF"s), color));
    EXPECT_EQ(0, color);
    // A 256-entry table claimed by a 13-byte file.
    EXPECT_FALSE(GetGIFTransparentColor("GIF89a\x01\x00\x01\x00\x87\x00\x00"s, color));
}

TEST(ImageKind, PngTransparentColour)
{
    const std::string palette = Chunk("PLTE", "\1\2\3\4\5\6\7\x08\x09"s);
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
        TColor color;
    } cases[] = {
        {"palette, 2 entries", kPngSignature + Ihdr(3) + palette + Chunk("tRNS", "\0\0"s), true, 4 | 5 << 8 | 6 << 16},
        {"empty tRNS", kPngSignature + Ihdr(3) + palette + Chunk("tRNS", ""), false, 0},
        {"tRNS past palette", kPngSignature + Ihdr(3) + palette + Chunk("tRNS", "\0\0\0\0"s), false, 0},
        {"true colour", kPngSignature + Ihdr(2) + Chunk("tRNS", "\0\x11\0\x22\0\x33"s), true,
         0x11 | 0x22 << 8 | 0x33 << 16},
        {"grey", kPngSignature + Ihdr(0) + Chunk("tRNS", "\0\1"s), false, 0},
        {"image data first", kPngSignature + Ihdr(3) + palette + Chunk("IDAT", "x") + Chunk("tRNS", "\0"s), false, 0},
        {"no chunks", kPngSignature, false, 0},
        {"huge length", kPngSignature + "\xFF\xFF\xFF\xF0zzzz"s + "abc", false, 0},
        {"short IHDR", kPngSignature + Chunk("IHDR", "\0\0"s), false, 0},
    };
    for (const Case& c : cases) {
        TColor color = 0;
        EXPECT_EQ(c.found, GetPNGTransparentColor(c.bytes, color)) << c.name;
        EXPECT_EQ(c.color, color) << c.name;
    }
}

TEST(ImageKind, BmpFilesFromAnImageTool)
{
    for (const char* name : {"rgb24.bmp", "pal4.bmp"}) {
        const std::string bytes = ReadTestData(std::string("html/") + name);
        auto image = DecodeBmp(bytes);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(5, image->Width);
        EXPECT_EQ(3, image->Height);
        EXPECT_EQ((TPaletteEntry{255, 0, 0}), image->Pixel(4, 0)) << name; // top row red, bottom row blue
        EXPECT_EQ((TPaletteEntry{0, 0, 255}), image->Pixel(0, 2)) << name;
        EXPECT_FALSE(DecodeBmp(bytes.substr(0, bytes.size() - 1))) << name; // truncated
    }
}

// Run-length coded pictures: an image tool's RLE8 file reads as its uncompressed twin, and every code
// of both codings lands its pixels where they belong.
TEST(ImageKind, RunLengthBmps)
{
    const auto tool = DecodeBmp(ReadTestData("html/rle8.bmp"));
    const auto plain = DecodeBmp(ReadTestData("html/rgb24.bmp"));
    ASSERT_TRUE(tool);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->Width, tool->Width);
    ASSERT_EQ(plain->Height, tool->Height);
    for (int y = 0; y < plain->Height; ++y)
        for (int x = 0; x < plain->Width; ++x)
            EXPECT_EQ(plain->Pixel(x, y), tool->Pixel(x, y)) << x << "," << y;

    // 4 x 3 pictures with a 16-entry palette where index i is (i, i, i); rows listed top first.
    auto file = [](int bits, const std::string& codes) {
        std::string s = "BM"s + std::string(12, '\0') + std::string(40, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                s[at + i] = static_cast<char>(v >> (8 * i));
        };
        put32(10, 54 + 16 * 4);
        put32(14, 40);
        put32(18, 4);
        put32(22, 3);
        s[26] = 1;
        s[28] = static_cast<char>(bits);
        put32(30, bits == 8 ? 1 : 2);
        put32(46, 16);
        for (int i = 0; i < 16; ++i)
            s += std::string(3, static_cast<char>(i)) + '\0';
        return s + codes;
    };
    auto rows = [](const TDibImage& image) {
        std::string out;
        for (int y = 0; y < image.Height; ++y) {
            for (int x = 0; x < image.Width; ++x)
                out += static_cast<char>('0' + image.Pixel(x, y).R);
            out += y + 1 < image.Height ? "/" : "";
        }
        return out;
    };
    struct Case {
        const char* name;
        int bits;
        std::string codes;
        const char* want; // nullptr: no picture
    } cases[] = {
        {"runs and end of line", 8, "\x04\x01\x00\x00\x02\x02\x02\x03\x00\x00\x04\x05\x00\x01"s, "5555/2233/1111"},
        {"literal group padded to 16 bits", 8, "\x00\x03\x07\x08\x09\x00\x01\x06\x00\x01"s, "0000/0000/7896"},
        {"delta moves right and up", 8, "\x00\x02\x01\x01\x02\x04\x00\x01"s, "0000/0440/0000"},
        {"a run past the row's end is cut", 8, "\x09\x03\x00\x00\x01\x02\x00\x01"s, "0000/2000/3333"},
        {"codes that end early keep index 0", 8, "\x02\x05\x00"s, "0000/0000/5500"},
        {"a cut literal group stops", 8, "\x01\x01\x00\x05\x02\x02"s, "0000/0000/1000"},
        {"a delta past the top stops", 8, "\x00\x02\x00\x09\x04\x01\x00\x01"s, "0000/0000/0000"},
        {"RLE4 runs alternate two indexes", 4, "\x04\x12\x00\x00\x03\x34\x00\x00\x02\xFF\x00\x01"s, "ff00/3430/1212"},
        {"RLE4 literal nibbles", 4, "\x00\x03\x9A\xB0\x00\x00\x00\x04\x12\x34\x00\x01"s, "0000/1234/9ab0"},
    };
    for (const Case& c : cases) {
        const auto image = DecodeBmp(file(c.bits, c.codes));
        ASSERT_TRUE(image) << c.name;
        std::string got = rows(*image);
        for (char& ch : got)
            if (ch > '9')
                ch = static_cast<char>('a' + (ch - '0' - 10));
        EXPECT_EQ(c.want, got) << c.name;
    }
}

TEST(ImageKind, BmpHeadersAreCheckedBeforeAllocating)
{
    // 40-byte header, 24 bits: Width and Height patched per case.
    auto bmp = [](int32_t w, int32_t h, int bits, int compression) {
        std::string s = "BM"s + std::string(12, '\0') + std::string(40, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                s[at + i] = static_cast<char>(v >> (8 * i));
        };
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(w));
        put32(22, static_cast<uint32_t>(h));
        s[26] = 1;
        s[28] = static_cast<char>(bits);
        put32(30, static_cast<uint32_t>(compression));
        return s + std::string(64, '\x7F');
    };
    EXPECT_TRUE(DecodeBmp(bmp(2, 2, 24, 0)));
    auto topDown = DecodeBmp(bmp(2, -2, 32, 0));
    ASSERT_TRUE(topDown);
    EXPECT_EQ(2, topDown->Height);
    EXPECT_FALSE(DecodeBmp(bmp(100000, 100000, 24, 0))); // 10^10 pixels: refused, nothing allocated
    EXPECT_FALSE(DecodeBmp(bmp(3000, 3000, 24, 0)));     // fits the limit, but the data is not there
    EXPECT_FALSE(DecodeBmp(bmp(2, INT32_MIN, 24, 0)));
    EXPECT_FALSE(DecodeBmp(bmp(0, 2, 24, 0)));
    EXPECT_FALSE(DecodeBmp(bmp(2, 2, 24, 1))); // run-length coding of 24-bit pixels does not exist
    EXPECT_FALSE(DecodeBmp(bmp(2, 2, 8, 2)));  // RLE4 coding of 8-bit pixels neither
    EXPECT_FALSE(DecodeBmp(bmp(2, -2, 8, 1))); // nor a top-down run-length picture
    EXPECT_FALSE(DecodeBmp(bmp(2, 2, 7, 0)));
    EXPECT_FALSE(DecodeBmp("BM"));
    // Bit-field masks of a 44-byte header would run past the end of a 62-byte file.
    std::string cut = bmp(1, 1, 16, 3).substr(0, 62);
    cut[10] = 58;
    cut[14] = 44;
    EXPECT_FALSE(DecodeBmp(cut));
}
