// The program entry. Until the main window is built this starts a placeholder window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label("Kovra 16");
    label.setWindowTitle("Kovra 16");
    label.resize(640, 400);
    label.show();
    return app.exec();
}
