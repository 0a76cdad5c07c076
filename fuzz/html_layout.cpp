// Fuzz target of layout: arbitrary bytes through the parse into the document model, then the layout of
// the whole document at widths 1, 300 and 2000 and its width range, on fixed metrics. Pictures take
// their WIDTH and HEIGHT (or 20 x 20), so floats and objects of every size meet the line breaking.
// Checks that layout never raises, that every character is counted and that heights stay sane.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/DocObjects.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"

namespace {

class TFuzzCanvas : public TFixedLayoutCanvas {
public:
    void SizeObject(TFloatingObj& Obj, int AvailWidth, TFontObj* /*Run*/) override
    {
        if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
            int w = img->SpecWidth > 0 ? img->SpecWidth : 20;
            if (img->PercentWidth)
                w = static_cast<int>(int64_t(AvailWidth) * std::min(img->SpecWidth, 100) / 100);
            Obj.ObjWidth = std::min(w, MaxObjectSize);
            Obj.ObjHeight = img->SpecHeight > 0 ? img->SpecHeight : 20;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    TFuzzCanvas canvas;
    TSectionList doc(&canvas);
    THtmlParser p;
    p.ParseHTMLBuffer(doc, reinterpret_cast<const char*>(Data), Size);
    int chars = -1;
    for (const int width : {1, 300, 2000}) {
        int maxWidth = 0, curs = 0;
        int h = 0;
        try {
            h = doc.Layout(canvas, 0, width, 600, maxWidth, curs);
        } catch (...) {
            std::abort(); // layout keeps every fault inside
        }
        if (h < 0 || maxWidth < 0 || curs != doc.CharCount)
            std::abort();
        // Dropped tables leave the count lower; nothing else changes it between widths.
        if (doc.LayoutMessages.empty() && chars >= 0 && curs != chars)
            std::abort();
        chars = curs;
    }
    int mn = 0, mx = 0;
    try {
        doc.WidthRange(canvas, mn, mx);
    } catch (...) {
        std::abort();
    }
    if (mn < 0 || mx < 0)
        std::abort();
    return 0;
}
