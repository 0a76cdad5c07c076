// Block items: creation from the style properties, margin collapsing, width ranges and the width rules
// of the box model; the body, rule and list-item heirs.
#include "html/DocBlocks.h"
#include "html/DocTables.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "html/HashMix.h"
#include "html/HtmlParse.h"
#include "platform/core/PasString.h"

namespace {} // namespace

TBlockBox::TBlockBox()
{
    // Every block box built without values refers to this one unset variant set, which is made on
    // first use and shared from then on.
    static const TSharedBox unset(TBoxVariants{});
    FValues = unset;
}

void TBlockBox::Assign(TBoxVariants&& Values, TSectionList* Document)
{
    // With a document, the values go through its ShareBox; without one, the block gets a shared
    // box of its own.
    FValues = Document ? Document->ShareBox(std::move(Values)) : TSharedBox(std::move(Values));
}

void TBlockBox::Set(int Index, const TPropValue& Value, TSectionList* Document)
{
    // An equal value leaves the box untouched. Otherwise the whole set is copied, changed in one
    // slot and passed back through Assign, so the current set is never written in place.
    if ((*FValues)[Index] == Value)
        return;
    TBoxVariants values = *FValues;
    values[Index] = Value;
    Assign(std::move(values), Document);
}

TBlock::TBlock(TSectionList* Document, const TProperties& Props, TCellBasic* AOwnerCell, bool Collapse)
    : TPlacedItem(Document)
{
    // The cell's owner tag is what CollapseMargins of a block later placed in this cell compares
    // with "li", "body" and "default".
    MyCell()->SetOwnerTag(Props.PropTag);
    TBoxVariants box;
    Props.GetBoxVariants(box);
    int clear = 0;
    if (Props.GetClear(clear))
        ClearKind = static_cast<uint8_t>(clear);
    TAlignmentType fl = ANone;
    // Float kinds are stored as 5 for left, 6 for right and 0 for none: the same codes a table's
    // ALIGN attribute sets.
    if (Props.GetFloat(fl))
        FloatKind = fl == ALeft ? 5 : fl == ARight ? 6 : 0;
    HasBorder = Props.HasBorderStyle();
    // A border without a colour of its own takes the text colour.
    if (const TPropValue& c = box[piBorderColor]; HasBorder && !(c.IsInt() && c.AsInt() != int(NoColor)))
        box[piBorderColor] = int32_t(Props.Props[piColor].AsInt());
    // Clamped to fit the 16-bit field: 70000 becomes 65535, and a negative size becomes 0.
    EmSize = static_cast<uint16_t>(std::clamp(Props.EmSize, 0, int(UINT16_MAX)));
    if (std::string url; Props.GetBackgroundImage(url)) {
        SetBackground(std::make_unique<TBlockBackground>());
        Background()->Image = url;
        Background()->Picture = std::make_unique<TImageObj>(Document, url);
        Props.GetBackgroundPos(0, 0, Background()->Pos);
    }
    Positioning = static_cast<uint8_t>(Props.GetPosition());
    Hidden = Props.GetVisibility() == 1;
    // The z-index is kept times ten. For example, z-index 3 gives 30, and positioning kind 1 with
    // z-index 0 gets 1 instead of 0.
    if (Positioning != 0) {
        int z = 10 * Props.GetZIndex();
        if (Positioning == 1 && z == 0)
            z = 1;
        Rare().PositionedZ = z;
    }
    // A clear kind alone also creates the rare record. The copy constructor reads Source.FRare
    // whenever positioning or clear is set, and DropEmptyRare keeps the record while either is
    // nonzero.
    if (ClearKind != 0)
        Rare();
    // Table blocks pass false here and collapse in their own constructor, after BGCOLOR has been
    // merged into the box.
    if (Collapse)
        CollapseMargins(box, AOwnerCell);
    BoxValues.Assign(std::move(box), Document);
}

TBlock::TBlock(TSectionList* Document, const TBlock& Source)
    : TPlacedItem(Document, Source),
      EmSize(Source.EmSize),
      FloatKind(Source.FloatKind),
      ClearKind(Source.ClearKind),
      Positioning(Source.Positioning),
      HasBorder(Source.HasBorder),
      ListIndent(Source.ListIndent),
      Hidden(Source.Hidden),
      DefaultBottomMargin(Source.DefaultBottomMargin),
      BoxValues(Source.BoxValues),
      FBoxInts(Source.FBoxInts),
      ContentWidth(Source.ContentWidth),
      ContentLeftOffset(Source.ContentLeftOffset)
{
    // Only these two cases are certain to have a rare record in the source, so only then are its
    // position and clear fields copied.
    if (Source.Positioning != 0 || Source.ClearKind != 0) {
        TRare& rare = Rare();
        rare.PositionedZ = Source.FRare->PositionedZ;
        rare.ComputedTop = Source.FRare->ComputedTop;
        rare.ComputedLeft = Source.FRare->ComputedLeft;
        rare.ClearAddon = Source.FRare->ClearAddon;
    }
    // The resolved box is shared with the source and is still marked wide, so the copy needs its
    // own full values for Resolved to read.
    if (Source.FBoxInts->IsWide())
        Rare().WideBox = std::make_unique<TBoxValues>(*Source.FRare->WideBox);
    // The background is cloned only when the target document prints table backgrounds. Pending is
    // set whenever a picture came along.
    if (Source.Background() && Document && Document->PrintTableBackground) {
        SetBackground(std::make_unique<TBlockBackground>());
        Background()->Pos = Source.Background()->Pos;
        Background()->Image = Source.Background()->Image;
        if (Source.Background()->Picture)
            Background()->Picture.reset(
                static_cast<TImageObj*>(Source.Background()->Picture->CreateClone(Document).release()));
        Background()->Pending = Background()->Picture != nullptr;
    }
    Source.MyCell()->CloneInto(*MyCell());
}

// The rare record is created lazily on first access. DropEmptyRare frees it again once nothing in
// it is in use.
TBlock::TRare& TBlock::Rare()
{
    if (!FRare)
        FRare = std::make_unique<TRare>();
    return *FRare;
}

void TBlock::SetBackground(std::unique_ptr<TBlockBackground> Record)
{
    // Clearing a background that was never there creates no record. Storing null in an existing
    // record may free that record.
    if (!FRare && !Record)
        return;
    Rare().Background = std::move(Record);
    DropEmptyRare();
}

void TBlock::DropEmptyRare() noexcept
{
    // Every field is checked, and positioning and clear must be zero as well. A nonzero ListNumber
    // keeps the record alive.
    if (FRare && !FRare->Background && FRare->ZOrder.empty() && !FRare->MarkerPicture && !FRare->WideBox &&
        FRare->ListNumber == 0 && Positioning == 0 && ClearKind == 0)
        FRare.reset();
}

std::unique_ptr<TSectionBase> TBlock::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TBlock>(Document, *this);
}

void TBlock::CollapseMargins(TBoxVariants& Box, TCellBasic* OwnerCell)
{
    bool topPara = false, bottomPara = false;
    TBoxValues m{};
    // The first pass works against a fixed reference width of 400. ConvertBox repeats it against
    // the real width once that is known.
    CollapseMarginValues(Box, 400, ExSize(), EmSize, topPara, bottomPara, m);
    DefaultBottomMargin = bottomPara;
    // An absolutely positioned block only loses a paragraph's default top margin and never
    // collapses with a neighbour.
    if (IsAbsolute()) {
        if (topPara)
            Box[piMarginTop] = int32_t(0);
        return;
    }
    if (IsFloating() || !OwnerCell)
        return;
    TBlock* prev = nullptr;
    // Looks for the last non-absolute block already in the owner cell, walking backwards.
    for (int i = OwnerCell->Count() - 1; i >= 0 && !prev; --i) {
        TBlock* b = OwnerCell->Items(i)->AsBlock();
        if (b && !b->IsAbsolute())
            prev = b;
    }
    // After a floating table, a paragraph's default top margin is simply dropped.
    if (prev && prev->IsFloating() && dynamic_cast<TTableBlock*>(prev)) {
        if (topPara)
            Box[piMarginTop] = int32_t(0);
    } else if (prev) {
        bool pt = false, pb = false;
        TBoxValues pm{};
        CollapseMarginValues(prev->BoxValues, 400, prev->ExSize(), prev->EmSize, pt, pb, pm);
        const int b = pm[piMarginBottom];
        const int t = m[piMarginTop];
        // The previous block's bottom margin is zeroed so that the gap is counted once, as this
        // block's top margin.
        prev->ZeroBottomMargin();
        // Both positive: the larger wins (20 and 10 give 20). Both negative: the more negative
        // wins (-5 and -8 give -8). Mixed signs: they add (20 and -5 give 15).
        const int r = t >= 0 && b >= 0 ? std::max(t, b) : t < 0 && b < 0 ? std::min(t, b) : t + b;
        Box[piMarginTop] = int32_t(r);
    } else if (topPara) {
        // With no earlier block, the default top margin stays only in a body or default cell, or
        // in a list item's cell that already holds items.
        const std::string_view tag = OwnerCell->OwnerTag();
        if (tag == "li") {
            if (OwnerCell->Count() == 0)
                Box[piMarginTop] = int32_t(0);
        } else if (tag != "default" && tag != "body") {
            Box[piMarginTop] = int32_t(0);
        }
    }
}

bool TResolvedBox::Assign(const TBoxValues& Values) noexcept
{
    // Straight loops over the two runs of resolved slots: layout stores a box several times a block.
    bool fits = true;
    // A value fits when it is AutoMarker or lies above WideSlot and within int16. AutoMarker is
    // stored as AutoSlot.
    const auto put = [&](std::size_t Slot, int V) {
        fits &= V == AutoMarker || (V > WideSlot && V <= INT16_MAX);
        FSlots[Slot] = V == AutoMarker ? AutoSlot : static_cast<int16_t>(V);
    };
    // The slots from piBorderTopStyle up to piWidth are not stored here. Values fills them from
    // the variants through ConvertBoxColoursAndStyles.
    for (int i = piMarginTop; i < piBorderTopStyle; ++i)
        put(SlotOf(i), Values[i]);
    for (int i = piWidth; i <= TBoxValues::Last; ++i)
        put(SlotOf(i), Values[i]);
    // One value that does not fit marks the whole box wide in its first slot. The caller must then
    // keep the full values elsewhere, as SetBoxInts does.
    if (!fits)
        FSlots[0] = WideSlot;
    return fits;
}

bool TResolvedBox::Set(int Index, int Value) noexcept
{
    assert(IsResolved(Index) && !IsWide());
    // A value that does not fit leaves the slot unchanged and returns false, so SetBoxSlots can
    // fall back to a wide box.
    if (Value != AutoMarker && (Value <= WideSlot || Value > INT16_MAX))
        return false;
    FSlots[SlotOf(Index)] = Value == AutoMarker ? AutoSlot : static_cast<int16_t>(Value);
    return true;
}

TBoxValues TResolvedBox::Values(const TBoxVariants& Box) const noexcept
{
    assert(!IsWide());
    TBoxValues r{};
    ConvertBoxColoursAndStyles(Box, r);
    // AutoSlot turns back into AutoMarker, undoing the mapping that Assign and Set apply.
    const auto get = [&](std::size_t Slot) { return FSlots[Slot] == AutoSlot ? AutoMarker : int(FSlots[Slot]); };
    for (int i = piMarginTop; i < piBorderTopStyle; ++i)
        r[i] = get(SlotOf(i));
    for (int i = piWidth; i <= TBoxValues::Last; ++i)
        r[i] = get(SlotOf(i));
    return r;
}

std::size_t TResolvedBox::Hash() const noexcept
{
    static_assert(sizeof(FSlots) == 4 * sizeof(uint64_t));
    uint64_t w[4];
    // The slots are exactly 32 bytes. They are copied into four 64-bit words and mixed, so equal
    // slot contents always give equal hashes.
    std::memcpy(w, FSlots.data(), sizeof w);
    return static_cast<std::size_t>(THashMix::Spread(THashMix().Add(w[0]).Add(w[1]).Add(w[2]).Add(w[3]).H));
}

const TShared<TResolvedBox>& TBlock::Unresolved()
{
    // Every call returns the same all-zero resolved box.
    static const TShared<TResolvedBox> zero{TResolvedBox{}};
    return zero;
}

void TBlock::KeepResolved(const TResolvedBox& Box)
{
    // An equal box keeps the current shared one. Otherwise the owner list shares it, or, with no
    // list, the block holds a copy of its own.
    if (*FBoxInts == Box)
        return;
    FBoxInts = OwnerList ? OwnerList->ShareResolved(Box) : TShared<TResolvedBox>(TResolvedBox(Box));
}

void TBlock::SetBoxInts(const TBoxValues& Values)
{
    TResolvedBox box;
    const bool fits = box.Assign(Values);
    // The compact form is stored even when wide, because its wide mark is what tells Resolved and
    // SetBoxSlots to read WideBox.
    KeepResolved(box);
    if (fits) {
        // A box that fits again drops any full copy left from an earlier wide layout, and the rare
        // record with it if nothing else uses it.
        if (FRare && FRare->WideBox) {
            FRare->WideBox.reset();
            DropEmptyRare();
        }
        return;
    }
    TRare& rare = Rare();
    if (rare.WideBox)
        *rare.WideBox = Values;
    else
        rare.WideBox = std::make_unique<TBoxValues>(Values);
}

void TBlock::SetBoxSlots(std::initializer_list<std::pair<int, int>> Slots)
{
    // A wide box always has its WideBox, set by SetBoxInts, so the slots are written there
    // directly.
    if (FBoxInts->IsWide()) {
        for (auto [index, value] : Slots)
            (*FRare->WideBox)[index] = value;
        return;
    }
    TResolvedBox box = *FBoxInts;
    bool fits = true;
    // After the first value that does not fit, && skips the remaining Sets. For example, a width
    // of 40000 is above INT16_MAX and sends the box down the wide path below.
    for (auto [index, value] : Slots)
        fits = fits && box.Set(index, value);
    if (fits) {
        KeepResolved(box);
        return;
    }
    // The full values with the changes applied go through SetBoxInts, which stores them wide.
    TBoxValues all = Resolved();
    for (auto [index, value] : Slots)
        all[index] = value;
    SetBoxInts(all);
}

TBoxValues TBlock::Resolved() const noexcept
{
    if (!FBoxInts->IsWide())
        return FBoxInts->Values(BoxValues);
    TBoxValues r = *FRare->WideBox;
    ConvertBoxColoursAndStyles(BoxValues, r);
    return r;
}

int TBlock::ConvertBox(int AWidth, int AHeight)
{
    int autoCount = 0;
    TBoxValues box{};
    ConvertBoxValues(BoxValues, AWidth, AHeight, ExSize(), EmSize, box, autoCount);
    bool tp = false, bp = false;
    TBoxValues m{};
    // The top and bottom margins are replaced by their collapsed values at the real width. The
    // auto count returned is the one ResolveWidths takes.
    CollapseMarginValues(BoxValues, AWidth, ExSize(), EmSize, tp, bp, m);
    box[piMarginTop] = m[piMarginTop];
    box[piMarginBottom] = m[piMarginBottom];
    SetBoxInts(box);
    return autoCount;
}

void TBlock::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    MyCell()->WidthRange(Canvas, MinWidth, MaxWidth);
    // A content as wide as a width can be (a table told to take billions of pixels) stays within the
    // document's range with the sides added.
    if (ListIndent) {
        MinWidth = ClampY(int64_t(MinWidth) + 35);
        MaxWidth = ClampY(int64_t(MaxWidth) + 35);
    }
    // For example, a content range of 100 to 300, an auto width and sides of 20 give 120 to 320. A
    // width of 200 gives 220 for both, because a set width pins the maximum to the minimum.
    const TBoxWidths box = ConvertBoxWidths(BoxValues, 0, ExSize(), EmSize);
    const int width = AutoZero(box.Width);
    const int sides = ClampY(box.Sides);
    MinWidth = ClampY(int64_t(std::max(MinWidth, width)) + sides);
    MaxWidth = width < 1 ? ClampY(int64_t(std::max(MaxWidth, width)) + sides) : MinWidth;
}

int TBlock::ResolveWidths(TLayoutCanvas& Canvas, int AWidth, int /*AHeight*/, int AutoCount)
{
    int mn = 0, mx = 0;
    MyCell()->WidthRange(Canvas, mn, mx);
    // Only the width and the side margins change: the other slots stay as ConvertBox resolved them.
    const TBoxInts m = BoxInts();
    const int bp = m[piBorderLeftWidth] + m[piBorderRightWidth] + m[piPaddingLeft] + m[piPaddingRight];
    int width = m[piWidth];
    int ml = m[piMarginLeft];
    int mr = m[piMarginRight];
    // The width fills what is left after the margins and sides, but never less than the content
    // minimum. An absolute block is also capped at the content maximum and has its computed left
    // taken off.
    auto fit = [&] {
        if (IsAbsolute())
            width = std::max(mn, std::min(mx, AWidth - bp - ml - mr - ComputedLeft()));
        else
            width = std::max(mn, AWidth - bp - ml - mr);
    };
    switch (AutoCount) {
    case 0: width = std::max(width, mn); break;
    case 1:
        // One auto among width and margins. With a set width and a right margin given, the left
        // margin takes the rest. Otherwise the right margin takes it (zero for a float): a width
        // of 600, sides 20, left 10 and width 300 leave a right margin of 270.
        if (width != AutoMarker) {
            width = std::max(width, mn);
            if (mr != AutoMarker)
                ml = std::max(0, AWidth - bp - mr - width);
            else if (IsFloating())
                mr = 0;
            else
                mr = std::max(0, AWidth - bp - ml - width);
        } else {
            fit();
        }
        break;
    case 2:
        if (width != AutoMarker) {
            width = std::max(width, mn);
            // Two autos with a set width centre the block: width 400 in 600 with no sides gives
            // 100 on each side.
            ml = mr = std::max(0, AWidth - width - bp) / 2;
        } else {
            // With an auto width, the one auto margin becomes 0 and the width fills the rest.
            if (ml == AutoMarker)
                ml = 0;
            else
                mr = 0;
            fit();
        }
        break;
    default:
        ml = mr = 0;
        fit();
        break;
    }
    // Only the width and side margins change. SetBoxSlots keeps the compact form when the new
    // values fit.
    SetBoxSlots({{piWidth, width}, {piMarginLeft, ml}, {piMarginRight, mr}});
    ContentWidth = width;
    return width;
}

std::unique_ptr<TSectionBase> TBodyBlock::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TBodyBlock>(Document, *this);
}

// ---------------------------------------------------------------------------------------------

THRBlock::THRBlock(TSectionList* Document, const THRBlock& Source)
    : TBlock(Document, Source), RuleAlign(Source.RuleAlign)
{
    // The rule is the cloned cell's first item when that item is a THorzLine, and null otherwise.
    if (MyCell()->Count() > 0)
        Rule = dynamic_cast<THorzLine*>(MyCell()->Items(0));
}

std::unique_ptr<TSectionBase> THRBlock::CreateClone(TSectionList* Document) const
{
    return std::make_unique<THRBlock>(Document, *this);
}

int THRBlock::ResolveWidths(TLayoutCanvas& /*Canvas*/, int AWidth, int /*AHeight*/, int /*AutoCount*/)
{
    TBoxValues m = Resolved();
    const int sides = AutoZero(m[piMarginLeft]) + AutoZero(m[piMarginRight]) + m[piBorderLeftWidth] +
                      m[piBorderRightWidth] + m[piPaddingLeft] + m[piPaddingRight];
    m[piMarginLeft] = AutoZero(m[piMarginLeft]);
    m[piMarginRight] = AutoZero(m[piMarginRight]);
    const int avail = AWidth - sides;
    // An auto width fills the available room but is at least 15, even when less room is left. A
    // set width is capped at the available room.
    int width = m[piWidth] == AutoMarker ? std::max(15, avail) : std::min(m[piWidth], avail);
    width = std::max(0, width);
    const int room = AWidth - width - sides;
    // The spare room goes to the left margin: half of it for RuleAlign 2, all of it for 3. A width
    // of 200 in 500 with no sides gives 150 for alignment 2.
    if (room > 0) {
        if (RuleAlign == 2)
            m[piMarginLeft] += room / 2;
        else if (RuleAlign == 3)
            m[piMarginLeft] += room;
    }
    m[piWidth] = width;
    // The rule's height follows the resolved height, never below 0, except when printing.
    if (!Printing && Rule)
        Rule->RuleHeight = std::max(0, m[piHeight]);
    SetBoxInts(m);
    ContentWidth = width;
    return width;
}

// ---------------------------------------------------------------------------------------------

TTableBlock::TTableBlock(TSectionList* Document, const TProperties& Props, TCellBasic* AOwnerCell, TSectionBase* ATable,
                         const TAttributeList& Attributes)
    : TBlock(Document, Props, AOwnerCell, false)
{
    MyCell()->DropFailingItems = false;
    // Percentages are kept in tenths: "50%" is stored as 500. Widths outside 1 to 100 and heights
    // outside 1 to 110 percent are ignored.
    for (const auto& a : Attributes) {
        const bool percent = a->Text.find('%') != std::string::npos;
        switch (a->Which) {
        case Symb::WidthAttr:
            if (percent) {
                if (a->Value >= 1 && a->Value <= 100) {
                    WidthAttr = a->Value * 10;
                    WidthPercent = true;
                }
            } else {
                WidthAttr = a->Value;
            }
            break;
        case Symb::HeightAttr:
            if (percent) {
                if (a->Value >= 1 && a->Value <= 110) {
                    HeightAttr = a->Value * 10;
                    HeightPercent = true;
                }
            } else {
                HeightAttr = a->Value;
            }
            break;
        case Symb::AlignAttr: {
            const std::string v = UpperCase(a->Text);
            if (v == "CENTER")
                Centered = true;
            else if ((v == "LEFT" || v == "RIGHT") && FloatKind == 0)
                FloatKind = v == "LEFT" ? 5 : 6;
            break;
        }
        case Symb::BgColorAttr: BgColorSet = ParseHtmlColor(a->Text, false, BgColor); break;
        case Symb::BackgroundAttr:
            // A BACKGROUND attribute only applies when the style gave no background image. It is
            // placed at the top left.
            if ((!Background() || Background()->Image.empty()) && !a->Text.empty()) {
                SetBackground(std::make_unique<TBlockBackground>());
                Background()->Image = a->Text;
                Background()->Picture = std::make_unique<TImageObj>(Document, a->Text);
                Background()->Pos.X = {bpPixels, 0, true};
                Background()->Pos.Y = {bpPixels, 0, true};
            }
            break;
        case Symb::HSpaceAttr:
            // std::abs cannot represent the negation of INT32_MIN, so that value goes straight to
            // the cap. Spaces are limited to 40 and 200.
            HSpace = static_cast<int16_t>(std::min(40, a->Value == INT32_MIN ? 40 : std::abs(a->Value)));
            break;
        case Symb::VSpaceAttr:
            VSpace = static_cast<int16_t>(std::min(200, a->Value == INT32_MIN ? 200 : std::abs(a->Value)));
            break;
        default: break;
        }
    }
    TBoxVariants box = BoxValues;
    // BGCOLOR stands in for a background colour the style does not give.
    if (BgColorSet && !(box[piBackgroundColor].IsInt() && box[piBackgroundColor].AsInt() != int(NoColor)))
        box[piBackgroundColor] = int32_t(BgColor);
    // Collapsing happens here, after BGCOLOR, because the base constructor was told not to.
    CollapseMargins(box, AOwnerCell);
    BoxValues.Assign(std::move(box), Document);
    if (auto* t = dynamic_cast<ThtmlTable*>(ATable)) // joins the block's content once made
        t->Floating = FloatKind != 0;
}

TTableBlock::TTableBlock(TSectionList* Document, const TTableBlock& Source)
    : TBlock(Document, Source),
      WidthAttr(Source.WidthAttr),
      HeightAttr(Source.HeightAttr),
      BgColor(Source.BgColor),
      HSpace(Source.HSpace),
      VSpace(Source.VSpace),
      WidthPercent(Source.WidthPercent),
      HeightPercent(Source.HeightPercent),
      BgColorSet(Source.BgColorSet),
      Centered(Source.Centered)
{
    MyCell()->DropFailingItems = false;
}

std::unique_ptr<TSectionBase> TTableBlock::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TTableBlock>(Document, *this);
}

void TTableBlock::WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
{
    // The table's own width is cleared before measuring, so a width from the last layout does not
    // widen the range.
    if (ThtmlTable* t = TableOf(*this))
        t->SpecWidth = 0, t->SpecWidthPercent = false;
    TBlock::WidthRange(Canvas, MinWidth, MaxWidth);
    // A pixel WIDTH raises the minimum and pins the maximum to it. A percentage does not affect
    // the range.
    if (WidthAttr >= 1 && !WidthPercent) {
        MinWidth = std::max(MinWidth, WidthAttr);
        MaxWidth = MinWidth;
    }
}

int TTableBlock::ResolveWidths(TLayoutCanvas& Canvas, int AWidth, int AHeight, int /*AutoCount*/)
{
    TBoxValues m = Resolved();
    m[piMarginLeft] = AutoZero(m[piMarginLeft]);
    m[piMarginRight] = AutoZero(m[piMarginRight]);
    if (IsFloating()) {
        // Zero margins on a floating table take HSPACE and VSPACE instead.
        if (m[piMarginLeft] == 0)
            m[piMarginLeft] = HSpace;
        if (m[piMarginRight] == 0)
            m[piMarginRight] = HSpace;
        if (m[piMarginTop] == 0)
            m[piMarginTop] = VSpace;
        if (m[piMarginBottom] == 0)
            m[piMarginBottom] = VSpace;
    }
    // The table paints a background colour only when one is set and no background picture covers
    // it.
    TablePaintsBackground = m[piBackgroundColor] != NoColor && !(Background() && Background()->Picture);
    ThtmlTable* table = TableOf(*this);
    if (table) {
        // Measured without the width set by the last layout, so widths never depend on it.
        table->SpecWidth = 0;
        table->SpecWidthPercent = false;
        table->BkGnd = TablePaintsBackground;
        table->BkColor = TablePaintsBackground ? m[piBackgroundColor] : NoColor;
    }
    int tmin = 0, tmax = 0;
    if (TSectionBase* const table = Table())
        table->WidthRange(Canvas, tmin, tmax);
    const int sides = m[piMarginLeft] + m[piMarginRight] + m[piPaddingLeft] + m[piPaddingRight] + m[piBorderLeftWidth] +
                      m[piBorderRightWidth];
    int w = 0;
    bool told = true;
    if (m[piWidth] == AutoMarker) {
        if (WidthAttr == 0) {
            // With no width given, the table takes its maximum if that fits, otherwise the room
            // left, but at least its minimum. For example, 800 wide with sides 20 and a range of
            // 200 to 900 gives 780, and the table gets no set width.
            w = tmax <= AWidth - sides ? tmax : std::max(tmin, AWidth - sides);
            told = false;
        } else {
            // A percentage WIDTH of 500 in 800 pixels gives 400, never below the table's minimum.
            w = std::max(tmin, WidthPercent ? static_cast<int>(int64_t(AWidth) * WidthAttr / 1000) : WidthAttr);
        }
    } else {
        w = std::min(m[piWidth], AWidth - sides);
    }
    w = std::max(0, w);
    TableWidth = w;
    if (table && told)
        table->SpecWidth = w;
    // Centring sets only the left margin, to half the spare width: a table 400 wide in 800 gets
    // 200.
    if (Centered && w < AWidth && m[piMarginLeft] == 0 && m[piMarginRight] == 0)
        m[piMarginLeft] = (AWidth - w) / 2;
    // A zero or auto height takes the HEIGHT attribute, which is itself 0 when none was given.
    if (m[piHeight] == 0 || m[piHeight] == AutoMarker)
        m[piHeight] = HeightPercent ? static_cast<int>(int64_t(AHeight) * HeightAttr / 1000) : HeightAttr;
    TableHeight = m[piHeight];
    if (table)
        table->SpecHeight = std::max(0, TableHeight);
    m[piWidth] = w;
    SetBoxInts(m);
    ContentWidth = w;
    return w;
}

// ---------------------------------------------------------------------------------------------

TBlockLI::TBlockLI(TSectionList* Document, const TProperties& Props, TCellBasic* AOwnerCell, Symb ListSymbol,
                   bool Plain, char TypeChar, int AListNumber)
    : TBlock(Document, Props, AOwnerCell)
{
    SetListNumber(AListNumber);
    // The kind and style worked out first, then stored once: they share a word with the number.
    uint32_t type = 4, style = 3;
    switch (ListSymbol) {
    case Symb::OL:
        type = 1;
        // The OL style codes 8, 9, 4, 5 and 2 are the cases MarkerText writes. The codes given to
        // other list kinds produce no marker text.
        style = TypeChar == 'A' ? 8 : TypeChar == 'I' ? 9 : TypeChar == 'a' ? 4 : TypeChar == 'i' ? 5 : 2;
        break;
    case Symb::UL:
    case Symb::Dir:
    case Symb::Menu:
    case Symb::BlockQuote:
        type = 2;
        style = Plain ? 6 : 1;
        break;
    case Symb::DL: type = 3; break;
    default: {
        // An item outside any list keeps room for its disc: no margin, or one of no length ("0", "0px"),
        // becomes 16 pixels.
        const TPropValue& ml = BoxValues[piMarginLeft];
        if (ml.IsUnassigned() || (ml.IsInt() && (ml.AsInt() == 0 || ml.AsInt() == IntNull)) ||
            (ml.IsText() && ConvertLength(ml.AsText(), false, 100, 1, 8, 16) == 0))
            SetBox(piMarginLeft, int32_t(16));
        break;
    }
    }
    // A list-style-type from the style overrides the style chosen from the list kind.
    if (const int s = Props.GetListStyleType(); s != 0)
        style = static_cast<uint32_t>(s);
    ListType = type;
    ListStyle = style;
    FListFont = InternFont(Document, Props.GetFont());
    if (const std::string image = Props.GetListStyleImage(); !image.empty())
        MarkerPictureSlot() = std::make_unique<TImageObj>(Document, image);
}

TBlockLI::TBlockLI(TSectionList* Document, const TBlockLI& Source)
    : TBlock(Document, Source),
      ListType(Source.ListType),
      ListStyle(Source.ListStyle),
      FListFont(InternFont(Document, Source.ListFont()))
{
    SetListNumber(Source.ListNumber());
    if (Source.MarkerPicture())
        MarkerPictureSlot().reset(static_cast<TImageObj*>(Source.MarkerPicture()->CreateClone(Document).release()));
}

void TBlockLI::SetListNumber(int Number)
{
    // Numbers within the signed 24-bit range, -8388608 to 8388607, stay in the packed field.
    // Others, such as 9000000, go to the rare record, which keeps that record alive through
    // DropEmptyRare.
    constexpr int most = (1 << 23) - 1;
    FNumberApart = Number < -most - 1 || Number > most;
    if (FNumberApart)
        RareListNumber() = Number; // never 0
    else
        FListNumber = Number;
}

std::unique_ptr<TSectionBase> TBlockLI::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TBlockLI>(Document, *this);
}

std::string TBlockLI::MarkerText() const
{
    static constexpr const char* roman[20] = {"i",  "ii",  "iii",  "iv",  "v",  "vi",  "vii",  "viii",  "ix",  "x",
                                              "xi", "xii", "xiii", "xiv", "xv", "xvi", "xvii", "xviii", "xix", "xx"};
    if (ListType == 0 || ListType == 3)
        return {};
    // Numbers below 1 show as the first entry of the letter and roman tables.
    const int number = ListNumber();
    // Letters stop at 'z' and roman numerals at "xx". For example, number 3 with style 4 gives
    // "c.", number 4 with style 5 gives "iv.", and number 0 gives "a." or "i.". Decimal shows the
    // number as it is, negatives included.
    const int n = std::clamp(number - 1, 0, 25);
    const int r = std::clamp(number, 1, 20);
    switch (ListStyle) {
    case 2: return IntToStr(number) + ".";
    case 4: return std::string(1, static_cast<char>('a' + n)) + ".";
    case 8: return std::string(1, static_cast<char>('A' + n)) + ".";
    case 5: return std::string(roman[r - 1]) + ".";
    case 9: return UpperCase(roman[r - 1]) + ".";
    default: return {};
    }
}
