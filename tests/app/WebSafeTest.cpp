// The web-safe palette: the cells' colours and texts, the cell under a point (clamped into the image).
#include "app/core/WebSafe.h"

#include <gtest/gtest.h>

using namespace websafe;

namespace {

TEST(WebSafe, ColorAtNamesTheCellUnderThePoint)
{
    struct Case {
        int x, y;
        const char* text;
    } cases[] = {
        {0, 0, "#000000"},
        {15, 15, "#000000"},
        {16, 0, "#000033"},
        {5 * 16, 0, "#0000FF"},
        {6 * 16, 0, "#003300"},
        {4 * 16, 2 * 16, "#330000"},  // cell 36
        {7 * 16, 13 * 16, "#FFFFFF"}, // cell 215
        {8 * 16, 13 * 16, "#FFFFFF"},
        {255, 223, "#FFFFFF"}, // right of cell 215 in row 13
        // Points outside the image are brought into it.
        {-40, -3, "#000000"},
        {300, 0, "#006699"},
        {0, 999, "#FFCCCC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorAt(c.x, c.y), c.text) << c.x << "," << c.y;
    EXPECT_EQ(CellAt(-1, -1000), 0);
}

TEST(WebSafe, EveryCellHasItsOwnSafeColour)
{
    for (int i = 0; i < CellCount; ++i) {
        const auto c = static_cast<unsigned>(CellColor(i));
        for (unsigned channel : {c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu})
            EXPECT_EQ(channel % 51, 0u);
        for (int j = 0; j < i; ++j)
            ASSERT_NE(CellColor(j), CellColor(i));
    }
    EXPECT_EQ(CellColor(36), static_cast<TColor>(0x000033));
    EXPECT_EQ(CellText(1), "#000033");
    EXPECT_TRUE(InImage(255, 223));
    EXPECT_FALSE(InImage(256, 0));
    EXPECT_FALSE(InImage(0, -1));
}

} // namespace
