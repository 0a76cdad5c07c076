// The main window's previews: the text and the selection on the Viewer tab, the saved file handed to the
// desktop, the print preview of the highlighted text and its pages printed to a PDF file, and the link
// under the mouse in the status bar.
#include "app/KovraU.h"

#include "editor/gui/ybCustomEdit.h"
#include "html/gui/FrameView.h"
#include "html/gui/HtmlView.h"
#include "html/gui/PreviewForm.h"
#include "html/gui/PrintStatusForm.h"
#include "platform/gui/Application.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Shell.h"

#include "ScratchProgram.h"
#include "support/AddressSpace.h"
#include "support/Sanitizers.h"
#include "tests/html/gui/PrintTestDoc.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <sys/resource.h>

namespace {

using kovra_test::ReadFile;
using kovra_test::WriteFile;

class PreviewCmdsTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
    }
    void Answer(TDialogRequest& r) override
    {
        // Save As is cancelled; message boxes say no; the print dialog prints every page.
        r.result = r.kind == TDialogRequest::Kind::MessageBox ? IDNO : 0;
        if (r.kind == TDialogRequest::Kind::Print) {
            static_cast<TPrintDialog*>(r.dialog)->PrintRange = prAllPages;
            r.result = 1;
        }
    }
    TybCustomEdit& Ed() { return *form->Editor; }
    void SetText(const std::string& text)
    {
        Ed().SetAllText(text);
        Ed().SetModified(false);
    }
    // Opens the print preview of the text wrapped to the page and hands the preview to act once it shows;
    // act closes it.
    void InPreview(const std::function<void(TPreviewForm&)>& act)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* preview = dynamic_cast<TPreviewForm*>(TControl::FromWidget(QApplication::activeModalWidget()));
            if (!preview)
                return;
            poll.stop();
            act(*preview);
        });
        poll.start(10);
        form->PrintPreviewWrap1Click(form);
    }
};

// Out of memory in the preview: the half-built page is let go, a prepared message says so, and the
// program goes on with the text as it was. Run in a child, as running out may end a process.
TEST_F(PreviewCmdsTest, RunningOutOfMemoryInThePreviewKeepsTheText)
{
    if (kovra_test::kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
    std::string page;
    while (page.size() < (std::size_t{32} << 20))
        page += "<p>Some <b>bold</b> text <i>and</i> <a href=\"x.htm\">a link</a>.</p>\r\n";
    SetText(page);
    const std::string text = Ed().GetAllText();
    ASSERT_EQ(form->viewer->SectionList().Count(), 0);
    const auto child = [&] {
        // Room for some copies of the page, not for the model of it.
        kovra_test::AddressSpaceLimit limit(4 * page.size());
        if (!limit.Set())
            std::_Exit(2);
        form->HTMLpreview1Click(form);
        limit.Lift();
        int code = 0;
        if (requests.size() != 1 || requests[0].text != TApplication::kOutOfMemoryText)
            code |= 4;
        if (Ed().GetAllText() != text || Ed().Modified())
            code |= 8;
        if (form->viewer->SectionList().Count() > 1)
            code |= 16;
        std::_Exit(code);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PreviewCmdsTest, F2ShowsTheUnnamedTextAndTogglesBack)
{
    SetText("<title>Unnamed</title><p>hi</p>\r\n");
    form->HTMLpreview1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->vtab);
    EXPECT_EQ(form->viewer->Title(), "Unnamed");
    EXPECT_EQ(form->viewer->CurrentFile(), "");
    EXPECT_TRUE(requests.empty()); // no name asked for
    form->HTMLpreview1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->etab);
}

TEST_F(PreviewCmdsTest, F2SavesANamedFileFirstAndLoadsItByName)
{
    const std::string file = root + "page.htm";
    WriteFile(file, "<title>Old</title>\r\n");
    form->OpenFile(file);
    Ed().SetAllText("<title>New</title>\r\n");
    ASSERT_TRUE(Ed().Modified());
    form->HTMLpreview1Click(form);
    EXPECT_EQ(ReadFile(file), "<title>New</title>\r\n");
    EXPECT_FALSE(Ed().Modified());
    EXPECT_TRUE(requests.empty()); // written without a question
    EXPECT_EQ(form->viewer->CurrentFile(), file);
    EXPECT_EQ(form->viewer->Title(), "New");
    EXPECT_EQ(form->book->ActivePage(), form->vtab);
}

TEST_F(PreviewCmdsTest, ShiftF2ShowsOnlyTheSelection)
{
    SetText("<title>All</title>\r\n<title>Part</title><b>x</b>\r\n");
    // Nothing selected: nothing happens.
    form->HTMLSelection1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->etab);
    EXPECT_EQ(form->viewer->Title(), "");
    Ed().SetSelStart(21);
    Ed().SetSelEnd(48);
    ASSERT_EQ(Ed().GetSelectedText(), "<title>Part</title><b>x</b>");
    form->HTMLSelection1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->vtab);
    EXPECT_EQ(form->viewer->Title(), "Part");
    // From the Viewer tab the same key goes back to the text.
    form->HTMLSelection1Click(form);
    EXPECT_EQ(form->book->ActivePage(), form->etab);
}

TEST_F(PreviewCmdsTest, CtrlF2OpensTheSavedFileAndNothingWhenSaveAsIsCancelled)
{
    SetText("<p>x</p>\r\n");
    form->Preview1Click(form);
    EXPECT_FALSE(requests.empty()); // asked for a name
    EXPECT_TRUE(launched.empty());

    const std::string file = root + "page.htm";
    WriteFile(file, "<p>old</p>\r\n");
    form->OpenFile(file);
    Ed().SetAllText("<p>new</p>\r\n");
    form->Preview1Click(form);
    EXPECT_EQ(ReadFile(file), "<p>new</p>\r\n");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].file, file);
}

TEST_F(PreviewCmdsTest, CtrlPPreviewsTheTextWrappedToThePage)
{
    HtmlFormsFolder = std::string(KOVRA_RESOURCES) + "/forms";
    printtest::SetUpPdfPrinter(printtest::TempDir() + "/kovra-preview.pdf");
    std::string longLine = "    indented";
    for (int i = 0; i < 200; ++i)
        longLine += " word";
    SetText(longLine + "\r\n<b>tag</b>\r\n");
    int pages = -1;
    InPreview([&](TPreviewForm& preview) {
        pages = preview.Recorder().PageCount();
        preview.CloseButClick(nullptr);
    });
    HtmlFormsFolder.clear();
    EXPECT_FALSE(Errors());
    EXPECT_GE(pages, 1);
    // Wrapped, not cut: the document is no wider than the viewer.
    EXPECT_LE(form->viewer->DocWidth(), form->viewer->Width());
}

namespace {
// The first row of every run of rows with ink: where the lines of text stand on a page.
std::vector<int> TextLineTops(const QImage& Page)
{
    std::vector<int> tops;
    bool inLine = false;
    for (int y = 0; y < Page.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < Page.width() && !ink; ++x)
            ink = printtest::Ink(Page.pixel(x, y));
        if (ink && !inLine)
            tops.push_back(y);
        inLine = ink;
    }
    return tops;
}
} // namespace

TEST_F(PreviewCmdsTest, PrintFromThePreviewGivesAPdfWhosePagesMatchIt)
{
    if (!printtest::HavePoppler())
        GTEST_SKIP() << "poppler-utils missing";
    HtmlFormsFolder = std::string(KOVRA_RESOURCES) + "/forms";
    const std::string file = printtest::TempDir() + "/kovra-print.pdf";
    printtest::SetUpPdfPrinter(file);
    std::string text;
    for (int i = 1; i <= 120; ++i)
        text += "line " + std::to_string(i) + " of the <b>text</b>\r\n";
    SetText(text);
    // Each preview page drawn on paper at 150 dots per inch, as poppler reads the PDF back.
    std::vector<QImage> shown;
    InPreview([&](TPreviewForm& preview) {
        const TMetaFilePrinter& mf = preview.Recorder();
        const int w = mf.PaperWidth * 150 / mf.PixelsPerInchX, h = mf.PaperHeight * 150 / mf.PixelsPerInchY;
        for (int i = 0; i < mf.PageCount(); ++i) {
            TBitmap page(w, h);
            page.Canvas()->Brush()->SetColor(clWhite);
            page.Canvas()->FillRect(TRect{0, 0, w, h});
            preview.DrawPage(*page.Canvas(), w, h, i);
            page.Canvas()->ReleasePainter();
            shown.push_back(page.Image().copy());
        }
        preview.PrintButClick(nullptr);
        preview.CloseButClick(nullptr);
    });
    HtmlFormsFolder.clear();
    EXPECT_FALSE(Errors());
    ASSERT_GE(shown.size(), 2u);
    ASSERT_EQ(printtest::PdfPages(file), static_cast<int>(shown.size()));
    for (std::size_t p = 0; p < shown.size(); ++p) {
        const QImage printed = printtest::PdfPicture(file, static_cast<int>(p) + 1);
        ASSERT_NEAR(printed.width(), shown[p].width(), 1) << p; // the paper's size rounded at 150 dpi
        ASSERT_NEAR(printed.height(), shown[p].height(), 1) << p;
        const std::vector<int> want = TextLineTops(shown[p]), got = TextLineTops(printed);
        ASSERT_EQ(got.size(), want.size()) << "page " << p + 1;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 2) << "page " << p + 1 << " line " << i;
        EXPECT_NEAR(printtest::FirstInk(printed).x(), printtest::FirstInk(shown[p]).x(), 2) << p;
    }
    // Every line once, in order, over the pages.
    const std::string all = printtest::PdfText(file);
    std::size_t at = 0;
    for (int i = 1; i <= 120; ++i) {
        at = all.find("line " + std::to_string(i) + " of the <b>text</b>", at);
        ASSERT_NE(at, std::string::npos) << i;
    }
}

TEST_F(PreviewCmdsTest, TheViewersShowOnePageBackgroundEmptyAndWithAPage)
{
    // A page without a colour of its own shows the viewer's default background, and so does the
    // viewer before its first page: nothing changes colour when a page comes.
    const TColor empty = form->viewer->Color();
    EXPECT_EQ(empty, form->viewer->DefBackground());
    SetText("<p>no colour of its own</p>\r\n");
    form->HTMLpreview1Click(form);
    EXPECT_EQ(form->viewer->Color(), empty);
    SetText("<body bgcolor=\"#102030\"><p>a colour of its own</p>\r\n");
    form->HTMLpreview1Click(form); // back to the editor
    form->HTMLpreview1Click(form);
    EXPECT_EQ(form->viewer->Color() & 0xFFFFFF, 0x302010);
    SetText("<p>none again</p>\r\n");
    form->HTMLpreview1Click(form);
    form->HTMLpreview1Click(form);
    EXPECT_EQ(form->viewer->Color(), empty);
    // The help viewer's frames show its default background; its own area shows the same.
    EXPECT_EQ(form->helpviewer->Color(), form->helpviewer->DefBackground());
}

TEST_F(PreviewCmdsTest, TheLinkUnderTheMouseShowsInPanelSix)
{
    ASSERT_TRUE(form->viewer->OnHotSpotCovered);
    form->viewer->OnHotSpotCovered(form->viewer, "http://example.org/");
    EXPECT_EQ(form->StatusBar1->Panels()->Items(6)->Text(), "http://example.org/");
}

} // namespace
