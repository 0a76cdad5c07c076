// Include expansion, comment removal and token cutting for the script compiler.
#include "script/ScriptLexer.h"

#include "platform/core/PasString.h"
#include "script/ScriptDeadline.h"
#include "script/ScriptError.h"

namespace script {
namespace {

bool ContainsText(const std::vector<std::string>& list, std::string_view name)
{
    for (const auto& s : list)
        if (AnsiSameText(s, name))
            return true;
    return false;
}

// Expands include directives until none is left, in one pass with a cursor: the text before the first
// directive is final (it holds no "$$", and it never ends with a "$", or the directive would begin there),
// so it moves to the result once. A repeated directive is skipped without moving the rest of the text;
// only an expansion rebuilds the rest, with the included text in front, to be searched again.
std::string ExpandIncludes(std::string text, const PrepareOptions& options, std::vector<std::string>& includes)
{
    std::string out;
    std::string rest = std::move(text);
    size_t pos = 0; // the start of the unexpanded rest
    for (;;) {
        if (DeadlineNow() > options.deadline)
            throw EtavScriptError("parser timed out after " + std::to_string(options.timeOutSeconds) +
                                  " seconds; you may have circular includes");
        const size_t p = rest.find("$$", pos);
        if (p == std::string::npos)
            break;
        const size_t q = rest.find(';', p + 2);
        if (q == std::string::npos)
            throw EtavScriptError("unterminated include near " + rest.substr(p));
        const std::string name = rest.substr(p + 2, q - p - 2) + ".tav";
        if (name.find(' ') != std::string::npos)
            throw EtavScriptError("illegal space character in the include file: " + name);
        out.append(rest, pos, p - pos);
        if (ContainsText(includes, name)) {
            pos = q + 1;
            continue;
        }
        if (options.include == nullptr || !*options.include)
            throw EtavScriptError("onInclude handler not assigned, can not handle include file: " + rest.substr(p));
        std::string value;
        std::string errorStr = "Can not find include file: " + name;
        bool handled = false;
        (*options.include)(name, value, handled, errorStr);
        if (!handled)
            throw EtavScriptError(errorStr);
        value.append(rest, q + 1, std::string::npos);
        rest = std::move(value);
        pos = 0;
        includes.push_back(name);
    }
    out.append(rest, pos, std::string::npos);
    return out;
}

std::string JoinLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    for (;;) {
        const size_t cr = text.find("\r\n", i);
        if (cr == std::string_view::npos)
            break;
        out.append(text.substr(i, cr - i));
        out += ' ';
        i = cr + 2;
    }
    out.append(text.substr(i));
    return Trim(out);
}

// Removes comments in one forward pass. A comment opens where "(*" stands in the text as it is after
// the earlier removals, so a "(" left before a removed comment pairs with a "*" right after it.
std::string RemoveComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '*' && !out.empty() && out.back() == '(') {
            const size_t end = text.find("*)", i);
            if (end == std::string_view::npos)
                throw EtavScriptError("missing \"*)\" comment terminator near (" + std::string(text.substr(i)));
            out.pop_back();
            i = end + 2;
            continue;
        }
        const size_t open = text.find("(*", i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open + 1 - i)); // up to and including the "("
        i = open + 1;
    }
    return out;
}

} // namespace

std::string PrepareSource(std::string_view text, const PrepareOptions& options, std::vector<std::string>& includes)
{
    std::string expanded = ExpandIncludes(std::string(text), options, includes);
    return RemoveComments(JoinLines(expanded));
}

bool TokenReader::GetToken(std::string_view& token)
{
    size_t i = 0;
    while (i < rest_.size() && static_cast<unsigned char>(rest_[i]) <= 32)
        ++i;
    rest_.remove_prefix(i);
    if (rest_.empty())
        return false;
    const char first = rest_[0];
    if (first == '"' || first == '\'' || first == '[') {
        const char close = first == '[' ? ']' : first;
        const size_t end = rest_.find(close, 1);
        if (end == std::string_view::npos)
            throw EtavScriptError(std::string(first == '[' ? "unterminated block near " : "unterminated string near ") +
                                  std::string(rest_));
        token = rest_.substr(0, end + 1);
        rest_.remove_prefix(end + 1);
        return true;
    }
    const size_t blank = rest_.find(' ');
    if (blank == std::string_view::npos) {
        token = rest_;
        rest_ = {};
    } else {
        token = rest_.substr(0, blank);
        rest_.remove_prefix(blank + 1);
    }
    return true;
}

} // namespace script
