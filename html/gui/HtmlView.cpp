// The viewer control: construction, properties, loading, layout, scroll bars, scrolling, painting.
#include "html/gui/HtmlView.h"

#include <algorithm>
#include <new>

#include "html/DocBlocks.h"
#include "html/UrlRoutines.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/ImageCache.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/FormReader.h"

namespace {

// The first picture of a document (the one-picture document's image).
TImageObj* FirstImage(TCellBasic& Cell)
{
    // Walks the items in document order and returns the first picture it meets. A section's floats
    // are checked, and a block's own cell is searched recursively before later items. The result
    // is nullptr when no item holds a picture.
    for (const auto& item : Cell) {
        if (auto* s = dynamic_cast<TSection*>(item.get())) {
            for (const auto& f : s->Floats())
                if (auto* img = dynamic_cast<TImageObj*>(f.get()))
                    return img;
        } else if (auto* b = dynamic_cast<TBlock*>(item.get()); b && b->MyCell()) {
            if (TImageObj* img = FirstImage(*b->MyCell()))
                return img;
        }
    }
    return nullptr;
}

// Runs Parse into Document. Out of memory, what was built is let go at once: finishing a page too
// large to hold would need more, and the message about it some too.
template <class F>
void ParseOrDrop(TSectionList& Document, F&& Parse)
{
    // Only running out of memory is caught here. Any other exception passes through with the
    // partly built document kept, and the out-of-memory case is rethrown after clearing, so
    // callers still see the failure.
    try {
        Parse();
    } catch (const std::bad_alloc&) {
        Document.Clear();
        throw;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Paint panel

TPaintPanel::TPaintPanel(TComponent* AOwner, THtmlView* Viewer) : TCustomPanel(AOwner), FViewer(Viewer)
{
    // No bevels, so the document is drawn edge to edge. The panel takes the viewer's colour but
    // keeps its own font.
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetParentColor(true);
    SetParentFont(false);
}

void TPaintPanel::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // Reporting the erase as done leaves all drawing to Paint, which fills the clip itself.
    case WM_ERASEBKGND: Message.Result = 1; return; // the paint covers everything
    case WM_LBUTTONDBLCLK:
        // The keys go to the viewer after a double click as after a press.
        if (FViewer->CanFocus())
            FViewer->SetFocus();
        // The double click reaches the viewer only while the left button is still reported down in
        // WParam.
        if (Message.WParam & MK_LBUTTON)
            FViewer->PanelDoubleClick(ShiftFromMouseKeys(Message.WParam), Message.XPos(), Message.YPos());
        return;
    // The wheel is handled by the viewer, and its result is handed back as the panel's own.
    case WM_MOUSEWHEEL: Message.Result = FViewer->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam); return;
    default: TCustomPanel::WndProc(Message);
    }
}

void TPaintPanel::Paint()
{
    // FNoPaint is set while a layout or load runs, so a paint arriving then draws nothing rather
    // than a half-built document.
    if (FViewer->FNoPaint)
        return;
    TCanvas& c = *Canvas();
    c.Brush()->SetColor(Color());
    DrawBackground(c);
    FViewer->PaintDocument(c, c.ClipRect());
}

void TPaintPanel::DrawBackground(TCanvas& Canvas)
{
    // Scroll offsets in document pixels; the background tiles are placed relative to them so they
    // move with the text.
    const int y0 = FViewer->VScrollPos();
    const int x0 = FViewer->HScrollPos();
    const TRect r = Canvas.ClipRect();
    Canvas.Brush()->SetColor(Color());
    Canvas.Brush()->SetStyle(bsSolid);
    THtmlDocumentHost& host = *FViewer->FHost;
    TSectionList& doc = *FViewer->FSectionList;
    TBitmap* mask = nullptr;
    // No pattern is asked for while images are hidden or the document is printing; mask is filled
    // only when the host returns one.
    TBitmap* bmp = doc.ShowImages && !doc.Printing ? host.BackgroundPattern(mask) : nullptr;
    const int bw = bmp ? bmp->Width() : 0, bh = bmp ? bmp->Height() : 0;
    if (bw <= 0 || bh <= 0) { // no picture, or one without pixels
        Canvas.FillRect(r);
        return;
    }
    // A pattern that cannot be drawn leaves the plain background colour.
    const bool tiled = PictureOr(false, [&] {
        // The pattern is a whole number of pictures each way, so its tiles fall where the picture's do.
        if (mask)
            Canvas.FillRect(r);
        // Tiles are aligned to the document: the first one starts at a multiple of the tile size.
        int y = (y0 / bh) * bh - y0;
        // Example: y0 = 250 and bh = 100 give y = 200 - 250 = -50, the screen position of the tile
        // that begins at document y 200. The loops then step to the first tile at or below the
        // clip edge, and the step back by one tile makes sure the clip's first row is covered.
        int x = (x0 / bw) * bw - x0;
        while (y < r.Top)
            y += bh;
        while (x < r.Left)
            x += bw;
        // With r.Top = 120 and y = -50, the loop stops at 150, and this makes it 50, a tile that
        // reaches down to 150 and so covers 120.
        y -= bh;
        x -= bw;
        for (int ty = y; ty < r.Bottom; ty += bh)
            for (int tx = x; tx < r.Right; tx += bw) {
                // With a mask each tile is drawn through it onto the colour filled above; without
                // one the picture is copied as is.
                if (mask)
                    Canvas.StretchDrawMasked(Bounds(tx, ty, bw, bh), *bmp, *mask);
                else
                    Canvas.Draw(tx, ty, bmp);
            }
        return true;
    });
    // Also reached when the drawing fails part way, so the clip is left in a single colour instead
    // of partly tiled.
    if (!tiled)
        Canvas.FillRect(r);
}

// ---------------------------------------------------------------------------------------------
// Vertical bar

T32ScrollBar::T32ScrollBar(TComponent* AOwner, THtmlView* Viewer) : TScrollBar(AOwner), FViewer(Viewer)
{
    // Line steps are 16 pixels; the page step is set from the panel height in SetupScrollBars.
    SetKind(sbVertical);
    SmallChange = 16;
    OnScroll = [this](TObject*, TScrollCode Code, int& Pos) {
        // Indexed by TScrollCode, so this table must list the Windows codes in the same order as
        // that enumeration.
        static constexpr int codes[] = {SB_LINEUP,     SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION,
                                        SB_THUMBTRACK, SB_TOP,      SB_BOTTOM, SB_ENDSCROLL};
        Scroll(codes[Code], Pos);
        // The bar is handed back the position Scroll settled on after clamping, not the one the
        // user dragged to.
        Pos = FPosition;
    };
}

void T32ScrollBar::SetScrollValues(int APosition, int APage, int AMin, int AMax)
{
    // Unchanged values skip the Windows call entirely, which keeps repeated layouts from redrawing
    // the bar.
    if (APosition == FPosition && APage == FPage && AMin == FMin && AMax == FMax)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    // With htShowVScroll the bar stays visible, only disabled, when there is nothing to scroll.
    if (FViewer->htOptions() & htShowVScroll)
        si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = AMin;
    // The range is never inverted and the page never negative, whatever the caller passes. The
    // cached values stay as requested, so the same request is recognised next time.
    si.nMax = std::max(AMin, AMax);
    si.nPage = static_cast<UINT>(std::max(APage, 0));
    si.nPos = APosition;
    SetScrollInfo(si, true);
    FPosition = APosition;
    FPage = APage;
    FMin = AMin;
    FMax = AMax;
}

void T32ScrollBar::Scroll(int Code, int Track)
{
    // The thumb position has already been applied by the tracking messages, and the end of a
    // scroll needs no action.
    if (Code == SB_ENDSCROLL || Code == SB_THUMBPOSITION)
        return;
    THtmlView& v = *FViewer;
    if (v.CanFocus())
        v.SetFocus();
    const int old = FPosition;
    int pos = old;
    switch (Code & 0x7FFF) {
    case SB_THUMBTRACK: pos = Track; break;
    case SB_LINEUP: pos -= SmallChange; break;
    case SB_LINEDOWN: pos += SmallChange; break;
    case SB_PAGEUP: pos -= LargeChange; break;
    case SB_PAGEDOWN: pos += LargeChange; break;
    case SB_TOP: pos = 0; break;
    // The bottom is the document height less the visible height, for example 1000 - 300 = 700.
    case SB_BOTTOM: pos = v.FScrollHeight - v.PanelHeight(); break;
    default: break;
    }
    // Keeps the top in 0 .. FScrollHeight - PanelHeight; when the document is shorter than the
    // panel the bound is negative and the result is 0. Example: 650 + a page of 100 with that 700
    // bound gives 700.
    pos = std::max(0, std::min(pos, v.FScrollHeight - v.PanelHeight()));
    SetPosition32(pos);
    // The document's scroll offset is updated before the window is shifted, so the strip uncovered
    // by ScrollWindow is painted at the new position.
    v.FSectionList->SetScrollY(pos);
    // Existing pixels move by old - pos, and Update then paints only the exposed strip instead of
    // the whole panel.
    ScrollWindow(v.FPaintPanel->Handle(), 0, old - pos);
    v.FPaintPanel->Update();
}

// ---------------------------------------------------------------------------------------------
// Viewer: construction

THtmlView::THtmlView(TComponent* AOwner)
    : TCustomControl(AOwner),
      FTextCanvas(std::make_unique<TScreenCanvas>()),
      FMeasure(std::make_unique<TCanvasLayout>(*FTextCanvas))
{
    // The module is started before any document object is made.
    StartHtmlModule();
    SetBounds(Left(), Top(), 150, 150);
    SetTabStop(false);

    FBorderPanel = new TPanel(this);
    FBorderPanel->SetParent(this);
    FBorderPanel->SetAlign(alClient);
    FBorderPanel->SetBevelOuter(bvNone);
    FBorderPanel->SetBevelInner(bvNone);
    FBorderPanel->SetParentColor(true);

    FPaintPanel = new TPaintPanel(this, this);
    FPaintPanel->SetParent(this);
    // Provisional one-pixel inset inside the 150 x 150 control; SetupScrollBars sets the real
    // bounds at the first layout.
    FPaintPanel->SetBounds(1, 1, 148, 148);
    FPaintPanel->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        PanelMouseDown(S, B, Sh, X, Y);
    };
    FPaintPanel->OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { PanelMouseMove(S, Sh, X, Y); };
    FPaintPanel->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        PanelMouseUp(S, B, Sh, X, Y);
    };

    FVScrollBar = new T32ScrollBar(this, this);
    FVScrollBar->SetParent(this);
    FVScrollBar->SetVisible(false);
    FVScrollBar->SetTabStop(false);
    // The bar's width is taken once and reserved on the right when a vertical bar may be shown.
    FScrollWidth = FVScrollBar->Width();

    FHScrollBar = new TScrollBar(this);
    FHScrollBar->SetParent(this);
    FHScrollBar->SetKind(sbHorizontal);
    FHScrollBar->SmallChange = 15;
    FHScrollBar->SetVisible(false);
    FHScrollBar->SetTabStop(false);
    FHScrollBar->OnScroll = [this](TObject* S, TScrollCode C, int& P) { HorzScrollEvent(S, C, P); };

    // The document measures text through FMeasure, which wraps FTextCanvas, so both must exist
    // before it; the fonts it uses are the viewer's FFonts.
    FSectionList = std::make_unique<TSectionList>(FMeasure.get());
    FSectionList->Styles.Context.Fonts = &FFonts;
    FSectionList->TheOwner = this;
    FSectionList->ShowImages = true;
    FSectionList->OnControlEnter = [this](TObject* S, TObject* O) { ControlEnterEvent(S, O); };
    FSectionList->OnBackgroundChange = [this](TObject* S) { BackgroundChange(S); };
    FSectionList->WaitStream = &FWaitStream;
    // The host needs both the document and the paint panel, so it comes after them;
    // UpdateExpandName writes into it and so must follow.
    FHost = std::make_unique<THtmlDocumentHost>(*FSectionList, FPaintPanel);
    UpdateExpandName();

    // Hover checks run every 200 ms and auto-scroll steps every 100 ms; both start disabled.
    FHoverTimer = std::make_unique<TTimer>(this);
    FHoverTimer->SetEnabled(false);
    FHoverTimer->SetInterval(200);
    FHoverTimer->OnTimer = [this](TObject* S) { HoverTimerTick(S); };
    FAutoScrollTimer = std::make_unique<TTimer>(this);
    FAutoScrollTimer->SetEnabled(false);
    FAutoScrollTimer->SetInterval(100);
    FAutoScrollTimer->OnTimer = [this](TObject*) { AutoScrollTick(); };

    // Clock and cursor reads are kept as replaceable functions, so the mouse and timer code asks
    // through them rather than calling the system directly.
    TickCount = [] { return static_cast<int64_t>(GetTickCount()); };
    CursorPos = [this] { return FPaintPanel->ScreenToClient(GetCursorPos()); };
    CursorOverPanel = [this] { return WindowFromPoint(GetCursorPos()) == FPaintPanel->Handle(); };

    // The document starts with the same defaults that ResetSectionList and Clear reapply before
    // each load.
    FSectionList->SetDefaults(FFontName, FPreFontName, FMarginWidth, FMarginHeight, FCharSet,
                              !(FOptions & htNoLinkUnderline), (FOptions & htOverLinksActive) != 0, FDefBackground,
                              FOverColor, FVisitedColor, FHotSpotColor, FFontColor, FFontSize);
    FSectionList->PrintTableBackground = (FOptions & htPrintTableBackground) != 0;
}

THtmlView::~THtmlView()
{
    *FAlive = false;
    // The shared flag is cleared first, then the timers are destroyed so no tick runs on a viewer
    // being torn down, and queued submissions are dropped.
    FAutoScrollTimer.reset();
    FHoverTimer.reset();
    FSubmissions.clear();
    // The host goes before the document it was given; the document itself is released last.
    FHost.reset(); // clears the document while its windows still exist
    FSectionList.reset();
}

void THtmlView::UpdateExpandName()
{
    // Names of pictures are expanded only when no host callback supplies them.
    FHost->ExpandName = [this](const std::string& Name) {
        // The events are looked up at each call, so assigning OnBitmapRequest or OnImageRequest
        // later changes what this returns without calling UpdateExpandName again.
        if (FSectionList->OnBitmapRequest || FSectionList->OnImageRequest)
            return Name;
        return ExpandFileName(Name);
    };
}

void THtmlView::SetTextMetrics(TTextMetricsSource* Source)
{
    // One metrics source is shared by the layout canvas, the host's text canvas and the paint
    // panel, so text is measured and drawn with the same figures.
    FMetrics = Source;
    FTextCanvas->SetMetricsSource(Source);
    FHost->TextCanvas().SetMetricsSource(Source);
    FPaintPanel->Canvas()->SetMetricsSource(Source);
}

// ---------------------------------------------------------------------------------------------
// Properties

void THtmlView::SetViewImages(bool Value)
{
    // While another operation runs the call is ignored entirely, and the new value is not stored.
    if (Value == FViewImages || FProcessing)
        return;
    FViewImages = Value;
    const TCursor oldCursor = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    SetProcessing(true);
    // The cursor and processing flag are restored even if the relayout throws.
    auto restore = OnScopeExit([&] {
        Screen().SetCursor(oldCursor);
        SetProcessing(false);
    });
    FSectionList->ShowImages = Value;
    if (FSectionList->Count() > 0) {
        FHost->ReloadBackground();
        // The view is kept at the same item and offset across the relayout, since pictures shown
        // or hidden change heights above it.
        int idx = -1, off = 0;
        GetPositionInternal(idx, off);
        LayoutDocument();
        SetPositionKeeping(idx, off);
        Invalidate();
    }
}

void THtmlView::SetDefBackground(TColor Value)
{
    // Ignored during processing, like SetViewImages.
    if (FProcessing)
        return;
    FDefBackground = Value;
    FSectionList->SetBackgroundColor(Value);
    SetColor(Value);
    Invalidate();
}

void THtmlView::SetBorderStyle(THTMLBorderStyle Value)
{
    FBorderStyle = Value;
    UpdateBorder();
}

void THtmlView::SetDefPreFontName(const std::string& Value)
{
    // Compared case-insensitively with the document's copy, not with FPreFontName, so the document
    // value decides whether anything changes.
    if (SameText(Value, FSectionList->PreFontName))
        return;
    FPreFontName = Value;
    // The document keeps as much of the name as a load hands it, so the two never differ.
    FSectionList->PreFontName = Value.substr(0, TSectionList::PreFontNameMax);
}

void THtmlView::SetDefHotSpotColor(TColor Value)
{
    FHotSpotColor = Value;
    FSectionList->LinkColor = Value;
}

void THtmlView::SetDefVisitedLinkColor(TColor Value)
{
    FVisitedColor = Value;
    FSectionList->VisitedColor = Value;
}

void THtmlView::SetDefOverLinkColor(TColor Value)
{
    FOverColor = Value;
    FSectionList->HoverColor = Value;
}

void THtmlView::SetImageCacheCount(int Value)
{
    // Clamped to 0 .. 20, so 25 becomes 20. The limit reaches the cache only when one exists.
    Value = std::clamp(Value, 0, 20);
    if (Value == FImageCacheCount)
        return;
    FImageCacheCount = Value;
    if (FHost->Cache)
        FHost->Cache->SetCacheLimit(Value);
}

void THtmlView::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    // The value is stored even while processing; it then takes effect at the next layout.
    FScrollBars = Value;
    if (FProcessing)
        return;
    SetProcessing(true);
    auto off = OnScopeExit([this] { SetProcessing(false); });
    LayoutDocument();
    Invalidate();
}

void THtmlView::SethtOptions(THtmlViewerOptions Value)
{
    // Only the document flags are updated here, with no relayout. htNoLinkUnderline is applied by
    // the next SetDefaults, and htShowVScroll by the next scroll-bar setup.
    FOptions = Value;
    FSectionList->LinksActive = (Value & htOverLinksActive) != 0;
    FSectionList->PrintTableBackground = (Value & htPrintTableBackground) != 0;
    FSectionList->ShowDummyCaret = (Value & htShowDummyCaret) != 0;
}

void THtmlView::SetBase(const std::string& Value)
{
    // FBaseEx keeps the viewer's own base; FBase is overwritten with a page's BASE on each load
    // and reset from FBaseEx.
    FBase = Value;
    FBaseEx = Value;
}

void THtmlView::SetOnBitmapRequest(TGetBitmapEvent E) { FSectionList->OnBitmapRequest = std::move(E); }
void THtmlView::SetOnImageRequest(TGetImageEvent E) { FSectionList->OnImageRequest = std::move(E); }
void THtmlView::SetOnScript(TScriptEvent E) { FSectionList->OnScript = std::move(E); }
void THtmlView::SetOnObjectClick(TObjectClickEvent E) { FSectionList->OnObjectClick = std::move(E); }
void THtmlView::SetOnPanelCreate(TPanelCreateEvent E) { FSectionList->OnPanelCreate = std::move(E); }
void THtmlView::SetOnPanelDestroy(TPanelDestroyEvent E) { FSectionList->OnPanelDestroy = std::move(E); }

void THtmlView::SetOnFormSubmit(TFormSubmitEvent E)
{
    FOnFormSubmit = std::move(E);
    // Submissions are routed through QueueFormSubmit only while a handler is set; without one the
    // document gets no submit handler at all.
    if (FOnFormSubmit)
        FSectionList->OnFormSubmit =
            [this](TObject* S, const std::string& A, const std::string& T, const std::string& Enc, const std::string& M,
                   std::unique_ptr<TStringList> R) { QueueFormSubmit(S, A, T, Enc, M, std::move(R)); };
    else
        FSectionList->OnFormSubmit = nullptr;
}

void THtmlView::SetOnDragOver(TDragOverEvent E)
{
    // The handler serves the viewer itself and, with the viewer as sender, drags over the paint
    // panel.
    FOnDragOver = std::move(E);
    OnDragOver = FOnDragOver;
    if (FOnDragOver)
        FPaintPanel->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
            FOnDragOver(this, Source, X, Y, State, Accept);
        };
    else
        FPaintPanel->OnDragOver = nullptr;
}

void THtmlView::SetOnDragDrop(TDragDropEvent E)
{
    FOnDragDrop = std::move(E);
    OnDragDrop = FOnDragDrop;
    if (FOnDragDrop)
        FPaintPanel->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) { FOnDragDrop(this, Source, X, Y); };
    else
        FPaintPanel->OnDragDrop = nullptr;
}

void THtmlView::SetProcessing(bool Value)
{
    // OnProcessing fires only on a real change, so nested set/clear pairs do not report twice.
    if (Value == FProcessing)
        return;
    FProcessing = Value;
    if (OnProcessing)
        OnProcessing(this, Value);
}

void THtmlView::SetCaretPos(int Pos)
{
    // Negative positions are ignored and the caret stays where it was.
    if (Pos >= 0)
        FCaretPos = Pos;
}

void THtmlView::SetImageCache(TStringBitmapList* Cache)
{
    FHost->Cache = Cache;
    // A cache set from outside is not owned: ResetSectionList leaves its limit alone and Clear
    // leaves its contents alone.
    FOwnsCache = false;
}

void THtmlView::PurgeImageCache()
{
    if (FHost->Cache)
        FHost->Cache->AgeAndPurge();
}

const std::vector<TFormControlObj*>& THtmlView::GetFormControlList() const { return FSectionList->FormControls; }
const std::vector<TFontObj*>& THtmlView::GetLinkList() const { return FSectionList->LinkList; }

int THtmlView::SelStart() const { return FSectionList->SelStart; }
// Computed as SelEnd - SelStart.
int THtmlView::SelLength() const { return FSectionList->SelEnd - FSectionList->SelStart; }

std::string THtmlView::SelText() const
{
    std::string s;
    FSectionList->AppendSelection(s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Loading

void THtmlView::ResetSectionList()
{
    // Only a cache the viewer owns gets its limit reset to ImageCacheCount.
    if (FOwnsCache && FHost->Cache)
        FHost->Cache->MaxCache = FImageCacheCount;
    FSectionList->Clear();
    PurgeImageCache();
    // After clearing, the viewer's current settings are applied again, so each load starts from
    // the same defaults and flags.
    FSectionList->SetDefaults(FFontName, FPreFontName, FMarginWidth, FMarginHeight, FCharSet,
                              !(FOptions & htNoLinkUnderline), (FOptions & htOverLinksActive) != 0, FDefBackground,
                              FOverColor, FVisitedColor, FHotSpotColor, FFontColor, FFontSize);
    FSectionList->ShowDummyCaret = (FOptions & htShowDummyCaret) != 0;
    FSectionList->PrintTableBackground = (FOptions & htPrintTableBackground) != 0;
}

void THtmlView::StartParse(THtmlParser& Parser, bool Html, const std::string& PageFolder)
{
    // Font size steps follow the viewer's default size.
    Parser.SetFontSizeSteps(FFontSize);
    Parser.OnInclude = OnInclude;
    // What the head links (style sheets) is expanded against the BASE read so far, else the viewer's own.
    FBase = FBaseEx;
    // Parser is captured by reference and must outlive the parse; the callers keep it as a local
    // for the whole load. Once the parser has read a BASE, FBase is completed against the page's
    // folder before each name is expanded with it.
    Parser.ExpandFileName = [this, &Parser, PageFolder](const std::string& Name) {
        if (!Parser.Base.empty())
            FBase = CompleteBase(Parser.Base, PageFolder);
        return ExpandFileName(Name);
    };
    if (OnhtStreamRequest)
        Parser.OnStreamRequest = [this](const std::string& Url, std::string& Text) {
            // A handler that leaves the stream nil reports failure to the parser. Otherwise the
            // stream's whole memory is copied into Text.
            TMemoryStream* stream = nullptr;
            OnhtStreamRequest(this, Url, stream);
            if (!stream)
                return false;
            Text.assign(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->Size()));
            return true;
        };
    if (Html) {
        // Meta and sound callbacks are used for HTML only; text loads get neither.
        Parser.OnMeta = [this](TObject* S, const std::string& H, const std::string& N, const std::string& C) {
            ParserMetaCallback(S, H, N, C);
        };
        Parser.OnSoundRequest = OnSoundRequest;
        // The host is called once with an empty name before an HTML parse starts.
        if (OnSoundRequest)
            OnSoundRequest(this, "", 0, true);
    }
}

// File types: 0 parses HTML, 1 plain text, 2 shows the file as a single picture.
void THtmlView::LoadFromFile(const std::string& FileName) { LoadRecordingHistory(FileName, 0); }

void THtmlView::LoadTextFromFile(const std::string& FileName) { LoadRecordingHistory(FileName, 1); }

void THtmlView::LoadImageFromFile(const std::string& FileName) { LoadRecordingHistory(FileName, 2); }

void THtmlView::LoadRecordingHistory(const std::string& FileName, int FileType)
{
    // Nothing is loaded for an empty name or while another operation runs.
    if (FileName.empty() || FProcessing)
        return;
    const std::string oldFile = FCurrentFile, oldTitle = FTitle;
    const int oldType = FCurrentFileType, oldPos = Position();
    LoadFileOfType(FileName, FileType);
    // History records the page being left, with its scroll position, only when the file or its
    // type changed. A failed load throws before this point and records nothing.
    if (oldFile != FCurrentFile || oldType != FCurrentFileType)
        PushHistory(oldFile, oldTitle, oldType, oldPos);
}

void THtmlView::LoadFileOfType(const std::string& FileName, int FileType)
{
    if (FProcessing)
        return;
    const TCursor oldCursor = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    std::string name = FileName, dest;
    // Only the first '#' splits: "page.htm#top" loads "page.htm" and then scrolls to "top".
    if (const std::size_t i = FileName.find('#'); i != std::string::npos) {
        name = FileName.substr(0, i);
        dest = FileName.substr(i + 1);
    }
    // Cleared so that only a refresh found by this load can be fired at its end.
    FRefreshDelay = 0;
    {
        // Declared before SetProcessing so the cursor and flag are restored on every exit,
        // including the throw for a missing file.
        auto restore = OnScopeExit([&] {
            Screen().SetCursor(oldCursor);
            SetProcessing(false);
        });
        SetProcessing(true);
        // A name with a NUL in it (a link with %00) names no file.
        if (name.find('\0') != std::string::npos || !FileExists(name))
            throw EInOutError("Can't locate file: " + DisplayName(name.substr(0, name.find('\0'))));
        // Only past the existence check is the old document cleared, so a missing file leaves the
        // previous page displayed.
        ResetSectionList();
        FCaretPos = 0;
        FSelAnchor = -1;
        const std::string oldFile = FCurrentFile;
        FCurrentFile = ::ExpandFileName(name);
        FCurrentFileType = FileType;
        // Guards run in reverse order: the head is taken first, then the document is finished,
        // then processing ends. Title and base are therefore set before layout, and layout runs
        // while processing is still on.
        auto finish = OnScopeExit([&] {
            FinishLoad();
            MarkVisitedLinks();
            bool found = false;
            if (!dest.empty())
                found = ScrollToAnchor(dest);
            // Without a found anchor the view goes to the top only for a different file; reloading
            // the same file keeps the scroll position.
            if (!found && FCurrentFile != oldFile) {
                ScrollToY(0);
                SetHScrollPos(0);
            }
            FPaintPanel->Invalidate();
        });
        THtmlParser parser;
        StartParse(parser, FileType == 0, ExtractFilePath(FCurrentFile));
        // What the parser read of the head, also of a file it did not read to the end.
        const auto takeHead = OnScopeExit([&] {
            FTitle = parser.Title;
            FBaseTarget = parser.BaseTarget;
            FBase = parser.Base.empty() ? FBaseEx : CompleteBase(parser.Base, ExtractFilePath(FCurrentFile));
        });
        if (FileType == 0) {
            ParseOrDrop(*FSectionList, [&] { parser.ParseHTMLFile(*FSectionList, name); });
        } else if (FileType == 1) {
            ParseOrDrop(*FSectionList, [&] { parser.ParseTextFile(*FSectionList, name); });
        } else {
            // The picture's name goes straight into the image: it is never read as markup.
            parser.OnMeta = nullptr;
            parser.OnSoundRequest = nullptr;
            // A fixed tag builds the image object, and the real file name is set on it directly
            // afterwards.
            parser.ParseHTMLText(*FSectionList, "<img src=\"x\">");
            if (TImageObj* img = FirstImage(*FSectionList))
                img->Source = FCurrentFile;
        }
    }
    // Fired after the processing block has closed, and only for a delay of at least 1.
    FireMetaRefresh(1);
}

void THtmlView::LoadHtmlText(const std::function<void(THtmlParser&)>& Parse)
{
    {
        // The caller checks FProcessing, since this sets it unconditionally.
        SetProcessing(true);
        auto off = OnScopeExit([this] { SetProcessing(false); });
        ResetSectionList();
        SetCaretPos(0);
        FSelAnchor = -1;
        THtmlParser parser;
        StartParse(parser, true);
        // What was parsed is finished and laid out even when the parse fails, before the failure goes on.
        auto finish = OnScopeExit([&] {
            FTitle = parser.Title;
            FBaseTarget = parser.BaseTarget;
            // Unlike a file load, the BASE read is used as it stands, because there is no page
            // folder to complete it against.
            FBase = parser.Base.empty() ? FBaseEx : parser.Base;
            FinishLoad();
            ScrollToY(0);
            SetHScrollPos(0);
            FPaintPanel->Invalidate();
            // Cleared last, so a text load never leaves a file name behind for history or reloads.
            FCurrentFile.clear();
        });
        ParseOrDrop(*FSectionList, [&] { Parse(parser); });
    }
    FireMetaRefresh(1);
}

void THtmlView::LoadFromStrings(const TStrings& Strings) { LoadStringsOfType(Strings, 0); }

void THtmlView::LoadStringsOfType(const TStrings& Strings, int FileType)
{
    if (FProcessing)
        return;
    // HTML goes through LoadHtmlText; text is handled here without meta callbacks or a refresh.
    FRefreshDelay = 0;
    if (FileType == 0) {
        LoadHtmlText([&](THtmlParser& p) { p.ParseHTMLStrings(*FSectionList, Strings); });
        return;
    }
    {
        SetProcessing(true);
        auto off = OnScopeExit([this] { SetProcessing(false); });
        ResetSectionList();
        FCaretPos = 0;
        FSelAnchor = -1;
        THtmlParser parser;
        StartParse(parser, false);
        auto finish = OnScopeExit([&] {
            FTitle = parser.Title;
            FBaseTarget = parser.BaseTarget;
            // A text page has no BASE, so the viewer's own base applies.
            FBase = FBaseEx;
            FinishLoad();
            ScrollToY(0);
            SetHScrollPos(0);
            FPaintPanel->Invalidate();
            FCurrentFile.clear();
        });
        ParseOrDrop(*FSectionList, [&] { parser.ParseTextStrings(*FSectionList, Strings); });
    }
}

void THtmlView::LoadFromBuffer(const char* Buffer, int BufSize)
{
    if (FProcessing)
        return;
    FRefreshDelay = 0;
    LoadHtmlText([&](THtmlParser& p) {
        // A null buffer parses as empty, and a negative size counts as 0.
        p.ParseHTMLBuffer(*FSectionList, Buffer ? Buffer : "",
                          Buffer ? static_cast<std::size_t>(std::max(BufSize, 0)) : 0);
    });
}

void THtmlView::LoadFromStream(TStream& Stream)
{
    if (FProcessing)
        return;
    FRefreshDelay = 0;
    LoadHtmlText([&](THtmlParser& p) { p.ParseHTMLStream(*FSectionList, Stream); });
}

void THtmlView::FireMetaRefresh(int MinDelay)
{
    // A delay below MinDelay is not reported; loads pass 1, so a refresh of 0 seconds is kept but
    // never fired.
    if (FRefreshDelay >= MinDelay && OnMetaRefresh)
        OnMetaRefresh(this, FRefreshDelay, FRefreshURL);
}

void THtmlView::Clear()
{
    if (FProcessing)
        return;
    // Hover and auto-scroll stop first, so no tick runs against the emptied document.
    FHoverTimer->SetEnabled(false);
    StopAutoScroll();
    FSectionList->Clear();
    // An owned cache is emptied; one set from outside keeps its pictures.
    if (FOwnsCache && FHost->Cache)
        FHost->Cache->Clear();
    FSectionList->SetDefaults(FFontName, FPreFontName, FMarginWidth, FMarginHeight, FCharSet,
                              !(FOptions & htNoLinkUnderline), (FOptions & htOverLinksActive) != 0, FDefBackground,
                              FOverColor, FVisitedColor, FHotSpotColor, FFontColor, FFontSize);
    FBase.clear();
    FBaseEx.clear();
    FBaseTarget.clear();
    FTitle.clear();
    FScrollHeight = 0;
    FMaxHorz = 0;
    FVScrollBar->SetMax32(0);
    FVScrollBar->SetPosition32(0);
    FSectionList->SetScrollY(0);
    FVScrollBar->SetVisible(false);
    FVScrollBar->SetHeight(FPaintPanel->Height());
    FHScrollBar->SetVisible(false);
    FHScrollBar->SetPosition(0);
    FCaretPos = 0;
    FSelAnchor = -1;
    // The host is told of an empty sound name, as at the start of an HTML parse.
    if (OnSoundRequest)
        OnSoundRequest(this, "", 0, true);
    Invalidate();
    FPaintPanel->Invalidate();
}

bool THtmlView::InsertImage(const std::string& SRC, TStream& Stream)
{
    if (FProcessing)
        return false;
    std::string bytes;
    // The whole stream is read from its start, at most 1 << 30 bytes. A short read shrinks the
    // buffer, and a negative count leaves it empty.
    Stream.SetPosition(0);
    const int64_t size = std::max<int64_t>(Stream.Size(), 0);
    bytes.resize(static_cast<std::size_t>(std::min<int64_t>(size, int64_t(1) << 30)));
    bytes.resize(
        static_cast<std::size_t>(std::max<int64_t>(Stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())), 0)));
    // When the host takes no picture under SRC, the document is not relaid and false is returned.
    if (!FHost->DeliverImage(SRC, bytes))
        return false;
    SetProcessing(true);
    auto off = OnScopeExit([this] { SetProcessing(false); });
    // The layout is redone because the inserted picture can change heights; the view is held at
    // the same item and offset.
    int index = -1, offset = 0;
    GetPositionInternal(index, offset);
    LayoutDocument();
    SetPositionKeeping(index, offset);
    FPaintPanel->Invalidate();
    return true;
}

void THtmlView::FinishLoad()
{
    // The background bitmap is fetched while painting is off. LayoutDocument sets and clears the
    // flag itself, and this guard clears it again in case of a throw.
    FNoPaint = true;
    auto paint = OnScopeExit([this] { FNoPaint = false; });
    FHost->GetBackgroundBitmap();
    LayoutDocument();
}

void THtmlView::ParserMetaCallback(TObject* Sender, const std::string& HttpEq, const std::string& Name,
                                   const std::string& Content)
{
    // OnMeta sees every tag; the refresh is parsed only when OnMetaRefresh is set, and only a
    // successful parse replaces the delay and URL, so a later valid tag wins.
    if (OnMeta)
        OnMeta(Sender, HttpEq, Name, Content);
    if (OnMetaRefresh && SameText(HttpEq, "refresh")) {
        int delay = 0;
        std::string url;
        if (ParseMetaRefresh(Content, delay, url)) {
            FRefreshDelay = delay;
            FRefreshURL = url;
        }
    }
}

void THtmlView::BackgroundChange(TObject*)
{
    const TColor c = FSectionList->Background;
    // NoColor leaves the viewer's colour unchanged. Negative values are system colours and pass as
    // they are; others get PalRelative added.
    if (c == NoColor)
        return;
    SetColor(c < 0 ? c : (c | PalRelative));
}

void THtmlView::ControlEnterEvent(TObject*, TObject* Obj)
{
    auto* control = dynamic_cast<TFormControlObj*>(Obj);
    if (!control)
        return;
    const int y = control->DrawY;
    const int top = VScrollPos();
    // Scrolls when the control is above the view or within 20 pixels of its bottom. Example: top
    // 0, ClientHeight 400, y 390 > 380 gives a request for 390 - 200 = 190, which SetVScrollPos
    // clamps.
    if (y < top || y > top + ClientHeight() - 20) {
        SetVScrollPos(y - ClientHeight() / 2);
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// Layout and scroll bars

int THtmlView::PanelHeight() const { return FPaintPanel->Height(); }
int THtmlView::PanelWidth() const { return FPaintPanel->Width(); }

void THtmlView::LayoutDocument()
{
    FMaxHorz = 0;
    FNoPaint = true;
    auto paint = OnScopeExit([this] { FNoPaint = false; });
    const bool allowV = FScrollBars == ssVertical || FScrollBars == ssBoth;
    // The layout width allows for the vertical bar's space when vertical scrolling is allowed, and
    // for the border when there is one.
    const int width = ViewerLayoutWidth(Width(), FScrollWidth, allowV, FBorderStyle == htNone);
    int maxWidth = 0, curs = 0;
    FScrollHeight = ::LayoutDocument(*FTextCanvas, *FSectionList, 0, width, ClientHeight(), maxWidth, curs);
    // The widest line is capped at ViewerMaxDocWidth before it sets the horizontal range.
    FMaxHorz = std::min(maxWidth, ViewerMaxDocWidth);
    SetupScrollBars();
    // An I-beam cursor is swapped for the thick version after each layout.
    if (Cursor() == crIBeam)
        SetCursor(ThickIBeamCursor);
}

void THtmlView::SetupScrollBars()
{
    const bool allowV = FScrollBars == ssVertical || FScrollBars == ssBoth;
    const bool allowH = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool showV = (FOptions & htShowVScroll) != 0;
    const TViewerBars b = ComputeViewerBars(Width(), Height(), FScrollWidth, FMaxHorz, FScrollHeight, allowV, allowH,
                                            showV, FBorderStyle == htNone);
    // The border panel is hidden and shown again only when ComputeViewerBars asks for a border.
    FBorderPanel->SetVisible(false);
    if (b.Border != 0)
        FBorderPanel->SetVisible(true);
    FPaintPanel->SetBounds(b.Panel.Left, b.Panel.Top, b.Panel.Width(), b.Panel.Height());
    FHScrollBar->LargeChange = b.HLargeChange;
    FHScrollBar->SetBounds(b.HBounds.Left, b.HBounds.Top, b.HBounds.Width(), b.HBounds.Height());
    FHScrollBar->SetVisible(b.H);
    FVScrollBar->SetBounds(b.VBounds.Left, b.VBounds.Top, b.VBounds.Width(), b.VBounds.Height());
    FVScrollBar->LargeChange = static_cast<int16_t>(b.VLargeChange);
    FVScrollBar->SetVisible(b.VVisible);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = std::max(0, b.HMax);
    si.nPage = static_cast<UINT>(std::max(b.UsableWidth, 0));
    FHScrollBar->SetScrollInfo(si, true);
    // The current position is kept and only the range and page change. The page is the panel
    // height plus one.
    FVScrollBar->SetScrollValues(FVScrollBar->Position32(), b.Panel.Height() + 1, 0, FScrollHeight);
    FVScrollBar->SetEnabled(b.VEnabled);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int THtmlView::VScrollPos() const { return FVScrollBar->Position32(); }

void THtmlView::SetVScrollPos(int Value)
{
    // A negative upper bound, from a document shorter than the panel, is settled by ScrollToY,
    // which clamps again to 0.
    const int y = std::min(std::max(Value, 0), FScrollHeight - PanelHeight());
    if (y != VScrollPos())
        ScrollToY(y);
}

void THtmlView::ScrollToY(int Y)
{
    // Every vertical move goes through the same clamp to 0 .. FScrollHeight - PanelHeight, then
    // updates the bar, the document and both paints.
    Y = std::max(0, std::min(Y, FScrollHeight - PanelHeight()));
    FVScrollBar->SetPosition32(Y);
    FSectionList->SetScrollY(Y);
    Invalidate();
    FPaintPanel->Invalidate();
}

int THtmlView::HScrollPos() const { return FHScrollBar->Position(); }

void THtmlView::SetHScrollPos(int Value)
{
    // Only a negative value is corrected here.
    FHScrollBar->SetPosition(std::max(0, Value));
    FPaintPanel->Invalidate();
}

void THtmlView::HorzScrollEvent(TObject*, TScrollCode, int& ScrollPos)
{
    if (CanFocus())
        SetFocus();
    const int hmax = FHScrollBar->Max();
    // Example: a range of 1200 and a panel 500 wide allow 0 .. 700.
    ScrollPos = std::max(0, std::min(ScrollPos, hmax - PanelWidth()));
    FPaintPanel->Invalidate();
}

void THtmlView::GetPositionInternal(int& Index, int& Offset)
{
    const int p = VScrollPos();
    int y = 0, i = -1;
    // On a hit, Offset is the distance from that item's top; with no item it is the raw scroll y
    // and Index is -1.
    if (FSectionList->SectionAtY(p, y, i)) {
        Index = i;
        Offset = p - y;
    } else {
        Index = -1;
        Offset = p;
    }
}

void THtmlView::SetPositionKeeping(int Index, int Offset)
{
    const auto& list = FSectionList->PositionList;
    // After a relayout the item may have moved. Example: index 5 with offset 20, whose anchor went
    // from 300 to 420, scrolls to 440. A stale or -1 index falls back to the raw offset.
    if (Index >= 0 && Index < static_cast<int>(list.size()))
        ScrollToY(list[static_cast<std::size_t>(Index)]->AnchorY() + Offset);
    else
        ScrollToY(Offset);
}

int THtmlView::Position()
{
    int index = -1, offset = 0;
    GetPositionInternal(index, offset);
    if (index < 0)
        return offset;
    // The high word names items up to 0xFFFF only (a long text file has an item per line): deeper, the
    // last item it can name, with the offset as far below it as the low word reaches.
    constexpr int lastNamed = 0xFFFE;
    // The offset is clamped to the low word's range 0 .. 0xFFFF.
    if (index > lastNamed) {
        const int top = FSectionList->PositionList[lastNamed]->AnchorY();
        return EncodeViewerPosition(lastNamed, std::clamp(VScrollPos() - top, 0, 0xFFFF));
    }
    return EncodeViewerPosition(index, offset);
}

void THtmlView::SetPosition(int Value)
{
    const unsigned high = static_cast<unsigned>(Value) >> 16;
    const int low = Value & 0xFFFF;
    // A zero high word means the low word is a plain pixel y.
    if (high == 0) {
        ScrollToY(low);
        return;
    }
    const auto& list = FSectionList->PositionList;
    // Otherwise item high - 1 plus the low word is used. Example: 0x00030010 scrolls to item 2's
    // anchor + 16. An item past the list leaves the view unchanged.
    if (high - 1 < list.size())
        ScrollToY(low + list[high - 1]->AnchorY());
}

void THtmlView::Relayout()
{
    // Skipped while another operation lays out; HandleSize then only re-places the bars.
    if (FProcessing)
        return;
    SetProcessing(true);
    auto off = OnScopeExit([this] { SetProcessing(false); });
    // The view is kept through the item at the top and the full offset below it.
    int index = -1, offset = 0;
    GetPositionInternal(index, offset);
    LayoutDocument();
    SetPositionKeeping(index, offset);
}

void THtmlView::Resize()
{
    TCustomControl::Resize();
    // Resize can come before the document exists, during construction, and then nothing more is
    // done.
    if (!FSectionList)
        return;
    HandleSize();
}

void THtmlView::HandleSize()
{
    if (FProcessing)
        SetupScrollBars();
    else
        Relayout();
    // The view is re-clamped to the new size: kept when the document fills the panel, else
    // returned to the top.
    if (PanelHeight() <= FScrollHeight)
        ScrollToY(VScrollPos());
    else
        ScrollToY(0);
    // The horizontal position is kept within the new range and never below 0.
    const int h = std::min(HScrollPos(), FHScrollBar->Max() - PanelWidth());
    FHScrollBar->SetPosition(std::max(h, 0));
}

// ---------------------------------------------------------------------------------------------
// Painting

void THtmlView::PaintDocument(TCanvas& Canvas, const TRect& Clip)
{
    if (FNoPaint)
        return;
    TSectionList& doc = *FSectionList;
    const TRect panel = Rect(0, 0, PanelWidth(), PanelHeight());
    TRect r;
    // A clip that misses the panel draws nothing.
    if (!IntersectRect(r, panel, Clip))
        return;
    // Only the clip is drawn; the windows in the page are placed wherever they stand in the panel.
    TDocPainter painter(Canvas, doc);
    ::PaintDocument(painter, r, ViewerMaxDocWidth, -HScrollPos(), 0, &panel);
    // Windows embedded in the page are moved only after all drawing is done.
    painter.ApplyPlacements();
    // Counters of paints and drawn lines, added up over the viewer's life.
    ++PaintCount;
    LinesDrawn += painter.LinesDrawn;
}

void THtmlView::UpdateBorder()
{
    // htFocused shows the single border only while the viewer has focus; DoEnter and DoExit call
    // this on each change.
    const bool single = FBorderStyle == htSingle || (FBorderStyle == htFocused && Focused());
    const TBorderStyle want = single ? bsSingle : bsNone;
    // Only an actual change is applied and repainted.
    if (FBorderPanel->BorderStyle() != want) {
        FBorderPanel->SetBorderStyle(want);
        FBorderPanel->Invalidate();
    }
}

void THtmlView::DoEnter()
{
    TCustomControl::DoEnter();
    UpdateBorder();
}

void THtmlView::DoExit()
{
    TCustomControl::DoExit();
    UpdateBorder();
}

void THtmlView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // Asks for the arrow keys, so the dialog does not use them to move focus.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_VIEWER_SUBMIT: DeliverSubmission(); return;
    case WM_VIEWER_AUTOSCROLL:
        // Reset before the first step, which runs at once instead of after the timer's interval.
        FLastAutoScroll = -1000;
        FAutoScrollTimer->SetEnabled(true);
        AutoScrollTick();
        return;
    default: TCustomControl::WndProc(Message);
    }
}

// ---------------------------------------------------------------------------------------------
// Form descriptions

void RegisterHtmlView()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    // A second call leaves the first registration in place.
    if (registry.Find("THtmlView") != nullptr)
        return;
    using V = THtmlView;
    // Each form property goes through the viewer's own setter, so loaded values get the same
    // clamping and effects as code that sets them; enumerations and sets are read by their names.
    registry.Register<V>("THtmlView", "TCustomControl")
        .Property("ViewImages", [](V& v, const TFormValue& x) { v.SetViewImages(x.AsBoolean()); })
        .Property("DefBackground", [](V& v, const TFormValue& x) { v.SetDefBackground(x.AsColor()); })
        .Property("BorderStyle",
                  [](V& v, const TFormValue& x) {
                      v.SetBorderStyle(x.AsEnum<THTMLBorderStyle>(
                          {{"htFocused", htFocused}, {"htNone", htNone}, {"htSingle", htSingle}}));
                  })
        .Property("HistoryMaxCount", [](V& v, const TFormValue& x) { v.SetHistoryMaxCount(x.AsInteger()); })
        .Property("DefFontName", [](V& v, const TFormValue& x) { v.SetDefFontName(x.AsString()); })
        .Property("DefPreFontName", [](V& v, const TFormValue& x) { v.SetDefPreFontName(x.AsString()); })
        .Property("DefFontSize", [](V& v, const TFormValue& x) { v.SetDefFontSize(x.AsInteger()); })
        .Property("DefFontColor", [](V& v, const TFormValue& x) { v.SetDefFontColor(x.AsColor()); })
        .Property("DefHotSpotColor", [](V& v, const TFormValue& x) { v.SetDefHotSpotColor(x.AsColor()); })
        .Property("DefVisitedLinkColor", [](V& v, const TFormValue& x) { v.SetDefVisitedLinkColor(x.AsColor()); })
        .Property("DefOverLinkColor", [](V& v, const TFormValue& x) { v.SetDefOverLinkColor(x.AsColor()); })
        .Property("VisitedMaxCount", [](V& v, const TFormValue& x) { v.SetVisitedMaxCount(x.AsInteger()); })
        .Property("ImageCacheCount", [](V& v, const TFormValue& x) { v.SetImageCacheCount(x.AsInteger()); })
        .Property("NoSelect", [](V& v, const TFormValue& x) { v.SetNoSelect(x.AsBoolean()); })
        .Property("ScrollBars",
                  [](V& v, const TFormValue& x) {
                      v.SetScrollBars(x.AsEnum<TScrollStyle>({{"ssNone", ssNone},
                                                              {"ssHorizontal", ssHorizontal},
                                                              {"ssVertical", ssVertical},
                                                              {"ssBoth", ssBoth}}));
                  })
        .Property("CharSet", [](V& v, const TFormValue& x) { v.SetCharSet(static_cast<uint8_t>(x.AsInteger())); })
        .Property("MarginHeight", [](V& v, const TFormValue& x) { v.SetMarginHeight(x.AsInteger()); })
        .Property("MarginWidth", [](V& v, const TFormValue& x) { v.SetMarginWidth(x.AsInteger()); })
        .Property("ServerRoot", [](V& v, const TFormValue& x) { v.SetServerRoot(x.AsString()); })
        .Property("htOptions",
                  [](V& v, const TFormValue& x) {
                      v.SethtOptions(x.AsSet({{"htOverLinksActive", htOverLinksActive},
                                              {"htNoLinkUnderline", htNoLinkUnderline},
                                              {"htPrintTableBackground", htPrintTableBackground},
                                              {"htShowDummyCaret", htShowDummyCaret},
                                              {"htShowVScroll", htShowVScroll}}));
                  })
        .Event("OnHotSpotCovered", &V::OnHotSpotCovered)
        .Event("OnHotSpotClick", &V::OnHotSpotClick)
        .Event("OnHistoryChange", &V::OnHistoryChange)
        .Event("OnProcessing", &V::OnProcessing)
        .Event("OnMetaRefresh", &V::OnMetaRefresh)
        .Event("OnImageClick", &V::OnImageClick)
        .Event("OnImageOver", &V::OnImageOver)
        .Event("OnRightClick", &V::OnRightClick)
        .Event("OnMouseDouble", &V::OnMouseDouble);
}
