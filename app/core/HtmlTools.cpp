// What the HTML editing commands write and find, without the editor.
#include "app/core/HtmlTools.h"

#include "platform/core/FileUtils.h"
#include "strings/tavStrings.h"

#include <algorithm>
#include <cstdio>

namespace htmltools {

std::string ColorText(TColor Color)
{
    // TColor keeps red in its low byte, so the bytes are written in reverse: an RGB value of
    // 0x0000FF becomes "#FF0000". Eight chars hold "#", six digits and the terminator.
    const auto rgb = static_cast<unsigned>(ColorToRGB(Color));
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb & 0xFFu, (rgb >> 8) & 0xFFu, (rgb >> 16) & 0xFFu);
    return text;
}

std::string TableHTML(int Columns, int Rows, TColor Color, bool Border, bool FullWidth)
{
    std::string html = "<table bgcolor=\"" + ColorText(Color) + "\"";
    html += Border ? " border=\"1\"" : " border=\"0\"";
    if (FullWidth)
        html += " width=\"100%\"";
    html += ">\r\n";
    // Rows or Columns of 0 or below write no rows or no cells; the table tags are still written.
    for (int r = 0; r < Rows; ++r) {
        html += "  <tr>\r\n";
        for (int c = 0; c < Columns; ++c)
            html += "    <td>*</td>\r\n";
        html += "  </tr>\r\n";
    }
    html += "</table>\r\n";
    return html;
}

const char* Doctype(int Index)
{
    static const char* const declarations[DoctypeCount] = {
        "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/REC-html40/loose.dtd\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Frameset//EN\" "
        "\"http://www.w3.org/TR/REC-html40/frameset.dtd\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">",
    };
    // An index out of range gives an empty string rather than null, so the result can always be
    // inserted.
    return Index >= 0 && Index < DoctypeCount ? declarations[Index] : "";
}

std::string NewDocument(std::string_view Title)
{
    // Title is inserted as it is, with nothing escaped.
    return "<html><head><title>" + std::string(Title) + "</title></head>\r\n<body>\r\n\r\n</body></html>";
}

std::string PreSelection(std::string_view Selection)
{
    std::string escaped;
    escaped.reserve(Selection.size());
    // Only the angle brackets are escaped; "&" and quotes pass through unchanged.
    for (char c : Selection) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return "\r\n<pre>\r\n" + escaped + "\r\n</pre>\r\n";
}

bool ExportedCode(std::string_view Exported, std::string& Code)
{
    const std::size_t from = Exported.find("<code>");
    if (from == std::string_view::npos)
        return false;
    const std::size_t close = Exported.find("</code>", from);
    if (close == std::string_view::npos)
        return false;
    // "</code>" has seven characters, so +8 takes one more; min clamps when the marker ends the
    // text. In "x<code>a</code>\r\n", from=1 and close=8, which gives "<code>a</code>\r".
    const std::size_t end = std::min(Exported.size(), close + 8); // with the character after it
    Code.assign(Exported.substr(from, end - from));
    return true;
}

std::string QuotedName(std::string_view Name)
{
    std::string quoted;
    for (char c : Name) {
        if (c == '"')
            quoted += "&quot;";
        else
            quoted += c;
    }
    return quoted;
}

std::string LinkTag(std::string_view FileName)
{
    // ChangeFileExt with an empty extension drops only the last extension, so "a.b.html" shows as
    // "a.b". The shown text is not quoted.
    return "<a href=\"" + QuotedName(FileName) + "\">" + ChangeFileExt(std::string(FileName), "") + "</a>";
}

std::string ImageTag(std::string_view FileName) { return "<img src=\"" + QuotedName(FileName) + "\" border=\"0\">"; }

namespace {

// The counter is per thread and only grows, so tests running on other threads do not change one
// another's figures.
thread_local std::uint64_t t_matchTagWork = 0;

// The forward walk: opening tags like the selection raise the depth, closing tags lower it. Each search
// is repeated only once the walk has passed its last answer, so the walk reads the text about once.
bool MatchForward(std::string_view text, int selStart, std::string_view open, int& from, int& to)
{
    const std::string close = "</" + std::string(open.substr(1)) + ">";
    const int openLength = static_cast<int>(open.size());
    const int closeLength = static_cast<int>(close.size());
    // The search starts past the selected tag, whose count is the starting depth of 1. PosStr
    // positions are 1-based.
    int f = selStart + openLength;
    int depth = 1;
    int o = -1; // the next opening tag at or after f (0: none); -1: not searched
    int c = -1; // the same for the closing tag
    const int stop = static_cast<int>(text.size()) + 1; // where a search that finds nothing stops
    for (;;) {
        // A search runs only when its last answer lies behind f. Once an answer is 0, it is never
        // searched again.
        if (c != 0 && c < f) {
            c = PosStr(close, text, f);
            t_matchTagWork += static_cast<std::uint64_t>(std::max((c != 0 ? c : stop) - f, 0));
        }
        if (c == 0)
            return false;
        if (o != 0 && o < f) {
            o = PosStr(open, text, f);
            t_matchTagWork += static_cast<std::uint64_t>(std::max((o != 0 ? o : stop) - f, 0));
        }
        // The nearer tag decides; with no opening tag left, a closing one always counts. In
        // "<b><b></b></b>" from 1, the open at 4 raises depth to 2, and the closes at 7 and 11
        // lower it, giving From 11 and To 15.
        if (o == 0 || c <= o) {
            if (--depth == 0) {
                from = c;
                to = c + closeLength;
                return true;
            }
            f = c + closeLength;
        } else {
            ++depth;
            f = o + openLength;
        }
    }
}

// The backward walk from a selected closing tag: opening tags lower the depth, closing tags raise it.
bool MatchBackward(std::string_view text, int selStart, std::string_view selection, int& from, int& to)
{
    if (selection.size() < 3)
        return false;                                                   // "</" names no tag
    // The last character is dropped, so "</table" also matches a closing tag written with blanks
    // before its ">".
    const std::string close(selection.substr(0, selection.size() - 1)); // "</table>" -> "</table"
    const std::string open = "<" + close.substr(2);                     // "<table"
    int f = selStart - static_cast<int>(open.size());
    int depth = 1;
    int o = -1, c = -1;       // the last answers, valid for any f above them
    int oFrom = 0, cFrom = 0; // the positions they were searched before
    for (;;) {
        // Reaching the text's start without depth falling to 0 means there is no match.
        if (f < 1)
            return false;
        if (o < 0 || (o != 0 && o >= f) || (o == 0 && f > oFrom)) {
            o = BackPosText(f, open, text);
            oFrom = f;
            t_matchTagWork += static_cast<std::uint64_t>(f - o);
        }
        if (o == 0)
            return false;
        if (c < 0 || (c != 0 && c >= f) || (c == 0 && f > cFrom)) {
            c = BackPosText(f, close, text);
            cFrom = f;
            t_matchTagWork += static_cast<std::uint64_t>(f - c);
        }
        // When the opening tag is the later one, or there is no closing tag before f, it closes
        // one level. A later closing tag nests and adds one.
        if (c == 0 || o >= c) {
            if (--depth == 0) {
                from = o;
                to = o + static_cast<int>(open.size());
                return true;
            }
        } else
            ++depth;
        // f moves before the tag just counted, so the next searches do not find it again.
        f = c > o ? c - 2 : o - 2;
    }
}

} // namespace

bool MatchTag(std::string_view Text, int SelStart, std::string_view Selection, int& From, int& To)
{
    // A SelStart below 1 is not a 1-based position. A selection starting "</" is a closing tag and
    // walks back.
    if (Selection.empty() || Selection[0] != '<' || SelStart < 1)
        return false;
    if (Selection.size() >= 2 && Selection[1] == '/')
        return MatchBackward(Text, SelStart, Selection, From, To);
    return MatchForward(Text, SelStart, Selection, From, To);
}

std::uint64_t MatchTagWork() noexcept { return t_matchTagWork; }

namespace {

bool IsBreak(char c) noexcept { return c == ' ' || c == '-' || c == '\t'; }

void WrapLine(std::string_view line, std::size_t width, std::string& out)
{
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t n = line.size();
    std::size_t start = 0;
    // Each pass writes one output line from start, while the rest is longer than width.
    while (n - start > width) {
        std::size_t at = none; // the break character the line ends with
        char quote = 0;
        for (std::size_t i = start; i < n; ++i) {
            const std::size_t column = i - start; // 0-based
            const char ch = line[i];
            // A blank or a tab just past the limit still ends a line that fits: it is not kept.
            const bool fits = column < width || (column == width && ch != '-' && IsBreak(ch) && !quote);
            // Once a break is known, the first character that does not fit ends the scan at the
            // last break that fits.
            if (at != none && !fits)
                break;
            // Inside quotes every character is skipped, break characters too, until the same quote
            // character closes them.
            if (quote) {
                if (ch == quote)
                    quote = 0;
                continue;
            }
            if (ch == '\'' || ch == '"') {
                quote = ch;
                continue;
            }
            if (IsBreak(ch)) {
                at = i;
                if (!fits)
                    break; // the first break character after the limit
            }
        }
        if (at == none)
            break; // nothing to break at: the rest stays one line
        // A hyphen stays at the end of its line, while a blank or tab is dropped along with any
        // blanks or tabs before it: "well- known" at width 5 gives "well-".
        std::size_t end = line[at] == '-' ? at + 1 : at;
        while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        out.append(line.substr(start, end - start));
        out += "\r\n";
        // Break characters after the break are skipped, hyphens included, so the next line starts
        // on a word.
        start = at + 1;
        while (start < n && IsBreak(line[start]))
            ++start;
    }
    out.append(line.substr(start));
}

} // namespace

std::string WrapText(std::string_view Text, int Columns)
{
    if (Columns < 1)
        return std::string(Text);
    const auto width = static_cast<std::size_t>(Columns);
    std::string out;
    // This is only a capacity guess: two bytes for each possible break, plus slack.
    out.reserve(Text.size() + Text.size() / width * 2 + 16);
    for (std::size_t pos = 0;;) {
        // Only CR LF splits lines; a lone LF stays inside a line. WrapLine begins each line with
        // no quote open.
        const std::size_t eol = Text.find("\r\n", pos);
        WrapLine(Text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos), width, out);
        if (eol == std::string_view::npos)
            break;
        out += "\r\n";
        pos = eol + 2;
    }
    return out;
}

} // namespace htmltools
