// Frame set borders on the offscreen platform: the border attributes, the split cursor, dragging a
// border within its band, the sizes it leaves and keeps through a resize, a resize that keeps the inner
// size, NORESIZE locking, a release that never comes, and a set laid out while it had no room. The
// border events are sent the way a frame's panel hands them on: to the frame, in its own coordinates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>

#include "html/gui/FrameView.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class FrameBorders : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 900, 500);
        view = new TFrameView(form.get());
        view->SetParent(form.get());
        view->SetBounds(0, 0, 404, 404); // 400 x 400 inside the outer border of 2
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(850, 0, 40, 24);
        other = new TEdit(form.get());
        other->SetParent(form.get());
        other->SetBounds(850, 30, 40, 24);
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        other->SetFocus();
        Pump();
    }

    // Reads a frame-set document into the top set and lays it out, as loading a document does.
    TFrameSet& Read(const std::string& Html)
    {
        TFrameSet& set = view->CurFrameSet();
        set.ClearFrameSet();
        TFrameSetSource source;
        source.Kind = TInputKind::Buffer;
        source.Buffer = Html.data();
        source.BuffSize = Html.size();
        ParseFrameSet(*view, &set, source, nullptr);
        bool lower = false, upper = false;
        set.CheckNoResize(lower, upper);
        set.OldWidth = set.OldHeight = -1;
        set.FrameSetResize(&set);
        return set;
    }

    TfvFrame& Frame(const char* Name) { return *view->CurFrameSet().FindFrame(Name); }

    static std::vector<int> Widths(TSubFrameSet& Set)
    {
        std::vector<int> w;
        for (int i = 0; i < Set.ChildCount(); ++i)
            w.push_back(Set.Rows ? Set.Child(i)->Height() : Set.Child(i)->Width());
        return w;
    }

    // A press at (X, Y) of Frame, a move to (ToX, ToY) and, with Release, the release there.
    static void Drag(TfvFrame& Frame, int X, int Y, int ToX, int ToY, bool Release = true)
    {
        Frame.BorderMouseMove(&Frame, {}, X, Y);
        Frame.BorderMouseDown(&Frame, mbLeft, {}, X, Y);
        Frame.BorderMouseMove(&Frame, {}, ToX, ToY);
        if (Release)
            Frame.BorderMouseUp(&Frame, mbLeft, {}, ToX, ToY);
    }

    std::unique_ptr<TForm> form;
    TFrameView* view = nullptr;
    TEdit* edit = nullptr;
    TEdit* other = nullptr;
};

const char* const ThreeColumns = "<frameset cols=\"100,*,2*\"><frame name=a><frame name=b><frame name=c></frameset>";

} // namespace

TEST_F(FrameBorders, BorderAttributes)
{
    struct Case {
        const char* Tag;
        bool NoBorderOption;
        int BorderSize, OuterBorder;
    };
    const Case cases[] = {
        {"<frameset cols=*,*>", false, 2, 2},           {"<frameset cols=*,* border=0>", false, 0, 2},
        {"<frameset cols=*,* border=1>", false, 1, 1},  {"<frameset cols=*,* frameborder=3>", false, 3, 0},
        {"<frameset cols=*,* border=-4>", false, 0, 2}, {"<frameset cols=*,* border=1>", true, 0, 0},
    };
    for (const Case& c : cases) {
        view->SetfvOptions(c.NoBorderOption ? view->fvOptions() | fvNoBorder : view->fvOptions() & ~fvNoBorder);
        TFrameSet& set = Read(std::string(c.Tag) + "<frame name=a><frame name=b></frameset>");
        EXPECT_EQ(set.BorderSize, c.BorderSize) << c.Tag;
        EXPECT_EQ(set.OuterBorder, c.OuterBorder) << c.Tag;
        // The frames sit inside the outer border, with bevels of the border size.
        EXPECT_EQ(Frame("a").Left(), c.OuterBorder) << c.Tag;
        EXPECT_EQ(Frame("a").BevelOuter() == bvNone ? 0 : Frame("a").BevelWidth(), c.BorderSize) << c.Tag;
    }
}

TEST_F(FrameBorders, SplitCursorNearABorder)
{
    Read(ThreeColumns);
    TfvFrame& a = Frame("a");
    TfvFrame& b = Frame("b");
    EXPECT_EQ(Widths(view->CurFrameSet()), (std::vector<int>{100, 100, 200}));
    struct Case {
        TfvFrame* Over;
        int X;
        bool Split;
    };
    const Case cases[] = {
        {&a, 96, true}, {&a, 99, true}, {&a, 95, false}, {&b, 0, true},
        {&b, 4, true},  {&b, 5, false}, {&a, 1, false}, // the outer edge is no border
        {&b, 97, true},
    };
    for (const Case& c : cases) {
        c.Over->BorderMouseMove(c.Over, {}, c.X, 50);
        EXPECT_EQ(c.Over->Cursor(), c.Split ? crHSplit : view->Cursor()) << c.Over->WinName() << " at " << c.X;
    }
}

TEST_F(FrameBorders, DragStaysBetweenItsNeighboursAndKeepsTheTotal)
{
    TFrameSet& set = view->CurFrameSet();
    struct Case {
        int To; // in a's coordinates
        std::vector<int> Widths;
    };
    const Case cases[] = {
        {150, {150, 50, 200}},
        {1000, {199, 1, 200}}, // not past the next border
        {-300, {1, 199, 200}}, // down to the smallest size, not past the set's edge
    };
    for (const Case& c : cases) {
        Read(ThreeColumns);
        TfvFrame& a = Frame("a");
        Drag(a, 99, 50, c.To, 50, false);
        // While the button is down a line shows where the border will go; the frames wait.
        ASSERT_NE(set.DragLineControl, nullptr);
        EXPECT_TRUE(set.DragLineControl->Visible());
        EXPECT_EQ(set.DragLineControl->Left() + 1 - set.OuterBorder, c.Widths[0]) << c.To;
        EXPECT_EQ(Widths(set), (std::vector<int>{100, 100, 200}));
        a.BorderMouseUp(&a, mbLeft, {}, c.To, 50);
        EXPECT_FALSE(set.DragLineControl->Visible());
        EXPECT_EQ(set.DraggedSet, nullptr);
        EXPECT_EQ(Widths(set), c.Widths) << c.To;
        EXPECT_EQ(set.TotalSizes, 400);
        EXPECT_EQ(Frame("b").Left(), set.OuterBorder + c.Widths[0]);
    }
}

TEST_F(FrameBorders, ResizingKeepsTheDraggedProportions)
{
    TFrameSet& set = Read(ThreeColumns);
    Drag(Frame("a"), 99, 50, 150, 50); // 150, 50, 200
    view->SetBounds(0, 0, 804, 404);
    Pump();
    EXPECT_EQ(Widths(set), (std::vector<int>{300, 100, 400}));
    // A new document starts from its own entries again.
    view->SetBounds(0, 0, 404, 404);
    Pump();
    Read(ThreeColumns);
    EXPECT_EQ(Widths(set), (std::vector<int>{100, 100, 200}));
}

TEST_F(FrameBorders, AResizeThatKeepsTheInnerSizeLeavesTheFramesAlone)
{
    TFrameSet& set = Read(ThreeColumns);
    // A frame put out of place by hand shows whether the set fitted its frames again.
    Frame("a").SetBounds(2, 2, 60, 400);
    view->SetBounds(30, 20, 404, 404); // moved, the same size
    Pump();
    set.FrameSetResize(&set);
    EXPECT_EQ(Frame("a").Width(), 60);
    EXPECT_EQ(set.Sizes, (std::vector<int>{100, 100, 200}));
    view->SetBounds(30, 20, 804, 404);
    Pump();
    EXPECT_EQ(Widths(set), (std::vector<int>{100, 233, 467}));
}

TEST_F(FrameBorders, NoResizeLocksTheBordersBesideIt)
{
    TFrameSet& set = Read(
        "<frameset cols=\"*,*,*,*\"><frame name=a><frame name=b noresize><frame name=c><frame "
        "name=d></frameset>");
    EXPECT_EQ(Widths(set), (std::vector<int>{100, 100, 100, 100}));
    TfvFrame& a = Frame("a");
    TfvFrame& c = Frame("c");
    a.BorderMouseMove(&a, {}, 99, 50);
    EXPECT_EQ(a.Cursor(), view->Cursor());
    c.BorderMouseMove(&c, {}, 1, 50);
    EXPECT_EQ(c.Cursor(), view->Cursor());
    Drag(a, 99, 50, 150, 50);
    Drag(c, 1, 50, -50, 50);
    EXPECT_EQ(set.DraggedSet, nullptr);
    EXPECT_EQ(Widths(set), (std::vector<int>{100, 100, 100, 100}));
    // The border between c and d is free.
    c.BorderMouseMove(&c, {}, 98, 50);
    EXPECT_EQ(c.Cursor(), crHSplit);
    Drag(c, 98, 50, 48, 50);
    EXPECT_EQ(Widths(set), (std::vector<int>{100, 100, 48, 152}));
}

TEST_F(FrameBorders, LostReleaseEndsTheDragKeepingTheSizes)
{
    TFrameSet& set = Read(ThreeColumns);
    TfvFrame& a = Frame("a");
    // The focus going elsewhere (another window, a dialog), and the pointer capture taken away.
    for (int way = 0; way < 2; ++way) {
        Drag(a, 99, 50, 150, 50, false);
        ASSERT_EQ(set.DraggedSet, &set);
        if (way == 0) {
            edit->SetFocus();
            Pump();
        } else {
            ReleaseCapture();
        }
        EXPECT_EQ(set.DraggedSet, nullptr) << way;
        EXPECT_FALSE(set.DragLineControl->Visible()) << way;
        // The release that comes late, and moves after it, change nothing.
        a.BorderMouseMove(&a, {}, 180, 50);
        a.BorderMouseUp(&a, mbLeft, {}, 180, 50);
        EXPECT_EQ(Widths(set), (std::vector<int>{100, 100, 200})) << way;
        other->SetFocus();
        Pump();
    }
}

TEST_F(FrameBorders, NestedSetsTakeTheirCellAndPassTheirEdgesOn)
{
    TFrameSet& set = Read(
        "<frameset cols=\"200,*\"><frame name=a><frameset rows=\"*,3*\"><frame name=b1><frame name=b2>"
        "</frameset></frameset>");
    auto* nested = dynamic_cast<TSubFrameSet*>(set.Child(1));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->Width(), 200);
    EXPECT_EQ(Widths(*nested), (std::vector<int>{100, 300}));
    TfvFrame& b1 = Frame("b1");
    // Near the nested set's left edge the border belongs to the set around it, further in to nothing,
    // near the bottom of b1 to the nested set.
    b1.BorderMouseMove(&b1, {}, 1, 50);
    EXPECT_EQ(b1.Cursor(), crHSplit);
    b1.BorderMouseMove(&b1, {}, 20, 50);
    EXPECT_EQ(b1.Cursor(), view->Cursor());
    b1.BorderMouseMove(&b1, {}, 20, 98);
    EXPECT_EQ(b1.Cursor(), crVSplit);
    // Dragging the nested border moves only the nested frames.
    Drag(b1, 20, 98, 20, 200);
    EXPECT_EQ(Widths(*nested), (std::vector<int>{200, 200}));
    EXPECT_EQ(Widths(set), (std::vector<int>{200, 200}));
    // Dragging the outer border from inside the nested set: the nested frames follow.
    Drag(b1, 1, 50, -100, 50);
    EXPECT_EQ(Widths(set), (std::vector<int>{100, 300}));
    EXPECT_EQ(nested->Width(), 300);
    EXPECT_EQ(Widths(*nested), (std::vector<int>{200, 200}));
}

TEST_F(FrameBorders, ASetLaidOutWithoutRoomIsSizedWhenItGetsSome)
{
    view->SetBounds(0, 0, 0, 0);
    Pump();
    TFrameSet& set = Read(
        "<frameset cols=\"*,*\"><frame name=a><frameset rows=\"*,*\"><frame name=b1><frame name=b2>"
        "</frameset></frameset>");
    auto* nested = dynamic_cast<TSubFrameSet*>(set.Child(1));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(Widths(set), (std::vector<int>{0, 0}));
    EXPECT_EQ(nested->TotalSizes, 0);
    // A nested set that gets room on its own (its cell changed by a drag) works its sizes out again.
    nested->SetBounds(0, 0, 100, 300);
    Pump();
    EXPECT_EQ(Widths(*nested), (std::vector<int>{150, 150}));
    view->SetBounds(0, 0, 404, 404);
    Pump();
    EXPECT_EQ(Widths(set), (std::vector<int>{200, 200}));
    EXPECT_EQ(Widths(*nested), (std::vector<int>{200, 200}));
}

namespace {
void SendMouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButtons Buttons)
{
    QMouseEvent e(Type, QPointF(P), W->mapToGlobal(QPointF(P)),
                  Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
}
} // namespace

TEST_F(FrameBorders, HelpPageDraggedWithTheMouse)
{
    std::string index = KOVRA_TEST_DATA;
    index += "/framehelp/index.htm";
    view->LoadFromFile(index);
    Pump();
    TFrameSet& set = view->CurFrameSet();
    // The frames of the set nested in the document have their pages too.
    for (const char* name : {"contents", "banner", "main"})
        ASSERT_NE(Frame(name).Viewer(), nullptr) << name;
    EXPECT_EQ(Widths(set), (std::vector<int>{180, 220}));
    // On the bevel of the contents frame, beside its viewer: the panel's own mouse events.
    QWidget* frame = Frame("contents").Widget();
    const QPoint at(178, 100);
    QWidget* contents = frame->childAt(at) ? frame->childAt(at) : frame;
    QWidget* viewer = Frame("contents").Viewer()->Widget();
    ASSERT_TRUE(contents != viewer && !viewer->isAncestorOf(contents));
    SendMouse(contents, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_EQ(Frame("contents").Cursor(), crHSplit);
    SendMouse(contents, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(contents, QEvent::MouseMove, QPoint(250, 120), Qt::LeftButton);
    EXPECT_TRUE(set.DragLineControl->Visible());
    SendMouse(contents, QEvent::MouseButtonRelease, QPoint(250, 120), Qt::NoButton);
    Pump();
    EXPECT_EQ(Widths(set), (std::vector<int>{250, 150}));
    EXPECT_FALSE(set.DragLineControl->Visible());
    EXPECT_EQ(Frame("main").Viewer()->Width() + 2 * set.BorderSize, 150);
}
