// The frame viewer on a window, for a look on a real display: a frame-set document, its borders
// dragged with the mouse and its links followed into their frames.
//   frames_demo [--report] FILE
// With --report it writes a line each time the frames' sizes change: every frame of the document as
// NAME=WIDTHxHEIGHT, in document order.
#include "html/gui/FrameView.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Timer.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string FrameSizes(TFrameView& View)
{
    std::string line;
    for (TfvFrame* f : View.CurFrameSet().Frames()) {
        if (!line.empty())
            line += ' ';
        line += f->WinName() + "=" + std::to_string(f->Width()) + "x" + std::to_string(f->Height());
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool report = argc > 2 && std::strcmp(argv[1], "--report") == 0;
    const char* file = argc > 1 ? argv[argc - 1] : nullptr;
    TForm form(nullptr);
    form.SetCaption("Kovra frames");
    form.SetBounds(20, 20, 760, 560);
    auto* view = new TFrameView(&form);
    view->SetParent(&form);
    view->SetAlign(alClient);
    form.Show();
    if (file && std::strcmp(file, "--report") != 0)
        Application->Guard(view, [&] { view->LoadFromFile(file); });
    TTimer reporter(&form);
    std::string last;
    reporter.SetInterval(100);
    reporter.SetEnabled(report);
    reporter.OnTimer = [&](TObject*) {
        const std::string now = FrameSizes(*view);
        if (now != last) {
            std::printf("%s\n", now.c_str());
            std::fflush(stdout);
            last = now;
        }
    };
    return app.exec();
}
