// Region shapes, point tests (right and bottom edges outside) and combination.
#include "platform/gui/Regions.h"

#include <gtest/gtest.h>

// Each case tests one point against all three shapes, which are built on the same 10x10 box. The
// right and bottom edges count as outside, so (10,5) and (5,10) lie in no shape.
TEST(Regions, ShapesAndPointTests)
{
    struct Case {
        int x, y;
        bool rect, ellipse, triangle;
    };
    TRegion rect = TRegion::FromRect(0, 0, 10, 10);
    TRegion ellipse = TRegion::FromEllipse(0, 0, 10, 10);
    TPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
    TRegion triangle = TRegion::FromPolygon(tri, 3);
    const Case cases[] = {
        {0, 0, true, false, true}, {9, 9, true, false, false}, {10, 5, false, false, false},
        {5, 5, true, true, false}, {2, 2, true, true, true},   {5, 10, false, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(PtInRegion(rect, k.x, k.y), k.rect) << k.x << "," << k.y;
        EXPECT_EQ(PtInRegion(ellipse, k.x, k.y), k.ellipse) << k.x << "," << k.y;
        EXPECT_EQ(PtInRegion(triangle, k.x, k.y), k.triangle) << k.x << "," << k.y;
    }
    // The corner arcs are 10 wide, so the corner point (0,0) falls outside the rounding while
    // (10,0), in the middle of the top edge, stays inside.
    auto round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(PtInRegion(*round, 0, 0));
    EXPECT_TRUE(PtInRegion(*round, 10, 0));
    TRegion diff;
    // Removing the left half (0..5) from the square leaves a single rectangle, hence SIMPLEREGION
    // with bounds 5..10.
    EXPECT_EQ(CombineRgn(diff, rect, TRegion::FromRect(0, 0, 5, 10), RGN_DIFF), SIMPLEREGION);
    EXPECT_EQ(diff.Bounds(), Rect(5, 0, 10, 10));
    TRegion none;
    EXPECT_EQ(CombineRgn(none, rect, TRegion::FromRect(20, 20, 30, 30), RGN_AND), NULLREGION);
}
