// Marking visited links in a frame set offscreen: four frames holding 2,000 links in all, 50 visited
// entries. CheckVisitedLinks expands each link once and looks it up in a set of the visited names; the
// peer is the plain way (every link of every viewer expanded again for every visited entry and compared
// without case), which gives the same marks.
#include "bench/BenchFiles.h"
#include "bench/OffscreenWindows.h"
#include "html/DocModel.h"
#include "html/gui/FrameView.h"
#include "platform/core/PasString.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <string>

namespace {

using kovra_bench::RunFile;
using kovra_bench::RunFolder;

constexpr int Frames = 4, LinksPerFrame = 500, VisitedEntries = 50;

struct Fixture : kovra_bench::ShownViewer<TFrameView> {
    TFrameView* V = View;
    Fixture() : ShownViewer("visited_links_bench")
    {
        std::string set = "<frameset cols=\"*,*,*,*\">";
        for (int f = 0; f < Frames; ++f) {
            std::string page;
            for (int i = 0; i < LinksPerFrame; ++i) {
                const int n = f * LinksPerFrame + i;
                page += n % 5 == 0 ? "<a href=\"#a" + std::to_string(n) + "\">anchor</a> "
                                   : "<a href=\"sub/page" + std::to_string(n) + ".htm\">page</a> ";
            }
            std::ofstream(RunFile("f" + std::to_string(f) + ".htm")) << page;
            set += "<frame src=f" + std::to_string(f) + ".htm>";
        }
        std::ofstream(RunFile("links.htm")) << set + "</frameset>";
        V->LoadFromFile(RunFile("links.htm"));
        V->SetVisitedMaxCount(VisitedEntries);
        for (int i = 0; i < VisitedEntries; ++i)
            V->AddVisited(RunFolder() + "/sub/PAGE" + std::to_string(i * 37 + 1) + ".htm");
    }
};

Fixture& Shared()
{
    static Fixture* f = new Fixture;
    return *f;
}

void BM_CheckVisitedLinks(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        f.V->CheckVisitedLinks();
    state.counters["links"] = Frames * LinksPerFrame;
}
BENCHMARK(BM_CheckVisitedLinks)->Unit(benchmark::kMillisecond);

void BM_PeerEveryEntryExpandsEveryLink(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        for (int v = 0; v < f.V->ViewerCount(); ++v) {
            THtmlView* viewer = f.V->GetViewer(v);
            for (int e = 0; e < f.V->Visited().Count(); ++e)
                for (TFontObj* run : viewer->GetLinkList()) {
                    const std::string& link = run->LinkUrl();
                    const std::string full =
                        !link.empty() && link[0] == '#' ? viewer->CurrentFile() + link : viewer->ExpandFileName(link);
                    if (SameText(full, f.V->Visited().Strings(e)))
                        run->MarkVisited(true);
                }
            viewer->PaintPanel().Invalidate();
        }
    }
    state.counters["links"] = Frames * LinksPerFrame;
}
BENCHMARK(BM_PeerEveryEntryExpandsEveryLink)->Unit(benchmark::kMillisecond);

} // namespace
