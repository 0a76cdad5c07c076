// Drawing of GIF images onto a canvas, over the page behind them, and the animation tick.
#include "html/gui/GifDraw.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// What the drawing keeps per image between paints (the image's DrawState): the composite and its
// mask as pictures, reused from frame to frame, and the copy of the page behind the image.
struct TGifPictures {
    TBitmap Picture; // the composite, 24 bits
    TBitmap Mask;    // monochrome, white where nothing opaque was drawn
    std::unique_ptr<TBitmap> Page;
};

TGifPictures& PicturesOf(TGIFImage& image)
{
    if (!image.DrawState)
        image.DrawState = std::make_shared<TGifPictures>();
    return *static_cast<TGifPictures*>(image.DrawState.get());
}

// The composite copied into the reused picture (and, when transparent, its mask).
void RenewPictures(TGIFImage& image, TGifPictures& pictures, bool withMask)
{
    const TDibImage& composite = image.Composite();
    const int w = composite.Width, h = composite.Height;
    TBitmap& picture = pictures.Picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(w, h);
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.ScanLine(y), composite.Row(y), rowBytes);
    if (!withMask)
        return;
    TBitmap& mask = pictures.Mask;
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(w, h);
    const std::vector<uint8_t>& clear = image.CompositeMask();
    const size_t maskBytes = (static_cast<size_t>(w) + 7) / 8;
    for (int y = 0; y < h; ++y) {
        auto* bits = static_cast<uint8_t*>(mask.ScanLine(y));
        std::memset(bits, 0, maskBytes);
        if (clear.empty())
            continue;
        const uint8_t* row = &clear[static_cast<size_t>(y) * static_cast<size_t>(w)];
        for (int x = 0; x < w; ++x)
            if (row[x])
                bits[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
}

// Fills the copy with the page behind the image at (X, Y): a colour, or the document's picture tiled
// in line with the document.
void RenewBackground(TBitmap& page, const TGifPageBackground& bg, int x, int y)
{
    TCanvas& canvas = *page.Canvas();
    const TRect all = Rect(0, 0, page.Width(), page.Height());
    canvas.Brush()->SetStyle(bsSolid);
    const TColor color = ColorToRGB(bg.CellHasColor ? bg.CellColor : bg.DocumentColor);
    if (bg.CellHasColor || !bg.DocumentImage || bg.DocumentImage->Empty()) {
        canvas.Brush()->SetColor(color);
        canvas.FillRect(all);
        return;
    }
    TBitmap& tile = *bg.DocumentImage;
    const bool masked =
        bg.DocumentMask && bg.DocumentMask->Width() == tile.Width() && bg.DocumentMask->Height() == tile.Height();
    if (bg.DocumentMask) {
        canvas.Brush()->SetColor(ColorToRGB(bg.DocumentColor));
        canvas.FillRect(all);
    }
    const int tw = tile.Width(), th = tile.Height();
    const int top = y + bg.ScrollY;
    const int firstRow = (top / th) * th - top, firstColumn = (x / tw) * tw - x;
    for (int ty = firstRow; ty <= page.Height(); ty += th)
        for (int tx = firstColumn; tx <= page.Width(); tx += tw) {
            if (masked)
                canvas.StretchDrawMasked(Bounds(tx, ty, tw, th), tile, *bg.DocumentMask);
            else
                canvas.StretchDraw(Bounds(tx, ty, tw, th), &tile);
        }
}

} // namespace

void DrawGif(TGIFImage& Image, TCanvas& Canvas, const TGifPageBackground& Page, int X, int Y, int W, int H)
{
    Image.LastDraw = {X, Y, W, H};
    if (!Image.Visible || Image.Empty() || Image.ScanOnly() || Image.NumFrames() == 0 || W <= 0 || H <= 0)
        return;
    const TRect target = Bounds(X, Y, W, H);
    TGifPictures& pictures = PicturesOf(Image);
    const bool transparent = Image.Frame(1).IsTransparent;
    RenewPictures(Image, pictures, transparent);
    if (pictures.Picture.Empty())
        return;
    if (!transparent) {
        Canvas.StretchDraw(target, &pictures.Picture); // colour on colour: whole pixels
        return;
    }
    const int disposal = Image.Frame(Image.CurrentFrame()).Disposal;
    if (disposal <= 1 && !pictures.Page && Image.BackgroundDue())
        pictures.Page = std::make_unique<TBitmap>();
    if (disposal >= 2 || !pictures.Page) {
        // Straight onto the canvas, so the page shows through. This is also how a frame that keeps
        // itself is drawn when no copy of the page has been taken yet.
        Canvas.StretchDrawMasked(target, pictures.Picture, pictures.Mask);
        return;
    }
    // The copy is sized at first use; a larger rectangle later gets a new copy instead of being
    // drawn past the old one.
    TBitmap& copy = *pictures.Page;
    if (copy.Width() < W || copy.Height() < H) {
        copy.SetPixelFormat(pf24bit);
        copy.SetSize(std::max(W, copy.Width()), std::max(H, copy.Height()));
        RenewBackground(copy, Page, X, Y);
        Image.ClearBackgroundDue();
    }
    if (Image.BackgroundDue()) {
        RenewBackground(copy, Page, X, Y);
        Image.ClearBackgroundDue();
    }
    copy.Canvas()->StretchDrawMasked(Bounds(0, 0, W, H), pictures.Picture, pictures.Mask);
    Canvas.CopyRect(target, copy.Canvas(), Bounds(0, 0, W, H));
}

void CheckGifTime(TGIFImage& Image, const std::function<void(const TRect&)>& Invalidate)
{
    if (!Image.CheckTime() || !Invalidate)
        return;
    const auto& r = Image.LastDraw;
    Invalidate(TRect{r.X, r.Y, r.X + r.W, r.Y + r.H});
}
