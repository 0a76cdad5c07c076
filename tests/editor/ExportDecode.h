// Reading the exporters' output back to text, for the round-trip tests and the fuzz target.
#pragma once

#include "platform/core/Cp1251.h"

#include <cctype>
#include <string>

namespace export_decode {

inline const std::string kHtmlFoot = "</font>\r\n</pre></code>\r\n</body>\r\n</html>";

// The body of a file-form HTML export: between the font tag and the footer.
inline std::string HtmlBody(const std::string& Doc)
{
    const std::size_t a = Doc.find("face=\"Courier New\">");
    const std::size_t z = Doc.rfind(kHtmlFoot);
    if (a == std::string::npos || z == std::string::npos)
        return "<no body>";
    const std::size_t from = a + 19;
    return Doc.substr(from, z - from);
}

// Removes tags and decodes the references of the HTML exporter's body into Out; false for anything the
// exporter does not write (a tag or reference left open, an unknown name or number).
inline bool HtmlText(const std::string& Body, std::string& Out)
{
    for (std::size_t i = 0; i < Body.size();) {
        const char c = Body[i];
        if (c == '<') {
            const std::size_t end = Body.find('>', i);
            if (end == std::string::npos)
                return false;
            i = end + 1;
        } else if (c == '&') {
            const std::size_t semi = Body.find(';', i);
            if (semi == std::string::npos || semi - i < 3 || semi - i > 8)
                return false;
            const std::string name = Body.substr(i + 1, semi - i - 1);
            if (name[0] == '#') {
                unsigned long u = 0;
                for (std::size_t k = 1; k < name.size(); ++k) {
                    if (!std::isdigit(static_cast<unsigned char>(name[k])))
                        return false;
                    u = u * 10 + static_cast<unsigned long>(name[k] - '0');
                }
                if (u == 0xFFFD)
                    Out += '\x98';
                else if (u < 128 || cp1251::FromUnicode(static_cast<char32_t>(u)) == '?')
                    return false;
                else
                    Out += static_cast<char>(cp1251::FromUnicode(static_cast<char32_t>(u)));
            } else if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "copy") {
                Out += name == "lt" ? '<' : name == "gt" ? '>' : name == "amp" ? '&' : name == "quot" ? '"' : '\xA9';
            } else {
                return false;
            }
            i = semi + 1;
        } else {
            Out += c;
            ++i;
        }
    }
    return true;
}

// The text of the RTF exporter's output into Out: the header's groups passed over, control words skipped,
// "\par " a line break, escapes decoded. False when the braces do not balance or an escape is cut off.
inline bool RtfText(const std::string& Doc, std::string& Out)
{
    const std::string start = "\\pard\\plain \r\n";
    std::size_t i = Doc.find(start);
    if (i == std::string::npos)
        return false;
    int depth = 0;
    for (std::size_t j = 0; j < i; ++j) {
        if (Doc[j] == '\\')
            ++j;
        else if (Doc[j] == '{')
            ++depth;
        else if (Doc[j] == '}')
            --depth;
    }
    if (depth != 1)
        return false;
    const auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1; };
    for (i += start.size(); i < Doc.size(); ++i) {
        const char c = Doc[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                return false;
        } else if (c == '\r' && Doc.compare(i, 7, "\r\n\\par ") == 0) {
            Out += "\r\n";
            i += 6;
        } else if (c == '\\') {
            if (i + 1 >= Doc.size())
                return false;
            const char n = Doc[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                Out += n;
                ++i;
            } else if (n == '\'') {
                if (i + 3 >= Doc.size() || hex(Doc[i + 2]) < 0 || hex(Doc[i + 3]) < 0)
                    return false;
                Out += static_cast<char>(hex(Doc[i + 2]) * 16 + hex(Doc[i + 3]));
                i += 3;
            } else {
                std::size_t j = i + 1;
                while (j < Doc.size() && std::isalnum(static_cast<unsigned char>(Doc[j])))
                    ++j;
                if (j < Doc.size() && Doc[j] == ' ')
                    ++j;
                i = j - 1;
            }
        } else {
            Out += c;
        }
    }
    return depth == 0;
}

} // namespace export_decode
