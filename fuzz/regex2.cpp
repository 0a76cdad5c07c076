// Fuzz target of the extended regular-expression engine: pattern, modifiers and subject from the bytes,
// compiled and searched with a step bound; errors are fine, crashes and hangs are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/regex/Regex2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: modifiers; byte 1: pattern length; then the pattern and the subject.
    const int mods = data[0];
    std::size_t patternLength = data[1];
    data += 2;
    size -= 2;
    if (patternLength > size)
        patternLength = size;
    const std::string pattern(reinterpret_cast<const char*>(data), patternLength);
    std::string subject(reinterpret_cast<const char*>(data + patternLength), size - patternLength);
    if (subject.size() > 4096)
        subject.resize(4096);

    TRegex2 re;
    re.SetStepLimit(200000);
    try {
        re.SetModifier(1, (mods & 1) != 0);
        re.SetModifier(2, (mods & 2) != 0);
        re.SetModifier(3, (mods & 4) != 0);
        re.SetExpression(pattern);
        (void)re.Dump();
        int matches = 0;
        if (re.Exec(subject)) {
            do {
                for (int g = 0; g < TRegex2::SubExpressionCount; ++g) {
                    const int pos = re.MatchPos(g);
                    const int len = re.MatchLen(g);
                    if (pos != -1 && (pos < 1 || len < 0 || pos - 1 + len > static_cast<int>(subject.size())))
                        __builtin_trap();
                }
            } while (++matches < 64 && re.ExecNext());
        }
        if (mods & 8)
            (void)re.Replace(subject, "#");
    } catch (const ERegexError&) {}
    return 0;
}
