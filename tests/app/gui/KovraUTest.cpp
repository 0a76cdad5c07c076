// The main window in a scratch program folder: start-up defaults and loads, settings round trip, closing,
// destruction write-back, status panels, help commands and the order of the program's windows.
#include "app/KovraU.h"
#include "app/ScriptF.h"
#include "app/TemplatesF.h"
#include "app/TreeF.h"
#include "app/qzFormIni.h"
#include "platform/core/IniFiles32.h"

#include "editor/gui/ybCustomEdit.h"
#include "html/gui/FrameView.h"
#include "platform/core/FileUtils.h"
#include "platform/core/StringList.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Shell.h"

#include "ScratchProgram.h"
#include "support/Permissions.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

// Fixture for the main window in the scratch folder: it answers every dialog the window raises and
// keeps the window under test in the inherited form pointer. Tests write the ini and user files
// first, then call Start, because the start-up loading reads them.
class KovraFTest : public kovra_test::ScratchProgramTest {
protected:
    // Gives each dialog a result with no user: message boxes return answer, Save dialogs are
    // cancelled with 0, and Open dialogs report openName as the chosen file with result 1. Any
    // other kind of request is left as it came.
    void Answer(TDialogRequest& r) override
    {
        if (r.kind == TDialogRequest::Kind::MessageBox)
            r.result = answer;
        else if (r.kind == TDialogRequest::Kind::Save)
            r.result = 0; // the save dialog is cancelled
        else if (r.kind == TDialogRequest::Kind::Open) {
            // The name is set on the dialog object itself before the result of 1 is given, so the
            // code that opened the dialog reads openName as the user's choice.
            static_cast<TOpenDialog*>(r.dialog)->FileName = openName;
            r.result = 1;
        }
    }
    // The constructor runs the whole start-up load, so what it reads is fixed by the files on disk
    // at this call.
    void Start() { form = new TKovraF(nullptr); }
    // Free is the path that writes settings and user files back. Tests that want no write-back
    // delete the form instead. Nulling the pointer keeps later steps from touching a freed window.
    void Free()
    {
        form->Free();
        form = nullptr;
    }
    std::string Setting(const std::string& section, const std::string& key)
    {
        return TIniFile32(ini).ReadString(section, key, "<none>");
    }

    // No is the default answer, so a close question declines saving unless a test changes it.
    int answer = IDNO;
    std::string openName;
};

// There is no ini and there are no user files, so every value comes from the form's built-in
// defaults.
TEST_F(KovraFTest, FirstStartWithNothingGivesTheDefaults)
{
    Start();
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(form->codetab->Caption(), "kovra");
    EXPECT_EQ(form->CodeFile, root + "user/kovra.code");
    EXPECT_TRUE(form->AutoDot1->Checked());
    EXPECT_TRUE(form->DoDot);
    EXPECT_EQ(form->User1->Count(), 0);
    EXPECT_EQ(form->editpop->Items()->Count(), 0);
    EXPECT_EQ(form->CurrentFile, "");
    EXPECT_EQ(form->WrapTextCols, 60);
    EXPECT_TRUE(form->SizeItems[1]->Checked());
    EXPECT_TRUE(form->Digits[0]->Checked());
    EXPECT_TRUE(form->TabItems[1]->Checked());
    EXPECT_EQ(form->toolbook->ActivePage(), form->filetab);
    EXPECT_EQ(form->book->ActivePage(), form->etab);
    EXPECT_EQ(form->StatusBar1->Panels()->Count(), 7);
    // These are the seven status panel widths in panel order. Panels 2 to 5 are the lock panels
    // checked in a later test, and panel 6 is the link panel.
    const int widths[] = {150, 150, 50, 50, 50, 50, 200};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(form->StatusBar1->Panels()->Items(i)->Width(), widths[i]);
    EXPECT_FALSE(Errors());

    // The tree window reads and writes its part of [Settings]; it goes before the main window.
    auto* tree = new TTreeF(nullptr);
    tree->Free();
    Free();
    // The section is read only after both windows are freed, so it holds every key the two windows
    // write, even those still at their defaults.
    TStringList keys;
    TIniFile32(ini).ReadSection("Settings", &keys);
    for (const char* key : {"Highlighter", "Tree", "showTree", "lastMenu", "lastContextMenu", "lastSelect", "lastDot",
                            "lastHelp", "lastCode", "doDot", "lastComplete", "lastFile", "lastFilter", "WrapTextCols"})
        EXPECT_GE(keys.IndexOf(key), 0) << key;
    EXPECT_EQ(Setting("Settings", "doDot"), "1");
    EXPECT_EQ(Setting("Settings", "lastCode"), root + "user/kovra.code");
    // The window started maximized, so the state is stored as "yes". A later test shows that "no"
    // restores a normal window.
    EXPECT_EQ(Setting("Form", "State"), "yes");
    // The three user files are created on exit even though none of them existed at the start.
    for (const char* file : {"history.txt", "directories.txt", "KovraCC.txt"})
        EXPECT_TRUE(FileExists(root + "user/" + file)) << file;
}

// Each case writes only an [Editor] section, so every other section falls back to its default.
TEST_F(KovraFTest, LoadSettingsEdgeCases)
{
    struct Case {
        const char* editor;
        int fontSize;
        int checkedSize; // index in 8/10/12, -1 none
        // The index is into Digits, whose three items are 4, 5 and 6 digits.
        int checkedDigits;
    };
    // Size 11 is applied as it stands but matches no menu item, so the 10 item stays checked. 12
    // with 6 digits checks items 2 and 2. Size 0 falls back to 10, 99 digits falls back to 4, and
    // a tab indent of -5 must still leave a width of at least 1.
    const Case cases[] = {
        {"FontSize=11\r\n", 11, 1, 0},
        {"FontSize=12\r\nDigitCount=6\r\n", 12, 2, 2},
        {"FontSize=0\r\nDigitCount=99\r\nTabIndent=-5\r\n", 10, 1, 0},
    };
    for (const Case& c : cases) {
        WriteFile(ini, std::string("[Editor]\r\n") + c.editor);
        Start();
        EXPECT_EQ(form->Editor->Font()->Size(), c.fontSize) << c.editor;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(form->SizeItems[i]->Checked(), i == c.checkedSize) << c.editor << i;
            EXPECT_EQ(form->Digits[i]->Checked(), i == c.checkedDigits) << c.editor << i;
        }
        EXPECT_GE(form->Editor->TabWidth(), 1);
        delete form; // without the write-back
        form = nullptr;
    }
}

// State=no with all four bounds given restores those exact bounds in a normal window.
TEST_F(KovraFTest, FormStateNoRestoresTheBoundsAndOtherTextsGiveTheFormsBounds)
{
    WriteFile(ini, "[Form]\r\nState=no\r\nLeft=33\r\nTop=44\r\nWidth=555\r\nHeight=466\r\n");
    Start();
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(form->Left(), 33);
    EXPECT_EQ(form->Top(), 44);
    EXPECT_EQ(form->Width(), 555);
    EXPECT_EQ(form->Height(), 466);
    delete form;
    form = nullptr;

    // A State that is neither yes nor no gives a normal window. The stored Left and Width are
    // dropped for the form's own 900 wide, left 60 bounds, even though they are present.
    WriteFile(ini, "[Form]\r\nState=maybe\r\nLeft=33\r\nWidth=555\r\n");
    Start();
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(form->Width(), 900);
    EXPECT_EQ(form->Left(), 60);
}

// Each Name=Mask line becomes a "Name|Mask|" pair in the filter text. Two lines give two items,
// and the mask starts at the first one.
TEST_F(KovraFTest, FilterFileBecomesTheFilterText)
{
    WriteFile(root + "user/KovraFF.txt", "HTML=*.htm;*.html\r\nText=*.txt\r\n");
    Start();
    EXPECT_EQ(form->FilterComboBox1->Filter(), "HTML|*.htm;*.html|Text|*.txt|");
    EXPECT_EQ(form->FilterComboBox1->Items()->Count(), 2);
    EXPECT_EQ(form->FilterComboBox1->Mask(), "*.htm;*.html");
}

// Each option is changed through its menu handler. Free then writes it, and the second Start must
// read it back.
TEST_F(KovraFTest, SettingsRoundTripThroughExitAndRestart)
{
    WriteFile(ini, "[Form]\r\nState=no\r\n");
    Start();
    form->FontSizeClick(form->SizeItems[2]);
    form->DigitsClick(form->Digits[1]);
    form->TabIndentClick(form->TabItems[3]);
    form->Show1Click(form->Show1);
    // The toggled state is read here rather than assumed, so the later check holds whichever way
    // Show starts.
    bool shown = form->Show1->Checked();
    form->LeadingZeros1Click(form->LeadingZeros1);
    // The gutter colour is set on the editor directly, with no menu step, so the write-back must
    // take the editor's live value.
    form->Editor->Gutter().SetColor(static_cast<TColor>(0x123456));
    form->SetBounds(20, 30, 640, 480);
    Free();

    Start();
    EXPECT_EQ(form->Editor->Font()->Size(), 12);
    EXPECT_TRUE(form->SizeItems[2]->Checked());
    // Digits[1] is the 5-digit item and TabItems[3] is the tab width of 8, as in the menu listing.
    EXPECT_EQ(form->Editor->Gutter().DigitCount(), 5);
    EXPECT_TRUE(form->Digits[1]->Checked());
    EXPECT_EQ(form->Editor->TabWidth(), 8);
    EXPECT_TRUE(form->TabItems[3]->Checked());
    EXPECT_EQ(form->Show1->Checked(), shown);
    EXPECT_EQ(form->Editor->Gutter().ShowLineNumbers(), shown);
    EXPECT_TRUE(form->Editor->Gutter().LeadingZeros());
    EXPECT_EQ(form->Editor->Gutter().Color(), static_cast<TColor>(0x123456));
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(form->Width(), 640);
    EXPECT_EQ(form->Height(), 480);
}

TEST_F(KovraFTest, LastFileIsReopenedWithItsFilter)
{
    std::string last = root + "page.htm";
    WriteFile(last, "<p>one</p>\r\n<p>two</p>\r\n");
    WriteFile(root + "user/KovraFF.txt", "HTML=*.htm;*.html\r\nText=*.txt\r\n");
    // The history starts with one entry. Opening the last file adds it, which gives the two items
    // checked below.
    WriteFile(root + "user/history.txt", "/a/old.txt\r\n");
    WriteFile(ini, "\r\n[Settings]\r\nlastFile=" + last + "\r\nlastFilter=1\r\n");
    Start();
    EXPECT_EQ(form->CurrentFile, last);
    EXPECT_EQ(form->Editor->LineCount(), 2);
    EXPECT_FALSE(form->Editor->Modified());
    // Filter 1 is the Text item, so the file list shows *.txt even though the reopened file is
    // .htm. The filter index is restored on its own and does not follow the file's extension.
    EXPECT_EQ(form->FilterComboBox1->ItemIndex(), 1);
    EXPECT_EQ(form->files->Mask(), "*.txt");
    // The caption part is " - " followed by the file name without its folder.
    EXPECT_EQ(form->CaptionText(), " - page.htm");
    EXPECT_EQ(form->hislist->Items()->Count(), 2);
    Free();
    EXPECT_EQ(Setting("Settings", "lastFilter"), "1");
    // The history is written back with the reopened file after the old entry, one CRLF-ended line
    // each.
    EXPECT_EQ(ReadFile(root + "user/history.txt"), "/a/old.txt\r\n" + last + "\r\n");
}

// With two filter items only 0 and 1 are valid. Each of -1, 2 and 77 leaves item 0 selected and
// the file list at *.*, not at item 0's mask.
TEST_F(KovraFTest, LastFilterOutOfRangeOrNegativeIsIgnored)
{
    std::string last = root + "page.htm";
    WriteFile(last, "x\r\n");
    WriteFile(root + "user/KovraFF.txt", "HTML=*.htm\r\nText=*.txt\r\n");
    for (const char* value : {"-1", "2", "77"}) {
        WriteFile(ini, "\r\n[Settings]\r\nlastFile=" + last + "\r\nlastFilter=" + value + "\r\n");
        Start();
        EXPECT_EQ(form->FilterComboBox1->ItemIndex(), 0) << value;
        EXPECT_EQ(form->files->Mask(), "*.*") << value;
        delete form;
        form = nullptr;
    }
}

// The filter index 1 would be valid here, yet it stays 0. The filter is only restored together
// with a last file that opens.
TEST_F(KovraFTest, MissingLastFileOpensNothingAndIsKept)
{
    WriteFile(ini, "\r\n[Settings]\r\nlastFile=/no/such/file.txt\r\nlastFilter=1\r\n");
    WriteFile(root + "user/KovraFF.txt", "HTML=*.htm\r\nText=*.txt\r\n");
    Start();
    EXPECT_EQ(form->CurrentFile, "");
    EXPECT_EQ(form->FilterComboBox1->ItemIndex(), 0);
    Free();
    // The stored name survives the write-back, so a file that is missing for now is not forgotten.
    EXPECT_EQ(Setting("Settings", "lastFile"), "/no/such/file.txt");
}

TEST_F(KovraFTest, ALastFileThatCannotBeReadIsNeverWrittenOver)
{
    const std::string precious = root + "precious.txt";
    WriteFile(precious, "precious\r\n");
    // Mode 0 leaves the file present but unreadable to its owner.
    chmod(precious.c_str(), 0);
    WriteFile(ini, "\r\n[Settings]\r\nlastFile=" + precious + "\r\n");
    {
        // The start runs inside the guard's scope so that the mode really blocks the read. If the
        // guard cannot be set up, the test is skipped.
        kovra_test::WithoutPermissionOverride guard;
        if (!guard.Ok())
            GTEST_SKIP() << "the permission override could not be dropped";
        Start();
    }
    // The failed read is reported, and no file becomes current, so nothing is later saved under
    // its name.
    EXPECT_TRUE(Errors());
    EXPECT_EQ(form->CurrentFile, "");
    EXPECT_EQ(form->CaptionText(), "");
    // Save and Yes to the close question ask for a name (cancelled here) instead of writing the empty text.
    form->Save1Click(form);
    answer = IDYES;
    bool canClose = true;
    // Yes runs Save As for the unnamed text. Because that dialog is cancelled, the window must
    // stay open.
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
    // The mode is restored only so the test can read the file, which must still hold its first
    // content.
    chmod(precious.c_str(), 0600);
    EXPECT_EQ(ReadFile(precious), "precious\r\n");
    Free();
    EXPECT_EQ(Setting("Settings", "lastFile"), precious);
}

TEST_F(KovraFTest, EditMenuCutCopyAndPasteKeepTheBlocksShape)
{
    Start();
    TybCustomEdit* editor = form->Editor;
    editor->SetAllText("abcd\r\nefgh\r\nijkl");
    QGuiApplication::clipboard()->clear();
    auto select = [&](TPoint from, TPoint to) {
        editor->SetSelectionMode(smColumn);
        editor->SetSelectionBegin(from);
        editor->SetSelectionEnd(to);
        editor->SetCaretPosition(to);
    };
    // Copy puts the private block beside the plain text, so the column survives the trip.
    select(TPoint{2, 1}, TPoint{4, 2});
    form->Copy1Click(form);
    // The plain text form joins the block's rows with CRLF.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "bc\r\nfg");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QString::fromLatin1("application/x-kovra-ybedit-control-block-type")));
    form->Cut1Click(form);
    // Cut removes both columns: "abcd" becomes "ad" and "efgh" becomes "eh". The text comes back
    // with a closing CRLF.
    EXPECT_EQ(editor->GetAllText(), "ad\r\neh\r\nijkl\r\n");
    editor->SetSelectionMode(smNormal);
    // In normal mode the caret sits after the 'e' of "eh". The pasted block still keeps its column
    // shape, because the private format is on the clipboard.
    editor->SetCaretPosition(TPoint{2, 2});
    editor->SetSelectionBegin(TPoint{2, 2});
    form->Paste1Click(form);
    EXPECT_EQ(editor->GetAllText(), "ad\r\nebch\r\nifgjkl\r\n");
    // Each command is one undo step.
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(editor->GetAllText(), "abcd\r\nefgh\r\nijkl\r\n");

    // A read-only text is only copied.
    editor->SetReadOnly(true);
    // Cut on read-only text removes nothing, and paste inserts nothing, so the text stays as it
    // was.
    select(TPoint{1, 3}, TPoint{3, 3});
    form->Cut1Click(form);
    form->Paste1Click(form);
    EXPECT_EQ(editor->GetAllText(), "abcd\r\nefgh\r\nijkl\r\n");
}

TEST_F(KovraFTest, CloseAlwaysAsksAndKeepsTheWindowWhenTheSaveDidNotHappen)
{
    Start();
    bool canClose = true;
    answer = IDNO;
    form->FormCloseQuery(form, canClose);
    // Even an untouched, unnamed text gets the save question on close.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Save Current File");
    // The low four bits of the flags hold the button set, which must be Yes and No only.
    EXPECT_EQ(requests[0].flags & 0x0F, static_cast<UINT>(MB_YESNO));
    // No closes without saving.
    EXPECT_TRUE(canClose);

    // Escape answers neither: nothing is saved and the window stays open.
    answer = IDCANCEL;
    requests.clear();
    form->FormCloseQuery(form, canClose);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(canClose);
    canClose = true;

    // Yes on an unnamed text runs Save As; cancelling it keeps the window open.
    answer = IDYES;
    requests.clear();
    form->FormCloseQuery(form, canClose);
    // The first request is the question and the second is the Save dialog that Yes opened.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, TDialogRequest::Kind::Save);
    EXPECT_FALSE(canClose);

    // A save that fails is reported and keeps the window open too.
    form->CurrentFile = root + "missing-folder/x.txt";
    canClose = true;
    requests.clear();
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(Errors());

    // With a named, writable file, Yes saves and closes. The saved text gets a closing CRLF.
    form->CurrentFile = root + "saved.txt";
    form->Editor->SetAllText("abc");
    canClose = true;
    form->FormCloseQuery(form, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(ReadFile(root + "saved.txt"), "abc\r\n");
}

TEST_F(KovraFTest, AFailedStartStepIsReportedAndItsSettingIsNotWrittenBack)
{
    // The code file cannot be read: the step fails, the others go on.
    WriteFile(ini, "\r\n[Settings]\r\nlastCode=/proc/self/mem\r\nlastMenu=/m.menu\r\nWrapTextCols=72\r\n");
    Start();
    EXPECT_TRUE(Errors());
    // WrapTextCols comes after the failed code file step, yet it is still loaded.
    EXPECT_EQ(form->WrapTextCols, 72);
    EXPECT_TRUE(form->SizeItems[1]->Checked()); // the settings after the failed step were loaded
    Free();
    // All three stored values are written back as they were read. The failed step's setting is not
    // replaced by a default.
    EXPECT_EQ(Setting("Settings", "lastCode"), "/proc/self/mem");
    EXPECT_EQ(Setting("Settings", "lastMenu"), "/m.menu");
    EXPECT_EQ(Setting("Settings", "WrapTextCols"), "72");
}

TEST_F(KovraFTest, LockPanelsShowTheirTextsAndColours)
{
    Start();
    form->SetWindowState(wsNormal);
    form->Show();
    // CapsLock and Insert are set on and every other key is off. The handlers below read this
    // state rather than a real keyboard.
    BYTE keys[256] = {};
    keys[VK_CAPITAL] = 1;
    keys[VK_INSERT] = 1;
    SetKeyboardState(keys);
    // Each handler reads the state and updates only its own panel, so all four are called.
    form->KeyState1CapsLock(form);
    form->KeyState1Insert(form);
    form->KeyState1NumLock(form);
    form->KeyState1ScrollLock(form);
    TStatusPanels* panels = form->StatusBar1->Panels();
    EXPECT_EQ(panels->Items(2)->Text(), "CAPS");
    // Insert on shows OVR, and off shows INS. The Num and Scroll panels stay empty while their
    // keys are off.
    EXPECT_EQ(panels->Items(3)->Text(), "OVR");
    EXPECT_EQ(panels->Items(4)->Text(), "");
    EXPECT_EQ(panels->Items(5)->Text(), "");
    // Pending events are processed so the new panel texts and colours are painted before the grab.
    QApplication::processEvents();

    // The lambda grabs the status bar as an image and samples three pixels inside the panel's left
    // edge, at its vertical middle.
    auto colourAt = [&](int panel) {
        QImage image = form->StatusBar1->Widget()->grab().toImage();
        TRect r = form->StatusBar1->PanelRect(panel);
        return image.pixelColor(r.Left + 3, (r.Top + r.Bottom) / 2);
    };
    // A lock panel that is on is drawn in red.
    EXPECT_EQ(colourAt(2), QColor(255, 0, 0));
    EXPECT_EQ(colourAt(3), QColor(255, 0, 0));

    keys[VK_CAPITAL] = 0;
    keys[VK_INSERT] = 0;
    keys[VK_NUMLOCK] = 1;
    SetKeyboardState(keys);
    form->KeyState1CapsLock(form);
    form->KeyState1Insert(form);
    form->KeyState1NumLock(form);
    EXPECT_EQ(panels->Items(2)->Text(), "");
    EXPECT_EQ(panels->Items(3)->Text(), "INS");
    EXPECT_EQ(panels->Items(4)->Text(), "NUM");
    // A lock panel that is off goes back to silver-grey.
    EXPECT_EQ(colourAt(2), QColor(192, 192, 192));
    EXPECT_EQ(colourAt(3), QColor(192, 192, 192));

    // Hovering a link shows its address in the last panel.
    form->viewerHotSpotCovered(form, "http://a.example/b.html");
    EXPECT_EQ(panels->Items(6)->Text(), "http://a.example/b.html");
    // The state is cleared so later tests do not start with keys toggled on.
    BYTE none[256] = {};
    SetKeyboardState(none);
}

TEST_F(KovraFTest, HelpCommands)
{
    Start();
    form->Contents1Click(form);
    ASSERT_EQ(requests.size(), 1u);
    // A missing help file gives one message with its full path, and nothing is launched.
    EXPECT_EQ(requests[0].text, "Help is not available: " + root + "help/Kovra.hlp");
    EXPECT_TRUE(launched.empty());

    // Once the file exists it is launched through the shell and also becomes the application's
    // help file.
    WriteFile(root + "user/TtavScript.hlp", "x");
    form->HelptavScript1Click(form);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].file, root + "user/TtavScript.hlp");
    EXPECT_EQ(Application->HelpFile(), root + "user/TtavScript.hlp");

    form->Website1Click(form);
    EXPECT_EQ(launched.size(), 2u);

    // The command toggles the editing area between the help page and the editor page.
    form->HelpHTML1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->helptab);
    form->HelpHTML1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->etab);

    const std::string page = root + "user/page.HTML";
    // The .HTML extension is in capitals. The two frames load the same page, so the viewer counts
    // two inner viewers.
    WriteFile(page, "<frameset cols=\"*,*\"><frame src=a.htm><frame src=a.htm></frameset>");
    WriteFile(root + "user/a.htm", "<p>help text</p>");
    openName = page;
    form->myHelp1Click(form);
    EXPECT_EQ(form->HelpFile, page);
    EXPECT_EQ(form->helpviewer->CurrentFile(), page);
    EXPECT_EQ(form->helpviewer->ViewerCount(), 2);
    // A choice that is not an HTML page leaves the help file as it was.
    openName = "/x/notes.txt";
    form->myHelp1Click(form);
    EXPECT_EQ(form->HelpFile, page);
}

TEST_F(KovraFTest, FullViewCollapsesAndRestoresTheLeftPanel)
{
    Start();
    form->Show();
    // Events are processed so the layout gives the left panel its real width before it is
    // measured.
    QApplication::processEvents();
    const int width = form->toolbook->Width();
    form->ToggleFullView1Click(form);
    EXPECT_TRUE(form->obrSplitter1->Maximized());
    // Full view leaves the panel 1 pixel wide, and the next toggle restores the width measured
    // before.
    EXPECT_EQ(form->toolbook->Width(), 1);
    form->ToggleFullView1Click(form);
    EXPECT_EQ(form->toolbook->Width(), width);
    // The splitter's own button collapses it too; the command then follows the splitter's state.
    form->obrSplitter1->SetMaximized(true);
    form->ToggleFullView1Click(form);
    EXPECT_FALSE(form->obrSplitter1->Maximized());
    EXPECT_EQ(form->toolbook->Width(), width);
}

TEST_F(KovraFTest, CaptionBarAndTheListEditorsRoundedButtons)
{
    // This makes the program's windows as the real start does and sets the global KovraF.
    CreateAutoForms();
    // The main window's title: its parts joined, drawn by the caption bar of a frameless window.
    ASSERT_NE(KovraF->mscap, nullptr);
    EXPECT_EQ(KovraF->Caption(), "Brem Kovra 16 ");
    EXPECT_EQ(KovraF->TitleBar(), KovraF->mscap->Bar()->Widget());
    EXPECT_EQ(KovraF->mscap->CompanyText()->FontKind(), fkSystemBI);
    EXPECT_EQ(KovraF->mscap->ColorLeftActive(), clSilver);

    // The list-file editor's four buttons, placed from its form description.
    ProgramWindow(TemplatesF);
    std::vector<std::pair<std::string, int>> buttons;
    // The buttons are gathered in component order, so the expected list below also fixes their
    // order.
    for (int i = 0; i < TemplatesF->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TtavRoundedButton*>(TemplatesF->Components(i))) {
            buttons.emplace_back(b->Caption(), b->Width());
            EXPECT_EQ(b->Color(), static_cast<TColor>(0xB4BAC9));
            EXPECT_EQ(b->Height(), 27);
        }
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, int>>{
                           {"OK", 81}, {"Cancel", 81}, {"Paste as Line", 121}, {"Paste as autoselect", 129}}));
    auto* ok = dynamic_cast<TtavRoundedButton*>(TemplatesF->FindComponent("OK"));
    ASSERT_NE(ok, nullptr);
    // A click sets the modal result, which a modal run would return to its caller.
    ok->Click();
    EXPECT_EQ(TemplatesF->ModalResult(), mrOk);
    dynamic_cast<TtavRoundedButton*>(TemplatesF->FindComponent("Cancel"))->Click();
    EXPECT_EQ(TemplatesF->ModalResult(), mrCancel);
    DestroyAutoForms();
}

// The list-file editor's rounded OK and Cancel are its default and cancel buttons: Escape in the text
// cancels, while Return stays a line break there.
TEST_F(KovraFTest, TheListEditorCancelsOnEscapeAndKeepsReturnForItsLines)
{
    CreateAutoForms();
    TTemplatesF& list = ProgramWindow(TemplatesF);
    list.editor->SetAllText("one\r\n");
    list.Show();
    list.editor->SetFocus();
    // The modal result is reset so that only the keys below can set it.
    list.SetModalResult(mrNone);
    QTest::keyClick(list.editor->Widget(), Qt::Key_Return);
    EXPECT_EQ(list.ModalResult(), mrNone);
    // Return added a line rather than closing the editor.
    EXPECT_EQ(list.editor->LineCount(), 2);
    QTest::keyClick(list.editor->Widget(), Qt::Key_Escape);
    EXPECT_EQ(list.ModalResult(), mrCancel);
    list.Hide();
    DestroyAutoForms();
}

// Tab leaves the list-file editor's text (it wants no tabs) for its rounded buttons, one after the other;
// Space presses the one that has the focus, Return too, and neither types into the text.
TEST_F(KovraFTest, TabReachesTheListEditorsButtonsAndSpacePressesThem)
{
    CreateAutoForms();
    TTemplatesF& list = ProgramWindow(TemplatesF);
    list.editor->SetAllText("one\r\n");
    list.Show();
    // The editor window has to be active for Tab to move the focus inside it.
    QApplication::setActiveWindow(list.Widget());
    list.editor->SetFocus();
    QApplication::processEvents();
    auto focusedName = [] {
        TControl* control = TControl::FromWidget(QApplication::focusWidget());
        return control ? control->Name() : std::string("?");
    };
    std::vector<std::string> order;
    // Five Tabs pass the four buttons and come back to the text. A Tab typed into the text would
    // leave the focus where it was.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(focusedName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"OK", "Cancel", "PasteLine", "PasteAutoselect", "editor"}));
    const struct {
        int tabs;
        Qt::Key key;
        TModalResult expected;
    } presses[] = {{2, Qt::Key_Space, mrCancel}, {1, Qt::Key_Return, mrOk}};
    for (const auto& press : presses) {
        list.SetModalResult(mrNone);
        list.editor->SetFocus();
        for (int i = 0; i < press.tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), press.key);
        EXPECT_EQ(list.ModalResult(), press.expected);
    }
    // The text is unchanged, so neither the Tabs nor the pressed keys were typed into it.
    EXPECT_EQ(list.editor->GetAllText(), "one\r\n");
    list.Hide();
    DestroyAutoForms();
}

// The tool bar's ShowHint reaches its buttons and the history box: each shows its hint.
TEST_F(KovraFTest, TheToolBarsControlsShowTheirHints)
{
    Start();
    // The tool bar is found as the history box's parent and checked by its name.
    TWinControl* bar = form->hislist->Parent();
    ASSERT_EQ(bar->Name(), "ToolBar1");
    int shown = 0;
    for (int i = 0; i < bar->ControlCount(); ++i) {
        TControl* c = bar->Controls(i);
        SCOPED_TRACE(c->Name());
        EXPECT_TRUE(c->ShowHint());
        // Each control's tooltip must be its hint, which shows that ShowHint reached it.
        EXPECT_EQ(c->Widget()->toolTip().toStdString(), c->Hint());
        shown += c->Hint().empty() ? 0 : 1;
    }
    // Seven controls carry a non-empty hint, the history box among them.
    EXPECT_EQ(shown, 7);
}

// The Tree and Script Output windows stay above the main window and open over its middle until they have a
// place of their own stored; Escape closes Script Output.
TEST_F(KovraFTest, ToolWindowsStayOnTopOpenOverTheMainWindowAndScriptOutputClosesOnEscape)
{
    CreateAutoForms();
    // The object tree already exists after the start, while Script Output is only made here.
    ProgramWindow(ScriptF);
    KovraF->SetWindowState(wsNormal);
    // The main window's middle is at 100+800/2 = 500 and 80+600/2 = 380. Each tool window must be
    // centred there.
    KovraF->SetBounds(100, 80, 800, 600);
    KovraF->Show();
    for (TForm* tool : {static_cast<TForm*>(TreeF), static_cast<TForm*>(ScriptF)}) {
        SCOPED_TRACE(tool->Name());
        EXPECT_EQ(tool->FormStyle(), fsStayOnTop);
        tool->Show();
        EXPECT_EQ(tool->Left() + tool->Width() / 2, 500);
        EXPECT_EQ(tool->Top() + tool->Height() / 2, 380);
        tool->Hide();
    }
    // Showing a result opens the window with the text, and Escape in the output pane hides it
    // again.
    ScriptF->ShowResult("result");
    ScriptF->ybOutput->SetFocus();
    QTest::keyClick(ScriptF->ybOutput->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(ScriptF->Visible());
    EXPECT_EQ(ScriptF->ybOutput->GetAllText(), "result\r\n");
    KovraF->Hide();
    DestroyAutoForms();

    // A stored place stands.
    TIniFile32 file(ini);
    for (const char* name : {"TreeF", "ScriptF"}) {
        file.WriteString(name, "Left", "20");
        file.WriteString(name, "Top", "30");
    }
    CreateAutoForms();
    ProgramWindow(ScriptF);
    for (TForm* tool : {static_cast<TForm*>(TreeF), static_cast<TForm*>(ScriptF)}) {
        SCOPED_TRACE(tool->Name());
        tool->Show();
        EXPECT_EQ(tool->Left(), 20);
        EXPECT_EQ(tool->Top(), 30);
        tool->Hide();
    }
    DestroyAutoForms();
}

TEST_F(KovraFTest, TheProgramsWindowsAreMadeInOrderAndFreedInReverse)
{
    // Components made before this test are skipped, so only the windows made here are compared.
    int before = Application->ComponentCount();
    CreateAutoForms();
    const auto names = [before] {
        std::vector<std::string> out;
        for (int i = before; i < Application->ComponentCount(); ++i)
            out.push_back(Application->Components(i)->Name());
        return out;
    };
    // The start makes the main window and the object tree; the other windows come when first needed, once.
    EXPECT_EQ(names(), (std::vector<std::string>{"KovraF", "TreeF"}));
    ASSERT_EQ(ScriptF, nullptr);
    ASSERT_EQ(TemplatesF, nullptr);
    // Asking twice returns the same window, because it is made only once.
    EXPECT_EQ(&ProgramWindow(ScriptF), &ProgramWindow(ScriptF));
    ProgramWindow(TemplatesF);
    EXPECT_EQ(names(), (std::vector<std::string>{"KovraF", "TreeF", "ScriptF", "TemplatesF"}));
    DestroyAutoForms();
    // Every window made here is gone, and the globals are reset to null.
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(KovraF, nullptr);
    // Freed windows leave no stale pointer behind: the next need makes them again.
    EXPECT_EQ(ScriptF, nullptr);
    EXPECT_EQ(TemplatesF, nullptr);
    // The tree window went first: its showTree stands in the file before the main window's Tree.
    std::string text = ReadFile(ini);
    // The "\r\nTree=" search starts at a line start so it cannot match inside "showTree=". The
    // tree window's key coming first shows that it was freed first.
    EXPECT_LT(text.find("showTree="), text.find("\r\nTree="));
}

} // namespace

namespace {

// Every leaf of the main menu as "Top > ... > Caption [short-cut] (off)" lines.
void ListMenu(const TMenuItem& item, const std::string& path, std::vector<std::string>& out)
{
    // The walk is depth-first. A submenu recurses with its path, and only leaves give lines, so
    // separators show as "-" and items with empty captions end in "> ".
    for (int i = 0; i < item.Count(); ++i) {
        const TMenuItem& child = *item.Items(i);
        std::string name = path.empty() ? child.Caption() : path + " > " + child.Caption();
        if (child.Count() > 0) {
            ListMenu(child, name, out);
            continue;
        }
        std::string line = name;
        // A shortcut of zero means the item has none.
        if (child.ShortCut())
            line += " [" + ShortCutToText(child.ShortCut()) + "]";
        if (!child.Enabled())
            line += " (off)";
        if (child.Checked())
            line += " (checked)";
        out.push_back(line);
    }
}

// The whole main menu: captions, short-cuts, the radio items checked in the description, and the items of
// commands not built yet disabled.
TEST_F(KovraFTest, TheMainMenuHoldsEveryItem)
{
    // The listing is taken straight after the start, so the checked items are those set by the
    // form description.
    Start();
    std::vector<std::string> lines;
    ListMenu(*form->MainMenu1->Items(), "", lines);
    const std::vector<std::string> expected = {
        "&File > &New... [Ctrl+N]",
        "&File > &Run Script... [F9]",
        "&File > &Open... [Ctrl+O]",
        "&File > Reopen > ",
        "&File > Reopen > ",
        "&File > Reopen > ",
        "&File > Reopen > ",
        "&File > &Save [Ctrl+S]",
        "&File > Save &As...",
        "&File > &Close",
        "&File > Export as HTML...",
        "&File > Export as RTF...",
        "&File > -",
        "&File > &Print Preview [Ctrl+P]",
        "&File > -",
        "&File > E&xit",
        "&Edit > &Undo",
        "&Edit > &Redo",
        "&Edit > Cu&t",
        "&Edit > &Copy",
        "&Edit > &Paste",
        "&Edit > Paste Compact",
        "&Edit > Paste Expand",
        "&Edit > Select &All",
        "&Edit > -",
        "&Edit > &Go to Line Number... [Ctrl+G]",
        "&Edit > Go to Position... [Ctrl+Alt+G]",
        "&Edit > Show Position [Ctrl+Shift+G]",
        "&Edit > Jump to Next > [Ctrl+.]",
        "&Edit > Jump to Previous < [Ctrl+,]",
        "&Edit > -",
        "&Edit > WrapText",
        "Search > &Find... [Ctrl+F]",
        "Search > &Replace... [Ctrl+R]",
        "Search > Smart Find...",
        "Search > Smart Replace...",
        "Search > regExpr Find...",
        "Search > regExpr Replace...",
        "Search > -",
        "Search > Match Tag [Ctrl+M]",
        "Search > Select To Match [Ctrl+Shift+M]",
        "Insert > &HTML > New Document...",
        "Insert > &HTML > &Anchor...",
        "Insert > &HTML > &Color...",
        "Insert > &HTML > &Font  Face...",
        "Insert > &HTML > &Link...",
        "Insert > &HTML > &Table...",
        "Insert > &Delphi Pascal > &New Component...",
        "Insert > &Delphi Pascal > Auto Complete [Ctrl+Shift+C]",
        "HTML > &DOCTYPE > HTML 2.0",
        "HTML > &DOCTYPE > HTML 3.2",
        "HTML > &DOCTYPE > HTML 4.0 Strict",
        "HTML > &DOCTYPE > HTML 4.0 Transitional",
        "HTML > &DOCTYPE > HTML 4.0 Frameset",
        "HTML > &DOCTYPE > HTML 4.01 Strict",
        "HTML > &DOCTYPE > HTML 4.01 Transitional",
        "HTML > &DOCTYPE > HTML 4.01 Frameset",
        "HTML > &Tags > to &Lowercase",
        "HTML > &Tags > to &Uppercase",
        "HTML > &Tags > <pre> Selection",
        "HTML > &Make from Lines",
        "View > &HTML preview int. [F2]",
        "View > HTML &Selection [Shift+F2]",
        "View > HTML &Preview ext. [Ctrl+F2]",
        "View > &Tree [F3]",
        "View > &Code Box [F4]",
        "View > Toggle &Full View [F11]",
        "View > &Refresh Files [F12]",
        "View > -",
        "View > MS-DOS prompt [Ctrl+D]",
        "User",
        "Options > Gutter Color...",
        "Options > Line &Numbers > &Show",
        "Options > Line &Numbers > Leading &Zeros",
        "Options > Line &Numbers > -",
        "Options > Line &Numbers > &4 Digits (checked)",
        "Options > Line &Numbers > &5 Digits",
        "Options > Line &Numbers > &6 Digits",
        "Options > &Tab Indent > 2",
        "Options > &Tab Indent > 4 (checked)",
        "Options > &Tab Indent > 6",
        "Options > &Tab Indent > 8",
        "Options > &Font Size > 8",
        "Options > &Font Size > 10 (checked)",
        "Options > &Font Size > 12",
        "Options > &Select > Auto &complete...",
        "Options > &Select > Auto &select...",
        "Options > &Select > Auto &dot...",
        "Options > &Select > &Highlighter... [F5]",
        "Options > &Select > Highlighter 2... [Shift+F5]",
        "Options > &Select > &Tree... [F6]",
        "Options > &Select > User &Menu... [F7]",
        "Options > &Select > User Conte&xt Menu... [Shift+F7]",
        "Options > &Select > Code File... [F8]",
        "Options > &Edit > Auto &complete...",
        "Options > &Edit > Auto &select...",
        "Options > &Edit > Auto &Dot...",
        "Options > &Edit > &Extensions",
        "Options > &Edit > &Highlighter... [Ctrl+F5]",
        "Options > &Edit > &Tree... [Ctrl+F6]",
        "Options > &Edit > User &Menu... [Ctrl+F7]",
        "Options > &Edit > File Filter",
        "Options > Auto show Tree",
        "Options > Auto Dot (checked)",
        "Options > WrapText Columns...",
        "Options > -",
        "Programming > tav&Script > &Run Text Script [Ctrl+F9]",
        "Programming > tav&Script > Run Selection Script [Ctrl+Shift+F9]",
        "Help > &Contents [F1]",
        "Help > &HTML [Ctrl+F1]",
        "Help > &tavScript [Shift+F1]",
        "Help > &About",
        "Help > Language...",
        "Help > &myHelp...",
        "Help > -",
        "Help > Website",
    };
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "<none>", i < expected.size() ? expected[i] : "<none>") << i;

    // The tool bar: its buttons with their hints (those of commands not built yet disabled), then the history.
    auto* bar = static_cast<TWinControl*>(form->FindComponent("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> buttons;
    for (int i = 0; i < bar->ControlCount(); ++i)
        buttons.push_back(bar->Controls(i)->Hint() + (bar->Controls(i)->Enabled() ? "" : " (off)"));
    EXPECT_EQ(buttons, (std::vector<std::string>{"File Open", "File Save", "File Close", "Show Tree", "Preview HTML",
                                                 "WebSafe Color", "File History"}));
    // The history box is the last of the seven controls.
    EXPECT_EQ(bar->Controls(6), form->hislist);
}

} // namespace

namespace {

// Each case leaves no usable [Form] State, so the window starts maximized, and only the font size
// shows what was read.
TEST_F(KovraFTest, BadIniContentStartsWithTheDefaults)
{
    struct Case {
        const char* name;
        std::string text;
        int fontSize;
    };
    const Case cases[] = {
        {"garbage lines", "nonsense\r\n=\r\n[[[\r\n]\r\n[Editor\r\nFontSize\r\n=12\r\n[]\r\n", 10},
        {"duplicate sections", "[Editor]\r\nFontSize=12\r\n[Editor]\r\nFontSize=8\r\n[Form]\r\n[Form]\r\nState=no\r\n",
         12},
        {"binary bytes", std::string("\0\xff\x01[Form]\0\r\nState=\0no\r\n\xfe\r[Editor]\nFontSize=\x80\x81", 43), 10},
        {"lone line ends", "\r[Editor]\rFontSize=8\n\n\r\r[Form]\nState=yes", 8},
    };
    for (const Case& c : cases) {
        WriteFile(ini, c.text);
        requests.clear();
        Start();
        // None of these texts is reported as an error.
        EXPECT_FALSE(Errors()) << c.name;
        EXPECT_EQ(form->WindowState(), wsMaximized) << c.name;
        EXPECT_EQ(form->Editor->Font()->Size(), c.fontSize) << c.name;
        EXPECT_EQ(form->WrapTextCols, 60) << c.name;
        delete form; // without the write-back
        form = nullptr;
    }

    // An ini that cannot be read at all gives every default too.
    DeleteFile(ini);
    CreateDir(ini);
    requests.clear();
    Start();
    EXPECT_FALSE(Errors());
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_TRUE(form->DoDot);
}

TEST_F(KovraFTest, UnreadableUserFilesAreReportedAndKept)
{
    // Reading /proc/self/mem fails although the file exists.
    ASSERT_EQ(::symlink("/proc/self/mem", (root + "user/history.txt").c_str()), 0);
    // The length is given because of the embedded NUL. These binary filter lines must not stop the
    // start.
    WriteFile(root + "user/KovraFF.txt", std::string("\0\xff=\x01\r\n=\r\n|||\r\n", 13));
    WriteFile(root + "user/directories.txt", "Home=/home\r\n");
    Start();
    EXPECT_TRUE(Errors());
    // The unreadable history gives an empty list and the start goes on as normal.
    EXPECT_EQ(form->hislist->Items()->Count(), 0);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    Free();
    // The history that could not be read is not overwritten; the others are written back.
    char target[64] = {};
    EXPECT_GT(::readlink((root + "user/history.txt").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/proc/self/mem");
    // The directories file is written back with its content unchanged.
    EXPECT_EQ(ReadFile(root + "user/directories.txt"), "Home=/home\r\n");
}

TEST_F(KovraFTest, AnUnwritableProgramFolderIsToldInOneMessageAtExit)
{
    // The user folder cannot take files, but the ini beside the program still can: nothing else is lost.
    Start();
    form->FontSizeClick(form->SizeItems[2]);
    // The user folder is replaced by a plain file, so nothing can be created inside it.
    std::system(("rm -rf " + root + "user && touch " + root + "user").c_str());
    requests.clear();
    Free();
    // A single message at exit names every user file that failed.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].flags & MB_ICONERROR);
    EXPECT_NE(requests[0].text.find("could not store"), std::string::npos);
    for (const char* file : {"history.txt", "directories.txt", "KovraCC.txt"})
        EXPECT_NE(requests[0].text.find(file), std::string::npos) << file;
    // The ini could still be written, so it is not named, and the font size change reached it.
    EXPECT_EQ(requests[0].text.find(ini), std::string::npos);
    EXPECT_EQ(Setting("Editor", "FontSize"), "12");
    EXPECT_EQ(Setting("Settings", "lastCode"), root + "user/kovra.code");

    // Nothing can be written at all: still one message, also for the tool windows' placements.
    std::system(("rm -f " + root + "user && mkdir " + root + "user").c_str());
    CreateAutoForms();
    std::system(("rm -rf " + root).c_str());
    requests.clear();
    DestroyAutoForms();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].text.find(ini), std::string::npos);
}

} // namespace

namespace {

TEST_F(KovraFTest, AReadOnlyProgramFolderKeepsItsFilesAndIsToldOnce)
{
    // The files themselves stay writable: only writes that go in place would get through.
    WriteFile(ini, "[Editor]\r\nFontSize=10\r\n");
    Start();
    form->FontSizeClick(form->SizeItems[2]);
    // The user folder and the root become read-only while the files inside keep their own modes.
    chmod((root + "user").c_str(), 0555);
    chmod(root.c_str(), 0555);
    {
        kovra_test::WithoutPermissionOverride guard;
        if (!guard.Ok())
            GTEST_SKIP() << "the permission override could not be dropped";
        requests.clear();
        Free();
    }
    chmod(root.c_str(), 0755);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].flags & MB_ICONERROR);
    EXPECT_NE(requests[0].text.find("could not store"), std::string::npos);
    EXPECT_NE(requests[0].text.find(ini), std::string::npos);
    // As it was after the start, which stored the language for the window.
    EXPECT_EQ(ReadFile(ini), "[Editor]\r\nFontSize=10\r\n[Language]\r\nKovraF=" + root + "user/Language.lng\r\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        left.push_back(entry.path().filename().string());
    // Only the ini and the user folder remain, with no leftover file from an attempted write.
    EXPECT_EQ(left.size(), 2u); // the ini and the user folder: nothing half-written beside them
}

// A prepared program folder: the values are applied at start and written back unchanged at the end.
TEST_F(KovraFTest, APreparedFolderIsAppliedAndWrittenBackUnchanged)
{
    std::string last = root + "page.htm";
    WriteFile(last, "<p>one</p>\r\n");
    WriteFile(root + "user/my.code", "hello=Hello~~world\r\n");
    WriteFile(root + "user/history.txt", last + "\r\n/a/b.txt\r\n");
    WriteFile(root + "user/directories.txt", "Home=/home\r\n");
    WriteFile(root + "user/KovraCC.txt", "ColorA=FFFFFF\r\n");
    const std::string prepared =
        "\r\n[Settings]\r\nHighlighter=/h/none.ini\r\nlastMenu=/m/none.menu\r\n"
        "lastCode=" +
        root + "user/my.code\r\ndoDot=0\r\nlastFile=" + last +
        "\r\n"
        "lastFilter=0\r\nWrapTextCols=72\r\n"
        "\r\n[Editor]\r\nGutterColor=255\r\nLineNumbers=1\r\nLeadingZeros=1\r\nDigitCount=5\r\n"
        "FontSize=12\r\nTabIndent=8\r\n"
        "\r\n[Form]\r\nState=no\r\nLeft=10\r\nTop=20\r\nWidth=700\r\nHeight=500\r\n"
        "\r\n[Files]\r\nro1=" +
        last + "\r\nro2=/a/b.txt\r\nro3=\r\nro4=\r\n";
    // The Language line is the one the start writes. Adding it here means the start changes
    // nothing.
    WriteFile(ini, prepared + "[Language]\r\nKovraF=" + root + "user/Language.lng\r\n");
    Start();
    EXPECT_EQ(form->CurrentFile, last);
    // The code tab's caption is the code file's name without its folder or extension.
    EXPECT_EQ(form->codetab->Caption(), "my");
    EXPECT_EQ(form->liscode->Items()->Count(), 1);
    EXPECT_FALSE(form->DoDot);
    EXPECT_FALSE(form->AutoDot1->Checked());
    EXPECT_EQ(form->WrapTextCols, 72);
    EXPECT_EQ(form->Editor->Font()->Size(), 12);
    EXPECT_EQ(form->Editor->Gutter().Color(), static_cast<TColor>(255));
    EXPECT_TRUE(form->Show1->Checked());
    EXPECT_TRUE(form->LeadingZeros1->Checked());
    // ro[1] is the second reopen item, so it comes from ro2.
    EXPECT_EQ(form->ro[1]->Caption(), "/a/b.txt");
    EXPECT_EQ(form->hislist->Items()->Count(), 2);
    EXPECT_EQ(form->Width(), 700);
    Free();
    // Every value keeps its place; the keys that were missing follow their section's last key in the order they
    // are written (Tree and showTree are the tree window's); lastFilter is -1 as no filter is chosen.
    std::string expected = prepared + "[Language]\r\nKovraF=" + root + "user/Language.lng\r\n";
    // "lastFilter=0" is 12 characters long and is replaced as a whole.
    expected.replace(expected.find("lastFilter=0"), 12, "lastFilter=-1");
    // The find stops at the blank line's CRLF, so the missing keys go right after
    // "WrapTextCols=72\r\n".
    expected.insert(expected.find("\r\n[Editor]"),
                    "lastContextMenu=\r\nlastSelect=\r\nlastDot=\r\nlastHelp=\r\nlastComplete=\r\n");
    EXPECT_EQ(ReadFile(ini), expected);
    EXPECT_EQ(ReadFile(root + "user/history.txt"), last + "\r\n/a/b.txt\r\n");
    EXPECT_EQ(ReadFile(root + "user/directories.txt"), "Home=/home\r\n");
    EXPECT_EQ(ReadFile(root + "user/KovraCC.txt"), "ColorA=FFFFFF\r\n");
    EXPECT_EQ(ReadFile(root + "user/my.code"), "hello=Hello~~world\r\n");
}

} // namespace

namespace {

TEST_F(KovraFTest, TheFirstArgumentOpensAfterTheLastFile)
{
    std::string last = root + "last.txt", named = root + "named.txt";
    WriteFile(last, "last\r\n");
    WriteFile(named, "named\r\none\r\n");
    WriteFile(ini, "\r\n[Settings]\r\nlastFile=" + last + "\r\n");
    // Only the first argument after the program name is used; the third is ignored.
    const char* argv[] = {"kovra", named.c_str(), "/ignored/extra.txt"};
    SetParams(3, argv);
    Start();
    // The start itself opens the last file. The argument is opened only by FormShow.
    EXPECT_EQ(form->CurrentFile, last);
    form->FormShow(form);
    const char* none[] = {"kovra"};
    // The parameters are reset so later tests do not see this argument.
    SetParams(1, none);
    EXPECT_EQ(form->CurrentFile, named);
    EXPECT_EQ(form->Editor->LineCount(), 2);
    // The last file was unchanged, so switching to the named file asks no save question.
    EXPECT_TRUE(requests.empty()); // no save question
}

TEST_F(KovraFTest, AWindowTheUserRestoresIsStoredAsNotMaximized)
{
    Start();
    form->Show();
    QApplication::processEvents();
    ASSERT_EQ(form->WindowState(), wsMaximized);
    // The window system restores the window and the user sizes it; the form learns of it from the system.
    QWindow* window = form->Widget()->windowHandle();
    ASSERT_NE(window, nullptr);
    // The state is changed on the window system's side, and the form must learn of it from the
    // system's events.
    window->setWindowStates(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(form->WindowState(), wsNormal);
    form->Widget()->setGeometry(20, 30, 400, 300);
    QApplication::processEvents();
    Free();
    // The stored state is "no" with the size the user gave, not the maximized bounds.
    EXPECT_EQ(Setting("Form", "State"), "no");
    EXPECT_EQ(Setting("Form", "Width"), "400");
    EXPECT_EQ(Setting("Form", "Height"), "300");
}

TEST_F(KovraFTest, AbsurdBoundsAreCutDown)
{
    // Each bound is at an extreme, and the height is zero.
    WriteFile(ini, "[Form]\r\nState=no\r\nLeft=2147483647\r\nTop=-2147483648\r\nWidth=99999999\r\nHeight=0\r\n");
    Start();
    EXPECT_EQ(form->WindowState(), wsNormal);
    // All of the window lies on the screens.
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // The whole window must fit the screens' available area.
    EXPECT_TRUE(area.contains(QRect(form->Left(), form->Top(), form->Width(), form->Height())));
    // A stored height of 0 is raised to at least 50.
    EXPECT_GE(form->Height(), 50);
}

} // namespace

TEST_F(KovraFTest, TheEditorHasTheStoredKeyBindingsAndTheEditMenuRunsItsCommands)
{
    Start();
    TybKeyStrokes& keys = form->Editor->Keystrokes();
    // This is the count of the stored bindings the editor starts with.
    ASSERT_EQ(keys.Count(), 74);
    // These five commands must have no key at all.
    for (TybEditorCommand left : {ecNormalSelect, ecColumnSelect, ecLineSelect, ecTab, ecShiftTab})
        for (int i = 0; i < keys.Count(); ++i)
            EXPECT_NE(keys.Items(i)->Command(), left);
    const int bracket = keys.FindKey(VK_OEM_6, ssCtrl);
    ASSERT_GE(bracket, 0);
    EXPECT_EQ(keys.Items(bracket)->Command(), ecMatchBracket);
    EXPECT_EQ(keys.Items(keys.FindKey('Y', ssCtrl))->Command(), ecDeleteLine);

    std::vector<TybEditorCommand> run;
    // The handler records each command the editor runs, so a menu click can be checked against the
    // command it sends.
    form->Editor->OnProcessCommand = [&](TObject*, TybEditorCommand& c, char&, void*) { run.push_back(c); };
    form->Editor->SetAllText("abc");
    // The caret moves to the end and a 'd' is typed, giving "abcd" before the menu runs.
    form->Editor->ExecuteEditorCommand(ecLineEnd, 0, nullptr);
    form->Editor->ExecuteEditorCommand(ecChar, 'd', nullptr);
    run.clear();
    for (const char* item : {"SelectAll1", "Copy1", "Cut1", "Paste1", "Undo1", "Redo1"})
        static_cast<TMenuItem*>(form->FindComponent(item))->Click();
    EXPECT_EQ(run, (std::vector<TybEditorCommand>{ecSelectAll, ecCopy, ecCut, ecPaste, ecUndo, ecRedo}));
    EXPECT_EQ(form->Editor->GetAllText(), "abcd\r\n");
}

// Opens the editor's key-down handler, so that a test can give it a shift state without a keyboard.
struct EditorKeys : TybCustomEdit {
    using TybCustomEdit::KeyDown;
};

// Every stored binding, pressed as a key in the main window's editor, runs its command there.
TEST_F(KovraFTest, EveryStoredBindingTypedIntoTheEditorRunsItsCommand)
{
    Start();
    TybCustomEdit* editor = form->Editor;
    std::vector<TybEditorCommand> run;
    editor->OnProcessCommand = [&](TObject*, TybEditorCommand& c, char&, void*) { run.push_back(c); };
    // The member pointer is taken through EditorKeys to reach the protected handler, and it is
    // then called on the real editor.
    void (TybCustomEdit::*keyDown)(WORD&, TShiftState) = &EditorKeys::KeyDown;
    TybKeyStrokes& keys = editor->Keystrokes();
    for (int i = 0; i < keys.Count(); ++i) {
        const TybKeyStroke& k = *keys.Items(i);
        // Each binding starts from the same text and caret, so a command that moves or deletes
        // cannot affect the next one.
        editor->SetAllText("one two\r\n(three)\r\nfour");
        editor->SetCaretPosition(TPoint{2, 2});
        run.clear();
        WORD key = k.Key();
        (editor->*keyDown)(key, k.Shift());
        // A key set to 0 means the editor used it.
        EXPECT_EQ(key, 0) << k.GetDisplayName();
        // Each press must run exactly one command, the one it is bound to.
        EXPECT_EQ(run, std::vector<TybEditorCommand>{k.Command()}) << k.GetDisplayName();
    }
    // A few results as the user sees them.
    const auto press = [&](WORD key, TShiftState shift) { (editor->*keyDown)(key, shift); };
    editor->SetAllText("one (two)");
    editor->SetCaretPosition(TPoint{5, 1});
    // In "one (two)" the caret at column 5 is on '('. Matching the bracket moves it to ')' at
    // column 9.
    press(VK_OEM_6, ssCtrl);
    EXPECT_EQ(editor->GetCaretPosition(), (TPoint{9, 1}));
    press(VK_LEFT, ssCtrl); // without a highlighter every character from 33 up is a word character
    EXPECT_EQ(editor->GetCaretPosition(), (TPoint{5, 1}));
    // Deleting the only line leaves an empty line, and Alt+Backspace then undoes the delete.
    press('Y', ssCtrl);
    EXPECT_EQ(editor->GetAllText(), "\r\n");
    press(VK_BACK, ssAlt);
    EXPECT_EQ(editor->GetAllText(), "one (two)\r\n");
}
