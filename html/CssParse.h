// The CSS reader: style sheets into the style list and STYLE attribute values into a TProperties, with
// the shorthand expansions, descendant selector keys and absolute url() values for linked sheets.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStyleList;
class TProperties;

// The character source of a sheet: the next character, 26 at the end (and on every later call).
using TStyleGetChar = std::function<char()>;

// Reads rules from GetChar into Styles. Ch is the caller's current character on entry (the first
// character of the sheet, or the '>' of a STYLE tag); on return it holds, in upper case, the character
// at which the sheet ended (the '<' of the STYLE end tag, or 26). LinkPath is the folder or URL base of
// a linked sheet (url() values are made absolute against it), empty for STYLE elements. PeekChar, when
// given, tells the next character without taking it; with it, an empty sheet ends at the STYLE end tag.
void ParseStyleSheet(TStyleList& Styles, char& Ch, const TStyleGetChar& GetChar, std::string_view LinkPath,
                     const TStyleGetChar* PeekChar = nullptr);
// The same over a text held in memory (a linked sheet).
void ParseStyleSheetText(TStyleList& Styles, std::string_view Text, std::string_view LinkPath);
// Reads the declarations of a STYLE attribute into Props.
void ParseStyleAttribute(std::string_view S, TProperties& Props);

namespace html {
// Words of a property value (at most MaxIndex + 1), for the shorthand expansions.
std::vector<std::string> SplitValues(std::string_view S, int MaxIndex);
// The selector key of one selector (lower-case, trimmed); Seq gives the sequence number of a
// descendant selector.
std::string SelectorKey(std::string_view Selector, TStyleList& Styles);
} // namespace html
