// Large pages for the heap through the C library's malloc setting, applied by one restart of the process.
#include "platform/core/HeapPages.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

void core::UseLargeHeapPages()
{
    constexpr const char* kTunables = "GLIBC_TUNABLES";
    constexpr const char* kSetting = "glibc.malloc.hugetlb";
    // Present only in the restarted process: "-" when there were no tunables before, else "+" and them.
    constexpr const char* kBefore = "KOVRA_TUNABLES_BEFORE";
    if (const char* before = std::getenv(kBefore)) {
        // The C library has read the setting; programs started from here get the environment as it was.
        if (before[0] == '+')
            ::setenv(kTunables, before + 1, 1);
        else
            ::unsetenv(kTunables);
        ::unsetenv(kBefore);
        return;
    }
    const char* current = std::getenv(kTunables);
    const bool hadTunables = current != nullptr;
    const std::string original = hadTunables ? current : "";
    std::string value = original;
    if (value.find(kSetting) != std::string::npos)
        return;
    // The arguments as the process got them, NUL-separated.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> args;
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t end = line.find('\0', start);
        args.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (args.empty())
        return;
    value += value.empty() ? "" : ":";
    value += kSetting;
    value += "=1";
    const std::string before = hadTunables ? "+" + original : "-";
    if (::setenv(kBefore, before.c_str(), 1) != 0 || ::setenv(kTunables, value.c_str(), 1) != 0)
        return;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // The restart failed: go on as we are, with the environment as it was.
    if (hadTunables)
        ::setenv(kTunables, original.c_str(), 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kBefore);
}
