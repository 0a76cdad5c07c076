// TImageList: a row of equal-sized pictures with optional masks, drawn by index.
#pragma once

#include "platform/core/Component.h"
#include "platform/gui/Graphics.h"

#include <memory>
#include <vector>

class TBitmap;
class QImage;

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner = nullptr);
    ~TImageList() override;

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // Changing the size clears the list, as on the platform.
    void SetWidth(int width);
    void SetHeight(int height);
    int Count() const noexcept { return static_cast<int>(images_.size()); }

    // Adds the picture; a picture several widths wide adds one image per width. The mask (may be
    // null) is monochrome, white where the picture is transparent. Returns the first new index
    // (-1 when nothing was added).
    int Add(TBitmap* image, TBitmap* mask);
    // Adds the picture with maskColor transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    void Delete(int index);
    void Clear();

    // Draws image index with its top-left corner at (x, y); a disabled image is drawn greyed.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    // Copies image index into bitmap (transparent parts in the list's background colour, white).
    void GetBitmap(int index, TBitmap* bitmap);

private:
    int AddImage(const QImage& argb);
    int width_ = 16;
    int height_ = 16;
    std::vector<std::unique_ptr<QImage>> images_;
};
