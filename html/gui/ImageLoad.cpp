// Picture loading for the viewer: files and streams to bitmaps, masks, display adaptation,
// transparent drawing, printing through copies and the halftone palette.
#include "html/gui/ImageLoad.h"

#include "html/Dither.h"
#include "html/HtmlSupport.h"
#include "html/JpegImage.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Files bigger than this are not pictures the viewer can show.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

std::string ReadAll(TStream& stream)
{
    // The limit is 1 << 30, that is 1,073,741,824 bytes; a negative size means the stream could
    // not report one.
    const int64_t size = stream.Size();
    if (size < 0 || size > kMaxFileBytes)
        throw EInvalidGraphic("Bitmap image is not valid");
    std::string bytes(static_cast<size_t>(size), '\0');
    // Reading starts at offset 0 whatever the caller's position, and the string is shrunk to the
    // bytes actually read when the stream gives fewer.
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
    // TColor keeps red in the low byte, then green, then blue: 0x00332211 gives R 0x11, G 0x22, B
    // 0x33; ColorOf below packs them back.
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}

TColor ColorOf(const TPaletteEntry& e) { return static_cast<TColor>(e.R | (e.G << 8) | (e.B << 16)); }

// Rounding to the nearest integer with halves to even.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// PNG pictures are read by the toolkit as true colour, whatever their depth; the header's size is
// checked first. With AlphaMask, a picture with transparency also gives its mask there.
std::unique_ptr<TBitmap> DecodePng(std::string_view bytes, std::unique_ptr<TBitmap>* AlphaMask = nullptr)
{
    // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the width and
    // height that follow at offsets 16 and 20.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return nullptr;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    // The product is taken in 64 bits: 70000 by 70000 is 4.9 billion pixels, which would overflow
    // 32 bits.
    if (uint64_t{be32(16)} * be32(20) > static_cast<uint64_t>(kMaxImagePixels))
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    try {
        auto mask = std::make_unique<TBitmap>();
        // The mask is handed out only when the loader reports transparency and the caller asked
        // for it; otherwise it is dropped.
        if (bitmap->LoadTrueColourWithAlphaMask(bytes, *mask) && AlphaMask)
            *AlphaMask = std::move(mask);
    } catch (const Exception&) {
        return nullptr;
    }
    if (bitmap->Empty())
        return nullptr;
    return bitmap;
}

// Where a mask is white (transparent), one byte per pixel, row-major.
std::vector<uint8_t> WhiteOf(TBitmap& mask)
{
    const int w = mask.Width(), h = mask.Height();
    std::vector<uint8_t> white(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* out = &white[static_cast<size_t>(y) * static_cast<size_t>(w)];
        if (mask.PixelFormat() == pf1bit) {
            // One-bit rows pack eight pixels per byte, most significant bit first: x = 10 reads
            // bit 5 of byte 1.
            const auto* bits = static_cast<const uint8_t*>(mask.ScanLine(y));
            for (int x = 0; x < w; ++x)
                out[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
        } else {
            for (int x = 0; x < w; ++x)
                out[x] = (mask.Canvas()->Pixel(x, y) & 0xFF) > 127 ? 1 : 0;
        }
    }
    return white;
}

} // namespace

TGifDisplay CurrentGifDisplay()
{
    TGifDisplay display;
    // The display's colour depth and palette are read at each call, so pictures loaded after
    // MakeHalftonePalette use the new palette.
    display.ColorBits = HtmlModule().ColorBits;
    for (TColor c : HtmlModule().ThePalette)
        display.ThePalette.push_back(Entry(c));
    return display;
}

std::unique_ptr<TBitmap> DibToBitmap(const TDibImage& dib)
{
    if (dib.Empty())
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    try {
        // Only 8-bit DIBs stay indexed; every other bit count is given a 24-bit bitmap.
        bitmap->SetPixelFormat(dib.BitCount == 8 ? pf8bit : pf24bit);
        bitmap->SetSize(dib.Width, dib.Height);
        if (dib.BitCount == 8) {
            std::vector<TColor> table;
            for (const TPaletteEntry& e : dib.Palette)
                table.push_back(ColorOf(e));
            // A short palette is padded with black up to 256 entries.
            table.resize(256, 0);
            bitmap->SetPaletteEntries(table);
        }
    } catch (const Exception&) {
        return nullptr;
    }
    // Only width times bytes per pixel are copied per row, e.g. 30 bytes for 10 pixels at 24 bits,
    // so any row padding in either image is left alone.
    const size_t rowBytes = static_cast<size_t>(dib.Width) * (dib.BitCount / 8);
    for (int y = 0; y < dib.Height; ++y)
        std::memcpy(bitmap->ScanLine(y), dib.Row(y), rowBytes);
    return bitmap;
}

TDibImage BitmapToDib(TBitmap& bitmap)
{
    TDibImage dib;
    if (bitmap.Empty())
        return dib;
    const bool indexed = bitmap.PixelFormat() == pf8bit;
    TBitmap converted;
    TBitmap* source = &bitmap;
    // Formats other than 8 and 24 bits are converted on a copy, leaving the caller's bitmap as it
    // was.
    if (!indexed && bitmap.PixelFormat() != pf24bit) {
        converted.Assign(bitmap);
        converted.SetPixelFormat(pf24bit);
        source = &converted;
    }
    // An allocation failure returns the still-empty DIB, as does an empty bitmap above.
    if (!dib.Allocate(source->Width(), source->Height(), indexed ? 8 : 24))
        return dib;
    if (indexed)
        for (TColor c : source->PaletteEntries())
            dib.Palette.push_back(Entry(c));
    const size_t rowBytes = static_cast<size_t>(dib.Width) * (dib.BitCount / 8);
    for (int y = 0; y < dib.Height; ++y)
        std::memcpy(dib.Row(y), source->ScanLine(y), rowBytes);
    return dib;
}

TImageType GetImageKindOfFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    char buffer[11] = {};
    const int64_t n = file.Read(buffer, sizeof buffer);
    // A file shorter than 11 bytes passes only what was read, and a negative read count becomes an
    // empty view.
    return DetectImageKind(std::string_view(buffer, static_cast<size_t>(std::max<int64_t>(n, 0))));
}

bool GetGIFTransparentColor(TStream& Stream, TColor& Color)
{
    const int64_t position = Stream.Position();
    // Only the first 790 bytes are examined, read from offset 0; the caller's position is restored
    // afterwards.
    char buffer[790] = {};
    Stream.SetPosition(0);
    const int64_t n = Stream.Read(buffer, sizeof buffer);
    Stream.SetPosition(position);
    return ::GetGIFTransparentColor(std::string_view(buffer, static_cast<size_t>(std::max<int64_t>(n, 0))), Color);
}

bool GetGIFTransparentColorOfFile(const std::string& FileName, TColor& Color)
{
    return PictureOr<bool>(false, [&]() -> bool {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        return GetGIFTransparentColor(file, Color);
    });
}

std::unique_ptr<TGIFImage> CreateAGif(const std::string& FileName, bool& NonAnimated)
{
    // NonAnimated is set before loading, so it holds a defined value even when the fallback null
    // is returned.
    NonAnimated = true;
    return PictureOr<std::unique_ptr<TGIFImage>>(nullptr, [&]() -> std::unique_ptr<TGIFImage> {
        return CreateAGifFromBytes(ReadFile(FileName), NonAnimated, CurrentGifDisplay());
    });
}

std::unique_ptr<TGIFImage> CreateAGifFromStream(TStream& Stream, bool& NonAnimated)
{
    NonAnimated = true;
    return PictureOr<std::unique_ptr<TGIFImage>>(nullptr, [&]() -> std::unique_ptr<TGIFImage> {
        return CreateAGifFromBytes(ReadAll(Stream), NonAnimated, CurrentGifDisplay());
    });
}

std::unique_ptr<TBitmap> LoadImageFromFile(const std::string& FileName, bool AdaptToDisplay)
{
    return PictureOr<std::unique_ptr<TBitmap>>(nullptr, [&]() -> std::unique_ptr<TBitmap> {
        const TGifDisplay display = CurrentGifDisplay();
        std::unique_ptr<TBitmap> bitmap;
        // The kind comes from the file's first bytes, not its extension; the whole file is then
        // read again to decode it.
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
            // JPEGs are decoded against the display's depth and palette.
            if (auto dib = DecodeJpeg(ReadFile(FileName), display.ColorBits, display.ThePalette))
                bitmap = DibToBitmap(*dib);
            break;
        // PNGs take this path without a mask; LoadPngWithMask gives one.
        case Png: bitmap = DecodePng(ReadFile(FileName)); break;
        default: return nullptr;
        }
        if (bitmap && AdaptToDisplay)
            bitmap = AdaptBitmap(std::move(bitmap));
        return bitmap;
    });
}

std::unique_ptr<TBitmap> LoadImageWithMask(const std::string& FileName, uint8_t& Transparent,
                                           std::unique_ptr<TBitmap>& Mask)
{
    return PictureOr<std::unique_ptr<TBitmap>>(
        nullptr,
        [&]() -> std::unique_ptr<TBitmap> {
            if (!FileExists(FileName))
                return nullptr;
            // Transparent is also an input: a caller's 1 (lower-left pixel) stays unless a GIF
            // with a transparent colour sets 2 or a PNG with one sets 3.
            const std::string ext = LowerCase(Copy(ExtractFileExt(FileName), 1, 10));
            TColor color = 0;
            if (ext == ".gif" && GetGIFTransparentColorOfFile(FileName, color)) {
                Transparent = 2;
            } else if (ext == ".png") {
                const std::string bytes = PictureOr(std::string(), [&] { return ReadFile(FileName); });
                if (GetPNGTransparentColor(bytes, color))
                    Transparent = 3;
            }
            Mask.reset();
            if (Transparent == 0)
                return LoadImageFromFile(FileName, true);
            // Adapting can dither at 8 bits or fewer and so change pixel values, which would no
            // longer match the colour the mask is built from.
            auto plain = LoadImageFromFile(FileName, false);
            if (!plain)
                return nullptr;
            // The mask is made on the picture as loaded; the result is the one adapted to the display.
            Mask = Transparent == 1 ? MakeImageMask(*plain, false, 0) : MakeImageMask(*plain, true, color);
            if (!Mask)
                return nullptr;
            auto result = LoadImageFromFile(FileName, true);
            // The mask is dropped when the displayed picture fails, so a caller never keeps a mask
            // without its picture.
            if (!result)
                Mask.reset();
            return result;
        },
        [&] { Mask.reset(); });
}

std::unique_ptr<TBitmap> LoadPngWithMask(std::string_view Bytes, uint8_t& Transparent, std::unique_ptr<TBitmap>& Mask)
{
    Mask.reset();
    return PictureOr<std::unique_ptr<TBitmap>>(
        nullptr,
        [&]() -> std::unique_ptr<TBitmap> {
            auto plain = DecodePng(Bytes, &Mask);
            if (!plain)
                return nullptr;
            // Transparent becomes 3 exactly when the decoder gave an alpha mask, and 0 otherwise.
            Transparent = Mask ? 3 : 0;
            return AdaptBitmap(std::move(plain));
        },
        [&] { Mask.reset(); });
}

std::unique_ptr<TBitmap> LoadImageFromStream(TMemoryStream* Stream, uint8_t& Transparent,
                                             std::unique_ptr<TBitmap>& Mask)
{
    Mask.reset();
    return PictureOr<std::unique_ptr<TBitmap>>(
        nullptr,
        [&]() -> std::unique_ptr<TBitmap> {
            // Streams under 20 bytes are refused before the kind is detected.
            if (!Stream || !Stream->Memory() || Stream->Size() < 20)
                return nullptr;
            Stream->SetPosition(0);
            const std::string_view bytes(static_cast<const char*>(Stream->Memory()),
                                         static_cast<size_t>(Stream->Size()));
            std::unique_ptr<TBitmap> bitmap;
            switch (DetectImageKind(bytes)) {
            case Bmp:
                if (auto dib = DecodeBmp(bytes))
                    bitmap = DibToBitmap(*dib);
                break;
            case Jpg: {
                // JPEG clears Transparent, so only a BMP loaded with a caller's Transparent of 1
                // gets a mask.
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
        },
        [&] { Mask.reset(); });
}

std::unique_ptr<TBitmap> DitherBitmap(TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return nullptr;
    // Device-format pictures are only copied; any other format goes through a DIB to be dithered
    // to the current display.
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
    // Above 8 bits, palette formats switch to device format in place and true-colour ones are
    // returned as they are.
    if (HtmlModule().ColorBits > 8) {
        // Palette pictures become device pictures; true-colour ones are kept.
        if (format == pf1bit || format == pf4bit || format == pf8bit)
            Bitmap->SetPixelFormat(pfDevice);
        return Bitmap;
    }
    // At 8 bits or fewer every non-device picture is replaced by a dithered copy, and the original
    // is freed when Bitmap goes out of scope.
    if (format != pfDevice)
        return DitherBitmap(*Bitmap);
    return Bitmap;
}

std::unique_ptr<TBitmap> MakeImageMask(TBitmap& Bitmap, bool UseColor, TColor Color)
{
    return PictureOr<std::unique_ptr<TBitmap>>(nullptr, [&]() -> std::unique_ptr<TBitmap> {
        if (Bitmap.Empty())
            return nullptr;
        if (!UseColor)
            Color = Bitmap.Canvas()->Pixel(0, Bitmap.Height() - 1);
        auto mask = std::make_unique<TBitmap>();
        mask->Assign(Bitmap);
        mask->Mask(Color);
        return mask;
    });
}

void DrawTransparentStretched(TCanvas& Canvas, TBitmap& Bitmap, TBitmap& Mask, int X, int Y, int W, int H)
{
    Canvas.StretchDrawMasked(Bounds(X, Y, W, H), Bitmap, Mask);
}

std::vector<TColor> HalftonePalette()
{
    const TPalette& system = SystemPalette20();
    std::vector<TColor> palette(256, 0);
    // The first ten system colours fill entries 0 to 9 and the last ten fill 246 to 255.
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
        // i = 7, 15 and 21 give greys 165, 205 and 235, which the cube already holds; the other 21
        // greys, 135 to 250, fill entries 225 to 245.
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
    // At most the first 256 entries are kept.
    return std::vector<TColor>(Palette.begin(), Palette.begin() + std::min<size_t>(Palette.size(), 256));
}

void PrintBitmapDIB(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& Bitmap)
{
    Canvas.StretchDraw(Bounds(X, Y, W, H), &Bitmap);
}

void PrintMaskedBitmapDIB(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& First, TBitmap& Second)
{
    if (First.Empty())
        return;
    TBitmap combined;
    // The combined picture is a 24-bit copy, so neither First nor Second is changed.
    combined.Assign(First);
    combined.SetPixelFormat(pf24bit);
    if (!Second.Empty()) {
        // A monochrome mask ORs as black (0) and white (1).
        TCanvas* on = combined.Canvas();
        on->SetTextColor(clBlack);
        on->SetBkColor(clWhite);
        // SRCPAINT ORs the stretched mask into the copy: its white pixels turn the picture white
        // there, and its black pixels keep the picture's colour.
        on->StretchBlt(0, 0, combined.Width(), combined.Height(), Second.Canvas(), 0, 0, Second.Width(),
                       Second.Height(), SRCPAINT);
    }
    PrintBitmapDIB(Canvas, X, Y, W, H, combined);
}

std::vector<TPrintRun> MaskedBitmapRuns(int X, int Y, int W, int H, int PictureWidth, int PictureHeight,
                                        const std::vector<uint8_t>& Mask)
{
    std::vector<TPrintRun> runs;
    if (W <= 0 || H <= 0 || PictureWidth <= 0 || PictureHeight <= 0 ||
        Mask.size() < static_cast<size_t>(PictureWidth) * static_cast<size_t>(PictureHeight))
        return runs;
    // The small subtraction steadies the rounding: for 10 source rows over 20 destination rows,
    // rows 0 to 5 map to 0, 0, 1, 1, 2, 2, while without it they would map to 0, 0, 1, 2, 2, 2.
    const double yScale = static_cast<double>(PictureHeight) / H - 0.000001;
    const double xScale = static_cast<double>(W) / PictureWidth;
    // A scaled row can round to the picture's height when the picture is stretched a lot: clamp it.
    auto sourceRow = [&](int r) { return std::min(RoundEven(r * yScale), PictureHeight - 1); };
    for (int r = 0; r < H;) {
        const int srcY = sourceRow(r);
        int n = 1;
        // Consecutive destination rows that show the same source row are merged into one run of
        // height n.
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
            // Example: with W 200 over 100 pixels, xScale is 2, so opaque columns 3 to 6 (end 7)
            // start at X + 6 with width 8.
            runs.push_back({srcY, col, end, X + RoundEven(col * xScale), Y + r, RoundEven((end - col) * xScale), n});
            // end is either a transparent column or the row's end, so it can be stepped over.
            col = end + 1;
        }
        r += n;
    }
    return runs;
}

void PrintMaskedBitmapRows(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& Image, TBitmap& Mask)
{
    // The mask must match the picture's size, since runs index both with the same coordinates.
    if (Image.Empty() || Mask.Width() != Image.Width() || Mask.Height() != Image.Height())
        return;
    const std::vector<uint8_t> transparent = WhiteOf(Mask);
    for (const TPrintRun& run : MaskedBitmapRuns(X, Y, W, H, Image.Width(), Image.Height(), transparent))
        Canvas.StretchBlt(run.X, run.Y, run.W, run.H, Image.Canvas(), run.SourceLeft, run.SourceRow,
                          run.SourceRight - run.SourceLeft, 1, SRCCOPY);
}
