// The main window's script commands driven as a user drives them, with the dialogs answered through the
// dialog seam: File > New and Run Script, Run Text Script and Run Selection Script with the output
// window, the user menus' scripts, and the host variables acting on the real editor and files.
#include "app/KovraU.h"

#include "app/ScriptF.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "script/ScriptDeadline.h"

#include "ScratchProgram.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

// An empty editing control holds one empty line.
constexpr const char* kEmpty = "\r\n";
// What Run Text and Run Selection Script report for a run that left nothing on its stack.
constexpr const char* kNoResult = "Could not convert variant of type (Null) into type (String)";

class ScriptCmdsTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
        output = new TScriptF(nullptr);
        CreateDir(root + "scripts");
        CreateDir(root + "user/scripts");
    }
    void TearDown() override
    {
        output->Free();
        ScratchProgramTest::TearDown();
    }
    void Answer(TDialogRequest& r) override
    {
        if (auto* dialog = dynamic_cast<TOpenDialog*>(r.dialog)) {
            dialogs.push_back({dialog->Filter, dialog->Title, dialog->InitialDir});
            dialog->FileName = chosen;
            r.result = chosen.empty() ? 0 : 1;
        } else if (auto* save = dynamic_cast<TSaveDialog*>(r.dialog)) {
            save->FileName = saveAs;
            r.result = saveAs.empty() ? 0 : 1;
        } else {
            messages.push_back(r.text);
            if (r.flags & MB_ICONERROR)
                errors.push_back(r.text);
            r.result = answer;
            if (onMessage) {
                auto act = onMessage;
                onMessage = nullptr;
                act(r.text);
            }
        }
    }
    void Text(const std::string& text)
    {
        form->Editor->SetAllText(text);
        form->Editor->SetCaretPosition(TPoint{1, 1});
        form->Editor->SetModified(false);
    }
    void Select(TPoint from, TPoint to)
    {
        form->Editor->SetSelectionBegin(from);
        form->Editor->SetSelectionEnd(to);
    }
    std::string Output() const { return output->ybOutput->GetAllText(); }

    struct Shown {
        std::string filter, title, folder;
    };
    TScriptF* output = nullptr;
    std::vector<Shown> dialogs;
    std::string chosen, saveAs;
    int answer = IDNO; // to every question
    std::vector<std::string> messages, errors;
    std::function<void(const std::string&)> onMessage;
};

TEST_F(ScriptCmdsTest, RunTextScriptShowsTheResultInTheOutputWindow)
{
    EXPECT_FALSE(output->Visible());
    Text("'sum: ' 1 2 + cstr +\r\n");
    form->RunScript2Click(nullptr);
    EXPECT_TRUE(output->Visible());
    EXPECT_EQ(Output(), "sum: 3\r\n");
    EXPECT_TRUE(errors.empty());

    // A script that leaves nothing has no result to show: the conversion error is reported, the text it
    // set stays set and the output keeps the last result.
    output->Hide();
    Text("'<p>' >text.set\r\n");
    form->RunScript2Click(nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{kNoResult});
    EXPECT_FALSE(output->Visible());
    EXPECT_EQ(Output(), "sum: 3\r\n");
    EXPECT_EQ(form->Editor->GetAllText(), "<p>\r\n");
    // An empty string is a result.
    Text("''\r\n");
    form->RunScript2Click(nullptr);
    EXPECT_TRUE(output->Visible());
    EXPECT_EQ(Output(), kEmpty);
}

TEST_F(ScriptCmdsTest, RunSelectionScriptRunsOnlyTheSelection)
{
    Text("1 2 +\r\n'other'\r\n");
    Select({1, 1}, {6, 1});
    form->RunSelectionScript1Click(nullptr);
    EXPECT_EQ(Output(), "3\r\n");
    // Nothing selected: the empty program leaves nothing, which is reported and not shown.
    output->Hide();
    Select({1, 2}, {1, 2});
    form->RunSelectionScript1Click(nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{kNoResult});
    EXPECT_FALSE(output->Visible());
    EXPECT_EQ(Output(), "3\r\n");
}

TEST_F(ScriptCmdsTest, FailedRunIsReportedKeepsItsActionsAndLeavesTheOutput)
{
    Text("7\r\n");
    form->RunScript2Click(nullptr);
    output->Hide();
    const struct {
        const char* script;
        const char* error;
        const char* textAfter; // the editor's text after the run
    } cases[] = {
        // Set before the failure, so the text stays replaced.
        {"'done' >text.set 'x' >Text.set", "can not assign variable Text", "done\r\n"},
        {">Text.get", "Variable Text not defined", ">Text.get\r\n"},
        {"nosuchword", "nosuchword", "nosuchword\r\n"},
        {"$$missing;", "Can not find include file: missing.tav", "$$missing;\r\n"},
    };
    for (const auto& c : cases) {
        errors.clear();
        Text(std::string(c.script) + "\r\n");
        form->RunScript2Click(nullptr);
        ASSERT_EQ(errors.size(), 1u) << c.script;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_EQ(form->Editor->GetAllText(), c.textAfter) << c.script;
        EXPECT_EQ(Output(), "7\r\n") << c.script;
        EXPECT_FALSE(output->Visible()) << c.script;
    }
}

TEST_F(ScriptCmdsTest, ErrorQuotingALargeTextShowsItsBeginning)
{
    // Run Text Script on a large file that is no script: the error quotes the rest of the text after the
    // first word, which the box shows cut, or laying it out would hold the program for minutes.
    std::string text = "nosuchword ";
    for (int i = 0; text.size() < (4 << 20); ++i)
        text += "line " + std::to_string(i) + " of a large file\r\n";
    Text(text);
    form->RunScript2Click(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("undefined word \"nosuchword\" near line 0 of a large file line 1 ", 0), 0u);
    EXPECT_LE(errors[0].size(), 2003u);
    EXPECT_EQ(errors[0].substr(errors[0].size() - 3), "...");
    EXPECT_EQ(form->Editor->GetAllText(), text);
    // So is a script's own message or question.
    for (const char* word : {"say", "ask drop"}) {
        messages.clear();
        form->RunScriptText(std::string(">text.get ") + word);
        ASSERT_EQ(messages.size(), 1u) << word;
        EXPECT_EQ(messages[0].size(), 2003u) << word;
        EXPECT_EQ(messages[0].rfind("nosuchword line 0 of a large file\r\n", 0), 0u) << word;
    }
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ScriptCmdsTest, FileNewClosesThenRunsTheChosenTemplate)
{
    WriteFile(root + "scripts/page.tav", "'<html>' crlf + '</html>' + >text.set 'new.htm' >file.set");
    Text("old\r\n");
    form->Editor->SetModified(true);
    chosen = root + "scripts/page.tav";
    form->New1Click(nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Save current file?");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filter, "tavScript files (*.tav)|*.tav");
    EXPECT_EQ(dialogs[0].title, "Select Template Script");
    EXPECT_EQ(dialogs[0].folder, root + "scripts");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Editor->GetAllText(), "<html>\r\n</html>\r\n");
    EXPECT_EQ(form->CurrentFile, "new.htm");
    EXPECT_EQ(form->LastFile, "");
    EXPECT_FALSE(output->Visible()); // the result is discarded

    // Cancelled: the previous text was closed all the same, leaving an empty unnamed text.
    Text("kept?\r\n");
    form->CurrentFile = root + "x.txt";
    chosen.clear();
    form->New1Click(nullptr);
    EXPECT_EQ(form->Editor->GetAllText(), kEmpty);
    EXPECT_EQ(form->CurrentFile, "");
}

TEST_F(ScriptCmdsTest, RunScriptRunsAFileFromTheUserScriptsAndLeavesTheOutput)
{
    WriteFile(root + "user/scripts/up.tav", ">text.get ucase >text.set 42");
    Text("abc\r\n");
    chosen = root + "user/scripts/up.tav";
    form->RunScript1Click(nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Select Script to Run");
    EXPECT_EQ(dialogs[0].folder, root + "user/scripts");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(form->Editor->GetAllText(), "ABC\r\n");
    EXPECT_FALSE(output->Visible());
    EXPECT_EQ(Output(), kEmpty);
    // A script file that cannot be read is reported before anything runs.
    chosen = root + "user/scripts/none.tav";
    form->RunScript1Click(nullptr);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(form->Editor->GetAllText(), "ABC\r\n");
}

TEST_F(ScriptCmdsTest, HostVariablesActOnTheWindow)
{
    // Reading the text and setting it back gives the same lines, no extra empty one.
    Text("one\r\ntwo\r\n");
    form->RunScriptText(">text.get >text.set");
    EXPECT_EQ(form->Editor->GetAllText(), "one\r\ntwo\r\n");

    // "file" renames in memory and in the caption only.
    form->LastFile = root + "last.txt";
    form->RunScriptText("'" + root + "renamed.txt' >file.set");
    EXPECT_EQ(form->CurrentFile, root + "renamed.txt");
    EXPECT_EQ(form->LastFile, root + "last.txt");
    EXPECT_EQ(form->CaptionText(), " - renamed.txt");
    EXPECT_FALSE(FileExists(root + "renamed.txt"));

    // Reading "save" saves, without a question, and answers the name.
    form->Editor->SetModified(true);
    form->RunScriptText("'(' >save.get + ')' + >seltext.set");
    EXPECT_EQ(ReadFile(root + "renamed.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(form->Editor->GetAllText(), "(" + root + "renamed.txt)one\r\ntwo\r\n");

    // Setting "save" saves under the name given, which becomes current.
    form->RunScriptText("'" + root + "copy.txt' >save.set");
    EXPECT_EQ(form->CurrentFile, root + "copy.txt");
    EXPECT_EQ(ReadFile(root + "copy.txt"), form->Editor->GetAllText());

    // "line" replaces the caret line and marks the text modified.
    form->Editor->SetModified(false);
    form->Editor->SetCaretPosition(TPoint{1, 2});
    form->RunScriptText(">line.get ucase >line.set");
    EXPECT_EQ(form->Editor->Lines()[1], "TWO");
    EXPECT_TRUE(form->Editor->Modified());

    // "open" then "text" reads the opened file; its save question comes first.
    WriteFile(root + "b.txt", "bee\r\n");
    messages.clear();
    form->RunScriptText("'" + root + "b.txt' >open.set >text.get >seltext.set");
    EXPECT_EQ(messages, std::vector<std::string>{"Save current file?"});
    EXPECT_EQ(form->CurrentFile, root + "b.txt");
    EXPECT_EQ(form->Editor->GetAllText(), "bee\r\nbee\r\n");

    // "highlighter" applies the profile of an extension.
    WriteFile(root + "user/extensions.txt", ".html=%menu%html.menu\r\n");
    WriteFile(root + "user/html.menu", "Bold=<b></b>\r\n");
    form->ExtensionList->LoadFromFile(root + "user/extensions.txt");
    form->RunScriptText("'.html' >highlighter.set");
    EXPECT_EQ(form->UserMenuFile, root + "user/html.menu");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ScriptCmdsTest, OpenStoppedByTheTimeOutLeavesOneWholeText)
{
    // The time is up at each check the opening makes in turn (the save of the old text, the reading of the
    // new one, its profile), until one run no longer meets it: the window then holds either the old text,
    // still modified and under its name, or the new one, whole; the old file is the old one or the saved.
    const std::string oldFile = root + "old.txt", newFile = root + "new.txt";
    WriteFile(newFile, std::string(300000, 'n') + "\r\nnew\r\n");
    WriteFile(root + "user/extensions.txt", ".txt=%menu%txt.menu\r\n");
    WriteFile(root + "user/txt.menu", "Bold=<b></b>\r\n");
    form->ExtensionList->LoadFromFile(root + "user/extensions.txt");
    const std::string edited = std::string(600000, 'e') + "\r\n";
    for (const int reply : {IDYES, IDNO}) {
        answer = reply;
        std::uint64_t stops = 0;
        for (std::uint64_t at = 1;; ++at) {
            ASSERT_LT(at, 100000u);
            WriteFile(oldFile, "old\r\n");
            Text(edited);
            form->CurrentFile = oldFile;
            form->Editor->SetModified(true);
            errors.clear();
            script::RaiseFlagAtCheck(at);
            form->RunScriptText("'" + newFile + "' >open.set");
            script::RaiseFlagAtCheck(0);
            const bool opened = form->CurrentFile == newFile;
            if (opened) {
                EXPECT_EQ(form->Editor->GetAllText(), ReadFile(newFile)) << reply << " " << at;
                EXPECT_FALSE(form->Editor->Modified()) << reply << " " << at;
            } else {
                EXPECT_EQ(form->CurrentFile, oldFile) << reply << " " << at;
                EXPECT_EQ(form->Editor->GetAllText(), edited) << reply << " " << at;
                EXPECT_TRUE(form->Editor->Modified()) << reply << " " << at;
            }
            const std::string onDisk = ReadFile(oldFile);
            EXPECT_TRUE(onDisk == "old\r\n" || (reply == IDYES && onDisk == edited)) << reply << " " << at;
            if (reply == IDYES && opened) {
                EXPECT_EQ(onDisk, edited) << at; // closed only once saved
            }
            if (errors.empty())
                break;
            ++stops;
            for (const std::string& e : errors)
                EXPECT_EQ(e.rfind("Script timed out after 30 seconds", 0), 0u) << e << " " << reply << " " << at;
        }
        // Only the save checks the time: the close, once done, and the reading of the new text are one step.
        EXPECT_EQ(stops > 0, reply == IDYES) << stops;
    }

    // The time runs out while the question is up: the open is carried out whole, and the run stops at its
    // next word.
    script::TestClock clock;
    answer = IDNO;
    Text(edited);
    form->CurrentFile = oldFile;
    form->Editor->SetModified(true);
    errors.clear();
    onMessage = [&clock](const std::string&) { clock.Advance(std::chrono::seconds(31)); };
    form->RunScriptText("'" + newFile + "' >open.set 'late' >seltext.set");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Script timed out after 30 seconds", 0), 0u) << errors[0];
    EXPECT_EQ(form->CurrentFile, newFile);
    EXPECT_EQ(form->Editor->GetAllText(), ReadFile(newFile));
}

TEST_F(ScriptCmdsTest, LineSetWithLineBreaksBecomesAsManyLines)
{
    // Base64 of a lone CR and of a lone LF: the script language has no word for them.
    const struct {
        const char* script;
        const char* text; // after the run, with the caret on the second of "one", "two", "three"
        int lines;
    } cases[] = {
        {"'a' crlf + 'b' + >line.set", "one\r\na\r\nb\r\nthree\r\n", 4},
        {"'a' 'DQ==' decodeb64 + 'b' + 'Cg==' decodeb64 + 'c' + >line.set", "one\r\na\r\nb\r\nc\r\nthree\r\n", 5},
        {">line.get crlf + >line.set", "one\r\ntwo\r\nthree\r\n", 3},
        {">line.get crlf + crlf + '\xEF\xF0\xE8' + >line.set", "one\r\ntwo\r\n\r\n\xEF\xF0\xE8\r\nthree\r\n", 5},
        {"'plain' >line.set", "one\r\nplain\r\nthree\r\n", 3},
    };
    for (const auto& c : cases) {
        Text("one\r\ntwo\r\nthree\r\n");
        form->Editor->SetCaretPosition(TPoint{2, 2});
        form->RunScriptText(c.script);
        EXPECT_EQ(form->Editor->GetAllText(), c.text) << c.script;
        EXPECT_EQ(form->Editor->Lines().Count(), c.lines) << c.script;
        EXPECT_TRUE(form->Editor->Modified()) << c.script;
    }
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ScriptCmdsTest, NamesInCyrillicPassBetweenTheWindowAndItsScripts)
{
    // "папка" and "новый" as the disk holds them (UTF-8) and as scripts spell them (the code page).
    const std::string folderOnDisk = root + "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/";
    const std::string folder = root + "\xEF\xE0\xEF\xEA\xE0/";
    const std::string newOnDisk = "\xD0\xBD\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9.htm", newName = "\xED\xEE\xE2\xFB\xE9.htm";
    CreateDir(folderOnDisk);
    WriteFile(folderOnDisk + "a.txt", "inside");

    // The current file's name, handed to the script, opens that file.
    Text("\r\n");
    form->CurrentFile = folderOnDisk + "a.txt";
    form->RunScriptText(">file.get fileexists cstr '' :v.set >file.get :v.load :v.get + >file.get + >seltext.set");
    EXPECT_EQ(form->Editor->GetAllText(), "Trueinside" + folder + "a.txt\r\n");

    // A name the script gives becomes the disk's: in memory, in the caption, and as a saved file.
    form->RunScriptText("'" + folder + newName + "' >file.set");
    EXPECT_EQ(form->CurrentFile, folderOnDisk + newOnDisk);
    EXPECT_EQ(form->CaptionText(), " - " + newName);
    form->RunScriptText("'" + folder + "b" + newName + "' >save.set");
    EXPECT_TRUE(FileExists(folderOnDisk + "b" + newOnDisk));
    form->RunScriptText("'" + folder + "a.txt' >open.set");
    EXPECT_EQ(form->CurrentFile, folderOnDisk + "a.txt");

    // A user-menu script and an include named in Cyrillic ("б") are read from their files.
    WriteFile(root + "user/\xD0\xB1.tav", "'menu' >text.set");
    form->ExecuteEntry("Run=%tav%\xE1.tav");
    EXPECT_EQ(form->Editor->GetAllText(), "menu\r\n");
    WriteFile(root + "user/\xD0\xB2.tav", "'included' ");
    form->RunScriptText("$$\xE2; >text.set");
    EXPECT_EQ(form->Editor->GetAllText(), "included\r\n");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ScriptCmdsTest, IncludesAreReadFromTheUserFolder)
{
    WriteFile(root + "user/lib.tav", "'from user' ");
    WriteFile(root + "scripts/only.tav", "'from scripts' ");
    Text("$$lib; >seltext.set ''\r\n");
    form->RunScript2Click(nullptr);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Editor->GetAllText(), "from user$$lib; >seltext.set ''\r\n");
    Text("$$only;\r\n");
    form->RunScript2Click(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Can not find include file: only.tav"), std::string::npos);
}

TEST_F(ScriptCmdsTest, UserMenuScriptRunsOnTheEditorTab)
{
    WriteFile(root + "user/stamp.tav", "'stamped' >seltext.set");
    Text("\r\n");
    form->book->SetActivePage(form->helptab);
    form->ExecuteEntry("Stamp=%tav%stamp.tav");
    EXPECT_EQ(form->book->ActivePage(), form->etab);
    EXPECT_EQ(form->Editor->GetAllText(), "stamped\r\n");
    EXPECT_FALSE(output->Visible());
}

TEST_F(ScriptCmdsTest, ScriptStartedWhileOneRunsIsRefused)
{
    // The script's message box runs a loop of its own, from which a user-menu script is started.
    Text("\r\n");
    onMessage = [this](const std::string&) { form->RunScriptText("'inner' >seltext.set"); };
    form->RunScriptText("'wait' say 'outer' >seltext.set");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], TScriptHost::kRunningMessage);
    EXPECT_EQ(form->Editor->GetAllText(), "outer\r\n");
    // Once the run ended the next one runs.
    form->RunScriptText("'again' >seltext.set");
    EXPECT_EQ(form->Editor->GetAllText(), "outeragain\r\n");
}

} // namespace
