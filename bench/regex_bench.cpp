// Extended regular expressions over 1 MB and 10 MB of text, side by side with PCRE2 (interpreted, and
// compiled by its JIT) and std::regex (ECMAScript): typical find patterns, each search run to the last match, and a
// replace of about a million matches; a class repeated before a suffix, counted and replaced on two shapes of
// text beside both PCRE2 engines; and searches over 100 MB that find nothing, with the ratio to PCRE2.
#include "editor/regex/Regex2.h"

#include "bench/RegexText.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <ctime>
#include <memory>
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

// A class repeated and then a suffix, on 10 MB of two shapes: the program-like text above and prose whose
// words often end in those suffixes. Each iteration runs ours, the PCRE2 interpreter and the PCRE2 JIT one
// after another on the same job (every match counted, or every match replaced by "X"); the counters give
// each engine's processor time and our ratio to each. Our engine has no word-boundary escape, so the last pattern
// ends in a character class in every engine.
const Case kFamily[] = {
    {"[a-z]+ing", "[a-z]+ing", ""},
    {"[a-z]+ed", "[a-z]+ed", ""},
    {"\\w+tion", "[A-Za-z_]+tion", ""},
    {"[A-Za-z]+ly[^A-Za-z]", "[A-Za-z]+ly[^A-Za-z]", ""},
};

// About Size bytes of sentences from a seeded pick of words, many of them ending in "ing", "ed", "tion"
// or "ly".
const std::string& ProseText()
{
    static const std::string text = [] {
        std::mt19937 rng(777);
        const char* words[] = {"the",    "a",       "of",          "and",     "house",     "running",  "walked",
                               "nation", "quickly", "reading",     "mixed",   "only",      "station",  "thing",
                               "red",    "early",   "information", "to",      "was",       "building", "called",
                               "action", "really",  "she",         "Nothing", "Carefully", "opened",   "motion",
                               "in",     "bring",   "need",        "family",  "question",  "it",       "between"};
        std::string t;
        t.reserve(10'000'000 + 256);
        while (t.size() < 10'000'000) {
            const int n = 5 + static_cast<int>(rng() % 12);
            for (int i = 0; i < n; ++i) {
                t += words[rng() % std::size(words)];
                t += i + 1 < n ? (rng() % 9 == 0 ? ", " : " ") : ".";
            }
            t += rng() % 4 == 0 ? "\r\n" : " ";
        }
        return t;
    }();
    return text;
}

// The processor time F takes on this thread: waiting for a processor on a busy machine left out.
template <typename F>
double Seconds(F&& f)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const double t0 = now();
    f();
    return now() - t0;
}

void BM_SuffixFamily(benchmark::State& state)
{
    const Case& c = kFamily[state.range(0)];
    const bool prose = state.range(1) != 0;
    const bool replace = state.range(2) != 0;
    const std::string_view text = prose ? std::string_view(ProseText()) : std::string_view(Text());
    TRegex2 re;
    re.SetExpression(c.ours);
    pcre2_code* interp = PcreCompile(c.pcre);
    pcre2_code* jit = PcreCompile(c.pcre);
    if (pcre2_jit_compile(jit, PCRE2_JIT_COMPLETE) != 0)
        state.SkipWithError("PCRE2 has no JIT here");
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(interp, nullptr);
    const auto* data = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::int64_t found[3] = {};
    const auto peer = [&](pcre2_code* code, std::int64_t& n) {
        n = 0;
        if (replace) {
            // A fresh result each time, as ours returns one.
            PCRE2_SIZE outLength = text.size() + 16;
            const std::unique_ptr<PCRE2_UCHAR[]> out(new PCRE2_UCHAR[outLength]);
            n = pcre2_substitute(code, data, text.size(), 0, PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL, md,
                                 nullptr, reinterpret_cast<PCRE2_SPTR>("X"), 1, out.get(), &outLength);
            benchmark::DoNotOptimize(out[0]);
            return;
        }
        PCRE2_SIZE start = 0;
        while (start <= text.size() && pcre2_match(code, data, text.size(), start, 0, md, nullptr) > 0) {
            ++n;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
    };
    const auto run = [&] {
        if (replace) {
            found[0] = static_cast<std::int64_t>(re.Replace(text, "X").size());
        } else {
            found[0] = 0;
            if (re.Exec(text))
                do
                    ++found[0];
                while (re.ExecNext());
        }
    };
    // A round untimed first: the first result of 10 MB in a process pays for fresh memory.
    run();
    peer(interp, found[1]);
    double ours = 0, interpreted = 0, jitted = 0;
    for (auto _ : state) {
        ours += Seconds(run);
        interpreted += Seconds([&] { peer(interp, found[1]); });
        jitted += Seconds([&] { peer(jit, found[2]); });
        benchmark::DoNotOptimize(found);
    }
    if (!replace && (found[0] != found[1] || found[0] != found[2]))
        state.SkipWithError("the engines found different numbers of matches");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / n;
    state.counters["pcre2_ms"] = 1000 * interpreted / n;
    state.counters["jit_ms"] = 1000 * jitted / n;
    state.counters["vs_pcre2"] = interpreted > 0 ? ours / interpreted : 0;
    state.counters["vs_jit"] = jitted > 0 ? ours / jitted : 0;
    state.SetLabel(std::string(c.ours) + (prose ? " prose" : " code") + (replace ? " replace" : " count") +
                   (replace ? "" : " matches=" + std::to_string(found[0])));
    pcre2_match_data_free(md);
    pcre2_code_free(interp);
    pcre2_code_free(jit);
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
BENCHMARK(BM_SuffixFamily)->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0, 1}})->MinTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FailingSearch100MB)
    ->DenseRange(0, std::size(kMissPatterns) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
