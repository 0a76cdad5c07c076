// Layout of the document model: item lists stacked against an indent manager, text sections broken
// into lines between the float edges (floats placed at once or below their line, vertical alignment
// of images and controls, justification), preformatted lines, rules, and the width ranges tables use.
// Text is measured character by character from the canvas's per-font advance table, bounded by the
// room on the line, so breaking a paragraph costs about its length.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "html/DocBlocks.h"
#include "html/DocModel.h"
#include "html/DocObjects.h"
#include "html/LayoutCanvas.h"
#include "platform/core/ScopeGuard.h"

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
    // The section's objects, looked up once.
    const TImageObjList& Floats = S.Floats();
    const std::vector<TFormControlObj*>& Controls = S.Controls();

    // The index of the run that holds Pos (the first run before any run starts).
    int FontIndexAt(int Pos) const
    {
        int lo = 0, hi = S.Fonts.Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (S.Fonts.begin()[mid]->Pos <= Pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        return std::max(0, lo - 1);
    }
    int NextFontPos(int Index) const { return Index + 1 < S.Fonts.Count() ? S.Fonts.begin()[Index + 1]->Pos : INT_MAX; }
    // The first object at or after Pos (its index, Count when none).
    int ObjectIndexFrom(int Pos) const
    {
        int lo = 0, hi = Floats.Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (Floats.Items(mid)->Pos < Pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    int ControlIndexFrom(int Pos) const
    {
        const auto& c = Controls;
        return static_cast<int>(
            std::lower_bound(c.begin(), c.end(), Pos, [](const TFormControlObj* o, int p) { return o->Pos < p; }) -
            c.begin());
    }
    TFloatingObj* ObjectAt(int Pos, int* Index = nullptr) const
    {
        const int i = ObjectIndexFrom(Pos);
        if (Index)
            *Index = i;
        return i < Floats.Count() && Floats.Items(i)->Pos == Pos ? Floats.Items(i) : nullptr;
    }
    TFormControlObj* ControlAt(int Pos) const
    {
        const int i = ControlIndexFrom(Pos);
        const auto& c = Controls;
        return i < static_cast<int>(c.size()) && c[static_cast<std::size_t>(i)]->Pos == Pos
                   ? c[static_cast<std::size_t>(i)]
                   : nullptr;
    }
    int NextObjectPos(int Pos) const
    {
        const int i = ObjectIndexFrom(Pos);
        return i < Floats.Count() ? Floats.Items(i)->Pos : INT_MAX;
    }
    int NextControlPos(int Pos) const
    {
        const int i = ControlIndexFrom(Pos);
        const auto& c = Controls;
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

// The font of the text at Pos: its run's (Index receives the run's index) or, without runs, the
// section's. Asked at every stretch of text that is measured.
inline const TFontInfo& FontOf(const TSection& S, const TextLookup& Look, int Pos, int& Index, int& Overhang)
{
    Index = Look.FontIndexAt(Pos);
    if (S.Fonts.Count() == 0) {
        Overhang = 0;
        return S.BaseFont();
    }
    const TFontObj* run = S.Fonts.begin()[Index];
    Overhang = run->Overhang();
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
    SetFirstChar(Curs);
    MaxWidth = IndentMgr.Width;
    SetTopY(Y);
    return FlowHeight();
}

int THorzLine::Layout(TLayoutCanvas& /*Canvas*/, int X, int Y, int /*RefX*/, int /*RefY*/, int AWidth, int /*AHeight*/,
                      IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    SetTopY(Y);
    SetFirstChar(Curs);
    RuleIndent = std::max(X, IndentMgr.LeftEdge(Y));
    RuleWidth = ClampY(std::min(int64_t(X) + AWidth - RuleIndent, int64_t(IndentMgr.RightEdge(Y)) - RuleIndent));
    MaxWidth = RuleWidth;
    SetFlowHeight(RuleHeight);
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
bool RunOrDrop(TCellBasic& List, std::size_t I, bool Drop, TSectionList* Doc, Fn&& Step)
{
    TSectionBase* const item = List.Items(static_cast<int>(I));
    try {
        Step(*item);
        return true;
    } catch (const EProcessError& e) {
        if (!Drop)
            throw;
        if (Doc) {
            Doc->RecordLayoutMessage(e.Message());
            Doc->RangesChanged();
        }
        List.RemoveItem(item);
        return false;
    }
}

} // namespace

TRangeMeasure::TRangeMeasure(TSectionList& Document) noexcept
    : FDoc(Document), FEpoch(Document.RangeEpoch), FOuterVaries(Document.RangeVaries)
{
    Document.RangeVaries = false;
}

TRangeMeasure::~TRangeMeasure() { FDoc.RangeVaries = FDoc.RangeVaries || FOuterVaries; }

TRangeStamp TRangeMeasure::Stamp() const noexcept { return {FEpoch, FDoc.RangeVaries ? FDoc.LayoutPass : 0}; }

bool TSectionList::KeptRangeGood(const TRangeStamp& Stamp, const TLayoutCanvas& Canvas,
                                 const TLayoutCanvas* KeptOn) noexcept
{
    if (!InLayout || Stamp.Epoch != RangeEpoch)
        return false;
    if (Stamp.Pass == 0)
        return true;
    if (Stamp.Pass != LayoutPass || KeptOn != &Canvas)
        return false;
    RangeVaries = true;
    return true;
}

void TCellBasic::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    // Each block asks for its content's range while it lays out, so without keeping the answer the
    // innermost content of nested blocks would be measured once per enclosing block; kept beyond the
    // pass, a layout again measures nothing that has not changed. Other lists keep nothing: a table keeps
    // its cells' ranges, and a caption's blocks keep theirs.
    TSectionList* const doc = FInBlock ? Document() : nullptr;
    if (!doc) {
        MeasureWidthRange(Canvas, MinWidth, MaxWidth);
        return;
    }
    if (const auto* kept = doc->KeptRangeOf(*this, FKeptSlot);
        kept && doc->KeptRangeGood(kept->Stamp, Canvas, kept->Canvas)) {
        MinWidth = kept->Min;
        MaxWidth = kept->Max;
        return;
    }
    std::optional<TRangeMeasure> measure;
    if (doc->InLayout)
        measure.emplace(*doc);
    MeasureWidthRange(Canvas, MinWidth, MaxWidth);
    if (measure)
        doc->KeepRange({this, measure->Stamp(), &Canvas, MinWidth, MaxWidth}, FKeptSlot);
}

void TCellBasic::MeasureWidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    TSectionList* const doc = Document();
    MinWidth = 0;
    MaxWidth = 0;
    for (int i = 0; i < Count();) {
        int mn = 0, mx = 0;
        if (doc)
            ++doc->WidthRangeWork;
        if (!RunOrDrop(*this, static_cast<std::size_t>(i), DropFailingItems, doc,
                       [&](TSectionBase& item) { item.WidthRange(Canvas, mn, mx); }))
            continue;
        MinWidth = std::max(MinWidth, mn);
        MaxWidth = std::max(MaxWidth, mx);
        ++i;
    }
}

void TSectionList::KeepRange(const TKeptRange& Range, uint32_t& Slot)
{
    if (FKeptEpoch != RangeEpoch) {
        FKeptCount = 0;
        FKeptEpoch = RangeEpoch;
    }
    if (KeptRangeOf(*Range.Cell, Slot)) {
        KeptAt(Slot - 1) = Range;
    } else if (FKeptCount < UINT32_MAX) {
        if (FKeptCount == FKeptBlocks.size() * KeptBlock)
            FKeptBlocks.push_back(std::make_unique<TKeptRange[]>(KeptBlock));
        KeptAt(FKeptCount++) = Range;
        Slot = static_cast<uint32_t>(FKeptCount);
    }
}

int TCell::StackItems(TLayoutCanvas& Canvas, IndentManager& IndentMgr, int Y, int AWidth, int AHeight, int& MaxWidth,
                      int& Curs)
{
    MaxWidth = 0;
    int64_t h = 0;
    for (int i = 0; i < Count();) {
        int w = 0;
        const int curs = Curs;
        int ih = 0;
        if (!RunOrDrop(*this, static_cast<std::size_t>(i), DropFailingItems, OwnerList(), [&](TSectionBase& item) {
                ih = item.Layout(Canvas, 0, ClampY(Y + h), 1000, 1000, AWidth, AHeight, IndentMgr, w, Curs);
            })) {
            Curs = curs;
            ForgetWidthRange();
            continue;
        }
        h += ih;
        MaxWidth = std::max(MaxWidth, w);
        ++i;
    }
    return ClampY(h);
}

int TCell::Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    // A table's cell lays out on a manager the document lends and gives it back: what the paint needs of
    // the records (the float edge at a table's top, a float's place) its items keep, so a cell keeps none.
    const bool lends = OwnerList() && OwnerList() != this;
    std::unique_ptr<IndentManager> lent;
    if (lends)
        lent = OwnerList()->LendIndent();
    IndentManager& mgr = lent ? *lent : OwnIndent();
    if (OwnerList())
        ++OwnerList()->CellLayoutWork;
    mgr.Clear();
    mgr.Reset(0, AWidth);
    mgr.Width = AWidth;
    const void* saved = mgr.CurrentID;
    mgr.CurrentID = this;
    mgr.OpenCellEdges(AWidth, Y);
    const int h = StackItems(Canvas, mgr, Y, AWidth, AHeight, MaxWidth, Curs);
    mgr.CloseCellEdges(ClampY(int64_t(h) + Y));
    mgr.CurrentID = saved;
    const int r = std::max<int>(h, ClampY(int64_t(mgr.FloatsBottom()) - Y));
    if (lent)
        OwnerList()->ReturnIndent(std::move(lent));
    return r;
}

int TSectionList::Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    // A new pass. Ranges kept by the passes before hold as long as the canvas measures the document's
    // fonts as it did then.
    if (++LayoutPass == 0)
        LayoutPass = 1;
    RangeVaries = false;
    if (const uint64_t digest = FFonts.AdvancesDigest(Canvas); digest != FMetricsDigest) {
        FMetricsDigest = digest;
        RangesChanged();
    }
    // No table lends its line slots to a layout of the whole document.
    const auto pass = OnScopeExit([this, saved = InLayout, slots = std::exchange(LineSlots, nullptr)] {
        InLayout = saved;
        LineSlots = slots;
    });
    InLayout = true;
    LaidWidth = AWidth;
    const int first = Curs;
    const int h = TCell::Layout(Canvas, Y, AWidth, AHeight, MaxWidth, Curs);
    CharCount = Curs - first;
    return h;
}

TContentExtent TBlockCell::LayoutContent(TLayoutCanvas& Canvas, IndentManager& IndentMgr, int X, int Y, int RefX,
                                         int RefY, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    MaxWidth = 0;
    TContentExtent r;
    TSectionList* const doc = Block().OwnerList;
    int64_t h = 0;
    for (int i = 0; i < Count();) {
        TSectionBase* item = FItems[static_cast<std::size_t>(i)].Item;
        int w = 0;
        const int curs = Curs;
        int ih = 0;
        if (!RunOrDrop(*this, static_cast<std::size_t>(i), DropFailingItems, doc, [&](TSectionBase& it) {
                ih = it.Layout(Canvas, X, ClampY(Y + h), RefX, RefY, AWidth, AHeight, IndentMgr, w, Curs);
            })) {
            Curs = curs;
            ForgetWidthRange();
            continue;
        }
        h += ih;
        MaxWidth = std::max(MaxWidth, w);
        const auto* b = dynamic_cast<const TBlock*>(item);
        if (!b || !b->IsAbsolute())
            r.Bottom = std::max(r.Bottom, item->FlowBottomY());
        r.PaintBottom = std::max(r.PaintBottom, item->PaintBottomY());
        ++i;
    }
    return r;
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

namespace {

// A stretch of a section's characters: an image or a form control alone (one character), or text in
// one font up to the next font change, image or control.
struct TStretch {
    int Start = 0, End = 0;
    TFloatingObj* Image = nullptr;
    TFormControlObj* Control = nullptr;
    const TFontInfo* Font = nullptr; // text: its font and overhang
    int Overhang = 0;
};

// Walks the characters from Start to End of S a stretch at a time while Fn(const TStretch&) says so.
template <class Fn>
void WalkStretches(const TSection& S, const TextLookup& Look, int Start, int End, Fn&& F)
{
    for (int q = Start; q < End;) {
        TStretch s;
        s.Start = q;
        const char c = S.Chars[static_cast<std::size_t>(q)];
        if (DocChar::IsImage(c))
            s.Image = Look.ObjectAt(q);
        if (!s.Image && IsControlCode(c))
            s.Control = Look.ControlAt(q);
        if (s.Image || s.Control) {
            s.End = q + 1;
        } else {
            int fontIndex = 0;
            s.Font = &FontOf(S, Look, q, fontIndex, s.Overhang);
            s.End = Look.StretchEnd(q, End, fontIndex);
        }
        if (!F(std::as_const(s)))
            return;
        q = s.End;
    }
}

// The room an image or a control takes on its line (a floating image takes none there).
int64_t RoomOnLine(const TStretch& S)
{
    if (S.Image)
        return S.Image->Floats() ? 0 : TotalWidth(*S.Image);
    return TotalWidth(*S.Control);
}

// How many of Chars characters from Start fit into Room when Used of it is taken: images and controls
// whole, text as far as it goes. Nothing is placed.
int CountThatFits(const TSection& S, const TextLookup& Look, TLayoutCanvas& Canvas, int Start, int Chars, int64_t Used,
                  int64_t Room)
{
    int count = 0;
    WalkStretches(S, Look, Start, Start + Chars, [&](const TStretch& s) {
        if (!s.Font) {
            Used += RoomOnLine(s);
            if (Used > Room)
                return false;
            ++count;
            return true;
        }
        const int chars = s.End - s.Start;
        int64_t width = 0;
        const int fitting = FitChars(S.Chars.data() + s.Start, chars, Room - Used + s.Overhang,
                                     Canvas.Advances(*s.Font), width, Canvas.MeasuredChars);
        count += fitting;
        if (fitting < chars)
            return false;
        Used += width - s.Overhang;
        return true;
    });
    return count;
}

} // namespace

int TSection::TextWidth(TLayoutCanvas& Canvas, int Start, bool StripTrailing, int Count) const
{
    Start = std::clamp(Start, 0, Len());
    Count = std::clamp(Count, 0, Len() - Start);
    if (StripTrailing)
        while (Count > 1 && (Chars[static_cast<std::size_t>(Start + Count - 1)] == ' ' ||
                             Chars[static_cast<std::size_t>(Start + Count - 1)] == DocChar::LineBreak))
            --Count;
    int64_t w = 0;
    WalkStretches(*this, TextLookup{*this}, Start, Start + Count, [&](const TStretch& s) {
        if (!s.Font) {
            w += RoomOnLine(s);
            return true;
        }
        const auto& advances = Canvas.Advances(*s.Font);
        int64_t sw = 0;
        for (int i = s.Start; i < s.End; ++i)
            sw += advances[static_cast<unsigned char>(Chars[static_cast<std::size_t>(i)])];
        Canvas.MeasuredChars += s.End - s.Start;
        w += sw - s.Overhang;
        return true;
    });
    return ClampY(w);
}

int TSection::FindCountThatFits(TLayoutCanvas& Canvas, int Width, int Count, int Start) const
{
    Start = std::clamp(Start, 0, Len());
    Count = std::clamp(Count, 0, Len() - Start);
    return CountThatFits(*this, TextLookup{*this}, Canvas, Start, Count, 0, Width);
}

int TSection::Layout(TLayoutCanvas& Canvas, int X, int Y, int /*RefX*/, int /*RefY*/, int AWidth, int /*AHeight*/,
                     IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    // The place is kept with the lines, set once they are made: the one line of a cell then takes its
    // table's slot rather than a block.
    const int first = Curs;
    Lines.clear();
    if (Len() == 0) {
        const int h = ClearSpace(IndentMgr, ClearKind, Y);
        PlaceToSet() = {Y, first, h};
        MaxWidth = 0;
        return h;
    }
    const TextLookup look{*this};
    const int avail = ClampY(std::min<int64_t>(int64_t(IndentMgr.RightEdge(Y)) - IndentMgr.LeftEdge(Y), AWidth));
    MaxWidth = avail;
    for (const auto& obj : Floats()) {
        Canvas.SizeObject(*obj, avail, look.RunAt(obj->Pos));
        MaxWidth = std::max(MaxWidth, obj->ObjWidth);
    }
    for (const TFormControlObj* ctl : Controls())
        MaxWidth = std::max(MaxWidth, ctl->Width());
    int flow = 0;
    MaxWidth = LayoutText(Canvas, X, Y, IndentMgr, MaxWidth, flow);
    PlaceToSet() = {Y, first, flow};
    Curs = first + Len();
    if (OwnerList && OwnerList->FirstBaseline && *OwnerList->FirstBaseline == 0 && !Lines.empty()) {
        const LineRec& l = Lines.front();
        *OwnerList->FirstBaseline = ClampY(int64_t(Y) + l.TextHeight - l.Descent + l.SpaceBefore);
    }
    return flow;
}

// Breaks a section's text into lines from a y down. A line takes shape in steps: the floats that start
// it are placed at once (they narrow the line), the characters that fit are counted (placing nothing),
// the line ends at a break point, and the line's height, indent and the floats met inside it (placed
// below it) finish it.
class TSection::TLineBuilder {
public:
    TLineBuilder(TSection& S, TLayoutCanvas& Canvas, int X, int Y, IndentManager& IndentMgr)
        : S(S),
          Canvas(Canvas),
          Mgr(IndentMgr),
          Look{S},
          Text(S.Chars.data()),
          X(X),
          TopY(Y),
          Y(Y),
          Placed(static_cast<std::size_t>(S.Floats().Count()), 0)
    {}

    // Lays every line out; MaxWidth grows to a word wider than the room. Keeps the section's paint
    // height; FlowHeight receives the height of the lines.
    int Run(int MaxWidth, int& FlowHeight);

private:
    struct TLeadingFloats {
        int Count = 0;     // characters
        int64_t Width = 0; // the room they take on the line
        bool Full = false; // the last one placed does not fit beside the others
    };
    TLeadingFloats PlaceLeadingFloats(int Start, int Chars, int Room);
    int FitOnLine(int Start, int Chars);
    int LineLength(int Fitting, int Chars, int& MaxWidth);
    void AddEmptyLine(int Height);
    void FinishLine(int Length);
    void TextHeight(int End, int& Height, int& Descent) const;
    void SpaceForObjects(int End, int LineY, int Height, int Descent, int& Before, int& After);
    int Indent(int Length, int LeftX, int RightX) const;
    void PlaceFloatsBelow(int End, int LineY, int64_t LineHeight, LineRec& Line);
    bool IsObject(int Pos) const { return Text[Pos] == DocChar::FormControl || Text[Pos] == DocChar::Image; }
    bool IsFloat(int Pos) const
    {
        const TFloatingObj* obj = DocChar::IsImage(Text[Pos]) ? Look.ObjectAt(Pos) : nullptr;
        return obj && obj->Floats();
    }

    TSection& S;
    TLayoutCanvas& Canvas;
    IndentManager& Mgr;
    const TextLookup Look;
    const char* const Text;
    const int X, TopY;
    int64_t Y;                // the top of the next line
    int64_t Flow = 0;         // the height of the lines so far
    int64_t FloatsBottom = 0; // the lowest float bottom so far
    int LineStart = 0;
    int TallestLeadingFloat = 0; // of the line being made
    // Floats placed in this layout: a line tried again lower must not place them twice.
    std::vector<char> Placed;
};

// The floats that start the line at Start take their room at its side at once (a float that is
// placed already takes none).
TSection::TLineBuilder::TLeadingFloats TSection::TLineBuilder::PlaceLeadingFloats(int Start, int Chars, int Room)
{
    TLeadingFloats r;
    TallestLeadingFloat = 0;
    for (int q = Start; r.Count < Chars; ++q) {
        int index = 0;
        TFloatingObj* obj = DocChar::IsImage(Text[q]) ? Look.ObjectAt(q, &index) : nullptr;
        if (!obj || !obj->Floats())
            break;
        if (!Placed[static_cast<std::size_t>(index)]) {
            obj->DrawY = ClampY(Y);
            Mgr.AddFloat(ClampY(Y), *obj);
            Placed[static_cast<std::size_t>(index)] = 1;
            r.Width += TotalWidth(*obj);
            TallestLeadingFloat = ClampY(std::max<int64_t>(TallestLeadingFloat, TotalHeight(*obj)));
        }
        if (r.Width > Room) {
            r.Full = true;
            break;
        }
        ++r.Count;
    }
    return r;
}

// How many of Chars characters from Start go on the line at Y: the leading floats, what fits beside
// them, and no further than a line break.
int TSection::TLineBuilder::FitOnLine(int Start, int Chars)
{
    const int room = S.LineLimit(Mgr, ClampY(Y));
    const TLeadingFloats floats = PlaceLeadingFloats(Start, Chars, room);
    int fitting = floats.Count;
    if (!floats.Full && fitting < Chars)
        fitting += CountThatFits(S, Look, Canvas, Start + fitting, Chars - fitting, floats.Width, room);
    const int reach = std::min(fitting, Chars - 1);
    if (const void* br = std::memchr(Text + Start, DocChar::LineBreak, static_cast<std::size_t>(reach) + 1))
        return static_cast<int>(static_cast<const char*>(br) - (Text + Start)) + 1;
    return fitting;
}

// Where the line that Fitting characters fill ends, as a length from the line start: at a blank or a
// break, before an object, after the last break point, or after an object alone. A word longer than
// the room goes whole on a line of its own (MaxWidth takes its width), below the floats that end
// further down when there are any: then the result is 0 and an empty line takes the room down to there.
int TSection::TLineBuilder::LineLength(int Fitting, int Chars, int& MaxWidth)
{
    const int p = LineStart;
    const int last = S.Len() - 1;
    int lastFitting = p + Fitting - 1;
    if (Text[lastFitting] == DocChar::LineBreak || Text[lastFitting] == ' ') {
        while (Fitting < Chars && Text[p + Fitting] == ' ')
            ++Fitting;
        return Fitting;
    }
    if (IsObject(lastFitting + 1))
        return Fitting;
    int breakAt = lastFitting;
    while (breakAt > p && !IsBreakPoint(Text[breakAt]))
        --breakAt;
    if (breakAt > p)
        return breakAt - p + 1;
    if (IsObject(p) && Fitting != 1)
        return 1;
    // A line break inside the word still ends the line.
    int wordEnd = lastFitting;
    while (wordEnd < last && Text[wordEnd] != DocChar::LineBreak && !IsBreakPoint(Text[wordEnd + 1]))
        ++wordEnd;
    while (wordEnd < last && Text[wordEnd + 1] == ' ')
        ++wordEnd;
    const int next = Mgr.NextChangeY(ClampY(Y));
    if (next > Y) {
        // A float that starts the line took its room at this line's top, where the paint draws it: it
        // keeps this line, alone, and what follows goes below.
        if (IsFloat(p))
            FinishLine(1);
        if (next > Y)
            AddEmptyLine(ClampY(int64_t(next) - Y));
        return 0;
    }
    MaxWidth = std::max(MaxWidth, S.TextWidth(Canvas, p, true, wordEnd - p + 1));
    return wordEnd - p + 1;
}

void TSection::TLineBuilder::AddEmptyLine(int Height)
{
    LineRec l;
    l.Start = LineStart;
    l.TextHeight = Height;
    l.PaintHeight = Height;
    const int lineY = ClampY(Y);
    l.Width = ClampY(int64_t(Mgr.RightFloatPlace(lineY)) - Mgr.LeftFloatPlace(lineY));
    S.AddLine(l, false);
    Flow += Height;
    Y += Height;
}

// The text height and descent of the line from LineStart to End: the tallest font run in it. A line
// of images and controls only has none; a line holding one break is as high as its text.
void TSection::TLineBuilder::TextHeight(int End, int& Height, int& Descent) const
{
    Height = Descent = 0;
    bool objectsOnly = !(End - LineStart == 1 && Text[LineStart] == DocChar::LineBreak);
    for (int i = LineStart; i < End && objectsOnly; ++i)
        objectsOnly = DocChar::IsImage(Text[i]) || IsControlCode(Text[i]) || Text[i] == DocChar::LineBreak;
    if (objectsOnly || S.Fonts.Count() == 0)
        return;
    for (int fi = Look.FontIndexAt(LineStart); fi < S.Fonts.Count(); ++fi) {
        const TFontObj* run = S.Fonts.Items(fi);
        if (fi > 0 && run->Pos >= End)
            break;
        Height = std::max(Height, run->FontHeight());
        Descent = std::max(Descent, run->Descent());
    }
}

// The space above and below the text (Before, After) that the line height and the images and
// controls of the line by their alignment need; puts them at LineY.
void TSection::TLineBuilder::SpaceForObjects(int End, int LineY, int Height, int Descent, int& Before, int& After)
{
    Before = After = 0;
    if (S.LineHeight > Height) {
        const int d = S.LineHeight - Height;
        Before = d / 2;
        After = d - Before;
    }
    auto alignTopMiddle = [&](TAlignmentType A, int h) {
        if (A == ATop) {
            After = std::max(After, h - Height);
        } else if (A == AMiddle) {
            const int half = (h - Height) / 2;
            After = std::max(After, half);
            Before = std::max(Before, h - Height - half);
        }
    };
    for (int i = Look.ObjectIndexFrom(LineStart); i < Look.Floats.Count() && Look.Floats.Items(i)->Pos < End; ++i) {
        TFloatingObj* obj = Look.Floats.Items(i);
        const int h = ClampY(TotalHeight(*obj));
        obj->DrawY = LineY;
        if (obj->Align == ABaseline || obj->Align == ABottom)
            Before = std::max(Before, h - (Height - Descent));
        else
            alignTopMiddle(obj->Align, h);
    }
    const auto& controls = Look.Controls;
    for (int i = Look.ControlIndexFrom(LineStart);
         i < static_cast<int>(controls.size()) && controls[static_cast<std::size_t>(i)]->Pos < End; ++i) {
        TFormControlObj* ctl = controls[static_cast<std::size_t>(i)];
        const int h = ctl->Height();
        ctl->DrawY = LineY;
        if (ctl->Align == ABaseline)
            Before = std::max(Before, h - (Height - Descent));
        else if (ctl->Align == ABottom)
            Before = std::max(Before, h - Height);
        else
            alignTopMiddle(ctl->Align, h);
    }
}

// The x of the line start relative to the section's x, by the justification between the float edges.
int TSection::TLineBuilder::Indent(int Length, int LeftX, int RightX) const
{
    switch (S.Justify) {
    case TLineJustification::jCenter:
        return ClampY((int64_t(LeftX) + RightX - S.TextWidth(Canvas, LineStart, true, Length)) / 2 - X);
    case TLineJustification::jRight: return ClampY(int64_t(RightX) - X - S.TextWidth(Canvas, LineStart, true, Length));
    default: return ClampY(int64_t(LeftX) - X);
    }
}

// The floats met inside the line and not placed yet hang below it, LineHeight down from LineY.
void TSection::TLineBuilder::PlaceFloatsBelow(int End, int LineY, int64_t LineHeight, LineRec& Line)
{
    for (int i = Look.ObjectIndexFrom(LineStart); i < Look.Floats.Count() && Look.Floats.Items(i)->Pos < End; ++i) {
        TFloatingObj* f = Look.Floats.Items(i);
        if (!f->Floats() || Placed[static_cast<std::size_t>(i)])
            continue;
        Placed[static_cast<std::size_t>(i)] = 1;
        f->DrawY = LineY;
        Mgr.AddFloat(ClampY(Y), *f);
        const int64_t h = TotalHeight(*f);
        Line.PaintHeight = ClampY(std::max<int64_t>(Line.PaintHeight, h + LineHeight));
        FloatsBottom = std::max(FloatsBottom, Y + h);
    }
}

void TSection::TLineBuilder::FinishLine(int Length)
{
    const int lineY = ClampY(Y);
    const int end = LineStart + Length;
    LineRec l;
    l.Start = LineStart;
    l.Count = Length;
    TextHeight(end, l.TextHeight, l.Descent);
    SpaceForObjects(end, lineY, l.TextHeight, l.Descent, l.SpaceBefore, l.SpaceAfter);
    const int leftX = Mgr.LeftFloatPlace(lineY);
    const int rightX = Mgr.RightFloatPlace(lineY);
    l.Width = ClampY(int64_t(rightX) - leftX);
    l.Indent = Indent(Length, leftX, rightX);
    const int64_t lineHeight = int64_t(l.TextHeight) + l.SpaceBefore + l.SpaceAfter;
    Flow += lineHeight;
    Y += lineHeight;
    l.PaintHeight = ClampY(std::max<int64_t>(lineHeight, TallestLeadingFloat));
    PlaceFloatsBelow(end, lineY, lineHeight, l);
    S.AddLine(l, end >= S.Len());
    LineStart = end;
}

int TSection::TLineBuilder::Run(int MaxWidth, int& FlowHeight)
{
    const int last = S.Len() - 1;
    for (bool first = true;; first = false) {
        const int left = last - LineStart + 1;
        if (left <= 0)
            break;
        if (first)
            if (const int room = ClearSpace(Mgr, S.ClearKind, ClampY(Y)); room > 0)
                AddEmptyLine(room);
        const int fitting = std::max(1, FitOnLine(LineStart, left));
        FloatsBottom = std::max(FloatsBottom, Y + TallestLeadingFloat);
        if (fitting >= left) {
            FinishLine(left);
            break;
        }
        if (const int length = LineLength(fitting, left, MaxWidth); length > 0)
            FinishLine(length);
    }
    FlowHeight = ClampY(Flow);
    if (TSectionObjects* o = S.Fonts.Objects())
        o->PaintHeight = ClampY(std::max<int64_t>(FloatsBottom - TopY, Flow));
    return MaxWidth;
}

void TSection::AddLine(const LineRec& Line, bool Last)
{
    if (Last && Lines.capacity() == 0 && OwnerList && OwnerList->LineSlots)
        Lines.UseSlot(OwnerList->LineSlots->Take(), Line);
    else
        Lines.push_back(Line);
}

struct TLineSlots::TArray {
    TArray* Next;
    uint32_t Count, Used;
    TSlot* Slots() noexcept { return reinterpret_cast<TSlot*>(this + 1); }
    static std::size_t Bytes(std::size_t Count) noexcept { return sizeof(TArray) + Count * sizeof(TSlot); }
};

void TLineSlots::TFree::operator()(TArray* A) const noexcept
{
    while (A) {
        TArray* const next = A->Next;
        DeleteArrayBlock(A, TArray::Bytes(A->Count));
        A = next;
    }
}

TLineSlots::TSlot& TLineSlots::Take()
{
    if (!FArrays || FArrays->Used == FArrays->Count) {
        static_assert(sizeof(TArray) % alignof(TSlot) == 0, "the slots follow the array's head");
        void* const p = NewArrayBlock(TArray::Bytes(FExpect));
        FArrays.reset(new (p) TArray{FArrays.release(), FExpect, 0});
    }
    return FArrays->Slots()[FArrays->Used++];
}

std::size_t TLineSlots::Count() const noexcept
{
    std::size_t n = 0;
    for (const TArray* a = FArrays.get(); a; a = a->Next)
        n += a->Count;
    return n;
}

int TSection::LayoutText(TLayoutCanvas& Canvas, int X, int Y, IndentManager& IndentMgr, int& MaxWidth, int& FlowHeight)
{
    return TLineBuilder(*this, Canvas, X, Y, IndentMgr).Run(MaxWidth, FlowHeight);
}

void TSection::MarkRangeVaries() const noexcept
{
    // Pictures arrive, panels and form controls take their windows' sizes: nothing tells the document.
    if (OwnerList && (Floats().Count() > 0 || HasControls()))
        OwnerList->RangeVaries = true;
}

void TSection::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    MinWidth = 0;
    MaxWidth = 0;
    if (Len() == 0)
        return;
    MarkRangeVaries();
    const TextLookup look{*this};
    int64_t f = 0;
    for (const auto& obj : Floats()) {
        Canvas.SizeObject(*obj, 0, look.RunAt(obj->Pos));
        if (PercentSized(*obj))
            continue;
        if (!obj->Floats())
            MinWidth = std::max(MinWidth, obj->ObjWidth);
        else
            f += TotalWidth(*obj);
    }
    // One walk over the text gives both: the widest line (between line breaks) and the widest word
    // (between blanks, line breaks and images that may break the line), measured as TextWidth measures
    // them, each piece of a stretch within a line or word less its font's overhang.
    const char* text = Chars.data();
    int64_t line = 0, word = 0;
    int widestLine = 0, widestWord = 0;
    const auto endWord = [&] {
        widestWord = std::max(widestWord, ClampY(word));
        word = 0;
    };
    WalkStretches(*this, look, 0, Len(), [&](const TStretch& s) {
        if (!s.Font) {
            const int64_t room = RoomOnLine(s);
            line += room;
            if (text[s.Start] == DocChar::Image)
                endWord();
            else
                word += room;
            return true;
        }
        const TLayoutCanvas::TAdvances& advances = Canvas.Advances(*s.Font);
        int64_t linePiece = 0, wordPiece = 0;
        bool inLine = false, inWord = false;
        for (int i = s.Start; i < s.End; ++i) {
            const char c = text[i];
            if (c == DocChar::LineBreak) {
                if (inLine)
                    line += linePiece - s.Overhang;
                widestLine = std::max(widestLine, ClampY(line));
                line = linePiece = 0;
                inLine = false;
            } else {
                const int a = advances[static_cast<unsigned char>(c)];
                linePiece += a;
                inLine = true;
                if (c != ' ' && c != DocChar::Image) {
                    wordPiece += a;
                    inWord = true;
                    continue;
                }
            }
            if (inWord)
                word += wordPiece - s.Overhang;
            endWord();
            wordPiece = 0;
            inWord = false;
        }
        if (inLine)
            line += linePiece - s.Overhang;
        if (inWord)
            word += wordPiece - s.Overhang;
        Canvas.MeasuredChars += s.End - s.Start;
        return true;
    });
    widestLine = std::max(widestLine, ClampY(line));
    endWord();
    MaxWidth = ClampY(int64_t(widestLine) + f);
    MinWidth = std::max(MinWidth, widestWord);
    MinWidth = std::max<int>(MinWidth, ClampY(f));
}

int TPreFormated::Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                         IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    if (Len() == 0) {
        Lines.clear();
        const int h = std::max(0, BaseFont().Size);
        PlaceToSet() = {Y, Curs, h};
        MaxWidth = 0;
        return h;
    }
    const int h = TSection::Layout(Canvas, X, Y, RefX, RefY, AWidth, AHeight, IndentMgr, MaxWidth, Curs);
    int mn = 0;
    WidthRange(Canvas, mn, MaxWidth);
    return h;
}

void TPreFormated::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    MarkRangeVaries();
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
    TItemPlace& p = PlaceToSet();
    p.Top = Moved(p.Top, Dy);
    p.FirstChar += Dc;
}

void TSection::Shift(int Dy, int Dc, int RefDy)
{
    TSectionBase::Shift(Dy, Dc, RefDy); // the lines follow the top
    for (const auto& obj : Floats())
        obj->DrawY = Moved(obj->DrawY, Dy);
    for (TFormControlObj* ctl : Controls())
        ctl->DrawY = Moved(ctl->DrawY, Dy);
}

void TCellBasic::Shift(int Dy, int Dc, int RefDy)
{
    for (const auto& item : FItems)
        item->Shift(Dy, Dc, RefDy);
}
