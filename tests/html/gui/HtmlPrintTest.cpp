// Printing documents to PDF files read back with poppler (page counts, text, pixels at 150 dpi) and
// recording them as preview pages: margins from the paper edge through the physical offsets, page
// breaks that cut no line, page ranges, the order of the events and the footer's origin, cancel,
// pictures that outlive a cleared cache, the private printer's misuse messages.
#include <gtest/gtest.h>

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocRoot.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/HtmlPrint.h"
#include "html/gui/MetaFilePrinter.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/Printers.h"

namespace {

std::string TempDir()
{
    const std::string d =
        (std::filesystem::temp_directory_path() / ("kovra-print-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
}

std::string Run(const std::string& Command)
{
    std::string out;
    if (FILE* f = popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        pclose(f);
    }
    return out;
}

bool HavePoppler() { return std::system("pdfinfo -v >/dev/null 2>&1") == 0; }

int PdfPages(const std::string& File)
{
    std::smatch m;
    const std::string info = Run("pdfinfo '" + File + "' 2>/dev/null");
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

std::string PdfText(const std::string& File, int Page = 0)
{
    const std::string range = Page > 0 ? " -f " + std::to_string(Page) + " -l " + std::to_string(Page) : "";
    return Run("pdftotext -layout" + range + " '" + File + "' - 2>/dev/null");
}

// Page Page of File at 150 dpi.
QImage PdfPicture(const std::string& File, int Page)
{
    const std::string out = File + "-p" + std::to_string(Page);
    Run("pdftoppm -r 150 -png -singlefile -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " '" + File +
        "' '" + out + "'");
    return QImage(QString::fromStdString(out + ".png"));
}

bool Ink(QRgb P) { return qGray(P) < 128; }

// The first row and column with ink (-1 when the page is blank).
QPoint FirstInk(const QImage& Img)
{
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

int LastInkRow(const QImage& Img, int From, int To)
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
void SetUpPdfPrinter(const std::string& File, double OffsetMillimetres = 0)
{
    TPrinter& p = Printer();
    p.SetPrinterIndex(static_cast<int>(p.Printers().size()) - 1);
    p.Device()->setPageSize(QPageSize(QPageSize::A4));
    p.Device()->setPageOrientation(QPageLayout::Portrait);
    p.Device()->setFullPage(false);
    p.Device()->setPageMargins(QMarginsF(OffsetMillimetres, OffsetMillimetres, OffsetMillimetres, OffsetMillimetres),
                               QPageLayout::Millimeter);
    p.SetOutputFileName(File);
    std::remove(File.c_str());
}

struct Doc : THtmlPrintable {
    TPanel Panel{nullptr};
    TBitmap Bmp;
    std::unique_ptr<TCanvasLayout> Measure;
    std::unique_ptr<TSectionList> Root;
    std::unique_ptr<THtmlDocumentHost> Host;
    bool Busy = false;

    Doc()
    {
        StartHtmlModule();
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(600, 400);
        Measure = std::make_unique<TCanvasLayout>(*Bmp.Canvas());
        Root = std::make_unique<TSectionList>(Measure.get());
        Host = std::make_unique<THtmlDocumentHost>(*Root, &Panel);
        Root->MarginWidth = 0;
        Root->MarginHeight = 0;
    }
    ~Doc() override
    {
        Host.reset();
        Root.reset();
    }
    void Load(const std::string& Html)
    {
        THtmlParser p;
        p.ParseHTMLText(*Root, Html);
        int mw = 0, curs = 0;
        LayoutDocument(*Bmp.Canvas(), *Root, 0, 600, 400, mw, curs);
    }
    TSectionList* PrintDocument() override { return Root.get(); }
    bool PrintBusy() override { return Busy; }
    std::string PrintTitle() override { return "Printed page"; }
};

std::string NumberedLines(int Count)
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
std::vector<int> LineNumbers(const std::string& Text)
{
    std::vector<int> r;
    const std::regex re("Line (\\d{4})");
    for (auto it = std::sregex_iterator(Text.begin(), Text.end(), re); it != std::sregex_iterator(); ++it)
        r.push_back(std::stoi((*it)[1]));
    return r;
}

std::string BlackPicture(const std::string& Dir)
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

const int kTwoCm = 118; // 2.0 cm at 150 dpi

} // namespace

TEST(HtmlPrint, MarginsAreMeasuredFromThePaperEdge)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string dir = TempDir();
    const std::string pic = BlackPicture(dir);
    for (const double offset : {0.0, 5.0}) {
        const std::string file = dir + "/margins.pdf";
        SetUpPdfPrinter(file, offset);
        EXPECT_NEAR(Printer().GetDeviceCaps(PHYSICALOFFSETX), offset == 0 ? 0 : 118, 1); // 0.5 cm at 600 dpi
        Doc d;
        d.Load("<img src='" + pic + "'>");
        d.Print(1, 1);
        ASSERT_EQ(PdfPages(file), 1);
        const QPoint ink = FirstInk(PdfPicture(file, 1));
        EXPECT_NEAR(ink.x(), kTwoCm, 1) << offset;
        EXPECT_NEAR(ink.y(), kTwoCm, 1) << offset;
    }
}

TEST(HtmlPrint, EveryLinePrintsOnceAndNoneIsCutAtThePageEnd)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/lines.pdf";
    SetUpPdfPrinter(file);
    Doc d;
    d.Load(NumberedLines(300));
    d.Print(1, 9999);
    const int pages = PdfPages(file);
    ASSERT_GE(pages, 3);
    EXPECT_EQ(d.PrintPageNumber, pages);
    std::vector<int> expected(300);
    for (int i = 0; i < 300; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(LineNumbers(PdfText(file)), expected);
    // Nothing between the body's bottom (2 cm above the paper's) and the paper's end.
    const QImage first = PdfPicture(file, 1);
    const int bodyBottom = first.height() - kTwoCm;
    for (int p = 1; p <= pages; ++p)
        EXPECT_EQ(LastInkRow(PdfPicture(file, p), bodyBottom + 1, first.height()), -1) << p;
    EXPECT_GT(LastInkRow(first, 0, bodyBottom + 1), bodyBottom - 40); // the first page is full
}

TEST(HtmlPrint, PageRanges)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/range.pdf";
    SetUpPdfPrinter(file);
    Doc whole;
    whole.Load(NumberedLines(300));
    whole.Print(1, 9999);
    const int total = PdfPages(file);
    ASSERT_GE(total, 3);
    const int firstOfPage2 = LineNumbers(PdfText(file, 2)).front();
    const int firstOfPage3 = LineNumbers(PdfText(file, 3)).front();

    struct Case {
        int From, To, Pages, FirstLine;
    };
    const Case cases[] = {
        {1, 1, 1, 1},
        {2, 3, 2, firstOfPage2},
        {3, 9999, total - 2, firstOfPage3},
        {total + 1, total + 5, -1, 0}, // aborted: no file
    };
    for (const Case& c : cases) {
        SetUpPdfPrinter(file);
        Doc d;
        d.Load(NumberedLines(300));
        d.Print(c.From, c.To);
        EXPECT_EQ(PdfPages(file), c.Pages) << c.From << "-" << c.To;
        if (c.Pages > 0)
            EXPECT_EQ(LineNumbers(PdfText(file, 1)).front(), c.FirstLine) << c.From << "-" << c.To;
        else
            EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(HtmlPrint, EventsInOrderWithTheFooterAtTheBodysBottom)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/events.pdf";
    SetUpPdfPrinter(file);
    Doc d;
    d.Load(NumberedLines(300));
    std::vector<std::string> calls;
    int headerW = 0, headerH = 0, footerH = 0;
    d.OnPageEvent = [&](TObject*, int N, bool&) { calls.push_back("page " + std::to_string(N)); };
    d.OnPrintHeader = [&](TObject*, TCanvas&, int N, int W, int H, bool& Stop) {
        calls.push_back("header " + std::to_string(N));
        headerW = W;
        headerH = H;
        Stop = N == 2;
    };
    d.OnPrintFooter = [&](TObject*, TCanvas& C, int N, int W, int H, bool&) {
        calls.push_back("footer " + std::to_string(N));
        footerH = H;
        C.Pen()->SetColor(clBlack);
        C.MoveTo(0, 0);
        C.LineTo(W, 0);
    };
    d.Print(1, 9999);
    const std::vector<std::string> expected = {"page 0", "page 1",   "header 1", "footer 1",
                                               "page 1", "header 2", "footer 2", "page 2"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(PdfPages(file), 2);
    // A4 in screen pixels: the printable width, and the 2 cm bands above and below the body.
    EXPECT_NEAR(headerW, 794, 1);
    EXPECT_NEAR(headerH, 75, 1);
    EXPECT_NEAR(footerH, 75, 1);
    const QImage page = PdfPicture(file, 1);
    const int bodyBottom = page.height() - kTwoCm;
    EXPECT_NEAR(LastInkRow(page, bodyBottom - 3, page.height()), bodyBottom + 1, 2);
}

TEST(HtmlPrint, CancelStopsAfterTheCurrentPageAndEndsTheDocument)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/cancel.pdf";
    SetUpPdfPrinter(file);
    Doc d;
    d.Load(NumberedLines(300));
    d.OnPageEvent = [](TObject*, int N, bool& Stop) { Stop = N == 1; };
    d.Print(1, 9999);
    EXPECT_EQ(PdfPages(file), 1);
    EXPECT_EQ(d.PrintPageNumber, 1);
}

TEST(HtmlPrint, PreviewCountsPagesAndLeavesTheDocumentAsItWas)
{
    SetUpPdfPrinter(TempDir() + "/unused.pdf", 5);
    TMetaFilePrinter mf(nullptr);
    Doc empty;
    EXPECT_EQ(empty.PrintPreview(mf), 0);
    EXPECT_EQ(mf.PageCount(), 0);

    Doc d;
    d.Load("<p>Short</p>");
    d.Root->ScrollY = 7;
    d.Root->SelStart = 1;
    d.Root->SelEnd = 3;
    EXPECT_EQ(d.PrintPreview(mf), 1);
    EXPECT_EQ(mf.PageCount(), 1);
    EXPECT_EQ(d.Root->ScrollY, 7);
    EXPECT_EQ(d.Root->SelStart, 1);
    EXPECT_EQ(d.Root->SelEnd, 3);
    EXPECT_NEAR(mf.OffsetX, 118, 1);
    EXPECT_EQ(mf.GetPage(0)->Width(), mf.PaperWidth);

    d.Busy = true;
    EXPECT_EQ(d.PrintPreview(mf), 0);

    Doc lines;
    lines.Load(NumberedLines(300));
    int events = 0;
    mf.OnPageEvent = [&](TObject*, int, bool&) { ++events; };
    const int pages = lines.PrintPreview(mf);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(mf.PageCount(), pages);
    EXPECT_EQ(events, pages); // one recording per page, none left over
}

TEST(HtmlPrint, MarginsWiderThanThePaperFailBeforeTheJob)
{
    const std::string file = TempDir() + "/wide.pdf";
    SetUpPdfPrinter(file);
    Doc d;
    d.Load(NumberedLines(10));
    d.PrintMarginLeft = 15;
    d.PrintMarginRight = 15;
    EXPECT_THROW(d.Print(1, 9999), Exception);
    EXPECT_FALSE(std::filesystem::exists(file));
    TMetaFilePrinter mf(nullptr);
    d.PrintMarginLeft = d.PrintMarginRight = 2;
    d.PrintMarginTop = 1e300;
    EXPECT_THROW(d.PrintPreview(mf), Exception);
    EXPECT_FALSE(mf.Printing());
    // Negative margins count as none.
    d.PrintMarginTop = -5;
    EXPECT_EQ(d.PrintPreview(mf), 1);
}

TEST(HtmlPrint, AnUnbreakableLineTallerThanThePageStillMovesOn)
{
    SetUpPdfPrinter(TempDir() + "/tall.pdf");
    Doc d;
    d.Load("<img src=none.bmp width=40 height=3000><br>after");
    TMetaFilePrinter mf(nullptr);
    const int pages = d.PrintPreview(mf);
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 4);
}

TEST(HtmlPrint, PicturesOutliveACacheClearedBetweenPages)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string dir = TempDir();
    const std::string pic = BlackPicture(dir);
    const std::string file = dir + "/pictures.pdf";
    SetUpPdfPrinter(file);
    Doc d;
    d.Load(NumberedLines(100) + "<img src='" + pic + "'>");
    d.OnPageEvent = [&](TObject*, int N, bool&) {
        if (N == 1) {
            // The viewer clears its page and empties its cache while the copy prints.
            d.Root->Clear();
            d.Host->Cache->Clear();
        }
    };
    d.Print(1, 9999);
    ASSERT_EQ(PdfPages(file), 2);
    EXPECT_EQ(d.Host->Cache->RetiredCount(), 0); // the copy let go of it
    const QImage page2 = PdfPicture(file, 2);
    EXPECT_GE(LastInkRow(page2, 0, page2.height()), 0);
}

TEST(HtmlPrint, PrivatePrinterMisuseMessages)
{
    SetUpPdfPrinter(TempDir() + "/misuse.pdf");
    TvwPrinter p;
    auto message = [](const std::function<void()>& F) {
        try {
            F();
        } catch (const EPrinter& e) {
            return e.Message();
        }
        return std::string("none");
    };
    EXPECT_EQ(message([&] { p.NewPage(); }), "Printer is not currently printing");
    EXPECT_EQ(message([&] { p.EndDoc(); }), "Printer is not currently printing");
    EXPECT_EQ(message([&] { p.Abort(); }), "Printer is not currently printing");
    EXPECT_GT(p.PageWidth(), 0);
    EXPECT_EQ(p.State(), psHandleIC);
    p.Title = std::string(40, 'T');
    p.BeginDoc();
    EXPECT_EQ(p.PageNumber(), 1);
    EXPECT_EQ(message([&] { p.BeginDoc(); }), "Printing in progress");
    p.NewPage();
    EXPECT_EQ(p.PageNumber(), 2);
    p.Abort();
    EXPECT_TRUE(p.Aborted());
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(message([&] { p.EndDoc(); }), "Printer is not currently printing");

    // The global printer is replaced for a run and comes back.
    TvwPrinter* before = &vwPrinter();
    auto previous = vwSetPrinter(std::make_unique<TvwPrinter>());
    EXPECT_NE(&vwPrinter(), before);
    vwSetPrinter(std::move(previous));
    EXPECT_EQ(&vwPrinter(), before);
}
