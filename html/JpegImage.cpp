// JPEG pictures: decoding of a JFIF file's bytes through the JPEG library into a pixel image.
#include "html/JpegImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// The library reports errors through this manager: a long jump back to the decoder instead of the
// library's default of ending the program. Warnings are silent; a premature end of data is an error.
struct TJpegErrorManager {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    bool Truncated = false;
};

constexpr int kMaxScans = 300; // a progressive file needs about a dozen; thousands only cost time

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegErrorManager*>(info->err)->Jump, 1);
}

// A premature end of data ends the decoding at once (the library would go on with made-up data).
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<TJpegErrorManager*>(info->err)->Truncated = true;
        ErrorExit(info);
    }
}

void OutputMessage(j_common_ptr) {}

void Progress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        ErrorExit(info);
}

struct TJpegPixels {
    int Width = 0, Height = 0, Components = 0;
    bool Inverted = false; // CMYK written inverted (by the common editing tools)
    std::vector<uint8_t> Bytes;
};

// The library's work, kept free of objects with destructors between the jump target and the calls
// that may jump (a long jump skips destructors). Out is the caller's and outlives the jump.
bool DecodeRaw(const uint8_t* data, size_t size, int64_t maxPixels, TJpegPixels& out)
{
    jpeg_decompress_struct info;
    TJpegErrorManager errors;
    jpeg_progress_mgr progress;
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = ErrorExit;
    errors.Manager.emit_message = EmitMessage;
    errors.Manager.output_message = OutputMessage;
    progress.progress_monitor = Progress;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (int64_t{info.image_width} * info.image_height > maxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: info.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: info.out_color_space = JCS_CMYK; break;
    default: info.out_color_space = JCS_RGB; break;
    }
    jpeg_start_decompress(&info);
    out.Width = static_cast<int>(info.output_width);
    out.Height = static_cast<int>(info.output_height);
    out.Components = info.output_components;
    out.Inverted = info.saw_Adobe_marker;
    const size_t stride = static_cast<size_t>(out.Width) * static_cast<size_t>(out.Components);
    bool allocated = true;
    try {
        out.Bytes.resize(stride * static_cast<size_t>(out.Height));
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.Bytes.data() + stride * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.Truncated;
}

} // namespace

std::unique_ptr<TDibImage> DecodeJpeg(std::string_view data, int colorBits, const TPalette& thePalette,
                                      int64_t maxPixels)
{
    return PictureOr<std::unique_ptr<TDibImage>>(nullptr, [&]() -> std::unique_ptr<TDibImage> {
        TJpegPixels pixels;
        if (!DecodeRaw(reinterpret_cast<const uint8_t*>(data.data()), data.size(), std::min(maxPixels, kMaxImagePixels),
                       pixels))
            return nullptr;
        auto image = std::make_unique<TDibImage>();
        const bool grey = pixels.Components == 1;
        if (grey && colorBits <= 8) {
            if (!image->Allocate(pixels.Width, pixels.Height, 8))
                return nullptr;
            for (int i = 0; i < 256; ++i)
                image->Palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
            for (int y = 0; y < pixels.Height; ++y)
                std::copy_n(&pixels.Bytes[static_cast<size_t>(y) * pixels.Width], pixels.Width, image->Row(y));
            return image;
        }
        if (!image->Allocate(pixels.Width, pixels.Height, 24))
            return nullptr;
        const uint8_t* in = pixels.Bytes.data();
        for (int y = 0; y < pixels.Height; ++y) {
            uint8_t* row = image->Row(y);
            for (int x = 0; x < pixels.Width; ++x, in += pixels.Components) {
                uint8_t r, g, b;
                if (pixels.Components == 1) {
                    r = g = b = in[0];
                } else if (pixels.Components == 4) {
                    int c = in[0], m = in[1], yy = in[2], k = in[3];
                    if (!pixels.Inverted)
                        c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                    r = static_cast<uint8_t>(c * k / 255);
                    g = static_cast<uint8_t>(m * k / 255);
                    b = static_cast<uint8_t>(yy * k / 255);
                } else {
                    r = in[0], g = in[1], b = in[2];
                }
                row[x * 3] = b;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = r;
            }
        }
        if (colorBits > 8)
            return image;
        return ReduceColors(*image, thePalette.empty() ? rmQuantizeWindows : rmPalette, dmFloydSteinberg, thePalette);
    });
}
