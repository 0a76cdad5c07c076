// Layout on a platform canvas.
#include "html/gui/CanvasLayout.h"

#include <algorithm>

#include "html/DocObjects.h"
#include "html/gui/FormControls.h"
#include "html/gui/MyFont.h"
#include "platform/gui/Graphics.h"

// Searches from the newest entry. On a hit, the entry swaps with the last one, so fonts used over
// and over stay near the end.
TCanvasLayout::Entry& TCanvasLayout::Lookup(const TFontInfo& Font)
{
    // Layout asks for the same few fonts over and over: look from the most recent.
    for (auto it = FFonts.rbegin(); it != FFonts.rend(); ++it)
        if ((*it)->Font == Font) {
            if (it != FFonts.rbegin())
                std::swap(*it, FFonts.back());
            return *FFonts.back();
        }
    auto e = std::make_unique<Entry>();
    e->Font = Font;
    // On a miss, the canvas takes the font, and the metrics plus the widths of all 256 byte values
    // are read once. Negative widths count as 0.
    FCanvas.SetFont(*MakeMyFont(Font));
    const TTextMetric tm = FCanvas.GetTextMetricsWithoutWidest();
    e->Metrics.Height = tm.tmHeight;
    e->Metrics.Descent = tm.tmDescent;
    e->Metrics.ExternalLeading = tm.tmExternalLeading;
    e->Metrics.Overhang = tm.tmOverhang;
    for (int c = 0; c < 256; ++c)
        e->Advances[static_cast<std::size_t>(c)] = std::max(0, FCanvas.GetCharWidth(static_cast<unsigned char>(c)));
    // Pages use few fonts; the least recently used goes when many come.
    if (FFonts.size() >= 256)
        FFonts.erase(FFonts.begin());
    FFonts.push_back(std::move(e));
    return *FFonts.back();
}

TFontMetrics TCanvasLayout::Measure(const TFontInfo& Font) { return Lookup(Font).Metrics; }

const TLayoutCanvas::TAdvances& TCanvasLayout::Advances(const TFontInfo& Font) { return Lookup(Font).Advances; }

void TCanvasLayout::SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* Run)
{
    // Sizing an image may change the canvas font, so the font is saved and restored around it.
    if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
        const TFont saved = *FCanvas.Font();
        img->FetchAndSize(FCanvas, AvailWidth, Run);
        FCanvas.Font()->Assign(saved);
    } else if (auto* panel = dynamic_cast<TPanelObj*>(&Obj); panel && panel->Panel) {
        // A panel's window size is passed through ClampObjectSize before layout uses it.
        panel->ObjWidth = ClampObjectSize(panel->Panel->Width());
        panel->ObjHeight = ClampObjectSize(panel->Panel->Height());
    }
}
