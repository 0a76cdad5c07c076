// A growable array of plain values held behind one pointer: its count and capacity live in the heap
// block before the values, so an empty array is a single null pointer. Every text section of a
// document holds its lines in one, empty until laid out; a vector would take three pointers. A
// plain value that only matters while the array has a block (TExtra) may live in that head too.
//
// An array without a block may instead put its first value into a slot that someone else holds (UseSlot):
// the many arrays that hold a single value then share their owner's memory, one slot each, rather
// than a block each. A slot holds the head value and the one value, no count or capacity: the array's
// pointer tells whether the value is there. Growing past the slot moves the values into a block of the
// array's own; the slot is never freed by the array, and the owner of the slot keeps it while the array
// is read.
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

    // Where a slot's value lies: after the head value, if any.
    static constexpr std::size_t SlotValueAt =
        std::is_empty_v<TExtra> ? 0 : (sizeof(TExtra) + alignof(T) - 1) / alignof(T) * alignof(T);

public:
    // Room for the head value and one value, held outside any array (see UseSlot).
    struct TSlot {
        alignas(4) alignas(TExtra) alignas(T) unsigned char Bytes[SlotValueAt + sizeof(T)];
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

    std::size_t size() const noexcept
    {
        if (InSlot())
            return (FBits & SlotFullBit) ? 1 : 0;
        return FBits ? Head()->Size : 0;
    }
    std::size_t capacity() const noexcept
    {
        if (InSlot())
            return 1;
        return FBits ? Head()->Capacity : 0;
    }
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
    T& back() noexcept { return Values()[size() - 1]; }
    const T& back() const noexcept { return Values()[size() - 1]; }
    // The head value (nil while the array has no block or slot).
    TExtra* Extra() noexcept { return HeadValue(); }
    const TExtra* Extra() const noexcept { return HeadValue(); }
    // The head value, made with a block of no room when the array has neither block nor slot.
    TExtra& MakeExtra()
    {
        if (!FBits)
            Resize(0);
        return *HeadValue();
    }

    void push_back(const T& Value)
    {
        const T copy = Value; // Value may lie in the block that grows
        const std::size_t n = size();
        if (n == capacity())
            Resize(n == 0 ? 1 : n * 2);
        Values()[n] = copy;
        SetSize(n + 1);
    }
    void pop_back() noexcept { SetSize(size() - 1); }
    // Empties the array; the block or slot stays for what comes next.
    void clear() noexcept
    {
        if (FBits)
            SetSize(0);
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
    // array without room for values takes one (false otherwise). The head value moves there from a
    // block of no room (which goes), else starts as its default.
    bool UseSlot(TSlot& Slot, const T& First) noexcept
    {
        static_assert(alignof(TSlot) > (SlotBit | SlotFullBit), "a slot address leaves two low bits free");
        if (capacity() != 0)
            return false;
        if constexpr (!std::is_empty_v<TExtra>)
            new (static_cast<void*>(Slot.Bytes)) TExtra{FBits ? *HeadValue() : TExtra{}};
        Release();
        FBits = reinterpret_cast<uintptr_t>(Slot.Bytes) | SlotBit | SlotFullBit;
        Values()[0] = First;
        return true;
    }
    // Whether the values lie in a slot taken by UseSlot.
    bool InSlot() const noexcept { return (FBits & SlotBit) != 0; }

private:
    // In FBits, beside a slot's address: the slot holds its value.
    static constexpr uintptr_t SlotBit = 1, SlotFullBit = 2;
    unsigned char* SlotBytes() const noexcept
    {
        return reinterpret_cast<unsigned char*>(FBits & ~(SlotBit | SlotFullBit));
    }
    THead* Head() const noexcept { return reinterpret_cast<THead*>(FBits); } // not in a slot
    T* Values() const noexcept
    {
        if (InSlot())
            return reinterpret_cast<T*>(SlotBytes() + SlotValueAt);
        return reinterpret_cast<T*>(reinterpret_cast<char*>(Head()) + sizeof(THead));
    }
    TExtra* HeadValue() const noexcept
    {
        if (InSlot())
            return reinterpret_cast<TExtra*>(SlotBytes());
        return FBits ? &Head()->Extra : nullptr;
    }
    // The count of a block or slot.
    void SetSize(std::size_t N) noexcept
    {
        if (InSlot())
            FBits = N ? FBits | SlotFullBit : FBits & ~SlotFullBit;
        else
            Head()->Size = static_cast<uint32_t>(N);
    }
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
        const auto count = static_cast<uint32_t>(size());
        auto* h = static_cast<THead*>(NewArrayBlock(BlockBytes(Capacity)));
        h->Size = count;
        h->Capacity = static_cast<uint32_t>(Capacity);
        h->Extra = TExtra{};
        if (FBits) {
            h->Extra = *HeadValue();
            std::memcpy(static_cast<void*>(reinterpret_cast<char*>(h) + sizeof(THead)),
                        static_cast<const void*>(Values()), count * sizeof(T));
        }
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
            SetSize(n);
        }
        if (FBits)
            *HeadValue() = Other.FBits ? *Other.HeadValue() : TExtra{};
    }

    uintptr_t FBits = 0; // the block's address, or a slot's with SlotBit (and SlotFullBit)
};
