// The extended regular-expression engine's compiler: a one-pass parser that emits the node program
// (literal runs, classes as bit sets, groups, alternatives, repeats and counters, modifier switches);
// the hints the search and the matcher use are added by Regex2Hints.
#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "editor/regex/Regex2.h"
#include "editor/regex/Regex2Program.h"
#include "platform/core/PasString.h"

namespace regex2 {

// Flags of a parsed item.
constexpr int kHasWidth = 1; // never matches the empty string
constexpr int kSimple = 2;   // matches exactly one character
constexpr int kSpStart = 4;  // starts with an optional or repeated item

// Parses the expression and emits the node program in one pass (offsets are relative, so inserting a
// node in front of an operand just made keeps every link valid).
class Compiler {
public:
    // Parsing walks the expression's NUL-terminated buffer and treats '\0' as the end of the text.
    // The two character strings are kept by reference and must outlive the compiler, which
    // CompileProgram guarantees by keeping it local to the call.
    Compiler(const std::string& expression, int modifiers, const std::string& spaceChars, const std::string& wordChars,
             const unsigned char* invert)
        : start_(expression.c_str()),
          p_(start_),
          mods_(modifiers),
          spaceChars_(spaceChars),
          wordChars_(wordChars),
          invert_(invert)
    {}

    // The program opens with the kMagic byte, and Reg(false) then parses the whole expression up
    // to opEnd. groups is npar_, which counts group 0 (the whole match) as well, so "(a)(b)" gives
    // 3. The hints are computed last, over the finished code.
    std::unique_ptr<Program> Run()
    {
        code_.push_back(kMagic);
        int flags = 0;
        Reg(false, flags);
        auto prog = std::make_unique<Program>();
        prog->code = std::move(code_);
        prog->groups = npar_;
        AddHints(*prog, invert_);
        return prog;
    }

private:
    // The offset reported is how far p_ had got into the expression; TRegex2::Compile turns it
    // into " (pos N)".
    [[noreturn]] void Fail(int code) const { throw CompileFailure{code, static_cast<int>(p_ - start_)}; }

    // A node is an opcode byte followed by a 4-byte link that starts at zero and is set later by
    // Tail. The return value is the node's index in code_.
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
        // Zero bytes are inserted at the operand's index, so that index now names the new node.
        // Because links are relative, the moved operand stays valid. For BRACES, extra is 8: the
        // min and max slots.
        code_.insert(code_.begin() + at, static_cast<std::size_t>(kHeader + extra), 0);
        code_[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(op);
    }
    int Next(int n) const { return NextOf(code_.data(), n); }
    // Links the last node of p's chain to val.
    void Tail(int p, int val)
    {
        // Tail follows links while Next gives a non-negative index, so the new link goes on the
        // chain's last node.
        int scan = p;
        for (int t; (t = Next(scan)) >= 0;)
            scan = t;
        // A BACK link is stored as a backward distance; every other link is stored as a forward
        // one. For example, a node at 10 linking to 30 stores 20, while a BACK at 50 linking to 20
        // stores 30.
        const int off = code_[static_cast<std::size_t>(scan)] == opBack ? scan - val : val - scan;
        WriteInt(code_.data() + scan + 1, off);
    }
    // Tail on the operand of a BRANCH; nothing for other nodes.
    void OpTail(int p, int val)
    {
        // A BRANCH's operand starts right after its header, so this links the end of that
        // alternative's item chain.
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
        // Extra digits are still counted, so Piece can reject the counter on its digit count. For
        // example, 19 digits keep the value of the first 18 and give Digits = 19.
        for (; *q >= '0' && *q <= '9'; ++q, ++Digits)
            if (Digits < 18)
                Value = Value * 10 + (*q - '0');
        return q;
    }
    // Only the forms "{n}", "{n,}" and "{n,m}" are accepted; "{,m}" and "{x" are not, and a caller
    // then treats the '{' as literal. "{n,}" sets max to kUnlimited. Scanning only reads ahead and
    // does not move p_.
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
            // npar_ starts at 1, so at most 14 groups are accepted and the fifteenth '(' fails
            // with 102.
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
        // Each further alternative's BRANCH is linked after the last BRANCH on the chain. A branch
        // without width clears kHasWidth for the whole group.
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
        // Every alternative's operand is linked to the ender, so any branch that matches continues
        // after the group. When ret is an OPEN node, OpTail skips it.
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

    // Every branch starts with a BRANCH node, and an empty alternative gets a NOTHING operand. Any
    // piece with width gives the branch width, but only the first piece can make it kSpStart.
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
        // Counters apply only to one-character items, which fail with 126 otherwise. More than 8
        // digits or a value from 2147483647 up fails with 122, and "{3,2}" fails with 124. The
        // operand then gets a BRACES node holding min and max.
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
            // '*' and '+' need an operand with width, so "(a*)*" fails with 106 because the
            // group's only branch can match empty text. '?' accepts such an operand.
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
                // The item's end is linked to the NOTHING node, so both alternatives rejoin there.
                OpTail(ret, next);
            }
            ++p_;
        }
        // A second repeat right after the first, such as "a**" or "a{2}?", fails with 107.
        if (RepeatFollows(p_))
            Fail(107);
        return ret;
    }

    // strchr also finds the string's terminator, so '\0' is excluded explicitly. '}' and ']' are
    // not in the list and are therefore literal outside a class.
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
    // Under the i modifier, each member's other case from the table is added. Folding reads a
    // copy, so characters added here are not folded again; for example, {a} becomes {a, A}.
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
        // Classes of one to three members get the short node, padded by repeating the last member,
        // so {x, y} is stored as x, y, y.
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
        // Larger (or empty) sets are flipped here when complemented and stored as a 32-byte
        // bitmap. Character c is bit c & 7 of byte c >> 3, so 65 is bit 1 of byte 8.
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

    // '^', '$' and "(?...)" produce nodes without width. Without the s modifier, '.' becomes the
    // complement of the line feed. '{' at an atom's start is literal unless it forms a counter,
    // and "\\" at the very end fails with 116.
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
        // Branch stops before these characters, so reaching them here fails with 114.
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
            // \s and \w use the sets as they stand at this compilation, folded under i; \S and \W
            // are their complements.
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
        // If a repeat follows, the last character is given back, so "abc*" emits "ab" and the next
        // Piece reads "c*". lastStart points at a backslash when the last character was escaped,
        // so that escape is read again.
        if (run.size() > 1 && RepeatFollows(p_)) {
            p_ = lastStart;
            run.pop_back();
        }
        flags = kHasWidth | (run.size() == 1 ? kSimple : 0);
        // The i modifier applies to the whole run, and the stored length allows NUL characters
        // from \x00.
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
        // A ']' right after "[" or "[^" is a member, not the end.
        if (*p_ == ']') {
            set.set(']');
            ++p_;
        }
        while (*p_ != '\0' && *p_ != ']') {
            bool isClass = false;
            const unsigned char c1 = ClassItem(set, isClass);
            if (isClass)
                continue;
            // A '-' just before ']' is literal, so "[a-]" holds 'a' and '-'. A set escape at a
            // range's end keeps the start, '-' and the set, as in "[a-\d]".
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
        // Folding happens after the whole class is read and before complementing, so "[^a]" under
        // i excludes both cases.
        FoldCase(set);
        return EmitClass(set, complement);
    }

    void AddRange(std::bitset<256>& set, unsigned char from, unsigned char to)
    {
        // Under the r modifier the listed ranges are handled specially, and "\xE0-\xDF" sets both
        // blocks instead of failing as a reversed range.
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
        // Any other reversed range, such as "[z-a]", fails with 109.
        if (from > to)
            Fail(109);
        for (int c = from; c <= to; ++c)
            set.set(static_cast<std::size_t>(c));
    }

    const char* start_;
    const char* p_;
    // The current modifiers: switches change them, and Reg restores them when a group closes.
    int mods_;
    int npar_ = 1;
    const std::string& spaceChars_;
    const std::string& wordChars_;
    const unsigned char* invert_;
    std::vector<std::uint8_t> code_;
};

// A CompileFailure propagates to TRegex2::Compile, which reports it as a numbered error.
std::unique_ptr<Program> CompileProgram(const std::string& expression, int modifiers, const std::string& spaceChars,
                                        const std::string& wordChars, const unsigned char* invert)
{
    Compiler compiler(expression, modifiers, spaceChars, wordChars, invert);
    return compiler.Run();
}

} // namespace regex2
