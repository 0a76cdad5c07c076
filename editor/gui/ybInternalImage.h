// The built-in strip of ten bookmark glyphs, shared by every editor of the process.
#pragma once

#include "platform/core/Object.h"
#include "platform/gui/Graphics.h"

class TBitmap;

// Holding one keeps the shared strip alive; the strip is made with the first holder and freed with the last.
class TybInternalImage : public TObject {
public:
    static constexpr int kCount = 10;
    static constexpr int kStripWidth = 110;
    static constexpr int kStripHeight = 14;

    TybInternalImage();
    ~TybInternalImage() override;
    TybInternalImage(const TybInternalImage&) = delete;
    TybInternalImage& operator=(const TybInternalImage&) = delete;

    static int GlyphWidth() noexcept { return (kStripWidth + kCount / 2) / kCount; }
    static int GlyphHeight() noexcept { return kStripHeight; }
    // How many holders the shared strip has (0 when it does not exist).
    static int ReferenceCount() noexcept;

    // Draws glyph Index with its left edge at X on a line whose top is Y: a glyph lower than the line
    // is centred in it, a taller one is cut to its middle LineHeight rows. Indexes outside 0..9 draw
    // nothing.
    void DrawMark(TCanvas& Canvas, int Index, int X, int Y, int LineHeight);
};
