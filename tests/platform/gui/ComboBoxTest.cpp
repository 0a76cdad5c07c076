// A drop-down list sized the classic way (client width = scroll bar width + longest text + 10)
// shows its text uncut: the arrow part and the margins leave room for it.
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

namespace {

QImage Render(const std::string& text, int clientWidth)
{
    TComboBox combo(nullptr);
    combo.SetStyle(csDropDownList);
    combo.Items()->Add(text);
    combo.SetItemIndex(0);
    combo.SetClientWidth(clientWidth);
    return combo.Widget()->grab().toImage();
}

bool SameColumn(const QImage& a, int xa, const QImage& b, int xb)
{
    for (int y = 0; y < a.height(); ++y)
        if (a.pixel(xa, y) != b.pixel(xb, y))
            return false;
    return true;
}

} // namespace

TEST(ComboBox, ClassicWidthShowsTheLongestItemUncut)
{
    TComboBox probe(nullptr);
    const QFontMetrics metrics(probe.Widget()->font());
    for (const std::string text : {"two", "Wednesday", "MMMM", "i"}) {
        SCOPED_TRACE(text);
        const int width = GetSystemMetrics(SM_CXVSCROLL) + metrics.horizontalAdvance(QString::fromStdString(text)) + 10;
        const QImage narrow = Render(text, width);
        const QImage wide = Render(text, width + 200);
        ASSERT_EQ(narrow.height(), wide.height());
        // In the wide one the text ends well before the arrow: find its last column against a
        // column of plain field further right.
        const int plain = wide.width() - 60;
        int textEnd = -1;
        for (int x = 0; x < plain; ++x)
            if (!SameColumn(wide, x, wide, plain))
                textEnd = x;
        ASSERT_GT(textEnd, 0);
        ASSERT_LT(textEnd, narrow.width());
        // Up to the text's end the narrow one looks the same: nothing cut or drawn over.
        for (int x = 0; x <= textEnd; ++x)
            EXPECT_TRUE(SameColumn(narrow, x, wide, x)) << "column " << x << " of " << narrow.width();
    }
}

// A box made list-only (the file panel's drive and filter boxes) makes no edit field, and looks as one made
// with an edit field and then switched to list-only.
TEST(ComboBox, MadeListOnlyLooksAsOneSwitchedToIt)
{
    TComboBox made(nullptr, csDropDownList);
    TComboBox switched(nullptr);
    switched.SetStyle(csDropDownList);
    for (TComboBox* box : {&made, &switched}) {
        box->Items()->Add("Wednesday");
        box->SetItemIndex(0);
        box->SetClientWidth(120);
    }
    EXPECT_EQ(made.Style(), csDropDownList);
    EXPECT_EQ(made.Widget()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(made.Widget()->grab().toImage(), switched.Widget()->grab().toImage());
    EXPECT_NE(TComboBox(nullptr).Widget()->findChild<QLineEdit*>(), nullptr); // the default keeps its field
}
