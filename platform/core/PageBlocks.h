// Memory taken from the system in whole pages, for stores that hold a great many small items (the editor's
// lines): a few large mappings instead of millions of heap blocks, backed by large pages where the system
// offers them, so that filling them costs few page faults.
#pragma once

#include <cstddef>

namespace core {

// One mapping of zeroed memory. Pages are backed only once they are touched, so reserving more than is
// used costs address space, not memory.
class TPageBlock {
public:
    TPageBlock() noexcept = default;
    // At least Size bytes (std::bad_alloc when the system refuses). Blocks of 2 MB and more ask for large
    // pages.
    explicit TPageBlock(std::size_t Size);
    ~TPageBlock();
    TPageBlock(TPageBlock&& Other) noexcept;
    TPageBlock& operator=(TPageBlock&& Other) noexcept;
    TPageBlock(const TPageBlock&) = delete;
    TPageBlock& operator=(const TPageBlock&) = delete;

    char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }
    // Grows the block to at least Size bytes, keeping its contents; the block may move (std::bad_alloc
    // when the system refuses; the block is unchanged then).
    void Grow(std::size_t Size);
    // Grows the block to at least Size bytes with its contents moved up by Front bytes, a whole number of
    // pages (std::invalid_argument otherwise; large pages stay large when it is a whole number of those).
    // The pages are moved, not copied; what lies before Front reads as zero. The block may move
    // (std::bad_alloc when the system refuses; the block is unchanged then).
    void MoveUp(std::size_t Front, std::size_t Size);
    // Gives back the pages past the first Size bytes (rounded up to a whole page); the block stays where it
    // is. Nothing happens when Size is not smaller than the block.
    void Shrink(std::size_t Size) noexcept;

    // The bytes of the block backed by memory now (whole pages).
    std::size_t ResidentBytes() const noexcept;

    // Gives the whole pages inside [P, P + Length) back to the system; they read as zero when next touched.
    static void Discard(char* P, std::size_t Length) noexcept;
    // Asks for the whole large pages inside [P, P + Length) to be backed by large pages when first touched:
    // for a large heap block that is about to be filled. Only a wish; nothing happens where the system has
    // none.
    static void AskForLargePages(char* P, std::size_t Length) noexcept;
    static std::size_t PageSize() noexcept;
    // The size of a large page: a block that moves up by a whole number of them keeps its large pages.
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;

private:
    void Release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace core
