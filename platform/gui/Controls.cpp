// Controls on Qt widgets: bounds, alignment, colours and fonts, messages and the window-handle functions.
#include "platform/gui/Controls.h"

#include "platform/gui/Application.h"
#include "platform/gui/EventBridge.h"
#include "platform/gui/Ime.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace {

// The windowed controls alive now: handles are checked against it before use.
std::unordered_set<const TWinControl*>& LiveControls()
{
    // Holds every live TWinControl: its constructor inserts it and its destructor erases it.
    // FindControl checks a handle against this set, so a handle whose control is gone comes back
    // null and is never dereferenced.
    static std::unordered_set<const TWinControl*> live;
    return live;
}

// AttachWidget stores the owning TControl under this property name and FromWidget reads it back.
// The destructor clears it before deleting the widget, so a lookup from that widget or its
// children stops finding this control.
const char* const kControlProperty = "kovraControl";

} // namespace

// Alt is not among the mouse-key flags, so it is read from the keyboard state, where bit 0x8000
// means the key is down. For example, keys = MK_SHIFT | MK_LBUTTON gives {ssShift, ssLeft}, plus
// ssAlt if Alt is held at that moment.
TShiftState ShiftFromMouseKeys(WPARAM keys)
{
    TShiftState shift;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    if (GetKeyState(VK_MENU) & 0x8000)
        shift |= ssAlt;
    return shift;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    // Perform sends every message through WindowProc. Replacing this function therefore intercepts
    // each message before the virtual WndProc sees it.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    // Any change to the font object ends in FontChanged. That pushes the font to the widget and to
    // the children that follow their parent's font.
    font_.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl()
{
    // The order matters. The global drag state drops this control first, so it keeps no pointer to
    // it. The control then leaves its parent's list, which may realign the siblings. Last, the
    // property is cleared and the widget deleted.
    gui::DragAccess::Forget(this);
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = nullptr;
    if (widget_) {
        widget_->setProperty(kControlProperty, QVariant());
        delete widget_;
    }
    widget_ = nullptr;
}

// Takes ownership of the widget, which the destructor deletes. WA_DeleteOnClose is turned off so
// closing a window does not delete a widget the control still holds. The bridge is parented to the
// widget, so it dies with it. For a scroll area, the viewport is watched as well, because mouse
// and paint events arrive there.
void TControl::AttachWidget(QWidget* widget)
{
    widget_ = widget;
    widget_->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    width_ = widget_->width();
    height_ = widget_->height();
    bridge_ = new gui::EventBridge(this);
    bridge_->setParent(widget_);
    bridge_->Watch(widget_);
    if (InputWidget() != widget_)
        bridge_->Watch(InputWidget());
    widget_->setFont(font_.ToQFont());
    ApplyPalette();
}

// For a scroll area, mouse input and painting happen on the viewport, not on the frame around it.
// Any other widget is its own input widget. With no widget the result is null.
QWidget* TControl::InputWidget() const
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_))
        return area->viewport();
    return widget_;
}

// Walks up from the given widget to the first widget that carries the control property. For
// example, a widget inside a list's viewport maps to the list control. The walk stops at a window
// boundary, so a widget is never mapped to a control in the window that owns it. A null widget
// gives null.
TControl* TControl::FromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid())
            return static_cast<TControl*>(v.value<void*>());
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Reparenting the widget to the parent's client widget comes first, so the bounds are applied
// relative to the client area. Qt hides a widget whose parent changes, so the stored visibility is
// applied again last. Inherited font, colour and hint are taken only after the control is in the
// parent's list. A null parent hides and detaches the widget.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) {
        if (widget_) {
            widget_->setParent(parent_->ClientWidget());
            ApplyBounds();
        }
        parent_->InsertControl(this);
        if (parentFont_)
            ParentFontChanged();
        if (parentColor_)
            ParentColorChanged();
        if (parentShowHint_)
            ShowHintChanged(parent_->ShowHint());
        if (widget_)
            widget_->setVisible(visible_);
    } else if (widget_) {
        widget_->hide();
        widget_->setParent(nullptr);
    }
}

// Negative sizes become 0. Unchanged bounds return at once. Without a widget, OnResize is reached
// through a direct Resize call here.
void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyBounds();
    // An aligned control that is moved by hand gets placed again by its parent's layout. When
    // AlignControls itself calls SetBounds, the parent's align lock makes this nested call return
    // at once.
    if (parent_ && align_ != alNone)
        parent_->AlignControls();
    if (resized && !widget_)
        Resize();
}

void TControl::ApplyBounds()
{
    if (!widget_)
        return;
    // A window the user cannot resize keeps its fixed size at the size the program gives it.
    if (widget_->isWindow() && widget_->minimumSize() == widget_->maximumSize())
        widget_->setFixedSize(width_, height_);
    if (widget_->isWindow()) {
        // A window's place is that of its frame, as the place it reports is: the title bar stays where the
        // numbers put it, and a stored place comes back where it was.
        widget_->resize(width_, height_);
        widget_->move(left_, top_);
    } else
        widget_->setGeometry(left_, top_, width_, height_);
}

// Qt changed the widget's size (a window resized by the user, a page sized by its page control).
void TControl::WidgetResized(int width, int height)
{
    if (!widget_)
        return;
    // A window's position comes from pos(), the frame position in screen terms. A child's comes
    // from its geometry, relative to its parent. This only records the values: no layout pass and
    // no OnResize happen here.
    QPoint pos = widget_->isWindow() ? widget_->pos() : widget_->geometry().topLeft();
    left_ = pos.x();
    top_ = pos.y();
    width_ = width;
    height_ = height;
}

// A windowed control measures its client widget when it has one, and otherwise its input widget.
// The stored width is used only when there is no widget at all.
int TControl::ClientWidth() const
{
    QWidget* w = InputWidget();
    if (auto* win = dynamic_cast<const TWinControl*>(this))
        w = win->ClientWidget() ? win->ClientWidget() : w;
    return w ? w->width() : width_;
}

int TControl::ClientHeight() const
{
    QWidget* w = InputWidget();
    if (auto* win = dynamic_cast<const TWinControl*>(this))
        w = win->ClientWidget() ? win->ClientWidget() : w;
    return w ? w->height() : height_;
}

// Adds the current border difference to the wanted client size. Example: width 200 with client
// width 180, asked for 300, calls SetWidth(200 + 300 - 180 = 320).
void TControl::SetClientWidth(int v) { SetWidth(width_ + v - ClientWidth()); }
void TControl::SetClientHeight(int v) { SetHeight(height_ + v - ClientHeight()); }

// Coordinates are relative to the input widget, which is the viewport for scroll areas. Without a
// widget the point comes back unchanged.
TPoint TControl::ClientToScreen(TPoint p) const
{
    if (!InputWidget())
        return p;
    QPoint q = InputWidget()->mapToGlobal(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    if (!InputWidget())
        return p;
    QPoint q = InputWidget()->mapFromGlobal(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

// Each change runs the parent's layout, including a change to alNone. In that case the control
// keeps the bounds it was last placed at.
void TControl::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    align_ = align;
    if (parent_)
        parent_->AlignControls();
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // Hiding always reaches the widget. Showing reaches it only when the control has a parent or
    // its widget is a window. SetParent shows the widget later from visible_.
    if (widget_ && (parent_ || !visible || widget_->isWindow()))
        widget_->setVisible(visible);
    // Sent through Perform so a replaced WindowProc or a subclass WndProc sees it. WParam is 1
    // when the control is shown and 0 when it is hidden.
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
    if (parent_ && align_ != alNone)
        parent_->AlignControls();
}

bool TControl::Showing() const { return widget_ && widget_->isVisible(); }

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (widget_)
        widget_->setEnabled(enabled);
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor color)
{
    // An explicit colour breaks the link to the parent's colour even when the value is unchanged.
    // It is cleared before the equality check for that reason.
    parentColor_ = false;
    if (color == color_)
        return;
    color_ = color;
    ColorChanged();
}

void TControl::SetParentColor(bool on)
{
    parentColor_ = on;
    if (on)
        ParentColorChanged();
}

// Copies the parent's colour and runs ColorChanged, which passes the change on to this control's
// own children. Unlike FontChanged, this keeps parentColor_ set.
void TControl::ParentColorChanged()
{
    if (!parent_ || !parentColor_)
        return;
    color_ = parent_->Color();
    ColorChanged();
}

void TControl::ColorChanged()
{
    ApplyPalette();
    Invalidate();
    if (auto* win = dynamic_cast<TWinControl*>(this))
        for (TControl* c : win->controls_)
            c->ParentColorChanged();
    Perform(CM_COLORCHANGED, 0, 0);
}

// The control colour fills the background roles (Window, Base) and the font colour fills the text
// roles. The scroll-area viewport gets the same palette, because its content is drawn there.
void TControl::ApplyPalette()
{
    if (!widget_)
        return;
    QPalette pal = widget_->palette();
    QColor bg = ToQColor(color_);
    QColor fg = ToQColor(font_.Color());
    // The disabled group keeps the style's greyed colours, so a disabled control looks disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, bg);
        pal.setColor(group, QPalette::Base, bg);
        pal.setColor(group, QPalette::WindowText, fg);
        pal.setColor(group, QPalette::Text, fg);
        pal.setColor(group, QPalette::ButtonText, fg);
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, bg);
    widget_->setPalette(pal);
    if (InputWidget() && InputWidget() != widget_)
        InputWidget()->setPalette(pal);
}

void TControl::SetParentFont(bool on)
{
    // Setting the flag alone is enough to start following. The parent's font is taken at once when
    // the flag is turned on.
    parentFont_ = on;
    if (on)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!parent_ || !parentFont_)
        return;
    font_.Assign(*parent_->Font()); // FontChanged clears ParentFont; keep it
    parentFont_ = true;
}

// Any font change marks the font as the control's own. The palette is applied again because the
// text roles take the font colour. Children that follow their parent's font are then updated, so
// the change cascades through the whole tree.
void TControl::FontChanged()
{
    parentFont_ = false;
    if (widget_) {
        widget_->setFont(font_.ToQFont());
        ApplyPalette();
    }
    if (auto* win = dynamic_cast<TWinControl*>(this))
        for (TControl* c : win->controls_)
            c->ParentFontChanged();
    Perform(CM_FONTCHANGED, 0, 0);
    Invalidate();
}

void TControl::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    // Set on the input widget so the cursor shows over a scroll area's content, not just its
    // frame.
    if (InputWidget())
        InputWidget()->setCursor(gui::CursorFor(cursor));
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetHint(std::string hint)
{
    // The text is kept even while hints are off, so turning ShowHint on later restores the
    // tooltip.
    hint_ = std::move(hint);
    if (widget_)
        widget_->setToolTip(showHint_ ? ToQString(hint_) : QString());
}

void TControl::SetShowHint(bool on)
{
    // An explicit value stops following the parent, the same way SetColor does.
    parentShowHint_ = false;
    ShowHintChanged(on);
}

void TControl::SetParentShowHint(bool on)
{
    parentShowHint_ = on;
    if (on && parent_)
        ShowHintChanged(parent_->ShowHint());
}

// The controls inside that follow their parent's ShowHint take the new value.
void TControl::ShowHintChanged(bool on)
{
    showHint_ = on;
    // Re-applies the stored hint so the tooltip appears or disappears with the new showHint_.
    SetHint(hint_);
    if (auto* win = dynamic_cast<TWinControl*>(this))
        for (TControl* c : win->controls_)
            if (c->parentShowHint_)
                c->ShowHintChanged(on);
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    popupMenu_ = menu;
    // Asks the menu to notify this control when the menu is destroyed, so Notification can clear
    // the pointer before it dangles.
    if (menu)
        menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == static_cast<TComponent*>(popupMenu_))
        popupMenu_ = nullptr;
}

void TControl::SetText(std::string_view text)
{
    // Equal text sends no CM_TEXTCHANGED and causes no repaint.
    if (text == text_)
        return;
    text_ = std::string(text);
    Perform(CM_TEXTCHANGED, 0, 0);
    Invalidate();
}

void TControl::Invalidate()
{
    if (InputWidget())
        InputWidget()->update();
}

void TControl::Update()
{
    // Paints what is waiting to be painted now, and only that: the window's pending update carries the
    // areas invalidated so far (repaint() would paint the whole control again).
    if (InputWidget() && InputWidget()->isVisible())
        QCoreApplication::sendPostedEvents(InputWidget()->window(), QEvent::UpdateRequest);
}

void TControl::Repaint()
{
    // Marks the whole control dirty and then paints it at once through Update.
    Invalidate();
    Update();
}

void TControl::BringToFront()
{
    if (widget_)
        widget_->raise();
}

void TControl::SendToBack()
{
    if (widget_)
        widget_->lower();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Result starts at 0. The caller gets whatever the handlers left in it.
    TMessage m{msg, wParam, lParam, 0};
    WindowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m)
{
    const int x = m.XPos();
    const int y = m.YPos();
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        // With automatic dragging, a left press starts a drag instead of MouseDown. leftPressed_
        // stays false, so the release that follows fires no Click.
        if (dragMode_ == dmAutomatic) {
            BeginDrag(false);
            break;
        }
        leftPressed_ = true;
        MouseDown(mbLeft, ShiftFromMouseKeys(m.WParam), x, y);
        break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, ShiftFromMouseKeys(m.WParam), x, y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, ShiftFromMouseKeys(m.WParam), x, y); break;
    // DblClick fires before MouseDown carries ssDouble. leftPressed_ is not set, so the release
    // after a double click fires no Click.
    case WM_LBUTTONDBLCLK:
        DblClick();
        MouseDown(mbLeft, ShiftFromMouseKeys(m.WParam) | ssDouble, x, y);
        break;
    case WM_RBUTTONDBLCLK: MouseDown(mbRight, ShiftFromMouseKeys(m.WParam) | ssDouble, x, y); break;
    case WM_MBUTTONDBLCLK: MouseDown(mbMiddle, ShiftFromMouseKeys(m.WParam) | ssDouble, x, y); break;
    case WM_LBUTTONUP: {
        // Click needs three things: ClicksOnRelease, a press this control saw, and a release
        // inside the client rectangle. Example: press at (5,5), drag to (-3,5) and release there;
        // the point is outside, so only MouseUp runs.
        bool clicked = leftPressed_ && ClicksOnRelease && PtInRect(ClientRect(), Point(x, y));
        leftPressed_ = false;
        MouseUp(mbLeft, ShiftFromMouseKeys(m.WParam), x, y);
        if (clicked)
            Click();
        break;
    }
    case WM_RBUTTONUP: MouseUp(mbRight, ShiftFromMouseKeys(m.WParam), x, y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, ShiftFromMouseKeys(m.WParam), x, y); break;
    case WM_MOUSEMOVE: MouseMove(ShiftFromMouseKeys(m.WParam), x, y); break;
    // Size, paint, enter/leave and redraw messages return here without reaching DefaultHandler.
    // Every other message falls through to it.
    case WM_SIZE: Resize(); return;
    case WM_PAINT: Paint(); return;
    case CM_MOUSEENTER:
        // The hint goes to Application when hints are on or the text is non-empty.
        if (showHint_ || !hint_.empty())
            Application->SetHint(hint_);
        if (OnMouseEnter)
            OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        if (OnMouseLeave)
            OnMouseLeave(this);
        return;
    case WM_SETREDRAW:
        // WParam 0 suspends painting and any other value resumes it.
        if (widget_)
            widget_->setUpdatesEnabled(m.WParam != 0);
        return;
    default: break;
    }
    DefaultHandler(m);
}

// Only records that a message fell through every handler.
void TControl::DefaultHandler(TMessage&) { defaultReached_ = true; }

bool TControl::MouseCapture() const
{
    // True only when the captured handle names a live windowed control that is this control.
    HWND capture = GetCapture();
    return capture && reinterpret_cast<TControl*>(TWinControl::FindControl(capture)) == this;
}

void TControl::SetMouseCapture(bool on)
{
    // Only windowed controls can take the capture. Releasing happens only when this control holds
    // it, so it never takes the capture away from another control.
    auto* win = dynamic_cast<TWinControl*>(this);
    if (on && win)
        ::SetCapture(win->Handle());
    else if (!on && MouseCapture())
        ReleaseCapture();
}

// ---- dragging inside the program

namespace {

// The single drag in progress. started turns true once the pointer passes the threshold. start is
// the global press point. accepted is the current target's last answer. pointerSet records whether
// an override cursor was pushed, so it is popped exactly once.
struct Drag {
    TControl* source = nullptr;
    bool started = false;
    QPoint start;
    int threshold = 0;
    TControl* target = nullptr;
    bool accepted = false;
    bool pointerSet = false;
};

Drag& TheDrag()
{
    static Drag drag;
    return drag;
}

void SetDragPointer(TCursor cursor)
{
    // The first call pushes one override cursor and later calls replace it. End or Forget then
    // restores it once.
    Drag& d = TheDrag();
    if (d.pointerSet) {
        QGuiApplication::changeOverrideCursor(gui::CursorFor(cursor));
    } else {
        QGuiApplication::setOverrideCursor(gui::CursorFor(cursor));
        d.pointerSet = true;
    }
}

TPoint ClientPoint(TControl* control, const QPoint& global)
{
    return control->ScreenToClient(TPoint{global.x(), global.y()});
}

} // namespace

void TControl::BeginDrag(bool immediate, int threshold) { gui::DragAccess::Begin(this, immediate, threshold); }
void TControl::EndDrag(bool drop) { gui::DragAccess::End(this, drop); }
bool TControl::Dragging() const { return TheDrag().source == this; }

void TControl::SetDragCursor(TCursor cursor)
{
    dragCursor_ = cursor;
    const Drag& d = TheDrag();
    // The pointer changes at once only while this control's started drag is over a target that
    // accepts it. Otherwise the new cursor shows at the next accepting target.
    if (d.source == this && d.started && d.accepted)
        SetDragPointer(cursor);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    if (OnDragOver)
        OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag()
{
    if (OnStartDrag)
        OnStartDrag(this);
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

namespace gui {

void DragAccess::Begin(TControl* source, bool immediate, int threshold)
{
    // Any drag already in progress ends without a drop before the new one begins.
    if (TheDrag().source)
        End(TheDrag().source, false);
    Drag& d = TheDrag();
    d = Drag();
    d.source = source;
    d.start = LastMousePos();
    // A negative threshold means the platform's drag distance.
    d.threshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    // A windowed source captures the mouse so the moves and the release still reach it when the
    // pointer leaves it.
    if (auto* win = dynamic_cast<TWinControl*>(source))
        win->SetMouseCapture(true);
    // An immediate drag skips the threshold and starts at the press point.
    if (immediate)
        Start(source, d.start);
}

void DragAccess::Start(TControl* source, const QPoint& global)
{
    TheDrag().started = true;
    Application->Guard(source, [&]() { source->DoStartDrag(); });
    // The start handler may end the drag, so the target is looked up only if this source still
    // owns it.
    if (TheDrag().source == source)
        Over(source, global);
}

// Finds the control under the pointer and asks it (leave, enter or move) whether it takes the drag.
void DragAccess::Over(TControl* source, const QPoint& global)
{
    QWidget* w = QApplication::widgetAt(global);
    TControl* target = w ? TControl::FromWidget(w) : nullptr;
    Drag& d = TheDrag();
    Application->Guard(source, [&]() {
        // On a change of target, the old target gets dsDragLeave and its answer is ignored.
        // d.target is cleared before that call, and the new target starts out not accepted.
        if (target != d.target) {
            if (TControl* old = d.target) {
                d.target = nullptr;
                bool ignored = false;
                TPoint p = ClientPoint(old, global);
                old->DragOver(source, p.X, p.Y, dsDragLeave, ignored);
            }
            d.accepted = false;
            d.target = target;
        }
        if (target && TheDrag().source == source) {
            // Acceptance starts true only if the target has an OnDragOver handler. A control
            // without one refuses; a handler may still change the answer.
            bool accept = static_cast<bool>(target->OnDragOver);
            TPoint p = ClientPoint(target, global);
            // The target gets dsDragEnter until it has accepted, then dsDragMove. A target that
            // keeps refusing therefore gets dsDragEnter on every move.
            target->DragOver(source, p.X, p.Y, d.target == target && d.accepted ? dsDragMove : dsDragEnter, accept);
            // The answer is stored only if the target was not switched during the call.
            if (d.target == target)
                d.accepted = accept;
        }
    });
    if (TheDrag().source == source)
        SetDragPointer(d.accepted ? source->DragCursor() : static_cast<TCursor>(crNoDrop));
}

bool DragAccess::Move(TControl* source, const QPoint& global)
{
    Drag& d = TheDrag();
    // Returns false when this control is not the drag source, leaving the move to ordinary
    // handling.
    if (d.source != source)
        return false;
    if (!d.started) {
        QPoint moved = global - d.start;
        // Either axis reaching the threshold starts the drag. Example: threshold 4, press at
        // (100,100), pointer at (103,104): dy = 4, so the drag starts. Moves below the threshold
        // are still consumed.
        if (std::abs(moved.x()) >= d.threshold || std::abs(moved.y()) >= d.threshold)
            Start(source, global);
        return true;
    }
    Over(source, global);
    return true;
}

bool DragAccess::Release(TControl* source, const QPoint& global)
{
    Drag& d = TheDrag();
    if (d.source != source)
        return false;
    if (!d.started) { // released before the drag began: an ordinary release
        End(source, false);
        return false;
    }
    // The target is refreshed at the release point first, so the drop goes to the control under
    // the pointer.
    Over(source, global);
    End(source, true);
    return true;
}

bool DragAccess::Escape(TControl* source)
{
    if (TheDrag().source != source)
        return false;
    // Cancels without dropping. The target gets dsDragLeave and OnEndDrag gets a null target.
    End(source, false);
    return true;
}

void DragAccess::End(TControl* source, bool drop)
{
    // Works on a copy and resets the global state before any callback runs. A handler that starts
    // a new drag or calls End again finds it clean.
    Drag d = TheDrag();
    if (d.source != source)
        return;
    TheDrag() = Drag();
    if (d.pointerSet)
        QGuiApplication::restoreOverrideCursor();
    if (source->MouseCapture())
        source->SetMouseCapture(false);
    TObject* target = nullptr;
    TPoint p{0, 0};
    Application->Guard(source, [&]() {
        // A drop happens only after the threshold was passed and over a target that accepted.
        // Otherwise the target is told to leave, and OnEndDrag gets (0,0) and a null target.
        if (d.started && d.target) {
            p = ClientPoint(d.target, LastMousePos());
            if (drop && d.accepted) {
                d.target->DragDrop(source, p.X, p.Y);
                target = d.target;
            } else {
                bool ignored = false;
                d.target->DragOver(source, p.X, p.Y, dsDragLeave, ignored);
                p = TPoint{0, 0};
            }
        }
    });
    Application->Guard(source, [&]() { source->DoEndDrag(target, p.X, p.Y); });
}

void DragAccess::Forget(TControl* control)
{
    Drag& d = TheDrag();
    // A destroyed source drops the drag and its pointer without any callback. A destroyed target
    // is simply forgotten, so the next move finds a fresh target.
    if (d.source == control) {
        if (d.pointerSet)
            QGuiApplication::restoreOverrideCursor();
        d = Drag();
    } else if (d.target == control) {
        d.target = nullptr;
        d.accepted = false;
    }
}

} // namespace gui

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { LiveControls().insert(this); }

// The control leaves the live set first, so handle lookups fail while its children are deleted.
TWinControl::~TWinControl()
{
    gui::ControlDestroyed(this);
    gui::ForgetInputContext(this);
    LiveControls().erase(this);
    // Children go first, while this widget still holds theirs.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        controls_.pop_back();
        // Clearing parent_ stops the child's destructor from calling RemoveControl on this
        // control, which would change the vector mid-loop and realign. The widget itself is
        // deleted later by ~TControl.
        child->parent_ = nullptr;
        delete child;
    }
}

TWinControl* TWinControl::FindControl(HWND handle)
{
    // The handle is the control's address. It is returned only when the live set holds it, so a
    // stale or foreign handle gives null.
    auto* control = reinterpret_cast<TWinControl*>(handle);
    return LiveControls().count(control) ? control : nullptr;
}

void TWinControl::InsertControl(TControl* control)
{
    // New controls go to the end, which is why creation order breaks ties in AlignControls.
    controls_.push_back(control);
    if (control->Align() != alNone)
        AlignControls();
}

void TWinControl::RemoveControl(TControl* control)
{
    // A control that is not in the list is ignored. A layout pass still runs if the control is
    // aligned.
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it != controls_.end())
        controls_.erase(it);
    if (control->Align() != alNone)
        AlignControls();
}

void TWinControl::SetFocus()
{
    QWidget* widget = Widget();
    if (!widget)
        return;
    // The keys go to the active window: focus given to a control of another window activates that window.
    QWidget* window = widget->window();
    if (window->isVisible() && !window->isActiveWindow()) {
        window->raise();
        window->activateWindow();
    }
    widget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

// isVisible is true only when the widget and all its ancestors are shown.
bool TWinControl::CanFocus() const { return Widget() && Widget()->isVisible() && Widget()->isEnabled(); }

void TWinControl::SetTabStop(bool on)
{
    tabStop_ = on;
    if (Widget())
        Widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::EnableAlign()
{
    // Decrements the lock and runs the deferred layout when it reaches 0. A call while the lock is
    // already 0 does nothing.
    if (alignLock_ > 0 && --alignLock_ == 0)
        AlignControls();
}

// The lock is held during the pass, so each child's SetBounds returns from its own AlignControls
// call. Hidden controls are skipped. Each alignment consumes a strip of the remaining rectangle:
// top, bottom, left, right, then client. Example: client 400x300, top height 30, bottom height 20,
// left width 100 gives top (0,0,400,30), bottom (0,280,400,20), left (0,30,100,250) and client
// (100,30,300,250).
void TWinControl::AlignControls()
{
    if (alignLock_ > 0 || !ClientWidget())
        return;
    ++alignLock_;
    TRect r = Rect(0, 0, ClientWidget()->width(), ClientWidget()->height());
    auto placed = [&](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == align && c->Visible())
                list.push_back(c);
        // Controls of one alignment keep the order of their positions (creation order breaks ties).
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
            case alTop: return a->Top() < b->Top();
            // Bottom and right controls sort outermost first, so the one nearest the edge is
            // placed against it first.
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left();
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        return list;
    };
    for (TControl* c : placed(alTop)) {
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        r.Top += c->Height();
    }
    for (TControl* c : placed(alBottom)) {
        c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
        r.Bottom -= c->Height();
    }
    for (TControl* c : placed(alLeft)) {
        c->SetBounds(r.Left, r.Top, c->Width(), std::max(r.Height(), 0));
        r.Left += c->Width();
    }
    for (TControl* c : placed(alRight)) {
        c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), std::max(r.Height(), 0));
        r.Right -= c->Width();
    }
    for (TControl* c : placed(alClient))
        c->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    --alignLock_;
}

void TWinControl::SetAcceptFiles(bool on)
{
    acceptFiles_ = on;
    // Both the input widget and the outer widget accept drops, so files dropped on either reach
    // the control.
    if (InputWidget())
        InputWidget()->setAcceptDrops(on);
    if (Widget())
        Widget()->setAcceptDrops(on);
}

void TWinControl::CreateParams(TCreateParams&) {}

// No widget is created again. The current CreateParams are read and applied to the existing
// widget.
void TWinControl::RecreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    ApplyCreateParams(params);
}

void TWinControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(m.WParam);
        TShiftState shift = KeyboardStateToShiftState();
        bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
        // A form with KeyPreview sees the keys of its controls first.
        TControl* top = this;
        while (top->Parent())
            top = top->Parent();
        auto* form = dynamic_cast<TWinControl*>(top);
        // A previewing form's KeyDown, KeyUp or KeyPress may set the key to 0. The control's own
        // handler is then skipped, and the message stops before the base handling.
        if (form && form != this && form->KeyPreviewOn()) {
            if (down)
                form->KeyDown(key, shift);
            else
                form->KeyUp(key, shift);
        }
        if (key != 0) {
            if (down)
                KeyDown(key, shift);
            else
                KeyUp(key, shift);
        }
        if (key == 0)
            return;
        // The key is written back so later handlers see what the key handlers changed it to.
        m.WParam = key;
        break;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
        // System characters skip KeyPress and go straight to base handling.
        if (m.Msg == WM_SYSCHAR)
            break;
        char key = static_cast<char>(m.WParam);
        TControl* top = this;
        while (top->Parent())
            top = top->Parent();
        auto* form = dynamic_cast<TWinControl*>(top);
        if (form && form != this && form->KeyPreviewOn())
            form->KeyPress(key);
        if (key != 0)
            KeyPress(key);
        if (key == 0)
            return;
        // Cast through unsigned char so a char above 127 does not sign-extend into WParam.
        // Example: char -23 is stored as 233.
        m.WParam = static_cast<unsigned char>(key);
        break;
    }
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case WM_MOUSEWHEEL: {
        TShiftState shift = ShiftFromMouseKeys(m.WParamLo());
        // The high word holds the signed wheel delta. Cast to SHORT, 0xFF88 becomes -120.
        int delta = static_cast<SHORT>(m.WParamHi());
        if (DoMouseWheel(shift, delta, Point(m.XPos(), m.YPos()))) {
            // A handled wheel sets Result to 1 and stops. An unhandled one goes to base handling.
            m.Result = 1;
            return;
        }
        break;
    }
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(m.WParam);
        // A null drop or a missing handler skips the file list, but DragFinish is still called and
        // the message stops here.
        if (OnDropFiles && drop) {
            std::vector<std::string> files;
            for (unsigned i = 0, n = DragQueryFileCount(drop); i < n; ++i)
                files.push_back(DragQueryFile(drop, i));
            TPoint p;
            DragQueryPoint(drop, p);
            OnDropFiles(this, p.X, p.Y, files);
        }
        DragFinish(drop);
        return;
    }
    // Children are realigned before base handling runs OnResize, so the handler sees them already
    // placed.
    case WM_SIZE: AlignControls(); break;
    default: break;
    }
    TControl::WndProc(m);
}

// The base class answers false. Keys are previewed only when the top control's type answers true.
bool TWinControl::KeyPreviewOn() const { return false; }

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

bool TWinControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    return handled;
}

// ---------------------------------------------------------------- TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>())
{
    // Clicks fire on left release, and input methods are enabled on the widget. SetTabStop(false)
    // leaves click focus only.
    ClicksOnRelease = true;
    AttachWidget(new gui::CustomWidget(this));
    Widget()->setAttribute(Qt::WA_InputMethodEnabled, true);
    SetTabStop(false);
}

TCustomControl::~TCustomControl() = default;

QWidget* TCustomControl::ClientWidget() const { return InputWidget(); }

QWidget* TCustomControl::InputWidget() const
{
    // Assumes the widget is a scroll area, as the constructor makes it. A null widget gives null.
    auto* area = static_cast<QAbstractScrollArea*>(Widget());
    return area ? area->viewport() : nullptr;
}

void TCustomControl::Paint() {}

void TCustomControl::ApplyCreateParams(const TCreateParams& params)
{
    auto* w = static_cast<gui::CustomWidget*>(Widget());
    // The scroll-bar style bits choose which bars are wanted. For the frame, a client edge takes
    // precedence over a plain border, which takes precedence over no frame.
    w->barWanted[SB_HORZ] = (params.Style & WS_HSCROLL) != 0;
    w->barWanted[SB_VERT] = (params.Style & WS_VSCROLL) != 0;
    w->ApplyBar(SB_HORZ);
    w->ApplyBar(SB_VERT);
    if (params.ExStyle & WS_EX_CLIENTEDGE)
        w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else if (params.Style & WS_BORDER)
        w->setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        w->setFrameStyle(QFrame::NoFrame);
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(std::make_unique<TCanvas>())
{
    ClicksOnRelease = true;
    AttachWidget(new gui::GraphicWidget(this));
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TGraphicControl::SetTabStop(bool on)
{
    tabStop_ = on;
    // Turning the tab stop off while focused hands focus to the parent widget first, so focus is
    // not left on a widget that cannot take it.
    if (!on && Focused() && Widget()->parentWidget())
        Widget()->parentWidget()->setFocus(Qt::OtherFocusReason);
    // With the tab stop on, only Tab can focus it, not a click.
    Widget()->setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

// Focus counts only while the tab stop is on.
bool TGraphicControl::Focused() const { return tabStop_ && Widget()->hasFocus(); }

void TGraphicControl::SetFocus()
{
    // Without a tab stop the call does nothing.
    if (!tabStop_)
        return;
    QWidget* window = Widget()->window();
    if (window->isVisible() && !window->isActiveWindow()) {
        window->raise();
        window->activateWindow();
    }
    Widget()->setFocus(Qt::OtherFocusReason);
}

void TGraphicControl::WndProc(TMessage& message)
{
    // Repaints on gaining or losing focus so Paint can draw the focus state again.
    if (message.Msg == WM_SETFOCUS || message.Msg == WM_KILLFOCUS)
        Invalidate();
    TControl::WndProc(message);
}

// ---------------------------------------------------------------- window-handle functions

namespace {

QPointer<QWidget>& CaptureWidget()
{
    // A QPointer becomes null if the captured widget is deleted, so ReleaseCapture never calls
    // releaseMouse on a dead widget.
    static QPointer<QWidget> widget;
    return widget;
}
HWND& CaptureHandle()
{
    static HWND handle = nullptr;
    return handle;
}

} // namespace

LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The application's own handle goes to AppWindowProc. A live control's handle goes through
    // Perform. An unknown handle returns 0.
    if (Application && handle == Application->Handle()) {
        TMessage m{msg, wParam, lParam, 0};
        return Application->AppWindowProc(m);
    }
    TWinControl* control = TWinControl::FindControl(handle);
    return control ? control->Perform(msg, wParam, lParam) : 0;
}

HWND GetFocus()
{
    QWidget* w = QApplication::focusWidget();
    // Climbs from the focused widget's control to the nearest windowed control. A focused graphic
    // control therefore reports its windowed parent. No focus widget gives null.
    for (TControl* c = TControl::FromWidget(w); c; c = c->Parent())
        if (auto* win = dynamic_cast<TWinControl*>(c))
            return win->Handle();
    return nullptr;
}

HWND SetFocus(HWND handle)
{
    // Returns the focus held before the call. An unknown handle leaves focus where it was.
    HWND old = GetFocus();
    if (TWinControl* c = TWinControl::FindControl(handle))
        c->SetFocus();
    return old;
}

HWND SetCapture(HWND handle)
{
    HWND old = GetCapture();
    TWinControl* control = TWinControl::FindControl(handle);
    // An unknown handle changes nothing and returns the current capture.
    if (!control)
        return old;
    if (old && old != handle)
        ReleaseCapture();
    CaptureHandle() = handle;
    // The mouse goes where the control takes it: a scrolling widget (a list, a tree, a self-drawn control)
    // takes it on its view.
    QWidget* w = control->Widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        w = area->viewport();
    CaptureWidget() = w;
    // An invisible widget is recorded as the capture but not grabbed.
    if (w && w->isVisible())
        w->grabMouse();
    return old;
}

bool ReleaseCapture()
{
    HWND old = CaptureHandle();
    if (!old)
        return true;
    // The state is cleared before WM_CAPTURECHANGED is sent, so a handler calling GetCapture sees
    // no capture. The call returns true in every case.
    CaptureHandle() = nullptr;
    if (QWidget* w = CaptureWidget())
        w->releaseMouse();
    CaptureWidget() = nullptr;
    if (TWinControl* c = TWinControl::FindControl(old))
        c->Perform(WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture()
{
    HWND h = CaptureHandle();
    // A capture whose control has died is dropped here, so a stale handle is never returned.
    if (h && !TWinControl::FindControl(h))
        CaptureHandle() = h = nullptr;
    return h;
}

bool IsWindowVisible(HWND handle)
{
    TWinControl* c = TWinControl::FindControl(handle);
    return c && c->Showing();
}

bool InvalidateRect(HWND handle, const TRect* rect, bool)
{
    TWinControl* c = TWinControl::FindControl(handle);
    if (!c)
        return false;
    // Custom controls paint on the viewport, so the rectangle is in viewport coordinates. The
    // erase flag is ignored.
    QWidget* w =
        dynamic_cast<TCustomControl*>(c) ? static_cast<QAbstractScrollArea*>(c->Widget())->viewport() : c->Widget();
    if (rect)
        w->update(ToQRect(*rect));
    else
        w->update();
    return true;
}

bool UpdateWindow(HWND handle)
{
    TWinControl* c = TWinControl::FindControl(handle);
    if (!c)
        return false;
    c->Update();
    return true;
}

bool ScrollWindow(HWND handle, int dx, int dy, const TRect* rect, const TRect*)
{
    TWinControl* c = TWinControl::FindControl(handle);
    if (!c)
        return false;
    // Custom controls scroll their viewport. The clip rectangle is ignored.
    QWidget* w =
        dynamic_cast<TCustomControl*>(c) ? static_cast<QAbstractScrollArea*>(c->Widget())->viewport() : c->Widget();
    if (rect)
        w->scroll(dx, dy, ToQRect(*rect));
    else
        w->scroll(dx, dy);
    return true;
}

int SetScrollInfo(HWND handle, int bar, const SCROLLINFO& info, bool redraw)
{
    // SB_CTL addresses a scroll-bar control itself. Other bar values address a custom control's
    // own bars. Any other control type gives 0.
    if (bar == SB_CTL) {
        auto* s = dynamic_cast<TScrollBar*>(TWinControl::FindControl(handle));
        return s ? s->SetScrollInfo(info, redraw) : 0;
    }
    auto* c = dynamic_cast<TCustomControl*>(TWinControl::FindControl(handle));
    return c ? gui::ScrollAccess::Set(c, bar, info, redraw) : 0;
}

bool GetScrollInfo(HWND handle, int bar, SCROLLINFO& info)
{
    if (bar == SB_CTL) {
        auto* s = dynamic_cast<TScrollBar*>(TWinControl::FindControl(handle));
        return s && s->GetScrollInfo(info);
    }
    auto* c = dynamic_cast<TCustomControl*>(TWinControl::FindControl(handle));
    return c && gui::ScrollAccess::Get(c, bar, info);
}

int SetScrollPos(HWND handle, int bar, int pos, bool redraw)
{
    SCROLLINFO old;
    old.fMask = SIF_POS;
    GetScrollInfo(handle, bar, old);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    // Returns the position read before the change.
    SetScrollInfo(handle, bar, info, redraw);
    return old.nPos;
}

int GetScrollPos(HWND handle, int bar)
{
    SCROLLINFO info;
    info.fMask = SIF_POS;
    // A failed read gives position 0.
    return GetScrollInfo(handle, bar, info) ? info.nPos : 0;
}

bool ShowScrollBar(HWND handle, int bar, bool show)
{
    // Only custom controls have their own bars to show or hide. Any other handle gives false.
    auto* c = dynamic_cast<TCustomControl*>(TWinControl::FindControl(handle));
    return c && gui::ScrollAccess::Show(c, bar, show);
}

// ---- dropped files

struct TDropInfo {
    // An HDROP points to one of these. MakeDrop creates it and FreeDrop deletes it.
    std::vector<std::string> files;
    TPoint point;
};

namespace gui {
HDROP MakeDrop(std::vector<std::string> files, TPoint point) { return new TDropInfo{std::move(files), point}; }
void FreeDrop(HDROP drop) { delete drop; }
} // namespace gui

void DragAcceptFiles(HWND handle, bool accept)
{
    if (TWinControl* c = TWinControl::FindControl(handle))
        c->SetAcceptFiles(accept);
}

// A null drop has no files.
unsigned DragQueryFileCount(HDROP drop) { return drop ? static_cast<unsigned>(drop->files.size()) : 0; }

std::string DragQueryFile(HDROP drop, unsigned index)
{
    // A null drop or an index past the end gives an empty string.
    if (!drop || index >= drop->files.size())
        return {};
    return drop->files[index];
}

bool DragQueryPoint(HDROP drop, TPoint& p)
{
    // A null drop leaves p unchanged and returns false.
    if (!drop)
        return false;
    p = drop->point;
    return true;
}

// The drop belongs to the bridge that delivered it; it frees it after the message.
void DragFinish(HDROP) {}

int GetSystemMetrics(int index)
{
    // Fixed fallback values are used when there is no style or primary screen. An unlisted index
    // gives 0.
    switch (index) {
    case SM_CXDRAG:
    case SM_CYDRAG: return QApplication::startDragDistance();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SM_CXSCREEN:
        return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 1024;
    case SM_CYSCREEN:
        return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 768;
    default: return 0;
    }
}

int WheelScrollLines() { return QApplication::wheelScrollLines(); }

TPoint GetCursorPos()
{
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

HWND WindowFromPoint(TPoint point)
{
    // Returns the nearest windowed control above the widget under the point, or null when there is
    // none.
    for (QWidget* w = QApplication::widgetAt(QPoint(point.X, point.Y)); w; w = w->parentWidget())
        if (auto* c = dynamic_cast<TWinControl*>(TControl::FromWidget(w)))
            return c->Handle();
    return nullptr;
}

namespace {
std::vector<TControl*>& ReleasedControls()
{
    static std::vector<TControl*> list;
    return list;
}
} // namespace

// The control is hidden and detached at once, but deleted later from the event loop. Only the
// first entry of a batch arms the zero-delay timer, so one flush deletes them all. Without an
// application instance the controls wait for an explicit flush.
void ReleaseControl(TControl* Control)
{
    if (!Control)
        return;
    Control->SetVisible(false);
    Control->SetParent(nullptr);
    auto& list = ReleasedControls();
    list.push_back(Control);
    if (list.size() == 1 && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { FlushReleasedControls(); });
}

void FlushReleasedControls()
{
    auto& list = ReleasedControls();
    // The list is swapped out before deleting. Controls released by those destructors collect in
    // the fresh list, and the loop deletes them in the next round.
    while (!list.empty()) {
        std::vector<TControl*> now;
        now.swap(list);
        for (TControl* c : now)
            delete c;
    }
}
