// Opening and saving a 60 MB file as the main window's file commands do (the editor's line store, a save
// through a temporary file renamed over the old one), beside "cp" of the same file in the same run. Opening
// and the copy each run as a fresh process. Targets: open within 1.5 times the copy, save within three.
#include "editor/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kSource = "/tmp/kovra_file_commands_bench.txt";
const std::string kTarget = "/tmp/kovra_file_commands_bench.out";

// The two 60 MB files go when the run ends.
struct RemoveFiles {
    ~RemoveFiles()
    {
        std::remove(kSource.c_str());
        std::remove(kTarget.c_str());
    }
} removeFiles;

// 1,000,000 lines of 58 bytes and CR LF: 60 MB, written once per run.
const std::string& BenchFile()
{
    static const std::string& name = []() -> const std::string& {
        kovra_bench::WriteTableFile(kSource);
        return kSource;
    }();
    return name;
}

// What File > Open does with the file's text, in a fresh process as a user's open is: load the lines into
// the editor, forget the undo steps, clear the flag.
void BM_OpenInEditor(benchmark::State& state)
{
    const std::string& file = BenchFile();
    for (auto _ : state) {
        const kovra_bench::ProcessRun run = kovra_bench::RunProcess({KOVRA_OPEN_PROBE, "open", file});
        if (!run.ok) {
            state.SkipWithError("the probe failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_OpenInEditor)->Unit(benchmark::kMillisecond)->UseManualTime();

// What File > Save does: the lines with CR LF into a temporary file that replaces the old one.
void BM_SaveFromEditor(benchmark::State& state)
{
    TybEditModel editor;
    editor.Lines().LoadFromFile(BenchFile());
    editor.Lines().SaveToFile(kTarget);
    for (auto _ : state)
        editor.Lines().SaveToFile(kTarget);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_SaveFromEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: "cp" of the same file over an existing copy, as a child process.
void BM_CopyWithCp(benchmark::State& state)
{
    const std::string cp = kovra_bench::OnPath("cp");
    for (auto _ : state) {
        const kovra_bench::ProcessRun run = kovra_bench::RunProcess({cp, BenchFile(), kTarget});
        if (!run.ok) {
            state.SkipWithError("cp failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
