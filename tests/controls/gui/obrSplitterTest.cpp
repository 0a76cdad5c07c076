// The collapsible splitter: button geometry, click against drag, collapse and restore with their events,
// drags down to MinSize, AllowDrag off, and the button's pixels.
#include "controls/obrSplitter.h"

#include "platform/gui/Forms.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace {

TEST(ObrSplitterGeometry, ButtonRectangle)
{
    struct Row {
        int w, h;
        bool horizontal;
        TButtonWidthType type;
        int width;
        bool beveled;
        TRect expected;
    };
    const Row rows[] = {
        // The main window's left splitter.
        {10, 363, false, btwPixels, 100, false, Rect(1, 131, 9, 231)},
        {10, 363, false, btwPixels, 100, true, Rect(4, 131, 6, 231)},
        {400, 10, true, btwPixels, 100, false, Rect(150, 1, 250, 9)},
        {400, 10, true, btwPercentage, 50, false, Rect(100, 1, 300, 9)},
        // Longer than the bar: held one pixel in from each end.
        {10, 50, false, btwPixels, 100, false, Rect(1, 1, 9, 49)},
        {10, 363, false, btwPixels, 0, false, TRect{}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(obr::ButtonRect(r.w, r.h, r.horizontal, r.type, r.width, r.beveled), r.expected)
            << r.w << "x" << r.h << " width " << r.width;
    }
    EXPECT_EQ(obr::ArrowSize(8), 7);
    EXPECT_EQ(obr::ArrowSize(7), 7);
    EXPECT_EQ(obr::ArrowSize(0), 1);
    // 180/255 of the way from the caption colour to the face colour.
    EXPECT_EQ(obr::AutoHighlight(RGB(0, 0, 255), RGB(255, 255, 255)), RGB(180, 180, 255));
}

TEST(ObrSplitterGeometry, SettersClamp)
{
    TobrSplitter s(nullptr);
    s.SetButtonWidthType(btwPercentage);
    s.SetButtonWidth(150);
    EXPECT_EQ(s.ButtonWidth(), 100);
    s.SetButtonWidth(-5);
    EXPECT_EQ(s.ButtonWidth(), 0);
    s.SetButtonWidthType(btwPixels);
    s.SetButtonWidth(500);
    s.SetButtonWidthType(btwPercentage);
    EXPECT_EQ(s.ButtonWidth(), 100);
    s.SetVersion("other");
    EXPECT_EQ(s.Version(), "TobrSplitter v1.10");
    s.SetAutoHighlightColor(true);
    s.SetAutoHighlightColor(false);
    EXPECT_EQ(s.ButtonHighlightColor(), TobrSplitter::DefaultHighlightColor);
}

// A form with a left panel 177 wide, the splitter beside it and a client panel.
class ObrSplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 600, 363);
        left = new TPanel(form.get());
        left->SetParent(form.get());
        left->SetAlign(alLeft);
        left->SetWidth(177);
        splitter = new TobrSplitter(form.get());
        splitter->SetParent(form.get());
        splitter->SetAlign(alLeft);
        splitter->SetLeft(200);
        splitter->MinSize = 1;
        client = new TPanel(form.get());
        client->SetParent(form.get());
        client->SetAlign(alClient);
        form->Show();
        Pump();
        splitter->OnMaximize = [this](TObject*) { ++maximizes; };
        splitter->OnRestore = [this](TObject*) { ++restores; };
    }
    void TearDown() override { form.reset(); }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void Mouse(QEvent::Type type, int x, int y)
    {
        QWidget* w = splitter->Widget();
        const QPoint p(x, y);
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Press at (x, y) on the bar, move and release dx pixels along the drag axis.
    void Drag(int x, int y, int dx)
    {
        Mouse(QEvent::MouseButtonPress, x, y);
        Mouse(QEvent::MouseMove, x + dx, y);
        Mouse(QEvent::MouseButtonRelease, x + dx, y);
        Pump();
    }
    int MidY() const { return splitter->Height() / 2; }

    std::unique_ptr<TForm> form;
    TPanel* left = nullptr;
    TobrSplitter* splitter = nullptr;
    TPanel* client = nullptr;
    int maximizes = 0;
    int restores = 0;
};

TEST_F(ObrSplitterTest, ButtonCollapsesAndRestores)
{
    ASSERT_EQ(splitter->Width(), 10);
    ASSERT_EQ(splitter->Left(), 177);
    ASSERT_FALSE(IsRectEmpty(splitter->ButtonRect()));
    Drag(5, MidY(), 0);
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(left->Width(), 1);
    EXPECT_EQ(maximizes, 1);
    Drag(5, MidY(), 0);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(left->Width(), 177);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(maximizes, 1);

    splitter->SetMaximized(true);
    EXPECT_EQ(left->Width(), 1);
    splitter->SetMaximized(true); // unchanged: nothing happens
    EXPECT_EQ(maximizes, 2);
    splitter->SetMaximized(false);
    EXPECT_EQ(left->Width(), 177);
}

TEST_F(ObrSplitterTest, FivePixelsIsAClickSixIsADrag)
{
    Drag(5, MidY(), 0);
    ASSERT_TRUE(splitter->Maximized());
    Drag(5, MidY(), 0);
    ASSERT_FALSE(splitter->Maximized());

    // A release 5 pixels along the drag axis, still on the button, toggles.
    Mouse(QEvent::MouseButtonPress, 2, MidY());
    Mouse(QEvent::MouseButtonRelease, 7, MidY());
    Pump();
    EXPECT_TRUE(splitter->Maximized());
    splitter->SetMaximized(false);

    const int before = left->Width();
    Drag(3, MidY(), 6);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(left->Width(), before + 6);
    EXPECT_EQ(splitter->RestoreSize(), before + 6);
}

TEST_F(ObrSplitterTest, DragToMinSizeCollapsesAndDragOpenRestores)
{
    // Off the button (beyond its ends along the bar) the bar drags.
    Drag(5, 10, -300);
    EXPECT_EQ(left->Width(), 1);
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(maximizes, 1);
    Drag(5, 10, 120);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(left->Width(), 121);
}

TEST_F(ObrSplitterTest, DragThatStartsOnTheButtonKeepsTheStateRight)
{
    // Pressed on the button, released far away: the end of a drag, not a stale state.
    Drag(5, MidY(), -300);
    EXPECT_EQ(left->Width(), 1);
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(maximizes, 1);
    // The button then gives the panel back its last size.
    Drag(5, MidY(), 0);
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(left->Width(), 177);
}

TEST_F(ObrSplitterTest, AllowDragOffOnlyTheButtonWorks)
{
    splitter->SetAllowDrag(false);
    Drag(5, 10, 50);
    EXPECT_EQ(left->Width(), 177);
    Mouse(QEvent::MouseMove, 5, 10);
    EXPECT_EQ(splitter->Cursor(), crArrow);
    Drag(5, MidY(), 0);
    EXPECT_TRUE(splitter->Maximized());
}

TEST_F(ObrSplitterTest, ClientAlignedNeverCollapses)
{
    TobrSplitter* loose = new TobrSplitter(form.get());
    loose->SetParent(form.get());
    loose->SetAlign(alNone);
    loose->SetMaximized(true);
    EXPECT_FALSE(loose->Maximized());
    EXPECT_EQ(left->Width(), 177);
}

TEST_F(ObrSplitterTest, ButtonPixels)
{
    const QImage image = splitter->Widget()->grab().toImage();
    const TRect b = splitter->ButtonRect();
    auto rgb = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return RGB(c.red(), c.green(), c.blue());
    };
    // The grey frame, the white edge inside it, and an arrow pointing left towards the panel.
    EXPECT_EQ(rgb(b.Left, b.Top + 5), ColorToRGB(clGray));
    EXPECT_EQ(rgb(b.Left + 1, b.Top + 5), ColorToRGB(clWhite));
    bool arrow = false;
    for (int y = b.Top; y < b.Top + 12; ++y)
        for (int x = b.Left; x < b.Right; ++x)
            arrow = arrow || rgb(x, y) == ColorToRGB(clNavy);
    EXPECT_TRUE(arrow);
}

} // namespace
