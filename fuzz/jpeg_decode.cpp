// Fuzz target: arbitrary bytes through the picture loaders other than GIF: JPEG, BMP and the
// kind detection and transparent-colour probes.
#include "html/ImageKind.h"
#include "html/JpegImage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DetectImageKind(bytes);
    TColor color = 0;
    GetGIFTransparentColor(bytes, color);
    GetPNGTransparentColor(bytes, color);
    DecodeBmp(bytes);
    const int colorBits = size > 0 && (data[size - 1] & 1) ? 8 : 24;  // sometimes the 8-bit display path
    DecodeJpeg(bytes, colorBits, {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}});
    return 0;
}
