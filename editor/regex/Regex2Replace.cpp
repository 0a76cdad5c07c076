// The extended regular-expression engine's replace: every match in a text replaced by a fixed text.
#include <string>
#include <string_view>

#include "editor/regex/Regex2.h"
#include "platform/core/ScopeGuard.h"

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
