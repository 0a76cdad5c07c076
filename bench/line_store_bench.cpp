// Line store speed and size: loading a 60 MB and a 1 GB file in a fresh process beside a plain getline read
// (time and peak resident memory), line insertion and deletion and one-character edits in the middle of a
// small and a large text (the cost of an edit must not grow with the text).
#include "editor/ybEditModel.h"
#include "editor/ybHighlighter.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 1,000,000 lines of 60 bytes with their line break, written once per run.
const std::string& BenchFile()
{
    static const std::string name = [] {
        std::string path = "/tmp/kovra_line_store_bench.txt";
        kovra_bench::WriteTableFile(path);
        return path;
    }();
    return name;
}

// 17,895,697 such lines: 1 GB, written when first used and removed when the run ends.
const std::string kLargeFile = "/tmp/kovra_line_store_bench_1g.txt";
struct RemoveLargeFile {
    ~RemoveLargeFile() { std::remove(kLargeFile.c_str()); }
} removeLargeFile;

const std::string& LargeBenchFile()
{
    static const std::string& name = []() -> const std::string& {
        kovra_bench::WriteTableFile(kLargeFile, 17895697);
        return kLargeFile;
    }();
    return name;
}

// Argument 0: the 60 MB file, 1: the 1 GB file.
const std::string& FileOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? BenchFile() : LargeBenchFile();
}

// Runs the probe with Mode on the benchmark's file once per iteration; reports the peak resident memory
// in bytes and as a multiple of the file's size.
void RunProbe(benchmark::State& state, const char* Mode)
{
    const std::string& file = FileOf(state);
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const double fileSize = static_cast<double>(in.tellg());
    double resident = 0;
    for (auto _ : state) {
        const kovra_bench::ProcessRun run = kovra_bench::RunProcess({KOVRA_OPEN_PROBE, Mode, file});
        if (!run.ok) {
            state.SkipWithError("the probe failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        resident = static_cast<double>(run.peakResidentBytes);
    }
    state.counters["resident_MB"] = resident / 1e6;
    state.counters["resident_x_file"] = resident / fileSize;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
}

// The editor's line store reads the file in a fresh process.
void BM_LoadFreshProcess(benchmark::State& state) { RunProbe(state, "store"); }
BENCHMARK(BM_LoadFreshProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The peer: a plain getline read of the same file into a vector of strings, in a fresh process.
void BM_GetlineFreshProcess(benchmark::State& state) { RunProbe(state, "getline"); }
BENCHMARK(BM_GetlineFreshProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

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
