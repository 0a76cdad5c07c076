// Extended regular expressions over 1 MB and 10 MB of text, side by side with PCRE2 (interpreted, and
// compiled by its JIT) and std::regex (ECMAScript): typical find patterns, each search run to the last match, and a
// replace of about a million matches; and searches over 100 MB that find nothing, with the ratio to
// PCRE2.
#include "editor/regex/Regex2.h"

#include "bench/RegexText.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One pattern in each engine's spelling. Our "\w" has no digits, so the peers get the class it means;
// std::regex has no "(?i)" and takes the flag instead.
struct Case {
    const char* ours;
    const char* pcre;
    const char* std;
    bool icase = false;
};

const Case kCases[] = {
    {"foo", "foo", "foo"},
    {"(?i)hello", "(?i)hello", "hello", true},
    {"[A-Z][a-z]+", "[A-Z][a-z]+", "[A-Z][a-z]+"},
    {"\\d+", "\\d+", "\\d+"},
    {"(cat|dog)s?", "(cat|dog)s?", "(cat|dog)s?"},
    {"\\w{3,8}", "[A-Za-z_]{3,8}", "[A-Za-z_]{3,8}"},
    {"<[^>]+>", "<[^>]+>", "<[^>]+>"},
    {"^<!DOCTYPE [a-z]+>", "^<!DOCTYPE [a-z]+>", "^<!DOCTYPE [a-z]+>"},
    // More strings with case ignored: a common word, picked words, a longer string with a blank.
    {"(?i)while", "(?i)while", "while", true},
    {"(?i)(cat|dog)s?", "(?i)(cat|dog)s?", "(cat|dog)s?", true},
    {"(?i)name value", "(?i)name value", "name value", true},
};
constexpr int kCaseCount = static_cast<int>(std::size(kCases));

// The replace: every run of blanks becomes one "_", about a million matches in 10 MB.
const Case kReplace = {" +", " +", " +"};
constexpr const char* kReplaceText = "_";

// 10 MB of program-like and HTML-like lines; the 1 MB text is its start.
const std::string& Text()
{
    static const std::string text = kovra_bench::RegexText(10'000'000);
    return text;
}

std::string_view Subject(const benchmark::State& state)
{
    return std::string_view(Text()).substr(0, static_cast<std::size_t>(state.range(1)) * 1'000'000);
}

void Finish(benchmark::State& state, const char* pattern, std::int64_t found, std::size_t size)
{
    state.SetLabel(std::string(pattern) + " matches=" + std::to_string(found));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

pcre2_code* PcreCompile(const char* pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
}

std::regex StdCompile(const Case& c)
{
    auto flags = std::regex::ECMAScript;
    if (c.icase)
        flags |= std::regex::icase;
    return std::regex(c.std, flags);
}

void BM_Regex2(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    TRegex2 re;
    re.SetExpression(c.ours);
    const std::string_view text = Subject(state);
    std::int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        if (re.Exec(text))
            do
                ++found;
            while (re.ExecNext());
        benchmark::DoNotOptimize(found);
    }
    Finish(state, c.ours, found, text.size());
}

void Pcre2Count(benchmark::State& state, bool Jit)
{
    const Case& c = kCases[state.range(0)];
    pcre2_code* code = PcreCompile(c.pcre);
    if (Jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
        state.SkipWithError("PCRE2 has no JIT here");
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::string_view text = Subject(state);
    const auto* data = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        PCRE2_SIZE start = 0;
        while (start <= text.size() && pcre2_match(code, data, text.size(), start, 0, md, nullptr) > 0) {
            ++found;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    Finish(state, c.pcre, found, text.size());
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}

void BM_Pcre2(benchmark::State& state) { Pcre2Count(state, false); }
void BM_Pcre2Jit(benchmark::State& state) { Pcre2Count(state, true); }

void BM_StdRegex(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const std::regex re = StdCompile(c);
    const std::string_view text = Subject(state);
    std::int64_t found = 0;
    for (auto _ : state) {
        found = std::distance(std::cregex_iterator(text.data(), text.data() + text.size(), re), std::cregex_iterator());
        benchmark::DoNotOptimize(found);
    }
    Finish(state, c.std, found, text.size());
}

// Counts the replace's matches once, for the label.
std::int64_t ReplaceMatches(std::string_view text)
{
    TRegex2 re;
    re.SetExpression(kReplace.ours);
    std::int64_t n = 0;
    if (re.Exec(text))
        do
            ++n;
        while (re.ExecNext());
    return n;
}

void BM_Regex2Replace(benchmark::State& state)
{
    TRegex2 re;
    re.SetExpression(kReplace.ours);
    const std::string_view text = Subject(state);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = re.Replace(text, kReplaceText);
        size = out.size();
        benchmark::DoNotOptimize(size);
    }
    Finish(state, "replace", ReplaceMatches(text), text.size());
}

void Pcre2Replace(benchmark::State& state, bool Jit)
{
    pcre2_code* code = PcreCompile(kReplace.pcre);
    if (Jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
        state.SkipWithError("PCRE2 has no JIT here");
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::string_view text = Subject(state);
    std::vector<PCRE2_UCHAR> out(text.size() + 16);
    for (auto _ : state) {
        PCRE2_SIZE outLength = out.size();
        const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL, md, nullptr,
                                        reinterpret_cast<PCRE2_SPTR>(kReplaceText), 1, out.data(), &outLength);
        benchmark::DoNotOptimize(rc);
    }
    Finish(state, "replace", ReplaceMatches(text), text.size());
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}

void BM_Pcre2Replace(benchmark::State& state) { Pcre2Replace(state, false); }
void BM_Pcre2JitReplace(benchmark::State& state) { Pcre2Replace(state, true); }

void BM_StdRegexReplace(benchmark::State& state)
{
    const std::regex re = StdCompile(kReplace);
    const std::string_view text = Subject(state);
    for (auto _ : state) {
        std::string out;
        std::regex_replace(std::back_inserter(out), text.begin(), text.end(), re, kReplaceText);
        benchmark::DoNotOptimize(out.size());
    }
    Finish(state, "replace", ReplaceMatches(text), text.size());
}

// 100 MB without "x" and "y" (the 10 MB text ten times over, those letters turned into "z"), for
// searches that find nothing.
const std::string& MissText()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(10 * Text().size());
        for (int i = 0; i < 10; ++i)
            t += Text();
        for (char& c : t)
            if (c == 'x' || c == 'y' || c == 'X' || c == 'Y')
                c = 'z';
        return t;
    }();
    return text;
}

const char* const kMissPatterns[] = {".*[xy]", "a*[xy]", "[a-z]+[xy]", "\\d+[xy]"};

// A search over 100 MB that finds nothing, ours and PCRE2 in the same run: the seconds of each and
// their ratio (ours / PCRE2) are reported as counters.
void BM_FailingSearch100MB(benchmark::State& state)
{
    const char* pattern = kMissPatterns[state.range(0)];
    const std::string& text = MissText();
    TRegex2 re;
    re.SetExpression(pattern);
    pcre2_code* code = PcreCompile(pattern);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const bool found = re.Exec(text);
        auto t1 = std::chrono::steady_clock::now();
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
        auto t2 = std::chrono::steady_clock::now();
        if (found || rc > 0)
            state.SkipWithError("the text must hold no match");
        ours += std::chrono::duration<double>(t1 - t0).count();
        peer += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["pcre2_s"] = peer / n;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.SetLabel(pattern);
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}

// Pattern index × text size in MB; the three engines are registered pattern by pattern so that each
// pattern's figures stand together.
void Register()
{
    for (int size : {1, 10}) {
        for (int i = 0; i < kCaseCount; ++i) {
            benchmark::RegisterBenchmark("Regex2", BM_Regex2)->Args({i, size})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Pcre2", BM_Pcre2)->Args({i, size})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Pcre2Jit", BM_Pcre2Jit)->Args({i, size})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("StdRegex", BM_StdRegex)
                ->Args({i, size})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(size == 1 ? 3 : 1);
        }
        benchmark::RegisterBenchmark("Regex2Replace", BM_Regex2Replace)->Args({0, size})->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Pcre2Replace", BM_Pcre2Replace)->Args({0, size})->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Pcre2JitReplace", BM_Pcre2JitReplace)
            ->Args({0, size})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("StdRegexReplace", BM_StdRegexReplace)
            ->Args({0, size})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

const int kRegistered = (Register(), 0);
BENCHMARK(BM_FailingSearch100MB)
    ->DenseRange(0, std::size(kMissPatterns) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
