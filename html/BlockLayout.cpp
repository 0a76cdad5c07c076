// Layout of blocks: the box resolved for the width, cleared below floats, placed between the float
// edges or floating, positioned relatively or absolutely, its content laid out against the same indent
// manager with the block current; the body, table boxes and list items on top of it.
#include <algorithm>
#include <climits>

#include "html/DocBlocks.h"
#include "html/LayoutCanvas.h"
#include "platform/core/ScopeGuard.h"

namespace {

// Makes Block the indent manager's current block for its lifetime (also when layout raises).
class TCurrentBlock {
public:
    // Saves the manager's current block before replacing it, so a nested block's layout hands the
    // current block back to its parent when it returns or throws.
    TCurrentBlock(IndentManager& Mgr, const void* Block) : FMgr(Mgr), FSaved(Mgr.CurrentID) { Mgr.CurrentID = Block; }
    ~TCurrentBlock() { FMgr.CurrentID = FSaved; }
    TCurrentBlock(const TCurrentBlock&) = delete;
    TCurrentBlock& operator=(const TCurrentBlock&) = delete;

private:
    // The manager must outlive the guard: the destructor writes the saved block back through this
    // reference.
    IndentManager& FMgr;
    const void* FSaved;
};

} // namespace

// Checks whether the cell's items already stand in non-decreasing ZOrder. If they do, any kept
// order is emptied. If not, Rare().ZOrder is filled with the items stably sorted by ZOrder.
// Example: z values 0, 2, 1 fail at the third item and give the order 0, 1, 2. Items with equal z
// keep their order in the cell.
void TBlock::SortZChildren()
{
    bool sorted = true;
    // INT_MIN lets the first item pass whatever its z.
    int last = INT_MIN;
    for (const auto& item : *MyCell()) {
        const int z = item->ZOrder();
        if (z < last) {
            sorted = false;
            break;
        }
        last = z;
    }
    if (sorted) {
        // FRare is only touched when it exists, so an already sorted block never gains rare data
        // here.
        if (FRare) {
            FRare->ZOrder = {};
            DropEmptyRare();
        }
        return;
    }
    std::vector<TSectionBase*>& order = Rare().ZOrder;
    order.clear();
    order.reserve(static_cast<std::size_t>(MyCell()->Count()));
    for (const auto& item : *MyCell())
        order.push_back(item.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const TSectionBase* a, const TSectionBase* b) { return a->ZOrder() < b->ZOrder(); });
}

// Lays the block out in this order: clearance, box values, positioning offsets, width, content
// offset beside floats, content layout, bottoms, then float or flow registration. Returns the flow
// height for an in-flow block and 0 for a floating or absolute one.
int TBlock::Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                   IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    SetTopY(Y);
    // ClearSpace is called only for a block with a clear kind. The result is stored in FRare,
    // which such a block must already have.
    const int clearAddon = ClearKind != 0 ? TSection::ClearSpace(IndentMgr, ClearKind, Y) : 0;
    if (ClearKind != 0)
        FRare->ClearAddon = clearAddon;
    SetFirstChar(Curs);
    MaxWidth = AWidth;
    const int autoCount = ConvertBox(AWidth, AHeight);
    int computedTop = 0, computedLeft = 0;
    // For Positioning 2, auto offsets count as zero. For Positioning 1, an auto offset falls back
    // to the flow position. Example: top auto, Y=120, RefY=40 gives computedTop=120 and Y=160.
    if (Positioning == 2) {
        computedTop = AutoZero(BoxInt(piTop));
        computedLeft = AutoZero(BoxInt(piLeft));
    } else if (Positioning == 1) {
        computedTop = BoxInt(piTop);
        computedLeft = BoxInt(piLeft);
        if (computedTop == AutoMarker)
            computedTop = Y;
        if (computedLeft == AutoMarker)
            computedLeft = X;
        X = computedLeft;
        Y = ClampY(int64_t(computedTop) + RefY);
    }
    if (Positioning != 0) {
        FRare->ComputedTop = computedTop;
        FRare->ComputedLeft = computedLeft;
    }
    // A negative resolved width becomes 0.
    ContentWidth = std::max(0, ResolveWidths(Canvas, AWidth, AHeight, autoCount));
    const TBoxInts m = BoxInts();
    const int ml = AutoZero(m[piMarginLeft]), mr = AutoZero(m[piMarginRight]);
    const int mt = AutoZero(m[piMarginTop]), mb = AutoZero(m[piMarginBottom]);
    const int pl = m[piPaddingLeft], pr = m[piPaddingRight], pt = m[piPaddingTop], pb = m[piPaddingBottom];
    const int bl = m[piBorderLeftWidth], br = m[piBorderRightWidth], bt = m[piBorderTopWidth],
              bb = m[piBorderBottomWidth];

    // From here to the return, everything the content does with the indent manager sees this block
    // as current.
    const TCurrentBlock current(IndentMgr, this);
    // The six side sizes are summed in 64 bits, so they cannot overflow before ClampY.
    const int64_t sides = int64_t(ml) + mr + pl + pr + bl + br;
    const int boxWidth = ClampY(ContentWidth + sides);
    const int top0 = ClampY(int64_t(Y) + clearAddon);
    // A negative top margin lifts the paint top above the border-box top.
    PaintTop = mt < 0 ? ClampY(int64_t(top0) + mt) : top0;
    // Kind 5 starts at the larger of X and the left float edge. Example: X=10, LeftEdge=50,
    // ml+pl+bl=10 gives an offset of 50. Kind 6 ends at the nearer of AWidth and the right edge.
    // Example: 500-10-200 gives 290.
    if (FloatKind == 5)
        ContentLeftOffset = ClampY(int64_t(std::max(X, IndentMgr.LeftEdge(top0))) + ml + pl + bl - X);
    else if (FloatKind == 6)
        ContentLeftOffset = ClampY(std::min<int64_t>(AWidth, int64_t(IndentMgr.RightEdge(top0)) - X) -
                                   (int64_t(mr) + pr + br) - ContentWidth);
    else
        ContentLeftOffset = ClampY(int64_t(ml) + pl + bl);
    int cx = ClampY(int64_t(X) + ContentLeftOffset);
    // List content starts at least 35 past the left float edge, and the shift narrows the content.
    // Example: e=20, cx=30 gives a shift of 25, cx=55 and a width 25 smaller.
    if (ListIndent) {
        const int e = IndentMgr.LeftEdge(top0);
        if (int64_t(cx) < int64_t(e) + 35) {
            const int shift = ClampY(int64_t(e) + 35 - cx);
            cx = ClampY(int64_t(e) + 35);
            ContentLeftOffset = ClampY(int64_t(ContentLeftOffset) + shift);
            ContentWidth = std::max(0, ContentWidth - shift);
        }
    }
    const int contentTop = ClampY(int64_t(top0) + mt + pt + bt);
    AnchorTop = contentTop;
    // The handles from AddLeft and AddRight are closed at the block's bottom once the content is
    // laid out.
    const int left = IndentMgr.AddLeft(cx, contentTop);
    const int right = IndentMgr.AddRight(ClampY(int64_t(cx) + ContentWidth), contentTop);

    // An auto height sets no minimum, and the children are measured against AHeight instead.
    const int height = m[piHeight] == AutoMarker ? 0 : std::max(0, m[piHeight]);
    const int refHeight = m[piHeight] == AutoMarker ? AHeight : height;
    int contentMax = 0;
    int contentY = contentTop;
    // Content is laid out computedTop lower, with its reference point there. That offset is taken
    // back out of the bottom below, so the block's flow place is unchanged.
    if (Positioning == 2) {
        contentY = ClampY(int64_t(contentTop) + computedTop);
        RefY = contentY;
    } else if (Positioning == 1) {
        RefX = ClampY(int64_t(computedLeft) + RefX + ml + bl);
        RefY = ClampY(int64_t(computedTop) + RefY + mt + bt);
    }
    // An absolutely placed box may stand right of the page's edge (in a narrow window): its text keeps
    // to the box's own edges there too.
    const int rightBase = IndentMgr.RightBase;
    // The guard restores RightBase on every exit, including a throw during content layout.
    const TScopeGuard restoreRightBase([&] { IndentMgr.RightBase = rightBase; });
    if (Positioning == 1)
        IndentMgr.RightBase = std::max(rightBase, ClampY(int64_t(cx) + ContentWidth));
    // A floating box that a negative margin pulls over the floats beside it (a side bar laid over the
    // page's column) keeps its text between its own edges: those floats do not push it aside or down.
    IndentManager::TFloatsAside aside;
    // A left float with a negative left margin, or a right float with a negative right margin. The
    // floats set aside here are put back by the guard even when layout throws.
    const bool pulledOver = (FloatKind == 5 && ml < 0) || (FloatKind == 6 && mr < 0);
    if (pulledOver)
        aside = IndentMgr.SetFloatsAside();
    const TScopeGuard putBack([&] {
        if (pulledOver)
            IndentMgr.PutFloatsBack(aside);
    });
    const TContentExtent extent =
        MyCell()->LayoutContent(Canvas, IndentMgr, cx, contentY, RefX, RefY, ContentWidth, refHeight, contentMax, Curs);
    FCharCount = Curs - FirstChar();
    // A positioned block's width reach includes its left offset, less its right margin.
    int64_t maxWidth = int64_t(contentMax) + sides;
    if (Positioning != 0)
        maxWidth += int64_t(computedLeft) - mr;
    MaxWidth = ClampY(maxWidth);

    int64_t contentBottom = extent.Bottom;
    if (Positioning == 2)
        contentBottom -= computedTop;
    // The content bottom never lies above the content top, and an explicit height acts as a
    // minimum. Example: top 100, height 50, content to 120 gives 150.
    int contentBottomY = ClampY(std::max<int64_t>(contentTop, contentBottom));
    if (height > 0 && contentBottomY < int64_t(contentTop) + height)
        contentBottomY = ClampY(int64_t(contentTop) + height);
    // The flow bottom includes the bottom margin. The paint bottom leaves the margin out but
    // includes content that overflows.
    FlowBottom = ClampY(int64_t(contentBottomY) + pb + bb + mb);
    PaintBottom = ClampY(std::max<int64_t>(contentBottomY, extent.PaintBottom) + pb + bb);
    const int h = ClampY(int64_t(FlowBottom) - Y);
    // Pending is set only when the picture was not dropped as failed.
    if (Background() && FetchBlockPicture(Canvas, OwnerList, Background()->Picture))
        Background()->Pending = true;
    SetFlowHeight(h);
    IndentMgr.CloseLeft(left, ClampY(int64_t(Y) + h));
    IndentMgr.CloseRight(right, ClampY(int64_t(Y) + h));
    SortZChildren();
    // Floats and absolute blocks take no room in the flow. A float instead registers its painted
    // height with the indent manager from Y, so later text flows around it.
    if (IsFloating() || IsAbsolute()) {
        FPaintHeight = IsAbsolute() ? 0 : h;
        if (!IsAbsolute()) {
            const int ph = ClampY(int64_t(PaintBottom) - Y);
            if (FloatKind == 5)
                IndentMgr.AddBlockFloat(Y, ClampY(int64_t(cx) + ContentWidth + mr + pr + br), 5, ph);
            else
                // Its own right edge less its box: the text keeps clear of it also when the box
                // has a top margin, border or padding, above which its own edge does not apply.
                IndentMgr.AddBlockFloat(Y, ClampY(int64_t(cx) + ContentWidth - boxWidth), 6, ph);
        }
        SetFlowHeight(0);
        return 0;
    }
    // An in-flow block's paint height reaches down to the lowest float if that lies below it.
    FPaintHeight = std::max(ClampY(int64_t(IndentMgr.FloatsBottom()) - Y), FlowHeight());
    return h;
}

// The body ignores X and the reference point. Its width comes from the indent manager's width, and
// its height runs to the paint bottom plus the bottom margin, so overflowing content counts.
int TBodyBlock::Layout(TLayoutCanvas& Canvas, int /*X*/, int Y, int /*RefX*/, int /*RefY*/, int AWidth, int AHeight,
                       IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    SetTopY(Y);
    SetFirstChar(Curs);
    ConvertBox(AWidth, AHeight);
    const TBoxInts m = BoxInts();
    const int ml = AutoZero(m[piMarginLeft]), mr = AutoZero(m[piMarginRight]);
    const int mt = AutoZero(m[piMarginTop]), mb = AutoZero(m[piMarginBottom]);
    const int pl = m[piPaddingLeft], pr = m[piPaddingRight], pt = m[piPaddingTop], pb = m[piPaddingBottom];
    const int bl = m[piBorderLeftWidth], br = m[piBorderRightWidth], bt = m[piBorderTopWidth],
              bb = m[piBorderBottomWidth];
    ContentWidth = std::max(0, ClampY(int64_t(IndentMgr.Width) - ml - mr - pl - pr - bl - br));
    const int l = ClampY(int64_t(ml) + pl + bl);
    ContentLeftOffset = l;
    PaintTop = ClampY(int64_t(Y) + mt);
    const TCurrentBlock current(IndentMgr, this);
    const int left = IndentMgr.AddLeft(l, Y);
    const int right = IndentMgr.AddRight(ClampY(int64_t(l) + ContentWidth), Y);
    const int contentTop = ClampY(int64_t(Y) + mt + pt + bt);
    AnchorTop = contentTop;
    int contentMax = 0;
    const TContentExtent extent = MyCell()->LayoutContent(Canvas, IndentMgr, l, contentTop, 0, 0, ContentWidth,
                                                          ClampY(int64_t(AHeight) - mt - mb), contentMax, Curs);
    FCharCount = Curs - FirstChar();
    const int cb = std::max(contentTop, extent.Bottom);
    FlowBottom = ClampY(int64_t(cb) + pb + bb + mb);
    PaintBottom = ClampY(std::max<int64_t>(cb, extent.PaintBottom) + pb + bb);
    const int h = ClampY(int64_t(PaintBottom) + mb - Y);
    IndentMgr.CloseLeft(left, ClampY(int64_t(Y) + h));
    IndentMgr.CloseRight(right, ClampY(int64_t(Y) + h));
    SetFlowHeight(h);
    FPaintHeight = std::max(ClampY(int64_t(IndentMgr.FloatsBottom()) - Y), h);
    // The reported width is never less than the manager's width.
    MaxWidth = std::max<int>(IndentMgr.Width, ClampY(int64_t(std::max(contentMax, ContentWidth)) + ml + mr));
    SortZChildren();
    return h;
}

// A non-floating table is fitted between the float edges at Y. Example: X=0, AWidth=800, edges 100
// and 700 give X=100 and AWidth=600. FloatEdge keeps the left edge relative to LeftBase.
int TTableBlock::Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                        IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    if (!IsFloating()) {
        const int edge = IndentMgr.LeftEdge(Y);
        FloatEdge = ClampY(int64_t(edge) - IndentMgr.LeftBase);
        const int x = std::max(X, edge);
        AWidth = ClampY(std::min<int64_t>(int64_t(X) + AWidth, IndentMgr.RightEdge(Y)) - x);
        X = x;
    }
    return TBlock::Layout(Canvas, X, Y, RefX, RefY, AWidth, AHeight, IndentMgr, MaxWidth, Curs);
}

// While its content is laid out, the owner list's FirstBaseline points at this item's FirstLineY.
// The previous pointer is restored on exit, so nested lists unwind correctly.
int TBlockLI::Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                     IndentManager& IndentMgr, int& MaxWidth, int& Curs)
{
    FirstLineY = 0;
    if (MarkerPicture())
        FetchBlockPicture(Canvas, OwnerList, MarkerPictureSlot());
    if (!OwnerList)
        return TBlock::Layout(Canvas, X, Y, RefX, RefY, AWidth, AHeight, IndentMgr, MaxWidth, Curs);
    const auto restore =
        OnScopeExit([list = OwnerList, saved = OwnerList->FirstBaseline] { list->FirstBaseline = saved; });
    OwnerList->FirstBaseline = &FirstLineY;
    return TBlock::Layout(Canvas, X, Y, RefX, RefY, AWidth, AHeight, IndentMgr, MaxWidth, Curs);
}

// Returns false when there is no picture or the document hides images. When loading failed, the
// picture is released and false is returned.
bool FetchBlockPicture(TLayoutCanvas& Canvas, const TSectionList* Document, std::unique_ptr<TImageObj>& Picture)
{
    if (!Picture || (Document && !Document->ShowImages))
        return false;
    Canvas.SizeObject(*Picture, 100, nullptr);
    if (Picture->LoadFailed) {
        Picture.reset(); // gives back what the fetch took
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting geometry

std::vector<int> BackgroundTileStarts(const TBgPosRec& Pos, int BoxSize, int ImageSize)
{
    // Gives the start offsets of background tiles along one axis, and nothing when either size is
    // not positive.
    std::vector<int> r;
    if (ImageSize <= 0 || BoxSize <= 0)
        return r;
    int64_t offset = 0;
    switch (Pos.PosType) {
    case bpCenter: offset = (int64_t(BoxSize) - ImageSize) / 2; break;
    case bpBottom:
    case bpRight: offset = int64_t(BoxSize) - ImageSize; break;
    // Example: box 200, image 50, 25% gives 150*25/100 = 37.
    case bpPercent: offset = (int64_t(BoxSize) - ImageSize) * Pos.Value / 100; break;
    case bpPixels: offset = Pos.Value; break;
    default: offset = 0; break;
    }
    // Clamped so a lone tile still overlaps the box or touches its edge.
    offset = std::clamp<int64_t>(offset, -int64_t(ImageSize), BoxSize);
    if (!Pos.RepeatD) {
        r.push_back(static_cast<int>(offset));
        return r;
    }
    // Back by whole tiles until the first one covers the box's start.
    if (offset > 0)
        offset -= (offset + ImageSize - 1) / ImageSize * ImageSize;
    // Example: offset 37 with a 50-pixel image moves back to -13, giving tiles at -13, 37, 87, 137
    // and 187 for a 200-pixel box.
    for (int64_t x = offset; x < BoxSize; x += ImageSize)
        r.push_back(static_cast<int>(x));
    return r;
}

// A float's outer left is rebuilt from its content offset. The bottom comes from the paint bottom
// for floats and from the flow bottom otherwise, moved by ComputedTop for Positioning 2. Both
// boxes are kept no shorter than zero.
void TBlock::PaintBoxes(int BX, int BY, int ScrollY, TRect& BorderBox, TRect& PaddingBox) const
{
    const TBoxValues m = Resolved();
    const int ml = AutoZero(m[piMarginLeft]), mb = AutoZero(m[piMarginBottom]), mt = AutoZero(m[piMarginTop]);
    const int pl = m[piPaddingLeft], pr = m[piPaddingRight];
    const int bl = m[piBorderLeftWidth], br = m[piBorderRightWidth], bt = m[piBorderTopWidth],
              bb = m[piBorderBottomWidth];
    const int64_t outerX = IsFloating() ? int64_t(BX) + ContentLeftOffset - (int64_t(ml) + pl + bl) : BX;
    const int64_t left = outerX + ml;
    const int64_t right = left + bl + pl + ContentWidth + pr + br;
    const int64_t top = int64_t(BY) + ClearAddon() + mt - ScrollY;
    int64_t bottom = IsFloating() ? int64_t(PaintBottom) + mb : FlowBottom;
    if (Positioning == 2)
        bottom = int64_t(FlowBottom) + ComputedTop();
    bottom = bottom - mb - ScrollY;
    BorderBox = TRect{ClampY(left), ClampY(top), ClampY(right), ClampY(std::max(top, bottom))};
    PaddingBox =
        TRect{ClampY(left + bl), ClampY(top + bt), ClampY(right - br), ClampY(std::max(top + bt, bottom - bb))};
}

// An absolute block moves by RefDy, plus Dy only when its top is auto, and its children follow
// that move. For Positioning 2 the children's reference moves by Dy.
void TBlock::Shift(int Dy, int Dc, int RefDy)
{
    // An absolutely positioned block with a given top hangs from its reference point; with an
    // automatic top it starts from where it stands, offset by the reference point too.
    int own = Dy;
    int childRef = RefDy;
    if (IsAbsolute()) {
        own = (BoxInt(piTop) == AutoMarker ? Dy : 0) + RefDy;
        childRef = own;
    } else if (Positioning == 2) {
        childRef = Dy;
    }
    TSectionBase::Shift(own, Dc, RefDy);
    for (int* y : {&AnchorTop, &PaintTop, &FlowBottom, &PaintBottom})
        *y = ClampY(int64_t(*y) + own);
    MyCell()->Shift(own, Dc, childRef);
}

void TBlockLI::Shift(int Dy, int Dc, int RefDy)
{
    TBlock::Shift(Dy, Dc, RefDy);
    // A FirstLineY of 0, as Layout leaves it, is not moved.
    if (FirstLineY > 0)
        FirstLineY = ClampY(int64_t(FirstLineY) + Dy);
}
