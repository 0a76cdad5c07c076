// Painting of a block's own box and of list markers.
#include "html/gui/BlockPaint.h"

#include <algorithm>
#include <utility>

#include "html/DocBlocks.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/ImageLoad.h"
#include "html/gui/MyFont.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"

namespace {

// Boxes larger than this many pixels tile straight onto the canvas instead of through bitmaps of
// their own size.
constexpr long long MaxTiledPixels = 16LL * 1024 * 1024;

// Clears the PalRelative bits so brushes and pens get the plain colour value; every colour painted
// in this file passes through here.
TColor Plain(TColor C) noexcept { return C & ~PalRelative; }

// Empty rectangles are skipped, so a border side of zero width paints nothing; each of the four
// border strips goes through here.
void Fill(TCanvas& Canvas, const TRect& R)
{
    if (!IsRectEmpty(R))
        Canvas.FillRect(R);
}

// Resizes the bitmap and fills all of it with Color. MakeTiledBackground uses this to start the
// tiles black and the mask white, so any area no tile reaches reads as transparent.
void Clear(TBitmap& B, int W, int H, TColor Color)
{
    B.SetSize(W, H);
    B.Canvas()->Brush()->SetColor(Color);
    B.Canvas()->FillRect(TRect{0, 0, W, H});
}

// The tiled picture (black where nothing covers it), its mask (white: transparent), and work bitmaps:
// the picture combined with the colour for printing, or the part of the tiles and mask a window shows.
class TBlockTiles final : public TBackgroundTiles {
public:
    // Tiled and Mask are built for one padding size and reused on later paints; Work and WorkMask
    // are overwritten on every paint.
    TBitmap Tiled, Mask, Work, WorkMask;
    // The padding size the tiles were built for; a paint at another size rebuilds them.
    int W = 0, H = 0;
};

// The background picture when it is loaded (not the pending or the error picture).
TBitmap* LoadedPicture(TImageObj* Img)
{
    // No image, a failed load or that stock bitmap gives null, as does a static bitmap without
    // pixels, so callers never tile a zero-sized picture.
    if (!Img || Img->LoadFailed || (Img->Image && Img->Image == StockBitmap(1002)))
        return nullptr;
    TBitmap* b = Img->GetStaticBitmap();
    return b && b->Width() > 0 && b->Height() > 0 ? b : nullptr;
}

// Each start from BackgroundTileStarts gets one copy of the picture. With a mask, the picture is
// drawn through it and the mask is copied into T.Mask. Without one, the tile's rectangle is filled
// black in T.Mask, which marks it fully covered.
void MakeTiledBackground(TBlockTiles& T, const TBlock& Block, TBitmap& Picture, TBitmap* PictureMask, int W, int H)
{
    T.W = W;
    T.H = H;
    T.Tiled.SetPixelFormat(pf24bit);
    Clear(T.Tiled, W, H, clBlack);
    T.Mask.SetPixelFormat(pf24bit);
    Clear(T.Mask, W, H, clWhite);
    const int pw = Picture.Width(), ph = Picture.Height();
    const auto xs = BackgroundTileStarts(Block.Background()->Pos.X, W, pw);
    const auto ys = BackgroundTileStarts(Block.Background()->Pos.Y, H, ph);
    // Set once for the whole loop; only the FillRect of the unmasked branch uses it.
    T.Mask.Canvas()->Brush()->SetColor(clBlack);
    for (const int y : ys)
        for (const int x : xs) {
            const TRect r{x, y, x + pw, y + ph};
            if (PictureMask) {
                // Transparent parts stay black in the tiles and white in the mask.
                T.Tiled.Canvas()->StretchDrawMasked(r, Picture, *PictureMask);
                T.Mask.Canvas()->Draw(x, y, PictureMask);
            } else {
                T.Tiled.Canvas()->Draw(x, y, &Picture);
                T.Mask.Canvas()->FillRect(r);
            }
        }
}

// Straight tiling for boxes too large for bitmaps of their own.
void DrawTilesClipped(TCanvas& Canvas, const TBlock& Block, const TRect& Box, TBitmap& Picture, TBitmap* PictureMask)
{
    // The tile starts are relative to the box and are shifted by its left and top edges when
    // drawn.
    const auto xs = BackgroundTileStarts(Block.Background()->Pos.X, Box.Width(), Picture.Width());
    const auto ys = BackgroundTileStarts(Block.Background()->Pos.Y, Box.Height(), Picture.Height());
    // The clip keeps tiles that start before the box or run past it inside the box. RestoreDC
    // brings back the previous clip, so painting after this is not clipped to the box.
    const int saved = Canvas.SaveDC();
    Canvas.IntersectClipRect(Box.Left, Box.Top, Box.Right, Box.Bottom);
    for (const int y : ys)
        for (const int x : xs) {
            if (PictureMask)
                Canvas.StretchDrawMasked(Bounds(Box.Left + x, Box.Top + y, Picture.Width(), Picture.Height()), Picture,
                                         *PictureMask);
            else
                Canvas.Draw(Box.Left + x, Box.Top + y, &Picture);
        }
    Canvas.RestoreDC(saved);
}

} // namespace

// Paints in this order: the colour, then the picture over it, then the border ring around both.
void PaintBlockBox(TCanvas& Canvas, TBlock& Block, int BX, int BY, int ScrollY, bool Printing, bool PrintBackgrounds,
                   bool ShowImages)
{
    if (Block.Hidden)
        return;
    TRect border, padding;
    // Fills border and padding with canvas rectangles; the colour and the picture cover the
    // padding box only.
    Block.PaintBoxes(BX, BY, ScrollY, border, padding);
    const TColor background = Block.Resolved()[piBackgroundColor];
    // The colour is painted only when one is set, and then either on screen or when printing with
    // backgrounds.
    const bool paintColor = background != NoColor && (!Printing || PrintBackgrounds);
    TImageObj* img = Block.Background() ? Block.Background()->Picture.get() : nullptr;
    TBitmap* picture = ShowImages ? LoadedPicture(img) : nullptr;
    // A GIF's mask is not used here. A mask smaller than the picture is dropped on the next line,
    // so masked drawing never reads outside it.
    TBitmap* pictureMask = picture && img && !img->Gif ? img->Mask : nullptr;
    if (pictureMask && (pictureMask->Width() < picture->Width() || pictureMask->Height() < picture->Height()))
        pictureMask = nullptr;
    const int w = padding.Width(), h = padding.Height();
    // Bitmaps are used only for a non-empty padding of at most 16M pixels. For example, 4000x4000
    // = 16,000,000 is tiled through bitmaps, while 5000x4000 = 20,000,000 goes to
    // DrawTilesClipped.
    const bool tiled = picture && w > 0 && h > 0 && static_cast<long long>(w) * h <= MaxTiledPixels;

    // When a tiled picture is printed, the colour is not filled here; the opaque print path below
    // puts it into the work bitmap under the tiles.
    if (paintColor && !(Printing && tiled)) {
        Canvas.Brush()->SetColor(Plain(background));
        Fill(Canvas, padding);
    }
    if (tiled) {
        auto* tiles = dynamic_cast<TBlockTiles*>(Block.Background()->Tiles.get());
        // The tiles are rebuilt when the picture has just come (Pending), when the stored tiles
        // are missing or of another kind, or when the padding size has changed.
        if (Block.Background()->Pending || !tiles || tiles->W != w || tiles->H != h) {
            auto made = std::make_unique<TBlockTiles>();
            MakeTiledBackground(*made, Block, *picture, pictureMask, w, h);
            tiles = made.get();
            Block.Background()->Tiles = std::move(made);
            // Opaque means a colour is set, or the picture has no mask and repeats both ways so
            // the tiles cover the box. Only the printing branch reads it.
            Block.Background()->Opaque = background != NoColor || (!pictureMask && Block.Background()->Pos.X.RepeatD &&
                                                                   Block.Background()->Pos.Y.RepeatD);
            Block.Background()->Pending = false;
        }
        if (!Printing) {
            // Transparent pixels keep what the canvas had. The part of the tiles the canvas shows goes
            // on through its mask: a window's canvas cannot be read back to combine them off it.
            if (TRect shown; IntersectRect(shown, padding, Canvas.ClipRect())) {
                const int sw = shown.Width(), sh = shown.Height();
                // The offset of the shown part inside the tiles, which start at the padding's
                // top-left corner.
                const int sx = shown.Left - padding.Left, sy = shown.Top - padding.Top;
                // The shown part of both the tiles and the mask is copied into work bitmaps of
                // exactly the shown size.
                for (auto [part, whole] :
                     {std::pair{&tiles->Work, &tiles->Tiled}, std::pair{&tiles->WorkMask, &tiles->Mask}}) {
                    part->SetPixelFormat(pf24bit);
                    part->SetSize(sw, sh);
                    part->Canvas()->BitBlt(0, 0, sw, sh, whole->Canvas(), sx, sy, SRCCOPY);
                }
                Canvas.StretchDrawMasked(shown, tiles->Work, tiles->WorkMask);
            }
        } else if (Block.Background()->Opaque) {
            // Fill with the colour (or white), then AND with the mask: transparent white keeps the
            // colour and covered black becomes black. Then OR with the tiles: black tiles keep the
            // colour, and black OR picture gives the picture.
            TBitmap& work = tiles->Work;
            work.SetPixelFormat(pf24bit);
            work.SetSize(w, h);
            TCanvas& wc = *work.Canvas();
            // The colour (when printed) under the tiles, printed as one bitmap.
            wc.Brush()->SetColor(paintColor ? Plain(background) : clWhite);
            wc.FillRect(TRect{0, 0, w, h});
            wc.BitBlt(0, 0, w, h, tiles->Mask.Canvas(), 0, 0, SRCAND);
            wc.BitBlt(0, 0, w, h, tiles->Tiled.Canvas(), 0, 0, SRCPAINT);
            PrintBitmapDIB(Canvas, padding.Left, padding.Top, w, h, work);
        } else {
            // Without an opaque cover, the tiles are printed through their mask, so the paper
            // shows under the transparent parts.
            PrintMaskedBitmapDIB(Canvas, padding.Left, padding.Top, w, h, tiles->Tiled, tiles->Mask);
        }
    } else if (picture && w > 0 && h > 0) {
        // A box too large for bitmaps of its own gets its tiles drawn straight onto the canvas.
        DrawTilesClipped(Canvas, Block, padding, *picture, pictureMask);
    }
    // The top and bottom strips span the full border width, and the side strips lie between them,
    // so each corner is painted only once.
    if (Block.HasBorder) {
        Canvas.Brush()->SetColor(Plain(Block.Resolved()[piBorderColor]));
        Fill(Canvas, TRect{border.Left, border.Top, border.Right, padding.Top});
        Fill(Canvas, TRect{border.Left, padding.Bottom, border.Right, border.Bottom});
        Fill(Canvas, TRect{border.Left, padding.Top, padding.Left, padding.Bottom});
        Fill(Canvas, TRect{padding.Right, padding.Top, border.Right, padding.Bottom});
    }
}

void PaintListMarker(TCanvas& Canvas, TBlockLI& Item, int X, int ScrollY, bool ShowImages)
{
    // Nothing is painted until the item has a positive first-line y.
    if (Item.FirstLineY <= 0 || Item.Hidden)
        return;
    // yb is the first line's baseline in canvas coordinates.
    const int yb = Item.FirstLineY - ScrollY;
    if (TImageObj* img = Item.MarkerPicture(); img && ShowImages && !img->LoadFailed && img->HasPicture()) {
        // The picture's bottom sits on the baseline, and its left edge is 16 pixels left of X.
        img->DrawImage(Canvas, X - 16, yb - img->ImageHeight, img->Image, img->Gif, img->Mask);
        return;
    }
    // These list types draw no marker unless they have a picture.
    if (Item.ListType == 0 || Item.ListType == 3)
        return;
    const auto font = MakeMyFont(Item.ListFont());
    const TColor color = Plain(font->Color());
    switch (Item.ListStyle) {
    case 2:
    case 4:
    case 5:
    case 8:
    case 9: {
        // These styles draw text. It is right-aligned on the baseline, so it ends at X - 10
        // whatever its width. The font, brush style and alignment are restored afterwards.
        const std::string text = Item.MarkerText();
        const TFont saved = *Canvas.Font();
        Canvas.Font()->Assign(*font);
        Canvas.Font()->SetColor(color);
        const TBrushStyle brushStyle = Canvas.Brush()->Style();
        // A clear brush keeps the text from painting a box over the block's background.
        Canvas.Brush()->SetStyle(bsClear);
        const unsigned oldAlign = Canvas.SetTextAlign(TA_BASELINE | TA_RIGHT);
        Canvas.TextOut(X - 10, yb, text);
        Canvas.SetTextAlign(oldAlign);
        Canvas.Brush()->SetStyle(brushStyle);
        Canvas.Font()->Assign(saved);
        break;
    }
    case 1:
    case 3:
    case 7: {
        // The pen colour, brush colour and brush style are saved here and restored after the shape
        // is drawn.
        const TColor pen = Canvas.Pen()->Color(), brush = Canvas.Brush()->Color();
        const TBrushStyle brushStyle = Canvas.Brush()->Style();
        Canvas.Pen()->SetColor(color);
        Canvas.Brush()->SetColor(color);
        // Style 1 is a 7x7 ellipse drawn with a clear brush, so only its outline shows. Style 3 is
        // a filled 5x5 ellipse, and the remaining style is a filled 5x5 square.
        if (Item.ListStyle == 1) {
            Canvas.Brush()->SetStyle(bsClear);
            Canvas.Ellipse(X - 16, yb - 7, X - 9, yb);
        } else if (Item.ListStyle == 3) {
            // Left of the text also for an item outside any list: its own margin makes the room.
            Canvas.Ellipse(X - 15, yb - 6, X - 10, yb - 1);
        } else {
            // FillRect uses the brush colour set above, so the square takes the marker colour.
            Canvas.FillRect(TRect{X - 15, yb - 6, X - 10, yb - 1});
        }
        Canvas.Pen()->SetColor(pen);
        Canvas.Brush()->SetColor(brush);
        Canvas.Brush()->SetStyle(brushStyle);
        break;
    }
    default: break; // blank and none
    }
}
