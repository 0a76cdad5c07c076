// The time limit of a script run: a flag that one watch thread raises when the run's time is up, so that
// the interpreter tests it before every atom for the price of one load and long words test it as they go.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/core/Interrupt.h"

namespace script {

// The value of a run's flag while its time is not up.
inline constexpr int kRunning = INT_MIN;

// Registers a run's deadline for as long as it lives. A run started inside another one on the same
// thread (a script run by a word) also stops when the enclosing run's time is up, with that run's
// message. The flag belongs to the caller and must outlive this object.
class RunDeadline {
public:
    RunDeadline(std::atomic<int>& expired, std::chrono::steady_clock::time_point at, int seconds);
    ~RunDeadline();
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;

    std::atomic<int>& expired; // kRunning, or the seconds to name in the message
    const std::chrono::steady_clock::time_point at;
    const int seconds;
    RunDeadline* const enclosing; // the run on this thread this one was started in, if any
    bool fired = false;           // guarded by the watch thread's lock

private:
    // Long routines of the libraries stop with the time-out error once the flag is up.
    core::InterruptScope interrupt_;
};

// The clock the deadlines are set and passed by: the steady clock, or a test's TestClock while it lives.
std::chrono::steady_clock::time_point DeadlineNow() noexcept;

// For tests, which must not depend on the clock: the interrupt checks made on this thread so far (inside
// runs), and a deadline flag the test raises at the n-th check from now (0: never), as the innermost run's
// deadline passing would.
std::uint64_t ChecksMade() noexcept;
void RaiseFlagAtCheck(std::uint64_t n) noexcept;

// For tests whose runs must stop where the clock has no say: the runs that start on this thread from now
// on stop with the time-out error at their n-th jump (every round of a loop takes one), as if their time
// were up there; 0 lifts the bound. Returns the bound set before.
std::uint64_t SetJumpBudgetForTests(std::uint64_t n) noexcept;
// The jumps a run starting now may take: the bound a test set, or the largest number.
std::uint64_t JumpBudget() noexcept;

// For tests: while one lives, the deadlines' clock stands still until Advance moves it on. Advance raises
// the flags of the runs whose deadline it passes before it returns; the watch thread raises none.
class TestClock {
public:
    TestClock();
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Advance(std::chrono::steady_clock::duration by);
    // The runs in progress on any thread whose flag is not up yet.
    static std::size_t RunsWaiting();
};

} // namespace script
