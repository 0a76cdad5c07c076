// Printing a document page by page: the private printer object TvwPrinter, and THtmlPrintable, the
// print and preview operations a viewer offers. Both work on a print copy of the document laid out to
// the printable width of the page, break it into pages where lines and tables end, keep the page
// margins (measured from the paper edge) and let the host draw a header and a footer on every page.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/gui/Graphics.h"

class TPrinter;
class TSectionList;
class TMetaFilePrinter;
class THtmlPageOutput;

// Progress of a run: page 0 while formatting, then each page made. StopPrinting ends the run after
// the current page.
using TPageEvent = std::function<void(TObject* Sender, int NumPage, bool& StopPrinting)>;
// Header and footer: the canvas with y 0 at the top of the band, W its width and H its height (screen
// pixels).
using TPagePrinted =
    std::function<void(TObject* Sender, TCanvas* Canvas, int NumPage, int W, int H, bool& StopPrinting)>;

enum TvwPrinterState { psNoHandle, psHandleIC, psHandleDC };

class TvwPrinter;

// The canvas of a TvwPrinter: it measures at the printer's resolution at any time, and draws only while
// its printer prints (otherwise EPrinter "Printer is not currently printing").
class TPrinterCanvas : public TCanvas {
public:
    explicit TPrinterCanvas(TvwPrinter& Printer) noexcept : vwPrinter(&Printer) {}
    TvwPrinter* vwPrinter;

protected:
    void Changing() override;
};

// A printer for one document: it takes the set-up of the application's printer (a PDF file when no
// printer is installed) and keeps its own state. Misuse raises EPrinter "Printer is not currently
// printing" or "Printing in progress"; a printer that cannot open its output raises EPrinter
// "Printer selected is not valid".
class TvwPrinter : public TObject {
public:
    TvwPrinter();
    ~TvwPrinter() override;
    TvwPrinter(const TvwPrinter&) = delete;
    TvwPrinter& operator=(const TvwPrinter&) = delete;

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    // The page canvas (made on first use; before BeginDoc it measures and refuses to draw).
    TCanvas* Canvas();
    int PageWidth();  // HORZRES
    int PageHeight(); // VERTRES
    int GetDeviceCaps(int Index);
    // The document title the spooler shows; at most 31 characters are used.
    std::string Title;
    int PageNumber() const noexcept { return FPageNumber; }
    bool Printing() const noexcept { return FPrinting; }
    bool Aborted() const noexcept { return FAborted; }
    TvwPrinterState State() const noexcept { return FState; }

private:
    friend class TPrinterCanvas;
    void SetState(TvwPrinterState Value);
    void CheckPrinting(bool Value) const;
    std::unique_ptr<TPrinterCanvas> FCanvas;
    // The set-up copied from the application's printer, drawing on FCanvas; kept while the state has a
    // handle.
    std::unique_ptr<TPrinter> FDevice;
    TvwPrinterState FState = psNoHandle;
    int FPageNumber = 0;
    bool FPrinting = false;
    bool FAborted = false;
};

// The printer printing goes to (made on first use).
TvwPrinter& vwPrinter();
// Makes Printer (may be nil) the printer printing goes to and returns the previous one, which the
// caller owns from then on.
std::unique_ptr<TvwPrinter> vwSetPrinter(std::unique_ptr<TvwPrinter> Printer);

// Print and preview of a document, the part of a viewer that prints. The viewer says what its document
// is and whether it is busy; the margins and the events are its published settings.
class THtmlPrintable {
public:
    virtual ~THtmlPrintable() = default;

    // Prints pages FromPage to ToPage (1-based). A FromPage past the document's end aborts the job
    // (no file is left). Raises when the margins leave no room on the paper.
    void Print(int FromPage, int ToPage);
    // Records every page into MFPrinter; the number of pages (0 for an empty or busy document).
    int PrintPreview(TMetaFilePrinter& MFPrinter);
    // The title of the print job (a printed file is named after it).
    std::string JobTitle() { return PrintTitle(); }

    // Margins in centimetres from the paper edge.
    double PrintMarginLeft = 2.0, PrintMarginRight = 2.0, PrintMarginTop = 2.0, PrintMarginBottom = 2.0;
    TPagePrinted OnPrintHeader, OnPrintFooter;
    TPageEvent OnPageEvent;
    // The page being processed; after a run, the last page processed.
    int PrintPageNumber = 0;

protected:
    // The document to print (nil: nothing to print).
    virtual TSectionList* PrintDocument() = 0;
    // True while a load or layout runs: nothing is printed then.
    virtual bool PrintBusy() { return false; }
    // The title of the print job.
    virtual std::string PrintTitle() { return {}; }
    // The sender of the events.
    virtual TObject* PrintSender() { return nullptr; }

private:
    int RunPages(THtmlPageOutput& Out, int FromPage, int ToPage);
};
