// Frame set dimension lists and the sizes they give: the parse table with its caps, the size table,
// shares of a set laid out at size 0, sizes taken back from the borders after a drag.
#include <gtest/gtest.h>

#include "html/FrameSizes.h"

TEST(FrameSizes, ParseDimensionList)
{
    using V = std::vector<int16_t>;
    struct Case {
        const char* Text;
        V Expected;
    };
    const Case cases[] = {
        {"100,*,2*", {100, -1, -2}},
        {"25%,75%", {-125, -175}},
        {"0", {1}},
        {"6000", {5000}},
        {"150*", {-99}},
        {"950%", {-1000}},
        {"", {-1}},
        {"abc", {-1}},
        {" 30% , * ", {-130, -1}},
        {"1,,2", {1, -1, 2}},
        {"*,", {-1, -1}},
        {"99999999999999999999999", {5000}},
        {"99999999999999999999999*", {-99}},
        {"99999999999999999999999%", {-1000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDimensionList(c.Text), c.Expected) << c.Text;
    std::string many;
    for (int i = 1; i <= 21; ++i)
        many += std::to_string(i) + ",";
    const V first20 = ParseDimensionList(many);
    ASSERT_EQ(first20.size(), 20u);
    EXPECT_EQ(first20.back(), 20);
}

TEST(FrameSizes, CalcFrameSizes)
{
    struct Case {
        const char* Text;
        int Total;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {"100,*,2*", 400, {100, 100, 200}},
        {"25%,75%", 800, {200, 600}},
        {"30%,*", 800, {240, 560}},
        {"300,300", 400, {200, 200}},
        {"300,300,*", 400, {200, 200, 0}},
        {"*,*,*", 100, {33, 33, 33}},
        {"100,*", 0, {0, 0}},
        {"*,2*", 0, {0, 0}},
        {"50%,50%", -5, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcFrameSizes(ParseDimensionList(c.Text), c.Total), c.Expected) << c.Text << " on " << c.Total;
}

TEST(FrameSizes, SharesAndDraggedBorders)
{
    EXPECT_EQ(FitFrameShares({100, 100, 200}, 800), (std::vector<int>{200, 200, 400}));
    EXPECT_EQ(FitFrameShares({0, 0}, 800), (std::vector<int>{0, 0})); // laid out at size 0: no division
    EXPECT_EQ(FitFrameShares({100, 300}, 0), (std::vector<int>{0, 0}));
    // A border dragged from 100 to 150 of 400: the total stays, the proportions follow the borders.
    EXPECT_EQ(SizesFromBorders({0, 150, 200, 400}, {100, 100, 200}), (std::vector<int>{150, 50, 200}));
    // Resizing later keeps the dragged proportions.
    EXPECT_EQ(FitFrameShares({150, 50, 200}, 800), (std::vector<int>{300, 100, 400}));
    // Every child dragged to 0: the old sizes stay.
    EXPECT_EQ(SizesFromBorders({0, 0, 0}, {100, 300}), (std::vector<int>{100, 300}));
}
