// Tests of picture kind detection, the GIF and PNG transparent-colour probes and the BMP reader.
#include "html/ImageKind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::string_literals;

namespace {

std::string ReadData(const std::string& name)
{
    std::ifstream in(std::string(KOVRA_TEST_DATA) + "/html/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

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
        {"\xFF\xD8\xFF\xE1\0"s, NoImage}, // Exif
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
        const std::string bytes = ReadData(name);
        auto image = DecodeBmp(bytes);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(5, image->Width);
        EXPECT_EQ(3, image->Height);
        EXPECT_EQ((TPaletteEntry{255, 0, 0}), image->Pixel(4, 0)) << name; // top row red, bottom row blue
        EXPECT_EQ((TPaletteEntry{0, 0, 255}), image->Pixel(0, 2)) << name;
        EXPECT_FALSE(DecodeBmp(bytes.substr(0, bytes.size() - 1))) << name; // truncated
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
    EXPECT_FALSE(DecodeBmp(bmp(2, 2, 8, 1))); // run-length compression is not read
    EXPECT_FALSE(DecodeBmp(bmp(2, 2, 7, 0)));
    EXPECT_FALSE(DecodeBmp("BM"));
    // Bit-field masks of a 44-byte header would run past the end of a 62-byte file.
    std::string cut = bmp(1, 1, 16, 3).substr(0, 62);
    cut[10] = 58;
    cut[14] = 44;
    EXPECT_FALSE(DecodeBmp(cut));
}
