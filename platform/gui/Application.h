// The application object: title, main form, the event loop, posted messages, exceptions that reach the loop.
#pragma once

#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/Messages.h"

#include <functional>
#include <string>
#include <vector>

class TForm;
class TControl;

using TMessageEvent = std::function<void(TMsg& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception& E)>;
// A hook on the application window: returns true when it handled the message.
using TWindowHook = std::function<bool(TMessage& Message)>;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize() {}
    const std::string& Title() const noexcept { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    TForm* MainForm() const noexcept { return mainForm_; }
    const std::string& HelpFile() const noexcept { return helpFile_; }
    void SetHelpFile(std::string file) { helpFile_ = std::move(file); }
    TColor HintColor() const noexcept { return hintColor_; }
    void SetHintColor(TColor color) { hintColor_ = color; }
    // The hint of the control under the mouse (OnHint fires when it changes).
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(std::string hint);
    // The full path of the running program.
    std::string ExeName() const;

    // Makes a form owned by the application; the first one made becomes the main form.
    template <class T>
    void CreateForm(T*& reference)
    {
        reference = new T(this);
        if (!mainForm_) {
            mainForm_ = reference;
            mainComponent_ = reference;
        }
    }
    // Shows the main form and runs the event loop until Terminate or the main form closes.
    void Run();
    // Handles the pending events, then returns.
    void ProcessMessages();
    // Ends Run once the current event is handled.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

    // The application window: receives posted messages through the hooks.
    HWND Handle() const noexcept;
    void HookMainWindow(TWindowHook hook, const void* key);
    void UnhookMainWindow(const void* key);

    // An exception that reached the event loop: OnException when set, else ShowException.
    void HandleException(TObject* sender);
    // The message box for an exception: the title, an error icon, "." added to a message whose last
    // character sorts after ".".
    void ShowException(const Exception& e);
    // The message for running out of memory: a text ready beforehand, on standard error when not even a
    // message box can be made.
    void ShowOutOfMemory() noexcept;
    static constexpr const char* kOutOfMemoryText =
        "There is not enough memory to finish the command. It was stopped; your texts are kept.";
    // Runs f and handles any exception it raises as one that reached the event loop.
    template <class F>
    void Guard(TObject* sender, F&& f)
    {
        try {
            f();
        } catch (...) {
            HandleException(sender);
        }
    }

    TMessageEvent OnMessage;
    TExceptionEvent OnException;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnHint;

    // Offers a queued message to OnMessage; true when a handler took it.
    bool FilterMessage(TMsg& msg);
    // Delivers a message sent to the application window to its hooks.
    LRESULT AppWindowProc(TMessage& message);

protected:
    // A freed main form is forgotten, so nothing reaches it through MainForm afterwards.
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TForm;
    void InstallActivationWatch();
    std::string title_;
    TForm* mainForm_ = nullptr;
    const TComponent* mainComponent_ = nullptr; // the main form as the component its owner is told about
    std::string helpFile_;
    std::string hint_;
    TColor hintColor_ = static_cast<TColor>(0xE1FFFF);
    bool terminated_ = false;
    bool active_ = false;
    bool activationWatch_ = false;
    struct Hook {
        const void* key;
        TWindowHook hook;
    };
    std::vector<Hook> hooks_;
};

// The one application object.
extern TApplication* Application;

// GetTickCount (milliseconds since an arbitrary start) lives with the other clock routines.
#include "platform/core/DateTime.h"
