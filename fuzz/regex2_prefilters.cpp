// Differential fuzz target of the extended regular-expression engine: every match the search finds with
// its start scans, picked alternatives and straight runs must be the match an attempt at every position
// finds, groups included. Searches that meet a bound, and empty matches (which the scans skip on
// purpose), are not compared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/regex/Regex2.h"
#include "fuzz/RegexInput.h"

namespace {

class TRegex2EveryPosition : public TRegex2 {
public:
    TRegex2EveryPosition() { usePrefilters_ = false; }
};

// The matches of Re in Subject, one line each with every group's place; stops at an empty match.
std::string Matches(TRegex2& Re, const std::string& Subject)
{
    std::string out;
    int count = 0;
    if (Re.Exec(Subject)) {
        do {
            if (Re.MatchLen(0) == 0)
                return out + "empty\n";
            for (int g = 0; g < TRegex2::SubExpressionCount; ++g)
                out += std::to_string(Re.MatchPos(g)) + "+" + std::to_string(Re.MatchLen(g)) + " ";
            out += "\n";
        } while (++count < 32 && Re.ExecNext());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegexInput in;
    if (!SplitRegexInput(data, size, 1024, in))
        return 0;
    const std::string& subject = in.subject;

    TRegex2 fast;
    TRegex2EveryPosition slow;
    std::string fastFound, slowFound;
    try {
        for (TRegex2* re : {static_cast<TRegex2*>(&fast), static_cast<TRegex2*>(&slow)}) {
            re->SetStepLimit(200000);
            in.ApplyModifiers(*re);
            re->SetExpression(in.pattern);
        }
        fastFound = Matches(fast, subject);
        slowFound = Matches(slow, subject);
    } catch (const ERegexError&) {
        return 0;
    }
    // The slow search stops at an empty match the fast one skips: compare up to there.
    const std::size_t empty = slowFound.find("empty\n");
    if (empty != std::string::npos) {
        slowFound.resize(empty);
        if (fastFound.size() > empty)
            fastFound.resize(empty);
    } else if (fastFound.size() >= 6 && fastFound.compare(fastFound.size() - 6, 6, "empty\n") == 0) {
        __builtin_trap(); // the scans found an empty match an attempt everywhere did not
    }
    if (fastFound != slowFound)
        __builtin_trap();
    return 0;
}
