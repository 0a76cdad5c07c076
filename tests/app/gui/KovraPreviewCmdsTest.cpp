// The main window's previews: the text and the selection on the Viewer tab, the saved file handed to the
// desktop, the print preview of the highlighted text, and the link under the mouse in the status bar.
#include "app/KovraU.h"

#include "editor/gui/ybCustomEdit.h"
#include "html/gui/HtmlView.h"
#include "html/gui/PreviewForm.h"
#include "html/gui/PrintStatusForm.h"
#include "platform/gui/Application.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Shell.h"

#include "ScratchProgram.h"
#include "tests/html/gui/PrintTestDoc.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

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
        // Save As is cancelled; message boxes say no.
        r.result = r.kind == TDialogRequest::Kind::MessageBox ? IDNO : 0;
    }
    TybCustomEdit& Ed() { return *form->Editor; }
    void SetText(const std::string& text)
    {
        Ed().SetAllText(text);
        Ed().SetModified(false);
    }
};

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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = dynamic_cast<TPreviewForm*>(TControl::FromWidget(QApplication::activeModalWidget()));
        if (!preview)
            return;
        poll.stop();
        pages = preview->Recorder().PageCount();
        preview->CloseButClick(nullptr);
    });
    poll.start(10);
    form->PrintPreviewWrap1Click(form);
    HtmlFormsFolder.clear();
    EXPECT_FALSE(Errors());
    EXPECT_GE(pages, 1);
    // Wrapped, not cut: the document is no wider than the viewer.
    EXPECT_LE(form->viewer->DocWidth(), form->viewer->Width());
}

TEST_F(PreviewCmdsTest, TheLinkUnderTheMouseShowsInPanelSix)
{
    ASSERT_TRUE(form->viewer->OnHotSpotCovered);
    form->viewer->OnHotSpotCovered(form->viewer, "http://example.org/");
    EXPECT_EQ(form->StatusBar1->Panels()->Items(6)->Text(), "http://example.org/");
}

} // namespace
