// Drawing of GIF images onto a canvas, over the page behind them, and the animation tick.
#pragma once

#include "html/GifImage.h"
#include "platform/gui/Bitmap.h"

#include <functional>

// What lies behind an image on the page: a cell's own colour, or else the document's background
// (its colour, or its tiled picture with an optional mask), as the document model resolves it.
struct TGifPageBackground {
    bool CellHasColor = false; // the item list holding the image is a cell with a colour of its own
    TColor CellColor = 0;
    TColor DocumentColor = 0;         // the document's background colour
    TBitmap* DocumentImage = nullptr; // the document's background picture, nil when none
    TBitmap* DocumentMask = nullptr;  // white where that picture is transparent
    int ScrollY = 0;                  // the document's scroll position
};

// Paints the image's current state at (X, Y), stretched to W x H. A transparent image is drawn over
// a copy of the page behind it while its frames do not dispose of themselves.
void DrawGif(TGIFImage& Image, TCanvas& Canvas, const TGifPageBackground& Page, int X, int Y, int W, int H);

// One tick of the animation timer: advances the image when due and asks for the last drawing
// rectangle to be repainted.
void CheckGifTime(TGIFImage& Image, const std::function<void(const TRect&)>& Invalidate);
