// Test support for printing: a document with its host that prints (THtmlPrintable), the application's
// printer set up as an A4 PDF printer, and poppler's readings of the PDF files.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocRoot.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/HtmlPrint.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Printers.h"
#include "support/TempFolder.h"

namespace printtest {

// A folder for the run's files, removed at the end of the run.
inline std::string TempDir()
{
    // The folder is a function-local static, so it is made on the first call and every later call
    // in the run gets back the same path.
    static kovra_test::TempFolder folder("kovra-print");
    return folder.path();
}

// Runs Command through the shell and returns all of its standard output. Standard error is not
// captured, and the result is empty if popen fails.
inline std::string Run(const std::string& Command)
{
    std::string out;
    if (FILE* f = popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // Reads in chunks of up to 4096 bytes until fread returns 0, which happens at end of
        // output or on a read error.
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        pclose(f);
    }
    return out;
}

// This is true only when pdfinfo can be started and exits with status 0; its output is thrown
// away, so tests can use it to skip when poppler is absent.
inline bool HavePoppler() { return std::system("pdfinfo -v >/dev/null 2>&1") == 0; }

// Returns the number from pdfinfo's "Pages:" line. It returns -1 when that line is missing, for
// example when the file does not exist, because standard error is discarded and the output is then
// empty.
inline int PdfPages(const std::string& File)
{
    std::smatch m;
    const std::string info = Run("pdfinfo '" + File + "' 2>/dev/null");
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

inline std::string PdfText(const std::string& File, int Page = 0)
{
    // A Page of 0 or less adds no range, so the whole file is read. Page 3 gives " -f 3 -l 3". The
    // -layout option keeps the text in its columns on the page.
    const std::string range = Page > 0 ? " -f " + std::to_string(Page) + " -l " + std::to_string(Page) : "";
    // The trailing "-" makes pdftotext write to standard output, which Run captures.
    return Run("pdftotext -layout" + range + " '" + File + "' - 2>/dev/null");
}

// Page Page of File at 150 dpi.
inline QImage PdfPicture(const std::string& File, int Page)
{
    // With -singlefile, pdftoppm writes out plus ".png" with no page suffix, so the name is known
    // in advance: page 2 of "a.pdf" is read from "a.pdf-p2.png". If rendering fails, the QImage
    // comes back null.
    const std::string out = File + "-p" + std::to_string(Page);
    Run("pdftoppm -r 150 -png -singlefile -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " '" + File +
        "' '" + out + "'");
    return QImage(QString::fromStdString(out + ".png"));
}

// A pixel counts as ink when its gray level is below 128 on the 0 to 255 scale.
inline bool Ink(QRgb P) { return qGray(P) < 128; }

// The first row and column with ink (-1 when the page is blank).
inline QPoint FirstInk(const QImage& Img)
{
    // top is the first row with any ink. left is the smallest inked x over every inked row, not
    // only the top row, so the whole image is always scanned.
    int top = -1, left = -1;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Ink(Img.pixel(x, y))) {
                if (top < 0)
                    top = y;
                if (left < 0 || x < left)
                    left = x;
            }
    return {left, top};
}

// Scans rows from From (included) up to the smaller of To (excluded) and the image height. It
// keeps the last row with ink, or -1 when there is none.
inline int LastInkRow(const QImage& Img, int From, int To)
{
    int last = -1;
    for (int y = From; y < std::min(To, Img.height()); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Ink(Img.pixel(x, y)))
                last = y;
    return last;
}

// The application's printer set up as an A4 PDF printer with the given page margins (the physical
// offsets) writing File.
inline void SetUpPdfPrinter(const std::string& File, double OffsetMillimetres = 0)
{
    // The last entry in the printer list is selected first, and the page settings below are then
    // applied to the device.
    TPrinter& p = Printer();
    p.SetPrinterIndex(static_cast<int>(p.Printers().size()) - 1);
    p.Device()->setPageSize(QPageSize(QPageSize::A4));
    p.Device()->setPageOrientation(QPageLayout::Portrait);
    // With full-page mode off, page coordinates start inside the margins, so the margins act as
    // the physical offsets.
    p.Device()->setFullPage(false);
    p.Device()->setPageMargins(QMarginsF(OffsetMillimetres, OffsetMillimetres, OffsetMillimetres, OffsetMillimetres),
                               QPageLayout::Millimeter);
    p.SetOutputFileName(File);
    // Deletes any earlier file so that a test reads only what this print writes. The failure when
    // no file exists is ignored.
    std::remove(File.c_str());
}

// A minimal printable host: a panel with no parent, a 600 by 400 bitmap whose canvas measures
// text, and the document root and host built on top of them.
struct Doc : THtmlPrintable {
    TPanel Panel{nullptr};
    TBitmap Bmp;
    std::unique_ptr<TCanvasLayout> Measure;
    std::unique_ptr<TSectionList> Root;
    std::unique_ptr<THtmlDocumentHost> Host;
    bool Busy = false;

    Doc()
    {
        // The HTML module is started before any document object is made.
        StartHtmlModule();
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(600, 400);
        // Measure borrows Bmp's canvas and Root borrows Measure. Because of the declaration order,
        // Bmp and Measure are destroyed only after Root and Host.
        Measure = std::make_unique<TCanvasLayout>(*Bmp.Canvas());
        Root = std::make_unique<TSectionList>(Measure.get());
        Host = std::make_unique<THtmlDocumentHost>(*Root, &Panel);
        Root->MarginWidth = 0;
        Root->MarginHeight = 0;
    }
    // Host is released before Root because Host was built from *Root and &Panel. Both are reset
    // before the remaining members are destroyed.
    ~Doc() override
    {
        Host.reset();
        Root.reset();
    }
    // Parses into the existing root, then lays it out 600 wide and 400 high. The returned maximum
    // width and the cursor value are thrown away.
    void Load(const std::string& Html)
    {
        THtmlParser p;
        p.ParseHTMLText(*Root, Html);
        int mw = 0, curs = 0;
        LayoutDocument(*Bmp.Canvas(), *Root, 0, 600, 400, mw, curs);
    }
    TSectionList* PrintDocument() override { return Root.get(); }
    // A test sets Busy to make the printing code see the document as busy.
    bool PrintBusy() override { return Busy; }
    std::string PrintTitle() override { return "Printed page"; }
};

inline std::string NumberedLines(int Count)
{
    std::string html = "<p>";
    char line[32];
    for (int i = 1; i <= Count; ++i) {
        std::snprintf(line, sizeof line, "Line %04d<br>", i);
        html += line;
    }
    return html + "</p>";
}

// The numbers of "Line nnnn" in the order they stand in Text.
inline std::vector<int> LineNumbers(const std::string& Text)
{
    // Repeats are kept and the order is the order in the text, so a test can check which lines
    // each page got and in what order.
    std::vector<int> r;
    const std::regex re("Line (\\d{4})");
    for (auto it = std::sregex_iterator(Text.begin(), Text.end(), re); it != std::sregex_iterator(); ++it)
        r.push_back(std::stoi((*it)[1]));
    return r;
}

// Writes a 40 by 40 bitmap filled with black to Dir/black.bmp, overwriting any earlier file, and
// returns that path.
inline std::string BlackPicture(const std::string& Dir)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(40, 40);
    b.Canvas()->Brush()->SetColor(clBlack);
    b.Canvas()->FillRect(TRect{0, 0, 40, 40});
    const std::string f = Dir + "/black.bmp";
    b.SaveToFile(f);
    return f;
}

// 150 × 2.0 / 2.54 ≈ 118.1, rounded down to 118.
constexpr int kTwoCm = 118; // 2.0 cm at 150 dpi

} // namespace printtest
