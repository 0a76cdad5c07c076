// Tests of the private clipboard block: its byte layout, and reading blocks that other programs wrote.
#include "editor/model/ybClipboardBlock.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

TEST(TybClipboardBlock, LayoutIsModeByteTextAndNul)
{
    EXPECT_EQ(MakeClipboardBlock(smColumn, "ab\r\ncd"), "\x01"s + "ab\r\ncd" + '\0');
    EXPECT_EQ(MakeClipboardBlock(smLine, ""), "\x02"s + '\0');
    const TybClipboardBlock back = ParseClipboardBlock(MakeClipboardBlock(smLine, "x\r\n"));
    EXPECT_EQ(back.Mode, smLine);
    EXPECT_EQ(back.Text, "x\r\n");
}

TEST(TybClipboardBlock, ForeignBlocksAreReadInsideTheirBounds)
{
    const struct {
        std::string block;
        TSelectionMode mode;
        std::string text;
    } cases[] = {
        {"", smNormal, ""},      // empty: not even a mode byte
        {"\x01"s, smColumn, ""}, // a mode byte alone
        {"\x02"
         "abc",
         smLine, "abc"}, // no closing NUL: the text ends with the data
        {"\x03"
         "abc\0"s,
         smNormal, "abc"}, // unknown mode: normal
        {"\xFF"
         "q\0"s,
         smNormal, "q"},
        {"\x00"
         "ab\0cd\0"s,
         smNormal, "ab"}, // the text ends at the first NUL
        {"\x01"
         "\x80\xFF\x01\0"s,
         smColumn, "\x80\xFF\x01"}, // every other byte is text
    };
    for (const auto& c : cases) {
        const TybClipboardBlock b = ParseClipboardBlock(c.block);
        EXPECT_EQ(b.Mode, c.mode) << c.block.size();
        EXPECT_EQ(b.Text, c.text) << c.block.size();
    }
}

} // namespace
