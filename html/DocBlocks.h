// Block items: a box with margins, borders and padding around an item list, made from an element's style
// properties, with margin collapsing against the blocks before it, the width rules of the box model, and
// the heirs for the body, horizontal rules and list items with their markers.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "html/DocModel.h"
#include "html/DocObjects.h"
#include "platform/core/Geometry.h"

// Where the tiles of a background picture of ImageSize start along one axis of a box of BoxSize: one
// tile at the position's offset, or for a repeating axis every tile from the first that covers the
// box's start to the box's end.
std::vector<int> BackgroundTileStarts(const TBgPosRec& Pos, int BoxSize, int ImageSize);

// The tiled background a block builds at its first paint with the picture loaded (the visual
// layer's bitmaps: tiles, mask and work bitmap), kept until the block goes.
class TBackgroundTiles {
public:
    virtual ~TBackgroundTiles() = default;
};

// Fetches and sizes a background or marker picture at layout (when the document shows images);
// one that failed to load is dropped. True when a picture is there to show.
bool FetchBlockPicture(TLayoutCanvas& Canvas, const TSectionList* Document, std::unique_ptr<TImageObj>& Picture);

// The box values of a block, in a record shared with the document's other blocks that hold the same
// values (a page has few distinct ones); a block that changes a value moves to the record of its new
// values.
class TBlockBox {
public:
    // The record of a block with every value unset, shared by the whole process.
    TBlockBox();
    const TPropValue& operator[](int Index) const noexcept { return (*FValues)[Index]; }
    operator const TBoxVariants&() const noexcept { return *FValues; }
    // Document nil: a record of the block's own.
    void Assign(TBoxVariants&& Values, TSectionList* Document);
    void Set(int Index, const TPropValue& Value, TSectionList* Document);

private:
    TSharedBox FValues;
};

// The background picture of a block: most blocks have none and hold no record.
struct TBlockBackground {
    std::string Image; // the URL; the picture is fetched at layout
    TBackgroundPos Pos;
    std::unique_ptr<TImageObj> Picture; // nil when loading failed
    bool Pending = false;               // the tiles must be (re)built
    bool Opaque = false;                // the built tiles cover the whole box
    std::unique_ptr<TBackgroundTiles> Tiles;
};

class TBlock : public TPlacedItem {
public:
    TBlock(TSectionList* Document, const TProperties& Props, TCellBasic* OwnerCell, bool Collapse = true);
    TBlock(TSectionList* Document, const TBlock& Source); // clone
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    void AppendSelection(std::string& Sink) const override { MyCell()->AppendSelection(Sink); }
    void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth) override;
    // The content width for AWidth; AutoCount is the number of automatic values among width and the
    // left and right margins. Min and Max are the content's width range.
    virtual int ResolveWidths(TLayoutCanvas& Canvas, int AWidth, int AHeight, int AutoCount);
    // Lays the box out between the float edges: cleared below floats, floating, positioned; the content
    // against the same indent manager with this block current.
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;
    void Shift(int Dy, int Dc, int RefDy) override;
    bool LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                     TFormControlObj*& FormControl) override
    {
        return MyCell()->LinkAtPoint(Canvas, X, Y, Link, FormControl);
    }
    bool ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY) override
    {
        return MyCell()->ObjectAtPoint(X, Y, Obj, ObjX, ObjY);
    }
    int CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                     bool& InText) override
    {
        return MyCell()->CaretAtPoint(Canvas, X, Y, CaretX, CaretY, CaretHeight, InText);
    }
    int SearchText(int From, std::string_view Text, bool MatchCase) override
    {
        return MyCell()->SearchText(From, Text, MatchCase);
    }
    int DocToSource(int Index) override { return MyCell()->DocToSource(Index); }
    int SourceToDoc(int Offset, bool Backward) override { return MyCell()->SourceToDoc(Offset, Backward); }
    bool CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y) override
    {
        return MyCell()->CaretToPoint(Canvas, Index, X, Y);
    }
    bool CharAtCaret(int Index, char& Ch, TSectionBase*& Item) override
    {
        return Index >= FirstChar() && Index <= FirstChar() + FCharCount && MyCell()->CharAtCaret(Index, Ch, Item);
    }
    void RegisterPosition() override { MyCell()->RegisterPositions(); }
    TBlock* AsBlock() noexcept override { return this; }
    virtual bool IsListItem() const noexcept { return false; }

    // Resolves the box (SetBoxInts) for the given width and height; returns the automatic count.
    int ConvertBox(int AWidth, int AHeight);
    bool IsAbsolute() const noexcept { return Positioning == 1; }
    bool IsFloating() const noexcept { return FloatKind != 0; }
    // The bottom margin as stored (a paragraph default when DefaultBottomMargin).
    void ZeroBottomMargin() { SetBox(piMarginBottom, int32_t(0)), DefaultBottomMargin = false; }
    void SetBox(int Index, const TPropValue& Value) { BoxValues.Set(Index, Value, OwnerList); }

    // The em of the block's font, at most 65535 (the largest font drawn has an em far below that); its
    // ex is half of it. With the flags it fills the room the item base leaves before the box values.
    uint16_t EmSize = 0;
    // The flags in two bytes.
    uint8_t FloatKind : 3 = 0;   // 0 none, 5 left, 6 right
    uint8_t ClearKind : 2 = 0;   // 0 none, 1 left, 2 right, 3 both
    uint8_t Positioning : 2 = 0; // 0 static, 1 absolute, 2 relative
    bool HasBorder : 1 = false;
    bool ListIndent : 1 = false;
    bool Hidden : 1 = false;
    bool DefaultBottomMargin : 1 = false;
    // As the last layout left them: the top anchors go to (the content's), the top of the margin box,
    // the bottom of the room the block takes (margins included) and of what it paints.
    int AnchorTop = 0, PaintTop = 0, FlowBottom = 0, PaintBottom = 0;
    // The height it paints with the floats its content leaves open, and its content's characters.
    int FPaintHeight = 0, FCharCount = 0;
    int PaintHeight() const noexcept override { return FPaintHeight; }
    int CharCount() const noexcept override { return FCharCount; }
    int AnchorY() override { return AnchorTop; }
    int PaintTopY() const noexcept override { return PaintTop; }
    int PaintBottomY() const noexcept override { return PaintBottom; }
    int FlowBottomY() const noexcept override { return FlowBottom; }
    int ExSize() const noexcept { return EmSize / 2; }
    TBlockBox BoxValues;
    // Reads the slots of the box as the last layout resolved it (not the colours or border styles).
    struct TBoxInts {
        const TResolvedBox& Slots;
        const TBoxValues* Wide; // nil unless Slots is wide
        int operator[](int Index) const noexcept { return Wide ? (*Wide)[Index] : Slots[Index]; }
    };
    TBoxInts BoxInts() const noexcept { return {*FBoxInts, FBoxInts->IsWide() ? FRare->WideBox.get() : nullptr}; }
    int BoxInt(int Index) const noexcept { return BoxInts()[Index]; }
    // The box as the last layout resolved it, with the colours and border styles of BoxValues.
    TBoxValues Resolved() const noexcept;
    // Keeps the resolved slots of Values as the box of the last layout.
    void SetBoxInts(const TBoxValues& Values);
    // Changes resolved slots of it: (index, value) pairs.
    void SetBoxSlots(std::initializer_list<std::pair<int, int>> Slots);
    void SetBoxInt(int Index, int Value) { SetBoxSlots({{Index, Value}}); }

private:
    // Keeps Box as the resolved box, in the document's record of it.
    void KeepResolved(const TResolvedBox& Box);
    // The box of a block not laid out yet: every slot 0 (one record for the whole process).
    static const TShared<TResolvedBox>& Unresolved();
    TShared<TResolvedBox> FBoxInts = Unresolved();

public:
    TBlockCell Content; // the block's items, held in the block
    TBlockCell* MyCell() noexcept { return &Content; }
    const TBlockCell* MyCell() const noexcept { return &Content; }

private:
    // The parts few blocks have, in one record: made at construction for positioned blocks and those
    // that clear floats, else when the first part is set.
    struct TRare {
        std::unique_ptr<TBlockBackground> Background;
        std::vector<TSectionBase*> ZOrder;        // empty: the items' order
        std::unique_ptr<TImageObj> MarkerPicture; // a list item's list-style-image
        std::unique_ptr<TBoxValues> WideBox;      // the resolved box when FBoxInts is wide
        int PositionedZ = 0;                      // from z-index (positioned blocks)
        int ComputedTop = 0, ComputedLeft = 0;    // the offsets of positioned blocks, as laid out
        int ClearAddon = 0;                       // the space cleared below floats, as laid out
        int ListNumber = 0;                       // a list item's number too large for the item
    };
    std::unique_ptr<TRare> FRare;
    // The record, made when missing.
    TRare& Rare();
    // Drops the record once it holds nothing and the block does not need it.
    void DropEmptyRare() noexcept;

public:
    // The content's width, and its x less the block's (the painter places the block; the block keeps no
    // x of its own).
    int ContentWidth = 0, ContentLeftOffset = 0;
    // Paint order among the items of a block: higher is painted later. Positioned blocks take it from
    // z-index; floats and absolutely positioned blocks without one stand above the flow.
    int ZOrder() const noexcept override
    {
        const int z = Positioning != 0 ? FRare->PositionedZ : 0;
        return z == 0 && FloatKind != 0 ? 1 : z;
    }
    // The offsets of a positioned block as its last layout resolved them (0 for other blocks).
    int ComputedTop() const noexcept { return Positioning != 0 ? FRare->ComputedTop : 0; }
    int ComputedLeft() const noexcept { return Positioning != 0 ? FRare->ComputedLeft : 0; }
    // The space the last layout cleared below floats before the block.
    int ClearAddon() const noexcept { return ClearKind != 0 ? FRare->ClearAddon : 0; }
    // A list item's list-style-image picture (it keeps its address); nil when none or when loading
    // failed.
    TImageObj* MarkerPicture() const noexcept { return FRare ? FRare->MarkerPicture.get() : nullptr; }

protected:
    std::unique_ptr<TImageObj>& MarkerPictureSlot() { return Rare().MarkerPicture; }
    int& RareListNumber() { return Rare().ListNumber; }
    int RareListNumber() const noexcept { return FRare->ListNumber; }

public:
    // The background picture record; nil: none.
    TBlockBackground* Background() const noexcept { return FRare ? FRare->Background.get() : nullptr; }
    void SetBackground(std::unique_ptr<TBlockBackground> Record);

    // Calls Fn(TSectionBase&) for the content items in paint order: rising ZOrder, stable.
    template <class Fn>
    void ForEachInPaintOrder(Fn&& F) const
    {
        if (FRare && !FRare->ZOrder.empty()) {
            for (TSectionBase* item : FRare->ZOrder)
                F(*item);
        } else {
            for (const auto& item : *MyCell())
                F(*item);
        }
    }

protected:
    // Keeps the paint order of the content as laid out (none when it is the items' own order).
    void SortZChildren();

public:
    // The border box and the padding box for painting at (BX, BY) (the block's x and its TopY, shifted
    // as its positioning says); ScrollY is subtracted from every y.
    void PaintBoxes(int BX, int BY, int ScrollY, TRect& BorderBox, TRect& PaddingBox) const;

    // Collapses the top margin in Box (the block's values before they are stored) with the bottom
    // margin of the block before it in OwnerCell (the list the block joins; nil: none).
    void CollapseMargins(TBoxVariants& Box, TCellBasic* OwnerCell);
};

class TBodyBlock : public TBlock {
public:
    // The body's background belongs to the document, not to the block.
    TBodyBlock(TSectionList* Document, const TProperties& Props, TCellBasic* OwnerCell)
        : TBlock(Document, Props, OwnerCell)
    {
        SetBackground(nullptr);
    }
    TBodyBlock(TSectionList* Document, const TBodyBlock& Source) : TBlock(Document, Source) {}
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;
};

class THRBlock : public TBlock {
public:
    using TBlock::TBlock;
    THRBlock(TSectionList* Document, const THRBlock& Source);
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    int ResolveWidths(TLayoutCanvas& Canvas, int AWidth, int AHeight, int AutoCount) override;

    uint8_t RuleAlign = 2;
    THorzLine* Rule = nullptr; // in MyCell()
    bool Printing = false;
};

// The box around a table. The table itself is the block's single content item; until the table model is
// built any item stands in for it, measured through its width range.
class TTableBlock : public TBlock {
public:
    TTableBlock(TSectionList* Document, const TProperties& Props, TCellBasic* OwnerCell, TSectionBase* Table,
                const TAttributeList& Attributes);
    TTableBlock(TSectionList* Document, const TTableBlock& Source);
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth) override;
    int ResolveWidths(TLayoutCanvas& Canvas, int AWidth, int AHeight, int AutoCount) override;
    // A table that does not float is placed between the float edges at its top.
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;
    void RegisterPosition() override;

    // The table: the first item of MyCell() (nil: none).
    TSectionBase* Table() const noexcept { return MyCell()->Count() > 0 ? MyCell()->Items(0) : nullptr; }

    // The fields in an order that leaves no gaps, the small ones held to their sizes: a page of nested
    // tables holds thousands.
    int WidthAttr = 0, HeightAttr = 0; // pixels, or per-mille when the matching flag is set
    TColor BgColor = NoColor;
    int TableWidth = 0, TableHeight = 0; // what the table is told to take
    // The left edge the floats left at its top when laid out, from the left of its cell: the paint places
    // it there without the cell keeping its indent records.
    int FloatEdge = 0;
    int16_t HSpace = 3, VSpace = 0; // at most 40 and 200
    bool WidthPercent : 1 = false, HeightPercent : 1 = false;
    bool BgColorSet : 1 = false;
    bool Centered : 1 = false;
    bool TablePaintsBackground : 1 = false;
};

class TBlockLI : public TBlock {
public:
    // ListSymbol is the enclosing list's symbol (Symb::None outside a list).
    TBlockLI(TSectionList* Document, const TProperties& Props, TCellBasic* OwnerCell, Symb ListSymbol, bool Plain,
             char TypeChar, int ListNumber);
    TBlockLI(TSectionList* Document, const TBlockLI& Source);
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    bool IsListItem() const noexcept override { return true; }
    // The marker text of a numbered style ("iv.", "C.", "12."); empty for the drawn and blank styles.
    std::string MarkerText() const;
    void Shift(int Dy, int Dc, int RefDy) override;
    // Lays the item out with the document's first-baseline report pointed at FirstLineY.
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;

    // The marker's kind and the item's number in one word; a number beyond 23 bits is kept in the
    // block's rare record.
    uint32_t ListType : 3 = 4;  // 1 ordered, 2 unordered, 3 definition, 4 outside any list
    uint32_t ListStyle : 4 = 3; // see TProperties::GetListStyleType (0 .. 9)

private:
    uint32_t FNumberApart : 1 = 0;
    int32_t FListNumber : 24 = 1;

public:
    int ListNumber() const noexcept { return FNumberApart ? RareListNumber() : FListNumber; }
    int FirstLineY = 0;
    const TFontInfo& ListFont() const noexcept { return FListFont->Font; }

private:
    void SetListNumber(int Number);
    const TFontRecord* FListFont = nullptr; // a record of the document
};

inline const TSectionBase& TBlockCell::Block() const noexcept
{
    // The list is always a block's Content: the block starts that far before it. (The offset of a member
    // of a class with virtual functions is well defined without virtual bases, which blocks have none of.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t at = offsetof(TBlock, Content);
#pragma GCC diagnostic pop
    return *reinterpret_cast<const TBlock*>(reinterpret_cast<const char*>(this) - at);
}

inline TSectionList* TCellBasic::Document() const noexcept
{
    return FInBlock ? static_cast<const TBlockCell*>(this)->Block().OwnerList
                    : static_cast<const TCell*>(this)->OwnerList();
}
