// Smart Replace over a large log in the editor's model, as the command runs it: the text handed to the
// replace engine, the replaced text put back as one undoable change. All matches or the first one, in a
// text where every line matches or one line in a thousand does; the change made of the lines that differ,
// as the command makes it, beside the whole text replaced as one selection (as Select All and Paste make
// it). A text of 150 MB (or KOVRA_WHOLE_TEXT_MB) of 1.6 million lines.
//
// Counters, in MB: "heap_peak_mb" the most heap held at once during the command beyond what was held
// before it, "heap_held_mb" what stays held after it (the undo record), "rss_peak_mb" the most resident
// memory of the process during it beyond what was resident before. The heap is counted as in the model
// memory gate (bench/gate/CountedHeap.h); the store's lines live in page blocks outside it.
#include "app/core/WholeText.h"
#include "app/core/tavReplace.h"
#include "bench/ResidentMemory.h"
#include "bench/gate/CountedHeap.h"
#include "editor/model/ybEditModel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using kovra_bench::ResetResidentPeak;
using kovra_bench::StatusBytes;

const std::size_t kTextBytes = [] {
    const char* mb = std::getenv("KOVRA_WHOLE_TEXT_MB");
    return std::size_t(mb && std::atoi(mb) > 0 ? std::atoi(mb) : 150) << 20;
}();

// Log lines of about 95 bytes; every Sparse-th one (every one when Sparse is 1) has "<b>...</b>".
std::string LogText(int Sparse)
{
    std::string text;
    text.reserve(kTextBytes + 256);
    char line[160];
    for (int i = 0; text.size() < kTextBytes; ++i) {
        const bool bold = i % Sparse == Sparse / 2;
        const int n = std::snprintf(
            line, sizeof line, "2026-12-16 02:%02d:%02d.%03d INFO  [worker-%02d] request %07d served %s in %d ms\r\n",
            i / 60000 % 60, i / 1000 % 60, i % 1000, i % 16, i, bold ? "<b>ok</b>" : "ok, plain", i % 97);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

const char kPattern[] = "<b>[*1:</b>]";
const char kReplacement[] = "<strong>[1:]</strong>";

// Args: all matches (1) or the first (0); one line in Sparse matching; the lines that differ put back (1)
// or the whole text as one selection (0).
void BM_SmartReplace(benchmark::State& state)
{
    const bool all = state.range(0) != 0;
    const int sparse = static_cast<int>(state.range(1));
    const bool lines = state.range(2) != 0;
    const std::string text = LogText(sparse);
    TtavReplace engine;
    double heapPeak = 0, heapHeld = 0, rssPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TybEditModel>();
        model->SetAllText(text);
        model->SetModified(false);
        malloc_trim(0);
        counted_heap::Count(true);
        const std::size_t before = counted_heap::InUse();
        counted_heap::ResetPeak();
        const std::size_t rssBefore = StatusBytes("VmRSS");
        ResetResidentPeak();
        state.ResumeTiming();

        {
            std::string result;
            if (engine.Replace(model->GetAllText(), kPattern, kReplacement, all, true, result)) {
                if (lines)
                    ReplaceWholeText(*model, std::move(result));
                else {
                    result.resize(result.size() - 2);
                    model->SelectAll();
                    model->ReplaceSelection(result);
                }
            }
        }

        state.PauseTiming();
        heapPeak = static_cast<double>(counted_heap::Peak() - before) / 1e6;
        heapHeld = static_cast<double>(counted_heap::InUse() - before) / 1e6;
        rssPeak = static_cast<double>(StatusBytes("VmHWM") - rssBefore) / 1e6;
        counted_heap::Count(false);
        if (!model->Modified())
            state.SkipWithError("nothing replaced");
        model.reset();
        state.ResumeTiming();
    }
    state.counters["heap_peak_mb"] = heapPeak;
    state.counters["heap_held_mb"] = heapHeld;
    state.counters["rss_peak_mb"] = rssPeak;
}
BENCHMARK(BM_SmartReplace)->ArgsProduct({{1, 0}, {1, 1000}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
