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
        // count it once, at the first widget. Two keys let go of in the same instant come as two events that
        // may be made in the same place: the key tells them apart.
        if (!watched->isWidgetType())
            return;
        auto* widget = static_cast<QWidget*>(watched);
        const Seen seen{event, event->timestamp(), event->type(), event->key(), event->nativeScanCode()};
        if (seen == last_ && lastWidget_ && widget->isAncestorOf(lastWidget_)) {
            lastWidget_ = widget;
            return;
        }
        last_ = seen;
        lastWidget_ = widget;
        if (owner_.OnKey)
            owner_.OnKey(key, event->type() == QEvent::KeyPress);
    }

    // What tells one key event from another.
    struct Seen {
        const QEvent* event = nullptr;
        quint64 time = 0;
        QEvent::Type type = QEvent::None;
        int key = 0;
        quint32 place = 0;
        bool operator==(const Seen&) const = default;
    };

    TKeyWatch& owner_;
    std::unordered_map<quint32, WORD> pressedAs_; // by the physical key: what its last press meant
    Seen last_;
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
