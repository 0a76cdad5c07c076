// Pattern replace. The text is never changed in place: matches are searched in the original text and
// the result is built in a new buffer, so a replacement is never searched again. Each search of a
// literal, of a terminator and for the next character outside a class remembers its last answer; since
// later attempts only look further on, every answer is found once and the whole run stays linear.
#include "script/tavPatternReplace.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/PasString.h"
#include "script/ScriptError.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

constexpr int kSlots = 32;
// Long searches and copies call the check between pieces of this size.
constexpr std::size_t kPiece = 256 * 1024;

// hay.find(sub, from) in windows of start positions, with check called before every window after the
// first: a window costs about kPiece comparisons at worst.
std::size_t FindChecked(std::string_view hay, std::string_view sub, std::size_t from,
                        const std::function<void()>& check)
{
    if (sub.empty() || from > hay.size() || sub.size() > hay.size() - from)
        return hay.find(sub, from);
    const std::size_t starts = std::max<std::size_t>(1, kPiece / sub.size());
    const std::size_t last = hay.size() - sub.size(); // the last start position
    for (std::size_t at = from; at <= last; at += starts) {
        if (at != from && check)
            check();
        const std::size_t count = std::min(starts, last - at + 1);
        const std::size_t p = hay.substr(at, count + sub.size() - 1).find(sub);
        if (p != std::string_view::npos)
            return at + p;
    }
    return std::string_view::npos;
}

// The last answer of a forward search: the first hit at or after from. A later search that starts
// between from and that hit has the same answer.
struct SearchCache {
    bool valid = false;
    std::size_t from = 0;
    std::size_t hit = 0;

    template <class Search>
    std::size_t Find(std::size_t start, Search&& search)
    {
        if (valid && from <= start && (hit == std::string_view::npos || start <= hit))
            return hit;
        valid = true;
        from = start;
        hit = search(start);
        return hit;
    }
};

bool InClass(char cls, unsigned char c) noexcept
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (cls) {
    case 'A': return letter;
    case 'N': return c >= '0' && c <= '9';
    case 'S': return c == ' ';
    case 'W': return c == '\t' || c == '\n' || c == '\r' || c == ' ';
    case 'C': return c == '\n' || c == '\r';
    case 'T': return letter || (c >= '1' && c <= '6') || c == '<' || c == '>' || c == '/';
    default: return true; // '*'
    }
}

struct Element {
    bool bracket = false;
    char cls = '*';      // upper case
    int slot = 0;        // capture slot
    std::string literal; // the piece, or the literal that ends each run
    std::string terminator;
    bool hasTerminator = false;
    SearchCache literalCache, terminatorCache, classCache;
};

// A capture: runs of the text as (position, length).
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

std::string UpperAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

// UpperAscii of a text of any size, in pieces with check called between them.
std::string UpperAsciiChecked(std::string_view s, const std::function<void()>& check)
{
    std::string r;
    r.reserve(s.size());
    for (std::size_t done = 0; done < s.size(); done += kPiece) {
        if (check)
            check();
        r += UpperAscii(s.substr(done, kPiece));
    }
    return r;
}

// Reads the pattern; nothing when it is malformed (which finds nothing).
std::optional<std::vector<Element>> ParsePattern(std::string_view p, bool matchCase)
{
    std::vector<Element> elements;
    std::size_t i = 0;
    while (i < p.size()) {
        const std::size_t open = p.find('[', i);
        if (open != i) {
            Element e;
            e.literal = std::string(p.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
            elements.push_back(std::move(e));
            if (open == std::string_view::npos)
                break;
        }
        const std::size_t close = p.find(']', open);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view body = p.substr(open + 1, close - open - 1);
        const std::size_t colon = body.find(':');
        if (body.empty() || colon == std::string_view::npos)
            return std::nullopt;
        Element e;
        e.bracket = true;
        e.cls = static_cast<char>(body[0] >= 'a' && body[0] <= 'z' ? body[0] - 32 : body[0]);
        if (std::string_view("*ANSWCT").find(e.cls) == std::string_view::npos)
            return std::nullopt;
        const std::string_view index = body.substr(1, colon - 1);
        if (index.empty() || index.find_first_not_of("0123456789") != std::string_view::npos || index.size() > 2)
            return std::nullopt;
        e.slot = std::stoi(std::string(index));
        if (e.slot >= kSlots)
            return std::nullopt;
        const std::string_view rest = body.substr(colon + 1);
        const std::size_t bar = rest.find('|');
        e.literal = std::string(rest.substr(0, bar));
        if (bar != std::string_view::npos) {
            e.hasTerminator = true;
            e.terminator = std::string(rest.substr(bar + 1));
            if (e.terminator.empty())
                return std::nullopt;
        }
        if (e.literal.empty())
            return std::nullopt;
        elements.push_back(std::move(e));
        i = close + 1;
    }
    if (!matchCase)
        for (Element& e : elements) {
            e.literal = UpperAscii(e.literal);
            e.terminator = UpperAscii(e.terminator);
        }
    return elements;
}

// One piece of the replacement: plain text, or the runs of a slot each followed by a separator.
struct Piece {
    int slot = -1; // -1: plain text
    std::string text;
};

// Reads the replacement; nothing when it is malformed (every match is then left as it is).
std::optional<std::vector<Piece>> ParseReplacement(std::string_view r)
{
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < r.size()) {
        const std::size_t open = r.find('[', i);
        if (open != i)
            pieces.push_back(
                {-1, std::string(r.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i))});
        if (open == std::string_view::npos)
            break;
        const std::size_t close = r.find(']', open);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view body = r.substr(open + 1, close - open - 1);
        const std::size_t colon = body.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        int slot = -1;
        if (!TryStrToInt(body.substr(0, colon), slot) || slot < 0 || slot >= kSlots)
            return std::nullopt;
        pieces.push_back({slot, std::string(body.substr(colon + 1))});
        i = close + 1;
    }
    return pieces;
}

class Matcher {
public:
    Matcher(std::string_view text, std::string_view hay, std::vector<Element>& elements,
            const std::function<void()>& check)
        : text_(text), hay_(hay), elements_(elements), check_(check)
    {}

    // The first match that begins at or after from: true with its bounds and captures.
    bool Search(std::size_t from, std::size_t& start, std::size_t& end)
    {
        std::size_t attempt = from;
        for (;;) {
            switch (Attempt(attempt, start, end)) {
            case Outcome::Found: return true;
            case Outcome::Never: return false;
            case Outcome::Retry: break;
            }
            attempt = next_;
            if (check_ && (++attempts_ & 1023) == 0)
                check_();
        }
    }

    const Runs& Slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }

private:
    enum class Outcome { Found, Never, Retry };

    std::size_t FindLiteral(Element& e, std::size_t from)
    {
        return e.literalCache.Find(from, [&](std::size_t s) { return FindChecked(hay_, e.literal, s, check_); });
    }
    std::size_t FindTerminator(Element& e, std::size_t from)
    {
        return e.terminatorCache.Find(from, [&](std::size_t s) { return FindChecked(hay_, e.terminator, s, check_); });
    }
    // The first character at or after from outside the element's class.
    std::size_t NextOutside(Element& e, std::size_t from)
    {
        if (e.cls == '*')
            return std::string_view::npos;
        return e.classCache.Find(from, [&](std::size_t s) {
            for (std::size_t k = s; k < text_.size(); ++k) {
                if (!InClass(e.cls, static_cast<unsigned char>(text_[k])))
                    return k;
                if ((k - s) % kPiece == kPiece - 1 && check_)
                    check_();
            }
            return std::string_view::npos;
        });
    }

    // One attempt from position p (the characters before p are consumed). A literal, a run's literal
    // or a terminator that does not occur after p cannot occur in any later attempt either (later
    // attempts reach each element at or after where this one did): then nothing matches at all.
    Outcome Attempt(std::size_t p, std::size_t& start, std::size_t& end)
    {
        const std::size_t attemptStart = p;
        start = std::string_view::npos;
        std::size_t firstLiteralEnd = std::string_view::npos;
        for (Element& e : elements_) {
            if (!e.bracket) {
                const std::size_t at = FindLiteral(e, p);
                if (at == std::string_view::npos)
                    return Outcome::Never;
                if (start == std::string_view::npos) {
                    start = at;
                    firstLiteralEnd = at + e.literal.size();
                }
                p = at + e.literal.size();
                continue;
            }
            Runs& slot = slots_[static_cast<std::size_t>(e.slot)];
            slot.clear();
            std::size_t stop = std::string_view::npos;
            if (e.hasTerminator) {
                stop = FindTerminator(e, p);
                if (stop == std::string_view::npos)
                    return Outcome::Never;
            }
            const std::size_t before = p;
            for (;;) {
                const std::size_t at = FindLiteral(e, p);
                if (at == std::string_view::npos) {
                    if (slot.empty())
                        return Outcome::Never;
                    break;
                }
                if (at >= stop || NextOutside(e, p) < at)
                    break;
                slot.emplace_back(p, at - p);
                p = at + e.literal.size();
                if (!e.hasTerminator)
                    break;
            }
            if (slot.empty()) {
                // Move on past the literal that led nowhere, or by one character when the pattern
                // begins with a bracket element.
                next_ = firstLiteralEnd != std::string_view::npos ? firstLiteralEnd : attemptStart + 1;
                return next_ < text_.size() ? Outcome::Retry : Outcome::Never;
            }
            if (start == std::string_view::npos)
                start = before; // the first character of the element's first run
        }
        end = p;
        return Outcome::Found;
    }

    std::string_view text_; // the text as given (captures and classes)
    std::string_view hay_;  // the text searched (upper-cased when case does not count)
    std::vector<Element>& elements_;
    const std::function<void()>& check_;
    std::array<Runs, kSlots> slots_;
    std::size_t next_ = 0;
    std::size_t attempts_ = 0;
};

// Large pieces, and the room for a large result, are copied with the interrupt check.
void Append(std::string& out, std::string_view s, std::size_t maxLength)
{
    if (out.size() + s.size() > maxLength)
        throw EtavScriptError("string too long (" + std::to_string(out.size() + s.size()) + " characters)");
    AppendChecked(out, s);
}

} // namespace

std::string PatternReplace(std::string given, std::string pattern, std::string replacement, bool all, bool matchCase,
                           std::size_t maxLength, const std::function<void()>& check)
{
    const std::string_view text = given;
    pattern = StringReplace(pattern, "~~", "\r\n", rfReplaceAll);
    replacement = StringReplace(replacement, "~~", "\r\n", rfReplaceAll);
    if (pattern.empty())
        return given;
    if (pattern.front() == '*' || pattern.back() == '*' ||
        (!replacement.empty() && (replacement.front() == '*' || replacement.back() == '*')))
        throw EtavScriptError("\"*\" not allowed at beginning or end of");

    std::optional<std::vector<Element>> elements = ParsePattern(pattern, matchCase);
    if (!elements || elements->empty())
        return given;
    const std::optional<std::vector<Piece>> pieces = ParseReplacement(replacement);
    const std::string upper = matchCase ? std::string() : UpperAsciiChecked(text, check);
    Matcher matcher(text, matchCase ? text : std::string_view(upper), *elements, check);

    std::string out;
    std::string expanded;
    std::size_t copied = 0; // the text before this is in out
    std::size_t p = 0;
    std::size_t rounds = 0;
    while (p < text.size()) {
        std::size_t start = 0, end = 0;
        if (!matcher.Search(p, start, end))
            break;
        if (check && (++rounds & 1023) == 0)
            check();
        bool replaced = true;
        expanded.clear();
        if (!replacement.empty()) {
            replaced = pieces.has_value();
            for (std::size_t k = 0; replaced && k < pieces->size(); ++k) {
                const Piece& piece = (*pieces)[k];
                if (piece.slot < 0) {
                    Append(expanded, piece.text, maxLength);
                    continue;
                }
                const Runs& runs = matcher.Slot(piece.slot);
                replaced = !runs.empty();
                for (const auto& [at, length] : runs) {
                    Append(expanded, text.substr(at, length), maxLength);
                    Append(expanded, piece.text, maxLength);
                }
            }
        }
        if (replaced) {
            Append(out, text.substr(copied, start - copied), maxLength);
            Append(out, expanded, maxLength);
            copied = end;
            p = end;
        } else {
            p = start + 1; // left as it is: the next search begins after its first character
        }
        if (!all)
            break;
    }
    if (copied == 0 && out.empty())
        return given;
    Append(out, text.substr(copied), maxLength);
    return out;
}

} // namespace script
