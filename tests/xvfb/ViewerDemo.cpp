// The HTML viewer on a window, for a look on a real display: a file (optionally "#anchor"), scrolled
// by SCROLL pixels, with links followed and text selectable.
//   viewer_demo FILE [SCROLL]
#include "html/gui/HtmlView.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TForm form(nullptr);
    form.SetCaption("Kovra viewer");
    form.SetBounds(20, 20, 760, 560);
    auto* viewer = new THtmlView(&form);
    viewer->SetParent(&form);
    viewer->SetAlign(alClient);
    viewer->SetDefBackground(clWindow);
    viewer->SetHistoryMaxCount(10);
    form.Show();
    if (argc > 1)
        Application->Guard(viewer, [&] { viewer->LoadFromFile(argv[1]); });
    if (argc > 2)
        viewer->ScrollToY(std::atoi(argv[2]));
    return app.exec();
}
