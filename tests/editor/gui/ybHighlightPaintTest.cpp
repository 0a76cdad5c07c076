// The editing control paints a highlighter's tokens in their attributes' colours at their display columns.
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/ybGeneralSyn.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>

namespace {

using HighlightPaint = kovra_test::EditOnFormTest<>;

// Reddish pixels (antialiased red ink) in the first text row between display columns [From, To).
int RedInk(const QImage& Shot, const TybCustomEdit& Edit, int From, int To, int Row = 0)
{
    int red = 0;
    for (int x = Edit.TextOffset() + From * Edit.CharWidth(); x < Edit.TextOffset() + To * Edit.CharWidth(); ++x)
        for (int y = Row * Edit.LineHeight(); y < (Row + 1) * Edit.LineHeight(); ++y) {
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
    edit->SetAllText("\tkey word\r\nkey");
    edit->SetHighLighter(&h);
    QApplication::processEvents();
    const QImage shot = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab().toImage();
    EXPECT_GT(RedInk(shot, *edit, 4, 7), 5);  // "key" in display columns 4..6
    EXPECT_EQ(RedInk(shot, *edit, 0, 4), 0);  // the tab's blanks
    EXPECT_EQ(RedInk(shot, *edit, 7, 12), 0); // " word" is not a keyword
    // Selected, "ke" of the second line takes the selection's text colour; "y" keeps its own.
    edit->SelectedColor().SetForeground(0x000000);
    edit->SelectedColor().SetBackground(0xFFFFFF);
    edit->SetSelectionBegin(TPoint{1, 2});
    edit->SetSelectionEnd(TPoint{3, 2});
    edit->Widget()->update();
    QApplication::processEvents();
    const QImage selected = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab().toImage();
    EXPECT_GT(RedInk(selected, *edit, 4, 7), 5); // the first line is not selected
    EXPECT_EQ(RedInk(selected, *edit, 0, 2, 1), 0);
    EXPECT_GT(RedInk(selected, *edit, 2, 3, 1), 0);
    edit->SetHighLighter(nullptr);
}

// Backgrounds: the whitespace attribute's colour fills the text area, a token's own background fills its
// cells, and the selection keeps its colour over them.
TEST_F(HighlightPaint, SpaceAndTokenBackgroundsLeaveTheSelectionAlone)
{
    TtavGeneralSyn h;
    TStringList keys;
    keys.Add("key");
    h.SetKeyWords(keys);
    h.SpaceAttri->SetBackground(0x00FF00);         // green
    h.KeyAttri->SetBackground(0x00FFFF);           // yellow
    edit->SelectedColor().SetBackground(0xFF0000); // blue
    form.Show();
    edit->SetAllText("ab key cd");
    edit->SetHighLighter(&h);
    const auto corner = [&](int column) {
        QApplication::processEvents();
        const QImage shot = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab().toImage();
        return shot.pixelColor(edit->TextOffset() + column * edit->CharWidth(), 0);
    };
    EXPECT_EQ(corner(4), QColor(255, 255, 0));
    EXPECT_EQ(corner(20), QColor(0, 255, 0)); // past the end of the text
    edit->SetSelectionBegin(TPoint{4, 1});
    edit->SetSelectionEnd(TPoint{6, 1});
    edit->Widget()->update();
    EXPECT_EQ(corner(3), QColor(0, 0, 255));
    EXPECT_EQ(corner(4), QColor(0, 0, 255));
    EXPECT_EQ(corner(5), QColor(255, 255, 0));
    edit->SetHighLighter(nullptr);
}
