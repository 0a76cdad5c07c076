// Tests of the editing control's surface: reading it from a form description, the window settings,
// the standard edit actions, dropped files, the image list and printing hooks, and its events.
#include "editor/gui/ybCustomEdit.h"

#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// A form whose handlers are registered by name, so a form description can bind an event to a
// method by writing that method's name; it counts change calls and collects every status bit it is
// handed.
class TEditForm : public TForm {
public:
    explicit TEditForm(TComponent* owner) : TForm(owner)
    {
        // Without these registrations the reader could not resolve "OnChange = EditChange" or
        // "OnStatusChange = EditStatus" in the description text.
        RegisterHandler("EditChange", &TEditForm::EditChange);
        RegisterHandler("EditStatus", &TEditForm::EditStatus);
    }
    void EditChange(TObject*) { ++changes; }
    // The bits are ORed in across calls, so tests check one flag with a mask rather than comparing
    // for equality.
    void EditStatus(TObject*, TybStatusChanges c) { status |= c; }
    int changes = 0;
    int status = 0;
};

TEST(TybCustomEditDescription, PublishedPropertiesAndEventsAreReadByName)
{
    TEditForm form(nullptr);
    TFormReader reader(form, "Edit.form");
    // Properties are set by their published names, nested ones through a dotted path such as
    // Gutter.ShowLineNumbers, and the two events are bound to the form's registered handlers.
    reader.ReadText(R"(
        EditForm: TEditForm {
            Width = 400; Height = 300
            Edit1: TybCustomEdit {
                Align = alClient
                Options = [ybeoAutoIndent, ybeoDropFiles, ybeoSmartTabs]
                TabWidth = 4; RightEdge = 72; MaxUndo = 5; WantTabs = true; ReadOnly = false
                Gutter.ShowLineNumbers = true; Gutter.DigitCount = 2; Gutter.Color = clWhite
                BookMarkOptions.Xoffset = 14
                SelectionMode = smColumn; InsertCaret = ctBlock; OverwriteCaret = ctHalfBlock
                ScrollBars = ssVertical; BorderStyle = bsNone; HideSelection = true
                SelectedColor.Background = clRed; RightEdgeColor = clBlue; ExtraLineSpacing = 2
                Lines = ["one", "two"]
                OnChange = EditChange
                OnStatusChange = EditStatus
            }
        })");
    auto* edit = dynamic_cast<TybCustomEdit*>(form.FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    // The set is built from one OptionBit per listed option; having ybeoDropFiles among them is
    // also what makes AcceptFiles true on the next line.
    EXPECT_EQ(edit->Options(), OptionBit(ybeoAutoIndent) | OptionBit(ybeoDropFiles) | OptionBit(ybeoSmartTabs));
    EXPECT_TRUE(edit->AcceptFiles());
    EXPECT_EQ(edit->TabWidth(), 4);
    EXPECT_EQ(edit->RightEdge(), 72);
    EXPECT_EQ(edit->MaxUndo(), 5);
    EXPECT_TRUE(edit->WantTabs());
    EXPECT_EQ(edit->SelectionMode(), smColumn);
    EXPECT_EQ(edit->InsertCaret(), ctBlock);
    EXPECT_EQ(edit->OverwriteCaret(), ctHalfBlock);
    EXPECT_EQ(edit->ScrollBars(), ssVertical);
    EXPECT_EQ(edit->BorderStyle(), bsNone);
    EXPECT_TRUE(edit->HideSelection());
    EXPECT_EQ(edit->SelectedColor().Background(), clRed);
    EXPECT_EQ(edit->RightEdgeColor(), clBlue);
    EXPECT_EQ(edit->ExtraLineSpacing(), 2);
    EXPECT_EQ(edit->BookMarkOptions().Xoffset(), 14);
    EXPECT_EQ(edit->Gutter().Color(), clWhite);
    // The gutter was fitted once reading was over.
    EXPECT_EQ(edit->GutterWidth(), 16 + 2 + 2 * edit->CharWidth() + 2);
    // The lines are joined with CRLF, and the last line gets one as well.
    EXPECT_EQ(edit->GetAllText(), "one\r\ntwo\r\n");
    // Lines loaded from the description leave nothing to undo.
    EXPECT_FALSE(edit->CanUndo());

    // Column 4 is just past "one"; setting the selection's start to the caret leaves it empty, so
    // ReplaceSelection inserts "!" there and fires one change plus a Modified status bit.
    edit->SetCaretPosition(TPoint{4, 1});
    edit->SetSelectionBegin(edit->GetCaretPosition());
    edit->ReplaceSelection("!");
    EXPECT_EQ(form.changes, 1);
    EXPECT_NE(form.status & ybscModified, 0);

    // An empty list still leaves one line.
    TEditForm other(nullptr);
    TFormReader(other, "Empty.form").ReadText("F: TEditForm { E: TybCustomEdit { Lines = [] } }");
    EXPECT_EQ(dynamic_cast<TybCustomEdit*>(other.FindComponent("E"))->LineCount(), 1);
}

// Opens the protected mouse handler.
class ClickEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    // Sends a press and a release at the same client point, which the control handles as one
    // click.
    void ClickAt(int x, int y)
    {
        MouseDown(mbLeft, {}, x, y);
        MouseUp(mbLeft, {}, x, y);
    }
    // The drop tests send their Qt drag events straight to this widget.
    QWidget* Input() const { return InputWidget(); }
};

// Every test here starts with two lines, "alpha" and "beta", the second written without a trailing
// break.
struct SurfaceFixture : kovra_test::EditOnFormTest<ClickEdit> {
    void SetUp() override
    {
        // The base set-up runs first, before edit is used.
        EditOnFormTest::SetUp();
        edit->SetAllText("alpha\r\nbeta");
    }
};

TEST_F(SurfaceFixture, WindowSettingsAndLineSpacing)
{
    // The defaults of a new control: a single border, both scroll bars and no extra line spacing.
    EXPECT_EQ(edit->BorderStyle(), bsSingle);
    EXPECT_EQ(edit->ScrollBars(), ssBoth);
    EXPECT_EQ(edit->ExtraLineSpacing(), 0);
    const int height = edit->LineHeight();
    const int lines = edit->LinesInWindow();
    edit->SetExtraLineSpacing(height); // twice as tall: half as many lines fit
    EXPECT_EQ(edit->LineHeight(), 2 * height);
    EXPECT_LE(edit->LinesInWindow(), lines / 2 + 1);
    edit->SetExtraLineSpacing(0);
    EXPECT_EQ(edit->LineHeight(), height);
    edit->SetScrollBars(ssNone);
    edit->SetBorderStyle(bsNone);
    EXPECT_GE(edit->LinesInWindow(), lines); // the room of the scroll bar and the border is text now
    // Changing the window settings leaves the text as it was.
    EXPECT_EQ(edit->GetAllText(), "alpha\r\nbeta\r\n");
}

TEST_F(SurfaceFixture, EditActionsAreAnsweredOnlyWithTheFocus)
{
    bool enabled = false;
    EXPECT_FALSE(edit->UpdateAction(eaEditCut, enabled)); // unfocused: left to other targets
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());

    // Each row gives the expected enabled state with and without a selection; Delete and SelectAll
    // are enabled either way, and Undo stays disabled because nothing has been edited yet.
    const struct {
        TEditActionKind action;
        bool withSelection, withoutSelection;
    } cases[] = {
        {eaEditCut, true, false},   {eaEditCopy, true, false},     {eaEditDelete, true, true},
        {eaEditUndo, false, false}, {eaEditSelectAll, true, true},
    };
    for (const auto& c : cases) {
        // Setting only the start leaves an empty selection; the end set below then selects "al".
        edit->SetSelectionBegin(TPoint{1, 1});
        EXPECT_TRUE(edit->UpdateAction(c.action, enabled));
        // Streaming the action names the failing case in the test output.
        EXPECT_EQ(enabled, c.withoutSelection) << c.action;
        edit->SetSelectionEnd(TPoint{3, 1});
        EXPECT_TRUE(edit->UpdateAction(c.action, enabled));
        EXPECT_EQ(enabled, c.withSelection) << c.action;
    }
    // Cut removes the selected "al" from "alpha", leaving "pha".
    EXPECT_TRUE(edit->ExecuteAction(eaEditCut));
    EXPECT_EQ(edit->GetAllText(), "pha\r\nbeta\r\n");
    // After the cut the clipboard holds "al", so Paste is enabled, and Undo is enabled because
    // there is now an edit to undo.
    EXPECT_TRUE(edit->UpdateAction(eaEditPaste, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(edit->UpdateAction(eaEditUndo, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(edit->ExecuteAction(eaEditPaste));
    EXPECT_EQ(edit->GetAllText(), "alpha\r\nbeta\r\n");
    EXPECT_TRUE(edit->ExecuteAction(eaEditSelectAll));
    // The selected text ends without the break after the last line.
    EXPECT_EQ(edit->GetSelectedText(), "alpha\r\nbeta");
    EXPECT_TRUE(edit->ExecuteAction(eaEditCopy));
    // Deleting everything still leaves one empty line, which GetAllText shows as "\r\n".
    EXPECT_TRUE(edit->ExecuteAction(eaEditDelete));
    EXPECT_EQ(edit->GetAllText(), "\r\n");
    // One undo brings back the whole deleted selection.
    EXPECT_TRUE(edit->ExecuteAction(eaEditUndo));
    EXPECT_EQ(edit->GetAllText(), "alpha\r\nbeta\r\n");
}

TEST_F(SurfaceFixture, DroppedFilesFollowTheOptionAndSurviveANewWindow)
{
    std::vector<std::string> dropped;
    // The handler keeps the last list of paths and ignores the drop position.
    edit->OnDropFiles = [&](TObject*, int, int, const std::vector<std::string>& files) { dropped = files; };
    edit->SetOptions(edit->Options() | OptionBit(ybeoDropFiles));
    edit->SetScrollBars(ssVertical); // remakes the window
    // Acceptance of dropped files is kept on the window made by the scroll-bar change.
    EXPECT_TRUE(edit->AcceptFiles());
    form.Show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/page.htm")});
    QWidget* target = edit->Input();
    // A drag-enter is sent before the drop, in the same order as in a real drag.
    QDragEnterEvent enter(QPoint(40, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(40, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The local-file URL reaches the handler as a plain path.
    EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/page.htm"});

    dropped.clear();
    edit->SetOptions(edit->Options() & ~OptionBit(ybeoDropFiles));
    EXPECT_FALSE(edit->AcceptFiles());
    // Once the option is cleared, the same drop reaches no handler.
    QDropEvent refused(QPointF(40, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    EXPECT_TRUE(dropped.empty());
}

TEST_F(SurfaceFixture, ADestroyedImageListIsForgotten)
{
    // The list has no owner, so the test frees it itself below.
    auto* images = new TImageList(nullptr);
    edit->BookMarkOptions().SetBookmarkImages(images);
    edit->SetBookmark(1, 1, 1);
    // While an external image list is set, the bookmark is not given a built-in glyph.
    EXPECT_FALSE(edit->Bookmark(1)->InternalImage());
    delete images;
    // Deleting the list clears the control's reference to it.
    EXPECT_EQ(edit->BookMarkOptions().BookmarkImages(), nullptr);
    form.Show();
    EXPECT_FALSE(edit->Widget()->grab().isNull()); // paints without the list
}

TEST_F(SurfaceFixture, GutterClicksAndEvents)
{
    int changes = 0, selections = 0;
    TybStatusChanges status = 0;
    std::vector<TMark*> clicked;
    edit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, edit);
        ++changes;
    };
    edit->OnSelectionChange = [&](TObject*) { ++selections; };
    edit->OnStatusChange = [&](TObject*, TybStatusChanges c) { status |= c; };
    edit->OnGutterClick = [&](TObject*, int, int, int line, TMark* mark) {
        EXPECT_EQ(line, 1);
        clicked.push_back(mark);
    };
    edit->SetBookmark(0, 1, 1);
    auto* second = new TMark(edit);
    second->SetLine(1);
    edit->Marks().Add(second);
    edit->ClickAt(15, 1); // Xoffset 12: the second glyph
    ASSERT_EQ(clicked.size(), 1u);
    // The click lands on the second glyph, so the plain mark is reported and not the bookmark.
    EXPECT_EQ(clicked[0], second);

    edit->SetCaretPosition(TPoint{1, 2});
    edit->ReplaceSelection("x");
    edit->SetSelectionBegin(TPoint{1, 2});
    edit->SetSelectionEnd(TPoint{3, 2});
    edit->ReplaceSelection("yz"); // two records: replace-delete and insert
    // Inserting "x" gives one change and replacing the selection gives two more, 1 + 2 = 3.
    EXPECT_EQ(changes, 3);
    EXPECT_GT(selections, 0);
    // Each of these four bits must have been reported at least once across all the steps above.
    EXPECT_EQ(status & (ybscCaretX | ybscCaretY | ybscModified | ybscSelection),
              ybscCaretX | ybscCaretY | ybscModified | ybscSelection);

    int printed = 0;
    bool abort = false;
    edit->NotifyPrintStatus(1, 3, abort); // no handler: nothing
    edit->OnPrintStatus = [&](TObject*, int s, int page, bool& stop) {
        // Both arguments go into one number: status 1 and page 3 give 13.
        printed = s * 10 + page;
        stop = true;
    };
    edit->NotifyPrintStatus(1, 3, abort);
    EXPECT_EQ(printed, 13);
    // The handler's stop flag comes back to the caller through the reference.
    EXPECT_TRUE(abort);
}

} // namespace

#include "platform/gui/Bitmap.h"

namespace {

TEST_F(SurfaceFixture, MarksDrawFromAnExternalImageList)
{
    TImageList images;
    images.SetWidth(8);
    images.SetHeight(8);
    TBitmap red(8, 8);
    red.SetPixelFormat(pf32bit);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect{0, 0, 8, 8});
    // The painter is released so the fill is finished before the bitmap goes into the list.
    red.Canvas()->ReleasePainter();
    // The first image added gets index 0, the index the bookmark draws.
    ASSERT_EQ(images.Add(&red, nullptr), 0);
    // With no border, widget pixels line up with the client coordinates sampled below.
    edit->SetBorderStyle(bsNone);
    edit->BookMarkOptions().SetBookmarkImages(&images);
    edit->SetBookmark(0, 1, 2); // drawn from the list: image 0 on line 2
    form.Show();
    const QImage shot = edit->Widget()->grab().toImage();
    const int x = edit->BookMarkOptions().LeftMargin() + 3;
    const int y = edit->LineHeight() + 3;
    EXPECT_EQ(shot.pixelColor(x, y), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(x, 3), QColor(Qt::red)); // line 1 has no mark
    // The list is a local, so it is detached before it goes out of scope.
    edit->BookMarkOptions().SetBookmarkImages(nullptr);
}

} // namespace
