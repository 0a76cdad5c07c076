// Picture files by their bytes: kind detection, the transparent colour of GIF and PNG files, and the
// BMP reader. No drawing here; the viewer's GUI layer turns the results into bitmaps.
#pragma once

#include "html/Dither.h"
#include "platform/core/Colors.h"

#include <cstdint>
#include <memory>
#include <string_view>

// Kinds of picture by their first bytes.
enum TImageType : uint8_t { NoImage = 0, Bmp = 1, Gif = 2, Gif89 = 3, Png = 4, Jpg = 5 };

// From the first bytes of Buffer; fewer than 5 bytes give NoImage. JPEG files are recognised by their
// start-of-image marker, whichever segment follows it (JFIF, Exif, Adobe).
TImageType DetectImageKind(std::string_view buffer);

// The transparent colour ($00BBGGRR) of a GIF89a whose graphic control extension directly follows
// the global colour table. Reads at most the first 790 bytes.
bool GetGIFTransparentColor(std::string_view data, TColor& color);

// The transparent colour of a true-colour or palette PNG that has a transparency chunk (for a palette
// PNG: the palette entry at the chunk's last index). False at the end of the data, at the image data,
// for other colour types and for a transparency chunk that does not fit the palette.
bool GetPNGTransparentColor(std::string_view data, TColor& color);

// A BMP file's picture: 24-bit, or 8-bit with its palette for files of 8 bits or fewer (run-length
// coded RLE8 and RLE4 files included). nil for corrupt, unsupported or truncated files and for pictures
// over kMaxImagePixels; a run-length picture whose codes end early keeps index 0 where nothing came.
std::unique_ptr<TDibImage> DecodeBmp(std::string_view data);
