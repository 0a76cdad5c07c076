// GIF images: decoding of GIF87a/GIF89a files into frames, compositing of the frames and the
// animation clock. Pixels are plain buffers; drawing onto a canvas is done by the viewer's GUI layer.
#pragma once

#include "html/Dither.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Millisecond tick source of the animation clock (wraps after 2^32 ms). Tests install a fake one.
using TGifTickSource = uint32_t (*)();
void SetGifTickSource(TGifTickSource source); // nullptr: the steady clock
uint32_t GifTickCount();

// Display facts the decoder adapts frames to.
struct TGifDisplay {
    int ColorBits = 24;  // 4, 8 or 24
    TPalette ThePalette; // the viewer's palette; empty when there is none
};

// One image of the file.
class TgfFrame {
public:
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Delay = 0;    // milliseconds
    int Disposal = 0; // 0 none, 1 keep, 2 restore to background, 3 restore to previous
    bool Interlaced = false;
    bool IsTransparent = false;
    int TransparentIndex = 0;
    TPaletteEntry TransparentColor;
    bool LocalColorTable = false;
    std::string Comment;
    bool Dither = false;
    TDibImage Bitmap; // the frame's pixels: 8-bit with the frame's colour table
                      // (or reduced when dithered); Mask marks the transparent ones
    TPixelBytes Mask; // Width*Height, 1 where transparent (only when IsTransparent)
};

class TGIFImage {
public:
    TGIFImage() = default;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    int Width = 0, Height = 0;
    bool Visible = true;
    bool Transparent = false;
    int BitsPerPixel = 0;
    int LoopLimit = 1;
    int CurrentLoop = 1;
    bool Dither = false;
    bool DrawnOnScreen = false;
    bool MadeByCopy = false;
    TPalette GlobalColorTable = TPalette(256);
    // The rectangle of the last Draw (repainted when the animation advances).
    struct TDrawRect {
        int X = 0, Y = 0, W = 0, H = 0;
    } LastDraw;
    // State the drawing layer keeps per image (the background copy); opaque here, freed with the image.
    std::shared_ptr<void> DrawState;
    // Pixel budget for the whole image (composite and all frames); lowered by the fuzz target.
    int64_t MaxTotalPixels = kMaxImagePixels;

    int NumFrames() const { return static_cast<int>(frames_.size()); }
    TgfFrame& Frame(int index) { return *frames_[static_cast<size_t>(index - 1)]; } // 1-based
    const TgfFrame& Frame(int index) const { return *frames_[static_cast<size_t>(index - 1)]; }
    int CurrentFrame() const { return currentFrame_; }
    bool IsAnimated() const { return isAnimated_; }
    bool Animate() const { return animate_; }
    bool Empty() const { return empty_; }
    bool ScanOnly() const { return scanOnly_; }
    int Speed() const { return speed_; }
    void SetSpeed(int value) { speed_ = value < 1 ? 1 : value; } // 0 would divide by zero
    bool BackgroundDue() const { return backgroundDue_; }
    void ClearBackgroundDue() { backgroundDue_ = false; }
    int Interval() const { return interval_; }

    // The frames drawn so far (24-bit, Width x Height) and, when Transparent, where nothing opaque
    // was drawn (1 = transparent, Width*Height bytes). Made on first use after decoding.
    const TDibImage& Composite()
    {
        EnsureComposite();
        return composite_;
    }
    const std::vector<uint8_t>& CompositeMask()
    {
        EnsureComposite();
        return compositeMask_;
    }

    // Full decode / structure pass of a whole file's bytes; false for a file that is not a GIF, is
    // corrupt or too big. Never raises.
    bool LoadFromBytes(std::string_view data, const TGifDisplay& display = {});
    bool ScanFromBytes(std::string_view data);
    void Clear();

    // A new image over the same decoded frames as Source (they are never changed after decoding),
    // with its own animation state and its first frame drawn.
    static std::unique_ptr<TGIFImage> CreateCopy(const TGIFImage& source);

    void SetAnimate(bool value);
    void SetCurrentFrame(int index);
    void SetVisible(bool value) { Visible = value; }
    // Advances the animation when it is due; true when a new frame was drawn into the composite and
    // the last drawing rectangle must be repainted.
    bool CheckTime();

    // Results made once and owned by the image; nil while Empty or ScanOnly.
    const TDibImage* GetBitmap(); // frame 1; its transparent pixels are black
    const TDibImage* GetMask();   // 8-bit, palette black/white, index 1 where transparent
    const TDibImage* GetStaticBitmap();

private:
    // Decodes the file, or scans it only; corrupt data or frames larger than the memory at hand leave no
    // picture (false). DecodeOrRaise raises for those.
    bool Decode(std::string_view data, bool scanOnly, const TGifDisplay& display);
    bool DecodeOrRaise(std::string_view data, bool scanOnly, const TGifDisplay& display);
    // Frame 1 is drawn into the composite at the composite's first use.
    void ComposeLater();
    void EnsureComposite();
    void DrawFrame(int index);
    void UndrawFrame(int index);

    std::vector<std::shared_ptr<TgfFrame>> frames_; // shared by the copies
    // The composite under a frame, saved before drawing it (disposal 3); per image, by frame.
    struct TSavedUnder {
        TDibImage Image;
        std::vector<uint8_t> Mask;
    };
    std::vector<TSavedUnder> saved_;
    TSavedUnder& SavedUnder(int index);
    // Copies the composite's part under frame F, pixels and (where both have one) mask, into Saved (Save)
    // or back from it.
    void CopyUnder(const TgfFrame& f, TSavedUnder& saved, bool save);
    int currentFrame_ = 1;
    bool isAnimated_ = false;
    bool animate_ = false;
    bool empty_ = true;
    bool scanOnly_ = false;
    int speed_ = 100;
    bool backgroundDue_ = false;
    TDibImage composite_;
    std::vector<uint8_t> compositeMask_;
    bool compositePending_ = false; // decoded, frame 1 not yet drawn into a composite
    uint32_t lastTick_ = 0;
    int interval_ = 0;
    bool skipNext_ = true;
    std::unique_ptr<TDibImage> bitmap_, mask_, staticBitmap_;
};

// A structure pass, then the full decode; nil when either fails. NonAnimated tells whether the image
// has one frame. Still images are dithered for 8-bit displays.
std::unique_ptr<TGIFImage> CreateAGifFromBytes(std::string_view data, bool& nonAnimated,
                                               const TGifDisplay& display = {});
