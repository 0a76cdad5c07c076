// Fuzz target: arbitrary bytes through the picture loaders as the viewer meets them: the kind
// detection, the GIF and PNG transparent-colour probes, then the decoder of the detected kind (BMP,
// GIF, JPEG), with the 8-bit display path now and then. PNG pictures are read by the GUI toolkit.
#include "html/GifImage.h"
#include "html/ImageKind.h"
#include "html/JpegImage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TColor color = 0;
    GetGIFTransparentColor(bytes, color);
    GetPNGTransparentColor(bytes, color);
    TGifDisplay display;
    if (size > 0 && (data[size - 1] & 1)) { // sometimes the 8-bit display path
        display.ColorBits = 8;
        display.ThePalette = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}};
    }
    switch (DetectImageKind(bytes)) {
    case Bmp:
        if (auto bmp = DecodeBmp(bytes); bmp && display.ColorBits == 8)
            DitherBitmap(*bmp, display.ColorBits, display.ThePalette);
        break;
    case Gif:
    case Gif89: {
        // As the GIF loader does it (a structure pass, then the decode), with a lower pixel budget
        // that keeps each run fast; the checks are the same at any limit.
        TGIFImage gif;
        gif.MaxTotalPixels = 1 << 22;
        if (!gif.ScanFromBytes(bytes))
            break;
        gif.Dither = display.ColorBits == 8 && gif.BitsPerPixel >= 2 && !gif.IsAnimated();
        if (gif.LoadFromBytes(bytes, display)) {
            gif.GetStaticBitmap();
            gif.GetMask();
        }
        break;
    }
    default:
        // JPEG files are tried whatever their first bytes say: the library does its own checks.
        // A few hundred bytes can claim millions of pixels that the library then fills in: the
        // lower limit keeps each run fast.
        DecodeJpeg(bytes, display.ColorBits, display.ThePalette, 1 << 20);
        break;
    }
    return 0;
}
