// The floor of a start-up on the GUI toolkit: a blank window of the main window's size, nothing read, no
// text, ended right after its first paint as the program is with KOVRA_EXIT_AFTER_PAINT.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <unistd.h>
#include <cstdlib>

namespace {

class Blank : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QTimer::singleShot(0, [] {
            static const char kLine[] = "painted\n";
            [[maybe_unused]] const ssize_t written = ::write(1, kLine, sizeof kLine - 1);
            std::_Exit(0);
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Blank window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
