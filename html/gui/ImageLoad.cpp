// Picture loading for the viewer: files and streams to bitmaps, masks, display adaptation,
// transparent drawing, printing through copies and the halftone palette.
#include "html/gui/ImageLoad.h"

#include "html/Dither.h"
#include "html/HtmlSupport.h"
#include "html/JpegImage.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Files bigger than this are not pictures the viewer can show.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

std::string ReadAll(TStream& stream)
{
    const int64_t size = stream.Size();
    if (size < 0 || size > kMaxFileBytes)
        throw EInvalidGraphic("Bitmap image is not valid");
    std::string bytes(static_cast<size_t>(size), '\0');
    stream.SetPosition(0);
    bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), size)));
    return bytes;
}

std::string ReadFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return ReadAll(file);
}

TPaletteEntry Entry(TColor c)
{
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}

TColor ColorOf(const TPaletteEntry& e) { return static_cast<TColor>(e.R | (e.G << 8) | (e.B << 16)); }

// Rounding to the nearest integer with halves to even.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// PNG pictures are read by the toolkit; the header's size is checked first.
std::unique_ptr<TBitmap> DecodePng(const std::string& bytes)
{
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return nullptr;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    if (uint64_t{be32(16)} * be32(20) > static_cast<uint64_t>(kMaxImagePixels))
        return nullptr;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"))
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image.convertToFormat(QImage::Format_BGR888));
    return bitmap;
}

} // namespace

TGifDisplay CurrentGifDisplay()
{
    TGifDisplay display;
    display.ColorBits = HtmlModule().ColorBits;
    for (TColor c : HtmlModule().ThePalette)
        display.ThePalette.push_back(Entry(c));
    return display;
}

std::unique_ptr<TBitmap> DibToBitmap(const TDibImage& dib)
{
    if (dib.Empty())
        return nullptr;
    QImage image(dib.Width, dib.Height, dib.BitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (image.isNull())
        return nullptr;
    if (dib.BitCount == 8) {
        QList<QRgb> table;
        for (const TPaletteEntry& e : dib.Palette)
            table.push_back(qRgb(e.R, e.G, e.B));
        while (table.size() < 256)
            table.push_back(qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    const size_t rowBytes = static_cast<size_t>(dib.Width) * (dib.BitCount / 8);
    for (int y = 0; y < dib.Height; ++y)
        std::memcpy(image.scanLine(y), dib.Row(y), rowBytes);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

TDibImage BitmapToDib(TBitmap& bitmap)
{
    TDibImage dib;
    const QImage& source = bitmap.Image();
    if (source.isNull())
        return dib;
    const bool indexed = bitmap.PixelFormat() == pf8bit && source.format() == QImage::Format_Indexed8;
    const QImage image = indexed ? source : source.convertToFormat(QImage::Format_BGR888);
    if (!dib.Allocate(image.width(), image.height(), indexed ? 8 : 24))
        return dib;
    if (indexed)
        for (QRgb c : image.colorTable())
            dib.Palette.push_back(
                {static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))});
    const size_t rowBytes = static_cast<size_t>(dib.Width) * (dib.BitCount / 8);
    for (int y = 0; y < dib.Height; ++y)
        std::memcpy(dib.Row(y), image.constScanLine(y), rowBytes);
    return dib;
}

TImageType GetImageKindOfFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    char buffer[11] = {};
    const int64_t n = file.Read(buffer, sizeof buffer);
    return DetectImageKind(std::string_view(buffer, static_cast<size_t>(std::max<int64_t>(n, 0))));
}

bool GetGIFTransparentColor(TStream& Stream, TColor& Color)
{
    const int64_t position = Stream.Position();
    char buffer[790] = {};
    Stream.SetPosition(0);
    const int64_t n = Stream.Read(buffer, sizeof buffer);
    Stream.SetPosition(position);
    return ::GetGIFTransparentColor(std::string_view(buffer, static_cast<size_t>(std::max<int64_t>(n, 0))), Color);
}

bool GetGIFTransparentColorOfFile(const std::string& FileName, TColor& Color)
{
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        return GetGIFTransparentColor(file, Color);
    } catch (...) {
        return false;
    }
}

std::unique_ptr<TGIFImage> CreateAGif(const std::string& FileName, bool& NonAnimated)
{
    NonAnimated = true;
    try {
        return CreateAGifFromBytes(ReadFile(FileName), NonAnimated, CurrentGifDisplay());
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<TGIFImage> CreateAGifFromStream(TStream& Stream, bool& NonAnimated)
{
    NonAnimated = true;
    try {
        return CreateAGifFromBytes(ReadAll(Stream), NonAnimated, CurrentGifDisplay());
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<TBitmap> LoadImageFromFile(const std::string& FileName, bool AdaptToDisplay)
{
    try {
        const TGifDisplay display = CurrentGifDisplay();
        std::unique_ptr<TBitmap> bitmap;
        switch (GetImageKindOfFile(FileName)) {
        case Bmp:
            if (auto dib = DecodeBmp(ReadFile(FileName)))
                bitmap = DibToBitmap(*dib);
            break;
        case Gif:
        case Gif89: {
            bool nonAnimated;
            auto gif = CreateAGif(FileName, nonAnimated);
            if (!gif)
                return nullptr;
            if (nonAnimated)
                AdaptToDisplay = false; // still GIFs are reduced by the GIF loader
            if (const TDibImage* still = gif->GetStaticBitmap())
                bitmap = DibToBitmap(*still);
            break;
        }
        case Jpg:
            if (auto dib = DecodeJpeg(ReadFile(FileName), display.ColorBits, display.ThePalette))
                bitmap = DibToBitmap(*dib);
            break;
        case Png: bitmap = DecodePng(ReadFile(FileName)); break;
        default: return nullptr;
        }
        if (bitmap && AdaptToDisplay)
            bitmap = AdaptBitmap(std::move(bitmap));
        return bitmap;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<TBitmap> LoadImageWithMask(const std::string& FileName, uint8_t& Transparent,
                                           std::unique_ptr<TBitmap>& Mask)
{
    try {
        if (!FileExists(FileName))
            return nullptr;
        const std::string ext = LowerCase(Copy(ExtractFileExt(FileName), 1, 10));
        TColor color = 0;
        if (ext == ".gif" && GetGIFTransparentColorOfFile(FileName, color)) {
            Transparent = 2;
        } else if (ext == ".png") {
            std::string bytes;
            try {
                bytes = ReadFile(FileName);
            } catch (...) {}
            if (GetPNGTransparentColor(bytes, color))
                Transparent = 3;
        }
        Mask.reset();
        if (Transparent == 0)
            return LoadImageFromFile(FileName, true);
        auto plain = LoadImageFromFile(FileName, false);
        if (!plain)
            return nullptr;
        // The mask is made on the picture as loaded; the result is the one adapted to the display.
        Mask = Transparent == 1 ? MakeImageMask(*plain, false, 0) : MakeImageMask(*plain, true, color);
        if (!Mask)
            return nullptr;
        auto result = LoadImageFromFile(FileName, true);
        if (!result)
            Mask.reset();
        return result;
    } catch (...) {
        Mask.reset();
        return nullptr;
    }
}

std::unique_ptr<TBitmap> LoadImageFromStream(TMemoryStream* Stream, uint8_t& Transparent,
                                             std::unique_ptr<TBitmap>& Mask)
{
    Mask.reset();
    try {
        if (!Stream || !Stream->Memory() || Stream->Size() < 20)
            return nullptr;
        Stream->SetPosition(0);
        const std::string_view bytes(static_cast<const char*>(Stream->Memory()), static_cast<size_t>(Stream->Size()));
        std::unique_ptr<TBitmap> bitmap;
        switch (DetectImageKind(bytes)) {
        case Bmp:
            if (auto dib = DecodeBmp(bytes))
                bitmap = DibToBitmap(*dib);
            break;
        case Jpg: {
            Transparent = 0;
            const TGifDisplay display = CurrentGifDisplay();
            if (auto dib = DecodeJpeg(bytes, display.ColorBits, display.ThePalette))
                bitmap = DibToBitmap(*dib);
            break;
        }
        default: return nullptr;
        }
        if (!bitmap)
            return nullptr;
        if (Transparent == 1)
            Mask = MakeImageMask(*bitmap, false, 0);
        return AdaptBitmap(std::move(bitmap));
    } catch (...) {
        Mask.reset();
        return nullptr;
    }
}

std::unique_ptr<TBitmap> DitherBitmap(TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return nullptr;
    if (Bitmap.PixelFormat() == pfDevice) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(Bitmap);
        return copy;
    }
    const TGifDisplay display = CurrentGifDisplay();
    auto reduced = ::DitherBitmap(BitmapToDib(Bitmap), display.ColorBits, display.ThePalette);
    return reduced ? DibToBitmap(*reduced) : nullptr;
}

std::unique_ptr<TBitmap> AdaptBitmap(std::unique_ptr<TBitmap> Bitmap)
{
    if (!Bitmap)
        return nullptr;
    const TPixelFormat format = Bitmap->PixelFormat();
    if (HtmlModule().ColorBits > 8) {
        // Palette pictures become device pictures; true-colour ones are kept.
        if (format == pf1bit || format == pf4bit || format == pf8bit)
            Bitmap->SetPixelFormat(pfDevice);
        return Bitmap;
    }
    if (format != pfDevice)
        return DitherBitmap(*Bitmap);
    return Bitmap;
}

std::unique_ptr<TBitmap> MakeImageMask(TBitmap& Bitmap, bool UseColor, TColor Color)
{
    try {
        if (Bitmap.Empty())
            return nullptr;
        if (!UseColor) {
            const QImage& image = Bitmap.Image();
            const QRgb corner = image.pixel(0, image.height() - 1);
            Color = static_cast<TColor>(qRed(corner) | (qGreen(corner) << 8) | (qBlue(corner) << 16));
        }
        auto mask = std::make_unique<TBitmap>();
        mask->Assign(Bitmap);
        mask->Mask(Color);
        return mask;
    } catch (...) {
        return nullptr;
    }
}

void DrawTransparentStretched(TCanvas& Canvas, TBitmap& Bitmap, TBitmap& Mask, int X, int Y, int W, int H)
{
    if (Canvas.Monochrome() || Bitmap.Empty() || W <= 0 || H <= 0)
        return;
    QImage picture = Bitmap.Image().convertToFormat(QImage::Format_ARGB32);
    const QImage mask = Mask.Image().convertToFormat(QImage::Format_RGB32);
    const int h = std::min(picture.height(), mask.height()), w = std::min(picture.width(), mask.width());
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qRed(m[x]) > 127)
                p[x] = 0; // white in the mask: keep the destination
    }
    if (QPainter* painter = Canvas.Painter())
        painter->drawImage(QRect(X, Y, W, H), picture);
}

std::vector<TColor> HalftonePalette()
{
    const TPalette& system = SystemPalette20();
    std::vector<TColor> palette(256, 0);
    for (int i = 0; i < 10; ++i) {
        palette[static_cast<size_t>(i)] = ColorOf(system[static_cast<size_t>(i)]);
        palette[static_cast<size_t>(246 + i)] = ColorOf(system[static_cast<size_t>(10 + i)]);
    }
    static const int levels[6] = {55, 115, 165, 205, 235, 255};
    size_t at = 10;
    for (int b : levels)
        for (int g : levels)
            for (int r : levels)
                if (!(r == 255 && g == 255 && b == 255))
                    palette[at++] = static_cast<TColor>(r | (g << 8) | (b << 16));
    for (int i = 1; i <= 24; ++i) {
        if (i == 7 || i == 15 || i == 21)
            continue;
        const int grey = 5 * i + 130;
        palette[at++] = static_cast<TColor>(grey | (grey << 8) | (grey << 16));
    }
    return palette;
}

void MakeHalftonePalette() { HtmlModule().ThePalette = HalftonePalette(); }

std::vector<TColor> CopyPalette(const std::vector<TColor>& Palette)
{
    return std::vector<TColor>(Palette.begin(), Palette.begin() + std::min<size_t>(Palette.size(), 256));
}

TDib::TDib(TBitmap& Bitmap)
{
    int bits;
    switch (Bitmap.PixelFormat()) {
    case pf1bit: bits = 1; break;
    case pf4bit: bits = 4; break;
    case pf8bit: bits = 8; break;
    default: bits = 24; break; // 16 and 32 bits become 24
    }
    BitCount = bits;
    InfoSize = static_cast<int>(TDibImage::InfoSize(bits));
    BitsSize = TDibImage::BytesPerScanline(int64_t{bits} * Bitmap.Width()) * Bitmap.Height();
    try {
        copy_ = std::make_unique<TBitmap>();
        copy_->Assign(Bitmap);
    } catch (const std::bad_alloc&) {
        Abort();
    }
}

void TDib::DrawStretched(TCanvas& Canvas, int X, int Y, int W, int H)
{
    if (QPainter* painter = Canvas.Painter())
        painter->drawImage(QRect(X, Y, W, H), copy_->Image());
}

std::unique_ptr<TBitmap> TDib::CreateDDB() const
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(*copy_);
    bitmap->SetPixelFormat(pfDevice);
    return bitmap;
}

void PrintBitmapDIB(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& Bitmap)
{
    TDib dib(Bitmap);
    dib.DrawStretched(Canvas, X, Y, W, H);
}

void PrintMaskedBitmapDIB(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& First, TBitmap& Second)
{
    QImage combined = First.Image().convertToFormat(QImage::Format_RGB32);
    const QImage second = Second.Image().convertToFormat(QImage::Format_RGB32).scaled(combined.size());
    for (int y = 0; y < combined.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(combined.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < combined.width(); ++x)
            p[x] |= s[x];
    }
    TBitmap bitmap;
    bitmap.SetImage(combined);
    PrintBitmapDIB(Canvas, X, Y, W, H, bitmap);
}

std::vector<TPrintRun> MaskedBitmapRuns(int X, int Y, int W, int H, int PictureWidth, int PictureHeight,
                                        const std::vector<uint8_t>& Mask)
{
    std::vector<TPrintRun> runs;
    if (W <= 0 || H <= 0 || PictureWidth <= 0 || PictureHeight <= 0 ||
        Mask.size() < static_cast<size_t>(PictureWidth) * static_cast<size_t>(PictureHeight))
        return runs;
    const double yScale = static_cast<double>(PictureHeight) / H - 0.000001;
    const double xScale = static_cast<double>(W) / PictureWidth;
    // A scaled row can round to the picture's height when the picture is stretched a lot: clamp it.
    auto sourceRow = [&](int r) { return std::min(RoundEven(r * yScale), PictureHeight - 1); };
    for (int r = 0; r < H;) {
        const int srcY = sourceRow(r);
        int n = 1;
        while (r + n < H && sourceRow(r + n) == srcY)
            ++n;
        const uint8_t* row = &Mask[static_cast<size_t>(srcY) * static_cast<size_t>(PictureWidth)];
        for (int col = 0; col < PictureWidth;) {
            while (col < PictureWidth && row[col])
                ++col; // transparent columns
            if (col == PictureWidth)
                break;
            int end = col;
            while (end < PictureWidth && !row[end])
                ++end;
            runs.push_back({srcY, col, end, X + RoundEven(col * xScale), Y + r, RoundEven((end - col) * xScale), n});
            col = end + 1;
        }
        r += n;
    }
    return runs;
}

void PrintMaskedBitmapRows(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& Image, TBitmap& Mask)
{
    const QImage picture = Image.Image().convertToFormat(QImage::Format_RGB32);
    const QImage mask = Mask.Image().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull() || mask.size() != picture.size())
        return;
    std::vector<uint8_t> transparent(static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            transparent[static_cast<size_t>(y) * picture.width() + x] = qRed(m[x]) > 127 ? 1 : 0;
    }
    QPainter* painter = Canvas.Painter();
    if (!painter)
        return;
    for (const TPrintRun& run : MaskedBitmapRuns(X, Y, W, H, picture.width(), picture.height(), transparent))
        painter->drawImage(QRect(run.X, run.Y, run.W, run.H), picture,
                           QRect(run.SourceLeft, run.SourceRow, run.SourceRight - run.SourceLeft, 1));
}
