// Extended regular expressions over a 10 MB text, side by side with PCRE2 (interpreted) and std::regex.
#include "editor/Regex2.h"

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <regex>
#include <string>

namespace {

// Typical find and replace patterns of an editor user.
const char* const kPatterns[] = {
    "function",                       // a plain word
    "[Ee]rror: [0-9]+",               // a class then digits
    "<[a-zA-Z]+[^>]*>",               // HTML tags
    "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]", // dates
    "[A-Z][a-z]+ [A-Z][a-z]+",        // two capitalised words
    "(foo|bar|baz)qux",               // alternatives
};

// About 10 MB of program-like and HTML-like lines with a few matches of each pattern.
const std::string& Text()
{
    static const std::string text = [] {
        std::mt19937 rng(12345);
        const char* words[] = {"int", "value", "return", "the", "data", "index", "String", "Count", "<b>",
                               "</td>", "if", "else", "begin", "end;", "x := y + 1", "while", "Name Value"};
        std::string t;
        t.reserve(10'500'000);
        int line = 0;
        while (t.size() < 10'000'000) {
            for (int i = 0; i < 10; ++i) {
                t += words[rng() % (sizeof(words) / sizeof(words[0]))];
                t += ' ';
            }
            if (++line % 5000 == 0)
                t += "function Error: 42 2024-01-31 <table border=1> fooqux";
            t += "\r\n";
        }
        return t;
    }();
    return text;
}

void BM_Regex2(benchmark::State& state)
{
    TRegex2 re;
    re.SetExpression(kPatterns[state.range(0)]);
    re.Compile();
    const std::string& text = Text();
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        if (re.Exec(text))
            do
                ++found;
            while (re.ExecNext());
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(kPatterns[state.range(0)]) + " matches=" + std::to_string(found));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Pcre2(benchmark::State& state)
{
    int error;
    PCRE2_SIZE offset;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPatterns[state.range(0)]),
                                     PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::string& text = Text();
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        PCRE2_SIZE start = 0;
        while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, md, nullptr) > 0) {
            ++found;
            PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(kPatterns[state.range(0)]) + " matches=" + std::to_string(found));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}

void BM_StdRegex(benchmark::State& state)
{
    std::regex re(kPatterns[state.range(0)]);
    const std::string& text = Text();
    int64_t found = 0;
    for (auto _ : state) {
        found = std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(kPatterns[state.range(0)]) + " matches=" + std::to_string(found));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

constexpr int kCount = sizeof(kPatterns) / sizeof(kPatterns[0]);

} // namespace

BENCHMARK(BM_Regex2)->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcre2)->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdRegex)->DenseRange(0, kCount - 1)->Unit(benchmark::kMillisecond)->Iterations(1);
