// Tests of drawing GIF images over the page and of the animation tick's repaint request.
#include "html/gui/GifAnimator.h"
#include "html/gui/GifDraw.h"

#include "html/GifTestWriter.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using kovra_test::PixelAt;

// Palette indices 0 to 3 are black, red, green and blue; the tests use index 0 as the transparent
// colour.
const TPalette kColors = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Builds a one-row frame that starts at column left and is w pixels wide. A transparent value of
// -1 means the frame has no transparent index, and disposal is the GIF disposal method.
giftest::Frame Frame(int left, int w, std::vector<uint8_t> pixels, int transparent, int disposal)
{
    giftest::Frame f;
    f.Left = left;
    f.Width = w;
    f.Pixels = std::move(pixels);
    f.Transparent = transparent;
    f.Disposal = disposal;
    return f;
}

// The page starts white, so any pixel the image did not draw reads back as 0xFFFFFF.
std::unique_ptr<TBitmap> BlankPage(int w, int h)
{
    auto page = std::make_unique<TBitmap>(w, h);
    page->Canvas()->Brush()->SetColor(clWhite);
    page->Canvas()->FillRect(TRect{0, 0, w, h});
    return page;
}

} // namespace

TEST(GifDraw, OpaqueImageIsCopiedStretched)
{
    TGIFImage g;
    // The 2x1 image of red and green is stretched into a 4x2 rectangle, so each source pixel
    // covers a 2x2 block: (1,1) lies in red's block and (2,0) in green's.
    ASSERT_TRUE(g.LoadFromBytes(giftest::Gif(2, 1, kColors, {Frame(0, 2, {1, 2}, -1, 0)})));
    g.SetVisible(true);
    auto pagePtr = BlankPage(4, 2);
    TBitmap& page = *pagePtr;
    DrawGif(g, *page.Canvas(), {}, 0, 0, 4, 2);
    EXPECT_EQ(0xFF0000u, PixelAt(page, 1, 1));
    EXPECT_EQ(0x00FF00u, PixelAt(page, 2, 0));
}

TEST(GifDraw, InvisibleImagesDrawNothing)
{
    TGIFImage g;
    ASSERT_TRUE(g.LoadFromBytes(giftest::Gif(1, 1, kColors, {Frame(0, 1, {1}, -1, 0)})));
    g.SetVisible(false);
    auto pagePtr = BlankPage(1, 1);
    TBitmap& page = *pagePtr;
    DrawGif(g, *page.Canvas(), {}, 0, 0, 1, 1);
    EXPECT_EQ(0xFFFFFFu, PixelAt(page, 0, 0));
}

TEST(GifDraw, TransparentFramesShowThePageBehind)
{
    // Frame 1 keeps itself: drawn over a copy of the page (the cell's colour here).
    TGIFImage g;
    // Frame 1 is red with a transparent second pixel. Frame 2 puts a single green pixel at column
    // 1, and both frames keep themselves (disposal 1).
    ASSERT_TRUE(g.LoadFromBytes(giftest::Gif(2, 1, kColors, {Frame(0, 2, {1, 0}, 0, 1), Frame(1, 1, {2}, 0, 1)}, 0)));
    auto pagePtr = BlankPage(4, 1);
    TBitmap& page = *pagePtr;
    TGifPageBackground behind;
    behind.CellHasColor = true;
    behind.CellColor = clYellow;
    DrawGif(g, *page.Canvas(), behind, 0, 0, 2, 1);
    EXPECT_EQ(0xFF0000u, PixelAt(page, 0, 0));
    EXPECT_EQ(0xFFFF00u, PixelAt(page, 1, 0));
    // A larger rectangle later gets a fresh copy of the page instead of reading past the old one.
    g.SetCurrentFrame(2);
    // At twice the width, x=1 still maps to frame 1's red and x=3 maps to frame 2's green, which
    // was drawn over the kept frame.
    DrawGif(g, *page.Canvas(), behind, 0, 0, 4, 1);
    EXPECT_EQ(0xFF0000u, PixelAt(page, 1, 0));
    EXPECT_EQ(0x00FF00u, PixelAt(page, 3, 0));
}

TEST(GifDraw, FirstFrameDisposingThenAKeptFrameDrawsStraight)
{
    TGIFImage g;
    // Frame 1 restores to the background (disposal 2), and frame 2 is one blue pixel at column 0.
    // So at x=1 only the white page remains.
    ASSERT_TRUE(g.LoadFromBytes(giftest::Gif(2, 1, kColors, {Frame(0, 2, {1, 0}, 0, 2), Frame(0, 1, {3}, 0, 0)}, 0)));
    auto pagePtr = BlankPage(2, 1);
    TBitmap& page = *pagePtr;
    DrawGif(g, *page.Canvas(), {}, 0, 0, 2, 1);
    g.SetCurrentFrame(2); // disposal 0 with no copy of the page taken yet
    DrawGif(g, *page.Canvas(), {}, 0, 0, 2, 1);
    EXPECT_EQ(0x0000FFu, PixelAt(page, 0, 0));
    EXPECT_EQ(0xFFFFFFu, PixelAt(page, 1, 0));
}

namespace {
// A fake clock shared by both tick tests and advanced by hand. It is never reset, so each test
// only adds to it.
uint32_t now = 0;
uint32_t Ticks() { return now; }
} // namespace

TEST(GifDraw, TickRepaintsTheLastDrawingRectangle)
{
    SetGifTickSource(&Ticks);
    TGIFImage g;
    giftest::Frame a = Frame(0, 1, {1}, -1, 0), b = Frame(0, 1, {2}, -1, 0);
    // With delays of 5 and clock steps of 50, each of the three checks finds the frame due.
    a.Delay = b.Delay = 5;
    ASSERT_TRUE(g.LoadFromBytes(giftest::Gif(1, 1, kColors, {a, b}, 0)));
    auto pagePtr = BlankPage(20, 20);
    TBitmap& page = *pagePtr;
    // The repaint rectangle is built from this draw: right = 3 + 10 = 13 and bottom = 4 + 12 = 16.
    DrawGif(g, *page.Canvas(), {}, 3, 4, 10, 12);
    g.SetAnimate(true);
    std::vector<TRect> repaints;
    for (int i = 0; i < 3; ++i) {
        now += 50;
        CheckGifTime(g, [&](const TRect& r) { repaints.push_back(r); });
    }
    SetGifTickSource(nullptr);
    ASSERT_EQ(2u, repaints.size()); // the first due tick is skipped
    EXPECT_EQ((TRect{3, 4, 13, 16}), repaints[0]);
}

TEST(GifDraw, AnimatorAdvancesOnlyImagesThePaintDrew)
{
    SetGifTickSource(&Ticks);
    giftest::Frame a = Frame(0, 1, {1}, -1, 0), b = Frame(0, 1, {2}, -1, 0);
    a.Delay = b.Delay = 5;
    const std::string bytes = giftest::Gif(1, 1, kColors, {a, b}, 0);
    TGIFImage shown, hidden;
    ASSERT_TRUE(shown.LoadFromBytes(bytes) && hidden.LoadFromBytes(bytes));
    int repaints = 0;
    // The callback only counts requests, so repaints records how many ticks advanced a drawn
    // image.
    TGifAnimator animator([&](const TRect&) { ++repaints; });
    EXPECT_FALSE(animator.Running());
    animator.Add(&shown);
    animator.Add(&hidden);
    EXPECT_TRUE(animator.Running());
    shown.SetAnimate(true);
    hidden.SetAnimate(true);
    animator.BeginPaint();
    shown.DrawnOnScreen = true; // as the paint sets it for what it draws
    for (int i = 0; i < 3; ++i) {
        now += 50;
        animator.Tick();
    }
    SetGifTickSource(nullptr);
    EXPECT_EQ(2, repaints);
    EXPECT_EQ(1, shown.CurrentFrame()); // two advances: 1 -> 2 -> 1
    // The hidden image was never flagged as drawn, so it stays on frame 1. The shown image is also
    // on frame 1, but only after wrapping round.
    EXPECT_EQ(1, hidden.CurrentFrame());
    // Clear empties the animator's list, so Running reports false again.
    animator.Clear();
    EXPECT_FALSE(animator.Running());
}
