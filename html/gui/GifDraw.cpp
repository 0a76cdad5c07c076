// Drawing of GIF images onto a canvas, over the page behind them, and the animation tick.
#include "html/gui/GifDraw.h"

#include <QImage>
#include <QPainter>

#include <cstring>

namespace {

// The page behind an image, kept between paints (the image's DrawState).
struct TBackgroundCopy {
    QImage Page;
};

// The composite with its mask as alpha: transparent where nothing opaque was drawn.
QImage MaskedComposite(TGIFImage& image)
{
    const TDibImage& composite = image.Composite();
    QImage out(composite.Width, composite.Height, QImage::Format_ARGB32);
    const std::vector<uint8_t>& mask = image.CompositeMask();
    for (int y = 0; y < composite.Height; ++y) {
        const uint8_t* in = composite.Row(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < composite.Width; ++x) {
            const bool clear = !mask.empty() && mask[static_cast<size_t>(y) * composite.Width + x];
            row[x] = clear ? 0 : qRgb(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
        }
    }
    return out;
}

QImage PlainComposite(TGIFImage& image)
{
    const TDibImage& composite = image.Composite();
    return QImage(composite.Bits.data(), composite.Width, composite.Height, composite.Stride(), QImage::Format_BGR888);
}

QColor Rgb(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Fills the copy with the page behind the image at (X, Y): a colour, or the document's picture tiled
// in line with the document.
void RenewBackground(QImage& page, const TGifPageBackground& bg, int x, int y)
{
    QPainter painter(&page);
    const TColor color = ColorToRGB(bg.CellHasColor ? bg.CellColor : bg.DocumentColor);
    if ((bg.CellHasColor) || !bg.DocumentImage || bg.DocumentImage->Empty()) {
        painter.fillRect(page.rect(), Rgb(color));
        return;
    }
    if (bg.DocumentMask)
        painter.fillRect(page.rect(), Rgb(ColorToRGB(bg.DocumentColor)));
    QImage tile = bg.DocumentImage->Image().convertToFormat(QImage::Format_ARGB32);
    if (bg.DocumentMask && bg.DocumentMask->Width() == tile.width() && bg.DocumentMask->Height() == tile.height()) {
        const QImage mask = bg.DocumentMask->Image().convertToFormat(QImage::Format_RGB32);
        for (int ty = 0; ty < tile.height(); ++ty) {
            auto* p = reinterpret_cast<QRgb*>(tile.scanLine(ty));
            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(ty));
            for (int tx = 0; tx < tile.width(); ++tx)
                if (qRed(m[tx]) > 127)
                    p[tx] = 0;
        }
    }
    const int tw = tile.width(), th = tile.height();
    const int top = y + bg.ScrollY;
    const int firstRow = (top / th) * th - top, firstColumn = (x / tw) * tw - x;
    for (int ty = firstRow; ty <= page.height(); ty += th)
        for (int tx = firstColumn; tx <= page.width(); tx += tw)
            painter.drawImage(tx, ty, tile);
}

} // namespace

void DrawGif(TGIFImage& Image, TCanvas& Canvas, const TGifPageBackground& Page, int X, int Y, int W, int H)
{
    Image.LastDraw = {X, Y, W, H};
    if (!Image.Visible || Image.Empty() || Image.ScanOnly() || Image.NumFrames() == 0 || W <= 0 || H <= 0)
        return;
    QPainter* painter = Canvas.Painter();
    if (!painter)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false); // colour on colour: whole pixels
    const QRect target(X, Y, W, H);
    if (!Image.Frame(1).IsTransparent) {
        painter->drawImage(target, PlainComposite(Image));
        return;
    }
    const QImage masked = MaskedComposite(Image);
    const int disposal = Image.Frame(Image.CurrentFrame()).Disposal;
    auto* copy = static_cast<TBackgroundCopy*>(Image.DrawState.get());
    if (disposal <= 1 && !copy && Image.BackgroundDue()) {
        auto state = std::make_shared<TBackgroundCopy>();
        copy = state.get();
        Image.DrawState = std::move(state);
    }
    if (disposal >= 2 || !copy) {
        // Straight onto the canvas, so the page shows through. This is also how a frame that keeps
        // itself is drawn when no copy of the page has been taken yet.
        painter->drawImage(target, masked);
        return;
    }
    // The copy is sized at first use; a larger rectangle later gets a new copy instead of being
    // drawn past the old one.
    if (copy->Page.width() < W || copy->Page.height() < H) {
        copy->Page = QImage(std::max(W, copy->Page.width()), std::max(H, copy->Page.height()), QImage::Format_RGB32);
        RenewBackground(copy->Page, Page, X, Y);
        Image.ClearBackgroundDue();
    }
    if (Image.BackgroundDue()) {
        RenewBackground(copy->Page, Page, X, Y);
        Image.ClearBackgroundDue();
    }
    {
        QPainter onCopy(&copy->Page);
        onCopy.drawImage(QRect(0, 0, W, H), masked);
    }
    painter->drawImage(QPoint(X, Y), copy->Page, QRect(0, 0, W, H));
}

void CheckGifTime(TGIFImage& Image, const std::function<void(const TRect&)>& Invalidate)
{
    if (!Image.CheckTime() || !Invalidate)
        return;
    const auto& r = Image.LastDraw;
    Invalidate(TRect{r.X, r.Y, r.X + r.W, r.Y + r.H});
}
