// The viewer control offscreen beside the GUI toolkit's rich-text browser on the same pages: loading
// and laying out a 2 MB page (20,000 paragraphs and a 2,000-row table), laying it out again at another
// width, and scrolling it line by line with the repaint of every step, at the top of a short page and
// of the long one (a long page scrolls at the cost of a short one). The load and the layouts are also
// measured beside litehtml on the same page (it measures text with fixed metrics and draws nothing, so
// its figures hold no font work and no paint).
#include "bench/OffscreenWindows.h"
#include "html/gui/HtmlView.h"
#include "platform/core/StringList.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>

#include <string>

#ifdef KOVRA_BENCH_LITEHTML
#include "bench/LitehtmlPeer.h"
#endif

namespace {

QApplication& App() { return kovra_bench::OffscreenApp("viewer_bench"); }

std::string Page(int Paragraphs, int Rows)
{
    std::string s = "<html><body>";
    for (int i = 0; i < Paragraphs; ++i)
        s += "<p>Paragraph " + std::to_string(i) +
             " holds a sentence of ordinary words, <b>some bold</b> and <a href=\"#x\">a link</a>.</p>\n";
    s += "<table border=1>";
    for (int r = 0; r < Rows; ++r)
        s += "<tr><td>row " + std::to_string(r) + "</td><td>second cell</td><td>third</td></tr>\n";
    return s + "</table></body></html>";
}

const std::string& LongPage()
{
    static const std::string p = Page(20000, 2000);
    return p;
}

// The toolkit's browser, shown at 800 x 600.
struct Peer {
    QTextBrowser B;
    Peer()
    {
        App();
        B.resize(800, 600);
        B.show();
    }
    void Load(const std::string& Html) { B.setHtml(QString::fromLatin1(Html.c_str())); }
    // The bar set to step a line of 16 pixels.
    QScrollBar& LineBar()
    {
        QScrollBar* bar = B.verticalScrollBar();
        bar->setSingleStep(16);
        return *bar;
    }
};

struct Ours : kovra_bench::ShownViewer<THtmlView> {
    THtmlView* V = View;
    Ours() : ShownViewer("viewer_bench") {}
    void Load(const std::string& Html)
    {
        TStringList s;
        s.SetText(Html);
        V->LoadFromStrings(s);
    }
};

void BM_Ours_LoadLayout2MB(benchmark::State& state)
{
    Ours o;
    for (auto _ : state)
        o.Load(LongPage());
    state.counters["bytes"] = static_cast<double>(LongPage().size());
}
BENCHMARK(BM_Ours_LoadLayout2MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Peer_LoadLayout2MB(benchmark::State& state)
{
    Peer p;
    const QString html = QString::fromLatin1(LongPage().c_str());
    for (auto _ : state) {
        p.B.setHtml(html);
        benchmark::DoNotOptimize(p.B.document()->size().height()); // forces the layout
    }
}
BENCHMARK(BM_Peer_LoadLayout2MB)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KOVRA_BENCH_LITEHTML
void BM_Litehtml_LoadLayout2MB(benchmark::State& state)
{
    for (auto _ : state) {
        TLitehtmlPeer peer(LongPage());
        benchmark::DoNotOptimize(peer.Render(800));
    }
}
BENCHMARK(BM_Litehtml_LoadLayout2MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Litehtml_RelayoutWidth(benchmark::State& state)
{
    TLitehtmlPeer peer(LongPage());
    peer.Render(800);
    int w = 800;
    for (auto _ : state) {
        w = w == 800 ? 640 : 800;
        benchmark::DoNotOptimize(peer.Render(w));
    }
}
BENCHMARK(BM_Litehtml_RelayoutWidth)->Unit(benchmark::kMillisecond)->Iterations(4);
#endif

void BM_Ours_RelayoutWidth(benchmark::State& state)
{
    Ours o;
    o.Load(LongPage());
    int w = 800;
    for (auto _ : state) {
        w = w == 800 ? 640 : 800;
        o.V->SetBounds(0, 0, w, 600);
    }
}
BENCHMARK(BM_Ours_RelayoutWidth)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_Peer_RelayoutWidth(benchmark::State& state)
{
    Peer p;
    p.Load(LongPage());
    int w = 800;
    for (auto _ : state) {
        w = w == 800 ? 640 : 800;
        p.B.resize(w, 600);
        benchmark::DoNotOptimize(p.B.document()->size().height());
    }
}
BENCHMARK(BM_Peer_RelayoutWidth)->Unit(benchmark::kMillisecond)->Iterations(4);

// One line down and its repaint; Arg 0 a page of 40 paragraphs, 1 the 2 MB page.
void BM_Ours_ScrollLine(benchmark::State& state)
{
    Ours o;
    o.Load(state.range(0) ? LongPage() : Page(40, 0));
    const int range = o.V->DocHeight() - o.V->PaintPanel().Height();
    for (auto _ : state) {
        if (o.V->VScrollPos() >= range)
            o.V->ScrollToY(0);
        o.V->VScrollBar().Scroll(SB_LINEDOWN, 0);
        o.V->PaintPanel().Repaint();
    }
}
BENCHMARK(BM_Ours_ScrollLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One line down by the bar and the paint it causes (the strip the scroll uncovers); Arg 0 a page of 200
// paragraphs, 1 the same with a text field in every fifth paragraph. Counter: lines drawn per step.
std::string FieldPage(bool Fields)
{
    std::string s = "<html><body>";
    for (int i = 0; i < 200; ++i) {
        s += "<p>Paragraph " + std::to_string(i) + " holds a sentence of ordinary words";
        if (Fields && i % 5 == 0)
            s += " <input name=f" + std::to_string(i) + ">";
        s += ".</p>\n";
    }
    return s + "</body></html>";
}

void BM_Ours_ScrollLineStrip(benchmark::State& state)
{
    Ours o;
    o.Load(FieldPage(state.range(0) != 0));
    o.V->PaintPanel().Repaint();
    const int range = o.V->DocHeight() - o.V->PaintPanel().Height();
    int64_t steps = 0, lines = 0;
    for (auto _ : state) {
        if (o.V->VScrollPos() >= range) {
            o.V->ScrollToY(0);
            o.V->PaintPanel().Repaint();
        }
        const int64_t before = o.V->LinesDrawn;
        o.V->VScrollBar().Scroll(SB_LINEDOWN, 0);
        QApplication::processEvents();
        lines += o.V->LinesDrawn - before;
        ++steps;
    }
    state.counters["lines_per_step"] = steps ? double(lines) / double(steps) : 0.0;
}
BENCHMARK(BM_Ours_ScrollLineStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Peer_ScrollLineStrip(benchmark::State& state)
{
    Peer p;
    p.Load(FieldPage(state.range(0) != 0));
    QScrollBar& bar = p.LineBar();
    for (auto _ : state) {
        if (bar.value() >= bar.maximum())
            bar.setValue(0);
        bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Peer_ScrollLineStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Peer_ScrollLine(benchmark::State& state)
{
    Peer p;
    p.Load(state.range(0) ? LongPage() : Page(40, 0));
    QScrollBar& bar = p.LineBar();
    for (auto _ : state) {
        if (bar.value() >= bar.maximum())
            bar.setValue(0);
        bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        p.B.viewport()->repaint();
    }
}
BENCHMARK(BM_Peer_ScrollLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
