// Layout benchmarks on fixed text metrics (each byte 8 pixels, text height 16 at 12 points): a single
// paragraph of 1, 2, 4 and 8 MB, 1k to 16k paragraphs with a floating picture every tenth, and a page
// of 2,000 form controls, and blocks nested 64 to 255 deep, laid out at 600 pixels. Each size is its own
// run, so doubling shows in the times. Tables in four shapes: 1k to 16k rows of 5 cells, 25 to 200
// columns, nesting 1 to 10 deep, and a cell spanning every row with column spans between; the large
// shapes laid out again (after a first layout outside the timing) and laid out for the first time after
// a parse (rows and spanned rows on to 64k). The peer, when built with it, lays the same pages out with the same fixed
// metrics; the table rows of both show the page's height.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

// A parsed table page laid out again and again after a first layout outside the timing (Fresh: every
// run lays out a newly parsed page, the parse untimed), with the cell layouts and width ranges of one
// run and the page's height.
void LayoutTable(benchmark::State& state, TTableShape Shape, bool Fresh = false)
{
    const std::string page = TableHtml(Shape, static_cast<int>(state.range(0)));
    TBenchCanvas canvas;
    auto doc = std::make_unique<TSectionList>(&canvas);
    THtmlParser parser;
    parser.ParseHTMLText(*doc, page);
    uint64_t cells = 0, ranges = 0;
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
        int maxWidth = 0, curs = 0;
        height = doc->Layout(canvas, 0, 600, 800, maxWidth, curs);
        benchmark::DoNotOptimize(height);
        cells = doc->CellLayoutWork - c0;
        ranges = doc->WidthRangeWork - r0;
        if (Fresh) {
            state.PauseTiming();
            doc.reset();
            state.ResumeTiming();
        }
    }
    state.counters["cell layouts"] = double(cells);
    state.counters["width ranges"] = double(ranges);
    state.counters["height"] = height;
}

void BM_LayoutTableRows(benchmark::State& state) { LayoutTable(state, tsRows); }
BENCHMARK(BM_LayoutTableRows)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
void BM_FirstLayoutTableRows(benchmark::State& state) { LayoutTable(state, tsRows, true); }
BENCHMARK(BM_FirstLayoutTableRows)->Apply(DoublingRowsTo64k)->Unit(benchmark::kMillisecond);
void BM_LayoutTableColumns(benchmark::State& state) { LayoutTable(state, tsColumns); }
BENCHMARK(BM_LayoutTableColumns)->RangeMultiplier(2)->Range(25, 200)->Unit(benchmark::kMillisecond);
void BM_FirstLayoutTableColumns(benchmark::State& state) { LayoutTable(state, tsColumns, true); }
BENCHMARK(BM_FirstLayoutTableColumns)->RangeMultiplier(2)->Range(25, 200)->Unit(benchmark::kMillisecond);
void BM_LayoutNestedTables(benchmark::State& state) { LayoutTable(state, tsNested); }
BENCHMARK(BM_LayoutNestedTables)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(10)->Unit(benchmark::kMicrosecond);
void BM_LayoutSpannedTable(benchmark::State& state) { LayoutTable(state, tsSpans); }
BENCHMARK(BM_LayoutSpannedTable)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
void BM_FirstLayoutSpannedTable(benchmark::State& state) { LayoutTable(state, tsSpans, true); }
BENCHMARK(BM_FirstLayoutSpannedTable)->Apply(DoublingRowsTo64k)->Unit(benchmark::kMillisecond);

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
void BM_PeerSpannedTable(benchmark::State& state) { PeerTable(state, tsSpans); }
BENCHMARK(BM_PeerSpannedTable)->Apply(DoublingRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerNested)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
