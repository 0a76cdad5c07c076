// The extended regular-expression engine: parser and compiler to a node program, the first-character
// and must-contain hints, the backtracking matcher (explicit stack), search, replace, errors and a listing.
#include "editor/regex/Regex2.h"

#include "editor/regex/ByteFinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"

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

// Flags of a parsed item.
constexpr int kHasWidth = 1; // never matches the empty string
constexpr int kSimple = 2;   // matches exactly one character
constexpr int kSpStart = 4;  // starts with an optional or repeated item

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
    // At a choice whose alternatives all consume a character first: for each character, the first
    // alternative that may start with it (-1: none) and whether a later one may too. Alternatives
    // that cannot start with the character at hand are passed over without being tried.
    struct Choice {
        std::array<std::int32_t, 256> first;
        std::array<bool, 256> shared;
    };
    std::vector<Choice> choices;
    std::vector<std::int32_t> choiceOf; // per node: its index in choices, or -1
};

using CharSet = std::array<bool, 256>;

struct CompileFailure {
    int code;
    int pos;
};

// Parses the expression and emits the node program in one pass (offsets are relative, so inserting a
// node in front of an operand just made keeps every link valid).
class Compiler {
public:
    Compiler(const std::string& expression, int modifiers, const std::string& spaceChars, const std::string& wordChars,
             const unsigned char* invert)
        : start_(expression.c_str()),
          p_(start_),
          mods_(modifiers),
          spaceChars_(spaceChars),
          wordChars_(wordChars),
          invert_(invert)
    {}

    std::unique_ptr<Program> Run()
    {
        code_.push_back(kMagic);
        int flags = 0;
        Reg(false, flags);
        auto prog = std::make_unique<Program>();
        prog->code = std::move(code_);
        prog->groups = npar_;
        FillFirstChars(*prog);
        FillHints(*prog);
        FillRequiredSet(*prog);
        prog->requiredIsFirst = prog->hasRequiredSet && prog->requiredSet == prog->firstChars;
        FillNoGiveBack(*prog);
        FillChoices(*prog);
        FillStraight(*prog);
        FillStarts(*prog);
        return prog;
    }

private:
    [[noreturn]] void Fail(int code) const { throw CompileFailure{code, static_cast<int>(p_ - start_)}; }

    int EmitNode(int op)
    {
        const int at = static_cast<int>(code_.size());
        code_.push_back(static_cast<std::uint8_t>(op));
        code_.insert(code_.end(), 4, 0);
        return at;
    }
    void EmitInt(std::int32_t v)
    {
        code_.insert(code_.end(), 4, 0);
        WriteInt(code_.data() + code_.size() - 4, v);
    }
    // Puts a node (with extra operand bytes) in front of the operand at `at`.
    void InsertNode(int op, int at, int extra)
    {
        code_.insert(code_.begin() + at, static_cast<std::size_t>(kHeader + extra), 0);
        code_[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(op);
    }
    int Next(int n) const { return NextOf(code_.data(), n); }
    // Links the last node of p's chain to val.
    void Tail(int p, int val)
    {
        int scan = p;
        for (int t; (t = Next(scan)) >= 0;)
            scan = t;
        const int off = code_[static_cast<std::size_t>(scan)] == opBack ? scan - val : val - scan;
        WriteInt(code_.data() + scan + 1, off);
    }
    // Tail on the operand of a BRANCH; nothing for other nodes.
    void OpTail(int p, int val)
    {
        if (p >= 0 && code_[static_cast<std::size_t>(p)] == opBranch)
            Tail(p + kHeader, val);
    }

    // A counter "{n}", "{n,}" or "{n,m}" at q; false when the text there is not one (then "{" is literal).
    struct Counter {
        long long min = 0, max = 0;
        int minDigits = 0, maxDigits = 0;
        const char* after = nullptr;
    };
    // The decimal digits at q added to Value (only the first 18 count, so it cannot overflow) and counted in
    // Digits; returns the first character after them.
    static const char* ScanDigits(const char* q, long long& Value, int& Digits)
    {
        for (; *q >= '0' && *q <= '9'; ++q, ++Digits)
            if (Digits < 18)
                Value = Value * 10 + (*q - '0');
        return q;
    }
    static bool ScanCounter(const char* q, Counter& c)
    {
        if (*q != '{')
            return false;
        ++q;
        q = ScanDigits(q, c.min, c.minDigits);
        if (c.minDigits == 0 || (*q != '}' && *q != ','))
            return false;
        if (*q == '}') {
            c.max = c.min;
            c.maxDigits = c.minDigits;
            c.after = q + 1;
            return true;
        }
        ++q;
        q = ScanDigits(q, c.max, c.maxDigits);
        if (*q != '}')
            return false;
        if (c.maxDigits == 0)
            c.max = kUnlimited;
        c.after = q + 1;
        return true;
    }
    bool RepeatFollows(const char* q) const
    {
        Counter c;
        return *q == '*' || *q == '+' || *q == '?' || ScanCounter(q, c);
    }

    int Reg(bool paren, int& flags)
    {
        flags = kHasWidth;
        const int savedMods = mods_;
        int ret = -1, parno = 0;
        if (paren) {
            if (npar_ >= TRegex2::SubExpressionCount)
                Fail(102);
            parno = npar_++;
            ret = EmitNode(opOpen + parno);
        }
        int bflags = 0;
        int br = Branch(bflags);
        if (ret >= 0)
            Tail(ret, br);
        else
            ret = br;
        if (!(bflags & kHasWidth))
            flags &= ~kHasWidth;
        flags |= bflags & kSpStart;
        while (*p_ == '|') {
            ++p_;
            br = Branch(bflags);
            Tail(ret, br);
            if (!(bflags & kHasWidth))
                flags &= ~kHasWidth;
            flags |= bflags & kSpStart;
        }
        const int ender = EmitNode(paren ? opClose + parno : opEnd);
        Tail(ret, ender);
        for (int b = ret; b >= 0; b = Next(b))
            OpTail(b, ender);
        if (paren) {
            if (*p_ != ')')
                Fail(103);
            ++p_;
        } else if (*p_ != '\0') {
            Fail(*p_ == ')' ? 104 : 105);
        }
        mods_ = savedMods; // modifier switches end with their group
        return ret;
    }

    int Branch(int& flags)
    {
        flags = 0;
        const int ret = EmitNode(opBranch);
        int chain = -1;
        while (*p_ != '\0' && *p_ != '|' && *p_ != ')') {
            int pflags = 0;
            const int latest = Piece(pflags);
            flags |= pflags & kHasWidth;
            if (chain < 0)
                flags |= pflags & kSpStart;
            else
                Tail(chain, latest);
            chain = latest;
        }
        if (chain < 0)
            EmitNode(opNothing);
        return ret;
    }

    int Piece(int& flags)
    {
        int aflags = 0;
        const int ret = Atom(aflags);
        const char op = *p_;
        Counter counter;
        const bool isCounter = ScanCounter(p_, counter);
        if (op != '*' && op != '+' && op != '?' && !isCounter) {
            flags = aflags;
            return ret;
        }
        const bool simple = (aflags & kSimple) != 0;
        if (isCounter) {
            if (!simple)
                Fail(126);
            if (counter.minDigits > 8 || counter.min >= 2147483647 ||
                (counter.max != kUnlimited && (counter.maxDigits > 8 || counter.max >= 2147483647)))
                Fail(122);
            if (counter.min > counter.max)
                Fail(124);
            InsertNode(opBraces, ret, 8);
            WriteInt(code_.data() + ret + kHeader, static_cast<std::int32_t>(counter.min));
            WriteInt(code_.data() + ret + kHeader + 4, static_cast<std::int32_t>(counter.max));
            // Width only when at least one character is required: a{0,n} can match empty text.
            flags = (counter.min > 0 ? kHasWidth : 0) | (counter.max > 0 ? kSpStart : 0);
            p_ = counter.after;
        } else {
            if (!(aflags & kHasWidth) && op != '?')
                Fail(106);
            flags = op != '+' ? kSpStart : kHasWidth;
            if (op == '*' && simple) {
                InsertNode(opStar, ret, 0);
            } else if (op == '*') {
                // Loop: BRANCH (item, BACK to the BRANCH) or BRANCH (NOTHING).
                InsertNode(opBranch, ret, 0);
                OpTail(ret, EmitNode(opBack));
                OpTail(ret, ret);
                Tail(ret, EmitNode(opBranch));
                Tail(ret, EmitNode(opNothing));
            } else if (op == '+' && simple) {
                InsertNode(opPlus, ret, 0);
            } else if (op == '+') {
                // The item, then BRANCH (BACK to the item) or BRANCH (NOTHING).
                const int next = EmitNode(opBranch);
                Tail(ret, next);
                Tail(EmitNode(opBack), ret);
                Tail(next, EmitNode(opBranch));
                Tail(ret, EmitNode(opNothing));
            } else {
                // BRANCH (item) or BRANCH (NOTHING).
                InsertNode(opBranch, ret, 0);
                Tail(ret, EmitNode(opBranch));
                const int next = EmitNode(opNothing);
                Tail(ret, next);
                OpTail(ret, next);
            }
            ++p_;
        }
        if (RepeatFollows(p_))
            Fail(107);
        return ret;
    }

    static bool IsMeta(char c) { return std::strchr("^$.[()|?+*\\{", c) != nullptr && c != '\0'; }
    static bool IsClassEscape(char c) { return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W'; }
    // The character of the escape e (p_ already past it); reads the digits of \x.
    unsigned char EscapeChar(char e)
    {
        switch (e) {
        case 't': return 9;
        case 'n': return 10;
        case 'r': return 13;
        case 'f': return 12;
        case 'a': return 7;
        case 'e': return 27;
        case 'x': {
            if (*p_ == '\0')
                Fail(111);
            const int hi = HexDigitValue(*p_);
            if (hi < 0)
                Fail(108);
            ++p_;
            if (*p_ == '\0')
                Fail(112);
            const int lo = HexDigitValue(*p_);
            if (lo < 0)
                Fail(108);
            ++p_;
            return static_cast<unsigned char>(hi * 16 + lo);
        }
        default: return static_cast<unsigned char>(e);
        }
    }

    void AddChars(std::bitset<256>& set, const std::string& chars) const
    {
        for (char c : chars)
            set.set(static_cast<unsigned char>(c));
    }
    void FoldCase(std::bitset<256>& set) const
    {
        if (!(mods_ & TRegex2::ModifierI))
            return;
        const std::bitset<256> base = set;
        for (int c = 0; c < 256; ++c)
            if (base[static_cast<std::size_t>(c)])
                set.set(invert_[c]);
    }
    int EmitClass(std::bitset<256> set, bool complement)
    {
        const std::size_t count = set.count();
        if (count >= 1 && count <= 3) {
            const int ret = EmitNode(complement ? opAnyButTiny : opAnyOfTiny);
            std::uint8_t members[3];
            int n = 0;
            for (int c = 0; c < 256 && n < 3; ++c)
                if (set[static_cast<std::size_t>(c)])
                    members[n++] = static_cast<std::uint8_t>(c);
            for (int i = n; i < 3; ++i)
                members[i] = members[n - 1];
            code_.insert(code_.end(), members, members + 3);
            return ret;
        }
        if (complement)
            set.flip();
        const int ret = EmitNode(opAnyOfFullSet);
        std::uint8_t bits[32] = {};
        for (int c = 0; c < 256; ++c)
            if (set[static_cast<std::size_t>(c)])
                bits[c >> 3] = static_cast<std::uint8_t>(bits[c >> 3] | (1u << (c & 7)));
        code_.insert(code_.end(), bits, bits + 32);
        return ret;
    }

    int Atom(int& flags)
    {
        flags = 0;
        switch (*p_) {
        case '^': ++p_; return EmitNode(opBol);
        case '$': ++p_; return EmitNode(opEol);
        case '.':
            ++p_;
            flags = kHasWidth | kSimple;
            if (mods_ & TRegex2::ModifierS)
                return EmitNode(opAny);
            return EmitClass(std::bitset<256>().set('\n'), true);
        case '[':
            ++p_;
            flags = kHasWidth | kSimple;
            return ParseClass();
        case '(': {
            ++p_;
            if (*p_ == '?') {
                ++p_;
                ParseSwitch();
                return EmitNode(opComment);
            }
            int gflags = 0;
            const int ret = Reg(true, gflags);
            flags |= gflags & (kHasWidth | kSpStart);
            return ret;
        }
        case '\0':
        case '|':
        case ')': Fail(114);
        case '?':
        case '+':
        case '*': Fail(115);
        case '{':
            if (RepeatFollows(p_))
                Fail(115);
            return Literal(flags);
        case '\\': {
            const char e = p_[1];
            if (e == '\0') {
                ++p_;
                Fail(116);
            }
            if (!IsClassEscape(e))
                return Literal(flags);
            p_ += 2;
            flags = kHasWidth | kSimple;
            if (e == 'd')
                return EmitNode(opAnyDigit);
            if (e == 'D')
                return EmitNode(opNotDigit);
            std::bitset<256> set;
            AddChars(set, (e == 's' || e == 'S') ? spaceChars_ : wordChars_);
            FoldCase(set);
            return EmitClass(set, e == 'S' || e == 'W');
        }
        default: return Literal(flags);
        }
    }

    // "(?#...)" comments and "(?imods-mods)" switches; p_ is past "(?".
    void ParseSwitch()
    {
        if (*p_ == '#') {
            while (*p_ != '\0' && *p_ != ')')
                ++p_;
            if (*p_ == '\0')
                Fail(125);
            ++p_;
            return;
        }
        bool on = true;
        int mods = mods_;
        for (;;) {
            const char c = *p_;
            if (c == ')') {
                ++p_;
                break;
            }
            if (c == '-') {
                on = false;
                ++p_;
                continue;
            }
            int bit = 0;
            if (c == 'i' || c == 'I')
                bit = TRegex2::ModifierI;
            else if (c == 'r' || c == 'R')
                bit = TRegex2::ModifierR;
            else if (c == 's' || c == 'S')
                bit = TRegex2::ModifierS;
            if (bit == 0)
                Fail(127);
            mods = on ? (mods | bit) : (mods & ~bit);
            ++p_;
        }
        mods_ = mods;
    }

    // A run of literal characters (escaped ones included) becomes one EXACTLY node; its last character
    // stands alone when a repeat operator follows the run.
    int Literal(int& flags)
    {
        std::string run;
        const char* lastStart = p_;
        bool first = true;
        for (;;) {
            const char* here = p_;
            const char c = *p_;
            unsigned char ch;
            if (c == '\0')
                break;
            if (c == '\\') {
                const char e = p_[1];
                if (e == '\0' || IsClassEscape(e))
                    break;
                p_ += 2;
                ch = EscapeChar(e);
            } else if (IsMeta(c) && !(first && c == '{')) {
                break;
            } else {
                ch = static_cast<unsigned char>(c);
                ++p_;
            }
            run += static_cast<char>(ch);
            lastStart = here;
            first = false;
        }
        if (run.size() > 1 && RepeatFollows(p_)) {
            p_ = lastStart;
            run.pop_back();
        }
        flags = kHasWidth | (run.size() == 1 ? kSimple : 0);
        const int ret = EmitNode((mods_ & TRegex2::ModifierI) ? opExactlyCI : opExactly);
        EmitInt(static_cast<std::int32_t>(run.size()));
        code_.insert(code_.end(), run.begin(), run.end());
        return ret;
    }

    // One member of a bracket class: a character, or (isClass) \d, \s or \w added to set.
    unsigned char ClassItem(std::bitset<256>& set, bool& isClass)
    {
        isClass = false;
        const char c = *p_;
        if (c != '\\') {
            ++p_;
            return static_cast<unsigned char>(c);
        }
        const char e = p_[1];
        if (e == '\0') {
            ++p_;
            Fail(110);
        }
        p_ += 2;
        if (e == 'd' || e == 's' || e == 'w') {
            isClass = true;
            if (e == 'd')
                for (int d = '0'; d <= '9'; ++d)
                    set.set(static_cast<std::size_t>(d));
            else
                AddChars(set, e == 's' ? spaceChars_ : wordChars_);
            return 0;
        }
        return EscapeChar(e);
    }

    int ParseClass()
    {
        std::bitset<256> set;
        bool complement = false;
        if (*p_ == '^') {
            complement = true;
            ++p_;
        }
        if (*p_ == ']') {
            set.set(']');
            ++p_;
        }
        while (*p_ != '\0' && *p_ != ']') {
            bool isClass = false;
            const unsigned char c1 = ClassItem(set, isClass);
            if (isClass)
                continue;
            if (*p_ == '-' && p_[1] != '\0' && p_[1] != ']') {
                ++p_;
                const unsigned char c2 = ClassItem(set, isClass);
                if (isClass) {
                    set.set(c1);
                    set.set('-');
                    continue;
                }
                AddRange(set, c1, c2);
            } else {
                set.set(c1);
            }
        }
        if (*p_ != ']')
            Fail(113);
        ++p_;
        FoldCase(set);
        return EmitClass(set, complement);
    }

    void AddRange(std::bitset<256>& set, unsigned char from, unsigned char to)
    {
        if (mods_ & TRegex2::ModifierR) {
            // The Cyrillic alphabets of the code page, with the letter IO outside the $C0-$FF block.
            const bool small = from == 0xE0 && (to == 0xFF || to == 0xDF);
            const bool capital = (from == 0xC0 && to == 0xDF) || (from == 0xE0 && to == 0xDF);
            if (small || capital) {
                if (small) {
                    for (int c = 0xE0; c <= 0xFF; ++c)
                        set.set(static_cast<std::size_t>(c));
                    set.set(0xB8);
                }
                if (capital) {
                    for (int c = 0xC0; c <= 0xDF; ++c)
                        set.set(static_cast<std::size_t>(c));
                    set.set(0xA8);
                }
                return;
            }
        }
        if (from > to)
            Fail(109);
        for (int c = from; c <= to; ++c)
            set.set(static_cast<std::size_t>(c));
    }

    // The characters that can start a match: a reachability walk from the first node. Every node is
    // looked at once, so loops in the program end the walk. A "^" met on the way opens the set: any
    // character may then start a match (the single-alternative "^..." program is anchored instead).
    void FillFirstChars(Program& prog) const
    {
        FirstCharsFrom(prog, 1, prog.firstChars);
        prog.firstFinder = TByteFinder(prog.firstChars);
    }

    // The characters the program can consume first when it goes on at node Start (zero-width nodes
    // passed through; END and EOL add nothing, BOL or "." add every character).
    // Open, when given, is set when a path from Start may end the match or meet an anchor before it
    // consumes a character.
    void FirstCharsFrom(const Program& prog, int start, CharSet& set, bool* open = nullptr) const
    {
        const std::uint8_t* code = prog.code.data();
        std::vector<bool> seen(prog.code.size(), false);
        std::vector<int> work{start};
        auto addAll = [&] { set.fill(true); };
        while (!work.empty()) {
            int n = work.back();
            work.pop_back();
            while (n >= 0 && !seen[static_cast<std::size_t>(n)]) {
                seen[static_cast<std::size_t>(n)] = true;
                const std::uint8_t op = code[n];
                const std::uint8_t* operand = code + n + kHeader;
                int next = -1;
                switch (op) {
                case opBol:
                    addAll();
                    if (open)
                        *open = true;
                    break;
                case opExactly:
                    if (ReadInt(operand) > 0)
                        set[operand[4]] = true;
                    break;
                case opExactlyCI:
                    if (ReadInt(operand) > 0) {
                        set[operand[4]] = true;
                        set[invert_[operand[4]]] = true;
                    }
                    break;
                case opAny: addAll(); break;
                case opAnyDigit:
                    for (int c = '0'; c <= '9'; ++c)
                        set[static_cast<std::size_t>(c)] = true;
                    break;
                case opNotDigit:
                    for (int c = 0; c < 256; ++c)
                        if (c < '0' || c > '9')
                            set[static_cast<std::size_t>(c)] = true;
                    break;
                case opAnyOfTiny:
                    for (int i = 0; i < 3; ++i)
                        set[operand[i]] = true;
                    break;
                case opAnyButTiny:
                    for (int c = 0; c < 256; ++c)
                        if (c != operand[0] && c != operand[1] && c != operand[2])
                            set[static_cast<std::size_t>(c)] = true;
                    break;
                case opAnyOfFullSet:
                    for (int c = 0; c < 256; ++c)
                        if (operand[c >> 3] & (1u << (c & 7)))
                            set[static_cast<std::size_t>(c)] = true;
                    break;
                case opBranch: {
                    const int sibling = NextOf(code, n);
                    if (sibling >= 0 && code[sibling] == opBranch) {
                        for (int b = n; b >= 0 && code[b] == opBranch; b = NextOf(code, b))
                            work.push_back(b + kHeader);
                    } else {
                        next = n + kHeader;
                    }
                    break;
                }
                case opStar:
                    work.push_back(n + kHeader);
                    next = NextOf(code, n);
                    break;
                case opPlus: work.push_back(n + kHeader); break;
                case opBraces:
                    work.push_back(n + kHeader + 8);
                    if (ReadInt(operand) == 0)
                        next = NextOf(code, n);
                    break;
                case opNothing:
                case opBack:
                case opComment: next = NextOf(code, n); break;
                default:
                    if (op > opOpen && op <= opLast)
                        next = NextOf(code, n);
                    else if (open)
                        *open = true;
                    break; // END and EOL add nothing
                }
                n = next;
            }
        }
    }

    // With one top-level alternative: its first node gives the required character or the anchor, and
    // its longest EXACTLY (every one on the alternative's own chain must match) becomes the must-contain
    // string. A search without it fails at once, which also keeps a miss of "e.*q" from rescanning the
    // rest of the text at every "e".
    static void FillHints(Program& prog)
    {
        const std::uint8_t* code = prog.code.data();
        const int first = NextOf(code, 1);
        if (first < 0 || code[first] != opEnd)
            return;
        const int scan = 1 + kHeader;
        if (code[scan] == opExactly && ReadInt(code + scan + kHeader) > 0) {
            prog.regStart = code[scan + kHeader + 4];
            prog.prefix.assign(reinterpret_cast<const char*>(code + scan + kHeader + 4),
                               static_cast<std::size_t>(ReadInt(code + scan + kHeader)));
            const int after = NextOf(code, scan);
            prog.literalOnly = after >= 0 && code[after] == opEnd;
        } else if (code[scan] == opBol)
            prog.anchored = true;
        int longest = -1;
        std::size_t longestLength = 0;
        std::size_t guard = prog.code.size();
        for (int s = scan; s >= 0 && guard-- > 0; s = NextOf(code, s)) {
            if (code[s] != opExactly)
                continue;
            const auto len = static_cast<std::size_t>(ReadInt(code + s + kHeader));
            if (len >= longestLength) {
                longest = s;
                longestLength = len;
            }
        }
        // The first node's own text is found by the required-character scan anyway.
        if (longest > scan)
            prog.mustContain.assign(reinterpret_cast<const char*>(code + longest + kHeader + 4), longestLength);
    }

    // The characters one single-character node matches.
    CharSet ItemSet(const Program& prog, int node) const
    {
        CharSet set{};
        const std::uint8_t* code = prog.code.data();
        const std::uint8_t* operand = code + node + kHeader;
        switch (code[node]) {
        case opAny: set.fill(true); break;
        case opAnyDigit:
            for (int c = '0'; c <= '9'; ++c)
                set[static_cast<std::size_t>(c)] = true;
            break;
        case opNotDigit:
            set.fill(true);
            for (int c = '0'; c <= '9'; ++c)
                set[static_cast<std::size_t>(c)] = false;
            break;
        case opExactly:
            if (ReadInt(operand) > 0)
                set[operand[4]] = true;
            break;
        case opExactlyCI:
            if (ReadInt(operand) > 0)
                set[operand[4]] = set[invert_[operand[4]]] = true;
            break;
        case opAnyOfTiny:
            for (int i = 0; i < 3; ++i)
                set[operand[i]] = true;
            break;
        case opAnyButTiny:
            set.fill(true);
            for (int i = 0; i < 3; ++i)
                set[operand[i]] = false;
            break;
        case opAnyOfFullSet:
            for (int c = 0; c < 256; ++c)
                set[static_cast<std::size_t>(c)] = (operand[c >> 3] & (1u << (c & 7))) != 0;
            break;
        default: set.fill(true); break; // not a single-character node: anything
        }
        return set;
    }

    static int Count(const CharSet& set) { return static_cast<int>(std::count(set.begin(), set.end(), true)); }

    // With one top-level alternative, every node on its own chain is passed by every match: the
    // smallest character set among its mandatory nodes (a character, a string's first character, a
    // "+" or "{n,}" item with n > 0) is required. A text without any of them holds no match.
    void FillRequiredSet(Program& prog) const
    {
        const std::uint8_t* code = prog.code.data();
        const int first = NextOf(code, 1);
        if (first < 0 || code[first] != opEnd)
            return;
        int best = 256;
        std::size_t guard = prog.code.size();
        for (int s = 1 + kHeader; s >= 0 && guard-- > 0; s = NextOf(code, s)) {
            int item = -1;
            switch (code[s]) {
            case opExactly:
            case opExactlyCI:
                if (ReadInt(code + s + kHeader) > 0)
                    item = s;
                break;
            case opPlus: item = s + kHeader; break;
            case opBraces:
                if (ReadInt(code + s + kHeader) > 0)
                    item = s + kHeader + 8;
                break;
            default:
                if (IsSingleCharOp(code[s]))
                    item = s;
                break;
            }
            if (item < 0)
                continue;
            const CharSet set = ItemSet(prog, item);
            const int n = Count(set);
            if (n < best) {
                best = n;
                prog.requiredSet = set;
            }
        }
        prog.hasRequiredSet = best < 256;
        if (prog.hasRequiredSet)
            prog.requiredFinder = TByteFinder(prog.requiredSet);
    }

    // The strings every match starts with (see Program::starts): a walk over the alternatives from
    // the first node through zero-width nodes to the first string of each.
    static constexpr std::size_t kMaxStarts = 8;

    void FillStarts(Program& prog) const
    {
        bool whole = prog.groups == 1;
        if (!StartsFrom(prog, 1, whole, 0))
            prog.starts.clear();
        prog.startsAreMatches = !prog.starts.empty() && whole;
        // Single characters say no more than the first-character set.
        const bool longer = std::any_of(prog.starts.begin(), prog.starts.end(),
                                        [](const Program::StartString& s) { return s.text.size() > 1; });
        if (!longer && !prog.startsAreMatches)
            prog.starts.clear();
    }

    bool StartsFrom(Program& prog, int n, bool& whole, int depth) const
    {
        const std::uint8_t* code = prog.code.data();
        if (depth > 16)
            return false;
        for (std::size_t guard = prog.code.size(); n >= 0 && guard-- > 0;) {
            const std::uint8_t op = code[n];
            switch (op) {
            case opComment:
            case opNothing: n = NextOf(code, n); continue;
            case opExactly:
            case opExactlyCI: {
                const int len = ReadInt(code + n + kHeader);
                if (len <= 0 || prog.starts.size() >= kMaxStarts)
                    return false;
                prog.starts.push_back(
                    {std::string(reinterpret_cast<const char*>(code + n + kHeader + 4), static_cast<std::size_t>(len)),
                     op == opExactlyCI});
                int after = NextOf(code, n);
                while (after >= 0 && (code[after] == opComment || code[after] == opNothing ||
                                      (code[after] == opBranch && !IsChoice(code, after))))
                    after = code[after] == opBranch ? after + kHeader : NextOf(code, after);
                if (after < 0 || code[after] != opEnd)
                    whole = false;
                return true;
            }
            case opBranch:
                if (!IsChoice(code, n)) {
                    n += kHeader;
                    continue;
                }
                for (int b = n; b >= 0 && code[b] == opBranch; b = NextOf(code, b))
                    if (!StartsFrom(prog, b + kHeader, whole, depth + 1))
                        return false;
                return true;
            default:
                if (op > opOpen && op <= opLast) {
                    n = NextOf(code, n);
                    continue;
                }
                return false;
            }
        }
        return false;
    }

    // A BRANCH with a sibling: a choice between alternatives (alone it only groups).
    static bool IsChoice(const std::uint8_t* code, int n)
    {
        const int sibling = NextOf(code, n);
        return sibling >= 0 && code[sibling] == opBranch;
    }

    // Marks the repeats that never give characters back: those whose item shares no character with
    // what can be consumed first after them.
    void FillNoGiveBack(Program& prog) const
    {
        const std::uint8_t* code = prog.code.data();
        prog.noGiveBack.assign(prog.code.size(), 0);
        prog.runEndOf.assign(prog.code.size(), -1);
        std::vector<bool> seen(prog.code.size(), false);
        std::vector<int> work{1};
        while (!work.empty()) {
            int n = work.back();
            work.pop_back();
            while (n >= 0 && !seen[static_cast<std::size_t>(n)]) {
                seen[static_cast<std::size_t>(n)] = true;
                const std::uint8_t op = code[n];
                if (op == opBranch)
                    work.push_back(n + kHeader);
                if (op == opStar || op == opPlus || op == opBraces) {
                    const CharSet item = ItemSet(prog, op == opBraces ? n + kHeader + 8 : n + kHeader);
                    CharSet after{};
                    const int next = NextOf(code, n);
                    if (next >= 0)
                        FirstCharsFrom(prog, next, after);
                    bool shared = false;
                    for (int c = 0; c < 256 && !shared; ++c)
                        shared = item[static_cast<std::size_t>(c)] && after[static_cast<std::size_t>(c)];
                    prog.noGiveBack[static_cast<std::size_t>(n)] = shared ? 0 : 1;
                    CharSet outside;
                    for (int c = 0; c < 256; ++c)
                        outside[static_cast<std::size_t>(c)] = !item[static_cast<std::size_t>(c)];
                    prog.runEndOf[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(prog.runEnds.size());
                    prog.runEnds.emplace_back(outside);
                }
                n = NextOf(code, n);
            }
        }
    }

    // The choices whose alternatives can be picked by the character at hand (see Program::choices).
    void FillChoices(Program& prog) const
    {
        const std::uint8_t* code = prog.code.data();
        for (int n = 1; n + kHeader <= static_cast<int>(prog.code.size()); n += NodeLength(code, n)) {
            if (code[n] != opBranch || !IsChoice(code, n))
                continue;
            Program::Choice choice;
            choice.first.fill(-1);
            choice.shared.fill(false);
            bool usable = true;
            for (int b = n; usable && b >= 0 && code[b] == opBranch; b = NextOf(code, b)) {
                CharSet set{};
                bool open = false;
                FirstCharsFrom(prog, b + kHeader, set, &open);
                usable = !open;
                for (int c = 0; c < 256; ++c) {
                    if (!set[static_cast<std::size_t>(c)])
                        continue;
                    if (choice.first[static_cast<std::size_t>(c)] < 0)
                        choice.first[static_cast<std::size_t>(c)] = b;
                    else
                        choice.shared[static_cast<std::size_t>(c)] = true;
                }
            }
            if (!usable)
                continue;
            if (prog.choiceOf.empty())
                prog.choiceOf.assign(prog.code.size(), -1);
            prog.choiceOf[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(prog.choices.size());
            prog.choices.push_back(choice);
        }
    }

    // A choice the straight form can take as one step: "x?" of one character that what follows cannot
    // start with, or strings picked by their first characters (see Program::Step::choice). Returns
    // the node after the choice, or -1.
    int StraightChoice(Program& prog, int n, std::vector<Program::Step>& steps, int pending) const
    {
        const std::uint8_t* code = prog.code.data();
        auto single = [&](int node) {
            return IsSingleCharOp(code[node]) &&
                   !((code[node] == opExactly || code[node] == opExactlyCI) && ReadInt(code + node + kHeader) != 1);
        };
        const int second = NextOf(code, n);
        const int item = n + kHeader;
        const int nothing = second + kHeader;
        if (code[nothing] == opNothing && NextOf(code, second) == nothing && NextOf(code, item) == nothing &&
            single(item)) {
            const int after = NextOf(code, nothing);
            if (after < 0)
                return -1;
            const CharSet set = ItemSet(prog, item);
            CharSet next{};
            FirstCharsFrom(prog, after, next);
            CharSet outside{};
            for (int c = 0; c < 256; ++c) {
                if (set[static_cast<std::size_t>(c)] && next[static_cast<std::size_t>(c)])
                    return -1;
                outside[static_cast<std::size_t>(c)] = !set[static_cast<std::size_t>(c)];
            }
            Program::Step step{Program::Step::Repeat};
            step.nodes = pending + 3; // the choice, the item and the empty alternative
            step.node = n;
            step.optional = true;
            step.min = 0;
            step.max = 1;
            step.runEnd = static_cast<std::int32_t>(prog.runEnds.size());
            prog.runEnds.emplace_back(outside);
            steps.push_back(step);
            return after;
        }
        const std::int32_t choice = prog.choiceOf.empty() ? -1 : prog.choiceOf[static_cast<std::size_t>(n)];
        if (choice < 0)
            return -1;
        const Program::Choice& picks = prog.choices[static_cast<std::size_t>(choice)];
        if (std::any_of(picks.shared.begin(), picks.shared.end(), [](bool b) { return b; }))
            return -1;
        int join = -1;
        for (int b = n; b >= 0 && code[b] == opBranch; b = NextOf(code, b)) {
            const int literal = b + kHeader;
            if ((code[literal] != opExactly && code[literal] != opExactlyCI) || ReadInt(code + literal + kHeader) < 1)
                return -1;
            const int next = NextOf(code, literal);
            if (next < 0 || (join >= 0 && next != join))
                return -1;
            join = next;
        }
        Program::Step step{Program::Step::Pick};
        step.nodes = pending + 2; // the choice and the string
        step.node = n;
        step.choice = choice;
        steps.push_back(step);
        return join;
    }

    // The straight form of a program that never backtracks (see Program::straight): its chain from
    // the first node, followed as the matcher follows it, zero-width nodes counted with the next step.
    void FillStraight(Program& prog) const
    {
        const std::uint8_t* code = prog.code.data();
        std::vector<Program::Step> steps;
        int pending = 0;
        auto add = [&](Program::Step::Kind kind, int node, int group = 0) {
            Program::Step step{kind};
            step.group = static_cast<std::uint8_t>(group);
            step.nodes = pending + 1;
            step.node = node;
            steps.push_back(step);
            pending = 0;
        };
        int pc = 1;
        for (std::size_t guard = prog.code.size(); guard-- > 0;) {
            if (pc < 0)
                return;
            const std::uint8_t op = code[pc];
            switch (op) {
            case opEnd:
                add(Program::Step::End, pc);
                prog.straight = std::move(steps);
                return;
            case opBranch: {
                if (!IsChoice(code, pc)) {
                    ++pending;
                    pc += kHeader;
                    continue;
                }
                const int after = StraightChoice(prog, pc, steps, pending);
                if (after < 0)
                    return;
                pending = 0;
                pc = after;
                continue;
            }
            case opNothing:
            case opComment:
                ++pending;
                pc = NextOf(code, pc);
                continue;
            case opBol: add(Program::Step::Bol, pc); break;
            case opEol: add(Program::Step::Eol, pc); break;
            case opExactly:
            case opExactlyCI:
                add(op == opExactly ? Program::Step::Literal : Program::Step::LiteralCI, pc);
                steps.back().length = ReadInt(code + pc + kHeader);
                break;
            case opStar:
            case opPlus:
            case opBraces: {
                const int item = op == opBraces ? pc + kHeader + 8 : pc + kHeader;
                if (!prog.noGiveBack[static_cast<std::size_t>(pc)] || prog.runEndOf[static_cast<std::size_t>(pc)] < 0 ||
                    !IsSingleCharOp(code[item]) ||
                    ((code[item] == opExactly || code[item] == opExactlyCI) && ReadInt(code + item + kHeader) != 1))
                    return;
                add(Program::Step::Repeat, pc);
                Program::Step& step = steps.back();
                step.anyItem = code[item] == opAny;
                step.min = op == opBraces ? ReadInt(code + pc + kHeader) : op == opPlus ? 1 : 0;
                step.max = op == opBraces ? ReadInt(code + pc + kHeader + 4) : kUnlimited;
                step.runEnd = prog.runEndOf[static_cast<std::size_t>(pc)];
                break;
            }
            default:
                if (IsSingleCharOp(op))
                    add(Program::Step::Single, pc);
                else if (op > opOpen && op < opClose)
                    add(Program::Step::Open, pc, op - opOpen);
                else if (op > opClose && op <= opLast)
                    add(Program::Step::Close, pc, op - opClose);
                else
                    return; // BACK: a loop of a group
                break;
            }
            pc = NextOf(code, pc);
        }
    }

    const char* start_;
    const char* p_;
    int mods_;
    int npar_ = 1;
    const std::string& spaceChars_;
    const std::string& wordChars_;
    const unsigned char* invert_;
    std::vector<std::uint8_t> code_;
};

// Runs the program at one start position with an explicit backtrack stack, so neither long inputs
// nor deep loops can exhaust the native stack.
class Matcher {
public:
    Matcher(Program& prog, std::string_view input, const unsigned char* invert, int* startp, int* endp,
            std::uint64_t stepLimit, std::uint64_t& steps, TRegex2& owner)
        : code_(prog.code.data()),
          noGiveBack_(owner.usePrefilters_ ? prog.noGiveBack.data() : nullptr),
          runEndOf_(prog.runEndOf.empty() ? nullptr : prog.runEndOf.data()),
          runEnds_(prog.runEnds.data()),
          choiceOf_(owner.usePrefilters_ && !prog.choiceOf.empty() ? prog.choiceOf.data() : nullptr),
          choices_(prog.choices.data()),
          in_(reinterpret_cast<const unsigned char*>(input.data())),
          end_(owner.known_),
          size_(static_cast<int>(input.size())),
          invert_(invert),
          startp_(startp),
          endp_(endp),
          groups_(prog.groups),
          stack_(prog.stack),
          stepLimit_(stepLimit),
          steps_(steps),
          owner_(owner)
    {
        const std::size_t memoryBound = std::size_t(TRegex2::kBacktrackMemoryMB) * 1024 * 1024 / sizeof(Backtrack);
        stackLimit_ = std::min(memoryBound, std::max(kMinBacktrack, kBacktrackPerChar * (input.size() + 1)));
    }

    // As Run, for a program with a straight form: its steps one after another, no stack.
    bool RunStraight(const std::vector<Program::Step>& Steps, int pos, int& matchEnd)
    {
        for (int g = 0; g < groups_; ++g)
            startp_[g] = endp_[g] = -1;
        for (const Program::Step& step : Steps) {
            steps_ += static_cast<std::uint64_t>(step.nodes);
            if (steps_ > stepLimit_)
                StepBoundMet();
            const int node = step.node;
            switch (step.kind) {
            case Program::Step::Literal: {
                const int len = step.length;
                const std::uint8_t* text = code_ + node + kHeader + 4;
                if (!Have(pos + len) || in_[pos] != text[0] ||
                    (len > 1 && std::memcmp(in_ + pos + 1, text + 1, static_cast<std::size_t>(len - 1)) != 0))
                    return false;
                pos += len;
                break;
            }
            case Program::Step::LiteralCI: {
                const int len = step.length;
                const std::uint8_t* text = code_ + node + kHeader + 4;
                if (!Have(pos + len))
                    return false;
                for (int i = 0; i < len; ++i)
                    if (in_[pos + i] != text[i] && in_[pos + i] != invert_[text[i]])
                        return false;
                pos += len;
                break;
            }
            case Program::Step::Single:
                if (!Have(pos + 1) || !MatchOne(node, in_[pos]))
                    return false;
                ++pos;
                break;
            case Program::Step::Pick: {
                if (!Have(pos + 1))
                    return false;
                const int alternative = choices_[step.choice].first[in_[pos]];
                if (alternative < 0)
                    return false;
                const int literal = alternative + kHeader;
                const int len = ReadInt(code_ + literal + kHeader);
                const std::uint8_t* text = code_ + literal + kHeader + 4;
                if (!Have(pos + len))
                    return false;
                if (code_[literal] == opExactly) {
                    if (std::memcmp(in_ + pos, text, static_cast<std::size_t>(len)) != 0)
                        return false;
                } else {
                    for (int i = 0; i < len; ++i)
                        if (in_[pos + i] != text[i] && in_[pos + i] != invert_[text[i]])
                            return false;
                }
                pos += len;
                break;
            }
            case Program::Step::Repeat: {
                // As CountRepeat, with what it looks up taken from the step.
                int n = 0;
                if (step.anyItem) {
                    Have(pos + std::min(step.max, size_ - pos));
                    n = std::min(step.max, end_ - pos);
                } else {
                    const TByteFinder& runEnd = runEnds_[step.runEnd];
                    for (;;) {
                        const int limit = std::min(step.max, end_ - pos);
                        if (n < limit)
                            n = runEnd.Find(in_, pos + n, pos + limit, size_) - pos;
                        if (n < limit || n == step.max || !Have(pos + n + 1))
                            break;
                    }
                    if (!step.optional)
                        steps_ += static_cast<std::uint64_t>(n);
                }
                if (n < step.min)
                    return false;
                pos += n;
                break;
            }
            case Program::Step::Bol:
                if (pos != 0)
                    return false;
                break;
            case Program::Step::Eol:
                if (pos != end_ || Have(pos + 1))
                    return false;
                break;
            case Program::Step::Open: startp_[step.group] = pos; break;
            case Program::Step::Close: endp_[step.group] = pos; break;
            case Program::Step::End: matchEnd = pos; return true;
            }
        }
        return false;
    }

    // True with matchEnd set when the program matches at pos.
    bool Run(int pos, int& matchEnd)
    {
        stack_.clear();
        for (int g = 0; g < groups_; ++g)
            startp_[g] = endp_[g] = -1;
        int pc = 1;
        for (;;) {
            if (++steps_ > stepLimit_)
                StepBoundMet();
            if (pc < 0)
                owner_.Error(1002);
            const std::uint8_t op = code_[pc];
            bool ok = true;
            switch (op) {
            case opEnd: matchEnd = pos; return true;
            case opBol:
                ok = pos == 0;
                pc = NextOf(code_, pc);
                break;
            case opEol:
                ok = pos == end_ && !Have(pos + 1);
                pc = NextOf(code_, pc);
                break;
            case opAny:
            case opAnyDigit:
            case opNotDigit:
            case opAnyOfTiny:
            case opAnyButTiny:
            case opAnyOfFullSet:
                ok = Have(pos + 1) && MatchOne(pc, in_[pos]);
                ++pos;
                pc = NextOf(code_, pc);
                break;
            case opExactly: {
                const int len = ReadInt(code_ + pc + kHeader);
                const std::uint8_t* text = code_ + pc + kHeader + 4;
                ok = Have(pos + len) && in_[pos] == text[0]; // most tries fail at the first character
                if (ok && len > 1)
                    ok = std::memcmp(in_ + pos + 1, text + 1, static_cast<std::size_t>(len - 1)) == 0;
                pos += len;
                pc = NextOf(code_, pc);
                break;
            }
            case opExactlyCI: {
                const int len = ReadInt(code_ + pc + kHeader);
                const std::uint8_t* s = code_ + pc + kHeader + 4;
                ok = Have(pos + len);
                for (int i = 0; ok && i < len; ++i)
                    ok = in_[pos + i] == s[i] || in_[pos + i] == invert_[s[i]];
                pos += len;
                pc = NextOf(code_, pc);
                break;
            }
            case opBranch: {
                const int sibling = NextOf(code_, pc);
                if (sibling >= 0 && code_[sibling] == opBranch) {
                    const std::int32_t choice = choiceOf_ ? choiceOf_[pc] : -1;
                    if (choice >= 0) {
                        // Only the alternatives that may start with the character here can match.
                        ok = Have(pos + 1);
                        const int alternative = ok ? choices_[choice].first[in_[pos]] : -1;
                        if (alternative < 0) {
                            ok = false;
                            break;
                        }
                        const int next = NextOf(code_, alternative);
                        if (choices_[choice].shared[in_[pos]] && next >= 0 && code_[next] == opBranch)
                            Push(Backtrack::Alternative, next, pos, 0);
                        pc = alternative + kHeader;
                        break;
                    }
                    Push(Backtrack::Alternative, sibling, pos, 0);
                }
                pc += kHeader;
                break;
            }
            case opNothing:
            case opBack:
            case opComment: pc = NextOf(code_, pc); break;
            case opStar:
            case opPlus:
            case opBraces: {
                int min, max, operand;
                Limits(pc, min, max, operand);
                const int count = CountRepeat(pc, operand, pos, max);
                const int next = NextOf(code_, pc);
                const bool keeps = noGiveBack_ && noGiveBack_[pc] != 0;
                const int c = count < min ? -1 : keeps ? count : PickCount(next, pos, count, min);
                if (c < 0) {
                    ok = false;
                    break;
                }
                if (c > min && !keeps)
                    Push(Backtrack::Repeat, pc, pos, c - 1);
                pos += c;
                pc = next;
                break;
            }
            default:
                // A capture is undone only on the way back to an open choice: with none, none is kept.
                if (op > opOpen && op < opClose) {
                    if (!stack_.empty())
                        Push(Backtrack::RestoreStart, op - opOpen, 0, startp_[op - opOpen]);
                    startp_[op - opOpen] = pos;
                    pc = NextOf(code_, pc);
                } else if (op > opClose && op <= opLast) {
                    if (!stack_.empty())
                        Push(Backtrack::RestoreEnd, op - opClose, 0, endp_[op - opClose]);
                    endp_[op - opClose] = pos;
                    pc = NextOf(code_, pc);
                } else {
                    owner_.Error(1001);
                }
                break;
            }
            if (!ok && !Resume(pc, pos))
                return false;
        }
    }

private:
    bool MatchOne(int node, unsigned char c) const noexcept
    {
        const std::uint8_t* operand = code_ + node + kHeader;
        switch (code_[node]) {
        case opAny: return true;
        case opAnyDigit: return c >= '0' && c <= '9';
        case opNotDigit: return c < '0' || c > '9';
        case opExactly: return c == operand[4];
        case opExactlyCI: return c == operand[4] || c == invert_[operand[4]];
        case opAnyOfTiny: return c == operand[0] || c == operand[1] || c == operand[2];
        case opAnyButTiny: return c != operand[0] && c != operand[1] && c != operand[2];
        case opAnyOfFullSet: return (operand[c >> 3] & (1u << (c & 7))) != 0;
        default: return false;
        }
    }

    void Limits(int node, int& min, int& max, int& operand) const
    {
        switch (code_[node]) {
        case opStar:
            min = 0;
            max = kUnlimited;
            operand = node + kHeader;
            break;
        case opPlus:
            min = 1;
            max = kUnlimited;
            operand = node + kHeader;
            break;
        default:
            min = ReadInt(code_ + node + kHeader);
            max = ReadInt(code_ + node + kHeader + 4);
            operand = node + kHeader + 8;
            break;
        }
    }

    int CountRepeat(int node, int operand, int pos, int max)
    {
        const std::uint8_t op = code_[operand];
        if (!IsSingleCharOp(op) ||
            (op == opExactly || op == opExactlyCI ? ReadInt(code_ + operand + kHeader) != 1 : false))
            owner_.Error(1000);
        if (op == opAny) {
            Have(pos + std::min(max, size_ - pos));
            return std::min(max, end_ - pos);
        }
        int n = 0;
        for (;;) {
            const int limit = std::min(max, end_ - pos);
            n = CountFrom(node, operand, pos, n, limit);
            if (n < limit || n == max || !Have(pos + n + 1))
                break;
        }
        // Counting is work too: "[a-z]{100000}" tried at every letter of a long word would otherwise
        // run quadratic with no step taken.
        steps_ += static_cast<std::uint64_t>(n);
        return n;
    }

    // How far from Pos + N the item at Operand of the repeat Node keeps matching, up to Limit
    // characters from Pos.
    int CountFrom(int Node, int Operand, int Pos, int N, int Limit) const noexcept
    {
        if (N >= Limit)
            return N;
        const std::int32_t runEnd = runEndOf_ ? runEndOf_[Node] : -1;
        if (runEnd >= 0)
            return runEnds_[runEnd].Find(in_, Pos + N, Pos + Limit, size_) - Pos;
        while (N < Limit && MatchOne(Operand, in_[Pos + N]))
            ++N;
        return N;
    }

    // The largest count in [min, from] after which the next node may match: when it is an EXACTLY, the
    // input character after the count must be its first character. -1 when none.
    int PickCount(int next, int pos, int from, int min)
    {
        if (next < 0 || code_[next] != opExactly || ReadInt(code_ + next + kHeader) < 1)
            return from;
        const std::uint8_t want = code_[next + kHeader + 4];
        for (int c = from; c >= min; --c) {
            if (Have(pos + c + 1) && in_[pos + c] == want)
                return c;
            if (++steps_ > stepLimit_)
                StepBoundMet();
        }
        return -1;
    }

    [[gnu::always_inline]] void Push(Backtrack::Kind kind, int node, int pos, int extra)
    {
        if (stack_.size() >= stackLimit_) [[unlikely]]
            StackBoundMet();
        stack_.push_back(Backtrack{kind, node, pos, extra});
    }

    [[gnu::noinline]] void StackBoundMet()
    {
        owner_.limitDetail_ = stackLimit_ * sizeof(Backtrack) >= std::size_t(TRegex2::kBacktrackMemoryMB) << 20
                                  ? "backtrack memory over " + std::to_string(TRegex2::kBacktrackMemoryMB) + " MB"
                                  : "backtrack stack over " + std::to_string(stackLimit_) + " entries";
        owner_.Error(1014);
    }

    // True when the subject holds position Target - 1: what the owner knows of the subject grows
    // when the matching reads beyond it.
    bool Have(int Target) noexcept
    {
        if (Target <= end_)
            return true;
        const bool has = Target <= size_ && owner_.Extend(Target);
        end_ = owner_.known_;
        return has;
    }

    void StepBoundMet()
    {
        owner_.limitDetail_ = "more than " + std::to_string(stepLimit_) + " steps";
        owner_.Error(1014);
    }

    // Returns to the latest open choice, undoing the captures made since; false when none is left.
    bool Resume(int& pc, int& pos)
    {
        while (!stack_.empty()) {
            const Backtrack e = stack_.back();
            stack_.pop_back();
            switch (e.kind) {
            case Backtrack::RestoreStart: startp_[e.node] = e.extra; break;
            case Backtrack::RestoreEnd: endp_[e.node] = e.extra; break;
            case Backtrack::Alternative: {
                const int sibling = NextOf(code_, e.node);
                if (sibling >= 0 && code_[sibling] == opBranch)
                    Push(Backtrack::Alternative, sibling, e.pos, 0);
                pc = e.node + kHeader;
                pos = e.pos;
                return true;
            }
            case Backtrack::Repeat: {
                int min, max, operand;
                Limits(e.node, min, max, operand);
                const int next = NextOf(code_, e.node);
                const int c = PickCount(next, e.pos, e.extra, min);
                if (c < 0)
                    break;
                if (c > min)
                    Push(Backtrack::Repeat, e.node, e.pos, c - 1);
                pc = next;
                pos = e.pos + c;
                return true;
            }
            }
        }
        return false;
    }

    const std::uint8_t* code_;
    const std::uint8_t* noGiveBack_;
    const std::int32_t* runEndOf_;
    const TByteFinder* runEnds_;
    const std::int32_t* choiceOf_;
    const Program::Choice* choices_;
    std::size_t stackLimit_ = kMinBacktrack;
    const unsigned char* in_;
    int end_;  // the subject holds no NUL before end_ (its end when the owner knows it)
    int size_; // the length of the view
    const unsigned char* invert_;
    int* startp_;
    int* endp_;
    int groups_;
    std::vector<Backtrack>& stack_;
    std::uint64_t stepLimit_;
    std::uint64_t& steps_; // shared by the attempts of one search
    TRegex2& owner_;
};

// The first occurrence of Needle (not empty) in Data[From, Length), or -1: its first character by
// memchr, the rest compared where it stands (faster than a general substring search on the short
// strings of find patterns).
int FindString(const char* Data, int From, int Length, const std::string& Needle)
{
    const auto n = static_cast<int>(Needle.size());
    const char first = Needle[0];
    for (int p = From; p + n <= Length; ++p) {
        const void* hit = std::memchr(Data + p, first, static_cast<std::size_t>(Length - n + 1 - p));
        if (!hit)
            return -1;
        p = static_cast<int>(static_cast<const char*>(hit) - Data);
        if (std::memcmp(Data + p + 1, Needle.data() + 1, static_cast<std::size_t>(n - 1)) == 0)
            return p;
    }
    return -1;
}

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

// Listing of one program: a node per line with its offset, name, operand and next node.
std::string DumpProgram(const Program& prog)
{
    static const char* const kNames[] = {"END",      "BOL",       "EOL",        "ANY",         "?4",   "?5",
                                         "BRANCH",   "BACK",      "EXACTLY",    "NOTHING",     "STAR", "PLUS",
                                         "ANYDIGIT", "NOTDIGIT",  "?14",        "?15",         "?16",  "?17",
                                         "BRACES",   "COMMENT",   "EXACTLYCI",  "?21",         "?22",  "?23",
                                         "?24",      "ANYOFTINY", "ANYBUTTINY", "ANYOFFULLSET"};
    auto charText = [](unsigned char c) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            return std::string(1, static_cast<char>(c));
        static const char hex[] = "0123456789ABCDEF";
        return std::string("\\x") + hex[c >> 4] + hex[c & 15];
    };
    auto setText = [&](const std::array<bool, 256>& set) {
        std::string out;
        for (int c = 0; c < 256;) {
            if (!set[static_cast<std::size_t>(c)]) {
                ++c;
                continue;
            }
            int e = c;
            while (e + 1 < 256 && set[static_cast<std::size_t>(e) + 1])
                ++e;
            out += charText(static_cast<unsigned char>(c));
            if (e > c)
                out += "-" + charText(static_cast<unsigned char>(e));
            c = e + 1;
        }
        return out;
    };
    const std::uint8_t* code = prog.code.data();
    const int size = static_cast<int>(prog.code.size());
    std::string out;
    for (int n = 1; n + kHeader <= size;) {
        const std::uint8_t op = code[n];
        const std::uint8_t* operand = code + n + kHeader;
        out += std::to_string(n) + ": ";
        int length = kHeader;
        if (op > opOpen && op < opClose) {
            out += "OPEN " + std::to_string(op - opOpen);
        } else if (op > opClose && op <= opLast) {
            out += "CLOSE " + std::to_string(op - opClose);
        } else if (op <= opAnyOfFullSet) {
            out += kNames[op];
        } else {
            out += "?" + std::to_string(op);
        }
        switch (op) {
        case opExactly:
        case opExactlyCI: {
            const int len = ReadInt(operand);
            out += " \"";
            for (int i = 0; i < len; ++i)
                out += charText(operand[4 + i]);
            out += "\"";
            length += 4 + len;
            break;
        }
        case opAnyOfTiny:
        case opAnyButTiny:
            out += " \"" + charText(operand[0]) + charText(operand[1]) + charText(operand[2]) + "\"";
            length += 3;
            break;
        case opAnyOfFullSet: {
            std::array<bool, 256> set{};
            for (int c = 0; c < 256; ++c)
                set[static_cast<std::size_t>(c)] = (operand[c >> 3] & (1u << (c & 7))) != 0;
            out += " [" + setText(set) + "]";
            length += 32;
            break;
        }
        case opBraces: {
            const int max = ReadInt(operand + 4);
            out += " {" + std::to_string(ReadInt(operand)) + "," + (max == kUnlimited ? "" : std::to_string(max)) + "}";
            length += 8;
            break;
        }
        default: break;
        }
        const int next = NextOf(code, n);
        out += next < 0 ? "\n" : " -> " + std::to_string(next) + "\n";
        n += length;
    }
    if (prog.regStart >= 0)
        out += "start \"" + charText(static_cast<unsigned char>(prog.regStart)) + "\"\n";
    if (prog.anchored)
        out += "anchored\n";
    if (!prog.mustContain.empty()) {
        out += "must \"";
        for (unsigned char c : prog.mustContain)
            out += charText(c);
        out += "\"\n";
    }
    out += "first [" + setText(prog.firstChars) + "]\n";
    return out;
}

} // namespace regex2

using namespace regex2;

TRegex2::TRegex2()
    : spaceChars_(" \t\n\r\f"),
      wordChars_("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"),
      invertCase_(&InvertCaseDefault)
{
    SetInvertCase(&InvertCaseDefault);
    ClearMatches();
    modifiers_ = 0;
    SetModifier(1, (DefaultModifiers & ModifierI) != 0);
    SetModifier(2, (DefaultModifiers & ModifierR) != 0);
    SetModifier(3, (DefaultModifiers & ModifierS) != 0);
}

TRegex2::~TRegex2() = default;

char TRegex2::InvertCaseDefault(char C) noexcept
{
    const char up = cp1251::Upper(C);
    return up != C ? up : cp1251::Lower(C);
}

void TRegex2::SetInvertCase(TRegex2InvertCaseFunction Function)
{
    invertCase_ = Function ? Function : &InvertCaseDefault;
    for (int c = 0; c < 256; ++c)
        invertTable_[c] = static_cast<unsigned char>(invertCase_(static_cast<char>(c)));
}

void TRegex2::SetExpression(std::string_view Text)
{
    const std::string_view cut = Text.substr(0, Text.find('\0'));
    if (compiled_ && cut == expression_)
        return;
    compiled_ = false;
    expression_.assign(cut);
    if (!expression_.empty())
        Compile();
}

void TRegex2::Compile()
{
    if (expression_.empty())
        Error(100);
    compiled_ = false;
    try {
        Compiler compiler(expression_, modifiers_, spaceChars_, wordChars_, invertTable_);
        program_ = compiler.Run();
        mustFrom_ = -1;
        requiredFrom_ = -1;
    } catch (const CompileFailure& failure) {
        if (!program_) {
            // A program that exists but is not usable: searching reports the compilation error.
            program_ = std::make_unique<Program>();
            program_->code.push_back(kMagic);
        }
        compilerErrorPos_ = failure.pos;
        struct Reset {
            int& pos;
            ~Reset() { pos = 0; }
        } reset{compilerErrorPos_};
        Error(failure.code);
    }
    compiledModifiers_ = modifiers_;
    compiled_ = true;
}

static int ModifierBit(int Index) noexcept
{
    switch (Index) {
    case 1: return TRegex2::ModifierI;
    case 2: return TRegex2::ModifierR;
    case 3: return TRegex2::ModifierS;
    default: return 0;
    }
}

bool TRegex2::Modifier(int Index) const
{
    const int bit = ModifierBit(Index);
    if (bit == 0)
        const_cast<TRegex2*>(this)->Error(1013);
    return (modifiers_ & bit) != 0;
}

void TRegex2::SetModifier(int Index, bool Value)
{
    const int bit = ModifierBit(Index);
    if (bit == 0)
        Error(1013);
    modifiers_ = Value ? (modifiers_ | bit) : (modifiers_ & ~bit);
    if (!expression_.empty() && program_ && modifiers_ != compiledModifiers_)
        Compile();
}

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
            const int at = FindString(data, from, len, prog.prefix);
            if (at < 0 || !Reaches(at + static_cast<int>(prog.prefix.size())))
                return false;
            match_.start[0] = at;
            match_.end[0] = at + static_cast<int>(prog.prefix.size());
            return true;
        }
    }
    const std::uint64_t limit =
        stepLimit_ != 0 ? stepLimit_ : kBaseSteps + kStepsPerChar * static_cast<std::uint64_t>(len - (Offset - 1) + 1);
    Matcher matcher(prog, view_, invertTable_, match_.start, match_.end, limit, steps_, *this);
    const bool useStarts = usePrefilters_ && !prog.starts.empty();
    const bool straight = usePrefilters_ && !prog.straight.empty();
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
    auto attempt = [&](int pos) {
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
        if (!(straight ? matcher.RunStraight(prog.straight, pos, end) : matcher.Run(pos, end))) {
            // A search whose attempts succeed needs no must-contain check: it is made at the first
            // failure, and ends the search when the rest of the text cannot hold a match.
            if (checkMust) {
                checkMust = false;
                hopeless = !MustContainFrom(from);
            }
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
    if (prog.hasRequiredSet) {
        const bool known = requiredFrom_ >= 0 && from >= requiredFrom_ && (requiredAt_ < 0 || from <= requiredAt_);
        if (!known) {
            requiredFrom_ = from;
            requiredAt_ = FindRequired(view_, from, prog);
        }
        if (requiredAt_ < 0)
            return fail();
    }
    // Where the scans for a start begin: the required character found above when it is also the only
    // kind of character a match starts with (so the text is not read twice).
    const int start = prog.requiredIsFirst ? requiredAt_ : from;
    if (prog.prefix.size() > 1) {
        for (int p = start; (p = FindString(data, p, len, prog.prefix)) >= 0; ++p)
            if (!Reaches(p + static_cast<int>(prog.prefix.size())))
                break;
            else if (attempt(p))
                return true;
            else if (hopeless)
                break;
        return fail();
    }
    if (prog.regStart >= 0) {
        for (int p = start; p < len; ++p) {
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
    for (int p = start; p < len; ++p) {
        p = prog.firstFinder.Find(text, p, len);
        if (p >= len || !Reaches(p + 1))
            break;
        if (attempt(p))
            return true;
        if (hopeless)
            break;
    }
    return fail();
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

std::string TRegex2::Replace(std::string_view Input, std::string_view ReplaceText)
{
    // Input is searched where it stands; afterwards the subject set before (if any) is the subject again,
    // so nothing keeps a view of the caller's text.
    const bool hadInput = hasInput_;
    const std::string_view oldView = view_;
    const int oldKnown = known_;
    const bool oldEndKnown = endKnown_;
    TScopeGuard restore([&]() noexcept {
        SetSubject(oldView, oldEndKnown);
        known_ = oldKnown;
        hasInput_ = hadInput;
    });
    std::string result;
    result.reserve(Input.size());
    std::size_t pos = 0;
    if (Exec(Input)) {
        do {
            const auto start = static_cast<std::size_t>(match_.start[0]);
            result.append(Input.substr(pos, start - pos));
            result.append(ReplaceText);
            pos = static_cast<std::size_t>(match_.end[0]);
        } while (ExecNext());
    }
    // Text after a NUL is not searched but kept.
    result.append(Input.substr(pos));
    return result;
}

void TRegex2::Error(int Code)
{
    lastError_ = Code;
    std::string message = ErrorMsg(Code);
    if (Code < 1000)
        message += " (pos " + std::to_string(compilerErrorPos_) + ")";
    if (Code == 1014 && !limitDetail_.empty())
        message += " (" + limitDetail_ + ")";
    limitDetail_.clear();
    throw ERegexError(std::move(message), Code, compilerErrorPos_);
}

std::string TRegex2::ErrorMsg(int Code) const
{
    switch (Code) {
    case 0: return "No errors";
    case 100: return "TRegex2(comp): Null Argument";
    case 101: return "TRegex2(comp): Regexp Too Big";
    case 102: return "TRegex2(comp): ParseReg Too Many ()";
    case 103: return "TRegex2(comp): ParseReg Unmatched ()";
    case 104: return "TRegex2(comp): ParseReg Unmatched ()";
    case 105: return "TRegex2(comp): ParseReg Junk On End";
    case 106: return "TRegex2(comp): *+ Operand Could Be Empty";
    case 107: return "TRegex2(comp): Nested *?+";
    case 108: return "TRegex2(comp): Bad Hex Digit";
    case 109: return "TRegex2(comp): Invalid [] Range";
    case 110: return "TRegex2(comp): Parse Atom Trailing \\";
    case 111:
    case 112: return "TRegex2(comp): No Hex Code After \\x";
    case 113: return "TRegex2(comp): Unmatched []";
    case 114: return "TRegex2(comp): Internal Urp";
    case 115: return "TRegex2(comp): ?+*{ Follows Nothing";
    case 116: return "TRegex2(comp): Trailing \\";
    case 119: return "TRegex2(comp): RarseAtom Internal Disaster";
    case 122: return "TRegex2(comp): BRACES Argument Too Big";
    case 124: return "TRegex2(comp): BRACE Min Param Greater then Max";
    case 125: return "TRegex2(comp): Unclosed (?#Comment)";
    case 126:
        return "TRegex2(comp): If you want take part in beta-testing BRACES '{min,max}' for complex cases - "
               "remove '.' from {.$DEFINE ComplexBraces}";
    case 127: return "TRegex2(comp): Urecognized Modifier";
    case 1000: return "TRegex2(exec): RegRepeat Called Inappropriately";
    case 1001: return "TRegex2(exec): MatchPrim Memory Corruption";
    case 1002: return "TRegex2(exec): MatchPrim Corrupted Pointers";
    case 1003: return "TRegex2(exec): Not Assigned Expression Property";
    case 1004: return "TRegex2(exec): Corrupted Program";
    case 1005: return "TRegex2(exec): No Inpit String Specified";
    case 1006: return "TRegex2(exec): Offset Must Be Greater Then 0";
    case 1007: return "TRegex2(exec): ExecNext Without Exec[Pos]";
    case 1008: return "TRegex2(exec): GetInputString Without InputString";
    case 1011: return "TRegex2(dump): Corrupted Opcode";
    case 1012: return "TRegex2(exec): Exec After Compilation Error";
    case 1014: return "TRegex2(exec): Loop Stack Exceeded";
    case 1015: return "TRegex2(exec): Loop Without LoopEntry !";
    default: return "Unknown error";
    }
}

std::string TRegex2::Dump() const { return compiled_ && program_ ? DumpProgram(*program_) : std::string(); }
