// Controls on Qt widgets: TControl, TWinControl, TCustomControl and TGraphicControl, their messages and events.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ShortCut.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class QEvent;
class QAbstractScrollArea;
class TWinControl;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A window procedure: receives every message of a control; replaceable through TControl::WindowProc.
using TWndMethod = std::function<void(TMessage& Message)>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
// Files dropped from the desktop, in the order the desktop gave them; the point is in client coordinates.
using TDropFilesEvent = std::function<void(TObject* Sender, int X, int Y, const std::vector<std::string>& Files)>;

// Dragging inside the program: the source, the control under the pointer and what it answers.
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
// Target is the control dropped on, or nullptr when the drag was cancelled or nothing took it.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// Style bits a windowed control asks for (CreateParams); applied when the window is (re)made.
struct TCreateParams {
    DWORD Style = 0;
    DWORD ExStyle = 0;
};

namespace gui {
class EventBridge;
struct ScrollAccess;
struct DragAccess;
} // namespace gui

// A control: a component with a place on a parent, shown by a Qt widget it owns.
// Events from Qt arrive as messages through WindowProc (which may be replaced and chained), reach WndProc,
// and end in the virtual handlers (MouseDown, KeyDown, Paint...) that fire the On... events.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TWinControl* Parent() const noexcept { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const noexcept { return Bounds(left_, top_, width_, height_); }
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    TAlign Align() const noexcept { return align_; }
    void SetAlign(TAlign align);
    bool Visible() const noexcept { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and on every parent up to a shown window.
    bool Showing() const;
    bool Enabled() const noexcept { return enabled_; }
    virtual void SetEnabled(bool enabled);

    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const noexcept { return parentColor_; }
    void SetParentColor(bool on);
    TFont* Font() noexcept { return &font_; }
    const TFont* Font() const noexcept { return &font_; }
    void SetFont(const TFont& font) { font_.Assign(font); }
    bool ParentFont() const noexcept { return parentFont_; }
    void SetParentFont(bool on);
    TCursor Cursor() const noexcept { return cursor_; }
    void SetCursor(TCursor cursor);
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(std::string hint);
    // ShowHint follows the parent's until it is set (ParentShowHint, true at first).
    bool ShowHint() const noexcept { return showHint_; }
    void SetShowHint(bool on);
    bool ParentShowHint() const noexcept { return parentShowHint_; }
    void SetParentShowHint(bool on);
    TPopupMenu* PopupMenu() const noexcept { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);

    // Caption and Text are one property of the control (the window text).
    std::string Caption() const { return GetText(); }
    void SetCaption(std::string_view text) { SetText(text); }
    std::string Text() const { return GetText(); }
    void SetTextProp(std::string_view text) { SetText(text); }

    void Invalidate();
    void Update();
    void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Sends a message to this control's window procedure and returns its result.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The current window procedure. Replace it to watch or change this control's messages; keep the old
    // value to chain to it and to restore it.
    TWndMethod WindowProc;
    // The control's own message handling (the default WindowProc).
    virtual void WndProc(TMessage& message);
    // Called for messages no handler took: lets the Qt widget do its own processing of the event.
    virtual void DefaultHandler(TMessage& message);

    bool MouseCapture() const;
    void SetMouseCapture(bool on);

    // The Qt widget that shows this control.
    QWidget* Widget() const noexcept { return widget_; }
    // The control that a widget shows (nullptr for other widgets).
    static TControl* FromWidget(const QWidget* widget);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Fires OnClick (buttons, menu items and the like call this when Qt reports a click).
    virtual void Click();

    // Drags this control within the program. The drag starts at once, or (immediate false) once the
    // pointer has moved threshold pixels (-1: the system drag distance) with the button held; a release
    // before that cancels it. While it runs, the control under the pointer is asked through DragOver
    // whether it takes the drag (the pointer shows the source's DragCursor, or crNoDrop); the release
    // drops on it (DragDrop) when it does; Escape or EndDrag(false) cancels. OnEndDrag ends every drag.
    // With DragMode dmAutomatic a left-button press starts a drag by itself (instead of MouseDown).
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    // True from BeginDrag until the drag ends.
    bool Dragging() const;
    TDragMode DragMode() const noexcept { return dragMode_; }
    void SetDragMode(TDragMode mode) { dragMode_ = mode; }
    TCursor DragCursor() const noexcept { return dragCursor_; }
    void SetDragCursor(TCursor cursor);

    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TNotifyEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

protected:
    // Gives the control its widget (once, from the constructor of the concrete class).
    void AttachWidget(QWidget* widget);
    // The widget that receives mouse and paint events (a scroll area's viewport, else the widget).
    // For scrolling Qt widgets (lists, trees, memos) this is their viewport.
    virtual QWidget* InputWidget() const;

    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void Resize();
    virtual void Paint() {}
    // Accept starts true when OnDragOver is assigned; the handler may change it.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoStartDrag();
    virtual void DoEndDrag(TObject* target, int x, int y);
    // A press and release of the left button in the control clicks it (plain custom and graphic controls).
    bool ClicksOnRelease = false;

    virtual std::string GetText() const { return text_; }
    virtual void SetText(std::string_view text);
    void Notification(TComponent* component, TOperation operation) override;
    virtual void FontChanged();
    virtual void ColorChanged();

    // Whether the last message reached DefaultHandler (set by the message bridge).
    bool defaultReached_ = false;

private:
    friend class TWinControl;
    friend class gui::EventBridge;
    friend struct gui::DragAccess;
    void ApplyBounds();
    void ApplyPalette();
    void ParentFontChanged();
    void ParentColorChanged();
    void ShowHintChanged(bool on);
    void WidgetResized(int width, int height);

    TWinControl* parent_ = nullptr;
    QWidget* widget_ = nullptr;
    gui::EventBridge* bridge_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    TCursor cursor_ = 0;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TPopupMenu* popupMenu_ = nullptr;
    std::string text_;
    bool leftPressed_ = false;
    TDragMode dragMode_ = dmManual;
    TCursor dragCursor_ = crDrag;
};

// A control with a window: it takes the keyboard focus, holds child controls and lays out aligned ones.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window handle (valid while the control exists).
    HWND Handle() const noexcept { return reinterpret_cast<HWND>(const_cast<TWinControl*>(this)); }
    bool HandleAllocated() const noexcept { return true; }
    // The windowed control a handle names, or nullptr when it no longer exists.
    static TWinControl* FindControl(HWND handle);

    int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }

    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;
    bool TabStop() const noexcept { return tabStop_; }
    void SetTabStop(bool on);
    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

    // Lays out the aligned children (alTop, alBottom, alLeft, alRight, then alClient) in the client area.
    void AlignControls();
    void DisableAlign() { ++alignLock_; }
    void EnableAlign();

    // Files dropped from the desktop arrive as WM_DROPFILES (and OnDropFiles) while this is on.
    void SetAcceptFiles(bool on);
    bool AcceptFiles() const noexcept { return acceptFiles_; }

    // Remakes the window's style from CreateParams (scroll bars, border).
    void RecreateWnd();

    // The widget children's widgets are placed in.
    virtual QWidget* ClientWidget() const { return Widget(); }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseWheelEvent OnMouseWheel;
    TDropFilesEvent OnDropFiles;

    void WndProc(TMessage& message) override;

protected:
    // Forms with KeyPreview see their controls' keys first.
    virtual bool KeyPreviewOn() const;
    virtual void CreateParams(TCreateParams& params);
    virtual void ApplyCreateParams(const TCreateParams&) {}
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();
    // True when the wheel turn was used (then the widget does not scroll by itself).
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    // Called when a child joins or leaves (containers such as the page control override it).
    virtual void InsertControl(TControl* control);
    virtual void RemoveControl(TControl* control);

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    bool tabStop_ = false;
    int tabOrder_ = -1;
    int alignLock_ = 0;
    bool acceptFiles_ = false;
};

// A windowed control that paints itself on its Canvas in Paint. It can have Windows-style scroll bars
// (WS_HSCROLL/WS_VSCROLL in CreateParams, driven by SetScrollInfo and reported as WM_HSCROLL/WM_VSCROLL)
// and a border (WS_BORDER or WS_EX_CLIENTEDGE), and can show the caret.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    // Valid while Paint runs.
    TCanvas* Canvas() noexcept { return canvas_.get(); }
    // Children sit in the client area (inside the border and scroll bars).
    QWidget* ClientWidget() const override;

protected:
    void Paint() override;
    QWidget* InputWidget() const override;
    void ApplyCreateParams(const TCreateParams& params) override;

private:
    friend class gui::EventBridge;
    friend struct gui::ScrollAccess;
    std::unique_ptr<TCanvas> canvas_;
};

// A control without a window of its own that paints itself on its Canvas (labels, shapes, paint boxes).
// One that acts as a button can be made a tab stop: Tab then reaches it (a mouse click does not take the
// focus), its keys arrive at WndProc as WM_KEYDOWN, WM_KEYUP and WM_CHAR while it has the focus, and it
// repaints when the focus comes or goes, so that Paint can draw its focus mark while Focused().
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() noexcept { return canvas_.get(); }
    TNotifyEvent OnPaint;

    bool TabStop() const noexcept { return tabStop_; }
    void SetTabStop(bool on);
    bool Focused() const;
    void SetFocus();

    void WndProc(TMessage& message) override;

protected:
    void Paint() override;

private:
    friend class gui::EventBridge;
    std::unique_ptr<TCanvas> canvas_;
    bool tabStop_ = false;
};

// Frees Control from the event loop once the handler running now has returned, so that a control may
// be freed from inside its own event. It is hidden and leaves its parent at once.
void ReleaseControl(TControl* Control);
// Frees at once every control released and not yet freed (tests; the end of the program).
void FlushReleasedControls();

// ---- window-handle functions ----

LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a message for the window; it is delivered from the event loop, in the order of posting.
// A handle of a control freed meanwhile drops the message. False for a null or unknown handle.
bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetFocus();
HWND SetFocus(HWND handle);
// Mouse capture: all mouse messages go to the capturing window until ReleaseCapture.
HWND SetCapture(HWND handle);
bool ReleaseCapture();
HWND GetCapture();
bool IsWindowVisible(HWND handle);
bool InvalidateRect(HWND handle, const TRect* rect, bool erase);
bool UpdateWindow(HWND handle);
// Scrolls the client area by (dx, dy) pixels and repaints what is uncovered.
bool ScrollWindow(HWND handle, int dx, int dy, const TRect* rect = nullptr, const TRect* clip = nullptr);

// Scroll bars of a custom control (SB_HORZ/SB_VERT), or a scroll-bar control itself (SB_CTL, see
// TScrollBar::SetScrollInfo), with the platform's range rules: the thumb can go
// from nMin to nMax - nPage + 1. A bar whose range fits in its page is hidden, or only disabled with
// SIF_DISABLENOSCROLL. Returns the new position.
int SetScrollInfo(HWND handle, int bar, const SCROLLINFO& info, bool redraw);
bool GetScrollInfo(HWND handle, int bar, SCROLLINFO& info);
int SetScrollPos(HWND handle, int bar, int pos, bool redraw);
int GetScrollPos(HWND handle, int bar);
bool ShowScrollBar(HWND handle, int bar, bool show);

// The caret: one for the whole program, shown in its owner window, painted by the owner with a blink.
bool CreateCaret(HWND handle, int width, int height);
bool DestroyCaret();
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint& p);
// ShowCaret/HideCaret count: the caret shows after as many ShowCaret calls as HideCaret calls.
bool ShowCaret(HWND handle);
bool HideCaret(HWND handle);
unsigned GetCaretBlinkTime();

// Dropped files (WM_DROPFILES carries the drop as WParam).
struct TDropInfo;
using HDROP = TDropInfo*;
void DragAcceptFiles(HWND handle, bool accept);
// Index 0xFFFFFFFF gives the count as text; otherwise the name of file index.
unsigned DragQueryFileCount(HDROP drop);
std::string DragQueryFile(HDROP drop, unsigned index);
bool DragQueryPoint(HDROP drop, TPoint& p);
void DragFinish(HDROP drop);

// The drag threshold (SM_CXDRAG / SM_CYDRAG) and wheel lines of the system.
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CXDRAG = 68, SM_CYDRAG = 69 };
int GetSystemMetrics(int index);
// Lines per wheel notch (SPI_GETWHEELSCROLLLINES); -1 would mean a page.
int WheelScrollLines();
TPoint GetCursorPos();
// The windowed control under a screen point (nullptr when none of the program's).
HWND WindowFromPoint(TPoint point);
// The shift state of a mouse message's key flags (MK_*).
TShiftState ShiftFromMouseKeys(WPARAM keys);
