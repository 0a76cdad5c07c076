// Line records in a gap buffer, line bytes in page blocks with size-class free lists.
#include "editor/store/ybLineStorage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------------------------------------
// Records

namespace {

// A gap of this many bytes and more keeps no pages.
constexpr std::size_t kLargeGap = std::size_t{1} << 20;

} // namespace

void TybLineRecords::DiscardGap() noexcept
{
    if ((gapEnd_ - gapStart_) * sizeof(TybLineRec) >= kLargeGap)
        core::TPageBlock::Discard(reinterpret_cast<char*>(Records() + gapStart_),
                                  (gapEnd_ - gapStart_) * sizeof(TybLineRec));
}

void TybLineRecords::MoveGap(std::size_t To) noexcept
{
    if (To == gapStart_)
        return;
    TybLineRec* r = Records();
    const std::size_t gap = gapEnd_ - gapStart_;
    if (To < gapStart_)
        std::memmove(r + To + gap, r + To, (gapStart_ - To) * sizeof(TybLineRec));
    else
        std::memmove(r + gapStart_, r + gapEnd_, (To - gapStart_) * sizeof(TybLineRec));
    gapStart_ = To;
    gapEnd_ = To + gap;
    DiscardGap();
}

void TybLineRecords::Trim() noexcept
{
    if (gapEnd_ != capacity_)
        return; // only a gap at the end can go
    // A little room stays, so that typing Enter does not grow the block at once.
    const std::size_t keep = gapStart_ + std::max<std::size_t>(256, gapStart_ / 256);
    if (keep >= capacity_)
        return;
    block_.Shrink(keep * sizeof(TybLineRec));
    capacity_ = std::min(capacity_, block_.Size() / sizeof(TybLineRec));
    gapEnd_ = capacity_;
    // From the middle, the first change anywhere moves at most half of the records.
    MoveGap(gapStart_ / 2);
}

void TybLineRecords::Reserve(std::size_t Lines)
{
    if (Lines <= capacity_)
        return;
    const std::size_t tail = capacity_ - gapEnd_;
    block_.Grow(Lines * sizeof(TybLineRec));
    const std::size_t capacity = block_.Size() / sizeof(TybLineRec);
    // The records after the gap go to the new end; the gap takes the new room.
    TybLineRec* r = Records();
    std::memmove(r + capacity - tail, r + gapEnd_, tail * sizeof(TybLineRec));
    gapEnd_ = capacity - tail;
    capacity_ = capacity;
    DiscardGap();
}

TybLineRec* TybLineRecords::Open(int Index, int N)
{
    const auto n = static_cast<std::size_t>(N);
    if (gapEnd_ - gapStart_ < n)
        Reserve(std::max({capacity_ * 2, capacity_ + n, std::size_t{256}}));
    MoveGap(static_cast<std::size_t>(Index));
    TybLineRec* first = Records() + gapStart_;
    gapStart_ += n;
    return first;
}

void TybLineRecords::Erase(int Index, int N) noexcept
{
    MoveGap(static_cast<std::size_t>(Index));
    gapEnd_ += static_cast<std::size_t>(N);
}

void TybLineRecords::Clear() noexcept
{
    block_ = core::TPageBlock();
    capacity_ = gapStart_ = gapEnd_ = 0;
}

void TybLineRecords::Swap(TybLineRecords& Other) noexcept
{
    std::swap(block_, Other.block_);
    std::swap(capacity_, Other.capacity_);
    std::swap(gapStart_, Other.gapStart_);
    std::swap(gapEnd_, Other.gapEnd_);
}

// ---------------------------------------------------------------------------------------------------------
// Bytes

namespace {

// Size classes: multiples of 16 up to 256 (classes 0 to 15), then eight steps to each doubling, up to 2 GB
// (class 199).
std::size_t ClassSize(int Class)
{
    if (Class < 16)
        return static_cast<std::size_t>(Class + 1) * 16;
    const int octave = (Class - 16) / 8, step = (Class - 16) % 8;
    return (std::size_t{256} << octave) + static_cast<std::size_t>(step + 1) * (std::size_t{32} << octave);
}

// The smallest class of at least Size bytes (1 to kybMaxLineSize + 1).
int ClassOfAtLeast(std::size_t Size)
{
    if (Size <= 256)
        return static_cast<int>((Size + 15) / 16) - 1;
    const std::size_t m = Size - 1;
    const int octave = static_cast<int>(std::bit_width(m)) - 9;
    const std::size_t base = std::size_t{256} << octave;
    return 16 + 8 * octave + static_cast<int>((m - base) / (std::size_t{32} << octave));
}

// The largest class of at most Size bytes, -1 when Size is below the smallest.
int ClassOfAtMost(std::size_t Size)
{
    if (Size < 16)
        return -1;
    const int c = ClassOfAtLeast(std::min<std::size_t>(Size, ClassSize(199)));
    return ClassSize(c) > Size ? c - 1 : c;
}

// Rooms are cut from blocks that start small (a short text costs little) and grow to this size.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLastBlock = 4 * 1024 * 1024;

} // namespace

char* TybLineBytes::NewBlock(std::size_t Size)
{
    blocks_.reserve(blocks_.size() + 1);
    core::TPageBlock block(Size);
    char* p = block.Data();
    blocks_.push_back(std::move(block));
    return p;
}

char* TybLineBytes::AllocatePacked(std::size_t Size)
{
    if (static_cast<std::size_t>(end_ - next_) < Size) {
        const std::size_t size = nextBlockSize_ == 0 ? kFirstBlock : std::min(nextBlockSize_ * 2, kLastBlock);
        // A text larger than the blocks rooms are cut from gets a block of its own.
        if (Size > size / 4)
            return NewBlock(Size);
        char* p = NewBlock(size);
        nextBlockSize_ = size;
        // What is left of the old block serves later lines.
        if (end_ - next_ >= 16)
            Free(next_, static_cast<std::uint32_t>(end_ - next_));
        next_ = p;
        end_ = p + blocks_.back().Size();
    }
    char* p = next_;
    next_ += Size;
    return p;
}

char* TybLineBytes::Allocate(std::size_t Size, std::uint32_t& Room)
{
    const int c = ClassOfAtLeast(Size);
    const std::size_t room = ClassSize(c);
    char* p = free_[static_cast<std::size_t>(c)];
    if (p != nullptr)
        std::memcpy(&free_[static_cast<std::size_t>(c)], p, sizeof(char*));
    else
        p = AllocatePacked(room);
    Room = static_cast<std::uint32_t>(room);
    return p;
}

void TybLineBytes::Free(char* P, std::uint32_t Room) noexcept
{
    const int c = ClassOfAtMost(Room);
    if (c < 0)
        return; // a few bytes too small to link: they wait for the next whole-text replacement
    // The pages of a large room are not needed until it is used again.
    if (Room >= 64 * 1024)
        core::TPageBlock::Discard(P + sizeof(char*), Room - sizeof(char*));
    std::memcpy(P, &free_[static_cast<std::size_t>(c)], sizeof(char*));
    free_[static_cast<std::size_t>(c)] = P;
}

void TybLineBytes::Adopt(core::TPageBlock&& Block)
{
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::move(Block));
}

void TybLineBytes::Restart(core::TPageBlock&& Block) noexcept
{
    blocks_.clear(); // keeps the vector's room, so that the block goes in without an allocation
    next_ = end_ = nullptr;
    nextBlockSize_ = 0;
    free_.fill(nullptr);
    blocks_.push_back(std::move(Block));
}

void TybLineBytes::Clear() noexcept
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = end_ = nullptr;
    nextBlockSize_ = 0;
    free_.fill(nullptr);
}

std::size_t TybLineBytes::ResidentBytes() const noexcept
{
    std::size_t n = 0;
    for (const core::TPageBlock& block : blocks_)
        n += block.ResidentBytes();
    return n;
}

void TybLineBytes::Swap(TybLineBytes& Other) noexcept
{
    blocks_.swap(Other.blocks_);
    std::swap(next_, Other.next_);
    std::swap(end_, Other.end_);
    std::swap(nextBlockSize_, Other.nextBlockSize_);
    std::swap(free_, Other.free_);
}
