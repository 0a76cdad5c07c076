// The benchmark process's own resident memory, read from the kernel: the current size and the peak since
// the peak was last started anew.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace kovra_bench {

// A size field of /proc/self/status in bytes ("VmRSS": resident now, "VmHWM": its peak); 0 when missing.
inline std::size_t StatusBytes(const char* Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(Field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(key.size()))) * 1024;
    return 0;
}

// Starts the resident peak (VmHWM) anew from the memory resident now.
inline void ResetResidentPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace kovra_bench
