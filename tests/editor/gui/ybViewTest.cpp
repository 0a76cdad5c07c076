// The editing control's view: the picture shifted for short scrolls, the scroll hint, the pointer's
// shapes, the caret while the selection is dragged, the right button's press, children on the editor and
// the view recomputed for a new cell.
#include "editor/gui/ybCustomEdit.h"

#include "EditOnForm.h"
#include "platform/gui/Application.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/Menus.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace {

// An editor that records the lines its text area paints, with its mouse handlers in reach.
class ViewEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    std::vector<int> painted;
    bool ctrl = false;
    QWidget* Input() const { return InputWidget(); }
    void Down(TMouseButton Button, int X, int Y, TShiftState Shift = {}) { MouseDown(Button, Shift, X, Y); }
    void Up(TMouseButton Button, int X, int Y) { MouseUp(Button, {}, X, Y); }

protected:
    void PaintTextArea(TCanvas& Canvas, TRect Rect, int FirstLine, int LastLine, int FirstCol, int LastCol) override
    {
        for (int line = FirstLine; line <= LastLine; ++line)
            painted.push_back(line);
        TybCustomEdit::PaintTextArea(Canvas, Rect, FirstLine, LastLine, FirstCol, LastCol);
    }
    bool DropCopies() const override { return ctrl; }
};

struct ViewFixture : kovra_test::EditOnFormTest<ViewEdit> {
    void SetUp() override
    {
        EditOnFormTest::SetUp();
        form.Show();
        QApplication::setActiveWindow(form.Widget());
        edit->SetFocus();
    }
    void SetLines(int Count)
    {
        std::string text;
        for (int i = 1; i <= Count; ++i)
            text += "line " + std::to_string(i) + " of the text\r\n";
        edit->SetAllText(text);
    }
    // The client point inside the cell of (Column, Line) in view.
    TPoint At(int Column, int Line) const
    {
        return TPoint{edit->TextOffset() + (Column - 1) * edit->CharWidth() + 1,
                      (Line - edit->TopLine()) * edit->LineHeight() + 2};
    }
    QWidget* Client() const { return static_cast<QAbstractScrollArea*>(edit->Widget())->viewport(); }
    // What the window shows now (its stored picture, not a fresh paint).
    QImage Shown() const
    {
        QWidget* window = form.Widget();
        const QPoint at = Client()->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), Client()->width(), Client()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Runs the pending paints and returns the lines they painted.
    std::vector<int> PaintPending()
    {
        edit->painted.clear();
        QApplication::processEvents();
        return edit->painted;
    }
    void MovePointer(int X, int Y, Qt::MouseButtons Buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(X, Y), Client()->mapToGlobal(QPointF(X, Y)), Qt::NoButton, Buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(edit->Input(), &move);
    }
    static THintWindow* ShownHint()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* hint = dynamic_cast<THintWindow*>(TControl::FromWidget(w)); hint != nullptr && w->isVisible())
                return hint;
        return nullptr;
    }
};

TEST_F(ViewFixture, ShortScrollsPaintOnlyTheUncoveredLines)
{
    SetLines(300);
    edit->SetCaretPosition(TPoint{3, 12}); // the caret's picture moves with its line
    PaintPending();
    const int rows = edit->LinesInWindow();
    ASSERT_GT(rows, 6);
    const int partial = edit->ClientHeight() % edit->LineHeight() != 0 ? 1 : 0;
    for (const int top : {3, 4, 2}) {
        const int distance = top - edit->TopLine();
        edit->SetTopLine(top);
        // Down: the lines uncovered at the bottom (and the one its edge cuts); up: those at the top.
        std::vector<int> expected;
        const int first = distance > 0 ? top + rows - distance : top;
        const int last = distance > 0 ? top + rows - 1 + partial : top - distance - 1;
        for (int line = first; line <= last; ++line)
            expected.push_back(line);
        EXPECT_EQ(PaintPending(), expected) << "top " << top;
        // The shifted picture, with the caret moved on, is the one a full paint gives.
        edit->SetCaretPosition(TPoint{3, edit->GetCaretY() + 1});
        PaintPending();
        const QImage shifted = Shown();
        Client()->update();
        PaintPending();
        EXPECT_EQ(shifted, Shown()) << "top " << top;
    }
    // A move of a window's height or more paints everything.
    edit->SetTopLine(edit->TopLine() + rows);
    EXPECT_EQ(PaintPending().size(), static_cast<std::size_t>(rows + partial));
}

TEST_F(ViewFixture, TheScrollHintShowsTheTopLineWhileTheThumbMoves)
{
    SetLines(300);
    Application->SetHintColor(0x00E0FFFF);
    const auto scroll = [&](int Code, int Position) {
        edit->Perform(WM_VSCROLL, MakeWParam(static_cast<WORD>(Code), static_cast<WORD>(Position)), 0);
    };
    edit->SetOptions(edit->Options() & ~OptionBit(ybeoShowScrollHint));
    scroll(SB_THUMBTRACK, 40);
    EXPECT_EQ(ShownHint(), nullptr); // only with the option
    scroll(SB_ENDSCROLL, 0);
    edit->SetOptions(edit->Options() | OptionBit(ybeoShowScrollHint));
    scroll(SB_THUMBTRACK, 57);
    THintWindow* hint = ShownHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Caption(), "TopLine: 57");
    EXPECT_EQ(hint->Color(), Application->HintColor());
    // At the editor's top right corner, four pixels in and ten down.
    const TRect size = hint->CalcHintRect(200, "TopLine: 57");
    const TPoint corner = edit->ClientToScreen(TPoint{edit->ClientWidth() - size.Right - 4, 10});
    EXPECT_EQ(hint->Left(), corner.X);
    EXPECT_EQ(hint->Top(), corner.Y);
    EXPECT_EQ(hint->Width(), size.Right);
    scroll(SB_THUMBPOSITION, 1000); // clamped: the hint tells the line shown
    EXPECT_EQ(ShownHint()->Caption(), "TopLine: 300");
    // Line steps leave the hint as it is; the end of the scroll hides it.
    scroll(SB_ENDSCROLL, 0);
    EXPECT_EQ(ShownHint(), nullptr);
    scroll(SB_LINEDOWN, 0);
    EXPECT_EQ(ShownHint(), nullptr);
    Application->SetHintColor(clInfoBk);
}

TEST_F(ViewFixture, ThePointerIsAnArrowOverTheSelectionWithDragEditing)
{
    edit->SetOptions(edit->Options() & ~OptionBit(ybeoDragDropEditing));
    edit->SetAllText("alpha\tbeta gamma\r\nsecond line");
    edit->Gutter().SetCursor(crHandPoint);
    edit->SetSelectionBegin(TPoint{7, 1});
    edit->SetSelectionEnd(TPoint{10, 1}); // "bet" after the tab
    const int tabEnd = edit->LogicalToDisplayColumn(1, 7);
    ASSERT_EQ(tabEnd, 9);
    const auto shapeAt = [&](TPoint p) {
        MovePointer(p.X, p.Y); // no button held: the pointer is followed all the same
        return edit->Input()->cursor().shape();
    };
    EXPECT_EQ(shapeAt(At(tabEnd + 1, 1)), Qt::IBeamCursor); // without drag editing
    edit->SetOptions(edit->Options() | OptionBit(ybeoDragDropEditing));
    EXPECT_EQ(shapeAt(At(tabEnd + 1, 1)), Qt::ArrowCursor);
    EXPECT_EQ(edit->Cursor(), crArrow);
    EXPECT_EQ(shapeAt(At(tabEnd - 2, 1)), Qt::IBeamCursor);   // inside the tab, before the selection
    EXPECT_EQ(shapeAt(At(tabEnd + 5, 1)), Qt::IBeamCursor);   // past its end
    EXPECT_EQ(shapeAt(At(tabEnd + 1, 2)), Qt::IBeamCursor);   // another line
    EXPECT_EQ(shapeAt(TPoint{2, 3}), Qt::PointingHandCursor); // the gutter's own
    EXPECT_EQ(edit->Cursor(), crHandPoint);
    EXPECT_EQ(shapeAt(At(tabEnd + 1, 1)), Qt::ArrowCursor);
    edit->SetSelectionBegin(edit->GetCaretPosition()); // no selection: the I-beam
    EXPECT_EQ(shapeAt(At(tabEnd + 1, 1)), Qt::IBeamCursor);
}

TEST_F(ViewFixture, TheCaretFollowsADragOfTheSelectionAndComesBackWhenItLeaves)
{
    edit->SetOptions(edit->Options() | OptionBit(ybeoDragDropEditing));
    edit->SetAllText("abcdef\r\nghijkl\r\nmnopqr");
    edit->SetSelectionBegin(TPoint{2, 1});
    edit->SetSelectionEnd(TPoint{4, 1});
    const TPoint press = At(3, 1);
    edit->Down(mbLeft, press.X, press.Y);
    ASSERT_TRUE(edit->HasSelection());
    const struct {
        TDragState state;
        TPoint at;
        TPoint caret;
    } steps[] = {
        {dsDragEnter, At(5, 2), TPoint{5, 2}},
        {dsDragMove, At(2, 3), TPoint{2, 3}},
        {dsDragMove, At(12, 2), TPoint{12, 2}}, // past a line's end
        {dsDragLeave, At(1, 1), TPoint{3, 1}},  // back at the press
    };
    for (const auto& s : steps) {
        bool accept = false;
        edit->DragOver(edit, s.at.X, s.at.Y, s.state, accept);
        EXPECT_TRUE(accept);
        EXPECT_EQ(edit->GetCaretPosition(), s.caret) << s.at.X << "," << s.at.Y;
        EXPECT_EQ(edit->DragCursor(), crDrag);
        EXPECT_EQ(edit->GetSelectedText(), "bc"); // the selection stays for the drop
    }
    edit->ctrl = true;
    bool accept = false;
    edit->DragOver(edit, At(5, 2).X, At(5, 2).Y, dsDragMove, accept);
    EXPECT_EQ(edit->DragCursor(), crMultiDrag);
    edit->ctrl = false;
    // Something else dragged over the editor is not taken and leaves the caret.
    TPanel other(nullptr);
    accept = false;
    edit->DragOver(&other, At(1, 3).X, At(1, 3).Y, dsDragMove, accept);
    EXPECT_FALSE(accept);
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{5, 2}));
    edit->Up(mbLeft, press.X, press.Y);
}

TEST_F(ViewFixture, ARightPressKeepsTheSelectionForThePopUpMenu)
{
    edit->SetAllText("alpha beta\r\ngamma");
    const auto select = [&] {
        edit->SetSelectionBegin(TPoint{1, 1});
        edit->SetCaretPosition(TPoint{6, 1});
        edit->SetSelectionEnd(TPoint{6, 1});
    };
    const TPoint elsewhere = At(3, 2);
    // Without a menu a right press places the caret like any press.
    select();
    edit->Down(mbRight, elsewhere.X, elsewhere.Y);
    edit->Up(mbRight, elsewhere.X, elsewhere.Y);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{3, 2}));
    TPopupMenu menu(nullptr);
    edit->SetPopupMenu(&menu);
    select();
    edit->Down(mbRight, elsewhere.X, elsewhere.Y);
    edit->Up(mbRight, elsewhere.X, elsewhere.Y);
    EXPECT_EQ(edit->GetSelectedText(), "alpha");
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{6, 1}));
    // With a menu but nothing selected, the caret goes to the press.
    edit->SetSelectionBegin(edit->GetCaretPosition());
    edit->Down(mbRight, elsewhere.X, elsewhere.Y);
    edit->Up(mbRight, elsewhere.X, elsewhere.Y);
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{3, 2}));
    edit->SetPopupMenu(nullptr);
}

TEST_F(ViewFixture, ChildrenOnTheEditorAreNotPaintedOver)
{
    SetLines(50);
    edit->SetColor(clWhite);
    TPanel panel(nullptr);
    panel.SetParent(edit);
    panel.SetBounds(150, 40, 30, 30);
    panel.SetColor(clRed);
    edit->InvalidateAll();
    QApplication::processEvents();
    const QImage shown = form.Widget()->grab().toImage();
    const QPoint inside = panel.Widget()->mapTo(form.Widget(), QPoint(15, 15));
    EXPECT_EQ(shown.pixelColor(inside), QColor(Qt::red));
    panel.SetParent(nullptr);
}

TEST_F(ViewFixture, ANewCellRefitsTheGutterAndTheCaret)
{
    SetLines(2000);
    edit->Gutter().SetShowLineNumbers(true);
    edit->SetCaretPosition(TPoint{2, 3});
    QApplication::processEvents();
    const int width = edit->GutterWidth();
    TFont font(*edit->GetFont());
    font.SetSize(font.Size() * 2);
    edit->SetEditorFont(font);
    EXPECT_GT(edit->GutterWidth(), width); // four digits of the larger cell
    EXPECT_EQ(edit->GutterWidth(), edit->Gutter().EffectiveWidth(edit->CharWidth()));
    EXPECT_EQ(edit->LinesInWindow(), edit->ClientHeight() / edit->LineHeight());
    EXPECT_EQ(edit->CharsInWindow(), (edit->ClientWidth() - edit->GutterWidth() - 2) / edit->CharWidth());
    // The caret paints in the new cell: the old one's place shows no trace of it.
    PaintPending();
    const QImage shown = Shown();
    Client()->update();
    PaintPending();
    EXPECT_EQ(shown, Shown());
    // A taller line through extra spacing: fewer lines fit.
    const int lines = edit->LinesInWindow();
    edit->SetExtraLineSpacing(10);
    EXPECT_LT(edit->LinesInWindow(), lines);
}

TEST_F(ViewFixture, AWiderWindowBringsTheFirstColumnBackIntoRange)
{
    edit->SetAllText(std::string(60, 'x'));
    edit->SetLeftColumn(5000);
    EXPECT_EQ(edit->LeftColumn(), TybCustomEdit::MaxScrollWidth - edit->CharsInWindow() + 1);
    edit->SetBounds(0, 0, 390, 290);
    EXPECT_EQ(edit->LeftColumn(), TybCustomEdit::MaxScrollWidth - edit->CharsInWindow() + 1);
}

TEST_F(ViewFixture, ADragOfTheSelectionByTheMouseMovesTheCaretAndDropsTheText)
{
    edit->SetOptions(edit->Options() | OptionBit(ybeoDragDropEditing));
    edit->SetAllText("abcdef\r\nghijkl");
    edit->SetSelectionBegin(TPoint{1, 1});
    edit->SetCaretPosition(TPoint{3, 1});
    edit->SetSelectionEnd(TPoint{3, 1});
    const auto send = [&](QEvent::Type Type, TPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        QMouseEvent e(Type, QPointF(P.X, P.Y), Client()->mapToGlobal(QPointF(P.X, P.Y)), Button, Buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(edit->Input(), &e);
    };
    const TPoint press = At(2, 1), begin = At(2, 2), over = At(6, 2), drop = At(5, 2);
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, begin, Qt::NoButton, Qt::LeftButton); // past the drag distance: the drag begins
    EXPECT_TRUE(edit->Dragging());
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{2, 1}));
    send(QEvent::MouseMove, over, Qt::NoButton, Qt::LeftButton); // and runs once the pointer goes on
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{6, 2}));
    EXPECT_EQ(edit->GetSelectedText(), "ab");
    send(QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{5, 2}));
    send(QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(edit->Dragging());
    EXPECT_EQ(edit->GetAllText(), "cdef\r\nghijabkl\r\n");
}

} // namespace
