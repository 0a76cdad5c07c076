// The small regular-expression engine finding every match of typical highlighter expressions line by line
// in a 10 MB HTML file, beside "grep -o -E" (byte locale) on the same file and expressions in the same run.
// Both read the file; grep runs as a process of its own, ours in this one.
#include "editor/regex/SmallRegex.h"

#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

const std::string kFile = kovra_bench::RunFile("small_regex_bench.html");

// About 10 MB of HTML with embedded scripts and server-page blocks, CR LF line ends.
const std::string& BenchFile()
{
    static const std::string& name = []() -> const std::string& {
        std::mt19937 rng(7);
        const char* lines[] = {
            "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> ones.</p>",
            "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; }</script>",
            "<td>L:L cell</td><td>value 42</td>",
            "<% Response.Write(\"hello\") %>",
            "  <div id=\"main\"><a href=\"page.html\">a link</a></div>",
            "<script>",
            "  function f(a, b) { return a + b; }",
            "</script>",
            "plain text line without any tags at all, just words and more words",
        };
        std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
        std::size_t size = 0;
        while (size < 10'000'000) {
            const std::string line = lines[rng() % std::size(lines)];
            out << line << "\r\n";
            size += line.size() + 2;
        }
        return kFile;
    }();
    return name;
}

const char* const kExpressions[] = {"L:L", "<script[^>]*>", "</script>", "<%", "%>"};

void BM_SmallRegex(benchmark::State& state)
{
    const char* expr = kExpressions[state.range(0)];
    const std::string& file = BenchFile();
    long long matches = 0;
    for (auto _ : state) {
        TSmallRegex re;
        re.SetExpression(expr);
        std::ifstream in(file, std::ios::binary);
        std::string line;
        matches = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Every match: the search goes on after the end of the last one.
            std::size_t from = 0;
            while (from < line.size() && re.Exec(std::string_view(line).substr(from))) {
                ++matches;
                from += static_cast<std::size_t>(re.MatchPos(0) - 1 + std::max(re.MatchLen(0), 1));
            }
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetLabel(std::string(expr) + " matches=" + std::to_string(matches));
}
BENCHMARK(BM_SmallRegex)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_GrepPeer(benchmark::State& state)
{
    const char* expr = kExpressions[state.range(0)];
    const std::string command = "LC_ALL=C grep -o -E '" + std::string(expr) + "' " + BenchFile() + " | wc -l";
    long long matches = 0;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr || std::fscanf(pipe, "%lld", &matches) != 1) {
            state.SkipWithError("grep did not run");
            if (pipe != nullptr)
                pclose(pipe);
            return;
        }
        pclose(pipe);
    }
    state.SetLabel(std::string(expr) + " matches=" + std::to_string(matches));
}
BENCHMARK(BM_GrepPeer)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
