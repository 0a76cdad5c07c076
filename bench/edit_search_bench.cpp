// Replace-all of a common three-letter word in a 60 MB text through the editor's FindAndReplace, beside
// "sed -i s/the/THE/g" on the same file in the same run. Target: within twice sed's time.
#include "editor/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const std::string kSource = "/tmp/kovra_edit_search_bench.txt";
const std::string kCopy = "/tmp/kovra_edit_search_bench.sed";

struct RemoveFiles {
    ~RemoveFiles()
    {
        std::remove(kSource.c_str());
        std::remove(kCopy.c_str());
    }
} removeFiles;

const std::string& BenchFile()
{
    static const std::string& name = []() -> const std::string& {
        kovra_bench::WriteTableFile(kSource);
        return kSource;
    }();
    return name;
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

// The peer: sed rewriting a fresh copy of the same file in place, as a child process.
void BM_SedInPlace(benchmark::State& state)
{
    const std::string cp = kovra_bench::OnPath("cp"), sed = kovra_bench::OnPath("sed");
    for (auto _ : state) {
        if (!kovra_bench::RunProcess({cp, BenchFile(), kCopy}).ok) {
            state.SkipWithError("cp failed");
            break;
        }
        const kovra_bench::ProcessRun run = kovra_bench::RunProcess({sed, "-i", "s/the/THE/g", kCopy});
        if (!run.ok) {
            state.SkipWithError("sed failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_SedInPlace)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
