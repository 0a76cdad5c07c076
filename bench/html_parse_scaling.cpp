// Scaling of the HTML parse: the whole parse into the document model of generated pages of 1, 2, 4, 8
// and 32 MB (entities, attributes, comments, tables, lists, pictures), each size its own run, beside
// libxml2 building its tree from the same pages; then parse and layout of a page whose table has 2,000
// rows and of one 10 MB paragraph (layout on fixed metrics). Doubling the page should double the time.
#include <benchmark/benchmark.h>

#ifdef KOVRA_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#endif

#include <map>
#include <string>

#include "bench/HtmlPages.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"

namespace {

using namespace bench_pages;

void BM_ParseScaling(benchmark::State& state)
{
    const std::string& page = PageOf(state.range(0));
    THtmlParser parser;
    for (auto _ : state) {
        TSectionList doc;
        parser.ParseHTMLBuffer(doc, page.data(), page.size());
        benchmark::DoNotOptimize(doc.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseScaling)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

#ifdef KOVRA_BENCH_LIBXML2
void BM_LibXml2Scaling(benchmark::State& state)
{
    const std::string& page = PageOf(state.range(0));
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NODEFDTD | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    for (auto _ : state) {
        htmlDocPtr doc =
            htmlReadMemory(page.data(), static_cast<int>(page.size()), "bench.html", "windows-1251", options);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LibXml2Scaling)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
#endif

void ParseAndLayout(benchmark::State& state, const std::string& Page)
{
    TFixedLayoutCanvas canvas;
    THtmlParser parser;
    for (auto _ : state) {
        TSectionList doc(&canvas);
        parser.ParseHTMLBuffer(doc, Page.data(), Page.size());
        int maxWidth = 0, curs = 0;
        benchmark::DoNotOptimize(doc.Layout(canvas, 0, 600, 800, maxWidth, curs));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page.size()));
}

void BM_ParseAndLayoutTableRows(benchmark::State& state)
{
    std::string page = "<html><body><table border=1>";
    for (int i = 0; i < state.range(0); ++i)
        page += "<tr><td>row " + std::to_string(i) + "</td><td>some cell text in the second column</td></tr>";
    ParseAndLayout(state, page + "</table></body></html>");
}
BENCHMARK(BM_ParseAndLayoutTableRows)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ParseAndLayoutParagraph(benchmark::State& state)
{
    std::string page = "<html><body><p>";
    for (int i = 0; page.size() < static_cast<std::size_t>(state.range(0)) << 20; ++i)
        page += "word" + std::to_string(i % 1000) + " text ";
    ParseAndLayout(state, page + "</p></body></html>");
}
BENCHMARK(BM_ParseAndLayoutParagraph)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
