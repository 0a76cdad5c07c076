// Layout of the document model: item lists stacked against an indent manager, text sections broken
// into lines between the float edges (floats placed at once or below their line, vertical alignment
// of images and controls, justification), preformatted lines, rules, and the width ranges tables use.
// Text is measured character by character from the canvas's per-font advance table, bounded by the
// room on the line, so breaking a paragraph costs about its length.
#include <algorithm>
#include <cstring>

#include "html/DocBlocks.h"
#include "html/DocModel.h"
#include "html/DocObjects.h"
#include "html/LayoutCanvas.h"

namespace {

bool IsControlCode(char C) noexcept { return C == DocChar::FormControl || C == DocChar::NoBrFormControl; }
// Where a line may break: after a blank, an image or a form control.
bool IsBreakPoint(char C) noexcept { return C == ' ' || C == DocChar::Image || C == DocChar::FormControl; }

int64_t TotalWidth(const TFloatingObj& O) noexcept { return int64_t(O.ObjWidth) + O.HSpaceL + O.HSpaceR; }
int64_t TotalHeight(const TFloatingObj& O) noexcept { return int64_t(O.ObjHeight) + O.VSpaceT + O.VSpaceB; }
int64_t TotalWidth(const TFormControlObj& C) { return int64_t(C.Width()) + C.HSpaceL + C.HSpaceR; }
bool PercentSized(const TFloatingObj& O) noexcept
{
    const auto* img = dynamic_cast<const TImageObj*>(&O);
    return img && img->PercentWidth;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fixed metrics

int TFixedLayoutCanvas::EmOf(const TFontInfo& Font) noexcept
{
    const int64_t em = int64_t(std::clamp(Font.Size, 1, 2000)) * 96 / 72;
    return static_cast<int>(std::max<int64_t>(1, em));
}

TFontMetrics TFixedLayoutCanvas::Measure(const TFontInfo& Font)
{
    const int em = EmOf(Font);
    TFontMetrics m;
    m.Height = em;
    m.Descent = em / 4;
    return m;
}

const TLayoutCanvas::TAdvances& TFixedLayoutCanvas::Advances(const TFontInfo& Font)
{
    const int em = EmOf(Font);
    for (const auto& [e, t] : FTables)
        if (e == em)
            return *t;
    auto t = std::make_unique<TAdvances>();
    t->fill(em / 2);
    FTables.emplace_back(em, std::move(t));
    return *FTables.back().second;
}

// ---------------------------------------------------------------------------------------------
// Position look-ups within a section: the lists are in character order, so each is a binary search.
namespace {

struct TextLookup {
    const TSection& S;

    // The index of the run that holds Pos (the first run before any run starts).
    int FontIndexAt(int Pos) const
    {
        int lo = 0, hi = S.Fonts.Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (S.Fonts.Items(mid)->Pos <= Pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        return std::max(0, lo - 1);
    }
    int NextFontPos(int Index) const { return Index + 1 < S.Fonts.Count() ? S.Fonts.Items(Index + 1)->Pos : INT_MAX; }
    // The first object at or after Pos (its index, Count when none).
    int ObjectIndexFrom(int Pos) const
    {
        int lo = 0, hi = S.Floats.Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (S.Floats.Items(mid)->Pos < Pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    int ControlIndexFrom(int Pos) const
    {
        const auto& c = S.Controls.Items;
        return static_cast<int>(
            std::lower_bound(c.begin(), c.end(), Pos, [](const TFormControlObj* o, int p) { return o->Pos < p; }) -
            c.begin());
    }
    TFloatingObj* ObjectAt(int Pos, int* Index = nullptr) const
    {
        const int i = ObjectIndexFrom(Pos);
        if (Index)
            *Index = i;
        return i < S.Floats.Count() && S.Floats.Items(i)->Pos == Pos ? S.Floats.Items(i) : nullptr;
    }
    TFormControlObj* ControlAt(int Pos) const
    {
        const int i = ControlIndexFrom(Pos);
        const auto& c = S.Controls.Items;
        return i < static_cast<int>(c.size()) && c[static_cast<std::size_t>(i)]->Pos == Pos
                   ? c[static_cast<std::size_t>(i)]
                   : nullptr;
    }
    int NextObjectPos(int Pos) const
    {
        const int i = ObjectIndexFrom(Pos);
        return i < S.Floats.Count() ? S.Floats.Items(i)->Pos : INT_MAX;
    }
    int NextControlPos(int Pos) const
    {
        const int i = ControlIndexFrom(Pos);
        const auto& c = S.Controls.Items;
        return i < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(i)]->Pos : INT_MAX;
    }
    TFontObj* RunAt(int Pos) const { return S.Fonts.Count() > 0 ? S.Fonts.Items(FontIndexAt(Pos)) : nullptr; }
    // The end of the text stretch from Pos that one font measures (exclusive), not beyond End.
    int StretchEnd(int Pos, int End, int FontIndex) const
    {
        int e = End;
        if (S.Fonts.Count() > 0)
            e = std::min(e, NextFontPos(FontIndex));
        e = std::min({e, NextObjectPos(Pos), NextControlPos(Pos)});
        return std::max(e, Pos + 1);
    }
};

const TFontInfo& FontOf(const TSection& S, const TextLookup& Look, int Pos, int& Index, int& Overhang)
{
    Index = Look.FontIndexAt(Pos);
    if (S.Fonts.Count() == 0) {
        Overhang = 0;
        return S.BaseFont;
    }
    const TFontObj* run = S.Fonts.Items(Index);
    Overhang = run->Overhang;
    return run->TheFont();
}

// How many characters of [Pos, Pos + Max) fit into Room with Adv; Width receives their extent.
int FitChars(const char* Text, int Max, int64_t Room, const TLayoutCanvas::TAdvances& Adv, int64_t& Width,
             int64_t& Measured)
{
    int n = 0;
    int64_t w = 0;
    while (n < Max) {
        const int a = Adv[static_cast<unsigned char>(Text[n])];
        if (w + a > Room)
            break;
        w += a;
        ++n;
    }
    Measured += n < Max ? n + 1 : n;
    Width = w;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Items

int TSectionBase::Layout(TLayoutCanvas& /*Canvas*/, int /*X*/, int Y, int /*RefX*/, int /*RefY*/, int /*AWidth*/,
                         int /*AHeight*/, IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    FirstChar = Curs;
    PaintHeight = FlowHeight;
    MaxWidth = IndentMgr.Width;
    AnchorTop = PaintTop = TopY = Y;
    FlowBottom = ClampY(int64_t(Y) + FlowHeight);
    PaintBottom = ClampY(int64_t(Y) + PaintHeight);
    return FlowHeight;
}

int THorzLine::Layout(TLayoutCanvas& /*Canvas*/, int X, int Y, int /*RefX*/, int /*RefY*/, int AWidth, int /*AHeight*/,
                      IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    TopY = AnchorTop = PaintTop = Y;
    FirstChar = Curs;
    RuleIndent = std::max(X, IndentMgr.LeftEdge(Y));
    RuleWidth = ClampY(std::min(int64_t(X) + AWidth - RuleIndent, int64_t(IndentMgr.RightEdge(Y)) - RuleIndent));
    MaxWidth = RuleWidth;
    FlowHeight = PaintHeight = RuleHeight;
    FlowBottom = PaintBottom = ClampY(int64_t(Y) + RuleHeight);
    return RuleHeight;
}

// ---------------------------------------------------------------------------------------------
// Item lists

namespace {

// Runs Step on item I of a list. An item that raises EProcessError (a table with too many columns)
// leaves the list when the list drops failing items: its message is recorded for the viewer to show
// once layout has returned, and false tells the caller that the item is gone. Otherwise the error
// goes on to the caller.
template <class Fn>
bool RunOrDrop(std::vector<std::unique_ptr<TSectionBase>>& Items, std::size_t I, bool Drop, TSectionList* Doc,
               Fn&& Step)
{
    try {
        Step(*Items[I]);
        return true;
    } catch (const EProcessError& e) {
        if (!Drop)
            throw;
        if (Doc)
            Doc->RecordLayoutMessage(e.Message());
        Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(I));
        return false;
    }
}

} // namespace

void TCellBasic::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    // Each block asks for its content's range while it lays out, so without keeping the answer the
    // innermost content of nested blocks would be measured once per enclosing block.
    const bool keep = OwnerList && OwnerList->InLayout;
    if (keep && FKeptRange.Pass == OwnerList->LayoutPass && FKeptRange.Canvas == &Canvas) {
        MinWidth = FKeptRange.Min;
        MaxWidth = FKeptRange.Max;
        return;
    }
    MinWidth = 0;
    MaxWidth = 0;
    for (int i = 0; i < Count();) {
        int mn = 0, mx = 0;
        if (OwnerList)
            ++OwnerList->WidthRangeWork;
        if (!RunOrDrop(FItems, static_cast<std::size_t>(i), DropFailingItems, OwnerList,
                       [&](TSectionBase& item) { item.WidthRange(Canvas, mn, mx); }))
            continue;
        MinWidth = std::max(MinWidth, mn);
        MaxWidth = std::max(MaxWidth, mx);
        ++i;
    }
    if (keep)
        FKeptRange = {OwnerList->LayoutPass, &Canvas, MinWidth, MaxWidth};
}

int TCellBasic::Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    IndentManager local;
    IndentManager& mgr = IndentMgr ? *IndentMgr : local;
    TopY = Y;
    FirstChar = Curs;
    MaxWidth = 0;
    int64_t h = 0;
    for (int i = 0; i < Count();) {
        int w = 0;
        const int curs = Curs;
        int ih = 0;
        if (!RunOrDrop(FItems, static_cast<std::size_t>(i), DropFailingItems, OwnerList, [&](TSectionBase& item) {
                ih = item.Layout(Canvas, 0, ClampY(Y + h), 1000, 1000, AWidth, AHeight, mgr, w, Curs);
            })) {
            Curs = curs;
            ForgetWidthRange();
            continue;
        }
        h += ih;
        MaxWidth = std::max(MaxWidth, w);
        ++i;
    }
    CharCount = Curs - FirstChar;
    return ClampY(h);
}

int TCell::Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    IndentManager& mgr = *OwnIndentMgr;
    IndentMgr = &mgr;
    if (OwnerList)
        ++OwnerList->CellLayoutWork;
    mgr.Clear();
    mgr.Reset(0, AWidth);
    mgr.Width = AWidth;
    const void* saved = mgr.CurrentID;
    mgr.CurrentID = this;
    mgr.OpenCellEdges(AWidth, Y);
    const int h = TCellBasic::Layout(Canvas, Y, AWidth, AHeight, MaxWidth, Curs);
    mgr.CloseCellEdges(ClampY(int64_t(h) + Y));
    mgr.CurrentID = saved;
    return std::max<int>(h, ClampY(int64_t(mgr.FloatsBottom()) - TopY));
}

int TSectionList::Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    // A new pass: ranges kept by the last one are stale (the content, the fonts or the canvas may have
    // changed since).
    if (++LayoutPass == 0)
        LayoutPass = 1;
    struct TPass {
        bool& Flag;
        bool Saved;
        ~TPass() { Flag = Saved; }
    } pass{InLayout, InLayout};
    InLayout = true;
    return TCell::Layout(Canvas, Y, AWidth, AHeight, MaxWidth, Curs);
}

void TBlockCell::LayoutContent(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                               int& MaxWidth, int& Curs)
{
    IndentManager local;
    IndentManager& mgr = IndentMgr ? *IndentMgr : local;
    TopY = Y;
    FirstChar = Curs;
    MaxWidth = 0;
    ContentBottom = 0;
    MaxPaintBottom = 0;
    MinPaintTop = NoPaintTop;
    int64_t h = 0;
    for (int i = 0; i < Count();) {
        TSectionBase* item = FItems[static_cast<std::size_t>(i)].get();
        int w = 0;
        const int curs = Curs;
        int ih = 0;
        if (!RunOrDrop(FItems, static_cast<std::size_t>(i), DropFailingItems, OwnerList, [&](TSectionBase& it) {
                ih = it.Layout(Canvas, X, ClampY(Y + h), RefX, RefY, AWidth, AHeight, mgr, w, Curs);
            })) {
            Curs = curs;
            ForgetWidthRange();
            continue;
        }
        h += ih;
        MaxWidth = std::max(MaxWidth, w);
        const auto* b = dynamic_cast<const TBlock*>(item);
        if (!b || !b->IsAbsolute())
            ContentBottom = std::max(ContentBottom, item->FlowBottom);
        MinPaintTop = std::min(MinPaintTop, item->PaintTop);
        MaxPaintBottom = std::max(MaxPaintBottom, item->PaintBottom);
        ++i;
    }
    CharCount = Curs - FirstChar;
    ContentHeight = ClampY(h);
}

void TSectionList::RecordLayoutMessage(const std::string& Message)
{
    if (std::find(LayoutMessages.begin(), LayoutMessages.end(), Message) == LayoutMessages.end())
        LayoutMessages.push_back(Message);
}

// ---------------------------------------------------------------------------------------------
// Text sections

int TSection::ClearSpace(IndentManager& IndentMgr, int Kind, int Y)
{
    int ly = 0, ry = 0;
    IndentMgr.ClearYs(ly, ry);
    const int l = ClampY(std::max<int64_t>(0, int64_t(ly) - Y - 1));
    const int r = ClampY(std::max<int64_t>(0, int64_t(ry) - Y - 1));
    switch (Kind) {
    case 1: return l;
    case 2: return r;
    case 3: return std::max(l, r);
    default: return 0;
    }
}

int TSection::LineLimit(IndentManager& IndentMgr, int Y) const
{
    return ClampY(int64_t(IndentMgr.RightFloatPlace(Y)) - IndentMgr.LeftFloatPlace(Y));
}

int TPreFormated::LineLimit(IndentManager& /*IndentMgr*/, int /*Y*/) const { return LineLimitPx; }

int TSection::TextWidth(TLayoutCanvas& Canvas, int Start, bool StripTrailing, int Count) const
{
    Start = std::clamp(Start, 0, Len());
    Count = std::clamp(Count, 0, Len() - Start);
    if (StripTrailing)
        while (Count > 1 && (Chars[static_cast<std::size_t>(Start + Count - 1)] == ' ' ||
                             Chars[static_cast<std::size_t>(Start + Count - 1)] == DocChar::LineBreak))
            --Count;
    const TextLookup look{*this};
    const int end = Start + Count;
    int64_t w = 0;
    for (int q = Start; q < end;) {
        const char c = Chars[static_cast<std::size_t>(q)];
        if (DocChar::IsImage(c))
            if (const TFloatingObj* obj = look.ObjectAt(q)) {
                if (!obj->Floats())
                    w += TotalWidth(*obj);
                ++q;
                continue;
            }
        if (IsControlCode(c))
            if (const TFormControlObj* ctl = look.ControlAt(q)) {
                w += TotalWidth(*ctl);
                ++q;
                continue;
            }
        int fi = 0, overhang = 0;
        const TFontInfo& font = FontOf(*this, look, q, fi, overhang);
        const int e = look.StretchEnd(q, end, fi);
        const auto& adv = Canvas.Advances(font);
        int64_t sw = 0;
        for (int i = q; i < e; ++i)
            sw += adv[static_cast<unsigned char>(Chars[static_cast<std::size_t>(i)])];
        Canvas.MeasuredChars += e - q;
        w += sw - overhang;
        q = e;
    }
    return ClampY(w);
}

int TSection::FindCountThatFits(TLayoutCanvas& Canvas, int Width, int Count, int Start) const
{
    Start = std::clamp(Start, 0, Len());
    Count = std::clamp(Count, 0, Len() - Start);
    const TextLookup look{*this};
    int64_t xx = 0;
    int n = 0;
    for (int q = Start; n < Count;) {
        const char c = Chars[static_cast<std::size_t>(q)];
        const TFloatingObj* obj = DocChar::IsImage(c) ? look.ObjectAt(q) : nullptr;
        const TFormControlObj* ctl = IsControlCode(c) ? look.ControlAt(q) : nullptr;
        if (obj || ctl) {
            if (obj && !obj->Floats())
                xx += TotalWidth(*obj);
            else if (ctl)
                xx += TotalWidth(*ctl);
            if (xx > Width)
                break;
            ++n;
            ++q;
            continue;
        }
        int fi = 0, overhang = 0;
        const TFontInfo& font = FontOf(*this, look, q, fi, overhang);
        const int m = std::min(look.StretchEnd(q, Len(), fi) - q, Count - n);
        int64_t w = 0;
        const int step = FitChars(Chars.data() + q, m, int64_t(Width) - xx + overhang, Canvas.Advances(font), w,
                                  Canvas.MeasuredChars);
        n += step;
        if (step < m)
            break;
        xx += w - overhang;
        q += step;
    }
    return n;
}

int TSection::Layout(TLayoutCanvas& Canvas, int X, int Y, int /*RefX*/, int /*RefY*/, int AWidth, int /*AHeight*/,
                     IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    TopY = AnchorTop = PaintTop = Y;
    FirstChar = Curs;
    CharCount = Len();
    FlowHeight = 0;
    Lines.clear();
    if (Len() == 0) {
        const int h = ClearSpace(IndentMgr, ClearKind, Y);
        FlowHeight = PaintHeight = h;
        FlowBottom = PaintBottom = ClampY(int64_t(Y) + h);
        MaxWidth = 0;
        return h;
    }
    const TextLookup look{*this};
    const int avail = ClampY(std::min<int64_t>(int64_t(IndentMgr.RightEdge(Y)) - IndentMgr.LeftEdge(Y), AWidth));
    MaxWidth = avail;
    for (const auto& obj : Floats) {
        Canvas.SizeObject(*obj, avail, look.RunAt(obj->Pos));
        MaxWidth = std::max(MaxWidth, obj->ObjWidth);
    }
    for (const TFormControlObj* ctl : Controls.Items)
        MaxWidth = std::max(MaxWidth, ctl->Width());
    MaxWidth = LayoutText(Canvas, X, Y, IndentMgr, MaxWidth);
    Curs = FirstChar + CharCount;
    if (OwnerList && OwnerList->FirstBaseline && *OwnerList->FirstBaseline == 0 && !Lines.empty()) {
        const LineRec& l = Lines.front();
        *OwnerList->FirstBaseline = ClampY(int64_t(TopY) + l.TextHeight - l.Descent + l.SpaceBefore);
    }
    return FlowHeight;
}

// Breaks the text into lines from Y down; keeps FlowHeight, PaintHeight and the bottoms. Result: the
// section's maximum width.
int TSection::LayoutText(TLayoutCanvas& Canvas, int X, int Y, IndentManager& IndentMgr, int& MaxWidthIn)
{
    const TextLookup look{*this};
    const int y0 = Y;
    int64_t y = Y;
    int64_t flow = 0;
    int64_t maxBottom = 0;
    int maxWidth = MaxWidthIn;
    const int last = Len() - 1;
    std::vector<TFloatingObj*> deferred;
    // Floats placed in this layout: a line tried again lower must not place them twice.
    std::vector<char> placed(static_cast<std::size_t>(Floats.Count()), 0);
    const char* text = Chars.data();

    // How many characters from P fit on a line at y (at least the caller takes one).
    auto countThatFits = [&](int P, int N, int& FH) {
        bool atStart = true;
        FH = 0;
        int count = 0;
        int64_t xx = 0;
        const int limit = LineLimit(IndentMgr, ClampY(y));
        int q = P;
        while (count < N) {
            const char c = text[q];
            int objIndex = 0;
            TFloatingObj* obj = DocChar::IsImage(c) ? look.ObjectAt(q, &objIndex) : nullptr;
            TFormControlObj* ctl = !obj && IsControlCode(c) ? look.ControlAt(q) : nullptr;
            int step = 1;
            bool isText = false;
            int64_t textWidth = 0;
            int overhang = 0;
            int m = 1;
            if (obj) {
                if (!obj->Floats()) {
                    xx += TotalWidth(*obj);
                    atStart = false;
                } else if (!placed[static_cast<std::size_t>(objIndex)]) {
                    obj->DrawY = ClampY(y);
                    if (atStart) {
                        IndentMgr.AddFloat(ClampY(y), *obj);
                        placed[static_cast<std::size_t>(objIndex)] = 1;
                        xx += TotalWidth(*obj);
                        FH = ClampY(std::max<int64_t>(FH, TotalHeight(*obj)));
                    } else {
                        deferred.push_back(obj);
                    }
                }
                if (xx > limit)
                    break;
            } else if (ctl) {
                xx += TotalWidth(*ctl);
                atStart = false;
                if (xx > limit)
                    break;
            } else {
                int fi = 0;
                const TFontInfo& font = FontOf(*this, look, q, fi, overhang);
                m = std::min(look.StretchEnd(q, Len(), fi) - q, N - count);
                step = FitChars(text + q, m, int64_t(limit) - xx + overhang, Canvas.Advances(font), textWidth,
                                Canvas.MeasuredChars);
                isText = true;
            }
            if (count + step >= N) {
                count = N;
                break;
            }
            count += step;
            if (isText) {
                if (step < m)
                    break;
                xx += textWidth - overhang;
                atStart = false;
            }
            q += step;
        }
        // A line break within reach ends the line right after it.
        const int reach = std::min(count, N - 1);
        if (const void* br = std::memchr(text + P, DocChar::LineBreak, static_cast<std::size_t>(reach) + 1))
            return static_cast<int>(static_cast<const char*>(br) - (text + P)) + 1;
        return count;
    };

    auto emptyLine = [&](int P, int H) {
        LineRec l;
        l.Start = P;
        l.TextHeight = H;
        l.PaintHeight = H;
        l.LineY = ClampY(y);
        l.Width = ClampY(int64_t(IndentMgr.RightFloatPlace(l.LineY)) - IndentMgr.LeftFloatPlace(l.LineY));
        Lines.push_back(l);
        flow += H;
        y += H;
    };

    int p = 0;
    int fh = 0;
    auto finishLine = [&](int NN) {
        const int ly = ClampY(y);
        const int end = p + NN;
        int maxHt = 0, descent = 0;
        bool objectsOnly = !(NN == 1 && text[p] == DocChar::LineBreak);
        for (int i = p; i < end && objectsOnly; ++i)
            objectsOnly = DocChar::IsImage(text[i]) || IsControlCode(text[i]) || text[i] == DocChar::LineBreak;
        if (!objectsOnly && Fonts.Count() > 0)
            for (int fi = look.FontIndexAt(p); fi < Fonts.Count(); ++fi) {
                const TFontObj* run = Fonts.Items(fi);
                if (fi > 0 && run->Pos >= end)
                    break;
                maxHt = std::max(maxHt, run->FontHeight);
                descent = std::max(descent, run->Descent);
            }
        int before = 0, after = 0;
        if (LineHeight > maxHt) {
            const int d = LineHeight - maxHt;
            before = d / 2;
            after = d - before;
        }
        auto alignTopMiddle = [&](TAlignmentType A, int h) {
            if (A == ATop) {
                after = std::max(after, h - maxHt);
            } else if (A == AMiddle) {
                const int half = (h - maxHt) / 2;
                after = std::max(after, half);
                before = std::max(before, h - maxHt - half);
            }
        };
        for (int i = look.ObjectIndexFrom(p); i < Floats.Count() && Floats.Items(i)->Pos < end; ++i) {
            TFloatingObj* obj = Floats.Items(i);
            const int h = ClampY(TotalHeight(*obj));
            obj->DrawY = ly;
            if (obj->Align == ABaseline || obj->Align == ABottom)
                before = std::max(before, h - (maxHt - descent));
            else
                alignTopMiddle(obj->Align, h);
        }
        const auto& ctls = Controls.Items;
        for (int i = look.ControlIndexFrom(p);
             i < static_cast<int>(ctls.size()) && ctls[static_cast<std::size_t>(i)]->Pos < end; ++i) {
            TFormControlObj* ctl = ctls[static_cast<std::size_t>(i)];
            const int h = ctl->Height();
            ctl->DrawY = ly;
            if (ctl->Align == ABaseline)
                before = std::max(before, h - (maxHt - descent));
            else if (ctl->Align == ABottom)
                before = std::max(before, h - maxHt);
            else
                alignTopMiddle(ctl->Align, h);
        }
        LineRec l;
        l.Start = p;
        l.Count = NN;
        l.TextHeight = maxHt;
        l.Descent = descent;
        l.LineY = ly;
        const int leftX = IndentMgr.LeftFloatPlace(ly);
        const int rightX = IndentMgr.RightFloatPlace(ly);
        l.Width = ClampY(int64_t(rightX) - leftX);
        switch (Justify) {
        case html::jCenter:
            l.Indent = ClampY((int64_t(leftX) + rightX - TextWidth(Canvas, p, true, NN)) / 2 - X);
            break;
        case html::jRight: l.Indent = ClampY(int64_t(rightX) - X - TextWidth(Canvas, p, true, NN)); break;
        default: l.Indent = ClampY(int64_t(leftX) - X); break;
        }
        l.SpaceBefore = before;
        l.SpaceAfter = after;
        const int64_t lh = int64_t(maxHt) + before + after;
        flow += lh;
        y += lh;
        l.PaintHeight = ClampY(std::max<int64_t>(lh, fh));
        for (TFloatingObj* f : deferred) {
            int index = 0;
            if (f->Pos >= end || !look.ObjectAt(f->Pos, &index) || placed[static_cast<std::size_t>(index)])
                continue;
            placed[static_cast<std::size_t>(index)] = 1;
            f->DrawY = ly;
            IndentMgr.AddFloat(ClampY(y), *f);
            const int64_t h = TotalHeight(*f);
            l.PaintHeight = ClampY(std::max<int64_t>(l.PaintHeight, h + lh));
            maxBottom = std::max(maxBottom, y + h);
        }
        deferred.clear();
        Lines.push_back(l);
        p = end;
    };

    bool first = true;
    while (true) {
        const int n = last - p + 1;
        if (n <= 0)
            break;
        if (first) {
            first = false;
            const int c = ClearSpace(IndentMgr, ClearKind, ClampY(y));
            if (c > 0)
                emptyLine(p, c);
        }
        deferred.clear();
        int nn = std::max(1, countThatFits(p, n, fh));
        maxBottom = std::max(maxBottom, y + fh);
        if (nn >= n) {
            finishLine(n);
            break;
        }
        int l = p + nn - 1;
        if (text[l] == DocChar::LineBreak || text[l] == ' ') {
            while (nn < n && text[p + nn] == ' ')
                ++nn;
            finishLine(nn);
            continue;
        }
        if (text[l + 1] == DocChar::FormControl || text[l + 1] == DocChar::Image) {
            finishLine(nn);
            continue;
        }
        int b = l;
        while (b > p && !IsBreakPoint(text[b]))
            --b;
        if (b > p) {
            finishLine(b - p + 1);
            continue;
        }
        if ((text[p] == DocChar::FormControl || text[p] == DocChar::Image) && nn != 1) {
            finishLine(1);
            continue;
        }
        // One word longer than the room: it goes whole on a line of its own, below the floats that end
        // further down when there are any. A line break inside it still ends the line.
        l = p + nn - 1;
        while (l < last && text[l] != DocChar::LineBreak && !IsBreakPoint(text[l + 1]))
            ++l;
        while (l < last && text[l + 1] == ' ')
            ++l;
        const int next = IndentMgr.NextChangeY(ClampY(y));
        if (next > y) {
            emptyLine(p, ClampY(int64_t(next) - y));
            continue;
        }
        maxWidth = std::max(maxWidth, TextWidth(Canvas, p, true, l - p + 1));
        finishLine(l - p + 1);
    }
    FlowHeight = ClampY(flow);
    PaintHeight = ClampY(std::max<int64_t>(maxBottom - y0, flow));
    FlowBottom = ClampY(int64_t(y0) + FlowHeight);
    PaintBottom = ClampY(int64_t(y0) + PaintHeight);
    return maxWidth;
}

void TSection::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    MinWidth = 0;
    MaxWidth = 0;
    if (Len() == 0)
        return;
    const TextLookup look{*this};
    int64_t f = 0;
    for (const auto& obj : Floats) {
        Canvas.SizeObject(*obj, 0, look.RunAt(obj->Pos));
        if (PercentSized(*obj))
            continue;
        if (!obj->Floats())
            MinWidth = std::max(MinWidth, obj->ObjWidth);
        else
            f += TotalWidth(*obj);
    }
    const char* text = Chars.data();
    int start = 0;
    for (int i = 0; i <= Len(); ++i)
        if (i == Len() || text[i] == DocChar::LineBreak) {
            MaxWidth = std::max(MaxWidth, TextWidth(Canvas, start, false, i - start));
            start = i + 1;
        }
    MaxWidth = ClampY(MaxWidth + f);
    auto separates = [](char c) { return c == DocChar::Image || c == DocChar::LineBreak || c == ' '; };
    for (int i = 0; i < Len();) {
        while (i < Len() && separates(text[i]))
            ++i;
        int j = i;
        while (j < Len() && !separates(text[j]))
            ++j;
        if (j > i)
            MinWidth = std::max(MinWidth, TextWidth(Canvas, i, false, j - i));
        i = j;
    }
    MinWidth = std::max<int>(MinWidth, ClampY(f));
}

int TPreFormated::Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                         IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    if (Len() == 0) {
        TopY = AnchorTop = PaintTop = Y;
        FirstChar = Curs;
        CharCount = 0;
        Lines.clear();
        FlowHeight = PaintHeight = std::max(0, BaseFont.Size);
        FlowBottom = PaintBottom = ClampY(int64_t(Y) + FlowHeight);
        MaxWidth = 0;
        return FlowHeight;
    }
    const int h = TSection::Layout(Canvas, X, Y, RefX, RefY, AWidth, AHeight, IndentMgr, MaxWidth, Curs);
    int mn = 0;
    WidthRange(Canvas, mn, MaxWidth);
    return h;
}

void TPreFormated::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    MaxWidth = TextWidth(Canvas, 0, false, Len());
    MinWidth = std::min(2000, MaxWidth);
}

// ---------------------------------------------------------------------------------------------
// Moving a laid-out subtree (a table cell measured at y 0 keeps its layout at its real place)

namespace {
int Moved(int V, int Dy) noexcept { return ClampY(int64_t(V) + Dy); }
} // namespace

void TSectionBase::Shift(int Dy, int Dc, int /*RefDy*/)
{
    TopY = Moved(TopY, Dy);
    AnchorTop = Moved(AnchorTop, Dy);
    PaintTop = Moved(PaintTop, Dy);
    FlowBottom = Moved(FlowBottom, Dy);
    PaintBottom = Moved(PaintBottom, Dy);
    FirstChar += Dc;
}

void TSection::Shift(int Dy, int Dc, int RefDy)
{
    TSectionBase::Shift(Dy, Dc, RefDy);
    for (LineRec& l : Lines) {
        l.LineY = Moved(l.LineY, Dy);
        l.PaintY = Moved(l.PaintY, Dy);
    }
    for (const auto& obj : Floats)
        obj->DrawY = Moved(obj->DrawY, Dy);
    for (TFormControlObj* ctl : Controls.Items)
        ctl->DrawY = Moved(ctl->DrawY, Dy);
}

void TCellBasic::Shift(int Dy, int Dc, int RefDy)
{
    TopY = Moved(TopY, Dy);
    FirstChar += Dc;
    for (const auto& item : FItems)
        item->Shift(Dy, Dc, RefDy);
}

void TBlockCell::Shift(int Dy, int Dc, int RefDy)
{
    TCellBasic::Shift(Dy, Dc, RefDy);
    ContentBottom = Moved(ContentBottom, Dy);
    if (MinPaintTop != NoPaintTop)
        MinPaintTop = Moved(MinPaintTop, Dy);
    if (Count() > 0)
        MaxPaintBottom = Moved(MaxPaintBottom, Dy);
}
