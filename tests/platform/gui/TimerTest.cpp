// TTimer: ticks from the event loop while enabled, none when disabled or at interval 0.
#include "platform/gui/Timer.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

namespace {

void RunEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(Timer, TicksWhileEnabled)
{
    TTimer timer(nullptr);
    int ticks = 0;
    TObject* sender = nullptr;
    timer.OnTimer = [&](TObject* s) {
        ++ticks;
        sender = s;
    };
    timer.SetInterval(10);
    RunEvents(120);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(sender, &timer);

    timer.SetEnabled(false);
    int stopped = ticks;
    RunEvents(50);
    EXPECT_EQ(ticks, stopped);

    timer.SetEnabled(true);
    timer.SetInterval(0); // interval 0 stops it too
    RunEvents(50);
    EXPECT_EQ(ticks, stopped);
}
