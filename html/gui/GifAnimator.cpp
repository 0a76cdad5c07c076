// The document's 50 ms animation timer: advances the GIF images that the last paint drew.
#include "html/gui/GifAnimator.h"

#include <algorithm>
#include <climits>
#include <cstdint>

TGifAnimator::TGifAnimator(std::function<void(const TRect&)> Invalidate) : invalidate_(std::move(Invalidate))
{
    // The timer starts disabled, and Add turns it on with the first image, so an animator with no
    // images never ticks.
    timer_.SetEnabled(false);
    timer_.SetInterval(kInterval);
    timer_.OnTimer = [this](TObject*) { Tick(); };
}

void TGifAnimator::Add(TGIFImage* Image)
{
    // Null and already-listed images are ignored, so each image sits in the list at most once.
    if (!Image || std::find(images_.begin(), images_.end(), Image) != images_.end())
        return;
    images_.push_back(Image);
    timer_.SetEnabled(true);
}

void TGifAnimator::Remove(TGIFImage* Image)
{
    images_.erase(std::remove(images_.begin(), images_.end(), Image), images_.end());
    if (images_.empty())
        timer_.SetEnabled(false);
}

void TGifAnimator::Clear()
{
    images_.clear();
    timer_.SetEnabled(false);
}

void TGifAnimator::BeginPaint(const TRect& Clip, int ShiftY, const TRect* Panel)
{
    for (TGIFImage* image : images_) {
        if (!image->IsAnimated())
            continue;
        auto& last = image->LastDraw;
        // The shifted Y is clamped to half the int range, so repeated scroll shifts cannot
        // overflow and Y + H below keeps room.
        last.Y = static_cast<int>(std::clamp<int64_t>(int64_t(last.Y) + ShiftY, INT_MIN / 2, INT_MAX / 2));
        const TRect at{last.X, last.Y, last.X + last.W, last.Y + last.H};
        TRect common;
        // The mark is cleared without a panel, when this paint's Clip reaches the image (the paint
        // marks it again), or when it lies off the panel.
        if (!Panel || IntersectRect(common, at, Clip) || !IntersectRect(common, at, *Panel))
            image->DrawnOnScreen = false;
    }
}

void TGifAnimator::Tick()
{
    // Only images whose mark is still set get their clock checked; CheckGifTime is passed the
    // repaint callback.
    for (TGIFImage* image : images_)
        if (image->DrawnOnScreen)
            CheckGifTime(*image, invalidate_);
}
