// The scroll bars reach every line and every column: long texts and long lines, by thumb and by caret.
#include "editor/gui/ybCustomEdit.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <string>

namespace {

struct ScrollFixture : kovra_test::EditOnFormTest<> {
    QScrollBar* Bar(bool vertical) const
    {
        auto* area = static_cast<QAbstractScrollArea*>(edit->Widget());
        return vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    }
    // Drags the thumb to Fraction (0..1) of its way, as the user does.
    void DragThumb(bool vertical, double Fraction) const
    {
        QScrollBar* bar = Bar(vertical);
        const int position = bar->minimum() + static_cast<int>((bar->maximum() - bar->minimum()) * Fraction + 0.5);
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
    }
};

std::string ManyLines(int n)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 3);
    for (int i = 0; i < n; ++i)
        text += "x\r\n";
    return text;
}

TEST_F(ScrollFixture, TheThumbReachesEveryPartOfLongTexts)
{
    form.Show();
    for (const int count : {100, 40000, 2000000}) {
        edit->SetAllText(ManyLines(count));
        ASSERT_EQ(edit->LineCount(), count);
        const int window = edit->LinesInWindow();
        DragThumb(true, 1.0); // the bottom shows the last line
        EXPECT_GE(edit->TopLine() + window - 1, count) << count;
        EXPECT_LE(edit->TopLine(), count) << count;
        DragThumb(true, 0.5); // the middle shows the middle
        EXPECT_NEAR(edit->TopLine(), count / 2, count / 100 + window) << count;
        DragThumb(true, 0.0);
        EXPECT_EQ(edit->TopLine(), 1) << count;
        // The bar follows the view: a line in the last part puts the thumb in the last part.
        edit->SetTopLine(count - count / 10);
        QScrollBar* bar = Bar(true);
        EXPECT_GT(bar->value() - bar->minimum(), (bar->maximum() - bar->minimum()) * 8 / 10) << count;
    }
}

TEST_F(ScrollFixture, ALineLongerThanAnyScrollPositionCanBeSeenToItsEnd)
{
    form.Show();
    const int length = 100000;
    std::string line(length - 10, ' ');
    line += "WWWWWWWWWW";
    edit->SetAllText(line + "\r\nshort");
    // The caret at the end of the line is kept in view, and the text there is painted.
    edit->SetCaretPosition(TPoint{length + 1, 1});
    const int x = edit->GetCaretXPix();
    EXPECT_GE(x, edit->GutterWidth());
    EXPECT_LT(x, edit->ClientWidth());
    QApplication::processEvents();
    const QImage shot = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab().toImage();
    int ink = 0;
    for (int px = edit->GutterWidth() + 2; px < x; ++px)
        for (int y = 0; y < edit->LineHeight(); ++y)
            ink += shot.pixelColor(px, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(ink, 20);

    // The horizontal thumb reaches any column of the lines in view.
    edit->SetCaretPosition(TPoint{1, 2});
    EXPECT_EQ(edit->LeftColumn(), 1);
    DragThumb(false, 1.0);
    EXPECT_GE(edit->LeftColumn() + edit->CharsInWindow(), length + 1);
    DragThumb(false, 0.5);
    EXPECT_NEAR(edit->LeftColumn(), length / 2, length / 100 + edit->CharsInWindow());
    DragThumb(false, 0.0);
    EXPECT_EQ(edit->LeftColumn(), 1);
}

} // namespace
