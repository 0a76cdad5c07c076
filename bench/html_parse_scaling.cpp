// Scaling of the HTML parse: the whole parse into the document model of generated pages of 1, 2, 4, 8
// and 32 MB (entities, attributes, comments, tables, lists, pictures), each size its own run, beside
// libxml2 building its tree from the same pages; pages of 4 MB shaped as manuals, API references,
// source listings, nested lists and pages of inline styles, each beside libxml2, and a 5 MB page of nested
// tables, lists, select lists and text areas beside libxml2, with the memory each tree holds per byte of
// HTML ("bytes_per_byte", for the generated pages too) and the cost of a tiny page ("fixed_bytes"); then
// parse and layout of a page whose table has 2,000 rows and of one 10 MB paragraph (layout on fixed
// metrics). Doubling the page should double the time. Both parsers are handed the same ASCII bytes and
// told the encoding that needs no conversion (libxml2 UTF-8, ours the code page).
//
// The memory columns count the same way for both parsers (bench/gate/CountedHeap.h: ours allocates
// through operator new, libxml2 through the functions given to xmlMemSetup).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/HtmlPages.h"
#include "bench/ParseToModel.h"
#include "bench/gate/CountedHeap.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"

namespace {

using namespace bench_pages;

#ifdef KOVRA_BENCH_LIBXML2
// Before libxml2 allocates anything.
[[maybe_unused]] const int gXmlCounted =
    xmlMemSetup(counted_heap::Free, counted_heap::Malloc, counted_heap::Realloc, counted_heap::Strdup);
#endif

std::size_t HeapInUse() { return counted_heap::InUse(); }

const std::string& ShapeOf(int64_t Shape)
{
    static std::map<int64_t, std::string> pages;
    std::string& page = pages[Shape];
    if (page.empty())
        page = ShapedPage(static_cast<TPageShape>(Shape), std::size_t{4} << 20);
    return page;
}

// The heap a parse leaves in use (the model it built), measured once outside the timed loop.
template <class ParseFn>
void CountModelBytes(benchmark::State& state, const std::string& Page, ParseFn&& Parse)
{
    counted_heap::Count(true);
    const std::size_t before = HeapInUse();
    const std::size_t held = Parse(Page) - before;
    state.counters["bytes_per_byte"] = static_cast<double>(held) / static_cast<double>(Page.size());
    const std::string tiny = "<html><head><title>t</title></head><body><p>x</p></body></html>";
    const std::size_t tinyBefore = HeapInUse();
    state.counters["fixed_bytes"] = static_cast<double>(Parse(tiny) - tinyBefore);
    counted_heap::Count(false);
}

// The heap in use while the model of Page is held.
std::size_t HeapWithModel(const std::string& Page)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLBuffer(doc, Page.data(), Page.size());
    return HeapInUse();
}

void BM_ParseShape(benchmark::State& state)
{
    const std::string& page = ShapeOf(state.range(0));
    ParseToModel(state, page);
    state.SetLabel(ShapeName(static_cast<TPageShape>(state.range(0))));
    CountModelBytes(state, page, HeapWithModel);
}
BENCHMARK(BM_ParseShape)->DenseRange(0, static_cast<int>(TPageShape::Count) - 1)->Unit(benchmark::kMillisecond);

void BM_ParseScaling(benchmark::State& state)
{
    const std::string& page = PageOf(state.range(0));
    ParseToModel(state, page);
    CountModelBytes(state, page, HeapWithModel);
}
BENCHMARK(BM_ParseScaling)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

const std::string& Structures()
{
    static const std::string page = StructuresPage(std::size_t{5} << 20);
    return page;
}

// 5 MB of nested tables, lists, select lists and text areas.
void BM_ParseStructures(benchmark::State& state)
{
    const std::string& page = Structures();
    ParseToModel(state, page);
}
BENCHMARK(BM_ParseStructures)->Unit(benchmark::kMillisecond);

#ifdef KOVRA_BENCH_LIBXML2
void BM_LibXml2Scaling(benchmark::State& state) { LibXml2ParseToTree(state, PageOf(state.range(0))); }
BENCHMARK(BM_LibXml2Scaling)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_LibXml2Shape(benchmark::State& state)
{
    const std::string& page = ShapeOf(state.range(0));
    LibXml2ParseToTree(state, page);
    state.SetLabel(ShapeName(static_cast<TPageShape>(state.range(0))));
    CountModelBytes(state, page, [](const std::string& Page) {
        htmlDocPtr doc = LibXml2Read(Page);
        const std::size_t held = HeapInUse();
        xmlFreeDoc(doc);
        return held;
    });
}
BENCHMARK(BM_LibXml2Shape)->DenseRange(0, static_cast<int>(TPageShape::Count) - 1)->Unit(benchmark::kMillisecond);

void BM_LibXml2Structures(benchmark::State& state) { LibXml2ParseToTree(state, Structures()); }
BENCHMARK(BM_LibXml2Structures)->Unit(benchmark::kMillisecond);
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
