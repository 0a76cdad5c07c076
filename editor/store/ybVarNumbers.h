// Numbers of seven bits a byte, the lowest first, each byte but the last with its top bit set: a number
// below 128 takes one byte. The line store's lists of edited lines and a replace-all's places keep them.
#pragma once

#include <cstdint>

// Writes V from Out on (at most ten bytes) and returns the byte after it.
inline unsigned char* PutVarNumber(unsigned char* Out, std::uint64_t V) noexcept
{
    for (; V >= 0x80; V >>= 7)
        *Out++ = static_cast<unsigned char>(V | 0x80);
    *Out++ = static_cast<unsigned char>(V);
    return Out;
}

// Reads the number at At, which PutVarNumber wrote whole, and moves At past it.
inline std::uint64_t GetVarNumber(const unsigned char*& At) noexcept
{
    if (*At < 0x80) // most numbers take one byte
        return *At++;
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned b = *At++;
        n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (b < 0x80)
            return n;
    }
}
