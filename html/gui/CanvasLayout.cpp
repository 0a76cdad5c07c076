// Layout on a platform canvas.
#include "html/gui/CanvasLayout.h"

#include <algorithm>

#include "html/gui/FormControls.h"
#include "html/gui/MyFont.h"
#include "platform/gui/Graphics.h"

void TCanvasLayout::Select(const TFontInfo& Font) { FCanvas.Font()->Assign(*MakeMyFont(Font)); }

TFontMetrics TCanvasLayout::Measure(const TFontInfo& Font)
{
    Select(Font);
    const TTextMetric tm = FCanvas.GetTextMetrics();
    TFontMetrics m;
    m.Height = tm.tmHeight;
    m.Descent = tm.tmDescent;
    m.ExternalLeading = tm.tmExternalLeading;
    m.Overhang = 0;
    return m;
}

const TLayoutCanvas::TAdvances& TCanvasLayout::Advances(const TFontInfo& Font)
{
    for (const auto& [f, t] : FTables)
        if (f == Font)
            return *t;
    Select(Font);
    auto table = std::make_unique<TAdvances>();
    for (int c = 0; c < 256; ++c)
        (*table)[static_cast<std::size_t>(c)] = std::max(0, FCanvas.GetCharWidth(static_cast<unsigned char>(c)));
    // Pages use few fonts; the oldest table goes when many come.
    if (FTables.size() >= 64)
        FTables.erase(FTables.begin());
    FTables.emplace_back(Font, std::move(table));
    return *FTables.back().second;
}

void TCanvasLayout::SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* Run)
{
    if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
        const TFont saved = *FCanvas.Font();
        img->FetchAndSize(FCanvas, AvailWidth, Run);
        FCanvas.Font()->Assign(saved);
    } else if (auto* panel = dynamic_cast<TPanelObj*>(&Obj); panel && panel->Panel) {
        panel->ObjWidth = panel->Panel->Width();
        panel->ObjHeight = panel->Panel->Height();
    }
}
