// Frames and frame sets: building the tree, loading contents, frame histories, META refresh.
#include "html/gui/Frames.h"

#include <algorithm>
#include <atomic>

#include "html/HtmlParse.h"
#include "html/HtmlSupport.h"
#include "html/UrlRoutines.h"
#include "html/ViewerRules.h"
#include "html/gui/FrameView.h"
#include "html/gui/HtmlView.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/gui/Timer.h"

namespace {

// Runs Load; false when the document could not be had: not found, unreadable, refused by the frame rules or
// not a picture of its kind. A frame shows the error page then; any other error passes on to the user's
// error message.
template <class Load>
bool ContentLoaded(Load&& load)
{
    // Each of the four caught exception types makes this return false. Any other exception passes
    // out of ContentLoaded to the caller unchanged.
    try {
        load();
        return true;
    } catch (const EInOutError&) {
    } catch (const EStreamError&) {
    } catch (const EfvLoadError&) {
    } catch (const EInvalidGraphic&) {}
    return false;
}

// Counts the live TSubFrameSet objects, TFrameSet included since it derives from it. The
// constructor raises it and the destructor lowers it; InstanceCount reads it.
std::atomic<int> LiveSubFrameSets{0};
// One counter shared by every frame. Each new history entry takes the next number, so entries made
// in different frames can be ordered by when they were made.
int64_t FrameHistorySequence = 0;

// The refresh timer on the event loop: a timer that stops itself when it fires.
class TEventLoopFrameTimer : public TFrameTimer {
public:
    TEventLoopFrameTimer()
    {
        // The timer starts disabled, so it cannot fire before Start is called.
        FTimer.SetEnabled(false);
        // One-shot behaviour: the timer is disabled before OnTimer runs. A handler that calls
        // Start again therefore re-arms it, and it is not left running.
        FTimer.OnTimer = [this](TObject*) {
            FTimer.SetEnabled(false);
            if (OnTimer)
                OnTimer();
        };
    }
    // Disabling before setting the interval makes a restart count the full delay from now. It does
    // not continue a pending countdown.
    void Start(uint32_t Milliseconds) override
    {
        FTimer.SetEnabled(false);
        // A requested delay of 0 ms becomes 1 ms.
        FTimer.SetInterval(std::max<uint32_t>(Milliseconds, 1));
        FTimer.SetEnabled(true);
    }
    void Stop() override { FTimer.SetEnabled(false); }
    bool Running() const override { return FTimer.Enabled(); }

private:
    TTimer FTimer;
};

// Returns the lowercased extension with its dot, at most five characters. A dot that comes before
// the last slash or backslash does not count. Examples: "a/b.JPEG" gives ".jpeg"; "a.xhtml" gives
// ".xhtm"; "dir.x/file" gives ""; "file." gives ".".
std::string ExtensionOf(const std::string& Name)
{
    const std::size_t dot = Name.rfind('.');
    const std::size_t slash = Name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return LowerCase(Name.substr(dot, 5));
}

// The source of a read for a content request's answer, or the file Name without one.
TFrameSetSource SourceOf(const std::string& Name, const EventRec* Rec)
{
    // A null answer, or an answer of kind 0, is read as a file. With a kind-0 answer, its NewName
    // replaces Name.
    TFrameSetSource s;
    if (!Rec || Rec->Kind == 0) {
        s.Kind = TInputKind::File;
        s.FileName = Rec ? Rec->NewName : Name;
        return s;
    }
    switch (Rec->Kind) {
    case 1:
        s.Kind = TInputKind::Buffer;
        s.Buffer = Rec->Buffer;
        // A negative buffer size from the handler is clamped to 0.
        s.BuffSize = static_cast<std::size_t>(std::max(Rec->BuffSize, 0));
        break;
    case 2:
        s.Kind = TInputKind::StringList;
        s.Strings = Rec->Strings;
        break;
    default:
        s.Kind = TInputKind::Stream;
        s.Stream = Rec->Stream;
        // The stream is rewound because the same answer is read twice. IsFrameSetSource reads it
        // first, then ParseInto or LoadIntoViewer reads it again from the start.
        if (s.Stream)
            s.Stream->SetPosition(0);
        break;
    }
    // For buffer, string-list and stream sources, FileName keeps the requested name rather than a
    // file path.
    s.FileName = Name;
    return s;
}

bool IsFrameSetSource(const std::string& Name, const EventRec* Rec, TFrameView& View)
{
    // The frame-set test reads the same source that ParseInto would later read for this name and
    // answer.
    return IsFrameSetDocument(SourceOf(Name, Rec), View);
}

} // namespace

std::unique_ptr<TFrameTimer> MakeEventLoopTimer() { return std::make_unique<TEventLoopFrameTimer>(); }

// Seconds below 1 become 1. Values above MaxTimerMs/1000 return MaxTimerMs, so the multiply by
// 1000 cannot overflow uint32_t. Examples: 0 gives 1000; 5 gives 5000.
uint32_t RefreshDelayMs(int64_t Seconds) noexcept
{
    if (Seconds < 1)
        Seconds = 1;
    if (Seconds > static_cast<int64_t>(MaxTimerMs / 1000))
        return MaxTimerMs;
    return static_cast<uint32_t>(Seconds * 1000);
}

// Builds a one-paragraph HTML error page. The name is HTML-escaped character by character and
// appended to a fixed prefix.
std::string FrameErrorPage(const std::string& Name)
{
    std::string page = "<p><img src=\"qw%&.bmp\" alt=\"Error\"> Can't load ";
    for (char c : Name) {
        std::string piece;
        switch (c) {
        case '&': piece = "&amp;"; break;
        case '<': piece = "&lt;"; break;
        case '>': piece = "&gt;"; break;
        case '"': piece = "&quot;"; break;
        default: piece.assign(1, c); break;
        }
        // Each escaped piece is added whole or not at all. An entity such as "&amp;" is never cut
        // in half, and the page stops at MaxFrameErrorPage characters.
        if (page.size() + piece.size() > MaxFrameErrorPage)
            break;
        page += piece;
    }
    return page;
}

// Case-insensitive, since ExtensionOf lowercases. "photo.JPG" counts as an image.
bool IsImageFile(const std::string& Name)
{
    const std::string e = ExtensionOf(Name);
    return e == ".gif" || e == ".jpg" || e == ".jpeg" || e == ".bmp" || e == ".png";
}

bool IsTextFile(const std::string& Name) { return ExtensionOf(Name) == ".txt"; }

// A null set is ignored. Detach runs first, so the set and its children leave the master's name,
// frame and viewer lists before the control is released.
void ReleaseFrameSet(TSubFrameSet* Set)
{
    if (!Set)
        return;
    Set->Detach();
    ReleaseControl(Set);
}

// ---------------------------------------------------------------------------------------------
// TFrameBase

TFrameBase::TFrameBase(TComponent* AOwner, TFrameSet* Master) : TCustomPanel(AOwner), MasterSet(Master)
{
    // No outer bevel to start with. SetLoweredBevel adds one later for frames whose parent set has
    // a border.
    SetBevelOuter(bvNone);
    SetCaption("");
    // A panel whose set has left the view (its page was followed away from while the button was
    // down) takes no more of the mouse.
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (!MasterSet)
            return;
        // Outside the host area the panel handles the press as a border drag. Inside it, the press
        // goes to the frame viewer's own OnMouseDown handler, if one is set.
        if (!PassesMouseToHost())
            BorderMouseDown(Sender, Button, Shift, X, Y);
        else if (MasterSet && FrameViewer().OnMouseDown)
            FrameViewer().OnMouseDown(Sender, Button, Shift, X, Y);
    };
    OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        if (!MasterSet)
            return;
        if (!PassesMouseToHost())
            BorderMouseMove(Sender, Shift, X, Y);
        else if (MasterSet && FrameViewer().OnMouseMove)
            FrameViewer().OnMouseMove(Sender, Shift, X, Y);
    };
    OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (!MasterSet)
            return;
        if (!PassesMouseToHost())
            BorderMouseUp(Sender, Button, Shift, X, Y);
        else if (MasterSet && FrameViewer().OnMouseUp)
            FrameViewer().OnMouseUp(Sender, Button, Shift, X, Y);
    };
}

TFrameBase::~TFrameBase() = default;

// Needs a non-null MasterSet. The callers in this file check MasterSet before calling it.
TFrameView& TFrameBase::FrameViewer() const { return MasterSet->FrameView(); }

// After this, the mouse handlers and WndProc ignore border events for this panel.
void TFrameBase::Detach() { MasterSet = nullptr; }

void TFrameBase::WndProc(TMessage& Message)
{
    // Losing mouse capture or focus ends any border drag in progress. This happens only while the
    // panel is still attached to a set.
    if (Message.Msg == WM_CAPTURECHANGED || Message.Msg == WM_KILLFOCUS)
        if (MasterSet)
            BorderDragLost();
    TCustomPanel::WndProc(Message);
}

// Returns the client rectangle shrunk by the bevel width on each side. Right and Bottom are never
// allowed to pass Left and Top. Example: a 100x50 client with bevel 2 gives (2,2)-(98,48). A
// client 3 wide with bevel 2 gives Left 2, Right max(2,1)=2, so zero width.
TRect TFrameBase::InnerRect() const
{
    TRect r = ClientRect();
    if (BevelOuter() == bvNone)
        return r;
    const int w = BevelWidth();
    r.Left += w;
    r.Top += w;
    r.Right = std::max(r.Left, r.Right - w);
    r.Bottom = std::max(r.Top, r.Bottom - w);
    return r;
}

// A width of zero or less removes the bevel. For a frame, its viewer or nested set is then placed
// again inside the new inner rectangle.
void TFrameBase::SetLoweredBevel(int Width)
{
    if (Width > 0) {
        SetBevelWidth(Width);
        SetBevelOuter(bvLowered);
    } else {
        SetBevelOuter(bvNone);
    }
    // Only a TfvFrame has content to place; for a set nothing more happens here.
    if (auto* f = dynamic_cast<TfvFrame*>(this))
        f->PlaceContent();
}

// ---------------------------------------------------------------------------------------------
// TfvFrame

TfvFrame::TfvFrame(TComponent* AOwner, TFrameSet* Master, TAttributeList* Attributes, const std::string& BaseFolder,
                   TSubFrameSet* ParentSet)
    : TFrameBase(AOwner, Master), FBaseFolder(BaseFolder)
{
    // The frame takes its character set and bevel width from its parent set. A frame with no
    // parent set gets no bevel.
    LocalParent = ParentSet;
    if (ParentSet)
        CharSet = ParentSet->CharSet;
    SetLoweredBevel(ParentSet ? ParentSet->BorderSize : 0);
    // Margins default to the frame viewer's margins. MARGINWIDTH and MARGINHEIGHT attributes
    // override them, clamped to 0..MaxFramePixels.
    FMarginWidth = Master->FrameView().MarginWidth();
    FMarginHeight = Master->FrameView().MarginHeight();
    if (!Attributes)
        return;
    for (int i = 0; i < Attributes->Count(); ++i) {
        const TAttribute& a = *Attributes->Items(i);
        switch (a.Which) {
        case Symb::MarginWidthAttr: FMarginWidth = std::clamp(a.Value, 0, MaxFramePixels); break;
        case Symb::MarginHeightAttr: FMarginHeight = std::clamp(a.Value, 0, MaxFramePixels); break;
        // scrolling="no", in any case, turns scroll bars off in MakeViewer. Any other value leaves
        // them on.
        case Symb::ScrollingAttr: FNoScroll = SameText(a.Text, "NO"); break;
        case Symb::NoResizeAttr: FNoReSize = true; break;
        case Symb::NameAttr: FWinName = a.Text; break;
        // SRC is split at '#' into source and destination by SetSourceAndDest.
        case Symb::SrcAttr: SetSourceAndDest(a.Text, ""); break;
        default: break;
        }
    }
    // The name is registered once, after every attribute is read. If NAME appears twice, the last
    // value is the one registered.
    if (!FWinName.empty())
        Master->AddName(FWinName, this);
}

TfvFrame::~TfvFrame()
{
    // Detach runs before the viewer is deleted. The master's lists and the frame view therefore
    // drop the viewer pointer first.
    if (MasterSet)
        Detach();
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    delete FViewer;
    FViewer = nullptr;
    // The nested set is unparented, and this frame's reference to it is released. History entries
    // that share it can keep it alive until the history is cleared.
    if (FFrameSet)
        FFrameSet->SetParent(nullptr);
    FFrameSet.reset();
    FHistory.clear();
}

// Clears every handler that MakeViewer or the loaders set. Their lambdas capture this frame or the
// frame view, so a disconnected viewer makes no more calls into them.
void TfvFrame::DisconnectViewer(THtmlView* Viewer)
{
    Viewer->OnHotSpotClick = nullptr;
    Viewer->OnHotSpotCovered = nullptr;
    Viewer->OnProcessing = nullptr;
    Viewer->OnMetaRefresh = nullptr;
    Viewer->OnEnter = nullptr;
    Viewer->OnhtStreamRequest = nullptr;
    Viewer->OnSoundRequest = nullptr;
}

// Order: stop the refresh timer; leave the master's name, frame and viewer lists; tell the frame
// view the viewer is gone; disconnect handlers. Then detach the nested set and every set held only
// by history entries, and finally clear MasterSet.
void TfvFrame::Detach()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    if (MasterSet) {
        if (!FWinName.empty())
            MasterSet->RemoveName(FWinName, this);
        MasterSet->RemoveFrame(this);
        if (FViewer) {
            MasterSet->RemoveViewer(FViewer);
            MasterSet->FrameView().ViewerGone(FViewer);
        }
    }
    if (FViewer)
        DisconnectViewer(FViewer);
    if (FFrameSet)
        FFrameSet->Detach();
    for (TFrameHistoryEntry& e : FHistory)
        if (e.Set)
            e.Set->Detach();
    TFrameBase::Detach();
}

// Example: " page.htm#top " gives FSource "page.htm" and FDestination "#top". Without '#', Dest
// becomes the destination. FOrigSource keeps the source so LoadSource can later bring a changed
// child back to it.
void TfvFrame::SetSourceAndDest(const std::string& Source, const std::string& Dest)
{
    std::string s = Trim(Source);
    const std::size_t h = s.find('#');
    if (h != std::string::npos) {
        FDestination = s.substr(h);
        s.resize(h);
    } else {
        FDestination = Dest;
    }
    FSource = s;
    FOrigSource = s;
}

// Does nothing when request handlers are set; such sources go to the handler as written. Paths
// holding ':' or already complete stay as they are. A relative path is expanded against
// FBaseFolder when Base is empty, against the current directory when Base is "DosPath", and
// otherwise against Base's folder.
void TfvFrame::ResolveSource(const std::string& Base)
{
    if (FSource.empty() || !MasterSet || MasterSet->RequestEvent())
        return;
    std::string s = HTMLPathToLocalWithRoot(FSource, FrameViewer().ServerRoot());
    if (s.find(':') == std::string::npos && !IsCompleteLocalPath(s)) {
        if (Base.empty())
            s = ::ExpandFileName(IncludeTrailingPathDelimiter(FBaseFolder) + s);
        else if (!SameText(Base, "DosPath"))
            s = ::ExpandFileName(IncludeTrailingPathDelimiter(ExtractFilePath(HTMLPathToLocal(Base))) + s);
        else
            s = ::ExpandFileName(s);
    }
    FSource = s;
    FOrigSource = s;
}

void TfvFrame::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The panel is moved first, so PlaceContent reads the new inner rectangle.
    TFrameBase::SetBounds(ALeft, ATop, AWidth, AHeight);
    PlaceContent();
}

void TfvFrame::PlaceContent()
{
    // The viewer and the nested set both fill the inner rectangle. The set then lays out its own
    // frames again.
    const TRect r = InnerRect();
    if (FViewer)
        FViewer->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (FFrameSet) {
        FFrameSet->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        FFrameSet->FitFrames();
    }
}

void TfvFrame::Resize()
{
    PlaceContent();
    TFrameBase::Resize();
}

// Repaints the viewer if there is one. The nested set is repainted only when the frame has no
// viewer.
void TfvFrame::Repaint()
{
    if (FViewer)
        FViewer->Repaint();
    else if (FFrameSet)
        FFrameSet->Repaint();
    TControl::Repaint();
}

// Adds this frame, its viewer and, recursively, the nested set's frames to the master's flat
// lists. TFrameSet::UpdateFrameList empties those lists before the walk.
void TfvFrame::UpdateFrameList()
{
    MasterSet->Frames().push_back(this);
    if (FViewer)
        MasterSet->Viewers().push_back(FViewer);
    if (FFrameSet)
        FFrameSet->UpdateFrameList();
}

// The viewer is created hidden, parented and placed. It gets its handlers and settings, is sent
// behind the frame's other children, and is only then made visible.
void TfvFrame::MakeViewer()
{
    TFrameView& fv = FrameViewer();
    auto* v = new THtmlView(nullptr);
    FViewer = v;
    v->FrameOwner = this;
    v->SetVisible(false);
    v->SetParent(this);
    PlaceContent();
    if (MasterSet->BorderSize == 0)
        v->SetBorderStyle(htNone);
    // These handlers hold a reference to the frame view. DisconnectViewer clears them before the
    // viewer is released.
    v->OnHotSpotClick = [&fv](TObject* S, const std::string& U, bool& H) { fv.FrameLinkClick(S, U, H); };
    v->OnHotSpotCovered = [&fv](TObject* S, const std::string& U) { fv.FrameHotSpotCovered(S, U); };
    if (FNoScroll)
        v->SetScrollBars(ssNone);
    v->SetDefBackground(fv.DefBackground());
    v->SendToBack();
    v->SetVisible(true);
    v->SetTabStop(true);
    v->SetCharSet(CharSet);
    MasterSet->AddViewer(v);
    fv.CopySettings(*v);
    v->OnMetaRefresh = [this](TObject* S, int D, const std::string& U) { ViewerMetaRefresh(S, D, U); };
    v->OnProcessing = [&fv](TObject* S, bool On) { fv.ViewerProcessing(S, On); };
    // A stream request handler is attached only when request events are in use.
    if (MasterSet->RequestEvent())
        v->OnhtStreamRequest = [&fv](TObject* S, const std::string& U, TMemoryStream*& St) {
            fv.HtStreamRequest(S, U, St);
        };
    v->SetMarginWidth(FMarginWidth);
    v->SetMarginHeight(FMarginHeight);
    // OnEnter captures the master set, not this frame. ViewerEnter then records the entering
    // viewer as active.
    TFrameSet* master = MasterSet;
    v->OnEnter = [master](TObject* S) { master->ViewerEnter(S); };
}

// The viewer leaves the master's list and the frame view first, then its handlers are cleared, and
// only then is it released.
void TfvFrame::DropViewer(THtmlView* v)
{
    MasterSet->RemoveViewer(v);
    FrameViewer().ViewerGone(v);
    DisconnectViewer(v);
    ReleaseControl(v);
}

void TfvFrame::DropFrameSet()
{
    if (!FFrameSet)
        return;
    // The set is moved into a local shared pointer, which keeps it alive through the loop below.
    // If no history entry shares it, it is destroyed when that pointer goes out of scope.
    std::shared_ptr<TSubFrameSet> set = std::move(FFrameSet);
    FFrameSet.reset();
    // Its frames leave the name list; the set itself stays while a history entry holds it.
    for (TfvFrame* f : std::vector<TfvFrame*>(MasterSet->Frames()))
        for (TWinControl* p = f->Parent(); p; p = p->Parent())
            if (p == set.get()) {
                // Only names are removed here. The flat frame list is rebuilt later by
                // UpdateFrameList. The loop walks a copy of that list.
                if (!f->FWinName.empty())
                    MasterSet->RemoveName(f->FWinName, f);
                break;
            }
    // Unloading stops the set's refresh timers and clears its viewers. The set is then hidden and
    // taken off this frame.
    set->UnloadContent();
    set->Hide();
    set->SetParent(nullptr);
}

void TfvFrame::ShowErrorPage(const std::string& Name)
{
    // A frame that was meant to hold a nested set has no viewer yet, so one is made for the error
    // page.
    if (!FViewer)
        MakeViewer();
    const std::string page = FrameErrorPage(Name);
    FViewer->LoadFromBuffer(page.data(), static_cast<int>(page.size()));
}

// Images and .txt files load straight from Name and ignore any request answer; for text, Dest is
// added to the file name. Other documents get the parent set's base. A kind-0 or missing answer
// loads the file with Dest appended. Other answer kinds load the data first, then scroll to Dest.
void TfvFrame::LoadIntoViewer(const std::string& Name, EventRec* Rec, bool Image, bool Text, const std::string& Dest)
{
    if (Image) {
        FViewer->LoadImageFromFile(Name);
        return;
    }
    if (Text) {
        FViewer->LoadTextFromFile(Name + Dest);
        return;
    }
    FViewer->SetBase(LocalParent ? LocalParent->FrameBase() : std::string());
    if (!Rec || Rec->Kind == 0) {
        FViewer->LoadFromFile((Rec ? Rec->NewName : Name) + Dest);
        return;
    }
    switch (Rec->Kind) {
    case 1: FViewer->LoadFromBuffer(Rec->Buffer, Rec->BuffSize); break;
    case 2:
        if (Rec->Strings)
            FViewer->LoadFromStrings(*Rec->Strings);
        break;
    default:
        if (Rec->Stream) {
            Rec->Stream->SetPosition(0);
            FViewer->LoadFromStream(*Rec->Stream);
        }
        break;
    }
    // Reached only for buffer, string-list and stream answers. The file path returns earlier with
    // Dest already in the name.
    if (!Dest.empty())
        FViewer->ScrollToAnchor(Dest);
}

void TfvFrame::BuildNestedSet(const std::string& Name, EventRec* Rec)
{
    // The set is held through a shared pointer so that history entries can share it. It is built
    // hidden, parented, sent back and then shown.
    FFrameSet = ShareFrameSet(new TSubFrameSet(nullptr, MasterSet));
    FFrameSet->LocalParent = LocalParent;
    FFrameSet->SetVisible(false);
    FFrameSet->SetParent(this);
    FFrameSet->SendToBack();
    FFrameSet->SetVisible(true);
    // The frame's bevel is removed, so the nested set fills the whole client area.
    SetLoweredBevel(0);
    FFrameSet->ParseInto(SourceOf(Name, Rec));
}

void TfvFrame::LoadContent(EventRec* Req)
{
    // Nothing loads without a source or a master set. Nothing loads at MaxFrameNesting nested
    // levels, or for a frame whose ordinal is past MaxFramesPerTree.
    if (FSource.empty() || !MasterSet || MasterSet->NestLevel >= MaxFrameNesting || Ordinal > MaxFramesPerTree)
        return;
    TFrameView& fv = FrameViewer();
    const bool request = MasterSet->RequestEvent();
    // When request handlers are set, image and text detection by extension is off. Every source
    // then goes through the handler.
    const bool image = !request && IsImageFile(FSource);
    const bool text = !request && IsTextFile(FSource);
    EventRec rec;
    EventRec* r = nullptr;
    std::string name;
    if (image || text) {
        name = fv.ExpandFileName(FSource);
    } else {
        // A caller's answer is used as it is. Otherwise the master's handlers are asked once here.
        if (Req)
            r = Req;
        else if (MasterSet->TriggerEvent(FSource, rec))
            r = &rec;
        // A kind-0 answer supplies the name. Other answer kinds keep FSource. With no answer, the
        // source is expanded to a full path by the frame view.
        name = r ? (r->Kind == 0 ? r->NewName : FSource) : fv.ExpandFileName(FSource);
    }
    // NestLevel counts the frame loads in progress on the call stack. The guard lowers it on every
    // exit, exceptions included, which bounds recursion through nested sets.
    ++MasterSet->NestLevel;
    TFrameSet* master = MasterSet;
    auto level = OnScopeExit([master] { --master->NestLevel; });
    const bool loaded = ContentLoaded([&] {
        if (!image && !text && IsFrameSetSource(name, r, fv)) {
            if (MasterSet->TreeFull())
                return; // a full tree takes no more frames
            BuildNestedSet(name, r);
            // A set's history entry records position 0.
            AddFrameHistory(FSource, 0);
            FFrameSet->LoadChildren();
        } else {
            MakeViewer();
            LoadIntoViewer(name, r, image, text, FDestination);
            AddFrameHistory(FSource, FViewer->Position());
        }
    });
    // On failure, any partly built nested set is detached, unparented and dropped along with the
    // frame's history. The error page is then shown in a viewer.
    if (!loaded) {
        if (FFrameSet) {
            FFrameSet->Detach();
            FFrameSet->SetParent(nullptr);
            FFrameSet.reset();
            FHistory.clear();
        }
        ShowErrorPage(name);
    }
}

// The history push comes last, after the children have loaded. OldPos is stored on the entry being
// left.
void TfvFrame::LoadNewFrameSet(const std::string& Name, EventRec* Rec, int OldPos)
{
    BuildNestedSet(Name, Rec);
    FrameViewer().AddVisited(Name);
    FFrameSet->LoadChildren();
    PushFrameHistory(FSource, 0, OldPos);
}

// Empty URL means the current source. Names are compared case-insensitively to decide whether the
// document is the same one.
void TfvFrame::LoadSource(const std::string& URL, const std::string& Dest, bool Bump, bool Reload)
{
    if (!MasterSet)
        return;
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    TFrameView& fv = FrameViewer();
    const std::string oldSource = FSource;
    const std::string newName = URL.empty() ? oldSource : URL;
    FSource = newName;
    const bool same = SameText(newName, oldSource);
    const bool request = MasterSet->RequestEvent();
    const bool image = !request && IsImageFile(newName);
    const bool text = !request && IsTextFile(newName);
    EventRec rec;
    bool delivered = false;
    // The handlers are asked only for a different document, or for a reload while request handlers
    // are set. They are never asked for image or text files.
    if (!image && !text && (!same || (Reload && request)))
        delivered = MasterSet->TriggerEvent(newName, rec);
    EventRec* r = delivered ? &rec : nullptr;
    const std::string name = r && r->Kind == 0 ? r->NewName : newName;
    // If anything below throws, FSource goes back to its old value.
    const auto keepSource = OnScopeFailure([&] { FSource = oldSource; });
    bool isSet = false;
    if (!same) {
        if (!image && !text) {
            // A failed frame-set probe becomes an EfvLoadError carrying the display name.
            if (!ContentLoaded([&] { isSet = IsFrameSetSource(name, r, fv); }))
                throw EfvLoadError("Can't load: " + DisplayName(name));
        }
    } else {
        // Same document and no viewer means this frame holds a nested set.
        isSet = !FViewer;
    }
    // Same document in a viewer. A reload loads it again and restores the scroll position.
    // Otherwise it only scrolls to Dest, and records a history entry when Bump is set and the
    // position actually moved.
    if (same && FViewer) {
        const int p = FViewer->Position();
        if (Reload) {
            LoadIntoViewer(name, r, image, text, Dest);
            FViewer->SetPosition(p);
        } else {
            FViewer->ScrollToAnchor(Dest);
            if (Bump && FViewer->Position() != p)
                PushFrameHistory(newName, FViewer->Position(), p);
        }
        fv.AddVisited(name + Dest);
    } else if (same) {
        if (FFrameSet)
            for (int i = 0; i < FFrameSet->ChildCount(); ++i)
                if (auto* f = dynamic_cast<TfvFrame*>(FFrameSet->Child(i)))
                    if (f->FSource != f->FOrigSource)
                        f->LoadSource(f->FOrigSource, "", Bump, false);
    } else if (!FViewer || isSet) {
        // A different document, with either no viewer yet or a new frame set. The old viewer stays
        // until the new content is in place, and is dropped only after that.
        THtmlView* oldViewer = FViewer;
        const int oldPos = oldViewer ? oldViewer->Position() : 0;
        FViewer = nullptr;
        DropFrameSet();
        if (!isSet) {
            MakeViewer();
            LoadIntoViewer(name, r, image, text, Dest);
            fv.AddVisited(name + Dest);
            PushFrameHistory(newName, FViewer->Position(), 0);
        } else {
            LoadNewFrameSet(name, r, oldPos);
        }
        if (FFrameSet) {
            const TRect in = FFrameSet->ClientRect();
            FFrameSet->CalcSizes(0, 0, in.Width(), in.Height());
            FFrameSet->FitFrames();
        }
        if (FViewer) {
            SetLoweredBevel(MasterSet->BorderSize);
            if (!Dest.empty())
                FViewer->ScrollToAnchor(Dest);
        }
        if (oldViewer)
            DropViewer(oldViewer);
        MasterSet->UpdateFrameList();
        Repaint();
    } else {
        // A different ordinary document goes into the existing viewer. With two or more viewers,
        // the frame's history records the move. With exactly one viewer, the master takes the
        // viewer's file, title and base, and the frame view's own history records the old file.
        const int p = FViewer->Position();
        const std::string t = FViewer->Title();
        LoadIntoViewer(name, r, image, text, Dest);
        fv.AddVisited(name + Dest);
        if (Bump) {
            if (MasterSet->Viewers().size() >= 2) {
                PushFrameHistory(newName, FViewer->Position(), p);
            } else if (MasterSet->Viewers().size() == 1) {
                MasterSet->SetCurrentFile(FViewer->CurrentFile());
                MasterSet->SetTitle(FViewer->Title());
                MasterSet->SetBaseAndTarget(FViewer->Base(), FViewer->BaseTarget());
                fv.HistoryPushFile(oldSource, t, p);
            }
        }
    }
}

void TfvFrame::ReloadContent(int APosition)
{
    // APosition below zero means "restore FViewerPosition", the scroll position saved by
    // UnloadContent.
    if (FSource.empty() || !MasterSet)
        return;
    if (FFrameSet) {
        FFrameSet->ReloadContent(APosition);
        bool l = false, u = false;
        // Only the side effects of CheckNoResize are needed here; the returned flags are not used.
        FFrameSet->CheckNoResize(l, u);
    } else if (FViewer) {
        FViewer->SetBase(LocalParent ? LocalParent->FrameBase() : std::string());
        const bool request = MasterSet->RequestEvent();
        // Pictures and text files load again from their path. A failure leaves the frame as it
        // was.
        if (!request && (IsImageFile(FSource) || IsTextFile(FSource))) {
            // A picture or text file that can no longer be read leaves the frame as it was.
            ContentLoaded([&] {
                if (IsImageFile(FSource))
                    FViewer->LoadImageFromFile(FSource);
                else
                    FViewer->LoadTextFromFile(FSource);
            });
        } else {
            const bool loaded = ContentLoaded([&] {
                EventRec rec;
                if (MasterSet->TriggerEvent(FSource, rec))
                    LoadIntoViewer(FSource, &rec, false, false, "");
                else
                    FViewer->LoadFromFile(FSource);
                FViewer->SetPosition(APosition < 0 ? FViewerPosition : APosition);
            });
            // An HTML document that fails to load again is replaced by the error page.
            if (!loaded)
                ShowErrorPage(FSource);
        }
    }
    Unloaded = false;
}

void TfvFrame::UnloadContent()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    if (FFrameSet) {
        FFrameSet->UnloadContent();
    } else if (FViewer) {
        // The scroll position is saved so that ReloadContent(-1) can restore it. The sound handler
        // is then cleared and the viewer emptied.
        FViewerPosition = FViewer->Position();
        FViewer->OnSoundRequest = nullptr;
        FViewer->Clear();
    }
    Unloaded = true;
}

int64_t TfvFrame::NextSequence() { return ++FrameHistorySequence; }

// The newest entries sit at the front. Entries are dropped from the back until the history fits
// the frame viewer's maximum; a detached frame gets a maximum of 0 and an empty history.
// HistoryIndex is then kept in range, or set to 0 when empty. Example: maximum 3, five entries,
// index 4 gives three entries and index 2.
void TfvFrame::TrimHistory()
{
    const std::size_t max = static_cast<std::size_t>(std::max(MasterSet ? FrameViewer().HistoryMaxCount() : 0, 0));
    while (FHistory.size() > max)
        FHistory.pop_back();
    HistoryIndex = std::min(HistoryIndex, std::max(static_cast<int>(FHistory.size()) - 1, 0));
}

void TfvFrame::AddFrameHistory(const std::string& Name, int Pos)
{
    HistoryIndex = 0;
    // The new entry goes to the front as the current one. It carries the current nested set, or
    // null for a viewer, and the next global sequence number.
    FHistory.insert(FHistory.begin(), TFrameHistoryEntry{Name, FFrameSet, Pos, NextSequence()});
    TrimHistory();
    if (!MasterSet)
        return;
    MasterSet->UpdateFrameList();
    if (FrameViewer().OnHistoryChange)
        FrameViewer().OnHistoryChange(&FrameViewer());
}

// OldPos is stored on the entry being left before forward entries are cleared and the new entry is
// added. Going back then returns to where the user was.
void TfvFrame::PushFrameHistory(const std::string& Name, int NewPos, int OldPos)
{
    if (!FHistory.empty() && HistoryIndex < static_cast<int>(FHistory.size()))
        FHistory[static_cast<std::size_t>(HistoryIndex)].Pos = OldPos;
    // ClearForwards removes, in every frame, the entries in front of its HistoryIndex.
    if (MasterSet)
        MasterSet->ClearForwards();
    AddFrameHistory(Name, NewPos);
}

void TfvFrame::ClearFrameHistory()
{
    FHistory.clear();
    HistoryIndex = 0;
}

// Acts only with the fvMetaRefresh option set. An empty URL refreshes the current source, and only
// an existing file is scheduled. The timer is made once and reused; a new refresh restarts its
// countdown.
void TfvFrame::ViewerMetaRefresh(TObject*, int Delay, const std::string& URL)
{
    if (!MasterSet || !(FrameViewer().fvOptions() & fvMetaRefresh))
        return;
    FRefreshURL = URL.empty() ? FSource : FrameViewer().ExpandFileName(URL);
    if (!FileExists(FRefreshURL))
        return;
    if (!FRefreshTimer) {
        FRefreshTimer = FrameViewer().MakeTimer();
        FRefreshTimer->OnTimer = [this] { RefreshTimerTick(); };
    }
    // The delay passes through RefreshDelayMs, so a delay of 0 fires after 1000 ms.
    FRefreshTimer->Start(RefreshDelayMs(Delay));
}

void TfvFrame::RefreshTimerTick()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    // An unloaded or detached frame ignores the tick.
    if (Unloaded || !MasterSet)
        return;
    TFrameView& fv = FrameViewer();
    // With other than exactly one viewer, the URL reloads into this frame with history. With a
    // single viewer, the frame view loads the URL, or reloads when it is already the current file.
    if (MasterSet->Viewers().size() != 1)
        LoadSource(FRefreshURL, "", true, true);
    else if (!SameText(FRefreshURL, MasterSet->CurrentFile()))
        fv.LoadFile(FRefreshURL);
    else
        fv.Reload();
}

// ---------------------------------------------------------------------------------------------
// TSubFrameSet

TSubFrameSet::TSubFrameSet(TComponent* AOwner, TFrameSet* Master) : TFrameBase(AOwner, Master)
{
    ++LiveSubFrameSets;
    SetParentColor(true);
    if (Master) {
        // Nested sets copy the master's border width and character set. The top set has no master
        // at this point.
        BorderSize = Master->BorderSize;
        CharSet = Master->CharSet;
    }
    // Resizing lays out the frames again. TFrameSet replaces this handler with FrameSetResize.
    OnResize = [this](TObject*) { FitFrames(); };
}

TSubFrameSet::~TSubFrameSet()
{
    // The master's DraggedSet is cleared if it points at this set. The check is skipped when the
    // set is its own master.
    if (MasterSet && MasterSet != this && MasterSet->DraggedSet == this)
        MasterSet->DraggedSet = nullptr;
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    // Children are deleted from back to front, each removed from the list before it is deleted.
    while (!FChildren.empty()) {
        TFrameBase* c = FChildren.back();
        FChildren.pop_back();
        delete c;
    }
    --LiveSubFrameSets;
}

int TSubFrameSet::InstanceCount() noexcept { return LiveSubFrameSets; }

void TSubFrameSet::Resize() { TFrameBase::Resize(); }

// Children are detached before the set clears its own MasterSet. They still need the master to
// leave its lists.
void TSubFrameSet::Detach()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    for (TFrameBase* c : FChildren)
        c->Detach();
    TFrameBase::Detach();
}

// The child is sized to the set minus OuterBorder on every side, never below zero, before it is
// parented. Example: width 100 with OuterBorder 2 gives left 2 and width 96.
void TSubFrameSet::AddChild(TFrameBase* Child)
{
    FChildren.push_back(Child);
    Child->LocalParent = this;
    Child->SetBounds(OuterBorder, OuterBorder, std::max(Width() - 2 * OuterBorder, 0),
                     std::max(Height() - 2 * OuterBorder, 0));
    Child->SetParent(this);
}

TfvFrame* TSubFrameSet::AppendFrame(TAttributeList* Attributes, const std::string& FileName)
{
    auto* frame = new TfvFrame(nullptr, MasterSet, Attributes, ExtractFilePath(FileName), this);
    // The ordinal is one more than the number of frames now in the master's list. LoadContent
    // refuses any frame whose ordinal is above MaxFramesPerTree.
    frame->Ordinal = static_cast<int>(MasterSet->Frames().size()) + 1;
    AddChild(frame);
    MasterSet->AddFrame(frame);
    return frame;
}

void TSubFrameSet::SetBaseAndTarget(const std::string& Base, const std::string& Target)
{
    FBase = Base;
    FBaseTarget = Target;
}

void TSubFrameSet::EndFrameSet(const TFrameSetHead*)
{
    // Makes the frame count match Dim. Missing frames are appended empty, and missing sizes are
    // filled with -1. Example: three sizes and one frame append two empty frames.
    while (FChildren.size() < Dim.size())
        AppendFrame(nullptr, "");
    while (Dim.size() < FChildren.size())
        Dim.push_back(-1);
}

// Stores the base and target, then resolves every frame's source against the base, descending into
// sets nested in the same document.
void TSubFrameSet::ApplyHead(const TFrameSetHead& Head)
{
    FBase = Head.Base;
    FBaseTarget = Head.BaseTarget;
    for (TFrameBase* c : FChildren) {
        if (auto* f = dynamic_cast<TfvFrame*>(c))
            f->ResolveSource(Head.Base);
        else if (auto* s = dynamic_cast<TSubFrameSet*>(c))
            s->ApplyHead(Head);
    }
}

TFrameSetHead TSubFrameSet::ParseInto(const TFrameSetSource& Source)
{
    // The refresh delay is reset before parsing. META tags found during the parse may set it again
    // through ProcessMeta.
    FRefreshDelay = 0;
    TFrameSetHead head =
        ParseFrameSet(FrameViewer(), this, Source,
                      [this](TObject* Sender, const std::string& HttpEq, const std::string& Name,
                             const std::string& Content) { ProcessMeta(Sender, HttpEq, Name, Content); });
    // For a file source, the document's own folder completes the base.
    if (Source.Kind == TInputKind::File)
        head.Base = CompleteBase(head.Base, ExtractFilePath(::ExpandFileName(Source.FileName)));
    ApplyHead(head);
    return head;
}

void TSubFrameSet::LoadChildren()
{
    // Children load in order, and each may nest further. The no-resize state is then checked, and
    // a refresh timer starts if a META refresh was found.
    for (std::size_t i = 0; i < FChildren.size(); ++i)
        FChildren[i]->LoadContent(nullptr);
    bool l = false, u = false;
    CheckNoResize(l, u);
    if (FRefreshDelay > 0)
        StartRefreshTimer();
}

void TSubFrameSet::UpdateFrameList()
{
    for (TFrameBase* c : FChildren)
        c->UpdateFrameList();
}

void TSubFrameSet::Repaint()
{
    for (TFrameBase* c : FChildren)
        if (auto* f = dynamic_cast<TfvFrame*>(c))
            f->Repaint();
        else if (auto* s = dynamic_cast<TSubFrameSet*>(c))
            s->Repaint();
    // Each child frame and nested set is repainted before the set itself.
    TControl::Repaint();
}

void TSubFrameSet::ReleaseChildren()
{
    // Children go from back to front, each detached before it is released.
    while (!FChildren.empty()) {
        TFrameBase* c = FChildren.back();
        FChildren.pop_back();
        c->Detach();
        ReleaseControl(c);
    }
}

void TSubFrameSet::ClearFrameSet()
{
    // Resets the layout to empty; BorderPos is left with a single 0.
    ReleaseChildren();
    Dim.clear();
    Sizes.clear();
    TotalSizes = 0;
    Rows = false;
    NoResize.fill(false);
    BorderPos.assign(1, 0);
    SizesFromDrag = false;
    FBase.clear();
    FBaseTarget.clear();
}

// A set nested in the same document loads the frames it holds.
void TSubFrameSet::LoadContent(EventRec*)
{
    for (std::size_t i = 0; i < FChildren.size(); ++i)
        FChildren[i]->LoadContent(nullptr);
}

void TSubFrameSet::ReloadContent(int APosition)
{
    // Each child reloads. The refresh timer restarts only if it exists and a refresh delay is
    // pending.
    for (TFrameBase* c : FChildren)
        c->ReloadContent(APosition);
    if (FRefreshDelay > 0 && FRefreshTimer)
        StartRefreshTimer();
    Unloaded = false;
}

void TSubFrameSet::UnloadContent()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    // Children unload. If a sound handler is set, it is then called with an empty name and a true
    // flag.
    for (TFrameBase* c : FChildren)
        c->UnloadContent();
    if (MasterSet && FrameViewer().OnSoundRequest)
        FrameViewer().OnSoundRequest(MasterSet, "", 0, true);
    Unloaded = true;
}

// Gives the folder used for a relative refresh URL. That is the parent frame's source folder, or
// the top set's current file folder, or an empty string.
std::string TSubFrameSet::DocumentFolder() const
{
    if (auto* f = dynamic_cast<TfvFrame*>(Parent()))
        return ExtractFilePath(f->Source());
    if (auto* top = dynamic_cast<const TFrameSet*>(this))
        return ExtractFilePath(top->CurrentFile());
    return {};
}

void TSubFrameSet::ProcessMeta(TObject* Sender, const std::string& HttpEq, const std::string& Name,
                               const std::string& Content)
{
    if (!MasterSet)
        return;
    TFrameView& fv = FrameViewer();
    // Every META goes to OnMeta first. Charset and refresh handling follow only with fvMetaRefresh
    // set.
    if (fv.GetOnMeta())
        fv.GetOnMeta()(Sender, HttpEq, Name, Content);
    if (!(fv.fvOptions() & fvMetaRefresh))
        return;
    if (SameText(HttpEq, "content-type")) {
        const int cs = CharsetFromContentType(Content);
        // The charset changes only when CharsetFromContentType returns 0 or more.
        if (cs >= 0)
            CharSet = static_cast<uint8_t>(cs);
    } else if (SameText(HttpEq, "refresh")) {
        int delay = 0;
        std::string url;
        if (!ParseMetaRefresh(Content, delay, url))
            return;
        // A parsed delay of 0 becomes 1 second. Without a URL, the parent frame's source is
        // refreshed.
        FRefreshDelay = std::max(delay, 1);
        if (!url.empty())
            FRefreshURLRaw = url;
        else if (auto* f = dynamic_cast<TfvFrame*>(Parent()))
            FRefreshURLRaw = f->Source();
        else
            FRefreshDelay = 0; // the top set has no frame to reload
    }
}

void TSubFrameSet::StartRefreshTimer()
{
    if (!MasterSet)
        return;
    // The fragment is split off for the checks only. A relative path is made absolute against
    // DocumentFolder, and FRefreshURL keeps the fragment.
    std::string name = HTMLPathToLocal(FRefreshURLRaw);
    std::string file = name.substr(0, name.find('#'));
    if (!file.empty() && !IsCompleteLocalPath(file) && file.find(':') == std::string::npos) {
        name = ::ExpandFileName(IncludeTrailingPathDelimiter(DocumentFolder()) + name);
        file = name.substr(0, name.find('#'));
    }
    FRefreshURL = name;
    // The timer starts only when the target file exists.
    if (!FileExists(file))
        return;
    if (!FRefreshTimer) {
        FRefreshTimer = FrameViewer().MakeTimer();
        FRefreshTimer->OnTimer = [this] { RefreshTimerTick(); };
    }
    FRefreshTimer->Start(RefreshDelayMs(FRefreshDelay));
}

void TSubFrameSet::RefreshTimerTick()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    if (Unloaded || !MasterSet)
        return;
    // The '#' part becomes the destination when the parent frame loads the URL again.
    if (auto* f = dynamic_cast<TfvFrame*>(Parent())) {
        const std::size_t h = FRefreshURL.find('#');
        f->LoadSource(FRefreshURL.substr(0, h), h == std::string::npos ? "" : FRefreshURL.substr(h), true, true);
    }
}

void TSubFrameSet::LoadSingleFrame(const std::string& URL, const std::string& Dest)
{
    if (!MasterSet)
        return;
    // Replaces the set's content with one frame. It is laid out before it loads, and nested
    // content is laid out after.
    ClearFrameSet();
    TfvFrame* f = AppendFrame(nullptr, "");
    f->SetSourceAndDest(URL, Dest);
    EndFrameSet(nullptr);
    const TRect in = ClientRect();
    CalcSizes(0, 0, in.Width(), in.Height());
    FitFrames();
    f->LoadContent(nullptr);
    if (f->FrameSet()) {
        const TRect r = f->FrameSet()->ClientRect();
        f->FrameSet()->CalcSizes(0, 0, r.Width(), r.Height());
        f->FrameSet()->FitFrames();
    } else if (f->Viewer()) {
        f->Viewer()->ScrollToAnchor(Dest);
    }
    MasterSet->UpdateFrameList();
    FrameViewer().AddVisited(URL + Dest);
}

// ---------------------------------------------------------------------------------------------
// TFrameSet

TFrameSet::TFrameSet(TFrameView* AOwner) : TSubFrameSet(nullptr, nullptr), FFrameView(AOwner)
{
    // The top set is its own master. The base constructor got no master, so the character set and
    // the border are set here. The border is 2 unless fvNoBorder is set.
    MasterSet = this;
    CharSet = AOwner->CharSet();
    BorderSize = (AOwner->fvOptions() & fvNoBorder) ? 0 : 2;
    OnResize = [this](TObject* Sender) { FrameSetResize(Sender); };
}

TFrameSet::~TFrameSet()
{
    // The children go while the lists they take themselves out of are still here.
    while (!FChildren.empty()) {
        TFrameBase* c = FChildren.back();
        FChildren.pop_back();
        delete c;
    }
}

void TFrameSet::UpdateFrameList()
{
    // Only the top set rebuilds the lists. It empties them and walks the tree; ActiveViewer is
    // cleared if its viewer is no longer listed.
    if (MasterSet != this)
        return;
    FFrames.clear();
    FViewers.clear();
    TSubFrameSet::UpdateFrameList();
    if (ActiveViewer && std::find(FViewers.begin(), FViewers.end(), ActiveViewer) == FViewers.end())
        ActiveViewer = nullptr;
}

void TFrameSet::RefreshTimerTick()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    // The tick acts only while this set is still the frame view's current set.
    if (!MasterSet || &FFrameView->CurFrameSet() != this)
        return;
    FFrameView->LoadFile(FRefreshURL);
}

void TFrameSet::ClearFrameSet()
{
    TSubFrameSet::ClearFrameSet();
    FFrameNames.clear();
    FViewers.clear();
    FFrames.clear();
    DraggedSet = nullptr;
    FTitle.clear();
    FCurrentFile.clear();
    OldWidth = OldHeight = 0;
    ActiveViewer = nullptr;
}

bool TFrameSet::TreeFull() const { return FFrames.size() >= static_cast<std::size_t>(MaxFramesPerTree); }

void TFrameSet::EndFrameSet(const TFrameSetHead* Head)
{
    // The title is taken from the head when one is given. Sizes are then computed for the client
    // area.
    if (Head)
        FTitle = Head->Title;
    TSubFrameSet::EndFrameSet(Head);
    const TRect in = ClientRect();
    CalcSizes(0, 0, in.Width(), in.Height());
}

void TFrameSet::Repaint() { TSubFrameSet::Repaint(); }

void TFrameSet::LoadFromFile(const std::string& FileName, const std::string& Dest)
{
    ClearFrameSet();
    // Loading a new document clears the set and resets the nesting count.
    NestLevel = 0;
    const bool request = RequestEvent();
    const bool image = !request && IsImageFile(FileName);
    const bool text = !request && IsTextFile(FileName);
    EventRec rec;
    const bool delivered = !image && !text && TriggerEvent(FileName, rec);
    // A delivered name is kept as given; otherwise it is expanded to a full path.
    FCurrentFile = delivered ? FileName : ::ExpandFileName(FileName);
    FRefreshDelay = 0;
    bool frameSet = false;
    if (!image && !text) {
        // An unreadable document shows the error page in its one frame.
        ContentLoaded([&] { frameSet = IsFrameSetSource(FCurrentFile, delivered ? &rec : nullptr, *FFrameView); });
    }
    if (frameSet) {
        const TFrameSetHead head = ParseInto(SourceOf(FCurrentFile, delivered ? &rec : nullptr));
        FTitle = head.Title;
        UpdateFrameList();
        for (std::size_t i = 0; i < FChildren.size(); ++i)
            FChildren[i]->LoadContent(nullptr);
        // -1 cannot be a real width or height, so the following FrameSetResize sees a change in
        // size.
        OldWidth = OldHeight = -1;
        FrameSetResize(this);
        bool l = false, u = false;
        CheckNoResize(l, u);
        if (FRefreshDelay > 0)
            StartRefreshTimer();
    } else {
        // A document that is not a frame set, or could not be probed, becomes a single frame
        // loaded with the same answer.
        TfvFrame* f = AppendFrame(nullptr, FCurrentFile);
        f->SetSourceAndDest(delivered ? FileName : FCurrentFile, Dest);
        EndFrameSet(nullptr);
        OldWidth = OldHeight = -1;
        FrameSetResize(this);
        f->LoadContent(delivered ? &rec : nullptr);
        if (THtmlView* v = f->Viewer()) {
            FTitle = v->Title();
            FBaseTarget = v->BaseTarget();
        }
    }
    UpdateFrameList();
}

// Newest entries sit at the front, so the entries before HistoryIndex are the forward ones. min
// guards against an index past the end. Example: index 2 and five entries remove the first two,
// leaving three, with index 0.
void TFrameSet::ClearForwards()
{
    for (TfvFrame* f : std::vector<TfvFrame*>(FFrames)) {
        const int n = std::min(f->HistoryIndex, static_cast<int>(f->History().size()));
        if (n > 0)
            f->History().erase(f->History().begin(), f->History().begin() + n);
        f->HistoryIndex = 0;
    }
}

bool TFrameSet::RequestEvent() const
{
    const TFrameView& v = *FFrameView;
    // True when any of the four request handlers is set.
    return v.OnStringsRequest || v.OnStreamRequest || v.OnBufferRequest || v.OnFileRequest;
}

// Only the first assigned handler is asked, in this order: strings, stream, buffer, file. The Kind
// codes match SourceOf. The result says whether the answer can be used.
bool TFrameSet::TriggerEvent(const std::string& SRC, EventRec& Rec)
{
    Rec = EventRec{};
    TFrameView& v = *FFrameView;
    if (v.OnStringsRequest) {
        v.OnStringsRequest(this, SRC, Rec.Strings);
        Rec.Kind = 2;
        return Rec.Strings != nullptr;
    }
    if (v.OnStreamRequest) {
        v.OnStreamRequest(this, SRC, Rec.Stream);
        Rec.Kind = 3;
        return Rec.Stream != nullptr;
    }
    if (v.OnBufferRequest) {
        v.OnBufferRequest(this, SRC, Rec.Buffer, Rec.BuffSize);
        Rec.Kind = 1;
        return Rec.Buffer != nullptr && Rec.BuffSize > 0;
    }
    if (v.OnFileRequest) {
        v.OnFileRequest(this, SRC, Rec.NewName);
        Rec.Kind = 0;
        return !Rec.NewName.empty();
    }
    return false;
}

THtmlView* TFrameSet::GetActive() const
{
    // A single viewer is always the active one; otherwise it is the last viewer entered.
    if (FViewers.size() == 1)
        return FViewers.front();
    return ActiveViewer;
}

void TFrameSet::ViewerEnter(TObject* Sender)
{
    if (auto* v = dynamic_cast<THtmlView*>(Sender))
        ActiveViewer = v;
}

void TFrameSet::AddFrame(TfvFrame* Frame) { FFrames.push_back(Frame); }

void TFrameSet::RemoveFrame(TfvFrame* Frame) { std::erase(FFrames, Frame); }

void TFrameSet::AddViewer(THtmlView* Viewer) { FViewers.push_back(Viewer); }

void TFrameSet::RemoveViewer(THtmlView* Viewer)
{
    std::erase(FViewers, Viewer);
    if (ActiveViewer == Viewer)
        ActiveViewer = nullptr;
}

// Names are stored in upper case, so lookups ignore case. Duplicate names are kept, and FindFrame
// returns one of them.
void TFrameSet::AddName(const std::string& Name, TfvFrame* Frame) { FFrameNames.emplace(UpperCase(Name), Frame); }

// Removes only the one entry that pairs this name with this frame.
void TFrameSet::RemoveName(const std::string& Name, TfvFrame* Frame)
{
    auto range = FFrameNames.equal_range(UpperCase(Name));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == Frame) {
            FFrameNames.erase(it);
            return;
        }
}

TfvFrame* TFrameSet::FindFrame(const std::string& Name) const
{
    auto it = FFrameNames.find(UpperCase(Name));
    return it == FFrameNames.end() ? nullptr : it->second;
}
