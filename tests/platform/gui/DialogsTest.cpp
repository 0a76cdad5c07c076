// Message boxes and common dialogs answered through the dialog responder: captions, icons, button sets,
// results, and values kept when a dialog is cancelled.
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the last request the responder saw, and holds the result and value it hands back; a test
// changes result or value between calls, and the responder picks up the new values.
struct Answer {
    TDialogRequest seen;
    int result = 0;
    std::string value;
};

// The responder captures the Answer by reference, so the Answer must outlive it; each test that
// installs one clears it with SetDialogResponder(nullptr) before its Answer goes out of scope.
void AnswerWith(Answer& a)
{
    SetDialogResponder([&a](TDialogRequest& r) {
        // The request is copied before result and value are written, so seen.value holds what the
        // caller passed in, not the answer.
        a.seen = r;
        r.result = a.result;
        r.value = a.value;
        return true;
    });
}

} // namespace

// Each row gives a type and button set, the ID the responder answers with, the caption and MB
// flags it should see, and what MessageDlg returns; e.g. mtConfirmation with mbYesNoCancel reaches
// the responder as MB_YESNOCANCEL | MB_ICONQUESTION under "Confirm", and answering IDNO returns
// mrNo.
TEST(Dialogs, MessageDlgCaptionsButtonsAndResults)
{
    // Only mtCustom and ShowMessage, which have no caption of their own, are expected to use this
    // title.
    Application->SetTitle("Kovra 16");
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        int answer;
        const char* caption;
        UINT flags;
        int result;
    };
    const Case cases[] = {
        {mtConfirmation, mbYesNoCancel, IDNO, "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION, mrNo},
        {mtConfirmation, mbYes | mbNo, IDYES, "Confirm", MB_YESNO | MB_ICONQUESTION, mrYes},
        {mtError, mbOK, IDOK, "Error", MB_OK | MB_ICONERROR, mrOk},
        {mtWarning, mbOKCancel, IDCANCEL, "Warning", MB_OKCANCEL | MB_ICONWARNING, mrCancel},
        {mtInformation, mbOK, IDOK, "Information", MB_OK | MB_ICONINFORMATION, mrOk},
        {mtCustom, mbOK, IDOK, "Kovra 16", MB_OK, mrOk},
    };
    Answer a;
    AnswerWith(a);
    for (const Case& c : cases) {
        a.result = c.answer;
        EXPECT_EQ(MessageDlg("Save changes?", c.type, c.buttons), c.result) << c.caption;
        EXPECT_EQ(a.seen.kind, TDialogRequest::Kind::MessageBox);
        EXPECT_EQ(a.seen.caption, c.caption);
        EXPECT_EQ(a.seen.flags, c.flags) << c.caption;
        EXPECT_EQ(a.seen.text, "Save changes?");
    }
    // Only the caption is checked for ShowMessage.
    a.result = IDOK;
    ShowMessage("Done");
    EXPECT_EQ(a.seen.caption, "Kovra 16");
    SetDialogResponder(nullptr);
}

TEST(Dialogs, InputAndFileDialogsKeepValuesWhenCancelled)
{
    Answer a;
    AnswerWith(a);
    std::string value = "old";
    a.result = 0;
    a.value = "typed";
    // Result 0 cancels; the responder's "typed" is dropped and the variable keeps "old".
    EXPECT_FALSE(InputQuery("tavScript", "Name:", value));
    EXPECT_EQ(value, "old");
    EXPECT_EQ(a.seen.kind, TDialogRequest::Kind::Input);
    EXPECT_EQ(a.seen.value, "old"); // the responder sees the default
    // A cancelled InputBox returns its default rather than the responder's value.
    EXPECT_EQ(InputBox("tavScript", "Name:", "dflt"), "dflt");
    // Result 1 accepts, and the variable then takes the responder's value.
    a.result = 1;
    EXPECT_TRUE(InputQuery("tavScript", "Name:", value));
    EXPECT_EQ(value, "typed");

    TSaveDialog save(nullptr);
    save.FileName = "/tmp/a.txt";
    a.result = 0;
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(a.seen.kind, TDialogRequest::Kind::Save);
    EXPECT_EQ(save.FileName, "/tmp/a.txt");
    a.result = 1;
    // Accepting leaves Files holding just the FileName set before Execute, although the responder
    // still hands back "typed" as its value.
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.Files, std::vector<std::string>{"/tmp/a.txt"});

    TPrintDialog print(nullptr);
    a.result = 0;
    EXPECT_FALSE(print.Execute());
    EXPECT_EQ(a.seen.kind, TDialogRequest::Kind::Print);
    SetDialogResponder(nullptr);
}

TEST(Dialogs, TheShownFindBoxesHoldTheirControlsInOneWindow)
{
    // Only the find box has direction buttons; nothing of either box shows as a window of its own.
    auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible();
        return n;
    };
    const int before = windows();
    TFindDialog find(nullptr);
    TReplaceDialog replace(nullptr);
    find.Execute();
    replace.Execute();
    // Execute returns without waiting for an answer here, and pending events must run before the
    // boxes count as visible.
    QApplication::processEvents();
    // Exactly two more windows: each box holds its controls inside itself.
    EXPECT_EQ(windows(), before + 2);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->text().startsWith(QStringLiteral("Fi&nd"))) {
                EXPECT_NE(l->buddy(), nullptr);
            }
        }
    }
    // Closing both keeps them out of the window counts of later tests.
    find.CloseDialog();
    replace.CloseDialog();
}

// Each box opens with the text to find focused and selected, so that typing replaces it.
TEST(Dialogs, TheFindBoxesOpenOnTheirSelectedFindText)
{
    // With no responder, Execute shows the real box.
    SetDialogResponder(nullptr);
    TFindDialog find(nullptr);
    TReplaceDialog replace(nullptr);
    // An initializer list needs a single element type, so the replace dialog is cast to
    // TFindDialog.
    for (TFindDialog* d : {&find, static_cast<TFindDialog*>(&replace)}) {
        for (const char* text : {"", "abc"}) {
            SCOPED_TRACE(text);
            d->FindText = text;
            d->Execute(); // looked at before the window system's activation, which this platform only mimics
            QWidget* box = nullptr;
            // Each pass closes its box, so only the box just executed should match.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && (w->windowTitle() == "Find" || w->windowTitle() == "Replace"))
                    box = w;
            ASSERT_NE(box, nullptr);
            // focusWidget gives the child holding focus within the box even if the box is not the
            // active window.
            auto* focus = qobject_cast<QLineEdit*>(box->focusWidget());
            ASSERT_NE(focus, nullptr);
            // With "" the edit and its selection are both empty; with "abc" all of it is selected.
            EXPECT_EQ(focus->text(), QString::fromLatin1(text));
            EXPECT_EQ(focus->selectedText(), QString::fromLatin1(text));
            const auto labels = box->findChildren<QLabel*>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [focus](QLabel* l) {
                return l->buddy() == focus && l->text().startsWith(QStringLiteral("Fi&nd"));
            }));
            d->CloseDialog();
        }
    }
}

TEST(Dialogs, FindDialogFiresOnFindThroughTheResponder)
{
    TReplaceDialog replace(nullptr);
    int finds = 0;
    int replaces = 0;
    replace.OnFind = [&](TObject*) { ++finds; };
    replace.OnReplace = [&](TObject*) { ++replaces; };
    // The responder drives the dialog while Execute runs: DoReplace and DoFind each fire their
    // handler once.
    SetDialogResponder([](TDialogRequest& r) {
        // The request carries the dialog that issued it; only the replace dialog is executed, so
        // the cast matches.
        auto* d = static_cast<TReplaceDialog*>(r.dialog);
        EXPECT_EQ(r.kind, TDialogRequest::Kind::Replace);
        d->FindText = "a";
        d->ReplaceText = "b";
        d->Options = frReplaceAll | frMatchCase;
        d->DoReplace();
        d->Options = frFindNext | frDown;
        d->DoFind();
        return true;
    });
    EXPECT_TRUE(replace.Execute());
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(replace.ReplaceText, "b");
    SetDialogResponder(nullptr);
}

// A message holding a long file name wraps inside its box: no line of it runs past the box's edge, and the
// box fits on the screen.
TEST(Dialogs, ALongMessageWrapsInsideItsBox)
{
    SetDialogResponder(nullptr);
    // "/tmp/" (5) + 120 + "/" (1) + 250 + ".txt" (4) makes 380 characters with no space, so
    // wrapping cannot break at spaces.
    const std::string name = "/tmp/" + std::string(120, 'd') + "/" + std::string(250, 'n') + ".txt";
    const std::string text = "Cannot write file \"" + name + "\". File name too long.";
    bool seen = false;
    // MessageBox blocks in its own modal loop; a zero timer runs inside that loop, inspects the
    // box, then clicks OK to end it. A failed ASSERT leaves only the lambda, so seen stays false.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->width(), screen.width());
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty()) {
                EXPECT_LE(label->geometry().right(), box->width());
                // A minimum size hint above the label's width would mean the label is squeezed
                // below what its text needs.
                EXPECT_LE(label->minimumSizeHint().width(), label->width());
            }
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBox(text, "Kovra 16", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_TRUE(seen);
}

// Escape, or closing the box, answers a Yes/No question with neither (so that a caller can keep things as they
// are), while the buttons give their own answers; the box shows Yes and No only.
TEST(Dialogs, EscapeAnswersAYesNoQuestionWithNeither)
{
    SetDialogResponder(nullptr);
    const struct {
        const char* what;
        std::function<void(QMessageBox*)> act;
        int expected;
    } cases[] = {
        {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, IDYES},
        {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, IDNO},
        {"Escape",
         [](QMessageBox* box) {
             // Escape is sent to the box itself, not to the button holding focus.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(box, &press);
         },
         IDCANCEL},
        {"closing the box", [](QMessageBox* box) { box->close(); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a timer that never ran fails the check for 2.
        int shown = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            const QList<QAbstractButton*> buttons = box->buttons();
            // Two visible buttons means Escape's IDCANCEL comes without a Cancel button being
            // shown.
            shown = static_cast<int>(
                std::count_if(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isVisible(); }));
            c.act(box);
        });
        EXPECT_EQ(MessageBox("Save?", "Kovra 16", MB_YESNO | MB_ICONQUESTION), c.expected) << c.what;
        EXPECT_EQ(shown, 2) << c.what;
    }
}

// File names are the system's bytes: a name with Cyrillic letters typed into the open dialog, in a folder
// whose name has them too, comes back as the bytes the file has on disk, and the dialog starts in that folder.
TEST(Dialogs, FileDialogsHandBackNamesAsTheSystemWritesThem)
{
    SetDialogResponder(nullptr);
    char pattern[] = "/tmp/kovra-dialog-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's path.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0"; // "папка"
    const std::string file = folder + "/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt";                     // "файл.txt"
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    {
        // The inner scope closes the stream, so the file is on disk before the dialog opens.
        std::ofstream(file) << "x";
    }
    for (const bool save : {false, true}) {
        // The save dialog is held through a TOpenDialog pointer; both kinds go through the same
        // steps.
        std::unique_ptr<TOpenDialog> dialog(save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
        dialog->InitialDir = folder;
        QString shownFolder;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownFolder = box->directory().absolutePath();
            // Found by its object name inside the widget-based file dialog; if it is absent the
            // assert ends the lambda and the dialog is left open.
            auto* name = box->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromUtf8("\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt"));
            static_cast<QDialog*>(box)->accept(); // the dialog takes the typed name
        });
        ASSERT_TRUE(dialog->Execute()) << save;
        // The shown folder is compared byte for byte with the UTF-8 path used to create it.
        EXPECT_EQ(shownFolder.toStdString(), folder) << save;
        EXPECT_EQ(dialog->FileName, file) << save;
    }
    // The file goes first, since rmdir removes only empty folders.
    std::remove(file.c_str());
    rmdir(folder.c_str());
    rmdir(pattern);
}

// The file type list shows the descriptions as written, each pattern once; the patterns still filter.
TEST(Dialogs, FileTypesShowTheirDescriptionsAsWritten)
{
    SetDialogResponder(nullptr);
    TOpenDialog dialog(nullptr);
    // Description and pattern alternate, separated by '|'.
    dialog.Filter = "Object Tree files (*.tree)|*.tree|All files|*.*";
    std::vector<std::string> shown, filters;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* types = box->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count(); ++i)
            shown.push_back(types->itemText(i).toStdString());
        for (const QString& f : box->nameFilters())
            filters.push_back(f.toStdString());
        // Rejecting ends the modal dialog, so Execute returns false.
        box->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shown, (std::vector<std::string>{"Object Tree files (*.tree)", "All files"}));
    // Each name filter is the description followed by its pattern in parentheses, so "(*.tree)"
    // appears twice there, while "*.*" becomes "*"; the combo box still shows each description
    // once.
    EXPECT_EQ(filters, (std::vector<std::string>{"Object Tree files (*.tree) (*.tree)", "All files (*)"}));
}
