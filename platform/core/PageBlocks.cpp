// Page mappings through mmap, grown in place or moved by mremap (no copy of the contents).
#include "platform/core/PageBlocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kLargePage = core::TPageBlock::kLargePage;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older systems refuse it (EINVAL)
#endif

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

void AskForLargePages([[maybe_unused]] char* p, [[maybe_unused]] std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Only a wish: where the system has no large pages the block is simply made of small ones.
    if (size >= kLargePage)
        ::madvise(p, size, MADV_HUGEPAGE);
#endif
}

} // namespace

namespace core {

std::size_t TPageBlock::PageSize() noexcept
{
    static const std::size_t size = [] {
        const long n = ::sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
    }();
    return size;
}

TPageBlock::TPageBlock(std::size_t Size)
{
    // Large blocks start on a large-page boundary so that all of them can be backed by large pages.
    const std::size_t size = RoundUp(Size == 0 ? 1 : Size, PageSize());
    if (size < kLargePage) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<char*>(p);
        size_ = size;
        return;
    }
    const std::size_t mapped = size + kLargePage;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    char* const start = static_cast<char*>(p);
    char* const aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kLargePage));
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    char* const end = start + mapped;
    if (end > aligned + size)
        ::munmap(aligned + size, static_cast<std::size_t>(end - (aligned + size)));
    data_ = aligned;
    size_ = size;
    AskForLargePages(data_, size_);
}

TPageBlock::~TPageBlock() { Release(); }

TPageBlock::TPageBlock(TPageBlock&& Other) noexcept
    : data_(std::exchange(Other.data_, nullptr)),
      size_(std::exchange(Other.size_, 0)),
      pieced_(std::exchange(Other.pieced_, false))
{}

TPageBlock& TPageBlock::operator=(TPageBlock&& Other) noexcept
{
    if (this != &Other) {
        Release();
        data_ = std::exchange(Other.data_, nullptr);
        size_ = std::exchange(Other.size_, 0);
        pieced_ = std::exchange(Other.pieced_, false);
    }
    return *this;
}

void TPageBlock::Release() noexcept
{
    if (data_ != nullptr)
        ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    pieced_ = false;
}

void TPageBlock::Grow(std::size_t Size)
{
    if (Size <= size_)
        return;
    if (data_ == nullptr) {
        *this = TPageBlock(Size);
        return;
    }
    if (pieced_) { // one mapping moves as a whole, several do not
        MoveUp(0, Size);
        return;
    }
    const std::size_t size = RoundUp(Size, PageSize());
    void* p = ::mremap(data_, size_, size, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    size_ = size;
    AskForLargePages(data_, size_);
}

void TPageBlock::MoveUp(std::size_t Front, std::size_t Size)
{
    if (Front % PageSize() != 0)
        throw std::invalid_argument("TPageBlock::MoveUp: not a whole number of pages");
    if (data_ == nullptr) {
        *this = TPageBlock(Size);
        return;
    }
    TPageBlock moved(std::max(Size, size_ + Front));
    if (pieced_) {
        std::memcpy(moved.data_ + Front, data_, size_);
        *this = std::move(moved);
        return;
    }
    // The old pages take the place of the new mapping's pages from Front on, in one step.
    if (::mremap(data_, size_, size_, MREMAP_MAYMOVE | MREMAP_FIXED, moved.data_ + Front) == MAP_FAILED)
        throw std::bad_alloc();
    data_ = nullptr; // the old mapping is gone: nothing to give back
    *this = std::move(moved);
}

void TPageBlock::Shrink(std::size_t Size) noexcept
{
    const std::size_t size = RoundUp(Size == 0 ? 1 : Size, PageSize());
    if (data_ == nullptr || size >= size_)
        return;
    ::munmap(data_ + size, size_ - size);
    size_ = size;
}

std::size_t TPageBlock::ResidentBytes() const noexcept
{
    if (data_ == nullptr)
        return 0;
    const std::size_t page = PageSize();
    std::vector<unsigned char> pages(size_ / page);
    if (::mincore(data_, size_, pages.data()) != 0)
        return 0;
    std::size_t n = 0;
    for (const unsigned char p : pages)
        n += p & 1;
    return n * page;
}

void TPageBlock::AskForLargePages(char* P, std::size_t Length) noexcept
{
    const auto first = RoundUp(reinterpret_cast<std::uintptr_t>(P), kLargePage);
    const auto last = (reinterpret_cast<std::uintptr_t>(P) + Length) / kLargePage * kLargePage;
    if (last > first)
        ::AskForLargePages(reinterpret_cast<char*>(first), last - first);
}

namespace {

// Gives the system Advice for the whole pages inside P .. P + Length.
void AdviseWholePages(char* P, std::size_t Length, int Advice) noexcept
{
    const std::size_t page = TPageBlock::PageSize();
    const auto first = RoundUp(reinterpret_cast<std::uintptr_t>(P), page);
    const auto last = (reinterpret_cast<std::uintptr_t>(P) + Length) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, Advice);
}

} // namespace

void TPageBlock::Discard(char* P, std::size_t Length) noexcept { AdviseWholePages(P, Length, MADV_DONTNEED); }

void TPageBlock::Back(char* P, std::size_t Length) noexcept { AdviseWholePages(P, Length, MADV_POPULATE_WRITE); }

void TPageBlock::TakePages(char* To, TPageBlock& Source, char* From, std::size_t Length)
{
    const std::size_t page = PageSize();
    const auto from = reinterpret_cast<std::uintptr_t>(From);
    if ((reinterpret_cast<std::uintptr_t>(To) - from) % page != 0)
        throw std::invalid_argument("TPageBlock::TakePages: not as far into a page");
    const std::uintptr_t first = RoundUp(from, page), last = (from + Length) / page * page;
    if (last <= first) {
        std::memcpy(To, From, Length);
        return;
    }
    const std::size_t whole = last - first;
    char* const source = reinterpret_cast<char*>(first);
    char* const target = To + (first - from);
    // Fresh pages to take the moved ones' place, had before anything moves.
    void* fresh = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED)
        throw std::bad_alloc();
    if (::mremap(source, whole, whole, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) {
        ::munmap(fresh, whole);
        throw std::bad_alloc();
    }
    if (::mremap(fresh, whole, whole, MREMAP_MAYMOVE | MREMAP_FIXED, source) == MAP_FAILED) {
        // The source stays a hole unless its pages go back, which needs no more than the move did.
        if (::mremap(target, whole, whole, MREMAP_MAYMOVE | MREMAP_FIXED, source) == MAP_FAILED)
            std::terminate();
        ::munmap(fresh, whole);
        throw std::bad_alloc();
    }
    std::memcpy(To, From, first - from);
    std::memcpy(target + whole, source + whole, from + Length - last);
    pieced_ = Source.pieced_ = true;
}

TPageBacker::TPageBacker(char* P, std::size_t Length, int Helpers) noexcept : data_(P), length_(Length)
{
    if (Length < kLeast)
        return;
    try {
        helpers_.reserve(static_cast<std::size_t>(Helpers));
        for (int i = 0; i < Helpers; ++i)
            helpers_.emplace_back([this] { Help(); });
    } catch (const std::exception&) {
        // No thread to be had (or no memory for one): the caller's touches back the pages.
    }
}

TPageBacker::~TPageBacker()
{
    stop_.store(true, std::memory_order_relaxed);
    Finish();
}

void TPageBacker::Finish() noexcept
{
    for (std::thread& helper : helpers_)
        if (helper.joinable())
            helper.join();
}

void TPageBacker::Help() noexcept
{
    // Steps of a few large pages, taken in order by whichever helper is free: the caller, filling from the
    // start, finds the pages before it backed or being backed.
    constexpr std::size_t kStep = 4 * kLargePage;
    const std::size_t page = TPageBlock::PageSize();
    const auto begin = RoundUp(reinterpret_cast<std::uintptr_t>(data_), page);
    const auto end = (reinterpret_cast<std::uintptr_t>(data_) + length_) / page * page;
    while (!stop_.load(std::memory_order_relaxed)) {
        const std::uintptr_t at = begin + next_.fetch_add(kStep, std::memory_order_relaxed);
        if (at >= end)
            return;
        if (::madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kStep, end - at), MADV_POPULATE_WRITE) !=
                0 &&
            errno != EINTR) {
            stop_.store(true, std::memory_order_relaxed); // not offered, or no memory: the touches back them
            return;
        }
    }
}

} // namespace core
