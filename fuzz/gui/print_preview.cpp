// Fuzz target of the print preview on the offscreen platform: arbitrary bytes loaded as a page in a viewer,
// recorded page by page into metafiles with a header and a footer on each, then the first and the last page
// replayed onto a small picture as the preview window shows them. Checks that the run ends with as many
// recorded pages as it reports, never fewer than none, and leaves the viewer's own document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/gui/OffscreenApp.h"
#include "html/gui/DocHost.h"
#include "html/gui/HtmlView.h"
#include "html/gui/ImageCache.h"
#include "html/gui/MetaFilePrinter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Metafile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzgui::StartOffscreenApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // A page of 8 KB fills some sixty printed pages at most: enough to break tables and lines at every kind
    // of page end.
    if (Size > 1 << 13)
        return 0;
    TFixedTextMetrics metrics(8, 16, 4);
    {
        TForm form(nullptr);
        form.SetBounds(0, 0, 420, 320);
        auto* v = new THtmlView(&form);
        v->SetParent(&form);
        v->SetTextMetrics(&metrics);
        v->SetBounds(0, 0, 400, 300);
        v->DocumentHost().LoadPicture = [](const std::string&, bool& Pending) {
            Pending = false;
            return std::unique_ptr<TBitmapItem>();
        };
        v->OnPrintHeader = [](TObject*, TCanvas* Canvas, int NumPage, int W, int, bool&) {
            Canvas->TextOut(W / 2, 0, "page " + std::to_string(NumPage));
        };
        v->OnPrintFooter = [](TObject*, TCanvas* Canvas, int, int W, int H, bool&) {
            Canvas->MoveTo(0, H - 1);
            Canvas->LineTo(W, H - 1);
        };
        TStringList page;
        page.SetText(std::string(reinterpret_cast<const char*>(Data), Size));
        try {
            v->LoadFromStrings(page);
        } catch (const Exception&) {}
        const int height = v->DocHeight(), y = v->VScrollPos();
        TMetaFilePrinter mf(nullptr);
        int pages = 0;
        try {
            pages = v->PrintPreview(mf);
        } catch (const Exception&) {
            pages = mf.PageCount(); // a failed run keeps what it recorded
        }
        if (pages < 0 || mf.PageCount() != pages || v->DocHeight() != height || v->VScrollPos() != y)
            std::abort();
        TBitmap shown;
        shown.SetPixelFormat(pf24bit);
        shown.SetSize(120, 170);
        for (const int i : {0, pages - 1})
            if (TMetafile* m = mf.GetPage(i))
                shown.Canvas()->StretchDraw(Rect(0, 0, 120, 170), m);
        fuzzgui::FinishInput();
    }
    fuzzgui::FinishInput();
    return 0;
}
