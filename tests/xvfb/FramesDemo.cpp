// The frame viewer on a window, for a look on a real display: a frame-set document, its borders
// dragged with the mouse and its links followed into their frames.
//   frames_demo FILE
#include "html/gui/FrameView.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TForm form(nullptr);
    form.SetCaption("Kovra frames");
    form.SetBounds(20, 20, 760, 560);
    auto* view = new TFrameView(&form);
    view->SetParent(&form);
    view->SetAlign(alClient);
    form.Show();
    if (argc > 1)
        Application->Guard(view, [&] { view->LoadFromFile(argv[1]); });
    return app.exec();
}
