// The HTML viewer on a window, for a look on a real display: a file (optionally "#anchor"), scrolled
// by SCROLL pixels or to the middle or the end of the page, with links followed and text selectable.
// With --shots the window is read back from the display at the top, the middle and the end of the page
// into PREFIX-top.png, PREFIX-middle.png and PREFIX-end.png, "shots saved" is printed with the heights of the page and the panel, and the program ends.
//   viewer_demo FILE [SCROLL|middle|end]
//   viewer_demo --shots PREFIX FILE [WIDTH]
#include "html/gui/HtmlView.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void ScrollTo(THtmlView& V, const std::string& At)
{
    const int range = V.DocHeight() - V.PaintPanel().Height();
    V.ScrollToY(At == "end" ? range : At == "middle" ? range / 2 : At == "top" ? 0 : std::atoi(At.c_str()));
}

// The window as the display shows it, once what is queued has been painted.
bool Shot(TForm& Form, const std::string& File)
{
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    QWidget* w = Form.Widget()->window();
    return w->screen()->grabWindow(w->winId()).save(QString::fromStdString(File));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool shots = argc > 3 && std::string(argv[1]) == "--shots";
    const char* file = shots ? argv[3] : argc > 1 ? argv[1] : nullptr;
    TForm form(nullptr);
    form.SetCaption("Kovra viewer");
    const int width = shots && argc > 4 ? std::atoi(argv[4]) : 760;
    form.SetBounds(20, 20, width > 0 ? width : 760, 560);
    auto* viewer = new THtmlView(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(alClient);
    viewer->SetDefBackground(clWindow);
    viewer->SetHistoryMaxCount(10);
    form.Show();
    if (file)
        Application->Guard(viewer, [&] { viewer->LoadFromFile(file); });
    if (shots) {
        bool ok = true;
        for (const char* at : {"top", "middle", "end"}) {
            ScrollTo(*viewer, at);
            ok = Shot(form, std::string(argv[2]) + "-" + at + ".png") && ok;
        }
        if (ok)
            std::printf("shots saved: page %d px, panel %d px\n", viewer->DocHeight(), viewer->PaintPanel().Height());
        return ok ? 0 : 1;
    }
    if (argc > 2)
        ScrollTo(*viewer, argv[2]);
    return app.exec();
}
