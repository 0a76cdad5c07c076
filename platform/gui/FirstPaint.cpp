// Ending the program right after its main window first painted.
#include "platform/gui/FirstPaint.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>
#include <cstdlib>

namespace {

// Watches every paint: the first one of a widget in the main form's window queues the exit, which runs once
// the whole window has painted and the picture was flushed to the screen (the queued call waits for the
// event loop, which the paint and its flush come back to only when done).
class FirstPaintWatch : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || queued_)
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        TForm* main = Application->MainForm();
        if (!widget || !main || widget->window() != main->Widget())
            return false;
        queued_ = true;
        QTimer::singleShot(0, [] {
            static const char kLine[] = "painted\n";
            [[maybe_unused]] const ssize_t written = ::write(1, kLine, sizeof kLine - 1);
            std::_Exit(0);
        });
        return false;
    }

private:
    bool queued_ = false;
};

} // namespace

void ExitAfterFirstPaint()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new FirstPaintWatch);
}
