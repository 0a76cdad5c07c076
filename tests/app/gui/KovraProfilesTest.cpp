// Highlighter files and extension profiles: the file read whole into a record and checked before it is
// applied, the profile lines split into tagged items, and the main window applying both as a user sees it.
#include "app/KovraU.h"
#include "app/core/HighlighterFiles.h"
#include "platform/core/IniFiles32.h"

#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Dialogs.h"

#include "ScratchProgram.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

std::string Scratch(const std::string& text)
{
    static const kovra_test::TempFolder folder;
    static int n = 0;
    const std::string name = folder / ("hl-" + std::to_string(++n) + ".ini");
    WriteFile(name, text);
    return name;
}

// Reads a highlighter file built from the given text into a new record. The current highlighter's
// values are passed in, so any setting the file lacks keeps that value. With multi false, the
// [Multi] section is ignored.
std::unique_ptr<THighlighterSettings> Read(const std::string& text, const TtavGeneralSyn& current, bool multi = false)
{
    const std::string name = Scratch(text);
    TIniFile32 ini(name);
    auto s = std::make_unique<THighlighterSettings>();
    try {
        ReadHighlighterSettings(ini, current, multi, *s);
    } catch (...) {
        std::remove(name.c_str());
        throw;
    }
    std::remove(name.c_str());
    return s;
}

// Index of the key attribute in the record's Attributes. The tests also read index 6 for the
// [string] section.
constexpr std::size_t kKey = 3; // [Key] in the section order

TEST(HighlighterFile, StyleWordsFollowTheValue)
{
    // Each case starts from the style in before, and after is the style the record must hold once
    // the file is read.
    struct Case {
        const char* file;   // the [Key] section's Style line, or none
        TFontStyles before; // the key attribute's style before
        TFontStyles after;
    } cases[] = {
        {"Style=bold,italic", fsUnderline, fsBold | fsItalic},
        {"Style=normal", fsBold | fsStrikeOut, 0},
        {"Style=Bold", fsItalic, 0},                // the words are matched with their case
        {"", fsBold | fsItalic, fsBold | fsItalic}, // no Style keeps the style
        {"Style=", fsUnderline, fsUnderline},       // an empty value counts as missing
        {"Style=underline", fsStrikeOut, fsUnderline | fsStrikeOut},
    };
    // Each case builds a fresh highlighter, so no style carries over from the case before.
    for (const Case& c : cases) {
        TtavGeneralSyn h;
        h.KeyAttri->SetStyle(c.before);
        // A yellow background is set so that the check below shows a file with no Background line
        // keeps the current value.
        h.KeyAttri->SetBackground(clYellow);
        // When c.file is empty, the section holds only a blank line.
        auto s = Read(std::string("[Key]\r\n") + c.file + "\r\n", h);
        EXPECT_EQ(s->Attributes[kKey].Style, c.after) << c.file;
        EXPECT_EQ(s->Attributes[kKey].Background, clYellow) << c.file; // no Background key keeps it
    }
}

// Colours are given by name, in any letter case, and as numbers in $ hex, decimal or 0x hex. For
// example, "$0000FF" and "255" both give 0xFF.
TEST(HighlighterFile, ColoursByNameAndNumber)
{
    struct Case {
        const char* value;
        TColor colour;
    } cases[] = {{"clRed", clRed},
                 {"$0000FF", static_cast<TColor>(0xFF)},
                 {"255", static_cast<TColor>(255)},
                 {"0x00FF00", static_cast<TColor>(0xFF00)},
                 {"clwindow", clWindow}};
    for (const Case& c : cases) {
        TtavGeneralSyn h;
        // The header is lower case and padded with blanks, yet it still fills the String
        // attribute.
        auto s = Read(std::string("  [string]  \r\n") + "Foreground=" + c.value + "\r\n", h);
        // A header in another case or with blanks around it is the same section.
        EXPECT_EQ(s->Attributes[6].Foreground, c.colour) << c.value;
    }
}

// The bad value sits in [Number], after a valid [Comment] and before [Keywords]. The read must
// throw and must leave the highlighter untouched, including the keywords from the later section.
TEST(HighlighterFile, BadColourIsReportedWithFileAndSectionAndChangesNothing)
{
    TtavGeneralSyn h;
    h.CommentAttri->SetForeground(clGreen);
    const std::string name =
        Scratch("[Comment]\r\nForeground=clRed\r\n[Number]\r\nForeground=clBlu\r\n[Keywords]\r\nwhile\r\n");
    TIniFile32 ini(name);
    THighlighterSettings s;
    try {
        ReadHighlighterSettings(ini, h, false, s);
        FAIL() << "a bad colour was accepted";
    } catch (const EHighlighterFileError& e) {
        const std::string m = e.Message();
        EXPECT_NE(m.find("'clBlu' is not a valid integer value"), std::string::npos) << m;
        EXPECT_NE(m.find(name), std::string::npos) << m;
        EXPECT_NE(m.find("[Number]"), std::string::npos) << m;
    }
    // The comment colour set before the read survives, so nothing from the valid [Comment] section
    // was applied.
    EXPECT_EQ(h.CommentAttri->Foreground(), clGreen);
    EXPECT_EQ(h.KeyWords().Count(), 0);
    std::remove(name.c_str());
}

// In [Switches], "0x1" and "2" read as true and "yes" reads as false. TagSwitch has no line, so it
// reads as false.
TEST(HighlighterFile, CommentStylesSwitchesAndLists)
{
    TtavGeneralSyn h;
    auto s = Read(
        "[CommentStyle]\r\nc=1\r\npas=1\r\nansi=0\r\n"
        "[Switches]\r\nKeyCase=0x1\r\nConstCase=yes\r\nDollarVariable=2\r\n"
        "[String Delimiter]\r\nDouble Quotes=1\r\n"
        "[Keywords]\r\n  while  \r\n\r\nbegin=x\r\nat\r\n",
        h);
    EXPECT_EQ(s->Comments, CommentBit(csCStyle) | CommentBit(csPasStyle));
    EXPECT_TRUE(s->KeyCase);
    EXPECT_FALSE(s->ConstCase);
    EXPECT_TRUE(s->DollarVariables);
    EXPECT_FALSE(s->TagSwitch);
    EXPECT_EQ(s->StringDelim, sdDoubleQuote);
    // Keywords are trimmed, the blank line is skipped, and only the text before "=" is kept, so
    // "begin=x" gives "begin".
    EXPECT_EQ(s->KeyWords, (std::vector<std::string>{"while", "begin", "at"})); // trimmed, before "=", file order
    EXPECT_TRUE(s->Constants.empty());                                          // no [Constants]: an empty list

    // A file with no [CommentStyle] and no [String Delimiter] gives no comment bits and the single
    // quote.
    auto none = Read("[Key]\r\nStyle=bold\r\n", h);
    EXPECT_EQ(none->Comments, 0);
    EXPECT_EQ(none->StringDelim, sdSingleQuote);
}

// A [Multi] line is read only when the multi flag is set. Without such a line, the expressions
// read as "L:L" and "X;X". With the flag, a StartExpression of "a(b" makes the read throw.
TEST(HighlighterFile, MultiExpressionsOnlyWithTheFlagAndChecked)
{
    TtavGeneralSyn h;
    const std::string multi = "[Multi]\r\nStartExpression=<script>\r\n";
    EXPECT_EQ(Read(multi, h, false)->StartExpr, "");
    auto s = Read(multi, h, true);
    EXPECT_EQ(s->StartExpr, "<script>");
    EXPECT_EQ(s->EndExpr, "X;X");
    EXPECT_EQ(Read("", h, true)->StartExpr, "L:L");
    EXPECT_THROW(Read("[Multi]\r\nStartExpression=a(b\r\n", h, true), EHighlighterFileError);
    EXPECT_NO_THROW(Read("[Multi]\r\nStartExpression=a(b\r\n", h, false));
}

// ApplyHighlighterSettings copies the record into the highlighter: attribute style and colour,
// comment bits, switches, and both word lists. WordKind then finds each word under its kind.
TEST(HighlighterFile, ApplyGivesTheHighlighterEverySetting)
{
    TtavGeneralSyn h;
    auto s = Read(
        "[Key]\r\nStyle=bold\r\nForeground=clNavy\r\n[CommentStyle]\r\nc=1\r\n"
        "[Switches]\r\nTagSwitch=1\r\n[Constants]\r\nNULL\r\n[Keywords]\r\nint\r\n",
        h);
    ApplyHighlighterSettings(*s, h);
    EXPECT_EQ(h.KeyAttri->Style(), static_cast<TFontStyles>(fsBold));
    EXPECT_EQ(h.KeyAttri->Foreground(), clNavy);
    EXPECT_EQ(h.Comments(), CommentBit(csCStyle));
    EXPECT_TRUE(h.TagSwitch());
    EXPECT_EQ(h.WordKind("int"), tkKey);
    EXPECT_EQ(h.WordKind("NULL"), tkConstant);
}

// The extension is matched in any letter case, and a bare extension works too. A line with an
// empty extension serves a file with no extension, such as Makefile. ".txt=" gives no items. A
// quoted item keeps its blank, an unknown tag gives ptNone, and the eight known tags map to tag
// values 0 to 7 in the order listed.
TEST(ExtensionProfile, LinesGiveTaggedItems)
{
    TStringList list;
    list.SetText(
        ".htm=%hilite%html.ini,%menu%html.menu\r\n"
        "=%tree%plain.tree\r\n"
        ".txt=\r\n"
        ".pas=\"%tree%my tree.tree\" %weird%x, %hilite2%x.ini\r\n"
        ".all=%hilite%1,%hilite2%2,%menu%3,%cmenu%4,%tree%5,%complete%6,%select%7,%dots%8\r\n");
    auto items = ProfileItems(list, "/a/b/page.HTM");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Tag, ptHilite);
    EXPECT_EQ(items[0].File, "html.ini");
    EXPECT_EQ(items[1].Tag, ptMenu);
    EXPECT_EQ(ProfileItems(list, ".htm").size(), 2u); // a bare extension, as scripts pass it
    items = ProfileItems(list, "/a/Makefile");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].File, "plain.tree");
    EXPECT_TRUE(ProfileItems(list, "x.txt").empty());
    EXPECT_TRUE(ProfileItems(list, "x.none").empty());
    items = ProfileItems(list, "u.pas");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Tag, ptTree);
    EXPECT_EQ(items[0].File, "my tree.tree");
    EXPECT_EQ(items[1].Tag, ptNone);
    EXPECT_EQ(items[2].Tag, ptHilite2); // not taken for %hilite%
    EXPECT_EQ(items[2].File, "x.ini");
    items = ProfileItems(list, "z.all");
    ASSERT_EQ(items.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[static_cast<std::size_t>(i)].Tag, static_cast<TProfileTag>(i));
        EXPECT_EQ(items[static_cast<std::size_t>(i)].File, std::to_string(i + 1));
    }
}

// extensions.txt holds the code page's bytes; names opened from disk are UTF-8. Either case of a Cyrillic
// extension finds the line; a letter outside the code page does not stand for the line's "?".
TEST(ExtensionProfile, CyrillicExtensionsMatchNamesOnDiskInEitherCase)
{
    // The list holds single-byte code-page text, while the names below are UTF-8. Lower, upper and
    // mixed case all find the line. A shorter extension, a letter outside the code page or a raw
    // byte does not match; only a real "?" finds the ".?" line.
    TStringList list;
    list.SetText(
        ".\xf2\xf5\xf2=%tree%low.tree\r\n" // ".тхт"
        ".\xc4\xce\xca=%tree%up.tree\r\n"  // ".ДОК"
        ".?=%tree%unknown.tree\r\n");
    const struct {
        const char* name;
        const char* file; // "" when no line applies
    } cases[] = {
        {"/d/заметки.тхт", "low.tree"},
        {"/d/ЗАМЕТКИ.ТХТ", "low.tree"},
        {"Ё.ТхТ", "low.tree"},
        {"/d/отчёт.док", "up.tree"},
        {"/d/a.ДОК", "up.tree"},
        {"/d/a.тх", ""},
        {"/d/a.\u0561", ""},
        {"/d/a.\xff", ""},
        {"/d/a.?", "unknown.tree"},
    };
    for (const auto& c : cases) {
        const auto items = ProfileItems(list, c.name);
        // Only the first item's file is compared, and an empty result compares as "".
        EXPECT_EQ(items.empty() ? "" : items[0].File, c.file) << c.name;
    }
}

// ---- the main window

class ProfilesTest : public kovra_test::ScratchProgramTest {
protected:
    // The base setup runs first, and the main window is created after it, one for each test.
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
    }
    // Every open dialog is recorded and given the chosen name. An empty chosen name returns 0,
    // which acts as a cancel. Message boxes are answered no, and any other request keeps the
    // result it already has.
    void Answer(TDialogRequest& r) override
    {
        if (auto* dialog = dynamic_cast<TOpenDialog*>(r.dialog)) {
            dialogs.push_back({dialog->Filter, dialog->Title, dialog->InitialDir});
            dialog->FileName = chosen;
            r.result = chosen.empty() ? 0 : 1;
        } else if (r.kind == TDialogRequest::Kind::MessageBox) {
            r.result = IDNO;
        }
    }
    // Collects the texts of message boxes shown with the error icon, in the order they were
    // requested.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const auto& r : requests)
            if (r.kind == TDialogRequest::Kind::MessageBox && (r.flags & MB_ICONERROR))
                texts.push_back(r.text);
        return texts;
    }
    // Writes the file into the user folder under root and returns its full path.
    std::string User(const std::string& name, const std::string& text)
    {
        WriteFile(root + "user/" + name, text);
        return root + "user/" + name;
    }
    // Status bar panel 1. The tests expect it to show the applied highlighter file's name without
    // its extension, such as "html" or "one".
    std::string Panel1() const { return form->StatusBar1->Panels()->Items(1)->Text(); }

    struct Shown {
        std::string filter, title, folder;
    };
    // One entry for each open dialog shown, in order, so dialogs[1] is the second dialog.
    std::vector<Shown> dialogs;
    std::string chosen;
};

// The editor draws through the multi highlighter. Its default is the first general highlighter,
// and its single scheme uses the second one.
TEST_F(ProfilesTest, TheEditorShowsTheMultiHighlighterOverBothGeneralOnes)
{
    EXPECT_EQ(form->Editor->HighLighter(), form->wmMultiSyn1);
    EXPECT_EQ(form->wmMultiSyn1->DefaultHighlighter(), form->highlight);
    ASSERT_EQ(form->wmMultiSyn1->Schemes().Count(), 1);
    EXPECT_EQ(form->wmMultiSyn1->Schemes().At(0)->Highlighter(), form->HighLight2);
}

// The profile's highlighter file is applied, but HighlighterFile stays as it was. The missing menu
// file and the tree item raise no error, and the missing menu does not replace html.menu as the
// user menu.
TEST_F(ProfilesTest, OpeningAFileAppliesItsProfile)
{
    User("html.ini", "[Key]\r\nStyle=bold\r\nForeground=clNavy\r\n[Keywords]\r\nbody\r\n");
    User("html.menu", "Bold=<b>/\\</b>\r\n");
    User("extensions.txt", ".htm=%hilite%html.ini,%menu%html.menu,%menu%missing.menu,%tree%t.tree\r\n");
    form->ExtensionList->LoadFromFile(root + "user/extensions.txt");
    form->HighlighterFile = "/chosen.ini";
    // The name on disk is upper case, yet it still finds the ".htm" line.
    WriteFile(root + "page.HTM", "<body>\r\n");
    form->OpenFile(root + "page.HTM");
    EXPECT_EQ(form->highlight->KeyAttri->Foreground(), clNavy);
    EXPECT_EQ(form->highlight->WordKind("body"), tkKey);
    EXPECT_EQ(Panel1(), "html");
    EXPECT_EQ(form->HighlighterFile, "/chosen.ini"); // a profile does not change it
    EXPECT_EQ(form->UserMenuFile, root + "user/html.menu");
    EXPECT_EQ(form->UserMenuList->Count(), 1);
    EXPECT_TRUE(Errors().empty());
}

// The user folder a new installation starts with: each kind of file is named by its own highlighter,
// and an HTML page gets its script regions from the second one.
TEST_F(ProfilesTest, TheShippedProfilesNameEachKindOfFileByItsHighlighter)
{
    // Copies the shipped user files into the scratch user folder, as a new installation would have
    // them.
    for (const char* name : {"extensions.txt", "c.ini", "pascal.ini", "html.ini", "javascript.ini"})
        WriteFile(root + "user/" + name, ReadFile(std::string(KOVRA_RESOURCES) + "/program/user/" + name));
    form->ExtensionList->LoadFromFile(root + "user/extensions.txt");
    const struct {
        const char* file;
        const char* panel;
    } cases[] = {
        {"page.html", "html"}, {"page.htm", "html"}, {"a.c", "c"}, {"u.pas", "pascal"}, {"s.js", "javascript"}};
    for (const auto& c : cases) {
        form->ApplyExtensionProfile(root + c.file);
        EXPECT_EQ(Panel1(), c.panel) << c.file;
    }
    // After the HTML profile, the scheme's expressions are no longer the defaults "L:L" and "X;X".
    form->ApplyExtensionProfile(root + "page.html");
    EXPECT_NE(form->wmMultiSyn1->Schemes().At(0)->StartExpr(), "L:L");
    EXPECT_NE(form->wmMultiSyn1->Schemes().At(0)->EndExpr(), "X;X");
    EXPECT_TRUE(Errors().empty());
}

// extensions.txt is 8-bit text; the files it names are found under their names on disk (UTF-8).
TEST_F(ProfilesTest, AProfileFindsFilesNamedInCyrillic)
{
    // The files are created under UTF-8 names, while the list below names them in code-page bytes.
    // The panel shows the name as the list gives it.
    User("мой.ini", "[Key]\r\nForeground=clNavy\r\n");
    User("мой.menu", "Item=x\r\n");
    form->ExtensionList->SetText(".txt=%hilite%\xec\xee\xe9.ini,%menu%\xec\xee\xe9.menu\r\n");
    form->ApplyExtensionProfile(root + "a.txt");
    EXPECT_EQ(form->highlight->KeyAttri->Foreground(), clNavy);
    EXPECT_EQ(Panel1(), "\xec\xee\xe9");
    EXPECT_EQ(form->UserMenuFile, root + "user/мой.menu");
    EXPECT_TRUE(Errors().empty());
}

// The bad file is reported once, naming its section and file. The highlighter keeps green, since
// the valid Foreground in the same file is not applied, and the panel stays empty. The menu items
// after it still run.
TEST_F(ProfilesTest, ABadHighlighterFileIsReportedAndTheProfileGoesOn)
{
    User("bad.ini", "[Key]\r\nForeground=clNavy\r\n[Dot]\r\nBackground=nonsense\r\n");
    User("a.menu", "Item=x\r\n");
    User("b.menu", "Other=y\r\n");
    form->ExtensionList->SetText(".c=%hilite%bad.ini,%menu%a.menu,%menu%b.menu\r\n");
    form->highlight->KeyAttri->SetForeground(clGreen);
    form->ApplyExtensionProfile("/x/y.c");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("[Dot]"), std::string::npos);
    EXPECT_NE(Errors()[0].find("bad.ini"), std::string::npos);
    EXPECT_EQ(form->highlight->KeyAttri->Foreground(), clGreen);
    EXPECT_EQ(Panel1(), "");
    EXPECT_EQ(form->UserMenuFile, root + "user/b.menu"); // two menus: the second wins
}

// The first command opens the dialog in the user folder and sets the first highlighter,
// HighlighterFile and the panel. It leaves the scheme's expressions alone. The second command sets
// HighLight2 and the scheme's expressions but leaves HighlighterFile alone.
TEST_F(ProfilesTest, SelectHighlighterCommands)
{
    const std::string one = User("one.ini", "[Key]\r\nForeground=clRed\r\n[Multi]\r\nStartExpression=<%\r\n");
    const std::string two = User("two.ini", "[Key]\r\nForeground=clBlue\r\n[Multi]\r\nStartExpression=<%\r\n");
    chosen = one;
    form->SelHighlighter1Click(nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filter, "Highlighter files (*.ini)|*.ini");
    EXPECT_EQ(dialogs[0].title, "Select Highlighter to use");
    EXPECT_EQ(dialogs[0].folder, root + "user/");
    EXPECT_EQ(form->highlight->KeyAttri->Foreground(), clRed);
    EXPECT_EQ(form->HighlighterFile, one);
    EXPECT_EQ(form->wmMultiSyn1->Schemes().At(0)->StartExpr(), "L:L"); // F5 leaves the regions alone
    EXPECT_EQ(Panel1(), "one");

    chosen = two;
    form->SelHighlighter21Click(nullptr);
    EXPECT_EQ(dialogs[1].title, "Select Second Highlighter to use");
    EXPECT_EQ(form->HighLight2->KeyAttri->Foreground(), clBlue);
    EXPECT_EQ(form->HighlighterFile, one);
    EXPECT_EQ(form->wmMultiSyn1->Schemes().At(0)->StartExpr(), "<%");
    // The file gives no EndExpression, so the default "X;X" is read.
    EXPECT_EQ(form->wmMultiSyn1->Schemes().At(0)->EndExpr(), "X;X");

    chosen.clear(); // cancelled: nothing changes
    form->SelHighlighter1Click(nullptr);
    EXPECT_EQ(form->HighlighterFile, one);
}

// The window from SetUp is freed first, so the new window is built after the setting is stored and
// reads the setting while it is constructed.
TEST_F(ProfilesTest, StartLoadsTheStoredHighlighterWithItsRegions)
{
    form->Free();
    const std::string file = User("start.ini", "[Number]\r\nForeground=clFuchsia\r\n[Multi]\r\nEndExpression=%>\r\n");
    TIniFile32(ini).WriteString("Settings", "Highlighter", file);
    form = new TKovraF(nullptr);
    EXPECT_EQ(form->highlight->NumberAttri->Foreground(), clFuchsia);
    EXPECT_EQ(form->wmMultiSyn1->Schemes().At(0)->EndExpr(), "%>");
    EXPECT_EQ(Panel1(), "start");
}

} // namespace

namespace {

// The stored last file is opened while the window is built, which runs that file's profile at
// construction. The tree item there is skipped without an error, and the items after it still
// apply.
TEST_F(ProfilesTest, ATreeItemAtCreationIsSkippedBeforeTheTreeWindowExists)
{
    form->Free();
    User("t.tree", "Root\r\n");
    User("html.ini", "[Key]\r\nForeground=clPurple\r\n");
    User("extensions.txt", ".htm=%tree%t.tree,%hilite%html.ini\r\n");
    WriteFile(root + "page.htm", "<p>\r\n");
    // The lastFile setting makes the constructor open the page and so apply the page's profile.
    TIniFile32(ini).WriteString("Settings", "lastFile", root + "page.htm");
    form = new TKovraF(nullptr);
    EXPECT_EQ(form->CurrentFile, root + "page.htm");
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(form->TreeFile, "");
    EXPECT_EQ(form->highlight->KeyAttri->Foreground(), clPurple); // the items after it still apply
}

} // namespace
