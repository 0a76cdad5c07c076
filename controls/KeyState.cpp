// The keyboard-lock monitor on an application-wide event filter.
#include "controls/KeyState.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/Keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

// Sees every event of the program and lets each pass on (it never filters anything out).
class TKeyState::Watch : public QObject {
public:
    explicit Watch(TKeyState& owner) : owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // The table follows every key, also those that go to windows of no control (dialogs), before
            // the events fire; auto-repeat neither toggles nor releases.
            if (!ke->isAutoRepeat())
                gui::RecordKey(gui::KeyEventToVirtualKey(*ke), event->type() == QEvent::KeyPress);
            if (event->type() == QEvent::KeyPress || !ke->isAutoRepeat())
                Key(watched, ke);
        } else if (event->type() == QEvent::ApplicationStateChange && watched == QCoreApplication::instance()) {
            const bool active =
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive;
            if (active && !active_)
                owner_.AppActivate();
            active_ = active;
        }
        return false;
    }

private:
    void Key(QObject* watched, QKeyEvent* event)
    {
        // A key press reaches the window first, then the focused widget, then each parent that leaves it:
        // count it once, at the first widget.
        if (!watched->isWidgetType())
            return;
        auto* widget = static_cast<QWidget*>(watched);
        if (event == last_ && event->timestamp() == lastTime_ && lastWidget_ && widget->isAncestorOf(lastWidget_)) {
            lastWidget_ = widget;
            return;
        }
        last_ = event;
        lastTime_ = event->timestamp();
        lastWidget_ = widget;
        if (event->type() == QEvent::KeyPress)
            owner_.KeyDown(gui::KeyEventToVirtualKey(*event));
        else
            owner_.KeyUp(gui::KeyEventToVirtualKey(*event));
    }

    TKeyState& owner_;
    const QEvent* last_ = nullptr;
    quint64 lastTime_ = 0;
    QPointer<QWidget> lastWidget_;
    bool active_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
};

TKeyState::TKeyState(TComponent* AOwner) : TComponent(AOwner), watch_(std::make_unique<Watch>(*this))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(watch_.get());
}

TKeyState::~TKeyState()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(watch_.get());
}

bool TKeyState::GetNumLock() const { return GetKeyState(VK_NUMLOCK) & 1; }
bool TKeyState::GetScrollLock() const { return GetKeyState(VK_SCROLL) & 1; }
bool TKeyState::GetCapsLock() const { return GetKeyState(VK_CAPITAL) & 1; }
bool TKeyState::GetInsert() const { return GetKeyState(VK_INSERT) & 1; }

namespace {

// The event and the state of a lock key; nullptr for other keys.
TNotifyEvent* LockEvent(TKeyState& Keys, int Key, bool& On)
{
    switch (Key) {
    case VK_CAPITAL: On = Keys.GetCapsLock(); return &Keys.OnCapsLock;
    case VK_NUMLOCK: On = Keys.GetNumLock(); return &Keys.OnNumLock;
    case VK_SCROLL: On = Keys.GetScrollLock(); return &Keys.OnScrollLock;
    default: return nullptr;
    }
}

} // namespace

void TKeyState::KeyDown(int Key)
{
    bool on = false;
    TNotifyEvent* event = Key == VK_INSERT ? &OnInsert : LockEvent(*this, Key, on);
    if (event != &OnInsert && event != nullptr)
        pressedState_[Key] = on;
    if (event && *event)
        (*event)(this);
}

void TKeyState::KeyUp(int Key)
{
    // The window system turns a lock off only when its key comes up: the state read at the press was still
    // the old one then, and the owner hears of the lock again.
    bool on = false;
    TNotifyEvent* event = LockEvent(*this, Key, on);
    const auto pressed = pressedState_.find(Key);
    if (event == nullptr || pressed == pressedState_.end())
        return;
    const bool changed = pressed->second != on;
    pressedState_.erase(pressed);
    if (changed && *event)
        (*event)(this);
}

void TKeyState::AppActivate()
{
    for (TNotifyEvent* event : {&OnNumLock, &OnScrollLock, &OnCapsLock, &OnInsert})
        if (*event)
            (*event)(this);
}
