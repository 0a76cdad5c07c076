// Fuzz target: pattern replace on (text, pattern, replacement) cut from the input at NUL bytes, with
// both flags from the first byte. Every input must end quickly (the fuzzer's time limit catches hangs);
// a malformed pattern may only fail with the "*" message or the length bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "script/ScriptError.h"
#include "script/tavPatternReplace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FlagsAndThreeTexts in;
    if (!SplitFuzzInput(data, size, in))
        return 0;
    const std::uint8_t flags = in.flags;
    const std::string& text = in.text;
    const std::string& pattern = in.pattern;
    const std::string& replacement = in.replacement;
    // A long text makes the search's worst cases show.
    const std::string big = (flags & 4) ? std::string(text.size() * 64, 'a') + text : text;
    try {
        const std::string r = script::PatternReplace(big, pattern, replacement, flags & 1, flags & 2, 1u << 22);
        if (pattern.empty() && r != big)
            __builtin_trap();
    } catch (const EtavScriptError&) {}
    return 0;
}
