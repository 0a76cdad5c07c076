// The message loops sleep while nothing happens and still deliver timers and posted messages at once.
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <ctime>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A loop that polls instead of waiting burns the whole of the idle time; a waiting one next to nothing.
constexpr double kIdleBudget = 0.1;

} // namespace

TEST(ApplicationLoop, AnIdleSecondCostsNoMeasurableCpu)
{
    // A message posted to the application window while the loop waits is delivered, and Terminate from a
    // timer ends the loop although nothing else wakes it.
    std::vector<UINT> seen;
    const int key = 0;
    Application->HookMainWindow(
        [&](TMessage& m) {
            seen.push_back(m.Msg);
            return true;
        },
        &key);
    QTimer::singleShot(300, [] { PostMessage(Application->Handle(), WM_USER + 7, 0, 0); });
    QTimer::singleShot(1000, [] { Application->Terminate(); });
    const double before = CpuSeconds();
    Application->Run();
    const double used = CpuSeconds() - before;
    Application->UnhookMainWindow(&key);
    EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 7});
    EXPECT_LT(used, kIdleBudget) << "CPU seconds used by an idle second of the loop";

    // After the end, a nested loop (a message box at the program's end) still waits for its answer.
    QEventLoop box;
    QTimer::singleShot(20, &box, [&] { box.exit(7); });
    EXPECT_EQ(box.exec(), 7);
}

TEST(ApplicationLoop, AWaitingModalWindowCostsNoMeasurableCpu)
{
    TForm form(nullptr);
    form.SetBounds(10, 10, 200, 100);
    QTimer::singleShot(500, [&] { form.SetModalResult(mrOk); });
    const double before = CpuSeconds();
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_LT(CpuSeconds() - before, kIdleBudget) << "CPU seconds used by half an idle second of a modal window";
}

TEST(ApplicationLoop, AFreedMainFormIsForgotten)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    main->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// A dialog freed after its modal show leaves nothing behind: the next dialogs show and close as the first.
TEST(ApplicationLoop, ADialogFreedAfterItsModalShowLeavesNothingBehind)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto* dialog = new TForm(nullptr);
        dialog->SetBorderStyle(bsDialog);
        dialog->SetBounds(10, 10, 200, 100);
        QTimer::singleShot(20, [&] { dialog->SetModalResult(mrOk); });
        EXPECT_EQ(dialog->ShowModal(), mrOk);
        dialog->Free();
    }
}

// A modal window that comes up while a stay-on-top window shows is put on top as well, so that it does not open
// behind that window; the window system's window is let down again when it hides, and the form's own flags
// never change. Without a stay-on-top window nothing is lifted.
TEST(ApplicationLoop, AModalWindowOpensAboveAStayOnTopWindow)
{
    TForm tool(nullptr);
    tool.SetBounds(10, 10, 200, 100);
    tool.SetFormStyle(fsStayOnTop);
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetBounds(20, 20, 200, 100);
    auto onTop = [&dialog] {
        QWindow* handle = dialog.Widget()->windowHandle();
        return handle && (handle->flags() & Qt::WindowStaysOnTopHint) != 0;
    };
    for (const bool toolShown : {true, false}) {
        SCOPED_TRACE(toolShown);
        tool.SetVisible(toolShown);
        bool whileShown = !toolShown;
        QTimer::singleShot(20, [&] {
            whileShown = onTop();
            dialog.SetModalResult(mrOk);
        });
        EXPECT_EQ(dialog.ShowModal(), mrOk);
        EXPECT_EQ(whileShown, toolShown);
        EXPECT_FALSE(onTop());
        EXPECT_FALSE(dialog.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    }
}
