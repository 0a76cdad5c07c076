// Test support: while one lives, the syncs of the safe saves (and a large save's waits for the pieces it
// has written) wait until the test lets them go, and then answer with the error the test chose (0: none).
#pragma once

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/Streams.h"

namespace kovra_test {

class HeldSync {
public:
    explicit HeldSync(int answer = 0)
    {
        entered_ = false;
        released_ = false;
        fd_ = -1;
        error_ = answer;
        calls_ = 0;
        previous_ = core::SetSaveSyncForTests(&Sync);
    }
    ~HeldSync()
    {
        released_ = true;
        core::SetSaveSyncForTests(previous_);
    }
    HeldSync(const HeldSync&) = delete;
    HeldSync& operator=(const HeldSync&) = delete;

    // Waits until a save's sync has begun.
    static void WaitForASync()
    {
        while (!entered_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polls; bounds nothing
    }
    static void Release() { released_ = true; }
    static bool Released() { return released_.load(); }
    static int Calls() { return calls_.load(); }
    // Lets the sync go and waits until the descriptor it was given is closed.
    static void ReleaseAndWaitForTheClose()
    {
        const int fd = fd_.load();
        released_ = true;
        while (::fcntl(fd, F_GETFD) != -1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polls; bounds nothing
    }

private:
    static int Sync(int fd)
    {
        fd_ = fd;
        ++calls_;
        entered_ = true;
        while (!released_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polls; bounds nothing
        return error_.load();
    }

    static inline std::atomic<bool> entered_{false}, released_{false};
    static inline std::atomic<int> fd_{-1}, error_{0}, calls_{0};
    core::SaveSyncHook previous_;
};

} // namespace kovra_test
