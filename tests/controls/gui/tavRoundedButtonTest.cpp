// The rounded button: property rules, the outline split along the diagonal in each state, the octagon's
// corners, the grey glyph and the hot-track caption.
#include "controls/tavRoundedButton.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

TEST(RoundedButtonRules, RoundingAndGrayAndTrackGlyph)
{
    TtavRoundedButton b(nullptr);
    EXPECT_EQ(b.Width(), 81);
    EXPECT_EQ(b.Height(), 33);
    b.SetRounding(2);
    EXPECT_EQ(b.Rounding(), 14);
    b.SetRounding(3);
    EXPECT_EQ(b.Rounding(), 3);

    b.SetGray(false);
    b.SetTrackGlyph(true);
    EXPECT_TRUE(b.Gray());
    b.SetGray(false);
    EXPECT_TRUE(b.TrackGlyph());

    const auto octagon = rbs::OctagonPoints(81, 27, false);
    EXPECT_EQ(octagon[0], Point(20, 0));
    EXPECT_EQ(octagon[1], Point(60, 0));
    EXPECT_EQ(rbs::OctagonPoints(81, 27, true)[0], Point(20, 1));
    EXPECT_EQ(rbs::GrayOf(RGB(30, 60, 91)), RGB(60, 60, 60));
}

TEST(RoundedButtonRules, GreyCopyOfTheGlyph)
{
    TtavRoundedButton b(nullptr);
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(4, 4);
    glyph.Canvas()->Brush()->SetColor(RGB(30, 60, 90));
    glyph.Canvas()->FillRect(Rect(0, 0, 4, 4));
    b.SetGlyph(&glyph);
    ASSERT_NE(b.GrayGlyph(), nullptr);
    const auto* row = static_cast<const std::uint8_t*>(const_cast<TBitmap*>(b.GrayGlyph())->ScanLine(1));
    EXPECT_EQ(row[3], 60);
    EXPECT_EQ(row[4], 60);
    EXPECT_EQ(row[5], 60);
}

class RoundedButtonPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 100);
        button = new TtavRoundedButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 10, 81, 27);
        button->SetColor(0xC9BAB4);
        button->SetCaption("OK");
        form->Show();
        QApplication::processEvents();
    }
    QImage Image() { return button->Widget()->grab().toImage(); }
    TColor At(const QImage& image, int x, int y)
    {
        const QColor c = image.pixelColor(x, y);
        return RGB(c.red(), c.green(), c.blue());
    }
    void Send(QEvent::Type type)
    {
        QWidget* w = button->Widget();
        if (type == QEvent::Enter || type == QEvent::Leave) {
            QEvent e(type);
            QApplication::sendEvent(w, &e);
            return;
        }
        const QPointF p(40, 13);
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Whether two colours differ by at most 2 in every channel (edges may be smoothed).
    static bool Near(TColor a, TColor b)
    {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 2;
    }
    // Whether the caption's band holds blue ink (text is smoothed, so no exact colour is asked).
    bool BlueCaption(const QImage& image)
    {
        for (int y = 5; y < 22; ++y)
            for (int x = 20; x < 60; ++x) {
                const TColor c = At(image, x, y);
                if (GetBValue(c) > 150 && GetRValue(c) < 90 && GetGValue(c) < 90)
                    return true;
            }
        return false;
    }
    std::unique_ptr<TForm> form;
    TtavRoundedButton* button = nullptr;
};

TEST_F(RoundedButtonPaint, OutlineByState)
{
    // Flat and away: the filled shape, no outline (the top edge shows the fill).
    QImage flat = Image();
    EXPECT_TRUE(Near(At(flat, 40, 0), 0xC9BAB4));
    EXPECT_TRUE(Near(At(flat, 40, 13), 0xC9BAB4));

    // Under the mouse: raised (white upper-left, black lower-right) and a blue caption.
    Send(QEvent::Enter);
    QImage hover = Image();
    EXPECT_EQ(At(hover, 40, 0), clWhite);
    EXPECT_EQ(At(hover, 40, 25), clBlack);
    EXPECT_EQ(At(hover, 0, 13), clWhite);
    EXPECT_EQ(At(hover, 79, 13), clBlack);
    EXPECT_TRUE(BlueCaption(hover));

    // Pressed: sunken, the caption in the font's colour.
    Send(QEvent::MouseButtonPress);
    QImage pressed = Image();
    EXPECT_EQ(At(pressed, 40, 0), clBlack);
    EXPECT_EQ(At(pressed, 40, 25), clWhite);
    EXPECT_FALSE(BlueCaption(pressed));

    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    Send(QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->Pressed());
}

TEST_F(RoundedButtonPaint, TinySizesAndEmptyCaption)
{
    button->SetCaption("");
    for (int w : {0, 1, 2, 3}) {
        button->SetBounds(10, 10, w, w);
        QApplication::processEvents();
        (void)Image();
    }
    button->SetShape(rbsOctagon);
    button->SetBounds(10, 10, 81, 27);
    QImage octagon = Image();
    // The slanted corner leaves the very corner pixel to the form.
    EXPECT_FALSE(Near(At(octagon, 1, 1), 0xC9BAB4));
    EXPECT_TRUE(Near(At(octagon, 40, 13), 0xC9BAB4));
}

// The buttons are tab stops: Tab from an edit reaches them in turn, the focused one shows a dotted frame,
// Space clicks it once (on the key's release) and Return clicks it rather than the default button. A mouse
// click leaves the focus where it was.
TEST(RoundedButtonKeys, TabReachesTheButtonAndSpaceOrReturnClicksIt)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 120);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(5, 5, 100, 24);
    auto* ok = new TtavRoundedButton(&form);
    auto* cancel = new TtavRoundedButton(&form);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&okClicks](TObject*) { ++okClicks; };
    cancel->OnClick = [&cancelClicks](TObject*) { ++cancelClicks; };
    int left = 5;
    for (TtavRoundedButton* b : {ok, cancel}) {
        b->SetParent(&form);
        b->SetBounds(left, 50, 81, 27);
        b->SetColor(0xC9BAB4);
        left += 90;
    }
    ok->SetCaption("OK");
    ok->Default = true;
    cancel->SetCaption("Cancel");
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    edit->SetFocus();
    QApplication::processEvents();
    const QImage away = ok->Widget()->grab().toImage();

    auto key = [](int k, const QString& text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
        QApplication::processEvents();
    };
    key(Qt::Key_Tab, "\t");
    ASSERT_TRUE(ok->Focused());
    EXPECT_FALSE(edit->Focused());

    // The focus mark: a dotted frame four pixels in, where the unfocused button shows its plain fill.
    const QImage focused = ok->Widget()->grab().toImage();
    int changed = 0;
    for (int x = 10; x < 70; ++x)
        changed += focused.pixel(x, 4) != away.pixel(x, 4) ? 1 : 0;
    EXPECT_GT(changed, 15);
    EXPECT_EQ(focused.pixel(40, 8), away.pixel(40, 8));

    key(Qt::Key_Space, " ");
    EXPECT_EQ(okClicks, 1);
    EXPECT_FALSE(ok->Pressed());

    key(Qt::Key_Tab, "\t");
    ASSERT_TRUE(cancel->Focused());
    EXPECT_EQ(ok->Widget()->grab().toImage(), away);
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_EQ(okClicks, 1);

    // A click with the mouse does not take the focus from the edit.
    edit->SetFocus();
    QApplication::processEvents();
    const QPointF p(40, 13);
    QMouseEvent press(QEvent::MouseButtonPress, p, ok->Widget()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ok->Widget(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, ok->Widget()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(ok->Widget(), &release);
    EXPECT_EQ(okClicks, 2);
    EXPECT_TRUE(edit->Focused());

    // Off the tab stops, Tab passes it by.
    cancel->SetTabStop(false);
    ok->SetTabStop(false);
    key(Qt::Key_Tab, "\t");
    EXPECT_FALSE(ok->Focused());
    EXPECT_FALSE(cancel->Focused());
}

} // namespace
