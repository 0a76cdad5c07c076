// The user's list files read as plain data: menu files, snippets, chooser lists and their type-ahead, tree
// files, and the text rules of the editor's key handler.
#include "app/core/UserListFiles.h"

#include "platform/core/PasString.h"
#include "strings/tavStrings.h"

// ---------------------------------------------------------------- menu files

std::vector<TUserMenuEntry> ParseMenuLines(const TStrings& Lines)
{
    std::vector<TUserMenuEntry> entries;
    entries.reserve(static_cast<std::size_t>(Lines.Count()));
    // Index of the submenu entry that new items are attached to; -1 attaches them to the menu
    // itself.
    int parent = -1;
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string line = Lines[i];
        // "<<" is tested before "<" because a "<<" line also begins with "<".
        if (line.compare(0, 2, "<<") == 0) {
            parent = -1;
        } else if (line.compare(0, 1, "<") == 0) {
            // Before any item there is no item whose parent could be taken: back to the top.
            parent = entries.empty() ? -1 : entries.back().Parent;
        } else if (line.compare(0, 1, ">") == 0) {
            TUserMenuEntry e;
            e.Parent = parent;
            e.Submenu = true;
            e.Caption = line.substr(1);
            entries.push_back(std::move(e));
            // Items after a ">" line belong to the submenu just made, until a "<" or "<<" line
            // moves back up.
            parent = static_cast<int>(entries.size()) - 1;
        } else {
            TUserMenuEntry e;
            e.Parent = parent;
            e.Tag = i + 1;
            // eq is used as a 1-based position: the caption is the text before it, with its
            // backslashes stripped, and a result of 0 gives an empty caption.
            const int eq = PosTextUnescaped(1, line, "=", '\\');
            std::string caption = StripChar(std::string_view(line).substr(0, eq > 0 ? eq - 1 : 0), '\\');
            const std::size_t open = caption.find('[');
            if (open != std::string::npos) {
                const std::size_t close = caption.find(']', open + 1);
                const std::size_t end = close == std::string::npos ? caption.size() : close;
                // The short-cut text runs from after "[" to "]", or to the caption's end when no
                // "]" follows. Everything from "[" on is cut off, so "Bold [Ctrl+B]" keeps the
                // caption "Bold " with its trailing blank.
                e.ShortCut = TextToShortCut(std::string_view(caption).substr(open + 1, end - open - 1));
                caption.erase(open);
            }
            e.Caption = std::move(caption);
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

std::string EntryCommand(std::string_view Entry)
{
    // A plain find, unlike the unescaped search in ParseMenuLines: an escaped "=" still splits
    // here.
    const std::size_t eq = Entry.find('=');
    return std::string(eq == std::string_view::npos ? Entry : Entry.substr(eq + 1));
}

std::string EntryName(std::string_view Entry) { return NamePart(Entry); }

// ---------------------------------------------------------------- snippets

namespace {

// Non-overlapping occurrences are replaced from left to right, so "~~~" with From "~~" keeps its
// last "~".
std::string ReplaceAll(std::string_view S, std::string_view From, std::string_view To)
{
    std::string out;
    out.reserve(S.size());
    std::size_t p = 0;
    while (true) {
        const std::size_t q = S.find(From, p);
        if (q == std::string_view::npos)
            break;
        out.append(S.substr(p, q - p));
        out.append(To);
        p = q + From.size();
    }
    out.append(S.substr(p));
    return out;
}

} // namespace

TSnippet ExpandSnippet(std::string_view Text, std::string_view Selection)
{
    // Line breaks go in first, so every later offset counts CR LF as two characters.
    std::string t = ReplaceAll(Text, "~~", "\r\n");
    // The caret mark: where the first "|" stood, in the text without any "|".
    std::size_t caret = t.find('|');
    if (caret != std::string::npos)
        t = ReplaceAll(t, "|", "");
    // The selection mark, removed in one pass from left to right as the caret's place is carried along.
    const std::size_t firstPair = t.find("/\\");
    TSnippet result;
    if (firstPair == std::string::npos) {
        result.Text = std::move(t);
        result.Caret = caret == std::string::npos ? -1 : static_cast<int>(caret);
        return result;
    }
    std::string out;
    out.reserve(t.size() + Selection.size());
    std::size_t caretOut = std::string::npos;
    for (std::size_t i = 0; i < t.size();) {
        // The caret's new offset is the output length when the walk reaches its old index, so each
        // mark removed before it moves it back by 2.
        if (caret != std::string::npos && caretOut == std::string::npos && caret <= i)
            caretOut = out.size();
        if (t.compare(i, 2, "/\\") == 0) {
            i += 2;
            continue;
        }
        out += t[i++];
    }
    // A caret at the very end of the text is never reached inside the loop.
    if (caret != std::string::npos && caretOut == std::string::npos)
        caretOut = out.size();
    // No mark is removed before the first one, so its index is the same in out as in t.
    out.insert(firstPair, Selection);
    // A caret behind the selection mark moves with the text put in before it.
    if (caretOut != std::string::npos && caret >= firstPair + 2)
        caretOut += Selection.size();
    result.Text = std::move(out);
    result.Caret = caretOut == std::string::npos ? -1 : static_cast<int>(caretOut);
    return result;
}

std::string CompactLineBreaks(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A CR LF pair becomes one "~~", and a lone CR or LF becomes one too, so ExpandLineBreaks
        // gives every break back as CR LF.
        if (Text[i] == '\r') {
            if (i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
            out += "~~";
        } else if (Text[i] == '\n') {
            out += "~~";
        } else {
            out += Text[i];
        }
    }
    return out;
}

std::string ExpandLineBreaks(std::string_view Text) { return ReplaceAll(Text, "~~", "\r\n"); }

std::string AutoselectLines(std::string_view Text)
{
    TStringList lines;
    // Each line is written in the "=" form that ChooserSectionLines reads as a choice.
    lines.SetText(Text);
    std::string out;
    for (int i = 0; i < lines.Count(); ++i)
        out += "=" + lines[i] + "\r\n";
    return out;
}

// ---------------------------------------------------------------- chooser lists

std::vector<std::string> ChooserSectionNames(const TStrings& Items)
{
    std::vector<std::string> names;
    for (int i = 0; i < Items.Count(); ++i) {
        const std::string line = Items[i];
        if (!line.empty() && line[0] == '[')
            names.push_back(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string());
    }
    return names;
}

bool ChooserSectionLines(const TStrings& Items, std::string_view Name, std::vector<std::string>& Lines)
{
    const std::string header = "[" + std::string(Name) + "]";
    for (int i = 0; i < Items.Count(); ++i) {
        // Only the first matching header is used; later headers with the same name are never read.
        if (!AnsiSameText(Items[i], header))
            continue;
        // Lines is cleared only when the header is found, so a false return leaves the caller's
        // contents as they were.
        Lines.clear();
        for (int j = i + 1; j < Items.Count(); ++j) {
            const std::string line = Items[j];
            // An empty line or any line without a leading "=", such as the next header, ends the
            // section.
            if (line.empty() || line[0] != '=')
                break;
            Lines.push_back(line.substr(1));
        }
        return true;
    }
    return false;
}

std::string ChooserSectionText(const TStrings& Items, std::string_view Name)
{
    std::vector<std::string> lines;
    if (!ChooserSectionLines(Items, Name, lines))
        return {};
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

namespace {

int FirstWithPrefix(const std::vector<std::string>& Items, const std::string& Prefix)
{
    // An empty prefix selects nothing instead of the first item.
    if (Prefix.empty())
        return -1;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].size() >= Prefix.size() &&
            AnsiSameText(std::string_view(Items[i]).substr(0, Prefix.size()), Prefix))
            return static_cast<int>(i);
    return -1;
}

bool IsTypeAheadChar(char C)
{
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
}

} // namespace

bool LookupTypeChar(std::string& SearchText, char C, const std::vector<std::string>& Items, int& Index)
{
    // 27 (Escape) empties the search text, and Index then becomes -1. 8 (Backspace) drops one
    // character and selects again for the shorter prefix.
    if (C == 27) {
        SearchText.clear();
    } else if (C == 8) {
        if (!SearchText.empty())
            SearchText.pop_back();
    } else if (IsTypeAheadChar(C)) {
        SearchText += C;
    } else {
        return false;
    }
    Index = FirstWithPrefix(Items, SearchText);
    // No item begins with the letters so far: the search starts again with the character just typed.
    if (Index < 0 && IsTypeAheadChar(C)) {
        SearchText.assign(1, C);
        Index = FirstWithPrefix(Items, SearchText);
    }
    return true;
}

// ---------------------------------------------------------------- the editor's key handler

int TabBlanks(int X, int W)
{
    if (W < 1)
        return 0;
    // The next stop is at column 1 + k*W. With W 4, X 3 gives 2 blanks, and X 1 or X 5 (on a stop)
    // give a full 4.
    return ((X - 1 + W) / W) * W - X + 1;
}

std::optional<std::string> DotWord(std::string_view Line, int X)
{
    if (Line.empty())
        return std::nullopt;
    // A caret past the line's end stands after blanks: there is no word.
    if (X < 1 || static_cast<std::size_t>(X - 1) > Line.size())
        return std::nullopt;
    // X 1 gives -1 here, and the result is then an empty word rather than nullopt.
    long last = static_cast<long>(X) - 2; // 0-based index of the character before the caret
    if (last >= 0 && (Line[static_cast<std::size_t>(last)] == ')' || Line[static_cast<std::size_t>(last)] == ']')) {
        const char open = Line[static_cast<std::size_t>(last)] == ')' ? '(' : '[';
        // The nearest opening bracket of the same kind is taken, without counting nesting: in
        // "f(a(b))" with the caret after the last ")", the word is "a".
        long p = last - 1;
        while (p >= 0 && Line[static_cast<std::size_t>(p)] != open)
            --p;
        if (p < 0)
            return std::nullopt;
        last = p - 1;
    }
    long first = last + 1;
    while (first > 0) {
        const char c = Line[static_cast<std::size_t>(first - 1)];
        // Only ASCII letters and "_" extend the word, so a digit ends it: "a1" with the caret at
        // its end gives an empty word.
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            break;
        --first;
    }
    return std::string(Line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last + 1 - first)));
}

// ---------------------------------------------------------------- tree files

TTreeFile ParseTreeLines(const TStrings& Lines)
{
    TTreeFile file;
    // Starting at -1 allows level 0 only for the first node.
    int previous = -1;
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string line = Lines[i];
        if (line.empty())
            continue;
        std::size_t level = 0;
        // Each leading tab or blank counts as one level.
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        TTreeLine node;
        node.Level = static_cast<int>(level);
        node.Caption = line.substr(level);
        // Going shallower by any amount is allowed; only a jump of more than one level deeper
        // stops the reading.
        if (node.Level > previous + 1) {
            // The message quotes the caption before its "===" payload is split off.
            file.Error = Format("Invalid level (%d) for item \"%s\" (line %d)", node.Level, node.Caption, i + 1);
            break;
        }
        // The first "===" splits the line; without one the Payload keeps its default of a single
        // blank.
        const std::size_t mark = node.Caption.find("===");
        if (mark != std::string::npos) {
            node.Payload = node.Caption.substr(mark + 3);
            node.Caption.erase(mark);
        }
        previous = node.Level;
        file.Nodes.push_back(std::move(node));
    }
    return file;
}
