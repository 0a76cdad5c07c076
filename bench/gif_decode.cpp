// GIF decoding speed: a 2000x2000 picture and a 100-frame animation, beside the reference decoder
// when the build provides it (KOVRA_BENCH_GIFLIB, linked with -lgif).
#include "html/GifImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef KOVRA_BENCH_GIFLIB
#include <gif_lib.h>
#endif

using namespace std::string_literals;

namespace {

// A plain LZW encoder (8-bit codes, a clear code when the table is full), for realistic test data.
std::string Compress(const std::vector<uint8_t>& pixels)
{
    const int clear = 256, end = 257;
    std::string out(1, '\x08');
    std::string block;
    uint32_t acc = 0;
    int bits = 0, width = 9, next = 258;
    auto put = [&](int code) {
        acc |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            block += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
            if (block.size() == 255) {
                out += static_cast<char>(255);
                out += block;
                block.clear();
            }
        }
    };
    std::map<std::pair<int, int>, int> table;
    put(clear);
    int prefix = pixels.empty() ? -1 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto key = std::make_pair(prefix, static_cast<int>(pixels[i]));
        auto it = table.find(key);
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        if (next == 4096) {
            put(clear);
            table.clear();
            next = 258;
            width = 9;
        } else {
            table[key] = next++;
            if (next > (1 << width) && width < 12)
                ++width;
        }
        prefix = pixels[i];
    }
    if (prefix >= 0)
        put(prefix);
    put(end);
    if (bits > 0)
        block += static_cast<char>(acc & 0xFF);
    if (!block.empty()) {
        out += static_cast<char>(block.size());
        out += block;
    }
    out += '\0';
    return out;
}

void Word(std::string& s, int v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Frames of W x H with a smooth pattern and some noise, 256 colours.
std::string MakeGif(int w, int h, int frames)
{
    std::string s = "GIF89a";
    Word(s, w);
    Word(s, h);
    s += "\xF7\x00\x00"s;
    for (int i = 0; i < 256; ++i) {
        s += static_cast<char>(i);
        s += static_cast<char>(255 - i);
        s += static_cast<char>(i * 7);
    }
    s += "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"s;
    uint32_t seed = 12345;
    for (int f = 0; f < frames; ++f) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245 + 12345;
                pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x / 7 + y / 5 + f) + ((seed >> 16) % 3));
            }
        s += "\x21\xF9\x04\x04\x05\x00\x00\x00,"s;
        Word(s, 0);
        Word(s, 0);
        Word(s, w);
        Word(s, h);
        s += '\0';
        s += Compress(pixels);
    }
    s += ';';
    return s;
}

const std::string& Big()
{
    static const std::string data = MakeGif(2000, 2000, 1);
    return data;
}
const std::string& Animation()
{
    static const std::string data = MakeGif(200, 200, 100);
    return data;
}

void Ours(benchmark::State& state, const std::string& data)
{
    for (auto _ : state) {
        TGIFImage image;
        benchmark::DoNotOptimize(image.LoadFromBytes(data));
    }
}

#ifdef KOVRA_BENCH_GIFLIB
struct TReader {
    const std::string* Data;
    size_t Pos;
};
int ReadFromMemory(GifFileType* file, GifByteType* buffer, int count)
{
    auto* reader = static_cast<TReader*>(file->UserData);
    const size_t n = std::min<size_t>(static_cast<size_t>(count), reader->Data->size() - reader->Pos);
    std::memcpy(buffer, reader->Data->data() + reader->Pos, n);
    reader->Pos += n;
    return static_cast<int>(n);
}
void Reference(benchmark::State& state, const std::string& data)
{
    for (auto _ : state) {
        TReader reader{&data, 0};
        int error;
        GifFileType* file = DGifOpen(&reader, ReadFromMemory, &error);
        benchmark::DoNotOptimize(DGifSlurp(file));
        DGifCloseFile(file, &error);
    }
}
#endif

void BM_Gif2000x2000(benchmark::State& state) { Ours(state, Big()); }
void BM_Gif100Frames(benchmark::State& state) { Ours(state, Animation()); }
BENCHMARK(BM_Gif2000x2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif100Frames)->Unit(benchmark::kMillisecond);
#ifdef KOVRA_BENCH_GIFLIB
void BM_Reference2000x2000(benchmark::State& state) { Reference(state, Big()); }
void BM_Reference100Frames(benchmark::State& state) { Reference(state, Animation()); }
BENCHMARK(BM_Reference2000x2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference100Frames)->Unit(benchmark::kMillisecond);
#endif

} // namespace
