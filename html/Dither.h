// Colour reduction of pixel images to 8-bit palettes: nearest-colour lookups, Floyd-Steinberg
// dithering, the web colour cube and an octree quantizer, over plain device-independent pixel buffers.
#pragma once

#include "platform/core/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The exception class of the image decoders and the colour reduction.
class GIFException : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// Runs Load and hands back what it returns, or calls Failed and hands back Missing when the picture cannot
// be had: its file cannot be opened or read, its bytes are no picture of their kind (GIFException among
// them), or it does not fit the memory or the system's resources. A picture that cannot be read shows as
// missing, so these failures are dropped on purpose; any other error passes on to the caller.
template <class R, class Load, class Failed>
R PictureOr(R Missing, Load&& load, Failed&& failed)
{
    try {
        return load();
    } catch (const EStreamError&) {
    } catch (const EInOutError&) {
    } catch (const EInvalidGraphic&) {
    } catch (const EOutOfResources&) {
    } catch (const std::bad_alloc&) {}
    failed();
    return Missing;
}

template <class R, class Load>
R PictureOr(R Missing, Load&& load)
{
    return PictureOr(std::move(Missing), std::forward<Load>(load), [] {});
}

struct TPaletteEntry {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TPaletteEntry&) const = default;
};
using TPalette = std::vector<TPaletteEntry>;

// An allocator whose vectors do not zero the bytes they grow by: decoders that write every byte of a
// picture they make do not pay for filling it twice.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <class U>
    struct rebind {
        using other = TNoInitAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TPixelBytes = std::vector<uint8_t, TNoInitAllocator<uint8_t>>;

// Largest picture any decoder accepts; bigger ones are refused before anything is allocated.
inline constexpr int64_t kMaxImagePixels = 100'000'000;

// A device-independent pixel image. Rows are stored top-down, each padded to a multiple of 4 bytes.
// BitCount 8: one palette index per pixel; BitCount 24: blue, green and red bytes per pixel.
class TDibImage {
public:
    int Width = 0;
    int Height = 0;
    int BitCount = 24;
    TPalette Palette; // 8-bit images only
    TPixelBytes Bits;

    // Row size in bytes of a row of Bits bits, rounded up to 32 bits.
    static int64_t BytesPerScanline(int64_t bits) { return ((bits + 31) / 32) * 4; }
    // Size of the information block: a 40-byte header plus the colour table for 8 bits or fewer.
    static int64_t InfoSize(int bitCount) { return bitCount <= 8 ? 40 + 4 * (int64_t{1} << bitCount) : 40; }

    bool Empty() const { return Width <= 0 || Height <= 0; }
    int Stride() const { return static_cast<int>(BytesPerScanline(int64_t{BitCount} * Width)); }
    // Sizes the image (zero-filled); false, leaving it empty, for bad sizes or more than kMaxImagePixels.
    bool Allocate(int width, int height, int bitCount);
    // The same without filling: for a decoder that then writes every byte, row padding included.
    bool AllocateForOverwrite(int width, int height, int bitCount);
    uint8_t* Row(int y) { return Bits.data() + static_cast<size_t>(y) * Stride(); }
    const uint8_t* Row(int y) const { return Bits.data() + static_cast<size_t>(y) * Stride(); }
    // The colour of one pixel, whatever the bit count (an index past the palette gives black).
    TPaletteEntry Pixel(int x, int y) const;

    // Checked row access for the colour reduction. Raises GIFException "Image has no DIB" for an
    // image without pixels and "Scan line index out of range" for a bad row.
    uint8_t* ScanLine(int row);
    // Makes the image hold BitCount bits per pixel (8-bit images become 24-bit in place; nothing is
    // reduced to 8 bits here). Raises GIFException "Invalid pixel format" for other bit counts or an
    // 8-bit target, and "Bitmap image is not valid" when the pixels do not cover the image's size.
    void ConvertTo(int bitCount);
};

// The 20 static colours of the system's default palette (10 first, 10 last).
const TPalette& SystemPalette20();
// 216 entries (r*51, g*51, b*51), r outermost, b innermost.
TPalette WebPalette();

// Nearest palette entry of a colour; also gives that entry's colour.
class TColorLookup {
public:
    virtual ~TColorLookup() = default;
    virtual int Lookup(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) = 0;
    virtual int ColorCount() const = 0;
};

// Palette lookup with a cache of one entry per 5-bit colour cell: the first colour looked up in a cell
// decides the entry every colour of that cell gets.
class TFastColorLookup : public TColorLookup {
public:
    explicit TFastColorLookup(const TPalette& palette);
    int Lookup(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) override;
    int ColorCount() const override { return static_cast<int>(palette_.size()); }

private:
    static int Cell(uint8_t r, uint8_t g, uint8_t b) { return (r >> 3) + ((g >> 3) << 5) + ((b >> 3) << 10); }
    TPalette palette_;
    std::vector<uint16_t> cache_;
};

// The 216-colour web cube, computed without a table.
class TNetscapeColorLookup : public TColorLookup {
public:
    int Lookup(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) override;
    int ColorCount() const override { return 216; }
};

// Plain nearest-colour engine. Walks rows serpentine: left to right, then right to left, and so on.
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup& lookup) : width_(width), lookup_(lookup) {}
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;
    virtual int Dither(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB);
    virtual void NextLine();
    int Column() const { return column_; }
    int Direction() const { return direction_; }

protected:
    int width_;
    TColorLookup& lookup_;
    int direction_ = 1;
    int column_ = 0;
};

// Floyd-Steinberg error diffusion; errors are kept scaled by 16 in rows padded by one on each side.
class TFloydSteinbergEngine : public TDitherEngine {
public:
    TFloydSteinbergEngine(int width, TColorLookup& lookup);
    int Dither(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB) override;
    void NextLine() override;

private:
    std::vector<int> current_[3], next_[3];
};

// Reductions and dither modes of ReduceColors.
inline constexpr int rmNone = 0, rmWindows20 = 1, rmNetscape = 3, rmPalette = 4, rmQuantizeWindows = 5;
inline constexpr int dmNearest = 0, dmFloydSteinberg = 1;

// Reduces Bitmap to an 8-bit image (Reduction 0: a 24-bit copy). Bitmap is read as 24 bits and is
// converted to 24 bits in place. ThePalette is the palette of Reduction 4. An unknown Reduction or
// DitherMode, or an empty palette, gives an 8-bit image of Bitmap's size with no palette and all zero.
std::unique_ptr<TDibImage> ReduceColors(TDibImage& bitmap, int reduction, int ditherMode, const TPalette& thePalette);

// Octree palette of at most ColorCount colours (ColorBits levels). With Windows20 the result has 256
// entries: the system's 20 static colours at 0-9 and 246-255 and 236 quantized ones between.
TPalette QuantizePalette(const TDibImage& bitmap, int colorCount, int colorBits, bool windows20);

// The reduced copy for a display of ColorBits bits: the 20 system colours below 8 bits, ThePalette
// otherwise, Floyd-Steinberg. nil for an empty bitmap.
std::unique_ptr<TDibImage> DitherBitmap(const TDibImage& bitmap, int colorBits, const TPalette& thePalette);

// The bitmap as a BMP file (file header, info header, colour table, bottom-up rows). False when the
// image is empty or the file would not fit the format's 32-bit size fields.
bool WriteDibAsBmp(const TDibImage& bitmap, std::vector<uint8_t>& out);
