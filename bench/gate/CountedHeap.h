// The heap as the memory measurements count it: every block allocated while counting is on adds its
// usable size, every block freed while it is on takes it off. A program linked with CountedHeap.cpp
// allocates through these (operator new and delete); libxml2 can be handed them too (xmlMemSetup). The
// heap's own statistics would not do: blocks parked in the allocator's per-thread caches count as in
// use, so a small parse that takes them back shows as almost nothing.
#pragma once

#include <cstddef>

namespace counted_heap {

void Count(bool On) noexcept;
// Bytes in blocks counted and not freed since.
std::size_t InUse() noexcept;
// The most bytes in use at once while counting since the last ResetPeak (which starts it at InUse).
std::size_t Peak() noexcept;
void ResetPeak() noexcept;

void* Malloc(std::size_t Size) noexcept;
void Free(void* P) noexcept;
void* Realloc(void* P, std::size_t Size) noexcept;
// Size bytes at a multiple of Alignment (a power of two), counted as Size bytes; given back with
// AlignedFree.
void* AlignedMalloc(std::size_t Size, std::size_t Alignment) noexcept;
void AlignedFree(void* P) noexcept;
char* Strdup(const char* S) noexcept;

} // namespace counted_heap
