// The user's list files read as plain data, with no window: menu files, snippets, chooser lists (selection
// and auto-dot lists) with their type-ahead, tree files, and the editor-side text rules of the key handler.
#pragma once

#include "platform/core/ShortCut.h"
#include "platform/core/StringList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- menu files

// One item of a menu built from a menu file.
struct TUserMenuEntry {
    int Parent = -1;        // the entry it belongs to (an index before its own), -1 for the menu itself
    bool Submenu = false;   // a ">" line
    std::string Caption;    // without its short-cut part; escapes removed
    TShortCut ShortCut = 0; // from "[Ctrl+B]" in the caption, 0 when none or unknown
    int Tag = 0;            // the line's index + 1 for command items, 0 for submenus
};

// The items of a menu file in order: "<<" returns to the top, "<" to the parent of the item made last (to
// the top before any item), ">" opens a submenu, any other line is a command item.
std::vector<TUserMenuEntry> ParseMenuLines(const TStrings& Lines);

// The command of an entry made of a name, "=" and a command: the text after the first "=" (plain search,
// no escapes), or the whole entry when it holds none.
std::string EntryCommand(std::string_view Entry);
// The name of an entry: the text before its first "=", or the whole entry.
std::string EntryName(std::string_view Entry);

// ---- snippets

struct TSnippet {
    std::string Text; // "~~" turned into CR LF, "|" and "/\" removed and the selection put in
    int Caret = -1;   // 0-based offset in Text where the caret goes; -1 when the snippet has no "|"
};
// Applies the snippet marks: "~~" line break, "|" the caret (the first counts, all are removed), "/\" the
// selection (put at the first, all are removed). The caret lands where the "|" stands in the final text,
// after the selection when the "/\" came before it.
TSnippet ExpandSnippet(std::string_view Text, std::string_view Selection);

// Every CR LF (and a lone CR or LF) as "~~", and back.
std::string CompactLineBreaks(std::string_view Text);
std::string ExpandLineBreaks(std::string_view Text);
// Lines of Text, each with "=" in front and followed by CR LF ("Paste as autoselect").
std::string AutoselectLines(std::string_view Text);

// ---- chooser lists

// The section names: each line that begins with "[" without its first and last character.
std::vector<std::string> ChooserSectionNames(const TStrings& Items);
// The choices of section Name (header found without regard to case): the "=" lines after the header, up to
// the first line of another form, without their "=". False when the header is missing.
bool ChooserSectionLines(const TStrings& Items, std::string_view Name, std::vector<std::string>& Lines);
// Those choices joined by CR LF; empty when the header is missing or has no choices.
std::string ChooserSectionText(const TStrings& Items, std::string_view Name);

// The type-ahead of the lookup list: one typed character C changes SearchText and picks the item to select.
// Returns false when the character is not the list's (nothing changes); Index is then left alone. Otherwise
// Index is the first item that begins with SearchText (case ignored), or -1. Control characters never
// enter SearchText.
bool LookupTypeChar(std::string& SearchText, char C, const std::vector<std::string>& Items, int& Index);

// ---- the editor's key handler

// Blanks from column X (1-based) to the next tab stop of width W; 0 for a width below 1.
int TabBlanks(int X, int W);
// The word an auto-dot list is asked about when "." is typed at column X of Line: the letters and "_"
// before the caret, or before the "(" or "[" that a ")" or "]" just before the caret closes. nullopt when
// the "." is simply typed: an empty line, a caret past the line's end, or a bracket that no opening one
// matches on the line.
std::optional<std::string> DotWord(std::string_view Line, int X);

// ---- tree files

struct TTreeLine {
    int Level = 0;
    std::string Caption;
    std::string Payload = " "; // a single blank when the line has no "===" payload
};
struct TTreeFile {
    std::vector<TTreeLine> Nodes; // the nodes read, in file order
    std::string Error;            // empty, or why reading stopped
};
// One node per non-empty line; tabs and blanks at the start give the depth. A line more than one level
// deeper than the node before stops the reading with "Invalid level (%d) for item "%s"" and its line number;
// the nodes read before it stay.
TTreeFile ParseTreeLines(const TStrings& Lines);
