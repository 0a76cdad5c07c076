// A growable array of plain values held behind one pointer: its count and capacity live in the heap
// block before the values, so an empty array is a single null pointer. Every text section of a
// document holds its lines in one, empty until laid out; a vector would take three pointers. A
// plain value that only matters while the array has a block (TExtra) may live in that head too.
//
// An array without a block may instead put its first value into a slot that someone else holds (UseSlot):
// the many arrays that hold a single value then share their owner's memory, one slot each, rather
// than a block each. Growing past the slot moves the values into a block of the array's own; the
// slot is never freed by the array, and the owner of the slot keeps it while the array is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/core/PageBlocks.h"

// Heap blocks for arrays that may grow long (a long table's lines and places). A block of a large page
// or more starts on a large-page boundary and asks for large pages: filling it then costs one page
// fault a large page where the system has them, not one a small page, and the first layout of a long
// table fills megabytes. DeleteArrayBlock is given the size NewArrayBlock was.
inline void* NewArrayBlock(std::size_t Bytes)
{
    constexpr std::size_t large = core::TPageBlock::kLargePage;
    if (Bytes < large)
        return ::operator new(Bytes);
    void* const p = ::operator new (Bytes, std::align_val_t{large});
    core::TPageBlock::AskForLargePages(static_cast<char*>(p), Bytes);
    return p;
}
inline void DeleteArrayBlock(void* P, std::size_t Bytes) noexcept
{
    if (Bytes < core::TPageBlock::kLargePage)
        ::operator delete(P);
    else
        ::operator delete (P, std::align_val_t{core::TPageBlock::kLargePage});
}

struct TNoHeadValue {};

template <class T, class TExtra = TNoHeadValue>
class TPackedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "values are moved with their bytes");
    static_assert(std::is_trivially_copyable_v<TExtra>, "the head value is moved with its bytes");

    struct THead {
        uint32_t Size;
        uint32_t Capacity;
        [[no_unique_address]] TExtra Extra;
    };
    static_assert(sizeof(THead) % alignof(T) == 0 && alignof(THead) <= 8, "values follow the head");
    static_assert(alignof(THead) > 1, "a head address leaves its lowest bit free");

public:
    // Room for the head and one value, held outside any array (see UseSlot).
    struct TSlot {
        alignas(THead) alignas(T) unsigned char Bytes[sizeof(THead) + sizeof(T)];
    };

    TPackedArray() noexcept = default;
    TPackedArray(const TPackedArray& Other) { CopyFrom(Other); }
    TPackedArray(TPackedArray&& Other) noexcept : FBits(Other.FBits) { Other.FBits = 0; }
    TPackedArray& operator=(const TPackedArray& Other)
    {
        if (this != &Other)
            CopyFrom(Other);
        return *this;
    }
    TPackedArray& operator=(TPackedArray&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            FBits = Other.FBits;
            Other.FBits = 0;
        }
        return *this;
    }
    ~TPackedArray() { Release(); }

    std::size_t size() const noexcept { return FBits ? Head()->Size : 0; }
    std::size_t capacity() const noexcept { return FBits ? Head()->Capacity : 0; }
    bool empty() const noexcept { return size() == 0; }

    T* data() noexcept { return FBits ? Values() : nullptr; }
    const T* data() const noexcept { return FBits ? Values() : nullptr; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size(); }
    T& operator[](std::size_t I) noexcept { return Values()[I]; }
    const T& operator[](std::size_t I) const noexcept { return Values()[I]; }
    T& front() noexcept { return Values()[0]; }
    const T& front() const noexcept { return Values()[0]; }
    T& back() noexcept { return Values()[Head()->Size - 1]; }
    const T& back() const noexcept { return Values()[Head()->Size - 1]; }
    // The head value (nil while the array has no block).
    TExtra* Extra() noexcept { return FBits ? &Head()->Extra : nullptr; }
    const TExtra* Extra() const noexcept { return FBits ? &Head()->Extra : nullptr; }

    void push_back(const T& Value)
    {
        const T copy = Value; // Value may lie in the block that grows
        if (size() == capacity())
            Resize(capacity() == 0 ? 1 : capacity() * 2);
        Values()[Head()->Size++] = copy;
    }
    void pop_back() noexcept { --Head()->Size; }
    // Empties the array; the block stays for what comes next.
    void clear() noexcept
    {
        if (FBits)
            Head()->Size = 0;
    }
    void reserve(std::size_t Count)
    {
        if (Count > capacity())
            Resize(Count);
    }
    // Fits the block to the values (none: no block).
    void shrink_to_fit()
    {
        if (size() == 0) {
            Release();
            FBits = 0;
        } else if (size() < capacity()) {
            Resize(size());
        }
    }

    // Makes Slot, which the caller holds, the array's room for one value and puts First there: only an
    // array without a block takes one (false otherwise). The head value starts as its default.
    bool UseSlot(TSlot& Slot, const T& First) noexcept
    {
        if (FBits)
            return false;
        auto* h = new (static_cast<void*>(Slot.Bytes)) THead{1, 1, TExtra{}};
        FBits = reinterpret_cast<uintptr_t>(h) | SlotBit;
        Values()[0] = First;
        return true;
    }
    // Whether the values lie in a slot taken by UseSlot.
    bool InSlot() const noexcept { return (FBits & SlotBit) != 0; }

private:
    static constexpr uintptr_t SlotBit = 1; // heads lie at even addresses
    THead* Head() const noexcept { return reinterpret_cast<THead*>(FBits & ~SlotBit); }
    T* Values() const noexcept { return reinterpret_cast<T*>(reinterpret_cast<char*>(Head()) + sizeof(THead)); }
    static std::size_t BlockBytes(std::size_t Capacity) noexcept { return sizeof(THead) + Capacity * sizeof(T); }
    // Frees the block, but never a slot (FBits is left as it is).
    void Release() noexcept
    {
        if (FBits && !InSlot())
            DeleteArrayBlock(Head(), BlockBytes(Head()->Capacity));
    }
    void Resize(std::size_t Capacity)
    {
        if (Capacity > UINT32_MAX)
            throw std::bad_alloc();
        THead* const old = Head();
        const uint32_t count = old ? old->Size : 0;
        auto* h = static_cast<THead*>(NewArrayBlock(BlockBytes(Capacity)));
        h->Size = count;
        h->Capacity = static_cast<uint32_t>(Capacity);
        h->Extra = old ? old->Extra : TExtra{};
        if (old && count)
            std::memcpy(static_cast<void*>(reinterpret_cast<char*>(h) + sizeof(THead)),
                        reinterpret_cast<char*>(old) + sizeof(THead), count * sizeof(T));
        Release();
        FBits = reinterpret_cast<uintptr_t>(h);
    }
    void CopyFrom(const TPackedArray& Other)
    {
        const std::size_t n = Other.size();
        clear();
        if (n > 0) {
            reserve(n);
            std::memcpy(static_cast<void*>(Values()), Other.data(), n * sizeof(T));
            Head()->Size = static_cast<uint32_t>(n);
        }
        if (FBits)
            Head()->Extra = Other.FBits ? Other.Head()->Extra : TExtra{};
    }

    uintptr_t FBits = 0; // the head's address, with SlotBit for a slot
};
