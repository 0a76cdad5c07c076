// Fuzz target: pixel images of arbitrary size, depth, palette and contents through the colour
// reduction (every reduction and dither mode), the octree palette, display dithering and BMP writing.
#include "html/Dither.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Reads the next byte, 0 after the end.
struct TBytes {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    uint8_t Next() { return At < Size ? Data[At++] : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBytes in{data, size};
    const int width = in.Next() % 48 + 1;
    const int height = in.Next() % 48 + 1;
    const uint8_t flags = in.Next();
    const int bits = flags & 1 ? 8 : 24;
    const int reduction = (flags >> 1) % 7;  // 0-6: every mode and two unknown ones
    const int ditherMode = (flags >> 4) % 3; // 0, 1 and an unknown one
    const bool unbacked = (flags & 0x80) != 0;

    TPalette palette(in.Next());
    for (TPaletteEntry& e : palette)
        e = {in.Next(), in.Next(), in.Next()};

    TDibImage image;
    if (!image.Allocate(width, height, bits))
        return 0;
    if (bits == 8)
        image.Palette.resize(in.Next()); // indexes past the palette read as black
    for (TPaletteEntry& e : image.Palette)
        e = {in.Next(), in.Next(), in.Next()};
    for (uint8_t& b : image.Bits)
        b = in.Next();
    if (unbacked)
        image.Bits.resize(image.Bits.size() / 2); // a description the pixels do not cover

    try {
        TDibImage work = image;
        if (auto reduced = ReduceColors(work, reduction, ditherMode, palette)) {
            if (reduced->Width != width || reduced->Height != height)
                std::abort();
            if (reduced->BitCount == 8 && !reduced->Palette.empty())
                for (int y = 0; y < reduced->Height; ++y)
                    for (int x = 0; x < reduced->Width; ++x)
                        if (reduced->Row(y)[x] >= reduced->Palette.size())
                            std::abort(); // every index names an entry of its palette
            std::vector<uint8_t> bmp;
            WriteDibAsBmp(*reduced, bmp);
        }
    } catch (const GIFException&) {
        // refused: an unbacked description or a pixel format the reduction does not take
    }
    try {
        const TPalette quantized = QuantizePalette(image, in.Next() % 257, in.Next() % 9, (flags & 8) != 0);
        if (quantized.size() > 256)
            std::abort();
    } catch (const GIFException&) {}
    try {
        if (auto dithered = DitherBitmap(image, (flags & 4) ? 8 : 4, palette))
            if (dithered->Width != width || dithered->Height != height)
                std::abort();
    } catch (const GIFException&) {}
    return 0;
}
