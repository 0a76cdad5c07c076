// Layout on a platform canvas: fonts measured through the canvas (and the metrics source it may have
// been given), pictures fetched and sized, panels read from their windows.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "html/LayoutCanvas.h"

class TCanvas;

class TCanvasLayout final : public TLayoutCanvas {
public:
    explicit TCanvasLayout(TCanvas& Canvas) noexcept : FCanvas(Canvas) {}
    TFontMetrics Measure(const TFontInfo& Font) override;
    const TAdvances& Advances(const TFontInfo& Font) override;
    // Images fetch their pictures and settle their size; panels take their window's size.
    void SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* Run) override;

private:
    void Select(const TFontInfo& Font);
    TCanvas& FCanvas;
    std::vector<std::pair<TFontInfo, std::unique_ptr<TAdvances>>> FTables;
};
