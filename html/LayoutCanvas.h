// What layout needs of a canvas: the metrics of a font and the advance of every byte in it. Text is
// measured with kerning off, so the extent of a stretch is the sum of its characters' advances and a
// line is measured once, character by character, from a per-font table. The visual layer answers
// from the platform canvas; TFixedLayoutCanvas gives fixed metrics for tests, fuzzing and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "html/DocModel.h"

class TLayoutCanvas : public TFontMeasurer {
public:
    using TAdvances = std::array<int, 256>;
    // The advances of Font (never negative); valid as long as the canvas lives.
    virtual const TAdvances& Advances(const TFontInfo& Font) = 0;
    // Settles the box of an image or panel before it is placed: AvailWidth is the width percentages
    // refer to, Run the font run at the object (nil when none). The visual layer fetches pictures and
    // reads panel windows here; without it the object keeps the box it has.
    virtual void SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* Run)
    {
        (void)Obj, (void)AvailWidth, (void)Run;
    }

    // Work counter: the characters measured since the last reset.
    int64_t MeasuredChars = 0;
};

// Fixed metrics scaled by the font size: at P points the em is P x 96 / 72 pixels (16 at 12 points);
// every byte is em / 2 wide, the text height is the em and the descent em / 4.
class TFixedLayoutCanvas : public TLayoutCanvas {
public:
    static int EmOf(const TFontInfo& Font) noexcept;
    TFontMetrics Measure(const TFontInfo& Font) override;
    const TAdvances& Advances(const TFontInfo& Font) override;

private:
    std::vector<std::pair<int, std::unique_ptr<TAdvances>>> FTables;
};
