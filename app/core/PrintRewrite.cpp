// The exported HTML of the editor's text made ready for the print preview.
#include "app/core/PrintRewrite.h"

#include "platform/core/StringList.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kOpen = "<pre>";
constexpr std::string_view kClose = "</pre>";
constexpr std::string_view kBlank = "&nbsp;";

// Text with its leading blanks and tabs (after the tags that open it) as non-breaking blanks.
std::string Indented(std::string_view text, int tabWidth)
{
    std::size_t i = 0;
    // Tags that open the line (a colour or style set before the first character) are passed over.
    while (i < text.size() && text[i] == '<') {
        const std::size_t end = text.find('>', i);
        if (end == std::string_view::npos)
            break;
        i = end + 1;
    }
    std::size_t j = i;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
        ++j;
    if (j == i)
        return std::string(text);
    std::string out(text.substr(0, i));
    int column = 0;
    for (std::size_t k = i; k < j; ++k) {
        const int next = text[k] == '\t' && tabWidth > 0 ? (column / tabWidth + 1) * tabWidth : column + 1;
        for (; column < next; ++column)
            out += kBlank;
    }
    out.append(text.substr(j));
    return out;
}

} // namespace

namespace printprep {

void RewriteForPrint(TStrings& Lines, int TabWidth)
{
    bool inside = false;
    Lines.BeginUpdate();
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string line = Lines[i];
        std::string_view rest = line;
        std::string out;
        if (!inside) {
            const std::size_t open = rest.find(kOpen);
            if (open == std::string_view::npos)
                continue;
            out.assign(rest.substr(0, open)).append("<code>");
            rest.remove_prefix(open + kOpen.size());
            inside = true;
        }
        const std::size_t close = rest.find(kClose);
        if (close != std::string_view::npos) {
            out += Indented(rest.substr(0, close), TabWidth);
            out.append("</code>").append(rest.substr(close + kClose.size()));
            Lines.SetStrings(i, out);
            break;
        }
        // The rest of the line that opened the block is a line of text only when something follows "<pre>".
        const bool opening = !out.empty();
        if (!opening || !rest.empty())
            out += Indented(rest, TabWidth) + "<br>";
        Lines.SetStrings(i, out);
    }
    Lines.EndUpdate();
}

} // namespace printprep
