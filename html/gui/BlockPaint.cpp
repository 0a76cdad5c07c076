// Painting of a block's own box.
#include "html/gui/BlockPaint.h"

#include "html/DocBlocks.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"

namespace {

TColor Plain(TColor C) noexcept { return C & ~PalRelative; }

void Fill(TCanvas& Canvas, const TRect& R)
{
    if (!IsRectEmpty(R))
        Canvas.FillRect(R);
}

} // namespace

void PaintBlockBox(TCanvas& Canvas, const TBlock& Block, int BX, int BY, int ScrollY, bool Printing,
                   bool PrintBackgrounds, TBitmap* Picture)
{
    if (Block.Hidden)
        return;
    TRect border, padding;
    Block.PaintBoxes(BX, BY, ScrollY, border, padding);
    const TColor background = Block.BoxInts[piBackgroundColor];
    if (background != NoColor && (!Printing || PrintBackgrounds)) {
        Canvas.Brush()->SetColor(Plain(background));
        Fill(Canvas, padding);
    }
    if (Picture && Picture->Width() > 0 && Picture->Height() > 0 && !IsRectEmpty(padding)) {
        const auto xs = BackgroundTileStarts(Block.BackgroundPos.X, padding.Width(), Picture->Width());
        const auto ys = BackgroundTileStarts(Block.BackgroundPos.Y, padding.Height(), Picture->Height());
        const int saved = Canvas.SaveDC();
        Canvas.IntersectClipRect(padding.Left, padding.Top, padding.Right, padding.Bottom);
        for (const int y : ys)
            for (const int x : xs)
                Canvas.Draw(padding.Left + x, padding.Top + y, Picture);
        Canvas.RestoreDC(saved);
    }
    if (Block.HasBorder) {
        const TColor c = Block.BoxInts[piBorderColor];
        Canvas.Brush()->SetColor(Plain(c != NoColor ? c : Block.TextColor));
        Fill(Canvas, TRect{border.Left, border.Top, border.Right, padding.Top});
        Fill(Canvas, TRect{border.Left, padding.Bottom, border.Right, border.Bottom});
        Fill(Canvas, TRect{border.Left, padding.Top, padding.Left, padding.Bottom});
        Fill(Canvas, TRect{padding.Right, padding.Top, border.Right, padding.Bottom});
    }
}
