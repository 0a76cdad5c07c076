// The bridge from Qt events to control messages, and the widgets of custom and graphic controls.
#pragma once

#include "platform/gui/Controls.h"

#include <QAbstractScrollArea>
#include <QObject>
#include <QWidget>

#include <bitset>

namespace gui {

// Watches a control's widgets, turns their Qt events into messages for the control's WindowProc and
// lets Qt go on with an event only when the message reached DefaultHandler.
class EventBridge : public QObject {
public:
    explicit EventBridge(TControl* control);
    void Watch(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;
    TControl* Control() const noexcept { return control_; }

    // Sends a message through the control's WindowProc; true when it reached DefaultHandler.
    // Exceptions are handled as ones that reached the event loop.
    static bool Dispatch(TControl* control, TMessage& message);
    // Paints a custom or graphic control on a widget in its paint event.
    static void PaintControl(TControl* control, TCanvas* canvas, QWidget* device, const QRect& rect);

private:
    bool HandleMouse(QWidget* widget, QEvent* event);
    bool HandleKey(QEvent* event);
    TControl* control_;
    std::bitset<256> keysDown_; // keys whose press this control received and whose release it awaits
};

// Scroll bars with the platform's scroll-info rules on a QAbstractScrollArea.
struct ScrollAccess {
    static int Set(TCustomControl* control, int bar, const SCROLLINFO& info, bool redraw);
    static bool Get(TCustomControl* control, int bar, SCROLLINFO& info);
    static bool Show(TCustomControl* control, int bar, bool show);
};

// Dragging inside the program (TControl::BeginDrag): the source's mouse and keys drive it.
struct DragAccess {
    static void Begin(TControl* source, bool immediate, int threshold);
    static void End(TControl* source, bool drop);
    // True when the event was used by the drag (it then goes no further).
    static bool Move(TControl* source, const QPoint& global);
    static bool Release(TControl* source, const QPoint& global);
    static bool Escape(TControl* source);
    // The control is going away: a drag from it ends without events; it is no longer a target.
    static void Forget(TControl* control);

private:
    static void Start(TControl* source, const QPoint& global);
    static void Over(TControl* source, const QPoint& global);
};
// The screen point of the last mouse event a control received.
QPoint LastMousePos();

// The widget of a custom control: a scroll area whose viewport is the client area.
class CustomWidget : public QAbstractScrollArea {
public:
    explicit CustomWidget(TCustomControl* control);
    SCROLLINFO info[2];
    bool barWanted[2] = {false, false};
    bool barShown[2] = {false, false};
    void ApplyBar(int bar);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void BarAction(int bar, int action);
    void SendScroll(int bar, int code, int pos);
    TCustomControl* control_;
    bool applying_ = false;
};

// The widget of a graphic control: paints through the control.
class GraphicWidget : public QWidget {
public:
    explicit GraphicWidget(TGraphicControl* control);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TGraphicControl* control_;
};

// Paints the caret when the control owns it (called at the end of the control's paint).
void PaintCaret(TWinControl* control, QPainter& painter);
// The control that owns the caret lost it (freed).
void ControlDestroyed(TWinControl* control);
// Dropped files for WM_DROPFILES (made and freed by the bridge around the message).
HDROP MakeDrop(std::vector<std::string> files, TPoint point);
void FreeDrop(HDROP drop);
// Opens a pop-up menu at a screen point (Menus).
void ShowPopupMenu(TPopupMenu* menu, const QPoint& globalPos);
// Whether the caret is drawn now (it exists, belongs to a window and is not hidden).
bool CaretVisible();
// The Qt cursor of a TCursor value.
QCursor CursorFor(TCursor cursor);

} // namespace gui
