// The counted heap (CountedHeap.h) and the program's operator new and delete on top of it.
#include "bench/gate/CountedHeap.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace counted_heap {
namespace {
bool gCounting = false;
int64_t gLiveBytes = 0;
int64_t gPeakBytes = 0;

void Grew() noexcept
{
    if (gLiveBytes > gPeakBytes)
        gPeakBytes = gLiveBytes;
}
} // namespace

void Count(bool On) noexcept { gCounting = On; }

std::size_t InUse() noexcept { return static_cast<std::size_t>(gLiveBytes); }

std::size_t Peak() noexcept { return static_cast<std::size_t>(gPeakBytes); }

void ResetPeak() noexcept { gPeakBytes = gLiveBytes; }

void* Malloc(std::size_t Size) noexcept
{
    void* p = std::malloc(Size);
    if (p && gCounting) {
        gLiveBytes += static_cast<int64_t>(malloc_usable_size(p));
        Grew();
    }
    return p;
}

void Free(void* P) noexcept
{
    if (P && gCounting)
        gLiveBytes -= static_cast<int64_t>(malloc_usable_size(P));
    std::free(P);
}

void* Realloc(void* P, std::size_t Size) noexcept
{
    const std::size_t old = P && gCounting ? malloc_usable_size(P) : 0;
    void* q = std::realloc(P, Size);
    if (q && gCounting) {
        // Moved to a new block, both were held for a moment.
        if (q != P)
            gPeakBytes = std::max(gPeakBytes, gLiveBytes + static_cast<int64_t>(malloc_usable_size(q)));
        gLiveBytes += static_cast<int64_t>(malloc_usable_size(q)) - static_cast<int64_t>(old);
        Grew();
    }
    return q;
}

// The aligned blocks and the sizes they were asked for: the heap may hand out an aligned block with
// room after it that is never touched (a block mapped for itself ends where the mapping for the
// alignment does), so they count as asked for. Few blocks are aligned; past the table they count
// their usable size.
namespace {
struct TAligned {
    void* Block = nullptr;
    std::size_t Size = 0;
};
TAligned gAligned[64];
} // namespace

void* AlignedMalloc(std::size_t Size, std::size_t Alignment) noexcept
{
    void* p = nullptr;
    if (::posix_memalign(&p, std::max(Alignment, sizeof(void*)), Size) != 0)
        return nullptr;
    if (gCounting) {
        std::size_t counted = malloc_usable_size(p);
        for (TAligned& a : gAligned)
            if (!a.Block) {
                a = {p, Size};
                counted = Size;
                break;
            }
        gLiveBytes += static_cast<int64_t>(counted);
        Grew();
    }
    return p;
}

void AlignedFree(void* P) noexcept
{
    for (TAligned& a : gAligned)
        if (P && a.Block == P) {
            if (gCounting)
                gLiveBytes -= static_cast<int64_t>(a.Size);
            a = {};
            std::free(P);
            return;
        }
    Free(P);
}

char* Strdup(const char* S) noexcept
{
    const std::size_t n = std::strlen(S) + 1;
    auto* p = static_cast<char*>(Malloc(n));
    if (p)
        std::memcpy(p, S, n);
    return p;
}

} // namespace counted_heap

void* operator new(std::size_t Size)
{
    if (void* p = counted_heap::Malloc(Size ? Size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return counted_heap::Malloc(Size ? Size : 1); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return counted_heap::Malloc(Size ? Size : 1); }
void operator delete(void* P) noexcept { counted_heap::Free(P); }
void operator delete[](void* P) noexcept { counted_heap::Free(P); }
void operator delete(void* P, std::size_t) noexcept { counted_heap::Free(P); }
void operator delete[](void* P, std::size_t) noexcept { counted_heap::Free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { counted_heap::Free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { counted_heap::Free(P); }
// Blocks of a wider alignment (large array blocks start on a large page) count as the others do.
void* operator new(std::size_t Size, std::align_val_t Alignment)
{
    if (void* p = counted_heap::AlignedMalloc(Size ? Size : 1, static_cast<std::size_t>(Alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return operator new(Size, Alignment); }
void operator delete(void* P, std::align_val_t) noexcept { counted_heap::AlignedFree(P); }
void operator delete[](void* P, std::align_val_t) noexcept { counted_heap::AlignedFree(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { counted_heap::AlignedFree(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { counted_heap::AlignedFree(P); }
