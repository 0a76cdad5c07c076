// The extended regular-expression engine's hints, worked out once per compiled program: the first
// characters and the required set (found by byte finders), the must-contain string and the anchor, the
// strings every match starts with, the repeats that never give characters back (with where each run of
// their item ends), the choices picked by the character at hand, the straight form of a program that
// never backtracks, and the repeat every attempt starts with. None of them changes a result; each lets
// the search or the matcher do less.
#include <algorithm>
#include <string_view>
#include <vector>

#include "editor/regex/Regex2Program.h"

namespace regex2 {

namespace {

class HintMaker {
public:
    explicit HintMaker(const unsigned char* invert) : invert_(invert) {}

    void Fill(Program& prog) const
    {
        FillFirstChars(prog);
        FillHints(prog);
        FillRequiredSet(prog);
        prog.requiredIsFirst = prog.hasRequiredSet && prog.requiredSet == prog.firstChars;
        FillNoGiveBack(prog);
        FillChoices(prog);
        FillStraight(prog);
        FillStarts(prog);
        FillPair(prog);
        FillStraightFirstProven(prog);
        FillLeadRepeat(prog);
    }

private:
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

    // The pair of characters the search looks for (see Program::pairDistance): the first characters of
    // the start strings and those at the distance whose set is smallest, the farthest of equals (the
    // further apart, the less two characters of a text depend on each other).
    void FillPair(Program& prog) const
    {
        if (prog.starts.empty())
            return;
        std::size_t shortest = prog.starts.front().text.size();
        for (const auto& s : prog.starts)
            shortest = std::min(shortest, s.text.size());
        if (shortest < 2)
            return;
        const auto setAt = [&](std::size_t at) {
            CharSet set{};
            for (const auto& s : prog.starts) {
                const auto c = static_cast<unsigned char>(s.text[at]);
                set[c] = true;
                if (s.anyCase)
                    set[invert_[c]] = true;
            }
            return set;
        };
        std::size_t best = 0;
        int bestCount = 257;
        for (std::size_t at = 1; at < shortest; ++at) {
            const int n = Count(setAt(at));
            if (n <= bestCount) {
                best = at;
                bestCount = n;
            }
        }
        const CharSet first = setAt(0), second = setAt(best);
        const TPairFinder finder(first, second, static_cast<int>(best));
        if (!finder.Usable())
            return;
        prog.pairDistance = static_cast<int>(best);
        prog.pairFirst = first;
        prog.pairSecond = second;
        prog.pairFinder = finder;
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
                    prog.runEnds.emplace_back(outside).ScanByBlocksAtOnce();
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
            prog.runEnds.emplace_back(outside).ScanByBlocksAtOnce();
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

    // Every start scan stops only where the prefix stands or a first character does: the prefix proves
    // a first step that is that very string, the first characters a one-character step matching just
    // them (a pair scan's first characters are among them).
    void FillStraightFirstProven(Program& prog) const
    {
        if (prog.straight.empty())
            return;
        const Program::Step& step = prog.straight.front();
        const std::uint8_t* code = prog.code.data();
        if (step.kind == Program::Step::Literal && !prog.prefix.empty() &&
            prog.prefix == std::string_view(reinterpret_cast<const char*>(code + step.node + kHeader + 4),
                                            static_cast<std::size_t>(step.length))) {
            prog.straightFirstProven = true;
            return;
        }
        const bool oneChar =
            step.kind == Program::Step::Single ||
            ((step.kind == Program::Step::Literal || step.kind == Program::Step::LiteralCI) && step.length == 1);
        prog.straightFirstProven = oneChar && ItemSet(prog, step.node) == prog.firstChars;
    }

    // The repeat every attempt starts with (see Program::leadRepeat): past the zero-width nodes that
    // depend on nothing (a group's start, a lone alternative, comments), a "*", "+" or "{n,}" of one
    // character. The rest of the program then succeeds or fails by the place it goes on at alone: it has
    // no back-references, and its anchors look at that place only.
    void FillLeadRepeat(Program& prog) const
    {
        const std::uint8_t* code = prog.code.data();
        int n = 1;
        int nodes = 0;
        bool direct = true; // no group starts before the repeat
        for (std::size_t guard = prog.code.size(); n >= 0 && guard-- > 0; ++nodes) {
            const std::uint8_t op = code[n];
            if (op == opBranch && !IsChoice(code, n)) {
                n += kHeader;
            } else if (op == opComment || op == opNothing || (op > opOpen && op < opClose)) {
                direct = direct && !(op > opOpen && op < opClose);
                n = NextOf(code, n);
            } else {
                break;
            }
        }
        if (n < 0)
            return;
        const std::uint8_t op = code[n];
        if (op != opStar && op != opPlus && (op != opBraces || ReadInt(code + n + kHeader + 4) != kUnlimited))
            return;
        const int item = op == opBraces ? n + kHeader + 8 : n + kHeader;
        if (!IsSingleCharOp(code[item]) ||
            ((code[item] == opExactly || code[item] == opExactlyCI) && ReadInt(code + item + kHeader) != 1))
            return;
        prog.leadRepeat = n;
        // A program that never backtracks runs its straight form, which passes over the run after a failed
        // attempt as well.
        const int next = NextOf(code, n);
        if (!direct || !prog.straight.empty() || next < 0)
            return;
        prog.leadNext = next;
        prog.leadMin = op == opBraces ? ReadInt(code + n + kHeader) : op == opPlus ? 1 : 0;
        prog.leadNodes = nodes + 1;
        FirstCharsFrom(prog, next, prog.leadRestFirst, &prog.leadRestOpen);
        if (code[next] == opExactly && ReadInt(code + next + kHeader) > 0) {
            prog.leadRestString.assign(reinterpret_cast<const char*>(code + next + kHeader + 4),
                                       static_cast<std::size_t>(ReadInt(code + next + kHeader)));
            const int after = NextOf(code, next);
            prog.leadRestIsString = prog.groups == 1 && after >= 0 && code[after] == opEnd;
        }
    }

    const unsigned char* invert_;
};

} // namespace

void AddHints(Program& prog, const unsigned char* invert) { HintMaker(invert).Fill(prog); }

} // namespace regex2
