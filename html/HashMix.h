// A 64-bit multiplicative hash taken a piece at a time, for the tables the model keys by texts and
// numbers of its own.
#pragma once

#include <cstdint>
#include <string_view>

struct THashMix {
    static constexpr uint64_t Prime = 0x100000001B3ULL;
    uint64_t H = 0xCBF29CE484222325ULL;

    THashMix& Add(uint64_t V) noexcept
    {
        H = (H ^ V) * Prime;
        return *this;
    }
    // The characters, then an end mark: "ab","" and "a","b" differ.
    THashMix& Add(std::string_view S) noexcept
    {
        for (const unsigned char c : S)
            H = (H ^ c) * Prime;
        return Add(0xFF);
    }
    // Every bit of H into the low bits (for a table indexed by H modulo its size).
    static uint64_t Spread(uint64_t H) noexcept
    {
        H = (H ^ (H >> 31)) * 0xBF58476D1CE4E5B9ULL;
        return H ^ (H >> 29);
    }
};
