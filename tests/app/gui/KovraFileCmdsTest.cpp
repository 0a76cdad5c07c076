// The main window's file commands driven as a user drives them, with the dialogs answered through the
// dialog seam: open, edit, save and reopen; save as; close; history and recent files; drops; the file
// list; the command prompt; and saves and loads that fail.
#include "app/KovraU.h"

#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/store/ybEditList.h"
#include "platform/core/FileUtils.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Shell.h"

#include "ScratchProgram.h"
#include "support/AddressSpace.h"
#include "support/Permissions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace std::string_literals;

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

class FileCmdsTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
    }
    void Answer(TDialogRequest& r) override
    {
        auto* dialog = dynamic_cast<TOpenDialog*>(r.dialog);
        if (r.kind == TDialogRequest::Kind::MessageBox) {
            r.result = answers.empty() ? IDNO : answers.front();
            if (!answers.empty())
                answers.pop_front();
        } else if (dialog) {
            dialogs.push_back({dialog->Title, dialog->InitialDir});
            dialog->FileName = chosen;
            r.result = chosen.empty() ? 0 : 1;
        }
    }
    std::string File(const std::string& name, const std::string& text = "text\r\n")
    {
        WriteFile(root + name, text);
        return root + name;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : requests)
            if (r.kind == TDialogRequest::Kind::MessageBox)
                texts.push_back(r.text);
        return texts;
    }
    std::vector<std::string> History() const
    {
        std::vector<std::string> items;
        for (int i = 0; i < form->hislist->Items()->Count(); ++i)
            items.push_back(form->hislist->Items()->Strings(i));
        return items;
    }
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> items;
        for (TMenuItem* item : form->ro)
            items.push_back(item->Caption());
        return items;
    }
    // The editor's text without the line break after its last line.
    std::string Text() const
    {
        std::string text = form->Editor->GetAllText();
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        return text;
    }
    void Type(const std::string& text)
    {
        form->Editor->SetCaretPosition(TPoint{1, 1});
        form->Editor->ReplaceSelection(text);
    }
    // Opens through File > Open with the dialog answered.
    void OpenByDialog(const std::string& name)
    {
        chosen = name;
        form->Open1Click(form);
    }

    struct Shown {
        std::string title, folder;
    };
    std::vector<Shown> dialogs;
    std::deque<int> answers;
    std::string chosen;
};

TEST_F(FileCmdsTest, OpenEditSaveReopenKeepsTheBytesAndWritesCrLf)
{
    // After a first CR LF, LF, lone CR, a NUL and Cyrillic bytes load line by line; saving writes them back
    // with CR LF only.
    const std::string original = "one\r\ntwo\rthree\n\xE0\xFF\r\0end"s;
    const std::string name = File("page.htm", original);
    OpenByDialog(name);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].folder, root); // no last file yet: the program's folder
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(form->LastFile, name);
    EXPECT_EQ(form->CaptionText(), " - page.htm");
    EXPECT_EQ(form->Editor->LineCount(), 5);
    EXPECT_FALSE(form->Editor->Modified());
    EXPECT_EQ(ReadFile(name), original); // opening changes nothing on disk
    EXPECT_EQ(History(), std::vector<std::string>{name});
    EXPECT_EQ(Recent(), (std::vector<std::string>{name, "", "", ""}));
    EXPECT_EQ(form->files->Directory(), ExcludeTrailingPathDelimiter(root));

    Type("new ");
    EXPECT_TRUE(form->Editor->Modified());
    form->Save1Click(form);
    const std::string saved = "new one\r\ntwo\r\nthree\r\n\xE0\xFF\r\n\0end\r\n"s;
    EXPECT_EQ(ReadFile(name), saved);
    EXPECT_FALSE(form->Editor->Modified());
    EXPECT_TRUE(Texts().empty());

    // Reopened, the text is the same and saving it again gives the same bytes.
    form->OpenFile(name);
    EXPECT_EQ(form->Editor->GetAllText(), saved);
    form->Save1Click(form);
    EXPECT_EQ(ReadFile(name), saved);

    // The next open dialog starts in the last file's folder.
    OpenByDialog("");
    EXPECT_EQ(dialogs.back().folder, root);
    EXPECT_EQ(form->CurrentFile, name);
}

TEST_F(FileCmdsTest, AFileWithLfLineEndsIsSavedWithLfLineEnds)
{
    // A shell script edited and saved still runs: no CR comes into it.
    const std::string name = File("run.sh", "echo one\necho two\n");
    OpenByDialog(name);
    Type("set -e\necho zero\n");
    form->Save1Click(form);
    EXPECT_EQ(ReadFile(name), "set -e\necho zero\necho one\necho two\n");
    EXPECT_EQ(form->Editor->GetAllText(), "set -e\r\necho zero\r\necho one\r\necho two\r\n");

    // A new text forgets them: it is saved with CR LF.
    form->Close1Click(form);
    Type("new");
    form->SaveFileAs(root + "new.txt");
    EXPECT_EQ(ReadFile(root + "new.txt"), "new\r\n");
}

// A name on disk is the system's bytes (UTF-8); the caption shows its letters in the program's code page.
TEST_F(FileCmdsTest, TheCaptionShowsCyrillicFileNamesAsLetters)
{
    const std::string name = File("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "x\r\n"); // "файл.txt"
    form->OpenFile(name);
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(form->CaptionText(), " - \xF4\xE0\xE9\xEB.txt");
}

// The recent files and the history box keep the names on disk and show them as the system names them; a
// Cyrillic name opens again from either.
TEST_F(FileCmdsTest, RecentFilesAndHistoryShowCyrillicNamesAsLetters)
{
    const std::string name = File("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", "x\r\n"); // "файл.txt"
    const std::string other = File("other.txt");
    form->OpenFile(name);
    form->OpenFile(other);
    const QString shown = QString::fromUtf8(name.c_str());
    EXPECT_EQ(Recent()[1], name);
    EXPECT_EQ(form->ro[1]->Action()->text(), shown);
    EXPECT_EQ(History()[0], name);
    auto* box = qobject_cast<QComboBox*>(form->hislist->Widget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->itemText(0), shown);

    form->ro1Click(form->ro[1]);
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(Text(), "x");
    form->hislist->SetItemIndex(1);
    form->hislistClick(form->hislist);
    EXPECT_EQ(form->CurrentFile, other);
    form->hislist->SetItemIndex(0);
    form->hislistClick(form->hislist);
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(History(), (std::vector<std::string>{name, other}));
}

TEST_F(FileCmdsTest, SaveAsChangesCaptionAndNamesButNotHistoryOrRecentFiles)
{
    const std::string first = File("first.txt");
    form->OpenFile(first);
    CreateDir(root + "sub");
    chosen = root + "sub/second.txt";
    form->SaveAs1Click(form);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Save Editor Contents");
    EXPECT_EQ(dialogs[0].folder, root);
    EXPECT_EQ(ReadFile(chosen), "text\r\n");
    EXPECT_EQ(form->CurrentFile, chosen);
    EXPECT_EQ(form->LastFile, chosen);
    EXPECT_EQ(form->CaptionText(), " - second.txt");
    EXPECT_EQ(form->files->Directory(), root + "sub");
    EXPECT_EQ(History(), std::vector<std::string>{first});
    EXPECT_EQ(Recent()[0], first);
    EXPECT_TRUE(Texts().empty()); // a new name is not asked about

    // An existing file is asked about; No saves nothing.
    const std::string other = File("other.txt", "keep\r\n");
    Type("x");
    chosen = other;
    answers = {IDNO};
    form->SaveAs1Click(form);
    EXPECT_EQ(Texts(), std::vector<std::string>{"This file allready exists. Do you want to overwrite it?"});
    EXPECT_EQ(ReadFile(other), "keep\r\n");
    EXPECT_EQ(form->CurrentFile, root + "sub/second.txt");
    EXPECT_TRUE(form->Editor->Modified());
    answers = {IDYES};
    form->SaveAs1Click(form);
    EXPECT_EQ(ReadFile(other), "xtext\r\n");
    EXPECT_EQ(form->CurrentFile, other);
    EXPECT_FALSE(form->Editor->Modified());
}

// The file panel lists a file saved under a new name at once, in its own folder as in another.
TEST_F(FileCmdsTest, SaveAsListsTheNewFileInTheFilePanel)
{
    form->files->HandleNeeded();
    const std::string first = File("first.txt");
    form->OpenFile(first);
    CreateDir(root + "sub");
    for (const std::string& name : {root + "fresh.txt", root + "sub/other.txt"}) {
        chosen = name;
        form->SaveAs1Click(form);
        std::vector<std::string> listed;
        for (int i = 0; i < form->files->Items()->Count(); ++i)
            listed.push_back(form->files->EntryName(i));
        EXPECT_NE(std::find(listed.begin(), listed.end(), ExtractFileName(name)), listed.end()) << name;
        EXPECT_EQ(form->files->Directory(), ExcludeTrailingPathDelimiter(ExtractFilePath(name)));
    }
}

// A filter of KovraFF.txt is 8-bit text; it lists the names on disk its Cyrillic letters spell, in either case.
TEST_F(FileCmdsTest, TheFilePanelFilterTakesCyrillicExtensionsInEitherCase)
{
    form->files->HandleNeeded();
    for (const char* name : {"заметки.тхт", "ОТЧЁТ.ТХТ", "a.txt", "b.тх"})
        File(name);
    form->files->SetDirectory(ExcludeTrailingPathDelimiter(root));
    form->files->SetMask("*.\xd2\xf5\xd2"); // "*.ТхТ"
    std::vector<std::string> listed;
    for (int i = 0; i < form->files->Items()->Count(); ++i)
        listed.push_back(form->files->EntryName(i));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"ОТЧЁТ.ТХТ", "заметки.тхт"}));
}

TEST_F(FileCmdsTest, SaveOfAnUnnamedTextAsksForAName)
{
    Type("abc");
    chosen = "";
    form->Save1Click(form);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Save Editor Contents");
    EXPECT_EQ(dialogs[0].folder, root);
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(form->CurrentFile, "");

    chosen = root + "named.txt";
    form->Save1Click(form);
    EXPECT_EQ(ReadFile(chosen), "abc\r\n");
    EXPECT_EQ(form->CurrentFile, chosen);
}

TEST_F(FileCmdsTest, CloseAsksAndHonoursTheAnswer)
{
    const std::string name = File("a.txt", "old\r\n");
    struct Case {
        const char* what;
        bool named;
        int answer;
        const char* saveAs; // the name given to the save dialog ("" cancels it)
        bool closed;
        const char* fileAfter;
    };
    const Case cases[] = {
        {"No discards the changes", true, IDNO, "", true, "old\r\n"},
        {"Yes saves under the file's name", true, IDYES, "", true, "new old\r\n"},
        {"Yes on an unnamed text asks for a name", false, IDYES, "b.txt", true, "old\r\n"},
        {"a cancelled name keeps the text", false, IDYES, "", false, "old\r\n"},
        {"Escape keeps the text", true, IDCANCEL, "", false, "old\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(name, "old\r\n");
        DeleteFile(root + "b.txt");
        if (c.named)
            form->OpenFile(name);
        else
            form->Editor->SetAllText("old");
        Type("new ");
        form->book->SetActivePage(form->helptab);
        requests.clear();
        answers = {c.answer};
        chosen = c.saveAs[0] ? root + c.saveAs : std::string();
        form->Close1Click(form);
        EXPECT_EQ(Texts().at(0), "Save current file?") << c.what;
        EXPECT_EQ(ReadFile(name), c.fileAfter) << c.what;
        if (c.saveAs[0]) {
            EXPECT_EQ(ReadFile(root + c.saveAs), "new old\r\n") << c.what;
        }
        if (c.closed) {
            EXPECT_EQ(Text(), "") << c.what;
            EXPECT_EQ(form->CurrentFile, "") << c.what;
            EXPECT_EQ(form->LastFile, "") << c.what;
            EXPECT_EQ(form->CaptionText(), "") << c.what;
            EXPECT_FALSE(form->Editor->Modified()) << c.what;
            // Undo must not bring the closed file's edits into the empty text.
            EXPECT_FALSE(form->Editor->CanUndo()) << c.what;
            EXPECT_EQ(form->book->ActivePage(), form->etab) << c.what;
        } else {
            EXPECT_EQ(Text(), "new old") << c.what;
            EXPECT_TRUE(form->Editor->Modified()) << c.what;
        }
        form->Editor->SetAllText("");
        form->Editor->SetModified(false);
    }

    // The question comes also for an unchanged text.
    requests.clear();
    form->Close1Click(form);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Save current file?"});
}

TEST_F(FileCmdsTest, OpeningOverAModifiedTextAsksFirst)
{
    const std::string target = File("target.txt", "target\r\n");
    // The question comes even when the file to open does not exist; No discards the changes.
    Type("changes");
    form->OpenFile(root + "missing.txt");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Save current file?"});
    EXPECT_EQ(Text(), "");

    // Yes on an unnamed text with the save dialog cancelled: the text stays and nothing is opened.
    Type("changes");
    answers = {IDYES};
    chosen = "";
    form->OpenFile(target);
    EXPECT_EQ(Text(), "changes");
    EXPECT_EQ(form->CurrentFile, "");
    EXPECT_TRUE(History().empty());

    answers = {IDNO};
    form->OpenFile(target);
    EXPECT_EQ(Text(), "target");
    EXPECT_EQ(form->CurrentFile, target);
}

TEST_F(FileCmdsTest, OpeningTheCurrentFileOverChangesReadsItAgain)
{
    // The close of the modified text empties CurrentFile; the name to open must survive it.
    const std::string name = File("a.txt", "disk\r\n");
    form->OpenFile(name);
    Type("changed ");
    answers = {IDNO};
    form->OpenFile(form->CurrentFile);
    EXPECT_EQ(Text(), "disk");
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(form->LastFile, name);
}

TEST_F(FileCmdsTest, HistoryIgnoresCaseAndRecentFilesShiftAsTheyAre)
{
    std::vector<std::string> f;
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "A.TXT"})
        f.push_back(File(n));
    struct Step {
        int open;
        std::vector<int> recent; // indexes into f, newest first; -1 empty
    };
    const Step steps[] = {
        {0, {0, -1, -1, -1}}, {1, {1, 0, -1, -1}}, {2, {2, 1, 0, -1}},
        {3, {3, 2, 1, 0}},    {3, {3, 2, 1, 0}}, // the file of ro1: nothing moves
        {1, {1, 3, 2, 1}},                       // the file of ro3 goes to ro1 and stays in ro4
        {4, {4, 1, 3, 2}},
    };
    for (const Step& s : steps) {
        form->OpenFile(f[static_cast<std::size_t>(s.open)]);
        std::vector<std::string> expected;
        for (int i : s.recent)
            expected.push_back(i < 0 ? std::string() : f[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Recent(), expected) << "after opening " << f[static_cast<std::size_t>(s.open)];
    }
    // Newest last, once each; A.TXT counts as a.txt.
    EXPECT_EQ(History(), (std::vector<std::string>{f[0], f[1], f[2], f[3]}));

    // Written at exit in that order.
    form->Free();
    form = nullptr;
    EXPECT_EQ(ReadFile(root + "user/history.txt"), f[0] + "\r\n" + f[1] + "\r\n" + f[2] + "\r\n" + f[3] + "\r\n");
}

// Names on disk are UTF-8: "в" and "г" (or "Ѐ" and "А") share a lead byte and differ in one byte the code
// page would fold as a letter.
TEST_F(FileCmdsTest, HistoryTellsCyrillicNamesApartButNotTheirCase)
{
    std::vector<std::string> f;
    for (const char* n : {"в.txt", "г.txt", "В.TXT", "Ѐ.txt", "А.txt"})
        f.push_back(File(n));
    for (const std::string& name : f)
        form->OpenFile(name);
    EXPECT_EQ(History(), (std::vector<std::string>{f[0], f[1], f[3], f[4]}));
}

TEST_F(FileCmdsTest, ReopenLoadsWithoutTouchingTheOtherLists)
{
    const std::string a = File("a.txt", "a\r\n");
    const std::string b = File("b.txt", "b\r\n");
    form->OpenFile(a);
    form->OpenFile(b);
    const auto history = History();
    const auto recent = Recent();

    form->ro1Click(form->ro[1]);
    EXPECT_EQ(form->CurrentFile, a);
    EXPECT_EQ(form->LastFile, b);
    EXPECT_EQ(form->CaptionText(), " - a.txt");
    EXPECT_EQ(Text(), "a");
    EXPECT_EQ(History(), history);
    EXPECT_EQ(Recent(), recent);
    EXPECT_TRUE(Texts().empty());

    // Unsaved changes are asked about; Yes saves them under the current name first.
    Type("changed ");
    answers = {IDYES};
    form->ro1Click(form->ro[0]);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Save current file?"});
    EXPECT_EQ(ReadFile(a), "changed a\r\n");
    EXPECT_EQ(form->CurrentFile, b);
    EXPECT_FALSE(form->Editor->Modified());

    // A recent file that is gone: nothing happens.
    DeleteFile(a);
    form->ro1Click(form->ro[1]);
    EXPECT_EQ(form->CurrentFile, b);
}

TEST_F(FileCmdsTest, HistoryBoxOpensAnEntryOrForgetsAMissingOne)
{
    const std::string name = File("here.txt", "here\r\n");
    form->hislist->Items()->Add(root + "gone.txt");
    form->hislist->Items()->Add(name);
    form->hislist->SetItemIndex(0);
    form->hislistClick(form->hislist);
    EXPECT_EQ(History(), std::vector<std::string>{name});
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(form->CurrentFile, "");

    form->hislist->SetItemIndex(0);
    form->hislistClick(form->hislist);
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(History(), std::vector<std::string>{name});
}

TEST_F(FileCmdsTest, DroppedFilesOpenOnlyTheFirstAfterTheSaveQuestion)
{
    const std::string old = File("old.txt", "old\r\n");
    CreateDir(root + "in");
    const std::string first = File("in/first.txt", "first\r\n");
    const std::string second = File("second.txt", "second\r\n");
    form->OpenFile(old);
    Type("edited ");
    answers = {IDYES};

    // A drop from the desktop onto the editor, as the window system delivers it.
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second))});
    QWidget* target = form->Editor->Widget();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);

    EXPECT_EQ(Texts(), std::vector<std::string>{"Save current file?"});
    EXPECT_EQ(ReadFile(old), "edited old\r\n");
    EXPECT_EQ(form->CurrentFile, first);
    EXPECT_EQ(Text(), "first");
    EXPECT_EQ(form->files->Directory(), root + "in");
    EXPECT_EQ(History(), (std::vector<std::string>{old, first}));
}

TEST_F(FileCmdsTest, TheCommandLineOpensItsFileWhenTheWindowIsShown)
{
    const std::string name = File("arg.txt", "from the command line\r\n");
    const std::string arg0 = "kovra";
    const char* argv[] = {arg0.c_str(), name.c_str(), "ignored.txt"};
    SetParams(3, argv);
    form->Free();
    form = new TKovraF(nullptr);
    EXPECT_EQ(form->CurrentFile, "");
    form->SetWindowState(wsNormal);
    form->Show();
    QApplication::processEvents();
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(Text(), "from the command line");
    EXPECT_TRUE(Texts().empty());
}

// A relative name on the command line is taken from the folder the program started in, though the folder
// changes before the window shows; a name that cannot be opened is told.
TEST_F(FileCmdsTest, CommandLineNamesAreTakenFromTheStartFolder)
{
    CreateDir(root + "work");
    const std::string name = File("work/zpipe.c", "int main;\r\n");
    const std::string here = GetCurrentDir();
    struct Back {
        std::string folder;
        ~Back() { SetCurrentDir(folder); }
    } back{here};
    ASSERT_TRUE(SetCurrentDir(root + "work"));
    const char* argv[] = {"kovra", "zpipe.c"};
    SetParams(2, argv);
    ASSERT_TRUE(SetCurrentDir(root + "user"));
    form->SetWindowState(wsNormal);
    form->Show();
    QApplication::processEvents();
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(Text(), "int main;");
    EXPECT_TRUE(Texts().empty());

    const char* missing[] = {"kovra", "../work/gone.c"};
    ASSERT_TRUE(SetCurrentDir(root + "work"));
    SetParams(2, missing);
    form->OpenCommandLineFile();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts().back(), "Cannot open file \"" + root + "work/gone.c\". No such file or directory.");
    EXPECT_EQ(form->CurrentFile, name);
}

// A pipe, named on the command line, in File > Open, in the history, in the file list or dropped, is refused with a message naming it
// instead of waiting for ever for something to write to it; nothing changes.
TEST_F(FileCmdsTest, PipesAreRefusedWithAMessageEverywhere)
{
    const std::string good = File("good.txt", "good\r\n");
    form->OpenFile(good);
    const std::string pipe = root + "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string message = "Cannot open file \"" + pipe + "\". It is not a regular file.";
    OpenByDialog(pipe);
    const char* argv[] = {"kovra", pipe.c_str()};
    SetParams(2, argv);
    form->OpenCommandLineFile();
    form->hislist->Items()->Add(pipe);
    form->hislist->SetItemIndex(1);
    form->hislistClick(form);
    form->files->SetDirectory(ExcludeTrailingPathDelimiter(root));
    form->files->Items()->Add("pipe");
    form->files->SetItemIndex(form->files->Items()->Count() - 1);
    form->filesDblClick(form->files);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(pipe))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Editor->Widget(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Editor->Widget(), &drop);
    EXPECT_EQ(Texts(), (std::vector<std::string>(5, message)));
    EXPECT_EQ(form->CurrentFile, good);
    EXPECT_EQ(Text(), "good");
}

// Running out of memory while a file is read tells which file could not be held.
TEST_F(FileCmdsTest, OutOfMemoryWhileOpeningNamesTheFile)
{
    const std::string big = File("big.txt", "");
    std::error_code failed;
    std::filesystem::resize_file(big, std::uintmax_t{1} << 43, failed); // sparse: 8 TiB of nothing
    if (failed)
        GTEST_SKIP() << "the file system holds no file this large";
    // No mapping this large can be had within the limit, whatever the system's overcommit rule.
    kovra_test::AddressSpaceLimit limit(rlim_t{1} << 30);
    if (!limit.Set())
        GTEST_SKIP() << "the process already reserves too much address space (a sanitizer)";
    OpenByDialog(big);
    limit.Lift();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts().back(), "Cannot open file \"" + big + "\". There is not enough memory to hold it.");
    EXPECT_EQ(form->CurrentFile, "");
}

// A line longer than the store takes is refused with a message naming the file; the open text stays. The
// limit is lowered so that a small file shows it; a line of exactly the limit still opens.
TEST_F(FileCmdsTest, LineTooLongNamesTheFileAndKeepsTheText)
{
    const std::size_t old = ybSetMaxLineSizeForTests(8);
    const auto restore = OnScopeExit([old] { ybSetMaxLineSizeForTests(old); });
    const std::string good = File("good.txt", "good\r\n");
    form->OpenFile(good);
    const std::string wide = File("wide.txt", "short\r\n123456789\r\nend\r\n");
    OpenByDialog(wide);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts().back(), "Cannot open file \"" + wide + "\". Line too long.");
    EXPECT_EQ(form->CurrentFile, good);
    EXPECT_EQ(Text(), "good");
    EXPECT_FALSE(form->Editor->Modified());

    const std::string fits = File("fits.txt", "12345678\r\nend");
    OpenByDialog(fits);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(form->CurrentFile, fits);
    EXPECT_EQ(Text(), "12345678\r\nend");

    // A name in Cyrillic ("\xD0\xB1" on disk) shows in its letter: messages are 8-bit text.
    const std::string cyrillic = File("\xD0\xB1.txt", "123456789\r\n");
    OpenByDialog(cyrillic);
    EXPECT_EQ(Texts().back(), "Cannot open file \"" + ExtractFilePath(cyrillic) + "\xE1.txt\". Line too long.");
}

TEST_F(FileCmdsTest, FileListCommandsJoinTheFolderOnce)
{
    const std::string name = File("listed.txt", "listed\r\n");
    form->files->SetDirectory(ExcludeTrailingPathDelimiter(root));
    form->files->Items()->Add("listed.txt");
    form->files->SetItemIndex(0);
    form->InsertName1Click(form);
    form->Editor->ReplaceSelection(" ");
    form->InsertPath1Click(form);
    EXPECT_EQ(Text(), "listed.txt " + name);

    // At the root the folder already ends with the separator.
    form->files->SetDirectory("/");
    form->Editor->SetAllText("");
    form->InsertPath1Click(form);
    EXPECT_EQ(Text(), "/listed.txt");

    form->Editor->SetModified(false);
    form->files->SetDirectory(ExcludeTrailingPathDelimiter(root));
    form->book->SetActivePage(form->helptab);
    form->filesDblClick(form->files);
    EXPECT_EQ(form->book->ActivePage(), form->etab);
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(Text(), "listed");
}

TEST_F(FileCmdsTest, ThePromptStartsInTheFilesFolderAndProgramsGetTheirParameters)
{
    form->MSDOSprompt1Click(form);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].operation, "open");
    EXPECT_EQ(launched[0].directory, "");

    form->OpenFile(File("x.txt"));
    form->MSDOSprompt1Click(form);
    EXPECT_EQ(launched[1].directory, ExcludeTrailingPathDelimiter(root));
    EXPECT_EQ(launched[1].file, launched[0].file);

    form->RunProgram("/usr/bin/prog", "-a b");
    EXPECT_EQ(launched[2].file, "/usr/bin/prog");
    EXPECT_EQ(launched[2].parameters, "-a b");
    EXPECT_EQ(launched[2].directory, "");
}

TEST_F(FileCmdsTest, ASaveIntoAReadOnlyFolderKeepsTheOldFileTheTextAndTheNames)
{
    CreateDir(root + "locked");
    const std::string name = File("locked/page.txt", "old\r\n");
    form->OpenFile(name);
    Type("new ");
    chmod((root + "locked").c_str(), 0555);
    {
        kovra_test::WithoutPermissionOverride guard;
        if (!guard.Ok())
            GTEST_SKIP() << "the permission override could not be dropped";
        form->Save1Click(form);
        EXPECT_TRUE(Errors());
        EXPECT_EQ(ReadFile(name), "old\r\n");
        EXPECT_EQ(Text(), "new old");
        EXPECT_TRUE(form->Editor->Modified());

        // Save As into the folder: the names stay, so a later Save cannot write over the wrong file.
        requests.clear();
        chosen = root + "locked/copy.txt";
        form->SaveAs1Click(form);
        EXPECT_TRUE(Errors());
        EXPECT_FALSE(FileExists(chosen));
        EXPECT_EQ(form->CurrentFile, name);
        EXPECT_EQ(form->CaptionText(), " - page.txt");
        EXPECT_TRUE(form->Editor->Modified());
    }
    // Nothing was left behind in the folder.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root + "locked"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"page.txt"});
    chmod((root + "locked").c_str(), 0755);
    form->Save1Click(form);
    EXPECT_EQ(ReadFile(name), "new old\r\n");
}

// A disk that fills up during the save: the reason is told with the file's name, the old file stays whole,
// no temporary is left and the text stays modified for a save elsewhere. The full disk is a small memory
// file system mounted in a mount namespace of this process's own, so nothing outside it sees the mount.
TEST_F(FileCmdsTest, AFullDiskIsToldWithItsReasonAndKeepsTheOldFile)
{
    const std::string folder = root + "small";
    CreateDir(folder);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("kovra-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    TScopeGuard unmount([&] { ::umount2(folder.c_str(), MNT_DETACH); });

    const std::string name = File("small/page.txt", "old\r\n");
    form->OpenFile(name);
    Type(std::string(256 * 1024, 'x'));
    form->Save1Click(form);
    ASSERT_TRUE(Errors());
    EXPECT_EQ(Texts().back(), "Cannot write file \"" + name + "\". No space left on device.");
    EXPECT_EQ(ReadFile(name), "old\r\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"page.txt"});
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(Text().size(), 256 * 1024 + 3u);
}

TEST_F(FileCmdsTest, SaveRefusesAReadOnlyFileAndKeepsTheText)
{
    // The folder is writable, so only the file's own mode can stop the save.
    const std::string name = File("readonly.txt", "old\r\n");
    form->OpenFile(name);
    Type("new ");
    chmod(name.c_str(), 0444);
    {
        kovra_test::WithoutPermissionOverride guard;
        if (!guard.Ok())
            GTEST_SKIP() << "the permission override could not be dropped";
        form->Save1Click(form);
    }
    ASSERT_TRUE(Errors());
    EXPECT_EQ(Texts().back(), "Cannot create file \"" + name + "\". Permission denied.");
    EXPECT_EQ(ReadFile(name), "old\r\n");
    EXPECT_EQ(Text(), "new old");
    EXPECT_TRUE(form->Editor->Modified());
    EXPECT_EQ(form->CurrentFile, name);
}

// Save and Save As write regular files only: a pipe would wait for a reader for ever (or keep the text in
// its buffer until it is thrown away), a device would swallow the text or fail half-way, a socket takes no
// file at all. Each is refused with a message that names it, nothing is written, the text stays modified
// and the window keeps its names; Open refuses them as well, and a folder is told as one.
TEST_F(FileCmdsTest, SpecialFilesAreRefusedBySaveSaveAsAndOpen)
{
    const std::string name = File("page.txt", "old\r\n");
    form->OpenFile(name);
    Type("new ");
    const std::string pipe = root + "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> specials = {pipe, "/dev/zero", "/dev/full", "/dev/null"};
    const std::string socketName = root + "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    TScopeGuard closeSocket([sock] { ::close(sock); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketName.size() < sizeof(address.sun_path)) {
        std::copy(socketName.begin(), socketName.end(), address.sun_path);
        ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        specials.push_back(socketName);
    }
    auto expectKept = [&] {
        EXPECT_EQ(form->CurrentFile, name);
        EXPECT_EQ(form->LastFile, name);
        EXPECT_EQ(Text(), "new old");
        EXPECT_TRUE(form->Editor->Modified());
        EXPECT_EQ(ReadFile(name), "old\r\n");
    };
    for (const std::string& special : specials) {
        SCOPED_TRACE(special);
        requests.clear();
        chosen = special;
        answers = {IDYES}; // overwrite the existing name
        form->SaveAs1Click(form);
        ASSERT_TRUE(Errors());
        EXPECT_EQ(Texts().back(), "Cannot create file \"" + special + "\". It is not a regular file.");
        expectKept();

        requests.clear();
        form->Editor->SetModified(false); // no save question before the open
        OpenByDialog(special);
        form->Editor->SetModified(true);
        ASSERT_TRUE(Errors());
        EXPECT_EQ(Texts().back(), "Cannot open file \"" + special + "\". It is not a regular file.");
        expectKept();
    }

    requests.clear();
    chosen = ExcludeTrailingPathDelimiter(root);
    form->SaveAs1Click(form);
    ASSERT_TRUE(Errors());
    EXPECT_EQ(Texts().back(), "Cannot create file \"" + chosen + "\". Is a directory.");
    expectKept();

    // The open file's name taken by a pipe meanwhile: Save neither waits nor writes into it.
    ASSERT_EQ(::unlink(name.c_str()), 0);
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    requests.clear();
    form->Save1Click(form);
    ASSERT_TRUE(Errors());
    EXPECT_EQ(Texts().back(), "Cannot create file \"" + name + "\". It is not a regular file.");
    EXPECT_EQ(form->CurrentFile, name);
    EXPECT_EQ(Text(), "new old");
    EXPECT_TRUE(form->Editor->Modified());
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_LE(::read(fd, &byte, 1), 0);
    ::close(fd);
}

TEST_F(FileCmdsTest, AFileThatCannotBeReadChangesNothing)
{
    const std::string good = File("good.txt", "good\r\n");
    const std::string bad = File("bad.txt", "secret\r\n");
    form->OpenFile(good);
    chmod(bad.c_str(), 0);
    {
        kovra_test::WithoutPermissionOverride guard;
        if (!guard.Ok())
            GTEST_SKIP() << "the permission override could not be dropped";
        chosen = bad;
        form->Open1Click(form);
    }
    EXPECT_TRUE(Errors());
    EXPECT_EQ(form->CurrentFile, good);
    EXPECT_EQ(form->LastFile, good);
    EXPECT_EQ(form->CaptionText(), " - good.txt");
    EXPECT_EQ(Text(), "good");
    EXPECT_EQ(History(), std::vector<std::string>{good});
    EXPECT_EQ(Recent()[0], good);
}

// File > Export: the whole text in the general highlighter's colours, also while the editor shows the
// multi highlighter; a cancelled dialog writes nothing.
TEST_F(FileCmdsTest, ExportWritesTheWholeTextInTheGeneralHighlightersColours)
{
    TwmMultiSyn multi;
    form->Editor->SetHighLighter(&multi);
    form->Editor->SetAllText("int x;\r\n<b> \xC0\r\n");
    TStringList words;
    words.Add("int");
    form->highlight->SetKeyWords(words);
    form->highlight->KeyAttri->SetForeground(clRed);
    EXPECT_EQ(form->SaveDialog2->DefaultExt, "htm");
    EXPECT_EQ(form->SaveDialog3->Filter, "Rich Text Format Files|*.rtf");

    chosen = root + "out.htm";
    form->ExportasHTML1Click(form);
    const std::string html = ReadFile(chosen);
    EXPECT_EQ(html.rfind("<html>\r\n<head>\r\n<title>(Untitled)</title>", 0), 0u) << html;
    EXPECT_NE(html.find("<font color=\"#FF0000\"><b>int</b></font>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;</font><font color=\"#000000\">b</font>"), std::string::npos) << html;
    EXPECT_NE(html.find("&#1040;"), std::string::npos) << html;

    chosen = root + "out.rtf";
    form->ExportasRTF1Click(form);
    const std::string rtf = ReadFile(chosen);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\'c0"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.back(), '}');

    chosen = "";
    form->ExportasHTML1Click(form);
    EXPECT_FALSE(FileExists(root + ".htm"));
    EXPECT_TRUE(Texts().empty());
    form->Editor->SetHighLighter(nullptr);
}

} // namespace
