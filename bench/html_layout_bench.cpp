// Layout benchmarks on fixed text metrics (each byte 8 pixels, text height 16 at 12 points): a single
// paragraph of 1, 2, 4 and 8 MB, 1k to 16k paragraphs with a floating picture every tenth, and a page
// of 2,000 form controls, and blocks nested 64 to 255 deep, laid out at 600 pixels. Each size is its own run, so doubling shows in the
// times. The peer, when built with it, lays the same pages out with the same fixed metrics.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "html/DocObjects.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"

#ifdef KOVRA_BENCH_LITEHTML
#include "bench/LitehtmlPeer.h"
#endif

namespace {

// Pictures take their WIDTH and HEIGHT.
class TBenchCanvas : public TFixedLayoutCanvas {
public:
    void SizeObject(TFloatingObj& Obj, int /*AvailWidth*/, TFontObj* /*Run*/) override
    {
        if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
            Obj.ObjWidth = img->SpecWidth;
            Obj.ObjHeight = img->SpecHeight;
        }
    }
};

// Controls of a fixed size (a window control's place in the text).
class TBenchControl : public TFormControlObj {
public:
    using TFormControlObj::TFormControlObj;
    void ApplyStyle(const TProperties&) override {}
    int Width() const override { return 125; }
    int Height() const override { return 24; }
};

class TBenchHost : public TDocumentHost {
public:
    std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind Kind,
                                                       const TAttributeList& Attributes, const TProperties*,
                                                       TCellBasic*) override
    {
        return std::make_unique<TBenchControl>(Document, Pos, Attributes, Kind);
    }
    void CreatePanel(TPanelObj&) override {}
    void ClonePanel(TPanelObj&, const TPanelObj&, TSectionList*) override {}
};

std::string Paragraph(std::size_t Bytes)
{
    std::string page = "<html><body><p>";
    for (int i = 0; page.size() < Bytes; ++i)
        page += "word" + std::to_string(i % 1000) + " text ";
    return page + "</p></body></html>";
}

std::string Paragraphs(int Count)
{
    std::string page = "<html><body>";
    for (int i = 0; i < Count; ++i) {
        page += "<p>";
        if (i % 10 == 0)
            page += "<img src=\"pic.gif\" width=40 height=60 align=left>";
        page +=
            "A paragraph of some words that wraps onto a second line at this width, with more "
            "words after the break so that it does.</p>";
    }
    return page + "</body></html>";
}

std::string Controls(int Count)
{
    std::string page = "<html><body><form>";
    for (int i = 0; i < Count; ++i)
        page += "Field " + std::to_string(i) + " <input name=f" + std::to_string(i) + "> ";
    return page + "</form></body></html>";
}

std::string Nested(int Depth)
{
    std::string page = "<html><body>";
    for (int i = 0; i < Depth; ++i)
        page += "<div>Level " + std::to_string(i) + " text ";
    page += "innermost";
    for (int i = 0; i < Depth; ++i)
        page += "</div>";
    return page + "</body></html>";
}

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
BENCHMARK(BM_PeerNested)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
