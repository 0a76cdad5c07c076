// A tiny GIF writer for the tests: literal-only LZW codes, so any pixel layout can be produced exactly.
#pragma once

#include "html/Dither.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

struct Frame {
    int Left = 0, Top = 0, Width = 1, Height = 1;
    std::vector<uint8_t> Pixels; // display order, Width*Height indexes
    bool Interlaced = false;
    TPalette Local; // empty: no local table
    int Disposal = 0;
    int Delay = 0;        // hundredths of a second
    int Transparent = -1; // transparent index, -1: none
    bool Control = true;  // write a graphic control extension
};

inline void Word(std::string& s, int v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// Table size bits for Count entries (at least 1).
inline int TableBits(size_t count)
{
    int bits = 1;
    while ((size_t{1} << bits) < count)
        ++bits;
    return bits;
}

inline void Table(std::string& s, const TPalette& palette, int bits)
{
    for (int i = 0; i < (1 << bits); ++i) {
        const TPaletteEntry e =
            i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : TPaletteEntry{};
        s += static_cast<char>(e.R);
        s += static_cast<char>(e.G);
        s += static_cast<char>(e.B);
    }
}

// LZW data of Indexes: every pixel a literal, with a clear code before the code width would grow.
inline std::string Lzw(const std::vector<uint8_t>& indexes, int minCodeSize)
{
    const int clear = 1 << minCodeSize, width = minCodeSize + 1;
    std::vector<int> codes{clear};
    int sinceClear = 0;
    for (uint8_t v : indexes) {
        if (sinceClear == clear - 2) {
            codes.push_back(clear);
            sinceClear = 0;
        }
        codes.push_back(v);
        ++sinceClear;
    }
    codes.push_back(clear + 1);
    std::string bytes;
    uint32_t acc = 0;
    int n = 0;
    for (int c : codes) {
        acc |= static_cast<uint32_t>(c) << n;
        n += width;
        while (n >= 8) {
            bytes += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    }
    if (n > 0)
        bytes += static_cast<char>(acc & 0xFF);
    std::string out(1, static_cast<char>(minCodeSize));
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const size_t len = std::min<size_t>(255, bytes.size() - i);
        out += static_cast<char>(len);
        out += bytes.substr(i, len);
    }
    out += '\0';
    return out;
}

// Rows of a frame in the order they are stored in the file.
inline std::vector<uint8_t> StoredOrder(const Frame& f)
{
    if (!f.Interlaced)
        return f.Pixels;
    std::vector<uint8_t> out;
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < f.Height; y += step[p])
            out.insert(out.end(), f.Pixels.begin() + y * f.Width, f.Pixels.begin() + (y + 1) * f.Width);
    return out;
}

inline std::string FrameBytes(const Frame& f)
{
    std::string s;
    if (f.Control) {
        s += "\x21\xF9\x04";
        s += static_cast<char>((f.Disposal << 2) | (f.Transparent >= 0 ? 1 : 0));
        Word(s, f.Delay);
        s += static_cast<char>(f.Transparent >= 0 ? f.Transparent : 0);
        s += '\0';
    }
    s += ',';
    Word(s, f.Left);
    Word(s, f.Top);
    Word(s, f.Width);
    Word(s, f.Height);
    const int localBits = f.Local.empty() ? 0 : TableBits(f.Local.size());
    s += static_cast<char>((f.Local.empty() ? 0 : 0x80 | (localBits - 1)) | (f.Interlaced ? 0x40 : 0));
    if (localBits)
        Table(s, f.Local, localBits);
    s += Lzw(StoredOrder(f), 8); // 8-bit literals suit every index
    return s;
}

// A whole file. Loop < 0 writes no looping extension.
inline std::string Gif(int width, int height, const TPalette& global, const std::vector<Frame>& frames, int loop = -1)
{
    std::string s = "GIF89a";
    Word(s, width);
    Word(s, height);
    const int bits = global.empty() ? 0 : TableBits(global.size());
    s += static_cast<char>(global.empty() ? 0 : 0x80 | (bits - 1));
    s += '\0';
    s += '\0';
    if (bits)
        Table(s, global, bits);
    if (loop >= 0) {
        s += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
        Word(s, loop);
        s += '\0';
    }
    for (const Frame& f : frames)
        s += FrameBytes(f);
    s += ';';
    return s;
}

// A looping 2 x 2 picture of Frames frames a tenth of a second each, every frame one colour of four.
inline std::string LoopingGif(int Frames)
{
    const TPalette colors = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<Frame> frames;
    for (int i = 0; i < Frames; ++i) {
        Frame f;
        f.Width = 2;
        f.Height = 2;
        f.Pixels.assign(4, static_cast<uint8_t>(1 + i % 3));
        f.Delay = 10;
        frames.push_back(f);
    }
    return Gif(2, 2, colors, frames, 0);
}

} // namespace giftest
