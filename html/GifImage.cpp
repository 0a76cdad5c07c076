// GIF images: decoding of GIF87a/GIF89a files into frames, compositing and the animation clock.
#include "html/GifImage.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TGifTickSource tickSource = &SteadyTicks;

constexpr int kMaxFrames = 256;
constexpr int kTableSize = 4096;

[[noreturn]] void Corrupt() { throw GIFException("Corrupt GIF Image"); }

// Bounds-checked reading of the file's bytes; every read fails cleanly at the end of the data.
class TGifReader {
public:
    explicit TGifReader(std::string_view data)
        : data_(reinterpret_cast<const uint8_t*>(data.data())), size_(data.size())
    {}

    bool Byte(uint8_t& v)
    {
        if (pos_ >= size_)
            return false;
        v = data_[pos_++];
        return true;
    }
    bool Word(int& v)
    {
        if (size_ - pos_ < 2)
            return false;
        v = data_[pos_] | (data_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool Bytes(size_t n, const uint8_t*& out)
    {
        if (size_ - pos_ < n)
            return false;
        out = data_ + pos_;
        pos_ += n;
        return true;
    }
    // Reads one data sub-block: its length (0 for the terminating one) and its bytes.
    bool SubBlock(uint8_t& len, const uint8_t*& bytes) { return Byte(len) && (len == 0 || Bytes(len, bytes)); }
    // Skips data sub-blocks up to and including the zero-length one.
    bool SkipSubBlocks()
    {
        uint8_t len;
        const uint8_t* unused;
        do {
            if (!SubBlock(len, unused))
                return false;
        } while (len != 0);
        return true;
    }
    // Reads a colour table of Count entries into a 256-entry table that stays zero beyond them.
    bool ColorTable(int count, TPalette& table)
    {
        const uint8_t* p;
        if (!Bytes(static_cast<size_t>(count) * 3, p))
            return false;
        table.assign(256, TPaletteEntry{});
        for (int i = 0; i < count; ++i)
            table[static_cast<size_t>(i)] = {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Graphic control values waiting for the next image.
struct TPendingControl {
    uint8_t Packed = 0;
    int Delay = 0;
    int TransparentIndex = 0;
};

// The LZW raster of one frame, decoded into Pixels (Height rows of Stride bytes, not yet written: every
// byte is written here, the pixels the data does not reach and the row padding with 0). Stops at the
// end code, at the end of the data or when the frame is full; leaves the reader after the frame's
// terminating sub-block when there is one. Raises "Corrupt GIF Image" for invalid code streams.
void DecodeRaster(TGifReader& reader, uint8_t* pixels, int width, int height, size_t stride, bool interlaced)
{
    if (stride > static_cast<size_t>(width))
        for (int y = 0; y < height; ++y)
            std::memset(pixels + static_cast<size_t>(y) * stride + width, 0, stride - static_cast<size_t>(width));
    uint8_t minCodeSize;
    if (!reader.Byte(minCodeSize)) { // data ran out: the frame stays at index 0
        std::memset(pixels, 0, stride * static_cast<size_t>(height));
        return;
    }
    if (minCodeSize < 1 || minCodeSize > 11)
        Corrupt();

    const int clear = 1 << minCodeSize, endCode = clear + 1;
    int codeSize = minCodeSize + 1, codeMask = (1 << codeSize) - 1;
    int nextCode = clear + 2;
    int oldCode = -1, firstChar = 0;
    uint16_t prefix[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t stack[kTableSize + 1];

    size_t blockLeft = 0;
    bool terminated = false, dataEnded = false;
    uint32_t bits = 0;
    int bitCount = 0;

    // Output position: rows in interlace order when needed.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    int pass = 0, row = 0, x = 0, rowsDone = 0;
    const int rowStep = interlaced ? 8 : 1;
    uint8_t* out = pixels;
    // Ends the row being written and moves to the next in the frame's order; false once every row is done.
    auto nextRow = [&]() -> bool {
        x = 0;
        if (++rowsDone == height)
            return false;
        row += interlaced ? kPassStep[pass] : rowStep;
        while (interlaced && row >= height && pass < 3)
            row = kPassStart[++pass];
        out = pixels + static_cast<size_t>(row) * stride;
        return true;
    };

    auto nextByte = [&](uint8_t& b) -> bool {
        if (blockLeft == 0) {
            uint8_t len;
            if (!reader.Byte(len)) {
                dataEnded = true;
                return false;
            }
            if (len == 0) {
                terminated = true;
                return false;
            }
            blockLeft = len;
        }
        if (!reader.Byte(b)) {
            dataEnded = true;
            return false;
        }
        --blockLeft;
        return true;
    };

    while (rowsDone < height) {
        while (bitCount < codeSize) {
            uint8_t b;
            if (!nextByte(b))
                goto finished;
            bits |= static_cast<uint32_t>(b) << bitCount;
            bitCount += 8;
        }
        int code = static_cast<int>(bits & static_cast<uint32_t>(codeMask));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clear) {
            codeSize = minCodeSize + 1;
            codeMask = (1 << codeSize) - 1;
            nextCode = clear + 2;
            oldCode = -1;
            continue;
        }
        if (code == endCode)
            break;

        int sp = 0;
        if (oldCode < 0) {
            if (code >= clear)
                Corrupt(); // the first code after a clear must be a literal
            firstChar = code;
            stack[sp++] = static_cast<uint8_t>(code);
        } else {
            const int inCode = code;
            if (code > nextCode || (code == nextCode && nextCode >= kTableSize))
                Corrupt();
            if (code == nextCode) { // the string being defined: old string + its first character
                stack[sp++] = static_cast<uint8_t>(firstChar);
                code = oldCode;
            }
            while (code >= clear) {
                stack[sp++] = suffix[code];
                code = prefix[code];
                if (sp > kTableSize - 1)
                    Corrupt();
            }
            firstChar = code;
            stack[sp++] = static_cast<uint8_t>(code);
            if (nextCode < kTableSize) { // a full table takes no more entries until the next clear
                prefix[nextCode] = static_cast<uint16_t>(oldCode);
                suffix[nextCode] = static_cast<uint8_t>(firstChar);
                ++nextCode;
            }
            oldCode = inCode;
        }
        if (oldCode < 0)
            oldCode = code;
        // The code width grows once the next free code no longer fits. Also after the first code: with
        // a minimum code size of 1 the first free code (4) is already too wide for the 2-bit codes.
        if (nextCode > codeMask && codeSize < 12) {
            ++codeSize;
            codeMask = (1 << codeSize) - 1;
        }

        // Pop the string into the frame, row by row.
        while (sp > 0) {
            out[x++] = stack[--sp];
            if (x == width && !nextRow())
                break;
        }
    }
finished:
    // What the codes did not reach stays at index 0, in the same row order.
    if (rowsDone < height)
        do
            std::memset(out + x, 0, static_cast<size_t>(width - x));
        while (nextRow());
    // The remaining codes of the frame are read and dropped.
    if (!terminated && !dataEnded) {
        const uint8_t* unused;
        if (reader.Bytes(blockLeft, unused))
            reader.SkipSubBlocks();
    }
}

int RoundHalfEven(int64_t num, int64_t den)
{
    int64_t q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return static_cast<int>(q);
}

// Nearest entry of Palette by squared distance.
TPaletteEntry NearestEntry(const TPalette& palette, TPaletteEntry c)
{
    TPaletteEntry best;
    int bestDistance = 1 << 30;
    for (const TPaletteEntry& e : palette) {
        const int dr = e.R - c.R, dg = e.G - c.G, db = e.B - c.B;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

enum class TFrameResult { Ok, Failed, TooBig };

// Reads one frame after its separator. The descriptor and colour table must be complete; a raster
// cut short keeps the frame with the rest at index 0.
TFrameResult ReadFrame(TGifReader& reader, TgfFrame& f, int& depth, const TPendingControl& control,
                       const TPalette& globalTable, bool scanOnly, const TGifDisplay& display, bool dither,
                       int64_t& budget, int64_t maxPixels, int right, int bottom)
{
    int flags;
    uint8_t packed;
    if (!reader.Word(f.Left) || !reader.Word(f.Top) || !reader.Word(f.Width) || !reader.Word(f.Height) ||
        !reader.Byte(packed))
        return TFrameResult::Failed;
    flags = packed;
    f.LocalColorTable = (flags & 0x80) != 0;
    f.Interlaced = (flags & 0x40) != 0;
    TPalette table = globalTable;
    depth = 0;
    if (f.LocalColorTable) {
        depth = (flags & 7) + 1;
        if (!reader.ColorTable(1 << depth, table))
            return TFrameResult::Failed;
    }
    f.Disposal = (control.Packed >> 2) & 7;
    if (f.Disposal > 3)
        f.Disposal = 2;
    f.Delay = control.Delay * 10;
    f.IsTransparent = (control.Packed & 1) != 0;
    f.TransparentIndex = control.TransparentIndex;
    f.TransparentColor = table[static_cast<size_t>(f.TransparentIndex)];
    f.Dither = dither;

    if (f.Width == 0 || f.Height == 0) { // a frame with nothing to show still counts (its delay)
        uint8_t minCodeSize;
        if (!reader.Byte(minCodeSize) || !reader.SkipSubBlocks())
            return TFrameResult::Failed;
        return TFrameResult::Ok;
    }
    const int64_t area = int64_t{f.Width} * f.Height;
    budget += f.Disposal == 3 ? 2 * area : area;
    // The screen grows to hold the frame: refuse before decoding anything that could not be shown.
    const int64_t screen = int64_t{std::max(right, f.Left + f.Width)} * std::max(bottom, f.Top + f.Height);
    if (screen > kMaxImagePixels || budget + screen > maxPixels)
        return TFrameResult::TooBig;

    if (scanOnly) {
        uint8_t minCodeSize;
        if (reader.Byte(minCodeSize))
            reader.SkipSubBlocks();
        return TFrameResult::Ok;
    }

    if (!f.Bitmap.AllocateForOverwrite(f.Width, f.Height, 8))
        return TFrameResult::TooBig;
    DecodeRaster(reader, f.Bitmap.Bits.data(), f.Width, f.Height, static_cast<size_t>(f.Bitmap.Stride()), f.Interlaced);
    if (!display.ThePalette.empty())
        for (TPaletteEntry& e : table)
            e = NearestEntry(display.ThePalette, e);
    f.Bitmap.Palette = std::move(table);
    if (f.IsTransparent) {
        f.Mask.resize(static_cast<size_t>(area)); // every byte is written below
        uint8_t* mask = f.Mask.data();
        for (int y = 0; y < f.Height; ++y) {
            const uint8_t* row = f.Bitmap.Row(y);
            for (int x = 0; x < f.Width; ++x)
                *mask++ = row[x] == f.TransparentIndex;
        }
    }
    if (dither) {
        if (auto reduced = DitherBitmap(f.Bitmap, display.ColorBits, display.ThePalette))
            f.Bitmap = std::move(*reduced);
    }
    return TFrameResult::Ok;
}

// Reads an extension's data sub-blocks up to and including the terminating one, handing each other one to
// Use with its number (0 for the first), its bytes and its length; false when the data ends first.
template <class TUse>
bool ReadSubBlocks(TGifReader& reader, TUse&& use)
{
    for (int i = 0;; ++i) {
        uint8_t len;
        const uint8_t* p;
        if (!reader.SubBlock(len, p))
            return false;
        if (len == 0)
            return true;
        use(i, p, len);
    }
}

bool ReadGraphicControl(TGifReader& reader, TPendingControl& control)
{
    return ReadSubBlocks(reader, [&](int i, const uint8_t* p, uint8_t len) {
        if (i == 0 && len >= 4) { // a shorter block carries no usable values
            control.Packed = p[0];
            control.Delay = p[1] | (p[2] << 8);
            control.TransparentIndex = p[3];
        }
    });
}

bool ReadApplication(TGifReader& reader, int& loopLimit)
{
    bool loops = false; // the first block names the application whose second block counts the loops
    return ReadSubBlocks(reader, [&](int i, const uint8_t* p, uint8_t len) {
        if (i == 0)
            loops = len == 11 && std::memcmp(p, "NETSCAPE2.0", 11) == 0;
        else if (i == 1 && loops && len >= 3)
            loopLimit = p[1] | (p[2] << 8);
    });
}

bool ReadComment(TGifReader& reader, std::string& comment)
{
    return ReadSubBlocks(
        reader, [&](int, const uint8_t* p, uint8_t len) { comment.append(reinterpret_cast<const char*>(p), len); });
}

// Copies Rows rows of Bytes bytes from Source to Target, each with its own distance between rows.
void CopyRows(uint8_t* target, size_t targetStep, const uint8_t* source, size_t sourceStep, size_t bytes, int rows)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(target + static_cast<size_t>(y) * targetStep, source + static_cast<size_t>(y) * sourceStep, bytes);
}

// A transparent frame whose mask covers it.
bool HasFullMask(const TgfFrame& f)
{
    return f.IsTransparent && f.Mask.size() == static_cast<size_t>(f.Width) * static_cast<size_t>(f.Height);
}

// Paints the pixels of Image (24 bits, the frame's size) that the frame's mask marks transparent in colour C.
void PaintTransparent(TDibImage& image, const TgfFrame& f, TPaletteEntry c)
{
    for (int y = 0; y < f.Height; ++y) {
        uint8_t* row = image.Row(y);
        const uint8_t* mask = f.Mask.data() + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
        for (int x = 0; x < f.Width; ++x)
            if (mask[x]) {
                row[x * 3] = c.B;
                row[x * 3 + 1] = c.G;
                row[x * 3 + 2] = c.R;
            }
    }
}

} // namespace

void SetGifTickSource(TGifTickSource source) { tickSource = source ? source : &SteadyTicks; }
uint32_t GifTickCount() { return tickSource(); }

void TGIFImage::Clear()
{
    frames_.clear();
    saved_.clear();
    composite_ = TDibImage();
    compositeMask_.clear();
    compositePending_ = false;
    currentFrame_ = 1;
    LoopLimit = 1;
    CurrentLoop = 1;
    skipNext_ = true;
    BitsPerPixel = 0;
    Transparent = false;
    empty_ = true;
    isAnimated_ = false;
    bitmap_.reset();
    mask_.reset();
    staticBitmap_.reset();
}

bool TGIFImage::LoadFromBytes(std::string_view data, const TGifDisplay& display)
{
    return Decode(data, false, display);
}

bool TGIFImage::ScanFromBytes(std::string_view data) { return Decode(data, true, TGifDisplay{}); }

bool TGIFImage::Decode(std::string_view data, bool scanOnly, const TGifDisplay& display)
{
    try {
        return DecodeOrRaise(data, scanOnly, display);
    } catch (const EInvalidGraphic&) { // corrupt or truncated data: no picture
        Clear();
        return false;
    } catch (const std::bad_alloc&) { // frames larger than the memory at hand: no picture
        Clear();
        return false;
    }
}

bool TGIFImage::DecodeOrRaise(std::string_view data, bool scanOnly, const TGifDisplay& display)
{
    Clear();
    scanOnly_ = scanOnly;
    TGifReader reader(data);
    const uint8_t* signature;
    if (!reader.Bytes(6, signature) || std::memcmp(signature, "GIF", 3) != 0)
        return false;
    int screenWidth, screenHeight;
    uint8_t packed, background, aspect;
    if (!reader.Word(screenWidth) || !reader.Word(screenHeight) || !reader.Byte(packed) || !reader.Byte(background) ||
        !reader.Byte(aspect))
        return false;
    GlobalColorTable.assign(256, TPaletteEntry{});
    if (packed & 0x80) {
        BitsPerPixel = (packed & 7) + 1;
        if (!reader.ColorTable(1 << BitsPerPixel, GlobalColorTable))
            return false;
    }

    TPendingControl control;
    std::string comment;
    int64_t budget = 0;
    int right = screenWidth, bottom = screenHeight;
    for (;;) {
        uint8_t block;
        if (!reader.Byte(block) || block == ';')
            break;
        if (block == ',') {
            if (NumFrames() == kMaxFrames)
                break;
            auto frame = std::make_unique<TgfFrame>();
            int depth = 0;
            const TFrameResult result = ReadFrame(reader, *frame, depth, control, GlobalColorTable, scanOnly, display,
                                                  Dither, budget, MaxTotalPixels, right, bottom);
            if (result == TFrameResult::Failed)
                break;
            if (result == TFrameResult::TooBig) {
                Clear();
                return false;
            }
            control = TPendingControl();
            frame->Comment = std::move(comment);
            BitsPerPixel = std::max(BitsPerPixel, depth);
            Transparent = Transparent || frame->IsTransparent;
            if (frame->Width > 0 && frame->Height > 0) {
                right = std::max(right, frame->Left + frame->Width);
                bottom = std::max(bottom, frame->Top + frame->Height);
            }
            frames_.push_back(std::move(frame));
            comment.clear();
            continue;
        }
        uint8_t label;
        if (block != '!' || !reader.Byte(label))
            break;
        bool ok = false;
        if (label == 0xF9)
            ok = ReadGraphicControl(reader, control);
        else if (label == 0xFF)
            ok = ReadApplication(reader, LoopLimit);
        else if (label == 0xFE)
            ok = ReadComment(reader, comment);
        else // plain text and extensions of unknown labels: their data sub-blocks are skipped
            ok = reader.SkipSubBlocks();
        if (!ok)
            break;
    }
    // A file without images is a valid image with no frames: drawing it paints nothing.
    const int64_t area = int64_t{right} * bottom;
    if (area > kMaxImagePixels || budget + area > MaxTotalPixels) {
        Clear();
        return false;
    }
    Width = right;
    Height = bottom;
    isAnimated_ = NumFrames() > 1;
    empty_ = false;
    if (!scanOnly && !frames_.empty())
        ComposeLater();
    return true;
}

void TGIFImage::ComposeLater()
{
    // Drawing frame 1 into the composite waits for the first use of the composite.
    compositePending_ = true;
    backgroundDue_ = Frame(1).Disposal <= 1;
}

void TGIFImage::EnsureComposite()
{
    if (!compositePending_ || frames_.empty())
        return;
    compositePending_ = false;
    composite_.Allocate(Width, Height, 24);
    if (Transparent)
        compositeMask_.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 1);
    const bool due = backgroundDue_; // a Draw may already have used the flag
    DrawFrame(1);
    backgroundDue_ = due;
}

// Draws frame Index into the composite: transparent pixels keep what is there.
void TGIFImage::DrawFrame(int index)
{
    EnsureComposite();
    TgfFrame& f = Frame(index);
    if (f.Width == 0 || f.Height == 0) { // nothing to draw, nothing to save
        backgroundDue_ = index == 1 && f.Disposal <= 1;
        return;
    }
    const bool hasMask = !compositeMask_.empty();
    if (f.Disposal == 3) {
        TSavedUnder& saved = SavedUnder(index);
        if (saved.Image.Empty())
            saved.Image.Allocate(f.Width, f.Height, 24);
        if (hasMask)
            saved.Mask.resize(static_cast<size_t>(f.Width) * f.Height);
        CopyUnder(f, saved, true);
    }
    // Blue, green, red of every index (an index past the palette is black).
    uint8_t bgr[256][3] = {};
    if (f.Bitmap.BitCount == 8)
        for (size_t i = 0; i < f.Bitmap.Palette.size() && i < 256; ++i) {
            bgr[i][0] = f.Bitmap.Palette[i].B;
            bgr[i][1] = f.Bitmap.Palette[i].G;
            bgr[i][2] = f.Bitmap.Palette[i].R;
        }
    for (int y = 0; y < f.Height; ++y) {
        uint8_t* dst = composite_.Row(f.Top + y) + f.Left * 3;
        uint8_t* dstMask = hasMask ? &compositeMask_[static_cast<size_t>(f.Top + y) * Width + f.Left] : nullptr;
        const uint8_t* frameMask = f.IsTransparent ? &f.Mask[static_cast<size_t>(y) * f.Width] : nullptr;
        const uint8_t* src = f.Bitmap.Row(y);
        if (f.Bitmap.BitCount == 24 && !frameMask) {
            std::memcpy(dst, src, static_cast<size_t>(f.Width) * 3);
        } else {
            for (int x = 0; x < f.Width; ++x) {
                if (frameMask && frameMask[x])
                    continue;
                const uint8_t* c = f.Bitmap.BitCount == 8 ? bgr[src[x]] : src + x * 3;
                dst[x * 3] = c[0];
                dst[x * 3 + 1] = c[1];
                dst[x * 3 + 2] = c[2];
            }
        }
        if (dstMask) {
            if (!frameMask)
                std::memset(dstMask, 0, static_cast<size_t>(f.Width));
            else
                for (int x = 0; x < f.Width; ++x)
                    dstMask[x] &= frameMask[x];
        }
    }
    backgroundDue_ = index == 1 && f.Disposal <= 1;
}

// Disposes of frame Index before the next one is drawn.
void TGIFImage::UndrawFrame(int index)
{
    EnsureComposite();
    TgfFrame& f = Frame(index);
    if (f.Width == 0 || f.Height == 0)
        return;
    const bool hasMask = !compositeMask_.empty();
    if (f.Disposal == 2) {
        for (int y = 0; y < f.Height; ++y) {
            std::memset(composite_.Row(f.Top + y) + f.Left * 3, 0, static_cast<size_t>(f.Width) * 3);
            if (hasMask)
                std::memset(&compositeMask_[static_cast<size_t>(f.Top + y) * Width + f.Left], 1,
                            static_cast<size_t>(f.Width));
        }
    } else if (f.Disposal == 3 && !SavedUnder(index).Image.Empty()) {
        CopyUnder(f, SavedUnder(index), false);
    }
}

void TGIFImage::CopyUnder(const TgfFrame& f, TSavedUnder& saved, bool save)
{
    const size_t width = static_cast<size_t>(f.Width);
    // Rows of Bytes bytes between the composite's part at Under and the saved copy at Kept.
    auto copy = [&](uint8_t* under, size_t underStep, uint8_t* kept, size_t keptStep, size_t bytes) {
        if (save)
            CopyRows(kept, keptStep, under, underStep, bytes, f.Height);
        else
            CopyRows(under, underStep, kept, keptStep, bytes, f.Height);
    };
    copy(composite_.Row(f.Top) + static_cast<size_t>(f.Left) * 3, static_cast<size_t>(composite_.Stride()),
         saved.Image.Row(0), static_cast<size_t>(saved.Image.Stride()), width * 3);
    if (!compositeMask_.empty() && saved.Mask.size() == width * static_cast<size_t>(f.Height))
        copy(compositeMask_.data() + static_cast<size_t>(f.Top) * static_cast<size_t>(Width) +
                 static_cast<size_t>(f.Left),
             static_cast<size_t>(Width), saved.Mask.data(), width, width);
}

TGIFImage::TSavedUnder& TGIFImage::SavedUnder(int index)
{
    if (saved_.size() < frames_.size())
        saved_.resize(frames_.size());
    return saved_[static_cast<size_t>(index - 1)];
}

std::unique_ptr<TGIFImage> TGIFImage::CreateCopy(const TGIFImage& source)
{
    auto copy = std::make_unique<TGIFImage>();
    copy->isAnimated_ = source.isAnimated_;
    copy->empty_ = source.empty_;
    copy->Width = source.Width;
    copy->Height = source.Height;
    copy->LoopLimit = source.LoopLimit;
    copy->speed_ = source.speed_;
    copy->Transparent = source.Transparent;
    copy->Visible = source.Visible;
    copy->BitsPerPixel = source.BitsPerPixel;
    copy->GlobalColorTable = source.GlobalColorTable;
    copy->MaxTotalPixels = source.MaxTotalPixels;
    copy->frames_ = source.frames_;
    copy->MadeByCopy = true;
    copy->scanOnly_ = source.scanOnly_;
    if (!copy->empty_ && !copy->scanOnly_ && !copy->frames_.empty())
        copy->ComposeLater();
    return copy;
}

void TGIFImage::SetAnimate(bool value)
{
    if (value == animate_)
        return;
    animate_ = value;
    CurrentLoop = 1;
    if (value && NumFrames() > 1) {
        interval_ = std::max(Frame(currentFrame_).Delay * 100 / speed_, 1);
        lastTick_ = GifTickCount();
    }
}

void TGIFImage::SetCurrentFrame(int index)
{
    if (index == currentFrame_ || NumFrames() == 0)
        return;
    if (index > NumFrames())
        index = 1;
    if (index < 1)
        index = NumFrames();
    const bool drawing = !empty_ && !scanOnly_;
    if (drawing)
        UndrawFrame(currentFrame_);
    currentFrame_ = index;
    if (drawing)
        DrawFrame(currentFrame_);
}

bool TGIFImage::CheckTime()
{
    if (!animate_ || empty_ || scanOnly_ || frames_.empty())
        return false;
    const uint32_t now = GifTickCount();
    if (now - lastTick_ < static_cast<uint32_t>(interval_))
        return false; // unsigned: survives the wrap
    lastTick_ = now;
    if (LoopLimit >= 1 && currentFrame_ == NumFrames()) {
        if (CurrentLoop >= LoopLimit) {
            SetAnimate(false);
            return false;
        }
        ++CurrentLoop;
    }
    bool advanced = false;
    if (skipNext_) {
        skipNext_ = false;
    } else {
        UndrawFrame(currentFrame_);
        currentFrame_ = currentFrame_ % NumFrames() + 1;
        DrawFrame(currentFrame_);
        advanced = true;
    }
    interval_ = std::max(RoundHalfEven(int64_t{Frame(currentFrame_).Delay} * 100, speed_), 1);
    return advanced;
}

const TDibImage* TGIFImage::GetBitmap()
{
    if (empty_ || scanOnly_ || frames_.empty())
        return nullptr;
    if (!bitmap_) {
        const TgfFrame& f = Frame(1);
        auto copy = std::make_unique<TDibImage>(f.Bitmap);
        if (HasFullMask(f)) {
            copy->ConvertTo(24);
            PaintTransparent(*copy, f, TPaletteEntry{}); // black, whatever the palette holds
        }
        bitmap_ = std::move(copy);
    }
    return bitmap_.get();
}

const TDibImage* TGIFImage::GetMask()
{
    if (empty_ || scanOnly_ || frames_.empty() || !Transparent)
        return nullptr;
    if (!mask_) {
        const TgfFrame& f = Frame(1);
        auto mask = std::make_unique<TDibImage>();
        if (!mask->Allocate(f.Width, f.Height, 8))
            return nullptr;
        mask->Palette = {{0, 0, 0}, {255, 255, 255}};
        if (!f.Mask.empty())
            for (int y = 0; y < f.Height; ++y)
                std::memcpy(mask->Row(y), &f.Mask[static_cast<size_t>(y) * f.Width], static_cast<size_t>(f.Width));
        mask_ = std::move(mask);
    }
    return mask_.get();
}

const TDibImage* TGIFImage::GetStaticBitmap()
{
    if (empty_ || scanOnly_ || frames_.empty())
        return nullptr;
    if (!staticBitmap_) {
        const TgfFrame& f = Frame(1);
        auto result = std::make_unique<TDibImage>(f.Bitmap);
        result->ConvertTo(24);
        if (HasFullMask(f))
            PaintTransparent(*result, f, f.TransparentColor);
        staticBitmap_ = std::move(result);
    }
    return staticBitmap_.get();
}

std::unique_ptr<TGIFImage> CreateAGifFromBytes(std::string_view data, bool& nonAnimated, const TGifDisplay& display)
{
    nonAnimated = true;
    auto image = std::make_unique<TGIFImage>();
    if (!image->ScanFromBytes(data))
        return nullptr;
    image->SetAnimate(false);
    image->SetVisible(false);
    nonAnimated = !image->IsAnimated();
    if (display.ColorBits == 8 && image->BitsPerPixel >= 2)
        image->Dither = nonAnimated;
    if (!image->LoadFromBytes(data, display))
        return nullptr;
    return image;
}
