// The extended regular-expression engine's search: the subject (a copy, or a text searched where it
// stands up to its first NUL, checked only as far as the search reads it), and Exec, ExecPos and
// ExecNext, which pass over every place no match can start (an anchored program, a plain string, the
// must-contain string, the required set, a string prefix (its first character, or its first and last
// once the first turns out common), two characters of the strings every match
// starts with, the first characters and those strings themselves, the rest of a leading repeat's run after
// a failed attempt, and every place but the run before the string that follows such a repeat) and run the
// matcher at the rest.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>

#include "editor/regex/Regex2.h"
#include "editor/regex/Regex2Matcher.h"
#include "editor/regex/Regex2Program.h"
#include "editor/store/ybSupportProcs.h"

namespace regex2 {

// The first position at or after From that holds a character of the program's required set; -1 when
// there is none.
int FindRequired(std::string_view text, int from, const Program& prog)
{
    const int len = static_cast<int>(text.size());
    if (from >= len)
        return -1;
    const int at = prog.requiredFinder.Find(reinterpret_cast<const unsigned char*>(text.data()), from, len);
    return at < len ? at : -1;
}

} // namespace regex2

using namespace regex2;

// Positions are int: a text beyond 2 GB is searched in its first 2 GB only.
constexpr std::size_t kMaxSubject = static_cast<std::size_t>(std::numeric_limits<int>::max()) - 1;

void TRegex2::SetInputString(std::string_view Text)
{
    input_.assign(Text.substr(0, std::min(Text.find('\0'), kMaxSubject)));
    SetSubject(input_, true);
}

void TRegex2::SetSubject(std::string_view Text, bool EndKnown) noexcept
{
    ClearMatches();
    view_ = Text.substr(0, std::min(Text.size(), kMaxSubject));
    hasInput_ = true;
    known_ = EndKnown ? static_cast<int>(view_.size()) : 0;
    endKnown_ = EndKnown;
    mustFrom_ = -1;
    requiredFrom_ = -1;
    pairScan_ = false;
    singleScanned_ = singleMisses_ = 0;
}

bool TRegex2::Extend(int P) noexcept
{
    if (endKnown_)
        return P <= known_;
    // At least doubling what is known, so a search that reads on checks every character about twice
    // at most; a search that reads only a little checks only a little.
    const auto size = static_cast<std::int64_t>(view_.size());
    const std::int64_t want =
        std::min(size, std::max({std::int64_t{P}, std::int64_t{known_} * 2, std::int64_t{known_} + 256}));
    const void* nul = std::memchr(view_.data() + known_, '\0', static_cast<std::size_t>(want - known_));
    if (nul) {
        known_ = static_cast<int>(static_cast<const char*>(nul) - view_.data());
        endKnown_ = true;
    } else {
        known_ = static_cast<int>(want);
        endKnown_ = want == size;
    }
    return P <= known_;
}

void TRegex2::ClearMatches() noexcept { match_.Clear(); }

bool TRegex2::Exec(std::string_view Text)
{
    SetSubject(Text, false);
    return ExecPos(1);
}

bool TRegex2::ExecPos(int Offset)
{
    if (!program_)
        Error(1003);
    if (program_->code.empty() || program_->code[0] != kMagic)
        Error(1004);
    if (!compiled_)
        Error(1012);
    if (!hasInput_)
        Error(1005);
    if (Offset < 1)
        Error(1006);
    ClearMatches();
    steps_ = 0;
    // The scans below run to the end of the view; a candidate counts only where the subject reaches it.
    const int len = static_cast<int>(view_.size());
    if (Offset > len + 1 || !Reaches(Offset - 1))
        return false;
    Program& prog = *program_;
    const int from = Offset - 1;
    const char* data = view_.data();
    if (usePrefilters_) {
        // An anchored program matches only at the start of the input; a plain string is found as it is.
        if (prog.anchored && from > 0)
            return false;
        if (prog.literalOnly) {
            const int at = FindPrefix(from);
            if (at < 0 || !Reaches(at + static_cast<int>(prog.prefix.size())))
                return false;
            match_.start[0] = at;
            match_.end[0] = at + static_cast<int>(prog.prefix.size());
            return true;
        }
    }
    const std::uint64_t limit =
        stepLimit_ != 0 ? stepLimit_ : kBaseSteps + kStepsPerChar * static_cast<std::uint64_t>(len - (Offset - 1) + 1);
    // Made at the first attempt that runs it: a search whose start strings are its matches needs none.
    // Raw room rather than std::optional, whose empty state gcc clears word by word on every call: a
    // search that finds a match every few hundred bytes paid that clearing once per match.
    static_assert(std::is_trivially_destructible_v<Matcher>);
    alignas(Matcher) unsigned char matcherRoom[sizeof(Matcher)];
    Matcher* matcher = nullptr;
    const bool straight = usePrefilters_ && !prog.straight.empty();
    // A straight program checks the start strings itself, as cheaply, unless they are its matches.
    const bool useStarts = usePrefilters_ && !prog.starts.empty() && (!straight || prog.startsAreMatches);
    // Where the start scans below stop, the first straight step is known to match (an anchored program,
    // tried without a scan, never starts with such a step).
    const bool proven = straight && prog.straightFirstProven;
    const auto* text = reinterpret_cast<const unsigned char*>(data);
    auto startsHere = [&](const Program::StartString& s, int pos) {
        const auto n = static_cast<int>(s.text.size());
        if (n > len - pos)
            return false;
        const auto* want = reinterpret_cast<const unsigned char*>(s.text.data());
        if (!s.anyCase) {
            for (int i = 0; i < n; ++i)
                if (text[pos + i] != want[i])
                    return false;
            return true;
        }
        for (int i = 0; i < n; ++i)
            if (text[pos + i] != want[i] && text[pos + i] != invertTable_[want[i]])
                return false;
        return true;
    };
    bool checkMust = usePrefilters_ && !prog.anchored && !prog.mustContain.empty();
    bool hopeless = false;
    // Inlined into each scan below: as a call it saved and restored registers at every candidate, as
    // much work as a short straight run.
    auto attempt = [&](int pos) __attribute__((always_inline))
    {
        if (useStarts) {
            const Program::StartString* found = nullptr;
            for (const auto& s : prog.starts)
                if (startsHere(s, pos)) {
                    found = &s;
                    break;
                }
            if (!found)
                return false;
            if (prog.startsAreMatches) {
                const int end = pos + static_cast<int>(found->text.size());
                if (!Reaches(end))
                    return false;
                match_.start[0] = pos;
                match_.end[0] = end;
                return true;
            }
        }
        int end = 0;
        if (!matcher)
            matcher =
                new (matcherRoom) Matcher(prog, view_, invertTable_, match_.start, match_.end, limit, steps_, *this);
        if (!(straight ? matcher->RunStraight(prog.straight, pos, end, proven) : matcher->Run(pos, end))) {
            hopeless = FailureEndsSearch(checkMust, from);
            return false;
        }
        match_.start[0] = pos;
        match_.end[0] = end;
        return true;
    };
    auto fail = [&] {
        ClearMatches();
        return false;
    };
    if (!usePrefilters_) {
        for (int p = from; p <= len && Reaches(p); ++p)
            if (attempt(p))
                return true;
        return fail();
    }
    // An anchored program is tried once, where the scans below would only add work.
    if (prog.anchored)
        return attempt(from) || fail();
    // When the required set is the set of first characters, the scans for a start below pass over every
    // place it would.
    const bool pairs = prog.pairDistance > 0;
    if (prog.hasRequiredSet && !prog.requiredIsFirst) {
        const bool known = requiredFrom_ >= 0 && from >= requiredFrom_ && (requiredAt_ < 0 || from <= requiredAt_);
        if (!known) {
            requiredFrom_ = from;
            requiredAt_ = FindRequired(view_, from, prog);
        }
        if (requiredAt_ < 0)
            return fail();
    }
    // A program that starts with a repeat and then backtracks has a search of its own (it has no string
    // prefix, start strings or pair).
    if (prog.leadNext >= 0 && !useStarts && !straight)
        return ExecLead(from, limit);
    // The scans below end alike (attempt, hopeless, fail) but stay written out: folded into one routine
    // that takes the way to the next candidate, they ran up to 1 % more instructions.
    if (prog.prefix.size() > 1) {
        for (int p = from; (p = FindPrefix(p)) >= 0; ++p)
            if (!Reaches(p + static_cast<int>(prog.prefix.size())))
                break;
            else if (attempt(p))
                return true;
            else if (hopeless)
                break;
        return fail();
    }
    if (pairs) {
        // Candidates stop where the second character would lie beyond the view. The first character
        // alone is looked for (half the work per block) until it turns out common in this subject: more
        // than one place in kPairAfter bytes where the second character is wrong.
        constexpr int kPairAfter = 64;
        const int last = len - prog.pairDistance;
        for (int p = from; p < last; ++p) {
            if (pairScan_) {
                p = prog.pairFinder.Find(text, p, last, len);
            } else {
                const int at = prog.firstFinder.Find(text, p, last, len);
                singleScanned_ += at - p;
                p = at;
                if (p < last && !prog.pairSecond[text[p + prog.pairDistance]]) {
                    pairScan_ = ++singleMisses_ * kPairAfter > singleScanned_ + 256;
                    continue;
                }
            }
            if (p >= last || !Reaches(p + 1))
                break;
            if (attempt(p))
                return true;
            if (hopeless)
                break;
        }
        return fail();
    }
    if (prog.regStart >= 0) {
        for (int p = from; p < len; ++p) {
            if (text[p] != prog.regStart) {
                const void* hit = std::memchr(data + p, prog.regStart, static_cast<std::size_t>(len - p));
                if (!hit)
                    break;
                p = static_cast<int>(static_cast<const char*>(hit) - data);
            }
            if (!Reaches(p + 1))
                break;
            if (attempt(p))
                return true;
            if (hopeless)
                break;
        }
        return fail();
    }
    for (int p = from; p < len; ++p) {
        p = prog.firstFinder.Find(text, p, len);
        if (p >= len || !Reaches(p + 1))
            break;
        if (attempt(p))
            return true;
        if (hopeless)
            break;
        // A straight program with a leading repeat goes on past the run of its item, as ExecLead does.
        if (prog.leadRepeat >= 0 && !useStarts)
            p = prog.runEnds[static_cast<std::size_t>(prog.runEndOf[prog.leadRepeat])].Find(text, p, len);
    }
    return fail();
}

// The search for a program whose every attempt starts with a repeat of one character without an upper bound
// (see Program::leadRepeat): after a failed attempt the next candidate lies past the run of the repeat's
// item, as every later start within the run could only try what the failed one tried. When the rest of
// the program starts with a string, that string is looked for first: the only start that can use it is
// the first of the run of the item that reaches it, since an earlier start's run ends before it.
bool TRegex2::ExecLead(int From, std::uint64_t Limit)
{
    Program& prog = *program_;
    const int len = static_cast<int>(view_.size());
    const auto* text = reinterpret_cast<const unsigned char*>(view_.data());
    Matcher matcher(prog, view_, invertTable_, match_.start, match_.end, Limit, steps_, *this);
    bool checkMust = !prog.mustContain.empty();
    bool hopeless = false;
    auto attempt = [&](int pos) __attribute__((always_inline))
    {
        int end = 0;
        if (!matcher.RunLead(prog, pos, end)) {
            hopeless = FailureEndsSearch(checkMust, From);
            return false;
        }
        match_.start[0] = pos;
        match_.end[0] = end;
        return true;
    };
    const TByteFinder& outside = prog.runEnds[static_cast<std::size_t>(prog.runEndOf[prog.leadRepeat])];
    if (!prog.leadRestString.empty()) {
        const std::string& string = prog.leadRestString;
        const int length = static_cast<int>(string.size());
        int first = From; // no match starts before it
        for (int look = From + prog.leadMin; look <= len;) {
            const int at = FindString(string, look);
            if (at < 0 || !Reaches(at + length))
                break;
            int p = at;
            while (p > first && !outside.Has(text[p - 1]))
                --p;
            if (at - p < prog.leadMin) {
                look = at + 1;
                continue;
            }
            if (attempt(p))
                return true;
            if (hopeless)
                break;
            first = std::max(p, matcher.LeadEnd()) + 1;
            look = std::max(at + 1, first + prog.leadMin);
        }
        ClearMatches();
        return false;
    }
    for (int p = From; p < len; ++p) {
        p = prog.firstFinder.Find(text, p, len);
        if (p >= len || !Reaches(p + 1))
            break;
        if (attempt(p))
            return true;
        if (hopeless)
            break;
        p = std::max(p, matcher.LeadEnd());
    }
    ClearMatches();
    return false;
}

int TRegex2::FindPrefix(int From) { return FindString(program_->prefix, From); }

int TRegex2::FindString(const std::string& needle, int From)
{
    const auto* text = reinterpret_cast<const unsigned char*>(view_.data());
    const auto* want = reinterpret_cast<const unsigned char*>(needle.data());
    const int n = static_cast<int>(needle.size());
    const int last = static_cast<int>(view_.size()) - n + 1; // the end of the places it may start
    auto standsAt = [&](int p, int from) {
        for (int i = from; i < n; ++i)
            if (text[p + i] != want[i])
                return false;
        return true;
    };
    // The first character alone (memchr, the least work per byte) until it turns out common in this
    // subject: more than one place in kPairAfter bytes where the rest of the string does not follow. A
    // stop costs about as many instructions as the pair scan spends on 200 bytes more than memchr.
    constexpr int kPairAfter = 192;
    int p = From;
    while (!pairScan_ || n < 2) {
        if (p >= last)
            return -1;
        const void* hit = std::memchr(text + p, want[0], static_cast<std::size_t>(last - p));
        if (!hit)
            return -1;
        const int at = static_cast<int>(static_cast<const unsigned char*>(hit) - text);
        singleScanned_ += at + 1 - p;
        if (standsAt(at, 1))
            return at;
        p = at + 1;
        pairScan_ = ++singleMisses_ * kPairAfter > singleScanned_ + 8 * kPairAfter;
    }
    // Then the first and the last character together, the rest compared where both stand.
    for (; p < last; ++p) {
        p = static_cast<int>(FindBytePair(text, static_cast<std::size_t>(p), static_cast<std::size_t>(last), want[0],
                                          want[n - 1], static_cast<std::size_t>(n - 1)));
        if (p < last && standsAt(p, 1))
            return p;
    }
    return -1;
}

bool TRegex2::MustContainFrom(int From)
{
    // The last search for it stays valid while later searches start at or after its start and not past
    // the occurrence it found (ExecNext moves forward through the same input).
    const bool known = mustFrom_ >= 0 && From >= mustFrom_ && (mustAt_ < 0 || From <= mustAt_);
    if (!known) {
        const std::size_t at = view_.find(program_->mustContain, static_cast<std::size_t>(From));
        mustFrom_ = From;
        mustAt_ = at == std::string::npos ? -1 : static_cast<int>(at);
    }
    return mustAt_ >= 0;
}

bool TRegex2::ExecNext()
{
    if (!match_.Has(0))
        Error(1007);
    int offset = match_.end[0] + 1;
    if (match_.end[0] == match_.start[0])
        ++offset;
    return ExecPos(offset);
}

int TRegex2::MatchPos(int I) const noexcept { return hasInput_ ? match_.Pos(I) : -1; }

int TRegex2::MatchLen(int I) const noexcept { return hasInput_ ? match_.Len(I) : -1; }
