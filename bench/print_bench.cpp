// Printing a 100-page document to a PDF file, beside QTextDocument printing the same HTML to a PDF file
// through QPrinter. Both run offscreen; the pages are A4 with 2 cm margins at 600 dpi.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchFiles.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocRoot.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/HtmlPrint.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Printers.h"

namespace {

// Times printing an HTML document of about 100 pages to a PDF file through the editor's own print
// path, beside QTextDocument::print on a QPrinter, both under the offscreen Qt platform. StartQt
// creates the QApplication at most once, and setenv does not overwrite a QT_QPA_PLATFORM that is
// already set. Pages100 builds the page, and SetUpPdf gives both printers PDF output at 600 dpi on
// A4 with zero margins. Document ties a panel, a bitmap canvas used for measuring, the section
// list and its host into one printable object. The section list is parsed and laid out before the
// timed loop, so only printing is timed.
void StartQt()
{
    static int argc = 1;
    static char name[] = "print_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv);
    }
}

// About 100 A4 pages: 53 numbered lines a page.
std::string Pages100()
{
    // All 5300 lines go into one paragraph; at 53 lines a page this makes 100 pages.
    std::string html = "<html><body><p>";
    char line[64];
    for (int i = 1; i <= 5300; ++i) {
        std::snprintf(line, sizeof line, "Line %05d of the printed document<br>", i);
        html += line;
    }
    return html + "</p></body></html>";
}

void SetUpPdf(QPrinter& P, const std::string& File)
{
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setResolution(600);
    P.setPageSize(QPageSize(QPageSize::A4));
    P.setFullPage(false);
    P.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    P.setOutputFileName(QString::fromStdString(File));
}

// Members are built in declaration order, and each one uses those above it: Measure takes Bmp's
// canvas, Root takes Measure, and Host takes Root and Panel. Reordering them would hand over
// objects that are not built yet.
struct Document : THtmlPrintable {
    TPanel Panel{nullptr};
    TBitmap Bmp{600, 400};
    TCanvasLayout Measure{*Bmp.Canvas()};
    TSectionList Root{&Measure};
    THtmlDocumentHost Host{Root, &Panel};
    TSectionList* PrintDocument() override { return &Root; }
};

void BM_Kovra_Print100Pages(benchmark::State& state)
{
    StartQt();
    StartHtmlModule();
    const std::string dir = kovra_bench::RunFolder();
    TPrinter& printer = Printer();
    // Selects the last entry of the printer list, then points its device and its own output name
    // at the same PDF file.
    printer.SetPrinterIndex(static_cast<int>(printer.Printers().size()) - 1);
    SetUpPdf(*printer.Device(), dir + "/kovra.pdf");
    printer.SetOutputFileName(dir + "/kovra.pdf");
    Document doc;
    doc.Root.MarginWidth = doc.Root.MarginHeight = 0;
    THtmlParser().ParseHTMLText(doc.Root, Pages100());
    int mw = 0, curs = 0;
    // The layout uses the bitmap's size of 600 by 400 and runs once, outside the loop.
    LayoutDocument(*doc.Bmp.Canvas(), doc.Root, 0, 600, 400, mw, curs);
    for (auto _ : state)
        doc.Print(1, 100000);
    state.counters["pages"] = doc.PrintPageNumber;
}
BENCHMARK(BM_Kovra_Print100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Peer_QTextDocumentPrint100Pages(benchmark::State& state)
{
    StartQt();
    const std::string dir = kovra_bench::RunFolder();
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(Pages100()));
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, dir + "/peer.pdf");
    // Runs after SetUpPdf, so the peer prints with 20 mm margins instead of zero.
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    for (auto _ : state)
        doc.print(&printer);
}
BENCHMARK(BM_Peer_QTextDocumentPrint100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
