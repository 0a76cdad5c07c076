// One watch thread for all runs of the process: it sleeps until the earliest registered deadline and
// raises the flags of the runs whose time is up.
#include "script/ScriptDeadline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "script/ScriptError.h"

namespace script {
namespace {

using Clock = std::chrono::steady_clock;

// The innermost run of this thread.
thread_local RunDeadline* t_innermost = nullptr;
thread_local std::uint64_t t_checks = 0;
thread_local std::uint64_t t_raiseAt = 0;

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

    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const Clock::time_point now = Clock::now();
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
            wake_ = next;
            if (next == Clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
        }
    }
};

} // namespace

std::uint64_t ChecksMade() noexcept { return t_checks; }

void RaiseFlagAtCheck(std::uint64_t n) noexcept { t_raiseAt = n == 0 ? 0 : t_checks + n; }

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
