// Copies and joins of large texts in pieces, with the run's time checked between them.
#include <algorithm>

#include "platform/core/CaseSearch.h"
#include "script/ScriptRuntime.h"
#include "strings/tavStrings.h"

namespace script {

namespace {

// to += from in pieces, with the time checked after each; to has the room already.
void AppendPieces(const ScriptState& s, std::string& to, std::string_view from)
{
    for (std::size_t done = 0; done < from.size(); done += kTimedPiece) {
        to.append(from.substr(done, kTimedPiece));
        s.CheckTime();
    }
}

} // namespace

void AppendTimed(const ScriptState& s, std::string& to, std::string_view from)
{
    const std::size_t total = to.size() + from.size();
    if (total <= kTimedPiece) {
        to += from;
        return;
    }
    s.CheckTime();
    if (to.capacity() < total) {
        // Growing in place would copy what to holds in one go: the new room is filled piece by piece
        // (with room to spare, so that appending again and again stays linear).
        std::string grown;
        grown.reserve(std::max(total, 2 * to.size()));
        AppendPieces(s, grown, to);
        AppendPieces(s, grown, from); // from may lie inside to, which is still whole
        to.swap(grown);
        return;
    }
    AppendPieces(s, to, from); // the room is there: from stays where it is, even inside to
}

// Every occurrence of old in text replaced by new, left to right; inserted text is not searched again.
// The result's size is worked out first so that a hostile replacement cannot outgrow the limit.
std::string ReplaceAllTimed(const ScriptState& s, const std::string& text, const std::string& old,
                            const std::string& with)
{
    if (old.empty())
        return text;
    std::size_t hits = 0;
    for (std::size_t p = FindTimed(s, text, old); p != std::string::npos; p = FindTimed(s, text, old, p + old.size()))
        ++hits;
    if (with.size() > old.size())
        s.CheckLength(text.size() + hits * (with.size() - old.size()));
    std::string out;
    out.reserve(text.size() + hits * with.size());
    std::size_t from = 0;
    for (std::size_t p = FindTimed(s, text, old); p != std::string::npos; p = FindTimed(s, text, old, from)) {
        AppendTimed(s, out, std::string_view(text).substr(from, p - from));
        AppendTimed(s, out, with);
        from = p + old.size();
    }
    AppendTimed(s, out, std::string_view(text).substr(from));
    return out;
}

std::string CopyTimed(const ScriptState& s, std::string_view text)
{
    std::string out;
    AppendTimed(s, out, text);
    return out;
}

} // namespace script

namespace script {
namespace {

// How many start positions one window of a search covers: a window costs about kTimedPiece character
// comparisons at worst, however long the sought text is.
std::size_t WindowStarts(std::size_t subLength)
{
    return std::max<std::size_t>(1, kTimedPiece / std::max<std::size_t>(1, subLength));
}

} // namespace

int PosTextTimed(const ScriptState& s, std::string_view sub, std::string_view text, int start)
{
    const std::size_t first = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    const std::size_t starts = WindowStarts(sub.size());
    if (sub.empty() || first >= text.size() || sub.size() > text.size() - first ||
        text.size() - first - sub.size() < starts)
        return PosText(sub, text, start);
    const std::size_t last = text.size() - sub.size(); // the last start position
    for (std::size_t from = first; from <= last; from += starts) {
        s.CheckTime();
        const std::size_t count = std::min(starts, last - from + 1);
        const int p = PosText(sub, text.substr(from, count + sub.size() - 1));
        if (p > 0)
            return static_cast<int>(from) + p;
    }
    return 0;
}

int LastPosTextTimed(const ScriptState& s, std::string_view sub, std::string_view text)
{
    const std::size_t starts = WindowStarts(sub.size());
    if (sub.empty() || sub.size() > text.size() || text.size() - sub.size() < starts)
        return LastPosText(sub, text);
    // Windows from the end: each covers the start positions [from, from + count).
    for (std::size_t end = text.size() - sub.size() + 1; end > 0;) {
        s.CheckTime();
        const std::size_t count = std::min(starts, end);
        const std::size_t from = end - count;
        const int p = LastPosText(sub, text.substr(from, count + sub.size() - 1));
        if (p > 0)
            return static_cast<int>(from) + p;
        end = from;
    }
    return 0;
}

std::size_t FindTimed(const ScriptState& s, std::string_view text, std::string_view sub, std::size_t from)
{
    const std::size_t starts = WindowStarts(sub.size());
    if (sub.empty() || from >= text.size() || sub.size() > text.size() - from ||
        text.size() - from - sub.size() < starts)
        return text.find(sub, from);
    const std::size_t last = text.size() - sub.size();
    for (; from <= last; from += starts) {
        s.CheckTime();
        const std::size_t count = std::min(starts, last - from + 1);
        const std::size_t p = text.substr(from, count + sub.size() - 1).find(sub);
        if (p != std::string_view::npos)
            return from + p;
    }
    return std::string_view::npos;
}

std::string MapTimed(const ScriptState& s, std::string_view text, std::string (*map)(std::string_view))
{
    if (text.size() <= kTimedPiece)
        return map(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t done = 0; done < text.size(); done += kTimedPiece) {
        s.CheckTime();
        out += map(text.substr(done, kTimedPiece));
    }
    return out;
}

} // namespace script

namespace script {

int CompareTimed(const ScriptState& s, std::string_view a, std::string_view b,
                 int (*compare)(std::string_view, std::string_view) noexcept)
{
    const std::size_t common = std::min(a.size(), b.size());
    if (common <= kTimedPiece)
        return compare(a, b);
    // Pieces of the same length from both: the first that differs decides, as in one comparison.
    for (std::size_t done = 0; done < common; done += kTimedPiece) {
        s.CheckTime();
        const std::size_t n = std::min(kTimedPiece, common - done);
        if (const int c = compare(a.substr(done, n), b.substr(done, n)); c != 0)
            return c;
    }
    return compare(a.substr(common), b.substr(common));
}

} // namespace script
