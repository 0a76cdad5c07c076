// TMetaFilePrinter: records a print job as one metafile per page, measured against the application's
// printer (or another printer object), for the print preview.
#pragma once

#include <memory>
#include <vector>

#include "html/gui/HtmlPrint.h"
#include "platform/core/Component.h"

class TCanvas;
class TMetafile;
class TMetafileCanvas;
class TPrinter;

enum TUnits { unInches, unCentimeters };

class TMetaFilePrinter : public TComponent {
public:
    explicit TMetaFilePrinter(TComponent* AOwner);
    ~TMetaFilePrinter() override;

    // Starts a job: the old pages go, the printer's resolution, paper and offsets are read and the first
    // page begins. Raises "Printer not available" when the platform offers no printer at all.
    void BeginDoc();
    // Ends the current page and begins the next one (a white page of the paper's size).
    void NewPage();
    // Ends the job; a last page whose canvas was never taken is dropped.
    void EndDoc();
    // The current page's canvas; taking it marks the page as used. Its origin is the printable area's
    // corner, in printer pixels.
    TCanvas* Canvas();
    // Page Index (0-based); nil out of range.
    TMetafile* GetPage(int Index) const;
    int PageCount() const noexcept { return static_cast<int>(FPages.size()); }
    int AvailablePages() const noexcept { return PageCount(); }
    void FreePages();
    bool Printing() const noexcept { return FPrinting; }
    // A capability of the printer measured against (also before BeginDoc).
    int DeviceCaps(int Index) const;

    TUnits Units = unInches;
    double UnitsFactor() const noexcept { return Units == unCentimeters ? 2.54 : 1.0; }

    // The printer measured against (nil: the application's printer); read at BeginDoc.
    TPrinter* Source = nullptr;
    int PixelsPerInchX = 0, PixelsPerInchY = 0; // LOGPIXELSX, LOGPIXELSY
    int PaperWidth = 0, PaperHeight = 0;        // PHYSICALWIDTH, PHYSICALHEIGHT
    int OffsetX = 0, OffsetY = 0;               // PHYSICALOFFSETX, PHYSICALOFFSETY
    int PageWidth = 0, PageHeight = 0;          // the printable area

    TPageEvent OnPageEvent;

private:
    TPrinter& Device() const;
    std::vector<std::unique_ptr<TMetafile>> FPages;
    std::unique_ptr<TMetafileCanvas> FCanvas;
    bool FPrinting = false;
    bool FPageUsed = false;
};
