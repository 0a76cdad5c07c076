// The editing control's mouse, wheel, drag-selection scrolling, dragging of the selection, dropped files,
// input method and scroll bars.
#include "editor/gui/ybCustomEdit.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

namespace {

// An editor whose pointer position the test sets, with its mouse handlers in reach.
class MouseEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    TPoint pointer{};
    void Press(int X, int Y, TShiftState Shift = {}) { MouseDown(mbLeft, Shift, X, Y); }
    void Move(int X, int Y, TShiftState Shift = TShiftState{ssLeft})
    {
        pointer = TPoint{X, Y};
        MouseMove(Shift, X, Y);
    }
    void Release(int X, int Y) { MouseUp(mbLeft, {}, X, Y); }
    void DoubleClick(int X, int Y)
    {
        Press(X, Y);
        Release(X, Y);
        Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(X, Y));
        Release(X, Y);
    }
    QWidget* Input() const { return InputWidget(); }
    bool ctrl = false;

protected:
    TPoint PointerPosition() const override { return pointer; }
    bool DropCopies() const override { return ctrl; }
};

struct MouseFixture : kovra_test::EditOnFormTest<MouseEdit> {
    void SetUp() override
    {
        EditOnFormTest::SetUp();
        form.Show();
        QApplication::setActiveWindow(form.Widget());
        edit->SetFocus();
    }
    // The client point of the left edge of (Column, Line) in view.
    TPoint At(int Column, int Line) const
    {
        return TPoint{edit->TextOffset() + (Column - 1) * edit->CharWidth() + 1,
                      (Line - edit->TopLine()) * edit->LineHeight() + 2};
    }
    void SetLines(int Count)
    {
        std::string text;
        for (int i = 1; i <= Count; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        edit->SetAllText(text);
    }
    void Wheel(int Delta, WPARAM Keys = 0)
    {
        edit->Perform(WM_MOUSEWHEEL, MakeWParam(static_cast<WORD>(Keys), static_cast<WORD>(Delta)), 0);
    }
};

TEST_F(MouseFixture, WheelNotchesAddUpAndCtrlScrollsPages)
{
    SetLines(500);
    ASSERT_EQ(WheelScrollLines(), 3);
    Wheel(-120);
    EXPECT_EQ(edit->TopLine(), 4);
    Wheel(-60);
    EXPECT_EQ(edit->TopLine(), 4); // half a notch waits
    Wheel(-60);
    EXPECT_EQ(edit->TopLine(), 7);
    Wheel(-120, MK_CONTROL);
    EXPECT_EQ(edit->TopLine(), 7 + edit->LinesInWindow());
    edit->SetOptions(edit->Options() | OptionBit(ybeoHalfPageScroll));
    Wheel(120, MK_CONTROL);
    EXPECT_EQ(edit->TopLine(), 7 + edit->LinesInWindow() - edit->LinesInWindow() / 2);
}

TEST_F(MouseFixture, ScrollBarsAreDisabledNotHiddenWhenTheTextFits)
{
    edit->SetAllText("short");
    QApplication::processEvents();
    QScrollBar* bar = static_cast<QAbstractScrollArea*>(edit->Widget())->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());
    SetLines(500);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isEnabled());
}

TEST_F(MouseFixture, DragSelectBelowTheWindowScrollsAndExtends)
{
    SetLines(500);
    const TPoint start = At(2, 2);
    edit->Press(start.X, start.Y);
    const int bottom = edit->ClientHeight();
    // Just below: one line per step, every 100 ms.
    edit->Move(start.X, bottom + 3);
    EXPECT_TRUE(edit->DragScrolling());
    EXPECT_EQ(edit->DragScrollWait(), 100u); // the next step comes as soon as every later one
    EXPECT_EQ(edit->TopLine(), 2);
    const int last = edit->TopLine() + edit->LinesInWindow() - 1;
    EXPECT_EQ(edit->GetCaretY(), last);
    EXPECT_EQ(edit->GetSelectionBegin(), (TPoint{2, 2}));
    EXPECT_EQ(edit->GetSelectionEnd(), edit->GetCaretPosition());
    edit->pointer = TPoint{start.X, bottom + 5};
    EXPECT_EQ(edit->DragScrollStep(), 100);
    EXPECT_EQ(edit->TopLine(), 3);
    // Ten pixels out: a page per step; 42 out: no wait between steps.
    edit->pointer = TPoint{start.X, bottom + 9};
    EXPECT_EQ(edit->DragScrollStep(), 100);
    EXPECT_EQ(edit->TopLine(), 3 + edit->LinesInWindow());
    edit->pointer = TPoint{start.X, bottom + 41};
    EXPECT_EQ(edit->DragScrollStep(), 0);
    EXPECT_EQ(edit->TopLine(), 3 + 2 * edit->LinesInWindow());
    // Back inside, the steps end.
    edit->pointer = TPoint{start.X, 5};
    EXPECT_EQ(edit->DragScrollStep(), -1);
    edit->Release(start.X, 5);
    EXPECT_FALSE(edit->DragScrolling());
    EXPECT_EQ(edit->GetSelectionBegin(), (TPoint{2, 2}));
    EXPECT_EQ(edit->GetCaretY(), edit->TopLine());
    // Left of the text area: a column, or eight columns from ten pixels on.
    edit->SetLeftColumn(20);
    edit->Press(At(22, edit->TopLine()).X, 5);
    edit->Move(edit->GutterWidth() - 2, 5);
    EXPECT_EQ(edit->LeftColumn(), 19);
    edit->pointer = TPoint{edit->GutterWidth() - 12, 5};
    edit->DragScrollStep();
    EXPECT_EQ(edit->LeftColumn(), 11);
    EXPECT_EQ(edit->GetCaretX(), 11);
    edit->Release(edit->GutterWidth() - 12, 5);
    EXPECT_FALSE(edit->DragScrolling());
}

TEST_F(MouseFixture, APressInTheGutterSelectsWholeLinesAsItIsDragged)
{
    SetLines(500);
    const int gutterX = edit->GutterWidth() / 2;
    const int y2 = At(1, 2).Y;
    // Down the gutter: from the start of the pressed line to the start of the line under the pointer.
    edit->Press(gutterX, y2);
    edit->Move(gutterX, At(1, 5).Y);
    ASSERT_TRUE(edit->DragScrolling());
    edit->DragScrollStep();
    edit->Release(gutterX, At(1, 5).Y);
    EXPECT_EQ(edit->GetSelectionBegin(), (TPoint{1, 2}));
    EXPECT_EQ(edit->GetSelectionEnd(), (TPoint{1, 5}));
    // From the gutter into the text.
    edit->Press(gutterX, y2);
    const TPoint text = At(4, 7);
    edit->Move(text.X, text.Y);
    edit->Release(text.X, text.Y);
    EXPECT_EQ(edit->GetSelectionBegin(), (TPoint{1, 2}));
    EXPECT_EQ(edit->GetSelectionEnd(), (TPoint{4, 7}));
    // A click in the gutter without moving selects nothing.
    edit->Press(gutterX, y2);
    edit->Release(gutterX, y2);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{1, 2}));
}

TEST_F(MouseFixture, AStepThatAHandlerFailsLeavesPaintingUnlocked)
{
    SetLines(500);
    const TPoint start = At(2, 2);
    edit->Press(start.X, start.Y);
    edit->Move(start.X, edit->ClientHeight() + 3);
    ASSERT_TRUE(edit->DragScrolling());
    edit->OnSelectionChange = [](TObject*) { throw Exception("stop"); };
    EXPECT_THROW(edit->DragScrollStep(), Exception);
    EXPECT_EQ(edit->PaintLock(), 0);
    edit->OnSelectionChange = nullptr;
    edit->Release(start.X, 5);
}

TEST_F(MouseFixture, ClicksShiftClicksAndDoubleClicks)
{
    edit->SetAllText("alpha beta_2 +-+ gamma\r\nsecond");
    const TPoint a = At(3, 1), b = At(4, 2);
    edit->Press(a.X, a.Y);
    edit->Release(a.X, a.Y);
    edit->Press(b.X, b.Y, TShiftState{ssShift});
    edit->Release(b.X, b.Y);
    EXPECT_EQ(edit->GetSelectionBegin(), (TPoint{3, 1}));
    EXPECT_EQ(edit->GetSelectionEnd(), (TPoint{4, 2}));
    // A press inside the selection with drag editing, released without moving, collapses it there.
    edit->SetOptions(edit->Options() | OptionBit(ybeoDragDropEditing));
    const TPoint inside = At(6, 1);
    edit->Press(inside.X, inside.Y);
    EXPECT_TRUE(edit->HasSelection());
    edit->Release(inside.X, inside.Y);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{6, 1}));
    // Double clicks: an identifier, a run of symbols, nothing for a lone symbol; the release keeps it.
    const struct {
        int column;
        std::string selected;
    } cases[] = {{9, "beta_2"}, {15, "+-+"}, {2, "alpha"}};
    for (const auto& c : cases) {
        const TPoint p = At(c.column, 1);
        edit->DoubleClick(p.X, p.Y);
        EXPECT_EQ(edit->GetSelectedText(), c.selected) << c.column;
    }
    edit->SetAllText("a + b");
    const TPoint plus = At(3, 1);
    edit->DoubleClick(plus.X, plus.Y);
    EXPECT_FALSE(edit->HasSelection());
}

TEST_F(MouseFixture, DraggingTheSelectionMovesOrCopiesItWithOneUndo)
{
    edit->SetOptions(edit->Options() | OptionBit(ybeoDragDropEditing));
    edit->SetAllText("abcdef");
    const auto select = [&](int From, int To) {
        const TPoint a = At(From, 1), b = At(To, 1);
        edit->Press(a.X, a.Y);
        edit->Move(b.X, b.Y);
        edit->Release(b.X, b.Y);
        const TPoint inside = At(From + 1, 1);
        edit->Press(inside.X, inside.Y); // a press inside: a drag may start
    };
    // Forward on its own line: the text lands where the pointer was, before "e".
    select(1, 3);
    const TPoint e = At(5, 1);
    edit->DragDrop(edit, e.X, e.Y);
    EXPECT_EQ(edit->GetAllText(), "cdabef\r\n");
    edit->Undo();
    EXPECT_EQ(edit->GetAllText(), "abcdef\r\n");
    edit->Release(e.X, e.Y);

    // With Ctrl it copies; one undo removes the copy and nothing else.
    select(1, 3);
    edit->ctrl = true;
    const TPoint end = At(7, 1);
    edit->DragDrop(edit, end.X, end.Y);
    edit->ctrl = false;
    EXPECT_EQ(edit->GetAllText(), "abcdefab\r\n");
    edit->Undo();
    EXPECT_EQ(edit->GetAllText(), "abcdef\r\n");
    edit->Release(end.X, end.Y);

    // Inside the selection, or in a read-only editor, a drop changes nothing.
    select(1, 4);
    const TPoint within = At(2, 1);
    edit->DragDrop(edit, within.X, within.Y);
    EXPECT_EQ(edit->GetAllText(), "abcdef\r\n");
    edit->Release(within.X, within.Y);
    select(1, 3);
    edit->SetReadOnly(true);
    edit->DragDrop(edit, end.X, end.Y);
    EXPECT_EQ(edit->GetAllText(), "abcdef\r\n");
    edit->SetReadOnly(false);
}

TEST_F(MouseFixture, DroppedFilesKeepTheirOrderAndFullNames)
{
    std::vector<std::string> dropped;
    TPoint where{};
    edit->OnDropFiles = [&](TObject*, int X, int Y, const std::vector<std::string>& files) {
        dropped = files;
        where = TPoint{X, Y};
    };
    edit->SetOptions(edit->Options() | OptionBit(ybeoDropFiles));
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".txt";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/b.htm"), QUrl::fromLocalFile("/tmp/a.htm"),
                  QUrl::fromLocalFile(QString::fromStdString(longName))});
    QDragEnterEvent enter(QPoint(40, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->Input(), &enter);
    QDropEvent drop(QPointF(40, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->Input(), &drop);
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/b.htm", "/tmp/a.htm", longName}));
    EXPECT_EQ(where, (TPoint{40, 12}));
}

TEST_F(MouseFixture, InputMethodTextIsTypedOnceAndTheNextKeyIsKept)
{
    edit->SetAllText("");
    edit->ClearUndoHistory();
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xD0\xB0\xD0\xB1\xD0\xB2")); // three Cyrillic letters
    QApplication::sendEvent(edit->Widget(), &commit);
    EXPECT_EQ(edit->GetAllText(), "\xE0\xE1\xE2\r\n");
    EXPECT_EQ(edit->ImeSkipCount(), 0);
    edit->Perform(WM_CHAR, 'x', 1);
    EXPECT_EQ(edit->GetAllText(), "\xE0\xE1\xE2x\r\n");
    edit->Undo();
    edit->Undo();
    EXPECT_EQ(edit->GetAllText(), "\r\n");
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(MouseFixture, TheViewClampsAndFollowsTheWindowSize)
{
    SetLines(50);
    edit->SetTopLine(1000);
    EXPECT_EQ(edit->TopLine(), 50);
    edit->SetTopLine(-5);
    EXPECT_EQ(edit->TopLine(), 1);
    edit->SetLeftColumn(0);
    EXPECT_EQ(edit->LeftColumn(), 1);
    const int lines = edit->LinesInWindow(), chars = edit->CharsInWindow();
    edit->SetBounds(0, 0, 390, 290);
    EXPECT_GT(edit->LinesInWindow(), lines);
    EXPECT_GT(edit->CharsInWindow(), chars);
    EXPECT_EQ(edit->CharsInWindow(), (edit->ClientWidth() - edit->GutterWidth() - 2) / edit->CharWidth());
    EXPECT_EQ(edit->LinesInWindow(), edit->ClientHeight() / edit->LineHeight());
    // Tab is the editor's own key only with WantTabs.
    EXPECT_EQ(edit->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
    edit->SetWantTabs(true);
    EXPECT_NE(edit->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
}

} // namespace
