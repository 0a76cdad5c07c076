// A growable array of plain values held behind one pointer: its count and capacity live in the heap
// block before the values, so an empty array is a single null pointer. Every text section of a
// document holds its lines in one, empty until laid out; a vector would take three pointers. A
// plain value that only matters while the array has a block (TExtra) may live in that head too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

struct TNoHeadValue {};

template <class T, class TExtra = TNoHeadValue>
class TPackedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "values are moved with their bytes");
    static_assert(std::is_trivially_copyable_v<TExtra>, "the head value is moved with its bytes");

public:
    TPackedArray() noexcept = default;
    TPackedArray(const TPackedArray& Other) { CopyFrom(Other); }
    TPackedArray(TPackedArray&& Other) noexcept : FHead(Other.FHead) { Other.FHead = nullptr; }
    TPackedArray& operator=(const TPackedArray& Other)
    {
        if (this != &Other)
            CopyFrom(Other);
        return *this;
    }
    TPackedArray& operator=(TPackedArray&& Other) noexcept
    {
        if (this != &Other) {
            ::operator delete(FHead);
            FHead = Other.FHead;
            Other.FHead = nullptr;
        }
        return *this;
    }
    ~TPackedArray() { ::operator delete(FHead); }

    std::size_t size() const noexcept { return FHead ? FHead->Size : 0; }
    std::size_t capacity() const noexcept { return FHead ? FHead->Capacity : 0; }
    bool empty() const noexcept { return size() == 0; }

    T* data() noexcept { return FHead ? Values() : nullptr; }
    const T* data() const noexcept { return FHead ? Values() : nullptr; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size(); }
    T& operator[](std::size_t I) noexcept { return Values()[I]; }
    const T& operator[](std::size_t I) const noexcept { return Values()[I]; }
    T& front() noexcept { return Values()[0]; }
    const T& front() const noexcept { return Values()[0]; }
    T& back() noexcept { return Values()[FHead->Size - 1]; }
    const T& back() const noexcept { return Values()[FHead->Size - 1]; }
    // The head value (nil while the array has no block).
    TExtra* Extra() noexcept { return FHead ? &FHead->Extra : nullptr; }
    const TExtra* Extra() const noexcept { return FHead ? &FHead->Extra : nullptr; }

    void push_back(const T& Value)
    {
        const T copy = Value; // Value may lie in the block that grows
        if (size() == capacity())
            Resize(capacity() == 0 ? 1 : capacity() * 2);
        Values()[FHead->Size++] = copy;
    }
    void pop_back() noexcept { --FHead->Size; }
    // Empties the array; the block stays for what comes next.
    void clear() noexcept
    {
        if (FHead)
            FHead->Size = 0;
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
            ::operator delete(FHead);
            FHead = nullptr;
        } else if (size() < capacity()) {
            Resize(size());
        }
    }

private:
    struct THead {
        uint32_t Size;
        uint32_t Capacity;
        [[no_unique_address]] TExtra Extra;
    };
    static_assert(sizeof(THead) % alignof(T) == 0 && alignof(THead) <= 8, "values follow the head");
    T* Values() const noexcept { return reinterpret_cast<T*>(reinterpret_cast<char*>(FHead) + sizeof(THead)); }
    void Resize(std::size_t Capacity)
    {
        if (Capacity > UINT32_MAX)
            throw std::bad_alloc();
        const uint32_t count = FHead ? FHead->Size : 0;
        auto* h = static_cast<THead*>(::operator new(sizeof(THead) + Capacity * sizeof(T)));
        h->Size = count;
        h->Capacity = static_cast<uint32_t>(Capacity);
        h->Extra = FHead ? FHead->Extra : TExtra{};
        if (count)
            std::memcpy(static_cast<void*>(reinterpret_cast<char*>(h) + sizeof(THead)), Values(), count * sizeof(T));
        ::operator delete(FHead);
        FHead = h;
    }
    void CopyFrom(const TPackedArray& Other)
    {
        const std::size_t n = Other.size();
        clear();
        if (n > 0) {
            reserve(n);
            std::memcpy(static_cast<void*>(Values()), Other.data(), n * sizeof(T));
            FHead->Size = static_cast<uint32_t>(n);
        }
        if (FHead)
            FHead->Extra = Other.FHead ? Other.FHead->Extra : TExtra{};
    }

    THead* FHead = nullptr;
};
