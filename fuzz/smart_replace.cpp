// Fuzz target: smart find and replace on (text, pattern, replacement) cut from the input at NUL bytes, with
// the flags (all, match case, find start, a longer text) from the first byte. Every input must end quickly
// (the fuzzer's time limit catches hangs) and read only inside its strings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "app/core/tavReplace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FlagsAndThreeTexts in;
    if (!SplitFuzzInput(data, size, in))
        return 0;
    const std::uint8_t flags = in.flags;
    const std::string& text = in.text;
    const std::string& pattern = in.pattern;
    const std::string& replacement = in.replacement;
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
