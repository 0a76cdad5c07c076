// Print jobs recorded as metafile pages.
#include "html/gui/MetaFilePrinter.h"

#include "platform/core/Exceptions.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/Printers.h"

TMetaFilePrinter::TMetaFilePrinter(TComponent* AOwner) : TComponent(AOwner) {}

TMetaFilePrinter::~TMetaFilePrinter() { FreePages(); }

// The printer assigned as Source if there is one, else the global printer.
TPrinter& TMetaFilePrinter::Device() const { return Source ? *Source : Printer(); }

int TMetaFilePrinter::DeviceCaps(int Index) const { return Device().GetDeviceCaps(Index); }

// Throws when no printer is installed, before any state changes. Otherwise it discards earlier
// pages, reads the device's resolution, paper and printable area, and opens the first page.
void TMetaFilePrinter::BeginDoc()
{
    TPrinter& p = Device();
    if (p.Printers().empty())
        throw Exception("Printer not available");
    FPrinting = true;
    FreePages();
    PixelsPerInchX = p.GetDeviceCaps(LOGPIXELSX);
    PixelsPerInchY = p.GetDeviceCaps(LOGPIXELSY);
    PaperWidth = p.GetDeviceCaps(PHYSICALWIDTH);
    PaperHeight = p.GetDeviceCaps(PHYSICALHEIGHT);
    OffsetX = p.GetDeviceCaps(PHYSICALOFFSETX);
    OffsetY = p.GetDeviceCaps(PHYSICALOFFSETY);
    PageWidth = p.PageWidth();
    PageHeight = p.PageHeight();
    NewPage();
}

void TMetaFilePrinter::NewPage()
{
    auto page = std::make_unique<TMetafile>();
    // The frame is the paper; the recording starts at the printable area's corner.
    page->SetWidth(PaperWidth);
    page->SetHeight(PaperHeight);
    FCanvas.reset(); // completes the previous page
    FPages.push_back(std::move(page));
    FCanvas = std::make_unique<TMetafileCanvas>(FPages.back().get(), Device().Canvas());
    TCanvas& c = *FCanvas;
    c.Brush()->SetColor(clWhite);
    c.Brush()->SetStyle(bsSolid);
    c.Pen()->SetColor(clWhite);
    c.Pen()->SetStyle(psSolid);
    // Paints the whole paper white, so areas left unpainted print white.
    c.Rectangle(0, 0, PaperWidth, PaperHeight);
    // Fonts are sized at the screen's resolution, as on the screen.
    c.Font()->SetPixelsPerInch(ScreenPixelsPerInch());
    c.Font()->SetName("Arial");
    c.Font()->SetSize(10);
    c.Brush()->SetStyle(bsClear);
    // The page counts as used only once Canvas() is asked for.
    FPageUsed = false;
    if (OnPageEvent) {
        bool stop = false; // only the progress is told here
        OnPageEvent(this, PageCount(), stop);
    }
}

// Drops the last page if its canvas was never asked for, so no blank trailing page is kept.
// Setting FPageUsed stops a second EndDoc from dropping another page.
void TMetaFilePrinter::EndDoc()
{
    FPrinting = false;
    FCanvas.reset();
    if (!FPageUsed && !FPages.empty())
        FPages.pop_back();
    FPageUsed = true;
}

// Nil outside a document; asking for the canvas marks the current page as used.
TCanvas* TMetaFilePrinter::Canvas()
{
    if (!FCanvas)
        return nullptr;
    FPageUsed = true;
    return FCanvas.get();
}

TMetafile* TMetaFilePrinter::GetPage(int Index) const
{
    // An index out of range gives nil.
    return Index >= 0 && Index < PageCount() ? FPages[static_cast<std::size_t>(Index)].get() : nullptr;
}

void TMetaFilePrinter::FreePages()
{
    FCanvas.reset();
    FPages.clear();
}
