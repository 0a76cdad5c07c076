// The print preview of a numbered page with a header and a footer, to look at on a real display:
//   preview_demo [fit|two|grid]
// "two" shows two pages side by side, "grid" the centimetre grid; the window stays until closed.
#include <QApplication>

#include <cstdio>
#include <string>

#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocRoot.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/PreviewForm.h"
#include "html/gui/PrintStatusForm.h"
#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Timer.h"

namespace {

// Members are built in the order they are declared, so each one can use those above it: Measure
// needs Bmp's canvas, Root needs Measure, and Host needs Root and Panel.
struct DemoDocument : THtmlPrintable {
    TPanel Panel{nullptr};
    TBitmap Bmp{600, 400};
    TCanvasLayout Measure{*Bmp.Canvas()};
    TSectionList Root{&Measure};
    THtmlDocumentHost Host{Root, &Panel};
    TSectionList* PrintDocument() override { return &Root; }
    std::string PrintTitle() override { return "Preview demo"; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "fit";
    HtmlFormsFolder = KOVRA_RESOURCES "/forms";
    StartHtmlModule();
    DemoDocument doc;
    std::string html = "<h1>Print preview</h1><p>A page of numbered lines, with a header and a footer.</p><ol>";
    for (int i = 1; i <= 120; ++i)
        html += "<li>Line number " + std::to_string(i) + " of the demonstration page</li>";
    html += "</ol>";
    THtmlParser().ParseHTMLText(doc.Root, html);
    int mw = 0, curs = 0;
    LayoutDocument(*doc.Bmp.Canvas(), doc.Root, 0, 600, 400, mw, curs);
    // The page number is put at W / 2 - 40, H / 2; for W = 800 and H = 60 the text starts at (360,
    // 30).
    doc.OnPrintHeader = [](TObject*, TCanvas* Cp, int N, int W, int H, bool&) {
        TCanvas& C = *Cp;
        C.Font()->SetSize(9);
        C.TextOut(W / 2 - 40, H / 2, "Page " + std::to_string(N));
    };
    doc.OnPrintFooter = [](TObject*, TCanvas* Cp, int, int W, int, bool&) {
        TCanvas& C = *Cp;
        C.Pen()->SetColor(clBlack);
        // The rule runs at y = 10 with 75 pixels left clear at each end; for W = 800 it goes from
        // x = 75 to x = 725.
        C.MoveTo(75, 10);
        C.LineTo(W - 75, 10);
    };
    bool abort = false;
    TPreviewForm form(nullptr, &doc, abort);
    // The form's constructor sets abort, and the program then ends with 1 without showing
    // anything.
    if (abort)
        return 1;
    form.Show();
    if (mode == "two")
        form.TwoPageBut->Click();
    if (mode == "grid") {
        // The units are chosen before the grid button is clicked.
        form.UnitsBox->SetItemIndex(1);
        form.GridBut->Click();
    }
    Application->Run();
    return 0;
}
