// Internal to the extended regular-expression engine: the node program's opcodes and layout, the
// compiled program with its search hints, and the routines the engine's units share. The program is a
// byte string of nodes (an opcode, a 4-byte offset to the next node, an operand); Compile builds it,
// the matcher runs it, the search uses its hints to skip places where no match can start.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/regex/ByteFinder.h"

namespace regex2 {

// Opcodes of the node program. ORDER OPCODES: Dump's name table follows these numbers.
enum Opcode : std::uint8_t {
    opEnd = 0,           // success
    opBol = 1,           // start of the input
    opEol = 2,           // end of the input
    opAny = 3,           // any character
    opBranch = 6,        // one alternative; the operand is a node program
    opBack = 7,          // nothing; next points backwards
    opExactly = 8,       // length (4 bytes) and the characters
    opNothing = 9,       // empty
    opStar = 10,         // single-character node follows, 0..unlimited
    opPlus = 11,         // single-character node follows, 1..unlimited
    opAnyDigit = 12,     // 0-9
    opNotDigit = 13,     // not 0-9
    opBraces = 18,       // minimum (4 bytes), maximum (4 bytes), then the single-character node
    opComment = 19,      // nothing: comments and modifier switches
    opExactlyCI = 20,    // as opExactly; each character also matches its other case
    opAnyOfTiny = 25,    // 3 characters: one of them
    opAnyButTiny = 26,   // 3 characters: none of them
    opAnyOfFullSet = 27, // 32-byte bit set
    opOpen = 28,         // opOpen + n (n = 1..14): group n starts
    opClose = 43,        // opClose + n: group n ends
    opLast = opClose + 14,
};

constexpr std::uint8_t kMagic = 216;
constexpr int kHeader = 5;             // opcode + next offset
constexpr int kUnlimited = 2147483646; // maximum of an open counter
// The backtrack stack may hold 8 entries for each character of the text, at least kMinBacktrack, and
// never more than the memory bound.
constexpr std::size_t kMinBacktrack = std::size_t(1) << 22;
constexpr std::size_t kBacktrackPerChar = 8;
// The default bound on the steps of one search: enough for any search that ends in reasonable time
// on the text it is given, far below what runaway backtracking would take (error 1014).
constexpr std::uint64_t kBaseSteps = 10'000'000;
constexpr std::uint64_t kStepsPerChar = 100;

inline std::int32_t ReadInt(const std::uint8_t* p) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

inline void WriteInt(std::uint8_t* p, std::int32_t v) noexcept
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

// The node after n in sequence, or -1.
inline int NextOf(const std::uint8_t* code, int n) noexcept
{
    const std::int32_t off = ReadInt(code + n + 1);
    if (off == 0)
        return -1;
    return code[n] == opBack ? n - off : n + off;
}

inline bool IsSingleCharOp(std::uint8_t op) noexcept
{
    switch (op) {
    case opAny:
    case opAnyDigit:
    case opNotDigit:
    case opExactly:
    case opExactlyCI:
    case opAnyOfTiny:
    case opAnyButTiny:
    case opAnyOfFullSet: return true;
    default: return false;
    }
}

// The bytes node n takes: its header and operand.
inline int NodeLength(const std::uint8_t* code, int n) noexcept
{
    switch (code[n]) {
    case opExactly:
    case opExactlyCI: return kHeader + 4 + ReadInt(code + n + kHeader);
    case opAnyOfTiny:
    case opAnyButTiny: return kHeader + 3;
    case opAnyOfFullSet: return kHeader + 32;
    case opBraces: return kHeader + 8;
    default: return kHeader;
    }
}

// One entry of the backtrack stack: a choice still to try, or a capture to restore.
struct Backtrack {
    enum Kind : std::int32_t { Alternative, Repeat, RestoreStart, RestoreEnd };
    Kind kind;
    std::int32_t node;  // BRANCH to try / repeat node / group number
    std::int32_t pos;   // input position / start of the repeat
    std::int32_t extra; // next count to try / the value to restore
};

using CharSet = std::array<bool, 256>;

struct Program {
    std::vector<std::uint8_t> code; // code[0] = kMagic, the first node at 1
    int regStart = -1;              // required first character
    bool anchored = false;
    std::string mustContain;
    std::array<bool, 256> firstChars{};
    int groups = 1;               // subexpressions in use: the whole match and the groups
    std::vector<Backtrack> stack; // matcher scratch, kept between searches
    // Characters of which at least one must occur in any match (from a node every match passes);
    // the search fails at once on a text without any of them.
    std::array<bool, 256> requiredSet{};
    bool hasRequiredSet = false;
    TByteFinder requiredFinder;
    // The text of a case-sensitive string the single alternative starts with (candidates are found
    // with memmem), and whether that string is the whole program (a hit is then the match).
    std::string prefix;
    bool literalOnly = false;
    TByteFinder firstFinder;
    // The required set is the set of first characters: no match starts before the first of them.
    bool requiredIsFirst = false;
    // 1 at a repeat node whose item cannot match anything that may follow it: giving characters back
    // could never let the rest match, so it keeps what it counted.
    std::vector<std::uint8_t> noGiveBack;
    // Where the run of a repeat's item ends: runEnds[runEndOf[node]] finds the first character the
    // item at that repeat node does not match.
    std::vector<TByteFinder> runEnds;
    std::vector<std::int32_t> runEndOf;
    // Strings one of which every match starts with, in the order the alternatives try them (empty:
    // not known); each compared with or without case. A start where none of them stands is passed
    // over without running the matcher. startsAreMatches: the program matches exactly one of them
    // and records no group, so the first string found at a start is the match.
    struct StartString {
        std::string text;
        bool anyCase = false;
    };
    std::vector<StartString> starts;
    bool startsAreMatches = false;
    // When every start string has two characters or more: the characters they may have first and at
    // pairDistance further on (with either case where a string ignores it). Candidates are the places
    // where both stand, found by pairFinder (pairDistance 0: not used).
    int pairDistance = 0;
    CharSet pairFirst{}, pairSecond{};
    TPairFinder pairFinder;
    // A program that never backtracks (one alternative, no loop of groups, every repeat keeping what it
    // counted) as the steps it takes, run without the backtrack stack; empty for any other program.
    struct Step {
        enum Kind : std::uint8_t { Literal, LiteralCI, Single, Repeat, Pick, Bol, Eol, Open, Close, End };
        Kind kind;
        std::uint8_t group = 0;
        bool anyItem = false;                       // a repeat of "." that matches every character
        bool optional = false;                      // "x?" taken as a repeat of at most one, its count not a step
        std::int32_t nodes = 0;                     // the program nodes it stands for, counted as steps
        std::int32_t node = 0;                      // the literal, single-character or repeat node
        std::int32_t length = 0;                    // a literal's length
        std::int32_t min = 0, max = 0, runEnd = -1; // a repeat's counts and runEnds index
        std::int32_t choice = -1;                   // Pick: the choice whose alternatives are strings none of which
            // starts as another does, so the character at hand picks the one to try
    };
    std::vector<Step> straight;
    // The first straight step holds wherever the start scans stop (a string prefix, the required first
    // character, or a character of the first-character set that the step's item matches exactly): an
    // attempt at such a candidate begins after it.
    bool straightFirstProven = false;
    // At a choice whose alternatives all consume a character first: for each character, the first
    // alternative that may start with it (-1: none) and whether a later one may too. Alternatives
    // that cannot start with the character at hand are passed over without being tried.
    struct Choice {
        std::array<std::int32_t, 256> first;
        std::array<bool, 256> shared;
    };
    std::vector<Choice> choices;
    std::vector<std::int32_t> choiceOf; // per node: its index in choices, or -1
    // A repeat of a one-character item with no upper bound that every attempt runs first (only
    // zero-width nodes before it), or -1. An attempt that fails there has tried the rest of the program
    // after every count of the item's run; an attempt further on within that run could only try the
    // rest where it was tried already, so the search goes on after the run.
    std::int32_t leadRepeat = -1;
    // When nothing but the top alternative's start comes before that repeat, an attempt counts the run
    // once and runs the rest of the program (from leadNext) after each count from the largest down to
    // leadMin, passing over the counts after which the rest cannot start: the characters in leadRestFirst
    // (every count when leadRestOpen: the rest may match without taking one). leadNodes: the nodes up to
    // the repeat, counted as steps. leadNext is -1 for any other program.
    std::int32_t leadNext = -1;
    std::int32_t leadMin = 0;
    std::int32_t leadNodes = 0;
    CharSet leadRestFirst{};
    bool leadRestOpen = false;
    // The case-sensitive string the rest starts with, if any: compared before the rest is run. With
    // leadRestIsString the rest is that string alone and the program records no group, so where it stands
    // the match ends after it.
    std::string leadRestString;
    bool leadRestIsString = false;
};

struct CompileFailure {
    int code;
    int pos;
};

// Compiles an expression with the modifiers, the characters of \s and \w and the case table into a
// program with its hints; raises CompileFailure.
std::unique_ptr<Program> CompileProgram(const std::string& expression, int modifiers, const std::string& spaceChars,
                                        const std::string& wordChars, const unsigned char* invert);

// Adds the hints to a program just compiled (invert: the case table).
void AddHints(Program& prog, const unsigned char* invert);

// The first position at or after From that holds a character of the program's required set; -1 when
// there is none.
int FindRequired(std::string_view text, int from, const Program& prog);

// Listing of one program: a node per line with its offset, name, operand and next node.
std::string DumpProgram(const Program& prog);

} // namespace regex2
