// Reading a fuzz input: small numbers taken byte by byte, and texts cut at the input's 0 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TFuzzBytes {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;

    // The next byte, cycling through the input; 0 when it is empty.
    int Next() { return Size == 0 ? 0 : Data[At++ % Size]; }
    // The next byte, 0 after the end.
    std::uint8_t Take() { return At < Size ? Data[At++] : 0; }
};

// The input cut at its first MaxParts - 1 zero bytes (the zeros dropped): at least one part, at most MaxParts;
// the last part holds all that is left, zeros and all.
inline std::vector<std::string> SplitAtZeros(const std::uint8_t* Data, std::size_t Size, std::size_t MaxParts)
{
    std::vector<std::string> parts(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < Size && parts.size() < MaxParts; ++i)
        if (Data[i] == 0) {
            parts.back().assign(reinterpret_cast<const char*>(Data + start), i - start);
            parts.emplace_back();
            start = i + 1;
        }
    parts.back().assign(reinterpret_cast<const char*>(Data + start), Size - start);
    return parts;
}

// The input form of the replace targets: a byte of flags, then (text, pattern, replacement) cut at the
// first two 0 bytes; a missing part is empty.
struct FlagsAndThreeTexts {
    std::uint8_t flags = 0;
    std::string text, pattern, replacement;
};

// False for an empty input, which has no flags.
inline bool SplitFuzzInput(const std::uint8_t* data, std::size_t size, FlagsAndThreeTexts& out)
{
    if (size == 0)
        return false;
    out.flags = data[0];
    std::vector<std::string> parts = SplitAtZeros(data + 1, size - 1, 3);
    parts.resize(3);
    out.text = std::move(parts[0]);
    out.pattern = std::move(parts[1]);
    out.replacement = std::move(parts[2]);
    return true;
}
