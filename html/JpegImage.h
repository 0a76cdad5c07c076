// JPEG pictures: decoding of a JFIF file's bytes through the JPEG library into a pixel image.
#pragma once

#include "html/Dither.h"

#include <memory>
#include <string_view>

// Decodes a JPEG file. Displays of more than 8 bits get a 24-bit image. Displays of 8 bits or fewer
// get an 8-bit one: a grey ramp for greyscale pictures, else the colours reduced to ThePalette (or,
// without one, to an octree palette of the picture). nil for corrupt, truncated or unsupported data and
// for pictures over MaxPixels (at most kMaxImagePixels). Never raises and never ends the program.
std::unique_ptr<TDibImage> DecodeJpeg(std::string_view data, int colorBits, const TPalette& thePalette,
                                      int64_t maxPixels = kMaxImagePixels);
