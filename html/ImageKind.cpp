// Picture files by their bytes: kind detection, GIF and PNG transparent colours, the BMP reader.
#include "html/ImageKind.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t* Bytes(std::string_view data) { return reinterpret_cast<const uint8_t*>(data.data()); }

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

// One channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0, Width = 0;
    explicit TChannel(uint32_t mask) : Mask(mask)
    {
        if (!mask)
            return;
        while (!((mask >> Shift) & 1))
            ++Shift;
        while (Width + Shift < 32 && ((mask >> (Shift + Width)) & 1))
            ++Width;
    }
    uint8_t operator()(uint32_t pixel) const
    {
        if (!Width)
            return 0;
        const uint32_t v = (pixel & Mask) >> Shift;
        if (Width >= 8)
            return static_cast<uint8_t>(v >> (Width - 8));
        return static_cast<uint8_t>(v * 255 / ((1u << Width) - 1));
    }
};

// Run-length coded pixels (RLE8, or RLE4 with two pixels a byte) into the bottom-up rows of Image.
// Runs and literal groups past a row's end are cut; a delta or end of line past the last row, the
// end-of-picture code or the end of the data stops decoding; pixels never written stay index 0.
void DecodeRunLength(const uint8_t* p, uint64_t size, bool fourBits, TDibImage& image)
{
    const int64_t width = image.Width, height = image.Height;
    int64_t x = 0, row = 0; // row 0 is the bottom one
    auto put = [&](uint8_t index) {
        if (x < width && row < height)
            image.Row(static_cast<int>(height - 1 - row))[x] = index;
        ++x;
    };
    uint64_t at = 0;
    while (at + 2 <= size && row < height) {
        const uint8_t count = p[at], value = p[at + 1];
        at += 2;
        if (count > 0) { // a run of one index, or of two alternating ones
            for (int i = 0; i < count; ++i)
                put(fourBits ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return;
        } else if (value == 2) { // delta: right and up
            if (at + 2 > size)
                return;
            x += p[at];
            row += p[at + 1];
            at += 2;
        } else { // a literal group of Value pixels, padded to 16 bits
            const uint64_t bytes = fourBits ? (value + 1u) / 2 : value;
            if (bytes > size - at)
                return;
            for (int i = 0; i < value; ++i)
                put(fourBits ? ((i & 1) ? p[at + i / 2] & 15 : p[at + i / 2] >> 4) : p[at + i]);
            at += bytes + (bytes & 1);
        }
    }
}

} // namespace

TImageType DetectImageKind(std::string_view buffer)
{
    if (buffer.size() < 5)
        return NoImage;
    const uint8_t* p = Bytes(buffer);
    if (std::memcmp(p, "GIF8", 4) == 0)
        return p[4] == '9' ? Gif89 : Gif;
    if (p[0] == 'B' && p[1] == 'M')
        return Bmp;
    if (p[0] == 0x89 && p[1] == 0x50 && p[2] == 0x4E && p[3] == 0x47)
        return Png;
    // The start-of-image marker, whatever segment follows (JFIF, Exif, Adobe ...).
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return Jpg;
    return NoImage;
}

bool GetGIFTransparentColor(std::string_view data, TColor& color)
{
    // A zero-filled buffer of the largest header that can matter: every offset below stays inside it.
    uint8_t buffer[790] = {};
    std::memcpy(buffer, data.data(), std::min(data.size(), sizeof buffer));
    if (DetectImageKind(std::string_view(reinterpret_cast<const char*>(buffer), sizeof buffer)) != Gif89)
        return false;
    const int tableEnd = 13 + 3 * (2 << (buffer[10] & 7));
    if (buffer[tableEnd] != 0x21 || buffer[tableEnd + 1] != 0xF9 || !(buffer[tableEnd + 3] & 1))
        return false;
    const uint8_t* entry = buffer + 13 + 3 * buffer[tableEnd + 6];
    color = Rgb(entry[0], entry[1], entry[2]);
    return true;
}

bool GetPNGTransparentColor(std::string_view data, TColor& color)
{
    const uint8_t* p = Bytes(data);
    const uint64_t size = data.size();
    uint8_t header[13] = {};
    uint8_t palette[256 * 3] = {};
    uint32_t paletteEntries = 0;
    int colorType = -1;
    for (uint64_t pos = 8; pos + 8 <= size;) {
        const uint64_t length = Be32(p + pos);
        const uint8_t* type = p + pos + 4;
        const uint64_t start = pos + 8;
        const uint64_t available = std::min<uint64_t>(length, size - start);
        if (std::memcmp(type, "IHDR", 4) == 0) {
            std::memcpy(header, p + start, static_cast<size_t>(std::min<uint64_t>(available, sizeof header)));
            colorType = header[9];
            if (colorType != 2 && colorType != 3)
                return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            paletteEntries = static_cast<uint32_t>(std::min<uint64_t>(available / 3, 256));
            std::memcpy(palette, p + start, paletteEntries * 3);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            if (colorType == 3) {
                // The last index of the chunk must name an entry of the palette.
                if (length < 1 || length > paletteEntries)
                    return false;
                const uint8_t* e = palette + (length - 1) * 3;
                color = Rgb(e[0], e[1], e[2]);
                return true;
            }
            if (colorType != 2 || available < 6)
                return false;
            const uint8_t* s = p + start; // 16-bit red, green and blue samples
            color = Rgb(s[1], s[3], s[5]);
            return true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            return false;
        }
        pos = start + length + 4; // 64 bits: a length near 4 GB cannot wrap the position
    }
    return false;
}

std::unique_ptr<TDibImage> DecodeBmp(std::string_view data)
{
    const uint8_t* p = Bytes(data);
    const uint64_t size = data.size();
    if (size < 26 || p[0] != 'B' || p[1] != 'M')
        return nullptr;
    const uint64_t bitsOffset = Le32(p + 10);
    const uint64_t headerSize = Le32(p + 14);
    int64_t width, height;
    uint32_t bitCount, compression = 0, colorsUsed = 0;
    uint64_t paletteAt = 14 + headerSize, entrySize = 4;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (headerSize == 12) {
        width = Le16(p + 18);
        height = Le16(p + 20);
        bitCount = Le16(p + 24);
        entrySize = 3;
    } else if (headerSize >= 40 && 14 + headerSize <= size) {
        width = static_cast<int32_t>(Le32(p + 18));
        height = static_cast<int32_t>(Le32(p + 22));
        bitCount = Le16(p + 28);
        compression = Le32(p + 30);
        colorsUsed = Le32(p + 46);
        if (compression == 3) {
            // The masks stand at 54, after a 40-byte header or inside a longer one; a shorter file has none.
            if (size < 66)
                return nullptr;
            if (headerSize == 40)
                paletteAt += 12; // the masks follow the header
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(p + 54 + i * 4);
        }
    } else {
        return nullptr;
    }
    const bool topDown = height < 0;
    height = height < 0 ? -height : height; // 64 bits: the negated minimum still fits
    if (width <= 0 || height <= 0 || width * height > kMaxImagePixels)
        return nullptr;
    const bool packed = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!packed && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return nullptr;
    const bool runLength = (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4);
    if (runLength && topDown)
        return nullptr; // run-length pictures are stored bottom-up only
    if (compression != 0 && !runLength && !(compression == 3 && (bitCount == 16 || bitCount == 32)))
        return nullptr;
    if (compression == 0 && bitCount == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;

    const uint64_t stride = static_cast<uint64_t>(TDibImage::BytesPerScanline(int64_t{bitCount} * width));
    if (bitsOffset > size || (!runLength && stride * static_cast<uint64_t>(height) > size - bitsOffset))
        return nullptr; // truncated

    auto image = std::make_unique<TDibImage>();
    if (!image->Allocate(static_cast<int>(width), static_cast<int>(height), packed ? 8 : 24))
        return nullptr;
    if (packed) {
        uint64_t entries = uint64_t{1} << bitCount;
        if (colorsUsed && colorsUsed < entries)
            entries = colorsUsed;
        if (paletteAt > size || entries * entrySize > size - paletteAt)
            return nullptr;
        image->Palette.assign(256, TPaletteEntry{});
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t* e = p + paletteAt + i * entrySize;
            image->Palette[i] = {e[2], e[1], e[0]};
        }
    }
    if (runLength) {
        const uint64_t dataSize = Le32(p + 34); // 0: up to the end of the file
        const uint64_t available = size - bitsOffset;
        DecodeRunLength(p + bitsOffset, dataSize && dataSize < available ? dataSize : available, bitCount == 4, *image);
        return image;
    }
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = p + bitsOffset + stride * static_cast<uint64_t>(topDown ? y : height - 1 - y);
        uint8_t* out = image->Row(static_cast<int>(y));
        for (int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1: out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1; break;
            case 4: out[x] = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
            case 8: out[x] = in[x]; break;
            case 24: std::memcpy(out + x * 3, in + x * 3, 3); break;
            default: {
                const uint32_t v = bitCount == 16 ? Le16(in + x * 2) : Le32(in + x * 4);
                out[x * 3] = blue(v);
                out[x * 3 + 1] = green(v);
                out[x * 3 + 2] = red(v);
            }
            }
        }
    }
    return image;
}
