// Memory taken from the system in whole pages, for stores that hold a great many small items (the editor's
// lines): a few large mappings instead of millions of heap blocks, backed by large pages where the system
// offers them, so that filling them costs few page faults.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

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
    // when the system refuses; the block is unchanged then). A pieced block (TakePages) is copied.
    void Grow(std::size_t Size);
    // Grows the block to at least Size bytes with its contents moved up by Front bytes, a whole number of
    // pages (std::invalid_argument otherwise; large pages stay large when it is a whole number of those).
    // The pages are moved, not copied (a pieced block is copied); what lies before Front reads as zero.
    // The block may move (std::bad_alloc when the system refuses; the block is unchanged then).
    void MoveUp(std::size_t Front, std::size_t Size);
    // Gives back the pages past the first Size bytes (rounded up to a whole page); the block stays where it
    // is. Nothing happens when Size is not smaller than the block.
    void Shrink(std::size_t Size) noexcept;
    // Moves the Length bytes at From, in the block Source, to To in this block, where To is as far into a
    // page as From (into a large page, for large pages to stay large); the two do not overlap. The whole
    // pages between are moved, not copied; only the pages at the two ends are copied in part. From's whole
    // pages read as zero afterwards. Both blocks are then pieced together from several mappings, so that
    // growing or moving up either copies its contents. std::bad_alloc when the system refuses; nothing
    // has changed then.
    void TakePages(char* To, TPageBlock& Source, char* From, std::size_t Length);

    // The bytes of the block backed by memory now (whole pages).
    std::size_t ResidentBytes() const noexcept;

    // Gives the whole pages inside [P, P + Length) back to the system; they read as zero when next touched.
    static void Discard(char* P, std::size_t Length) noexcept;

    // Backs the whole pages inside [P, P + Length) now, as a first write would, without changing a byte:
    // for memory that is about to be written in full where its first touch should not stand in the way.
    // Only a help: nothing happens where the system cannot back pages ahead or has no memory left.
    static void Back(char* P, std::size_t Length) noexcept;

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
    bool pieced_ = false;
};

// Backs the pages of a stretch of fresh memory on helper threads, from its start on, while the caller fills
// it in the same order: where the system is slow to back a first touch (a virtual machine whose host took
// idle memory back), the touches then overlap the filling instead of standing in its way. Only a help:
// where the system cannot back pages ahead, or gives no thread, the caller's own touches back them. The
// helpers touch no byte: the caller may write the memory meanwhile. The destructor stops and joins them.
class TPageBacker {
public:
    // Nothing is done for stretches shorter than kLeast.
    TPageBacker(char* P, std::size_t Length, int Helpers = 2) noexcept;
    ~TPageBacker();
    TPageBacker(const TPageBacker&) = delete;
    TPageBacker& operator=(const TPageBacker&) = delete;

    // Waits until the helpers have backed the whole stretch.
    void Finish() noexcept;

    static constexpr std::size_t kLeast = std::size_t{32} << 20;

private:
    void Help() noexcept;

    char* data_;
    std::size_t length_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> helpers_;
};

} // namespace core
