// The print status window (captions, cancel, closing during a run, a run that raises, the viewer's
// handler put back), the go-to-page dialog and the preview window: buttons and labels, the zoom table
// and tool, two pages, the grid, where a recorded page lands on the paper, the hand tool, printing a
// range, the hint handler.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "html/gui/Gopage.h"
#include "html/gui/PreviewForm.h"
#include "html/gui/PrintStatusForm.h"
#include "platform/core/ShortCut.h"
#include "platform/gui/Application.h"
#include "platform/gui/Metafile.h"
#include "support/ReadFile.h"
#include "tests/html/gui/PrintTestDoc.h"

using namespace printtest;

namespace {

// Points the forms folder at the resources and sends printing to a temporary PDF. The destructor
// empties the folder setting so later tests do not see it.
struct Forms {
    Forms()
    {
        HtmlFormsFolder = std::string(KOVRA_RESOURCES) + "/forms";
        SetUpPdfPrinter(TempDir() + "/preview.pdf");
    }
    ~Forms() { HtmlFormsFolder.clear(); }
};

// A document of Pages pages (A4 with 2 cm margins holds some 53 numbered lines).
std::unique_ptr<Doc> DocOfPages(int Pages)
{
    // For 3 pages this loads 3*53 - 20 = 139 lines: two full pages of 53 and 33 lines on the
    // third. Zero or fewer pages load nothing.
    auto d = std::make_unique<Doc>();
    if (Pages > 0)
        d->Load(NumberedLines(Pages * 53 - 20));
    return d;
}

} // namespace

TEST(PrintStatus, CaptionsAndTheViewersHandlerPutBack)
{
    Forms f;
    TPrnStatusForm status(nullptr);
    bool stop = false;
    // Progress 0 gives "Formating", spelled as the form spells it. Page n gives "Page Number n".
    // The stop flag is left false.
    status.ShowPageProgress(nullptr, 0, stop);
    EXPECT_EQ(status.StatusLabel->Caption(), "Formating");
    status.ShowPageProgress(nullptr, 3, stop);
    EXPECT_EQ(status.StatusLabel->Caption(), "Page Number 3");
    EXPECT_FALSE(stop);

    auto d = DocOfPages(3);
    int own = 0;
    // Counts calls so the test can show that RunPreview replaces this handler during the run and
    // restores it afterwards.
    d->OnPageEvent = [&](TObject*, int, bool&) { ++own; };
    std::vector<std::string> seen;
    // Each header sees the caption as it was before that page: pages 1, 2 and 3 see "Page Number
    // 1", "1" and "2". The report for page 3 only comes after the last header.
    d->OnPrintHeader = [&](TObject*, TCanvas*, int, int, int, bool&) { seen.push_back(status.StatusLabel->Caption()); };
    TMetaFilePrinter mf(nullptr);
    // Starts true so the test proves that RunPreview clears it.
    bool abort = true;
    status.RunPreview(*d, mf, abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(mf.PageCount(), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"Page Number 1", "Page Number 1", "Page Number 2"}));
    EXPECT_EQ(status.StatusLabel->Caption(), "Page Number 3");
    EXPECT_EQ(own, 0);
    // The viewer's own handler is back.
    bool s = false;
    d->OnPageEvent(nullptr, 1, s);
    EXPECT_EQ(own, 1);
}

TEST(PrintStatus, CancelAndClosingDuringARunStopAfterThePage)
{
    Forms f;
    for (const bool byClose : {false, true}) {
        TPrnStatusForm status(nullptr);
        auto d = DocOfPages(3);
        bool visibleAfterClose = false;
        // On page 1 the run is cancelled, either by the button or by closing. The run then
        // finishes that page and stops, so one page is recorded and abort is set.
        d->OnPrintHeader = [&](TObject*, TCanvas*, int N, int, int, bool&) {
            if (N != 1)
                return;
            if (byClose) {
                status.Close(); // from the window manager: counts as Cancel, the window stays
                visibleAfterClose = status.Visible();
            } else {
                status.CancelButton->Click();
            }
        };
        TMetaFilePrinter mf(nullptr);
        bool abort = false;
        status.RunPreview(*d, mf, abort);
        EXPECT_TRUE(abort) << byClose;
        EXPECT_EQ(mf.PageCount(), 1) << byClose;
        if (byClose) {
            EXPECT_TRUE(visibleAfterClose);
        }
    }
}

TEST(PrintStatus, ARunThatRaisesIsReportedAndCountsAsAbort)
{
    Forms f;
    TPrnStatusForm status(nullptr);
    auto d = DocOfPages(3);
    // The footer of page 2 throws. The message must reach the application's exception handler, and
    // the printer must stop printing.
    d->OnPrintFooter = [](TObject*, TCanvas*, int N, int, int, bool&) {
        if (N == 2)
            throw Exception("Footer failed");
    };
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, Exception& E) { reported.push_back(E.Message()); };
    TMetaFilePrinter mf(nullptr);
    bool abort = false;
    status.RunPreview(*d, mf, abort);
    // The handler is cleared because it captures a local vector that is about to go out of scope.
    Application->OnException = nullptr;
    EXPECT_TRUE(abort);
    EXPECT_EQ(reported, std::vector<std::string>{"Footer failed"});
    EXPECT_FALSE(mf.Printing());
    EXPECT_FALSE(d->OnPageEvent); // the viewer's own (none) is back
}

TEST(PreviewForm, ButtonsAndLabelsByPageCount)
{
    Forms f;
    struct Case {
        int Pages;
        bool Next, Prev, PageNum;
        const char* Label;
    };
    // Page labels count from 1, while CurrentPage counts from 0. An empty document still shows
    // "Page 1 of 0".
    for (const Case& c : {Case{0, false, false, false, "Page 1 of 0"}, Case{1, false, false, false, "Page 1 of 1"},
                          Case{3, true, false, true, "Page 1 of 3"}}) {
        auto d = DocOfPages(c.Pages);
        bool abort = true;
        TPreviewForm form(nullptr, d.get(), abort);
        EXPECT_FALSE(abort);
        form.FormShow(nullptr);
        EXPECT_EQ(form.Recorder().AvailablePages(), c.Pages);
        EXPECT_EQ(form.NextPageBut->Enabled(), c.Next) << c.Pages;
        EXPECT_EQ(form.NextPageSpeed->Enabled(), c.Next) << c.Pages;
        EXPECT_EQ(form.LastPageSpeed->Enabled(), c.Next) << c.Pages;
        EXPECT_EQ(form.PrevPageBut->Enabled(), c.Prev) << c.Pages;
        EXPECT_EQ(form.FirstPageSpeed->Enabled(), c.Prev) << c.Pages;
        EXPECT_EQ(form.PageNumSpeed->Enabled(), c.PageNum) << c.Pages;
        EXPECT_EQ(form.CurPageLabel->Caption(), c.Label);
        if (c.Pages == 0) {
            EXPECT_FALSE(form.PrintBut->Enabled());
            TBitmap b(50, 50);
            form.DrawPage(*b.Canvas(), 50, 50, 0); // nothing to draw, nothing drawn
        }
        if (c.Pages == 3) {
            form.LastPageSpeed->Click();
            EXPECT_EQ(form.CurPageLabel->Caption(), "Page 3 of 3");
            EXPECT_FALSE(form.NextPageBut->Enabled());
            EXPECT_TRUE(form.PrevPageBut->Enabled());
            form.PrevPageBut->Click();
            EXPECT_EQ(form.CurrentPage(), 1);
            form.FirstPageSpeed->Click();
            EXPECT_EQ(form.CurrentPage(), 0);
        }
        // The close action is passed by reference. A temporary that lives until the end of the
        // statement is enough here.
        form.FormClose(nullptr, *std::make_unique<TCloseAction>(caHide));
    }
}

TEST(PreviewForm, ZoomTable)
{
    // A4 at 600 dpi on a 96 dpi screen in a box of 800 x 600.
    const int w = 4961, h = 7016;
    // The arguments are mode, custom zoom, box width and height, screen dpi, paper size in printer
    // pixels, and printer dpi. Fit to page takes 20 pixels off the box: (600 - 20)/96 inches over
    // 7016/600 inches, about 0.517.
    EXPECT_DOUBLE_EQ(PreviewZoom(0, 1, 800, 600, 96, w, h, 600, 600), (580.0 / 96) / (h / 600.0));
    // Fit to width divides (800 - 20)/96 inches by 4961/600 inches.
    EXPECT_DOUBLE_EQ(PreviewZoom(1, 1, 800, 600, 96, w, h, 600, 600), (780.0 / 96) / (w / 600.0));
    EXPECT_DOUBLE_EQ(PreviewZoom(2, 1.7, 800, 600, 96, w, h, 600, 600), 1.7);
    const double fixed[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    // Modes 3 to 11 index the fixed zoom table.
    for (int i = 3; i <= 11; ++i)
        EXPECT_DOUBLE_EQ(PreviewZoom(i, 1, 800, 600, 96, w, h, 600, 600), fixed[i - 3]) << i;
    // A box under 20 pixels, a custom zoom out of bounds.
    EXPECT_DOUBLE_EQ(PreviewZoom(0, 1, 10, 10, 96, w, h, 600, 600), MinZoom);
    EXPECT_DOUBLE_EQ(PreviewZoom(2, 1e9, 800, 600, 96, w, h, 600, 600), MaxZoom);
    // A custom zoom is clamped to MinZoom and MaxZoom.
    EXPECT_DOUBLE_EQ(PreviewZoom(2, 0, 800, 600, 96, w, h, 600, 600), MinZoom);
}

TEST(PreviewForm, ZoomToolAndTwoPages)
{
    Forms f;
    auto d = DocOfPages(3);
    bool abort = true;
    TPreviewForm form(nullptr, d.get(), abort);
    form.SetBounds(0, 0, 900, 700);
    form.FormShow(nullptr);
    form.ZoomBox->SetItemIndex(6); // 100%
    form.ZoomBoxChange(nullptr);
    EXPECT_EQ(form.ZoomLabel->Caption(), "100%");
    // Each left click multiplies the zoom by 1.5 (100, 150, 225) and switches the box to Custom. A
    // right click divides by 1.5.
    form.PB1MouseDown(nullptr, mbLeft, TShiftState(), 10, 10);
    form.PB1MouseDown(nullptr, mbLeft, TShiftState(), 10, 10);
    EXPECT_EQ(form.ZoomLabel->Caption(), "225%");
    EXPECT_EQ(form.ZoomBox->Text(), "Custom");
    form.PB1MouseDown(nullptr, mbRight, TShiftState(), 10, 10);
    EXPECT_EQ(form.ZoomLabel->Caption(), "150%");
    // Repeated clicks stop at 1000% going up and at 10% going down.
    for (int i = 0; i < 40; ++i)
        form.PB1MouseDown(nullptr, mbLeft, TShiftState(), 5, 5);
    EXPECT_EQ(form.ZoomLabel->Caption(), "1000%");
    for (int i = 0; i < 40; ++i)
        form.PB1MouseDown(nullptr, mbRight, TShiftState(), 0, 0);
    EXPECT_EQ(form.ZoomLabel->Caption(), "10%");
    EXPECT_GE(form.PagePanel->Width(), 1);

    form.TwoPageBut->Click();
    EXPECT_EQ(form.ZoomBox->Text(), "Fit To Page");
    EXPECT_TRUE(form.PagePanel2->Visible());
    EXPECT_TRUE(form.FitPageBut->Down());
    // The second page panel sits 20 pixels right of the first.
    EXPECT_EQ(form.PagePanel2->Left(), form.PagePanel->Left() + form.PagePanel->Width() + 20);
    // Choosing a fixed zoom returns to single-page view.
    form.ZoomBox->SetItemIndex(5); // 75%
    form.ZoomBoxChange(nullptr);
    EXPECT_TRUE(form.OnePageBut->Down());
    EXPECT_FALSE(form.PagePanel2->Visible());
    EXPECT_FALSE(form.FitPageBut->Down());
    EXPECT_EQ(form.ZoomLabel->Caption(), "75%");
}

TEST(PreviewForm, GridLines)
{
    EXPECT_EQ(GridLineCount(4961, 600, 2.54), 21); // A4 in centimetres
    EXPECT_EQ(GridLineCount(4961, 600, 1.0), 8);   // 8.27 inches
    EXPECT_EQ(GridLineCount(5100, 600, 1.0), 8);   // Letter: 8.5 inches, the half-way line is off the paper
    EXPECT_EQ(GridLineCount(5100, 600, 2.54), 22); // 21.59 cm
    // A zero width or a zero dpi gives no lines.
    EXPECT_EQ(GridLineCount(0, 600, 1.0), 0);
    EXPECT_EQ(GridLineCount(100, 0, 1.0), 0);
}

TEST(PreviewForm, GridAndPageOffsetsOnThePaper)
{
    Forms f;
    // The PDF printer is set up with physical offsets.
    SetUpPdfPrinter(TempDir() + "/offsets.pdf", 5); // 0.5 cm physical offsets
    auto d = DocOfPages(0);
    bool abort = true;
    TPreviewForm form(nullptr, d.get(), abort);
    // A recorded page: a black square at the printable area's corner.
    TMetaFilePrinter& mf = form.Recorder();
    mf.BeginDoc();
    TCanvas& c = *mf.Canvas();
    c.Brush()->SetColor(clBlack);
    c.Brush()->SetStyle(bsSolid);
    // A 600x600 black square at the printable origin.
    c.FillRect(TRect{0, 0, 600, 600});
    mf.EndDoc();
    ASSERT_EQ(mf.PageCount(), 1);
    // The paper at 1 pixel per 10 printer pixels.
    const int w = mf.PaperWidth / 10, h = mf.PaperHeight / 10;
    TBitmap b(w, h);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(TRect{0, 0, w, h});
    form.DrawPage(*b.Canvas(), w, h, 0);
    b.Canvas()->ReleasePainter();
    const QImage& img = b.Image();
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    EXPECT_FALSE(dark(9, 15));
    // At one tenth scale the offset is 11.8 pixels. The square therefore spans about 11.8 to 11.8
    // + 60 = 71.8, so (9,15) and (74,74) are outside it and (13,13) and (70,70) are inside.
    EXPECT_TRUE(dark(13, 13)); // 0.5 cm = 118 printer pixels = 11.8 here
    EXPECT_TRUE(dark(70, 70));
    EXPECT_FALSE(dark(74, 74));

    // The grid in centimetres at a quarter of the printer's pixels: 21 lines across A4, the last one on
    // the paper's right edge.
    form.GridBut->Click();
    form.UnitsBox->SetItemIndex(1);
    // Two spare columns keep a line on the paper's right edge, at x = PaperWidth/4, inside the
    // bitmap.
    TBitmap g(mf.PaperWidth / 4 + 2, 40);
    g.Canvas()->Brush()->SetColor(clWhite);
    g.Canvas()->FillRect(TRect{0, 0, g.Width(), 40});
    // An empty page is recorded so the grid is drawn over blank paper.
    form.Recorder().FreePages();
    mf.BeginDoc();
    mf.Canvas();
    mf.EndDoc();
    form.DrawPage(*g.Canvas(), mf.PaperWidth / 4, mf.PaperHeight / 4, 0);
    g.Canvas()->ReleasePainter();
    int lines = 0;
    // Counts a line each time row 35 turns darker than grey 230 after a lighter pixel or at x 0.
    for (int x = 0; x < g.Width(); ++x)
        if (qGray(g.Image().pixel(x, 35)) < 230 && (x == 0 || qGray(g.Image().pixel(x - 1, 35)) >= 230))
            ++lines;
    EXPECT_EQ(lines, 21);
}

TEST(PreviewForm, HandToolPansByTheMouseDelta)
{
    Forms f;
    auto d = DocOfPages(1);
    bool abort = true;
    TPreviewForm form(nullptr, d.get(), abort);
    form.SetBounds(0, 0, 900, 700);
    form.Show();
    form.ZoomBox->SetItemIndex(11); // 400%
    form.ZoomBoxChange(nullptr);
    Application->ProcessMessages();
    form.ScrollBox1->SetHorzPosition(100);
    form.ScrollBox1->SetVertPosition(100);
    form.HandCursorBut->Click();
    EXPECT_TRUE(form.HandCursorBut->Down());
    EXPECT_FALSE(form.ZoomCursorBut->Down());
    form.PB1MouseDown(nullptr, mbLeft, TShiftState(), 300, 300);
    form.PB1MouseMove(nullptr, TShiftState(), 280, 270);
    // The mouse moved by -20, -30, so the view scrolls by +20, +30 from 100, 100.
    EXPECT_EQ(form.ScrollBox1->HorzPosition(), 120);
    EXPECT_EQ(form.ScrollBox1->VertPosition(), 130);
    form.PB1MouseUp(nullptr, mbLeft, TShiftState(), 280, 270);
    form.PB1MouseMove(nullptr, TShiftState(), 0, 0);
    EXPECT_EQ(form.ScrollBox1->HorzPosition(), 120); // no longer dragging
    EXPECT_EQ(form.ZoomLabel->Caption(), "400%");    // the hand tool does not zoom
    form.Hide();
}

TEST(PreviewForm, PrintButtonRunsTheChosenRange)
{
    // Poppler is needed to count the pages of the PDF.
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    Forms f;
    auto d = DocOfPages(3);
    bool abort = true;
    TPreviewForm form(nullptr, d.get(), abort);
    form.FormShow(nullptr);
    struct Case {
        TPrintRange Range;
        int From, To, Pages;
    };
    for (const Case& c : {Case{prAllPages, 1, 0, 3}, Case{prPageNums, 2, 3, 2}, Case{prPageNums, 3, 3, 1}}) {
        const std::string file = TempDir() + "/button.pdf";
        SetUpPdfPrinter(file);
        int maxPage = 0;
        // Answers only the print dialog. It records the highest page offered, sets the range and
        // accepts with result 1.
        SetDialogResponder([&](TDialogRequest& R) {
            if (R.kind != TDialogRequest::Kind::Print)
                return false;
            auto* dlg = static_cast<TPrintDialog*>(R.dialog);
            maxPage = dlg->MaxPage;
            dlg->PrintRange = c.Range;
            dlg->FromPage = c.From;
            dlg->ToPage = c.To;
            R.result = 1;
            return true;
        });
        form.PrintBut->Click();
        // The responder is removed because it captures this iteration's locals.
        SetDialogResponder(nullptr);
        EXPECT_EQ(maxPage, 3);
        // All pages gives 3. Pages 2 to 3 give 2. Page 3 alone gives 1.
        EXPECT_EQ(PdfPages(file), c.Pages) << c.From << "-" << c.To;
    }
}

TEST(PreviewForm, PrintingToAFileAsksForItsNameAndReplacesOnlyWhenTold)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    Forms f;
    auto d = DocOfPages(1);
    bool abort = true;
    TPreviewForm form(nullptr, d.get(), abort);
    form.FormShow(nullptr);
    // No file set up: the name comes from the document's title, in the home folder here (no documents
    // folder), and an existing file of that name is passed over.
    const std::string home = TempDir() + "/home";
    std::filesystem::create_directory(home);
    const std::string kept = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    SetUpPdfPrinter(TempDir() + "/unused.pdf");
    // With no output file, the dialog proposes a name built from the document title under HOME.
    Printer().SetOutputFileName("");
    const std::string titled = home + "/Printed page.pdf", other = home + "/other.pdf";
    // Because "Printed page.pdf" already exists, the first name offered is "(2)".
    std::ofstream(titled) << "old";
    struct Step {
        std::string Offered, Chosen; // the name the dialog shows, and the one the user leaves in it
        int Answer;                  // to "replace it?" (0: not asked)
    };
    // The second run is offered "(3)" because "(2)" now exists. Picking the existing file and
    // answering No shows the dialog again with that file. The third run answers Yes and replaces
    // it.
    const std::vector<std::vector<Step>> runs = {
        {{home + "/Printed page (2).pdf", home + "/Printed page (2).pdf", 0}},
        {{home + "/Printed page (3).pdf", titled, IDNO}, {titled, other, 0}}, // asked again
        {{home + "/Printed page (3).pdf", titled, IDYES}},
    };
    for (const auto& run : runs) {
        std::size_t step = 0;
        int asked = 0;
        SetDialogResponder([&](TDialogRequest& R) {
            if (R.kind == TDialogRequest::Kind::MessageBox) {
                ++asked;
                // The step counter has already advanced past the choice that raised the question,
                // hence the step before it.
                R.result = run[step - 1].Answer;
                return true;
            }
            auto* dlg = static_cast<TPrintDialog*>(R.dialog);
            EXPECT_LT(step, run.size());
            EXPECT_EQ(dlg->FileName, run[step].Offered);
            dlg->FileName = run[step++].Chosen;
            dlg->PrintRange = prAllPages;
            R.result = 1;
            return true;
        });
        form.PrintBut->Click();
        SetDialogResponder(nullptr);
        EXPECT_EQ(step, run.size());
        // The counts of questions asked per run are 0, 1 and 1.
        EXPECT_EQ(asked, run.back().Answer ? 1 : static_cast<int>(run.size()) - 1);
        EXPECT_EQ(PdfPages(run.back().Chosen), 1) << run.back().Chosen;
        // Each run leaves the printer's output file name empty again.
        EXPECT_EQ(Printer().OutputFileName(), "");
        if (&run != &runs.back()) {
            // Before the final run, the existing file still holds "old".
            EXPECT_EQ(kovra_test::ReadFile(titled), "old");
        }
    }
    ::setenv("HOME", kept.c_str(), 1);
}

TEST(PreviewForm, HintHandlerSwappedWhileShownAndGoPageDialog)
{
    Forms f;
    auto d = DocOfPages(3);
    int hints = 0;
    Application->OnHint = [&](TObject*) { ++hints; };
    {
        bool abort = true;
        auto form = std::make_unique<TPreviewForm>(nullptr, d.get(), abort);
        form->FormShow(nullptr);
        Application->SetHint("Over the page");
        // While the window is shown, hints go to its label instead of the application's handler.
        EXPECT_EQ(form->HintLabel->Caption(), "Over the page");
        EXPECT_EQ(hints, 0);
        TCloseAction action = caHide;
        form->FormClose(nullptr, action);
        Application->SetHint("Elsewhere");
        // After closing, the application's handler receives hints again, and the label keeps its
        // last text.
        EXPECT_EQ(hints, 1);
        EXPECT_EQ(form->HintLabel->Caption(), "Over the page");
    } // the caller frees the window, once
    Application->OnHint = nullptr;

    TGoPageForm go(nullptr);
    go.PageNum->SetMaxValue(3);
    go.PageNum->SetValue(7);
    // Values are clamped into 1 to MaxValue: 7 becomes 3 and 0 becomes 1.
    EXPECT_EQ(go.PageNum->Value(), 3);
    go.PageNum->SetValue(0);
    EXPECT_EQ(go.PageNum->Value(), 1);
    WORD key = VK_RETURN;
    go.PageNumKeyDown(nullptr, key, TShiftState());
    // Enter is consumed (the key is set to 0) and closes the dialog with mrOk.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(go.ModalResult(), mrOk);
}
