// Opening and saving a 60 MB file as the main window's file commands do (the editor's line store, a save
// through a temporary file renamed over the old one), beside "cp" of the same file in the same run. Opening
// and the copy each run as a fresh process, in alternated pairs, warm and cold (after the machine stood
// idle). Targets: open within 1.5 times the copy, cold; save within three times.
#include "editor/model/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kTarget = kovra_bench::RunFile("file_commands_bench.out");

// 1,000,000 lines of 58 bytes and CR LF: 60 MB, written once per run.
const std::string& BenchFile()
{
    static const std::string name = [] {
        std::string path = kovra_bench::RunFile("file_commands_bench.txt");
        kovra_bench::WriteTableFile(path);
        return path;
    }();
    return name;
}

// What File > Open does with the file's text, in a fresh process as a user's open is (load the lines into
// the editor, forget the undo steps, clear the flag), beside the peer: "cp" of the same file over an
// existing copy, as a child process.
void OpenBesideCp(benchmark::State& state, bool Cold)
{
    const std::string& file = BenchFile();
    kovra_bench::RunAlternatedPair(state, {{KOVRA_OPEN_PROBE, "open", file}, nullptr},
                                   {{kovra_bench::OnPath("cp"), file, kTarget}, nullptr}, Cold, 60000000);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}

void BM_OpenBesideCpWarm(benchmark::State& state) { OpenBesideCp(state, false); }
BENCHMARK(BM_OpenBesideCpWarm)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();

// Each run after the machine stood idle (see kIdleBeforeColdRun).
void BM_OpenBesideCpCold(benchmark::State& state) { OpenBesideCp(state, true); }
BENCHMARK(BM_OpenBesideCpCold)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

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

} // namespace
