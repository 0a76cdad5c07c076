// Frame set sizes: the FRAMESET attributes, the sizes from ROWS and COLS, fitting the children into the
// client area, and the borders between them: the split cursor over a border, dragging it within the band
// between its neighbours with a line where it will go, the sizes it leaves, and the borders NORESIZE
// frames lock. A border event of a frame goes to its set with the frame's place added; one near the edge
// of a nested set goes on to the set around it; while a drag runs every event goes to the dragged set.
#include <algorithm>
#include <numeric>

#include "html/HtmlParse.h"
#include "html/gui/FrameView.h"
#include "platform/gui/ExtCtrls.h"

namespace {

// The position of (X, Y) along the dividing axis of Set, where its border positions are counted (inside
// its outer border).
int AxisPos(const TSubFrameSet& Set, int X, int Y) { return (Set.Rows ? Y : X) - Set.OuterBorder; }

std::vector<bool> LockedBorders(const TSubFrameSet& Set)
{
    return std::vector<bool>(Set.NoResize.begin(), Set.NoResize.end());
}

// The border of Set a press at (X, Y) would take, or -1.
int BorderAt(const TSubFrameSet& Set, int X, int Y)
{
    return DraggableFrameBorder(Set.BorderPos, LockedBorders(Set), AxisPos(Set, X, Y));
}

void SetPanelCursor(TObject* Sender, TCursor Cursor)
{
    if (auto* c = dynamic_cast<TControl*>(Sender))
        c->SetCursor(Cursor);
}

// The frame or set Panel sits in, when it is one.
TFrameBase* EnclosingBase(const TFrameBase& Panel) { return dynamic_cast<TFrameBase*>(Panel.Parent()); }

// The set whose border is being dragged, with (X, Y) of Panel turned into its coordinates; nil when no
// drag runs.
TSubFrameSet* DraggedSetFor(TFrameBase& Panel, int& X, int& Y)
{
    TSubFrameSet* set = Panel.MasterSet ? Panel.MasterSet->DraggedSet : nullptr;
    if (set && set != &Panel) {
        const TPoint p = set->ScreenToClient(Panel.ClientToScreen(Point(X, Y)));
        X = p.X;
        Y = p.Y;
    }
    return set;
}

// Whether the event at (X, Y) belongs to the set around Set: near an edge of a nested set.
bool ForEnclosingSet(const TSubFrameSet& Set, int X, int Y)
{
    return EnclosingBase(Set) && NearFrameSetEdge(X, Y, Set.Width(), Set.Height());
}

// The capture a drag took, given back.
void ReleaseDragCapture()
{
    if (TWinControl* c = TWinControl::FindControl(GetCapture()); c && dynamic_cast<TFrameBase*>(c))
        ReleaseCapture();
}

} // namespace

// ---- attributes and sizes ----

void TSubFrameSet::SetAttributes(TAttributeList& Attributes)
{
    TFrameSetGeometry g;
    g.Rows = Rows;
    g.Entries = Dim;
    g.BorderSize = BorderSize;
    g.OuterBorder = OuterBorder;
    const bool borders = this == MasterSet && !(FrameViewer().fvOptions() & fvNoBorder);
    ReadFrameSetAttributes(Attributes, borders, g);
    Rows = g.Rows;
    Dim = std::move(g.Entries);
    SizesFromDrag = false;
    if (borders) {
        BorderSize = g.BorderSize;
        OuterBorder = g.OuterBorder;
        SetLoweredBevel(OuterBorder);
    }
}

void TFrameBase::CalcSizes(int, int, int, int) {}

void TfvFrame::CalcSizes(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FFrameSet)
        FFrameSet->CalcSizes(ALeft, ATop, AWidth, AHeight);
}

void TSubFrameSet::CalcSizes(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int total = std::max(Rows ? AHeight : AWidth, 0);
    std::vector<int> cells;
    if (SizesFromDrag && Sizes.size() == Dim.size()) {
        // Sizes a drag left keep their proportions; the children get their share of the new length.
        cells = FitFrameShares(Sizes, total);
    } else {
        SizesFromDrag = false;
        Sizes = CalcFrameSizes(Dim, total);
        TotalSizes = std::accumulate(Sizes.begin(), Sizes.end(), 0);
        cells = Sizes;
    }
    int offset = 0;
    for (std::size_t i = 0; i < FChildren.size() && i < cells.size(); ++i) {
        if (Rows)
            FChildren[i]->CalcSizes(ALeft, ATop + offset, AWidth, cells[i]);
        else
            FChildren[i]->CalcSizes(ALeft + offset, ATop, cells[i], AHeight);
        offset += cells[i];
    }
}

void TSubFrameSet::FitFrames()
{
    if (FChildren.empty())
        return;
    TRect r = ClientRect();
    r.Left += OuterBorder;
    r.Top += OuterBorder;
    r.Right = std::max(r.Left, r.Right - OuterBorder);
    r.Bottom = std::max(r.Top, r.Bottom - OuterBorder);
    const int extent = Rows ? r.Height() : r.Width();
    // Sizes worked out while the set had no room are all 0: now that it has, work them out again.
    if (TotalSizes <= 0 && extent > 0 && !SizesFromDrag)
        CalcSizes(r.Left, r.Top, r.Width(), r.Height());
    const std::vector<int> shares = FitFrameShares(Sizes, extent);
    BorderPos.assign(FChildren.size() + 1, 0);
    int offset = 0;
    for (std::size_t i = 0; i < FChildren.size(); ++i) {
        const int share = i < shares.size() ? shares[i] : 0;
        if (Rows)
            FChildren[i]->SetBounds(r.Left, r.Top + offset, r.Width(), share);
        else
            FChildren[i]->SetBounds(r.Left + offset, r.Top, share, r.Height());
        offset += share;
        BorderPos[i + 1] = offset;
    }
}

void TFrameSet::FrameSetResize(TObject*)
{
    const int w = std::max(ClientWidth() - 2 * OuterBorder, 0);
    const int h = std::max(ClientHeight() - 2 * OuterBorder, 0);
    if (w == OldWidth && h == OldHeight)
        return;
    OldWidth = w;
    OldHeight = h;
    CalcSizes(OuterBorder, OuterBorder, w, h);
    FitFrames();
}

// ---- borders ----

void TFrameBase::BorderMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TFrameBase::BorderMouseMove(TObject*, TShiftState, int, int) {}
void TFrameBase::BorderMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}

void TFrameBase::BorderDragLost()
{
    if (MasterSet && MasterSet->DraggedSet && MasterSet->DraggedSet != this)
        MasterSet->DraggedSet->BorderDragLost();
}

void TfvFrame::BorderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (TSubFrameSet* dragged = DraggedSetFor(*this, X, Y)) {
        dragged->BorderMouseDown(Sender, Button, Shift, X, Y);
        return;
    }
    if (TFrameBase* set = EnclosingBase(*this))
        set->BorderMouseDown(Sender, Button, Shift, X + Left(), Y + Top());
}

void TfvFrame::BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    if (TSubFrameSet* dragged = DraggedSetFor(*this, X, Y)) {
        dragged->BorderMouseMove(Sender, Shift, X, Y);
        return;
    }
    if (FNoReSize) // its borders cannot move: no split cursor over it
        return;
    if (TFrameBase* set = EnclosingBase(*this))
        set->BorderMouseMove(Sender, Shift, X + Left(), Y + Top());
}

void TfvFrame::BorderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (TSubFrameSet* dragged = DraggedSetFor(*this, X, Y)) {
        dragged->BorderMouseUp(Sender, Button, Shift, X, Y);
        return;
    }
    if (TFrameBase* set = EnclosingBase(*this))
        set->BorderMouseUp(Sender, Button, Shift, X + Left(), Y + Top());
}

void TSubFrameSet::BorderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!MasterSet) // a set that has left the view
        return;
    if (TSubFrameSet* dragged = DraggedSetFor(*this, X, Y)) {
        if (dragged != this)
            dragged->BorderMouseDown(Sender, Button, Shift, X, Y);
        return; // a second press while dragging changes nothing
    }
    if (Button != mbLeft)
        return;
    if (ForEnclosingSet(*this, X, Y)) {
        EnclosingBase(*this)->BorderMouseDown(Sender, Button, Shift, X + Left(), Y + Top());
        return;
    }
    const int k = BorderAt(*this, X, Y);
    if (k < 0)
        return;
    // The pointer stays with the pressed panel until the release; losing it ends the drag.
    if (auto* panel = dynamic_cast<TWinControl*>(Sender))
        panel->SetMouseCapture(true);
    MasterSet->DraggedSet = this;
    DragBorder = k;
    ShowDragLine(ClampFrameDrag(BorderPos, k, AxisPos(*this, X, Y)));
}

void TSubFrameSet::BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    if (!MasterSet) // a set that has left the view
        return;
    if (TSubFrameSet* dragged = DraggedSetFor(*this, X, Y)) {
        if (dragged != this)
            dragged->BorderMouseMove(Sender, Shift, X, Y);
        else
            ShowDragLine(ClampFrameDrag(BorderPos, DragBorder, AxisPos(*this, X, Y)));
        return;
    }
    if (ForEnclosingSet(*this, X, Y)) {
        EnclosingBase(*this)->BorderMouseMove(Sender, Shift, X + Left(), Y + Top());
        return;
    }
    SetPanelCursor(Sender, BorderAt(*this, X, Y) >= 0 ? (Rows ? crVSplit : crHSplit) : FrameViewer().Cursor());
}

void TSubFrameSet::BorderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!MasterSet) // a set that has left the view
        return;
    if (TSubFrameSet* dragged = DraggedSetFor(*this, X, Y); dragged && dragged != this) {
        dragged->BorderMouseUp(Sender, Button, Shift, X, Y);
        return;
    }
    if (Button != mbLeft)
        return;
    if (MasterSet->DraggedSet != this) {
        if (TFrameBase* outer = EnclosingBase(*this))
            outer->BorderMouseUp(Sender, Button, Shift, X + Left(), Y + Top());
        return;
    }
    MasterSet->DraggedSet = nullptr;
    HideDragLine();
    ReleaseDragCapture();
    if (DragBorder <= 0 || static_cast<std::size_t>(DragBorder) + 1 >= BorderPos.size())
        return;
    BorderPos[static_cast<std::size_t>(DragBorder)] = ClampFrameDrag(BorderPos, DragBorder, AxisPos(*this, X, Y));
    // The sizes follow the borders and keep their total, so later resizing keeps these proportions.
    Sizes = SizesFromBorders(BorderPos, Sizes);
    SizesFromDrag = true;
    FitFrames();
    Invalidate();
}

void TSubFrameSet::BorderDragLost()
{
    if (!MasterSet || MasterSet->DraggedSet != this) {
        TFrameBase::BorderDragLost();
        return;
    }
    // The release will not come: the line goes and the sizes stay as they were.
    MasterSet->DraggedSet = nullptr;
    HideDragLine();
    ReleaseDragCapture();
}

void TFrameSet::BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    TSubFrameSet::BorderMouseMove(Sender, Shift, X, Y);
}

void TSubFrameSet::ShowDragLine(int Pos)
{
    auto* line = dynamic_cast<TDragLine*>(DragLineControl);
    if (!line) {
        line = new TDragLine(this);
        line->SetParent(this);
        line->OnLost = [this](TObject*) { BorderDragLost(); };
        DragLineControl = line;
    }
    const int at = Pos + OuterBorder;
    DragLine = Rows ? Rect(0, at - 1, ClientWidth(), at + 1) : Rect(at - 1, 0, at + 1, ClientHeight());
    line->ShowAt(DragLine);
}

void TSubFrameSet::HideDragLine()
{
    if (DragLineControl)
        DragLineControl->Hide();
}

// ---- locking ----

bool TFrameBase::CheckNoResize(bool& Lower, bool& Upper)
{
    Lower = Upper = false;
    return false;
}

bool TfvFrame::CheckNoResize(bool& Lower, bool& Upper)
{
    Lower = Upper = FNoReSize;
    return FNoReSize;
}

bool TSubFrameSet::CheckNoResize(bool& Lower, bool& Upper)
{
    std::vector<TNoResize> answers;
    for (TFrameBase* c : FChildren) {
        TNoResize a;
        a.Any = c->CheckNoResize(a.Lower, a.Upper);
        answers.push_back(a);
    }
    std::vector<bool> locked;
    const TNoResize r = CombineNoResize(answers, locked);
    NoResize.fill(false);
    for (std::size_t k = 0; k < locked.size() && k < NoResize.size(); ++k)
        NoResize[k] = locked[k];
    Lower = r.Lower;
    Upper = r.Upper;
    return r.Any;
}
