// The built-in strip of ten bookmark glyphs, shared by every editor of the process.
#include "editor/gui/ybInternalImage.h"

#include "platform/gui/Bitmap.h"

#include <memory>
#include <string>

namespace {

// The strip exists only while gHolders is above zero; the constructor and destructor keep the two
// in step.
std::unique_ptr<TBitmap> gStrip;
int gHolders = 0;

// Ten numbered glyphs side by side: a filled square with its digit.
std::unique_ptr<TBitmap> MakeStrip()
{
    // GlyphWidth is (110 + 5) / 10 = 11, so the ten cells fill the 110-pixel strip exactly.
    auto strip = std::make_unique<TBitmap>(TybInternalImage::kStripWidth, TybInternalImage::kStripHeight);
    TCanvas* c = strip->Canvas();
    const int w = TybInternalImage::GlyphWidth();
    c->Font()->SetName("Courier New");
    c->Font()->SetHeight(-10);
    c->Font()->SetColor(clBlack);
    for (int i = 0; i < TybInternalImage::kCount; ++i) {
        const int x = i * w;
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect{x, 0, x + w, TybInternalImage::kStripHeight});
        c->Brush()->SetColor(clYellow);
        // The yellow box leaves the top row, the bottom row and the rightmost column white, which
        // separates neighbouring glyphs.
        c->FillRect(TRect{x, 1, x + w - 1, TybInternalImage::kStripHeight - 1});
        c->Brush()->SetColor(clBlack);
        c->FrameRect(TRect{x, 1, x + w - 1, TybInternalImage::kStripHeight - 1});
        // The digit is drawn over the box without a fill; the brush is made solid again so the
        // next cell's FillRect paints.
        c->Brush()->SetStyle(bsClear);
        c->TextOut(x + 2, 1, std::to_string(i));
        c->Brush()->SetStyle(bsSolid);
    }
    return strip;
}

} // namespace

TybInternalImage::TybInternalImage()
{
    // Post-increment: only the first holder makes the strip.
    if (gHolders++ == 0)
        gStrip = MakeStrip();
}

TybInternalImage::~TybInternalImage()
{
    if (--gHolders == 0)
        gStrip.reset();
}

int TybInternalImage::ReferenceCount() noexcept { return gHolders; }

void TybInternalImage::DrawMark(TCanvas& Canvas, int Index, int X, int Y, int LineHeight)
{
    if (Index < 0 || Index >= kCount || !gStrip)
        return;
    const int w = GlyphWidth(), h = GlyphHeight();
    const int left = Index * w;
    // With LineHeight 18 and a glyph 14 high the glyph starts 2 rows below Y; with LineHeight 10
    // rows 2 to 12 of the strip are copied.
    if (LineHeight >= h) {
        const int top = Y + (LineHeight - h) / 2;
        Canvas.CopyRect(TRect{X, top, X + w, top + h}, gStrip->Canvas(), TRect{left, 0, left + w, h});
    } else {
        const int from = (h - LineHeight) / 2;
        Canvas.CopyRect(TRect{X, Y, X + w, Y + LineHeight}, gStrip->Canvas(),
                        TRect{left, from, left + w, from + LineHeight});
    }
}
