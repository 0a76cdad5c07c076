// Fuzz target of the viewer control on the offscreen platform: arbitrary bytes loaded as a page, laid out
// at a width the bytes choose (0 x 0 and 1 x 1 included), painted into a picture, the logical position
// read and written back, then a sweep of clicks, drags, double and right clicks, middle-button panning
// with auto-scroll rounds, the wheel and the keys at points the bytes give, and a resize. Pictures come
// from memory (none, one still coming, a small bitmap, one without pixels), and those still coming then
// arrive made of the input's bytes; links other than anchors
// are handled by the host, so no file is read. Checks that the scroll position stays in its range,
// that the selection's start never passes its end and that a position round trip keeps the view.
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/gui/OffscreenApp.h"
#include "html/gui/DocHost.h"
#include "html/gui/HtmlView.h"
#include "html/gui/ImageCache.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Keyboard.h"

namespace {

// A picture for a name: the name's length picks none, one still coming, one of 3 x 5 or one without pixels.
std::unique_ptr<TBitmapItem> Picture(const std::string& Name, bool& Pending)
{
    Pending = false;
    switch (Name.size() % 4) {
    case 0: return nullptr;
    case 1: Pending = true; return nullptr;
    default: {
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetPixelFormat(pf24bit);
        if (Name.size() % 4 == 2)
            bmp->SetSize(3, 5);
        return std::make_unique<TBitmapItem>(std::move(bmp), nullptr, 0);
    }
    }
}

void CheckState(THtmlView& V)
{
    const int top = std::max(0, V.DocHeight() - V.PaintPanel().Height());
    if (V.VScrollPos() < 0 || V.VScrollPos() > top)
        std::abort();
    const TSectionList& doc = const_cast<THtmlView&>(V).SectionList();
    if (doc.SelStart > doc.SelEnd)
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
    TFixedTextMetrics metrics(8, 16, 4);
    {
        TForm form(nullptr);
        form.SetBounds(0, 0, 420, 320);
        auto* v = new THtmlView(&form);
        v->SetParent(&form);
        v->SetTextMetrics(&metrics);
        v->SetBounds(0, 0, 400, 300);
        v->DocumentHost().LoadPicture = Picture;
        TPoint cursor{0, 0};
        int64_t now = 0;
        v->TickCount = [&] { return now; };
        v->CursorPos = [&] { return cursor; };
        v->CursorOverPanel = [] { return false; };
        // Links within the page are followed; the host takes every other one.
        v->OnHotSpotClick = [](TObject*, const std::string& Src, bool& Handled) {
            Handled = Src.empty() || Src[0] != '#';
        };
        v->SetOnFormSubmit([](TObject*, const std::string&, const std::string&, const std::string&, const std::string&,
                              std::unique_ptr<TStringList>) {});
        v->OnImageClick = [](TObject*, TObject*, TMouseButton, TShiftState, int, int) {};
        v->OnRightClick = [](TObject*, TRightClickParameters&) {};
        v->SetHistoryMaxCount(3);
        if (b.Next() % 3 == 0)
            v->SethtOptions(htShowVScroll | htOverLinksActive | htShowDummyCaret);
        if (b.Next() % 4 == 0)
            v->SetBorderStyle(htNone);
        form.Show();

        TStringList page;
        page.SetText(std::string(reinterpret_cast<const char*>(Data), Size));
        try {
            v->LoadFromStrings(page);
        } catch (const Exception&) {
            // What was parsed is on show; the viewer stays usable.
        }
        CheckState(*v);
        (void)v->PaintPanel().Widget()->grab();

        // The pictures still coming arrive, made of the input's own bytes.
        std::vector<std::string> waiting;
        for (int i = 0; i < v->DocumentHost().PendingImages.Count(); ++i)
            waiting.push_back(v->DocumentHost().PendingImages.Strings(i));
        TMemoryStream bytes;
        bytes.Write(Data, static_cast<int64_t>(Size));
        for (const std::string& name : waiting)
            v->InsertImage(name, bytes);
        CheckState(*v);

        // A position written back keeps the view (offsets beyond 16 bits are outside the encoding).
        v->SetVScrollPos(b.Next() * b.Next());
        const int y = v->VScrollPos();
        const int pos = v->Position();
        v->SetPosition(pos);
        if ((pos >> 16) == 0 ? y <= 0xFFFF && v->VScrollPos() != y : (y & 0xFFFF0000) == 0 && v->VScrollPos() != y)
            std::abort();
        CheckState(*v);

        const int w = v->PaintPanel().Width(), h = v->PaintPanel().Height();
        for (int i = 0; i < 6; ++i) {
            const int x1 = b.Next() * std::max(w, 1) / 256, y1 = b.Next() * (h + 40) / 256 - 20;
            const int x2 = b.Next() * std::max(w, 1) / 256, y2 = b.Next() * (h + 80) / 256 - 40;
            switch (b.Next() % 5) {
            case 0: // a click
                v->PanelMouseMove(v, TShiftState(), x1, y1);
                v->PanelMouseDown(v, mbLeft, ssLeft, x1, y1);
                v->PanelMouseUp(v, mbLeft, TShiftState(), x1, y1);
                break;
            case 1: // a drag, held outside the panel for a few auto-scroll rounds
                v->PanelMouseDown(v, mbLeft, ssLeft, x1, y1);
                v->PanelMouseMove(v, ssLeft, x2, y2);
                cursor = {x2, y2};
                for (int k = 0; k < 3; ++k) {
                    now += 100;
                    v->AutoScrollTick();
                }
                v->PanelMouseUp(v, mbLeft, TShiftState(), x2, y2);
                break;
            case 2: // a double click and a right click
                v->PanelMouseDown(v, mbLeft, ssLeft, x1, y1);
                v->PanelMouseUp(v, mbLeft, TShiftState(), x1, y1);
                v->PanelDoubleClick(ssLeft, x1, y1);
                v->PanelMouseUp(v, mbRight, TShiftState(), x2, y2);
                break;
            case 3: // panning
                v->PanelMouseDown(v, mbMiddle, TShiftState(), x1, y1);
                v->PanelMouseMove(v, TShiftState(), x1, y2);
                cursor = {x1, y2};
                now += 100;
                v->AutoScrollTick();
                v->PanelMouseUp(v, mbMiddle, TShiftState(), x1, y2);
                break;
            default: { // the wheel and a key
                static constexpr WORD keys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT};
                bool handled = false;
                v->MouseWheelScroll(v, TShiftState(), (b.Next() - 128) * 8, TPoint{x1, y1}, handled);
                v->Perform(WM_KEYDOWN, keys[b.Next() % 8], 0);
                break;
            }
            }
            CheckState(*v);
        }
        (void)v->PaintPanel().Widget()->grab();

        // A new size lays the page out again, narrower than the border and bar included.
        const int sizes[][2] = {{0, 0}, {1, 1}, {37, 500}, {900, 90}};
        const auto& s = sizes[b.Next() % 4];
        v->SetBounds(0, 0, s[0], s[1]);
        CheckState(*v);
        (void)v->PaintPanel().Widget()->grab();
        fuzzgui::FinishInput();
    }
    fuzzgui::FinishInput();
    return 0;
}
