// Layout benchmarks on fixed text metrics (each byte 8 pixels, text height 16 at 12 points): a single
// paragraph of 1, 2, 4 and 8 MB, 1k to 16k paragraphs with a floating picture every tenth, and a page
// of 2,000 form controls, and blocks nested 64 to 255 deep, laid out at 600 pixels. Each size is its own run, so doubling shows in the
// times. Tables of 1k to 16k rows of 5 cells and tables nested 1 to 8 deep (built through the table
// constructors until tables are parsed; the peer reads the same tables as HTML). The peer, when built
// with it, lays the same pages out with the same fixed metrics.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/HtmlPages.h"
#include "html/HtmlBuilder.h"
#include "tests/html/TableBuilder.h"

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

// The same tables for both: Rows rows of 5 cells of two words; or one cell holding the next table,
// Depth deep, beside a cell of text.
std::string TableHtml(int Rows, int Depth)
{
    if (Depth > 0) {
        std::string inner = Depth > 1 ? TableHtml(0, Depth - 1) : "x y";
        return "<table border=1><tr><td>" + inner + "</td><td>cell text</td></tr></table>";
    }
    std::string r = "<table>";
    for (int i = 0; i < Rows; ++i)
        r += "<tr><td>cell one</td><td>cell two</td><td>cell three</td><td>cell four</td><td>cell five</td></tr>";
    return r + "</table>";
}

std::unique_ptr<TTableBlock> BuildTable(TSectionList& Doc, TLayoutCanvas& Canvas, int Rows, int Depth)
{
    tabletest::TTableBuilder b(Doc, &Canvas, Depth > 0 ? "BORDER=1" : "");
    if (Depth > 0) {
        b.Tr();
        TCellObj& c = b.Td(Depth > 1 ? "" : "x y");
        if (Depth > 1)
            c.Cell->AddItem(BuildTable(Doc, Canvas, 0, Depth - 1));
        b.Td("cell text");
        return b.Take();
    }
    for (int i = 0; i < Rows; ++i) {
        b.Tr();
        for (const char* text : {"cell one", "cell two", "cell three", "cell four", "cell five"})
            b.Td(text);
    }
    return b.Take();
}

void LayoutTable(benchmark::State& state, int Rows, int Depth)
{
    TBenchCanvas canvas;
    TSectionList doc(&canvas);
    doc.AddItem(BuildTable(doc, canvas, Rows, Depth));
    for (auto _ : state) {
        int maxWidth = 0, curs = 0;
        benchmark::DoNotOptimize(doc.Layout(canvas, 0, 600, 800, maxWidth, curs));
    }
    state.counters["cell layouts"] = double(doc.CellLayoutWork) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_LayoutTableRows(benchmark::State& state) { LayoutTable(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_LayoutTableRows)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond);
void BM_LayoutNestedTables(benchmark::State& state) { LayoutTable(state, 0, static_cast<int>(state.range(0))); }
BENCHMARK(BM_LayoutNestedTables)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMicrosecond);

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
void BM_PeerTableRows(benchmark::State& state) { PeerPage(state, TableHtml(static_cast<int>(state.range(0)), 0)); }
BENCHMARK(BM_PeerTableRows)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond);
void BM_PeerNestedTables(benchmark::State& state) { PeerPage(state, TableHtml(0, static_cast<int>(state.range(0)))); }
BENCHMARK(BM_PeerNestedTables)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerNested)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
