// Line store speed and size: loading a 60 MB and a 1 GB file in a fresh process beside a plain getline read
// (time and peak resident memory; warm, and cold after the machine stood idle), the first edit after
// opening a 1 GB file at its start, middle and end (its time and the resident memory it leaves; warm and
// cold), line insertion and deletion and one-character edits in the middle of a small and a large text
// (the cost of an edit must not grow with the text). Targets: loading within half the getline read warm
// and within it cold; after the first edit at most 1.5 times the file resident, the edit within 50 ms.
#include "editor/highlight/ybHighlighter.h"
#include "editor/model/ybEditModel.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// 1,000,000 lines of 60 bytes with their line break, written once per run.
const std::string& BenchFile()
{
    static const std::string name = [] {
        std::string path = kovra_bench::RunFile("line_store_bench.txt");
        kovra_bench::WriteTableFile(path);
        return path;
    }();
    return name;
}

// 17,895,697 such lines: 1 GB, written when first used (the run's folder goes when the run ends).
const std::string& LargeBenchFile()
{
    static const std::string name = [] {
        std::string path = kovra_bench::RunFile("line_store_bench_1g.txt");
        kovra_bench::WriteTableFile(path, 17895697);
        return path;
    }();
    return name;
}

// Argument 0: the file's size in MB (60 or 1024).
const std::string& FileOf(const benchmark::State& state)
{
    return state.range(0) == 60 ? BenchFile() : LargeBenchFile();
}

double FileSize(const std::string& File)
{
    std::ifstream in(File, std::ios::binary | std::ios::ate);
    return static_cast<double>(in.tellg());
}

// The editor's line store reads the file in a fresh process, beside the peer, a plain getline read of the
// same file into a vector of strings, in alternated pairs; time and peak resident memory of both.
void LoadBesideGetline(benchmark::State& state, bool Cold)
{
    const std::string& file = FileOf(state);
    const double size = FileSize(file);
    kovra_bench::RunAlternatedPair(state, {{KOVRA_OPEN_PROBE, "store", file}, nullptr},
                                   {{KOVRA_OPEN_PROBE, "getline", file}, nullptr}, Cold, size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_LoadBesideGetlineWarm(benchmark::State& state) { LoadBesideGetline(state, false); }
BENCHMARK(BM_LoadBesideGetlineWarm)
    ->ArgName("MB")
    ->Arg(60)
    ->Arg(1024)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Each run after the machine stood idle (see kIdleBeforeColdRun).
void BM_LoadBesideGetlineCold(benchmark::State& state) { LoadBesideGetline(state, true); }
BENCHMARK(BM_LoadBesideGetlineCold)
    ->ArgName("MB")
    ->Arg(60)
    ->Arg(1024)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Opens the 1 GB file in a fresh process and types Enter at the start of its first (0), middle (1) or last
// (2) line: the iteration's time is the edit's; the counters give the resident memory after it, also as a
// multiple of the file's size, and what the edit added. Cold: each run after the machine stood idle.
void FirstEditAfterOpening1GB(benchmark::State& state, bool Cold)
{
    static const char* const where[] = {"first", "middle", "last"};
    const std::string& file = LargeBenchFile();
    const double size = FileSize(file);
    double after = 0, added = 0;
    for (auto _ : state) {
        if (Cold)
            std::this_thread::sleep_for(kovra_bench::kIdleBeforeColdRun);
        const kovra_bench::ProcessRun run =
            kovra_bench::RunProcess({KOVRA_OPEN_PROBE, "enter", file, where[state.range(0)]});
        if (!run.ok) {
            state.SkipWithError("the probe failed");
            break;
        }
        state.SetIterationTime(run.Value("edit_ms") / 1e3);
        after = std::max(after, run.Value("resident_after"));
        added = std::max(added, run.Value("resident_after") - run.Value("resident_before"));
    }
    state.counters["resident_after_MB"] = after / 1e6;
    state.counters["resident_after_x_file"] = after / size;
    state.counters["added_MB"] = added / 1e6;
}

void BM_FirstEditAfterOpening1GB(benchmark::State& state) { FirstEditAfterOpening1GB(state, false); }
BENCHMARK(BM_FirstEditAfterOpening1GB)
    ->ArgName("line")
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_FirstEditAfterOpening1GBCold(benchmark::State& state) { FirstEditAfterOpening1GB(state, true); }
BENCHMARK(BM_FirstEditAfterOpening1GBCold)
    ->ArgName("line")
    ->DenseRange(0, 2)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A highlighter whose state never changes: every edit rescans exactly its own line.
class FlatHighlighter : public TybCustomHighLighter {
public:
    bool GetEol() override { return pos_ >= size_; }
    TybRange GetRange() override { return 1; }
    void Next() override { ++pos_; }
    void SetLine(const std::string& Text, int) override
    {
        size_ = Text.size();
        pos_ = 0;
    }
    void SetRange(TybRange) override {}
    void ResetRange() override {}

private:
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

// Inserts one character into the middle line and takes it out again, through the replacement routine.
void BM_InsertCharInMiddle(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    TybEditModel editor;
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 62);
    for (int i = 0; i < lines; ++i)
        text += "    <td class=\"cell\">some text of the line</td>\r\n";
    editor.SetAllText(text);
    FlatHighlighter highlighter;
    editor.SetHighLighter(&highlighter);
    const int middle = lines / 2;
    for (auto _ : state) {
        editor.SetCaretPosition(TPoint{10, middle});
        editor.ReplaceSelectionRaw("x");
        editor.SetSelectionBegin(TPoint{10, middle});
        editor.SetSelectionEnd(TPoint{11, middle});
        editor.ReplaceSelectionRaw(std::string());
    }
    benchmark::DoNotOptimize(editor.GetCurrentLine());
}
BENCHMARK(BM_InsertCharInMiddle)->Arg(10000)->Arg(1000000);

// Text of Lines lines of about 60 bytes in an editor with a highlighter, for the line edit benchmarks.
void FillEditor(TybEditModel& Editor, int Lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(Lines) * 62);
    for (int i = 0; i < Lines; ++i)
        text += "    <td class=\"cell\">some text of the line</td>\r\n";
    Editor.SetAllText(text);
}

// A line break typed in the middle of the middle line (a line inserted), then deleted again (the lines
// joined), through the replacement routine.
void BM_LineBreakAndJoinInMiddle(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    TybEditModel editor;
    FillEditor(editor, lines);
    FlatHighlighter highlighter;
    editor.SetHighLighter(&highlighter);
    const int middle = lines / 2;
    for (auto _ : state) {
        editor.SetCaretPosition(TPoint{10, middle});
        editor.ReplaceSelectionRaw("\r\n");
        editor.SetSelectionBegin(TPoint{10, middle});
        editor.SetSelectionEnd(TPoint{1, middle + 1});
        editor.ReplaceSelectionRaw(std::string());
    }
    benchmark::DoNotOptimize(editor.LineCount());
}
BENCHMARK(BM_LineBreakAndJoinInMiddle)->Arg(10000)->Arg(1000000);

// A line inserted into the middle of the line store and deleted again, with the editor's hooks.
void BM_StoreInsertAndDeleteLine(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    TybEditModel editor;
    FillEditor(editor, lines);
    FlatHighlighter highlighter;
    editor.SetHighLighter(&highlighter);
    const int middle = lines / 2;
    const std::string line = "    <td class=\"new\">an inserted line of the table</td>";
    for (auto _ : state) {
        editor.Lines().Insert(middle, line);
        editor.Lines().Delete(middle);
    }
    benchmark::DoNotOptimize(editor.LineCount());
}
BENCHMARK(BM_StoreInsertAndDeleteLine)->Arg(10000)->Arg(1000000);

// The same, alternating between the first and the last line: the records between the two places move
// once per change of place (a jump across the whole text).
void BM_StoreInsertAndDeleteLineAfterAJump(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    TybEditModel editor;
    FillEditor(editor, lines);
    const std::string line = "    <td class=\"new\">an inserted line of the table</td>";
    int at = 0;
    for (auto _ : state) {
        editor.Lines().Insert(at, line);
        editor.Lines().Delete(at);
        at = at == 0 ? lines - 1 : 0;
    }
    benchmark::DoNotOptimize(editor.LineCount());
}
BENCHMARK(BM_StoreInsertAndDeleteLineAfterAJump)->Arg(10000)->Arg(1000000);

} // namespace

namespace {

std::string TextOfLines(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 60);
    for (int i = 0; i < lines; ++i)
        text += "    <td class=\"cell\">some text of the line</td>\r\n";
    return text;
}

// Types 10,000 characters into the middle line, each as its own undo step, then takes them out again.
void BM_Type10000CharsInMiddle(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    TybEditModel editor;
    editor.SetAllText(TextOfLines(lines));
    FlatHighlighter highlighter;
    editor.SetHighLighter(&highlighter);
    editor.SetMaxUndo(0);
    const int middle = lines / 2;
    for (auto _ : state) {
        editor.SetCaretPosition(TPoint{5, middle});
        for (int i = 0; i < 10000; ++i)
            editor.ReplaceSelection("x");
        state.PauseTiming();
        editor.SetSelectionBegin(TPoint{5, middle});
        editor.SetSelectionEnd(TPoint{10005, middle});
        editor.ReplaceSelectionRaw(std::string());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Type10000CharsInMiddle)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Pastes 100,000 lines into a 100,000-line text and undoes the paste.
void BM_UndoPasteOf100000Lines(benchmark::State& state)
{
    TybEditModel editor;
    editor.SetAllText(TextOfLines(100000));
    const std::string paste = TextOfLines(100000);
    for (auto _ : state) {
        state.PauseTiming();
        editor.SetCaretPosition(TPoint{1, 50000});
        editor.ReplaceSelection(paste);
        state.ResumeTiming();
        editor.Undo();
    }
    benchmark::DoNotOptimize(editor.LineCount());
}
BENCHMARK(BM_UndoPasteOf100000Lines)->Unit(benchmark::kMillisecond);

// Select all and take the selected text of the 60 MB file.
void BM_SelectAllAndCopy60MB(benchmark::State& state)
{
    TybEditModel editor;
    editor.Lines().LoadFromFile(BenchFile());
    for (auto _ : state) {
        editor.SelectAll();
        std::string text = editor.GetSelectedText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SelectAllAndCopy60MB)->Unit(benchmark::kMillisecond);

} // namespace
