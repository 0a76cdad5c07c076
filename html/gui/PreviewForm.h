// The print preview window: the recorded pages of a viewer at a chosen zoom, one or two at a time, with an
// inch or centimetre grid, the zoom and hand tools, page navigation and printing a page range.
#pragma once

#include <memory>
#include <string>

#include "html/gui/HtmlPrint.h"
#include "html/gui/MetaFilePrinter.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

// The zoom ZoomBox's entry Index stands for: 0 fits the page into the client area, 1 its width, 2 is
// Stored (custom), 3 to 11 are 25% to 400%. Kept within MinZoom..MaxZoom.
double PreviewZoom(int Index, double Stored, int ClientWidth, int ClientHeight, int PixelsPerInch, int PaperWidth,
                   int PaperHeight, int ResolutionX, int ResolutionY);
constexpr double MinZoom = 0.1, MaxZoom = 10.0;
// How many grid lines cross a paper side of Pixels at Resolution pixels per inch, every inch (Factor 1)
// or centimetre (2.54): only lines on the paper (8.5 inches have 8).
int GridLineCount(int Pixels, int Resolution, double Factor);

class TPreviewForm : public TForm {
public:
    // Builds the window and records Viewer's pages through the print status window; Abort: the user
    // cancelled (the window is then not to be shown). "Printer not available" passes on.
    TPreviewForm(TComponent* AOwner, THtmlPrintable* Viewer, bool& Abort);
    ~TPreviewForm() override;

    void FormShow(TObject* Sender);
    // Puts the application's hint handler back; the window itself is freed by whoever made it.
    void FormClose(TObject* Sender, TCloseAction& Action);
    void ShowPage(int Page);
    void UpdateButtons();
    // Zoom and layout of the pages in the scroll box.
    void ScrollBox1Resize(TObject* Sender);
    // Draws the page of the paint box (PB1 the current page, PB2 the next one with two pages).
    void PBPaint(TObject* Sender);
    // Page Index scaled onto a canvas of Width x Height, with the grid when it shows.
    void DrawPage(TCanvas& Canvas, int Width, int Height, int Index);
    void PB1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PB1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void PB1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PrintButClick(TObject* Sender);
    void NextPageButClick(TObject* Sender);
    void PrevPageButClick(TObject* Sender);
    void FirstPageSpeedClick(TObject* Sender);
    void LastPageSpeedClick(TObject* Sender);
    void PageNumSpeedClick(TObject* Sender);
    void ZoomBoxChange(TObject* Sender);
    void FitPageButClick(TObject* Sender);
    void FitWidthButClick(TObject* Sender);
    void TwoPageButClick(TObject* Sender);
    void OnePageButMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void GridButClick(TObject* Sender);
    void UnitsBoxChange(TObject* Sender);
    void ZoomCursorButClick(TObject* Sender);
    void HandCursorButClick(TObject* Sender);
    void CloseButClick(TObject* Sender);

    int CurrentPage() const noexcept { return FCurrentPage; }
    double Zoom() const noexcept { return FZoom; }
    TMetaFilePrinter& Recorder() noexcept { return *FMFPrinter; }
    // Runs a page range through a print status window (the Print button after its dialog).
    void PrintRange(int FromPage, int ToPage);

    TPanel* ToolBarPanel = nullptr;
    TBitBtn* PrintBut = nullptr;
    TBitBtn* PrevPageBut = nullptr;
    TBitBtn* NextPageBut = nullptr;
    TComboBox* ZoomBox = nullptr;
    TSpeedButton* FitPageBut = nullptr;
    TSpeedButton* FitWidthBut = nullptr;
    TSpeedButton* GridBut = nullptr;
    TComboBox* UnitsBox = nullptr;
    TSpeedButton* ZoomCursorBut = nullptr;
    TSpeedButton* HandCursorBut = nullptr;
    TSpeedButton* OnePageBut = nullptr;
    TSpeedButton* TwoPageBut = nullptr;
    TBitBtn* CloseBut = nullptr;
    TPanel* StatBarPanel = nullptr;
    TSpeedButton* FirstPageSpeed = nullptr;
    TSpeedButton* PrevPageSpeed = nullptr;
    TSpeedButton* NextPageSpeed = nullptr;
    TSpeedButton* LastPageSpeed = nullptr;
    TSpeedButton* PageNumSpeed = nullptr;
    TPanel* CurPageLabel = nullptr;
    TPanel* ZoomLabel = nullptr;
    TLabel* HintLabel = nullptr;
    TScrollBox* ScrollBox1 = nullptr;
    TPanel* ContainPanel = nullptr;
    TPanel* PagePanel = nullptr;
    TPanel* PagePanel2 = nullptr;
    TPaintBox* PB1 = nullptr;
    TPaintBox* PB2 = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;

private:
    void Layout();
    int ZoomIndex() const;
    THtmlPrintable* FViewer;
    std::unique_ptr<TMetaFilePrinter> FMFPrinter;
    int FCurrentPage = 0;
    double FZoom = 1.0;
    TNotifyEvent FOldHint;
    bool FHintSwapped = false;
    int FDragX = 0, FDragY = 0;
    bool FDragging = false;
};

// Shows the print preview of Viewer modally (nothing when the recording was cancelled); the entry point
// of the program's print preview command.
void ShowPrintPreview(THtmlPrintable& Viewer);
