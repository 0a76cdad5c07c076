// Dragging inside the program: a drag from one panel to another, with the threshold, refusal, Escape and
// a release before the drag begins.
#include "GuiEvents.h"

#include "platform/gui/EventBridge.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>

#include <memory>

namespace {

// Each test starts from a shown form with two panels side by side, the source at x 0 to 100 and
// the target at x 150 to 250, and with handlers that record every drag notice.
class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(50, 50, 300, 120);
        source = new TPanel(form.get());
        source->SetParent(form.get());
        source->SetBounds(0, 0, 100, 100);
        target = new TPanel(form.get());
        target->SetParent(form.get());
        target->SetBounds(150, 0, 100, 100);
        form->Show();
        guitest::Pump();
        // BeginDrag(false, 5) leaves the drag pending after the press: Dragging() is already true,
        // yet the target hears nothing until the mouse moves past the threshold, so a move from
        // (10, 10) to (12, 12) stays silent.
        source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { source->BeginDrag(false, 5); };
        // Counts only the releases that reach the control itself; a release that ends a started
        // drag is expected not to arrive here.
        source->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { ++mouseUps; };
        // A null t means the drag ended over no control that took it, as after a refusal or
        // Escape.
        source->OnEndDrag = [this](TObject*, TObject* t, int x, int y) {
            ended = true;
            endTarget = t;
            endAt = Point(x, y);
        };
        // Each notice is appended so a test can compare the whole sequence; the answer comes from
        // acceptDrop, which a test sets before its press.
        target->OnDragOver = [this](TObject*, TObject* s, int, int, TDragState state, bool& accept) {
            states.push_back(state);
            EXPECT_EQ(s, source);
            accept = acceptDrop;
        };
        target->OnDragDrop = [this](TObject*, TObject* s, int x, int y) {
            EXPECT_EQ(s, source);
            dropAt = Point(x, y);
            ++drops;
        };
    }
    void TearDown() override
    {
        form.reset();
        guitest::Pump();
    }
    // The control's widget must be a QAbstractScrollArea; mouse events go to its viewport, so
    // every point below is in viewport coordinates.
    QWidget* Area(TControl* c) { return static_cast<QAbstractScrollArea*>(c->Widget())->viewport(); }
    // A mouse event at a point of the source's client area (the source holds the mouse while dragging).
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::NoButton)
    {
        QWidget* w = Area(source);
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        // Events go to the source's viewport even when the point lies over the target, so a point
        // meant for the target must first pass through OnTarget.
        QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Converts a point of the target's viewport into the source's viewport through screen
    // coordinates; with the target 150 pixels to the right, target (20, 30) comes out near (170,
    // 30).
    QPoint OnTarget(QPoint p) { return Area(source)->mapFromGlobal(Area(target)->mapToGlobal(p)); }

    std::unique_ptr<TForm> form;
    TPanel* source = nullptr;
    TPanel* target = nullptr;
    bool acceptDrop = true;
    std::vector<TDragState> states;
    bool ended = false;
    TObject* endTarget = nullptr;
    TPoint endAt;
    TPoint dropAt;
    int drops = 0;
    int mouseUps = 0;
};

TEST_F(DragTest, DropsOnAControlThatTakesIt)
{
    Send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    EXPECT_TRUE(source->Dragging());
    Send(QEvent::MouseMove, QPoint(12, 12)); // within the threshold: not begun yet
    EXPECT_TRUE(states.empty());
    // This first move past the threshold lands on the target, so starting the drag and entering
    // the target come together as dsDragEnter, and the next move gives dsDragMove.
    Send(QEvent::MouseMove, OnTarget(QPoint(20, 30)));
    Send(QEvent::MouseMove, OnTarget(QPoint(25, 30)));
    EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragMove}));
    // While an accepting target is under the mouse, the application cursor is overridden with the
    // drag cursor; once the drop is done, no override remains.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), gui::CursorFor(crDrag).shape());
    Send(QEvent::MouseButtonRelease, OnTarget(QPoint(25, 30)), Qt::LeftButton);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropAt, Point(25, 30));
    EXPECT_TRUE(ended);
    EXPECT_EQ(endTarget, target);
    EXPECT_EQ(endAt, Point(25, 30));
    EXPECT_EQ(mouseUps, 0); // the release ended the drag
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DragTest, RefusedDragLeavesAndEndsWithoutTarget)
{
    acceptDrop = false;
    Send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    Send(QEvent::MouseMove, OnTarget(QPoint(20, 30)));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), gui::CursorFor(crNoDrop).shape());
    Send(QEvent::MouseMove, QPoint(10, 10)); // back over the source: the target hears it leave
    EXPECT_EQ(states, (std::vector<TDragState>{dsDragEnter, dsDragLeave}));
    Send(QEvent::MouseMove, OnTarget(QPoint(20, 30)));
    // Releasing over a refusing target gives no OnDragDrop, and OnEndDrag reports no target.
    Send(QEvent::MouseButtonRelease, OnTarget(QPoint(20, 30)), Qt::LeftButton);
    EXPECT_EQ(drops, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(endTarget, nullptr);
}

TEST_F(DragTest, EscapeCancelsAndEarlyReleaseIsAClick)
{
    Send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    Send(QEvent::MouseMove, OnTarget(QPoint(20, 30)));
    // Escape sent to the source widget ends the drag at once, and the target under the mouse hears
    // it leave.
    guitest::Key(source->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(source->Dragging());
    EXPECT_TRUE(ended);
    EXPECT_EQ(endTarget, nullptr);
    EXPECT_EQ(states.back(), dsDragLeave);
    // The drag is already over, so this release is no drop; it goes on to OnMouseUp instead.
    Send(QEvent::MouseButtonRelease, OnTarget(QPoint(20, 30)), Qt::LeftButton);
    EXPECT_EQ(drops, 0);

    ended = false;
    states.clear();
    Send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    // One pixel from the press is under the threshold of 5: the drag ends without ever entering a
    // control, yet OnEndDrag still runs.
    Send(QEvent::MouseButtonRelease, QPoint(11, 10), Qt::LeftButton); // before the threshold
    EXPECT_FALSE(source->Dragging());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(mouseUps, 2); // this release and the one after Escape reached the control
}

TEST_F(DragTest, AutomaticDragModeStartsOnPress)
{
    source->OnMouseDown = nullptr;
    source->SetDragMode(dmAutomatic);
    Send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    EXPECT_TRUE(source->Dragging());
    Send(QEvent::MouseMove, OnTarget(QPoint(5, 5)));
    Send(QEvent::MouseButtonRelease, OnTarget(QPoint(5, 5)), Qt::LeftButton);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropAt, Point(5, 5));
}

// A list dragged from holds the mouse on its view, where its mouse events arrive: a drag to another control
// and the release that ends it reach the list, and a later click works again.
TEST_F(DragTest, AListHoldsTheMouseOnItsView)
{
    auto* list = new TListBox(form.get());
    list->SetParent(form.get());
    list->SetBounds(0, 0, 100, 100);
    list->Items()->Add("a.txt");
    list->SetDragMode(dmAutomatic);
    guitest::Pump();
    QWidget* view = Area(list);
    // The fixture's handlers expect the source panel as the sender, so they are replaced here with
    // ones that accept only the list.
    target->OnDragOver = [list](TObject*, TObject* s, int, int, TDragState, bool& accept) { accept = s == list; };
    target->OnDragDrop = [this](TObject*, TObject*, int, int) { ++drops; };
    // Unlike Send, presses and releases name the left button while moves name none, and events go
    // to the list's viewport.
    auto send = [view](QEvent::Type type, QPoint p) {
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, QPointF(p), view->mapToGlobal(QPointF(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    const QPoint onTarget = view->mapFromGlobal(Area(target)->mapToGlobal(QPoint(5, 5)));
    // A second round shows the grab was given up: the next press starts and ends a drag just like
    // the first.
    for (int round = 0; round < 2; ++round) {
        send(QEvent::MouseButtonPress, QPoint(10, 5));
        EXPECT_TRUE(list->Dragging());
        // During the drag the view itself grabs the mouse, which is why the move and the release
        // over the target still arrive at the list.
        EXPECT_EQ(QWidget::mouseGrabber(), view);
        send(QEvent::MouseMove, onTarget);
        send(QEvent::MouseButtonRelease, onTarget);
        EXPECT_FALSE(list->Dragging());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
    EXPECT_EQ(drops, 2);
}

} // namespace
