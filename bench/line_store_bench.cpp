// Line store speed: loading a 60 MB file beside a plain getline read, and one-character edits in the
// middle of a small and a large text (the cost of an edit must not grow with the text).
#include "editor/ybEditModel.h"
#include "editor/ybHighlighter.h"

#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 1,000,000 lines of about 60 bytes, written once per run.
const std::string& BenchFile()
{
    static const std::string name = [] {
        std::string path = "/tmp/kovra_line_store_bench.txt";
        kovra_bench::WriteTableFile(path);
        return path;
    }();
    return name;
}

void BM_LoadIntoLineStore(benchmark::State& state)
{
    const std::string& file = BenchFile();
    for (auto _ : state) {
        TybEditModel editor;
        editor.Lines().LoadFromFile(file);
        benchmark::DoNotOptimize(editor.LineCount());
    }
}
BENCHMARK(BM_LoadIntoLineStore)->Unit(benchmark::kMillisecond);

// The peer: a plain read of the same file into a vector of strings.
void BM_GetlineIntoVector(benchmark::State& state)
{
    const std::string& file = BenchFile();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BM_GetlineIntoVector)->Unit(benchmark::kMillisecond);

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
