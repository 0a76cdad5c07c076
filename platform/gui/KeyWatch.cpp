// TKeyWatch on an application-wide event filter that lets every event pass.
#include "platform/gui/KeyWatch.h"

#include "platform/gui/Keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

class TKeyWatch::Filter : public QObject {
public:
    explicit Filter(TKeyWatch& owner) : owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(event);
            const WORD key = VirtualKey(*ke);
            // The table follows every key, also those that go to windows of no control (dialogs), before
            // the events fire; auto-repeat neither toggles nor releases.
            if (!ke->isAutoRepeat())
                gui::RecordKey(key, event->type() == QEvent::KeyPress);
            if (event->type() == QEvent::KeyPress || !ke->isAutoRepeat())
                Key(watched, ke, key);
        } else if (event->type() == QEvent::ApplicationStateChange && watched == QCoreApplication::instance()) {
            const bool active =
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive;
            if (active && !active_ && owner_.OnActivate)
                owner_.OnActivate();
            active_ = active;
        }
        return false;
    }

private:
    // The key of an event. A key comes up as the key it went down as: what a key means can change while
    // it is held (Caps Lock pressed with Shift, where Caps Lock alone switches the layout, means Caps Lock
    // only while Shift is down, and Shift often comes up first), so a release is known by the physical key.
    WORD VirtualKey(const QKeyEvent& event)
    {
        const WORD key = gui::KeyEventToVirtualKey(event);
        const quint32 place = event.nativeScanCode();
        if (place == 0)
            return key;
        if (event.type() == QEvent::KeyPress) {
            pressedAs_[place] = key;
            return key;
        }
        const auto pressed = pressedAs_.find(place);
        return pressed != pressedAs_.end() ? pressed->second : key;
    }

    void Key(QObject* watched, QKeyEvent* event, WORD key)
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
        if (owner_.OnKey)
            owner_.OnKey(key, event->type() == QEvent::KeyPress);
    }

    TKeyWatch& owner_;
    std::unordered_map<quint32, WORD> pressedAs_; // by the physical key: what its last press meant
    const QEvent* last_ = nullptr;
    quint64 lastTime_ = 0;
    QPointer<QWidget> lastWidget_;
    bool active_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
};

TKeyWatch::TKeyWatch() : filter_(std::make_unique<Filter>(*this))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(filter_.get());
}

TKeyWatch::~TKeyWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(filter_.get());
}
