// TPrinter: the printer the user chose (or a PDF file when none is set up), its pages and canvas.
#pragma once

#include "platform/gui/Graphics.h"

#include <memory>
#include <string>
#include <vector>

class QPrinter;

enum TPrinterOrientation { poPortrait, poLandscape };

// The name of the stand-in printer that writes a PDF file; it is always the last entry of Printers.
extern const char* const kPdfPrinterName;

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The installed printers, then the PDF printer.
    const std::vector<std::string>& Printers();
    // The chosen entry of Printers; -1 selects the default (the system's default printer, or the PDF
    // printer when no printer is set up). Raises EPrinter "Printing in progress" while printing.
    int PrinterIndex();
    void SetPrinterIndex(int index);
    bool PrintsToFile();
    // The PDF file written by the PDF printer; by default "<Title>.pdf" in the documents folder.
    const std::string& OutputFileName() const noexcept { return outputFileName_; }
    // The file a document named Title goes to: OutputFileName when set, else "<Title>.pdf" in the
    // documents folder, numbered ("<Title> (2).pdf", ...) so that no existing file is taken.
    std::string NextOutputFileName(const std::string& Title) const;
    void SetOutputFileName(std::string fileName) { outputFileName_ = std::move(fileName); }

    const std::string& Title() const noexcept { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    TPrinterOrientation Orientation();
    void SetOrientation(TPrinterOrientation orientation);
    // Takes Source's set-up: the chosen printer, paper, orientation, margins, resolution, copies,
    // colour mode and output file (a second printer object prints as the first is set up). Raises
    // EPrinter "Printing in progress" while this printer prints.
    void AssignSetup(const TPrinter& Source);

    // Document control. BeginDoc while printing raises EPrinter "Printing in progress"; NewPage,
    // EndDoc and Abort while not printing raise EPrinter "Printer is not currently printing".
    // BeginDoc raises Exception "Printer not available" when there is no printer at all.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the document without finishing it (a PDF file being written is removed).
    void Abort();
    bool Printing() const noexcept { return printing_; }
    bool Aborted() const noexcept { return aborted_; }
    int PageNumber() const noexcept { return pageNumber_; }

    // Draws on the current page while printing; measures text at the printer's resolution always.
    TCanvas* Canvas();
    // Makes Canvas (not owned; nil: the printer's own) the canvas of the pages and of measuring. The
    // printer lets go of it when another is set and when it is destroyed. Raises EPrinter "Printing in
    // progress" while printing.
    void SetCanvas(TCanvas* canvas);
    // The printable area in printer pixels (HORZRES, VERTRES).
    int PageWidth();
    int PageHeight();
    // LOGPIXELSX/Y, HORZRES, VERTRES, PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y of the chosen printer.
    int GetDeviceCaps(int index);

    // The Qt printer, for the print dialog and page set-up.
    QPrinter* Device();

private:
    void CheckPrinting(bool value) const;
    void Select(int index);
    void AttachCanvas();
    void DetachCanvas();
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<TCanvas> canvas_;
    TCanvas* active_ = nullptr; // canvas_ or the one set by SetCanvas
    std::vector<std::string> printers_;
    bool printersRead_ = false;
    int index_ = -1;
    std::string title_;
    std::string outputFileName_;
    bool printing_ = false;
    bool aborted_ = false;
    int pageNumber_ = 0;
};

// The one printer object of the application.
TPrinter& Printer();
