// TPrinter on QPrinter, with a PDF file standing in when no printer is set up.
#include "platform/gui/Printers.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

// The PDF printer is recognised everywhere by its place as the last entry of Printers, not by this
// name, so an installed printer that shares the name is still treated as a real printer.
const char* const kPdfPrinterName = "PDF file";

namespace {

// Dots per inch set on the QPrinter whenever the PDF entry is chosen, so PageWidth, PageHeight and
// the canvas font's pixels per inch all come out at this resolution for file output. A native
// printer keeps its own resolution.
constexpr int kPdfResolution = 600;

// The name is converted as a path rather than as display text.
QString FileNameToQt(const std::string& name) { return PathToQString(name); }

// A title usable as a file name: characters that cannot stand in a name become '_'.
std::string SafeFileTitle(const std::string& title)
{
    // Each listed character and every control byte below 32 (a tab, for example) becomes '_', so
    // "Q3: a/b" gives "Q3_ a_b". Bytes of 128 and above pass unchanged, so multibyte characters
    // stay whole.
    std::string out;
    for (char c : title)
        out += (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
                c == '|' || static_cast<unsigned char>(c) < 32)
                   ? '_'
                   : c;
    // An empty title falls back to a fixed name, so the file is never just ".pdf".
    return out.empty() ? std::string("Kovra") : out;
}

} // namespace

TPrinter::TPrinter()
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      canvas_(std::make_unique<TCanvas>()),
      active_(canvas_.get())
{
    // Select(-1) chooses the default entry and attaches the own canvas, so Canvas measures text at
    // the printer's resolution before any document begins.
    Select(-1);
}

TPrinter::~TPrinter()
{
    // Abort raises when it is called while not printing, so it is only reached with a job running.
    if (printing_) {
        try {
            Abort();
        } catch (...) {
            // A destructor raises nothing: a job that cannot be abandoned any more is dropped with it.
        }
    }
    // An outside canvas set by SetCanvas must stop pointing at printer_, which this object frees.
    DetachCanvas();
    canvas_.reset();
}

const std::vector<std::string>& TPrinter::Printers()
{
    // The list is read once and then cached. Printers installed later are not seen by this object.
    if (!printersRead_) {
        printers_.clear();
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            printers_.push_back(FromQString(name));
        // With the PDF entry appended, the list always has at least one entry.
        printers_.push_back(kPdfPrinterName);
        printersRead_ = true;
    }
    return printers_;
}

void TPrinter::Select(int index)
{
    const std::vector<std::string>& names = Printers();
    // An out-of-range index, -1 included, picks the system's default printer, or the PDF entry
    // when no name matches. With names {"Laser", "Ink", "PDF file"} and default "Ink", index
    // becomes 1; with no default it becomes 2.
    if (index < 0 || index >= static_cast<int>(names.size())) {
        QString def = QPrinterInfo::defaultPrinterName();
        index = static_cast<int>(names.size()) - 1;
        // The bound i + 1 < size keeps the PDF entry out of the name match.
        for (size_t i = 0; i + 1 < names.size(); ++i)
            if (ToQString(names[i]) == def)
                index = static_cast<int>(i);
    }
    index_ = index;
    if (index_ == static_cast<int>(names.size()) - 1) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setResolution(kPdfResolution);
    } else {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(ToQString(names[static_cast<size_t>(index_)]));
    }
    // With full page off, page coordinates start at the printable area rather than at the paper's
    // edge.
    printer_->setFullPage(false);
    // Attaching again applies the newly chosen printer's resolution to the canvas and its font.
    AttachCanvas();
}

void TPrinter::AttachCanvas()
{
    // As reference device, the printer lets the canvas measure text in printer pixels while
    // nothing is being drawn. Pixels per inch are taken from logicalDpiY so point sizes convert at
    // the printer's resolution.
    active_->SetReferenceDevice(printer_.get());
    active_->Font()->SetPixelsPerInch(printer_->logicalDpiY());
}

// An outside canvas no longer draws on or measures with this printer.
void TPrinter::DetachCanvas()
{
    // The own canvas is never detached; it stays tied to printer_ as long as the printer lives.
    if (active_ == canvas_.get())
        return;
    active_->SetDevice(nullptr);
    active_->SetReferenceDevice(nullptr);
    active_ = canvas_.get();
}

void TPrinter::SetCanvas(TCanvas* canvas)
{
    // A null argument means the printer's own canvas. Passing the canvas already in use returns
    // before the printing check, so it does not raise even while printing.
    TCanvas* next = canvas ? canvas : canvas_.get();
    if (next == active_)
        return;
    // The check comes before detaching, so a canvas cannot be pulled off the printer in the middle
    // of a document.
    CheckPrinting(false);
    DetachCanvas();
    active_ = next;
    AttachCanvas();
}

int TPrinter::PrinterIndex() { return index_; }

void TPrinter::SetPrinterIndex(int index)
{
    CheckPrinting(false);
    Select(index);
}

bool TPrinter::PrintsToFile() { return index_ == static_cast<int>(Printers().size()) - 1; }

TPrinterOrientation TPrinter::Orientation()
{
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation)
{
    CheckPrinting(false);
    printer_->setPageOrientation(orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TPrinter::AssignSetup(const TPrinter& Source)
{
    // The check comes before the self test, so assigning a printer to itself while printing still
    // raises.
    CheckPrinting(false);
    if (&Source == this)
        return;
    // The list is copied along with index_ so the index names the same entry as in Source.
    printers_ = Source.printers_;
    printersRead_ = Source.printersRead_;
    index_ = Source.index_;
    const QPrinter& from = *Source.printer_;
    printer_->setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        printer_->setPrinterName(from.printerName());
    printer_->setResolution(from.resolution());
    printer_->setPageLayout(from.pageLayout());
    printer_->setFullPage(from.fullPage());
    printer_->setCopyCount(from.copyCount());
    printer_->setCollateCopies(from.collateCopies());
    printer_->setColorMode(from.colorMode());
    printer_->setDuplex(from.duplex());
    printer_->setPageOrder(from.pageOrder());
    outputFileName_ = Source.outputFileName_;
    // Reattaching gives the canvas font the resolution just copied from Source.
    AttachCanvas();
}

void TPrinter::CheckPrinting(bool value) const
{
    // Raises unless printing_ equals value. The message describes the state the printer is
    // actually in.
    if (printing_ != value)
        throw EPrinter(value ? "Printer is not currently printing" : "Printing in progress");
}

void TPrinter::BeginDoc()
{
    CheckPrinting(false);
    if (Printers().empty())
        throw Exception("Printer not available");
    // The spooler takes document names of at most 31 characters.
    printer_->setDocName(ToQString(std::string_view(title_).substr(0, 31)));
    // The PDF file name is fixed at each BeginDoc. With no OutputFileName set, a second document
    // of the same title gets the next free number.
    if (PrintsToFile())
        printer_->setOutputFileName(FileNameToQt(NextOutputFileName(title_)));
    active_->SetDevice(printer_.get());
    active_->SetReferenceDevice(printer_.get());
    // A canvas without a painter could not begin painting on the printer. The device is let go
    // again, and printing_ stays false, so a failed BeginDoc leaves the printer idle.
    if (!active_->Painter()) {
        active_->SetDevice(nullptr);
        throw EPrinter("Printer selected is not valid");
    }
    printing_ = true;
    aborted_ = false;
    // Pages count from 1. NewPage adds one, and EndDoc and Abort reset the count to 0.
    pageNumber_ = 1;
}

std::string TPrinter::NextOutputFileName(const std::string& Title) const
{
    if (!outputFileName_.empty())
        return outputFileName_;
    // The documents folder is named even where it was never made; then the file goes home.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // For example, with the title "Report" and "Report.pdf" and "Report (2).pdf" already in the
    // folder, the loop returns "Report (3).pdf". The search stops at " (9999)" whatever exists.
    const std::string stem = PathFromQString(folder) + "/" + SafeFileTitle(Title);
    std::string file = stem + ".pdf";
    for (int n = 2; QFileInfo::exists(FileNameToQt(file)) && n < 10000; ++n)
        file = stem + " (" + std::to_string(n) + ").pdf";
    return file;
}

void TPrinter::NewPage()
{
    CheckPrinting(true);
    printer_->newPage();
    ++pageNumber_;
}

void TPrinter::EndDoc()
{
    CheckPrinting(true);
    // Releasing the painter ends the document. Only after that is the device detached.
    active_->ReleasePainter(); // finishes the job (writes the file)
    active_->SetDevice(nullptr);
    printing_ = false;
    pageNumber_ = 0;
}

void TPrinter::Abort()
{
    CheckPrinting(true);
    printer_->abort();
    // The file name is read before the painter is released, and the file is removed only after
    // that, so the removal does not race the writing. Only the PDF printer's file is removed.
    QString file = printer_->outputFileName();
    active_->ReleasePainter();
    active_->SetDevice(nullptr);
    if (PrintsToFile() && !file.isEmpty())
        QFile::remove(file);
    // aborted_ stays true until the next BeginDoc clears it.
    aborted_ = true;
    printing_ = false;
    pageNumber_ = 0;
}

TCanvas* TPrinter::Canvas() { return active_; }

// Page sizes are asked of the active canvas, which answers for whichever device it is attached to.
int TPrinter::PageWidth() { return GetDeviceCaps(HORZRES); }
int TPrinter::PageHeight() { return GetDeviceCaps(VERTRES); }

int TPrinter::GetDeviceCaps(int index) { return active_->GetDeviceCaps(index); }

QPrinter* TPrinter::Device() { return printer_.get(); }

TPrinter& Printer()
{
    // The printer is created on the first call and lives until the program exits.
    static TPrinter printer;
    return printer;
}
