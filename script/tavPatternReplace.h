// Pattern replace: the small pattern language of "regreplace" and "regreplaceall".
//
// A pattern is a sequence of literal pieces and bracket elements "[Kn:L]" or "[Kn:L|T]": a run of
// characters of class K up to the literal L (several runs, each ending at an L, before the terminator
// T), captured in slot n (0..31). A replacement copies its text and inserts "[n:sep]" as the runs of
// slot n, each followed by sep.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace script {

// The text with the first (or, with all, every) match of pattern replaced. "~~" in the pattern and the
// replacement stands for CR LF. matchCase false compares the letters a to z without regard to case (the
// result keeps the text's own letters). Raises EtavScriptError when the pattern, or a non-empty
// replacement, begins or ends with "*", and when the result would exceed maxLength characters. Every
// other malformed pattern finds nothing. Runs in time linear in the text for a given pattern; check,
// when given, is called now and then on the way (it may raise to end the work), and a text without a
// match comes back as it was given, without a copy.
std::string PatternReplace(std::string text, std::string pattern, std::string replacement, bool all, bool matchCase,
                           std::size_t maxLength = std::string::npos, const std::function<void()>& check = {});

} // namespace script
