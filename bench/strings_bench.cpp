// The string library's searches on large texts, beside the standard library doing the same work in the
// same run: PosText on a 64 MB haystack against std::search with the same case folding and against
// memmem (exact bytes, the floor); LastPosText and BackPosText on a miss, which must stay linear; and
// the word-list set operations on 10,000-word lists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "platform/core/Cp1251.h"
#include "strings/tavStrings.h"

namespace {

constexpr std::size_t kHaystackBytes = 64u << 20;
const std::string kNeedle = "Needle-In-The-Text";

// Lower-case letters and blanks, with the needle (in other letter case) only at the very end.
const std::string& Haystack()
{
    static const std::string text = [] {
        std::mt19937 rng(64);
        std::string t(kHaystackBytes, ' ');
        for (char& c : t)
            c = static_cast<char>(rng() % 8 == 0 ? ' ' : 'a' + rng() % 26);
        std::string tail = kNeedle;
        std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return cp1251::Upper(c); });
        t.replace(t.size() - tail.size(), tail.size(), tail);
        return t;
    }();
    return text;
}

void SetBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_PosText64MB(benchmark::State& state)
{
    const std::string& s = Haystack();
    for (auto _ : state)
        benchmark::DoNotOptimize(PosText(kNeedle, s, 1));
    SetBytes(state, s.size());
}

void BM_StdSearchFolded64MB(benchmark::State& state)
{
    const std::string& s = Haystack();
    const auto same = [](char a, char b) { return cp1251::Upper(a) == cp1251::Upper(b); };
    for (auto _ : state)
        benchmark::DoNotOptimize(std::search(s.begin(), s.end(), kNeedle.begin(), kNeedle.end(), same));
    SetBytes(state, s.size());
}

void BM_MemmemExact64MB(benchmark::State& state)
{
    const std::string& s = Haystack();
    std::string upper = kNeedle;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return cp1251::Upper(c); });
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(s.data(), s.size(), upper.data(), upper.size()));
    SetBytes(state, s.size());
}

// A miss on a text of state.range(0) MB: linear growth expected.
void BM_LastPosTextMiss(benchmark::State& state)
{
    const std::string s(static_cast<std::size_t>(state.range(0)) << 20, 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(LastPosText("y", s));
        benchmark::DoNotOptimize(BackPosText(static_cast<int>(s.size()), "yx", s));
    }
    SetBytes(state, s.size());
}

std::string WordList(int count, int offset)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "Word" + std::to_string(i + offset) + " ";
    return s;
}

// Union, intersection and difference of two lists of state.range(0) words that half overlap.
void BM_ListSetOperations(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string a = WordList(n, 0), b = WordList(n, n / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ListUnion(a, b));
        benchmark::DoNotOptimize(ListIntersect(a, b));
        benchmark::DoNotOptimize(ListDifference(a, b));
    }
}

} // namespace

BENCHMARK(BM_PosText64MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StdSearchFolded64MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MemmemExact64MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LastPosTextMiss)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_ListSetOperations)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000);
