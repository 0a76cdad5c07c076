// Fuzz target: pixel images of arbitrary size, depth, palette and contents through the colour
// reduction (every reduction and dither mode), the octree palette, display dithering and BMP writing.
#include "fuzz/FuzzInput.h"
#include "html/Dither.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzBytes in{data, size};
    const int width = in.Take() % 48 + 1;
    const int height = in.Take() % 48 + 1;
    const uint8_t flags = in.Take();
    const int bits = flags & 1 ? 8 : 24;
    const int reduction = (flags >> 1) % 7;  // 0-6: every mode and two unknown ones
    const int ditherMode = (flags >> 4) % 3; // 0, 1 and an unknown one
    const bool unbacked = (flags & 0x80) != 0;

    TPalette palette(in.Take());
    for (TPaletteEntry& e : palette)
        e = {in.Take(), in.Take(), in.Take()};

    TDibImage image;
    if (!image.Allocate(width, height, bits))
        return 0;
    if (bits == 8)
        image.Palette.resize(in.Take()); // indexes past the palette read as black
    for (TPaletteEntry& e : image.Palette)
        e = {in.Take(), in.Take(), in.Take()};
    for (uint8_t& b : image.Bits)
        b = in.Take();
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
        const TPalette quantized = QuantizePalette(image, in.Take() % 257, in.Take() % 9, (flags & 8) != 0);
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
