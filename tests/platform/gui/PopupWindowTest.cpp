// The pop-up window: painted through its canvas, keys and presses inside reach its handlers, and it closes
// itself (Dismissed) on a press outside, when the desktop hides it and when the application is deactivated,
// but not when the program closes it.
#include "platform/gui/PopupWindow.h"

#include "GuiEvents.h"

#include <gtest/gtest.h>
#include <QImage>

namespace {

class Probe : public TPopupWindow {
public:
    Probe() : TPopupWindow(nullptr) {}
    int dismissed = 0, presses = 0;
    std::vector<WORD> keys;

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(RGB(10, 200, 30));
        Canvas()->FillRect(ClientRect());
    }
    void MouseDown(TMouseButton, TShiftState, int, int) override { ++presses; }
    void KeyDown(WORD& key, TShiftState) override { keys.push_back(key); }
    void Dismissed() override { ++dismissed; }
};

TEST(PopupWindow, PaintsTakesInputAndClosesItself)
{
    Probe p;
    EXPECT_FALSE(p.IsOpen());
    p.PopupAt(Rect(40, 50, 140, 110));
    ASSERT_TRUE(p.IsOpen());
    EXPECT_EQ(p.BoundsRect(), Rect(40, 50, 140, 110));
    const QImage image = p.Widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 30), QColor(10, 200, 30));

    guitest::Click(p.Widget(), QPoint(5, 5));
    guitest::Key(p.Widget(), Qt::Key_Down);
    EXPECT_EQ(p.presses, 1);
    EXPECT_EQ(p.keys, std::vector<WORD>{VK_DOWN});
    EXPECT_EQ(p.dismissed, 0);

    struct Row {
        const char* how;
        std::function<void()> close;
        int dismissed;
    } rows[] = {
        {"closed by the program", [&p] { p.CloseUp(); }, 0},
        {"press outside", [&p] { guitest::Click(p.Widget(), QPoint(-5, 5), Qt::RightButton); }, 1},
        {"hidden by the desktop", [&p] { p.Widget()->hide(); }, 1},
        {"application deactivated", [] { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); }, 1},
    };
    for (const Row& r : rows) {
        p.dismissed = 0;
        p.presses = 0;
        p.PopupAt(Rect(40, 50, 140, 110));
        r.close();
        EXPECT_FALSE(p.IsOpen()) << r.how;
        EXPECT_EQ(p.dismissed, r.dismissed) << r.how;
        EXPECT_EQ(p.presses, 0) << r.how;
    }
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
}

} // namespace
