// The user's list files as plain data: menu lines to a menu tree, snippets, chooser sections and the
// type-ahead, tab stops and the auto-dot word, and tree files.
#include "app/core/UserListFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The list is owned by a temporary unique_ptr, so it lives only until the end of the full
// expression that dereferences it; ChooserList keeps the pointer in a named variable because its
// items are read across many statements.
std::unique_ptr<TStringList> ListOf(const std::string& text)
{
    auto list = std::make_unique<TStringList>();
    list->SetText(text);
    return list;
}

// Each entry as "parent|caption|shortcut|tag" (shortcut as text, submenus with ">").
std::vector<std::string> Menu(const std::string& text)
{
    // Flattening each entry into one string lets a single EXPECT_EQ show the whole tree when a
    // case fails.
    std::vector<std::string> out;
    TStringList list;
    list.SetText(text);
    for (const TUserMenuEntry& e : ParseMenuLines(list))
        out.push_back(std::to_string(e.Parent) + "|" + (e.Submenu ? ">" : "") + e.Caption + "|" +
                      ShortCutToText(e.ShortCut) + "|" + std::to_string(e.Tag));
    return out;
}

TEST(MenuFile, LinesBuildTheMenuTree)
{
    struct Case {
        const char* text;
        std::vector<std::string> menu;
    } cases[] = {
        {">Tags\r\nBold[Ctrl+B]=<b>/\\</b>\r\nItalic=<i>/\\</i>|\r\n<<\r\nAbout=%tav%about.tav\r\n",
         {"-1|>Tags||0", "0|Bold|Ctrl+B|2", "0|Italic||3", "-1|About||5"}},
        // "<" after command items inside a submenu stays in it; right after ">" it goes to the parent.
        {">A\r\nx=1\r\n<\r\ny=2\r\n>B\r\n<\r\nz=3\r\n", {"-1|>A||0", "0|x||2", "0|y||4", "0|>B||0", "0|z||7"}},
        {"Sum \\= total=x\r\na\\\\b=x\r\n", {"-1|Sum = total||1", "-1|a\\b||2"}},
        {"Odd[Nonsense]=x\r\nOpen[F9=y\r\n\r\nplain\r\n", {"-1|Odd||1", "-1|Open|F9|2", "-1|||3", "-1|||4"}},
        // "<" before any item is "<<"; after "<<" a "<" takes the parent of the item made last.
        {"<\r\n>A\r\n>B\r\nx=1\r\n<<\r\n<\r\ny=2\r\n", {"-1|>A||0", "0|>B||0", "1|x||4", "1|y||7"}},
        {"&Save && go=x\r\n", {"-1|&Save && go||1"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Menu(c.text), c.menu) << c.text;
}

// The command is the text after the first "=", so "Sum \= total=x" gives " total=x"; the name
// stops at the first "=", and without one both give the whole entry.
TEST(MenuFile, EntriesSplitAtTheFirstPlainEquals)
{
    EXPECT_EQ(EntryCommand("Sum \\= total=x"), " total=x");
    EXPECT_EQ(EntryCommand("no equals"), "no equals");
    EXPECT_EQ(EntryName("a=b=c"), "a");
    EXPECT_EQ(EntryName("whole"), "whole");
}

TEST(MenuFile, ManyLinesAndDeepNesting)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += ">s" + std::to_string(i) + "\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "<\r\n";
    text += "last=x\r\n";
    const auto entries = ParseMenuLines(*ListOf(text));
    ASSERT_EQ(entries.size(), 5001u);
    // Every "<" resolves against s4999, the submenu made last, whose parent is s4998 at index
    // 4998; the tag is the 10001st line, after 5000 ">" lines and 5000 "<" lines.
    EXPECT_EQ(entries.back().Parent, 4998); // each "<" steps out of the submenu made last only
    EXPECT_EQ(entries.back().Tag, 10001);
}

// "~~" becomes CR LF, "/\" takes the selection and "|" marks the caret as a 0-based offset into
// the result, -1 when there is none. In "<a href=|>" the caret is 8, the length of "<a href=". The
// last case shows the "|" goes before "/\" is looked for: "/|\" becomes "/\", then "S", with the
// caret at 0.
TEST(Snippet, MarksTable)
{
    struct Case {
        const char* snippet;
        const char* selection;
        const char* text;
        int caret;
    } cases[] = {
        {"line1~~line2", "", "line1\r\nline2", -1},
        {"<a href=|>/\\</a>", "link", "<a href=>link</a>", 8},
        {"<i>/\\|</i>", "link", "<i>link</i>", 7}, // at the "|", behind the selection
        {"<i>|/\\</i>", "link", "<i>link</i>", 3},
        {"a|b|c", "", "abc", 1}, // the first "|" counts, all go
        {"x/\\y/\\z", "S", "xSyz", -1},
        {"plain", "sel", "plain", -1},
        {"<b>/\\</b>", "", "<b></b>", -1},
        {"a~~|b/\\", "Q", "a\r\nbQ", 3},
        {"/|\\", "S", "S", 0},
    };
    for (const Case& c : cases) {
        const TSnippet s = ExpandSnippet(c.snippet, c.selection);
        EXPECT_EQ(s.Text, c.text) << c.snippet;
        EXPECT_EQ(s.Caret, c.caret) << c.snippet;
    }
}

TEST(Snippet, PasteCompactAndExpandRoundTrip)
{
    const std::string text = "one\r\ntwo\nthree\rfour";
    // CR LF, a lone LF and a lone CR each become "~~". Two breaks in a row become "~~~~" and
    // expand back to two CR LFs, which is why the blank line survives the round trip.
    EXPECT_EQ(CompactLineBreaks(text), "one~~two~~three~~four");
    EXPECT_EQ(ExpandLineBreaks(CompactLineBreaks("a\r\n\r\nb\r\n")), "a\r\n\r\nb\r\n");
    // Each line gets the "=" that marks a choice, and every line, the last one included, ends with
    // CR LF.
    EXPECT_EQ(AutoselectLines("a\r\nb"), "=a\r\n=b\r\n");
}

TEST(ChooserList, SectionsAndTheirChoices)
{
    const auto list = ListOf(
        "[head]\r\n=<head>\r\n=</head>\r\n[Table]\r\n=<table>\r\nnot a choice\r\n=x\r\n"
        "[empty]\r\n[next]\r\n=n\r\n[\r\n[]\r\n");
    const TStringList& items = *list;
    // A line holding only "[" names a section just as "[]" does, so the list ends with two empty
    // names.
    EXPECT_EQ(ChooserSectionNames(items), (std::vector<std::string>{"head", "Table", "empty", "next", "", ""}));
    EXPECT_EQ(ChooserSectionText(items, "table"), "<table>"); // any case; another line ends the section
    EXPECT_EQ(ChooserSectionText(items, "head"), "<head>\r\n</head>");
    EXPECT_EQ(ChooserSectionText(items, "empty"), "");
    EXPECT_EQ(ChooserSectionText(items, "missing"), "");
    std::vector<std::string> lines{"kept"};
    // A section that is not found returns false and leaves the caller's vector as it was.
    EXPECT_FALSE(ChooserSectionLines(items, "missing", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
    // The empty name matches a nameless section, which holds no choices, so the vector is replaced
    // by an empty one.
    EXPECT_TRUE(ChooserSectionLines(items, "", lines)); // "[]"
    EXPECT_TRUE(lines.empty());
}

TEST(ChooserList, TypeAheadSequences)
{
    const std::vector<std::string> items{"Caption", "Canvas", "Color", "x_1", "Xor"};
    struct Step {
        char c;
        bool handled;
        const char* search;
        int index;
    };
    // A character that extends the search to match nothing starts a new search with that character
    // alone ("can" then 'x' gives "x", index 3). Matching ignores case ("xo" finds Xor). Backspace
    // (8) drops one character, and Escape (27) empties the search. Both reset the index to -1 once
    // the search is empty. '.' and the byte 0xE0 are not handled and leave the search as it was.
    const std::vector<Step> steps{
        {'c', true, "c", 0},  {'a', true, "ca", 0}, {'n', true, "can", 1}, {'x', true, "x", 3},
        {'_', true, "x_", 3}, {8, true, "x", 3},    {'o', true, "xo", 4},  {'z', true, "z", -1},
        {8, true, "", -1},    {8, true, "", -1},    {'.', false, "", -1},  {'\xE0', false, "", -1},
        {'C', true, "C", 0},  {27, true, "", -1},   {'q', true, "q", -1},  {8, true, "", -1},
    };
    std::string search;
    int index = -1;
    for (const Step& s : steps) {
        EXPECT_EQ(LookupTypeChar(search, s.c, items, index), s.handled) << int(s.c);
        EXPECT_EQ(search, s.search) << int(s.c);
        EXPECT_EQ(index, s.index) << int(s.c);
        for (char c : search)
            EXPECT_GE(static_cast<unsigned char>(c), 32u); // never a control character
    }
}

TEST(KeyHandler, TabStops)
{
    struct Case {
        int x, width, blanks;
    } cases[] = {{1, 4, 4}, {3, 4, 2}, {5, 4, 4}, {4, 4, 1}, {8, 8, 1}, {9, 8, 8}, {1, 1, 1}, {7, 0, 0}, {3, -2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TabBlanks(c.x, c.width), c.blanks) << c.x << "/" << c.width;
}

TEST(KeyHandler, WordBeforeTheDot)
{
    struct Case {
        const char* line;
        int x;
        const char* word; // nullptr: the "." is simply typed
    } cases[] = {
        {"Form", 5, "Form"},      {"  x := myObject(x)", 19, "myObject"},
        {"items[3]", 9, "items"}, {"obj2", 5, ""},
        {"a_b", 4, "a_b"},        {"call(a)(b)", 11, ""}, // only the nearest "(" is skipped to
        {"x)", 3, nullptr},                               // no "(" to the left
        {"]", 2, nullptr},        {"Form", 9, nullptr},   // the caret past the end of the line
        {"", 1, nullptr},         {"Form", 1, ""},        // at the start of the line
        {"a.Form", 3, ""},
    };
    for (const Case& c : cases) {
        // x is the 1-based column of the caret, so the word is read from the characters before it.
        // A closing ")" or "]" is skipped back to its opener before the word is taken. A caret
        // past the end of the line, an empty line or a missing opener gives no value.
        const std::optional<std::string> w = DotWord(c.line, c.x);
        if (c.word == nullptr)
            EXPECT_FALSE(w.has_value()) << c.line;
        else
            EXPECT_EQ(w.value_or("<none>"), c.word) << c.line;
    }
}

TEST(TreeFile, LinesGiveNodesLevelsAndPayloads)
{
    const TTreeFile f =
        ParseTreeLines(*ListOf("TForm\r\n\tCaption===Caption := '|';\r\n\tShow\r\n  x\r\n"
                               "\t\tdeep===a===b\r\nTop\r\n\r\n \r\n"));
    EXPECT_TRUE(f.Error.empty()) << f.Error;
    // Eight lines give seven nodes: the empty line is dropped, but the line of one blank becomes a
    // level-1 node with an empty caption; leading tabs and blanks both count one level each, so "
    // x" is at level 2.
    ASSERT_EQ(f.Nodes.size(), 7u);
    const std::vector<std::pair<int, std::string>> expect{{0, "TForm"}, {1, "Caption"}, {1, "Show"}, {2, "x"},
                                                          {2, "deep"},  {0, "Top"},     {1, ""}};
    for (std::size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(f.Nodes[i].Level, expect[i].first) << i;
        EXPECT_EQ(f.Nodes[i].Caption, expect[i].second) << i;
    }
    // The payload is whatever follows the first "===", so "deep===a===b" keeps "a===b"; a line
    // without "===" gets a single blank.
    EXPECT_EQ(f.Nodes[1].Payload, "Caption := '|';");
    EXPECT_EQ(f.Nodes[2].Payload, " ");
    EXPECT_EQ(f.Nodes[4].Payload, "a===b");
}

TEST(TreeFile, ADepthJumpStopsWithTheNodesReadSoFar)
{
    TTreeFile f = ParseTreeLines(*ListOf("A\r\n\tB===b\r\n\t\t\tToo deep\r\nC\r\n"));
    EXPECT_EQ(f.Error, "Invalid level (3) for item \"Too deep\" (line 3)");
    ASSERT_EQ(f.Nodes.size(), 2u);
    EXPECT_EQ(f.Nodes[1].Payload, "b");
    // The first node must be at level 0, so a first line with one tab is rejected with no nodes.
    f = ParseTreeLines(*ListOf("\tfirst\r\n"));
    EXPECT_EQ(f.Error, "Invalid level (1) for item \"first\" (line 1)");
    EXPECT_TRUE(f.Nodes.empty());
}

} // namespace
