// The extended regular-expression engine's matcher: runs the program at one start position, with the
// choices still to try and the captures to restore on a stack of its own (grown with the text up to a
// memory bound, never the machine stack), counting steps against the search's bound; a program with a
// straight form runs step after step without the stack. Both bounds end the search with error 1014.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "editor/regex/ByteFinder.h"
#include "editor/regex/Regex2.h"
#include "editor/regex/Regex2Program.h"

namespace regex2 {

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
    {}

    // As Run, for a program with a straight form: its steps one after another, no stack. Proven: the
    // caller has seen the first step match at pos (one character, or the string prefix): it is counted
    // but not looked at again.
    bool RunStraight(const std::vector<Program::Step>& Steps, int pos, int& matchEnd, bool Proven = false)
    {
        for (int g = 0; g < groups_; ++g)
            startp_[g] = endp_[g] = -1;
        const Program::Step* step = Steps.data();
        if (Proven) {
            steps_ += static_cast<std::uint64_t>(step->nodes);
            pos += step->kind == Program::Step::Single ? 1 : step->length;
            ++step;
        }
        for (;; ++step) {
            steps_ += static_cast<std::uint64_t>(step->nodes);
            if (steps_ > stepLimit_)
                StepBoundMet();
            const int node = step->node;
            switch (step->kind) {
            case Program::Step::Literal: {
                const int len = step->length;
                const std::uint8_t* text = code_ + node + kHeader + 4;
                if (!Have(pos + len) || in_[pos] != text[0] ||
                    (len > 1 && std::memcmp(in_ + pos + 1, text + 1, static_cast<std::size_t>(len - 1)) != 0))
                    return false;
                pos += len;
                break;
            }
            case Program::Step::LiteralCI: {
                const int len = step->length;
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
                const int alternative = choices_[step->choice].first[in_[pos]];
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
                if (step->anyItem) {
                    Have(pos + std::min(step->max, size_ - pos));
                    n = std::min(step->max, end_ - pos);
                } else {
                    const TByteFinder& runEnd = runEnds_[step->runEnd];
                    for (;;) {
                        const int limit = std::min(step->max, end_ - pos);
                        if (n < limit)
                            n = runEnd.Find(in_, pos + n, pos + limit, size_) - pos;
                        if (n < limit || n == step->max || !Have(pos + n + 1))
                            break;
                    }
                    if (!step->optional)
                        steps_ += static_cast<std::uint64_t>(n);
                }
                if (n < step->min)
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
            case Program::Step::Open: startp_[step->group] = pos; break;
            case Program::Step::Close: endp_[step->group] = pos; break;
            case Program::Step::End: matchEnd = pos; return true;
            }
        }
    }

    // An attempt at pos of a program whose first node is its leading repeat (Program::leadNext set): the
    // run is counted once, then the rest of the program runs after each count the repeat would give back
    // to, from the largest down, where the rest can start. The run's end is LeadEnd() afterwards.
    [[gnu::noinline]] bool RunLead(const Program& prog, int pos, int& matchEnd)
    {
        const int min = prog.leadMin;
        steps_ += static_cast<std::uint64_t>(prog.leadNodes);
        // The run: as CountRepeat counts it, with no upper bound.
        const TByteFinder& run = runEnds_[runEndOf_[prog.leadRepeat]];
        int runEnd = pos;
        for (;;) {
            if (runEnd < end_)
                runEnd = run.Find(in_, runEnd, end_, size_);
            if (runEnd < end_ || !Have(runEnd + 1))
                break;
        }
        leadEnd_ = runEnd;
        const int count = runEnd - pos;
        // Counting and each count passed over are steps, as the repeat's own counting and giving back are.
        steps_ += static_cast<std::uint64_t>(count) + static_cast<std::uint64_t>(std::max(count - min, 0));
        if (steps_ > stepLimit_)
            StepBoundMet();
        if (count < min)
            return false;
        const int last = pos + min;
        if (prog.leadRestOpen) {
            for (int at = runEnd; at >= last; --at)
                if (Run(at, matchEnd, prog.leadNext))
                    return true;
            return false;
        }
        // The rest takes a character first: one that can start it, after the run (when the subject goes on
        // there) or within it.
        const bool* first = prog.leadRestFirst.data();
        const auto* string = reinterpret_cast<const unsigned char*>(prog.leadRestString.data());
        const int length = static_cast<int>(prog.leadRestString.size());
        for (int at = runEnd; at >= last; --at) {
            if (at < runEnd) {
                // Within the run the places where the rest cannot start are passed over in a tight loop.
                while (at >= last && !first[in_[at]])
                    --at;
                if (at < last)
                    break;
            } else if (!Have(at + 1) || !first[in_[at]]) {
                continue;
            }
            if (length > 0 &&
                (!Have(at + length) || std::memcmp(in_ + at, string, static_cast<std::size_t>(length)) != 0))
                continue;
            if (prog.leadRestIsString) {
                for (int g = 0; g < groups_; ++g)
                    startp_[g] = endp_[g] = -1;
                matchEnd = at + length;
                return true;
            }
            if (Run(at, matchEnd, prog.leadNext))
                return true;
        }
        return false;
    }

    // True with matchEnd set when the program matches at pos, run from its first node (or from node
    // First, when what comes before it has been matched up to pos).
    bool Run(int pos, int& matchEnd, int First = 1)
    {
        stack_.clear();
        for (int g = 0; g < groups_; ++g)
            startp_[g] = endp_[g] = -1;
        int pc = First;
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

    // Where the run of the program's leading repeat ended in RunLead's last attempt.
    int LeadEnd() const noexcept { return leadEnd_; }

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
            StackRoomNeeded();
        stack_.push_back(Backtrack{kind, node, pos, extra});
    }

    // At the first push of a search sets the stack's bound (8 entries a character of the subject, at
    // least kMinBacktrack, within the memory bound): a search whose attempts never push pays nothing for
    // it. Past the bound, error 1014.
    [[gnu::noinline]] void StackRoomNeeded()
    {
        if (stackLimit_ == 0) {
            const std::size_t memoryBound = std::size_t(TRegex2::kBacktrackMemoryMB) * 1024 * 1024 / sizeof(Backtrack);
            stackLimit_ = std::min(memoryBound,
                                   std::max(kMinBacktrack, kBacktrackPerChar * (static_cast<std::size_t>(size_) + 1)));
            if (stack_.size() < stackLimit_)
                return;
        }
        StackBoundMet();
    }

    void StackBoundMet()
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
    int leadEnd_ = -1;           // where RunLead's run ended
    std::size_t stackLimit_ = 0; // set at the first push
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

} // namespace regex2
