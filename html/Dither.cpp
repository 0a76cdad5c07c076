// Colour reduction of pixel images to 8-bit palettes, with Floyd-Steinberg dithering.
#include "html/Dither.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

bool TDibImage::AllocateForOverwrite(int width, int height, int bitCount)
{
    // The size is reset before the checks, so a rejected request leaves an empty image with no
    // pixel bytes rather than one whose description no longer matches Bits.
    Width = Height = 0;
    Bits.clear();
    if (width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24))
        return false;
    // The pixel count is formed in 64 bits, so a large width times height cannot overflow before
    // it is compared with kMaxImagePixels.
    if (int64_t{width} * height > kMaxImagePixels)
        return false;
    BitCount = bitCount;
    Width = width;
    Height = height;
    // Bits holds Height rows of Stride() bytes each. Row(y) and ScanLine(y) address into this
    // block, so its size must cover Stride() * Height.
    Bits.resize(static_cast<size_t>(Stride()) * static_cast<size_t>(height));
    return true;
}

// Same as AllocateForOverwrite, but every pixel byte is then set to zero. It returns false under
// the same conditions, leaving the image empty.
bool TDibImage::Allocate(int width, int height, int bitCount)
{
    if (!AllocateForOverwrite(width, height, bitCount))
        return false;
    std::fill(Bits.begin(), Bits.end(), uint8_t{0});
    return true;
}

TPaletteEntry TDibImage::Pixel(int x, int y) const
{
    // 24-bit rows store each pixel as three bytes in blue, green, red order, so the red value is
    // at offset x*3+2. 8-bit rows store one palette index per pixel.
    const uint8_t* row = Row(y);
    if (BitCount == 24)
        return {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
    const uint8_t index = row[x];
    // An index that the palette does not reach yields a default entry rather than reading past the
    // palette.
    return index < Palette.size() ? Palette[index] : TPaletteEntry{};
}

const TPalette& SystemPalette20()
{
    // The function-local static is built on first use and then shared by every caller. Entries 0-9
    // and 10-19 are the halves that QuantizePalette places at the two ends of a 256-entry palette.
    static const TPalette palette = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                     {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                     {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    return palette;
}

TPalette WebPalette()
{
    TPalette palette;
    palette.reserve(216);
    // Six levels per channel (0, 51, 102, 153, 204, 255), with red varying slowest, so entry
    // r*36+g*6+b has those levels. TNetscapeColorLookup returns indices in this same order.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(
                    {static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51)});
    return palette;
}

// ---- row access ---------------------------------------------------------------------------------

uint8_t* TDibImage::ScanLine(int row)
{
    // Unlike Row, this checks both that pixels exist and that the row index is in range, and
    // throws GIFException otherwise.
    if (Bits.empty())
        throw GIFException("Image has no DIB");
    if (row < 0 || row >= Height)
        throw GIFException("Scan line index out of range");
    return Row(row);
}

void TDibImage::ConvertTo(int bitCount)
{
    if (bitCount != 8 && bitCount != 24)
        throw GIFException("Invalid pixel format");
    // Rows are addressed from the description: pixels that do not cover it would be read past.
    if (!Empty() && ((BitCount != 8 && BitCount != 24) ||
                     Bits.size() < static_cast<size_t>(Stride()) * static_cast<size_t>(Height)))
        throw GIFException("Bitmap image is not valid");
    // Converting to the current depth, or converting an empty image, changes nothing.
    if (BitCount == bitCount || Empty())
        return;
    // Only 8-to-24 expansion is done here. Going down to 8 bits needs a palette and goes through
    // ReduceColors.
    if (bitCount == 8)
        throw GIFException("Invalid pixel format"); // no reduction without a palette
    TDibImage converted;
    if (!converted.Allocate(Width, Height, 24))
        throw GIFException("Failed to create DIB from Bitmap");
    // Each pixel is resolved through Pixel, so 8-bit indices become their palette colour. Indices
    // outside the palette become the default entry.
    for (int y = 0; y < Height; ++y) {
        uint8_t* out = converted.Row(y);
        for (int x = 0; x < Width; ++x) {
            const TPaletteEntry c = Pixel(x, y);
            out[x * 3] = c.B;
            out[x * 3 + 1] = c.G;
            out[x * 3 + 2] = c.R;
        }
    }
    *this = std::move(converted);
}

// ---- lookups ------------------------------------------------------------------------------------

TFastColorLookup::TFastColorLookup(const TPalette& palette)
    : palette_(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 256)), cache_(32768, 65535)
{
    // The palette is cut to 256 entries so that every index fits the uint16_t cells. The value
    // 65535 marks a cell that has not been resolved yet.
    for (size_t i = 0; i < palette_.size(); ++i) {
        uint16_t& cell = cache_[Cell(palette_[i].R, palette_[i].G, palette_[i].B)];
        // When several palette entries fall into the same cell, the first one keeps it. An exact
        // palette colour therefore maps to its lowest index.
        if (cell == 65535)
            cell = static_cast<uint16_t>(i);
    }
}

int TFastColorLookup::Lookup(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB)
{
    uint16_t& cell = cache_[Cell(r, g, b)];
    if (cell == 65535) {
        // On a cache miss the whole palette is searched. The result is stored in the cell, so
        // every later colour that falls into the same cell reuses it without searching.
        int best = 0, bestDistance = 1 << 30;
        for (size_t i = 0; i < palette_.size(); ++i) {
            // Distance is the sum of absolute channel differences. Example: (10,20,30) against
            // (0,0,0) gives 60. On a tie the lower index stays, because only a strictly smaller
            // distance replaces best.
            const int d = std::abs(palette_[i].R - r) + std::abs(palette_[i].G - g) + std::abs(palette_[i].B - b);
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        cell = static_cast<uint16_t>(best);
    }
    const TPaletteEntry& e = palette_[cell];
    outR = e.R;
    outG = e.G;
    outB = e.B;
    return cell;
}

int TNetscapeColorLookup::Lookup(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB)
{
    // Adding 3 before dividing by 51 moves the level boundary. Example: r=47 gives 50/51=0 and
    // maps to 0, r=48 gives 51/51=1 and maps to 51, and r=255 gives 258/51=5 and maps to 255.
    const int lr = (r + 3) / 51, lg = (g + 3) / 51, lb = (b + 3) / 51;
    outR = static_cast<uint8_t>(lr * 51);
    outG = static_cast<uint8_t>(lg * 51);
    outB = static_cast<uint8_t>(lb * 51);
    // This matches the WebPalette order. Example: levels (5,0,2) give index 5*36+0+2 = 182.
    return lr * 36 + lg * 6 + lb;
}

// ---- engines ------------------------------------------------------------------------------------

int TDitherEngine::Dither(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB)
{
    const int index = lookup_.Lookup(r, g, b, outR, outG, outB);
    // The plain engine does no error diffusion. It only walks the column in the current direction,
    // which ReduceColors reads through Column() to pick the next pixel.
    column_ += direction_;
    return index;
}

void TDitherEngine::NextLine()
{
    // The direction reverses on each line (serpentine order). The next line starts at the end
    // where the previous line finished.
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
}

TFloydSteinbergEngine::TFloydSteinbergEngine(int width, TColorLookup& lookup) : TDitherEngine(width, lookup)
{
    for (int c = 0; c < 3; ++c) {
        // Each row has one spare cell on both sides. This lets the error pushed ahead or behind at
        // the first and last columns land in padding instead of outside the vector.
        current_[c].assign(static_cast<size_t>(width) + 2, 0);
        next_[c].assign(static_cast<size_t>(width) + 2, 0);
    }
}

int TFloydSteinbergEngine::Dither(uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG, uint8_t& outB)
{
    // The rows store error scaled by 16. Adding 8 before dividing rounds the stored error to the
    // nearest whole step, and the sum is then clamped to 0-255.
    const size_t at = static_cast<size_t>(column_ + 1); // +1: the rows are padded on the left
    const uint8_t source[3] = {r, g, b};
    uint8_t value[3];
    for (int c = 0; c < 3; ++c) {
        // Division truncates toward zero, so small negative errors round to 0 as positive ones do.
        const int v = source[c] + (current_[c][at] + 8) / 16;
        value[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
    const int index = lookup_.Lookup(value[0], value[1], value[2], outR, outG, outB);
    const uint8_t chosen[3] = {outR, outG, outB};
    // Ahead and behind follow the current direction, so on right-to-left lines the error still
    // moves toward the pixels not yet visited.
    const size_t ahead = at + direction_, behind = at - direction_;
    for (int c = 0; c < 3; ++c) {
        const int e = value[c] - chosen[c];
        // The weights are 7 to the next pixel on this line, and 3, 5 and 1 to the pixels behind,
        // below and ahead on the next line. They sum to 16, matching the division above.
        current_[c][ahead] += e * 7;
        next_[c][behind] += e * 3;
        next_[c][at] += e * 5;
        next_[c][ahead] += e;
    }
    column_ += direction_;
    return index;
}

void TFloydSteinbergEngine::NextLine()
{
    for (int c = 0; c < 3; ++c) {
        // The error collected for the next line becomes current, and the buffer it replaces is
        // cleared to collect errors for the line after that.
        current_[c].swap(next_[c]);
        std::fill(next_[c].begin(), next_[c].end(), 0);
    }
    TDitherEngine::NextLine();
}

// ---- octree -------------------------------------------------------------------------------------

namespace {

// A leaf accumulates the count and channel sums of the pixels that reach it. An inner node becomes
// a leaf when Reduce merges its children into it.
struct TOctreeNode {
    bool Leaf = false;
    int64_t PixelCount = 0;
    int64_t SumR = 0, SumG = 0, SumB = 0;
    // This links the inner nodes of one level into the list headed by reducible_[level], newest
    // first.
    TOctreeNode* NextReducible = nullptr;
    std::unique_ptr<TOctreeNode> Children[8];
};

class TColorQuantizer {
public:
    // reducible_ has 9 slots because only levels 0 through colorBits_-1, at most 0 through 7, ever
    // hold inner nodes.
    TColorQuantizer(int maxColors, int colorBits)
        : maxColors_(std::max(1, maxColors)), colorBits_(std::clamp(colorBits, 1, 8)), reducible_(9, nullptr)
    {}

    void AddColor(uint8_t r, uint8_t g, uint8_t b)
    {
        Add(root_, r, g, b, 0);
        // After each colour the tree is folded until it has at most maxColors_ leaves, or until
        // Reduce finds nothing left to merge.
        while (leafCount_ > maxColors_ && Reduce()) {}
    }

    void Palette(TPalette& out) const { Collect(root_.get(), out); }

private:
    void Add(std::unique_ptr<TOctreeNode>& node, uint8_t r, uint8_t g, uint8_t b, int level)
    {
        if (!node) {
            node = std::make_unique<TOctreeNode>();
            // Nodes created at depth colorBits_ are leaves. With colorBits_ 8, each distinct
            // colour gets its own leaf until reductions merge them.
            if (level == colorBits_) {
                node->Leaf = true;
                ++leafCount_;
            } else {
                node->NextReducible = reducible_[level];
                reducible_[level] = node.get();
            }
        }
        TOctreeNode& n = *node;
        if (n.Leaf) {
            ++n.PixelCount;
            n.SumR += r;
            n.SumG += g;
            n.SumB += b;
            return;
        }
        const int shift = 7 - level;
        // The child index is built from one bit of each channel at this depth, red as the highest
        // bit. Example: at level 0, r=200, g=10, b=130 give bits 1, 0, 1, which is child 5.
        const int child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
        Add(n.Children[child], r, g, b, level + 1);
    }

    // Merges the children of the first reducible node of the deepest level that has one.
    bool Reduce()
    {
        int level = colorBits_ - 1;
        // The deepest level is searched first, so the merged colours are the ones that differ
        // least.
        while (level >= 0 && !reducible_[level])
            --level;
        if (level < 0)
            return false;
        TOctreeNode* node = reducible_[level];
        // The node leaves the list before it is merged, so it cannot be chosen again.
        reducible_[level] = node->NextReducible;
        int children = 0;
        for (auto& child : node->Children) {
            if (!child)
                continue;
            node->SumR += child->SumR;
            node->SumG += child->SumG;
            node->SumB += child->SumB;
            node->PixelCount += child->PixelCount;
            child.reset();
            ++children;
        }
        node->Leaf = true;
        // The merged children stop counting as leaves and their parent starts counting as one.
        // Example: three children reduce leafCount_ by 2.
        leafCount_ -= children - 1;
        return true;
    }

    static void Collect(const TOctreeNode* node, TPalette& out)
    {
        if (!node)
            return;
        if (node->Leaf) {
            TPaletteEntry e;
            // The palette colour is the mean of the pixels that reached the leaf. A leaf without
            // pixels keeps the default entry.
            if (node->PixelCount > 0) {
                e.R = static_cast<uint8_t>(node->SumR / node->PixelCount);
                e.G = static_cast<uint8_t>(node->SumG / node->PixelCount);
                e.B = static_cast<uint8_t>(node->SumB / node->PixelCount);
            }
            out.push_back(e);
            return;
        }
        for (const auto& child : node->Children)
            Collect(child.get(), out);
    }

    std::unique_ptr<TOctreeNode> root_;
    int leafCount_ = 0;
    int maxColors_;
    int colorBits_;
    std::vector<TOctreeNode*> reducible_;
};

} // namespace

TPalette QuantizePalette(const TDibImage& bitmap, int colorCount, int colorBits, bool windows20)
{
    // In windows20 mode 236 slots are left for image colours, because 20 fixed system colours take
    // the other slots.
    TColorQuantizer quantizer(windows20 ? 236 : colorCount, colorBits);
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            const TPaletteEntry c = bitmap.Pixel(x, y);
            quantizer.AddColor(c.R, c.G, c.B);
        }
    TPalette colors;
    quantizer.Palette(colors);
    if (!windows20)
        return colors;
    const TPalette& system = SystemPalette20();
    // The layout is 10 system colours, then up to 236 quantized colours, then the last 10 system
    // colours, making 10+236+10 = 256. Slots the quantizer does not fill stay default.
    TPalette palette(256);
    std::copy(system.begin(), system.begin() + 10, palette.begin());
    std::copy(system.begin() + 10, system.end(), palette.begin() + 246);
    std::copy(colors.begin(), colors.begin() + std::min<size_t>(colors.size(), 236), palette.begin() + 10);
    return palette;
}

// ---- reduction ----------------------------------------------------------------------------------

std::unique_ptr<TDibImage> ReduceColors(TDibImage& bitmap, int reduction, int ditherMode, const TPalette& thePalette)
{
    auto result = std::make_unique<TDibImage>();
    // The caller's image is converted to 24 bits in place. The loop below reads it as three bytes
    // per pixel.
    bitmap.ConvertTo(24);
    if (reduction == rmNone) {
        *result = bitmap;
        return result;
    }
    if (!bitmap.Empty()) {
        bool allocated = false;
        try {
            // An allocation failure, whether a false return or std::bad_alloc, is reported as a
            // single GIFException.
            allocated = result->Allocate(bitmap.Width, bitmap.Height, 8);
        } catch (const std::bad_alloc&) {}
        if (!allocated)
            throw GIFException("Failed to allocate memory for GIF DIB");
    }
    // The result is marked 8-bit even when the source is empty and nothing was allocated.
    result->BitCount = 8;
    TPalette palette;
    switch (reduction) {
    case rmWindows20: palette = SystemPalette20(); break;
    case rmNetscape: palette = WebPalette(); break;
    case rmPalette: palette = thePalette; break;
    case rmQuantizeWindows: palette = QuantizePalette(bitmap, 256, 8, true); break;
    // An unrecognized reduction mode returns the allocated 8-bit image without a palette.
    default: return result;
    }
    if (palette.empty())
        return result;
    // Pixel indices are stored in one byte, so at most 256 entries are used.
    if (palette.size() > 256)
        palette.resize(256);
    std::unique_ptr<TColorLookup> lookup;
    // The Netscape lookup computes indices arithmetically in WebPalette order and never reads the
    // palette.
    if (reduction == rmNetscape)
        lookup = std::make_unique<TNetscapeColorLookup>();
    else
        lookup = std::make_unique<TFastColorLookup>(palette);
    std::unique_ptr<TDitherEngine> engine;
    // An unrecognized dither mode returns the result before the palette is attached.
    if (ditherMode == dmNearest)
        engine = std::make_unique<TDitherEngine>(bitmap.Width, *lookup);
    else if (ditherMode == dmFloydSteinberg)
        engine = std::make_unique<TFloydSteinbergEngine>(bitmap.Width, *lookup);
    else
        return result;
    result->Palette = std::move(palette);
    for (int y = 0; y < bitmap.Height; ++y) {
        const uint8_t* src = bitmap.ScanLine(y);
        uint8_t* dst = result->ScanLine(y);
        for (int n = 0; n < bitmap.Width; ++n) {
            // The column comes from the engine, so on reversed lines pixels are written from right
            // to left.
            const int x = engine->Column();
            const uint8_t* p = src + x * 3;
            uint8_t r, g, b;
            // Source bytes are blue, green, red, so they are passed to Dither in red, green, blue
            // order. The returned index is the pixel value.
            dst[x] = static_cast<uint8_t>(engine->Dither(p[2], p[1], p[0], r, g, b));
        }
        engine->NextLine();
    }
    return result;
}

std::unique_ptr<TDibImage> DitherBitmap(const TDibImage& bitmap, int colorBits, const TPalette& thePalette)
{
    if (bitmap.Empty())
        return nullptr;
    // The copy protects the const argument from the in-place conversion.
    TDibImage source = bitmap; // ReduceColors converts its argument in place
    // Fewer than 8 colour bits selects the fixed 20-colour palette. Otherwise thePalette is used,
    // and both cases use Floyd-Steinberg diffusion.
    return ReduceColors(source, colorBits < 8 ? rmWindows20 : rmPalette, dmFloydSteinberg, thePalette);
}

// ---- BMP write-back -----------------------------------------------------------------------------

namespace {
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    // Values are written least significant byte first, the little-endian order that BMP headers
    // use.
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}
} // namespace

bool WriteDibAsBmp(const TDibImage& bitmap, std::vector<uint8_t>& out)
{
    out.clear();
    if (bitmap.Empty() || (bitmap.BitCount != 8 && bitmap.BitCount != 24))
        return false;
    // The row length is computed from the bit count and width in 64 bits.
    const int64_t stride = TDibImage::BytesPerScanline(int64_t{bitmap.BitCount} * bitmap.Width);
    const int64_t imageSize = stride * bitmap.Height;
    const int64_t infoSize = TDibImage::InfoSize(bitmap.BitCount);
    const int64_t fileSize = 14 + infoSize + imageSize; // 64 bits: the product can pass 4 GB
    // The file size must fit the header's 32-bit size field, and the image must hold at least as
    // many bytes as are copied.
    if (fileSize > 0x7FFFFFFF || static_cast<size_t>(imageSize) > bitmap.Bits.size())
        return false;
    out.assign(static_cast<size_t>(fileSize), 0);
    out[0] = 'B';
    out[1] = 'M';
    // This fills the 14-byte file header (size and pixel data offset) and then a 40-byte info
    // header. Bytes left at zero include the compression field.
    Put32(out, 2, static_cast<uint32_t>(fileSize));
    Put32(out, 10, static_cast<uint32_t>(14 + infoSize));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(bitmap.Width));
    Put32(out, 22, static_cast<uint32_t>(bitmap.Height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint32_t>(bitmap.BitCount));
    Put32(out, 34, static_cast<uint32_t>(imageSize));
    // For 8-bit images, 256 colours are declared and palette entries are written as blue, green,
    // red plus a zero byte. Entries beyond the palette stay zero.
    if (bitmap.BitCount == 8) {
        Put32(out, 46, 256);
        for (size_t i = 0; i < bitmap.Palette.size() && i < 256; ++i) {
            const size_t at = 54 + i * 4;
            out[at] = bitmap.Palette[i].B;
            out[at + 1] = bitmap.Palette[i].G;
            out[at + 2] = bitmap.Palette[i].R;
        }
    }
    uint8_t* bits = out.data() + 14 + infoSize;
    for (int y = 0; y < bitmap.Height; ++y)
        std::memcpy(bits + (bitmap.Height - 1 - y) * stride, bitmap.Row(y), static_cast<size_t>(stride));
    return true;
}
