// The extended regular-expression engine of find and replace: compiler to a node program, a
// backtracking matcher with an explicit stack, search, replace and numbered errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/regex/RegexMatch.h"
#include "platform/core/Exceptions.h"

// Raised by every TRegex2 failure. Compilation errors (codes below 1000) carry the offset in the
// expression where parsing stopped; the message ends with " (pos N)".
class ERegexError : public Exception {
public:
    ERegexError(std::string message, int errorCode, int compilerErrorPos)
        : Exception(std::move(message)), ErrorCode(errorCode), CompilerErrorPos(compilerErrorPos)
    {}
    int ErrorCode;
    int CompilerErrorPos;
};

namespace regex2 {
struct Program;
class Matcher;
} // namespace regex2

// Maps a character to its other case for case-insensitive matching.
using TRegex2InvertCaseFunction = char (*)(char);

class TRegex2 {
public:
    // Modifier bits and the indexes of SetModifier.
    static constexpr int ModifierI = 1; // case-insensitive
    static constexpr int ModifierR = 2; // Cyrillic ranges in brackets
    static constexpr int ModifierS = 4; // "." matches line feed too
    static constexpr int DefaultModifiers = ModifierR | ModifierS;
    // Subexpression 0 is the whole match, 1..14 the groups.
    static constexpr int SubExpressionCount = 15;

    TRegex2();
    virtual ~TRegex2();
    TRegex2(const TRegex2&) = delete;
    TRegex2& operator=(const TRegex2&) = delete;

    // The text is cut at its first NUL. Setting a text compiles it at once (errors raise); setting the
    // text already compiled does nothing; an empty text leaves the engine uncompiled.
    const std::string& Expression() const noexcept { return expression_; }
    void SetExpression(std::string_view Text);
    // Compiles Expression; error 100 when there is none.
    void Compile();

    // Index 1 = i, 2 = r, 3 = s; another index raises error 1013. Recompiles when the set changes.
    bool Modifier(int Index) const;
    void SetModifier(int Index, bool Value);
    int Modifiers() const noexcept { return modifiers_; }

    // Characters of \s and \w; used by the next compilation.
    const std::string& SpaceChars() const noexcept { return spaceChars_; }
    void SetSpaceChars(std::string_view Chars) { spaceChars_ = Chars; }
    const std::string& WordChars() const noexcept { return wordChars_; }
    void SetWordChars(std::string_view Chars) { wordChars_ = Chars; }

    // The other case of a character (default: upper case, or lower case when that is the same).
    TRegex2InvertCaseFunction InvertCase() const noexcept { return invertCase_; }
    void SetInvertCase(TRegex2InvertCaseFunction Function);
    static char InvertCaseDefault(char C) noexcept;

    // The subject; setting it copies Text up to its first NUL and forgets the previous match.
    std::string_view InputString() const noexcept { return view_; }
    void SetInputString(std::string_view Text);

    // Searches Text where it stands, without copying it: Text must stay alive and unchanged while
    // ExecPos, ExecNext and InputString use it. The search ends at its first NUL, read no further than
    // the matching needs.
    bool Exec(std::string_view Text);
    // Takes Text as the subject where it stands, as Exec does, without searching it yet.
    void SetInputView(std::string_view Text) noexcept { SetSubject(Text, false); }
    // Searches from the 1-based Offset: error 1006 below 1, false past the end + 1.
    bool ExecPos(int Offset = 1);
    // Continues after the last match (one further after an empty one); error 1007 without one.
    bool ExecNext();

    // 1-based start and length of subexpression I; -1 when I is out of 0..14, there is no input or the
    // subexpression took no part in the match.
    int MatchPos(int I) const noexcept;
    int MatchLen(int I) const noexcept;

    // Input with every match replaced by ReplaceText, which is inserted literally.
    std::string Replace(std::string_view Input, std::string_view ReplaceText);

    // Raises ERegexError for Code (and records it in LastError).
    [[noreturn]] virtual void Error(int Code);
    virtual std::string ErrorMsg(int Code) const;
    int LastError() const noexcept { return lastError_; }
    // The parse position while compiling, 0 otherwise.
    int CompilerErrorPos() const noexcept { return compilerErrorPos_; }

    // Bound on matcher steps per search; 0 (the default) scales it to the text searched: 10 million
    // steps plus 100 per character. When exceeded the search raises error 1014, as does a backtrack
    // stack that outgrows its bound, so runaway backtracking ends with an error instead of a hang. The
    // backtrack stack grows with the text (8 entries a character, at least 4 M entries) up to a memory
    // bound of kBacktrackMemoryMB; the error's message says which bound was met. The searches of one
    // Replace share one bound, that of a search over its whole input, so that many matches each found
    // within it cannot add up to hours.
    std::uint64_t StepLimit() const noexcept { return stepLimit_; }
    void SetStepLimit(std::uint64_t Steps) noexcept { stepLimit_ = Steps; }

    static constexpr int kBacktrackMemoryMB = 256;

    // A readable listing of the compiled program and its hints; empty when not compiled.
    std::string Dump() const;

protected:
    // Off only in tests: every position is attempted, with no must-contain, required-character or
    // first-character check, and every repeat gives characters back.
    bool usePrefilters_ = true;

private:
    friend class regex2::Matcher;
    void ClearMatches() noexcept;
    void SetSubject(std::string_view Text, bool EndKnown) noexcept;
    // True when position P lies within the subject (at most its end): checks more of it for a NUL
    // when P is beyond what is known.
    bool Reaches(int P) noexcept { return P <= known_ || Extend(P); }
    bool Extend(int P) noexcept;
    // False when the program's must-contain string does not occur at or after From.
    bool MustContainFrom(int From);
    // After a failed attempt of a search from From: the first failure (CheckPending still set) checks the
    // must-contain string, and true means the rest of the subject cannot hold a match. A search whose
    // attempts succeed never looks for it.
    bool FailureEndsSearch(bool& CheckPending, int From)
    {
        if (!CheckPending)
            return false;
        CheckPending = false;
        return !MustContainFrom(From);
    }
    // ExecPos's search for a program with a leading repeat, from the 0-based From with the step bound Limit.
    bool ExecLead(int From, std::uint64_t Limit);
    // The first place at or after From where Needle (the program's string prefix, or another string the
    // search looks for first) stands, or -1.
    int FindString(const std::string& Needle, int From);
    int FindPrefix(int From);

    std::string expression_;
    int modifiers_ = DefaultModifiers;
    int compiledModifiers_ = DefaultModifiers;
    std::string spaceChars_;
    std::string wordChars_;
    TRegex2InvertCaseFunction invertCase_;
    unsigned char invertTable_[256];

    std::unique_ptr<regex2::Program> program_;
    bool compiled_ = false;

    std::string input_;     // the copy SetInputString keeps
    std::string_view view_; // the subject searched: input_ or the text given to Exec
    bool hasInput_ = false;
    // The subject is known to hold no NUL before known_; endKnown_: known_ is its end (its length or
    // its first NUL). Exec's text is checked only as far as the search reads it.
    int known_ = 0;
    bool endKnown_ = false;
    TRegexMatch<SubExpressionCount> match_;
    // Where the must-contain string was last searched from, and found (-1: not after that point).
    int mustFrom_ = -1;
    int mustAt_ = -1;
    // The same for the required-character set: where it was last searched from, and the first
    // position holding one of its characters (-1: none after that point).
    int requiredFrom_ = -1;
    int requiredAt_ = -1;
    // Whether the pair scan for the start strings or the string prefix has taken over from the scan for
    // their first characters in this subject, and what the latter has read so far and how often it stopped where the pair did not
    // stand.
    bool pairScan_ = false;
    std::int64_t singleScanned_ = 0;
    std::int64_t singleMisses_ = 0;
    std::string limitDetail_; // which bound ended the search (added to error 1014's message)

    int lastError_ = 0;
    int compilerErrorPos_ = 0;
    std::uint64_t stepLimit_ = 0;
    std::uint64_t steps_ = 0;
};
