// Replace-all of a common three-letter word in a 60 MB text: through the editor's FindAndReplace alone, and
// as a user does it (open the file, replace all, save) in a fresh process beside "sed -i" doing the same
// to the same file, in alternated pairs, each on a fresh copy. Our save puts the new file on the disk
// before it takes the old one's name; sed does not, so each pair also runs with sed followed by "sync" of
// the file (peer_sync:1), the same work. Also the memory a replace-all that makes every line longer
// leaves, at 60 MB and 1 GB. Targets: open, replace-all and save within sed's time; the resident memory
// after the replace-all within 1.5 times the new text.
#include "editor/model/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kCopy = kovra_bench::RunFile("edit_search_bench.copy");

// 1,000,000 lines of 58 bytes and CR LF (60 MB), or 17,895,697 of them (1 GB), written once per run.
const std::string& BenchFile(bool Large = false)
{
    static const std::string small = [] {
        std::string path = kovra_bench::RunFile("edit_search_bench.txt");
        kovra_bench::WriteTableFile(path);
        return path;
    }();
    if (!Large)
        return small;
    static const std::string large = [] {
        std::string path = kovra_bench::RunFile("edit_search_bench_1g.txt");
        kovra_bench::WriteTableFile(path, 17895697);
        return path;
    }();
    return large;
}

// A fresh copy of the file to change.
std::function<void()> CopyOf(const std::string& File)
{
    return [File] {
        if (!kovra_bench::RunProcess({kovra_bench::OnPath("cp"), File, kCopy}).ok)
            std::abort();
    };
}

// sed rewriting File in place with Script; with Sync, then "sync" of the file, as our save does.
std::vector<std::string> SedInPlace(const std::string& Script, const std::string& File, bool Sync)
{
    if (!Sync)
        return {kovra_bench::OnPath("sed"), "-i", Script, File};
    return {kovra_bench::OnPath("sh"), "-c", "sed -i \"$1\" \"$2\" && sync \"$2\"", "sh", Script, File};
}

// One match of "the" on each of the 1,000,000 lines.
void BM_EditorReplaceAll(benchmark::State& state)
{
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<TybEditModel>();
        editor->Lines().LoadFromFile(BenchFile());
        state.ResumeTiming();
        replaced = editor->FindAndReplace("the", "THE", ybsoMatchCase | ybsoEntireScope | ybsoReplaceAll);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["replaced"] = replaced;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_EditorReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open, replace all, save, in a fresh process, beside the peer: sed rewriting the file in place.
void BM_OpenReplaceAllSaveBesideSed(benchmark::State& state)
{
    const std::string& file = BenchFile();
    kovra_bench::RunAlternatedPair(state, {{KOVRA_OPEN_PROBE, "replace", kCopy, "the", "THE"}, CopyOf(file)},
                                   {SedInPlace("s/the/THE/g", kCopy, state.range(0) != 0), CopyOf(file)}, false);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_OpenReplaceAllSaveBesideSed)
    ->ArgName("peer_sync")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Every line grows by 13 bytes ("the" becomes "the big table of") at 60 MB and 1 GB, beside sed doing the
// same; the counters give our resident memory after the replace-all as a multiple of the new text.
void BM_ReplaceAllGrowingEveryLine(benchmark::State& state)
{
    const bool large = state.range(0) == 1024;
    const std::string& file = BenchFile(large);
    const double lines = large ? 17895697 : 1000000;
    const std::vector<kovra_bench::ProcessRun> runs = kovra_bench::RunAlternatedPair(
        state, {{KOVRA_OPEN_PROBE, "replace", kCopy, "the", "the big table of"}, CopyOf(file)},
        {SedInPlace("s/the/the big table of/g", kCopy, state.range(1) != 0), CopyOf(file)}, false);
    double after = 0;
    for (const kovra_bench::ProcessRun& run : runs)
        after = std::max(after, run.Value("resident_after"));
    state.counters["resident_after_x_text"] = after / (lines * 73);
    state.counters["replace_ms"] = runs.empty() ? 0 : runs.back().Value("replace_ms");
}
BENCHMARK(BM_ReplaceAllGrowingEveryLine)
    ->ArgNames({"MB", "peer_sync"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
