// The 216 colours of the web-safe palette (each of red, green and blue one of 0, 51, ..., 255) laid out
// as cells of 16 by 16 pixels, 16 to a row, in an image 256 wide and 224 high.
#pragma once

#include "platform/core/Colors.h"

#include <string>

namespace websafe {

constexpr int CellCount = 216;
constexpr int CellSize = 16;
constexpr int ImageWidth = 256;
constexpr int ImageHeight = 224;

// Cell I's colour ($00BBGGRR): red (I div 36) * 51, green ((I mod 36) div 6) * 51, blue (I mod 6) * 51.
TColor CellColor(int I);
// "#" and red, green and blue as two upper-case hexadecimal digits each.
std::string CellText(int I);
// The cell under an image point: the point brought into the image first, cells past the last giving it.
int CellAt(int X, int Y);
std::string ColorAt(int X, int Y);
// Whether a point lies in the image.
bool InImage(int X, int Y);

} // namespace websafe
