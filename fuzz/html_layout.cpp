// Fuzz target of layout: arbitrary bytes through the parse into the document model, plus a table built
// from the same bytes through the table constructors (spans, widths, nesting), then the layout of the
// whole document at widths 1, 300 and 2000 and its width range, on fixed metrics; then hit tests at
// points taken from the bytes, a copy of a selection, searches, source mapping, and a print copy laid
// out again. Pictures take their WIDTH and HEIGHT (or 20 x 20), so floats and objects of every size meet
// the line breaking. Checks that layout never raises, that every character is counted, that heights
// stay sane and that column widths are never negative.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "html/DocObjects.h"
#include "html/DocTables.h"
#include "html/HtmlBuilder.h"
#include "html/HtmlParse.h"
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

std::unique_ptr<TAttributeList> CellAttrs(TFuzzBytes& B)
{
    auto a = std::make_unique<TAttributeList>();
    const int kind = B.Next();
    auto add = [&](Symb S, int V, const std::string& T) { a->Add(std::make_unique<TAttribute>(S, V, T)); };
    if (kind & 1)
        add(Symb::ColSpanAttr, B.Next() * B.Next(), "");
    if (kind & 2)
        add(Symb::RowSpanAttr, B.Next() * B.Next(), "");
    if (kind & 4) {
        const int v = B.Next();
        add(Symb::WidthAttr, v, std::to_string(v) + "%");
    }
    if (kind & 8) {
        const int v = B.Next() * 4 - 100;
        add(Symb::WidthAttr, v, std::to_string(v));
    }
    if (kind & 16)
        add(Symb::HeightAttr, B.Next(), "");
    return a;
}

std::unique_ptr<TTableBlock> BuildTable(TSectionList& Doc, TFuzzBytes& B, int Depth)
{
    TAttributeList ta;
    ta.Add(std::make_unique<TAttribute>(Symb::CellSpacingAttr, B.Next() % 50, ""));
    ta.Add(std::make_unique<TAttribute>(Symb::BorderAttr, B.Next() % 2, ""));
    if (B.Next() % 3 == 0) {
        const int v = B.Next();
        ta.Add(std::make_unique<TAttribute>(Symb::WidthAttr, v, std::to_string(v) + (v % 2 ? "%" : "")));
    }
    auto table = std::make_unique<ThtmlTable>(&Doc, &ta, nullptr, &Doc);
    ThtmlTable* t = table.get();
    TProperties props;
    auto block = std::make_unique<TTableBlock>(&Doc, props, &Doc, t, ta);
    block->MyCell()->AddItem(std::move(table));
    t->TopCaption = B.Next() % 2 == 0;
    const int rows = B.Next() % 6;
    for (int r = 0; r < rows; ++r) {
        auto row = std::make_unique<TCellList>(nullptr, nullptr);
        const int cells = B.Next() % 5;
        for (int c = 0; c < cells; ++c) {
            auto cell = std::make_unique<TCellObj>(&Doc, 1 + B.Next() % 4, CellAttrs(B).get(), nullptr);
            TProperties cp;
            auto s = std::make_unique<TSection>(&Doc, nullptr, cp, nullptr, cell->Cell.get());
            const int len = B.Next() % 12;
            for (int i = 0; i < len; ++i)
                s->AppendChar(static_cast<char>(i % 4 == 3 ? ' ' : 'a' + B.Next() % 26), i);
            cell->Cell->AddItem(std::move(s));
            if (Depth < 3 && B.Next() % 4 == 0)
                cell->Cell->AddItem(BuildTable(Doc, B, Depth + 1));
            row->Add(std::move(cell));
        }
        t->AddRow(std::move(row));
    }
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    TFuzzCanvas canvas;
    TSectionList doc(&canvas);
    THtmlParser p;
    p.ParseHTMLBuffer(doc, reinterpret_cast<const char*>(Data), Size);
    TFuzzBytes bytes{Data, Size};
    if (Size > 0 && Data[0] % 2 == 1)
        doc.AddItem(BuildTable(doc, bytes, 0));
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

    // Positions and the selection, from points and indexes the bytes give.
    for (int i = 0; i < 8; ++i) {
        const int x = bytes.Next() * 8 - 100, y = bytes.Next() * 16 - 200;
        int cx = 0, cy = 0, ch = 0;
        bool inText = false;
        std::unique_ptr<TUrlTarget> link;
        TFormControlObj* ctl = nullptr;
        TFloatingObj* obj = nullptr;
        doc.CaretAtPoint(canvas, x, y, cx, cy, ch, inText);
        doc.LinkAtPoint(canvas, x, y, link, ctl);
        doc.ObjectAtPoint(x, y, obj, cx, cy);
        const int index = bytes.Next() * 7 - 20;
        doc.CaretToPoint(&canvas, index, cx, cy);
        char c = 0;
        TSectionBase* item = nullptr;
        doc.CharAtCaret(index, c, item);
        doc.SourceToDoc(doc.DocToSource(index), bytes.Next() % 2 == 0);
        doc.SourceToDoc(bytes.Next() * 13 - 30, bytes.Next() % 2 == 0);
    }
    doc.SelStart = bytes.Next() * 5 - 10;
    doc.SelEnd = doc.SelStart + bytes.Next() * 9 - 100;
    std::string sink;
    doc.AppendSelection(sink);
    for (char c : sink)
        if (c == 2 || c == 4 || c == 6 || c == 7 || c == 8)
            std::abort(); // copied text never holds internal codes
    const std::string needle(reinterpret_cast<const char*>(Data), std::min<size_t>(Size, 3));
    doc.SearchText(0, needle, false);
    doc.SearchText(0, needle, true);

    // A print copy lays out again.
    TSectionList copy(&canvas);
    copy.IsCopy = copy.Printing = true;
    doc.CloneInto(copy);
    int maxWidth = 0, curs = 0;
    try {
        copy.Layout(canvas, 0, 500, 600, maxWidth, curs);
    } catch (...) {
        std::abort();
    }
    return 0;
}
