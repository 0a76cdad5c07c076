// Test support: bitmaps to paint on and the colours of their pixels.
#pragma once

#include <QImage>

#include <memory>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"

namespace kovra_test {

// A 24-bit bitmap as the platform makes it: white.
inline std::unique_ptr<TBitmap> NewBitmap(int w, int h)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    return b;
}

// A 24-bit bitmap painted all in one colour through its canvas.
inline std::unique_ptr<TBitmap> Solid(int w, int h, TColor colour)
{
    auto b = NewBitmap(w, h);
    b->Canvas()->Brush()->SetColor(colour);
    b->Canvas()->FillRect(TRect{0, 0, w, h});
    return b;
}

inline std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) { return Solid(w, h, clWhite); }

// A pixel's colour as 0xRRGGBB, with all painted so far in the picture.
inline QRgb PixelAt(TBitmap& b, int x, int y)
{
    b.Canvas()->ReleasePainter();
    return b.Image().pixel(x, y) & 0xFFFFFF;
}

} // namespace kovra_test
