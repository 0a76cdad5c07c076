// Tests of page blocks: growing keeps the contents, discarded pages come back empty.
#include "platform/core/PageBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

TEST(TPageBlock, GrowingKeepsTheBytesAndDiscardedPagesReadAsZero)
{
    const std::size_t page = core::TPageBlock::PageSize();
    core::TPageBlock block(100);
    ASSERT_GE(block.Size(), std::size_t{100});
    std::memset(block.Data(), 'a', block.Size());
    const std::size_t before = block.Size();
    // Past a large page, so that the block is moved or extended.
    block.Grow(before + (std::size_t{4} << 20));
    ASSERT_GE(block.Size(), before + (std::size_t{4} << 20));
    EXPECT_EQ(std::string(block.Data(), before), std::string(before, 'a'));
    EXPECT_EQ(block.Data()[before], '\0'); // new room is zeroed

    std::memset(block.Data(), 'b', 4 * page);
    // Only whole pages inside the range go: the partial first and last pages keep their bytes.
    core::TPageBlock::Discard(block.Data() + 1, 3 * page);
    EXPECT_EQ(block.Data()[0], 'b');
    EXPECT_EQ(block.Data()[page], '\0');
    EXPECT_EQ(block.Data()[3 * page - 1], '\0');
    EXPECT_EQ(block.Data()[3 * page], 'b');

    core::TPageBlock moved(std::move(block));
    EXPECT_EQ(block.Data(), nullptr);
    EXPECT_EQ(moved.Data()[0], 'b');
}

TEST(TPageBlock, TakenPagesKeepTheBytesAndBothBlocksStillGrowAndMoveUp)
{
    const std::size_t page = core::TPageBlock::PageSize(), large = core::TPageBlock::kLargePage;
    core::TPageBlock source(3 * large), target(4 * large);
    std::string text(2 * large + 3 * page + 77, ' ');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 23);
    char* const from = source.Data() + 123;
    std::memcpy(from, text.data(), text.size());
    char* const to = target.Data() + large + 123;
    EXPECT_THROW(target.TakePages(to + 1, source, from, text.size()), std::invalid_argument);
    target.TakePages(to, source, from, text.size());
    EXPECT_TRUE(std::string(to, text.size()) == text);
    // The source's whole pages in the range are fresh; the bytes before and after it stay.
    EXPECT_EQ(source.Data()[page], '\0');
    EXPECT_EQ(from[text.size() - 300], '\0');
    EXPECT_EQ(from[0], 'a');
    EXPECT_EQ(from[text.size() - 1], text.back());
    // Each block is now made of several mappings, and still grows and moves up with its contents.
    target.Grow(6 * large);
    EXPECT_TRUE(std::string(target.Data() + large + 123, text.size()) == text);
    source.MoveUp(large, 4 * large);
    EXPECT_EQ(source.Data()[large + 123], 'a');
    EXPECT_EQ(source.Data()[large + page], '\0');
}

TEST(TPageBlock, ShrinkingKeepsTheFrontAndResidentBytesFollowTheTouchedPages)
{
    const std::size_t page = core::TPageBlock::PageSize();
    core::TPageBlock block(64 * page);
    EXPECT_EQ(block.ResidentBytes() % page, std::size_t{0});
    const std::size_t untouched = block.ResidentBytes();
    std::memset(block.Data(), 'c', 8 * page);
    EXPECT_GE(block.ResidentBytes(), 8 * page);
    core::TPageBlock::Discard(block.Data(), 8 * page);
    EXPECT_EQ(block.ResidentBytes(), untouched);

    std::memset(block.Data(), 'd', 2 * page + 1);
    block.Shrink(2 * page + 1); // rounded up to a whole page
    EXPECT_EQ(block.Size(), 3 * page);
    EXPECT_EQ(std::string(block.Data(), 2 * page + 1), std::string(2 * page + 1, 'd'));
    EXPECT_LE(block.ResidentBytes(), 3 * page);
    block.Shrink(10 * page); // not smaller: nothing happens
    EXPECT_EQ(block.Size(), 3 * page);
}

// Moving up a block's pages: the contents stand Front bytes further on, what comes before reads as zero,
// and a Front that is not whole pages is refused with the block unchanged.
TEST(TPageBlock, MovingUpPutsTheContentsFurtherOnWithoutLosingAByte)
{
    const std::size_t page = core::TPageBlock::PageSize();
    const std::size_t large = core::TPageBlock::kLargePage;
    struct Case {
        std::size_t size, front, atLeast;
    };
    const Case cases[] = {
        {3 * page, page, 0},           // small, by one page
        {2 * large, large, 5 * large}, // large pages, by one of them, and grown further
        {large + page, 3 * page, 0},   // large, by small pages
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size + c.front);
        core::TPageBlock block(c.size);
        std::string bytes(block.Size(), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 23);
        std::memcpy(block.Data(), bytes.data(), bytes.size());
        EXPECT_THROW(block.MoveUp(c.front + 1, 0), std::invalid_argument);
        EXPECT_EQ(std::string(block.Data(), bytes.size()), bytes);
        block.MoveUp(c.front, c.atLeast);
        ASSERT_GE(block.Size(), std::max(c.atLeast, bytes.size() + c.front));
        EXPECT_EQ(std::string(block.Data(), c.front), std::string(c.front, '\0'));
        EXPECT_EQ(std::string(block.Data() + c.front, bytes.size()), bytes);
        if (block.Size() > c.front + bytes.size()) {
            EXPECT_EQ(block.Data()[c.front + bytes.size()], '\0');
        }
        block.Data()[block.Size() - 1] = 'z'; // every byte of it may be written
    }
}

// Backing a stretch ahead: its whole pages become resident with the bytes written before unchanged; the
// pages it only reaches into, and those outside it, are left untouched.
TEST(TPageBlock, BackingAheadMakesTheWholePagesResidentWithoutChangingThem)
{
    const std::size_t page = core::TPageBlock::PageSize();
    core::TPageBlock block(32 * page);
    const std::size_t untouched = block.ResidentBytes();
    block.Data()[5 * page + 7] = 'x';
    const std::size_t written = block.ResidentBytes();
    core::TPageBlock::Back(block.Data(), page - 1); // no whole page: nothing
    EXPECT_EQ(block.ResidentBytes(), written);
    core::TPageBlock::Back(block.Data() + 4 * page - 1, 12 * page + 2); // whole pages 4 to 15
    EXPECT_EQ(block.ResidentBytes() - written, 11 * page);
    EXPECT_GT(written, untouched);
    std::size_t nonzero = 0;
    for (std::size_t at = 0; at < block.Size(); ++at)
        nonzero += block.Data()[at] != '\0';
    EXPECT_EQ(nonzero, 1u);
    EXPECT_EQ(block.Data()[5 * page + 7], 'x');
}

TEST(TPageBacker, BacksTheWholeStretchWithoutChangingWhatIsWritten)
{
    const std::size_t size = core::TPageBacker::kLeast + (std::size_t{3} << 20) + 5;
    core::TPageBlock block(size);
    {
        core::TPageBacker backer(block.Data(), size);
        // Written while the helpers back the pages ahead of (or behind) the writing.
        for (std::size_t at = 0; at < size; at += 4096)
            block.Data()[at] = static_cast<char>('a' + at / 4096 % 26);
        backer.Finish();
        EXPECT_GE(block.ResidentBytes(), size - size % core::TPageBlock::PageSize());
    }
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < size; ++at)
        wrong += block.Data()[at] != (at % 4096 == 0 ? static_cast<char>('a' + at / 4096 % 26) : '\0');
    EXPECT_EQ(wrong, 0u);

    // A short stretch is left to the caller's touches; a backer stopped at once leaves nothing running.
    core::TPageBlock small(1 << 20);
    const std::size_t untouched = small.ResidentBytes();
    {
        const core::TPageBacker backer(small.Data(), small.Size());
    }
    EXPECT_EQ(small.ResidentBytes(), untouched);
    core::TPageBlock other(size);
    {
        const core::TPageBacker backer(other.Data(), size);
    }
    other.Data()[size - 1] = 'z';
}

} // namespace
