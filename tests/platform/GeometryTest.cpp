// The scaling the drawing and layout code computes sizes with.
#include "platform/core/Geometry.h"

#include <gtest/gtest.h>

TEST(Geometry, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {10, 96, 72, 13},
        {-10, 96, 72, -13},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, 1, 3, 0},
        {5, 3, -2, -8},
        {-5, -3, -2, -8},
        {7, 0, 3, 0},
        {1, 1, 0, -1},                  // zero divisor
        {65536, 65536, 1, -1},          // the result does not fit 32 bits
        {2000000000, 3, 4, 1500000000}, // the product does
    };
    for (const Case& t : cases)
        EXPECT_EQ(t.want, MulDiv(t.a, t.b, t.c)) << t.a << " " << t.b << " " << t.c;
}
