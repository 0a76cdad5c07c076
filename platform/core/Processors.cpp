#include "platform/core/Processors.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace core {

namespace {

// The numbers at the start of the file at Path (up to two); how many were read. "max" reads as none.
int ReadNumbers(const char* Path, long long (&Out)[2]) noexcept
{
    std::FILE* f = std::fopen(Path, "r");
    if (f == nullptr)
        return 0;
    const int read = std::fscanf(f, "%lld %lld", &Out[0], &Out[1]);
    std::fclose(f);
    return std::max(read, 0);
}

// The processors the control group's quota allows, rounded up; 0 when no quota is set. The unified
// hierarchy first ("quota period"), then the older processor controller (one number a file, -1: none).
unsigned QuotaProcessors() noexcept
{
    long long quota = 0;
    long long period = 0;
    long long numbers[2] = {};
    if (ReadNumbers("/sys/fs/cgroup/cpu.max", numbers) == 2) {
        quota = numbers[0];
        period = numbers[1];
    } else if (ReadNumbers("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", numbers) >= 1) {
        quota = numbers[0];
        if (ReadNumbers("/sys/fs/cgroup/cpu/cpu.cfs_period_us", numbers) >= 1)
            period = numbers[0];
    }
    if (quota <= 0 || period <= 0)
        return 0;
    return static_cast<unsigned>(std::max<long long>(1, (quota + period - 1) / period));
}

unsigned CountProcessors() noexcept
{
    unsigned count = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        count = static_cast<unsigned>(CPU_COUNT(&set));
    if (const unsigned quota = QuotaProcessors(); quota != 0)
        count = std::min(count, quota);
    return std::max(count, 1u);
}

} // namespace

unsigned UsableProcessors() noexcept
{
    static const unsigned processors = CountProcessors();
    return processors;
}

} // namespace core
