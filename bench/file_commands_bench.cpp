// Opening and saving a file as the main window's file commands do (the editor's line store, a save through
// a temporary file renamed over the old one). File > Open of 100 MB and 1 GB, lines of 60 bytes, of 16 KB
// and one line, runs as a fresh process beside its peers in the same run, each a fresh process too, the order
// turning: reading the file into a fresh buffer of its size (the floor of a text held in the editor's own
// memory), the same into memory asked to be backed by large pages (as the editor's blocks are), and "cp"
// of the file over an existing copy. Warm (the file in the system's cache) and cold (its pages dropped from
// the cache before each run). Targets: open within 1.2 times the read, warm and cold, and 1.5 times the
// copy warm; save within three times the copy.
#include "editor/model/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kTarget = kovra_bench::RunFile("file_commands_bench.out");

// One line of words as long as the file, and its LF.
void WriteOneLineFile(const std::string& Path, std::size_t Bytes)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    const std::string words = "int v = f(y, \"text\", 42); /* c */ a[i] = b * c; ";
    std::string piece;
    while (piece.size() < (1 << 20))
        piece += words;
    for (std::size_t written = 0; written + 1 < Bytes; written += piece.size())
        out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), Bytes - 1 - written)));
    out << '\n';
}

// The file of a shape (0: lines of 58 bytes and CR LF, 1: lines of 16 KB and LF, 2: one line) and a size
// in MB (1024 for 1 GB), written once per run.
const std::string& BenchFile(int Shape, int Megabytes)
{
    static std::map<std::pair<int, int>, std::string> files;
    auto [at, fresh] = files.try_emplace({Shape, Megabytes});
    if (fresh) {
        const std::size_t bytes = Megabytes == 1024 ? std::size_t{1} << 30 : std::size_t(Megabytes) * 1000000;
        at->second = kovra_bench::RunFile("file_commands_bench_" + std::to_string(Shape) + "_" +
                                          std::to_string(Megabytes) + ".txt");
        if (Shape == 0)
            kovra_bench::WriteTableFile(at->second, static_cast<int>(bytes / 60));
        else if (Shape == 1)
            kovra_bench::WriteLongLineFile(at->second, bytes);
        else
            WriteOneLineFile(at->second, bytes);
    }
    return at->second;
}

// What File > Open does with the file's text (load the lines into the editor, forget the undo steps,
// clear the flag; no highlighter), beside the peers.
void BM_Open(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0)), megabytes = static_cast<int>(state.range(1));
    const bool cold = state.range(2) != 0;
    const std::string& file = BenchFile(shape, megabytes);
    const auto prepare = [&]() -> std::function<void()> {
        if (!cold)
            return nullptr;
        return [file] {
            kovra_bench::DropFromCache(file);
            kovra_bench::DropFromCache(kTarget);
        };
    };
    kovra_bench::RunAlternatedSides(state, {{"open", {{KOVRA_OPEN_PROBE, "open", file}, prepare()}},
                                            {"read", {{KOVRA_OPEN_PROBE, "read", file}, prepare()}},
                                            {"read_large", {{KOVRA_OPEN_PROBE, "read-large", file}, prepare()}},
                                            {"cp", {{kovra_bench::OnPath("cp"), file, kTarget}, prepare()}}});
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(file)));
}
BENCHMARK(BM_Open)
    ->ArgNames({"shape", "MB", "cold"})
    ->ArgsProduct({{0, 1, 2}, {100}, {0, 1}})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Open)
    ->ArgNames({"shape", "MB", "cold"})
    ->ArgsProduct({{0, 1, 2}, {1024}, {0, 1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A 1 GiB file of one line of C: File > Open with the main window's multi highlighter, one key at the end
// of the line with the line's end state computed, File > Save (the probe's "key" job, on a copy of the file
// made before each run, untimed), beside "cp" of the file and "cp" followed by "sync" of the copy (the same
// work as the save, which waits for the disk). Target: within twice the copy, at a peak of at most 1.5
// times the file. The whole process includes the open, which has its own target; key_save_ms is what the
// user waits for after the open (the key and the save, as the probe reports them), and x_cp_key_save its
// median beside the copy's median.
void BM_KeyAndSave(benchmark::State& state)
{
    const std::string& file = BenchFile(2, 1024);
    const std::string edited = kovra_bench::RunFile("file_commands_bench_key.c");
    const auto copy = [file, edited] {
        std::filesystem::copy_file(file, edited, std::filesystem::copy_options::overwrite_existing);
        kovra_bench::RunProcess({kovra_bench::OnPath("sync"), edited});
    };
    const std::vector<kovra_bench::ProcessRun> runs = kovra_bench::RunAlternatedSides(
        state,
        {{"key", {{KOVRA_OPEN_PROBE, "key", edited, "end"}, copy}},
         {"cp", {{kovra_bench::OnPath("cp"), file, kTarget}, nullptr}},
         {"cp_sync",
          {{kovra_bench::OnPath("sh"), "-c", "cp \"$1\" \"$2\" && sync \"$2\"", "sh", file, kTarget}, nullptr}}});
    std::vector<double> keySave;
    for (const kovra_bench::ProcessRun& run : runs)
        keySave.push_back(run.Value("key_ms") + run.Value("save_ms"));
    if (!keySave.empty() && state.counters["cp_ms"] > 0) {
        std::sort(keySave.begin(), keySave.end());
        const double median = keySave[keySave.size() / 2];
        state.counters["key_save_ms"] = median;
        state.counters["x_cp_key_save"] = median / state.counters["cp_ms"];
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(file)));
}
BENCHMARK(BM_KeyAndSave)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// What File > Save does: the lines with CR LF into a temporary file that replaces the old one.
void BM_SaveFromEditor(benchmark::State& state)
{
    TybEditModel editor;
    editor.Lines().LoadFromFile(BenchFile(0, 60));
    editor.Lines().SaveToFile(kTarget);
    for (auto _ : state)
        editor.Lines().SaveToFile(kTarget);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000000);
}
BENCHMARK(BM_SaveFromEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
