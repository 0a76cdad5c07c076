// What the HTML editing commands write and find, without the editor: colour attribute texts, table
// markup, document type declarations, the new-document skeleton, preformatted selections, the cut of an
// exported fragment, link and image tags for file names, matching tags, and word wrapping.
//
// Positions are 1-based character positions in the editor's whole text (a line break counts 2).
#pragma once

#include "platform/core/Colors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace htmltools {

// "#" and red, green and blue as upper-case hexadecimal digits; system colours are resolved first.
std::string ColorText(TColor Color);

// The table of Columns by Rows cells ("*" in each), every line ending with CR LF.
std::string TableHTML(int Columns, int Rows, TColor Color, bool Border, bool FullWidth);

// The eight document type declarations, HTML 2.0 to HTML 4.01 Frameset (Index 0..7).
constexpr int DoctypeCount = 8;
const char* Doctype(int Index);

std::string NewDocument(std::string_view Title);
// The selection with "<" and ">" escaped, framed as a preformatted block on lines of its own.
std::string PreSelection(std::string_view Selection);
// From an HTML export: its first "<code>" through the character after the first "</code>" after it.
// False (and nothing) when either marker is missing.
bool ExportedCode(std::string_view Exported, std::string& Code);
// A file name inside a double-quoted attribute: a double quote becomes "&quot;".
std::string QuotedName(std::string_view Name);
std::string LinkTag(std::string_view FileName);  // <a href="N">N without extension</a>
std::string ImageTag(std::string_view FileName); // <img src="N" border="0">

// The tag matching the selected opening tag start ("<div") or closing tag ("</div>") at SelStart in
// Text: true with From and To (the position after the match) when found. A selection that does not
// begin with "<" finds nothing. The forward search compares exactly, the backward one ignoring case.
bool MatchTag(std::string_view Text, int SelStart, std::string_view Selection, int& From, int& To);
// The bytes MatchTag's searches have passed over on this thread so far (from where each search started to
// where it stopped): tests compare it between sizes of text.
std::uint64_t MatchTagWork() noexcept;

// Text word-wrapped at Columns: a line is broken after the last blank, "-" or tab at which it still
// fits (a blank or tab at the break is not kept), or else at the first one after the limit; the break
// characters after a break are dropped; nothing between a pair of quotes is broken; existing CR LF
// breaks stay, restart the count and end any open quote. Columns below 1 leave the text as it is.
std::string WrapText(std::string_view Text, int Columns);

} // namespace htmltools
