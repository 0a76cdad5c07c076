// TImageList: pictures kept with an alpha channel made from their masks.
#include "platform/gui/ImageList.h"

#include "platform/gui/Bitmap.h"

#include <QImage>
#include <QPainter>

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

// A non-positive or unchanged width is ignored. A new width clears the list, because each stored
// cell keeps the old size.
void TImageList::SetWidth(int width)
{
    if (width > 0 && width != width_) {
        width_ = width;
        Clear();
    }
}

void TImageList::SetHeight(int height)
{
    if (height > 0 && height != height_) {
        height_ = height;
        Clear();
    }
}

// Cuts the picture into cells width_ by height_ from the left. The count is the whole cells
// across, at least 1: with a width of 16, a 40 px picture adds 2 cells and its last 8 columns are
// dropped, while a 10 px one adds a single cell.
int TImageList::AddImage(const QImage& argb)
{
    if (argb.isNull())
        return -1;
    int count = std::max(1, argb.width() / width_);
    int first = Count();
    for (int i = 0; i < count; ++i) {
        QImage cell(width_, height_, QImage::Format_ARGB32);
        // The cell starts transparent, and Source mode copies the source's alpha as it is instead
        // of blending it. Any part of the cell the picture does not cover stays transparent.
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, argb, i * width_, 0, width_, height_);
        p.end();
        images_.push_back(std::make_unique<QImage>(std::move(cell)));
    }
    return first;
}

int TImageList::Add(TBitmap* image, TBitmap* mask)
{
    if (!image || image->Empty())
        return -1;
    QImage argb = image->Image().convertToFormat(QImage::Format_ARGB32);
    // Where a mask pixel is pure white, the picture pixel becomes fully transparent. Only the area
    // both images share is checked.
    if (mask && !mask->Empty()) {
        QImage m = mask->Image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < std::min(argb.height(), m.height()); ++y)
            for (int x = 0; x < std::min(argb.width(), m.width()); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    argb.setPixel(x, y, 0);
    }
    return AddImage(argb);
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    if (!image || image->Empty())
        return -1;
    // Only the RGB parts are compared, so the key matches whatever the alpha; matching pixels
    // become 0, transparent black.
    QRgb key = ToQColor(maskColor).rgb() & 0xFFFFFF;
    QImage argb = image->Image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    return AddImage(argb);
}

void TImageList::Delete(int index)
{
    if (index >= 0 && index < Count())
        images_.erase(images_.begin() + index);
}

void TImageList::Clear() { images_.clear(); }

// Does nothing for a null canvas, an index out of range or a canvas with no painter. SourceOver
// blends the image's alpha onto the canvas.
void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled)
{
    if (!canvas || index < 0 || index >= Count())
        return;
    QPainter* p = canvas->Painter();
    if (!p)
        return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (enabled) {
        p->drawImage(x, y, *images_[static_cast<size_t>(index)]);
        return;
    }
    QImage grey = images_[static_cast<size_t>(index)]->copy();
    for (int py = 0; py < grey.height(); ++py) {
        auto* row = reinterpret_cast<QRgb*>(grey.scanLine(py));
        for (int px = 0; px < grey.width(); ++px) {
            // A disabled image moves each grey two thirds of the way toward 192: grey 0 becomes
            // 128 and 255 becomes 213. Alpha is kept.
            int g = (qGray(row[px]) + 2 * 192) / 3;
            row[px] = qRgba(g, g, g, qAlpha(row[px]));
        }
    }
    p->drawImage(x, y, grey);
}

void TImageList::GetBitmap(int index, TBitmap* bitmap)
{
    if (!bitmap || index < 0 || index >= Count())
        return;
    // The image is drawn over opaque white, so its transparent parts come out white in the bitmap.
    QImage out(width_, height_, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, *images_[static_cast<size_t>(index)]);
    p.end();
    bitmap->SetImage(out);
}
