// Printing and print preview of a document: the private printer, the page set-up and the page loop.
#include "html/gui/HtmlPrint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "html/DocModel.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "html/gui/MetaFilePrinter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Geometry.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Application.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Regions.h"

// ---------------------------------------------------------------------------------------------
// TvwPrinter

void TPrinterCanvas::Changing()
{
    vwPrinter->CheckPrinting(true);
    TCanvas::Changing();
}

TvwPrinter::TvwPrinter() = default;

// A running document is ended: the pages made so far are kept. A destructor raises nothing, so a job
// that cannot be ended or abandoned any more is dropped with it.
TvwPrinter::~TvwPrinter()
{
    try {
        if (FPrinting)
            EndDoc();
    } catch (...) {}
    try {
        if (FPrinting)
            Abort();
    } catch (...) {}
    FPrinting = false;
    FDevice.reset();
    FCanvas.reset();
}

void TvwPrinter::CheckPrinting(bool Value) const
{
    if (FPrinting != Value)
        throw EPrinter(Value ? "Printer is not currently printing" : "Printing in progress");
}

void TvwPrinter::SetState(TvwPrinterState Value)
{
    if (Value == FState)
        return;
    if (Value == psNoHandle) {
        CheckPrinting(false);
        FDevice.reset(); // the canvas loses its device with it
    } else if (Value == psHandleIC && FState == psHandleDC) {
        return; // a device context answers as well
    } else {
        // Both contexts take the application printer's set-up as it is now.
        if (!FDevice)
            FDevice = std::make_unique<TPrinter>();
        FDevice->AssignSetup(Printer());
        if (!FCanvas)
            FCanvas = std::make_unique<TPrinterCanvas>(*this);
        FDevice->SetCanvas(FCanvas.get());
    }
    FState = Value;
}

void TvwPrinter::BeginDoc()
{
    CheckPrinting(false);
    SetState(psHandleDC);
    FDevice->SetTitle(Title.substr(0, std::min<std::size_t>(Title.size(), 31)));
    try {
        FDevice->BeginDoc();
    } catch (const EPrinter&) {
        throw;
    } catch (const Exception&) {
        throw EPrinter("Printer selected is not valid");
    }
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
}

void TvwPrinter::NewPage()
{
    CheckPrinting(true);
    FDevice->NewPage();
    ++FPageNumber;
}

void TvwPrinter::EndDoc()
{
    CheckPrinting(true);
    if (!FAborted)
        FDevice->EndDoc();
    FPrinting = false;
    FAborted = false;
    FPageNumber = 0;
}

void TvwPrinter::Abort()
{
    CheckPrinting(true);
    FDevice->Abort();
    FAborted = true;
    EndDoc();
    FAborted = true;
}

TCanvas* TvwPrinter::Canvas()
{
    SetState(FState == psNoHandle ? psHandleIC : FState);
    return FCanvas.get();
}

int TvwPrinter::GetDeviceCaps(int Index)
{
    SetState(FState == psNoHandle ? psHandleIC : FState);
    return FDevice->GetDeviceCaps(Index);
}

int TvwPrinter::PageWidth() { return GetDeviceCaps(HORZRES); }
int TvwPrinter::PageHeight() { return GetDeviceCaps(VERTRES); }

namespace {
std::unique_ptr<TvwPrinter>& GlobalPrinter()
{
    static std::unique_ptr<TvwPrinter> printer;
    return printer;
}
} // namespace

TvwPrinter& vwPrinter()
{
    auto& p = GlobalPrinter();
    if (!p)
        p = std::make_unique<TvwPrinter>();
    return *p;
}

std::unique_ptr<TvwPrinter> vwSetPrinter(std::unique_ptr<TvwPrinter> Printer)
{
    std::swap(GlobalPrinter(), Printer);
    return Printer;
}

// ---------------------------------------------------------------------------------------------
// The page loop

// Where the pages go: a printer or a metafile recorder.
class THtmlPageOutput {
public:
    virtual ~THtmlPageOutput() = default;
    virtual bool Preview() const = 0;
    // Device capabilities, answered before the job starts too.
    virtual int Caps(int Index) = 0;
    virtual void Start(const std::string& Title) = 0;
    // The current page's canvas.
    virtual TCanvas& Canvas() = 0;
    virtual void NewPage() = 0;
    // Ends a started job; Abort drops what was made.
    virtual void Finish(bool Abort) = 0;
};

namespace {

// A new TvwPrinter is the global printer for the run; the previous one comes back at the end.
class TPrinterOutput final : public THtmlPageOutput {
public:
    TPrinterOutput() : FPrevious(vwSetPrinter(std::make_unique<TvwPrinter>())), FPrinter(vwPrinter()) {}
    ~TPrinterOutput() override
    {
        vwSetPrinter(std::move(FPrevious)); // frees the run's printer, ending a running document
    }
    bool Preview() const override { return false; }
    int Caps(int Index) override { return FPrinter.GetDeviceCaps(Index); }
    void Start(const std::string& Title) override
    {
        FPrinter.Title = Title;
        FPrinter.BeginDoc();
    }
    TCanvas& Canvas() override { return *FPrinter.Canvas(); }
    void NewPage() override { FPrinter.NewPage(); }
    void Finish(bool Abort) override
    {
        if (!FPrinter.Printing())
            return;
        if (Abort)
            FPrinter.Abort();
        else
            FPrinter.EndDoc();
    }

private:
    std::unique_ptr<TvwPrinter> FPrevious;
    TvwPrinter& FPrinter;
};

class TPreviewOutput final : public THtmlPageOutput {
public:
    explicit TPreviewOutput(TMetaFilePrinter& Recorder) : FRecorder(Recorder) {}
    ~TPreviewOutput() override
    {
        if (FRecorder.Printing())
            FRecorder.EndDoc();
    }
    bool Preview() const override { return true; }
    int Caps(int Index) override { return FRecorder.DeviceCaps(Index); }
    void Start(const std::string&) override { FRecorder.BeginDoc(); }
    TCanvas& Canvas() override { return *FRecorder.Canvas(); }
    void NewPage() override { FRecorder.NewPage(); }
    void Finish(bool) override
    {
        if (FRecorder.Printing())
            FRecorder.EndDoc();
    }

private:
    TMetaFilePrinter& FRecorder;
};

// The page set-up: printer pixels, and logical units (screen pixels) for the document.
struct TPageSetup {
    int R = 96, Rx = 96, Ry = 96;
    int PageW = 0, PageH = 0;       // the printable area
    int Left = 0, Top = 0;          // margins from the printable area's corner
    int BodyW = 0, BodyH = 0;       // the body
    int L = 0, T = 0, W = 0, H = 0; // the body in logical units
    int PW = 0, PH = 0;             // the printable area in logical units
};

// A margin in centimetres as printer pixels (negative margins count as 0, huge ones stop at the paper).
int MarginPixels(double Centimetres, int PixelsPerInch)
{
    if (!(Centimetres > 0))
        return 0;
    const double px = std::trunc(std::min(Centimetres, 10000.0) / 2.54 * PixelsPerInch);
    return static_cast<int>(std::min(px, 1e8));
}

TPageSetup SetUpPage(THtmlPageOutput& Out, double ML, double MR, double MT, double MB)
{
    TPageSetup g;
    g.R = ScreenPixelsPerInch();
    g.Rx = std::max(1, Out.Caps(LOGPIXELSX));
    g.Ry = std::max(1, Out.Caps(LOGPIXELSY));
    g.PageW = Out.Caps(HORZRES);
    g.PageH = Out.Caps(VERTRES);
    const int offX = Out.Caps(PHYSICALOFFSETX), offY = Out.Caps(PHYSICALOFFSETY);
    const int rightBand = std::max(0, Out.Caps(PHYSICALWIDTH) - g.PageW - offX);
    const int bottomBand = std::max(0, Out.Caps(PHYSICALHEIGHT) - g.PageH - offY);
    g.Left = MarginPixels(ML, g.Rx) - offX;
    const int right = MarginPixels(MR, g.Rx) - rightBand;
    g.Top = MarginPixels(MT, g.Ry) - offY;
    const int bottom = MarginPixels(MB, g.Ry) - bottomBand;
    g.BodyW = static_cast<int>(std::clamp<int64_t>(int64_t(g.PageW) - g.Left - right, INT_MIN, INT_MAX));
    g.BodyH = static_cast<int>(std::clamp<int64_t>(int64_t(g.PageH) - g.Top - bottom, INT_MIN, INT_MAX));
    g.L = MulDiv(g.Left, g.R, g.Rx);
    g.W = MulDiv(g.BodyW, g.R, g.Rx);
    g.T = MulDiv(g.Top, g.R, g.Ry);
    g.H = MulDiv(g.BodyH, g.R, g.Ry);
    g.PH = MulDiv(g.PageH, g.R, g.Ry);
    g.PW = MulDiv(g.PageW, g.R, g.Rx);
    // A page without room would never move the loop on.
    if (g.BodyW <= 0 || g.BodyH <= 0 || g.W <= 0 || g.H <= 0)
        throw Exception("The print margins leave no room on the page");
    return g;
}

// One logical unit is one screen pixel, and fonts are sized in them.
void MapToScreenPixels(TCanvas& C, const TPageSetup& G)
{
    C.Font()->SetPixelsPerInch(G.R);
    C.SetMapMode(MM_ANISOTROPIC);
    C.SetWindowExt(G.R, G.R);
    C.SetViewportExt(G.Rx, G.Ry);
    C.SetViewportOrg(0, 0);
    C.SetWindowOrg(0, 0);
}

void PumpMessages()
{
    if (Application)
        Application->ProcessMessages();
}

} // namespace

void THtmlPrintable::Print(int FromPage, int ToPage)
{
    TPrinterOutput out;
    RunPages(out, FromPage, ToPage);
}

int THtmlPrintable::PrintPreview(TMetaFilePrinter& MFPrinter)
{
    TPreviewOutput out(MFPrinter);
    return RunPages(out, 1, INT_MAX);
}

int THtmlPrintable::RunPages(THtmlPageOutput& Out, int FromPage, int ToPage)
{
    TObject* sender = PrintSender();
    bool done = false;
    if (OnPageEvent)
        OnPageEvent(sender, 0, done); // formatting
    PrintPageNumber = 0;
    TSectionList* source = PrintDocument();
    if (PrintBusy() || !source || source->Count() == 0)
        return 0;

    const TPageSetup g = SetUpPage(Out, PrintMarginLeft, PrintMarginRight, PrintMarginTop, PrintMarginBottom);
    std::unique_ptr<TSectionList> copy = TSectionList::CreateClone(*source);
    copy->ScrollY = 0;
    copy->Printing = true;
    copy->Background = clWhite;
    const bool preview = Out.Preview();

    Out.Start(PrintTitle());
    int n = 1;
    {
        // A raise (a header or footer handler, the output) ends the run where it stands: the pages made
        // so far are kept, as after a cancel; a job that had not reached a wanted page is dropped.
        const auto endRun = OnScopeFailure([&] {
            PrintPageNumber = n;
            Out.Finish(!preview && n < FromPage);
        });
        TCanvas* c = &Out.Canvas();
        MapToScreenPixels(*c, g);
        int maxWidth = 0, curs = 0;
        const int d = LayoutDocument(*c, *copy, 0, g.W, g.H, maxWidth, curs);

        // Clip regions in printer pixels: the body (the preview keeps it on the printable page) and the
        // printable page.
        TRegion body = TRegion::FromRect(0, g.Top - 1, g.BodyW + g.Left + 2, g.Top + g.BodyH + 2);
        if (preview)
            body = TRegion::FromRect(0, std::max(0, g.Top - 1), std::min(g.PageW, g.BodyW + g.Left + 2),
                                     std::min(g.PageH, g.Top + g.BodyH + 2));
        const TRegion page = TRegion::FromRect(0, 0, g.PageW, g.PageH);

        PumpMessages();
        if (OnPageEvent)
            OnPageEvent(sender, 1, done);
        const TRect bodyRect{g.L, g.T, g.L + g.W, g.T + g.H};
        int y = 0;
        do {
            PrintPageNumber = n;
            c = &Out.Canvas(); // a recorder gives every page a canvas of its own
            copy->ScrollY = y - g.T;
            MapToScreenPixels(*c, g);
            c->SelectClipRgn(&body);
            TDocPainter painter(*c, *copy);
            if (!preview && n < FromPage) {
                // Not printed: painted out of sight only to find where the page ends.
                PaintDocument(painter, bodyRect, g.W, 3 * g.W + g.L, 0);
            } else {
                PaintDocument(painter, bodyRect, g.W, g.L, 0);
                const TFont savedFont = *c->Font();
                const TPen savedPen = *c->Pen();
                const TBrush savedBrush = *c->Brush();
                // Lines cut by the page end and anything above the body do not show.
                c->SelectClipRgn(nullptr);
                c->Brush()->SetColor(clWhite);
                c->Brush()->SetStyle(bsSolid);
                c->Pen()->SetColor(clWhite);
                c->Pen()->SetStyle(psSolid);
                c->Rectangle(g.L, 0, g.L + g.W + 1, g.T - 1);
                const int64_t cut = int64_t(copy->PageBottom) - y + g.T;
                if (cut < g.T + g.H)
                    c->Rectangle(g.L, static_cast<int>(std::max<int64_t>(cut, g.T)), g.L + g.W + 1, g.T + g.H);

                const unsigned savedAlign = c->SetTextAlign(TA_TOP | TA_LEFT);
                if (preview)
                    c->SelectClipRgn(&page);
                else
                    c->Pen()->Assign(savedPen);
                c->SetWindowOrg(0, 0);
                if (OnPrintHeader)
                    OnPrintHeader(sender, c, n, g.PW, g.T, done);
                c->SetWindowOrg(0, -(g.T + g.H)); // y 0 is the bottom of the body
                if (OnPrintFooter)
                    OnPrintFooter(sender, c, n, g.PW, g.PH - (g.T + g.H), done);
                c->SetWindowOrg(0, 0);
                c->Font()->Assign(savedFont);
                c->Pen()->Assign(savedPen);
                c->Brush()->Assign(savedBrush);
                c->SetTextAlign(savedAlign);
                if (preview)
                    c->SelectClipRgn(nullptr);
            }
            // The next page starts at the break; a break that does not move on skips a body height.
            int next = copy->PageBottom;
            if (next <= y)
                next = static_cast<int>(std::min<int64_t>(int64_t(y) + g.H, INT_MAX));
            y = next;
            PumpMessages();
            if (OnPageEvent)
                OnPageEvent(sender, n, done);
            if (y > d || y == INT_MAX)
                done = true;
            if (!done) {
                if (preview)
                    Out.NewPage();
                else if (FromPage <= n && n < ToPage)
                    Out.NewPage();
            }
            ++n;
        } while (!done && (preview || n <= ToPage));
    }
    PrintPageNumber = n - 1;
    Out.Finish(!preview && PrintPageNumber < FromPage);
    return PrintPageNumber;
}
