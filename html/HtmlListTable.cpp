// The HTML parser's readers of tables and lists: rows, cells and captions of a table; the list kinds
// with their numbering and the items of lists, also items standing outside any list.
#include <climits>

#include "html/HtmlBuilder.h"
#include "html/HtmlSupport.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"

namespace {

// Symbols that end the content of a table cell or caption.
const TSymbSet& TableSet()
{
    // Built once, on first use, and shared by every call. The table loop and the cell and caption
    // readers pass this set to ParseHtmlBody, so a cell's content ends at the next table part.
    static const TSymbSet set{Symb::TableEnd, Symb::TD,    Symb::TDEnd,   Symb::TR,        Symb::TREnd,
                              Symb::TH,       Symb::THEnd, Symb::Caption, Symb::CaptionEnd};
    return set;
}

// Symbols that end the content of a list item that the main loop reads.
const TSymbSet& ListItemSet()
{
    static const TSymbSet set{Symb::OL, Symb::LI, Symb::UL, Symb::Dir, Symb::Menu, Symb::DL, Symb::DD, Symb::DT};
    return set;
}

// Symbols that end the content of a list that the main loop reads.
const TSymbSet& ListBlockSet()
{
    // Unlike ListItemSet, this set holds end tags and Eof. A CENTER, FORM or DIV read inside a
    // list therefore stops at the list's end as well as at the next item.
    static const TSymbSet set{Symb::OLEnd, Symb::LI, Symb::ULEnd, Symb::DirEnd,        Symb::MenuEnd,
                              Symb::DLEnd, Symb::DD, Symb::DT,    Symb::BlockQuoteEnd, Symb::Eof};
    return set;
}

// What list and item loops hand to the element reader.
const TSymbSet& ListElementSet()
{
    static const TSymbSet set{
        Symb::Text,      Symb::B,         Symb::I,         Symb::BR,       Symb::H,           Symb::HEnd,
        Symb::Em,        Symb::Strong,    Symb::U,         Symb::HR,       Symb::Cite,        Symb::Var,
        Symb::TT,        Symb::Code,      Symb::Kbd,       Symb::Samp,     Symb::BEnd,        Symb::IEnd,
        Symb::EmEnd,     Symb::StrongEnd, Symb::UEnd,      Symb::CiteEnd,  Symb::VarEnd,      Symb::TTEnd,
        Symb::CodeEnd,   Symb::KbdEnd,    Symb::SampEnd,   Symb::Pre,      Symb::Img,         Symb::A,
        Symb::AEnd,      Symb::Table,     Symb::Input,     Symb::TextArea, Symb::TextAreaEnd, Symb::Select,
        Symb::Font,      Symb::FontEnd,   Symb::BaseFont,  Symb::Sub,      Symb::Sup,         Symb::Big,
        Symb::Small,     Symb::SubEnd,    Symb::SupEnd,    Symb::BigEnd,   Symb::SmallEnd,    Symb::Map,
        Symb::Page,      Symb::Script,    Symb::ScriptEnd, Symb::S,        Symb::Strike,      Symb::SEnd,
        Symb::StrikeEnd, Symb::Panel,     Symb::NoBr,      Symb::NoBrEnd,  Symb::Wbr,         Symb::Span,
        Symb::SpanEnd,
    };
    return set;
}

// Only the five list kinds are covered here. ADDRESS and BLOCKQUOTE also go through ParseHtmlList,
// but the list and item loops test for them separately.
bool IsListSymbol(Symb S) noexcept
{
    return S == Symb::OL || S == Symb::UL || S == Symb::Dir || S == Symb::Menu || S == Symb::DL;
}

// The first number of an OL: START when it is a number from 0 to the largest int, else 1.
int ListStart(const TAttribute* Start)
{
    if (!Start)
        return 1;
    double v = 0;
    // The test !(v >= 0) also rejects a NaN result. For example, START="-2" or START="x" gives 1,
    // and START="7" gives 7.
    if (!html::TextToReal(Trim(Start->Text), v) || !(v >= 0) || v > static_cast<double>(INT_MAX))
        return 1;
    return html::RoundToInt(v);
}

// Runs Read one block level deeper in Depth, then Finish closes the block: also when Read throws, before
// the exception goes on.
template <class Read, class Finish>
void ReadOneLevelDeeper(int& Depth, const Read& read, const Finish& finish)
{
    // The depth is restored before finish runs, so the closing code sees the level the block was
    // opened at.
    ++Depth;
    FinishAfter(read, [&] {
        --Depth;
        finish();
    });
}

} // namespace

void THtmlParser::PopPropsTo(int Level)
{
    // Entry 0 holds the document defaults and is never popped. A Level of -1 therefore stops at 0.
    while (PropStackIndex() > Level && PropStackIndex() > 0)
        PopProps();
}

bool THtmlParser::InCenter() const
{
    // The scan goes from the top down to entry 1 and skips the defaults entry. Any open element
    // pushed with the tag "center" counts, however deep it is.
    for (int i = PropStackIndex(); i >= 1; --i)
        if (FStack[static_cast<std::size_t>(i)]->PropTag == "center")
            return true;
    return false;
}

int THtmlParser::GetVAlignAttr(int Default) const
{
    const TAttribute* a = Attributes.Find(Symb::VAlignAttr);
    if (!a)
        return Default;
    // The comparison ignores letter case, so VALIGN="Middle" gives 2. "baseline" is treated like
    // "top", and any other value keeps Default.
    const std::string v = LowerCase(a->Text);
    if (v == "top" || v == "baseline")
        return 1;
    if (v == "middle")
        return 2;
    if (v == "bottom")
        return 4;
    return Default;
}

// ---------------------------------------------------------------------------------------------
// Tables

void THtmlParser::CloseTableCell(TCellList* Row, std::unique_ptr<TCellObj>& CellObj)
{
    // With no cell open (for example, before the first TD), there is nothing to close.
    if (!Cell)
        return;
    CloseSection();
    // The cell goes into the row only while Cell is that cell's own list. When Cell is the caption
    // or another container, the cell object stays where it is, but Cell is still cleared.
    if (CellObj && Cell == CellObj->Cell.get()) {
        Cell->ZeroLastBottomMargin();
        Cell->Trim();
        Row->Add(std::move(CellObj));
    }
    Cell = nullptr;
}

void THtmlParser::AddTableRow(TTableRows& Rows)
{
    CloseTableCell(Rows.Row.get(), Rows.CellObj);
    Rows.Table->AddRow(std::move(Rows.Row));
    // Popping to the level recorded before the row's entry was pushed removes both the TR entry
    // and any cell entry above it.
    PopPropsTo(Rows.RowLevel);
}

void THtmlParser::ReadTableCell(TTableRows& Rows)
{
    if (InLink)
        EndAnchor();
    // A TD or TH before any TR opens an implicit row. Its level is recorded before its "tr" entry
    // is pushed, so AddTableRow pops that entry too.
    if (!Rows.Row) {
        Rows.RowVAlign = 2;
        Rows.RowLevel = PropStackIndex();
        PushProps("tr", "", "", "", nullptr);
        Rows.Row = std::make_unique<TCellList>(nullptr, &Top());
    } else {
        CloseTableCell(Rows.Row.get(), Rows.CellObj);
        // Only the previous cell's entries are dropped; the row's entry at RowLevel + 1 stays for
        // the next cell.
        PopPropsTo(Rows.RowLevel + 1);
    }
    const bool th = Sy == Symb::TH;
    PushElementProps(th ? "th" : "td");
    AlignToProps();
    // A text-align of "none" means neither the page nor its rules set one. A TH then takes
    // "center" and a TD takes "left", and only as a value that was unset.
    if (SameText(Top().Props[piTextAlign].AsText(), "none"))
        TopAssignIfUnset(piTextAlign, *TextAlignValue(th ? "center" : "left"));
    // A cell's VALIGN falls back to its row's value, which is 2 (middle) unless the TR gave one.
    Rows.CellObj = std::make_unique<TCellObj>(MasterList, GetVAlignAttr(Rows.RowVAlign), &Attributes, &Top());
    Cell = Rows.CellObj->Cell.get();
    // NOWRAP is honoured only for a cell without a specified width.
    SetNoBreak(Rows.CellObj->SpecWd() == 0 && Attributes.Find(Symb::NoWrapAttr) != nullptr);
    SkipWhiteSpace();
    Next();
    // The cell's content runs until the next table part or the table's end, which is then left
    // current for the table loop.
    ParseHtmlBody(TableSet());
}

void THtmlParser::ReadTableCaption(TTableRows& Rows)
{
    if (InLink)
        EndAnchor();
    SetNoBreak(false);
    // A caption ends the cell that is open.
    CloseTableCell(Rows.Row.get(), Rows.CellObj);
    // Any ALIGN other than "bottom", in any letter case, puts the caption on top. Without ALIGN,
    // the table's own setting stays.
    if (const TAttribute* a = Attributes.Find(Symb::AlignAttr))
        Rows.Table->TopCaption = LowerCase(a->Text) != "bottom";
    const int level = PropStackIndex();
    Cell = Rows.Table->MakeCaption().Cell.get();
    PushElementProps("caption");
    Next();
    ParseHtmlBody(TableSet());
    CloseSection();
    PopPropsTo(level);
    if (Cell)
        Cell->Trim();
    Cell = nullptr;
    // Only the caption's own end tag is consumed. Any other table part that ended it is left for
    // the table loop.
    if (Sy == Symb::CaptionEnd)
        Next();
}

void THtmlParser::ParseHtmlTable()
{
    // The depth check comes before anything is pushed or built, so a skipped table leaves no entry
    // on the property stack. The INT_MAX guard keeps the count from overflowing.
    if (BlockDepth >= MaxBlockDepth) {
        // Nested too deep: the table's content flows into the current container, and the table that
        // holds it ignores the rows and cells up to the matching end.
        if (FSkippedTables < INT_MAX)
            ++FSkippedTables;
        Next();
        return;
    }
    if (InLink)
        EndAnchor();
    CloseSection();
    TCellBasic* const outerCell = Cell;
    const bool savedNoBreak = NoBreak;
    const int outerLevel = PropStackIndex();
    // The alignment is read from the enclosing entry, before the table's own entry is pushed.
    const bool centered = LowerCase(Top().Props[piTextAlign].AsText()) == "center";
    PushElementProps("table");

    auto table = std::make_unique<ThtmlTable>(MasterList, &Attributes, &Top(), outerCell);
    TTableRows rows;
    rows.Table = table.get();
    auto block = std::make_unique<TTableBlock>(MasterList, Top(), outerCell, rows.Table, Attributes);
    // A floating table is never centered, not even inside CENTER.
    if (!block->IsFloating() && (centered || InCenter()))
        block->Centered = true;
    block->MyCell()->AddItem(std::move(table));

    // Rows are popped back to this level, which keeps the TABLE entry on the stack.
    rows.RowLevel = PropStackIndex();
    // Skipped tables are counted per table. A nested table starts at zero, and finish puts the
    // enclosing table's count back.
    const int savedSkipped = FSkippedTables;
    FSkippedTables = 0;
    // No cell is open until the first TD or TH. Text read before one goes through the Text case
    // below.
    Cell = nullptr;
    ++BlockDepth;

    // Every exit: what was read stays in the table, the table in the enclosing cell, and the state is
    // as it was before the table.
    auto finish = [&] {
        --BlockDepth;
        FSkippedTables = savedSkipped;
        // A cell still open at exit is kept. Its section is closed only while the cell is current,
        // because Cell may be the caption or the enclosing cell.
        if (rows.CellObj) {
            if (Cell == rows.CellObj->Cell.get())
                CloseSection();
            rows.CellObj->Cell->Trim();
            // A cell without a row gets a row with no attributes, so that the cell is not lost.
            if (!rows.Row)
                rows.Row = std::make_unique<TCellList>(nullptr, nullptr);
            rows.Row->Add(std::move(rows.CellObj));
        }
        if (rows.Row)
            rows.Table->AddRow(std::move(rows.Row));
        PopPropsTo(outerLevel);
        Cell = outerCell;
        // The table block joins the enclosing cell only after all its rows. Text read outside the
        // cells was closed into sections before this, so it comes before the table.
        outerCell->AddItem(std::move(block));
        SetNoBreak(savedNoBreak);
    };

    FinishAfter(
        [&] {
            Next();
            while (Sy != Symb::TableEnd && Sy != Symb::Eof) {
                const uint64_t read = FSymbolsRead;
                // While tables skipped for depth are pending and a cell is open, a table part is
                // read past. The content after it goes on into the current cell instead of opening
                // rows or cells.
                if (FSkippedTables > 0 && Cell && TableSet().Contains(Sy)) {
                    // A part of a table nested too deep: its content stays in this cell.
                    if (Sy == Symb::TableEnd)
                        --FSkippedTables;
                    Next();
                    ParseHtmlBody(TableSet());
                    continue;
                }
                switch (Sy) {
                case Symb::TD:
                case Symb::TH: ReadTableCell(rows); break;
                case Symb::TDEnd:
                case Symb::THEnd:
                    CloseTableCell(rows.Row.get(), rows.CellObj);
                    if (rows.Row)
                        PopPropsTo(rows.RowLevel + 1);
                    Next();
                    break;
                case Symb::TR:
                    if (InLink)
                        EndAnchor();
                    if (rows.Row)
                        AddTableRow(rows);
                    // The level is taken before the TR's entry is pushed, so AddTableRow removes
                    // that entry.
                    rows.RowLevel = PropStackIndex();
                    PushElementProps("tr");
                    AlignToProps();
                    rows.Row = std::make_unique<TCellList>(&Attributes, &Top());
                    rows.RowVAlign = GetVAlignAttr(2);
                    Next();
                    break;
                case Symb::TREnd:
                    if (InLink)
                        EndAnchor();
                    if (rows.Row)
                        AddTableRow(rows);
                    Next();
                    break;
                case Symb::Caption: ReadTableCaption(rows); break;
                case Symb::Text:
                    // Text outside the cells stands before the table.
                    Cell = outerCell;
                    ParseHtmlBody(TableSet());
                    CloseSection();
                    Cell = nullptr;
                    break;
                default: Next(); break; // stray tags between the cells
                }
                // When an action read no symbol, the symbol is skipped. This keeps the loop from
                // running forever on the same symbol.
                if (read == FSymbolsRead)
                    Next();
            }
            if (InLink)
                EndAnchor();
            CloseTableCell(rows.Row.get(), rows.CellObj);
            if (rows.Row)
                AddTableRow(rows);
        },
        finish);
    // This consumes the table's end tag, or reads on at the end of input.
    Next();
}

// ---------------------------------------------------------------------------------------------
// Lists

void THtmlParser::ParseHtmlList(Symb ListSy, const TSymbSet& TermSet)
{
    // A list nested too deep keeps none of its structure. Only its start tag is dropped.
    if (BlockDepth >= MaxBlockDepth) {
        Next(); // nested too deep: the items flow into the current container
        return;
    }
    const Symb endSy = EndSymbolOf(ListSy);
    int index = 1;
    char listType = '1';
    bool plain = false;
    if (ListSy == Symb::OL) {
        index = ListStart(Attributes.Find(Symb::StartAttr));
        // Only the first character of TYPE counts. For example, TYPE="iv" gives 'i'.
        if (const TAttribute* t = Attributes.Find(Symb::TypeAttr); t && !t->Text.empty())
            listType = t->Text[0];
    } else if (ListSy == Symb::UL) {
        plain = Attributes.Find(Symb::PlainAttr) != nullptr;
    }
    CloseSection();
    const std::string tag(TagNameOfSymbol(ListSy));
    // When the stack is full, nothing is pushed. The marker style is then not set, and finish pops
    // nothing.
    const bool pushed = PushElementProps(tag);
    if (pushed) {
        // TYPE and PLAIN choose the markers as a style would.
        const char* style = nullptr;
        // PLAIN turns markers off. For an OL with TYPE, 'a' gives lower-alpha, 'A' upper-alpha,
        // 'i' lower-roman and 'I' upper-roman; any other character gives decimal.
        if (plain)
            style = "none";
        else if (ListSy == Symb::OL && Attributes.Find(Symb::TypeAttr))
            style = listType == 'a'   ? "lower-alpha"
                    : listType == 'A' ? "upper-alpha"
                    : listType == 'i' ? "lower-roman"
                    : listType == 'I' ? "upper-roman"
                                      : "decimal";
        if (style)
            TopChange({piListStyleType, std::string(style)});
    }
    const TOpenBlock block = OpenBlock(tag);
    // DL, ADDRESS and BLOCKQUOTE open a block without list indentation.
    block.Block->ListIndent = ListSy == Symb::OL || ListSy == Symb::UL || ListSy == Symb::Dir || ListSy == Symb::Menu;
    TCellBasic* const ownerCell = block.Owner;
    auto finish = [&] {
        CloseSection();
        block.Block->MyCell()->ZeroLastBottomMargin();
        if (pushed)
            PopPropsOfTag(tag);
        block.Block->MyCell()->Trim();
        Cell = ownerCell;
    };
    Next();
    const auto readList = [&] {
        static const TSymbSet emptyEnds{Symb::OLEnd,   Symb::ULEnd, Symb::DirEnd,
                                        Symb::MenuEnd, Symb::DLEnd, Symb::BlockQuoteEnd};
        // A list end tag right after the start tag means the list is empty, so no item is read.
        if (!emptyEnds.Contains(Sy)) {
            while (Sy != endSy && Sy != Symb::Eof && !TermSet.Contains(Sy)) {
                const uint64_t read = FSymbolsRead;
                const Symb sy = Sy;
                // The number goes up for every LI, DD and DT, and stops at INT_MAX. For example,
                // an OL with START=5 numbers its items 5, 6, 7.
                if (sy == Symb::LI || sy == Symb::DD || sy == Symb::DT) {
                    ParseHtmlListItem(ListSy, sy, index, TermSet, plain, listType);
                    if (index < INT_MAX)
                        ++index;
                } else if (IsListSymbol(sy)) {
                    ParseHtmlList(sy, TermSet);
                } else if (sy == Symb::Address || sy == Symb::BlockQuote) {
                    CloseSection();
                    ParseHtmlList(sy, TermSet);
                } else if (sy == Symb::P) {
                    ParseParagraph(TermSet);
                } else if (sy == Symb::Center || sy == Symb::Form || sy == Symb::Div) {
                    // ListBlockSet is added so that the block also stops at the next item or at
                    // any list's end.
                    ParseHtmlBody(TermSet + ListBlockSet());
                } else if (ListElementSet().Contains(sy)) {
                    ParseHtmlElement();
                } else {
                    // Symbols that cannot stand in a list are skipped.
                    Next();
                }
                if (read == FSymbolsRead)
                    Next();
            }
        }
    };
    ReadOneLevelDeeper(BlockDepth, readList, finish);
    // Only the list's own end tag is consumed. A symbol from TermSet stays current for the caller.
    if (Sy == endSy)
        Next();
}

void THtmlParser::ParseHtmlListItem(Symb ListSy, Symb ItemSy, int Index, const TSymbSet& TermSet, bool Plain,
                                    char ListType)
{
    if (BlockDepth >= MaxBlockDepth) {
        Next();
        return;
    }
    // The pending section is closed before the item, so earlier text does not flow into the item.
    CloseSection();
    const std::string tag(TagNameOfSymbol(ItemSy));
    const bool pushed = PushElementProps(tag);
    TCellBasic* const owner = Cell;
    auto item = std::make_unique<TBlockLI>(MasterList, Top(), Cell, ListSy, Plain, ListType, Index);
    TBlockLI* const li = item.get();
    // The item block goes into the current container, which must be set. Its own cell then takes
    // the item's content, starting with a fresh section.
    Cell->AddItem(std::move(item));
    Cell = li->MyCell();
    Section = std::make_unique<TSection>(MasterList, nullptr, Top(), &CurrentUrlTarget, Cell);
    auto finish = [&] {
        CloseSection();
        li->MyCell()->ZeroLastBottomMargin();
        if (pushed)
            PopPropsOfTag(tag);
        li->MyCell()->Trim();
        Cell = owner;
    };
    SkipWhiteSpace();
    Next();
    const auto readItem = [&] {
        // An item outside any list (Symb::None) ends at a P. Inside a list, a P becomes a
        // paragraph within the item.
        const bool inList = IsListSymbol(ListSy);
        for (;;) {
            const uint64_t read = FSymbolsRead;
            const Symb sy = Sy;
            if (sy == Symb::Eof || TermSet.Contains(sy))
                break;
            if (sy == Symb::P) {
                if (!inList)
                    break;
                ParseParagraph(TSymbSet());
            } else if (IsListSymbol(sy)) {
                ParseHtmlList(sy, TermSet);
                // The nested list's bottom margin is dropped when it ends the item so far.
                li->MyCell()->ZeroLastBottomMargin();
            } else if (sy == Symb::Address || sy == Symb::BlockQuote || sy == Symb::Center || sy == Symb::Form ||
                       sy == Symb::Div) {
                ParseHtmlBody(TermSet + ListItemSet());
            } else if (sy == Symb::UnknownTag) {
                Next();
            } else if (ListElementSet().Contains(sy) && sy != Symb::HEnd && sy != Symb::HR && sy != Symb::Pre) {
                ParseHtmlElement();
            } else {
                break; // the next item, the list's end, a block end: the list decides
            }
            if (read == FSymbolsRead)
                Next();
        }
    };
    ReadOneLevelDeeper(BlockDepth, readItem, finish);
}
