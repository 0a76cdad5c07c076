// TPrinter printing to a PDF file: pages, device capabilities and the order of document calls.
#include "platform/core/Exceptions.h"
#include "platform/gui/Printers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include <cstdlib>
#include <filesystem>

namespace {

int PdfPageCount(const std::string& fileName)
{
    QFile f(QString::fromStdString(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QByteArray data = f.readAll();
    return static_cast<int>(QString::fromLatin1(data).count(QRegularExpression("/Type\\s*/Page(?!s)")));
}

} // namespace

TEST(Printer, PdfFileWithPagesAndDeviceCaps)
{
    TPrinter printer;
    const auto& names = printer.Printers();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), kPdfPrinterName);
    printer.SetPrinterIndex(static_cast<int>(names.size()) - 1);
    EXPECT_TRUE(printer.PrintsToFile());
    const kovra_test::TempFolder folder("kovra-printer");
    const std::string file = folder / "printed.pdf";
    printer.SetOutputFileName(file);
    printer.SetTitle("Test document with a title longer than the spooler takes");

    int dpi = printer.GetDeviceCaps(LOGPIXELSX);
    EXPECT_GT(dpi, 96);
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), dpi);
    EXPECT_EQ(printer.PageWidth(), printer.GetDeviceCaps(HORZRES));
    EXPECT_GE(printer.GetDeviceCaps(PHYSICALWIDTH), printer.PageWidth() + printer.GetDeviceCaps(PHYSICALOFFSETX));
    EXPECT_GE(printer.GetDeviceCaps(PHYSICALHEIGHT), printer.PageHeight() + printer.GetDeviceCaps(PHYSICALOFFSETY));
    // A size in points is measured at the printer's resolution.
    printer.Canvas()->Font()->SetSize(10);
    EXPECT_EQ(printer.Canvas()->Font()->Height(), -(10 * dpi + 36) / 72);

    EXPECT_THROW(printer.NewPage(), EPrinter);
    try {
        printer.EndDoc();
        FAIL();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), "Printer is not currently printing");
    }
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_EQ(printer.Device()->docName(), QString("Test document with a title long")); // 31 characters
    EXPECT_EQ(printer.PageNumber(), 1);
    try {
        printer.BeginDoc();
        FAIL();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), "Printing in progress");
    }
    EXPECT_THROW(printer.SetPrinterIndex(0), EPrinter);
    printer.Canvas()->TextOut(100, 100, "Page 1");
    printer.NewPage();
    printer.Canvas()->Rectangle(100, 100, 500, 500);
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber(), 3);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(PdfPageCount(file), 3);

    // An aborted document leaves no file behind.
    std::remove(file.c_str());
    printer.BeginDoc();
    printer.Canvas()->TextOut(10, 10, "x");
    printer.Abort();
    EXPECT_TRUE(printer.Aborted());
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

// A second printer object takes the first one's set-up: printer, paper, orientation, margins and
// output file; its own document then prints on pages of that set-up.
TEST(Printer, SecondPrinterTakesTheSetUp)
{
    TPrinter first;
    first.SetPrinterIndex(static_cast<int>(first.Printers().size()) - 1);
    first.SetOrientation(poLandscape);
    first.Device()->setPageSize(QPageSize(QPageSize::A5));
    first.Device()->setPageMargins(QMarginsF(7, 9, 11, 13), QPageLayout::Millimeter);
    const kovra_test::TempFolder folder("kovra-printer");
    first.SetOutputFileName(folder / "setup.pdf");

    TPrinter second;
    second.AssignSetup(first);
    EXPECT_EQ(first.PrinterIndex(), second.PrinterIndex());
    EXPECT_TRUE(second.PrintsToFile());
    EXPECT_EQ(poLandscape, second.Orientation());
    EXPECT_EQ(first.OutputFileName(), second.OutputFileName());
    EXPECT_TRUE(second.Device()->pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A5)));
    EXPECT_EQ(first.Device()->pageLayout().margins(QPageLayout::Millimeter),
              second.Device()->pageLayout().margins(QPageLayout::Millimeter));
    for (int cap : {LOGPIXELSX, HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALOFFSETX})
        EXPECT_EQ(first.GetDeviceCaps(cap), second.GetDeviceCaps(cap)) << cap;
    // The set-up is copied, not shared.
    first.SetOrientation(poPortrait);
    EXPECT_EQ(poLandscape, second.Orientation());
}

// A PDF printed without a file name goes to the user's documents folder, or to the home folder when there is
// no documents folder, named after the document's title.
TEST(Printer, APdfWithoutAFileNameGoesToDocumentsOrHome)
{
    const kovra_test::TempFolder home("kovra-home");
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const char* oldConfig = getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1); // no folder settings of the real user
    for (const bool documents : {false, true}) {
        if (documents)
            std::filesystem::create_directory(home / "Documents");
        TPrinter printer;
        printer.SetPrinterIndex(static_cast<int>(printer.Printers().size()) - 1);
        printer.SetTitle("Report");
        printer.BeginDoc();
        printer.Canvas()->TextOut(10, 10, "x");
        printer.EndDoc();
        const std::string expected = documents ? home / "Documents/Report.pdf" : home / "Report.pdf";
        EXPECT_EQ(PdfPageCount(expected), 1) << expected;
    }
    setenv("HOME", oldHome.c_str(), 1);
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
