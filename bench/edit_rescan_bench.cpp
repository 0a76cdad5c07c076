// A one-character edit at the top of a text whose highlighter states do not change after line 2: the
// rescan stops where the stored states agree again, so the edit costs the same in 1,000 and 1,000,000
// lines. The counter gives the lines the highlighter scanned per edit.
#include "editor/model/ybEditModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Every line is one token; a line starting with "{" opens a comment state that the next line closes.
class LineHighlighter : public TybCustomHighLighter {
public:
    bool GetEol() override { return done_; }
    TybRange GetRange() override { return range_; }
    void Next() override
    {
        if (!done_ && text_.size() > 0 && text_[0] == '{')
            range_ = 5;
        else if (!done_)
            range_ = 4;
        done_ = true;
    }
    void SetLine(const std::string& Text, int) override
    {
        text_ = Text;
        done_ = Text.empty();
        ++scanned;
    }
    void SetRange(TybRange Value) override { range_ = Value; }
    void ResetRange() override { range_ = 4; }

    long long scanned = 0;

private:
    std::string text_;
    bool done_ = true;
    TybRange range_ = 4;
};

void BM_TypeAtTheTop(benchmark::State& state)
{
    TybEditModel editor;
    LineHighlighter highlighter;
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "    <td class=\"cell\">" + std::to_string(i) + "</td>\r\n";
    editor.SetAllText(text);
    editor.SetHighLighter(&highlighter);
    editor.SetCaretPosition(TPoint{1, 1});
    highlighter.scanned = 0;
    long long edits = 0;
    for (auto _ : state) {
        // "{" changes line 2's start state; the state after line 2 is the same as before.
        editor.ExecuteEditorCommand(ecChar, '{', nullptr);
        editor.ExecuteEditorCommand(ecDeleteLastChar, 0, nullptr);
        edits += 2;
    }
    state.counters["lines_scanned_per_edit"] =
        static_cast<double>(highlighter.scanned) / static_cast<double>(edits > 0 ? edits : 1);
}
BENCHMARK(BM_TypeAtTheTop)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
