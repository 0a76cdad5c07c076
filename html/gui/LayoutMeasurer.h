// Layout's measuring on a platform canvas: font metrics and per-font advance tables read from the
// canvas once per font (the canvas measures with kerning off, so a stretch is the sum of its
// characters). Give the canvas an injected metrics source to lay out with fixed metrics.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "html/LayoutCanvas.h"

class TCanvas;

class TCanvasLayoutMeasurer final : public TLayoutCanvas {
public:
    explicit TCanvasLayoutMeasurer(TCanvas& Canvas) noexcept : FCanvas(Canvas) {}
    TFontMetrics Measure(const TFontInfo& Font) override;
    const TAdvances& Advances(const TFontInfo& Font) override;
    // Images fetch their picture and take its display size; panels take their window's size.
    void SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* Run) override;

private:
    struct Entry {
        TFontInfo Font;
        TFontMetrics Metrics;
        TAdvances Advances{};
    };
    Entry& Lookup(const TFontInfo& Font);
    TCanvas& FCanvas;
    std::vector<std::unique_ptr<Entry>> FFonts; // most recent last
};
