// Tables: creation from attributes and styles, the grid of spans, column widths in both variants,
// the width distributions, row heights and vertical alignment, captions.
#include "html/DocTables.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <numeric>
#include <utility>

#include "html/HtmlParse.h"
#include "html/LayoutCanvas.h"
#include "platform/core/ScopeGuard.h"

namespace {

// Thrown by GridRow whenever a row, once its column spans and the columns covered from above are
// laid out, would reach more than MaxTableColumns entries.
const char* const TooManyColumns = "Table has too many Columns";

// True when a '%' appears anywhere in the attribute's text. For "50%" the number itself is still
// read from Value, so the cell constructor stores it as 500 tenths of a percent.
bool HasPercent(const TAttribute& A) { return A.Text.find('%') != std::string::npos; }

// A cell with its grid place.
struct TPlaced {
    // The cell is not owned here; Row and Col are its indices in the grid after GridRow has laid
    // out the row.
    TCellObj* Cell;
    int Row, Col;
};

// Reports the first baseline of the document only where the table says so: cells do not.
class TNoBaseline {
public:
    // Saves the document's first-baseline pointer and sets it to nil, so that cells laid out
    // inside the table cannot claim the first baseline. A nil Doc makes both the constructor and
    // the destructor do nothing.
    explicit TNoBaseline(TSectionList* Doc) noexcept : FDoc(Doc), FSaved(Doc ? Doc->FirstBaseline : nullptr)
    {
        if (FDoc)
            FDoc->FirstBaseline = nullptr;
    }
    // Puts back the saved pointer when layout leaves, including when it leaves through an
    // exception.
    ~TNoBaseline()
    {
        if (FDoc)
            FDoc->FirstBaseline = FSaved;
    }
    // Copying is deleted so the pointer is put back exactly once.
    TNoBaseline(const TNoBaseline&) = delete;
    TNoBaseline& operator=(const TNoBaseline&) = delete;
    // Layout uses this pointer after the table is placed, to write the table's flow bottom when no
    // baseline has been set yet.
    int* Saved() const noexcept { return FSaved; }

private:
    TSectionList* FDoc;
    int* FSaved;
};

// Visits the cells Take accepts in the order of a span, stably: cells of span 1, the usual case, in
// grid order straight from the rows; then the others, which are few in real tables, sorted by span.
// No list of every cell is made: a long table would take fresh memory for it at every layout. Each
// row goes through BeforeRow before its cells are looked at.
template <class Rows, class RowFn, class TakeCell, class SpanOf, class Fn>
void VisitBySpan(const Rows& TheRows, RowFn&& BeforeRow, TakeCell&& Take, SpanOf&& Span, Fn&& Visit)
{
    // Collects only the cells whose span is above 1, so the common case of span 1 costs nothing
    // extra.
    std::vector<TPlaced> longer;
    for (int ri = 0; ri < static_cast<int>(TheRows.size()); ++ri) {
        auto& row = *TheRows[static_cast<std::size_t>(ri)];
        // BeforeRow runs first because MeasureColumns builds the grid row here, and the row's
        // cells may be replaced while that happens.
        BeforeRow(row, ri);
        // Count() is read again on each turn because BeforeRow may have rebuilt the row's Cells.
        for (int ci = 0; ci < row.Count(); ++ci)
            if (TCellObj* c = row.Cells[static_cast<std::size_t>(ci)].get(); c && Take(*c)) {
                // Cells of span 0 or 1 are visited at once in grid order. Placeholders, which have
                // span 0, are filtered out earlier by the Take callback that MeasureColumns
                // passes.
                if (Span(*c) <= 1)
                    Visit(TPlaced{c, ri, ci});
                else
                    longer.push_back({c, ri, ci});
            }
    }
    // A stable sort keeps grid order among equal spans. For example, spans 3, 2 and 2 are visited
    // as the two 2s in their grid order, then the 3.
    std::stable_sort(longer.begin(), longer.end(),
                     [&](const TPlaced& a, const TPlaced& b) { return Span(*a.Cell) < Span(*b.Cell); });
    for (const TPlaced& p : longer)
        Visit(p);
}

// Adds N entries starting at From in 64 bits, then clamps the total through ClampY. N of 0 gives
// 0. The caller must keep From+N within V.
int Sum(const std::vector<int>& V, int From, int N)
{
    int64_t s = 0;
    for (int i = From; i < From + N; ++i)
        s += V[static_cast<std::size_t>(i)];
    return ClampY(s);
}

// A cell spanning rows, measured where its first row starts.
struct TSpanning {
    // Row is where the span starts. Height is the cell's measured height, spacing included. Y is
    // the row's top at measuring time, which is where LayOutSpannedRows places the cell when
    // nothing moved.
    int Row, Span, Height, Y;
    TCellObj* Cell;
};

// Spans in rising order, the rows of one span from the top: the tallest cell of a span that starts in a
// row takes from the rows it spans what they lack, shared out evenly. True when a row grew.
bool ShareSpans(std::vector<TSpanning>& Spanning, std::vector<int>& Heights)
{
    // Narrower spans go first, so a wider span sees rows that narrower ones have already grown.
    // Because LayOutSpannedRows pushes entries row by row, the stable sort keeps the entries with
    // the same row and span next to each other.
    std::stable_sort(Spanning.begin(), Spanning.end(),
                     [](const TSpanning& A, const TSpanning& B) { return A.Span < B.Span; });
    bool grew = false;
    for (std::size_t i = 0; i < Spanning.size();) {
        const int r0 = Spanning[i].Row, span = Spanning[i].Span;
        int tallest = 0;
        // Consumes every entry with the same start row and span, and keeps only the tallest of
        // them.
        for (; i < Spanning.size() && Spanning[i].Row == r0 && Spanning[i].Span == span; ++i)
            tallest = std::max(tallest, Spanning[i].Height);
        const int have = Sum(Heights, r0, span);
        if (tallest <= have)
            continue;
        // For example, more 25 over a span of 3 adds 8 to each row and the remainder of 1 to the
        // last row, giving 8, 8 and 9.
        const int more = tallest - have;
        for (int k = 0; k < span; ++k)
            Heights[static_cast<std::size_t>(r0 + k)] += more / span;
        Heights[static_cast<std::size_t>(r0 + span - 1)] += more % span;
        grew = true;
    }
    return grew;
}

} // namespace

// Returns A*B/C rounded half away from zero. The product is taken in 64 bits and the result is
// clamped to int. C of 0 returns A unchanged. For example, 7*3/2 gives 11 and -7*3/2 gives -11.
int TableMulDiv(int A, int B, int C) noexcept
{
    if (C == 0)
        return A;
    const long long p = static_cast<long long>(A) * B;
    long long q = p / C;
    const long long r = p % C;
    // Rounds away from zero when the remainder is at least half of |C|. For example, p=21 and C=2
    // give q=10 and r=1; since 2 >= 2, q becomes 11.
    if (2 * (r < 0 ? -r : r) >= (C < 0 ? -static_cast<long long>(C) : C))
        q += ((p < 0) != (C < 0)) ? -1 : 1;
    return static_cast<int>(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

// ---------------------------------------------------------------------------------------------
// Cells and rows

TCellObj::TCellObj(TSectionList* Document, int AVAlign, const TAttributeList* Attributes, const TProperties* Props)
    : Cell(Document)
{
    // The vertical alignment comes from the caller and the row span starts at 1. Attributes may
    // raise the spans below.
    SetVAlign(AVAlign);
    SetRowSpan(1);
    // Attribute and style sizes collect here and are handed to the cell once, through
    // SetGivenSizes.
    TCellSizes given;
    std::string image;
    if (Attributes)
        for (const auto& a : *Attributes) {
            switch (a->Which) {
            case Symb::WidthAttr:
                // A percentage is taken only from 1 to 100 and is stored in tenths, so 50% becomes
                // 500. Other values are ignored. A pixel width is capped at MaxObjectSize.
                if (HasPercent(*a)) {
                    if (a->Value >= 1 && a->Value <= 100) {
                        given.SpecWd = static_cast<int16_t>(a->Value * 10);
                        given.SpecWdPercent = true;
                    }
                } else if (a->Value > 0) {
                    given.SpecWd = static_cast<int16_t>(std::min(a->Value, MaxObjectSize));
                    given.SpecWdPercent = false;
                }
                break;
            case Symb::HeightAttr:
                // Percentage heights are ignored; only positive pixel heights count.
                if (!HasPercent(*a) && a->Value > 0)
                    given.SpecHt = static_cast<int16_t>(std::min(a->Value, MaxObjectSize));
                break;
            case Symb::RowSpanAttr:
                // Only spans above 1 are set, so 0, 1 or negative values leave the defaults.
                if (a->Value > 1)
                    SetRowSpan(a->Value);
                break;
            case Symb::ColSpanAttr:
                if (a->Value > 1)
                    SetColSpan(a->Value);
                break;
            case Symb::BgColorAttr: {
                TColor c = NoColor;
                // Unparsable colour text leaves the cell's colour as it was.
                if (ParseHtmlColor(a->Text, false, c))
                    Cell.SetBkColor(c);
                break;
            }
            // The URL is only kept for now; a style background image, read later, replaces it.
            case Symb::BackgroundAttr: image = a->Text; break;
            default: break;
            }
        }
    // Without style properties, the attribute sizes apply and a background keeps only its URL. No
    // picture object is made on this path.
    if (!Props) {
        Cell.SetGivenSizes(given);
        if (!image.empty()) {
            auto picture = std::make_unique<TBlockBackground>();
            picture->Image = std::move(image);
            SetBackground(std::move(picture));
        }
        return;
    }
    TBoxVariants box;
    Props->GetBoxVariants(box);
    // The em and ex sizes are clamped to 0 ... UINT16_MAX before the box values are converted.
    const int emSize = std::clamp(Props->EmSize, 0, UINT16_MAX), exSize = std::clamp(Props->ExSize, 0, UINT16_MAX);
    TBoxValues m{};
    int autoCount = 0;
    // The box values are converted against reference sizes of 100. The percentage branch below
    // reads the converted width as a number of percent and multiplies it by 10 to get tenths.
    ConvertBoxValues(box, 100, 100, exSize, emSize, m, autoCount);
    // A width of 0 or below, and the AutoMarker and IntNull markers, leave the width that the
    // attributes gave.
    if (m[piWidth] > 0 && m[piWidth] != AutoMarker && m[piWidth] != IntNull) {
        const TPropValue& w = box[piWidth];
        if (w.IsText() && w.AsText().find('%') != std::string::npos) {
            // A style percentage counts only below 100, so a width of 100% keeps whatever the
            // attributes set. The attribute path, by contrast, accepts 100.
            if (m[piWidth] < 100) {
                given.SpecWd = static_cast<int16_t>(m[piWidth] * 10);
                given.SpecWdPercent = true;
            }
        } else {
            given.SpecWd = static_cast<int16_t>(std::min(m[piWidth], MaxObjectSize));
            given.SpecWdPercent = false;
        }
    }
    if (m[piHeight] > 0 && m[piHeight] != AutoMarker && m[piHeight] != IntNull)
        given.SpecHt = static_cast<int16_t>(std::min(m[piHeight], MaxObjectSize));
    if (const TColor c = Props->GetBackgroundColor(); c != NoColor)
        Cell.SetBkColor(c);
    if (std::string url; Props->GetBackgroundImage(url))
        image = std::move(url);
    // On the style path, the background gets its own TImageObj made from the URL. Its position is
    // read from the style against an origin of 0, 0.
    if (!image.empty()) {
        auto picture = std::make_unique<TBlockBackground>();
        picture->Picture = std::make_unique<TImageObj>(Document, image);
        picture->Image = std::move(image);
        Props->GetBackgroundPos(0, 0, picture->Pos);
        SetBackground(std::move(picture));
    }
    ConvertPaddings(box, exSize, emSize, m);
    // Each padding is clamped to -1 ... INT16_MAX so that it fits the int16_t fields of
    // TCellSizes.
    const auto pad = [&](int Slot) { return static_cast<int16_t>(std::clamp(m[Slot], -1, INT16_MAX)); };
    given.PadTop = pad(piPaddingTop);
    given.PadRight = pad(piPaddingRight);
    given.PadBottom = pad(piPaddingBottom);
    given.PadLeft = pad(piPaddingLeft);
    Cell.SetGivenSizes(given);
}

// These size limits hold the per-cell and per-row footprint down, since a long table holds
// thousands of rows.
static_assert(sizeof(TCellObj) <= 24, "a cell and its content are three words");
static_assert(sizeof(ThtmlTable) <= 88 && sizeof(TTableBlock) <= 136, "a table and its block, 28 words");
static_assert(sizeof(TCellList) <= 24, "a row is three words: a long table holds thousands");

// A column span of 0 marks a grid slot that another cell covers. The row span lets the slot go on
// covering the rows below: GridRow uses spans above 1 here, and 0 for a slot covered from above.
std::unique_ptr<TCellObj> TCellObj::Placeholder(int ARowSpan)
{
    std::unique_ptr<TCellObj> p(new TCellObj(nullptr));
    p->SetColSpan(0);
    p->SetRowSpan(ARowSpan);
    return p;
}

// The clone copies the spans, the place index and the alignment. A placeholder needs nothing more,
// so it returns straight after these.
std::unique_ptr<TCellObj> TCellObj::CreateClone(TSectionList* Document) const
{
    std::unique_ptr<TCellObj> c(new TCellObj(Document));
    c->SetColSpan(ColSpan());
    c->SetRowSpan(RowSpan());
    c->SetPlace(Place()); // the table's clone copies the places
    c->SetVAlign(VAlign());
    if (IsPlaceholder())
        return c;
    c->Cell.SetGivenSizes(Cell.GivenSizes());
    Cell.CloneInto(c->Cell);
    // Background colour and picture are copied only into a document that prints table backgrounds.
    // The picture object is cloned through CreateClone.
    const bool backgrounds = Document && Document->PrintTableBackground;
    if (backgrounds) {
        if (Cell.BkGnd)
            c->Cell.SetBkColor(Cell.BkColor());
        if (const TBlockBackground* own = Background()) {
            auto picture = std::make_unique<TBlockBackground>();
            picture->Image = own->Image;
            picture->Pos = own->Pos;
            if (own->Picture)
                picture->Picture.reset(static_cast<TImageObj*>(own->Picture->CreateClone(Document).release()));
            c->SetBackground(std::move(picture));
        }
    }
    return c;
}

// Works from the room left in the slot: its height minus the content height, the vertical paddings
// and the spacing. Alignment 2 takes half the room, 3 and 4 take all of it, and anything else
// takes 0. For example, Ht 100, VSize 40, pads 5+5 and spacing 2 give room 48, so the middle
// offset is 24. Content taller than its slot gives a negative room, which is returned unchanged.
int TCellObj::YIndent(const TCellPlaces& P, int Spacing, int Padding) const noexcept
{
    if (Empty())
        return 0;
    const TPads pads = Pads(Padding);
    const int room = P.Ht - P.VSize - (pads.Top + pads.Bottom + Spacing);
    switch (VAlign()) {
    case 2: return room / 2;
    case 3:
    case 4: return room;
    default: return 0;
    }
}

void TCellObj::Layout(TLayoutCanvas& Canvas, TCellPlaces& P, int Y, int Spacing, int Padding, int& Curs)
{
    if (Empty())
        return;
    const TPads pads = Pads(Padding);
    // The content width leaves out the side paddings and the spacing, and is never below 0.
    const int width = std::max(0, P.Wd - pads.Left - pads.Right - Spacing);
    const int top = ClampY(int64_t(Y) + Spacing + pads.Top + YIndent(P, Spacing, Padding));
    // When MeasureCell already laid the content out at exactly this width, moving it is enough and
    // costs far less than a fresh layout. A clone sets MeasuredWidth to -1, and since width is
    // never negative, this forces a full layout.
    if (P.MeasuredWidth == width) {
        // Laid out by the measuring pass with this very width: only the place may change (the first
        // item's is the content's).
        const TSectionBase& first = *Cell->Items(0);
        // dy carries the vertical-alignment offset, which measuring did not know. dc moves the
        // characters to the cursor position where the cell really stands.
        if (const int dy = top - first.TopY(), dc = Curs - first.FirstChar(); dy != 0 || dc != 0)
            Cell->Shift(dy, dc, 0);
        // Curs advances by the content's characters, just as a full layout would advance it.
        Curs += Cell->ItemChars();
    } else {
        int mw = 0;
        Cell->Layout(Canvas, top, width, 0, mw, Curs);
    }
    if (TBlockBackground* picture = Background();
        picture && FetchBlockPicture(Canvas, Cell.OwnerList(), picture->Picture))
        picture->Pending = true;
}

// A row takes its colour and background image from its attributes first; style values read
// afterwards replace them. The look is made only when one of these is found.
TCellList::TCellList(const TAttributeList* Attributes, const TProperties* Props)
{
    std::string image;
    if (Attributes)
        for (const auto& a : *Attributes) {
            if (a->Which == Symb::BgColorAttr) {
                TColor c = NoColor;
                if (ParseHtmlColor(a->Text, false, c)) {
                    Look().BkGnd = true;
                    Look().BkColor = c;
                }
            } else if (a->Which == Symb::BackgroundAttr) {
                image = a->Text;
            }
        }
    if (Props) {
        if (const TColor c = Props->GetBackgroundColor(); c != NoColor) {
            Look().BkGnd = true;
            Look().BkColor = c;
        }
        if (std::string url; Props->GetBackgroundImage(url))
            image = url;
    }
    // With no image URL the row gets no background entry. A colour alone still makes the look.
    if (image.empty())
        return;
    auto& picture = Look().Background;
    picture = std::make_unique<TBlockBackground>();
    picture->Image = std::move(image);
    if (Props)
        Props->GetBackgroundPos(0, 0, picture->Pos);
}

// The look is made on first use, so a plain row carries only a null pointer. The size check on
// TCellList above depends on this.
TCellList::TLook& TCellList::Look()
{
    if (!FLook)
        FLook = std::make_unique<TLook>();
    return *FLook;
}

// Heights are copied. The row's look is copied only for a document that prints table backgrounds,
// and even then only the picture's URL and position are carried, with no picture object.
std::unique_ptr<TCellList> TCellList::CreateClone(TSectionList* Document) const
{
    std::unique_ptr<TCellList> r(new TCellList());
    r->RowHeight = RowHeight;
    r->SpanHeight = SpanHeight;
    if (Document && Document->PrintTableBackground && FLook) {
        r->Look().BkGnd = FLook->BkGnd;
        r->Look().BkColor = FLook->BkColor;
        if (const TBlockBackground* own = Background()) {
            auto& picture = r->Look().Background;
            picture = std::make_unique<TBlockBackground>();
            picture->Image = own->Image;
            picture->Pos = own->Pos;
        }
    }
    r->Cells.reserve(Cells.size());
    for (const auto& c : Cells)
        r->Cells.push_back(c ? c->CreateClone(Document) : nullptr);
    return r;
}

// ---------------------------------------------------------------------------------------------
// The table

ThtmlTable::ThtmlTable(TSectionList* Document, const TAttributeList* Attributes, const TProperties* /*Props*/,
                       TCellBasic* /*OwnerCell*/)
    : TPlacedItem(Document)
{
    if (Attributes)
        for (const auto& a : *Attributes) {
            switch (a->Which) {
            // Any positive value turns the border on. The width itself is not kept.
            case Symb::BorderAttr: Border = a->Value > 0; break;
            case Symb::CellPaddingAttr:
                // Negative padding and spacing are ignored. Padding is capped at 50 and spacing at
                // 40.
                if (a->Value >= 0)
                    CellPadding = static_cast<int16_t>(std::min(a->Value, 50));
                break;
            case Symb::CellSpacingAttr:
                if (a->Value >= 0)
                    CellSpacing = static_cast<int16_t>(std::min(a->Value, 40));
                break;
            case Symb::BorderColorAttr: {
                TColor c = NoColor;
                if (ParseHtmlColor(a->Text, false, c)) {
                    BorderColorSet = true;
                    BorderColor = c;
                }
                break;
            }
            default: break;
            }
        }
    // A border widens the spacing by 2, to at least 1. For example, cellspacing 3 with a border
    // becomes 5.
    if (Border)
        CellSpacing = static_cast<int16_t>(std::max(1, CellSpacing + 2));
}

ThtmlTable::ThtmlTable(TSectionList* Document, const ThtmlTable& Source)
    : TPlacedItem(Document, Source),
      GridBuilt(Source.GridBuilt),
      Border(Source.Border),
      TopCaption(Source.TopCaption),
      Floating(Source.Floating),
      SpecWidthPercent(Source.SpecWidthPercent),
      HasPixelCell(Source.HasPixelCell),
      HasRowSpans(Source.HasRowSpans),
      CellPadding(Source.CellPadding),
      SpecWidth(Source.SpecWidth),
      SpecHeight(Source.SpecHeight),
      NumCols(Source.NumCols),
      CellSpacing(Source.CellSpacing),
      Caption(Source.Caption ? Source.Caption->CreateClone(Document) : nullptr)
{
    // Widths, percentages and the layout results are copied. The painted position and the caption
    // top are reset, because the copy's own paint places it.
    if (Source.FKept) {
        Kept().Widths = Source.FKept->Widths;
        FKept->Percents = Source.FKept->Percents;
        // The copy's own paint places it.
        FKept->Laid = Source.FKept->Laid;
        FKept->Laid.PaintedX = FKept->Laid.PaintedY = 0;
        FKept->Laid.CaptionTop = 0;
    }
    // The place entries are copied, so each cloned cell's index, copied by TCellObj::CreateClone,
    // still finds its entry. MeasuredWidth -1 makes each cell lay its content out in full in the
    // copy.
    if (Source.FKept && !Source.FKept->Places.empty()) {
        // The cells keep their numbers; the copy lays its content out anew.
        Kept().Places = Source.FKept->Places;
        for (TCellPlaces& p : FKept->Places)
            p.MeasuredWidth = -1;
    }
    Rows.reserve(Source.Rows.size());
    for (const auto& r : Source.Rows)
        Rows.push_back(r->CreateClone(Document));
    // Colours and border colour are copied only when the target document prints table backgrounds.
    if (Document && Document->PrintTableBackground) {
        BkGnd = Source.BkGnd;
        BkColor = Source.BkColor;
        BorderColorSet = Source.BorderColorSet;
        BorderColor = Source.BorderColor;
    }
}

std::unique_ptr<TSectionBase> ThtmlTable::CreateClone(TSectionList* Document) const
{
    return std::make_unique<ThtmlTable>(Document, *this);
}

// Runs at most once. NumCols and the text-cell count restart, and a single TGridState carries the
// columns covered by row spans from each row to the next.
void ThtmlTable::BuildGrid()
{
    if (GridBuilt)
        return;
    NumCols = 0;
    Kept().TextCells = 0;
    // Row by row: a long table is visited once and takes no fresh memory for rows that keep their lists.
    TGridState state;
    for (std::size_t r = 0; r < Rows.size(); ++r)
        GridRow(*Rows[r], static_cast<int>(r), state);
    GridBuilt = true;
}

// Turns one row's raw entries into grid order. Row and table backgrounds pass down to the cells,
// column spans become extra slots, columns covered from above get placeholders, and the row's own
// row spans are recorded for the rows below. The row Kept() returns must already exist, which
// BuildGrid and MeasureColumns ensure.
void ThtmlTable::GridRow(TCellList& Row, int R, TGridState& State)
{
    const int rows = static_cast<int>(Rows.size());
    auto& pending = State.Pending;
    int& covered = State.Covered;
    bool& rowSpans = State.RowSpans;
    TCellList* const row = &Row;
    bool colSpans = false;
    // This pass skips null and placeholder entries and inherits colours and pictures. The row's
    // colour is applied before the table's, so a row colour wins over a table colour.
    for (auto& c : row->Cells) {
        if (!c || c->IsPlaceholder())
            continue;
        // Counts cells with content. CellRange sizes its kept array by this count, and layout uses
        // it for the line slots it expects.
        FKept->TextCells += c->Cell->Count() > 0;
        if (const TColor* color = row->BkColor(); color && !c->Cell->BkGnd)
            c->Cell->SetBkColor(*color);
        if (const TBlockBackground* rowPicture = row->Background(); rowPicture && !c->Background()) {
            auto picture = std::make_unique<TBlockBackground>();
            picture->Image = rowPicture->Image;
            picture->Pos = rowPicture->Pos;
            // Each cell under a row background gets its own TImageObj made from the row's URL.
            picture->Picture = std::make_unique<TImageObj>(OwnerList, rowPicture->Image);
            c->SetBackground(std::move(picture));
        }
        // A cell width in pixels makes Columns consider absolute ranges.
        if (!c->SpecWdPercent() && c->SpecWd() >= 1)
            HasPixelCell = true;
        if (BkGnd && !c->Cell->BkGnd)
            c->Cell->SetBkColor(BkColor);
        colSpans |= c->ColSpan() > 1;
        rowSpans |= c->RowSpan() > 1;
    }
    // A cell spanning columns is followed by span-1 extra slots. These are placeholders when the
    // cell also spans rows, so those columns stay covered below; otherwise they are null. For
    // example, colspan 3 with rowspan 2 gives [cell, P, P].
    if (colSpans) {
        TRowCells grid;
        grid.reserve(row->Cells.size());
        for (std::size_t i = 0; i < row->Cells.size(); ++i) {
            const TCellObj* const c = row->Cells[i].get();
            const bool content = c && !c->IsPlaceholder();
            const int span = content ? c->ColSpan() : 1;
            const int rowSpan = content ? c->RowSpan() : 1;
            // The check comes before the span takes any room.
            if (int64_t(grid.size()) + span > MaxTableColumns)
                throw EProcessError(TooManyColumns);
            grid.push_back(row->Cells.Take(i));
            for (int k = 1; k < span; ++k)
                grid.push_back(rowSpan > 1 ? TCellObj::Placeholder(rowSpan) : nullptr);
        }
        row->Cells = std::move(grid);
    }
    // Checked again because a row without column spans skipped the loop above.
    if (row->Count() > MaxTableColumns)
        throw EProcessError(TooManyColumns);
    if (covered > 0) {
        // A column a cell above still covers takes a placeholder, the others the row's entries in
        // turn (placeholders pad the row up to the last covered column).
        TRowCells grid;
        grid.reserve(row->Cells.size() + static_cast<std::size_t>(covered));
        std::size_t lastCovered = MaxTableColumns;
        // Finds the highest column still covered. Since covered > 0, at least one pending entry is
        // nonzero, so the scan stops.
        while (pending[--lastCovered] == 0) {}
        std::size_t next = 0;
        const std::size_t count = row->Cells.size();
        // The loop runs until the row's entries are used up and every covered column has been
        // passed. For example, pending [1,0,1] and entries [a] give [P, a, P]; pending [0,2] and
        // entries [a,b,c] give [a, P, b, c].
        for (std::size_t col = 0; next != count || col <= lastCovered; ++col) {
            if (col >= static_cast<std::size_t>(MaxTableColumns))
                throw EProcessError(TooManyColumns);
            if (int& above = pending[col]; above > 0 || next == count) {
                grid.push_back(TCellObj::Placeholder(0));
                // Counts down the rows that the cell above still covers. When the count reaches 0,
                // the column drops out of covered.
                if (above > 0 && --above == 0)
                    --covered;
            } else {
                grid.push_back(row->Cells.Take(next++));
            }
        }
        row->Cells = std::move(grid);
    }
    // The row is kept at its final length, with no spare room.
    row->Cells.shrink_to_fit();
    // The spans that start in this row cover the rows below.
    for (std::size_t col = 0; rowSpans && col < row->Cells.size(); ++col)
        if (TCellObj* c = row->Cells[col].get()) {
            // A row span is cut to the rows that are left. For example, with 5 rows, R 3 and a
            // rowspan of 4, the span becomes 2.
            c->SetRowSpan(std::min(c->RowSpan(), rows - R));
            if (c->RowSpan() > 1) {
                // Only real cells mark the table as having row spans. A placeholder made by a
                // column span still sets pending, so its column is covered below.
                HasRowSpans |= !c->IsPlaceholder();
                // covered counts columns, not cells, so a column that is already pending is not
                // counted twice.
                if (pending[col] == 0)
                    ++covered;
                pending[col] = c->RowSpan() - 1;
            }
        }
    // The table's column count is the widest row seen so far.
    NumCols = static_cast<int16_t>(std::max<int>(NumCols, row->Count())); // at most MaxTableColumns (checked above)
}

// A single empty vector lives for the whole program, so callers can be handed a reference when no
// widths are kept.
const std::vector<int>& ThtmlTable::NoColumns() noexcept
{
    static const std::vector<int> none;
    return none;
}

// A zeroed TLaid that lives for the whole program, for callers with nothing laid out.
const ThtmlTable::TLaid& ThtmlTable::NoLaid() noexcept
{
    static constexpr TLaid none{};
    return none;
}

// The kept data is made on first use, so a table that is never laid out carries only a null
// pointer.
ThtmlTable::TKept& ThtmlTable::Kept()
{
    if (!FKept)
        FKept = std::make_unique<TKept>();
    return *FKept;
}

// Place indices are 1-based, and 0 means none. An index beyond the current entries, as in a table
// whose places were never made, gets a fresh entry. Room for every cell is reserved on the first
// call, so the vector does not grow step by step.
TCellPlaces& ThtmlTable::MakePlaces(TCellObj& Cell)
{
    TKept& k = Kept();
    if (Cell.Place() == 0 || Cell.Place() > k.Places.size()) {
        if (k.Places.empty()) {
            std::size_t cells = 0;
            ForEachCell([&](const TCellObj&) { ++cells; });
            k.Places.reserve(std::max<std::size_t>(cells, 1));
        }
        // The place index has to fit within TCellObj::MaxPlace. Going past it is reported as an
        // allocation failure.
        if (k.Places.size() >= TCellObj::MaxPlace)
            throw std::bad_alloc();
        k.Places.push_back(TCellPlaces{});
        Cell.SetPlace(static_cast<uint32_t>(k.Places.size()));
    }
    return k.Places[Cell.Place() - 1];
}

TCellObj& ThtmlTable::MakeCaption()
{
    // The caption is made empty, with vertical alignment 1 and no attributes or style.
    if (!Caption)
        Caption = std::make_unique<TCellObj>(OwnerList, 1, nullptr, nullptr);
    return *Caption;
}

int ThtmlTable::CaptionMin(TLayoutCanvas& Canvas)
{
    // Without a caption the minimum is 0.
    int mn = 0, mx = 0;
    if (Caption)
        Caption->Cell->WidthRange(Canvas, mn, mx);
    return mn;
}

ThtmlTable::TColumnRanges ThtmlTable::ColumnRanges(TLayoutCanvas& Canvas, bool Absolute, int TheWidth)
{
    // The width pixel cells are a share of matters only when there are some.
    const int key = HasPixelCell ? TheWidth : 0;
    // The kept ranges are reused only when every part of the key matches: grid built, same mode,
    // same reference width, and a stamp and canvas that the document still accepts.
    if (TKept* kept = FKept.get(); kept && GridBuilt && OwnerList && kept->Absolute == Absolute &&
                                   kept->TheWidth == key &&
                                   OwnerList->KeptRangeGood(kept->Stamp, Canvas, kept->Canvas)) {
        const std::size_t n = kept->Columns;
        const int* v = kept->Values.get();
        TColumnRanges r;
        r.Min.assign(v, v + n);
        r.Max.assign(v + n, v + 2 * n);
        // The percentages are restored from the block, because DistributeFree lowers them in place
        // during layout.
        Percents().assign(v + 2 * n, v + 3 * n);
        r.TotalMin = kept->TotalMin;
        r.TotalMax = kept->TotalMax;
        return r;
    }
    // Outside layout the ranges are measured but nothing is kept.
    if (!OwnerList || !OwnerList->InLayout)
        return MeasureColumns(Canvas, Absolute, TheWidth);
    const TRangeMeasure measure(*OwnerList);
    TColumnRanges r = MeasureColumns(Canvas, Absolute, TheWidth);
    TKept& k = Kept();
    k.Stamp = measure.Stamp();
    k.Canvas = &Canvas;
    k.Absolute = Absolute;
    k.TheWidth = key;
    // The minima, maxima and percentages side by side in one block.
    const std::size_t n = r.Min.size();
    // The block holds Min, Max and Percents, n values each. It is made again only when the column
    // count changes, and is filled completely just below, so it can start uninitialized.
    if (n != k.Columns || !k.Values) {
        k.Values = std::make_unique_for_overwrite<int[]>(3 * n);
        k.Columns = static_cast<uint32_t>(n);
    }
    Percents().resize(n);
    std::copy(r.Min.begin(), r.Min.end(), k.Values.get());
    std::copy(r.Max.begin(), r.Max.end(), k.Values.get() + n);
    std::copy(Percents().begin(), Percents().end(), k.Values.get() + 2 * n);
    k.TotalMin = r.TotalMin;
    k.TotalMax = r.TotalMax;
    return r;
}

ThtmlTable::TColumnRanges ThtmlTable::MeasureColumns(TLayoutCanvas& Canvas, bool Absolute, int TheWidth)
{
    TColumnRanges r;
    // A grid not built yet is built in the same pass, each row while its cells are at hand; the
    // columns grow with it.
    const bool building = !GridBuilt;
    TGridState grid;
    if (building) {
        NumCols = 0;
        Kept().TextCells = 0;
        // The kept ranges take room for every cell at once, not growing with the grid by doubling
        // and copying (fitted once the grid is built).
        if (!FKept->Cells && OwnerList && OwnerList->InLayout) {
            std::size_t cells = 0;
            for (const auto& row : Rows)
                cells += row->Cells.size();
            if (cells > 0)
                ResizeCellRanges(cells);
        }
    }
    // Grows all three vectors to the current NumCols; new columns start at 0. When building, this
    // is called again after each row.
    const auto columns = [&] {
        const auto n = static_cast<std::size_t>(NumCols);
        r.Min.resize(n);
        r.Max.resize(n);
        Percents().resize(n);
    };
    // Everything is cleared first, so every column starts at 0 and no values remain from an
    // earlier measurement.
    r.Min.clear();
    r.Max.clear();
    Percents().clear();
    columns();
    // Spans take their turn in rising order (the cells of one span in grid order); only the spans
    // that occur are visited.
    std::vector<char> zero;
    // The kept range of a cell is found by its turn in this visit. The turns repeat from pass to
    // pass because the visiting order depends only on the grid.
    uint32_t withContent = 0;
    VisitBySpan(
        Rows,
        [&](TCellList& Row, int R) {
            if (building) {
                GridRow(Row, R, grid);
                columns();
            }
        },
        [](const TCellObj& c) { return c.ColSpan() >= 1; }, [](const TCellObj& c) { return c.ColSpan(); },
        [&](const TPlaced& p) {
            TCellObj& cell = *p.Cell;
            int mn = 0, mx = 0;
            // Empty cells keep 0 and 0, and use no kept range.
            if (cell.Cell->Count() > 0)
                CellRange(Canvas, withContent++, *cell.Cell, mn, mx);
            const TCellObj::TPads pads = cell.Pads(CellPadding);
            // Spacing and side paddings are added to both min and max. For example, content 30..80
            // with spacing 2 and pads 4+4 becomes 40..90.
            const int sides = CellSpacing + pads.Left + pads.Right;
            mn = ClampY(int64_t(mn) + sides);
            mx = ClampY(int64_t(mx) + sides);
            const int c0 = p.Col;
            // The span is cut to the columns that exist from c0 onward.
            const int span = std::min<int>(cell.ColSpan(), NumCols - c0);
            if (span < 1)
                return;
            auto at = [&](std::vector<int>& v, int k) -> int& { return v[static_cast<std::size_t>(c0 + k)]; };
            if (Absolute) {
                // A pixel width fixes the cell at that width plus its sides, unless the content's
                // minimum is larger. For example, min 30, width 100 and sides 10 give 110 for both
                // min and max.
                if (!cell.SpecWdPercent() && cell.SpecWd() >= 1) {
                    mn = std::max(mn, ClampY(int64_t(cell.SpecWd()) + sides));
                    mx = mn;
                }
                if (span == 1) {
                    at(r.Min, 0) = std::max(at(r.Min, 0), mn);
                    at(r.Max, 0) = std::max(at(r.Max, 0), mx);
                    return;
                }
                // For Min and then Max, spanned columns that fall short grow in proportion to
                // their current sizes. For example, columns 20 and 60 wanting 120 get 30 and 90.
                // When they are all 0, the first column takes everything.
                for (auto* v : {&r.Min, &r.Max}) {
                    const int want = v == &r.Min ? mn : mx;
                    const int sum = Sum(*v, c0, span);
                    if (sum >= want)
                        continue;
                    if (sum == 0) {
                        at(*v, 0) = want;
                        continue;
                    }
                    const int more = want - sum;
                    for (int k = 0; k < span; ++k)
                        at(*v, k) += TableMulDiv(at(*v, k), more, sum);
                }
                return;
            }
            // The percentage is in tenths. A pixel width is turned into its share of TheWidth and
            // capped at 1000. For example, 150 px of 600 gives 250.
            int pct = 0;
            if (cell.SpecWdPercent())
                pct = cell.SpecWd();
            else if (cell.SpecWd() >= 1 && TheWidth > 0)
                pct = std::min(1000, TableMulDiv(cell.SpecWd(), 1000, TheWidth));
            if (span == 1) {
                at(r.Min, 0) = std::max(at(r.Min, 0), mn);
                at(r.Max, 0) = std::max(at(r.Max, 0), mx);
                at(Percents(), 0) = std::max(at(Percents(), 0), pct);
                return;
            }
            const int sumMin = Sum(r.Min, c0, span), sumMax = Sum(r.Max, c0, span);
            const int pctSum = Sum(Percents(), c0, span);
            zero.assign(static_cast<std::size_t>(span), 0);
            int zeros = 0;
            for (int k = 0; k < span; ++k)
                if (at(Percents(), k) == 0) {
                    zero[static_cast<std::size_t>(k)] = 1;
                    ++zeros;
                }
            // With no percentage anywhere, min and max are spread over the spanned columns in
            // proportion to their current values, or evenly when those are all 0. For example, a
            // minimum of 90 over three empty columns gives 30 each.
            if (pct == 0 && pctSum == 0) {
                if (mn > sumMin)
                    for (int k = 0; k < span; ++k)
                        at(r.Min, k) = sumMin == 0 ? mn / span : TableMulDiv(mn, at(r.Min, k), sumMin);
                if (mx > sumMax)
                    for (int k = 0; k < span; ++k)
                        at(r.Max, k) = sumMax == 0 ? mx / span : TableMulDiv(mx, at(r.Max, k), sumMax);
                return;
            }
            // When every spanned column has a percentage and the cell asks for more, they scale up
            // in proportion. For example, 100 and 200 under a cell of 600 become 200 and 400.
            if (zeros == 0 && pct > pctSum) {
                for (int k = 0; k < span; ++k)
                    at(Percents(), k) = TableMulDiv(at(Percents(), k), pct, pctSum);
            } else if (zeros > 0) {
                const int each = std::max(0, (pct - pctSum) / zeros);
                if (each > 0)
                    for (int k = 0; k < span; ++k)
                        if (zero[static_cast<std::size_t>(k)])
                            at(Percents(), k) = each;
            }
            // When every spanned column has a percentage, the min and max shares below are
            // measured against the larger of the columns' total and the cell's own percentage.
            const int pctMax = std::max(pctSum, pct);
            if (mn > sumMin) {
                // With every spanned column holding a percentage, each column's minimum becomes
                // its percentage share of the cell's minimum, or stays where it was if that is
                // larger.
                if (zeros == 0) {
                    for (int k = 0; k < span; ++k)
                        at(r.Min, k) = std::max(TableMulDiv(mn, at(Percents(), k), pctMax), at(r.Min, k));
                } else {
                    // The excess in proportion to the columns' maxima (equal shares when they are all 0).
                    const int more = mn - sumMin;
                    int given = 0;
                    for (int k = 0; k < span; ++k) {
                        // For example, more 30 over maxima 10 and 20 adds 10 and 20. With every
                        // maximum at 0, the shares are even and the last column takes the
                        // remainder.
                        const int add = sumMax > 0 ? TableMulDiv(more, at(r.Max, k), sumMax)
                                                   : (k == span - 1 ? more - given : more / span);
                        at(r.Min, k) += add;
                        given += add;
                    }
                }
            }
            if (mx > sumMax) {
                if (zeros == 0) {
                    for (int k = 0; k < span; ++k)
                        at(r.Max, k) = std::max(TableMulDiv(mx, at(Percents(), k), pctMax), at(r.Max, k));
                } else {
                    // Only the columns without a percentage take the excess of the maximum,
                    // evenly. The remainder of the integer division is not handed out.
                    for (int k = 0; k < span; ++k)
                        if (zero[static_cast<std::size_t>(k)])
                            at(r.Max, k) += (mx - sumMax) / zeros;
                }
            }
        });
    if (building) {
        GridBuilt = true;
        // Once the grid is known, the kept cell ranges are fitted to the real count of text cells.
        if (FKept->Cells && FKept->Cells->Count != FKept->TextCells)
            ResizeCellRanges(FKept->TextCells);
    }
    const auto n = static_cast<std::size_t>(NumCols);
    r.Min.resize(n);
    r.Max.resize(n);
    Percents().resize(n);
    if (building)
        Percents().shrink_to_fit(); // kept with the table: no room beyond its columns
    for (std::size_t i = 0; i < n; ++i) {
        // Every maximum is made at least its minimum before the totals are taken. The totals are
        // clamped through ClampY.
        r.Max[i] = std::max(r.Max[i], r.Min[i]);
        r.TotalMin = ClampY(int64_t(r.TotalMin) + r.Min[i]);
        r.TotalMax = ClampY(int64_t(r.TotalMax) + r.Max[i]);
    }
    return r;
}

ThtmlTable::TCellRanges* ThtmlTable::ResizeCellRanges(std::size_t Count)
{
    TKept& k = Kept();
    // One block holds the header followed by Count ranges. The header is built in place and every
    // range starts as the default TRange.
    void* const p = NewArrayBlock(TCellRanges::Bytes(Count));
    std::unique_ptr<TCellRanges> r(new (p) TCellRanges);
    r->Count = static_cast<uint32_t>(Count);
    std::uninitialized_fill_n(r->Ranges(), Count, TCellRanges::TRange{});
    // The epoch, the pass, the canvas and the ranges that fit are carried over, so a resize during
    // building loses nothing that was kept.
    if (TCellRanges* old = k.Cells.get()) {
        r->Epoch = old->Epoch;
        r->Pass = old->Pass;
        r->Canvas = old->Canvas;
        std::copy_n(old->Ranges(), std::min(Count, std::size_t{old->Count}), r->Ranges());
    }
    k.Cells = std::move(r);
    return k.Cells.get();
}

void ThtmlTable::CellRange(TLayoutCanvas& Canvas, uint32_t I, TCell& Cell, int& MinWidth, int& MaxWidth)
{
    TSectionList* const doc = Cell.Document();
    // Outside layout, or for a cell with no document, the range is measured and nothing is kept.
    if (!doc || !doc->InLayout) {
        Cell.MeasureWidthRange(Canvas, MinWidth, MaxWidth);
        return;
    }
    TKept& k = Kept();
    if (TCellRanges* kept = k.Cells.get(); kept && I < kept->Count) {
        const TCellRanges::TRange& r = kept->Ranges()[I];
        // A negative Max marks a range that holds for one pass only. Its value is stored
        // complemented: 120 is kept as ~120, which is -121, and ~(-121) reads back as 120. A Min
        // below 0 means nothing is kept for this slot.
        const bool onePass = r.Max < 0;
        if (r.Min >= 0 && doc->KeptRangeGood({kept->Epoch, onePass ? kept->Pass : 0}, Canvas, kept->Canvas)) {
            MinWidth = r.Min;
            MaxWidth = onePass ? ~r.Max : r.Max;
            return;
        }
    }
    TRangeStamp stamp;
    {
        // Measuring runs inside TRangeMeasure, and the stamp is taken before that measure object
        // goes away.
        const TRangeMeasure measure(*doc);
        Cell.MeasureWidthRange(Canvas, MinWidth, MaxWidth);
        stamp = measure.Stamp();
    }
    TCellRanges* kept = k.Cells.get();
    // When the epoch differs, every kept range is cleared, along with the pass and the canvas.
    if (kept && kept->Epoch != stamp.Epoch) {
        // A new epoch: nothing kept holds.
        std::fill_n(kept->Ranges(), kept->Count, TCellRanges::TRange{});
        kept->Epoch = stamp.Epoch;
        kept->Pass = 0;
        kept->Canvas = nullptr;
    }
    // The array grows to at least I+1, to the text-cell count, and to double its current size. For
    // example, Count 8, I 8 and TextCells 5 give 16.
    if (!kept || I >= kept->Count) {
        // The grid being built grows: the array grows ahead of it (and fits it once it is built).
        kept = ResizeCellRanges(
            std::max<std::size_t>({std::size_t{I} + 1, k.TextCells, kept ? 2 * std::size_t{kept->Count} : 0}));
        // A fresh array that took its epoch from nothing, or from a different old epoch, is
        // cleared and stamped with the current epoch.
        if (kept->Epoch != stamp.Epoch) {
            std::fill_n(kept->Ranges(), kept->Count, TCellRanges::TRange{});
            kept->Epoch = stamp.Epoch;
        }
    }
    TCellRanges::TRange& r = kept->Ranges()[I];
    r.Min = MinWidth;
    r.Max = MaxWidth;
    // A stamp with pass 0 gives a range that holds for the whole epoch, so it is stored plainly.
    if (stamp.Pass == 0)
        return;
    // On a new pass or a different canvas, the one-pass ranges of the other cells are dropped by
    // setting Min to -1.
    if (kept->Pass != stamp.Pass || kept->Canvas != &Canvas) {
        // The ranges of another pass no longer hold.
        for (uint32_t i = 0; i < kept->Count; ++i)
            if (TCellRanges::TRange& o = kept->Ranges()[i]; o.Max < 0)
                o.Min = -1;
        kept->Pass = stamp.Pass;
        kept->Canvas = &Canvas;
    }
    r.Max = ~MaxWidth;
}

ThtmlTable::TColumnRanges ThtmlTable::Columns(TLayoutCanvas& Canvas, int TheWidth)
{
    // Cells of a pixel width make the ranges absolute when the table has no width of its own. The
    // rows tell before the grid is built unless a cell came after its row; then the grid tells, and
    // the columns are measured again (the cells keep their ranges).
    const bool pixelCells = HasPixelCell;
    // Absolute ranges ignore the reference width, so they pass 0, matching the key that
    // ColumnRanges keeps.
    const auto measure = [&] {
        const bool absolute = HasPixelCell && SpecWidth == 0;
        return ColumnRanges(Canvas, absolute, absolute ? 0 : TheWidth);
    };
    TColumnRanges r = measure();
    // Building the grid during the first measure can set HasPixelCell, which changes the mode. The
    // second measure reuses the cells' kept ranges.
    if (HasPixelCell != pixelCells)
        r = measure();
    return r;
}

void ThtmlTable::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    // A percentage table width gives pixel cells no reference, so 0 is passed.
    const TColumnRanges r = Columns(Canvas, SpecWidthPercent ? 0 : SpecWidth);
    // The spacing is added once more for the outer edge after the last column.
    MinWidth = ClampY(int64_t(r.TotalMin) + CellSpacing);
    MaxWidth = ClampY(int64_t(r.TotalMax) + CellSpacing);
    if (!SpecWidthPercent && SpecWidth > 0) {
        MinWidth = std::max(MinWidth, SpecWidth);
        MaxWidth = std::max(MaxWidth, SpecWidth);
    }
    // The caption's minimum is recorded in the laid data and raises both limits, so a wide caption
    // widens the table.
    const int caption = MakeLaid().CaptionMinWidth = CaptionMin(Canvas);
    MinWidth = std::max(MinWidth, caption);
    MaxWidth = std::max(MaxWidth, caption);
}

void ThtmlTable::GeneralRule(const TColumnRanges& R, int NewWidth)
{
    const auto n = static_cast<std::size_t>(NumCols);
    // Each column gets its minimum plus a share of NewWidth-TotalMin, in proportion to its
    // max-min. For example, mins 50/50 and maxes 150/250 at width 250 give 100 and 150. When
    // everything fits, or min equals max, the maxima are used, which can leave the table narrower
    // than NewWidth.
    if (R.TotalMax > NewWidth && R.TotalMax != R.TotalMin) {
        for (std::size_t i = 0; i < n; ++i)
            Widths()[i] = R.Min[i] + TableMulDiv(R.Max[i] - R.Min[i], NewWidth - R.TotalMin, R.TotalMax - R.TotalMin);
    } else {
        Widths() = R.Max;
    }
}

void ThtmlTable::DistributePercent(const TColumnRanges& R, int NewWidth)
{
    const auto n = static_cast<std::size_t>(NumCols);
    // fixed marks columns pinned at their minimum. Those never take part in the later sharing or
    // shrinking.
    std::vector<char> fixed(n, 0);
    int pctSum = 0;
    int64_t flex = 0;
    int withPct = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (Percents()[i] > 0) {
            ++withPct;
            // For example, with NewWidth 600, a column at 250 tenths would get 150. If its minimum
            // is 150 or more, the column is pinned there instead.
            const int w = TableMulDiv(NewWidth, Percents()[i], 1000);
            if (w <= R.Min[i]) {
                Widths()[i] = R.Min[i];
                fixed[i] = 1;
            } else {
                Widths()[i] = w;
                pctSum += Percents()[i];
            }
        } else {
            // Columns without a percentage start at their minimum. flex totals how far they could
            // still grow.
            Widths()[i] = R.Min[i];
            flex += R.Max[i] - R.Min[i];
        }
    }
    auto total = [&] { return std::accumulate(Widths().begin(), Widths().end(), int64_t(0)); };
    int64_t excess = total() - NewWidth;
    if (excess > 0) {
        // At most four rounds. Each round pins the percentage columns that would drop below their
        // minimum if they took their share of the excess.
        for (int pass = 0; pass < 4; ++pass) {
            bool changed = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (Percents()[i] == 0 || fixed[i] || pctSum <= 0)
                    continue;
                // For example, excess 60 and pctSum 500: a column of 300 tenths at width 200 with
                // minimum 180 would lose 36 and end at 164. It is pinned at 180 instead, and the
                // excess falls to 40.
                if (Widths()[i] - TableMulDiv(ClampY(excess), Percents()[i], pctSum) < R.Min[i]) {
                    excess -= Widths()[i] - R.Min[i];
                    pctSum -= Percents()[i];
                    Widths()[i] = R.Min[i];
                    fixed[i] = 1;
                    changed = true;
                }
            }
            if (!changed || excess <= 0)
                break;
        }
        // What excess remains comes off the unpinned percentage columns, in proportion to their
        // percentages.
        if (excess > 0 && pctSum > 0)
            for (std::size_t i = 0; i < n; ++i)
                if (Percents()[i] > 0 && !fixed[i])
                    Widths()[i] -= TableMulDiv(ClampY(excess), Percents()[i], pctSum);
    } else if (excess < 0) {
        const int room = ClampY(-excess);
        const int without = NumCols - withPct;
        // When every column has a percentage, the room goes to the unpinned ones in proportion to
        // their percentages.
        if (without == 0) {
            if (pctSum > 0)
                for (std::size_t i = 0; i < n; ++i)
                    if (!fixed[i])
                        Widths()[i] += TableMulDiv(room, Percents()[i], pctSum);
        } else if (flex > 0 && room / 2 <= flex) {
            for (std::size_t i = 0; i < n; ++i)
                if (Percents()[i] == 0)
                    Widths()[i] += TableMulDiv(room, R.Max[i] - R.Min[i], ClampY(flex));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (Percents()[i] == 0)
                    Widths()[i] += room / without;
        }
    }
    // What rounding left over goes to the first column; an overshoot comes off the columns that are
    // not fixed, never below 0.
    int64_t diff = int64_t(NewWidth) - total();
    if (diff >= 0) {
        if (n > 0)
            Widths()[0] = ClampY(Widths()[0] + diff);
    } else {
        for (std::size_t i = 0; i < n && diff < 0; ++i) {
            if (fixed[i])
                continue;
            // A column gives back at most its own width, so no column goes below 0.
            const int take = static_cast<int>(std::min<int64_t>(-diff, std::max(0, Widths()[i])));
            Widths()[i] -= take;
            diff += take;
        }
    }
}

void ThtmlTable::DistributeFree(TColumnRanges R, int NewWidth)
{
    const auto n = static_cast<std::size_t>(NumCols);
    int64_t sum = std::accumulate(Percents().begin(), Percents().end(), int64_t(0));
    // A percentage total outside 1 ... 1000 tenths falls back to the general rule.
    if (sum < 1 || sum > 1000) {
        GeneralRule(R, NewWidth);
        return;
    }
    int needPct = 0;
    int64_t other = 0;
    // needPct is the table width at which every percentage column's maximum fits its share. For
    // example, a maximum of 200 at 250 tenths needs 800.
    for (std::size_t i = 0; i < n; ++i) {
        if (Percents()[i] > 0)
            needPct = std::max(needPct, TableMulDiv(R.Max[i], 1000, Percents()[i]));
        else
            other += R.Max[i];
    }
    int needOther = 0;
    // needOther is the width at which the other columns' maxima fit into what the percentages
    // leave. When the percentages take all 1000 tenths, any other column with a maximum sets it to
    // 30000.
    if (sum < 1000)
        needOther = TableMulDiv(ClampY(other), 1000, static_cast<int>(1000 - sum));
    else
        needOther = other < 1 ? 0 : 30000;
    const int need = std::max(needPct, needOther);
    // When the needed width fits, percentage columns take their share of need and the others share
    // the rest in proportion to their maxima. The table is then need wide rather than NewWidth
    // wide.
    if (need <= NewWidth) {
        const int rest = TableMulDiv(need, static_cast<int>(1000 - sum), 1000);
        for (std::size_t i = 0; i < n; ++i) {
            if (Percents()[i] > 0)
                Widths()[i] = TableMulDiv(need, Percents()[i], 1000);
            else
                Widths()[i] = other < 1 ? 0 : TableMulDiv(R.Max[i], rest, ClampY(other));
        }
        return;
    }
    // Too wide: columns whose minimum does not fit their share lose their percentage; the others
    // scale down until the shares and the rest fit. The rounds are bounded.
    int prevR = 268435455;
    for (int round = 0; round <= NumCols; ++round) {
        int64_t rest = 0, shares = 0;
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            // A column whose minimum exceeds its share of NewWidth loses its percentage for good
            // in this call.
            if (Percents()[i] > 0 && R.Min[i] > TableMulDiv(NewWidth, Percents()[i], 1000))
                Percents()[i] = 0;
            if (Percents()[i] > 0) {
                any = true;
                shares += TableMulDiv(NewWidth, Percents()[i], 1000);
            } else {
                rest += R.Min[i];
            }
        }
        if (!any)
            break;
        // Once the shares and the other minima fit, each percentage column is pinned at its share
        // by setting min and max equal, and the totals are recomputed for GeneralRule.
        if (shares + rest <= NewWidth) {
            R.TotalMin = R.TotalMax = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (Percents()[i] > 0)
                    R.Min[i] = R.Max[i] = TableMulDiv(NewWidth, Percents()[i], 1000);
                R.TotalMin = ClampY(int64_t(R.TotalMin) + R.Min[i]);
                R.TotalMax = ClampY(int64_t(R.TotalMax) + R.Max[i]);
            }
            break;
        }
        // The room left after the other minima scales the percentages down. For example, 300 and
        // 300 tenths with shares of 600 at width 1000, and other minima 500, give room 500 and new
        // percentages of 250 each.
        int r = ClampY(int64_t(NewWidth) - rest);
        if (r >= prevR)
            r = prevR - 1;
        prevR = r;
        if (r <= 0 || shares <= 0) {
            // With no room or no shares left, every percentage is dropped and the plain general
            // rule decides.
            std::fill(Percents().begin(), Percents().end(), 0);
            break;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (Percents()[i] > 0)
                Percents()[i] = std::max(0, TableMulDiv(Percents()[i], r, ClampY(shares)));
    }
    GeneralRule(R, NewWidth);
}

void ThtmlTable::SetColumnWidths(const TColumnRanges& R, int NewWidth)
{
    // This must be the same mode that Columns measured with, or R would mean something else.
    const bool absolute = HasPixelCell && SpecWidth == 0;
    const auto n = static_cast<std::size_t>(NumCols);
    Widths().assign(n, 0);
    if (absolute) {
        // In absolute mode the widths lie between the minima and the maxima, in proportion to
        // max-min. When even the minima do not fit, the minima are used and the table overflows.
        if (R.TotalMin < NewWidth) {
            if (R.TotalMax <= NewWidth) {
                Widths() = R.Max;
            } else {
                const int d = R.TotalMax - R.TotalMin, e = NewWidth - R.TotalMin;
                for (std::size_t i = 0; i < n; ++i)
                    Widths()[i] = d < 1 ? R.Min[i] + TableMulDiv(R.Min[i], e, R.TotalMin)
                                        : R.Min[i] + TableMulDiv(R.Max[i] - R.Min[i], e, d);
            }
        } else {
            Widths() = R.Min;
        }
    } else {
        // When the minima fill NewWidth, they are used as they are. A table with its own width
        // spreads percentages against it; one without lets the content decide.
        if (R.TotalMin >= NewWidth)
            Widths() = R.Min;
        else if (SpecWidth > 0)
            DistributePercent(R, NewWidth);
        else
            DistributeFree(R, NewWidth);
    }
    // Rounding in the distributions can go below 0, so every width is clamped up to 0.
    for (int& x : Widths())
        x = std::max(0, x);
}

int ThtmlTable::Layout(TLayoutCanvas& Canvas, int /*X*/, int Y, int /*RefX*/, int /*RefY*/, int /*AWidth*/,
                       int /*AHeight*/, IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    SetTopY(Y);
    SetFirstChar(Curs);
    // Keeps the cells from setting the document's first baseline while the table lays them out.
    const TNoBaseline baseline(OwnerList);
    const int avail = ClampY(int64_t(IndentMgr.RightEdge(Y)) - IndentMgr.LeftEdge(Y));
    int w = avail;
    // A percentage table width is in tenths. For example, 800 available at 500 gives 400.
    if (SpecWidth > 0)
        w = SpecWidthPercent ? TableMulDiv(avail, SpecWidth, 1000) : SpecWidth;
    // The spacing is taken off because the table's width adds it once more after the columns. The
    // width never drops below 20.
    const int newWidth = std::max(w - CellSpacing, 20);

    // Measuring the columns builds the grid the first time.
    const TColumnRanges r = Columns(Canvas, newWidth);
    // The text of the cells lays its lines out in the table's slots.
    TLineSlots& slots = Kept().Lines;
    TLaid& laid = FKept->Laid;
    // Cell text takes its line slots from the table while this layout runs. The scope guard below
    // puts the outer slots back even when the layout throws.
    TLineSlots* const outerSlots = OwnerList ? std::exchange(OwnerList->LineSlots, &slots) : nullptr;
    const auto slotsBack = OnScopeExit([&] {
        if (OwnerList)
            OwnerList->LineSlots = outerSlots;
    });
    SetColumnWidths(r, newWidth);
    // The table's width is the column widths plus one spacing.
    laid.TableWidth = ClampY(std::accumulate(Widths().begin(), Widths().end(), int64_t(CellSpacing)));
    laid.CaptionMinWidth = CaptionMin(Canvas);
    laid.FullWidth = std::max(laid.TableWidth, laid.CaptionMinWidth);

    // Row heights: every cell measured once, then moved to its place.
    std::vector<int> heights(Rows.size(), 0);
    int64_t y = Y;
    laid.CaptionHeight = 0;
    if (TopCaption) {
        LayOutCaption(Canvas, ClampY(y), Curs);
        y += laid.CaptionHeight;
    }
    // Without row spans or a table height, each row can be finished in turn. Otherwise rows may
    // grow after they are measured.
    if (!HasRowSpans && SpecHeight <= 0)
        LayOutRowsInTurn(Canvas, heights, y, Curs);
    else
        LayOutSpannedRows(Canvas, heights, y, Curs);
    // The height of the rows is their sum plus the spacing below the last row.
    laid.RowsHeight = ClampY(int64_t(Sum(heights, 0, static_cast<int>(heights.size()))) + CellSpacing);
    // A caption at the bottom starts right below the rows.
    if (!TopCaption)
        LayOutCaption(Canvas, ClampY(int64_t(Y) + laid.RowsHeight), Curs);
    // When the caption is wider, the table is centred under it. For example, FullWidth 500 and
    // TableWidth 300 give an indent of 100.
    laid.TableIndent = laid.CaptionMinWidth > laid.TableWidth ? (laid.FullWidth - laid.TableWidth) / 2 : 0;
    FCharCount = Curs - FirstChar();
    MaxWidth = laid.FullWidth;
    SetFlowHeight(ClampY(int64_t(laid.CaptionHeight) + laid.RowsHeight));
    // The table gives the document its first baseline only when a caller asked for one and none
    // has been set yet.
    if (int* fb = baseline.Saved(); fb && *fb == 0)
        *fb = FlowBottomY();
    return FlowHeight();
}

void ThtmlTable::LayOutCaption(TLayoutCanvas& Canvas, int At, int& Curs)
{
    if (!Caption)
        return;
    // A slot for the caption's text is always expected. An empty caption is not laid out and keeps
    // a height of 0.
    FKept->Lines.Expect(1);
    int mw = 0;
    if (Caption->Cell->Count() > 0) {
        TLaid& laid = FKept->Laid;
        laid.CaptionTop = At;
        // The caption is laid out across the full width, the caption's minimum included.
        laid.CaptionHeight = Caption->Cell->Layout(Canvas, At, laid.FullWidth, 0, mw, Curs);
    }
}

void ThtmlTable::PlaceRow(TLayoutCanvas& Canvas, int Ri, const std::vector<int>& Heights, int64_t& Y, int& Curs)
{
    const int rows = static_cast<int>(Rows.size());
    TCellList& row = *Rows[static_cast<std::size_t>(Ri)];
    // Every cell of the row first gets its slot height, the rows it spans added together. Only
    // then is each cell laid out at Y, and Y moves down by this row's height.
    row.RowHeight = Heights[static_cast<std::size_t>(Ri)];
    row.SpanHeight = 0;
    for (auto& c : row.Cells) {
        if (!c || c->IsPlaceholder())
            continue;
        TCellPlaces& p = MakePlaces(*c);
        // The span is clamped again to the rows from Ri onward, so Sum never reads past the
        // heights.
        p.Ht = Sum(Heights, Ri, std::clamp<int>(c->RowSpan(), 1, rows - Ri));
        row.SpanHeight = std::max(row.SpanHeight, p.Ht);
    }
    for (auto& c : row.Cells)
        if (c && !c->IsPlaceholder())
            c->Layout(Canvas, MakePlaces(*c), ClampY(Y), CellSpacing, CellPadding, Curs);
    Y += row.RowHeight;
}

void ThtmlTable::LayOutRowsInTurn(TLayoutCanvas& Canvas, std::vector<int>& Heights, int64_t& Y, int& Curs)
{
    // The cells are measured where the row starts, with the characters where they will stand: a
    // cell aligned at its row's top stays where it was measured.
    // Each row's text expects a slot per cell left.
    const int rows = static_cast<int>(Rows.size());
    std::size_t seen = 0;
    for (int ri = 0; ri < rows; ++ri) {
        int& h = Heights[static_cast<std::size_t>(ri)];
        const auto& cells = Rows[static_cast<std::size_t>(ri)]->Cells;
        // Measuring advances a copy of the cursor. Only PlaceRow moves Curs, and since measuring
        // used the same positions, a top-aligned cell needs no shift.
        int curs = Curs;
        // The slots expected are the text cells not yet measured, never a negative count.
        FKept->Lines.Expect(FKept->TextCells - std::min<std::size_t>(seen, FKept->TextCells));
        for (std::size_t ci = 0; ci < cells.size(); ++ci)
            if (TCellObj* c = cells[ci].get(); c && c->ColSpan() >= 1 && !c->IsPlaceholder()) {
                // The row's height is its tallest cell, padding, height attribute and spacing
                // included.
                h = std::max(h, MeasureCell(Canvas, *c, static_cast<int>(ci), ClampY(Y), &curs));
                seen += c->Cell->Count() > 0;
            }
        PlaceRow(Canvas, ri, Heights, Y, Curs);
    }
}

void ThtmlTable::LayOutSpannedRows(TLayoutCanvas& Canvas, std::vector<int>& Heights, int64_t& Y, int& Curs)
{
    // One pass in grid order measures every cell where its row starts as long as no span makes a
    // row above taller, with the characters where they will stand, and puts each row in its place
    // while its cells are at hand; a cell spanning rows waits for the rows below. Only when a span
    // or the table's height makes rows taller do the rows go to their places again.
    const int rows = static_cast<int>(Rows.size());
    std::vector<TSpanning> spanning;
    bool moved = false;
    // curs runs through every measured cell in grid order. Curs takes its value at the end only
    // when no row moved.
    int curs = Curs;
    int64_t rowY = Y;
    std::size_t seen = 0;
    for (int ri = 0; ri < rows; ++ri) {
        int& h = Heights[static_cast<std::size_t>(ri)];
        TCellList& row = *Rows[static_cast<std::size_t>(ri)];
        FKept->Lines.Expect(FKept->TextCells - std::min<std::size_t>(seen, FKept->TextCells));
        for (std::size_t ci = 0; ci < row.Cells.size(); ++ci) {
            TCellObj* c = row.Cells[ci].get();
            if (!c || c->ColSpan() < 1 || c->IsPlaceholder())
                continue;
            seen += c->Cell->Count() > 0;
            const int s = std::max<int>(1, c->RowSpan()), col = static_cast<int>(ci);
            // A cell whose span reaches past the last row is not measured here. Its width is set,
            // and MeasuredWidth -1 forces a full layout. Marking moved makes every row be placed
            // again.
            if (ri + s > rows) {
                TCellPlaces& p = MakePlaces(*c);
                p.Wd = Sum(Widths(), col, std::max(0, std::min<int>(c->ColSpan(), NumCols - col)));
                p.MeasuredWidth = -1;
                moved = true; // laid out only at its place, which the characters after it follow
                continue;
            }
            const int ch = MeasureCell(Canvas, *c, col, ClampY(rowY), &curs);
            // Only single-row cells set the row's height. Spanning cells are kept for ShareSpans.
            if (s == 1)
                h = std::max(h, ch);
            else
                spanning.push_back({ri, s, ch, ClampY(rowY), c});
        }
        row.RowHeight = h;
        row.SpanHeight = 0;
        for (auto& c : row.Cells) {
            if (!c || c->IsPlaceholder() || c->RowSpan() > 1)
                continue;
            TCellPlaces& p = MakePlaces(*c);
            p.Ht = h;
            row.SpanHeight = std::max(row.SpanHeight, p.Ht);
            // As long as nothing has moved, a single-row cell is placed now, from the character
            // where it was measured. Layout then only shifts it by its alignment offset.
            if (!moved && !c->Empty()) {
                int at = c->Cell->Items(0)->FirstChar(); // where it was measured
                c->Layout(Canvas, p, ClampY(rowY), CellSpacing, CellPadding, at);
            }
        }
        rowY += h;
    }
    // Rows that a span made taller move everything below them, so all the rows are placed again.
    moved = ShareSpans(spanning, Heights) || moved;
    const int rowsSum = Sum(Heights, 0, rows);
    // Height the table asks for beyond its rows is spread evenly, and the last row takes the
    // remainder. For example, 10 more over 3 rows gives 3, 3 and 4.
    if (rows > 0 && SpecHeight - CellSpacing > rowsSum) {
        const int more = SpecHeight - rowsSum - CellSpacing;
        for (int r = 0; r < rows - 1; ++r)
            Heights[static_cast<std::size_t>(r)] += more / rows;
        Heights[static_cast<std::size_t>(rows - 1)] += more - more / rows * (rows - 1);
        moved = true;
    }
    // PlaceRow lays every row out again from Y and the original Curs, and advances both.
    if (moved) {
        for (int ri = 0; ri < rows; ++ri)
            PlaceRow(Canvas, ri, Heights, Y, Curs);
        return;
    }
    // Nothing moved, so each spanning cell gets its slot height and is shifted into place at the Y
    // where it was measured.
    for (const TSpanning& sp : spanning) {
        TCellObj& c = *sp.Cell;
        TCellPlaces& p = MakePlaces(c);
        p.Ht = Sum(Heights, sp.Row, sp.Span);
        TCellList& row = *Rows[static_cast<std::size_t>(sp.Row)];
        row.SpanHeight = std::max(row.SpanHeight, p.Ht);
        if (!c.Empty()) {
            int at = c.Cell->Items(0)->FirstChar();
            c.Layout(Canvas, p, sp.Y, CellSpacing, CellPadding, at);
        }
    }
    Curs = curs;
}

// Lays the cell's content out at the width of its columns, less paddings and spacing, and records
// that width so Layout can shift instead of laying out again. The returned height is the larger of
// content plus vertical paddings and the height attribute, plus spacing. For example, VSize 40,
// pads 3+3, SpecHt 60 and spacing 2 give 62.
int ThtmlTable::MeasureCell(TLayoutCanvas& Canvas, TCellObj& C, int Col, int RowY, int* Curs)
{
    TCellPlaces& p = MakePlaces(C);
    p.Wd = Sum(Widths(), Col, std::max(0, std::min<int>(C.ColSpan(), NumCols - Col)));
    const TCellObj::TPads pads = C.Pads(CellPadding);
    const int width = std::max(0, p.Wd - pads.Left - pads.Right - CellSpacing);
    int mw = 0, throwAway = 0;
    // Without a cursor, the content is laid out at top 0 and its characters go into a throwaway
    // counter.
    const int top = Curs ? ClampY(int64_t(RowY) + CellSpacing + pads.Top) : 0;
    int& curs = Curs ? *Curs : throwAway;
    p.VSize = C.Cell->Layout(Canvas, top, width, 0, mw, curs); // other tables' places
    p.MeasuredWidth = width;
    return ClampY(std::max<int64_t>(int64_t(p.VSize) + pads.Top + pads.Bottom, C.SpecHt()) + CellSpacing);
}

void ThtmlTable::AppendSelection(std::string& Sink) const
{
    // The selection takes a top caption first, then every cell, then a bottom caption, matching
    // the order of the text on screen.
    if (Caption && TopCaption)
        Caption->Cell->AppendSelection(Sink);
    ForEachCell([&](const TCellObj& c) { c.Cell->AppendSelection(Sink); });
    if (Caption && !TopCaption)
        Caption->Cell->AppendSelection(Sink);
}

// Returns nil when the block's table is not a ThtmlTable.
ThtmlTable* TableOf(const TTableBlock& Block) noexcept { return dynamic_cast<ThtmlTable*>(Block.Table()); }

void ThtmlTable::Shift(int Dy, int Dc, int RefDy)
{
    TSectionBase::Shift(Dy, Dc, RefDy);
    // Cells lay their content out against a reference point of their own, which does not move.
    if (Caption)
        Caption->Cell->Shift(Dy, Dc, 0);
    // The caption's recorded top moves with the table. A clamp keeps it in range.
    if (FKept)
        FKept->Laid.CaptionTop = ClampY(int64_t(FKept->Laid.CaptionTop) + Dy);
    ForEachCell([&](const TCellObj& c) { c.Cell->Shift(Dy, Dc, 0); });
}
