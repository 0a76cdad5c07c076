// One watch thread for all runs of the process: it sleeps until the earliest registered deadline and
// raises the flags of the runs whose time is up.
#include "script/ScriptDeadline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "script/ScriptError.h"

namespace script {
namespace {

using Clock = std::chrono::steady_clock;

// The innermost run of this thread.
thread_local RunDeadline* t_innermost = nullptr;
thread_local std::uint64_t t_checks = 0;
thread_local std::uint64_t t_raiseAt = 0;
thread_local std::uint64_t t_jumpBudget = 0;

// The test clock's time while one is in place.
std::atomic<bool> g_testClock{false};
std::atomic<Clock::rep> g_testNow{0};

// The interrupt check while a run is in progress: the time-out error of the innermost run once its flag
// is up.
void CheckRunTime()
{
    RunDeadline* run = t_innermost;
    if (run == nullptr)
        return;
    if (++t_checks == t_raiseAt) [[unlikely]] {
        int running = kRunning;
        run->expired.compare_exchange_strong(running, run->seconds, std::memory_order_relaxed);
    }
    const int seconds = run->expired.load(std::memory_order_relaxed);
    if (seconds != kRunning) [[unlikely]]
        throw EtavScriptError("Script timed out after " + std::to_string(seconds) + " seconds");
}

class Watch {
public:
    static Watch& Instance()
    {
        // Never destroyed: the thread may still wait when the process exits.
        static Watch* const watch = new Watch;
        return *watch;
    }

    void Add(RunDeadline* run)
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(run);
        // The thread only needs waking when it would sleep past the new deadline.
        if (run->at < wake_)
            changed_.notify_one();
    }

    void Remove(RunDeadline* run)
    {
        std::lock_guard lock(mutex_);
        runs_.erase(std::find(runs_.begin(), runs_.end(), run));
    }

    // Moves the test clock (nullopt: puts the steady clock back) and raises the flags of the runs that
    // are due by it.
    void SetTestClock(std::optional<Clock::time_point> now)
    {
        std::lock_guard lock(mutex_);
        g_testClock.store(now.has_value(), std::memory_order_relaxed);
        if (now.has_value()) {
            g_testNow.store(now->time_since_epoch().count(), std::memory_order_relaxed);
            FireDue(*now);
        }
        changed_.notify_one();
    }

    std::size_t Waiting()
    {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count_if(runs_.begin(), runs_.end(), [](const RunDeadline* r) {
            return r->expired.load(std::memory_order_relaxed) == kRunning;
        }));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RunDeadline*> runs_;
    Clock::time_point wake_ = Clock::time_point::max(); // when the thread wakes next

    Watch()
    {
        std::thread([this] { Loop(); }).detach();
    }

    // Raises the flag of run and of every run started inside it that has not been stopped yet.
    void Fire(RunDeadline* run)
    {
        run->fired = true;
        for (RunDeadline* r : runs_) {
            for (const RunDeadline* e = r; e != nullptr; e = e->enclosing) {
                if (e == run) {
                    int running = kRunning;
                    r->expired.compare_exchange_strong(running, run->seconds, std::memory_order_relaxed);
                    break;
                }
            }
        }
    }

    // Fires the runs due at now; the earliest deadline still to come.
    Clock::time_point FireDue(Clock::time_point now)
    {
        Clock::time_point next = Clock::time_point::max();
        for (size_t i = 0; i < runs_.size(); ++i) {
            RunDeadline* r = runs_[i];
            if (r->fired)
                continue;
            if (r->at <= now)
                Fire(r);
            else
                next = std::min(next, r->at);
        }
        return next;
    }

    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A test clock only moves when the test advances it, which fires what is due itself.
            const bool testClock = g_testClock.load(std::memory_order_relaxed);
            const Clock::time_point next = testClock ? Clock::time_point::max() : FireDue(Clock::now());
            wake_ = next;
            if (next == Clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
        }
    }
};

} // namespace

Clock::time_point DeadlineNow() noexcept
{
    if (g_testClock.load(std::memory_order_relaxed)) [[unlikely]]
        return Clock::time_point(Clock::duration(g_testNow.load(std::memory_order_relaxed)));
    return Clock::now();
}

std::uint64_t ChecksMade() noexcept { return t_checks; }

void RaiseFlagAtCheck(std::uint64_t n) noexcept { t_raiseAt = n == 0 ? 0 : t_checks + n; }

std::uint64_t SetJumpBudgetForTests(std::uint64_t n) noexcept { return std::exchange(t_jumpBudget, n); }

std::uint64_t JumpBudget() noexcept { return t_jumpBudget != 0 ? t_jumpBudget : UINT64_MAX; }

TestClock::TestClock() { Watch::Instance().SetTestClock(Clock::now()); }

TestClock::~TestClock() { Watch::Instance().SetTestClock(std::nullopt); }

void TestClock::Advance(Clock::duration by) { Watch::Instance().SetTestClock(DeadlineNow() + by); }

std::size_t TestClock::RunsWaiting() { return Watch::Instance().Waiting(); }

RunDeadline::RunDeadline(std::atomic<int>& expired, std::chrono::steady_clock::time_point at, int seconds)
    : expired(expired), at(at), seconds(seconds), enclosing(t_innermost), interrupt_(&CheckRunTime)
{
    expired.store(kRunning, std::memory_order_relaxed);
    t_innermost = this;
    Watch::Instance().Add(this);
    // A run started after the enclosing one's time is up stops at once.
    if (enclosing != nullptr && enclosing->expired.load(std::memory_order_relaxed) != kRunning)
        expired.store(enclosing->expired.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

RunDeadline::~RunDeadline()
{
    Watch::Instance().Remove(this);
    t_innermost = enclosing;
}

} // namespace script
