// TTimer: calls OnTimer every Interval milliseconds while Enabled, from the event loop.
#pragma once

#include "platform/core/Component.h"

#include <memory>

class QTimer;

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner = nullptr);
    ~TTimer() override;

    // 1000 by default; 0 stops the timer. Changing it starts the count again.
    unsigned Interval() const noexcept { return interval_; }
    void SetInterval(unsigned milliseconds);
    // True by default.
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool on);

    // An exception from the handler goes to the application's exception handling.
    TNotifyEvent OnTimer;

private:
    void Update();
    unsigned interval_ = 1000;
    bool enabled_ = true;
    std::unique_ptr<QTimer> timer_;
};
