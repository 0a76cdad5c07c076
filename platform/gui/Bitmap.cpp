// TBitmap on QImage: sizes, pixel formats, scan lines, masks, BMP load and save, drawing.
#include "platform/gui/Bitmap.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Maps each pixel format to the QImage layout that holds it. pf4bit shares Indexed8 with pf8bit,
// so it keeps one byte per pixel. Every other format, pfCustom among them, falls to RGB32 through
// the default branch.
QImage::Format StorageFormat(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return QImage::Format_Mono;
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf24bit: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32;
    }
}

// Index 0 is black and index 1 white. This is why NewImage fills monochrome pictures with 1 and
// the masks write 1 where they mean white.
QList<QRgb> MonoTable() { return {qRgb(0, 0, 0), qRgb(255, 255, 255)}; }

// The 16 colours of a 4-bit picture and a 256-entry table for 8 bits (the 16 colours, then a
// 6x6x6 cube and greys) until a palette is set.
QList<QRgb> DefaultTable(int count)
{
    static const QRgb vga[16] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                                 qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
                                 qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                                 qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    QList<QRgb> table(vga, vga + 16);
    if (count <= 16)
        return table;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table.append(qRgb(r * 51, g * 51, b * 51));
    // After the 16 base colours and the 216 cube entries, the table holds 232 entries, so v runs
    // (size - 232) * 255 / 23 over 24 greys. Size 232 gives 0, size 233 gives 11, and size 255
    // gives 255.
    while (table.size() < 256) {
        int v = static_cast<int>((table.size() - 232) * 255 / 23);
        table.append(qRgb(v, v, v));
    }
    return table;
}

// A new picture starts white. Indexed pictures reuse the given table, falling back to the default
// one when the table is empty. They are filled with that table's white entry, or with index 0 when
// the table has no white.
QImage NewImage(int w, int h, TPixelFormat format, const QList<QRgb>& table)
{
    QImage img(w, h, StorageFormat(format));
    if (img.format() == QImage::Format_Mono) {
        img.setColorTable(MonoTable());
        img.fill(1);
    } else if (img.format() == QImage::Format_Indexed8) {
        QList<QRgb> t = table.isEmpty() ? DefaultTable(format == pf4bit ? 16 : 256) : table;
        img.setColorTable(t);
        int white = static_cast<int>(t.indexOf(qRgb(255, 255, 255)));
        img.fill(white >= 0 ? white : 0);
    } else {
        img.fill(Qt::white);
    }
    return img;
}

// Converts keeping the palette of indexed pictures; true colour to monochrome maps white to 1
// and every other colour to 0.
QImage ConvertImage(const QImage& src, TPixelFormat format, const QList<QRgb>& table)
{
    // A null source gives a null image whatever the target format.
    QImage::Format target = StorageFormat(format);
    if (src.isNull())
        return QImage();
    if (target == QImage::Format_Mono) {
        // The source is first brought to RGB32 so that every source format is compared the same
        // way. Only the low 24 bits are tested, so alpha plays no part.
        QImage rgb = src.convertToFormat(QImage::Format_RGB32);
        QImage out(src.size(), QImage::Format_Mono);
        out.setColorTable(MonoTable());
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                out.setPixel(x, y, (in[x] & 0xFFFFFF) == 0xFFFFFF ? 1 : 0);
        }
        return out;
    }
    if (target == QImage::Format_Indexed8) {
        QList<QRgb> t = table.isEmpty() ? DefaultTable(format == pf4bit ? 16 : 256) : table;
        // The pixels are mapped onto the table given, which is the old palette when there is one.
        // The flags ask Qt for threshold conversion rather than a dithered pattern.
        return src.convertToFormat(QImage::Format_Indexed8, t, Qt::ThresholdDither | Qt::AvoidDither);
    }
    return src.convertToFormat(target);
}

// Bytes 28 and 29 of a BMP file are the little-endian bits-per-pixel field, so a 4-bit BMP stays
// pf4bit even though Qt loads it at depth 8. For example, bytes 0x18 0x00 give 24, which maps to
// pf24bit. Depths not in the switch give pfDevice.
TPixelFormat FormatOfLoaded(const QImage& img, std::string_view data)
{
    int bits = img.depth();
    if (data.size() >= 30 && data[0] == 'B' && data[1] == 'M')
        bits = static_cast<unsigned char>(data[28]) | (static_cast<unsigned char>(data[29]) << 8);
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfDevice;
    }
}

} // namespace

// The canvas keeps the pointer to image_. Every later change therefore assigns into *image_ rather
// than replacing the object, so the canvas keeps drawing into the current pixels.
TBitmap::TBitmap() : image_(std::make_unique<QImage>()), canvas_(std::make_unique<TCanvas>(image_.get())) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() { canvas_->ReleasePainter(); }

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }
void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

// Negative sizes clamp to 0. A zero width or height leaves a null image. An unchanged size returns
// before OnChange fires.
void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height())
        return;
    // The painter is released first so that no painting is left open on the image about to be
    // replaced.
    canvas_->ReleasePainter();
    if (width == 0 || height == 0) {
        *image_ = QImage();
    } else {
        QImage next = NewImage(width, height, pixelFormat_, image_->colorTable());
        // The throw comes before image_ is touched, so the old picture survives a failed
        // allocation.
        if (next.isNull())
            throw EOutOfResources("Out of system resources");
        if (!image_->isNull()) {
            // Keep the old pixels at the top left, byte for byte (same storage format).
            int rows = std::min(height, image_->height());
            qsizetype bytes = std::min(next.bytesPerLine(), image_->bytesPerLine());
            int copyBytes = static_cast<int>(std::min<qsizetype>(
                bytes, (static_cast<qsizetype>(std::min(width, image_->width())) * next.depth() + 7) / 8));
            for (int y = 0; y < rows; ++y)
                std::memcpy(next.scanLine(y), image_->constScanLine(y), static_cast<size_t>(copyBytes));
            // Continuing the monochrome case: the loop whitens bits 10 up to min(20, 16) = 16, the
            // bits after the old width within the copied bytes, which held no pixels before.
            if (next.depth() == 1 && width > image_->width()) // bits beyond the old width in the last copied byte
                for (int y = 0; y < rows; ++y)
                    for (int x = image_->width(); x < std::min(width, (copyBytes * 8)); ++x)
                        next.setPixel(x, y, 1);
        }
        *image_ = std::move(next);
    }
    if (OnChange)
        OnChange(this);
}

TCanvas* TBitmap::Canvas() { return canvas_.get(); }

// pixelFormat_ is set even for a null image, so a later SetSize creates the picture in that
// format. A true-colour source has an empty colour table, so indexed targets then get the default
// table.
void TBitmap::Reformat(TPixelFormat format)
{
    canvas_->ReleasePainter();
    if (!image_->isNull())
        *image_ = ConvertImage(*image_, format, format == pf1bit ? QList<QRgb>() : image_->colorTable());
    pixelFormat_ = format;
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    // pfCustom is ignored, and so is a request for the format already held.
    if (format == pfCustom || format == pixelFormat_)
        return;
    Reformat(format);
}

void TBitmap::SetMonochrome(bool on)
{
    // Turning monochrome off goes to pfDevice, not to the format held before.
    if (on != Monochrome())
        Reformat(on ? pf1bit : pfDevice);
}

// Releasing the painter brings pending drawing into the pixels before the row is handed out. The
// pointer is good only until the image is next replaced or resized.
void* TBitmap::ScanLine(int row)
{
    if (row < 0 || row >= Height())
        return nullptr;
    canvas_->ReleasePainter();
    return image_->scanLine(row);
}

std::vector<TColor> TBitmap::PaletteEntries() const
{
    std::vector<TColor> out;
    for (QRgb c : image_->colorTable())
        out.push_back(RGB(qRed(c), qGreen(c), qBlue(c)));
    return out;
}

// Only Indexed8 storage (pf4bit and pf8bit) takes a palette; monochrome and true colour are left
// as they are. A table shorter than 2 is padded with black, so one entry c becomes [c, black].
void TBitmap::SetPaletteEntries(const std::vector<TColor>& entries)
{
    if (image_->format() != QImage::Format_Indexed8)
        return;
    canvas_->ReleasePainter();
    QList<QRgb> table;
    for (TColor c : entries)
        table.append(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    while (table.size() < 2)
        table.append(qRgb(0, 0, 0));
    image_->setColorTable(table);
}

// tmFixed with clDefault falls through to the automatic colour. The automatic colour is the pixel
// at column 0 of the bottom row. A null picture gives clDefault.
TColor TBitmap::TransparentColor() const
{
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (image_->isNull())
        return clDefault;
    canvas_->ReleasePainter();
    QRgb c = image_->pixel(0, image_->height() - 1);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

void TBitmap::SetTransparentColor(TColor color)
{
    transparentColor_ = color;
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
}

// Both painters are released so that drawing still pending on either side is part of the copy.
// copy() gives this bitmap its own pixels.
void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    canvas_->ReleasePainter();
    source.canvas_->ReleasePainter();
    *image_ = source.image_->copy();
    pixelFormat_ = source.pixelFormat_;
    transparentColor_ = source.transparentColor_;
    transparentMode_ = source.transparentMode_;
    transparent_ = source.transparent_;
    if (OnChange)
        OnChange(this);
}

void TBitmap::LoadFromBytes(std::string_view data)
{
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size())))
        throw EInvalidGraphic("Bitmap image is not valid");
    Load(img, data);
}

// A pixel with alpha below 128 becomes white (1) in the mask: alpha 127 is white and 128 is black.
// SetImage makes the mask pf1bit because its depth is 1.
bool TBitmap::LoadTrueColourWithAlphaMask(std::string_view data, TBitmap& mask)
{
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size())))
        throw EInvalidGraphic("Bitmap image is not valid");
    const bool alpha = img.hasAlphaChannel();
    if (alpha) {
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        QImage out(argb.size(), QImage::Format_Mono);
        out.setColorTable(MonoTable());
        for (int y = 0; y < argb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                out.setPixel(x, y, qAlpha(in[x]) < 128 ? 1 : 0);
        }
        mask.SetImage(out);
    }
    // The picture itself always becomes 24-bit, so its alpha is dropped whether or not a mask was
    // made.
    canvas_->ReleasePainter();
    *image_ = img.convertToFormat(StorageFormat(pf24bit));
    pixelFormat_ = pf24bit;
    if (OnChange)
        OnChange(this);
    return alpha;
}

// The format comes from the BMP header when there is one, and the conversion keeps the loaded
// palette.
void TBitmap::Load(const QImage& img, std::string_view data)
{
    TPixelFormat format = FormatOfLoaded(img, data);
    canvas_->ReleasePainter();
    *image_ = ConvertImage(img, format, img.colorTable());
    pixelFormat_ = format;
    if (OnChange)
        OnChange(this);
}

// A null picture gives an empty string. Any other picture is always written as BMP.
std::string TBitmap::SaveToBytes() const
{
    canvas_->ReleasePainter();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image_->isNull())
        image_->save(&buffer, "BMP");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Empty remaining data raises EInvalidGraphic before anything is read. Up to 14 bytes are read
// first, which is the size of a BMP file header.
void TBitmap::LoadFromStream(TStream& stream)
{
    int64_t remaining = stream.Size() - stream.Position();
    if (remaining <= 0)
        throw EInvalidGraphic("Bitmap image is not valid");
    std::string data(static_cast<size_t>(std::min<int64_t>(remaining, 14)), '\0');
    stream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // A BMP file header gives the picture's length; read no further than that.
    int64_t total = remaining;
    // Bytes 2 to 5 hold the file's length, little-endian. For example, 310 with 1000 bytes
    // remaining reads only 310, leaving the stream just after the picture. A length of 14 or less,
    // or beyond the remaining data, reads everything that remains.
    if (data.size() == 14 && data[0] == 'B' && data[1] == 'M') {
        auto b = [&](int i) { return static_cast<int64_t>(static_cast<unsigned char>(data[static_cast<size_t>(i)])); };
        int64_t size = b(2) | (b(3) << 8) | (b(4) << 16) | (b(5) << 24);
        if (size > 14 && size <= remaining)
            total = size;
    }
    size_t have = data.size();
    data.resize(static_cast<size_t>(total));
    if (total > static_cast<int64_t>(have))
        stream.ReadBuffer(data.data() + have, total - static_cast<int64_t>(have));
    LoadFromBytes(data);
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TBitmap::SaveToStream(TStream& stream)
{
    std::string data = SaveToBytes();
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

void TBitmap::SaveToFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

// Pixels equal to the colour in their low 24 bits become 1 (white); all others become 0. The
// format becomes pf1bit even for a null picture.
void TBitmap::Mask(TColor transparentColor)
{
    canvas_->ReleasePainter();
    if (!image_->isNull()) {
        QRgb key = ToQColor(transparentColor).rgb() & 0xFFFFFF;
        QImage rgb = image_->convertToFormat(QImage::Format_RGB32);
        QImage out(rgb.size(), QImage::Format_Mono);
        out.setColorTable(MonoTable());
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                out.setPixel(x, y, (in[x] & 0xFFFFFF) == key ? 1 : 0);
        }
        *image_ = std::move(out);
    }
    pixelFormat_ = pf1bit;
}

// An opaque picture is scaled whole into r through StretchBlt with the target's copy mode. A
// transparent one has its key-coloured pixels set to fully transparent and is drawn with
// SourceOver.
void TBitmap::DrawOn(TCanvas& canvas, const TRect& r)
{
    if (image_->isNull())
        return;
    if (!Transparent()) {
        canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), canvas_.get(), 0, 0, Width(), Height(),
                          canvas.CopyMode());
        return;
    }
    canvas_->ReleasePainter();
    if (canvas.Monochrome())
        return; // a transparent picture leaves a monochrome target unchanged
    QRgb key = ToQColor(TransparentColor()).rgb() & 0xFFFFFF;
    QImage argb = image_->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    if (QPainter* p = canvas.Painter()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(ToQRect(r), argb);
    }
}

const QImage& TBitmap::Image() const
{
    canvas_->ReleasePainter();
    return *image_;
}

QImage& TBitmap::Image()
{
    canvas_->ReleasePainter();
    return *image_;
}

// Depth-1 input goes through ConvertImage, so its palette ends up black and white. Any Indexed8
// image becomes pf8bit, even one with 16 colours. BGR888 becomes pf24bit, and every other format
// is converted to RGB32 as pfDevice.
void TBitmap::SetImage(const QImage& image)
{
    canvas_->ReleasePainter();
    if (image.depth() == 1) {
        pixelFormat_ = pf1bit;
        *image_ = ConvertImage(image, pf1bit, {});
    } else if (image.format() == QImage::Format_Indexed8) {
        pixelFormat_ = pf8bit;
        *image_ = image;
    } else if (image.format() == QImage::Format_BGR888) {
        pixelFormat_ = pf24bit;
        *image_ = image;
    } else {
        pixelFormat_ = pfDevice;
        *image_ = image.convertToFormat(QImage::Format_RGB32);
    }
    if (OnChange)
        OnChange(this);
}

// Changing runs before the early returns. Only the area where picture and mask overlap is masked.
// There, a mask pixel whose red exceeds 127 clears the picture pixel; pixels outside the mask stay
// opaque.
void TCanvas::StretchDrawMasked(const TRect& r, TBitmap& picture, TBitmap& mask)
{
    Changing();
    if (Monochrome() || picture.Empty() || r.Width() <= 0 || r.Height() <= 0)
        return;
    picture.Canvas()->ReleasePainter();
    mask.Canvas()->ReleasePainter();
    QImage argb = picture.Image().convertToFormat(QImage::Format_ARGB32);
    const QImage m = mask.Image().convertToFormat(QImage::Format_RGB32);
    const int h = std::min(argb.height(), m.height()), w = std::min(argb.width(), m.width());
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(argb.scanLine(y));
        const auto* k = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qRed(k[x]) > 127)
                p[x] = 0; // white in the mask: the destination shows
    }
    if (QPainter* painter = Painter()) {
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(ToQRect(r), argb);
    }
}
