// Tests of the editor component's string table.
#include "editor/store/ybLocalStr.h"

#include <gtest/gtest.h>

namespace {

TEST(ybLocalStr, TextsByNumber)
{
    // Each known id maps to a fixed text, and format strings such as the one for 65308 come back
    // with their %d unexpanded.
    EXPECT_EQ(ybLoadStr(65280), "General");
    EXPECT_EQ(ybLoadStr(65281), "General Multi-Highlighter");
    EXPECT_EQ(ybLoadStr(65304), "Reserved word");
    EXPECT_EQ(ybLoadStr(65308), "TopLine: %d");
    EXPECT_EQ(ybLoadStr(65309), "Shortcut already exists");
    EXPECT_EQ(ybLoadStr(65310), "HTML Document (*.htm,*.html)|*.htm;*.html");
    EXPECT_EQ(ybLoadStr(65311), "Rich Text Format (*.rtf)|*.rtf");
    // Id 65284 yields an empty string rather than a failure.
    EXPECT_EQ(ybLoadStr(65284), "");
}

} // namespace
