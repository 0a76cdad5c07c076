// Qt events → control messages; the custom control's scroll bars, the caret and the graphic control widget.
#include "platform/gui/EventBridge.h"

#include "platform/core/Cp1251.h"
#include "platform/gui/Application.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Ime.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace gui {

namespace {

// The Alt key has no MK_ flag, so it is dropped here.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

// The up and double-click codes are taken as the down code plus 1 and plus 2. Any button other
// than left, right and middle gives 0, which callers skip.
UINT ButtonMessage(Qt::MouseButton button, QEvent::Type type)
{
    int base = button == Qt::RightButton    ? WM_RBUTTONDOWN
               : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                            : WM_LBUTTONDOWN;
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
        return 0;
    switch (type) {
    case QEvent::MouseButtonPress: return static_cast<UINT>(base);
    case QEvent::MouseButtonRelease: return static_cast<UINT>(base + 1);
    case QEvent::MouseButtonDblClick: return static_cast<UINT>(base + 2);
    default: return 0;
    }
}

// The queued-message filter of the application sees input before the control does.
bool FilteredByApplication(TControl* control, UINT msg, WPARAM w, LPARAM l)
{
    // A true result means the application's filter handled the message, and the control never gets
    // it. A control without a window handle is passed a null handle.
    if (!Application || !Application->OnMessage)
        return false;
    auto* win = dynamic_cast<TWinControl*>(control);
    TMsg queued{win ? win->Handle() : nullptr, msg, w, l};
    return Application->FilterMessage(queued);
}

} // namespace

EventBridge::EventBridge(TControl* control) : control_(control) {}

// Mouse tracking makes moves arrive with no button held, so the control gets WM_MOUSEMOVE on
// hover.
void EventBridge::Watch(QWidget* widget)
{
    widget->installEventFilter(this);
    widget->setMouseTracking(true);
}

// Returns the flag as the control's WindowProc leaves it. Callers treat true as passed on, so Qt
// keeps handling the event. An exception goes to the application's handler and counts as handled
// (false), so it never reaches Qt's event loop.
bool EventBridge::Dispatch(TControl* control, TMessage& message)
{
    control->defaultReached_ = false;
    try {
        control->WindowProc(message);
    } catch (...) {
        if (Application)
            Application->HandleException(control);
        return false;
    }
    return control->defaultReached_;
}

bool EventBridge::eventFilter(QObject* watched, QEvent* event)
{
    // Events of objects that are not widgets are ignored.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Keys and focus arrive at the outer widget; mouse and size at the client (input) widget.
    const bool input = widget == control_->InputWidget();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return input && HandleMouse(widget, event);
    case QEvent::Enter:
    case QEvent::Leave: {
        if (!input)
            return false;
        // Enter and Leave are reported to the control but never consumed.
        TMessage m{event->type() == QEvent::Enter ? static_cast<UINT>(CM_MOUSEENTER) : static_cast<UINT>(CM_MOUSELEAVE),
                   0, 0, 0};
        Dispatch(control_, m);
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return widget == control_->Widget() && HandleKey(event);
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (widget != control_->Widget())
            return false;
        bool in = event->type() == QEvent::FocusIn;
        if (in)
            keysDown_.reset(); // keys held now were pressed elsewhere
        TMessage m{in ? static_cast<UINT>(WM_SETFOCUS) : static_cast<UINT>(WM_KILLFOCUS), 0, 0, 0};
        // The focus event is consumed unless WM_SETFOCUS or WM_KILLFOCUS passed on. CM_ENTER or
        // CM_EXIT is sent afterwards in either case.
        bool pass = Dispatch(control_, m);
        TMessage cm{in ? static_cast<UINT>(CM_ENTER) : static_cast<UINT>(CM_EXIT), 0, 0, 0};
        Dispatch(control_, cm);
        return !pass;
    }
    case QEvent::Resize: {
        if (widget == control_->Widget()) {
            auto* re = static_cast<QResizeEvent*>(event);
            control_->WidgetResized(re->size().width(), re->size().height());
        }
        // WM_SIZE comes from the input widget. It comes from a windowed control's client widget
        // only when the input widget is the outer widget itself, so one resize never sends it
        // twice.
        if (!input && control_->InputWidget() != control_->Widget())
            return false;
        auto* win = dynamic_cast<TWinControl*>(control_);
        if (!input && !(win && widget == win->ClientWidget()))
            return false;
        QSize size = widget->size();
        // wParam 0; lParam packs the width and the height.
        TMessage m{WM_SIZE, 0, MakeLParam(size.width(), size.height()), 0};
        Dispatch(control_, m);
        return false;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        if (widget != control_->Widget())
            return false;
        TMessage m{WM_SHOWWINDOW, event->type() == QEvent::Show ? 1u : 0u, 0, 0};
        Dispatch(control_, m);
        return false;
    }
    // A move reports the current size through WidgetResized, the same path as a resize.
    case QEvent::Move:
        if (widget == control_->Widget())
            control_->WidgetResized(widget->width(), widget->height());
        return false;
    // Only drags that carry URLs are accepted, and only by windowed controls that accept files.
    // Returning true keeps the widget's own drag handling out.
    case QEvent::DragEnter: {
        auto* win = dynamic_cast<TWinControl*>(control_);
        auto* de = static_cast<QDragEnterEvent*>(event);
        if (win && win->AcceptFiles() && de->mimeData()->hasUrls()) {
            de->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::DragMove: {
        auto* win = dynamic_cast<TWinControl*>(control_);
        if (win && win->AcceptFiles()) {
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* win = dynamic_cast<TWinControl*>(control_);
        auto* de = static_cast<QDropEvent*>(event);
        if (!win || !win->AcceptFiles() || !de->mimeData()->hasUrls())
            return false;
        std::vector<std::string> files;
        // URLs that are not local files are skipped, so the list may be empty.
        for (const QUrl& url : de->mimeData()->urls())
            if (url.isLocalFile())
                files.push_back(PathFromQString(url.toLocalFile()));
        // The drop point is given in the input widget's coordinates.
        QPoint p = control_->InputWidget()->mapFrom(widget, de->position().toPoint());
        HDROP drop = MakeDrop(std::move(files), TPoint{p.x(), p.y()});
        TMessage m{WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0, 0};
        Dispatch(control_, m);
        // The drop handle is freed right after dispatch, so it is valid only while the control
        // handles WM_DROPFILES.
        FreeDrop(drop);
        de->acceptProposedAction();
        return true;
    }
    case QEvent::InputMethod: {
        // Self-drawn controls take composed text as messages; Qt's own editing widgets handle it themselves.
        auto* custom = dynamic_cast<TCustomControl*>(control_);
        if (!custom || widget != control_->Widget())
            return false;
        DeliverInputMethodText(custom, *static_cast<QInputMethodEvent*>(event));
        event->accept();
        return true;
    }
    case QEvent::InputMethodQuery: {
        auto* custom = dynamic_cast<TCustomControl*>(control_);
        if (!custom || widget != control_->Widget())
            return false;
        return AnswerInputMethodQuery(custom, widget, *static_cast<QInputMethodQueryEvent*>(event));
    }
    case QEvent::ContextMenu: {
        // The right button opens the pop-up menu on its release (HandleMouse); the keyboard's menu key
        // opens it here, where the platform puts a menu of the focused control.
        auto* ce = static_cast<QContextMenuEvent*>(event);
        // Menus opened by the mouse are left to HandleMouse; only the menu key is handled here.
        if (ce->reason() != QContextMenuEvent::Keyboard || widget != control_->Widget() || !control_->PopupMenu())
            return false;
        // Shown once the key's own events are done, as the mouse's menu is: a menu run inside the key's
        // press would leave the release of the next key (the Enter that picks an item) to the control.
        QTimer::singleShot(0, widget, [this, at = ce->globalPos()]() {
            // The menu is checked again when the timer fires, because it may have been removed in
            // the meantime.
            if (control_->PopupMenu())
                ShowPopupMenu(control_->PopupMenu(), at);
        });
        return true;
    }
    default: return false;
    }
}

namespace {
// Global screen position of the last mouse event seen by any bridge, shared by all controls. Wheel
// events do not update it.
QPoint g_lastMouse;
bool g_lastMouseKnown = false;
} // namespace

// Before any mouse event has been seen, the current cursor position is used.
QPoint LastMousePos() { return g_lastMouseKnown ? g_lastMouse : QCursor::pos(); }

bool EventBridge::HandleMouse(QWidget* widget, QEvent* event)
{
    if (event->type() != QEvent::Wheel) {
        // Recorded before the drag checks, so the drag gets the current position.
        g_lastMouse = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        g_lastMouseKnown = true;
        // A drag from this control takes its moves and the left button's release.
        if (event->type() == QEvent::MouseMove && DragAccess::Move(control_, g_lastMouse))
            return true;
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && DragAccess::Release(control_, g_lastMouse))
            return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(event);
        // Only the vertical turn is used; a purely horizontal turn gives 0 and is left to Qt.
        int delta = we->angleDelta().y();
        if (delta == 0)
            return false;
        QPoint global = we->globalPosition().toPoint();
        // The keys go in the low word and the signed delta in the high word. Unlike the button
        // messages, lParam holds global screen coordinates.
        WPARAM w = MakeWParam(static_cast<int>(MouseKeys(we->buttons(), we->modifiers())), delta);
        LPARAM l = MakeLParam(global.x(), global.y());
        if (FilteredByApplication(control_, WM_MOUSEWHEEL, w, l))
            return true;
        TMessage m{WM_MOUSEWHEEL, w, l, 0};
        return !Dispatch(control_, m);
    }
    auto* me = static_cast<QMouseEvent*>(event);
    UINT msg = event->type() == QEvent::MouseMove ? static_cast<UINT>(WM_MOUSEMOVE)
                                                  : ButtonMessage(me->button(), event->type());
    if (msg == 0)
        return false;
    Qt::MouseButtons buttons = me->buttons();
    QPoint p = me->position().toPoint();
    if (widget != control_->InputWidget())
        p = control_->InputWidget()->mapFrom(widget, p);
    WPARAM w = MouseKeys(buttons, me->modifiers());
    LPARAM l = MakeLParam(p.x(), p.y());
    if (FilteredByApplication(control_, msg, w, l))
        return true;
    TMessage m{msg, w, l, 0};
    // The pop-up menu below opens whether or not the control passed WM_RBUTTONUP on. The return
    // value still comes from the dispatch alone.
    bool pass = Dispatch(control_, m);
    // The pop-up menu of a control opens on the right button's release.
    if (msg == WM_RBUTTONUP && control_->PopupMenu())
        ShowPopupMenu(control_->PopupMenu(), me->globalPosition().toPoint());
    return !pass;
}

namespace {
// Offers a character to the control and everything inside it as a dialog accelerator, until one takes it.
bool BroadcastDialogChar(TControl* control, char c)
{
    // The character goes out as an unsigned byte, so code-page characters above 127 do not turn
    // negative.
    TMessage m{CM_DIALOGCHAR, static_cast<unsigned char>(c), 0, 0};
    EventBridge::Dispatch(control, m);
    if (m.Result != 0)
        return true;
    if (auto* win = dynamic_cast<TWinControl*>(control))
        for (int i = 0; i < win->ControlCount(); ++i)
            if (BroadcastDialogChar(win->Controls(i), c))
                return true;
    return false;
}

// The first showing, enabled button inside the control that PICK accepts.
template <typename Pick>
TButton* FindButton(TControl* control, const Pick& pick)
{
    if (auto* button = dynamic_cast<TButton*>(control))
        return button->Showing() && button->Enabled() && pick(*button) ? button : nullptr;
    if (auto* win = dynamic_cast<TWinControl*>(control))
        for (int i = 0; i < win->ControlCount(); ++i)
            if (TButton* found = FindButton(win->Controls(i), pick))
                return found;
    return nullptr;
}

// Offers a dialog key to the control and every showing, enabled control inside it, until one takes it: the
// default and cancel buttons, whatever kind of control draws them.
bool OfferDialogKey(TControl* control, WORD vk)
{
    // A hidden or disabled control skips its whole subtree.
    if (!control->Showing() || !control->Enabled())
        return false;
    TMessage m{CM_DIALOGKEY, vk, 0, 0};
    EventBridge::Dispatch(control, m);
    if (m.Result != 0)
        return true;
    if (auto* win = dynamic_cast<TWinControl*>(control))
        for (int i = 0; i < win->ControlCount(); ++i)
            if (OfferDialogKey(win->Controls(i), vk))
                return true;
    return false;
}

// Return that no control of the window took presses its focused button, else its default button; Escape
// presses its cancel button. Answers whether a button was pressed.
bool PressDialogButton(TControl* window, WORD vk)
{
    // With Return, the focused button is clicked directly and no CM_DIALOGKEY is sent.
    if (vk == VK_RETURN)
        if (TButton* button = FindButton(window, [](TButton& b) { return b.Focused(); })) {
            button->Click();
            return true;
        }
    return OfferDialogKey(window, vk);
}
} // namespace

bool EventBridge::HandleKey(QEvent* event)
{
    auto* ke = static_cast<QKeyEvent*>(event);
    // If the drag does not take the Escape key, the key goes on as a normal key.
    if (event->type() == QEvent::KeyPress && ke->key() == Qt::Key_Escape && control_->Dragging() &&
        DragAccess::Escape(control_))
        return true;
    // Keys with no virtual-key code (0) send no key messages and are not tracked, but they can
    // still produce characters.
    WORD vk = KeyEventToVirtualKey(*ke);
    bool down = event->type() == QEvent::KeyPress;
    bool alt = (ke->modifiers() & Qt::AltModifier) != 0;
    // Called for every key event with its own code, including releases that the check below drops.
    RecordKey(vk, down);
    // The release of a key pressed while another control had the focus (the Enter that closed a dialog)
    // is not this control's: acting on it would run a command the user never gave here.
    if (vk != 0 && vk < keysDown_.size()) {
        if (down) {
            keysDown_.set(vk);
        } else if (!keysDown_.test(vk)) {
            // Returning false leaves the dropped release to Qt.
            return false;
        } else {
            keysDown_.reset(vk);
        }
    }
    bool pass = true;
    if (vk != 0) {
        UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        // Repeat count 1 in the low word; bit 30 marks an auto-repeat, so a repeated key gives
        // 0x40000001.
        LPARAM l = 1 | (ke->isAutoRepeat() ? (1 << 30) : 0);
        // A filtered key also skips its characters and the dialog handling.
        if (FilteredByApplication(control_, msg, vk, l))
            return true;
        TMessage m{msg, vk, l, 0};
        pass = Dispatch(control_, m);
    }
    if (!down)
        return !pass;
    // The characters of the key, as the platform's character messages: Ctrl with a letter gives its
    // control code, Alt gives system characters.
    std::string chars = cp1251::FromUtf8(ke->text().toStdString());
    bool ctrl = (ke->modifiers() & Qt::ControlModifier) != 0;
    // Ctrl with a letter gives its control code, for example Ctrl+C gives 3. Any other Ctrl
    // combination whose text is printable sends no character, while control codes below 32 are
    // kept.
    if (ctrl && vk >= 'A' && vk <= 'Z' && !alt)
        chars = std::string(1, static_cast<char>(vk - 'A' + 1));
    else if (ctrl && !alt && !chars.empty() && static_cast<unsigned char>(chars[0]) >= 32)
        chars.clear();
    // Backspace sends character 8 whatever text Qt reports, unless Ctrl is held.
    if (vk == VK_BACK && !ctrl)
        chars.assign(1, static_cast<char>(8));
    for (char c : chars) {
        // Character 127 is never sent.
        if (c == 127)
            continue;
        UINT msg = alt ? WM_SYSCHAR : WM_CHAR;
        // A filtered character ends handling at once: later characters and the dialog handling are
        // skipped.
        if (FilteredByApplication(control_, msg, static_cast<unsigned char>(c), 1))
            return true;
        TMessage m{msg, static_cast<unsigned char>(c), 1, 0};
        // The key counts as handled when any of its characters was handled.
        if (!Dispatch(control_, m))
            pass = false;
    }
    // Only a top-level control (no Parent) presses dialog buttons, and only with a Return or
    // Escape that no message handler took and no Alt held.
    if (pass && !alt && !control_->Parent() && (vk == VK_RETURN || vk == VK_ESCAPE) && PressDialogButton(control_, vk))
        pass = false;
    // An Alt character no control took goes to the window's controls as a dialog accelerator, then to its
    // menu bar.
    if (alt && pass && chars.size() == 1) {
        TControl* top = control_;
        while (top->Parent())
            top = top->Parent();
        // The menu bar gets Qt's text, not the converted code-page byte.
        if (BroadcastDialogChar(top, chars[0]) || OpenMenuOfLetter(top->Widget(), ke->text()))
            pass = false;
    }
    return !pass;
}

void EventBridge::PaintControl(TControl* control, TCanvas* canvas, QWidget* device, const QRect& rect)
{
    // Font and brush colour are set before any message, so the control's handlers start from its
    // own font and colour.
    QPainter painter(device);
    canvas->BeginPaint(&painter, FromQRect(rect));
    canvas->SetFont(*control->Font());
    canvas->Brush()->SetColor(control->Color());
    // The background is filled unless the control answers WM_ERASEBKGND itself.
    TMessage erase{WM_ERASEBKGND, 0, 0, 0};
    bool erasePass = Dispatch(control, erase);
    // Only custom controls get this fill. Graphic controls are not filled here.
    if (erasePass && dynamic_cast<TCustomControl*>(control))
        painter.fillRect(rect, ToQColor(control->Color()));
    TMessage paint{WM_PAINT, 0, 0, 0};
    Dispatch(control, paint);
    canvas->EndPaint();
    // The caret is drawn last, over the control's own painting, and only for windowed controls.
    if (auto* win = dynamic_cast<TWinControl*>(control))
        PaintCaret(win, painter);
}

// ---------------------------------------------------------------- custom control widget and scroll bars

CustomWidget::CustomWidget(TCustomControl* control) : control_(control)
{
    setFrameStyle(QFrame::NoFrame);
    // Both bars stay off until ApplyBar decides to show them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Opaque painting is safe here because PaintControl fills the background itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::ClickFocus);
    // Clicks in the viewport give the focus to this widget, the one whose key and focus events the
    // bridge handles.
    viewport()->setFocusProxy(this);
    QScrollBar* bars[2] = {horizontalScrollBar(), verticalScrollBar()};
    for (int bar = 0; bar < 2; ++bar) {
        // Index 0 is the horizontal bar and 1 the vertical one; the code compares these indices
        // with SB_HORZ and SB_VERT.
        connect(bars[bar], &QScrollBar::actionTriggered, this, [this, bar](int action) { BarAction(bar, action); });
        connect(bars[bar], &QScrollBar::sliderReleased, this, [this, bar]() {
            // Releasing the thumb sends its final position, then SB_ENDSCROLL.
            SendScroll(bar, SB_THUMBPOSITION,
                       (bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar())->sliderPosition());
            SendScroll(bar, SB_ENDSCROLL, 0);
        });
    }
}

// The frame only: the client area paints in viewportEvent, inside the viewport's own paint event.
void CustomWidget::paintEvent(QPaintEvent* event) { QFrame::paintEvent(event); }

bool CustomWidget::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        EventBridge::PaintControl(control_, control_->Canvas(), viewport(), static_cast<QPaintEvent*>(event)->rect());
        // Painting is handled entirely here and never reaches the scroll area's default handling.
        return true;
    case QEvent::Wheel:
        // Wheel turns are answered by the control (WM_MOUSEWHEEL), not by moving the bars.
        return false;
    default: return QAbstractScrollArea::viewportEvent(event);
    }
}

void CustomWidget::SendScroll(int bar, int code, int pos)
{
    // wParam packs the scroll code in the low word and the position in the high word.
    TMessage m{bar == SB_HORZ ? static_cast<UINT>(WM_HSCROLL) : static_cast<UINT>(WM_VSCROLL), MakeWParam(code, pos), 0,
               0};
    EventBridge::Dispatch(control_, m);
}

void CustomWidget::BarAction(int bar, int action)
{
    // Ignores actions raised while the code itself is moving the bar.
    if (applying_)
        return;
    QScrollBar* sb = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    if (code == SB_THUMBTRACK) {
        // Stored so that readers asking for SIF_TRACKPOS see the thumb during the drag.
        info[bar].nTrackPos = sb->sliderPosition();
        SendScroll(bar, code, sb->sliderPosition());
        return;
    }
    // The bar moves only when the control sets a new position, as on the platform.
    applying_ = true;
    // Puts the bar back to the stored position. Both messages carry that old position, and the bar
    // moves only when the control answers through ScrollAccess::Set.
    sb->setSliderPosition(info[bar].nPos);
    applying_ = false;
    SendScroll(bar, code, info[bar].nPos);
    SendScroll(bar, SB_ENDSCROLL, info[bar].nPos);
}

void CustomWidget::ApplyBar(int bar)
{
    QScrollBar* sb = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    const SCROLLINFO& si = info[bar];
    int page = static_cast<int>(si.nPage);
    // Highest thumb position. With range 0..99 and a page of 10, it is 90, so the bar gets range
    // 0..90 and a page step of 10. A page of 0 leaves it at nMax.
    int maxPos = si.nMax - std::max(page - 1, 0);
    // Not needed when the range is empty or fits in one page: 0..9 with a page of 10 gives 10 >
    // 10, which is false.
    bool needed = si.nMax > si.nMin && (page == 0 || si.nMax - si.nMin + 1 > page);
    if (maxPos < si.nMin)
        maxPos = si.nMin;
    applying_ = true;
    sb->setRange(si.nMin, maxPos);
    sb->setPageStep(std::max(page, 1));
    sb->setSingleStep(1);
    sb->setValue(si.nPos);
    applying_ = false;
    // In effect the bar shows only when it is wanted and either needed or kept by
    // SIF_DISABLENOSCROLL. In that last case it shows disabled.
    bool show = barWanted[bar] && (needed || (si.fMask & SIF_DISABLENOSCROLL) || barShown[bar]);
    if (!barWanted[bar])
        show = false;
    else if (!needed && !(si.fMask & SIF_DISABLENOSCROLL))
        show = false;
    sb->setEnabled(needed);
    Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == SB_HORZ)
        setHorizontalScrollBarPolicy(policy);
    else
        setVerticalScrollBarPolicy(policy);
    barShown[bar] = show;
}

int ScrollAccess::Set(TCustomControl* control, int bar, const SCROLLINFO& in, bool)
{
    // Other bar codes change nothing and return 0.
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    // The control's widget is taken to be a CustomWidget.
    auto* w = static_cast<CustomWidget*>(control->Widget());
    SCROLLINFO& si = w->info[bar];
    if (in.fMask & SIF_RANGE) {
        si.nMin = in.nMin;
        si.nMax = in.nMax;
    }
    if (in.fMask & SIF_PAGE)
        si.nPage = std::min<UINT>(in.nPage, static_cast<UINT>(std::max(si.nMax - si.nMin + 1, 0)));
    if (in.fMask & SIF_POS)
        si.nPos = in.nPos;
    // The position stays within nMin .. nMax - nPage + 1.
    int maxPos = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
    // For range 0..99 with a page of 10, a position of 95 becomes 90 and -5 becomes 0.
    si.nPos = std::max(si.nMin, std::min(si.nPos, std::max(maxPos, si.nMin)));
    // SIF_DISABLENOSCROLL is taken from each call anew, so leaving it out clears it.
    si.fMask = (si.fMask & ~static_cast<UINT>(SIF_DISABLENOSCROLL)) | (in.fMask & SIF_DISABLENOSCROLL);
    w->ApplyBar(bar);
    // Returns the position after clamping, which may differ from the one asked for.
    return si.nPos;
}

bool ScrollAccess::Get(TCustomControl* control, int bar, SCROLLINFO& out)
{
    if (bar != SB_HORZ && bar != SB_VERT)
        return false;
    auto* w = static_cast<CustomWidget*>(control->Widget());
    const SCROLLINFO& si = w->info[bar];
    // Only the fields that out.fMask names are written; the others keep their values.
    if (out.fMask & SIF_RANGE) {
        out.nMin = si.nMin;
        out.nMax = si.nMax;
    }
    if (out.fMask & SIF_PAGE)
        out.nPage = si.nPage;
    if (out.fMask & SIF_POS)
        out.nPos = si.nPos;
    if (out.fMask & SIF_TRACKPOS)
        out.nTrackPos = si.nTrackPos;
    return true;
}

bool ScrollAccess::Show(TCustomControl* control, int bar, bool show)
{
    auto* w = static_cast<CustomWidget*>(control->Widget());
    // SB_BOTH applies to both bars. Any other code changes nothing but still returns true.
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar == b || bar == SB_BOTH) {
            w->barWanted[b] = show;
            w->ApplyBar(b);
        }
    }
    return true;
}

// ---------------------------------------------------------------- graphic control widget

GraphicWidget::GraphicWidget(TGraphicControl* control) : control_(control)
{
    // The system background is kept, so Qt fills the area behind the graphic control.
    setAttribute(Qt::WA_NoSystemBackground, false);
}

void GraphicWidget::paintEvent(QPaintEvent* event)
{
    EventBridge::PaintControl(control_, control_->Canvas(), this, event->rect());
}

// ---------------------------------------------------------------- caret

namespace {

// One caret for the whole application. Creating a caret replaces the previous one, whichever
// control owned it.
struct Caret {
    TWinControl* owner = nullptr;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int hideCount = 1; // a new caret is hidden until ShowCaret
    bool blinkOn = true;
    // Created once and reused by every later caret.
    QTimer* timer = nullptr;
};

Caret& TheCaret()
{
    static Caret caret;
    return caret;
}

QWidget* CaretWidget(TWinControl* owner)
{
    if (!owner)
        return nullptr;
    // A custom control paints its content in the viewport, so the caret is drawn and refreshed
    // there.
    if (dynamic_cast<TCustomControl*>(owner))
        return static_cast<QAbstractScrollArea*>(owner->Widget())->viewport();
    return owner->Widget();
}

void UpdateCaretRect()
{
    Caret& c = TheCaret();
    if (QWidget* w = CaretWidget(c.owner))
        w->update(c.x, c.y, std::max(c.width, 1), std::max(c.height, 1));
}

} // namespace

void PaintCaret(TWinControl* control, QPainter& painter)
{
    Caret& c = TheCaret();
    // Drawn only by its owner, while it is not hidden and during the on phase of the blink.
    if (c.owner != control || c.hideCount > 0 || !c.blinkOn)
        return;
    painter.save();
    painter.setClipping(false);
    // XOR with white inverts the pixels under the caret, so the caret stays visible on any
    // background.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(c.x, c.y, std::max(c.width, 1), c.height, Qt::white);
    painter.restore();
}

void ControlDestroyed(TWinControl* control)
{
    // Drops the caret when its owner is destroyed, so no caret is left pointing at a control that
    // is gone.
    if (TheCaret().owner == control)
        DestroyCaret();
}

QCursor CursorFor(TCursor cursor) { return CursorToQCursor(cursor); }

} // namespace gui

bool CreateCaret(HWND handle, int width, int height)
{
    TWinControl* owner = TWinControl::FindControl(handle);
    if (!owner)
        return false;
    // An existing caret, of any control, is removed first.
    DestroyCaret();
    gui::Caret& c = gui::TheCaret();
    c.owner = owner;
    // A width of 0 or less becomes 1; the height is kept as given.
    c.width = width > 0 ? width : 1;
    c.height = height;
    c.x = c.y = 0;
    c.hideCount = 1;
    c.blinkOn = true;
    if (!c.timer) {
        c.timer = new QTimer(QCoreApplication::instance());
        // Each tick flips the blink phase and refreshes the caret's rectangle.
        QObject::connect(c.timer, &QTimer::timeout, []() {
            gui::Caret& k = gui::TheCaret();
            k.blinkOn = !k.blinkOn;
            gui::UpdateCaretRect();
        });
    }
    // Every new caret restarts the blink timer.
    c.timer->start(static_cast<int>(GetCaretBlinkTime()));
    return true;
}

bool DestroyCaret()
{
    gui::Caret& c = gui::TheCaret();
    if (!c.owner)
        return false;
    // The old rectangle is refreshed before the owner is cleared, so the caret is erased from the
    // screen.
    gui::UpdateCaretRect();
    c.owner = nullptr;
    if (c.timer)
        c.timer->stop();
    return true;
}

bool SetCaretPos(int x, int y)
{
    gui::Caret& c = gui::TheCaret();
    if (!c.owner)
        return false;
    // Both the old and the new rectangles are refreshed.
    gui::UpdateCaretRect();
    c.x = x;
    c.y = y;
    c.blinkOn = true;
    if (c.timer && c.timer->isActive())
        c.timer->start(); // restart the blink so a moving caret stays visible
    gui::UpdateCaretRect();
    return true;
}

bool GetCaretPos(TPoint& p)
{
    gui::Caret& c = gui::TheCaret();
    // The last position is reported even when there is no caret, but the result is then false.
    p = {c.x, c.y};
    return c.owner != nullptr;
}

bool ShowCaret(HWND handle)
{
    gui::Caret& c = gui::TheCaret();
    // A null handle matches any owner.
    if (!c.owner || (handle && TWinControl::FindControl(handle) != c.owner))
        return false;
    // Hides nest: each hide needs one show, and extra shows do not take the count below 0.
    if (c.hideCount > 0)
        --c.hideCount;
    c.blinkOn = true;
    gui::UpdateCaretRect();
    return true;
}

bool HideCaret(HWND handle)
{
    gui::Caret& c = gui::TheCaret();
    if (!c.owner || (handle && TWinControl::FindControl(handle) != c.owner))
        return false;
    ++c.hideCount;
    gui::UpdateCaretRect();
    return true;
}

unsigned GetCaretBlinkTime()
{
    // Qt's flash time is one full on-off cycle, so half of it is used for each phase: 1000 ms
    // gives 500. A time of 0 or less gives 530.
    int flash = QApplication::cursorFlashTime();
    return flash > 0 ? static_cast<unsigned>(flash / 2) : 530;
}

namespace gui {
// Whether the caret is drawn right now (for tests and the caret owner's own checks).
bool CaretVisible()
{
    const Caret& c = TheCaret();
    // Blinking is ignored: a shown caret counts as visible even during its off phase.
    return c.owner && c.hideCount == 0;
}
} // namespace gui
