// The memory of the HTML preview: the viewer control, shown offscreen at 800 x 600, loads the editor's
// lines (an unsaved text) or the saved file (a text with a name) and lays the page out. Beside it, the
// plain parse of the same page into a document and its layout on fixed metrics, the model alone. Pages
// of 4 MB (or KOVRA_PREVIEW_PAGE_MB): running text, a manual, the generated mixed page (many small tags: entities, attributes, small
// tables and lists), inline styles, a table of short cells, and scripts with comments (a small model).
//
// Counters, as multiples of the page's size: "peak_x_page" the most heap held at once during the load
// beyond what was held before it, "held_x_page" what stays held once it is done (the model, laid out);
// for the preview also "rss_peak_x_page", the same peak as the process's resident memory shows it.
// The heap is counted as in the model memory gate (bench/gate/CountedHeap.h).
#include "bench/HtmlPages.h"
#include "bench/OffscreenWindows.h"
#include "bench/ResidentMemory.h"
#include "bench/gate/CountedHeap.h"
#include "editor/store/ybEditList.h"
#include "html/HtmlBuilder.h"
#include "html/gui/HtmlView.h"
#include "platform/core/Streams.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using kovra_bench::ResetResidentPeak;
using kovra_bench::StatusBytes;

using namespace bench_pages;

// KOVRA_PREVIEW_PAGE_MB sets another size (100 for the large pages the figures quote).
const std::size_t kPageBytes = [] {
    const char* mb = std::getenv("KOVRA_PREVIEW_PAGE_MB");
    return std::size_t(mb && std::atoi(mb) > 0 ? std::atoi(mb) : 4) << 20;
}();

enum class TShape : int { Text, Manual, Mixed, InlineStyles, TableCells, Scripts, Count };

const char* NameOf(TShape Shape)
{
    static const char* const names[] = {"text", "manual", "mixed", "inline-styles", "table cells", "scripts"};
    return names[static_cast<int>(Shape)];
}

// Running text: paragraphs of a few lines of words, one line of the editor each.
std::string TextPage(std::size_t Bytes)
{
    std::string page = "<html><head><title>Text</title></head><body>\r\n";
    page.reserve(Bytes + 4096);
    for (int n = 0; page.size() < Bytes; ++n) {
        page += "<p>\r\n";
        for (int l = 0; l < 5; ++l)
            page += "Line " + std::to_string(l) + " of paragraph " + std::to_string(n) +
                    " holds ordinary words of running text, as a letter or a story has.\r\n";
        page += "</p>\r\n";
    }
    return page + "</body></html>\r\n";
}

// Mostly scripts and comments, which the model does not keep: the page's own copies show here.
std::string ScriptPage(std::size_t Bytes)
{
    std::string page = "<html><head><title>Scripts</title></head><body>\r\n";
    page.reserve(Bytes + 4096);
    for (int n = 0; page.size() < Bytes; ++n) {
        page += "<p>Section " + std::to_string(n) + "</p>\r\n<script type=\"text/javascript\">\r\n";
        for (int l = 0; l < 20; ++l)
            page += "  total += values[" + std::to_string(l) + "] * factor; // running sum of the section\r\n";
        page += "</script>\r\n<!-- generated block " + std::to_string(n) +
                ": kept in the source, never shown on the page -->\r\n";
    }
    return page + "</body></html>\r\n";
}

const std::string& PageOf(TShape Shape)
{
    static std::map<TShape, std::string> pages;
    std::string& page = pages[Shape];
    if (page.empty()) {
        switch (Shape) {
        case TShape::Text: page = TextPage(kPageBytes); break;
        case TShape::Manual: page = ShapedPage(TPageShape::Manual, kPageBytes); break;
        case TShape::Mixed: page = MixedPage(kPageBytes); break;
        case TShape::InlineStyles: page = ShapedPage(TPageShape::InlineStyles, kPageBytes); break;
        case TShape::TableCells: page = DenseTablePage(TDenseTable::ShortCells, kPageBytes); break;
        default: page = ScriptPage(kPageBytes); break;
        }
    }
    return page;
}

struct Counted {
    std::size_t before = 0, rssBefore = 0;
    Counted()
    {
        // Free pages go back to the system, so that the resident peak counts what the load takes anew.
        malloc_trim(0);
        counted_heap::Count(true);
        before = counted_heap::InUse();
        counted_heap::ResetPeak();
        rssBefore = StatusBytes("VmRSS");
        ResetResidentPeak();
    }
    void Report(benchmark::State& State, std::size_t PageBytes, bool Resident) const
    {
        const double page = static_cast<double>(PageBytes);
        State.counters["peak_x_page"] = static_cast<double>(counted_heap::Peak() - before) / page;
        State.counters["held_x_page"] = static_cast<double>(counted_heap::InUse() - before) / page;
        if (Resident)
            State.counters["rss_peak_x_page"] = static_cast<double>(StatusBytes("VmHWM") - rssBefore) / page;
        counted_heap::Count(false);
    }
};

struct Viewer : kovra_bench::ShownViewer<THtmlView> {
    Viewer() : ShownViewer("preview_memory_bench") {}
};

// F2 on an unsaved text: the viewer reads the editor's lines.
void BM_PreviewLines(benchmark::State& state)
{
    const auto shape = static_cast<TShape>(state.range(0));
    const std::string& page = PageOf(shape);
    Viewer v;
    TybEditList lines;
    lines.SetText(page);
    for (auto _ : state) {
        v.View->Clear();
        const Counted counted;
        v.View->LoadFromStrings(lines);
        state.PauseTiming();
        counted.Report(state, page.size(), true);
        state.ResumeTiming();
    }
    state.SetLabel(NameOf(shape));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PreviewLines)
    ->DenseRange(0, static_cast<int>(TShape::Count) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// F2 on a saved text: the viewer reads the file.
void BM_PreviewFile(benchmark::State& state)
{
    const auto shape = static_cast<TShape>(state.range(0));
    const std::string& page = PageOf(shape);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kovra-preview-" + std::to_string(state.range(0)) + ".htm"))
            .string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << page;
    Viewer v;
    for (auto _ : state) {
        v.View->Clear();
        const Counted counted;
        v.View->LoadFromFile(path);
        state.PauseTiming();
        counted.Report(state, page.size(), true);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.SetLabel(NameOf(shape));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PreviewFile)
    ->DenseRange(0, static_cast<int>(TShape::Count) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The plain parse of the same page from a buffer and its layout on fixed metrics: the model alone.
void BM_ParseLayout(benchmark::State& state)
{
    const auto shape = static_cast<TShape>(state.range(0));
    const std::string& page = PageOf(shape);
    TBenchCanvas canvas;
    THtmlParser parser;
    for (auto _ : state) {
        const Counted counted;
        {
            TSectionList doc(&canvas);
            parser.ParseHTMLBuffer(doc, page.data(), page.size());
            int maxWidth = 0, curs = 0;
            benchmark::DoNotOptimize(doc.Layout(canvas, 0, 780, 600, maxWidth, curs));
            state.PauseTiming();
            counted.Report(state, page.size(), false);
            state.ResumeTiming();
        }
    }
    state.SetLabel(NameOf(shape));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseLayout)
    ->DenseRange(0, static_cast<int>(TShape::Count) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
