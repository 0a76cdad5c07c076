// The framed tree view.
#include "controls/VnTreeVw.h"

#include "platform/gui/AfterPaintHook.h"

// The outline of the selected node is drawn over the tree's view after it painted.
TVnCustomTreeView::TVnCustomTreeView(TComponent* AOwner)
    : TTreeView(AOwner),
      frame_(std::make_unique<TVnFrame>(*this)),
      outline_(std::make_unique<TAfterPaintHook>(*this, TAfterPaintHook::psClient,
                                                 [this](TCanvas& canvas) { PaintSelectionOutline(canvas); }))
{
    // The outline pen starts as a solid line in the button shadow colour; SetSelectionPen replaces
    // both settings.
    selectionPen_.SetColor(clBtnShadow);
    selectionPen_.SetStyle(psSolid);
    SetTabStop(true);
    SetParentColor(false);
}

TVnCustomTreeView::~TVnCustomTreeView() = default;

void TVnCustomTreeView::SetSelectionPen(const TPen& Value)
{
    selectionPen_.Assign(Value);
    // The new pen shows from the next paint.
    Invalidate();
}

void TVnCustomTreeView::PaintSelectionOutline(TCanvas& canvas)
{
    TTreeNode* node = Selected();
    if (HideSelection || Focused() || !node)
        return;
    const TRect r = node->DisplayRect(true);
    // An empty or inverted display rectangle draws nothing.
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    canvas.SetPen(selectionPen_);
    // A clear brush makes Rectangle draw only the pen's outline, so the node's text inside stays
    // visible.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TVnCustomTreeView::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_ENTER: UpdateFrame(false, true); break;
    case CM_MOUSEENTER: UpdateFrame(true, true); break;
    case CM_MOUSELEAVE: UpdateFrame(true, false); break;
    default: break;
    }
    TTreeView::WndProc(message);
    // CM_EXIT is handled after the base handler. The frame and the outline are then repainted in
    // the state that follows the exit, when the outline can appear.
    if (message.Msg == CM_EXIT) {
        UpdateFrame(false, false);
        outline_->Invalidate();
    }
}

bool TVnCustomTreeView::DoMouseWheel(TShiftState, int wheelDelta, TPoint) { return WheelScroll(*this, wheelDelta); }
