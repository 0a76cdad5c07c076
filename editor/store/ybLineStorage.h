// The storage under the editor's line store: line records in a gap buffer and line bytes in large page
// blocks that the storage allocates itself.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/PageBlocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One line: where its bytes are, how many there are, how many may be written there, and its object slot.
struct TybLineRec {
    char* Data;
    std::uint32_t Size;
    std::uint32_t Room;
    TObject* Object;
};

// The longest line the store holds.
inline constexpr std::size_t kybMaxLineSize = 0x7FFFFFFF;

// The records of the lines in order, in one page block with a gap at the place of the last change: lines
// inserted or deleted where the previous change was cost the same whatever the number of lines; moving the
// gap elsewhere moves the records in between once. A large gap holds no memory: the pages it leaves behind
// when it moves are given back, so moving it never adds to the memory the records take.
class TybLineRecords {
public:
    int Count() const noexcept { return static_cast<int>(capacity_ - (gapEnd_ - gapStart_)); }
    TybLineRec& operator[](int Index) noexcept { return At(static_cast<std::size_t>(Index)); }
    const TybLineRec& operator[](int Index) const noexcept
    {
        return const_cast<TybLineRecords*>(this)->At(static_cast<std::size_t>(Index));
    }
    // Opens N records before Index (0..Count) and returns the first; they follow each other in memory and
    // hold no values yet.
    TybLineRec* Open(int Index, int N);
    // Removes N records from Index on.
    void Erase(int Index, int N) noexcept;
    // Room for Lines records in all (address space only until they are used).
    void Reserve(std::size_t Lines);
    // Keeps room for only a few more records than there are (after a text was read in with a generous
    // reserve), so that a move of the gap shifts the records by a little, not into fresh memory, and puts
    // the gap in the middle, so that the first change anywhere moves at most half of them.
    void Trim() noexcept;
    // The bytes of the records' block backed by memory.
    std::size_t ResidentBytes() const noexcept { return block_.ResidentBytes(); }
    // No records, and no memory.
    void Clear() noexcept;
    void Swap(TybLineRecords& Other) noexcept;

private:
    TybLineRec* Records() const noexcept { return reinterpret_cast<TybLineRec*>(block_.Data()); }
    TybLineRec& At(std::size_t Index) noexcept
    {
        return Records()[Index < gapStart_ ? Index : Index + (gapEnd_ - gapStart_)];
    }
    void MoveGap(std::size_t To) noexcept;
    // Gives back the whole pages of the gap when it is large.
    void DiscardGap() noexcept;

    core::TPageBlock block_;
    std::size_t capacity_ = 0;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

// The bytes of the lines. Text that arrives as a whole (a loaded file, an assigned text, pasted lines) is
// packed: each line right after the one before, its room its own bytes and its line break. A line whose
// text grows beyond its room moves to a room of a size class (a little larger than it needs, so that
// typing fills it in place), and the room it leaves goes to a free list of its class for later lines.
// Freed rooms of a page and more give their pages back to the system. Nothing is moved once written.
class TybLineBytes {
public:
    TybLineBytes() = default;
    TybLineBytes(const TybLineBytes&) = delete;
    TybLineBytes& operator=(const TybLineBytes&) = delete;

    // A room of at least Size bytes (Size at least 1) that may still grow a little; Room receives its size.
    char* Allocate(std::size_t Size, std::uint32_t& Room);
    // Exactly Size bytes (Size at least 1) after the ones packed before.
    char* AllocatePacked(std::size_t Size);
    // Takes a room back for later lines.
    void Free(char* P, std::uint32_t Room) noexcept;
    // Keeps Block (a text read or copied into it) until Clear.
    void Adopt(core::TPageBlock&& Block);
    // Makes sure that the next Adopt or Restart cannot fail.
    void ReserveBlock() { blocks_.reserve(blocks_.size() + 1); }
    // Gives every block back and keeps Block instead (after ReserveBlock, it cannot fail).
    void Restart(core::TPageBlock&& Block) noexcept;
    // Gives every block back.
    void Clear() noexcept;
    // The bytes of the blocks backed by memory.
    std::size_t ResidentBytes() const noexcept;
    void Swap(TybLineBytes& Other) noexcept;

private:
    static constexpr int kClasses = 200;
    char* NewBlock(std::size_t Size);

    std::vector<core::TPageBlock> blocks_;
    // The unused end of the newest block that rooms are cut from.
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlockSize_ = 0;
    // Free rooms of each size class, linked through their first bytes.
    std::array<char*, kClasses> free_{};
};
