// The print status window.
#include "html/gui/PrintStatusForm.h"

#include "html/gui/MetaFilePrinter.h"
#include "platform/core/FileUtils.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Messages.h"

std::string HtmlFormsFolder;
TPrnStatusForm* PrnStatusForm = nullptr;

std::string HtmlFormFile(const std::string& Name)
{
    return (HtmlFormsFolder.empty() ? ProgramFolder() + "forms/" : IncludeTrailingPathDelimiter(HtmlFormsFolder)) +
           Name;
}

namespace {
constexpr unsigned WM_RUNPREVIEW = WM_USER + 22;
constexpr unsigned WM_RUNPRINT = WM_USER + 23;
} // namespace

TPrnStatusForm::TPrnStatusForm(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("CancelButtonClick", &TPrnStatusForm::CancelButtonClick);
    RegisterHandler("FormCloseQuery", &TPrnStatusForm::FormCloseQuery);
    BindField(StatusLabel, "StatusLabel");
    BindField(CancelButton, "CancelButton");
    ReadForm(HtmlFormFile("PrnStatusF.form"));
}

TPrnStatusForm::~TPrnStatusForm()
{
    if (PrnStatusForm == this)
        PrnStatusForm = nullptr;
}

void TPrnStatusForm::Run(THtmlPrintable& Viewer, unsigned Message, bool& Abort)
{
    FViewer = &Viewer;
    FCancelled = false;
    // The viewer's own progress handler comes back when the run ends, so it never points at a window
    // that has gone.
    const TPageEvent previous = Viewer.OnPageEvent;
    Viewer.OnPageEvent = [this](TObject* Sender, int NumPage, bool& Stop) { ShowPageProgress(Sender, NumPage, Stop); };
    const auto restore = OnScopeExit([&Viewer, &previous] { Viewer.OnPageEvent = previous; });
    PostMessage(Handle(), Message, 0, 0);
    Abort = ShowModal() == mrCancel;
}

void TPrnStatusForm::RunPreview(THtmlPrintable& Viewer, TMetaFilePrinter& MFPrinter, bool& Abort)
{
    FRecorder = &MFPrinter;
    Run(Viewer, WM_RUNPREVIEW, Abort);
}

void TPrnStatusForm::RunPrint(THtmlPrintable& Viewer, int FromPage, int ToPage, bool& Abort)
{
    FFromPage = FromPage;
    FToPage = ToPage;
    Run(Viewer, WM_RUNPRINT, Abort);
}

void TPrnStatusForm::WndProc(TMessage& Message)
{
    if ((Message.Msg == WM_RUNPREVIEW || Message.Msg == WM_RUNPRINT) && FViewer) {
        FRunning = true;
        const auto end = OnScopeExit([this] {
            FRunning = false;
            SetModalResult(FCancelled || ModalResult() == mrCancel ? mrCancel : mrOk);
        });
        // A run that failed is not shown as made; the error is reported.
        const auto cancel = OnScopeFailure([this] { FCancelled = true; });
        if (Message.Msg == WM_RUNPREVIEW)
            FViewer->PrintPreview(*FRecorder);
        else
            FViewer->Print(FFromPage, FToPage);
        return;
    }
    TForm::WndProc(Message);
}

void TPrnStatusForm::ShowPageProgress(TObject*, int NumPage, bool& StopPrinting)
{
    // A close from the window manager during the run asks for mrCancel: a cancel.
    if (FRunning && ModalResult() == mrCancel)
        FCancelled = true;
    if (FCancelled) {
        StopPrinting = true;
        return;
    }
    StatusLabel->SetCaption(NumPage == 0 ? std::string("Formating") : "Page Number " + std::to_string(NumPage));
    StatusLabel->Update();
}

void TPrnStatusForm::CancelButtonClick(TObject*) { FCancelled = true; }

void TPrnStatusForm::FormCloseQuery(TObject*, bool& CanClose)
{
    // Closed from the window manager during a run: a cancel; the window stays until the run stops.
    if (FRunning) {
        FCancelled = true;
        CanClose = false;
    }
}
