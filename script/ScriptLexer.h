// Script source preparation (include expansion, line breaks, comments) and the token cutter.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// Supplies the text of one include file: (file name with ".tav", text, handled, error text).
// Returns nothing; the result is in the reference arguments as the host left them.
using IncludeFn =
    std::function<void(const std::string& file, std::string& value, bool& handled, std::string& errorStr)>;

struct PrepareOptions {
    const IncludeFn* include = nullptr; // nullptr: no include handler assigned
    int timeOutSeconds = 30;            // named in the include time-out message
    std::chrono::steady_clock::time_point deadline;
};

// Expands "$$name;" includes (each file once; the names land in includes), turns CR LF into blanks,
// trims both ends and removes "(* ... *)" comments. Raises EtavScriptError with the compiler's texts.
std::string PrepareSource(std::string_view text, const PrepareOptions& options, std::vector<std::string>& includes);

// Cuts blank-separated tokens off a prepared source. Quoted and bracketed tokens end at their
// closing character.
class TokenReader {
public:
    explicit TokenReader(std::string_view source) noexcept : rest_(source) {}

    // False when the source is exhausted. Raises EtavScriptError on an unterminated string or block.
    bool GetToken(std::string_view& token);
    // The source after the last token (what error messages quote as "near").
    std::string_view Rest() const noexcept { return rest_; }

private:
    std::string_view rest_;
};

} // namespace script
