// The document's 50 ms animation timer: advances the GIF images that the last paint drew.
#pragma once

#include "html/gui/GifDraw.h"
#include "platform/gui/Timer.h"

#include <functional>
#include <vector>

class TGifAnimator {
public:
    static constexpr unsigned kInterval = 50; // milliseconds

    // Invalidate repaints a rectangle of the window the images are drawn in.
    explicit TGifAnimator(std::function<void(const TRect&)> Invalidate);
    TGifAnimator(const TGifAnimator&) = delete;
    TGifAnimator& operator=(const TGifAnimator&) = delete;

    // The images are not owned; the timer runs while there is at least one.
    void Add(TGIFImage* Image);
    void Remove(TGIFImage* Image);
    void Clear();
    // Before each paint of the document: the paint marks again the animated images it draws. Without a
    // panel every mark is cleared. With the panel, the images' last places first move by ShiftY (what the
    // window scrolled since), and an image whose place lies outside Clip but on the panel keeps its mark:
    // that paint does not reach it, so it is still on show as the last paint left it.
    void BeginPaint(const TRect& Clip = {}, int ShiftY = 0, const TRect* Panel = nullptr);
    // One tick: every animated image drawn by the last paint checks its clock.
    void Tick();
    bool Running() const { return timer_.Enabled(); }

private:
    std::function<void(const TRect&)> invalidate_;
    std::vector<TGIFImage*> images_;
    TTimer timer_;
};
