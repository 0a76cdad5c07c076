// The web-safe palette's cells and colours.
#include "app/core/WebSafe.h"

#include <algorithm>
#include <cstdio>

namespace websafe {

TColor CellColor(int I)
{
    // Indices outside 0..215 are clamped to the nearest end.
    I = std::clamp(I, 0, CellCount - 1);
    // Example: I 215 gives 5*51, 5*51 and 5*51, which is 255 for each channel (white), and I 0
    // gives black.
    const int red = I / 36 * 51, green = I % 36 / 6 * 51, blue = I % 6 * 51;
    return static_cast<TColor>(red | green << 8 | blue << 16);
}

std::string CellText(int I)
{
    I = std::clamp(I, 0, CellCount - 1);
    // Eight bytes hold "#", six digits and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", I / 36 * 51, I % 36 / 6 * 51, I % 6 * 51);
    return text;
}

int CellAt(int X, int Y)
{
    X = std::clamp(X, 0, ImageWidth - 1);
    Y = std::clamp(Y, 0, ImageHeight - 1);
    // 16 cells to a row over 14 rows make 224 places, so the last 8 places give cell 215.
    return std::min(Y / CellSize * (ImageWidth / CellSize) + X / CellSize, CellCount - 1);
}

std::string ColorAt(int X, int Y) { return CellText(CellAt(X, Y)); }

bool InImage(int X, int Y) { return X >= 0 && Y >= 0 && X < ImageWidth && Y < ImageHeight; }

} // namespace websafe
