// Whole-text commands beside the tools a user would otherwise run over the file, in the same run:
// - smart replace-all and regular-expression replace-all of a 10 MB HTML text with 100,000 matches, beside
//   "perl -pe" and "sed -E" doing the same replacement over the file (their times include reading and
//   writing it; ours include reading it);
// - putting a replaced text into the editor as one undoable change (select all, replace the selection);
// - WrapText of a 60 MB text at 60 columns, beside "fold -s -w 60".
#include "BenchProcess.h"
#include "bench/BenchFiles.h"

#include "app/core/HtmlTools.h"
#include "app/core/tavReplace.h"
#include "editor/model/ybEditModel.h"
#include "editor/regex/Regex2.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

const std::string kHtml = kovra_bench::RunFile("replace.htm");
const std::string kProse = kovra_bench::RunFile("wrap.txt");

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// 100,000 lines of about 100 bytes, each with one bold run: 10 MB, 100,000 matches.
const std::string& HtmlFile()
{
    static const std::string path = [] {
        std::ofstream out(kHtml, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 100000; ++i)
            out << "<p class=\"para\">Some text of the page <b>word " << i
                << "</b> and more text after it, to the end.</p>\r\n";
        return kHtml;
    }();
    return path;
}

// 100,000 paragraphs of about 600 bytes of words, each on one line: 60 MB.
const std::string& ProseFile()
{
    static const std::string path = [] {
        std::ofstream out(kProse, std::ios::binary | std::ios::trunc);
        const std::string words = "the quick brown fox jumps over a lazy dog while well-known words wait ";
        for (int i = 0; i < 100000; ++i) {
            std::string line;
            while (line.size() < 600)
                line += words;
            out << line << i << "\r\n";
        }
        return kProse;
    }();
    return path;
}

// Runs a shell command per iteration; its wall time is the iteration's, and the counter "cpu_s" holds the
// processor time of the shell and its children (comparable with the CPU column of our own runs on a busy
// machine).
void Shell(benchmark::State& state, const std::string& command)
{
    double cpu = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        const kovra_bench::ProcessRun run = kovra_bench::RunProcess({"/bin/sh", "-c", command});
        ::getrusage(RUSAGE_CHILDREN, &after);
        if (!run.ok) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        const auto seconds = [](const rusage& u) {
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        cpu += seconds(after) - seconds(before);
        state.SetIterationTime(run.seconds);
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_SmartReplaceAll10MB(benchmark::State& state)
{
    const std::string& file = HtmlFile();
    TtavReplace engine;
    for (auto _ : state) {
        const std::string text = ReadAll(file);
        std::string result;
        engine.Replace(text, "<b>[*1:</b>]", "<strong>[1:]</strong>", true, true, result);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_SmartReplaceAll10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegexReplaceAll10MB(benchmark::State& state)
{
    const std::string& file = HtmlFile();
    TRegex2 engine;
    engine.SetExpression("<b>[^<]*</b>");
    for (auto _ : state) {
        const std::string text = ReadAll(file);
        const std::string result = engine.Replace(text, "<strong>x</strong>");
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_RegexReplaceAll10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerlReplaceAll10MB(benchmark::State& state)
{
    Shell(state, "perl -pe 's{<b>(.*?)</b>}{<strong>$1</strong>}g' " + HtmlFile() + " > /dev/null");
}
BENCHMARK(BM_PerlReplaceAll10MB)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SedReplaceAll10MB(benchmark::State& state)
{
    Shell(state, "sed -E 's#<b>([^<]*)</b>#<strong>\\1</strong>#g' " + HtmlFile() + " > /dev/null");
}
BENCHMARK(BM_SedReplaceAll10MB)->Unit(benchmark::kMillisecond)->UseManualTime();

// The replaced text into the editor as one undoable change, as Smart Replace does.
void BM_WholeTextChange10MB(benchmark::State& state)
{
    const std::string text = ReadAll(HtmlFile());
    std::string replaced;
    TtavReplace().Replace(text, "<b>[*1:</b>]", "<strong>[1:]</strong>", true, true, replaced);
    replaced.resize(replaced.size() - 2);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TybEditModel>();
        model->SetAllText(text);
        state.ResumeTiming();
        model->SelectAll();
        model->ReplaceSelection(replaced);
        benchmark::DoNotOptimize(model->LineCount());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeTextChange10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WrapText60MB(benchmark::State& state)
{
    const std::string& file = ProseFile();
    for (auto _ : state) {
        const std::string text = ReadAll(file);
        const std::string wrapped = htmltools::WrapText(text, 60);
        benchmark::DoNotOptimize(wrapped.data());
    }
}
BENCHMARK(BM_WrapText60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The wrap alone, on a text already in memory (the command's own work once the editor gave its text).
void BM_WrapText60MBInMemory(benchmark::State& state)
{
    const std::string text = ReadAll(ProseFile());
    for (auto _ : state) {
        const std::string wrapped = htmltools::WrapText(text, 60);
        benchmark::DoNotOptimize(wrapped.data());
    }
}
BENCHMARK(BM_WrapText60MBInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FoldWrap60MB(benchmark::State& state) { Shell(state, "fold -s -w 60 " + ProseFile() + " > /dev/null"); }
BENCHMARK(BM_FoldWrap60MB)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
