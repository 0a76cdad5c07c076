// Builds tables for tests through the table constructors: rows and cells from attribute texts, cell
// content from HTML text or fixed-size items.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "html/DocTables.h"
#include "html/HtmlBuilder.h"
#include "html/HtmlParse.h"
#include "html/LayoutCanvas.h"

namespace tabletest {

// An item of a fixed width range and height.
class TFixedItem : public TPlacedItem {
public:
    // Min and Max are reported as the item's width range without any measuring, and Height becomes
    // its flow height at each layout.
    TFixedItem(TSectionList* Document, int Min, int Max, int Height)
        : TPlacedItem(Document), Min(Min), Max(Max), Height(Height)
    {}
    void WidthRange(TLayoutCanvas&, int& MinWidth, int& MaxWidth) override
    {
        MinWidth = Min;
        MaxWidth = Max;
    }
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override
    {
        // The flow height is set before the base layout runs, so the base layout works with
        // Height; its return value is passed back unchanged.
        SetFlowHeight(Height);
        return TSectionBase::Layout(Canvas, X, Y, RefX, RefY, AWidth, AHeight, IndentMgr, MaxWidth, Curs);
    }
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override
    {
        // A clone carries the same three values but belongs to the document it is given.
        return std::make_unique<TFixedItem>(Document, Min, Max, Height);
    }
    int Min, Max, Height;
};

// Attributes from "NAME=value NAME2=value" (no quotes, names upper case).
inline std::unique_ptr<TAttributeList> Attrs(const std::string& Text)
{
    // Only these names are recognised; any other name is parsed and then skipped.
    static const std::pair<const char*, Symb> names[] = {
        {"BORDER", Symb::BorderAttr},
        {"CELLPADDING", Symb::CellPaddingAttr},
        {"CELLSPACING", Symb::CellSpacingAttr},
        {"BORDERCOLOR", Symb::BorderColorAttr},
        {"WIDTH", Symb::WidthAttr},
        {"HEIGHT", Symb::HeightAttr},
        {"COLSPAN", Symb::ColSpanAttr},
        {"ROWSPAN", Symb::RowSpanAttr},
        {"BGCOLOR", Symb::BgColorAttr},
        {"BACKGROUND", Symb::BackgroundAttr},
        {"ALIGN", Symb::AlignAttr},
    };
    auto list = std::make_unique<TAttributeList>();
    std::size_t i = 0;
    // Trace for "WIDTH=50% ALIGN=x": eq 5, end 9 gives WIDTH with "50%"; spaces are skipped to 10,
    // eq 15, no later space so end 17 gives ALIGN with "x".
    while (i < Text.size()) {
        while (i < Text.size() && Text[i] == ' ')
            ++i;
        // A piece without '=' joins the next piece's name, so that name then matches nothing; text
        // with no '=' left stops the parse.
        const std::size_t eq = Text.find('=', i);
        if (eq == std::string::npos)
            break;
        std::size_t end = Text.find(' ', eq);
        if (end == std::string::npos)
            end = Text.size();
        const std::string name = Text.substr(i, eq - i), value = Text.substr(eq + 1, end - eq - 1);
        for (const auto& [n, sym] : names)
            if (name == n)
                list->Add(std::make_unique<TAttribute>(sym, AttributeNumber(value), value));
        i = end;
    }
    return list;
}

// Block owns the table until Take; Table and Row only point into it, so Tr must come before any Td
// or TdFixed.
struct TTableBuilder {
    TSectionList& Doc;
    TFontMeasurer* Measurer;
    std::unique_ptr<TTableBlock> Block;
    ThtmlTable* Table = nullptr;
    TCellList* Row = nullptr;

    // Table attributes; BlockAttrs go to the table block (WIDTH, ALIGN, HEIGHT).
    TTableBuilder(TSectionList& ADoc, TFontMeasurer* AMeasurer, const std::string& TableAttrs,
                  const std::string& BlockAttrs = "")
        : Doc(ADoc), Measurer(AMeasurer)
    {
        // Both texts are parsed into one list, joined by a space, so the table and its block each
        // see every attribute.
        auto ta = Attrs(TableAttrs + " " + BlockAttrs);
        auto table = std::make_unique<ThtmlTable>(&Doc, ta.get(), nullptr, &Doc);
        Table = table.get();
        TProperties props;
        props.PropTag = "table";
        Block = std::make_unique<TTableBlock>(&Doc, props, &Doc, Table, *ta);
        // The table moves into the block's cell; Table still points at it because the block keeps
        // owning it.
        Block->MyCell()->AddItem(std::move(table));
    }
    TTableBuilder& Tr(const std::string& A = "")
    {
        // The new row becomes the current one, and the cells that follow are added to it.
        auto row = std::make_unique<TCellList>(Attrs(A).get(), nullptr);
        Row = row.get();
        Table->AddRow(std::move(row));
        return *this;
    }
    // A cell holding Html (plain text, paragraphs ...); VAlign 1 top, 2 middle, 4 bottom.
    TCellObj& Td(const std::string& Html, const std::string& A = "", int VAlign = 2)
    {
        auto cell = std::make_unique<TCellObj>(&Doc, VAlign, Attrs(A).get(), nullptr);
        // The reference is taken before the move, so it stays valid once the row owns the cell.
        TCellObj& c = *cell;
        if (!Html.empty())
            AddHtml(*c.Cell, Html);
        Row->Add(std::move(cell));
        return c;
    }
    // A cell holding one fixed item.
    TCellObj& TdFixed(int Min, int Max, int Height, const std::string& A = "", int VAlign = 2)
    {
        auto cell = std::make_unique<TCellObj>(&Doc, VAlign, Attrs(A).get(), nullptr);
        TCellObj& c = *cell;
        c.Cell->AddItem(std::make_unique<TFixedItem>(&Doc, Min, Max, Height));
        Row->Add(std::move(cell));
        return c;
    }
    void Caption(const std::string& Html, bool Top = true)
    {
        Table->TopCaption = Top;
        AddHtml(*Table->MakeCaption().Cell, Html);
    }
    void AddHtml(TCellBasic& Cell, const std::string& Html)
    {
        // Parsing happens in a scratch list that is destroyed on return, so the first parsed
        // block's items are cloned into Doc; with no block, the cell is left unchanged.
        TSectionList scratch(Measurer);
        THtmlParser p;
        p.ParseHTMLText(scratch, Html);
        auto* body = dynamic_cast<TBlock*>(scratch.Count() > 0 ? scratch.Items(0) : nullptr);
        if (!body)
            return;
        for (const auto& item : *body->MyCell())
            Cell.AddItem(item->CreateClone(&Doc));
    }
    // After this, Block is null, but Table and Row still point into the moved block.
    std::unique_ptr<TTableBlock> Take() { return std::move(Block); }
};

// Lays Item out alone in a room of Width at y 0.
inline int LayoutAlone(TLayoutCanvas& Canvas, TSectionBase& Item, int Width, int& MaxWidth)
{
    IndentManager mgr;
    // The room runs from 0 to Width, with a left edge at 0 and a right edge at Width from y 0; the
    // available height passed is 0.
    mgr.Reset(0, Width);
    mgr.Width = Width;
    mgr.AddLeft(0, 0);
    mgr.AddRight(Width, 0);
    int curs = 0;
    return Item.Layout(Canvas, 0, 0, 0, 0, Width, 0, mgr, MaxWidth, curs);
}

} // namespace tabletest
