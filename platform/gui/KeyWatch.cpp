// TKeyWatch on an application-wide event filter that lets every event pass.
#include "platform/gui/KeyWatch.h"

#include "platform/gui/Keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

class TKeyWatch::Filter : public QObject {
public:
    explicit Filter(TKeyWatch& owner) : owner_(owner) {}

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
            if (active && !active_ && owner_.OnActivate)
                owner_.OnActivate();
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
        if (owner_.OnKey)
            owner_.OnKey(gui::KeyEventToVirtualKey(*event), event->type() == QEvent::KeyPress);
    }

    TKeyWatch& owner_;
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
