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
