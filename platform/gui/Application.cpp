// The application object: the event loop, posted messages in order, activation, hints and exception boxes.
#include "platform/gui/Application.h"

#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

namespace {

// One event type carries every posted message, so they all queue in one line and keep their order.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x4B0);

struct PostedMessage : QEvent {
    PostedMessage(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMessage), msg{h, m, w, l} {}
    TMsg msg;
};

// Receives the posted messages and hands them to their windows.
class PostQueue : public QObject {
public:
    void customEvent(QEvent* event) override
    {
        if (event->type() != kPostedMessage)
            return;
        TMsg msg = static_cast<PostedMessage*>(event)->msg;
        Application->Guard(Application, [&]() {
            if (Application->FilterMessage(msg))
                return;
            if (msg.hwnd == Application->Handle()) {
                TMessage m{msg.message, msg.wParam, msg.lParam, 0};
                Application->AppWindowProc(m);
            } else if (TWinControl* c = TWinControl::FindControl(msg.hwnd)) {
                c->Perform(msg.message, msg.wParam, msg.lParam);
            }
        });
    }
};

PostQueue* Queue()
{
    static QPointer<PostQueue> queue;
    if (!queue) {
        queue = new PostQueue;
        if (QCoreApplication::instance())
            queue->setParent(QCoreApplication::instance());
    }
    return queue;
}

// Application activation (OnActivate / OnDeactivate) from Qt's application state, and the way back from
// dialogs: when a modal window (a dialog, a message box, a form shown modally) or a dialog left open beside
// its window (the find box) goes away, the window that was active when it came up is activated again.
// Without that, a display without a window manager, or one that does not hand the activation back, leaves no
// window of the program active: keys still reach the window under the pointer, but the active window's
// short-cuts and menu accelerators are dead.
class ActivationWatch : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ApplicationStateChange: {
            bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
            Application->Guard(Application, [&]() {
                if (active && Application->OnActivate)
                    Application->OnActivate(Application);
                else if (!active && Application->OnDeactivate)
                    Application->OnDeactivate(Application);
            });
            break;
        }
        case QEvent::Show:
            if (auto* w = qobject_cast<QWidget*>(object); w && w->isWindow() && w->isModal())
                KeepAboveStayOnTop(w);
            if (auto* w = qobject_cast<QWidget*>(object);
                w && w->isWindow() && (w->isModal() || w->windowType() == Qt::Dialog))
                DialogShown(w);
            break;
        case QEvent::Hide:
            if (auto* w = qobject_cast<QWidget*>(object); w && w->isWindow()) {
                WindowHidden(w);
                LetDownFromTop(w);
            }
            break;
        default: break;
        }
        return false;
    }

private:
    struct Opened {
        QPointer<QWidget> dialog;
        QPointer<QWidget> opener;
    };
    std::vector<Opened> opened_;
    // Where the last dialog to close handed the activation back.
    QPointer<QWidget> handedBackTo_;
    // Modal windows put on top for as long as they show.
    std::vector<QPointer<QWidget>> onTop_;

    // A modal window that comes up while a window of the program stays on top of the others (a tool window)
    // is put on top too, so that it opens above that window rather than behind it, where it would hold the
    // program with nothing to answer. Its own window flags stay as they were: only the window system's
    // window is lifted (before it is mapped), and let down again when it hides.
    void KeepAboveStayOnTop(QWidget* modal)
    {
        QWindow* handle = modal->windowHandle();
        if (!handle || (handle->flags() & Qt::WindowStaysOnTopHint))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != modal && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) &&
                w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) {
                handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
                onTop_.emplace_back(modal);
                return;
            }
    }

    void LetDownFromTop(QWidget* window)
    {
        auto it = std::find(onTop_.begin(), onTop_.end(), window);
        if (it == onTop_.end())
            return;
        onTop_.erase(it);
        std::erase_if(onTop_, [](const QPointer<QWidget>& w) { return !w; });
        if (QWindow* handle = window->windowHandle(); handle && !(window->windowFlags() & Qt::WindowStaysOnTopHint))
            handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
    }

    void DialogShown(QWidget* dialog)
    {
        QWidget* opener = QApplication::activeWindow();
        // A dialog that came up right as another one closed (the file dialog after a question, the preview
        // after its progress window) finds the closed one still counted active: it goes back where that one
        // went.
        if (opener && opener != dialog && !opener->isVisible())
            opener = handedBackTo_;
        if (!opener || opener == dialog)
            opener = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        // With nothing of the program active (a dialog opened by a click while no window had the activation),
        // the main window takes it back.
        if (!opener && Application->MainForm() && Application->MainForm()->Widget() != dialog)
            opener = Application->MainForm()->Widget();
        std::erase_if(opened_, [dialog](const Opened& o) { return !o.dialog || o.dialog == dialog; });
        if (opener && opener != dialog)
            opened_.push_back({dialog, opener});
    }

    void WindowHidden(QWidget* window)
    {
        auto it =
            std::find_if(opened_.begin(), opened_.end(), [window](const Opened& o) { return o.dialog == window; });
        if (it == opened_.end())
            return;
        QPointer<QWidget> opener = it->opener;
        opened_.erase(it);
        if (!opener || !opener->isVisible())
            return;
        handedBackTo_ = opener;
        // Another window the program activated meanwhile keeps the activation.
        QWidget* active = QApplication::activeWindow();
        if (active && active != window && active != opener && active->isVisible())
            return;
        opener->activateWindow();
    }
};

TApplication& TheApplication()
{
    static TApplication app;
    return app;
}

} // namespace

TApplication* Application = &TheApplication();

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == mainComponent_) {
        mainForm_ = nullptr;
        mainComponent_ = nullptr;
    }
}

void TApplication::SetHint(std::string hint)
{
    if (hint == hint_)
        return;
    hint_ = std::move(hint);
    if (OnHint)
        Guard(this, [&]() { OnHint(this); });
}

std::string TApplication::ExeName() const
{
    return QCoreApplication::instance() ? PathFromQString(QCoreApplication::applicationFilePath()) : std::string();
}

void TApplication::InstallActivationWatch()
{
    if (activationWatch_ || !QCoreApplication::instance())
        return;
    activationWatch_ = true;
    auto* watch = new ActivationWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

void TApplication::Run()
{
    InstallActivationWatch();
    if (mainForm_)
        mainForm_->Show();
    terminated_ = false;
    while (!terminated_) {
        // Sleeps until an event, a timer or a posted message arrives. (The variant with a time limit never
        // waits: it polls and would keep a core busy while the program is idle.)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (mainForm_ && !mainForm_->Visible())
            break;
    }
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    terminated_ = true;
    // The loop may be asleep waiting for events: wake it so it sees the request. (Qt's own quit is not
    // used: it would make every later nested loop return at once, so the message boxes at the program's
    // end would vanish unanswered.)
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

HWND TApplication::Handle() const noexcept { return reinterpret_cast<HWND>(const_cast<TApplication*>(this)); }

void TApplication::HookMainWindow(TWindowHook hook, const void* key) { hooks_.push_back({key, std::move(hook)}); }

void TApplication::UnhookMainWindow(const void* key)
{
    std::erase_if(hooks_, [key](const Hook& h) { return h.key == key; });
}

LRESULT TApplication::AppWindowProc(TMessage& message)
{
    // A hook may unhook itself while it runs, so walk a copy.
    std::vector<Hook> hooks = hooks_;
    for (const Hook& h : hooks)
        if (h.hook(message))
            return message.Result;
    return message.Result;
}

bool TApplication::FilterMessage(TMsg& msg)
{
    if (!OnMessage)
        return false;
    bool handled = false;
    OnMessage(msg, handled);
    return handled;
}

void TApplication::HandleException(TObject* sender)
{
    try {
        throw;
    } catch (const EAbort&) {
        // Silent by design.
    } catch (const std::bad_alloc&) {
        // Whatever failed has let go of its memory by now; the message is made of what is at hand.
        ShowOutOfMemory();
    } catch (Exception& e) {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (const std::exception& e) {
        Exception wrapped(e.what());
        if (OnException)
            OnException(sender, wrapped);
        else
            ShowException(wrapped);
    } catch (...) {
        Exception wrapped("Unknown error");
        if (OnException)
            OnException(sender, wrapped);
        else
            ShowException(wrapped);
    }
}

void TApplication::ShowException(const Exception& e)
{
    try {
        std::string text = e.Message();
        if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
            text += '.';
        MessageBox(text, title_, MB_OK | MB_ICONERROR);
    } catch (...) {
        ShowOutOfMemory(); // no room even for the message box
    }
}

void TApplication::ShowOutOfMemory() noexcept
{
    try {
        MessageBox(kOutOfMemoryText, title_, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Not even this box: the text goes where a terminal shows it, and the program goes on.
        const ssize_t written = ::write(STDERR_FILENO, kOutOfMemoryText, std::strlen(kOutOfMemoryText));
        (void)written;
        static const char newline = '\n';
        (void)!::write(STDERR_FILENO, &newline, 1);
    }
}

bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!handle || !QCoreApplication::instance())
        return false;
    if (handle != Application->Handle() && !TWinControl::FindControl(handle))
        return false;
    QCoreApplication::postEvent(Queue(), new PostedMessage(handle, msg, wParam, lParam));
    return true;
}
