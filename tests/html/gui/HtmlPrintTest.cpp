// Printing documents to PDF files read back with poppler (page counts, text, pixels at 150 dpi) and
// recording them as preview pages: margins from the paper edge through the physical offsets, page
// breaks that cut no line, page ranges, the order of the events and the footer's origin, cancel,
// pictures that outlive a cleared cache, the private printer's misuse messages and canvas, header and
// footer handlers that raise, the recorder's last unused page, the preview's clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "html/gui/HtmlView.h"
#include "html/gui/MetaFilePrinter.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Metafile.h"
#include "tests/html/gui/PrintTestDoc.h"

using namespace printtest;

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

// Tables broken over pages: rows that cross a page's end, cells taller than a page beside short ones,
// cells spanning rows, tables inside cells. Every cell's text prints, and only once.
TEST(HtmlPrint, EveryCellPrintsOnceAcrossPageBreaks)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/tables.pdf";
    int n = 0;
    auto lines = [&](int Count, const char* Sep) {
        std::string r;
        char line[32];
        for (int i = 0; i < Count; ++i) {
            std::snprintf(line, sizeof line, "%sLine %04d", i ? Sep : "", ++n);
            r += line;
        }
        return r;
    };
    auto rows = [&](int Count, int Cells) {
        std::string r;
        for (int i = 0; i < Count; ++i)
            r += "<tr><td>" + lines(Cells, "</td><td>") + "</td></tr>";
        return r;
    };
    const std::function<std::string()> tables[] = {
        // Three cells a row, 150 rows.
        [&] { return "<table border=1 cellspacing=2>" + rows(150, 3) + "</table>"; },
        // Cells of 90 lines (taller than a page) beside cells of 30.
        [&] {
            std::string t = "<table border=1>";
            for (int i = 0; i < 4; ++i) {
                t += "<tr><td>" + lines(90, "<br>");
                t += "</td><td>" + lines(30, "<br>") + "</td></tr>";
            }
            return t + "</table>";
        },
        // Cells spanning ten rows beside the rows' own cells.
        [&] {
            std::string t = "<table border=1>";
            for (int i = 0; i < 6; ++i) {
                t += "<tr><td rowspan=10>" + lines(12, "<br>");
                t += "</td><td>" + lines(1, "") + "</td></tr>" + rows(9, 1);
            }
            return t + "</table>";
        },
        // A table of 20 rows in each row of a table.
        [&] {
            std::string t = "<table border=1 cellpadding=4>";
            for (int i = 0; i < 8; ++i) {
                t += "<tr><td>" + lines(1, "");
                t += "</td><td><table border=1>" + rows(20, 2) + "</table></td></tr>";
            }
            return t + "</table>";
        },
    };
    for (const auto& table : tables) {
        const int first = n + 1;
        const std::string html = table();
        SetUpPdfPrinter(file);
        Doc d;
        d.Load(html);
        d.Print(1, 9999);
        EXPECT_GE(PdfPages(file), 2) << html.substr(0, 60);
        std::vector<int> expected(static_cast<std::size_t>(n - first + 1));
        std::iota(expected.begin(), expected.end(), first);
        std::vector<int> printed = LineNumbers(PdfText(file));
        std::sort(printed.begin(), printed.end());
        EXPECT_EQ(printed, expected) << html.substr(0, 60);
    }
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
    d.OnPrintHeader = [&](TObject*, TCanvas*, int N, int W, int H, bool& Stop) {
        calls.push_back("header " + std::to_string(N));
        headerW = W;
        headerH = H;
        Stop = N == 2;
    };
    d.OnPrintFooter = [&](TObject*, TCanvas* Cp, int N, int W, int H, bool&) {
        calls.push_back("footer " + std::to_string(N));
        footerH = H;
        Cp->Pen()->SetColor(clBlack);
        Cp->MoveTo(0, 0);
        Cp->LineTo(W, 0);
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

// One recording per page; a last page whose canvas was never taken is dropped at the end.
TEST(HtmlPrint, RecorderDropsALastPageNeverDrawnOn)
{
    SetUpPdfPrinter(TempDir() + "/recorder.pdf");
    struct Case {
        std::string Steps; // c: the canvas taken, n: a new page
        int Pages;
    };
    const Case cases[] = {{"", 0}, {"c", 1}, {"cn", 1}, {"cnc", 2}, {"n", 1}, {"nc", 2}, {"cncn", 2}};
    for (const Case& c : cases) {
        TMetaFilePrinter mf(nullptr);
        std::vector<int> events;
        mf.OnPageEvent = [&](TObject*, int N, bool&) { events.push_back(N); };
        mf.BeginDoc();
        for (const char step : c.Steps) {
            if (step == 'c')
                mf.Canvas()->TextOut(100, 100, "x");
            else
                mf.NewPage();
        }
        mf.EndDoc();
        EXPECT_EQ(mf.PageCount(), c.Pages) << c.Steps;
        std::vector<int> expected(1 + std::count(c.Steps.begin(), c.Steps.end(), 'n'));
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(events, expected) << c.Steps;
        EXPECT_EQ(mf.GetPage(c.Pages), nullptr);
    }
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

namespace {
std::string PrinterMessage(const std::function<void()>& F)
{
    try {
        F();
    } catch (const EPrinter& e) {
        return e.Message();
    }
    return "none";
}
} // namespace

TEST(HtmlPrint, PrinterCanvasMeasuresAlwaysAndDrawsOnlyWhilePrinting)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/canvas.pdf";
    SetUpPdfPrinter(file);
    TvwPrinter p;
    TCanvas* c = p.Canvas();
    auto* own = dynamic_cast<TPrinterCanvas*>(c);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->vwPrinter, &p);
    EXPECT_EQ(c->GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_GT(c->TextWidth("Line"), 0);
    TBitmap picture;
    picture.SetSize(8, 8);
    const std::function<void()> draws[] = {
        [&] { c->Rectangle(0, 0, 600, 600); },
        [&] { c->TextOut(10, 10, "Text"); },
        [&] {
            c->FillRect(TRect{0, 0, 50, 50});
        },
        [&] { c->Draw(0, 0, &picture); },
    };
    for (const auto& draw : draws)
        EXPECT_EQ(PrinterMessage(draw), "Printer is not currently printing");
    p.BeginDoc();
    EXPECT_EQ(p.Canvas(), c);
    for (const auto& draw : draws)
        EXPECT_EQ(PrinterMessage(draw), "none");
    p.EndDoc();
    EXPECT_EQ(PrinterMessage(draws[0]), "Printer is not currently printing");
    ASSERT_EQ(PdfPages(file), 1);
    EXPECT_GE(FirstInk(PdfPicture(file, 1)).y(), 0);
}

// Starting a document takes the application printer's set-up as it is then, not as it was when the
// printer was first asked about the page.
TEST(HtmlPrint, PrivatePrinterStartsWithTheSetUpOfTheMoment)
{
    SetUpPdfPrinter(TempDir() + "/setup.pdf");
    TvwPrinter p;
    const int a4 = p.PageWidth();
    Printer().Device()->setPageSize(QPageSize(QPageSize::Letter));
    p.BeginDoc();
    EXPECT_GT(p.PageWidth(), a4); // 8.5 inches against 8.27
    p.Abort();
    SetUpPdfPrinter(TempDir() + "/setup.pdf");
}

// A header or footer handler that raises ends the run where it stands: the error reaches the caller,
// the pages made so far are kept, and the printer and the recorder are ready for the next run.
TEST(HtmlPrint, AHandlerThatRaisesEndsTheRunKeepingThePagesMade)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/raises.pdf";
    const TPagePrinted raiser = [](TObject*, TCanvas*, int N, int, int, bool&) {
        if (N == 2)
            throw Exception("Handler failed");
    };
    for (const bool footer : {false, true}) {
        SetUpPdfPrinter(file);
        Doc d;
        d.Load(NumberedLines(300));
        TPagePrinted& handler = footer ? d.OnPrintFooter : d.OnPrintHeader;
        handler = raiser;
        TvwPrinter* before = &vwPrinter();
        EXPECT_THROW(d.Print(1, 9999), Exception) << footer;
        EXPECT_EQ(d.PrintPageNumber, 2) << footer;
        EXPECT_EQ(&vwPrinter(), before);
        EXPECT_FALSE(vwPrinter().Printing());
        // Page 1 and the body of page 2, every line once and in order.
        ASSERT_EQ(PdfPages(file), 2) << footer;
        const std::vector<int> lines = LineNumbers(PdfText(file));
        ASSERT_GT(lines.size(), LineNumbers(PdfText(file, 1)).size()) << footer;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], static_cast<int>(i) + 1) << footer;

        handler = nullptr;
        d.Print(1, 1);
        EXPECT_EQ(PdfPages(file), 1) << footer;

        TMetaFilePrinter mf(nullptr);
        handler = raiser;
        EXPECT_THROW(d.PrintPreview(mf), Exception) << footer;
        EXPECT_FALSE(mf.Printing());
        EXPECT_EQ(mf.PageCount(), 2) << footer;
        handler = nullptr;
        const int pages = d.PrintPreview(mf);
        EXPECT_GE(pages, 3);
        EXPECT_EQ(mf.PageCount(), pages);
    }
}

// The header and footer of a preview are clipped to the printable page, as the printer's own margins
// would cut them; printing draws them unclipped.
TEST(HtmlPrint, PreviewClipsHeaderAndFooterToThePrintablePage)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/clip.pdf";
    SetUpPdfPrinter(file, 5); // 0.5 cm physical offsets: 29.5 pixels at 150 dpi
    Doc d;
    d.Load("<p>Short</p>");
    // Black from beyond the paper's edges to the middle of the header's and the footer's band.
    auto fill = [](TCanvas* C, const TRect& R) {
        C->Brush()->SetColor(clBlack);
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    };
    d.OnPrintHeader = [&](TObject*, TCanvas* C, int, int W, int H, bool&) {
        fill(C, TRect{-200, -200, W + 200, H / 2});
    };
    d.OnPrintFooter = [&](TObject*, TCanvas* C, int, int W, int H, bool&) {
        fill(C, TRect{-200, H / 2, W + 200, H + 200});
    };
    TMetaFilePrinter mf(nullptr);
    ASSERT_EQ(d.PrintPreview(mf), 1);
    // The recorded page on the paper at 150 dpi, as the preview window places it.
    const int w = mf.PaperWidth / 4, h = mf.PaperHeight / 4;
    TBitmap shown(w, h);
    TCanvas& c = *shown.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(TRect{0, 0, w, h});
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(mf.PaperWidth, mf.PaperHeight);
    c.SetViewportExt(w, h);
    c.SetWindowOrg(-mf.OffsetX, -mf.OffsetY);
    c.StretchDraw(TRect{0, 0, mf.GetPage(0)->Width(), mf.GetPage(0)->Height()}, mf.GetPage(0));
    c.ReleasePainter();
    const QPoint previewInk = FirstInk(shown.Image());
    EXPECT_NEAR(previewInk.x(), 29, 1);
    EXPECT_NEAR(previewInk.y(), 29, 1);
    EXPECT_NEAR(LastInkRow(shown.Image(), 0, h), h - 30, 1);

    d.Print(1, 1);
    const QImage printed = PdfPicture(file, 1);
    EXPECT_EQ(FirstInk(printed), QPoint(0, 0));
    EXPECT_EQ(LastInkRow(printed, 0, printed.height()), printed.height() - 1);
}

TEST(HtmlPrint, TableBackgroundsPrintOnlyWhenAsked)
{
    SetUpPdfPrinter(TempDir() + "/backgrounds.pdf");
    for (const bool backgrounds : {false, true}) {
        Doc d;
        d.Root->PrintTableBackground = backgrounds;
        d.Load("<table bgcolor=black width=300 cellpadding=30><tr><td bgcolor=black>&nbsp;</td></tr></table>");
        TMetaFilePrinter mf(nullptr);
        ASSERT_EQ(d.PrintPreview(mf), 1);
        // The page at a tenth of the printer's pixels; the table starts at the 2 cm margin (47 pixels).
        const int w = mf.PaperWidth / 10, h = mf.PaperHeight / 10;
        TBitmap b(w, h);
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(TRect{0, 0, w, h});
        b.Canvas()->StretchDraw(TRect{-mf.OffsetX / 10, -mf.OffsetY / 10, w, h}, mf.GetPage(0));
        b.Canvas()->ReleasePainter();
        EXPECT_EQ(qGray(b.Image().pixel(60, 60)) < 128, backgrounds) << backgrounds;
    }
}

// Hostile documents end with a page count and no crash: tables wider and taller than the page,
// pictures taller than a page, deep nesting, preformatted lines, huge sizes, empty bodies.
TEST(HtmlPrint, PreviewOfHostileDocumentsEnds)
{
    SetUpPdfPrinter(TempDir() + "/hostile.pdf");
    const char* pieces[] = {"<table border=1><tr><td>",
                            "</td><td width=5000>",
                            "</td></tr></table>",
                            "<img width=30 height=30000>",
                            "<pre>",
                            "</pre>",
                            "<ul><li>",
                            "</ul>",
                            "<br>",
                            "word ",
                            "<hr size=9000>",
                            "<div style='height:20000px'>",
                            "</div>",
                            "<font size=7>",
                            "</font>",
                            "<table><tr><td rowspan=9999>",
                            "<p>",
                            "<h1>",
                            "&nbsp;"};
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int doc = 0; doc < 40; ++doc) {
        std::string html;
        const int n = static_cast<int>(next() % 60);
        for (int i = 0; i < n; ++i)
            html += pieces[next() % std::size(pieces)];
        Doc d;
        d.Load(html);
        TMetaFilePrinter mf(nullptr);
        const int pages = d.PrintPreview(mf);
        EXPECT_GE(pages, 0) << html;
        EXPECT_EQ(mf.PageCount(), pages) << html;
    }
}

TEST(HtmlPrint, TheViewerPrintsAndPreviewsItsDocument)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    const std::string file = TempDir() + "/viewer.pdf";
    SetUpPdfPrinter(file);
    TForm form(nullptr);
    form.SetBounds(0, 0, 420, 320);
    auto* v = new THtmlView(&form);
    v->SetParent(&form);
    v->SetBounds(0, 0, 400, 300);
    form.Show();
    TStringList s;
    s.SetText("<title>Viewer page</title>" + NumberedLines(150));
    v->LoadFromStrings(s);
    v->SetVScrollPos(200);
    const int position = v->VScrollPos();
    std::vector<TObject*> senders;
    v->OnPageEvent = [&](TObject* Sender, int, bool&) { senders.push_back(Sender); };
    TMetaFilePrinter mf(nullptr);
    const int pages = v->PrintPreview(mf);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(mf.PageCount(), pages);
    EXPECT_EQ(v->VScrollPos(), position); // the screen's document is left as it was
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.front(), v);
    v->Print(2, 2);
    EXPECT_EQ(PdfPages(file), 1);
    const std::vector<int> lines = LineNumbers(PdfText(file));
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.front(), 40); // the second page's first line
}
