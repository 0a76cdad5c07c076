// The small regular-expression engine: compiler and matcher.
//
// A program is the magic byte followed by nodes: an opcode byte, a 2-byte next offset (high byte first; 0 =
// none; BACK counts backwards) and the operand. EXACTLY, ANYOF and ANYBUT carry a NUL-terminated string;
// BRANCH, STAR and PLUS carry the node program that follows them. The compiler parses the expression twice:
// the first pass only measures the program, the second emits it into a buffer of exactly that size.
#include "editor/regex/SmallRegex.h"

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum Op : std::uint8_t {
    END = 0,
    BOL = 1,
    EOL = 2,
    ANY = 3,
    ANYOF = 4,
    ANYBUT = 5,
    BRANCH = 6,
    BACK = 7,
    EXACTLY = 8,
    NOTHING = 9,
    STAR = 10,
    PLUS = 11,
    ANYDIGIT = 12,
    NOTDIGIT = 13,
    ANYLETTER = 14,
    NOTLETTER = 15,
    OPEN = 20,  // OPEN + n, n = 1..9
    CLOSE = 30, // CLOSE + n
};

// Flags of a parsed item.
constexpr int WORST = 0;
constexpr int HASWIDTH = 1; // never matches the empty string
constexpr int SIMPLE = 2;   // matches exactly one character
constexpr int SPSTART = 4;  // starts with a repeated item

constexpr std::size_t NodeSize = 3;
constexpr std::size_t None = static_cast<std::size_t>(-1);

constexpr std::uint8_t CyrSmallFirst = 0xE0, CyrSmallLast = 0xFF, CyrSmallYo = 0xB8;
constexpr std::uint8_t CyrCapFirst = 0xC0, CyrCapLast = 0xDF, CyrCapYo = 0xA8;
// Outside brackets these bytes stand for \d and \D.
constexpr std::uint8_t DigitByte = 0xF6, NotDigitByte = 0xD6;

bool IsMeta(std::uint8_t c)
{
    return c == '^' || c == '$' || c == '.' || c == '[' || c == '(' || c == ')' || c == '|' || c == '?' || c == '+' ||
           c == '*' || c == '\\' || c == DigitByte || c == NotDigitByte;
}
bool IsRepeat(std::uint8_t c) { return c == '*' || c == '+' || c == '?'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

std::uint8_t OpOf(const std::vector<std::uint8_t>& prog, std::size_t node) { return prog[node]; }
std::size_t Operand(std::size_t node) { return node + NodeSize; }

// The node that follows node in sequence, or None.
[[gnu::always_inline]] inline std::size_t NextNode(const std::vector<std::uint8_t>& prog, std::size_t node)
{
    std::size_t offset = (std::size_t{prog[node + 1]} << 8) | prog[node + 2];
    if (offset == 0)
        return None;
    if (prog[node] == BACK)
        return offset <= node ? node - offset : None;
    return node + offset < prog.size() ? node + offset : None;
}

} // namespace

// Raises through the engine's Error; an override that returns still ends the operation.
[[noreturn]] static void Fail(TSmallRegex& engine, const std::string& message)
{
    engine.Error(message);
    throw Exception(message);
}

// ---------------------------------------------------------------- compiler

class TSmallRegex::Compiler {
public:
    Compiler(TSmallRegex& owner, const std::string& text) : owner_(owner), text_(text) {}

    // Pass 1 measures the program, pass 2 emits it; then the hints are taken from it.
    void Run()
    {
        Parse();
        if (size_ >= MaxProgramSize)
            Fail(owner_, "regexp too big");
        prog_.assign(size_, 0);
        prog_[0] = Magic;
        emitting_ = true;
        Parse();
        owner_.program_ = std::move(prog_);
        FindHints();
    }

private:
    void Parse()
    {
        pos_ = 0;
        nextGroup_ = 1;
        code_ = 1;
        size_ = 1;
        Reg(false, topFlags_);
    }

    std::uint8_t Peek(std::size_t ahead = 0) const
    {
        return pos_ + ahead < text_.size() ? static_cast<std::uint8_t>(text_[pos_ + ahead]) : 0;
    }

    // ---- emitting

    std::size_t EmitNode(std::uint8_t op)
    {
        if (!emitting_) {
            size_ += NodeSize;
            return 0;
        }
        std::size_t at = code_;
        prog_[code_++] = op;
        prog_[code_++] = 0;
        prog_[code_++] = 0;
        return at;
    }

    void EmitByte(std::uint8_t b)
    {
        if (!emitting_) {
            ++size_;
            return;
        }
        prog_[code_++] = b;
    }

    // Puts a node with opcode op in front of the operand that starts at opnd.
    void InsertNode(std::uint8_t op, std::size_t opnd)
    {
        if (!emitting_) {
            size_ += NodeSize;
            return;
        }
        std::memmove(&prog_[opnd + NodeSize], &prog_[opnd], code_ - opnd);
        code_ += NodeSize;
        prog_[opnd] = op;
        prog_[opnd + 1] = 0;
        prog_[opnd + 2] = 0;
    }

    // Sets the next offset of the last node of the chain that starts at p to val.
    void Tail(std::size_t p, std::size_t val)
    {
        if (!emitting_)
            return;
        std::size_t scan = p;
        for (;;) {
            std::size_t next = NextNode(prog_, scan);
            if (next == None)
                break;
            scan = next;
        }
        std::size_t offset = prog_[scan] == BACK ? scan - val : val - scan;
        prog_[scan + 1] = static_cast<std::uint8_t>(offset >> 8);
        prog_[scan + 2] = static_cast<std::uint8_t>(offset & 0xFF);
    }

    // Tail on the operand of p, when p is a BRANCH.
    void OperandTail(std::size_t p, std::size_t val)
    {
        if (!emitting_ || p == None || prog_[p] != BRANCH)
            return;
        Tail(Operand(p), val);
    }

    // ---- grammar

    // expression: branch ('|' branch)*; a parenthesised one is wrapped in OPEN n ... CLOSE n.
    std::size_t Reg(bool paren, int& flags)
    {
        flags = HASWIDTH;
        std::size_t ret = None;
        int group = 0;
        if (paren) {
            if (nextGroup_ >= SubExpressionCount)
                Fail(owner_, "too many ()");
            group = nextGroup_++;
            ret = EmitNode(static_cast<std::uint8_t>(OPEN + group));
        }

        int branchFlags = 0;
        std::size_t br = Branch(branchFlags);
        if (ret != None)
            Tail(ret, br);
        else
            ret = br;
        if (!(branchFlags & HASWIDTH))
            flags &= ~HASWIDTH;
        flags |= branchFlags & SPSTART;
        while (Peek() == '|') {
            ++pos_;
            br = Branch(branchFlags);
            Tail(ret, br);
            if (!(branchFlags & HASWIDTH))
                flags &= ~HASWIDTH;
            flags |= branchFlags & SPSTART;
        }

        std::size_t ender = EmitNode(static_cast<std::uint8_t>(paren ? CLOSE + group : END));
        Tail(ret, ender);
        if (emitting_)
            for (std::size_t b = ret; b != None; b = NextNode(prog_, b))
                OperandTail(b, ender);

        if (paren) {
            if (Peek() != ')')
                Fail(owner_, "unmatched ()");
            ++pos_;
        } else if (pos_ < text_.size()) {
            if (Peek() == ')')
                Fail(owner_, "unmatched ()");
            Fail(owner_, "junk on end");
        }
        return ret;
    }

    // branch: piece*; an empty branch is a NOTHING node.
    std::size_t Branch(int& flags)
    {
        flags = WORST;
        std::size_t ret = EmitNode(BRANCH);
        std::size_t chain = None;
        while (pos_ < text_.size() && Peek() != '|' && Peek() != ')') {
            int pieceFlags = 0;
            std::size_t latest = Piece(pieceFlags);
            flags |= pieceFlags & HASWIDTH;
            if (chain == None)
                flags |= pieceFlags & SPSTART;
            else
                Tail(chain, latest);
            chain = latest;
        }
        if (chain == None)
            EmitNode(NOTHING);
        return ret;
    }

    // piece: atom with at most one of '*', '+', '?'.
    std::size_t Piece(int& flags)
    {
        int atomFlags = 0;
        std::size_t ret = Atom(atomFlags);
        std::uint8_t op = Peek();
        if (!IsRepeat(op)) {
            flags = atomFlags;
            return ret;
        }
        if (!(atomFlags & HASWIDTH) && op != '?')
            Fail(owner_, "*+ operand could be empty");
        flags = op != '+' ? (WORST | SPSTART) : (WORST | HASWIDTH);

        if (op == '*' && (atomFlags & SIMPLE)) {
            InsertNode(STAR, ret);
        } else if (op == '*') {
            // x* becomes (x&|), where & loops back to the branch.
            InsertNode(BRANCH, ret);
            OperandTail(ret, EmitNode(BACK));
            OperandTail(ret, ret);
            Tail(ret, EmitNode(BRANCH));
            Tail(ret, EmitNode(NOTHING));
        } else if (op == '+' && (atomFlags & SIMPLE)) {
            InsertNode(PLUS, ret);
        } else if (op == '+') {
            // x+ becomes x(&|), where & loops back to x.
            std::size_t next = EmitNode(BRANCH);
            Tail(ret, next);
            Tail(EmitNode(BACK), ret);
            Tail(next, EmitNode(BRANCH));
            Tail(ret, EmitNode(NOTHING));
        } else {
            // x? becomes (x|).
            InsertNode(BRANCH, ret);
            Tail(ret, EmitNode(BRANCH));
            std::size_t next = EmitNode(NOTHING);
            Tail(ret, next);
            OperandTail(ret, next);
        }
        ++pos_;
        if (IsRepeat(Peek()))
            Fail(owner_, "nested *?+");
        return ret;
    }

    // A single character as its own node: EXACTLY, or a set that never matches for NUL (the input ends there).
    std::size_t CharNode(std::uint8_t c)
    {
        std::size_t ret = EmitNode(c != 0 ? EXACTLY : ANYOF);
        if (c != 0)
            EmitByte(c);
        EmitByte(0);
        return ret;
    }

    // The two hexadecimal digits after "\x".
    std::uint8_t HexEscape()
    {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            if (pos_ >= text_.size())
                Fail(owner_, "No hex code after \\x");
            std::uint8_t c = Peek();
            int digit = HexDigitValue(static_cast<char>(c));
            if (digit < 0)
                Fail(owner_, std::string("Bad hex digit \"") + static_cast<char>(c) + "\"");
            value = value * 16 + digit;
            ++pos_;
        }
        return static_cast<std::uint8_t>(value);
    }

    // The character a one-character escape stands for (pos_ is after the backslash and at the letter).
    std::uint8_t CharEscape()
    {
        if (pos_ >= text_.size())
            Fail(owner_, "Trailing \\");
        std::uint8_t c = Peek();
        ++pos_;
        switch (c) {
        case 'n': return 10;
        case 'r': return 13;
        case 't': return 9;
        case 'e': return 27;
        case 'x': return HexEscape();
        default: return c;
        }
    }

    std::size_t Atom(int& flags)
    {
        flags = WORST;
        std::uint8_t c = Peek();
        ++pos_;
        switch (c) {
        case '^': return EmitNode(BOL);
        case '$': return EmitNode(EOL);
        case '.': flags |= HASWIDTH | SIMPLE; return EmitNode(ANY);
        case '[': flags |= HASWIDTH | SIMPLE; return Brackets();
        case '(': {
            int groupFlags = 0;
            std::size_t ret = Reg(true, groupFlags);
            flags |= groupFlags & (HASWIDTH | SPSTART);
            return ret;
        }
        case '|':
        case ')':
        case 0: Fail(owner_, "Internal urp");
        case '?':
        case '+':
        case '*': Fail(owner_, "?+* follows nothing");
        case DigitByte: flags |= HASWIDTH | SIMPLE; return EmitNode(ANYDIGIT);
        case NotDigitByte: flags |= HASWIDTH | SIMPLE; return EmitNode(NOTDIGIT);
        case '\\': {
            flags |= HASWIDTH | SIMPLE;
            switch (Peek()) {
            case 'd': ++pos_; return EmitNode(ANYDIGIT);
            case 'D': ++pos_; return EmitNode(NOTDIGIT);
            case 'w': ++pos_; return EmitNode(ANYLETTER);
            case 'W': ++pos_; return EmitNode(NOTLETTER);
            default: return CharNode(CharEscape());
            }
        }
        default: {
            // A run of ordinary characters; before a repeat operator its last character stands alone.
            --pos_;
            std::size_t len = 0;
            while (pos_ + len < text_.size() && !IsMeta(static_cast<std::uint8_t>(text_[pos_ + len])))
                ++len;
            if (len == 0)
                Fail(owner_, "Internal disaster");
            if (len > 1 && IsRepeat(Peek(len)))
                --len;
            flags |= HASWIDTH;
            if (len == 1)
                flags |= SIMPLE;
            std::size_t ret = EmitNode(EXACTLY);
            for (std::size_t i = 0; i < len; ++i)
                EmitByte(static_cast<std::uint8_t>(text_[pos_ + i]));
            EmitByte(0);
            pos_ += len;
            return ret;
        }
        }
    }

    // "[" has been read: a set of characters up to "]".
    std::size_t Brackets()
    {
        std::string members;
        auto add = [&members](std::uint8_t c) {
            if (c != 0 && members.find(static_cast<char>(c)) == std::string::npos)
                members += static_cast<char>(c);
        };
        auto addRange = [&add](int from, int to) {
            for (int c = from; c <= to; ++c)
                add(static_cast<std::uint8_t>(c));
        };
        auto addDigits = [&addRange] { addRange('0', '9'); };

        std::uint8_t op = ANYOF;
        if (Peek() == '^') {
            op = ANYBUT;
            ++pos_;
        }
        int prev = -1; // the last single character added, for a range
        if (Peek() == ']' || Peek() == '-') {
            prev = Peek();
            add(Peek());
            ++pos_;
        }
        while (pos_ < text_.size() && Peek() != ']') {
            std::uint8_t c = Peek();
            if (c == '-') {
                ++pos_;
                if (pos_ >= text_.size() || Peek() == ']' || prev < 0) {
                    add('-');
                    prev = '-';
                    continue;
                }
                std::uint8_t last = Peek();
                ++pos_;
                if (last == '\\')
                    last = CharEscape();
                const auto from = static_cast<std::uint8_t>(prev);
                if (from == CyrSmallFirst && last == CyrSmallLast) {
                    addRange(CyrSmallFirst, CyrSmallLast);
                    add(CyrSmallYo);
                } else if (from == CyrCapFirst && last == CyrCapLast) {
                    addRange(CyrCapFirst, CyrCapLast);
                    add(CyrCapYo);
                } else if (from == CyrSmallFirst && last == CyrCapLast) {
                    addRange(CyrSmallFirst, CyrSmallLast);
                    add(CyrSmallYo);
                    addRange(CyrCapFirst, CyrCapLast);
                    add(CyrCapYo);
                } else if (from > last) {
                    Fail(owner_, "Invalid [] range");
                } else {
                    addRange(from, last);
                }
                prev = -1;
            } else if (c == '\\') {
                ++pos_;
                if (pos_ >= text_.size())
                    Fail(owner_, "Trailing \\");
                std::uint8_t e = Peek();
                if (e == 'd') {
                    ++pos_;
                    addDigits();
                    prev = -1;
                } else if (e == 'w') {
                    ++pos_;
                    addRange('a', 'z');
                    addRange('A', 'Z');
                    add('_');
                    prev = -1;
                } else {
                    std::uint8_t ch = CharEscape();
                    add(ch);
                    prev = ch;
                }
            } else if (c == DigitByte) {
                ++pos_;
                addDigits();
                prev = -1;
            } else {
                ++pos_;
                add(c);
                prev = c;
            }
        }
        if (Peek() != ']' || pos_ >= text_.size())
            Fail(owner_, "Unmatched []");
        ++pos_;

        std::size_t ret = EmitNode(op);
        for (char m : members)
            EmitByte(static_cast<std::uint8_t>(m));
        EmitByte(0);
        return ret;
    }

    // The hints: with one top-level alternative, its first node gives the required first character or the
    // anchored flag, and with a required first character the nodes from there the sets of a match's first
    // few characters; when it starts with a repeated item, its longest EXACTLY becomes the string every match
    // contains (only nodes on the alternative's own chain count: those inside an optional or alternative part
    // are operands of a BRANCH and are not on it).
    void FindHints()
    {
        auto& prog = owner_.program_;
        owner_.regStart_ = 0;
        owner_.anchored_ = false;
        owner_.mustOffset_ = 0;
        owner_.mustLength_ = 0;
        owner_.leadCount_ = 0;
        std::size_t scan = 1;
        std::size_t next = NextNode(prog, scan);
        if (next == None || OpOf(prog, next) != END)
            return;
        scan = Operand(scan);
        if (OpOf(prog, scan) == EXACTLY) {
            owner_.regStart_ = prog[Operand(scan)];
            FindLeads(scan);
        } else if (OpOf(prog, scan) == BOL)
            owner_.anchored_ = true;
        if (!(topFlags_ & SPSTART))
            return;
        std::size_t best = 0, bestLen = 0;
        for (std::size_t s = scan; s != None; s = NextNode(prog, s)) {
            if (OpOf(prog, s) != EXACTLY)
                continue;
            std::size_t len = std::strlen(reinterpret_cast<const char*>(&prog[Operand(s)]));
            if (len >= bestLen) {
                best = Operand(s);
                bestLen = len;
            }
        }
        owner_.mustOffset_ = best;
        owner_.mustLength_ = bestLen;
    }

private:
    // The sets of the first characters of a match, from its first node on along the chain while the nodes
    // are single characters, strings or sets (group marks between them take no character).
    void FindLeads(std::size_t First)
    {
        const auto& prog = owner_.program_;
        int count = 0;
        const auto add = [&](auto&& Fill) {
            auto& set = owner_.lead_[static_cast<std::size_t>(count++)];
            set.fill(false);
            Fill(set);
            set[0] = false; // the input ends at a NUL
        };
        for (std::size_t node = First; node != None && count < kLeadSets; node = NextNode(prog, node)) {
            const std::uint8_t op = OpOf(prog, node);
            const auto* operand = &prog[Operand(node)];
            if ((op > OPEN && op < OPEN + 10) || (op > CLOSE && op < CLOSE + 10))
                continue;
            if (op == EXACTLY) {
                for (; *operand != 0 && count < kLeadSets; ++operand)
                    add([c = *operand](auto& set) { set[c] = true; });
            } else if (op == ANYOF || op == ANYBUT) {
                add([&](auto& set) {
                    for (const auto* m = operand; *m != 0; ++m)
                        set[*m] = true;
                    if (op == ANYBUT)
                        for (bool& may : set)
                            may = !may;
                });
            } else {
                break;
            }
        }
        owner_.leadCount_ = count;
    }

    TSmallRegex& owner_;
    const std::string& text_;
    std::vector<std::uint8_t> prog_;
    bool emitting_ = false;
    std::size_t pos_ = 0;
    int nextGroup_ = 1;
    std::size_t code_ = 1;
    std::size_t size_ = 1;
    int topFlags_ = 0; // flags of the whole expression
};

// ---------------------------------------------------------------- matcher

class TSmallRegex::Matcher {
public:
    // Backtracking is bounded: a budget of steps that grows with the program and the input, with a ceiling,
    // and the memory of the backtrack stack, which lives on the heap (the machine stack never grows with
    // the input). Past either the search answers no match.
    static constexpr long long MinSteps = 100000;
    static constexpr long long MaxSteps = 20000000;
    static constexpr std::size_t MaxStackBytes = std::size_t{32} << 20;

    // The input ends at Input + Length or at a NUL before it, whichever comes first; nothing past it is read
    // (a line read in place is followed by the text after it).
    Matcher(TSmallRegex& owner, const char* Input, std::size_t Length)
        : Matcher(owner, Input, Length,
                  std::clamp(static_cast<long long>(owner.program_.size()) * static_cast<long long>(Length + 1) * 16,
                             MinSteps, MaxSteps))
    {}
    Matcher(TSmallRegex& owner, const char* Input, std::size_t Length, long long Budget)
        : owner_(owner),
          prog_(owner.program_),
          input_(Input),
          end_(Input + Length),
          budget_(Budget),
          stack_(owner.frames_)
    {}

    bool Exhausted() const noexcept { return exhausted_; }
    long long Used() const noexcept { return used_; }
    // The input holds no NUL: its end is the only one.
    void NulFree() noexcept { nulFree_ = true; }
    // Bytes of the input the attempts have read (its length plus one once one looked at its end).
    std::size_t Reach() const noexcept { return static_cast<std::size_t>(far_ - input_); }

    // One attempt at offset at: from the program's start, or from node Scan with the input at Cur and
    // Used steps spent on the nodes before it.
    bool Try(std::size_t at, std::size_t Scan = 1, const char* Cur = nullptr, long long Used = 0)
    {
        owner_.match_.Clear();
        cur_ = Cur != nullptr ? Cur : input_ + at;
        used_ += Used;
        stack_.clear();
        if (!Run(Scan))
            return false;
        stack_.clear();
        owner_.match_.start[0] = static_cast<int>(at);
        owner_.match_.end[0] = static_cast<int>(cur_ - input_);
        return true;
    }

private:
    using Kind = FrameKind;

    bool Spend(long long steps)
    {
        used_ += steps;
        if (used_ > budget_)
            exhausted_ = true;
        return !exhausted_;
    }

    // Count steps of one each, as Spend(1) Count times would: the last is the one that passes the budget.
    bool SpendEach(long long Count)
    {
        if (Count > budget_ - used_) {
            used_ = budget_ + 1;
            exhausted_ = true;
        } else {
            used_ += Count;
        }
        return !exhausted_;
    }

    bool Push(const Frame& f)
    {
        if (stack_.size() >= MaxStackBytes / sizeof(Frame)) {
            exhausted_ = true;
            return false;
        }
        stack_.push_back(f);
        return true;
    }

    // Whether C (not NUL) is one of the bytes of Set, a set's operand: the first few compared one by one,
    // quicker than a library search for the few bytes most sets hold.
    static bool InSet(const char* Set, char C) noexcept
    {
        for (int i = 0; i < 8; ++i) {
            if (Set[i] == 0)
                return false;
            if (Set[i] == C)
                return true;
        }
        return std::strchr(Set + 8, C) != nullptr;
    }

    // Whether C (not NUL) is one that the one-character node a STAR or PLUS repeats takes.
    bool InRepeatSet(std::size_t node, std::uint8_t C) const noexcept
    {
        const char* opnd = reinterpret_cast<const char*>(&prog_[Operand(node)]);
        switch (prog_[node]) {
        case EXACTLY: return static_cast<std::uint8_t>(opnd[0]) == C;
        case ANYOF: return InSet(opnd, static_cast<char>(C));
        case ANYBUT: return !InSet(opnd, static_cast<char>(C));
        case ANYDIGIT: return IsDigit(C);
        case NOTDIGIT: return !IsDigit(C);
        case ANYLETTER: return IsLetter(C);
        case NOTLETTER: return !IsLetter(C);
        default: return true;
        }
    }

    // The byte at P, 0 at the input's end.
    char At(const char* P) const noexcept { return P < end_ ? *P : '\0'; }

    std::size_t Repeat(std::size_t node)
    {
        const char* scan = cur_;
        const char* opnd = reinterpret_cast<const char*>(&prog_[Operand(node)]);
        switch (prog_[node]) {
        case ANY: {
            const void* nul = nulFree_ ? nullptr : std::memchr(scan, 0, static_cast<std::size_t>(end_ - scan));
            scan = nul != nullptr ? static_cast<const char*>(nul) : end_;
            break;
        }
        case EXACTLY:
            while (At(scan) != 0 && *scan == *opnd)
                ++scan;
            break;
        case ANYOF:
            while (At(scan) != 0 && InSet(opnd, *scan))
                ++scan;
            break;
        case ANYBUT:
            if (opnd[0] != 0 && opnd[1] == 0) { // all but one byte, as [^>]: to that byte, a NUL or the end
                const auto rest = static_cast<std::size_t>(end_ - scan);
                const void* stop = std::memchr(scan, opnd[0], rest);
                const void* nul =
                    nulFree_ ? nullptr
                             : std::memchr(scan, 0, stop != nullptr ? static_cast<const char*>(stop) - scan : rest);
                scan = nul != nullptr    ? static_cast<const char*>(nul)
                       : stop != nullptr ? static_cast<const char*>(stop)
                                         : end_;
                break;
            }
            while (At(scan) != 0 && !InSet(opnd, *scan))
                ++scan;
            break;
        case ANYDIGIT:
            while (At(scan) != 0 && IsDigit(static_cast<std::uint8_t>(*scan)))
                ++scan;
            break;
        case NOTDIGIT:
            while (At(scan) != 0 && !IsDigit(static_cast<std::uint8_t>(*scan)))
                ++scan;
            break;
        case ANYLETTER:
            while (At(scan) != 0 && IsLetter(static_cast<std::uint8_t>(*scan)))
                ++scan;
            break;
        case NOTLETTER:
            while (At(scan) != 0 && !IsLetter(static_cast<std::uint8_t>(*scan)))
                ++scan;
            break;
        default: Fail(owner_, "Internal foulup");
        }
        std::size_t count = static_cast<std::size_t>(scan - cur_);
        far_ = std::max(far_, scan + 1);
        Spend(static_cast<long long>(count / 8));
        cur_ = scan;
        return count;
    }

    // From f.count down, the first count the rest may follow (at least f.min, and followed by f.nextChar
    // when that is set); false when none is left. Each count given back costs a step.
    bool RepeatCandidate(Frame& f)
    {
        for (;;) {
            if (f.count < f.min)
                return false;
            if (f.nextChar == 0 || static_cast<std::uint8_t>(At(f.pos + f.count)) == f.nextChar)
                return true;
            if (f.count == 0)
                return false;
            --f.count;
            if (!Spend(1))
                return false;
        }
    }

    // Takes the newest backtrack entry that offers another way on: sets scan and cur_ to it. Group
    // bounds set on the abandoned path are put back on the way. False when none is left.
    bool Backtrack(std::size_t& scan)
    {
        while (!stack_.empty() && !exhausted_) {
            Frame& f = stack_.back();
            switch (f.kind) {
            case Kind::Capture:
                ((f.group & 0x80) ? owner_.match_.end : owner_.match_.start)[f.group & 0x7F] = f.oldValue;
                stack_.pop_back();
                break;
            case Kind::Alternative: {
                const std::size_t branch = f.node;
                cur_ = f.pos;
                const std::size_t after = NextNode(prog_, branch);
                if (after != None && prog_[after] == BRANCH)
                    f.node = after; // the entry stays for the alternative after this one
                else
                    stack_.pop_back();
                scan = Operand(branch);
                return true;
            }
            case Kind::Possessive:
                SpendEach(static_cast<long long>(f.count));
                stack_.pop_back();
                break;
            case Kind::Repeat: {
                if (f.count == 0 || !Spend(1)) {
                    stack_.pop_back();
                    break;
                }
                --f.count;
                if (!RepeatCandidate(f)) {
                    stack_.pop_back();
                    break;
                }
                cur_ = f.pos + f.count;
                scan = f.node;
                return true;
            }
            }
        }
        return false;
    }

    // Whether the program matches at cur_; on success cur_ is where the match ends.
    bool Run(std::size_t scan)
    {
        for (;;) {
            if (!MatchStep(scan) && !Backtrack(scan))
                return false;
            if (scan == None)
                return true; // END reached
        }
    }

    // Follows the program from scan until it fails (false) or reaches END (true, scan None).
    bool MatchStep(std::size_t& scan)
    {
        while (scan != None) {
            if (!Spend(1))
                return false;
            std::size_t next = NextNode(prog_, scan);
            const std::uint8_t op = prog_[scan];
            const auto c = static_cast<std::uint8_t>(At(cur_));
            far_ = std::max(far_, cur_ + 1);
            switch (op) {
            case BOL:
                if (cur_ != input_)
                    return false;
                break;
            case EOL:
                if (c != 0)
                    return false;
                break;
            case ANY:
                if (c == 0)
                    return false;
                ++cur_;
                break;
            case EXACTLY: {
                const char* opnd = reinterpret_cast<const char*>(&prog_[Operand(scan)]);
                if (static_cast<std::uint8_t>(*opnd) != c)
                    return false;
                const std::size_t len = opnd[1] == 0 ? 1 : std::strlen(opnd);
                far_ = std::max(far_, cur_ + len);
                if (len > static_cast<std::size_t>(end_ - cur_) || (len > 1 && std::memcmp(opnd, cur_, len) != 0))
                    return false;
                cur_ += len;
                break;
            }
            case ANYOF:
                if (c == 0 || !InSet(reinterpret_cast<const char*>(&prog_[Operand(scan)]), static_cast<char>(c)))
                    return false;
                ++cur_;
                break;
            case ANYBUT:
                if (c == 0 || InSet(reinterpret_cast<const char*>(&prog_[Operand(scan)]), static_cast<char>(c)))
                    return false;
                ++cur_;
                break;
            case ANYDIGIT:
                if (!IsDigit(c))
                    return false;
                ++cur_;
                break;
            case NOTDIGIT:
                if (c == 0 || IsDigit(c))
                    return false;
                ++cur_;
                break;
            case ANYLETTER:
                if (!IsLetter(c))
                    return false;
                ++cur_;
                break;
            case NOTLETTER:
                if (c == 0 || IsLetter(c))
                    return false;
                ++cur_;
                break;
            case NOTHING:
            case BACK: break;
            case BRANCH:
                if (next != None && prog_[next] == BRANCH && !Push(Frame{Kind::Alternative, 0, 0, 0, 0, next, cur_, 0}))
                    return false;
                next = Operand(scan);
                break;
            case STAR:
            case PLUS: {
                Frame f{Kind::Repeat, 0, 0, 0, 0, next, cur_, 0};
                f.nextChar = next != None && prog_[next] == EXACTLY ? prog_[Operand(next)] : std::uint8_t{0};
                f.min = op == STAR ? 0 : 1;
                f.count = Repeat(Operand(scan));
                if (exhausted_)
                    return false;
                if (f.nextChar != 0 && !InRepeatSet(Operand(scan), f.nextChar)) {
                    // Possessive: no shorter count is followed by the character, so the whole run is the
                    // only candidate; a failed one costs what giving the counts back one by one costs.
                    if (f.count < f.min || static_cast<std::uint8_t>(At(f.pos + f.count)) != f.nextChar) {
                        SpendEach(static_cast<long long>(f.count));
                        return false;
                    }
                    const char* opnd = reinterpret_cast<const char*>(&prog_[Operand(next)]);
                    const std::size_t after = NextNode(prog_, next);
                    if (opnd[1] == 0 && after != None && prog_[after] == END) {
                        // The rest cannot fail, so nothing comes back here: only the depth is checked.
                        if (stack_.size() >= MaxStackBytes / sizeof(Frame)) {
                            exhausted_ = true;
                            return false;
                        }
                    } else {
                        f.kind = Kind::Possessive;
                        if (!Push(f))
                            return false;
                    }
                    break;
                }
                if (!RepeatCandidate(f) || !Push(f))
                    return false;
                cur_ = f.pos + f.count;
                break;
            }
            case END: scan = None; return true;
            default:
                if (op > OPEN && op < OPEN + SubExpressionCount) {
                    const int n = op - OPEN;
                    if (!Push(Frame{Kind::Capture, 0, 0, static_cast<std::uint8_t>(n), owner_.match_.start[n], 0,
                                    nullptr, 0}))
                        return false;
                    owner_.match_.start[n] = static_cast<int>(cur_ - input_);
                    break;
                }
                if (op > CLOSE && op < CLOSE + SubExpressionCount) {
                    const int n = op - CLOSE;
                    if (!Push(Frame{Kind::Capture, 0, 0, static_cast<std::uint8_t>(n | 0x80), owner_.match_.end[n], 0,
                                    nullptr, 0}))
                        return false;
                    owner_.match_.end[n] = static_cast<int>(cur_ - input_);
                    break;
                }
                Fail(owner_, "MatchPrim: Memory corruption");
            }
            scan = next;
        }
        Fail(owner_, "MatchPrim: Corrupted pointers");
    }

    TSmallRegex& owner_;
    const std::vector<std::uint8_t>& prog_;
    const char* input_;
    const char* end_;
    const char* cur_ = nullptr;
    const char* far_ = input_;
    long long budget_;
    long long used_ = 0;
    bool exhausted_ = false;
    bool nulFree_ = false;
    std::vector<Frame>& stack_; // the owner's, so that its storage is kept from search to search
};

// ---------------------------------------------------------------- the engine

TSmallRegex::TSmallRegex() = default;
TSmallRegex::~TSmallRegex() = default;

void TSmallRegex::Error(const std::string& Message) { throw Exception(Message); }

void TSmallRegex::SetExpression(std::string_view Text)
{
    Text = Text.substr(0, std::min(Text.size(), Text.find('\0')));
    if (hasExpression_ && Text == expression_)
        return;
    expression_.clear();
    hasExpression_ = false;
    if (Text.empty())
        return;
    expression_ = Text;
    hasExpression_ = true;
    Compile();
}

void TSmallRegex::Compile()
{
    if (!hasExpression_)
        Error("NULL argument");
    // A failed compilation leaves no program: a later Exec must not match an older expression.
    program_.clear();
    regStart_ = 0;
    anchored_ = false;
    mustOffset_ = mustLength_ = 0;
    leadCount_ = 0;
    straight_.clear();
    straightKnown_ = false;
    bytesOnly_ = false;
    byteWords_ = false;
    Compiler(*this, expression_).Run();
}

void TSmallRegex::Plan()
{
    PlanStraight();
    PlanBytes();
    PlanTail();
    bytesOnly_ = byteCount_ != 0 && (straightEnds_ || tail_.known);
    PlanWords();
}

void TSmallRegex::PlanWords()
{
    byteWords_ = false;
    if (!bytesOnly_ || std::endian::native != std::endian::little)
        return;
    // Bytes past the last take any byte.
    std::uint8_t fold[16], want[16];
    std::memset(fold, 0xFF, sizeof fold);
    std::memset(want, 0xFF, sizeof want);
    for (std::size_t k = 0; k < byteCount_; ++k) {
        int count = 0;
        std::uint8_t first = 0, second = 0;
        for (int c = 1; c < 256; ++c)
            if ((byteMask_[static_cast<std::size_t>(c)] >> k & 1) != 0)
                (count++ == 0 ? first : second) = static_cast<std::uint8_t>(c);
        if (count == 1) {
            fold[k] = 0;
            want[k] = first;
        } else if (count == 2 && std::has_single_bit(static_cast<unsigned>(first ^ second))) {
            fold[k] = static_cast<std::uint8_t>(first ^ second);
            want[k] = static_cast<std::uint8_t>(first | second);
        } else {
            return;
        }
    }
    const auto word = [](const std::uint8_t* Bytes) {
        std::uint64_t w;
        std::memcpy(&w, Bytes, 8);
        return w;
    };
    foldLow_ = word(fold);
    wantLow_ = word(want);
    const std::size_t high = byteCount_ > 8 ? byteCount_ - 8 : 0;
    foldHigh_ = word(fold + high);
    wantHigh_ = word(want + high);
    highAt_ = high;
    wordReach_ = std::max<std::size_t>(byteCount_, 8);
    straightSteps_ = static_cast<long long>(straight_.size());
    byteWords_ = true;
}

void TSmallRegex::PlanStraight()
{
    straightKnown_ = true;
    straight_.clear();
    straightNext_ = 1;
    straightEnds_ = false;
    // The one alternative of the whole expression, then the nodes that each take one character (or an
    // EXACTLY string) and never backtrack.
    if (program_.size() < 1 + NodeSize || program_[1] != BRANCH)
        return;
    const std::size_t after = NextNode(program_, 1);
    if (after != None && program_[after] == BRANCH)
        return;
    straight_.push_back(Straight{}); // the BRANCH: a step that reads nothing
    std::size_t scan = Operand(1);
    while (scan != None && straight_.size() < 16) {
        const std::uint8_t op = program_[scan];
        Straight s;
        const char* opnd = reinterpret_cast<const char*>(&program_[Operand(scan)]);
        switch (op) {
        case EXACTLY:
            s.exact = Operand(scan);
            s.length = std::strlen(opnd);
            break;
        case ANYOF:
        case ANYBUT:
            for (int c = 1; c < 256; ++c)
                s.set[static_cast<std::size_t>(c)] = (std::strchr(opnd, c) != nullptr) == (op == ANYOF);
            break;
        case ANY: s.set.fill(true); break;
        case ANYDIGIT:
        case NOTDIGIT:
        case ANYLETTER:
        case NOTLETTER:
            for (int c = 1; c < 256; ++c) {
                const auto b = static_cast<std::uint8_t>(c);
                s.set[b] = op == ANYDIGIT    ? IsDigit(b)
                           : op == NOTDIGIT  ? !IsDigit(b)
                           : op == ANYLETTER ? IsLetter(b)
                                             : !IsLetter(b);
            }
            break;
        default:
            straightNext_ = scan;
            straightEnds_ = op == END;
            return;
        }
        s.set[0] = false; // the input's end
        straight_.push_back(s);
        scan = NextNode(program_, scan);
    }
    straightNext_ = scan == None ? 1 : scan;
    if (scan == None)
        straight_.clear(); // a chain that ends without END is not one to shortcut
    straightEnds_ = !straight_.empty() && program_[straightNext_] == END;
}

void TSmallRegex::PlanTail()
{
    // After the straight nodes: STAR or PLUS of a one-character node, EXACTLY of a character outside its
    // set, END.
    tail_ = PossessiveTail{};
    if (straight_.empty() || straightNext_ == 1)
        return;
    const std::size_t repeat = straightNext_;
    const std::uint8_t op = program_[repeat];
    const std::size_t exact = NextNode(program_, repeat);
    if ((op != STAR && op != PLUS) || exact == None || program_[exact] != EXACTLY || program_[Operand(exact) + 1] != 0)
        return;
    const std::size_t end = NextNode(program_, exact);
    if (end == None || program_[end] != END)
        return;
    const std::size_t node = Operand(repeat);
    const char* opnd = reinterpret_cast<const char*>(&program_[Operand(node)]);
    PossessiveTail t;
    for (int c = 1; c < 256; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        switch (program_[node]) {
        case EXACTLY: t.set[b] = static_cast<std::uint8_t>(opnd[0]) == b; break;
        case ANYOF: t.set[b] = std::strchr(opnd, c) != nullptr; break;
        case ANYBUT: t.set[b] = std::strchr(opnd, c) == nullptr; break;
        case ANYDIGIT: t.set[b] = IsDigit(b); break;
        case NOTDIGIT: t.set[b] = !IsDigit(b); break;
        case ANYLETTER: t.set[b] = IsLetter(b); break;
        case NOTLETTER: t.set[b] = !IsLetter(b); break;
        default: t.set[b] = true; break;
        }
    }
    t.next = program_[Operand(exact)];
    if (t.set[t.next])
        return; // the run may give back a count the character follows
    t.min = op == STAR ? 0 : 1;
    if (program_[node] == ANYBUT && opnd[0] != 0 && opnd[1] == 0)
        t.allBut = static_cast<std::uint8_t>(opnd[0]);
    t.known = true;
    tail_ = t;
}

void TSmallRegex::PlanBytes()
{
    // The straight nodes byte by byte, when they take at most sixteen.
    byteMask_.fill(0);
    byteCount_ = 0;
    std::size_t bytes = 0;
    for (std::size_t k = 1; k < straight_.size(); ++k)
        bytes += std::max<std::size_t>(straight_[k].length, 1);
    if (straight_.size() < 2 || bytes > byteSteps_.size())
        return;
    for (std::size_t k = 1; k < straight_.size(); ++k) {
        const Straight& n = straight_[k];
        const auto steps = static_cast<std::uint8_t>(k + 1); // the BRANCH and the nodes up to this one
        if (n.length == 0) {
            for (int c = 1; c < 256; ++c)
                if (n.set[static_cast<std::size_t>(c)])
                    byteMask_[static_cast<std::size_t>(c)] |= static_cast<std::uint16_t>(1u << byteCount_);
            byteSteps_[byteCount_++] = steps;
            continue;
        }
        for (std::size_t i = 0; i < n.length; ++i) {
            byteMask_[program_[n.exact + i]] |= static_cast<std::uint16_t>(1u << byteCount_);
            byteSteps_[byteCount_++] = steps;
        }
    }
}

std::string_view TSmallRegex::MustContain() const noexcept
{
    if (mustLength_ == 0)
        return {};
    return {reinterpret_cast<const char*>(program_.data() + mustOffset_), mustLength_};
}

bool TSmallRegex::Exec(std::string_view Input)
{
    input_.assign(Input.substr(0, std::min(Input.size(), Input.find('\0'))));
    return Search(input_.c_str(), input_.size());
}

bool TSmallRegex::ExecInPlace(std::string_view Input)
{
    input_.clear();
    return Search(Input.data(), Input.size());
}

bool TSmallRegex::Search(const char* Input, std::size_t Length)
{
    hasInput_ = false;
    exhausted_ = false;
    steps_ = 0;
    match_.Clear();
    if (program_.empty())
        Error("Not assigned expression property");
    if (program_[0] != Magic)
        Error("Exec: Corrupted program");

    const std::string_view input(Input, Length);
    hasInput_ = true;
    reach_ = Length + 1;
    std::size_t read = 0; // bytes the search itself read, besides the attempts
    if (mustLength_ > 0) {
        const std::size_t must = input.find(MustContain());
        if (must == std::string_view::npos)
            return false;
        read = must + mustLength_;
    }

    Matcher matcher(*this, Input, Length);
    bool found = false;
    if (anchored_) {
        found = matcher.Try(0);
    } else if (regStart_ != 0) {
        std::size_t at = input.find(static_cast<char>(regStart_));
        for (; at != std::string_view::npos && !found; at = input.find(static_cast<char>(regStart_), at + 1)) {
            read = std::max(read, std::min(at + static_cast<std::size_t>(std::max(leadCount_, 1)), Length + 1));
            if (!LeadsFollow(Input, Length, at))
                continue;
            found = matcher.Try(at);
            if (matcher.Exhausted())
                break;
        }
        if (!found && !matcher.Exhausted())
            read = Length + 1;
    } else {
        const std::size_t last = input.empty() ? 0 : input.size() - 1;
        for (std::size_t at = 0; at <= last && !found; ++at) {
            found = matcher.Try(at);
            if (matcher.Exhausted())
                break;
        }
    }
    exhausted_ = matcher.Exhausted();
    steps_ = matcher.Used();
    // A search that found nothing looked at every place a match could start, but an anchored one only at
    // the first.
    reach_ = (found || anchored_) && !exhausted_ ? std::max(read, matcher.Reach()) : Length + 1;
    if (!found) {
        match_.Clear();
    }
    return found;
}

void TSmallRegex::BeginAttempt()
{
    if (program_.empty())
        Error("Not assigned expression property");
    if (program_[0] != Magic)
        Error("Exec: Corrupted program");
    hasInput_ = true;
    exhausted_ = false;
    match_.Clear(); // what a failed attempt reports; a match below sets its own bounds
}

int TSmallRegex::MatchAt(std::string_view Input, std::size_t At, long long& Steps, long long Budget)
{
    BeginAttempt();
    // The places a search tries: the first alone when anchored, else each before the end (the start of an
    // empty input too).
    if (!MayMatchAt(Input, At))
        return -1;
    return Attempt(Input, At, Steps, Budget);
}

int TSmallRegex::MatchAtPlace(std::string_view Input, std::size_t At, long long& Steps, long long Budget)
{
    BeginAttempt();
    return Attempt(Input, At, Steps, Budget);
}

int TSmallRegex::Attempt(std::string_view Input, std::size_t At, long long& Steps, long long Budget)
{
    if (!straightKnown_)
        Plan();
    if (!straight_.empty() && Budget - Steps >= static_cast<long long>(straight_.size())) {
        // The straight nodes checked here, each a step as the matcher counts it; the matcher goes on
        // after them. A failed one ends the attempt as the matcher's would (nothing to backtrack to).
        const char* cur = Input.data() + At;
        const char* const end = Input.data() + Input.size();
        long long used = 1; // the BRANCH
        if (byteCount_ != 0 && static_cast<std::size_t>(end - cur) >= byteCount_) {
            // Byte by byte: the first that fails costs the steps of the nodes up to its own.
            for (std::size_t k = 0; k < byteCount_; ++k)
                if ((byteMask_[static_cast<std::uint8_t>(cur[k])] >> k & 1) == 0) {
                    Steps += byteSteps_[k];
                    return -1;
                }
            cur += byteCount_;
            used = static_cast<long long>(straight_.size());
        }
        for (std::size_t k = cur == Input.data() + At ? 1 : straight_.size(); k < straight_.size(); ++k) {
            const Straight& s = straight_[k];
            ++used;
            const auto c = cur < end ? static_cast<std::uint8_t>(*cur) : std::uint8_t{0};
            if (s.length > 0) {
                const char* opnd = reinterpret_cast<const char*>(&program_[s.exact]);
                if (static_cast<std::uint8_t>(*opnd) != c || s.length > static_cast<std::size_t>(end - cur) ||
                    (s.length > 1 && std::memcmp(opnd, cur, s.length) != 0)) {
                    Steps += used;
                    return -1;
                }
                cur += s.length;
            } else {
                if (!s.set[c]) {
                    Steps += used;
                    return -1;
                }
                ++cur;
            }
        }
        if (tail_.known)
            return RunTail(Input, At, cur, used, Steps, Budget);
        if (straightEnds_) {
            // END right after them: one step more, as the matcher takes it.
            const long long budget = Budget - Steps;
            ++used;
            Steps += used;
            if (used > budget) {
                exhausted_ = true;
                return -1;
            }
            match_.start[0] = static_cast<int>(At);
            match_.end[0] = static_cast<int>(cur - Input.data());
            return match_.end[0] - match_.start[0];
        }
        Matcher matcher(*this, Input.data(), Input.size(), Budget - Steps);
        matcher.NulFree();
        return Finish(matcher, matcher.Try(At, straightNext_, cur, used), Steps);
    }
    Matcher matcher(*this, Input.data(), Input.size(), Budget - Steps);
    matcher.NulFree();
    return Finish(matcher, matcher.Try(At), Steps);
}

int TSmallRegex::Finish(const Matcher& M, bool Found, long long& Steps)
{
    Steps += M.Used();
    exhausted_ = M.Exhausted();
    if (!Found || exhausted_) {
        match_.Clear();
        return -1;
    }
    return match_.end[0] - match_.start[0];
}

namespace {

// The first Byte in [From, End), or End. Most runs are short: their first blocks are compared here, the
// rest left to memchr.
const char* FindByte(const char* From, const char* End, char Byte) noexcept
{
    const char* p = From;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(Byte);
    for (int block = 0; block < 4 && End - p >= 16; ++block, p += 16) {
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), want)));
        if (hits != 0)
            return p + std::countr_zero(hits);
    }
    if (End - p < 16) {
        while (p < End && *p != Byte)
            ++p;
        return p;
    }
#endif
    const void* hit = std::memchr(p, static_cast<unsigned char>(Byte), static_cast<std::size_t>(End - p));
    return hit != nullptr ? static_cast<const char*>(hit) : End;
}

} // namespace

int TSmallRegex::RunTail(std::string_view Input, std::size_t At, const char* Cur, long long Used, long long& Steps,
                         long long Budget, bool Report)
{
    // The steps the matcher would take: the STAR or PLUS, one per eight bytes of its run, then the
    // character and END, or one for each count given back when the character does not follow.
    const long long budget = Budget - Steps;
    long long used = Used + 1;
    const char* const end = Input.data() + Input.size();
    const char* run = Cur;
    if (used <= budget) {
        if (tail_.allBut >= 0) {
            run = FindByte(Cur, end, static_cast<char>(tail_.allBut));
        } else {
            while (run < end && tail_.set[static_cast<std::uint8_t>(*run)])
                ++run;
        }
        const auto count = static_cast<long long>(run - Cur);
        used += count / 8;
        if (used <= budget) {
            if (count < tail_.min || run == end || static_cast<std::uint8_t>(*run) != tail_.next) {
                used = count > budget - used ? budget + 1 : used + count;
                Steps += used;
                exhausted_ = used > budget;
                return -1;
            }
            if (++used <= budget) // the character
                ++used;           // END
        }
    }
    Steps += used;
    if (used > budget) {
        exhausted_ = true;
        return -1;
    }
    const auto length = static_cast<int>(run + 1 - Input.data() - At);
    if (Report) {
        match_.start[0] = static_cast<int>(At);
        match_.end[0] = match_.start[0] + length;
    }
    return length;
}

int TSmallRegex::MatchLengthOutOfLine(std::string_view Input, std::size_t At, long long& Steps, long long Budget)
{
    if (!straightKnown_)
        Plan();
    // What Attempt does on this path: the bytes, then END or the run (RunTail), each step counted alike.
    if (!bytesOnly_ || Input.size() - At < byteCount_ || Budget - Steps < static_cast<long long>(straight_.size()) ||
        program_[0] != Magic)
        return MatchAtPlace(Input, At, Steps, Budget);
    exhausted_ = false;
    const char* const cur = Input.data() + At;
    // Eight bytes at a time where eight can be read; the first that fails is found byte by byte.
    bool match = false;
    if (byteWords_ && Input.size() - At >= 8) {
        std::uint64_t low, high;
        std::memcpy(&low, cur, 8);
        std::memcpy(&high, cur + (byteCount_ > 8 ? byteCount_ - 8 : 0), 8);
        match = (low | foldLow_) == wantLow_ && (high | foldHigh_) == wantHigh_;
    }
    for (std::size_t k = 0; k < byteCount_ && !match; ++k)
        if ((byteMask_[static_cast<std::uint8_t>(cur[k])] >> k & 1) == 0) {
            Steps += byteSteps_[k];
            return -1;
        }
    if (tail_.known)
        return RunTail(Input, At, cur + byteCount_, static_cast<long long>(straight_.size()), Steps, Budget, false);
    const long long used = static_cast<long long>(straight_.size()) + 1; // and END
    const long long budget = Budget - Steps;
    Steps += used;
    if (used > budget) {
        exhausted_ = true;
        return -1;
    }
    return static_cast<int>(byteCount_);
}

long long TSmallRegex::LengthFreeSteps() noexcept { return Matcher::MinSteps; }

int TSmallRegex::SubExprMatchCount() const noexcept { return match_.LeadingCount(); }

int TSmallRegex::MatchPos(int i) const noexcept { return hasInput_ ? match_.Pos(i) : -1; }

int TSmallRegex::MatchLen(int i) const noexcept { return hasInput_ ? match_.Len(i) : -1; }
