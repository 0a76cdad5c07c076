// A custom control's Paint rendered to an image: a filled region, text with an opaque background clipped
// to its rectangle, and text drawn after the clip region is removed again.
#include "platform/gui/Forms.h"
#include "platform/gui/Regions.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>

namespace {

class TPaintedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TRect TextBox = Rect(50, 0, 70, 20);

protected:
    void Paint() override
    {
        TCanvas* c = Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(ClientRect());
        TBrush red;
        red.SetColor(clRed);
        c->FillRgn(*CreateEllipticRgn(0, 0, 40, 40), red);

        c->Font()->SetName("Courier New");
        c->Font()->SetHeight(-16);
        c->Font()->SetColor(clBlack);
        c->SetBkColor(clAqua);
        c->ExtTextOut(52, 2, ETO_OPAQUE | ETO_CLIPPED, &TextBox, "MMMMMMMM", nullptr);

        // A clip region confines drawing until it is removed.
        auto left = CreateRectRgn(0, 40, 20, 80);
        c->SelectClipRgn(left.get());
        c->Brush()->SetColor(clBlue);
        c->FillRect(Rect(0, 40, 100, 60));
        c->SelectClipRgn(nullptr);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(40, 60, "MM");
    }
};

bool Ink(const QImage& image, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixelColor(x, y).lightness() < 80)
                return true;
    return false;
}

} // namespace

TEST(CustomControlPaint, RegionsOpaqueClippedTextAndRemovedClip)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    auto* control = new TPaintedControl(&form);
    control->SetParent(&form);
    control->SetBounds(0, 0, 100, 80);
    form.Show();
    QApplication::processEvents();

    QImage image = static_cast<QAbstractScrollArea*>(control->Widget())->viewport()->grab().toImage();
    ASSERT_EQ(image.width(), 100);
    auto at = [&](int x, int y) { return FromQColor(image.pixelColor(x, y)); };
    // The ellipse region: filled inside, the corner of its box stays white.
    EXPECT_EQ(at(20, 20), clRed);
    EXPECT_EQ(at(1, 1), clWhite);
    EXPECT_EQ(at(39, 20), clRed);
    EXPECT_EQ(at(41, 20), clWhite);
    // The opaque background fills the text rectangle; text and background stop at its edges.
    EXPECT_EQ(at(50, 0), clAqua);
    EXPECT_EQ(at(69, 19), clAqua);
    EXPECT_EQ(at(51, 19), clAqua);
    EXPECT_TRUE(Ink(image, 52, 2, 70, 20));
    EXPECT_FALSE(Ink(image, 70, 0, 100, 40));
    EXPECT_EQ(at(75, 5), clWhite);
    EXPECT_EQ(at(60, 21), clWhite);
    // The clip region kept the blue fill left of x = 20; text after its removal is drawn.
    EXPECT_EQ(at(10, 50), clBlue);
    EXPECT_EQ(at(30, 50), clWhite);
    EXPECT_TRUE(Ink(image, 40, 60, 80, 80));
}

namespace {

// White, then "a   a" with Style at (10, 5).
class TDecoratedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TFontStyle Style = fsUnderline;
    int TextWidth = 0;

protected:
    void Paint() override
    {
        TCanvas* c = Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(ClientRect());
        c->Font()->SetName("Arial");
        c->Font()->SetHeight(-14);
        c->Font()->SetColor(clBlack);
        c->Font()->SetStyle(Style);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(10, 5, "a   a");
        TextWidth = c->TextWidth("a   a");
    }
};

} // namespace

TEST(CustomControlPaint, DecorationsOfAControlInsideItsWindowStayUnderTheText)
{
    // The control stands away from its window's corner: its paint goes into the window's buffer, and an
    // underline or strike-out must not be shifted by the control's place there.
    for (TFontStyle style : {fsUnderline, fsStrikeOut}) {
        SCOPED_TRACE(style == fsUnderline ? "underline" : "strike-out");
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 200);
        auto* control = new TDecoratedControl(&form);
        control->SetParent(&form);
        control->SetBounds(120, 90, 150, 60);
        control->Style = style;
        form.Show();
        QApplication::processEvents();
        const QImage image = form.Widget()->grab().toImage();
        const QPoint at =
            static_cast<QAbstractScrollArea*>(control->Widget())->viewport()->mapTo(form.Widget(), QPoint(0, 0));
        ASSERT_GT(control->TextWidth, 0);
        const int mid = at.x() + 10 + control->TextWidth / 2;
        // Over the blanks the decoration is the only ink; nothing lands further right or below.
        EXPECT_TRUE(Ink(image, mid - 1, at.y() + 5, mid + 2, at.y() + 25));
        EXPECT_FALSE(Ink(image, at.x() + 12 + control->TextWidth, at.y(), at.x() + 150, at.y() + 60));
        EXPECT_FALSE(Ink(image, at.x(), at.y() + 30, at.x() + 150, at.y() + 60));
    }
}
