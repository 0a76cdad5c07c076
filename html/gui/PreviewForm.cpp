// The print preview window.
#include "html/gui/PreviewForm.h"

#include <algorithm>
#include <cmath>

#include "html/gui/Gopage.h"
#include "html/gui/PrintStatusForm.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Geometry.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Application.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/Printers.h"

namespace {

// The cursor numbers the constructor registers the zoom and hand cursor resources under; the two
// tool buttons switch both paint boxes between them.
constexpr TCursor ZoomCursor = 40, HandCursorNo = 41;
constexpr double FixedZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// Rounded to whole percent: 0.644 shows as "64%", 1.5 as "150%".
std::string ZoomText(double Zoom) { return std::to_string(std::lround(Zoom * 100)) + "%"; }

// A page side on the screen: at least one pixel, never past what a window can be.
int ScreenSize(int PixelsPerInch, double Zoom, int PaperPixels, int Resolution)
{
    // Before BeginDoc has read a resolution it is 0; one pixel is returned instead of dividing by
    // zero.
    if (Resolution <= 0)
        return 1;
    // Screen inches of the paper times the screen's pixels per inch: 96 ppi at zoom 0.5 with 5100
    // paper pixels at 600 dpi gives 96 * 0.5 * 8.5 = 408.
    const double v = std::trunc(PixelsPerInch * Zoom * PaperPixels / Resolution);
    return static_cast<int>(std::clamp(v, 1.0, 30000.0));
}

} // namespace

double PreviewZoom(int Index, double Stored, int ClientWidth, int ClientHeight, int PixelsPerInch, int PaperWidth,
                   int PaperHeight, int ResolutionX, int ResolutionY)
{
    // Index 2 and any index outside 0 to 11 keep Stored, as do the fit entries when the paper or
    // resolution is still 0.
    double z = Stored;
    // A screen resolution of 0 or less counts as 1, so the divisions below never divide by zero.
    const double ppi = std::max(1, PixelsPerInch);
    // Fit page keeps 10 pixels above and below: a 700-pixel client at 96 ppi leaves 680 / 96 =
    // 7.08 inches; 11-inch paper (6600 at 600 dpi) gives zoom 0.644.
    if (Index == 0 && PaperHeight > 0 && ResolutionY > 0)
        z = ((ClientHeight - 20) / ppi) / (static_cast<double>(PaperHeight) / ResolutionY);
    else if (Index == 1 && PaperWidth > 0 && ResolutionX > 0)
        z = ((ClientWidth - 20) / ppi) / (static_cast<double>(PaperWidth) / ResolutionX);
    else if (Index >= 3 && Index <= 11)
        z = FixedZooms[Index - 3];
    // The comparison is false for NaN as well, so NaN also becomes MinZoom.
    if (!(z >= MinZoom)) // a box under 20 pixels, or no number at all
        z = MinZoom;
    return std::min(z, MaxZoom);
}

int GridLineCount(int Pixels, int Resolution, double Factor)
{
    if (Pixels <= 0 || Resolution <= 0)
        return 0;
    // Half-way counts down: a line half a unit past the paper's edge would not be on it.
    return std::max(0, static_cast<int>(std::ceil(static_cast<double>(Pixels) / Resolution * Factor - 0.5)));
}

TPreviewForm::TPreviewForm(TComponent* AOwner, THtmlPrintable* Viewer, bool& Abort) : TForm(AOwner), FViewer(Viewer)
{
    // Handlers and fields are registered under the names the form description uses, before
    // ReadForm reads it.
    RegisterHandler("FormShow", &TPreviewForm::FormShow);
    RegisterHandler("FormClose", &TPreviewForm::FormClose);
    RegisterHandler("ScrollBox1Resize", &TPreviewForm::ScrollBox1Resize);
    RegisterHandler("PBPaint", &TPreviewForm::PBPaint);
    RegisterHandler("PB1MouseDown", &TPreviewForm::PB1MouseDown);
    RegisterHandler("PB1MouseMove", &TPreviewForm::PB1MouseMove);
    RegisterHandler("PB1MouseUp", &TPreviewForm::PB1MouseUp);
    RegisterHandler("PrintButClick", &TPreviewForm::PrintButClick);
    RegisterHandler("NextPageButClick", &TPreviewForm::NextPageButClick);
    RegisterHandler("PrevPageButClick", &TPreviewForm::PrevPageButClick);
    RegisterHandler("FirstPageSpeedClick", &TPreviewForm::FirstPageSpeedClick);
    RegisterHandler("LastPageSpeedClick", &TPreviewForm::LastPageSpeedClick);
    RegisterHandler("PageNumSpeedClick", &TPreviewForm::PageNumSpeedClick);
    RegisterHandler("ZoomBoxChange", &TPreviewForm::ZoomBoxChange);
    RegisterHandler("FitPageButClick", &TPreviewForm::FitPageButClick);
    RegisterHandler("FitWidthButClick", &TPreviewForm::FitWidthButClick);
    RegisterHandler("TwoPageButClick", &TPreviewForm::TwoPageButClick);
    RegisterHandler("OnePageButMouseUp", &TPreviewForm::OnePageButMouseUp);
    RegisterHandler("GridButClick", &TPreviewForm::GridButClick);
    RegisterHandler("UnitsBoxChange", &TPreviewForm::UnitsBoxChange);
    RegisterHandler("ZoomCursorButClick", &TPreviewForm::ZoomCursorButClick);
    RegisterHandler("HandCursorButClick", &TPreviewForm::HandCursorButClick);
    RegisterHandler("CloseButClick", &TPreviewForm::CloseButClick);
    BindField(ToolBarPanel, "ToolBarPanel");
    BindField(PrintBut, "PrintBut");
    BindField(PrevPageBut, "PrevPageBut");
    BindField(NextPageBut, "NextPageBut");
    BindField(ZoomBox, "ZoomBox");
    BindField(FitPageBut, "FitPageBut");
    BindField(FitWidthBut, "FitWidthBut");
    BindField(GridBut, "GridBut");
    BindField(UnitsBox, "UnitsBox");
    BindField(ZoomCursorBut, "ZoomCursorBut");
    BindField(HandCursorBut, "HandCursorBut");
    BindField(OnePageBut, "OnePageBut");
    BindField(TwoPageBut, "TwoPageBut");
    BindField(CloseBut, "CloseBut");
    BindField(StatBarPanel, "StatBarPanel");
    BindField(FirstPageSpeed, "FirstPageSpeed");
    BindField(PrevPageSpeed, "PrevPageSpeed");
    BindField(NextPageSpeed, "NextPageSpeed");
    BindField(LastPageSpeed, "LastPageSpeed");
    BindField(PageNumSpeed, "PageNumSpeed");
    BindField(CurPageLabel, "CurPageLabel");
    BindField(ZoomLabel, "ZoomLabel");
    BindField(HintLabel, "HintLabel");
    BindField(ScrollBox1, "ScrollBox1");
    BindField(ContainPanel, "ContainPanel");
    BindField(PagePanel, "PagePanel");
    BindField(PagePanel2, "PagePanel2");
    BindField(PB1, "PB1");
    BindField(PB2, "PB2");
    BindField(PrintDialog1, "PrintDialog1");
    ReadForm(HtmlFormFile("PreviewF.form"));

    // Zoom entry 0 is fit page; units entry 0 is inches (DrawPage and the grid use 2.54 only for
    // entry 1).
    ZoomBox->SetItemIndex(0);
    UnitsBox->SetItemIndex(0);
    RegisterCursorResource(ZoomCursor, "ZOOM_CURSOR");
    RegisterCursorResource(HandCursorNo, "HAND_CURSOR");
    PB1->SetCursor(ZoomCursor);
    PB2->SetCursor(ZoomCursor);
    // The recorder has no owner component; the form owns it alone and it is freed with the form.
    FMFPrinter = std::make_unique<TMetaFilePrinter>(nullptr);
    // Abort starts false, so without a viewer nothing is recorded and the caller still shows the
    // window, with no pages.
    Abort = false;
    if (FViewer) {
        TPrnStatusForm status(nullptr);
        status.RunPreview(*FViewer, *FMFPrinter, Abort);
    }
}

TPreviewForm::~TPreviewForm()
{
    // The hint handler captures this form; restoring it here covers a form destroyed without
    // FormClose having run.
    if (FHintSwapped && Application)
        Application->OnHint = FOldHint;
}

void TPreviewForm::FormShow(TObject*)
{
    ShowPage(0);
    // The old handler is saved only once, so showing the form again never saves the form's own
    // lambda as the one to restore.
    if (Application && !FHintSwapped) {
        FOldHint = Application->OnHint;
        Application->OnHint = [this](TObject*) { HintLabel->SetCaption(Application->Hint()); };
        FHintSwapped = true;
    }
    UpdateButtons();
    Layout();
}

void TPreviewForm::FormClose(TObject*, TCloseAction&)
{
    if (FHintSwapped && Application) {
        Application->OnHint = FOldHint;
        FHintSwapped = false;
    }
}

void TPreviewForm::ShowPage(int Page)
{
    // Page is not checked here; callers keep it within the recorded pages, and UpdateButtons is
    // their job.
    FCurrentPage = Page;
    const int count = FMFPrinter ? FMFPrinter->AvailablePages() : 0;
    char text[64];
    std::snprintf(text, sizeof text, "Page %d of %d", Page + 1, count);
    CurPageLabel->SetCaption(text);
    PB1->Invalidate();
    PB2->Invalidate();
}

void TPreviewForm::UpdateButtons()
{
    const int count = FMFPrinter ? FMFPrinter->AvailablePages() : 0;
    // Next is enabled only while a page follows the current one; the speed buttons copy these two
    // states.
    NextPageBut->SetEnabled(count > FCurrentPage + 1);
    PrevPageBut->SetEnabled(FCurrentPage >= 1);
    NextPageSpeed->SetEnabled(NextPageBut->Enabled());
    LastPageSpeed->SetEnabled(NextPageBut->Enabled());
    PrevPageSpeed->SetEnabled(PrevPageBut->Enabled());
    FirstPageSpeed->SetEnabled(PrevPageBut->Enabled());
    PageNumSpeed->SetEnabled(count > 1);
    PrintBut->SetEnabled(count > 0);
}

void TPreviewForm::NextPageButClick(TObject*)
{
    if (FCurrentPage + 1 < FMFPrinter->AvailablePages())
        ShowPage(FCurrentPage + 1);
    UpdateButtons();
}

void TPreviewForm::PrevPageButClick(TObject*)
{
    if (FCurrentPage > 0)
        ShowPage(FCurrentPage - 1);
    UpdateButtons();
}

void TPreviewForm::FirstPageSpeedClick(TObject*)
{
    ShowPage(0);
    UpdateButtons();
}

void TPreviewForm::LastPageSpeedClick(TObject*)
{
    // With no pages this shows page 0, which DrawPage then leaves blank since GetPage gives nil.
    ShowPage(std::max(0, FMFPrinter->AvailablePages() - 1));
    UpdateButtons();
}

void TPreviewForm::PageNumSpeedClick(TObject*)
{
    TGoPageForm go(nullptr);
    // The spin box range is at least 1, so it stays valid when no page was recorded.
    go.PageNum->SetMaxValue(std::max(1, FMFPrinter->AvailablePages()));
    go.PageNum->SetValue(FCurrentPage + 1);
    if (go.ShowModal() == mrOk) {
        // The value the user typed is clamped again: with 5 pages, 9 goes to page 5, index 4.
        ShowPage(std::clamp(go.PageNum->Value(), 1, std::max(1, FMFPrinter->AvailablePages())) - 1);
        UpdateButtons();
    }
}

// ItemIndex -1 (no entry selected) is taken as entry 0, fit page.
int TPreviewForm::ZoomIndex() const { return std::max(0, ZoomBox->ItemIndex()); }

void TPreviewForm::Layout()
{
    const int index = ZoomIndex();
    FitPageBut->SetDown(index == 0);
    FitWidthBut->SetDown(index == 1);
    const TMetaFilePrinter& mf = *FMFPrinter;
    const int ppi = ScreenPixelsPerInch();
    FZoom = PreviewZoom(index, FZoom, ScrollBox1->ViewWidth(), ScrollBox1->ViewHeight(), ppi, mf.PaperWidth,
                        mf.PaperHeight, mf.PixelsPerInchX, mf.PixelsPerInchY);
    // Every zoom but fit page puts the one-page button down.
    if (index != 0)
        OnePageBut->SetDown(true);
    const int pageH = ScreenSize(ppi, FZoom, mf.PaperHeight, mf.PixelsPerInchY);
    const int pageW = ScreenSize(ppi, FZoom, mf.PaperWidth, mf.PixelsPerInchX);
    const bool two = TwoPageBut->Down();
    PagePanel->SetBounds(PagePanel->Left(), PagePanel->Top(), pageW, pageH);
    PagePanel2->SetBounds(PagePanel2->Left(), PagePanel2->Top(), pageW, pageH);
    PagePanel2->SetVisible(two);
    // Each shown page takes its width plus a 20-pixel gap: pageW 400 with two pages gives 840.
    const int contentW = pageW + 20 + (two ? pageW + 20 : 0);
    const int contentH = pageH + 20;
    // The container covers at least the whole view, so the pages can be centred in it.
    const int containH = std::max(contentH, ScrollBox1->ViewHeight() - 1);
    const int containW = std::max(contentW, ScrollBox1->ViewWidth() - 1);
    ContainPanel->SetBounds(0, 0, containW, containH);
    // Centred when there is room, else a 10-pixel margin: containH 700 and pageH 500 give top 350
    // - 250 = 100.
    const int top = containH > pageH + 20 ? containH / 2 - pageH / 2 : 10;
    // The trailing 20-pixel gap is left out of the centring: containW 1000, contentW 420, pageW
    // 400 give left 500 - 200 = 300.
    const int left = contentW < containW ? containW / 2 - (contentW - 20) / 2 : 10;
    PagePanel->SetBounds(left, top, pageW, pageH);
    PagePanel2->SetBounds(left + pageW + 20, top, pageW, pageH);
    // Scroll bars are decided against the scroll box's full size, not its view.
    const bool bars = pageW + 20 > ScrollBox1->Width() || pageH + 20 > ScrollBox1->Height();
    ScrollBox1->SetScrollBarsVisible(bars);
    ScrollBox1->UpdatePage();
    ZoomLabel->SetCaption(ZoomText(FZoom));
    PB1->Invalidate();
    PB2->Invalidate();
}

void TPreviewForm::ScrollBox1Resize(TObject*) { Layout(); }

void TPreviewForm::ZoomBoxChange(TObject*)
{
    // The second pass sees the scroll bars of the first.
    Layout();
    // The second pass sees the scroll bars the first set, so the view size it reads includes them.
    Layout();
}

void TPreviewForm::FitPageButClick(TObject*)
{
    ZoomBox->SetItemIndex(0);
    ZoomBoxChange(nullptr);
}

void TPreviewForm::FitWidthButClick(TObject*)
{
    ZoomBox->SetItemIndex(1);
    ZoomBoxChange(nullptr);
}

void TPreviewForm::TwoPageButClick(TObject*)
{
    // Two pages are laid out at fit-page zoom; Layout reads TwoPageBut's state for PagePanel2.
    ZoomBox->SetItemIndex(0);
    Layout();
}

void TPreviewForm::OnePageButMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    ZoomBox->SetItemIndex(0);
    Layout();
}

void TPreviewForm::GridButClick(TObject*)
{
    PB1->Invalidate();
    PB2->Invalidate();
}

void TPreviewForm::UnitsBoxChange(TObject*)
{
    if (GridBut->Down()) {
        PB1->Invalidate();
        PB2->Invalidate();
    }
}

void TPreviewForm::ZoomCursorButClick(TObject*)
{
    PB1->SetCursor(ZoomCursor);
    PB2->SetCursor(ZoomCursor);
}

void TPreviewForm::HandCursorButClick(TObject*)
{
    PB1->SetCursor(HandCursorNo);
    PB2->SetCursor(HandCursorNo);
}

void TPreviewForm::CloseButClick(TObject*) { Close(); }

void TPreviewForm::DrawPage(TCanvas& C, int Width, int Height, int Index)
{
    TMetafile* page = FMFPrinter ? FMFPrinter->GetPage(Index) : nullptr;
    // FMFPrinter is dereferenced here; the constructor always creates it.
    const TMetaFilePrinter& mf = *FMFPrinter;
    if (!page || mf.PaperWidth <= 0 || mf.PaperHeight <= 0 || Width <= 0 || Height <= 0)
        return;
    // The mapping and pen changes are undone by RestoreDC, so the paint box canvas is unchanged
    // afterwards.
    const int saved = C.SaveDC();
    // The paper onto the box; the recording starts at the printable area's corner.
    C.SetMapMode(MM_ANISOTROPIC);
    // Paper pixels map onto the box: 5100 x 6600 onto 408 x 528 is 0.08 screen pixels per paper
    // pixel.
    C.SetWindowExt(mf.PaperWidth, mf.PaperHeight);
    C.SetViewportExt(Width, Height);
    // The window origin at minus the offset puts the recording's (0, 0) at the printable area's
    // corner, e.g. 100 paper pixels in shows 8 screen pixels in.
    C.SetWindowOrg(-mf.OffsetX, -mf.OffsetY);
    C.StretchDraw(TRect{0, 0, page->Width(), page->Height()}, page);
    if (GridBut->Down()) {
        // Grid lines are measured from the paper's corner, not from the printable area's.
        C.SetWindowOrg(0, 0);
        const double factor = UnitsBox->ItemIndex() == 1 ? 2.54 : 1.0;
        C.Pen()->SetColor(static_cast<TColor>(0xC0C0C0));
        C.Pen()->SetStyle(psSolid);
        // Width 0 draws one device pixel whatever the mapping.
        C.Pen()->SetWidth(0);
        const int across = GridLineCount(mf.PaperWidth, mf.PixelsPerInchX, factor);
        for (int i = 1; i <= across; ++i) {
            const int x = static_cast<int>(std::lround(mf.PixelsPerInchX * i / factor));
            C.MoveTo(x, 0);
            C.LineTo(x, mf.PaperHeight);
        }
        const int down = GridLineCount(mf.PaperHeight, mf.PixelsPerInchY, factor);
        for (int i = 1; i <= down; ++i) {
            const int y = static_cast<int>(std::lround(mf.PixelsPerInchY * i / factor));
            C.MoveTo(0, y);
            C.LineTo(mf.PaperWidth, y);
        }
    }
    C.RestoreDC(saved);
}

void TPreviewForm::PBPaint(TObject* Sender)
{
    auto* box = dynamic_cast<TPaintBox*>(Sender);
    if (!box || !box->Canvas())
        return;
    // PB2 draws only with two pages; on the last page GetPage gives nil for the next index and PB2
    // stays blank.
    if (box == PB1)
        DrawPage(*box->Canvas(), box->Width(), box->Height(), FCurrentPage);
    else if (TwoPageBut->Down())
        DrawPage(*box->Canvas(), box->Width(), box->Height(), FCurrentPage + 1);
}

void TPreviewForm::PB1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (ZoomCursorBut->Down()) {
        // The click as a fraction of the page's size, used to scroll that point back to the view's
        // centre after the zoom.
        const double fx = static_cast<double>(X) / std::max(1, PagePanel->Width());
        const double fy = static_cast<double>(Y) / std::max(1, PagePanel->Height());
        // Left zooms in by 1.5, right out by 1.5, any other button keeps the zoom; 8.0 * 1.5 stops
        // at MaxZoom 10.
        FZoom = std::clamp(Button == mbRight ? FZoom / 1.5 : Button == mbLeft ? FZoom * 1.5 : FZoom, MinZoom, MaxZoom);
        // Entry 2 makes PreviewZoom keep FZoom as set here.
        ZoomBox->SetItemIndex(2);
        ZoomBoxChange(nullptr);
        ScrollBox1->SetHorzPosition(static_cast<int>(PagePanel->Width() * fx) - ScrollBox1->ViewWidth() / 2);
        ScrollBox1->SetVertPosition(static_cast<int>(PagePanel->Height() * fy) - ScrollBox1->ViewHeight() / 2);
    } else if (HandCursorBut->Down() && Button == mbLeft) {
        FDragX = X;
        FDragY = Y;
        FDragging = true;
    }
}

void TPreviewForm::PB1MouseMove(TObject*, TShiftState, int X, int Y)
{
    if (!FDragging)
        return;
    // The view moves by the distance from the press point: dragging 30 pixels right scrolls 30
    // pixels back to the left.
    ScrollBox1->SetHorzPosition(ScrollBox1->HorzPosition() + FDragX - X);
    ScrollBox1->SetVertPosition(ScrollBox1->VertPosition() + FDragY - Y);
}

void TPreviewForm::PB1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { FDragging = false; }

void TPreviewForm::PrintRange(int FromPage, int ToPage)
{
    if (!FViewer)
        return;
    TPrnStatusForm status(nullptr);
    bool abort = false;
    status.RunPrint(*FViewer, FromPage, ToPage, abort);
}

void TPreviewForm::PrintButClick(TObject*)
{
    const int count = FMFPrinter->AvailablePages();
    PrintDialog1->MaxPage = count;
    PrintDialog1->ToPage = count;
    PrintDialog1->Options = poPageNums;
    // Pages printed to a file go where the user says, and never over a file without asking.
    TPrinter& printer = Printer();
    const bool toFile = printer.PrintsToFile();
    PrintDialog1->FileName = toFile ? printer.NextOutputFileName(FViewer ? FViewer->JobTitle() : "") : "";
    // The dialog opens again whenever the user declines to replace an existing file; cancelling it
    // prints nothing.
    for (;;) {
        if (!PrintDialog1->Execute())
            return;
        const std::string& file = PrintDialog1->FileName;
        if (!toFile || !FileExists(file) ||
            MessageDlg("The file \"" + file + "\" exists already. Replace it?", mtConfirmation, mbYes | mbNo) == mrYes)
            break;
    }
    const std::string kept = printer.OutputFileName();
    // The printer's output file name is put back on every way out of this method, exceptions
    // included.
    const auto restore = OnScopeExit([&] { printer.SetOutputFileName(kept); });
    if (toFile)
        printer.SetOutputFileName(PrintDialog1->FileName);
    // FromPage is at least 1, and printing all pages runs to the recorded count rather than the
    // dialog's ToPage.
    const int from = std::max(1, PrintDialog1->FromPage);
    PrintRange(from, PrintDialog1->PrintRange == prAllPages ? count : PrintDialog1->ToPage);
}

void ShowPrintPreview(THtmlPrintable& Viewer)
{
    bool abort = false;
    // Errors from recording, such as "Printer not available", pass out of the constructor to the
    // caller.
    TPreviewForm form(nullptr, &Viewer, abort);
    if (!abort)
        form.ShowModal();
}
