// A check that long routines make every few thousand elements or few hundred kilobytes of work, so that
// whoever started them can stop them: it does nothing unless a check is installed on this thread (the script
// engine installs its run's time check), and that check may raise. A routine stopped so leaves what it was
// given as it was and frees what it made.
#pragma once

namespace core {

using InterruptCheck = void (*)();

inline thread_local InterruptCheck t_interruptCheck = nullptr;

inline void CheckInterrupt()
{
    if (t_interruptCheck != nullptr) [[unlikely]]
        t_interruptCheck();
}

// Installs Check on this thread for its lifetime; the check before it comes back after.
class InterruptScope {
public:
    explicit InterruptScope(InterruptCheck Check) noexcept : previous_(t_interruptCheck) { t_interruptCheck = Check; }
    ~InterruptScope() { t_interruptCheck = previous_; }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    InterruptCheck previous_;
};

} // namespace core
