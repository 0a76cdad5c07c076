// The main window's user lists driven as a user drives them: the editor's keys (Tab, Ctrl+Space, ".",
// Shift+Space), user menus and their entries, snippets, the paste commands, the Options > Select and
// Options > Edit commands with the list-file editor, the code box and the object tree.
#include "app/KovraU.h"
#include "app/TemplatesF.h"
#include "app/TreeF.h"
#include "app/tavAutoDialog.h"
#include "platform/core/IniFiles32.h"

#include "editor/gui/ybAutoComplete.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/Cp1251.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Shell.h"

#include "ScratchProgram.h"
#include "support/Permissions.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

// Fixture that drives the main window, the list-file editor and the tree window over a scratch
// program. Modal dialogs are scripted through Answer and the chooser through Responder, and what
// each was shown is recorded so a test can check it afterwards.
class ListsTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        // The base class is set up before any window is created. TearDown frees only templates and
        // treeForm, never form.
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
        templates = new TTemplatesF(nullptr);
        treeForm = new TTreeF(nullptr);
        // The chooser answers with the line named by `choose` ("" cancels) and keeps what it offered.
        TtavAutoDialog::Responder = [this](TtavAutoDialog& d) {
            // The offered lines are kept on every call, even when the chooser cancels. It returns
            // the index of the first line equal to choose, for example 1 for "table" in {"head",
            // "table"}, and -1 when none matches. An empty choose therefore cancels only while no
            // offered line is empty.
            offered = d.Lines();
            for (std::size_t i = 0; i < offered.size(); ++i)
                if (offered[i] == choose)
                    return static_cast<int>(i);
            return -1;
        };
    }
    void TearDown() override
    {
        // Cleared first so that no later chooser can reach the lambda, which captured this
        // fixture. The tree window is freed before the list editor.
        TtavAutoDialog::Responder = nullptr;
        treeForm->Free();
        templates->Free();
        ScratchProgramTest::TearDown();
    }
    // Open dialogs are logged and given chosen, and an empty chosen cancels them with result 0.
    // Input boxes take answers from the front of inputs and return 0 once it is empty. Message
    // boxes are logged and always answered IDNO. Any other request is left as it came.
    void Answer(TDialogRequest& r) override
    {
        // The open-dialog branch is picked by the dialog's type before kind is looked at. That is
        // why the new-code-file dialog also lands in dialogs.
        if (auto* dialog = dynamic_cast<TOpenDialog*>(r.dialog)) {
            dialogs.push_back({dialog->Filter, dialog->Title, dialog->InitialDir});
            dialog->FileName = chosen;
            r.result = chosen.empty() ? 0 : 1;
        } else if (r.kind == TDialogRequest::Kind::Input) {
            r.result = inputs.empty() ? 0 : 1;
            if (!inputs.empty()) {
                r.value = inputs.front();
                inputs.pop_front();
            }
        } else if (r.kind == TDialogRequest::Kind::MessageBox) {
            messages.push_back(r.text);
            r.result = IDNO;
        }
    }
    std::string User(const std::string& name, const std::string& text)
    {
        // Files always go under root + "user/". The full path is returned so a test can assign it
        // straight to chosen.
        WriteFile(root + "user/" + name, text);
        return root + "user/" + name;
    }
    void Text(const std::string& text, int line, int column)
    {
        // Line and column are 1-based, and TPoint takes the column first. Text("ab", 1, 3) puts
        // the caret just after "b".
        form->Editor->SetAllText(text);
        form->Editor->SetCaretPosition(TPoint{column, line});
    }
    QWidget* EditorWidget() const { return form->Editor->Widget(); }
    // Closes the list-file editor with Result once it is shown, after Edit ran on its editor.
    void WhenEditorShows(TModalResult result, std::function<void(TybCustomEdit&)> edit = nullptr)
    {
        // A zero-delay timer fires inside the list editor's modal loop, so the lambda runs while
        // the window is shown. Caption and text are read before edit runs, so shownText is the
        // file as it was loaded. Setting the modal result closes the window with that result.
        QTimer::singleShot(0, [this, result, edit] {
            shownCaption = templates->Caption();
            shownText = templates->editor->GetAllText();
            if (edit)
                edit(*templates->editor);
            templates->SetModalResult(result);
        });
    }

    // One open-dialog request as Answer saw it.
    struct Shown {
        std::string filter, title, folder;
    };
    TTemplatesF* templates = nullptr;
    TTreeF* treeForm = nullptr;
    std::vector<Shown> dialogs;
    // Returned by every open dialog. Empty means the dialog was cancelled.
    std::string chosen;
    // Answers for input boxes, used front first, one per box.
    std::deque<std::string> inputs;
    std::vector<std::string> messages;
    // The chooser line to pick. Lines are compared exactly, case included.
    std::string choose;
    std::vector<std::string> offered;
    // Caption and text of the list editor at the moment it was shown.
    std::string shownCaption, shownText;
};

// ---------------------------------------------------------------- the editor's keys

TEST_F(ListsTest, TabFillsToTheNextStopAndIsNeverLeftToTheFocusChain)
{
    // With stops every 4 columns and the caret at column 3, the next stop is column 5. Two blanks
    // are inserted, and the "x" that follows goes in at column 5.
    form->Editor->SetTabWidth(4);
    Text("ab", 1, 3);
    QTest::keyClick(EditorWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->Editor->GetAllText(), "ab  \r\n");
    QTest::keyClick(EditorWidget(), Qt::Key_X);
    EXPECT_EQ(form->Editor->GetAllText(), "ab  x\r\n");
    form->Editor->SetTabWidth(0);
    QTest::keyClick(EditorWidget(), Qt::Key_Tab); // no stops: nothing, and the key is still taken
    EXPECT_EQ(form->Editor->GetAllText(), "ab  x\r\n");
    // With a selection the blanks replace it.
    form->Editor->SetTabWidth(8);
    // Stops every 8 columns. The selection covers columns 1 to 3 ("abc") and is replaced by blanks
    // from column 1 up to the stop at column 9, which is eight blanks.
    Text("abcdef", 1, 1);
    form->Editor->SetSelectionBegin(TPoint{1, 1});
    form->Editor->SetSelectionEnd(TPoint{4, 1});
    QTest::keyClick(EditorWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->Editor->GetAllText(), "        def\r\n");
}

TEST_F(ListsTest, CtrlSpaceInsertsTheChosenSection)
{
    // In a select list, "[name]" opens a section and each "=" line belongs to it. The chooser
    // offers the section names in file order, and the chosen section's lines are inserted at the
    // caret joined by line breaks.
    User("html.select", "[head]\r\n=<head>\r\n=</head>\r\n[table]\r\n=<table>\r\n=</table>\r\n");
    chosen = root + "user/html.select";
    form->SelAutoselect1Click(nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filter, "Auto select files (*.select)|*.select");
    EXPECT_EQ(dialogs[0].title, "Select autoselect list to use");
    EXPECT_EQ(form->SelectFile, chosen);
    Text("x", 1, 2);
    choose = "table";
    QTest::keyClick(EditorWidget(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(offered, (std::vector<std::string>{"head", "table"}));
    EXPECT_EQ(form->Editor->GetAllText(), "x<table>\r\n</table>\r\n");
    // With no list nothing is offered and the key is only consumed.
    form->autoselect->SetItems(TStringList());
    offered.clear();
    QTest::keyClick(EditorWidget(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(form->Editor->GetAllText(), "x<table>\r\n</table>\r\n");
}

TEST_F(ListsTest, DotOffersTheWordsSection)
{
    // A dots list is keyed by the word before the caret. "[]" is the section that the empty word
    // asks for.
    User("a.dots", "[form]\r\n=Caption\r\n=Show\r\n[items]\r\n=Count\r\n[]\r\n=empty\r\n");
    chosen = root + "user/a.dots";
    form->SelAutodot1Click(nullptr);
    EXPECT_EQ(dialogs.back().title, "Select autodot list to use");
    struct Case {
        const char* line;
        const char* choice;
        const char* after;
    } cases[] = {
        {"Form", "Show", "FormShow"}, // the choice replaces the "."
        {"x := FORM", "Caption", "x := FORMCaption"},
        {"items[3]", "Count", "items[3]Count"},
        {"obj2", "empty", "obj2empty"}, // the empty word asks for "[]"
        {"Form", "", "Form."},          // cancelled: the "." is typed
        {"other", "Show", "other."},    // no section
        {"x)", "Show", "x)."},          // no "(" before the ")"
    };
    for (const Case& c : cases) {
        // The caret goes just after the last character, at size + 1 in 1-based columns.
        Text(c.line, 1, static_cast<int>(std::string(c.line).size()) + 1);
        choose = c.choice;
        QTest::keyClick(EditorWidget(), Qt::Key_Period, Qt::NoModifier, 0);
        EXPECT_EQ(form->Editor->GetAllText(), std::string(c.after) + "\r\n") << c.line;
    }
    // Toggling turns DoDot off and clears the menu check. From then on "." is typed plainly, even
    // though a matching section and choice exist.
    form->AutoDot1Click(nullptr);
    EXPECT_FALSE(form->DoDot);
    EXPECT_FALSE(form->AutoDot1->Checked());
    Text("Form", 1, 5);
    choose = "Show";
    QTest::keyClick(EditorWidget(), Qt::Key_Period);
    EXPECT_EQ(form->Editor->GetAllText(), "Form.\r\n");
}

TEST_F(ListsTest, ShiftSpaceExpandsBesideTheWindowsOwnKeys)
{
    // The completion component works on the main editor. Its first expansion below comes from a
    // list in place before any file is chosen.
    EXPECT_EQ(form->AutoComplete->Editor(), form->Editor);
    Text("x := appldir", 1, 13);
    QTest::keyClick(EditorWidget(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(form->Editor->GetAllText(), "x := appldir:=extractfilepath(paramstr(0));\r\n");
    // A complete list pairs a key line with an "=" line, and "|" marks where the caret lands.
    User("my.complete", "be\r\n=begin |end\r\n");
    chosen = root + "user/my.complete";
    form->SelAutocomplete1Click(nullptr);
    EXPECT_EQ(dialogs.back().filter, "Auto complete files (*.complete)|*.complete");
    EXPECT_EQ(dialogs.back().title, "Select autocomplete list to use");
    Text("be", 1, 3);
    QTest::keyClick(EditorWidget(), Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(EditorWidget(), Qt::Key_Tab);             // the window's handler still runs after the component's
    // "begin " leaves the caret at column 7, and Tab then fills two blanks to the stop at column
    // 9.
    EXPECT_EQ(form->Editor->GetAllText(), "begin   end\r\n"); // "begin " then the stop at column 9
}

// ---------------------------------------------------------------- user menus and entries

TEST_F(ListsTest, AMenuFileBuildsTheUserMenuAndItsItemsReadTheListWhenClicked)
{
    // ">Tags" opens a submenu and "<<" closes it, and "[Ctrl+B]" after a caption sets the
    // shortcut. In a snippet, "/\" is where the selection goes and "|" is where the caret lands.
    // "%tav%" entries name a script file.
    User("a.menu", ">Tags\r\nBold[Ctrl+B]=<b>/\\</b>\r\nItalic=<i>/\\|</i>\r\n<<\r\nAbout=%tav%about.tav\r\n");
    chosen = root + "user/a.menu";
    form->SelUserMenu1Click(nullptr);
    EXPECT_EQ(dialogs.back().filter, "Menu files (*.menu)|*.menu");
    EXPECT_EQ(dialogs.back().title, "Select user menu to use");
    EXPECT_EQ(dialogs.back().folder, root + "user/");
    // Two top-level entries: the Tags submenu and About.
    ASSERT_EQ(form->User1->Count(), 2);
    TMenuItem* tags = form->User1->Items(0);
    EXPECT_EQ(tags->Caption(), "Tags");
    ASSERT_EQ(tags->Count(), 2);
    EXPECT_EQ(tags->Items(0)->ShortCut(), TextToShortCut("Ctrl+B"));
    EXPECT_EQ(form->User1->Items(1)->Caption(), "About");

    // Blanks typed at the end of a line are not kept in it, but the snippet goes in after them and the caret
    // still lands at the "|".
    Text("ab", 1, 3);
    QTest::keyClick(EditorWidget(), Qt::Key_Space);
    QTest::keyClick(EditorWidget(), Qt::Key_Space);
    tags->Items(1)->Click();
    EXPECT_EQ(form->Editor->GetAllText(), "ab  <i></i>\r\n");
    EXPECT_EQ(form->Editor->GetCaretX(), 8);

    // Columns 3 to 6 select "link". It is wrapped in place, and the caret lands at 3 + len("<i>")
    // + len("link") = 10.
    Text("a link b", 1, 3);
    form->Editor->SetSelectionBegin(TPoint{3, 1});
    form->Editor->SetSelectionEnd(TPoint{7, 1});
    tags->Items(1)->Click();
    EXPECT_EQ(form->Editor->GetAllText(), "a <i>link</i> b\r\n");
    EXPECT_EQ(form->Editor->GetCaretX(), 10); // at the "|": after the selection put in

    // The list is read at click time: a shorter list leaves the old items pointing past its end.
    form->UserMenuList->SetText("Only=one\r\n");
    form->User1->Items(1)->Click();
    tags->Items(0)->Click();
    EXPECT_EQ(form->Editor->GetAllText(), "a <i>link</i> b\r\n");
    EXPECT_TRUE(messages.empty());

    // A menu file without lines leaves the menu, the list and the file name.
    User("empty.menu", "");
    chosen = root + "user/empty.menu";
    form->SelUserMenu1Click(nullptr);
    EXPECT_EQ(form->User1->Count(), 2);
    EXPECT_EQ(form->UserMenuFile, root + "user/a.menu");
    EXPECT_EQ(form->UserMenuList->Count(), 1);
}

// A user-menu snippet gives the keys back to the editor wherever the focus was when the item was chosen
// (the file list, the history box): what is typed next goes in at the snippet's caret mark.
TEST_F(ListsTest, AUserMenuSnippetHandsTheKeysBackToTheEditor)
{
    User("b.menu", "Bold=<b>|</b>\r\n");
    chosen = root + "user/b.menu";
    form->SelUserMenu1Click(nullptr);
    ASSERT_EQ(form->User1->Count(), 1);
    // The window is shown and activated so that focus changes are real and can be checked.
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    // The focus is moved to the file list and to the history box in turn, away from the editor.
    for (TWinControl* away : {static_cast<TWinControl*>(form->files), static_cast<TWinControl*>(form->hislist)}) {
        SCOPED_TRACE(away->Name());
        Text("", 1, 1);
        away->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(away->Focused());
        form->User1->Items(0)->Click();
        QApplication::processEvents();
        EXPECT_TRUE(form->Editor->Focused());
        // The key goes to whatever holds focus. It landing at the snippet's "|" proves the editor
        // took the focus back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::NoModifier);
        EXPECT_EQ(form->Editor->GetAllText(), "<b>z</b>\r\n");
    }
    form->Hide();
}

TEST_F(ListsTest, TheContextMenuComesFromItsOwnFile)
{
    User("c.menu", "Here=[|]\r\n");
    chosen = root + "user/c.menu";
    // A context-menu file fills the editor's popup menu, not User1. "[|]" leaves the caret between
    // the brackets, at column 2.
    form->SelUserContextMenu1Click(nullptr);
    EXPECT_EQ(dialogs.back().title, "Select user context menu to use");
    ASSERT_EQ(form->editpop->Items()->Count(), 1);
    Text("", 1, 1);
    form->editpop->Items()->Items(0)->Click();
    EXPECT_EQ(form->Editor->GetAllText(), "[]\r\n");
    EXPECT_EQ(form->Editor->GetCaretX(), 2);
    EXPECT_EQ(form->ContextMenuFile, chosen);
    EXPECT_EQ(form->User1->Count(), 0);
}

TEST_F(ListsTest, RunEntriesStartTheProgramOnTheSavedFileAsOneArgument)
{
    // An unnamed text whose save is cancelled starts nothing.
    Text("text", 1, 1);
    // ExecuteEntry runs one menu line as if its item had been clicked.
    form->ExecuteEntry("Tool=%run%/usr/bin/tool");
    EXPECT_TRUE(launched.empty());

    // The name holds a space, quotes, a semicolon and "$(...)". It must reach the program as one
    // unaltered argument.
    const std::string name = root + "odd name \"q\"; $(touch x).txt";
    WriteFile(name, "old\r\n");
    form->OpenFile(name);
    form->Editor->SetAllText("new");
    form->ExecuteEntry("Tool=%run%/usr/bin/tool");
    EXPECT_EQ(ReadFile(name), "new\r\n"); // saved first
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].file, "/usr/bin/tool");
    // splitCommand applies shell-like quoting rules. A single element equal to the name shows the
    // parameters were quoted as one argument.
    const QStringList args = QProcess::splitCommand(QString::fromStdString(launched[0].parameters));
    ASSERT_EQ(args.size(), 1);
    EXPECT_EQ(args[0].toStdString(), name);
    // The menu file is 8-bit text; the program is started by its name on disk (UTF-8).
    form->ExecuteEntry("Tool=%run%/opt/\xf2\xf3\xeb");
    // launched keeps every start, so this one is the second.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1].file, "/opt/тул");

    // Another case of the mark is a snippet; a missing script file runs nothing and says nothing.
    messages.clear();
    Text("", 1, 1);
    // Only the lower-case "%run%" starts a program. The upper-case form is inserted as an ordinary
    // snippet.
    form->ExecuteEntry("x=%RUN%y");
    EXPECT_EQ(form->Editor->GetAllText(), "%RUN%y\r\n");
    form->ExecuteEntry("s=%tav%missing.tav");
    // Still two starts: the missing script started nothing.
    EXPECT_EQ(launched.size(), 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ListsTest, PasteCompactThenExpandGivesTheTextBack)
{
    // LF and CRLF breaks alike become "~~".
    Clipboard().SetAsText("one\ntwo\r\nthree");
    Text("", 1, 1);
    form->PasteCompact1Click(nullptr);
    EXPECT_EQ(form->Editor->GetAllText(), "one~~two~~three\r\n");
    // The first 15 characters are exactly "one~~two~~three", taken without the editor's trailing
    // line break.
    Clipboard().SetAsText(form->Editor->GetAllText().substr(0, 15));
    Text("", 1, 1);
    form->PasteExpand1Click(nullptr);
    EXPECT_EQ(form->Editor->GetAllText(), "one\r\ntwo\r\nthree\r\n");
}

// ---------------------------------------------------------------- Options > Edit

TEST_F(ListsTest, EditCommandsShowTheirDialogsAndCaptions)
{
    // One row per Options > Edit command, with the dialog and caption it must show.
    struct Case {
        void (TKovraF::*command)(TObject*); // called on the window
        const char* file;
        const char* filter;
        const char* title;
        const char* caption;
    } cases[] = {
        {&TKovraF::EdAutocomplete1Click, "x.complete", "Auto complete files (*.complete)|*.complete",
         "Select autocomplete list to edit", "Editing x autocomplete list"},
        {&TKovraF::EdAutoselect1Click, "x.select", "Auto select files (*.select)|*.select",
         "Select autoselect list to edit", "Editing x autoselect list"},
        {&TKovraF::EdAutoDot1Click, "x.dots", "Auto Dot files (*.dots)|*.dots", "Select autodot list to edit",
         "Editing x autodot list"},
        {&TKovraF::EdTree1Click, "x.tree", "Object tree files (*.tree)|*.tree", "Select object tree to edit",
         "Editing x tree"},
        {&TKovraF::EdHighlighter1Click, "x.ini", "Highligher files (*.ini)|*.ini", "Select Highlighter to edit",
         "Editing x highlighter"},
        {&TKovraF::EdUserMenu1Click, "x.menu", "Menu files (*.menu)|*.menu", "Select user menu to edit",
         "Editing x menu"},
    };
    for (const Case& c : cases) {
        chosen = User(c.file, "line\r\n");
        // Trailing blank lines are added so the check below can tell which list types strip them.
        WhenEditorShows(mrOk, [](TybCustomEdit& e) { e.SetAllText("edited\r\n\r\n\r\n"); });
        TKovraF& window = *form;
        (window.*c.command)(nullptr);
        EXPECT_EQ(dialogs.back().filter, c.filter);
        EXPECT_EQ(dialogs.back().title, c.title);
        EXPECT_EQ(dialogs.back().folder, root + "user/");
        EXPECT_EQ(shownCaption, c.caption);
        EXPECT_EQ(shownText, "line\r\n");
        // Only the menu loses its empty lines at the end.
        EXPECT_EQ(ReadFile(chosen), std::string(c.file) == "x.menu" ? "edited\r\n" : "edited\r\n\r\n\r\n") << c.file;
    }
}

TEST_F(ListsTest, CancelWritesNothingAndANewHighlighterStartsFromTheTemplate)
{
    // A cancelled edit writes nothing to the file.
    chosen = User("keep.select", "[a]\r\n");
    WhenEditorShows(mrCancel, [](TybCustomEdit& e) { e.SetAllText("changed"); });
    form->EdAutoselect1Click(nullptr);
    EXPECT_EQ(ReadFile(chosen), "[a]\r\n");

    // new.ini does not exist yet, so the editor starts from highlighters/template.ini. Pressing OK
    // then writes that text to the new file.
    CreateDir(root + "highlighters");
    WriteFile(root + "highlighters/template.ini", "[Key]\r\nStyle=bold\r\n");
    chosen = root + "user/new.ini";
    WhenEditorShows(mrOk);
    form->EdHighlighter1Click(nullptr);
    EXPECT_EQ(shownText, "[Key]\r\nStyle=bold\r\n");
    EXPECT_EQ(ReadFile(chosen), "[Key]\r\nStyle=bold\r\n");
}

TEST_F(ListsTest, AFailedSaveReopensTheEditorWithTheTextKept)
{
    // When the process can write regardless of mode bits, the save would not fail, so the test is
    // skipped.
    kovra_test::WithoutPermissionOverride noOverride;
    if (!noOverride.Ok())
        GTEST_SKIP() << "file permissions cannot be made to bite";
    chosen = User("locked.dots", "[a]\r\n");
    // The file is made read-only and its folder unwritable, so both rewriting and replacing the
    // file fail.
    chmod(chosen.c_str(), 0444);
    chmod((root + "user").c_str(), 0555);
    int shows = 0;
    // The first showing types "mine" and presses OK. Any later showing records the text and
    // cancels.
    std::function<void()> step = [&] {
        ++shows;
        if (shows == 1) {
            templates->editor->SetAllText("mine");
            templates->SetModalResult(mrOk);
        } else {
            shownText = templates->editor->GetAllText();
            templates->SetModalResult(mrCancel);
        }
    };
    // Each showing of the window closes it once.
    QTimer timer;
    // Polled every millisecond. A step runs only while the window is visible with no result yet,
    // so each showing gets exactly one step.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (templates->Visible() && templates->ModalResult() == mrNone)
            step();
    });
    timer.start(1);
    form->EdAutoDot1Click(nullptr);
    timer.stop();
    // The failed save reported one message and reopened the editor with the typed text kept, now
    // ending in a line break. The file was left as it was.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(shownText, "mine\r\n");
    EXPECT_EQ(ReadFile(chosen), "[a]\r\n");
    EXPECT_EQ(messages.size(), 1u);
    // Write access to the folder is given back before the test ends.
    chmod((root + "user").c_str(), 0755);
}

TEST_F(ListsTest, ExtensionsAndFileFilterTakeEffectAtOnce)
{
    // Extensions are edited without a file dialog. The file is fixed at user/extensions.txt, and
    // ExtensionList is updated as soon as OK is pressed.
    WhenEditorShows(mrOk, [](TybCustomEdit& e) { e.SetAllText(".pas=%hilite%pascal.ini\r\n"); });
    form->EdExtensions1Click(nullptr);
    EXPECT_EQ(shownCaption, "Editing highlighter associations");
    EXPECT_EQ(form->ExtensionList->Text(), ".pas=%hilite%pascal.ini\r\n");
    EXPECT_EQ(ReadFile(root + "user/extensions.txt"), ".pas=%hilite%pascal.ini\r\n");
    EXPECT_TRUE(dialogs.empty());

    WhenEditorShows(mrOk, [](TybCustomEdit& e) { e.SetAllText("Text=*.txt\r\n"); });
    form->EdFileFilter1Click(nullptr);
    EXPECT_EQ(shownCaption, "Editing File filter");
    // Each "name=pattern" line becomes "name|pattern|" in the combo box's filter.
    EXPECT_EQ(form->FilterComboBox1->Filter(), "Text|*.txt|");
}

TEST_F(ListsTest, TheListEditorsPasteButtons)
{
    templates->editor->SetAllText("");
    Clipboard().SetAsText("a\r\nb");
    // PasteAutoselect puts "=" before each clipboard line and ends with a blank line. PasteLine
    // joins the lines with "~~".
    templates->PasteAutoselectClick(nullptr);
    EXPECT_EQ(templates->editor->GetAllText(), "=a\r\n=b\r\n\r\n");
    templates->editor->SetAllText("");
    templates->PasteLineClick(nullptr);
    EXPECT_EQ(templates->editor->GetAllText(), "a~~b\r\n");
    EXPECT_EQ(templates->Width(), 535);
    EXPECT_EQ(templates->Height(), 480);
}

// The keys stay with the list's text: a click on a button, or on the panel that holds them, leaves the
// editor the control of its window that keys go to, and so does closing and opening the window again.
TEST_F(ListsTest, TheListEditorKeepsItsEditorFocusedThroughClicksAndReopening)
{
    // Both showings below edit this same path.
    chosen = root + "user/x.select";
    std::vector<std::string> focused;
    auto note = [&](const std::string& what) {
        // Checks the widget the list editor's window would send keys to, even while another window
        // is active.
        const bool editor = templates->Widget()->focusWidget() == templates->editor->Widget();
        focused.push_back(what + (editor ? " editor" : " elsewhere"));
    };
    auto click = [&](const char* name) {
        auto* control = dynamic_cast<TControl*>(templates->FindComponent(name));
        ASSERT_NE(control, nullptr) << name;
        QTest::mouseClick(control->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        note(name);
    };
    for (int shown = 0; shown < 2; ++shown) {
        // Queued before each modal call. processEvents lets the window settle before the first
        // check, and the click on OK closes it, which ends EdAutoselect1Click.
        QTimer::singleShot(0, [&] {
            QApplication::processEvents();
            note("shown");
            click("PasteLine");
            click("Panel1");
            click("OK");
        });
        form->EdAutoselect1Click(nullptr);
    }
    // Four notes for each showing, and the window is shown twice.
    const std::vector<std::string> each = {"shown editor", "PasteLine editor", "Panel1 editor", "OK editor"};
    std::vector<std::string> expected = each;
    expected.insert(expected.end(), each.begin(), each.end());
    EXPECT_EQ(focused, expected);
}

// The same in the main window: a click on the status bar leaves the keys with the editor.
TEST_F(ListsTest, AClickOnTheStatusBarLeavesTheEditorFocused)
{
    // The window is shown so that it can hold focus at all.
    form->Show();
    form->Editor->SetFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form->Editor->Focused());
    QTest::mouseClick(form->StatusBar1->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(form->Editor->Focused());
}

// ---------------------------------------------------------------- the code box

TEST_F(ListsTest, CodeBoxEntriesAreAddedRenamedUpdatedAndRun)
{
    // A live reference, so every check below sees the current items.
    TStrings& items = *form->liscode->Items();
    Text("", 1, 1);
    // With nothing selected, the drop only reports it. A drag is accepted only when its source is
    // the editor.
    form->liscodeDragDrop(form->liscode, form->Editor, 0, 0);
    EXPECT_EQ(messages.back(), "You did not select any text.");
    bool accept = false;
    form->liscodeDragOver(form->liscode, form->files, 0, 0, dsDragMove, accept);
    EXPECT_FALSE(accept);
    form->liscodeDragOver(form->liscode, form->Editor, 0, 0, dsDragMove, accept);
    EXPECT_TRUE(accept);

    // The drops add "Beta" and "alpha". "BETA" is refused as a duplicate whatever its case, and
    // "a=b" is refused because "=" separates an entry's name from its text. Line breaks are stored
    // as "~~".
    Text("one\r\ntwo", 1, 1);
    form->Editor->SelectAll();
    inputs = {"Beta"};
    form->liscodeDragDrop(form->liscode, form->Editor, 0, 0);
    inputs = {"alpha"};
    form->liscodeDragDrop(form->liscode, form->Editor, 0, 0);
    inputs = {"BETA"};
    form->liscodeDragDrop(form->liscode, form->Editor, 0, 0);
    EXPECT_EQ(messages.back(), "BETA allready exists.");
    inputs = {"a=b"};
    form->liscodeDragDrop(form->liscode, form->Editor, 0, 0);
    EXPECT_NE(messages.back().find("a=b"), std::string::npos);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0], "alpha=one~~two"); // sorted without regard to case
    EXPECT_EQ(items[1], "Beta=one~~two");

    // Renaming "alpha" to "beta" clashes with "Beta". The empty answer that follows leaves the
    // name unchanged.
    form->liscode->SetItemIndex(0);
    inputs = {"beta"};
    form->Rename1Click(nullptr);
    EXPECT_EQ(messages.back(), "code name beta allready exists.");
    inputs = {""};
    form->Rename1Click(nullptr);
    EXPECT_EQ(items[0], "alpha=one~~two");
    form->liscode->SetItemIndex(1);
    inputs = {"BETA"}; // its own name in another case
    form->Rename1Click(nullptr);
    EXPECT_EQ(items[1], "BETA=one~~two");

    Text("x\r\ny", 1, 1);
    form->Editor->SetSelectionBegin(TPoint{1, 1});
    form->Editor->SetSelectionEnd(TPoint{2, 2});
    form->liscode->SetItemIndex(0);
    form->Update2Click(nullptr);
    EXPECT_EQ(items[0], "alpha=x~~y");

    Text("", 1, 1);
    form->liscode->SetItemIndex(0);
    // A double-click inserts the entry's text with "~~" turned back into line breaks.
    form->liscodeDblClick(nullptr);
    EXPECT_EQ(form->Editor->GetAllText(), "x\r\ny\r\n");
    items.Add("plain");
    form->liscode->SetItemIndex(items.IndexOf("plain"));
    // Return both inserts the entry and zeroes the key, so nothing else handles it.
    WORD key = VK_RETURN;
    Text("", 1, 1);
    form->liscodeKeyUp(nullptr, key, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form->Editor->GetAllText(), "plain\r\n"); // an entry without "=" inserts itself
    form->liscode->SetItemIndex(items.IndexOf("plain"));
    form->Delete2Click(nullptr);
    EXPECT_EQ(items.IndexOf("plain"), -1);
}

TEST_F(ListsTest, CodeFilesAreChosenAndMade)
{
    // An entry not yet saved. Choosing another file must write it into user/kovra.code before
    // loading.
    form->liscode->Items()->Add("keep=me");
    const std::string other = User("other.code", "o=1\r\n");
    chosen = other;
    form->SelCodeFile1Click(nullptr);
    EXPECT_EQ(dialogs.back().title, "Select Code File to use");
    EXPECT_EQ(dialogs.back().filter, "Code files (*.code)|*.code");
    EXPECT_EQ(ReadFile(root + "user/kovra.code"), "keep=me\r\n"); // the old file is saved first
    EXPECT_EQ(form->CodeFile, other);
    // The tab caption is the file name without its folder and extension.
    EXPECT_EQ(form->codetab->Caption(), "other");
    EXPECT_EQ(form->liscode->Items()->Text(), "o=1\r\n");
    // A tab marks its letter with "&": a name holding one is still shown as it is.
    chosen = User("R&D.code", "");
    form->SelCodeFile1Click(nullptr);
    EXPECT_EQ(StripHotkey(form->codetab->Caption()), "R&D");
    // Back to other.code, so that the first NewFile below clashes with an existing file.
    chosen = other;
    form->SelCodeFile1Click(nullptr);

    chosen = other;
    form->NewFile1Click(nullptr);
    EXPECT_EQ(messages.back(), "The codefile " + other + " allready exists.");
    // Whatever extension is chosen is replaced by ".code", and the new list starts empty.
    chosen = root + "user/fresh.txt";
    form->NewFile1Click(nullptr);
    EXPECT_EQ(dialogs.back().title, "Create New Code File");
    EXPECT_EQ(form->CodeFile, root + "user/fresh.code");
    EXPECT_EQ(form->codetab->Caption(), "fresh");
    EXPECT_EQ(form->liscode->Items()->Count(), 0);
    EXPECT_EQ(form->SaveDialog1->Filter, "All files|*"); // Save As keeps its own settings
    // The new, empty code file exists on disk after the window is freed. form is set to nullptr
    // once it has been freed.
    form->Free();
    form = nullptr;
    EXPECT_TRUE(FileExists(root + "user/fresh.code"));
}

TEST_F(ListsTest, FileNamesWithCyrillicLettersShowInTheirLetters)
{
    // Names on disk are UTF-8; captions and messages are 8-bit text.
    const std::string name = "\xEC\xE5\xED\xFE"; // a Russian word in the code page
    // The disk name is the code-page word converted to UTF-8.
    const std::string disk = cp1251::ToUtf8(name);
    chosen = User(disk + ".menu", "");
    WhenEditorShows(mrCancel);
    form->EdUserMenu1Click(nullptr);
    // The caption shows the 8-bit form of the file name, not its UTF-8 bytes.
    EXPECT_EQ(shownCaption, "Editing " + name + " menu");

    chosen = User(disk + ".code", "");
    form->SelCodeFile1Click(nullptr);
    EXPECT_EQ(form->codetab->Caption(), name);
    // chosen still names the existing .code file, so NewFile reports it. The message uses the
    // 8-bit form of the name.
    form->NewFile1Click(nullptr);
    EXPECT_EQ(messages.back(), "The codefile " + root + "user/" + name + ".code allready exists.");

    chosen = User(disk + ".tree", "node\r\n");
    form->SelTree1Click(nullptr);
    EXPECT_EQ(treeForm->Caption(), name);
}

// ---------------------------------------------------------------- the object tree

TEST_F(ListsTest, TreeKeysInsertNamesPathsAndSnippets)
{
    // Tabs give a line's depth under the line above, "===" separates a node's text from its
    // payload, and "|" in a payload marks the caret. The result is TForm with two children.
    const std::string file = User("t.tree", "TForm\r\n\tCaption===Caption := '|';\r\n\tShow\r\n");
    chosen = file;
    form->SelTree1Click(nullptr);
    EXPECT_EQ(dialogs.back().filter, "Object Tree files (*.tree)|*.tree");
    EXPECT_EQ(dialogs.back().title, "Select Object Tree to use");
    EXPECT_EQ(form->TreeFile, file);
    EXPECT_EQ(treeForm->Caption(), "t");
    TTreeNodes* nodes = treeForm->tree->Items();
    ASSERT_EQ(nodes->Count(), 3);
    TTreeNode* top = nodes->GetFirstNode();
    TTreeNode* caption = top->Item(0);
    TTreeNode* show = top->Item(1);
    EXPECT_EQ(caption->Text(), "Caption");

    // The handlers are called directly, with no key events.
    auto keyUp = [&](WORD key, TShiftState shift = {}) { treeForm->treeKeyUp(nullptr, key, shift); };
    auto press = [&](char c) { treeForm->treeKeyPress(nullptr, c); };
    Text("", 1, 1);
    treeForm->tree->SetSelected(show);
    // Ctrl+Return inserts the path from the top node, joined by ".".
    keyUp(VK_RETURN, ssCtrl);
    EXPECT_EQ(form->Editor->GetAllText(), "TForm.Show\r\n");
    Text("", 1, 1);
    treeForm->tree->SetSelected(caption);
    // "=" inserts the payload. "Caption := '" is 12 characters, so the caret lands at the "|" in
    // column 13.
    press('=');
    EXPECT_EQ(form->Editor->GetAllText(), "Caption := '';\r\n");
    EXPECT_EQ(form->Editor->GetCaretX(), 13);
    // With Caption still selected: Space gives "Caption ", "." gives ".Caption", and Return gives
    // "Caption".
    Text("", 1, 1);
    keyUp(VK_SPACE);
    press('.');
    keyUp(VK_RETURN);
    EXPECT_EQ(form->Editor->GetAllText(), "Caption .CaptionCaption\r\n");
    // A node without "===" has a single blank as its payload.
    EXPECT_EQ(treeForm->Payload(show), " ");

    // The payload of the node under the pointer shows below the tree, its "~~" as line breaks.
    treeForm->LoadTree(User("two.tree", "A===one~~two\r\nB\r\n"));
    treeForm->Show();
    const QRect a = treeForm->tree->Tree()->visualItemRect(nodes->GetFirstNode()->WidgetItem());
    treeForm->treeMouseMove(nullptr, {}, a.center().x(), a.center().y());
    EXPECT_EQ(treeForm->Label1->Caption(), "one\r\ntwo");
    treeForm->treeMouseMove(nullptr, {}, a.center().x(), a.center().y() + a.height());
    EXPECT_EQ(treeForm->Label1->Caption(), " ");
    treeForm->Hide();

    // With no node selected, neither a double-click nor Return inserts anything.
    treeForm->tree->SetSelected(nullptr);
    Text("", 1, 1);
    treeForm->treeDblClick(nullptr); // no node: nothing
    keyUp(VK_RETURN);
    EXPECT_EQ(form->Editor->GetAllText(), "\r\n");
}

TEST_F(ListsTest, ATreeWithADepthErrorKeepsItsNodesWithTheirOwnPayloads)
{
    // A valid tree is loaded first so the test can show that its nodes do not survive the failed
    // load.
    treeForm->LoadTree(User("old.tree", "a===A\r\nb===B\r\nc===C\r\n"));
    const std::string bad = User("bad.tree", "x===X\r\n\t\t\ty===Y\r\n");
    try {
        treeForm->LoadTree(bad);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("Invalid level (3) for item \"y===Y\" (line 2)"), std::string::npos) << e.Message();
    }
    TTreeNodes* nodes = treeForm->tree->Items();
    // Only the node read before the error remains, and it keeps its own payload.
    ASSERT_EQ(nodes->Count(), 1);
    EXPECT_EQ(nodes->GetFirstNode()->Text(), "x");
    EXPECT_EQ(treeForm->Payload(nodes->GetFirstNode()), "X");
    EXPECT_EQ(treeForm->Payload(nullptr), " ");
}

TEST_F(ListsTest, TheTreeWindowReadsItsSettingsAtCreation)
{
    // The tree window is freed and made again after the settings are written, so its constructor
    // reads them. It sets form's TreeFile, ShowTree and check mark, loads the tree and shows
    // itself.
    treeForm->Free();
    const std::string file = User("start.tree", "Root\r\n\tLeaf===leaf\r\n");
    TIniFile32(ini).WriteString("Settings", "Tree", file);
    TIniFile32(ini).WriteString("Settings", "showTree", "1");
    form->TreeFile = "replaced";
    treeForm = new TTreeF(nullptr);
    EXPECT_EQ(form->TreeFile, file);
    EXPECT_TRUE(form->ShowTree);
    EXPECT_TRUE(form->AutoshowTree1->Checked());
    EXPECT_EQ(treeForm->Caption(), "start");
    EXPECT_EQ(treeForm->tree->Items()->Count(), 2);
    EXPECT_TRUE(treeForm->Visible());
    // Toggled off. Freeing the window then writes "0" for showTree.
    form->AutoshowTree1Click(nullptr);
    EXPECT_FALSE(form->ShowTree);
    treeForm->Free();
    EXPECT_EQ(TIniFile32(ini).ReadString("Settings", "showTree", ""), "0");
    // A new window is made so that TearDown has one to free.
    treeForm = new TTreeF(nullptr);
}

} // namespace
