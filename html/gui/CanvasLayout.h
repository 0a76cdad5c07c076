// Layout on a platform canvas: font metrics and per-font advance tables read from the canvas once per
// font (the canvas measures with kerning off, so a stretch is the sum of its characters), pictures
// fetched and sized, panels read from their windows. Give the canvas an injected metrics source to lay
// out with fixed metrics.
#pragma once

#include <memory>
#include <vector>

#include "html/LayoutCanvas.h"

class TCanvas;

class TCanvasLayout final : public TLayoutCanvas {
public:
    explicit TCanvasLayout(TCanvas& Canvas) noexcept : FCanvas(Canvas) {}
    TFontMetrics Measure(const TFontInfo& Font) override;
    // The table stays at the same address while its font is cached.
    const TAdvances& Advances(const TFontInfo& Font) override;
    // Images fetch their pictures and settle their size (the canvas keeps its font); panels take their
    // window's size.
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
