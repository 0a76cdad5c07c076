// Fuzz target of the frame viewer on the offscreen platform: the input cut at each 0 byte into up to 8
// documents, served through the strings request (every source gets one of them, picked by its name, so
// documents include each other and themselves), the first loaded as the top document at a size the bytes
// choose. Checks that the tree stays within the nesting limit and the frame cap; then borders are hovered,
// pressed, dragged and released (a drag also lost on the way) at points the bytes give, and the view is
// resized, with every set's children checked to lie within it and its sizes to keep their total.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/gui/OffscreenApp.h"
#include "html/gui/FrameView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"

namespace {

struct TTreeCount {
    int ContentFrames = 0; // frames holding a viewer or a nested set
    int Sets = 0;
};

// Walks a set: loads nest at most MaxFrameNesting deep (Loaded counts the frames holding sets above).
void Walk(TSubFrameSet& Set, int Loaded, TTreeCount& Count)
{
    ++Count.Sets;
    if (Loaded > MaxFrameNesting)
        std::abort();
    // A set's children lie in it (each share is rounded on its own, so the last may stick out by a pixel
    // a child); sizes a drag left keep the total they had.
    const int total = std::accumulate(Set.Sizes.begin(), Set.Sizes.end(), 0);
    if (total != Set.TotalSizes)
        std::abort();
    for (int i = 0; i < Set.ChildCount(); ++i) {
        TFrameBase* c = Set.Child(i);
        if (c->Width() < 0 || c->Height() < 0 || c->Left() < 0 || c->Top() < 0 ||
            (Set.Width() > 0 && c->Left() + c->Width() > Set.Width() + Set.ChildCount()) ||
            (Set.Height() > 0 && c->Top() + c->Height() > Set.Height() + Set.ChildCount()))
            std::abort();
        if (auto* f = dynamic_cast<TfvFrame*>(c)) {
            if (f->Viewer() || f->FrameSet())
                ++Count.ContentFrames;
            if (f->FrameSet())
                Walk(*f->FrameSet(), Loaded + 1, Count);
        } else if (auto* s = dynamic_cast<TSubFrameSet*>(c)) {
            Walk(*s, Loaded, Count);
        }
    }
}

void Check(TFrameView& View)
{
    TTreeCount count;
    Walk(View.CurFrameSet(), 0, count);
    if (count.ContentFrames > MaxFramesPerTree)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzgui::StartOffscreenApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    TFuzzBytes b{Data, Size};
    const std::vector<std::string> docs = SplitAtZeros(Data, Size, 8);
    TFixedTextMetrics metrics(8, 16, 4);
    {
        TForm form(nullptr);
        form.SetBounds(0, 0, 620, 460);
        auto* v = new TFrameView(&form);
        v->SetParent(&form);
        v->SetTextMetrics(&metrics);
        v->SetBounds(0, 0, 8 + b.Next() * 2, 8 + b.Next() * 2);
        std::vector<std::unique_ptr<TStringList>> served; // the host keeps what it hands over
        v->OnStringsRequest = [&](TObject*, const std::string& SRC, TStrings*& Strings) {
            size_t h = 0;
            for (unsigned char c : SRC)
                h = h * 31 + c;
            served.push_back(std::make_unique<TStringList>());
            served.back()->SetText(docs[h % docs.size()]);
            Strings = served.back().get();
        };
        form.Show();
        try {
            v->LoadFile("d0.htm");
        } catch (const Exception&) {}
        Check(*v);

        // Borders: hover, press, drag and release on the sets and frames the bytes pick.
        for (int round = 0; round < 6; ++round) {
            std::vector<TFrameBase*> panels{&v->CurFrameSet()};
            for (TfvFrame* f : v->CurFrameSet().Frames())
                panels.push_back(f);
            TFrameBase* p = panels[static_cast<size_t>(b.Next()) % panels.size()];
            const int x = b.Next() * 3 - 60, y = b.Next() * 3 - 60;
            p->BorderMouseMove(p, {}, x, y);
            p->BorderMouseDown(p, mbLeft, {}, x, y);
            const int tx = b.Next() * 4 - 200, ty = b.Next() * 4 - 200;
            p->BorderMouseMove(p, {}, tx, ty);
            if (b.Next() % 4 == 0)
                p->BorderDragLost();
            p->BorderMouseUp(p, mbLeft, {}, tx, ty);
            Check(*v);
        }
        const int sizes[][2] = {{0, 0}, {1, 1}, {37, 500}, {900, 90}};
        const auto& s = sizes[b.Next() % 4];
        v->SetBounds(0, 0, s[0], s[1]);
        Check(*v);
        fuzzgui::FinishInput();
    }
    fuzzgui::FinishInput();
    return 0;
}
