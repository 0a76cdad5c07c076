// Template completion: a 50-line template (an indented block of 40-character lines) expanded into a text of
// 1,000 lines through the editor's commands, as Shift+Space does it, with the general highlighter attached.
// Beside it, the same finished text put in by one replacement of the selection: the least the editor can
// spend on these bytes. Each expansion should stay well under 50 ms.
#include "editor/gui/ybAutoComplete.h"
#include "editor/highlight/ybGeneralSyn.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string TemplateLines()
{
    std::string list = "big\r\n=procedure Big;\r\n=begin\r\n";
    for (int i = 0; i < 46; ++i)
        list += "=  Value" + std::to_string(i) + " := Compute(" + std::to_string(i) + ", 'text', |x);\r\n";
    list += "=  Done;\r\n=end;\r\n";
    return list;
}

void Prepare(TybEditModel& model, TtavGeneralSyn& syn)
{
    model.SetHighLighter(&syn);
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "line " + std::to_string(i) + " of the text around the expansion\r\n";
    model.SetAllText(text);
    model.SetCaretPosition(TPoint{1, 500});
}

void BM_ExpandTemplate(benchmark::State& state)
{
    TtavGeneralSyn syn;
    TybAutoComplete complete;
    TStringList list;
    list.SetText(TemplateLines());
    complete.SetAutoCompleteList(list);
    TybEditModel model;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare(model, syn);
        model.ReplaceSelection("big");
        state.ResumeTiming();
        complete.Execute("big", model);
    }
    state.counters["lines"] = model.LineCount();
}
BENCHMARK(BM_ExpandTemplate)->Unit(benchmark::kMillisecond);

// Peer: the expansion's text in one replacement.
void BM_ReplaceSelectionWithTheSameText(benchmark::State& state)
{
    TtavGeneralSyn syn;
    TybEditModel model;
    std::string text;
    TStringList list;
    list.SetText(TemplateLines());
    for (int i = 1; i < list.Count(); ++i)
        text += list[i].substr(1) + (i + 1 < list.Count() ? "\r\n" : "");
    for (auto _ : state) {
        state.PauseTiming();
        Prepare(model, syn);
        state.ResumeTiming();
        model.ReplaceSelection(text);
    }
    state.counters["lines"] = model.LineCount();
}
BENCHMARK(BM_ReplaceSelectionWithTheSameText)->Unit(benchmark::kMillisecond);

} // namespace
