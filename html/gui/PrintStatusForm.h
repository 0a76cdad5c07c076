// The print status window: runs a viewer's preview or print as a modal dialog, shows which page is
// being made and offers Cancel. Also where the viewer's windows find their descriptions.
#pragma once

#include <string>

#include "html/gui/HtmlPrint.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TMetaFilePrinter;

// The folder of the viewer's window descriptions (empty: "forms/" beside the program).
extern std::string HtmlFormsFolder;
std::string HtmlFormFile(const std::string& Name);

class TPrnStatusForm : public TForm {
public:
    explicit TPrnStatusForm(TComponent* AOwner);
    ~TPrnStatusForm() override;

    // Records Viewer's pages into MFPrinter while the window shows; Abort: the user cancelled.
    void RunPreview(THtmlPrintable& Viewer, TMetaFilePrinter& MFPrinter, bool& Abort);
    // Prints Viewer's pages FromPage to ToPage while the window shows; Abort: the user cancelled.
    void RunPrint(THtmlPrintable& Viewer, int FromPage, int ToPage, bool& Abort);
    // The viewer's progress: "Formating" for page 0, "Page Number n" after that; StopPrinting once
    // cancelled.
    void ShowPageProgress(TObject* Sender, int NumPage, bool& StopPrinting);
    void CancelButtonClick(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    TLabel* StatusLabel = nullptr;
    TBitBtn* CancelButton = nullptr;
    bool Cancelled() const noexcept { return FCancelled; }
    bool Running() const noexcept { return FRunning; }

protected:
    void WndProc(TMessage& Message) override;

private:
    void Run(THtmlPrintable& Viewer, unsigned Message, bool& Abort);
    THtmlPrintable* FViewer = nullptr;
    TMetaFilePrinter* FRecorder = nullptr;
    int FFromPage = 1, FToPage = 1;
    bool FCancelled = false;
    bool FRunning = false;
};

// The status window the program makes at start (the preview makes its own).
extern TPrnStatusForm* PrnStatusForm;
