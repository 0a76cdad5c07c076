// The document laid out and painted into an off-screen image on fixed text metrics: a 1 MB mixed page
// (layout, then every 800-pixel screen of it painted in turn, as scrolling through it does) and tables of
// 1k to 16k rows painted screen by screen from the top to the end. Painting skips what is outside the
// clip, so a screen costs the same at any depth: the "measured/screen" counter (characters measured
// while painting) shows it. The peer, when built with it, lays the same pages out (it draws nothing).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/HtmlPages.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "platform/gui/Bitmap.h"

#ifdef KOVRA_BENCH_LITEHTML
#include "bench/LitehtmlPeer.h"
#endif

namespace {

using namespace bench_pages;

constexpr int Width = 600, Screen = 800;

void StartQt()
{
    static int argc = 1;
    static char name[] = "html_paint_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv);
    }
}

struct TPaintedPage {
    TFixedTextMetrics Metrics;
    TBitmap Bmp;
    std::unique_ptr<TCanvasLayout> Measure;
    std::unique_ptr<TSectionList> Doc;
    int Height = 0;

    explicit TPaintedPage(const std::string& Html)
    {
        StartQt();
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(Width, Screen);
        Bmp.Canvas()->SetMetricsSource(&Metrics);
        Measure = std::make_unique<TCanvasLayout>(*Bmp.Canvas());
        Doc = std::make_unique<TSectionList>(Measure.get());
        THtmlParser parser;
        parser.ParseHTMLText(*Doc, Html);
    }
    void Layout()
    {
        int maxWidth = 0, curs = 0;
        Height = LayoutDocument(*Bmp.Canvas(), *Doc, 0, Width, Screen, maxWidth, curs);
    }
    // Every screen from the top to the end; the characters measured.
    int64_t PaintAll(int& Screens)
    {
        int64_t measured = 0;
        Screens = 0;
        const TRect clip{0, 0, Width, Screen};
        for (int y = 0; y < std::max(Height, 1); y += Screen) {
            Doc->SetScrollY(y);
            Bmp.Canvas()->Brush()->SetColor(clWhite);
            Bmp.Canvas()->FillRect(clip);
            TDocPainter painter(*Bmp.Canvas(), *Doc);
            PaintDocument(painter, clip, Width, 0, 0);
            painter.ApplyPlacements();
            measured += painter.MeasuredChars;
            ++Screens;
        }
        return measured;
    }
};

void LayoutAndPaint(benchmark::State& state, const std::string& Html)
{
    TPaintedPage page(Html);
    int screens = 0;
    int64_t measured = 0;
    for (auto _ : state) {
        page.Layout();
        measured = page.PaintAll(screens);
    }
    state.counters["screens"] = screens;
    state.counters["measured/screen"] = double(measured) / std::max(1, screens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Html.size()));
}

void BM_LayoutAndPaintMixedPage(benchmark::State& state) { LayoutAndPaint(state, PageOf(state.range(0))); }
BENCHMARK(BM_LayoutAndPaintMixedPage)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LayoutAndPaintTableRows(benchmark::State& state)
{
    LayoutAndPaint(state, TableRowsHtml(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LayoutAndPaintTableRows)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond);

#ifdef KOVRA_BENCH_LITEHTML
void PeerLayout(benchmark::State& state, const std::string& Html)
{
    TLitehtmlPeer peer(Html);
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Render(Width));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Html.size()));
}
void BM_PeerLayoutMixedPage(benchmark::State& state) { PeerLayout(state, PageOf(state.range(0))); }
BENCHMARK(BM_PeerLayoutMixedPage)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_PeerLayoutTableRows(benchmark::State& state)
{
    PeerLayout(state, TableRowsHtml(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PeerLayoutTableRows)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
