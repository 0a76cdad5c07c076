// The characters of a text section in one word: up to six characters are kept in the word itself (the
// text of most table cells), a longer text in a block of its own: its length in front of the characters
// (one byte while the room stays below 256), the room not kept but known from the length, as the block
// grows by doubling or is fitted to the text, which the word's low bits tell. A NUL always follows the
// last character. Read like a std::string.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

class TSectionText {
public:
    static constexpr std::size_t npos = std::string::npos;
    // The most characters the word holds.
    static constexpr std::size_t InWord = sizeof(uintptr_t) - 2;

    TSectionText() noexcept = default;
    TSectionText(const TSectionText& Other) { assign(Other.view()); }
    TSectionText& operator=(const TSectionText& Other)
    {
        if (this != &Other)
            assign(Other.view());
        return *this;
    }
    ~TSectionText() { ::operator delete(Heap()); }

    std::size_t size() const noexcept
    {
        if (InWordNow())
            return FWord[0] >> 1;
        if (Bits() & LongBit) {
            uint32_t n;
            std::memcpy(&n, Heap(), sizeof n);
            return n;
        }
        return static_cast<unsigned char>(*Heap());
    }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    std::size_t capacity() const noexcept
    {
        if (InWordNow())
            return InWord;
        return (Bits() & FittedBit) ? size() : GrowingRoom(size());
    }
    const char* data() const noexcept { return InWordNow() ? WordChars() : HeapChars(); }
    char* data() noexcept { return InWordNow() ? WordChars() : HeapChars(); }
    const char* c_str() const noexcept { return data(); }
    char operator[](std::size_t I) const noexcept { return data()[I]; }
    char& operator[](std::size_t I) noexcept { return data()[I]; }
    char back() const noexcept { return data()[size() - 1]; }
    char& back() noexcept { return data()[size() - 1]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char* begin() noexcept { return data(); }
    char* end() noexcept { return data() + size(); }

    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string substr(std::size_t Pos, std::size_t Count = npos) const
    {
        return std::string(view().substr(Pos, Count));
    }
    std::size_t find(char C, std::size_t Pos = 0) const noexcept { return view().find(C, Pos); }
    std::size_t find(std::string_view S, std::size_t Pos = 0) const noexcept { return view().find(S, Pos); }
    std::size_t rfind(std::string_view S, std::size_t Pos = npos) const noexcept { return view().rfind(S, Pos); }

    void assign(std::string_view S)
    {
        if (S.size() <= InWord) {
            char keep[InWord];
            std::memcpy(keep, S.data(), S.size()); // S may lie in the block that goes
            ::operator delete(Heap());
            SetWord(keep, S.size());
        } else {
            char* h = NewHeap(S.size(), S);
            ::operator delete(Heap());
            SetHeap(h, S.size(), true);
        }
    }
    void append(std::string_view S)
    {
        const std::size_t n = size();
        if (S.size() > capacity() - n) {
            if (S.data() >= data() && S.data() <= data() + n) {
                const std::string copy(S); // S lies in the room that goes
                Grow(n + copy.size());
                Put(n, copy);
                return;
            }
            Grow(n + S.size());
        }
        Put(n, S);
    }
    void append(std::string_view S, std::size_t Pos, std::size_t Count = npos) { append(S.substr(Pos, Count)); }
    void push_back(char C) { append(std::string_view(&C, 1)); }
    TSectionText& operator+=(char C)
    {
        push_back(C);
        return *this;
    }
    TSectionText& operator+=(std::string_view S)
    {
        append(S);
        return *this;
    }
    // Fits the room to the characters (into the word when they fit there).
    void shrink_to_fit()
    {
        if (!InWordNow() && !(Bits() & FittedBit))
            assign(std::string(view()));
    }

    friend bool operator==(const TSectionText& A, std::string_view B) noexcept { return A.view() == B; }
    friend bool operator==(const TSectionText& A, const std::string& B) noexcept { return A.view() == B; }
    friend bool operator==(const TSectionText& A, const char* B) noexcept { return A.view() == B; }
    friend std::ostream& operator<<(std::ostream& Out, const TSectionText& T) { return Out << T.view(); }

private:
    static constexpr uintptr_t FittedBit = 2, LongBit = 4, BitsMask = 7;
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ > BitsMask, "the low bits tell the word from a block");

    // The room of a block that grows, for Size characters.
    static std::size_t GrowingRoom(std::size_t Size) noexcept { return std::bit_ceil(std::max<std::size_t>(Size, 16)); }
    bool InWordNow() const noexcept { return FWord[0] & 1; }
    uintptr_t Bits() const noexcept
    {
        uintptr_t w;
        std::memcpy(&w, FWord, sizeof w);
        return w;
    }
    // The block (nil: the text is in the word).
    char* Heap() const noexcept { return InWordNow() ? nullptr : reinterpret_cast<char*>(Bits() & ~BitsMask); }
    char* HeapChars() const noexcept { return Heap() + ((Bits() & LongBit) ? sizeof(uint32_t) : 1); }
    const char* WordChars() const noexcept { return reinterpret_cast<const char*>(FWord + 1); }
    char* WordChars() noexcept { return reinterpret_cast<char*>(FWord + 1); }
    void SetWord(const char* S, std::size_t N) noexcept
    {
        std::memset(FWord, 0, sizeof FWord);
        FWord[0] = static_cast<unsigned char>(N << 1 | 1);
        std::memcpy(FWord + 1, S, N);
    }
    static bool LongHead(std::size_t Room) noexcept { return Room > UINT8_MAX; }
    void SetHeap(char* H, std::size_t Room, bool Fitted) noexcept
    {
        const uintptr_t w = reinterpret_cast<uintptr_t>(H) | (Fitted ? FittedBit : 0) | (LongHead(Room) ? LongBit : 0);
        std::memcpy(FWord, &w, sizeof w);
    }
    void SetSize(std::size_t N) noexcept
    {
        if (InWordNow()) {
            FWord[0] = static_cast<unsigned char>(N << 1 | 1);
        } else if (Bits() & LongBit) {
            const auto n = static_cast<uint32_t>(N);
            std::memcpy(Heap(), &n, sizeof n);
        } else {
            *Heap() = static_cast<char>(N);
        }
        data()[N] = 0;
    }
    // A block of room Room holding S.
    static char* NewHeap(std::size_t Room, std::string_view S)
    {
        if (Room >= UINT32_MAX)
            throw std::bad_alloc();
        const std::size_t head = LongHead(Room) ? sizeof(uint32_t) : 1;
        auto* h = static_cast<char*>(::operator new(head + Room + 1));
        if (head == 1) {
            *h = static_cast<char>(S.size());
        } else {
            const auto n = static_cast<uint32_t>(S.size());
            std::memcpy(h, &n, sizeof n);
        }
        std::memcpy(h + head, S.data(), S.size());
        h[head + S.size()] = 0;
        return h;
    }
    // Room for at least Need characters, the room doubling.
    void Grow(std::size_t Need)
    {
        const std::size_t room = GrowingRoom(Need);
        char* h = NewHeap(room, view());
        ::operator delete(Heap());
        SetHeap(h, room, false);
    }
    // S after the first N characters, which end the text.
    void Put(std::size_t N, std::string_view S) noexcept
    {
        std::memmove(data() + N, S.data(), S.size());
        SetSize(N + S.size());
    }

    // The word: byte 0 odd holds the count of characters kept in the word (shifted up by one), the
    // characters and a NUL follow; else the word is the block's address with FittedBit and LongBit.
    alignas(uintptr_t) unsigned char FWord[sizeof(uintptr_t)] = {1};
};
