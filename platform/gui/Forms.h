// Forms: top-level windows with caption, menu, placement, modal showing and the close protocol.
#pragma once

#include "platform/gui/Controls.h"

#include <any>
#include <map>
#include <string>
#include <string_view>
#include <typeindex>

class TMainMenu;
class QMenuBar;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

// Results of modal windows and message boxes.
using TModalResult = int;
enum : TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. A form class made from a form description registers its event handlers by name
// (RegisterHandler) and the fields that point at its components (BindField), then calls ReadForm.
namespace gui {
class FormWidget;
}

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Follows the window system too: a window the user maximizes or restores reports its new state.
    TWindowState WindowState() const noexcept { return windowState_; }
    void SetWindowState(TWindowState state);
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    // fsStayOnTop keeps the window above the others.
    TFormStyle FormStyle() const noexcept { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TBorderIcons BorderIcons() const noexcept { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TMainMenu* Menu() const noexcept { return menu_; }
    void SetMenu(TMainMenu* menu);
    bool KeyPreview() const noexcept { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* control);

    // Shows the window and runs a nested loop until ModalResult is set (or the window closes, which gives
    // mrCancel); the window is hidden again and the result returned.
    TModalResult ShowModal();
    TModalResult ModalResult() const noexcept { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    bool Modal() const noexcept { return modal_; }
    // Asks OnCloseQuery, then OnClose decides: hide (default), free, minimize or nothing.
    void Close();
    bool CloseQuery();
    void Release(); // frees the form from the event loop, after the current handler has returned
    // Fires OnDestroy (while the derived form still exists), then deletes the form.
    void Free();
    // Showing places the window by Position the first time, applies WindowState and activates it.
    void SetVisible(bool visible) override;
    QMenuBar* MenuBar() const;

    QWidget* ClientWidget() const override { return client_; }

    // ---- a title bar of the program's own ----
    // Puts Bar (a widget the caller owns, or nullptr to give the title back to the window system) in place of
    // the window system's title bar: the window becomes frameless, also after a change of BorderStyle; the bar
    // (made a child of the window) sits above the menu bar at its size hint's height, and a frame around the
    // window sizes it (with sizing cursors) only when the border is sizeable. Setting the same bar again lays
    // the window out again (after the bar's height changed).
    void SetTitleBar(QWidget* bar);
    QWidget* TitleBar() const noexcept { return titleBar_; }
    // The frame around a window with a title bar of its own: 4 pixels for sizeable borders, 3 for the fixed
    // ones, none while maximized, without a border or without such a bar.
    int TitleFrameWidth() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // ---- building from a form description ----

    // Reads the form description file: sets this form's properties, creates and places its components,
    // binds the events to registered handlers and fills the bound fields; then fires OnCreate.
    // Errors raise EFormError naming the file, line and the unknown name.
    void ReadForm(const std::string& fileName);
    // Registers a handler for descriptions to bind by name ("Open1Click").
    template <class F, class R, class... A>
    void RegisterHandler(std::string name, R (F::*method)(A...))
    {
        F* self = static_cast<F*>(this);
        handlers_[std::move(name)] =
            std::function<R(A...)>([self, method](A... args) { return (self->*method)(args...); });
    }
    // A field set to the component of that name after reading (it must exist and have the field's type).
    template <class T>
    void BindField(T*& field, std::string name)
    {
        fields_.push_back({std::move(name), [&field](TComponent* c) {
                               field = dynamic_cast<T*>(c);
                               return field != nullptr;
                           }});
    }
    // The registered handler of that name (an std::function of the handler's own type), or nullptr.
    const std::any* FindHandler(std::string_view name) const;

protected:
    // Runs OnCreate; an exception there is shown and ends the handler (the form still opens).
    virtual void DoCreate();
    void WndProc(TMessage& message) override;
    bool KeyPreviewOn() const override;
    QWidget* InputWidget() const override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetText(std::string_view text) override;

private:
    friend class gui::EventBridge;
    friend class gui::FormWidget;
    friend class TFormReader;
    friend class TApplication;
    struct FieldBinding {
        std::string name;
        std::function<bool(TComponent*)> set;
    };
    void WindowShown();
    void WindowActivated(bool active);
    void WindowStateChanged();
    // The window's close button: true to let Qt close (hide) the window.
    bool CloseRequested();
    void PlaceWindow();
    void SetCaptionText(std::string_view text);
    void ApplyWindowFlags();
    bool destroyed_ = false;
    QWidget* titleBar_ = nullptr;

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    TWindowState windowState_ = wsNormal;
    TPosition position_ = poDesigned;
    TBorderStyle borderStyle_ = bsSizeable;
    TFormStyle formStyle_ = fsNormal;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TMainMenu* menu_ = nullptr;
    bool keyPreview_ = false;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool positioned_ = false;
    std::map<std::string, std::any, std::less<>> handlers_;
    std::vector<FieldBinding> fields_;
};

// Stored bounds made to fit the desktop: the size no larger than the screens' working area (and at least
// 50 by 50 pixels), the window moved so that all of it lies on that area. Without a screen the values are
// only kept within a range windows can be made in.
TRect FitOntoScreen(int Left, int Top, int Width, int Height);

// The window edges a point lies on in the sizing frame of a window of that size (frame pixels wide; within
// Corner pixels of a corner, both of its edges); none inside the frame or without one.
unsigned FrameEdgesAt(TPoint p, int width, int height, int frame, int corner); // Qt::Edges bits
