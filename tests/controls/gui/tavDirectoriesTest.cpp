// The favourite folders: the file, the "%" of the program folder, drops and choices.
#include "controls/tavDirectories.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Dialogs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the file as raw bytes, so CR/LF pairs and high bytes come back unchanged for a
// byte-for-byte comparison; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary root holds the program folder Kovra, a sibling Kovra2 whose name merely begins
// with the program folder's name, and a folder named with a percent sign; the box is linked to the
// folder list dirs.
class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        prog = root + "/Kovra";
        ForceDirectories(prog + "/User/Html");
        ForceDirectories(root + "/Kovra2/x");
        ForceDirectories(root + "/100%/docs");
        box.ProgramDir = prog;
        box.SetDirectoryListBox(&dirs);
        // Each input prompt is logged in asked as caption|text and answered from the front of
        // answers; an empty queue answers as a cancel with result 0. Other dialog kinds are left
        // unhandled by returning false.
        SetDialogResponder([this](TDialogRequest& r) {
            if (r.kind != TDialogRequest::Kind::Input)
                return false;
            asked.push_back(r.caption + "|" + r.text);
            if (answers.empty()) {
                r.result = 0;
                return true;
            }
            r.value = answers.front();
            answers.erase(answers.begin());
            r.result = 1;
            return true;
        });
    }
    // Clears the responder so no later test reaches this fixture through the captured this.
    void TearDown() override { SetDialogResponder({}); }

    // The queued aliases answer the alias prompts the drop raises, in order.
    void Drop(const std::string& folder, std::vector<std::string> aliases)
    {
        dirs.SetDirectory(folder);
        answers = std::move(aliases);
        box.DragDrop(&dirs, 0, 0);
    }
    // The raw alias=path lines as stored, unlike Items, which gives what the box shows.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < box.Favorites()->Count(); ++i)
            lines.push_back(box.Favorites()->Strings(i));
        return lines;
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < box.Items()->Count(); ++i)
            items.push_back(box.Items()->Strings(i));
        return items;
    }
    void Choose(int index)
    {
        box.SetItemIndex(index);
        static_cast<TControl&>(box).Click();
    }

    kovra_test::TempFolder dir;
    std::string root, prog;
    TDirectoryListBox dirs{nullptr};
    TtavDirectories box{nullptr};
    std::vector<std::string> answers, asked;
};

TEST_F(FavoritesTest, LoadAndSaveGiveTheSameBytes)
{
    // A blank line and a line without "=" each show as an empty item, and the two high bytes must
    // survive the round trip unchanged.
    const std::string bytes = "web=%/User/Html\r\n\r\nsrc=/srv/src\r\nnoequals\r\nweird=\xE0\xFF\r\n";
    std::ofstream(root + "/in.txt", std::ios::binary) << bytes;
    box.LoadFromFile(root + "/in.txt");
    EXPECT_EQ(Items(), (std::vector<std::string>{"web", "", "src", "", "weird"}));
    box.SaveToFile(root + "/out.txt");
    EXPECT_EQ(ReadAll(root + "/out.txt"), bytes);

    // LF line ends are read as well and written back as they were.
    std::ofstream(root + "/lf.txt", std::ios::binary) << "a=/x\nb=/y\n";
    box.LoadFromFile(root + "/lf.txt");
    box.SaveToFile(root + "/lf.out");
    EXPECT_EQ(ReadAll(root + "/lf.out"), "a=/x\nb=/y\n");
}

TEST_F(FavoritesTest, ProgramFolderIsStoredAsPercent)
{
    struct Case {
        std::string folder, stored;
    } cases[] = {
        {prog + "/User/Html", "%/User/Html"},
        {prog, "%"},
        {root + "/Kovra2/x", root + "/Kovra2/x"}, // not below the program folder
        {root + "/100%/docs", root + "/100%/docs"},
    };
    // Each case must survive StoredPath and RestoredPath as a round trip back to the same folder.
    for (const Case& c : cases) {
        EXPECT_EQ(box.StoredPath(c.folder), c.stored);
        EXPECT_EQ(box.RestoredPath(c.stored), c.folder);
    }
    // Backslash separators after the "%" are still read as folder separators.
    EXPECT_EQ(box.RestoredPath("%\\User\\Html"), prog + "/User/Html"); // an old list
    // A "%" anywhere but at the start is left as it is.
    EXPECT_EQ(box.RestoredPath("/a/%b"), "/a/%b");
}

TEST_F(FavoritesTest, DropAppendsOrReplacesByAliasIgnoringCase)
{
    Drop(prog + "/User/Html", {"web"});
    EXPECT_EQ(asked, std::vector<std::string>{"Favorite directories|Enter alias:"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"web=%/User/Html"});
    EXPECT_EQ(Items(), std::vector<std::string>{"web"});

    // The alias matches "web" ignoring case, so the line is replaced rather than appended; the
    // line takes the new spelling while the shown item stays "web".
    Drop(root + "/100%/docs", {"WEB"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"WEB=" + root + "/100%/docs"});
    EXPECT_EQ(Items(), std::vector<std::string>{"web"});

    Drop(root, {});   // cancelled
    Drop(root, {""}); // empty alias
    EXPECT_EQ(Lines().size(), 1u);

    // An alias with "=" is asked again.
    Drop(root + "/Kovra2/x", {"a=b", "ab"});
    EXPECT_EQ(Lines().back(), "ab=" + root + "/Kovra2/x");
    // Six prompts: one each for the first two drops, the cancelled and the empty one, and two for
    // the last drop.
    EXPECT_EQ(asked.size(), 6u);
}

TEST_F(FavoritesTest, OnlyTheLinkedFolderListIsAccepted)
{
    TDirectoryListBox other(nullptr);
    bool accept = true;
    // accept starts true, so false here shows the box itself refused the other list.
    box.DragOver(&other, 0, 0, dsDragMove, accept);
    EXPECT_FALSE(accept);
    box.DragOver(&dirs, 0, 0, dsDragMove, accept);
    EXPECT_TRUE(accept);
    int calls = 0;
    box.OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& a) {
        ++calls;
        a = calls == 1; // the second answer wins
    };
    box.DragOver(&dirs, 0, 0, dsDragMove, accept);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(accept);
    answers = {"x"};
    // A drop from an unlinked list adds nothing, even with an alias ready.
    box.DragDrop(&other, 0, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FavoritesTest, ChoosingAnItemUsesItsOwnLine)
{
    // Both lines use the alias "same", so choosing must go by the line's index; a lookup by alias
    // would open the first folder twice.
    std::ofstream(root + "/d.txt") << "same=%/User/Html\r\nsame=" << root << "/100%/docs\r\nempty\r\ngone=/no/such\r\n";
    box.LoadFromFile(root + "/d.txt");
    Choose(0);
    EXPECT_EQ(dirs.Directory(), prog + "/User/Html");
    Choose(1);
    EXPECT_EQ(dirs.Directory(), root + "/100%/docs");
    Choose(2); // no "=": nothing happens
    EXPECT_EQ(dirs.Directory(), root + "/100%/docs");
    // A folder that does not exist throws EInOutError, leaving the chosen folder and all four
    // lines untouched.
    EXPECT_THROW(Choose(3), EInOutError);
    EXPECT_EQ(dirs.Directory(), root + "/100%/docs");
    EXPECT_EQ(Lines().size(), 4u);
}

} // namespace
