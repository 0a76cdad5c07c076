// Frames and frame sets: the tree of panels a frame-set document is shown as inside the frame viewer.
// A frame set (TSubFrameSet; the top one a TFrameSet) divides its area into rows or columns; each cell
// is a frame (TfvFrame) that shows one viewer or, when its page is itself a frame-set document, a
// nested frame set. Frames load and reload their content, keep a history of their own and follow
// META refreshes; the sizes, fitting and border dragging are in FrameBorders.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "html/FrameSetParse.h"
#include "html/FrameSizes.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/ExtCtrls.h"

class TFrameView;
class TFrameSet;
class TSubFrameSet;
class TfvFrame;
class THtmlView;
class TStrings;
class TStream;

// A load the frame viewer refuses or cannot do ("Can't locate file: ", "Can't load: ").
class EfvLoadError : public Exception {
public:
    using Exception::Exception;
};

// What a content request returned: Kind 0 a file name (NewName), 1 a buffer, 2 a string list, 3 a
// stream. The host keeps ownership of what it returns.
struct EventRec {
    uint8_t Kind = 0;
    std::string NewName;
    TStrings* Strings = nullptr;
    TStream* Stream = nullptr;
    const char* Buffer = nullptr;
    int BuffSize = 0;
};

// Frame-set documents nest at most this many loads deep; deeper frames stay empty.
constexpr int MaxFrameNesting = 4;
// At most this many frames in one tree; frames past it are not made, and a set keeps only the empty
// frames its entries ask for.
constexpr int MaxFramesPerTree = 1000;

// A one-shot timer for META refreshes. The frame viewer makes them (tests put in their own).
class TFrameTimer {
public:
    virtual ~TFrameTimer() = default;
    // Fires OnTimer once after Milliseconds unless stopped first; a new start replaces the old one.
    virtual void Start(uint32_t Milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    std::function<void()> OnTimer;
};
// A timer on the event loop.
std::unique_ptr<TFrameTimer> MakeEventLoopTimer();
// The milliseconds of a refresh delay in seconds: computed in 64 bits, never below 1 ms and never past
// the longest a timer can wait.
uint32_t RefreshDelayMs(int64_t Seconds) noexcept;
constexpr uint32_t MaxTimerMs = 0x7FFFFFFF;

// The page a frame shows when its content cannot be loaded: "Can't load " and Name, escaped, the whole
// page at most 255 characters and never cut inside an escape.
std::string FrameErrorPage(const std::string& Name);
constexpr std::size_t MaxFrameErrorPage = 255;

// Frees a set that no one holds any more: it is detached at once and freed once the handler running
// now has returned (a link click in it may be what let it go).
void ReleaseFrameSet(TSubFrameSet* Set);
template <class T>
std::shared_ptr<T> ShareFrameSet(T* Set)
{
    return std::shared_ptr<T>(Set, [](T* S) { ReleaseFrameSet(S); });
}

// Whether a name is a picture or a text file by its extension.
bool IsImageFile(const std::string& Name);
bool IsTextFile(const std::string& Name);

// The common part of frames and frame sets: a panel whose mouse events go to the border operations.
class TFrameBase : public TCustomPanel {
public:
    TFrameBase(TComponent* AOwner, TFrameSet* Master);
    ~TFrameBase() override;

    TFrameSet* MasterSet;                // the top frame set
    bool Unloaded = false;               // the content was unloaded (kept for a reload)
    uint8_t CharSet = 1;                 // copied from the parent set when made
    TSubFrameSet* LocalParent = nullptr; // the frame set this is a child of (nil for the top set)

    virtual void UpdateFrameList() = 0;
    // Border hover, dragging and locking; bound to the panel's mouse events (FrameBorders.cpp).
    virtual void BorderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    virtual void BorderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // A drag that lost its button release (capture taken away, focus gone) ends here: the drag line goes
    // and the old sizes stay.
    virtual void BorderDragLost();
    // Whether a no-resize frame is in here; Lower and Upper tell whether it is at the first or last place.
    virtual bool CheckNoResize(bool& Lower, bool& Upper);
    virtual void LoadContent(EventRec* Req) = 0;
    virtual void ReloadContent(int APosition) = 0;
    virtual void UnloadContent() = 0;
    // Sizes from the entries, recursively (FrameBorders.cpp).
    virtual void CalcSizes(int ALeft, int ATop, int AWidth, int AHeight);

    // The frame viewer all of this belongs to.
    TFrameView& FrameViewer() const;
    // Takes this part and everything in it (viewers, nested sets, the sets its histories hold) out of
    // the master's lists and stops its timers; it then no longer refers to the master.
    virtual void Detach();

    // A lowered bevel of Width (0: none), the children placed inside it.
    void SetLoweredBevel(int Width);

protected:
    void WndProc(TMessage& Message) override;
    // The client area inside the bevel.
    TRect InnerRect() const;
    // Whether the mouse events go to the host instead of the border operations (empty frames).
    virtual bool PassesMouseToHost() const { return false; }
};

// One entry of a frame's own history: the source, the nested set it held (nil for a viewer), the
// position and a sequence number that grows with every entry of every frame.
struct TFrameHistoryEntry {
    std::string Name;
    std::shared_ptr<TSubFrameSet> Set;
    int Pos = 0;
    int64_t Seq = 0;
};

class TfvFrame : public TFrameBase {
public:
    // From the FRAME attributes (nil: an empty frame); BaseFolder is the folder of the document.
    TfvFrame(TComponent* AOwner, TFrameSet* Master, TAttributeList* Attributes, const std::string& BaseFolder,
             TSubFrameSet* ParentSet);
    ~TfvFrame() override;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // The client area of a hidden frame settles only when it is shown: the content follows it then.
    void Resize() override;
    void Repaint();
    // Puts the viewer or the nested set inside the bevel.
    void PlaceContent();

    void UpdateFrameList() override;
    void BorderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
    void BorderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool CheckNoResize(bool& Lower, bool& Upper) override;
    void LoadContent(EventRec* Req) override;
    void ReloadContent(int APosition) override;
    void UnloadContent() override;
    void CalcSizes(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Detach() override;

    // Loads a new source (a link click, a refresh): Bump records history, Reload loads the same
    // source again.
    void LoadSource(const std::string& URL, const std::string& Dest, bool Bump, bool Reload);
    // The frame's history.
    void AddFrameHistory(const std::string& Name, int Pos);
    void PushFrameHistory(const std::string& Name, int NewPos, int OldPos);
    void ClearFrameHistory();
    // The refresh of its viewer's META (bound to the viewer's OnMetaRefresh).
    void ViewerMetaRefresh(TObject* Sender, int Delay, const std::string& URL);
    void RefreshTimerTick();

    THtmlView* Viewer() const noexcept { return FViewer; }
    TSubFrameSet* FrameSet() const noexcept { return FFrameSet.get(); }
    const std::string& Source() const noexcept { return FSource; }
    const std::string& OrigSource() const noexcept { return FOrigSource; }
    const std::string& Destination() const noexcept { return FDestination; }
    const std::string& WinName() const noexcept { return FWinName; }
    bool NoScroll() const noexcept { return FNoScroll; }
    bool NoReSize() const noexcept { return FNoReSize; }
    int FrameMarginWidth() const noexcept { return FMarginWidth; }
    int FrameMarginHeight() const noexcept { return FMarginHeight; }
    std::vector<TFrameHistoryEntry>& History() noexcept { return FHistory; }
    int HistoryIndex = 0;
    TFrameTimer* RefreshTimer() const noexcept { return FRefreshTimer.get(); }
    const std::string& RefreshURL() const noexcept { return FRefreshURL; }
    // Frames past the tree's cap or the nesting limit stay empty.
    bool Empty() const noexcept { return !FViewer && !FFrameSet; }
    // The number of frames the tree had when this one was made, itself included.
    int Ordinal = 0;

    // Set by the frame set that made it.
    void SetSourceAndDest(const std::string& Source, const std::string& Dest);
    // Makes the source a local file name against the document's Base or folder (no request events).
    void ResolveSource(const std::string& Base);

protected:
    bool PassesMouseToHost() const override { return Empty(); }

private:
    friend class TSubFrameSet;
    friend class TFrameSet;
    void MakeViewer();
    // Frees a viewer of this frame after taking it out of the master's lists.
    void DropViewer(THtmlView* Viewer);
    // Takes the nested set out of the frame (it stays alive while the history holds it).
    void DropFrameSet();
    // Loads the error page for Name into the viewer (made when missing).
    void ShowErrorPage(const std::string& Name);
    // Builds, parses and loads a nested set from the request (or the file Name).
    void BuildNestedSet(const std::string& Name, EventRec* Rec);
    void LoadIntoViewer(const std::string& Name, EventRec* Rec, bool Image, bool Text, const std::string& Dest);
    void TrimHistory();
    static int64_t NextSequence();
    // Loads a nested set for a new source; the old viewer's position goes into the history.
    void LoadNewFrameSet(const std::string& Name, EventRec* Rec, int OldPos);
    // The viewer's own handlers that point here and at the frame viewer are cut before it goes.
    static void DisconnectViewer(THtmlView* Viewer);

    THtmlView* FViewer = nullptr;
    std::string FBaseFolder;
    std::shared_ptr<TSubFrameSet> FFrameSet;
    std::string FSource, FOrigSource, FDestination, FWinName, FRefreshURL;
    bool FNoScroll = false, FNoReSize = false;
    int FMarginWidth = 10, FMarginHeight = 5;
    int FViewerPosition = 0; // saved while unloaded
    std::vector<TFrameHistoryEntry> FHistory;
    std::unique_ptr<TFrameTimer> FRefreshTimer;
};

class TSubFrameSet : public TFrameBase {
public:
    TSubFrameSet(TComponent* AOwner, TFrameSet* Master);
    ~TSubFrameSet() override;

    // ---- geometry (FrameBorders.cpp) ----
    int OuterBorder = 0;                              // 0 to 2: a lowered outer bevel of that width when positive
    int BorderSize = 2;                               // the bevel width of the frames; 0 no bevel
    bool Rows = false;                                // the entries divide the height (else the width)
    std::vector<int16_t> Dim;                         // the dimension entries (at most MaxFrameEntries)
    std::vector<int> Sizes;                           // the computed sizes, one per entry
    int TotalSizes = 0;                               // their sum
    std::vector<int> BorderPos{0};                    // BorderPos[0] is 0, BorderPos[k] the end of child k
    std::array<bool, MaxFrameEntries + 1> NoResize{}; // one per border
    int DragBorder = 0;                               // the border being dragged
    TRect DragLine{};                                 // where the drag line is shown
    TControl* DragLineControl = nullptr;              // the overlay that shows the drag line while a drag runs
    bool SizesFromDrag = false;                       // Sizes were left by a drag: resizing keeps their proportions

    void SetAttributes(TAttributeList& Attributes);
    void FitFrames();
    // The drag line at Pos along the dividing axis (border coordinates); hidden after the drag.
    void ShowDragLine(int Pos);
    void HideDragLine();
    void UpdateFrameList() override;
    void BorderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
    void BorderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void BorderDragLost() override;
    bool CheckNoResize(bool& Lower, bool& Upper) override;
    void CalcSizes(int ALeft, int ATop, int AWidth, int AHeight) override;
    void LoadContent(EventRec* Req) override;
    void ReloadContent(int APosition) override;
    void UnloadContent() override;
    void Detach() override;
    void Repaint();

    virtual void RefreshTimerTick();
    virtual void ClearFrameSet();
    virtual void EndFrameSet(const TFrameSetHead* Head);

    TfvFrame* AppendFrame(TAttributeList* Attributes, const std::string& FileName);
    // Clears the set and shows URL in one frame.
    void LoadSingleFrame(const std::string& URL, const std::string& Dest);
    // The parser's META callback of this set's document.
    void ProcessMeta(TObject* Sender, const std::string& HttpEq, const std::string& Name, const std::string& Content);
    void StartRefreshTimer();

    int ChildCount() const noexcept { return static_cast<int>(FChildren.size()); }
    TFrameBase* Child(int Index) const { return FChildren.at(static_cast<std::size_t>(Index)); }
    const std::string& FrameBase() const noexcept { return FBase; }
    const std::string& FrameBaseTarget() const noexcept { return FBaseTarget; }
    void SetBaseAndTarget(const std::string& Base, const std::string& Target);
    int RefreshDelay() const noexcept { return FRefreshDelay; }
    const std::string& RefreshURL() const noexcept { return FRefreshURL; }
    TFrameTimer* RefreshTimer() const noexcept { return FRefreshTimer.get(); }

    // TSubFrameSets alive in the process (tests count what the histories keep).
    static int InstanceCount() noexcept;

protected:
    friend class TfvFrame;
    friend class TFrameView;
    void Resize() override;
    // Appends a frame (child control and child list).
    void AddChild(TFrameBase* Child);
    // The frames and sets of this set's document get the base and base target.
    void ApplyHead(const TFrameSetHead& Head);
    // Parses a frame-set document into this set; the head items go to its sets.
    TFrameSetHead ParseInto(const TFrameSetSource& Source);
    // Loads every child, locks the borders beside no-resize frames and starts the refresh timer.
    void LoadChildren();
    // Takes the children out and frees them once the handler running now has returned.
    void ReleaseChildren();
    // The folder of this set's document (relative refresh names are taken from it).
    std::string DocumentFolder() const;

    std::vector<TFrameBase*> FChildren;
    std::string FBase, FBaseTarget;
    std::string FRefreshURLRaw, FRefreshURL;
    int FRefreshDelay = 0; // seconds; 0 none
    std::unique_ptr<TFrameTimer> FRefreshTimer;
};

class TFrameSet : public TSubFrameSet {
public:
    explicit TFrameSet(TFrameView* AOwner);
    ~TFrameSet() override;

    // ---- geometry (FrameBorders.cpp) ----
    TSubFrameSet* DraggedSet = nullptr; // the set whose border is being dragged (one in the tree)
    int OldWidth = 0, OldHeight = 0;    // the last inner size the sizes were computed for
    // The top set's resize handler: sizes and fitting, only when the inner size changed.
    void FrameSetResize(TObject* Sender);
    void BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;

    void UpdateFrameList() override;
    void RefreshTimerTick() override;
    void ClearFrameSet() override;
    void EndFrameSet(const TFrameSetHead* Head) override;
    void Repaint();

    // Loads a document into the top set.
    void LoadFromFile(const std::string& FileName, const std::string& Dest);
    // Drops the forward entries of every frame's history, freeing the sets no entry holds any more.
    void ClearForwards();
    // Whether any content-request event of the frame viewer is assigned.
    bool RequestEvent() const;
    // Asks the first assigned content-request event for SRC; true when it delivered.
    bool TriggerEvent(const std::string& SRC, EventRec& Rec);
    // The viewer that last received the focus (the only one when there is one; nil when none).
    THtmlView* GetActive() const;
    // Records the viewer that received the focus (bound to every viewer's OnEnter).
    void ViewerEnter(TObject* Sender);

    TFrameView& FrameView() const noexcept { return *FFrameView; }
    const std::string& Title() const noexcept { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    const std::string& CurrentFile() const noexcept { return FCurrentFile; }
    void SetCurrentFile(const std::string& Value) { FCurrentFile = Value; }
    // Upper-cased frame names → the frame; all viewers and all frames of the tree.
    std::multimap<std::string, TfvFrame*>& FrameNames() noexcept { return FFrameNames; }
    std::vector<THtmlView*>& Viewers() noexcept { return FViewers; }
    std::vector<TfvFrame*>& Frames() noexcept { return FFrames; }
    // The nesting depth of loads in progress.
    int NestLevel = 0;
    THtmlView* ActiveViewer = nullptr;

    // Bookkeeping of the tree's frames and viewers.
    void AddFrame(TfvFrame* Frame);
    void RemoveFrame(TfvFrame* Frame);
    void AddViewer(THtmlView* Viewer);
    void RemoveViewer(THtmlView* Viewer);
    void AddName(const std::string& Name, TfvFrame* Frame);
    void RemoveName(const std::string& Name, TfvFrame* Frame);
    // The frame registered under Name (any case), or nil.
    TfvFrame* FindFrame(const std::string& Name) const;
    // The tree holds MaxFramesPerTree frames: frames past that are not made, and no more sets nest.
    bool TreeFull() const;

private:
    TFrameView* FFrameView;
    std::string FTitle, FCurrentFile;
    std::multimap<std::string, TfvFrame*> FFrameNames;
    std::vector<THtmlView*> FViewers;
    std::vector<TfvFrame*> FFrames;
};
