// Tables: rows of cells with their own item lists and an optional caption. The table turns row and
// column spans into a grid of at most 200 columns, measures every column's narrowest and widest,
// distributes the available width over the columns (pixel widths, percentages and the rest), works
// out the row heights (spanning cells share theirs) and aligns each cell's content vertically.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "html/DocBlocks.h"
#include "html/DocModel.h"
#include "html/PackedArray.h"

class TAttributeList;

// A * B / C rounded half away from zero with a 64-bit intermediate, the result saturated to int; a
// zero C leaves A as it is.
int TableMulDiv(int A, int B, int C) noexcept;

// The most columns a table grid may have.
constexpr int MaxTableColumns = 200;

// A cell's content, held in the cell record itself and read like the pointer to it. Reading it
// through a const cell still gives the content to change (its layout and paint places), as the
// content's own pointer did.
class TCellContent : public TCell {
public:
    using TCell::TCell;
    TCell* get() const noexcept { return const_cast<TCellContent*>(this); }
    TCell* operator->() const noexcept { return get(); }
    TCell& operator*() const noexcept { return *get(); }
};

// Where the last layout put a cell: its box, its content's height, and the width the measuring pass
// laid the content out with. The content's top and first character are its first item's. The table
// keeps them (see ThtmlTable::Places), not the cell: a table only parsed holds none, and a long table
// holds thousands of cells.
struct TCellPlaces {
    int Wd = 0, Ht = 0; // the cell box plus one cell spacing
    int VSize = 0;      // the content's height
    // The measuring pass laid the content out at y 0 with this width (-1: not measured).
    int MeasuredWidth = -1;
};

// One cell: its spans, its paddings and background, and its content, held in one record; the places of
// its layout in its table.
class TCellObj {
public:
    // A cell from TD/TH attributes (may be nil) and properties (may be nil). VAlign: 1 top, 2 middle,
    // 3 baseline, 4 bottom.
    TCellObj(TSectionList* Document, int VAlign, const TAttributeList* Attributes, const TProperties* Props);
    // A row-span placeholder of the grid: no content, column span 0.
    static std::unique_ptr<TCellObj> Placeholder(int RowSpan);
    // A copy for Document (printing): the background is copied only when Document prints backgrounds.
    std::unique_ptr<TCellObj> CreateClone(TSectionList* Document) const;

    bool IsPlaceholder() const noexcept { return ColSpan() == 0; }
    bool Empty() const noexcept { return IsPlaceholder() || Cell.Count() == 0; }
    // Lays the content out for real at row top Y: vertical alignment in the cell height P.Ht (Spacing
    // and Padding: the table's), the characters from Curs (which it advances).
    void Layout(TLayoutCanvas& Canvas, TCellPlaces& P, int Y, int Spacing, int Padding, int& Curs);
    // How far the content sits below the cell's top padding, as the vertical alignment puts it in P.Ht
    // (0 in an empty cell).
    int YIndent(const TCellPlaces& P, int Spacing, int Padding) const noexcept;
    // The sizes given (see TCellSizes): 0 when none.
    int SpecHt() const noexcept { return Cell.GivenSizes().SpecHt; }
    int SpecWd() const noexcept { return Cell.GivenSizes().SpecWd; }
    bool SpecWdPercent() const noexcept { return Cell.GivenSizes().SpecWdPercent; }
    // The paddings: those given, the table's Padding (not below 0) where none was given.
    struct TPads {
        int Top, Right, Bottom, Left;
    };
    TPads Pads(int Padding) const noexcept
    {
        const TCellSizes& s = Cell.GivenSizes();
        const int table = std::clamp(Padding, 0, static_cast<int>(INT16_MAX));
        const auto pad = [&](int16_t Own) { return Own >= 0 ? Own : table; };
        return {pad(s.PadTop), pad(s.PadRight), pad(s.PadBottom), pad(s.PadLeft)};
    }
    // The background picture (its own, else its row's): most cells have none and hold no record.
    TBlockBackground* Background() const noexcept { return Cell.CellPicture(); }
    void SetBackground(std::unique_ptr<TBlockBackground> Picture) { Cell.SetCellPicture(std::move(Picture)); }

    // The most rows a cell spans (a wider span covers as many).
    static constexpr int MaxRowSpan = 65534;

    // The grid fields, held in the content's spare words and bits (a long table holds thousands of
    // cells): the spans in 16 and 8 bits, the vertical alignment in 3, the places' number in 26.
    int RowSpan() const noexcept { return Cell.FOwnerTag; } // 1 to MaxRowSpan
    void SetRowSpan(int Span) noexcept { Cell.FOwnerTag = static_cast<uint16_t>(std::clamp(Span, 0, MaxRowSpan)); }
    // At most MaxTableColumns + 1: a wider span fails the grid as it would; 0: a placeholder.
    int ColSpan() const noexcept { return Cell.FCellColSpan; }
    void SetColSpan(int Span) noexcept
    {
        Cell.FCellColSpan = static_cast<uint8_t>(std::clamp(Span, 0, MaxTableColumns + 1));
    }
    int VAlign() const noexcept { return Cell.FCellVAlign; }
    void SetVAlign(int Align) noexcept { Cell.FCellVAlign = static_cast<uint8_t>(std::clamp(Align, 1, 4)) & 7; }
    // 1 + the index of its places in the table (0: none yet), at most MaxPlace.
    static constexpr uint32_t MaxPlace = TCell::PlaceMask;
    uint32_t Place() const noexcept { return Cell.FKeptSlot & MaxPlace; }
    void SetPlace(uint32_t Number) noexcept { Cell.FKeptSlot = (Cell.FKeptSlot & ~MaxPlace) | (Number & MaxPlace); }

    TCellContent Cell; // empty in a placeholder

private:
    explicit TCellObj(TSectionList* Document) noexcept : Cell(Document) { SetRowSpan(1); }
};

// Owning pointers in one block holding their count (an entry may be nil), behind one pointer rather
// than a vector's three: a long table holds thousands of rows, a page of nested tables thousands of
// tables. An entry reads like the owning pointer it stands for.
template <class T>
class TOwnedArray {
public:
    class TEntry {
    public:
        T* get() const noexcept { return P; }
        T* operator->() const noexcept { return P; }
        T& operator*() const noexcept { return *P; }
        explicit operator bool() const noexcept { return P != nullptr; }
        friend bool operator==(const TEntry& A, std::nullptr_t) noexcept { return A.P == nullptr; }

    private:
        friend class TOwnedArray;
        T* P;
    };

    TOwnedArray() noexcept = default;
    TOwnedArray(const TOwnedArray&) = delete;
    TOwnedArray& operator=(const TOwnedArray&) = delete;
    TOwnedArray(TOwnedArray&& Other) noexcept : FCells(std::move(Other.FCells)) {}
    TOwnedArray& operator=(TOwnedArray&& Other) noexcept
    {
        if (this != &Other) {
            DeleteCells();
            FCells = std::move(Other.FCells);
        }
        return *this;
    }
    ~TOwnedArray() { DeleteCells(); }

    std::size_t size() const noexcept { return FCells.size(); }
    const TEntry* data() const noexcept { return FCells.data(); }
    const TEntry* begin() const noexcept { return FCells.begin(); }
    const TEntry* end() const noexcept { return FCells.end(); }
    std::reverse_iterator<const TEntry*> rbegin() const noexcept { return std::reverse_iterator(end()); }
    std::reverse_iterator<const TEntry*> rend() const noexcept { return std::reverse_iterator(begin()); }
    const TEntry& operator[](std::size_t I) const noexcept { return FCells[I]; }

    void reserve(std::size_t Count) { FCells.reserve(Count); }
    void shrink_to_fit() { FCells.shrink_to_fit(); }
    // Takes Item over (freed when the array cannot grow).
    void push_back(std::unique_ptr<T> Item)
    {
        TEntry e;
        e.P = Item.get();
        FCells.push_back(e);
        Item.release();
    }
    // Takes entry I out (the entry stays, nil).
    std::unique_ptr<T> Take(std::size_t I) noexcept { return std::unique_ptr<T>(std::exchange(FCells[I].P, nullptr)); }

private:
    void DeleteCells() noexcept
    {
        for (TEntry& e : FCells)
            delete std::exchange(e.P, nullptr);
    }
    TPackedArray<TEntry> FCells;
};

// A row's cells.
using TRowCells = TOwnedArray<TCellObj>;

// One row: its cells in grid order (an entry may be nil after the grid is built), the heights and the
// row's background.
class TCellList {
public:
    // Attributes and Props may be nil.
    TCellList(const TAttributeList* Attributes, const TProperties* Props);
    std::unique_ptr<TCellList> CreateClone(TSectionList* Document) const;
    void Add(std::unique_ptr<TCellObj> Cell) { Cells.push_back(std::move(Cell)); }
    int Count() const noexcept { return static_cast<int>(Cells.size()); }

    // The background colour its cells without one of their own take (nil: none).
    const TColor* BkColor() const noexcept { return FLook && FLook->BkGnd ? &FLook->BkColor : nullptr; }
    // The background picture its cells without one of their own take: its URL and position (no
    // picture: each cell fetches its own). Nil when the row names none.
    const TBlockBackground* Background() const noexcept { return FLook ? FLook->Background.get() : nullptr; }

    TRowCells Cells;
    int RowHeight = 0, SpanHeight = 0;

private:
    TCellList() = default;
    // The row's background, which most rows do not have: one record, made with its first part (a long
    // table holds thousands of rows).
    struct TLook {
        TColor BkColor = NoColor;
        bool BkGnd = false;
        std::unique_ptr<TBlockBackground> Background;
    };
    std::unique_ptr<TLook> FLook;
    TLook& Look();
};

class ThtmlTable : public TPlacedItem {
public:
    // Attributes (may be nil): BORDER, CELLPADDING, CELLSPACING, BORDERCOLOR. OwnerCell: the list the
    // table's block stands in.
    ThtmlTable(TSectionList* Document, const TAttributeList* Attributes, const TProperties* Props,
               TCellBasic* OwnerCell);
    ThtmlTable(TSectionList* Document, const ThtmlTable& Source); // clone
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;

    // Fits the row's cells to their count (a long table holds thousands of rows) and notes a cell of
    // pixel width while the row is at hand: the layout decides on it before it builds the grid.
    void AddRow(std::unique_ptr<TCellList> Row)
    {
        if (Row) {
            Row->Cells.shrink_to_fit();
            for (const auto& c : Row->Cells)
                HasPixelCell |= c && !c->IsPlaceholder() && !c->SpecWdPercent() && c->SpecWd() >= 1;
        }
        Rows.push_back(std::move(Row));
        if (OwnerList)
            OwnerList->RangesChanged();
    }
    // Turns the spans into the grid (once; the first measure of the columns does it as it goes). Raises
    // EProcessError "Table has too many Columns" as soon as a row passes MaxTableColumns entries.
    void BuildGrid();
    void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth) override;
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;
    void AppendSelection(std::string& Sink) const override;
    void Shift(int Dy, int Dc, int RefDy) override;
    // Points within the table's y range go to the caption or the cell under them (the spacing between
    // cells holds nothing); the character operations visit the top caption, the cells row by row, then
    // the bottom caption.
    bool LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                     TFormControlObj*& FormControl) override;
    bool ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY) override;
    int CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                     bool& InText) override;
    int SearchText(int From, std::string_view Text, bool MatchCase) override;
    int DocToSource(int Index) override;
    int SourceToDoc(int Offset, bool Backward) override;
    bool CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y) override;
    bool CharAtCaret(int Index, char& Ch, TSectionBase*& Item) override;
    // The cell whose painted box holds (X, Y) (nil in the spacing), the caption included.
    TCellObj* CellAtPoint(int X, int Y, int* CellX = nullptr);

    // The cells in grid order (row by row), content cells only.
    template <class Fn>
    void ForEachCell(Fn&& F) const
    {
        for (const auto& row : Rows)
            for (const auto& c : row->Cells)
                if (c && !c->IsPlaceholder())
                    F(*c);
    }

    // The fields in an order that leaves no gaps, the small ones held to their sizes (a page of nested
    // tables holds thousands): the flags and the padding fill the tail of the item base.
    bool GridBuilt : 1 = false;
    bool Border : 1 = false;
    bool TopCaption : 1 = true;
    bool Floating : 1 = false;
    bool SpecWidthPercent : 1 = false;
    bool HasPixelCell : 1 = false;
    bool HasRowSpans : 1 = false; // a cell of the grid spans more than one row
    bool BkGnd : 1 = false;
    bool BorderColorSet = false;
    int16_t CellPadding = 1; // at most 50
    int CharCount() const noexcept override { return FCharCount; }
    int FCharCount = 0; // the cells' characters and the caption's, as the last layout counted them
    int SpecWidth = 0;
    int SpecHeight = 0;
    int16_t NumCols = 0;     // at most MaxTableColumns
    int16_t CellSpacing = 2; // at most 42
    TColor BkColor = NoColor;
    TColor BorderColor = NoColor;
    TOwnedArray<TCellList> Rows;
    std::unique_ptr<TCellObj> Caption; // nil until the table has one (MakeCaption)
    // The caption, made empty when there is none yet.
    TCellObj& MakeCaption();
    // Per column, as the last measure and layout left them (Percents in per-mille, 0: none): the table
    // keeps them with what it keeps for its layouts, and a table only parsed holds none.
    std::vector<int>& Widths() { return (FKept ? *FKept : Kept()).Widths; }
    const std::vector<int>& Widths() const noexcept { return FKept ? FKept->Widths : NoColumns(); }
    std::vector<int>& Percents() { return (FKept ? *FKept : Kept()).Percents; }
    const std::vector<int>& Percents() const noexcept { return FKept ? FKept->Percents : NoColumns(); }

    // What the last measure, layout and paint made of the table (all 0 before its first layout): kept
    // with what it keeps for its layouts, so a table only parsed holds none of it.
    struct TLaid {
        int TableIndent = 0;               // the rows' x within the full width (a wider caption centres them)
        int TableWidth = 0, FullWidth = 0; // the rows' width; that or the caption's, the wider
        int CaptionHeight = 0, RowsHeight = 0;
        int CaptionMinWidth = 0;
        int PaintedX = 0, PaintedY = 0; // where the last paint put the rows
        int CaptionTop = 0;             // the caption's content's (its items hold its characters)
    };
    const TLaid& Laid() const noexcept { return FKept ? FKept->Laid : NoLaid(); }
    // The same to set, made when there is none.
    TLaid& MakeLaid() { return Kept().Laid; }

    // The places of Cell's last layout in the table (a cell not laid out: zero sizes, not measured).
    const TCellPlaces& Places(const TCellObj& Cell) const noexcept
    {
        static constexpr TCellPlaces None{};
        return Cell.Place() != 0 && FKept && Cell.Place() <= FKept->Places.size() ? FKept->Places[Cell.Place() - 1]
                                                                                  : None;
    }
    // The content's offset below its top padding (see TCellObj::YIndent).
    int YIndent(const TCellObj& Cell) const noexcept
    {
        return Cell.Place() != 0 ? Cell.YIndent(Places(Cell), CellSpacing, CellPadding) : 0;
    }

private:
    // What building the grid carries from row to row: each column's rows still covered by a cell
    // above, the count of such columns, whether a cell spanning rows came yet.
    struct TGridState {
        std::array<int, MaxTableColumns> Pending{};
        int Covered = 0;
        bool RowSpans = false;
    };
    // Turns row R into its grid entries.
    void GridRow(TCellList& Row, int R, TGridState& State);
    struct TColumnRanges {
        std::vector<int> Min, Max;
        int TotalMin = 0, TotalMax = 0;
    };
    // The column minima and maxima: Absolute (pixel widths raise them) or with percentages (TheWidth:
    // what pixel widths are a share of, 0 when none).
    TColumnRanges ColumnRanges(TLayoutCanvas& Canvas, bool Absolute, int TheWidth);
    // The ranges of the variant the cells ask for (TheWidth: for the variant with percentages).
    TColumnRanges Columns(TLayoutCanvas& Canvas, int TheWidth);
    // Measures every cell; builds the grid row by row on the way when it has not been built.
    TColumnRanges MeasureColumns(TLayoutCanvas& Canvas, bool Absolute, int TheWidth);
    // Lays a cell's content out in the width of its columns from Col; the height its row needs. With
    // Curs, at the top of a row at RowY and from character Curs (which it advances), else at y 0.
    int MeasureCell(TLayoutCanvas& Canvas, TCellObj& Cell, int Col, int RowY = 0, int* Curs = nullptr);
    // The columns' widths for a table NewWidth wide from their ranges (the widths of the columns' contents).
    void SetColumnWidths(const TColumnRanges& R, int NewWidth);
    void DistributePercent(const TColumnRanges& R, int NewWidth);
    void DistributeFree(TColumnRanges R, int NewWidth);
    void GeneralRule(const TColumnRanges& R, int NewWidth);
    int CaptionMin(TLayoutCanvas& Canvas);
    // The caption laid out from At (its top) in the full width, its characters from Curs on.
    void LayOutCaption(TLayoutCanvas& Canvas, int At, int& Curs);
    // The rows laid out from Y where each row is as tall as its own cells: each row goes to its place
    // once its cells are measured. Heights gets the rows' heights; Y and Curs move past the rows.
    void LayOutRowsInTurn(TLayoutCanvas& Canvas, std::vector<int>& Heights, int64_t& Y, int& Curs);
    // The same where cells span rows or the table's height is set, which can make rows taller than
    // their own cells.
    void LayOutSpannedRows(TLayoutCanvas& Canvas, std::vector<int>& Heights, int64_t& Y, int& Curs);
    // Row Ri placed at Y with its height from Heights, its cells laid out there; Y moves below it.
    void PlaceRow(TLayoutCanvas& Canvas, int Ri, const std::vector<int>& Heights, int64_t& Y, int& Curs);

    // The width ranges of the cells with content, kept for the measures of the columns after the
    // first (pixel cells seen late, other widths): one array indexed by the order the measure visits
    // the cells in, which holds while the range epoch does. A cell's range good for one pass only
    // holds in the pass and on the canvas the array names.
    struct TCellRanges {
        struct TRange {
            int Min = -1, Max = 0; // Min -1: none; Max below 0: good for one pass (its complement)
        };
        uint32_t Epoch = 0, Pass = 0;
        const TLayoutCanvas* Canvas = nullptr;
        uint32_t Count = 0;
        TRange* Ranges() noexcept { return reinterpret_cast<TRange*>(this + 1); }
        static std::size_t Bytes(std::size_t Count) noexcept { return sizeof(TCellRanges) + Count * sizeof(TRange); }
        // The ranges go with it.
        static void operator delete(TCellRanges* P, std::destroying_delete_t) noexcept
        {
            const std::size_t bytes = Bytes(P->Count);
            P->~TCellRanges();
            DeleteArrayBlock(P, bytes);
        }
    };
    // What the table keeps for its layouts, made when its grid is built (a table only parsed has
    // none). The column ranges measured during a layout: the table's block asks for them before the
    // table lays out, and a long table would otherwise visit every cell twice; a layout again visits
    // none while the ranges hold (see TRangeStamp). The ranges of its cells, and the slots their text
    // lays its lines out in (see TLineSlots): per table, not per cell.
    struct TKept {
        TRangeStamp Stamp; // of the column ranges (an epoch of 0: none measured)
        const TLayoutCanvas* Canvas = nullptr;
        std::unique_ptr<int[]> Values; // Columns minima, then maxima, then percentages (per-mille)
        std::unique_ptr<TCellRanges> Cells;
        TLineSlots Lines;
        int TheWidth = 0;
        int TotalMin = 0, TotalMax = 0;
        uint32_t Columns = 0;
        uint32_t TextCells = 0; // the grid's cells with content, the caption aside
        bool Absolute = false;
        TPackedArray<TCellPlaces> Places;  // by TCellObj::Place(), made as the layout first reaches a cell
        std::vector<int> Widths, Percents; // see Widths()
        TLaid Laid;
    };
    static const std::vector<int>& NoColumns() noexcept;
    static const TLaid& NoLaid() noexcept;
    std::unique_ptr<TKept> FKept;
    TKept& Kept();
    // The places of Cell, made when it has none (room for every cell of the grid at the first).
    TCellPlaces& MakePlaces(TCellObj& Cell);
    // The cell ranges made Count long, those kept staying.
    TCellRanges* ResizeCellRanges(std::size_t Count);
    // The width range of Cell, the I-th cell with content the measure visits: kept, else measured.
    void CellRange(TLayoutCanvas& Canvas, uint32_t I, TCell& Cell, int& MinWidth, int& MaxWidth);
};

// The table a table block holds (nil when its item is something else).
ThtmlTable* TableOf(const TTableBlock& Block) noexcept;
