// Fuzz target: smart find and replace on (text, pattern, replacement) cut from the input at NUL bytes, with
// the flags (all, match case, find start, a longer text) from the first byte. Every input must end quickly
// (the fuzzer's time limit catches hangs) and read only inside its strings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/tavReplace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t a = input.find('\0');
    const std::size_t b = a == std::string::npos ? std::string::npos : input.find('\0', a + 1);
    const std::string text = input.substr(0, a);
    const std::string pattern = a == std::string::npos ? std::string() : input.substr(a + 1, b - a - 1);
    const std::string replacement = b == std::string::npos ? std::string() : input.substr(b + 1);
    // A long text makes the restarts' worst cases show.
    std::string big = text;
    if (flags & 8)
        for (int i = 0; i < 64 && big.size() < (1u << 16); ++i)
            big += text;
    TtavReplace engine;
    std::string result;
    const bool changed = engine.Replace(big, pattern, replacement, flags & 1, flags & 2, result);
    if (!changed && result != big)
        __builtin_trap();
    int s = 0, e = 0;
    const int from = (flags >> 4) % (static_cast<int>(big.size()) + 1);
    if (engine.Find(big, pattern, from, flags & 2, s, e) &&
        (s <= from || e > static_cast<int>(big.size()) + 1 || s > e))
        __builtin_trap();
    return 0;
}
