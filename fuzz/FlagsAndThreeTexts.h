// The input form of the replace targets: a byte of flags, then (text, pattern, replacement) cut at the
// first two NUL bytes; a missing part is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FlagsAndThreeTexts {
    std::uint8_t flags = 0;
    std::string text, pattern, replacement;
};

// False for an empty input, which has no flags.
inline bool SplitFuzzInput(const std::uint8_t* data, std::size_t size, FlagsAndThreeTexts& out)
{
    if (size == 0)
        return false;
    out.flags = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t a = input.find('\0');
    const std::size_t b = a == std::string::npos ? std::string::npos : input.find('\0', a + 1);
    out.text = input.substr(0, a);
    out.pattern = a == std::string::npos ? std::string() : input.substr(a + 1, b - a - 1);
    out.replacement = b == std::string::npos ? std::string() : input.substr(b + 1);
    return true;
}
