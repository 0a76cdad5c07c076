// Fuzz target of the extended regular-expression engine: pattern, modifiers and subject from the bytes,
// compiled and searched with a step bound; errors are fine, crashes and hangs are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/RegexInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegexInput in;
    if (!SplitRegexInput(data, size, 4096, in))
        return 0;
    const std::string& subject = in.subject;

    TRegex2 re;
    re.SetStepLimit(200000);
    try {
        in.ApplyModifiers(re);
        re.SetExpression(in.pattern);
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
        if (in.mods & 8)
            (void)re.Replace(subject, "#");
    } catch (const ERegexError&) {}
    return 0;
}
