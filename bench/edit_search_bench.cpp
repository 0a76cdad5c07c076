// Replace-all of a common three-letter word in a 60 MB text: through the editor's FindAndReplace alone, and
// as a user does it (open the file, replace all, save) in a fresh process beside "sed -i" doing the same
// to the same file, in alternated pairs, each on a fresh copy. Our save puts the new file on the disk
// before it takes the old one's name; sed does not, so each pair also runs with sed followed by "sync" of
// the file (peer_sync:1), the same work. Also every line growing or shrinking from 60 to 480 MB, and the
// memory a replace-all that makes every line longer leaves, up to 1 GB. Targets: open, replace-all and save
// within sed's time; the resident memory after the replace-all within 1.5 times the new text.
#include "editor/model/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kCopy = kovra_bench::RunFile("edit_search_bench.copy");

// Lines of 58 bytes and CR LF, Lines of them (1,000,000: 60 MB; 17,895,697: 1 GB), each file written once
// per run.
const std::string& BenchFile(int Lines = 1000000)
{
    static std::map<int, std::string> files;
    auto [at, fresh] = files.try_emplace(Lines);
    if (fresh) {
        at->second = kovra_bench::RunFile("edit_search_bench_" + std::to_string(Lines) + ".txt");
        kovra_bench::WriteTableFile(at->second, Lines);
    }
    return at->second;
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

// Every line grows by 13 bytes ("the" becomes "the big table of") or shrinks by 2 ("the" becomes "a"), at
// 60 to 480 MB, and grows at 1 GB, beside sed doing the same (x_sed and x_sed_cpu: our time and processor
// time as a multiple of sed's, the median of the pairs); the counters also give our resident memory after
// the replace-all as a multiple of the new text.
void BM_ReplaceAllEveryLine(benchmark::State& state)
{
    const bool growing = state.range(0) != 0;
    const int megabytes = static_cast<int>(state.range(1));
    const double lines = megabytes == 1024 ? 17895697 : megabytes * 1e6 / 60;
    const std::string& file = BenchFile(static_cast<int>(lines));
    const std::string replacement = growing ? "the big table of" : "a";
    const std::vector<kovra_bench::ProcessRun> runs = kovra_bench::RunAlternatedSides(
        state, {{"ours", {{KOVRA_OPEN_PROBE, "replace", kCopy, "the", replacement}, CopyOf(file)}},
                {"sed", {SedInPlace("s/the/" + replacement + "/g", kCopy, state.range(2) != 0), CopyOf(file)}}});
    double after = 0;
    for (const kovra_bench::ProcessRun& run : runs)
        after = std::max(after, run.Value("resident_after"));
    state.counters["resident_after_x_text"] = after / (lines * (60.0 + static_cast<double>(replacement.size()) - 3));
    state.counters["replace_ms"] = runs.empty() ? 0 : runs.back().Value("replace_ms");
}
BENCHMARK(BM_ReplaceAllEveryLine)
    ->ArgNames({"growing", "MB", "peer_sync"})
    ->ArgsProduct({{1, 0}, {60, 120, 240, 480}, {0, 1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ReplaceAllEveryLine)
    ->ArgNames({"growing", "MB", "peer_sync"})
    ->Args({1, 1024, 0})
    ->Args({1, 1024, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
