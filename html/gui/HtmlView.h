// THtmlView: the window control that shows one document (an HTML page, a text file or one picture).
// It parses into its document root, lays it out to its own width, sizes its scroll bars and paints
// the visible part; it answers the mouse (links, selection, panning), the wheel and the keys, follows
// links, keeps the visited links and the history, and hands form submissions to the host after the
// click that caused them has been handled.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "html/DocModel.h"
#include "html/HtmlBuilder.h"
#include "html/ViewerRules.h"
#include "html/gui/HtmlPrint.h"
#include "html/gui/HtmlViewClass.h"
#include "html/gui/MyFont.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"

class THtmlView;
class THtmlDocumentHost;
class TCanvasLayout;
class TScreenCanvas;
class TStringBitmapList;
class TStream;

enum THTMLBorderStyle { htFocused, htNone, htSingle };
enum : unsigned {
    htOverLinksActive = 1u << 0,
    htNoLinkUnderline = 1u << 1,
    htPrintTableBackground = 1u << 2,
    htShowDummyCaret = 1u << 3,
    htShowVScroll = 1u << 4,
};
using THtmlViewerOptions = unsigned;

// The private messages: a queued form submission and the start of auto-scrolling.
constexpr UINT WM_VIEWER_SUBMIT = WM_USER + 100;
constexpr UINT WM_VIEWER_AUTOSCROLL = WM_USER + 102;

using THotSpotEvent = std::function<void(TObject* Sender, const std::string& SRC)>;
using THotSpotClickEvent = std::function<void(TObject* Sender, const std::string& SRC, bool& Handled)>;
using TProcessingEvent = std::function<void(TObject* Sender, bool ProcessingOn)>;
using TMetaRefreshType = std::function<void(TObject* Sender, int Delay, const std::string& URL)>;
using TImageClickEvent =
    std::function<void(TObject* Sender, TObject* Obj, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TImageOverEvent = std::function<void(TObject* Sender, TObject* Obj, TShiftState Shift, int X, int Y)>;
// A linked style sheet's text for SRC: Stream (the host's) or nil.
using TGetStreamEvent = std::function<void(TObject* Sender, const std::string& SRC, TMemoryStream*& Stream)>;

// What OnRightClick receives about the point clicked.
class TRightClickParameters : public TObject {
public:
    std::string URL, Target;
    TImageObj* Image = nullptr;
    int ImageX = 0, ImageY = 0;
    std::string ClickWord;
};
using TRightClickEvent = std::function<void(TObject* Sender, TRightClickParameters& Parameters)>;

// A history entry's place: the logical position and the file type (0 HTML, 1 text, 2 image).
class PositionObj : public TObject {
public:
    int Pos = 0;
    uint8_t FileType = 0;
};

// The drawing surface of a viewer. Nothing is erased first; a paint draws the tiled background and the
// document in the clip rectangle only.
class TPaintPanel : public TCustomPanel {
public:
    TPaintPanel(TComponent* AOwner, THtmlView* Viewer);
    void WndProc(TMessage& Message) override;
    // Fills the canvas's clip rectangle with the page background: the picture tiled from the scroll
    // offsets (through its mask over the background colour), or the colour.
    void DrawBackground(TCanvas& Canvas);

protected:
    void Paint() override;

private:
    THtmlView* FViewer;
};

// A vertical bar whose 32-bit position, range and page are kept here and written at once.
class T32ScrollBar : public TScrollBar {
public:
    T32ScrollBar(TComponent* AOwner, THtmlView* Viewer);
    // Writes the four values when any differs from what is stored.
    void SetScrollValues(int APosition, int APage, int AMin, int AMax);
    void SetPosition32(int Value) { SetScrollValues(Value, FPage, FMin, FMax); }
    void SetMax32(int Value) { SetScrollValues(FPosition, FPage, FMin, Value); }
    int Position32() const noexcept { return FPosition; }
    int Max32() const noexcept { return FMax; }
    int Page32() const noexcept { return FPage; }
    // A scroll request (SB_* code; Track the thumb's place for SB_THUMBTRACK).
    void Scroll(int Code, int Track);

private:
    THtmlView* FViewer;
    int FPosition = 0, FMin = 0, FMax = 0, FPage = 0;
};

class THtmlView : public TCustomControl, public THtmlPrintable {
public:
    explicit THtmlView(TComponent* AOwner);
    ~THtmlView() override;

    // ---- loading ----
    // "name#anchor" loads the file and scrolls to the anchor. Each records history.
    void LoadFromFile(const std::string& FileName);
    void LoadTextFromFile(const std::string& FileName);
    void LoadImageFromFile(const std::string& FileName);
    // HTML from memory: no file name, no history.
    void LoadFromStrings(const TStrings& Strings);
    void LoadFromBuffer(const char* Buffer, int BufSize);
    void LoadFromStream(TStream& Stream);
    void LoadFileOfType(const std::string& FileName, int FileType);
    // FileType 0 HTML, 1 text.
    void LoadStringsOfType(const TStrings& Strings, int FileType);
    virtual void Clear();
    // Pictures that come later: a host whose OnImageRequest answers with WaitStream() leaves the image (or
    // the page's background) waiting; InsertImage hands over its data once it has arrived (SRC as the
    // page names it). The page is laid out again with the picture, keeping the view. False when nothing
    // waited for SRC or a load is running.
    TMemoryStream& WaitStream() noexcept { return FWaitStream; }
    bool InsertImage(const std::string& SRC, TStream& Stream);

    // ---- position and scrolling ----
    int Position();
    void SetPosition(int Value);
    int VScrollPos() const;
    void SetVScrollPos(int Value);
    void ScrollToY(int Y);
    void Relayout();
    int HScrollPos() const;
    void SetHScrollPos(int Value);

    // ---- document facts ----
    const std::string& Title() const noexcept { return FTitle; }
    const std::string& Base() const noexcept { return FBase; }
    void SetBase(const std::string& Value);
    const std::string& BaseTarget() const noexcept { return FBaseTarget; }
    const std::string& CurrentFile() const noexcept { return FCurrentFile; }
    int CurrentFileType() const noexcept { return FCurrentFileType; }
    const std::string& URL() const noexcept { return FURL; }
    const std::string& Target() const noexcept { return FTarget; }
    int DocWidth() const noexcept { return FMaxHorz; }
    int DocHeight() const noexcept { return FScrollHeight; }
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    int CaretPos() const noexcept { return FCaretPos; }
    int RefreshDelay() const noexcept { return FRefreshDelay; }
    const std::string& RefreshURL() const noexcept { return FRefreshURL; }
    bool Processing() const noexcept { return FProcessing; }
    bool NoPaint() const noexcept { return FNoPaint; }

    // ---- operations other parts use ----
    void ResetSectionList();
    void FinishLoad();
    void LayoutDocument();
    void SetupScrollBars();
    void SetProcessing(bool Value);
    void SetCaretPos(int Pos);
    void UpdateBorder();
    // Puts a shared picture cache into the document root (the viewer does not free it).
    void SetImageCache(TStringBitmapList* Cache);
    void PurgeImageCache();
    const std::vector<TFormControlObj*>& GetFormControlList() const;
    const std::vector<TFontObj*>& GetLinkList() const;
    void ParserMetaCallback(TObject* Sender, const std::string& HttpEq, const std::string& Name,
                            const std::string& Content);
    void BackgroundChange(TObject* Sender);
    void ControlEnterEvent(TObject* Sender, TObject* Obj);

    // ---- input (bound to the paint panel) ----
    virtual void PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void PanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    virtual void PanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PanelDoubleClick(TShiftState Shift, int X, int Y);
    void MouseWheelScroll(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
    void HoverTimerTick(TObject* Sender);
    // One auto-scroll round (the 100 ms timer's tick).
    void AutoScrollTick();
    bool AutoScrolling() const noexcept { return FAutoScrolling; }
    bool Panning() const noexcept { return FPanning; }

    // ---- links ----
    virtual void FollowLink();
    virtual void ExpandFileName(const std::string& Name, std::string& Result);
    std::string ExpandFileName(const std::string& Name)
    {
        std::string r;
        ExpandFileName(Name, r);
        return r;
    }
    bool FireHotSpotClick();
    bool GetLinkAt(int X, int Y, TFormControlObj*& FormControl, std::unique_ptr<TUrlTarget>& UrlTarget);
    bool GetWordAt(int X, int Y, int& St, int& En, std::string& AWord);
    void ExtendSelection(int X, int Y);
    bool ScrollToAnchor(const std::string& Name);

    // ---- visited links and history ----
    void RememberVisited(const std::string& AURL);
    void MarkVisitedLinks();
    void PushHistory(const std::string& OldFile, const std::string& OldTitle, int OldFileType, int OldPos);
    void ClearHistory();
    TStringList& Visited() noexcept { return FVisited; }
    TStringList& History() noexcept { return FHistory; }
    TStringList& TitleHistory() noexcept { return FTitleHistory; }
    std::vector<PositionObj>& PositionHistory() noexcept { return FPositionHistory; }
    int HistoryIndex = 0;

    // ---- forms ----
    void QueueFormSubmit(TObject* Sender, const std::string& Action, const std::string& Target,
                         const std::string& EncType, const std::string& Method, std::unique_ptr<TStringList> Results);

    // ---- published properties ----
    bool ViewImages() const noexcept { return FViewImages; }
    void SetViewImages(bool Value);
    TColor DefBackground() const noexcept { return FDefBackground; }
    void SetDefBackground(TColor Value);
    THTMLBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    void SetBorderStyle(THTMLBorderStyle Value);
    int HistoryMaxCount() const noexcept { return FHistoryMaxCount; }
    void SetHistoryMaxCount(int Value);
    const std::string& DefFontName() const noexcept { return FFontName; }
    void SetDefFontName(const std::string& Value) { FFontName = Value; }
    const std::string& DefPreFontName() const noexcept { return FPreFontName; }
    void SetDefPreFontName(const std::string& Value);
    int DefFontSize() const noexcept { return FFontSize; }
    void SetDefFontSize(int Value) { FFontSize = std::max(Value, 6); }
    TColor DefFontColor() const noexcept { return FFontColor; }
    void SetDefFontColor(TColor Value) { FFontColor = Value; }
    TColor DefHotSpotColor() const noexcept { return FHotSpotColor; }
    void SetDefHotSpotColor(TColor Value);
    TColor DefVisitedLinkColor() const noexcept { return FVisitedColor; }
    void SetDefVisitedLinkColor(TColor Value);
    TColor DefOverLinkColor() const noexcept { return FOverColor; }
    void SetDefOverLinkColor(TColor Value);
    int VisitedMaxCount() const noexcept { return FVisitedMaxCount; }
    void SetVisitedMaxCount(int Value);
    int ImageCacheCount() const noexcept { return FImageCacheCount; }
    void SetImageCacheCount(int Value);
    bool NoSelect() const noexcept { return FNoSelect; }
    void SetNoSelect(bool Value);
    TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    uint8_t CharSet() const noexcept { return FCharSet; }
    void SetCharSet(uint8_t Value) { FCharSet = Value; }
    int MarginHeight() const noexcept { return FMarginHeight; }
    void SetMarginHeight(int Value) { FMarginHeight = Value; }
    int MarginWidth() const noexcept { return FMarginWidth; }
    void SetMarginWidth(int Value) { FMarginWidth = Value; }
    const std::string& ServerRoot() const noexcept { return FServerRoot; }
    void SetServerRoot(const std::string& Value) { FServerRoot = TrimServerRoot(Value); }
    // Printing: Print (FromPage, ToPage), PrintPreview (MFPrinter), the print margins, OnPrintHeader,
    // OnPrintFooter and OnPageEvent come from THtmlPrintable.
    THtmlViewerOptions htOptions() const noexcept { return FOptions; }
    void SethtOptions(THtmlViewerOptions Value);

    // ---- published events ----
    THotSpotEvent OnHotSpotCovered;
    THotSpotClickEvent OnHotSpotClick;
    TNotifyEvent OnHistoryChange;
    TProcessingEvent OnProcessing;
    TIncludeType OnInclude;
    TSoundType OnSoundRequest;
    TMetaType OnMeta;
    TMetaRefreshType OnMetaRefresh;
    TImageClickEvent OnImageClick;
    TImageOverEvent OnImageOver;
    TRightClickEvent OnRightClick;
    TMouseEvent OnMouseDouble;
    TGetStreamEvent OnhtStreamRequest;
    // Forwarded into the document root, which fires them itself.
    void SetOnBitmapRequest(TGetBitmapEvent E);
    void SetOnImageRequest(TGetImageEvent E);
    void SetOnScript(TScriptEvent E);
    void SetOnObjectClick(TObjectClickEvent E);
    void SetOnPanelCreate(TPanelCreateEvent E);
    void SetOnPanelDestroy(TPanelDestroyEvent E);
    void SetOnFormSubmit(TFormSubmitEvent E);
    const TFormSubmitEvent& OnFormSubmit() const noexcept { return FOnFormSubmit; }
    // The paint panel's drag events call these with the viewer as Sender while they are set.
    void SetOnDragOver(TDragOverEvent E);
    void SetOnDragDrop(TDragDropEvent E);

    // ---- parts ----
    TSectionList& SectionList() noexcept { return *FSectionList; }
    THtmlDocumentHost& DocumentHost() noexcept { return *FHost; }
    TPaintPanel& PaintPanel() noexcept { return *FPaintPanel; }
    TPanel& BorderPanel() noexcept { return *FBorderPanel; }
    T32ScrollBar& VScrollBar() noexcept { return *FVScrollBar; }
    TScrollBar& HScrollBar() noexcept { return *FHScrollBar; }
    TTimer& HoverTimer() noexcept { return *FHoverTimer; }
    int ScrollWidth() const noexcept { return FScrollWidth; }
    TObject* FrameOwner = nullptr; // the frame that made this viewer (it keeps no visited list)

    // ---- seams (tests) ----
    // Text is measured through Source (nil: the platform fonts) for layout, hit tests and painting.
    void SetTextMetrics(TTextMetricsSource* Source);
    // Milliseconds of a steady clock (auto-scroll pacing).
    std::function<int64_t()> TickCount;
    // The pointer in paint-panel coordinates.
    std::function<TPoint()> CursorPos;
    // Whether the pointer is over the paint panel (hover leave).
    std::function<bool()> CursorOverPanel;
    // Work counters: paints of the document, and text lines drawn by them.
    int64_t PaintCount = 0;
    int64_t LinesDrawn = 0;

protected:
    TSectionList* PrintDocument() override { return FSectionList.get(); }
    bool PrintBusy() override { return FProcessing; }
    std::string PrintTitle() override { return FTitle; }
    TObject* PrintSender() override { return this; }
    void WndProc(TMessage& Message) override;
    void Resize() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoEnter() override;
    void DoExit() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void Paint() override {}

private:
    // LoadFileOfType, then the page it replaced goes into the history (when it was another one).
    void LoadRecordingHistory(const std::string& FileName, int FileType);
    friend class TPaintPanel;
    friend class T32ScrollBar;
    void PaintDocument(TCanvas& Canvas, const TRect& Clip);
    void HandleSize();
    void HorzScrollEvent(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
    // PageFolder: the folder of the file parsed, which a relative BASE is read against (empty for text).
    void StartParse(THtmlParser& Parser, bool Html, const std::string& PageFolder = {});
    void LoadHtmlText(const std::function<void(THtmlParser&)>& Parse);
    void FireMetaRefresh(int MinDelay);
    void SetPositionKeeping(int Index, int Offset);
    void GetPositionInternal(int& Index, int& Offset);
    void LeavePanning();
    void StopAutoScroll();
    void ApplyPanelCursor(TCursor C);
    void DeliverSubmission();
    void UpdateExpandName();
    TCanvasLayout& Measure() noexcept { return *FMeasure; }
    int PanelHeight() const;
    int PanelWidth() const;

    std::unique_ptr<TScreenCanvas> FTextCanvas;
    std::unique_ptr<TCanvasLayout> FMeasure;
    // The document's fonts come from the platform: a font-family list falls through the faces it lacks.
    TPlatformFontResolver FFonts;
    std::unique_ptr<TSectionList> FSectionList;
    std::unique_ptr<THtmlDocumentHost> FHost;
    TPanel* FBorderPanel;
    TPaintPanel* FPaintPanel;
    T32ScrollBar* FVScrollBar;
    TScrollBar* FHScrollBar;
    std::unique_ptr<TTimer> FHoverTimer, FAutoScrollTimer;
    TStringList FHistory, FTitleHistory, FVisited;
    TMemoryStream FWaitStream;
    std::vector<PositionObj> FPositionHistory;

    std::string FTitle, FBase, FBaseEx, FBaseTarget, FCurrentFile, FURL, FTarget, FRefreshURL;
    int FCurrentFileType = 0;
    bool FProcessing = false, FNoPaint = false;
    int FMaxHorz = 0, FScrollHeight = 0;
    int FCaretPos = 0, FSelAnchor = -1;
    int FScrollWidth = 16;
    int FRefreshDelay = 0;
    bool FOwnsCache = true;
    // Mouse state.
    bool FAutoScrolling = false, FLeftButtonDown = false, FPanning = false, FSelecting = false, FLinkClicked = false;
    int FPanStartY = 0;
    int64_t FLastAutoScroll = 0;
    // Queued submissions, each with its own copy of the form's texts and pairs.
    struct TQueuedSubmit {
        std::string Action, Target, EncType, Method;
        std::unique_ptr<TStringList> Results;
    };
    std::deque<TQueuedSubmit> FSubmissions;

    bool FViewImages = true;
    TColor FDefBackground = clBtnFace;
    THTMLBorderStyle FBorderStyle = htFocused;
    int FHistoryMaxCount = 0;
    std::string FFontName = "Times New Roman", FPreFontName = "Courier New";
    int FFontSize = 12;
    TColor FFontColor = clBtnText, FHotSpotColor = clBlue, FVisitedColor = clPurple, FOverColor = clBlue;
    int FVisitedMaxCount = 50;
    int FImageCacheCount = 5;
    bool FNoSelect = false;
    TScrollStyle FScrollBars = ssBoth;
    uint8_t FCharSet = 1; // DEFAULT_CHARSET
    int FMarginHeight = 5, FMarginWidth = 10;
    std::string FServerRoot;
    THtmlViewerOptions FOptions = htPrintTableBackground;
    TFormSubmitEvent FOnFormSubmit;
    TDragOverEvent FOnDragOver;
    TDragDropEvent FOnDragDrop;
    TTextMetricsSource* FMetrics = nullptr;
    // Lives as long as the viewer: handlers check it after calls that may free the viewer.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
