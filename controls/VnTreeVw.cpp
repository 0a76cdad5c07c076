// The framed tree view.
#include "controls/VnTreeVw.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTreeWidget>

// Lets the tree paint, then outlines the selected node on top.
class TVnCustomTreeView::OutlineHook : public QObject {
public:
    explicit OutlineHook(TVnCustomTreeView& tree) : tree_(tree) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || inside_)
            return false;
        QWidget* viewport = tree_.Tree()->viewport();
        if (watched != viewport)
            return false;
        inside_ = true;
        QCoreApplication::sendEvent(viewport, event);
        inside_ = false;
        QPainter painter(viewport);
        TCanvas canvas;
        canvas.BeginPaint(&painter, Rect(0, 0, viewport->width(), viewport->height()));
        tree_.PaintSelectionOutline(canvas);
        canvas.EndPaint();
        return true;
    }

private:
    TVnCustomTreeView& tree_;
    bool inside_ = false;
};

TVnCustomTreeView::TVnCustomTreeView(TComponent* AOwner)
    : TTreeView(AOwner), frame_(std::make_unique<TVnFrame>(*this)), outline_(std::make_unique<OutlineHook>(*this))
{
    selectionPen_.SetColor(clBtnShadow);
    selectionPen_.SetStyle(psSolid);
    SetTabStop(true);
    SetParentColor(false);
    Tree()->viewport()->installEventFilter(outline_.get());
}

TVnCustomTreeView::~TVnCustomTreeView() { Tree()->viewport()->removeEventFilter(outline_.get()); }

void TVnCustomTreeView::SetSelectionPen(const TPen& Value)
{
    selectionPen_.Assign(Value);
    Invalidate();
}

void TVnCustomTreeView::PaintSelectionOutline(TCanvas& canvas)
{
    TTreeNode* node = Selected();
    if (HideSelection || Focused() || !node)
        return;
    const TRect r = node->DisplayRect(true);
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    canvas.SetPen(selectionPen_);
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
    if (message.Msg == CM_EXIT) {
        UpdateFrame(false, false);
        Tree()->viewport()->update();
    }
}

bool TVnCustomTreeView::DoMouseWheel(TShiftState, int wheelDelta, TPoint) { return WheelScroll(Tree(), wheelDelta); }
