// The editing control paints a highlighter's tokens in their attributes' colours at their display columns.
#include "editor/gui/ybCustomEdit.h"
#include "editor/ybGeneralSyn.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>

namespace {

using HighlightPaint = kovra_test::EditOnFormTest<>;

// Reddish pixels (antialiased red ink) in the first text row between display columns [From, To).
int RedInk(const QImage& Shot, const TybCustomEdit& Edit, int From, int To)
{
    int red = 0;
    for (int x = Edit.TextOffset() + From * Edit.CharWidth(); x < Edit.TextOffset() + To * Edit.CharWidth(); ++x)
        for (int y = 0; y < Edit.LineHeight(); ++y) {
            const QColor c = Shot.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
        }
    return red;
}

} // namespace

TEST_F(HighlightPaint, AKeywordAfterATabIsPaintedInItsColourAtItsDisplayColumns)
{
    TtavGeneralSyn h;
    TStringList keys;
    keys.Add("key");
    h.SetKeyWords(keys);
    h.KeyAttri->SetForeground(0x0000FF); // red
    h.KeyAttri->SetStyle(0);
    form.Show();
    edit->SetTabWidth(4);
    edit->SetAllText("\tkey word");
    edit->SetHighLighter(&h);
    QApplication::processEvents();
    const QImage shot = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab().toImage();
    EXPECT_GT(RedInk(shot, *edit, 4, 7), 5);  // "key" in display columns 4..6
    EXPECT_EQ(RedInk(shot, *edit, 0, 4), 0);  // the tab's blanks
    EXPECT_EQ(RedInk(shot, *edit, 7, 12), 0); // " word" is not a keyword
    edit->SetHighLighter(nullptr);
}
