// TTimer on QTimer.
#include "platform/gui/Timer.h"

#include "platform/gui/Application.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(std::make_unique<QTimer>())
{
    // The handler may be unset, and then ticks are ignored.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (!OnTimer)
            return;
        if (Application)
            Application->Guard(this, [this] { OnTimer(this); });
        else
            try {
                OnTimer(this);
            } catch (...) {
                // Without an application there is nobody to show the error to; the timer goes on.
            }
    });
    // Starts the QTimer at once, since a new timer is enabled with a 1000 ms interval.
    Update();
}

TTimer::~TTimer() { timer_->stop(); }

void TTimer::SetInterval(unsigned milliseconds)
{
    if (milliseconds != interval_) {
        interval_ = milliseconds;
        Update();
    }
}

void TTimer::SetEnabled(bool on)
{
    if (on != enabled_) {
        enabled_ = on;
        Update();
    }
}

void TTimer::Update()
{
    // The timer is always stopped first, so turning Enabled on again also starts a fresh count.
    timer_->stop();
    if (enabled_ && interval_ > 0)
        timer_->start(static_cast<int>(std::min<unsigned>(interval_, 0x7FFFFFFF)));
}
