// Tests of the case-insensitive substring search.
#include "platform/core/CaseSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PosCase {
    std::string sub;
    std::string s;
    int start;
    int expected;
};

TEST(PosText, FindsFirstMatchAtOrAfterStart)
{
    const PosCase cases[] = {
        {"abc", "xABCabc", 3, 5},
        {"abc", "xABCabc", 1, 2},
        {"abc", "xABCabc", 0, 2}, // a start before the text searches from the beginning
        {"abc", "xABCabc", -5, 2},
        {"abc", "xABCabc", 5, 5}, // a match exactly at Start
        {"abc", "xABCabc", 6, 0}, // no longer fits
        {"abc", "xABCabc", 8, 0}, // past the end
        {"abc", "xABCabc", 100, 0},
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"abcd", "abc", 1, 0},
        {"aab", "aaab", 1, 2}, // a partial match does not hide the next start
        {std::string("a\0b", 3), std::string("x\0A\0B", 5), 1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosText(c.sub, c.s, c.start), c.expected) << c.sub << " in " << c.s << " from " << c.start;
}

TEST(PosText, FoldsTheUpperHalfOfTheCodePage)
{
    // Cyrillic small letters find their capitals, and the letter yo ($B8) matches $A8.
    EXPECT_EQ(PosText("\xE0\xE1\xFF", "--\xC0\xC1\xDF"), 3);
    EXPECT_EQ(PosText("\xC0\xC1\xDF", "--\xE0\xE1\xFF"), 3);
    EXPECT_EQ(PosText("\xB8", "a\xA8"), 2);
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1},
        {0xB3, 0xB2}, {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF}, {0xE9, 0xC9},
    };
    for (auto [lower, upper] : pairs) {
        const std::string l(1, static_cast<char>(lower)), u(1, static_cast<char>(upper));
        EXPECT_EQ(PosText(l, u), 1) << int(lower);
        EXPECT_EQ(PosText(u, l), 1) << int(upper);
    }
    // Bytes outside the table's pairs match only themselves.
    EXPECT_EQ(PosText("\xB5", "\xA5"), 0);
    EXPECT_EQ(PosText("\xD7", "\xF7"), 1); // $F7 lies in $E0-$FF and folds to $D7
    EXPECT_EQ(PosText("[", "{"), 0);
}

} // namespace
