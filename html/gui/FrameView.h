// The frame viewer: the window control that shows documents which may be frame sets. A top frame set
// fills it, and every frame shows its own viewer or a nested set. The frame viewer owns what all frames
// share: the settings and events copied into every frame's viewer (also into viewers made later), the
// picture cache, the visited links, the document history of frame sets, link targets, the host's
// content requests and the busy state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "html/gui/FrameViewBase.h"
#include "html/gui/Frames.h"
#include "html/gui/HtmlPrint.h"
#include "html/gui/HtmlView.h"
#include "platform/core/StringList.h"

class TStringBitmapList;
class TMemoryStream;

using THotSpotTargetEvent = std::function<void(TObject* Sender, const std::string& Target, const std::string& URL)>;
using THotSpotTargetClickEvent =
    std::function<void(TObject* Sender, const std::string& Target, const std::string& URL, bool& Handled)>;
using TWindowRequestEvent = std::function<void(TObject* Sender, const std::string& Target, const std::string& URL)>;
using TStringsRequestEvent = std::function<void(TObject* Sender, const std::string& SRC, TStrings*& Strings)>;
using TStreamRequestEvent = std::function<void(TObject* Sender, const std::string& SRC, TStream*& Stream)>;
using TBufferRequestEvent =
    std::function<void(TObject* Sender, const std::string& SRC, const char*& Buffer, int& BuffSize)>;
using TFileRequestEvent = std::function<void(TObject* Sender, const std::string& SRC, std::string& NewName)>;

enum : unsigned {
    fvMetaRefresh = 1u << 0,
    fvNoBorder = 1u << 1,
    fvOverLinksActive = 1u << 2,
    fvNoLinkUnderline = 1u << 3,
    fvPrintTableBackground = 1u << 4,
    fvShowVScroll = 1u << 5,
};
using TFrameViewerOptions = unsigned;

// Registers TFrameView for window descriptions (once).
void RegisterFrameView();

// The viewer options that frame viewer options give.
THtmlViewerOptions HtOptionsFromFvOptions(TFrameViewerOptions Options) noexcept;

// The shared settings and events of a frame viewer; setting one copies it into every frame's viewer.
class TFVBase : public TFrameViewBase {
public:
    explicit TFVBase(TComponent* AOwner);

    virtual int ViewerCount() const = 0;
    virtual THtmlView* GetViewer(int Index) const = 0;
    virtual THtmlView* ActiveViewer() const = 0;
    virtual void ClearHistory() = 0;

    // ---- shared settings ----
    bool ViewImages() const noexcept { return FViewImages; }
    void SetViewImages(bool Value);
    int ImageCacheCount() const noexcept { return FImageCacheCount; }
    void SetImageCacheCount(int Value);
    bool NoSelect() const noexcept { return FNoSelect; }
    void SetNoSelect(bool Value);
    uint8_t CharSet() const noexcept { return FCharSet; }
    void SetCharSet(uint8_t Value);
    TCursor ViewerCursor() const noexcept { return FCursor; }
    void SetViewerCursor(TCursor Value);
    TColor DefBackground() const noexcept { return FDefBackground; }
    void SetDefBackground(TColor Value);
    const std::string& DefFontName() const noexcept { return FFontName; }
    void SetDefFontName(const std::string& Value);
    const std::string& DefPreFontName() const noexcept { return FPreFontName; }
    void SetDefPreFontName(const std::string& Value);
    int DefFontSize() const noexcept { return FFontSize; }
    void SetDefFontSize(int Value);
    TColor DefFontColor() const noexcept { return FFontColor; }
    void SetDefFontColor(TColor Value);
    TColor DefHotSpotColor() const noexcept { return FHotSpotColor; }
    void SetDefHotSpotColor(TColor Value);
    TColor DefVisitedLinkColor() const noexcept { return FVisitedColor; }
    void SetDefVisitedLinkColor(TColor Value);
    TColor DefOverLinkColor() const noexcept { return FOverColor; }
    void SetDefOverLinkColor(TColor Value);
    int MarginWidth() const noexcept { return FMarginWidth; }
    void SetMarginWidth(int Value);
    int MarginHeight() const noexcept { return FMarginHeight; }
    void SetMarginHeight(int Value);
    double PrintMarginLeft() const noexcept { return FPrintMargins[0]; }
    double PrintMarginRight() const noexcept { return FPrintMargins[1]; }
    double PrintMarginTop() const noexcept { return FPrintMargins[2]; }
    double PrintMarginBottom() const noexcept { return FPrintMargins[3]; }
    void SetPrintMarginLeft(double Value) { SetPrintMargin(0, Value); }
    void SetPrintMarginRight(double Value) { SetPrintMargin(1, Value); }
    void SetPrintMarginTop(double Value) { SetPrintMargin(2, Value); }
    void SetPrintMarginBottom(double Value) { SetPrintMargin(3, Value); }
    int VisitedMaxCount() const noexcept { return FVisitedMaxCount; }
    virtual void SetVisitedMaxCount(int Value) = 0;
    int HistoryMaxCount() const noexcept { return FHistoryMaxCount; }
    virtual void SetHistoryMaxCount(int Value) = 0;

    // ---- shared events (the Set... forms copy them into every viewer) ----
    THotSpotTargetEvent OnHotSpotTargetCovered;
    THotSpotTargetClickEvent OnHotSpotTargetClick;
    TNotifyEvent OnHistoryChange;
    TWindowRequestEvent OnBlankWindowRequest;
    TProcessingEvent OnProcessing;
    const TScriptEvent& GetOnScript() const noexcept { return FOnScript; }
    void SetOnScript(TScriptEvent E);
    void SetOnImageClick(TImageClickEvent E);
    void SetOnImageOver(TImageOverEvent E);
    void SetOnObjectClick(TObjectClickEvent E);
    void SetOnRightClick(TRightClickEvent E);
    void SetOnMouseDouble(TMouseEvent E);
    void SetOnMeta(TMetaType E);
    const TMetaType& GetOnMeta() const noexcept { return FOnMeta; }
    void SetOnPrintHeader(TPagePrinted E);
    void SetOnPrintFooter(TPagePrinted E);
    void SetOnPanelCreate(TPanelCreateEvent E);
    void SetOnPanelDestroy(TPanelDestroyEvent E);
    // OnInclude and OnSoundRequest are the frame-set reader's (TFrameSetTarget), read when viewers are made.

protected:
    // Copies every shared setting and event into Viewer (made now or earlier).
    virtual void CopySettings(THtmlView& Viewer) = 0;
    // Runs F on every frame's viewer.
    virtual void ForEachViewer(const std::function<void(THtmlView&)>& F) = 0;
    virtual bool ProcessingOrBusy() const = 0;
    void SetPrintMargin(int Which, double Value);

    bool FViewImages = true;
    int FImageCacheCount = 5;
    bool FNoSelect = false;
    uint8_t FCharSet = 1; // DEFAULT_CHARSET
    TCursor FCursor = 2;
    TColor FDefBackground = clBtnFace;
    std::string FFontName = "Times New Roman", FPreFontName = "Courier New";
    int FFontSize = 12;
    TColor FFontColor = clBtnText, FHotSpotColor = clBlue, FVisitedColor = clPurple, FOverColor = clBlue;
    int FMarginWidth = 10, FMarginHeight = 5;
    double FPrintMargins[4] = {2.0, 2.0, 2.0, 2.0};
    int FVisitedMaxCount = 50;
    int FHistoryMaxCount = 0;
    TScriptEvent FOnScript;
    TImageClickEvent FOnImageClick;
    TImageOverEvent FOnImageOver;
    TObjectClickEvent FOnObjectClick;
    TRightClickEvent FOnRightClick;
    TMouseEvent FOnMouseDouble;
    TMetaType FOnMeta;
    TPagePrinted FOnPrintHeader, FOnPrintFooter;
    TPanelCreateEvent FOnPanelCreate;
    TPanelDestroyEvent FOnPanelDestroy;
};

// One entry of the document history: a file, the top frame set that showed it (one set may be held by
// several entries), its title and the position to go back to.
struct TDocHistoryEntry {
    std::string FileName;
    std::shared_ptr<TFrameSet> Set;
    std::string Title;
    int Pos = 0;
};

class TFrameView : public TFVBase {
public:
    explicit TFrameView(TComponent* AOwner);
    ~TFrameView() override;

    // ---- loading ----
    // Loads Name ("file#anchor") as the new document. Raises EfvLoadError "Can't locate file: " when the
    // file is missing; does nothing while a load runs or a frame's viewer is busy.
    void LoadFromFile(const std::string& Name);
    void LoadFile(const std::string& Name);
    // Reloads every frame keeping the positions.
    void Reload();

    int ViewerCount() const override;
    THtmlView* GetViewer(int Index) const override;
    THtmlView* ActiveViewer() const override;
    void ClearHistory() override;
    void SetVisitedMaxCount(int Value) override;
    void SetHistoryMaxCount(int Value) override;

    // Name as a local file: from the server root, else completed from the active base or folder.
    void ExpandFileName(const std::string& Name, std::string& Result);
    std::string ExpandFileName(const std::string& Name)
    {
        std::string r;
        ExpandFileName(Name, r);
        return r;
    }

    void SetFocus();
    void Repaint();

    // ---- the frame-set reader's operations ----
    void ParserAddFrame(TObject* FrameSet, TAttributeList& Attributes, const std::string& FileName) override;
    TObject* ParserNewFrameSet(TObject* FrameSet) override;
    void ParserFrameSetAttributes(TObject* FrameSet, TAttributeList& Attributes) override;
    void ParserEndFrameSet(TObject* FrameSet) override;

    // ---- handlers every frame's viewer is given ----
    void FrameLinkClick(TObject* Sender, const std::string& URL, bool& Handled);
    void FrameHotSpotCovered(TObject* Sender, const std::string& SRC);
    void ViewerProcessing(TObject* Sender, bool ProcessingOn);
    void HtStreamRequest(TObject* Sender, const std::string& SRC, TMemoryStream*& Stream);
    // A frame's viewer is going: it leaves the busy list.
    void ViewerGone(THtmlView* Viewer);

    // ---- visited links ----
    void AddVisited(const std::string& URL);
    void CheckVisitedLinks();
    TStringList& Visited() noexcept { return FVisited; }

    // ---- document history ----
    void HistoryPushFrameSet(std::shared_ptr<TFrameSet> OldSet, int OldPos);
    void HistoryPushSame(int OldPos);
    void HistoryPushFile(const std::string& OldName, const std::string& OldTitle, int OldPos);
    const std::vector<TDocHistoryEntry>& History() const noexcept { return FHistory; }
    int HistoryIndex() const noexcept { return FHistoryIndex; }
    bool BackButtonEnabled() const;
    bool FwdButtonEnabled() const;

    // ---- state ----
    TFrameSet& CurFrameSet() const noexcept { return *FCurFrameSet; }
    bool Processing() const noexcept { return FProcessing; }
    bool Busy() const noexcept { return !FBusyViewers.empty(); }
    const std::string& LinkURL() const noexcept { return FLinkURL; }
    const std::string& LinkTarget() const noexcept { return FLinkTarget; }
    TStringBitmapList& ImageCache() noexcept { return *FImageCache; }
    const std::string& ServerRoot() const noexcept { return FServerRoot; }
    void SetServerRoot(const std::string& Value);
    TFrameViewerOptions fvOptions() const noexcept { return FOptions; }
    void SetfvOptions(TFrameViewerOptions Value);
    const std::string& DocumentTitle() const;
    const std::string& CurrentFile() const;

    // ---- events of this class ----
    TGetImageEvent OnImageRequest;
    TFormSubmitEvent OnFormSubmit;
    TGetBitmapEvent OnBitmapRequest;
    void SetOnImageRequest(TGetImageEvent E);
    void SetOnFormSubmit(TFormSubmitEvent E);
    void SetOnBitmapRequest(TGetBitmapEvent E);
    void SetOnDragOver(TDragOverEvent E);
    void SetOnDragDrop(TDragDropEvent E);
    TStringsRequestEvent OnStringsRequest;
    TStreamRequestEvent OnStreamRequest;
    TBufferRequestEvent OnBufferRequest;
    TFileRequestEvent OnFileRequest;

    // ---- seams (tests) ----
    // Makes the refresh timers (nil: timers on the event loop).
    std::function<std::unique_ptr<TFrameTimer>()> NewTimer;
    std::unique_ptr<TFrameTimer> MakeTimer();
    // Text measured through Source in every viewer (nil: the platform fonts).
    void SetTextMetrics(TTextMetricsSource* Source);
    TTextMetricsSource* TextMetrics() const noexcept { return FMetrics; }

protected:
    void CopySettings(THtmlView& Viewer) override;
    void ForEachViewer(const std::function<void(THtmlView&)>& F) override;
    bool ProcessingOrBusy() const override { return FProcessing || !FBusyViewers.empty(); }

private:
    friend class TfvFrame;
    friend class TSubFrameSet;
    friend class TFrameSet;
    // Turns Processing on or off and fires OnProcessing when the state seen by the host changes.
    void SetProcessingState(bool On);
    void CheckProcessing();
    // The target of the last click: the viewer's, else the document's base target up the tree.
    std::string ActiveTarget(THtmlView* Viewer) const;
    std::string ActiveBase() const;
    void DeleteHistoryEntry(std::size_t Index);
    // Drops the forward entries, puts the current document in front and trims to HistoryMaxCount.
    void PushCurrentEntry();
    std::shared_ptr<TFrameSet> NewTopSet();

    std::shared_ptr<TFrameSet> FCurFrameSet;
    bool FProcessing = false, FReportedBusy = false;
    std::vector<THtmlView*> FBusyViewers;
    std::unique_ptr<TStringBitmapList> FImageCache;
    std::string FLinkURL, FLinkTarget, FServerRoot;
    TStringList FVisited;
    std::vector<TDocHistoryEntry> FHistory;
    int FHistoryIndex = 0;
    std::unique_ptr<TMemoryStream> FRequestStream;
    TFrameViewerOptions FOptions = fvPrintTableBackground;
    TDragOverEvent FOnDragOver;
    TDragDropEvent FOnDragDrop;
    TTextMetricsSource* FMetrics = nullptr;
};
