// Tests of the editor's shared routines: tab expansion, character-set scans, line breaks, integers.
#include "editor/store/ybSupportProcs.h"

#include "support/SeededRandom.h"

#include <gtest/gtest.h>

namespace {

TEST(ybSupportProcs, TabExpansionTable)
{
    const struct {
        int width;
        std::string expected;
    } cases[] = {
        {4, "    a   "}, {3, "   a  "}, {8, "        a       "}, {1, " a "}, {0, " a "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PickTabExpander(c.width)(std::string("\ta\t"), c.width), c.expected) << c.width;
        if (c.width > 0) {
            EXPECT_EQ(ExpandTabs("\ta\t", c.width), c.expected) << c.width; // division agrees with masking
        }
    }
    EXPECT_EQ(PickTabExpander(4)("ab\tc\t\td", 4), "ab  c       d");
    EXPECT_EQ(PickTabExpander(1), &TabsToSingleSpaces);
    EXPECT_EQ(PickTabExpander(8), &ExpandTabsPow2);
    EXPECT_EQ(PickTabExpander(6), &ExpandTabs);
}

TEST(ybSupportProcs, TextWithoutTabsIsHandedBackNotCopied)
{
    std::string text(100, 'x');
    const char* buffer = text.data();
    const std::string out = ExpandTabsPow2(std::move(text), 8);
    EXPECT_EQ(out.data(), buffer);
    EXPECT_EQ(out, std::string(100, 'x'));
}

TEST(ybSupportProcs, HasTabAndPowersOfTwo)
{
    int before = -1;
    EXPECT_TRUE(HasTab("ab\tc", before));
    EXPECT_EQ(before, 2);
    EXPECT_FALSE(HasTab("abc", before));
    EXPECT_EQ(before, 3);
    EXPECT_FALSE(HasTab("", before));
    EXPECT_EQ(before, 0);
    for (int n : {2, 4, 1024, 65536})
        EXPECT_TRUE(IsPowerOfTwo(n)) << n;
    for (int n : {0, 1, 3, 6, 131072, -2})
        EXPECT_FALSE(IsPowerOfTwo(n)) << n;
}

TEST(ybSupportProcs, CharSetScansStayInsideTheLine)
{
    TybCharSet blanks;
    blanks.set(' ');
    const struct {
        int start;
        int forward;
        int backward;
    } cases[] = {{1, 3, 0}, {3, 3, 3}, {4, 6, 3}, {7, 0, 6}, {0, 0, 0}, {8, 0, 6}, {9, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScanForCharSet("ab cd fg", c.start, blanks), c.forward) << c.start;
        EXPECT_EQ(ScanBackForCharSet("ab cd fg", c.start, blanks), c.backward) << c.start;
    }
    EXPECT_EQ(ScanForCharSet("", 1, blanks), 0);
}

TEST(ybSupportProcs, LineBreaksAndIntegers)
{
    EXPECT_EQ(FindLineBreak("ab\r\ncd"), 2u);
    EXPECT_EQ(FindLineBreak("ab\ncd", 3), 5u);
    EXPECT_EQ(FindLineBreak(std::string("a\0b\n", 4)), 3u); // a NUL is text, not the end
    EXPECT_EQ(FindLineBreak(""), 0u);
    // A break anywhere in texts longer than the blocks searched at once, found from every start before it;
    // bytes that differ from CR and LF in one bit only (and NULs) are text.
    for (std::size_t size : {15u, 16u, 17u, 40u, 70u, 130u}) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char brk : {'\r', '\n'}) {
                std::string text(size, 'x');
                for (std::size_t i = 0; i < size; ++i)
                    text[i] = "\x8D\x0C\x0B\x0F\x00\x8A\x1D"[i % 7];
                text[at] = brk;
                for (std::size_t from = 0; from <= at; ++from)
                    ASSERT_EQ(FindLineBreak(text, from), at) << size << " " << at << " " << from;
                EXPECT_EQ(FindLineBreak(text, at + 1), size) << size << " " << at;
                // A later break in the same block does not hide the first.
                text.back() = '\n';
                ASSERT_EQ(FindLineBreak(text, 0), at) << size << " " << at;
            }
        }
    }
    EXPECT_EQ(ClampInt(5, 1, 3), 3);
    EXPECT_EQ(ClampInt(-5, 1, 3), 1);
    EXPECT_EQ(ClampInt(2, 1, 3), 2);
    int a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a * 10 + b, 21);
}

// Texts of a few letters hold many places where a word's first or last letter stands without the word,
// across the blocks scanned at once and at every start; words of one to five letters, high bytes among them.
TEST(ybSupportProcs, FindBytesFindsWhatAPlainScanFinds)
{
    kovra_test::SeededRandom next(7);
    const char letters[] = "ab\xE0\xC0";
    for (int round = 0; round < 400; ++round) {
        std::string text(static_cast<std::size_t>(next(70)), ' ');
        for (char& c : text)
            c = letters[next(4)];
        std::string word(static_cast<std::size_t>(1 + next(5)), ' ');
        for (char& c : word)
            c = letters[next(next(2) == 0 ? 2 : 4)];
        for (std::size_t from = 0; from <= text.size() + 1; ++from) {
            const std::size_t plain = std::string_view(text).find(word, from);
            ASSERT_EQ(FindBytes(text, word, from), plain == std::string_view::npos ? text.size() : plain)
                << text << " / " << word << " from " << from;
        }
    }
    EXPECT_EQ(FindBytes("abc", "", 1), 1u);
    EXPECT_EQ(FindBytes("abc", "abcd"), 3u);
}

// Two given bytes at a distance, over texts where both are common, with every start and end of the span.
TEST(ybSupportProcs, FindBytePairFindsWhatAPlainScanFinds)
{
    struct Case {
        unsigned char first, second;
        std::size_t distance;
    };
    const Case cases[] = {{'f', 'o', 2}, {'a', 'a', 1}, {'a', 'a', 0}, {0xE0, 'b', 5}, {'b', 'a', 40}};
    const char alphabet[] = "aabfo \xE0";
    kovra_test::SeededRandom next(33);
    for (const Case& c : cases) {
        for (int round = 0; round < 300; ++round) {
            std::string text(static_cast<std::size_t>(next(120)), ' ');
            for (char& ch : text)
                ch = alphabet[next(sizeof alphabet - 1)];
            const auto* data = reinterpret_cast<const unsigned char*>(text.data());
            const std::size_t to = text.size() > c.distance ? text.size() - c.distance : 0;
            for (std::size_t from = 0; from <= to; from += 1 + static_cast<std::size_t>(next(5))) {
                std::size_t expected = from;
                while (expected < to && !(data[expected] == c.first && data[expected + c.distance] == c.second))
                    ++expected;
                ASSERT_EQ(FindBytePair(data, from, to, c.first, c.second, c.distance), expected)
                    << int(c.first) << " +" << c.distance << " in \"" << text << "\" from " << from;
            }
        }
    }
}

TEST(ybSupportProcs, ASliceOfTheExpandedTextMatchesTheWholeExpansion)
{
    const std::string texts[] = {"", "abc", "\t", "a\tb\t\tcd\te", "\t\tx", "abcdefgh\tij", "a\0\tb"};
    for (const std::string& text : texts)
        for (int width : {0, 1, 2, 3, 4, 8})
            for (std::size_t first = 0; first < 20; ++first)
                for (std::size_t count : {0u, 1u, 3u, 40u}) {
                    const std::string whole = PickTabExpander(width)(text, width);
                    const std::string expected = first < whole.size() ? whole.substr(first, count) : std::string();
                    EXPECT_EQ(ExpandTabsSlice(text, width, first, count), expected)
                        << text << " width " << width << " from " << first << " count " << count;
                }
    // Far into a long line only the columns asked for are read.
    const std::string line(1000000, 'a');
    EXPECT_EQ(ExpandTabsSlice(line + "\tZ", 4, 1000000, 5), "    Z");
}

} // namespace
