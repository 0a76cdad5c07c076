// GIF decoding speed: a 2000x2000 picture, a 100-frame animation and two transparent animations,
// beside the reference decoder when the build provides it (KOVRA_BENCH_GIFLIB, linked with -lgif),
// with the ratio of the two for each file.
#include "html/GifImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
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
    // Packs each code least significant bit first into acc and moves out whole bytes. For example
    // the first clear code, 256 at width 9, gives a zero byte and leaves one bit. Every 255 bytes
    // go out as a block with its length in front.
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
    // Maps a pair of (code of the string so far, next pixel) to the code that stands for the
    // longer string; codes 0 to 255 are the single pixels themselves, so only codes from 258 up
    // are stored.
    std::map<std::pair<int, int>, int> table;
    put(clear);
    // Pixel 0 starts the first string, so the loop begins at 1. An empty picture leaves prefix at
    // -1, and then only the clear and end codes are written.
    int prefix = pixels.empty() ? -1 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto key = std::make_pair(prefix, static_cast<int>(pixels[i]));
        auto it = table.find(key);
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        put(prefix);
        // With 4096 codes in use the table is full. A clear code is written instead of a new
        // entry, and codes and width start over at 258 and 9.
        if (next == 4096) {
            put(clear);
            table.clear();
            next = 258;
            width = 9;
        } else {
            table[key] = next++;
            // The width grows once the next code no longer fits: assigning 511 makes next 512,
            // which fits 9 bits, but assigning 512 makes next 513 and width 10. The width stops at
            // 12.
            if (next > (1 << width) && width < 12)
                ++width;
        }
        prefix = pixels[i];
    }
    if (prefix >= 0)
        put(prefix);
    put(end);
    // The last few bits, fewer than 8, still make one byte.
    if (bits > 0)
        block += static_cast<char>(acc & 0xFF);
    if (!block.empty()) {
        out += static_cast<char>(block.size());
        out += block;
    }
    // A block of length zero ends the data.
    out += '\0';
    return out;
}

// A 16-bit value low byte first; 2000 is written as 208, 7.
void Word(std::string& s, int v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Frames of W x H with a smooth pattern and some noise, 256 colours. A transparent animation marks
// index 0 transparent and leaves most of each frame to the frames before it.
std::string MakeGif(int w, int h, int frames, bool transparent = false)
{
    std::string s = "GIF89a";
    Word(s, w);
    Word(s, h);
    s += "\xF7\x00\x00"s;
    // 256 colours of three bytes each; i * 7 wraps to its low byte when it is stored as a char.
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
                // Advances a linear congruential sequence for each pixel, so the noise and hence
                // the file are the same in every run.
                seed = seed * 1103515245 + 12345;
                // A diagonal gradient that moves by one index each frame, plus noise of 0 to 2;
                // the sum keeps its low 8 bits. For x 14, y 10, frame 1 the base is 2 + 2 + 1 = 5.
                pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x / 7 + y / 5 + f) + ((seed >> 16) % 3));
                // In 16x16 tiles, two of every three are set to index 0. The tile grid shifts 3
                // pixels per frame, so the pattern moves from frame to frame.
                if (transparent && ((x + f * 3) / 16 + y / 16) % 3 != 0)
                    pixels[static_cast<size_t>(y) * w + x] = 0;
            }
        s += transparent ? "\x21\xF9\x04\x05\x05\x00\x00\x00,"s : "\x21\xF9\x04\x04\x05\x00\x00\x00,"s;
        // Every frame starts at 0,0 and covers the whole picture.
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
    // Each file is built on first use and then kept, so building it is never timed.
    static const std::string data = MakeGif(2000, 2000, 1);
    return data;
}
const std::string& Animation()
{
    static const std::string data = MakeGif(200, 200, 100);
    return data;
}
const std::string& TransparentAnimation()
{
    static const std::string data = MakeGif(200, 200, 100, true);
    return data;
}
const std::string& TransparentBig()
{
    static const std::string data = MakeGif(1000, 1000, 10, true);
    return data;
}

void Ours(benchmark::State& state, const std::string& data)
{
    for (auto _ : state) {
        // A new image each iteration, so setting it up and freeing it count in the time.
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
    // Copies at most what is left of the data, so a read past the end gets fewer bytes, and 0 once
    // all is read.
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

// The order here is the benchmark argument 0 to 3 given by DenseRange, and it matches kNames.
const std::string* const kFiles[] = {&Big(), &Animation(), &TransparentAnimation(), &TransparentBig()};
const char* const kNames[] = {"2000x2000", "100 frames", "100 transparent frames", "10 transparent 1000x1000"};

void BM_Gif(benchmark::State& state) { Ours(state, *kFiles[state.range(0)]); }
BENCHMARK(BM_Gif)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#ifdef KOVRA_BENCH_GIFLIB
void BM_Reference(benchmark::State& state) { Reference(state, *kFiles[state.range(0)]); }
BENCHMARK(BM_Reference)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Both decoders on the same file in one run, alternating, the better of several rounds each: the
// ratio ours / reference is reported (the target is at most 1.2 for every file).
void BM_Ratio(benchmark::State& state)
{
    const std::string& data = *kFiles[state.range(0)];
    // CPU time of this thread: the machine's other load does not count.
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    // Start far above any real time, so the first round sets both minimums.
    double ours = 1e30, reference = 1e30;
    for (auto _ : state) {
        // Five rounds, each timing ours and then the reference. Only the fastest time of each
        // decoder is kept, so a round slowed by other work does not count.
        for (int round = 0; round < 5; ++round) {
            const double t0 = now();
            {
                TGIFImage image;
                benchmark::DoNotOptimize(image.LoadFromBytes(data));
            }
            const double t1 = now();
            {
                TReader reader{&data, 0};
                int error;
                GifFileType* file = DGifOpen(&reader, ReadFromMemory, &error);
                benchmark::DoNotOptimize(DGifSlurp(file));
                DGifCloseFile(file, &error);
            }
            const double t2 = now();
            ours = std::min(ours, t1 - t0);
            reference = std::min(reference, t2 - t1);
        }
    }
    state.counters["ours_ms"] = ours;
    state.counters["giflib_ms"] = reference;
    // The ratio of the two best times. A figure below 1 means ours was faster.
    state.counters["ratio"] = ours / reference;
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Ratio)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace
