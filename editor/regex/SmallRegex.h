// The small regular-expression engine of the multi highlighter: a two-pass compiler to a compact byte
// program of nodes, and a backtracking matcher over a private copy of the input. Syntax, program and
// messages are its own; it shares nothing with the extended engine of find and replace.
#pragma once

#include "editor/regex/RegexMatch.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TSmallRegex {
public:
    // Subexpression 0 is the whole match, 1..9 the parenthesised groups.
    static constexpr int SubExpressionCount = 10;
    // The first byte of every program.
    static constexpr std::uint8_t Magic = 156;
    // A program of this many bytes or more is refused ("regexp too big").
    static constexpr std::size_t MaxProgramSize = 65536;

    TSmallRegex();
    virtual ~TSmallRegex();
    TSmallRegex(const TSmallRegex&) = delete;
    TSmallRegex& operator=(const TSmallRegex&) = delete;

    // The expression as given (cut at its first NUL); empty when none.
    const std::string& Expression() const noexcept { return expression_; }
    bool HasExpression() const noexcept { return hasExpression_; }
    // A text that differs from the stored one replaces it; a non-empty text is compiled at once and its
    // errors are raised from here (the engine is then left without a program). An empty text keeps the
    // program compiled last.
    void SetExpression(std::string_view Text);
    // Compiles the stored expression; "NULL argument" when there is none.
    void Compile();
    bool HasProgram() const noexcept { return !program_.empty(); }

    // Searches Input (up to its first NUL) for the leftmost match.
    bool Exec(std::string_view Input);
    // Searches Input as Exec does, in place instead of in a private copy: nothing past Input's end is read
    // (a line may be followed by the rest of its text), and Input must hold no NUL. Input must stay
    // unchanged until the next search.
    bool ExecInPlace(std::string_view Input);

    // The attempt a search of Input (no NUL in it, read in place) makes at At alone: the length of the
    // match that starts there, or -1 when there is none or the search would not try At (its byte is not
    // the required first character or the leading sets do not follow; an anchored expression is tried at
    // 0 only). The attempt's steps are added to Steps; one that would take Steps past Budget ends with -1
    // and sets BudgetExhausted. A search tries its places in order and spends at each what this spends, so
    // attempts that take a search's places in order, all of them together at most LengthFreeSteps, find
    // its match. The match is reported as after a search (MatchPos and MatchLen, its groups too).
    int MatchAt(std::string_view Input, std::size_t At, long long& Steps, long long Budget);
    // MatchAt for a caller that knows MayMatchAt(Input, At) holds.
    int MatchAtPlace(std::string_view Input, std::size_t At, long long& Steps, long long Budget);
    // MatchAtPlace's answer, steps and BudgetExhausted, without its report of the match: MatchPos and MatchLen
    // stay as they were. An expression of bytes of fixed sets alone, or of such bytes and a possessive run, is
    // tried here without the matcher's set-up.
    int MatchLengthAtPlace(std::string_view Input, std::size_t At, long long& Steps, long long Budget)
    {
        // Bytes checked as words that all match, then END or the run; the rest out of line.
        if (byteWords_ && Input.size() - At >= wordReach_ && Budget - Steps >= straightSteps_) {
            const char* const cur = Input.data() + At;
            std::uint64_t low, high;
            std::memcpy(&low, cur, 8);
            std::memcpy(&high, cur + highAt_, 8);
            if ((low | foldLow_) == wantLow_ && (high | foldHigh_) == wantHigh_) {
                if (tail_.known) {
                    exhausted_ = false;
                    return RunTail(Input, At, cur + byteCount_, straightSteps_, Steps, Budget, false);
                }
                const long long used = straightSteps_ + 1; // and END
                const long long budget = Budget - Steps;
                Steps += used;
                exhausted_ = used > budget;
                return exhausted_ ? -1 : static_cast<int>(byteCount_);
            }
        }
        return MatchLengthOutOfLine(Input, At, Steps, Budget);
    }
    // Whether a search would try At of Input at all, as MatchAt decides before it spends a step: false
    // means MatchAt gives -1 there without taking a step.
    bool MayMatchAt(std::string_view Input, std::size_t At) const noexcept
    {
        if (anchored_ ? At != 0 : At >= Input.size() && !(At == 0 && Input.empty() && regStart_ == 0))
            return false;
        return regStart_ == 0 || anchored_ ||
               (static_cast<std::uint8_t>(Input[At]) == regStart_ && LeadsFollow(Input.data(), Input.size(), At));
    }

    // The number of leading subexpressions, from 0 up, that have both a start and an end.
    int SubExprMatchCount() const noexcept;
    // 1-based position of subexpression i in the last input, or -1 (i outside 0..9, no input, no match).
    int MatchPos(int i) const noexcept;
    // Its length, or -1 in the same cases.
    int MatchLen(int i) const noexcept;

    // Raises Exception with Message; every error of the engine goes through here.
    [[noreturn]] virtual void Error(const std::string& Message);

    // The compiled program, for tests and diagnostics.
    const std::vector<std::uint8_t>& Program() const noexcept { return program_; }
    // Hints the compiler found: the required first character (0 = none), the anchored flag and the
    // string every match contains (empty = none).
    std::uint8_t RequiredFirst() const noexcept { return regStart_; }
    bool Anchored() const noexcept { return anchored_; }
    std::string_view MustContain() const noexcept;
    // How many leading characters of every match are known to lie in sets (up to kLeadSets; 0 or 1 says
    // nothing beyond RequiredFirst), and whether Byte may stand at Index among them.
    static constexpr int kLeadSets = 4;
    int LeadKnown() const noexcept { return leadCount_; }
    bool LeadMay(int Index, std::uint8_t Byte) const noexcept
    {
        return Index >= leadCount_ || lead_[static_cast<std::size_t>(Index)][Byte];
    }
    // Whether the last Exec gave up because it ran out of steps or depth (it then answered no match).
    bool BudgetExhausted() const noexcept { return exhausted_; }
    // The matcher steps the last search took.
    long long StepsUsed() const noexcept { return steps_; }
    // How many leading bytes of its input the last search read: the bytes from there on did not decide
    // its answer (the input's length plus one when it looked at the input's end).
    std::size_t ReadReach() const noexcept { return reach_; }
    // The fewest steps a search may take whatever its input's length: a search that took no more answers
    // the same on any longer input that begins with the bytes it read.
    static long long LengthFreeSteps() noexcept;

private:
    class Compiler;
    class Matcher;

    // A backtrack entry of the matcher: the next alternative of a BRANCH chain, the next shorter count of a
    // STAR or PLUS, a possessive run's steps, or a group bound to put back when the path that set it fails.
    // A run of a set that cannot hold the character after it gives nothing back: its entry only spends the
    // steps the shorter counts would have taken (one each), so that every count of steps stays as it was.
    enum class FrameKind : std::uint8_t { Alternative, Repeat, Possessive, Capture };
    struct Frame {
        FrameKind kind;
        std::uint8_t nextChar; // Repeat: the character the rest must start with (0 = any)
        std::uint8_t min;      // Repeat: 0 or 1
        std::uint8_t group;    // Capture: group number, CLOSE's with 0x80 set
        int oldValue;          // Capture: the bound before
        std::size_t node;      // Alternative: the BRANCH to try; Repeat: the node after the loop
        const char* pos;       // Alternative: where it starts; Repeat: where the repeat started
        std::size_t count;     // Repeat: the count being tried; Possessive: the run
    };

    bool Search(const char* Input, std::size_t Length);
    // The nodes a match begins with that each take one character or string and never backtrack, for
    // MatchAt to check before the matcher goes on: the first entry stands for the BRANCH of the whole
    // expression (empty when the expression has alternatives or no such nodes).
    struct Straight {
        std::size_t exact = 0;  // an EXACTLY string's place in the program
        std::size_t length = 0; // its length (0: one character of set)
        std::array<bool, 256> set{};
    };
    void PlanStraight();
    void PlanBytes();
    void PlanTail();
    void PlanWords();
    int MatchLengthOutOfLine(std::string_view Input, std::size_t At, long long& Steps, long long Budget);
    void Plan(); // the four above
    // MatchAt's checks of the program, and its answer before an attempt.
    void BeginAttempt();
    // MatchAt's attempt at a place MayMatchAt allows.
    int Attempt(std::string_view Input, std::size_t At, long long& Steps, long long Budget);
    // The attempt past the straight nodes (Cur after them, Used steps spent on them) when tail_ is known;
    // Report: a match sets the bounds MatchPos and MatchLen give.
    int RunTail(std::string_view Input, std::size_t At, const char* Cur, long long Used, long long& Steps,
                long long Budget, bool Report = true);
    // The end of MatchAt's attempt by the matcher M (Found: it reached END): its steps added to Steps, the
    // match's length or -1.
    int Finish(const Matcher& M, bool Found, long long& Steps);
    // Whether the characters from At on may begin a match, as far as the leading sets say.
    bool LeadsFollow(const char* Input, std::size_t Length, std::size_t At) const noexcept
    {
        const auto count = static_cast<std::size_t>(leadCount_);
        if (count > Length - At)
            return count == 0;
        for (std::size_t k = 1; k < count; ++k)
            if (!lead_[k][static_cast<std::uint8_t>(Input[At + k])])
                return false;
        return true;
    }

    std::string expression_;
    bool hasExpression_ = false;
    std::vector<std::uint8_t> program_;
    std::uint8_t regStart_ = 0;
    bool anchored_ = false;
    std::size_t mustOffset_ = 0; // into program_, 0 = none
    std::size_t mustLength_ = 0;
    // With a required first character: the sets the first leadCount_ characters of a match lie in, as
    // far as the program's first nodes say (a search tries no start where they do not follow).
    int leadCount_ = 0;
    std::array<std::array<bool, 256>, kLeadSets> lead_{};

    std::string input_;
    bool hasInput_ = false;
    bool exhausted_ = false;
    long long steps_ = 0;
    std::size_t reach_ = 0;
    TRegexMatch<SubExpressionCount> match_; // offsets into the input searched
    std::vector<Frame> frames_;             // the matcher's backtrack stack, kept from search to search
    std::vector<Straight> straight_;
    std::size_t straightNext_ = 1; // the node after them
    bool straightEnds_ = false;    // it is END: a match is the straight nodes alone
    // The straight nodes as the bytes they take, up to 16, checked at once where that many are left: bit k
    // of byteMask_[c] says c may stand at byte k; byteSteps_[k] the steps spent when byte k fails.
    std::array<std::uint16_t, 256> byteMask_{};
    std::array<std::uint8_t, 16> byteSteps_{};
    std::size_t byteCount_ = 0; // 0: not planned so
    // When the straight nodes are followed by the last three, a STAR or PLUS of a set, one character outside
    // that set and END, MatchAt runs them itself: the set, the character and the repeat's least count.
    struct PossessiveTail {
        bool known = false;
        std::array<bool, 256> set{};
        int allBut = -1; // the one byte the set leaves out besides NUL, or -1
        std::uint8_t next = 0;
        std::uint8_t min = 0;
    } tail_;
    bool straightKnown_ = false;
    // The straight nodes are all in byteMask_ and END or tail_ follows them: MatchLengthAtPlace needs no
    // matcher.
    bool bytesOnly_ = false;
    // When each of those bytes is one byte, or two that differ in one bit (a letter in either case): c
    // stands at byte k when (c | fold) == want at byte k of these words, so that eight bytes are checked at
    // once; the low words for the first eight, the high ones for the last eight (the same eight when there
    // are no more; past the last, fold and want take any byte).
    bool byteWords_ = false;
    std::uint64_t foldLow_ = 0, wantLow_ = 0, foldHigh_ = 0, wantHigh_ = 0;
    std::size_t highAt_ = 0;      // where the high words' bytes start
    std::size_t wordReach_ = 0;   // the bytes the words read
    long long straightSteps_ = 0; // the steps of the straight nodes
};
