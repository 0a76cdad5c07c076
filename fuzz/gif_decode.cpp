// Fuzz target: arbitrary bytes through the GIF decoder, its compositing and copies.
#include "html/GifImage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TGIFImage scan;
    scan.MaxTotalPixels = 1 << 20; // keeps each run fast; the checks are the same at any limit
    scan.ScanFromBytes(bytes);

    TGIFImage image;
    image.MaxTotalPixels = 1 << 20;
    TGifDisplay display;
    if (size > 0 && (data[size - 1] & 1)) { // sometimes the 8-bit display path with dithering
        display.ColorBits = 8;
        display.ThePalette = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}};
        image.Dither = true;
    }
    if (!image.LoadFromBytes(bytes, display))
        return 0;
    for (int i = 0; i < image.NumFrames() + 2; ++i)
        image.SetCurrentFrame(image.CurrentFrame() + 1);
    auto copy = TGIFImage::CreateCopy(image);
    copy->SetCurrentFrame(image.NumFrames());
    image.GetBitmap();
    image.GetMask();
    image.GetStaticBitmap();
    return 0;
}
