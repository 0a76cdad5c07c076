// Smart find and replace. The pattern is cut into its parts once; each search of a literal or a stop
// remembers its last answer, and each class check the first character after a position that is not of
// the class, so the restarts of a match and the matches of a replace-all, which all move forward, read
// the text about once.
#include "app/core/tavReplace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

enum class Class : unsigned char { Any, Alpha, Space, Number, Control, White, Tag };

unsigned char Fold(unsigned char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

bool ClassFromLetter(char x, Class& c) noexcept
{
    switch (Fold(static_cast<unsigned char>(x))) {
    case '*': c = Class::Any; return true;
    case 'A': c = Class::Alpha; return true;
    case 'S': c = Class::Space; return true;
    case 'N': c = Class::Number; return true;
    case 'C': c = Class::Control; return true;
    case 'W': c = Class::White; return true;
    case 'T': c = Class::Tag; return true;
    default: return false;
    }
}

bool InClass(Class c, unsigned char ch) noexcept
{
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    switch (c) {
    case Class::Any: return true;
    case Class::Alpha: return letter;
    case Class::Space: return ch == ' ';
    case Class::Number: return ch >= '0' && ch <= '9';
    case Class::Control: return ch == '\r' || ch == '\n';
    case Class::White: return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ';
    case Class::Tag: return letter || ch == '/' || ch == '<' || ch == '>' || (ch >= '1' && ch <= '6');
    }
    return false;
}

// A slot number: one or two decimal digits giving 0..31.
bool SlotNumber(std::string_view s, int& n) noexcept
{
    if (s.empty() || s.size() > 2)
        return false;
    n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9')
            return false;
        n = n * 10 + (ch - '0');
    }
    return n < TtavReplace::SlotCount;
}

void Count(std::size_t n) noexcept;

// The text a matcher reads: a string, or the editor's text where its lines stand.
struct StringText {
    std::string_view s;
    bool Has(std::size_t i) const noexcept { return i < s.size(); }
    char At(std::size_t i) const noexcept { return s[i]; }
    std::size_t Find(std::string_view lit, std::size_t i) const noexcept { return s.find(lit, i); }
    std::size_t Size() const noexcept { return s.size(); }
    void Append(std::string& out, std::size_t p, std::size_t n) const { out.append(s.substr(p, n)); }
};

// The first occurrence of a literal that begins after a position, with the last answer remembered.
class LiteralSearch {
public:
    std::string lit;

    template <class Text>
    int After(Text& text, int p, bool matchCase)
    {
        if (known_ && p >= from_ && (result_ == 0 || p < result_))
            return result_;
        known_ = true;
        from_ = p;
        result_ = Scan(text, p, matchCase);
        return result_;
    }

private:
    template <class Text>
    int Scan(Text& text, int p, bool matchCase) const
    {
        const std::size_t n = lit.size();
        std::size_t i = p < 0 ? 0 : static_cast<std::size_t>(p);
        if (n == 0 || !text.Has(i + n - 1))
            return 0;
        if (matchCase) {
            const std::size_t at = text.Find(lit, i);
            Count((at == std::string_view::npos ? text.Size() : at + n) - i);
            return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
        }
        const std::size_t begin = i;
        const unsigned char first = Fold(static_cast<unsigned char>(lit[0]));
        for (; text.Has(i + n - 1); ++i) {
            if (Fold(static_cast<unsigned char>(text.At(i))) != first)
                continue;
            std::size_t k = 1;
            while (k < n &&
                   Fold(static_cast<unsigned char>(text.At(i + k))) == Fold(static_cast<unsigned char>(lit[k])))
                ++k;
            if (k == n) {
                Count(i + n - begin);
                return static_cast<int>(i) + 1;
            }
        }
        Count(text.Size() - begin);
        return 0;
    }
    bool known_ = false;
    int from_ = 0;
    int result_ = 0;
};

// The first position after p whose character is not of the class (Length + 1 when there is none).
class ClassRun {
public:
    template <class Text>
    int After(Text& text, Class c, int p)
    {
        if (known_ && p >= from_ && p < result_)
            return result_;
        known_ = true;
        from_ = p;
        std::size_t i = static_cast<std::size_t>(p);
        const std::size_t begin = i;
        while (text.Has(i) && InClass(c, static_cast<unsigned char>(text.At(i))))
            ++i;
        Count(i - begin + 1);
        result_ = static_cast<int>(i) + 1;
        return result_;
    }

private:
    bool known_ = false;
    int from_ = 0;
    int result_ = 0;
};

struct Part {
    enum Kind { Literal, Wildcard, Bad } kind = Bad;
    LiteralSearch text;  // the literal, or the wildcard's stop
    LiteralSearch until; // empty: not repeated
    Class cls = Class::Any;
    int slot = 0;
    ClassRun run;
};

} // namespace

// One pattern over one text: the cut pattern and what its searches remember.
template <class Text>
class TtavReplaceMatcher {
public:
    static void Count(std::size_t n) noexcept { TtavReplace::Scanned(n); }

    TtavReplaceMatcher(Text& text, std::string_view pattern, bool matchCase) : text_(text), matchCase_(matchCase)
    {
        while (!pattern.empty()) {
            Part& part = parts_.emplace_back();
            if (pattern[0] != '[') {
                const std::size_t end = pattern.find('[');
                part.kind = Part::Literal;
                part.text.lit = pattern.substr(0, end);
                pattern.remove_prefix(end == std::string_view::npos ? pattern.size() : end);
                continue;
            }
            const std::size_t close = pattern.find(']');
            if (close == std::string_view::npos) {
                part.kind = Part::Bad; // a wildcard without "]": the pattern ends here, unmatched
                break;
            }
            Parse(pattern.substr(1, close - 1), part);
            pattern.remove_prefix(close + 1);
        }
    }

    // The start of the match after From, or 0. The restart after a failed wildcard goes on after the
    // first literal of the failed run, or one position further when it had none: always forward.
    int Match(int From, std::array<std::string, TtavReplace::SlotCount>& slots, int& matchStart, int& matchEnd,
              int& firstLiteralEnd)
    {
        if (parts_.empty())
            return 0;
        int start = From;
        for (;;) {
            matchStart = 0;
            matchEnd = start;
            int p = start;
            int runLiteralEnd = 0;
            bool restart = false;
            for (Part& part : parts_) {
                if (part.kind == Part::Bad)
                    return 0;
                if (part.kind == Part::Literal) {
                    const int q = part.text.After(text_, p, matchCase_);
                    if (q == 0)
                        return 0;
                    matchEnd = q + static_cast<int>(part.text.lit.size()) - 1;
                    if (matchStart == 0) {
                        matchStart = q;
                        firstLiteralEnd = runLiteralEnd = matchEnd;
                    }
                    p = matchEnd;
                    continue;
                }
                const int e = Capture(part, p, slots[static_cast<std::size_t>(part.slot)]);
                if (e == 0) {
                    restart = true;
                    break;
                }
                if (matchStart == 0)
                    matchStart = p + 1; // a leading wildcard's match begins with what it took
                matchEnd = e;
                p = e;
            }
            if (!restart)
                return matchStart;
            const int next = runLiteralEnd > start ? runLiteralEnd : start + 1;
            if (!text_.Has(static_cast<std::size_t>(next)))
                return 0;
            start = next;
        }
    }

private:
    static void Parse(std::string_view w, Part& part)
    {
        part.kind = Part::Bad;
        const std::size_t colon = w.find(':');
        if (w.empty() || colon == std::string_view::npos || !ClassFromLetter(w[0], part.cls) ||
            !SlotNumber(w.substr(1, colon - 1), part.slot))
            return;
        std::string_view stop = w.substr(colon + 1);
        const std::size_t bar = stop.find('|');
        if (bar != std::string_view::npos) {
            part.until.lit = stop.substr(bar + 1);
            stop = stop.substr(0, bar);
            if (part.until.lit.empty())
                return;
        }
        if (stop.empty())
            return;
        part.text.lit = stop;
        part.kind = Part::Wildcard;
    }

    // The stop after p, when every character between p and it is of the class; 0 otherwise.
    int FindStop(Part& part, int p)
    {
        const int q = part.text.After(text_, p, matchCase_);
        if (q == 0 || part.cls == Class::Any || q == p + 1)
            return q;
        return part.run.After(text_, part.cls, p) >= q ? q : 0;
    }

    // Takes the pieces of a wildcard into its slot; the last position of the last stop taken, or 0.
    int Capture(Part& part, int p, std::string& slot)
    {
        slot.clear();
        const int stopLength = static_cast<int>(part.text.lit.size());
        const bool repeated = !part.until.lit.empty();
        int u = 0;
        if (repeated) {
            u = part.until.After(text_, p, matchCase_);
            if (u == 0)
                return 0;
        }
        for (;;) {
            const int q = FindStop(part, p);
            if (q == 0 || (repeated && q >= u))
                break;
            text_.Append(slot, static_cast<std::size_t>(p), static_cast<std::size_t>(q - p - 1));
            slot += "||";
            p = q + stopLength - 1;
            if (!repeated)
                break;
        }
        return slot.empty() ? 0 : p;
    }

    Text& text_;
    bool matchCase_;
    std::vector<Part> parts_;
};

namespace {

void Count(std::size_t n) noexcept { TtavReplaceMatcher<StringText>::Count(n); }

// The replacement for the current match: false when a reference is malformed or names an empty slot.
bool BuildReplacement(std::string_view r, std::string& out)
{
    while (!r.empty()) {
        if (r[0] != '[') {
            const std::size_t end = r.find('[');
            out.append(r.substr(0, end));
            r.remove_prefix(end == std::string_view::npos ? r.size() : end);
            continue;
        }
        const std::size_t close = r.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view ref = r.substr(1, close - 1);
        r.remove_prefix(close + 1);
        const std::size_t colon = ref.find(':');
        int n = 0;
        if (colon == std::string_view::npos || !SlotNumber(ref.substr(0, colon), n))
            return false;
        const std::string& slot = TtavReplace::Slot(n);
        if (slot.empty())
            return false;
        const std::string_view sep = ref.substr(colon + 1);
        std::size_t at = 0;
        for (std::size_t bar; (bar = slot.find("||", at)) != std::string::npos; at = bar + 2) {
            out.append(slot, at, bar - at);
            out.append(sep);
        }
        out.append(slot, at);
    }
    return true;
}

std::string CrLf(std::string s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '~' && i + 1 < s.size() && s[i + 1] == '~') {
            out += "\r\n";
            ++i;
        } else
            out += s[i];
    }
    return out;
}

bool StarAtEnd(const std::string& s) { return !s.empty() && (s.front() == '*' || s.back() == '*'); }

} // namespace

TtavReplace::State TtavReplace::state_;

void TtavReplace::ClearSlots()
{
    for (std::string& s : state_.slots)
        s.clear();
}

template <class Text>
bool TtavReplace::FindIn(Text& T, std::string_view Pattern, int From, bool MatchCase, int& StartPos, int& EndPos)
{
    TtavReplaceMatcher<Text> m(T, Pattern, MatchCase);
    if (m.Match(From < 0 ? 0 : From, state_.slots, state_.matchStart, state_.matchEnd, state_.firstLiteralEnd) == 0)
        return false;
    StartPos = state_.matchStart;
    EndPos = state_.matchEnd + 1;
    return true;
}

bool TtavReplace::Find(std::string_view Text, std::string_view Pattern, int From, bool MatchCase, int& StartPos,
                       int& EndPos)
{
    StringText text{Text};
    return FindIn(text, Pattern, From, MatchCase, StartPos, EndPos);
}

bool TtavReplace::Find(TybTextView& Text, std::string_view Pattern, int From, bool MatchCase, int& StartPos,
                       int& EndPos)
{
    return FindIn(Text, Pattern, From, MatchCase, StartPos, EndPos);
}

bool TtavReplace::Replace(std::string_view Text, std::string Pattern, std::string Replacement, bool All, bool MatchCase,
                          std::string& Result)
{
    Pattern = CrLf(std::move(Pattern));
    Replacement = CrLf(std::move(Replacement));
    // The text is copied into Result only when nothing is replaced, not beside the result being built.
    if (Pattern.empty()) {
        Result.assign(Text);
        return false;
    }
    if (StarAtEnd(Pattern) || StarAtEnd(Replacement)) {
        Result.assign(Text);
        if (OnMessage)
            OnMessage(StarMessage);
        return false;
    }
    // The result is built apart from the text searched; positions stay those of the text.
    StringText text{Text};
    TtavReplaceMatcher<StringText> m(text, Pattern, MatchCase);
    std::string out;
    std::string piece;
    std::size_t copied = 0; // characters of Text already handled
    bool any = false;
    const int length = static_cast<int>(Text.size());
    for (int p = 0;;) {
        if (m.Match(p, state_.slots, state_.matchStart, state_.matchEnd, state_.firstLiteralEnd) == 0)
            break;
        piece.clear();
        int next = state_.matchStart; // an abandoned replacement goes on after the match's start
        if (Replacement.empty() || BuildReplacement(Replacement, piece)) {
            // A single replacement knows the result's size: room for the text alone would grow twofold
            // for a longer replacement.
            if (!any)
                out.reserve(All ? Text.size()
                                : Text.size() -
                                      static_cast<std::size_t>(std::max(0, state_.matchEnd - state_.matchStart + 1)) +
                                      piece.size());
            any = true;
            out.append(Text.substr(copied, static_cast<std::size_t>(state_.matchStart) - 1 - copied));
            out.append(piece);
            copied = static_cast<std::size_t>(state_.matchEnd);
            next = state_.matchEnd;
        }
        if (!All)
            break;
        if (next <= p)
            next = p + 1;
        if (next >= length)
            break;
        p = next;
    }
    if (!any) {
        Result.assign(Text);
        return false;
    }
    out.append(Text.substr(copied));
    Result = std::move(out);
    return true;
}
