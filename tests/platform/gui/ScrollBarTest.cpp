// A scroll-bar control driven with SetScrollInfo: 32-bit ranges and positions, and the
// disable-instead-of-hide rule.
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

TEST(ScrollBar, SetScrollInfoOnTheControlKeeps32BitValues)
{
    TScrollBar bar(nullptr);
    bar.SetKind(sbVertical);
    SCROLLINFO info;
    info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = 5'000'000;
    info.nPage = 700;
    info.nPos = 4'000'000;
    EXPECT_EQ(4'000'000, SetScrollInfo(bar.Handle(), SB_CTL, info, true));
    EXPECT_EQ(5'000'000, bar.Max());
    EXPECT_EQ(700, bar.PageSize());
    EXPECT_TRUE(bar.Enabled());

    SCROLLINFO read;
    read.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(bar.Handle(), SB_CTL, read));
    EXPECT_EQ(0, read.nMin);
    EXPECT_EQ(5'000'000, read.nMax);
    EXPECT_EQ(700u, read.nPage);
    EXPECT_EQ(4'000'000, read.nPos);
    EXPECT_EQ(4'000'000, read.nTrackPos);

    // The position only: the thumb stops where the last page begins.
    SCROLLINFO pos;
    pos.fMask = SIF_POS;
    pos.nPos = 6'000'000;
    EXPECT_EQ(5'000'000 - 700 + 1, SetScrollInfo(bar.Handle(), SB_CTL, pos, false));

    // A page that covers the range disables the bar (it stays visible); a longer range enables it.
    SCROLLINFO fits;
    fits.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    fits.nMin = 0;
    fits.nMax = 99;
    fits.nPage = 100;
    SetScrollInfo(bar.Handle(), SB_CTL, fits, true);
    EXPECT_FALSE(bar.Enabled());
    EXPECT_EQ(0, bar.Position());
    fits.nMax = 100;
    SetScrollInfo(bar.Handle(), SB_CTL, fits, true);
    EXPECT_TRUE(bar.Enabled());
}
