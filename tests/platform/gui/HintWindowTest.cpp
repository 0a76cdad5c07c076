// The hint window: its size for a text, line breaks at a maximum width, showing and hiding, its colour.
#include "platform/gui/Application.h"
#include "platform/gui/HintWindow.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QWidget>

TEST(HintWindow, SizeShowHideAndColour)
{
    Application->SetHintColor(static_cast<TColor>(0x80FFFF));
    THintWindow hint(nullptr);
    EXPECT_FALSE(hint.Widget()->isVisible());
    EXPECT_EQ(hint.Color(), static_cast<TColor>(0x80FFFF));

    TRect one = hint.CalcHintRect(200, "TopLine: 12");
    EXPECT_EQ(one.Left, 0);
    EXPECT_EQ(one.Top, 0);
    hint.Canvas()->Font()->Assign(*hint.Font());
    int lineHeight = hint.Canvas()->TextHeight("Wg");
    EXPECT_GT(one.Width(), hint.Canvas()->TextWidth("TopLine: 12"));
    EXPECT_LT(one.Width(), 200);
    // A long text breaks at spaces to stay within the width; a newline always breaks.
    const std::string word = "wwwwwwwwwwwwww"; // two of them do not fit in 200 pixels, one does
    const std::string words[] = {word, word, word};
    ASSERT_GT(2 * hint.Canvas()->TextWidth(word), 200);
    ASSERT_LT(hint.Canvas()->TextWidth(word), 190);
    TRect wrapped = hint.CalcHintRect(200, words[0] + ' ' + words[1] + ' ' + words[2]);
    EXPECT_LE(wrapped.Width(), 200);
    EXPECT_EQ(wrapped.Height() - one.Height(), 2 * lineHeight);
    EXPECT_EQ(hint.CalcHintRect(200, "a\r\nb").Height() - one.Height(), lineHeight);

    TRect at = one;
    OffsetRect(at, 300, 40);
    hint.ActivateHint(at, "TopLine: 12");
    QApplication::processEvents();
    EXPECT_TRUE(hint.Widget()->isVisible());
    EXPECT_EQ(hint.Caption(), "TopLine: 12");
    EXPECT_EQ(hint.Widget()->geometry(), QRect(300, 40, one.Width(), one.Height()));
    QImage image = hint.Widget()->grab().toImage();
    EXPECT_EQ(FromQColor(image.pixelColor(one.Width() - 2, one.Height() / 2)), static_cast<TColor>(0x80FFFF));
    bool ink = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            ink = ink || image.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(ink);

    // Activating with an empty rectangle hides it, as does ReleaseHandle.
    hint.ActivateHint(Rect(0, 0, 0, 0), "");
    EXPECT_FALSE(hint.Widget()->isVisible());
    hint.ActivateHint(at, "TopLine: 13");
    EXPECT_TRUE(hint.Widget()->isVisible());
    hint.ReleaseHandle();
    EXPECT_FALSE(hint.Widget()->isVisible());
}
