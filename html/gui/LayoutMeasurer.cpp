// Layout's measuring on a platform canvas.
#include "html/gui/LayoutMeasurer.h"

#include "html/DocObjects.h"
#include "html/gui/FormControls.h"
#include "html/gui/MyFont.h"
#include "platform/gui/Graphics.h"

// Searches from the newest entry and swaps a hit to the back. A miss selects the font on the
// canvas (and leaves it selected), reads its metrics and the widths of the 256 byte values, with
// negative widths read as 0.
TCanvasLayoutMeasurer::Entry& TCanvasLayoutMeasurer::Lookup(const TFontInfo& Font)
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
    const auto font = MakeMyFont(Font);
    FCanvas.SetFont(*font);
    const TTextMetric tm = FCanvas.GetTextMetrics();
    e->Metrics.Height = tm.tmHeight;
    e->Metrics.Descent = tm.tmDescent;
    e->Metrics.ExternalLeading = tm.tmExternalLeading;
    e->Metrics.Overhang = tm.tmOverhang;
    for (int c = 0; c < 256; ++c)
        e->Advances[static_cast<std::size_t>(c)] = std::max(0, FCanvas.GetCharWidth(static_cast<unsigned char>(c)));
    // Keeps at most 256 fonts by dropping the front entry, which invalidates references to it.
    if (FFonts.size() >= 256)
        FFonts.erase(FFonts.begin());
    FFonts.push_back(std::move(e));
    return *FFonts.back();
}

TFontMetrics TCanvasLayoutMeasurer::Measure(const TFontInfo& Font) { return Lookup(Font).Metrics; }

const TLayoutCanvas::TAdvances& TCanvasLayoutMeasurer::Advances(const TFontInfo& Font) { return Lookup(Font).Advances; }

// A panel without a window, or any other kind of object, keeps its size.
void TCanvasLayoutMeasurer::SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* Run)
{
    if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
        img->FetchAndSize(FCanvas, AvailWidth, Run);
    } else if (auto* panel = dynamic_cast<TPanelObj*>(&Obj); panel && panel->Panel) {
        panel->ObjWidth = ClampObjectSize(panel->Panel->Width());
        panel->ObjHeight = ClampObjectSize(panel->Panel->Height());
    }
}
