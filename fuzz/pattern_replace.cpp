// Fuzz target: pattern replace on (text, pattern, replacement) cut from the input at NUL bytes, with
// both flags from the first byte. Every input must end quickly (the fuzzer's time limit catches hangs);
// a malformed pattern may only fail with the "*" message or the length bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/ScriptError.h"
#include "script/tavPatternReplace.h"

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
    // A long text makes the search's worst cases show.
    const std::string big = (flags & 4) ? std::string(text.size() * 64, 'a') + text : text;
    try {
        const std::string r = script::PatternReplace(big, pattern, replacement, flags & 1, flags & 2, 1u << 22);
        if (pattern.empty() && r != big)
            __builtin_trap();
    } catch (const EtavScriptError&) {}
    return 0;
}
