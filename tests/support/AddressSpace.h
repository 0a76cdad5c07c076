// Test support: tests that run out of memory on purpose put the address-space limit a little above what
// the process already holds.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace kovra_test {

// The address space the process has reserved (VmSize), 0 when it cannot be read.
inline rlim_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// While it lives, the process may reserve Room more address space than it holds now (never more than
// the limit in force allows); the old limit comes back when it goes or is lifted. Set() is false when
// no limit was put: the use could not be read, or it is so large that a limit says nothing (a
// sanitizer's reservations).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t Room)
    {
        const rlim_t used = AddressSpaceInUse();
        if (used == 0 || used > kMostInUse || ::getrlimit(RLIMIT_AS, &old_) != 0)
            return;
        rlimit lower = old_;
        lower.rlim_cur = std::min(old_.rlim_cur, used + Room);
        set_ = ::setrlimit(RLIMIT_AS, &lower) == 0;
    }
    ~AddressSpaceLimit() { Lift(); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool Set() const noexcept { return set_; }
    void Lift()
    {
        if (set_)
            ::setrlimit(RLIMIT_AS, &old_);
        set_ = false;
    }

private:
    static constexpr rlim_t kMostInUse = rlim_t{1} << 40;
    rlimit old_{};
    bool set_ = false;
};

} // namespace kovra_test
