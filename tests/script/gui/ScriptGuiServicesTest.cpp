// The dialog, clipboard and shell words on the visual platform, answered by the dialog seam.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gui/ColorDialog.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Shell.h"
#include "script/ScriptAtoms.h"
#include "script/gui/ScriptGuiServices.h"
#include "script/tavScript.h"
#include "tests/support/TempFolder.h"

namespace {

class GuiWords : public ::testing::Test {
protected:
    TtavScript s;
    std::vector<TDialogRequest> asked;
    // What the next dialogs answer: accepted or not, with this text or colour.
    int result = 1;
    std::string value;
    TColor color = 0;

    void SetUp() override
    {
        s.SetServices(&script::GuiServices::Default());
        SetDialogResponder([this](TDialogRequest& r) {
            asked.push_back(r);
            r.result = r.kind == TDialogRequest::Kind::MessageBox ? (result ? IDYES : IDNO) : result;
            r.value = value;
            if (r.kind == TDialogRequest::Kind::Color)
                static_cast<TColorDialog*>(r.dialog)->Color = color;
            if (r.kind == TDialogRequest::Kind::Open || r.kind == TDialogRequest::Kind::Save)
                static_cast<TOpenDialog*>(r.dialog)->FileName = value;
            return true;
        });
    }
    void TearDown() override { SetDialogResponder(nullptr); }
    std::string Run(const std::string& text)
    {
        try {
            s.SetScript(text);
            return script::ValueText(s.Execute());
        } catch (const Exception& e) {
            return "error: " + e.Message();
        }
    }
};

TEST_F(GuiWords, Dialogs)
{
    value = "typed";
    EXPECT_EQ(Run("'Name?' ask"), "'typed'");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "tavScript");
    EXPECT_EQ(asked[0].text, "Name?");
    EXPECT_EQ(Run("'Sure?' confirm"), "true");
    EXPECT_EQ(Run("'hello' say 1"), "int 1");
    EXPECT_EQ(asked.back().text, "hello");
    value = "/tmp/a.txt";
    EXPECT_EQ(Run("dlgopen"), "'/tmp/a.txt'");
    EXPECT_EQ(Run("dlgsave"), "'/tmp/a.txt'");
    value = "/tmp/\xD0\xB1.txt"; // a name chosen in Cyrillic comes as the script's text ("б")
    EXPECT_EQ(Run("dlgopen"), "'/tmp/\xE1.txt'");
    EXPECT_EQ(Run("dlgsave"), "'/tmp/\xE1.txt'");
    color = 0x0000FF;
    EXPECT_EQ(Run("dlgcolor"), "int 255");

    result = 0;
    EXPECT_EQ(Run("'Name?' ask"), "''");
    EXPECT_EQ(Run("'Sure?' confirm"), "false");
    EXPECT_EQ(Run("dlgopen"), "''");
    EXPECT_EQ(Run("dlgcolor"), "null");
    EXPECT_EQ(Run("dlgcolor :c.set :c.get"), "error: variable c not defined");
}

TEST_F(GuiWords, SelDirOffersTheRecordListFolderAndCreatesANewOne)
{
    const kovra_test::TempFolder folder("kovra-seldir");
    const std::string base = folder.path();
    value = base + "/new/sub";
    result = 0; // the folder does not exist: refusing to create it keeps the old folder
    EXPECT_EQ(Run("'" + base + "' dsobase seldir"), "null");
    EXPECT_EQ(s.DsoFolder(), base);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TDialogRequest::Kind::Folder);
    EXPECT_EQ(asked[0].value, base); // the dialog starts at the record-list folder
    result = 1;                      // now the dialog and the question are confirmed
    asked.clear();
    EXPECT_EQ(Run("'" + base + "' dsobase seldir 'v' 'f' 'k' _L.set _L.save 1"), "int 1");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, TDialogRequest::Kind::MessageBox);
    EXPECT_EQ(asked[1].text, "The folder " + value + " does not exist. Create it?");
    EXPECT_EQ(s.DsoFolder(), value);
    EXPECT_TRUE(std::filesystem::exists(value + "/L.txt"));

    // A folder chosen in Cyrillic ("б") holds the record lists under their letters.
    value = base + "/\xD0\xB1";
    EXPECT_EQ(Run("seldir 'v' 'f' 'k' _L.set _L.save 1"), "int 1");
    EXPECT_EQ(s.DsoFolder(), base + "/\xE1");
    EXPECT_TRUE(std::filesystem::exists(value + "/L.txt"));
}

TEST_F(GuiWords, ClipboardAndShell)
{
    EXPECT_EQ(Run("'from script' copytext pastetext"), "'from script'");
    std::vector<TShellRequest> opened;
    SetShellOpener([&opened](const TShellRequest& r) {
        opened.push_back(r);
        return true;
    });
    s.SetProgramFolder("/opt/kovra/");
    EXPECT_EQ(Run("'%help.html' '-x' shellexecute 1"), "int 1");
    // Names in Cyrillic ("б") reach the desktop as the disk's; a web address keeps its "?".
    EXPECT_EQ(Run("'%\xE1.html' '\xE1.txt' shellexecute 'http://a/?\xE1' '' shellexecute 1"), "int 1");
    // A file name holding "?" (a letter the script cannot spell) opens nothing, even where a file is named
    // so on disk; other addresses, and the parameters, keep theirs.
    const kovra_test::TempFolder folder("kovra-shell");
    std::ofstream(folder / "?.txt") << "not the file meant";
    EXPECT_EQ(Run("'" + (folder / "?.txt") +
                  "' '' shellexecute '%?' '' shellexecute 'prog' 'a?b' shellexecute"
                  " 'WWW.a.b/?q' '' shellexecute 'mailto:a@b?subject=x' '' shellexecute 1"),
              "int 1");
    SetShellOpener(nullptr);
    ASSERT_EQ(opened.size(), 6u);
    EXPECT_EQ(opened[0].file, "/opt/kovra/help.html");
    EXPECT_EQ(opened[0].parameters, "-x");
    EXPECT_EQ(opened[1].file, "/opt/kovra/\xD0\xB1.html");
    EXPECT_EQ(opened[1].parameters, "\xD0\xB1.txt");
    EXPECT_EQ(opened[2].file, "http://a/?\xD0\xB1");
    EXPECT_EQ(opened[3].file, "prog");
    EXPECT_EQ(opened[3].parameters, "a?b");
    EXPECT_EQ(opened[4].file, "WWW.a.b/?q");
    EXPECT_EQ(opened[5].file, "mailto:a@b?subject=x");
}

} // namespace
