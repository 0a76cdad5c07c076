// Copies and joins of large texts in pieces, with the run's time checked between them.
#include <functional>

#include "script/ScriptRuntime.h"

namespace script {

void AppendTimed(const ScriptState& s, std::string& to, std::string_view from)
{
    if (from.size() <= kTimedPiece) {
        to += from;
        return;
    }
    s.CheckTime();
    // from may lie inside to: it is found again by its position after to has made room.
    const std::less<const char*> before;
    const bool inside = !before(from.data(), to.data()) && before(from.data(), to.data() + to.size());
    const std::size_t offset = inside ? static_cast<std::size_t>(from.data() - to.data()) : 0;
    to.reserve(to.size() + from.size());
    const std::string_view source = inside ? std::string_view(to.data() + offset, from.size()) : from;
    for (std::size_t done = 0; done < source.size(); done += kTimedPiece) {
        to.append(source.substr(done, kTimedPiece));
        s.CheckTime();
    }
}

std::string CopyTimed(const ScriptState& s, std::string_view text)
{
    std::string out;
    AppendTimed(s, out, text);
    return out;
}

} // namespace script
