// Layout benchmarks on fixed text metrics (each byte 8 pixels, text height 16 at 12 points): a single
// paragraph of 1, 2, 4 and 8 MB, 1k to 16k paragraphs with a floating picture every tenth, and a page
// of 2,000 form controls, and blocks nested 64 to 255 deep, laid out at 600 pixels. Each size is its own
// run, so doubling shows in the times. Tables in four shapes: 1k to 16k rows of 5 cells, 25 to 200
// columns, nesting 1 to 10 deep, and a cell spanning every row with column spans between; the large
// shapes laid out again (after a first layout outside the timing) and laid out for the first time after
// a parse (rows and spanned rows on to 64k). The peer, when built with it, lays the same pages out with the same fixed
// metrics; the table rows of both show the page's height.
//
// A first layout runs on a heap trimmed after the last page went, as in a fresh process; with
// repetitions the program closes with each doubling's time ratio (of the medians and of the fastest
// repetitions) for every benchmark whose sizes double.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/HtmlPages.h"
#include "html/HtmlBuilder.h"

#ifdef KOVRA_BENCH_LITEHTML
#include "bench/LitehtmlPeer.h"
#endif

namespace {

using namespace bench_pages;

void LayoutPage(benchmark::State& state, const std::string& Page)
{
    TBenchCanvas canvas;
    TBenchHost host;
    TSectionList doc(&canvas);
    doc.Host = &host;
    THtmlParser parser;
    parser.ParseHTMLText(doc, Page);
    int64_t measured = 0;
    for (auto _ : state) {
        canvas.MeasuredChars = 0;
        int maxWidth = 0, curs = 0;
        benchmark::DoNotOptimize(doc.Layout(canvas, 0, 600, 800, maxWidth, curs));
        measured = canvas.MeasuredChars;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page.size()));
    state.counters["measured/char"] = double(measured) / double(std::max<int64_t>(1, doc.CharCount));
}

void BM_LayoutParagraph(benchmark::State& state)
{
    LayoutPage(state, Paragraph(static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_LayoutParagraph)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LayoutFloatingPictures(benchmark::State& state)
{
    LayoutPage(state, Paragraphs(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LayoutFloatingPictures)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

void BM_LayoutControls(benchmark::State& state) { LayoutPage(state, Controls(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_LayoutControls)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LayoutNested(benchmark::State& state) { LayoutPage(state, Nested(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_LayoutNested)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);

// 1k to 16k rows, each size twice the last.
void DoublingRows(benchmark::internal::Benchmark* B)
{
    for (int rows = 1000; rows <= 16000; rows *= 2)
        B->Arg(rows);
}
// On to 64k rows: the first layout of a long table.
void DoublingRowsTo64k(benchmark::internal::Benchmark* B)
{
    for (int rows = 1000; rows <= 64000; rows *= 2)
        B->Arg(rows);
}

// Repetitions report their fastest too: the machine's load only ever slows a repetition down.
void WithMinimum(benchmark::internal::Benchmark* B)
{
    B->ComputeStatistics("min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); });
}

// The page faults of the process so far (those served without reading a file).
int64_t PageFaults()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

// A parsed table page laid out again and again after a first layout outside the timing (Fresh: every
// run lays out a newly parsed page, the parse untimed), with the cell layouts and width ranges of one
// run, the page's height and the page faults a row (of all runs).
void LayoutTable(benchmark::State& state, TTableShape Shape, bool Fresh = false)
{
    const std::string page = TableHtml(Shape, static_cast<int>(state.range(0)));
    TBenchCanvas canvas;
    auto doc = std::make_unique<TSectionList>(&canvas);
    THtmlParser parser;
    parser.ParseHTMLText(*doc, page);
    uint64_t cells = 0, ranges = 0;
    int64_t faults = 0;
    int height = 0;
    if (!Fresh) {
        int maxWidth = 0, curs = 0;
        doc->Layout(canvas, 0, 600, 800, maxWidth, curs);
    }
    for (auto _ : state) {
        if (Fresh) {
            state.PauseTiming();
            doc = std::make_unique<TSectionList>(&canvas);
            parser.ParseHTMLText(*doc, page);
            state.ResumeTiming();
        }
        const uint64_t c0 = doc->CellLayoutWork, r0 = doc->WidthRangeWork;
        const int64_t f0 = PageFaults();
        int maxWidth = 0, curs = 0;
        height = doc->Layout(canvas, 0, 600, 800, maxWidth, curs);
        benchmark::DoNotOptimize(height);
        faults += PageFaults() - f0;
        cells = doc->CellLayoutWork - c0;
        ranges = doc->WidthRangeWork - r0;
        if (Fresh) {
            state.PauseTiming();
            doc.reset();
            malloc_trim(0); // the next layout finds the heap a fresh process would
            state.ResumeTiming();
        }
    }
    state.counters["cell layouts"] = double(cells);
    state.counters["width ranges"] = double(ranges);
    state.counters["height"] = height;
    state.counters["faults/row"] = double(faults) / double(state.iterations()) / double(state.range(0));
}

void BM_LayoutTableRows(benchmark::State& state) { LayoutTable(state, tsRows); }
BENCHMARK(BM_LayoutTableRows)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
void BM_FirstLayoutTableRows(benchmark::State& state) { LayoutTable(state, tsRows, true); }
BENCHMARK(BM_FirstLayoutTableRows)->Apply(DoublingRowsTo64k)->Apply(WithMinimum)->Unit(benchmark::kMillisecond);
void BM_LayoutTableColumns(benchmark::State& state) { LayoutTable(state, tsColumns); }
BENCHMARK(BM_LayoutTableColumns)->RangeMultiplier(2)->Range(25, 200)->Unit(benchmark::kMillisecond);
void BM_FirstLayoutTableColumns(benchmark::State& state) { LayoutTable(state, tsColumns, true); }
BENCHMARK(BM_FirstLayoutTableColumns)->RangeMultiplier(2)->Range(25, 200)->Unit(benchmark::kMillisecond);
void BM_LayoutNestedTables(benchmark::State& state) { LayoutTable(state, tsNested); }
BENCHMARK(BM_LayoutNestedTables)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(10)->Unit(benchmark::kMicrosecond);
void BM_LayoutSpannedTable(benchmark::State& state) { LayoutTable(state, tsSpans); }
BENCHMARK(BM_LayoutSpannedTable)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
void BM_FirstLayoutSpannedTable(benchmark::State& state) { LayoutTable(state, tsSpans, true); }
BENCHMARK(BM_FirstLayoutSpannedTable)->Apply(DoublingRowsTo64k)->Apply(WithMinimum)->Unit(benchmark::kMillisecond);

#ifdef KOVRA_BENCH_LITEHTML
void PeerPage(benchmark::State& state, const std::string& Page)
{
    TLitehtmlPeer peer(Page);
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Render(600));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page.size()));
}
void BM_PeerParagraph(benchmark::State& state)
{
    PeerPage(state, Paragraph(static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_PeerParagraph)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
void BM_PeerFloatingPictures(benchmark::State& state) { PeerPage(state, Paragraphs(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_PeerFloatingPictures)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);
void BM_PeerControls(benchmark::State& state) { PeerPage(state, Controls(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_PeerControls)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
void BM_PeerNested(benchmark::State& state) { PeerPage(state, Nested(static_cast<int>(state.range(0)))); }
void PeerTable(benchmark::State& state, TTableShape Shape)
{
    TLitehtmlPeer peer(TableHtml(Shape, static_cast<int>(state.range(0))));
    peer.Render(600); // laid out again, as ours
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Render(600));
    state.counters["height"] = peer.Height();
}
void BM_PeerTableRows(benchmark::State& state) { PeerTable(state, tsRows); }
BENCHMARK(BM_PeerTableRows)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
void BM_PeerTableColumns(benchmark::State& state) { PeerTable(state, tsColumns); }
BENCHMARK(BM_PeerTableColumns)->RangeMultiplier(2)->Range(25, 200)->Unit(benchmark::kMillisecond);
void BM_PeerNestedTables(benchmark::State& state) { PeerTable(state, tsNested); }
BENCHMARK(BM_PeerNestedTables)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(10)->Unit(benchmark::kMicrosecond);
// The peer's first layout of a freshly read page (the reading untimed, and slow: some 3 s for 8k rows,
// 70 s for 64k), as ours after a parse: 8k to 32k rows, two layouts a repetition.
void PeerDoublingRows(benchmark::internal::Benchmark* B)
{
    for (int rows = 8000; rows <= 32000; rows *= 2)
        B->Arg(rows);
    B->Iterations(2);
}
void PeerFirstTable(benchmark::State& state, TTableShape Shape)
{
    const std::string page = TableHtml(Shape, static_cast<int>(state.range(0)));
    int height = 0;
    int64_t faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<TLitehtmlPeer>(page);
        state.ResumeTiming();
        const int64_t f0 = PageFaults();
        benchmark::DoNotOptimize(peer->Render(600));
        faults += PageFaults() - f0;
        state.PauseTiming();
        height = peer->Height();
        peer.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["height"] = height;
    state.counters["faults/row"] = double(faults) / double(state.iterations()) / double(state.range(0));
}
void BM_PeerFirstLayoutTableRows(benchmark::State& state) { PeerFirstTable(state, tsRows); }
BENCHMARK(BM_PeerFirstLayoutTableRows)->Apply(PeerDoublingRows)->Apply(WithMinimum)->Unit(benchmark::kMillisecond);
void BM_PeerFirstLayoutSpannedTable(benchmark::State& state) { PeerFirstTable(state, tsSpans); }
BENCHMARK(BM_PeerFirstLayoutSpannedTable)->Apply(PeerDoublingRows)->Apply(WithMinimum)->Unit(benchmark::kMillisecond);
void BM_PeerSpannedTable(benchmark::State& state) { PeerTable(state, tsSpans); }
BENCHMARK(BM_PeerSpannedTable)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerNested)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);
#endif

// Prints what it is given and, at the end, the time ratio of each doubling of a benchmark's size: of
// the medians and of the fastest repetitions, or of the single runs without repetitions.
class TDoublingReporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only.
    TDoublingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& r : Runs) {
            const std::string& kind = r.run_type == Run::RT_Aggregate ? r.aggregate_name : std::string("time");
            if (kind != "time" && kind != "median" && kind != "min")
                continue;
            if (kind == "time" && r.repetitions > 1)
                continue; // the aggregates tell
            char* end = nullptr;
            const long size = std::strtol(r.run_name.args.c_str(), &end, 10);
            if (r.run_name.args.empty() || *end != '\0' || r.error_occurred)
                continue;
            FTimes[r.run_name.function_name][kind][size] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        for (const auto& [name, kinds] : FTimes)
            for (const auto& [kind, times] : kinds) {
                std::string steps;
                for (auto it = times.begin(); std::next(it) != times.end(); ++it) {
                    const auto next = std::next(it);
                    if (next->first != 2 * it->first || it->second <= 0)
                        continue;
                    char step[64];
                    std::snprintf(step, sizeof step, " %ld>%ld %.2f", it->first, next->first,
                                  next->second / it->second);
                    steps += step;
                }
                if (!steps.empty())
                    GetOutputStream() << name << " per doubling (" << kind << "):" << steps << "\n";
            }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, std::map<std::string, std::map<long, double>>> FTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TDoublingReporter display;
    benchmark::RunSpecifiedBenchmarks(&display);
    benchmark::Shutdown();
    return 0;
}
