// The input form of the extended regular-expression targets: a byte of modifiers, a byte of pattern
// length, the pattern, then the subject (cut to a length of the target's choosing).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/regex/Regex2.h"

struct RegexInput {
    int mods = 0;
    std::string pattern, subject;

    // Modifiers i, m and s from bits 0 to 2 of mods.
    void ApplyModifiers(TRegex2& Re) const
    {
        Re.SetModifier(1, (mods & 1) != 0);
        Re.SetModifier(2, (mods & 2) != 0);
        Re.SetModifier(3, (mods & 4) != 0);
    }
};

// False for an input of fewer than two bytes.
inline bool SplitRegexInput(const std::uint8_t* data, std::size_t size, std::size_t maxSubject, RegexInput& out)
{
    if (size < 2)
        return false;
    out.mods = data[0];
    std::size_t patternLength = data[1];
    data += 2;
    size -= 2;
    if (patternLength > size)
        patternLength = size;
    out.pattern.assign(reinterpret_cast<const char*>(data), patternLength);
    out.subject.assign(reinterpret_cast<const char*>(data + patternLength), std::min(size - patternLength, maxSubject));
    return true;
}
