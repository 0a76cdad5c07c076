// The frame viewer: shared settings, loading, link targets, visited links, history, requests.
#include "html/gui/FrameView.h"

#include <algorithm>
#include <unordered_set>

#include "html/HtmlSupport.h"
#include "html/gui/HtmlViewClass.h"
#include "html/gui/ImageCache.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/gui/FormReader.h"

// Of the frame-view option bits, only four have a viewer counterpart and are copied. The others,
// such as fvNoBorder and fvMetaRefresh, are dropped. For example, fvNoBorder | fvShowVScroll gives
// htShowVScroll alone.
THtmlViewerOptions HtOptionsFromFvOptions(TFrameViewerOptions Options) noexcept
{
    THtmlViewerOptions r = 0;
    if (Options & fvOverLinksActive)
        r |= htOverLinksActive;
    if (Options & fvNoLinkUnderline)
        r |= htNoLinkUnderline;
    if (Options & fvPrintTableBackground)
        r |= htPrintTableBackground;
    if (Options & fvShowVScroll)
        r |= htShowVScroll;
    return r;
}

// ---------------------------------------------------------------------------------------------
// TFVBase: shared settings

TFVBase::TFVBase(TComponent* AOwner) : TFrameViewBase(AOwner) {}

void TFVBase::SetViewImages(bool Value)
{
    // While the view or any viewer is loading, the new value is neither stored nor passed on, so
    // the host must set it again once loading has ended.
    if (Value == FViewImages || ProcessingOrBusy())
        return;
    FViewImages = Value;
    ForEachViewer([&](THtmlView& V) { V.SetViewImages(Value); });
}

void TFVBase::SetImageCacheCount(int Value)
{
    if (Value == FImageCacheCount || ProcessingOrBusy())
        return;
    FImageCacheCount = Value;
    ForEachViewer([&](THtmlView& V) { V.SetImageCacheCount(Value); });
}

// Unlike the image settings, this and the settings below have no busy check, so they reach the
// viewers even while a load runs.
void TFVBase::SetNoSelect(bool Value)
{
    if (Value == FNoSelect)
        return;
    FNoSelect = Value;
    // ForEachViewer reaches only the viewers of the current set. Viewers made later get the stored
    // value through CopySettings.
    ForEachViewer([&](THtmlView& V) { V.SetNoSelect(Value); });
}

void TFVBase::SetCharSet(uint8_t Value)
{
    if (Value == FCharSet)
        return;
    FCharSet = Value;
    ForEachViewer([&](THtmlView& V) { V.SetCharSet(Value); });
}

void TFVBase::SetViewerCursor(TCursor Value)
{
    if (Value == FCursor)
        return;
    FCursor = Value;
    ForEachViewer([&](THtmlView& V) { V.SetCursor(Value); });
}

void TFVBase::SetDefBackground(TColor Value)
{
    if (Value == FDefBackground)
        return;
    FDefBackground = Value;
    // The view's own colour follows as well, so the area that no viewer covers shows the same
    // background.
    SetColor(Value);
    ForEachViewer([&](THtmlView& V) { V.SetDefBackground(Value); });
}

void TFVBase::SetDefFontName(const std::string& Value)
{
    // The comparison ignores case, so a change in letter case alone is neither stored nor passed
    // on.
    if (SameText(Value, FFontName))
        return;
    FFontName = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefFontName(Value); });
}

void TFVBase::SetDefPreFontName(const std::string& Value)
{
    if (SameText(Value, FPreFontName))
        return;
    FPreFontName = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefPreFontName(Value); });
}

void TFVBase::SetDefFontSize(int Value)
{
    if (Value == FFontSize)
        return;
    FFontSize = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefFontSize(Value); });
}

void TFVBase::SetDefFontColor(TColor Value)
{
    if (Value == FFontColor)
        return;
    FFontColor = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefFontColor(Value); });
}

void TFVBase::SetDefHotSpotColor(TColor Value)
{
    if (Value == FHotSpotColor)
        return;
    FHotSpotColor = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefHotSpotColor(Value); });
}

void TFVBase::SetDefVisitedLinkColor(TColor Value)
{
    if (Value == FVisitedColor)
        return;
    FVisitedColor = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefVisitedLinkColor(Value); });
}

void TFVBase::SetDefOverLinkColor(TColor Value)
{
    if (Value == FOverColor)
        return;
    FOverColor = Value;
    ForEachViewer([&](THtmlView& V) { V.SetDefOverLinkColor(Value); });
}

void TFVBase::SetMarginWidth(int Value)
{
    if (Value == FMarginWidth)
        return;
    FMarginWidth = Value;
    ForEachViewer([&](THtmlView& V) { V.SetMarginWidth(Value); });
}

void TFVBase::SetMarginHeight(int Value)
{
    if (Value == FMarginHeight)
        return;
    FMarginHeight = Value;
    ForEachViewer([&](THtmlView& V) { V.SetMarginHeight(Value); });
}

void TFVBase::SetPrintMargin(int Which, double Value)
{
    // Which indexes FPrintMargins in the order left, right, top, bottom, the same order the
    // pointer table below and CopySettings use. Nothing checks it, so it must be 0 to 3.
    if (Value == FPrintMargins[Which])
        return;
    FPrintMargins[Which] = Value;
    ForEachViewer([&](THtmlView& V) {
        double* m[4] = {&V.PrintMarginLeft, &V.PrintMarginRight, &V.PrintMarginTop, &V.PrintMarginBottom};
        *m[Which] = Value;
    });
}

void TFVBase::SetOnScript(TScriptEvent E)
{
    // The handler is kept in two places, the stored copy for later viewers and the view's own
    // OnScript.
    FOnScript = E;
    OnScript = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnScript(E); });
}

void TFVBase::SetOnImageClick(TImageClickEvent E)
{
    // These setters have no change check. Each stores the handler for viewers that CopySettings
    // sets up later and hands it at once to every current viewer.
    FOnImageClick = E;
    ForEachViewer([&](THtmlView& V) { V.OnImageClick = E; });
}

void TFVBase::SetOnImageOver(TImageOverEvent E)
{
    FOnImageOver = E;
    ForEachViewer([&](THtmlView& V) { V.OnImageOver = E; });
}

void TFVBase::SetOnObjectClick(TObjectClickEvent E)
{
    FOnObjectClick = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnObjectClick(E); });
}

void TFVBase::SetOnRightClick(TRightClickEvent E)
{
    FOnRightClick = E;
    ForEachViewer([&](THtmlView& V) { V.OnRightClick = E; });
}

void TFVBase::SetOnMouseDouble(TMouseEvent E)
{
    FOnMouseDouble = E;
    ForEachViewer([&](THtmlView& V) { V.OnMouseDouble = E; });
}

void TFVBase::SetOnMeta(TMetaType E)
{
    FOnMeta = E;
    ForEachViewer([&](THtmlView& V) { V.OnMeta = E; });
}

void TFVBase::SetOnPrintHeader(TPagePrinted E)
{
    FOnPrintHeader = E;
    ForEachViewer([&](THtmlView& V) { V.OnPrintHeader = E; });
}

void TFVBase::SetOnPrintFooter(TPagePrinted E)
{
    FOnPrintFooter = E;
    ForEachViewer([&](THtmlView& V) { V.OnPrintFooter = E; });
}

void TFVBase::SetOnPanelCreate(TPanelCreateEvent E)
{
    FOnPanelCreate = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnPanelCreate(E); });
}

void TFVBase::SetOnPanelDestroy(TPanelDestroyEvent E)
{
    FOnPanelDestroy = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnPanelDestroy(E); });
}

// ---------------------------------------------------------------------------------------------
// TFrameView

TFrameView::TFrameView(TComponent* AOwner) : TFVBase(AOwner), FImageCache(std::make_unique<TStringBitmapList>())
{
    // Only the size is set, to 150 by 150; the position stays as it was.
    SetBounds(Left(), Top(), 150, 150);
    SetTabStop(false);
    // The cache limit is set before any viewer exists. Every viewer later shares this one cache
    // through CopySettings.
    FImageCache->SetCacheLimit(FImageCacheCount);
    // A top set exists from construction on, so the methods below dereference FCurFrameSet without
    // a null check.
    FCurFrameSet = NewTopSet();
}

TFrameView::~TFrameView()
{
    // The sets go before the picture cache their viewers use; none may be freed by the window.
    FHistory.clear();
    // The history entries were dropped first, so the sets that only they held are already gone.
    // The current set is detached and unparented, so the window's own teardown does not free it,
    // and the reset below does.
    if (FCurFrameSet) {
        FCurFrameSet->Detach();
        FCurFrameSet->SetParent(nullptr);
    }
    FCurFrameSet.reset();
    // This frees the controls whose release was put off, before the view itself goes.
    FlushReleasedControls();
}

std::shared_ptr<TFrameSet> TFrameView::NewTopSet()
{
    // The border is 2 pixels, or 0 when fvNoBorder is set, and the bevel matches it.
    auto set = ShareFrameSet(new TFrameSet(this));
    set->OuterBorder = (FOptions & fvNoBorder) ? 0 : 2;
    set->SetLoweredBevel(set->OuterBorder);
    // The set is parented and aligned while hidden, then sent to the back and shown. The current
    // set stays on top until LoadFile brings the new one forward.
    set->SetVisible(false);
    set->SetParent(this);
    set->SetAlign(alClient);
    set->SendToBack();
    set->SetVisible(true);
    // Proxies are installed only when the host has a handler. Each one checks again on every call,
    // because SetOnDragOver or SetOnDragDrop may clear the handler later.
    if (FOnDragOver)
        set->OnDragOver = [this](TObject*, TObject* Src, int X, int Y, TDragState St, bool& Accept) {
            if (FOnDragOver)
                FOnDragOver(this, Src, X, Y, St, Accept);
        };
    if (FOnDragDrop)
        set->OnDragDrop = [this](TObject*, TObject* Src, int X, int Y) {
            if (FOnDragDrop)
                FOnDragDrop(this, Src, X, Y);
        };
    return set;
}

namespace {

// Name cut at its first "#": the file part and the destination with its "#".
void SplitURLDest(const std::string& Name, std::string& File, std::string& Dest)
{
    // For example, "a.htm#top" gives "a.htm" and "#top". A name with no "#" gives the whole name
    // as the file part (substr with npos) and an empty destination.
    const std::size_t h = Name.find('#');
    File = Name.substr(0, h);
    Dest = h == std::string::npos ? std::string() : Name.substr(h);
}

} // namespace

// ---- busy state ----

void TFrameView::SetProcessingState(bool On)
{
    // The reported state records the combined busy value, so CheckProcessing later fires only when
    // that value really changes. The event itself carries On.
    FProcessing = On;
    FReportedBusy = ProcessingOrBusy();
    if (OnProcessing)
        OnProcessing(this, On);
}

void TFrameView::CheckProcessing()
{
    // The host hears only about transitions, however many viewers start or stop.
    const bool now = ProcessingOrBusy();
    if (now == FReportedBusy)
        return;
    FReportedBusy = now;
    if (OnProcessing)
        OnProcessing(this, now);
}

void TFrameView::ViewerProcessing(TObject* Sender, bool ProcessingOn)
{
    auto* v = dynamic_cast<THtmlView*>(Sender);
    if (!v)
        return;
    const auto it = std::find(FBusyViewers.begin(), FBusyViewers.end(), v);
    // FBusyViewers is kept free of duplicates, so one stop report removes a viewer for good.
    if (ProcessingOn && it == FBusyViewers.end())
        FBusyViewers.push_back(v);
    else if (!ProcessingOn && it != FBusyViewers.end())
        FBusyViewers.erase(it);
    CheckProcessing();
}

void TFrameView::ViewerGone(THtmlView* Viewer)
{
    // A viewer that is going away is taken out of the list, so the busy state cannot stay on
    // because of it.
    std::erase(FBusyViewers, Viewer);
    CheckProcessing();
}

// ---- loading ----

void TFrameView::LoadFromFile(const std::string& Name)
{
    // A load asked for while busy is ignored without an error.
    if (ProcessingOrBusy())
        return;
    std::string file, dest;
    SplitURLDest(Name, file, dest);
    // Only the file part is checked, so "page.htm#x" needs only page.htm to exist. A missing file
    // throws EfvLoadError.
    if (!FileExists(file))
        throw EfvLoadError("Can't locate file: " + DisplayName(file));
    LoadFile(Name);
}

void TFrameView::LoadFile(const std::string& Name)
{
    // The guard turns processing off again even when the load throws.
    SetProcessingState(true);
    auto done = OnScopeExit([this] { SetProcessingState(false); });
    std::string file, dest;
    SplitURLDest(Name, file, dest);
    // Busy reports from the viewers being replaced are forgotten.
    FBusyViewers.clear();
    if (OnSoundRequest)
        OnSoundRequest(this, "", 0, true);
    // A scroll position is saved only when the set holds a single viewer; a frame set records 0.
    auto positionOf = [](TFrameSet& Set) { return Set.Viewers().size() == 1 ? Set.Viewers().front()->Position() : 0; };
    // A different file (compared without case) gets a new top set. The same file, as when jumping
    // to a "#name", is loaded into the current set.
    if (!SameText(file, FCurFrameSet->CurrentFile())) {
        std::shared_ptr<TFrameSet> old = FCurFrameSet;
        std::shared_ptr<TFrameSet> set = NewTopSet();
        // The new set is loaded before the old one is unloaded. If loading throws, FCurFrameSet
        // still holds the old set.
        set->LoadFromFile(file, dest);
        const int oldPos = positionOf(*old);
        old->UnloadContent();
        FCurFrameSet = set;
        if (Visible()) {
            // Redraw is held off while the new set is brought in front, and then both the view and
            // the set are repainted.
            Perform(WM_SETREDRAW, 0);
            set->BringToFront();
            Perform(WM_SETREDRAW, 1);
            TControl::Repaint();
            set->Repaint();
        } else {
            set->BringToFront();
        }
        // The old set is hidden and unparented. If history keeps no entry for it, it is freed when
        // the last shared_ptr goes.
        old->Hide();
        old->SetParent(nullptr);
        HistoryPushFrameSet(std::move(old), oldPos);
    } else {
        const int oldPos = positionOf(*FCurFrameSet);
        Perform(WM_SETREDRAW, 0);
        {
            // Redraw comes back on even if the reload throws.
            auto redraw = OnScopeExit([this] { Perform(WM_SETREDRAW, 1); });
            FCurFrameSet->LoadFromFile(file, dest);
        }
        FCurFrameSet->Repaint();
        HistoryPushSame(oldPos);
    }
    // The file is recorded as visited together with its destination, so "a.htm#x" and "a.htm" are
    // separate entries.
    AddVisited(file + dest);
    CheckVisitedLinks();
}

void TFrameView::Reload()
{
    SetProcessingState(true);
    auto done = OnScopeExit([this] { SetProcessingState(false); });
    FBusyViewers.clear();
    // The whole current set is unloaded and loaded again. History is not touched.
    FCurFrameSet->UnloadContent();
    FCurFrameSet->ReloadContent(-1);
    CheckVisitedLinks();
}

int TFrameView::ViewerCount() const { return static_cast<int>(FCurFrameSet->Viewers().size()); }

THtmlView* TFrameView::GetViewer(int Index) const
{
    // at() throws std::out_of_range for an index outside 0 to ViewerCount()-1.
    return FCurFrameSet->Viewers().at(static_cast<std::size_t>(Index));
}

THtmlView* TFrameView::ActiveViewer() const { return FCurFrameSet->GetActive(); }

void TFrameView::SetFocus()
{
    // Focus goes to the active viewer when it can take it, and otherwise to the view itself.
    THtmlView* v = ActiveViewer();
    if (v && v->CanFocus()) {
        v->SetFocus();
        return;
    }
    TWinControl::SetFocus();
}

void TFrameView::Repaint() { FCurFrameSet->Repaint(); }

// ---- the frame-set reader's operations ----

void TFrameView::ParserAddFrame(TObject* FrameSet, TAttributeList& Attributes, const std::string& FileName)
{
    auto* set = dynamic_cast<TSubFrameSet*>(FrameSet);
    // The frame is ignored when the object is not a sub set, when the set has left the view, or
    // when the master set reports its tree full.
    if (set && set->MasterSet && !set->MasterSet->TreeFull())
        set->AppendFrame(&Attributes, FileName);
}

TObject* TFrameView::ParserNewFrameSet(TObject* FrameSet)
{
    auto* parent = dynamic_cast<TSubFrameSet*>(FrameSet);
    // nullptr tells the reader there is no set. The new set starts without an owner and is handed
    // to its parent through AddChild.
    if (!parent || !parent->MasterSet)
        return nullptr;
    auto* set = new TSubFrameSet(nullptr, parent->MasterSet);
    parent->AddChild(set);
    return set;
}

void TFrameView::ParserFrameSetAttributes(TObject* FrameSet, TAttributeList& Attributes)
{
    if (auto* set = dynamic_cast<TSubFrameSet*>(FrameSet))
        set->SetAttributes(Attributes);
}

void TFrameView::ParserEndFrameSet(TObject* FrameSet)
{
    if (auto* set = dynamic_cast<TSubFrameSet*>(FrameSet))
        set->EndFrameSet(nullptr);
}

// ---- links ----

std::string TFrameView::ActiveTarget(THtmlView* Viewer) const
{
    // The target is searched in this order: the viewer's Target, then its base target, then the
    // frame base target of each enclosing set going outward, and last the top set's.
    if (Viewer) {
        if (!Viewer->Target().empty())
            return Viewer->Target();
        if (!Viewer->BaseTarget().empty())
            return Viewer->BaseTarget();
    }
    TSubFrameSet* set = nullptr;
    if (Viewer)
        if (auto* f = dynamic_cast<TfvFrame*>(Viewer->FrameOwner))
            set = f->LocalParent;
    for (; set; set = set->LocalParent)
        if (!set->FrameBaseTarget().empty())
            return set->FrameBaseTarget();
    return FCurFrameSet->FrameBaseTarget();
}

std::string TFrameView::ActiveBase() const
{
    // The same outward search as ActiveTarget, for the base: the active viewer's base first, then
    // the enclosing sets', then the top set's.
    THtmlView* v = ActiveViewer();
    if (v && !v->Base().empty())
        return v->Base();
    TSubFrameSet* set = nullptr;
    if (v)
        if (auto* f = dynamic_cast<TfvFrame*>(v->FrameOwner))
            set = f->LocalParent;
    for (; set; set = set->LocalParent)
        if (!set->FrameBase().empty())
            return set->FrameBase();
    return FCurFrameSet->FrameBase();
}

void TFrameView::FrameLinkClick(TObject* Sender, const std::string& URL, bool& Handled)
{
    // While busy, the click counts as handled, so the viewer does not follow it itself.
    if (ProcessingOrBusy()) {
        Handled = true;
        return;
    }
    auto* viewer = dynamic_cast<THtmlView*>(Sender);
    FLinkURL = URL;
    FLinkTarget = ActiveTarget(viewer);
    Handled = false;
    // The host sees the click first and may take it. Otherwise the view takes it over from here.
    if (OnHotSpotTargetClick) {
        OnHotSpotTargetClick(this, FLinkTarget, URL, Handled);
        if (Handled)
            return;
    }
    Handled = true;
    std::string s = URL, dest, query;
    // "#" is cut off before "?", so "b.htm?x=1#top" gives s "b.htm", query "?x=1" and dest "#top".
    // A "?" inside the fragment stays in dest.
    if (const std::size_t h = s.find('#'); h != std::string::npos) {
        dest = s.substr(h);
        s.resize(h);
    }
    if (const std::size_t q = s.find('?'); q != std::string::npos) {
        query = s.substr(q);
        s.resize(q);
    }
    // When the set gets its content through request events, names are not expanded into local
    // paths.
    const bool request = FCurFrameSet->RequestEvent();
    if (!s.empty() && !request && viewer)
        s = viewer->ExpandFileName(s);

    auto* clickedFrame = viewer ? dynamic_cast<TfvFrame*>(viewer->FrameOwner) : nullptr;
    TfvFrame* frame = nullptr;
    TSubFrameSet* set = nullptr;
    const std::string& target = FLinkTarget;
    // An empty target or "_self" means the clicked frame. A click with no frame ends here, still
    // counted as handled.
    if (target.empty() || SameText(target, "_self")) {
        frame = clickedFrame;
        if (!frame)
            return;
    } else if (TfvFrame* named = FCurFrameSet->FindFrame(target)) {
        frame = named;
    } else if (SameText(target, "_top")) {
        set = FCurFrameSet.get();
    } else if (SameText(target, "_parent")) {
        set = FCurFrameSet.get();
        // For "_parent" the search climbs from the clicked frame's parent. The first frame above,
        // one that holds a nested set, is loaded. Reaching the top set or nothing means the whole
        // document is loaded.
        for (TWinControl* p = clickedFrame ? clickedFrame->Parent() : nullptr; p; p = p->Parent()) {
            if (auto* f = dynamic_cast<TfvFrame*>(p)) {
                frame = f;
                set = nullptr;
                break;
            }
            if (dynamic_cast<TFrameSet*>(p))
                break;
        }
    } else {
        if (!OnBlankWindowRequest) {
            Handled = !target.empty();
            return;
        }
        // For a new window, the link is marked visited here and the host gets the target with the
        // unsplit URL.
        AddVisited(s + query + dest);
        CheckVisitedLinks();
        OnBlankWindowRequest(this, target, URL);
        Handled = true;
        return;
    }

    SetProcessingState(true);
    auto done = OnScopeExit([this] { SetProcessingState(false); });
    // A single-frame document navigates as a whole; a link with no file part stays in its frame.
    if (frame && FCurFrameSet->Viewers().size() == 1 && !s.empty() && !SameText(s, FCurFrameSet->CurrentFile())) {
        // The current set is loaded as a whole, so the load goes into history as a new document.
        frame = nullptr;
        set = FCurFrameSet.get();
    }
    // "#name" sent to a whole set means the clicked document.
    if (!frame && s.empty() && viewer)
        s = request && clickedFrame ? clickedFrame->Source() : viewer->CurrentFile();
    // A frame loads on its own. The top set goes through LoadFile and so through history. Another
    // set loads into one frame.
    if (frame)
        frame->LoadSource(s, dest, true, false);
    else if (set == FCurFrameSet.get())
        LoadFile(s + dest);
    else if (set)
        set->LoadSingleFrame(s, dest);
    // The loads above got the name without its query, so the name with the query is recorded as
    // visited here.
    if (!query.empty())
        AddVisited(s + query + dest);
    CheckVisitedLinks();
}

void TFrameView::FrameHotSpotCovered(TObject* Sender, const std::string& SRC)
{
    if (!OnHotSpotTargetCovered)
        return;
    auto* v = dynamic_cast<THtmlView*>(Sender);
    // The target reported is the viewer's, or empty when the sender is not a viewer.
    OnHotSpotTargetCovered(Sender, v ? v->Target() : std::string(), SRC);
}

void TFrameView::ExpandFileName(const std::string& Name, std::string& Result)
{
    // The path is returned as it is when complete, when it starts with a drive such as "C:", or
    // when it starts with "\\".
    Result = HTMLPathToLocalWithRoot(Trim(Name), FServerRoot);
    if (IsCompleteLocalPath(Result) || (Result.size() > 1 && Result[1] == ':') || Result.rfind("\\\\", 0) == 0)
        return;
    const std::string base = ActiveBase();
    // A base of "DosPath" (any case) leaves the name relative.
    if (SameText(base, "DosPath"))
        return;
    if (!base.empty()) {
        // A base such as "c:/docs/index.htm" gives the folder of the base plus the name. Without a
        // base, the active viewer expands it. With neither, the folder of the current file is
        // used, and the name stays as it is when there is no folder.
        Result = ::ExpandFileName(IncludeTrailingPathDelimiter(ExtractFilePath(HTMLPathToLocal(base))) + Result);
    } else if (THtmlView* v = ActiveViewer()) {
        Result = v->ExpandFileName(Result);
    } else {
        const std::string folder = ExtractFilePath(FCurFrameSet->CurrentFile());
        Result = folder.empty() ? Result : ::ExpandFileName(IncludeTrailingPathDelimiter(folder) + Result);
    }
}

// ---- visited links ----

void TFrameView::AddVisited(const std::string& URL)
{
    // The list runs newest first, and a maximum of 0 turns it off. A URL already at the front
    // changes nothing. With a maximum of 3 and the list a, b, c, adding b gives b, a, c, and
    // adding d then gives d, b, a.
    if (FVisitedMaxCount == 0)
        return;
    const int i = FVisited.IndexOf(URL);
    if (i == 0)
        return;
    if (i > 0)
        FVisited.Delete(i);
    FVisited.Insert(0, URL);
    for (int j = FVisited.Count() - 1; j >= FVisitedMaxCount; --j)
        FVisited.Delete(j);
}

void TFrameView::CheckVisitedLinks()
{
    if (FVisitedMaxCount == 0)
        return;
    // Both sides are upper-cased, so matching ignores case.
    std::unordered_set<std::string> visited;
    for (int i = 0; i < FVisited.Count(); ++i)
        visited.insert(UpperCase(FVisited.Strings(i)));
    const bool request = FCurFrameSet->RequestEvent();
    for (THtmlView* v : FCurFrameSet->Viewers()) {
        auto* frame = dynamic_cast<TfvFrame*>(v->FrameOwner);
        if (!visited.empty())
            for (TFontObj* run : v->GetLinkList()) {
                const std::string& link = run->LinkUrl();
                std::string full;
                // With request events, a "#" link is prefixed by the frame's source and other
                // links stay as written. Otherwise a "#" link gets the viewer's current file and
                // others are expanded.
                if (request)
                    full = !link.empty() && link[0] == '#' && frame ? frame->Source() + link : link;
                else
                    full = !link.empty() && link[0] == '#' ? v->CurrentFile() + link : v->ExpandFileName(link);
                // Links are only ever marked; none is unmarked here. Each paint panel is
                // invalidated even when nothing matched.
                if (visited.count(UpperCase(full)))
                    run->MarkVisited(true);
            }
        v->PaintPanel().Invalidate();
    }
}

void TFrameView::SetVisitedMaxCount(int Value)
{
    // Negative values count as 0.
    Value = std::max(Value, 0);
    if (Value == FVisitedMaxCount)
        return;
    FVisitedMaxCount = Value;
    // A larger or smaller positive maximum only trims the oldest entries.
    if (Value > 0) {
        for (int j = FVisited.Count() - 1; j >= Value; --j)
            FVisited.Delete(j);
        return;
    }
    // A maximum of 0 empties the list and unmarks every link of the current viewers.
    FVisited.Clear();
    for (THtmlView* v : FCurFrameSet->Viewers()) {
        for (TFontObj* run : v->GetLinkList())
            run->MarkVisited(false);
        v->PaintPanel().Invalidate();
    }
}

// ---- document history ----

bool TFrameView::BackButtonEnabled() const
{
    // Index 0 is the newest entry and going back moves to higher indices. Back needs an entry
    // beyond FHistoryIndex: with 3 entries, index 1 enables it and index 2 does not. A frame with
    // its own older entry also enables it.
    if (static_cast<int>(FHistory.size()) - 2 >= FHistoryIndex)
        return true;
    for (TfvFrame* f : FCurFrameSet->Frames())
        if (static_cast<int>(f->History().size()) - 2 >= f->HistoryIndex)
            return true;
    return false;
}

bool TFrameView::FwdButtonEnabled() const
{
    // An index of 1 or more means newer entries exist to go forward to.
    if (FHistoryIndex >= 1)
        return true;
    for (TfvFrame* f : FCurFrameSet->Frames())
        if (f->HistoryIndex >= 1)
            return true;
    return false;
}

// A set goes with the last entry that holds it (shared ownership), never while it is the current one.
void TFrameView::DeleteHistoryEntry(std::size_t Index)
{
    FHistory.erase(FHistory.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TFrameView::HistoryPushFrameSet(std::shared_ptr<TFrameSet> OldSet, int OldPos)
{
    // This is called after FCurFrameSet has switched to the new set. It does nothing when history
    // is off or when the new set has no file name.
    if (FHistoryMaxCount < 1 || FCurFrameSet->CurrentFile().empty())
        return; // OldSet goes with its last holder
    // With an empty history there is no entry to describe the old set, so only the new current
    // entry is pushed.
    if (FHistory.empty())
        OldSet.reset();
    else {
        // The entry that was current is rewritten to hold the old set and its scroll position, and
        // that set drops its forward frame history.
        TDocHistoryEntry& e = FHistory[static_cast<std::size_t>(FHistoryIndex)];
        e.FileName = OldSet->CurrentFile();
        e.Set = OldSet;
        e.Title = OldSet->Title();
        e.Pos = OldPos;
        OldSet->ClearForwards();
    }
    PushCurrentEntry();
}

void TFrameView::HistoryPushSame(int OldPos)
{
    if (FHistoryMaxCount < 1)
        return;
    // For a reload into the same set, the current entry keeps the set and gets the scroll position
    // from before the load.
    if (!FHistory.empty()) {
        TDocHistoryEntry& e = FHistory[static_cast<std::size_t>(FHistoryIndex)];
        e.FileName = FCurFrameSet->CurrentFile();
        e.Set = FCurFrameSet;
        e.Title = FCurFrameSet->Title();
        e.Pos = OldPos;
    }
    PushCurrentEntry();
}

void TFrameView::HistoryPushFile(const std::string& OldName, const std::string& OldTitle, int OldPos)
{
    // The old name and title come as arguments, because the current set already reports the new
    // ones.
    if (FHistoryMaxCount < 1 || FCurFrameSet->CurrentFile().empty())
        return;
    if (!FHistory.empty()) {
        TDocHistoryEntry& e = FHistory[static_cast<std::size_t>(FHistoryIndex)];
        e.FileName = OldName;
        e.Set = FCurFrameSet;
        e.Title = OldTitle;
        e.Pos = OldPos;
    }
    PushCurrentEntry();
}

void TFrameView::PushCurrentEntry()
{
    // The forward entries go; a set they alone held goes with them.
    const std::size_t forward = std::min(static_cast<std::size_t>(FHistoryIndex), FHistory.size());
    // Entries 0 to FHistoryIndex-1 are newer than the current one, and deleting index 0 that many
    // times removes them. With 4 entries at index 2, two go and the insert leaves 3 at index 0.
    for (std::size_t i = 0; i < forward; ++i)
        DeleteHistoryEntry(0);
    FHistoryIndex = 0;
    FHistory.insert(FHistory.begin(),
                    TDocHistoryEntry{FCurFrameSet->CurrentFile(), FCurFrameSet, FCurFrameSet->Title(), 0});
    // The list is trimmed to the maximum. With a maximum of 2 and 3 entries, index 2, the oldest,
    // goes.
    if (FHistory.size() > static_cast<std::size_t>(FHistoryMaxCount))
        DeleteHistoryEntry(static_cast<std::size_t>(FHistoryMaxCount));
    if (OnHistoryChange)
        OnHistoryChange(this);
}

void TFrameView::ClearHistory()
{
    // The host hears of the change only when there was some history, in the view or in any frame.
    bool any = !FHistory.empty();
    for (TfvFrame* f : FCurFrameSet->Frames())
        any = any || !f->History().empty();
    while (!FHistory.empty())
        DeleteHistoryEntry(FHistory.size() - 1);
    for (TfvFrame* f : FCurFrameSet->Frames())
        f->ClearFrameHistory();
    FHistoryIndex = 0;
    if (any && OnHistoryChange)
        OnHistoryChange(this);
}

void TFrameView::SetHistoryMaxCount(int Value)
{
    // Negative values and unchanged ones are ignored. Any new limit clears all history first, the
    // view's and each viewer's own, before the viewers get the new limit.
    if (Value < 0 || Value == FHistoryMaxCount)
        return;
    ClearHistory();
    ForEachViewer([&](THtmlView& V) {
        V.ClearHistory();
        V.SetHistoryMaxCount(Value);
    });
    FHistoryMaxCount = Value;
}

// ---- requests ----

void TFrameView::HtStreamRequest(TObject*, const std::string& SRC, TMemoryStream*& Stream)
{
    // Stream stays null when the set's trigger does not supply the source.
    Stream = nullptr;
    EventRec rec;
    if (!FCurFrameSet->TriggerEvent(SRC, rec))
        return;
    // One stream owned by the view is reused and cleared on each request. The pointer handed out
    // is valid only until the next request.
    if (!FRequestStream)
        FRequestStream = std::make_unique<TMemoryStream>();
    TMemoryStream& m = *FRequestStream;
    m.Clear();
    // Kind 0 loads a file by name, 1 copies a buffer, and 2 copies the text of a string list. Any
    // other kind copies a stream from its start.
    switch (rec.Kind) {
    case 0: m.LoadFromFile(rec.NewName); break;
    case 1: m.WriteBuffer(rec.Buffer, static_cast<std::size_t>(rec.BuffSize)); break;
    case 2: {
        const std::string text = rec.Strings->Text();
        m.WriteBuffer(text.data(), text.size());
        break;
    }
    default:
        rec.Stream->SetPosition(0);
        m.LoadFromStream(*rec.Stream);
        break;
    }
    // The position is rewound so the reader starts at the first byte.
    m.SetPosition(0);
    Stream = &m;
}

// ---- settings ----

void TFrameView::SetServerRoot(const std::string& Value) { FServerRoot = TrimServerRoot(Value); }

void TFrameView::SetfvOptions(TFrameViewerOptions Value)
{
    if ((Value ^ FOptions) & fvNoBorder) {
        const int border = (Value & fvNoBorder) ? 0 : 2;
        FCurFrameSet->OuterBorder = border;
        FCurFrameSet->SetLoweredBevel(border);
        // Setting OldWidth and OldHeight to -1 defeats FrameSetResize's early return for unchanged
        // sizes, so the children are refitted inside the new border.
        FCurFrameSet->OldWidth = FCurFrameSet->OldHeight = -1;
        FCurFrameSet->FrameSetResize(FCurFrameSet.get());
    }
    const THtmlViewerOptions ht = HtOptionsFromFvOptions(Value);
    // Each viewer keeps its own htShowDummyCaret bit, which no frame-view option maps to.
    ForEachViewer([&](THtmlView& V) { V.SethtOptions((V.htOptions() & htShowDummyCaret) | ht); });
    // The options are stored last; NewTopSet reads the border choice from them for later sets.
    FOptions = Value;
}

const std::string& TFrameView::DocumentTitle() const { return FCurFrameSet->Title(); }
const std::string& TFrameView::CurrentFile() const { return FCurFrameSet->CurrentFile(); }

void TFrameView::SetOnImageRequest(TGetImageEvent E)
{
    OnImageRequest = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnImageRequest(E); });
}

void TFrameView::SetOnFormSubmit(TFormSubmitEvent E)
{
    OnFormSubmit = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnFormSubmit(E); });
}

void TFrameView::SetOnBitmapRequest(TGetBitmapEvent E)
{
    OnBitmapRequest = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnBitmapRequest(E); });
}

void TFrameView::SetOnDragOver(TDragOverEvent E)
{
    FOnDragOver = std::move(E);
    // The proxy reports the frame view as Sender. An empty handler leaves the proxy empty and so
    // clears it on the set and the viewers.
    TDragOverEvent proxy;
    if (FOnDragOver)
        proxy = [this](TObject*, TObject* Src, int X, int Y, TDragState St, bool& Accept) {
            if (FOnDragOver)
                FOnDragOver(this, Src, X, Y, St, Accept);
        };
    FCurFrameSet->OnDragOver = proxy;
    ForEachViewer([&](THtmlView& V) { V.SetOnDragOver(proxy); });
}

void TFrameView::SetOnDragDrop(TDragDropEvent E)
{
    FOnDragDrop = std::move(E);
    TDragDropEvent proxy;
    if (FOnDragDrop)
        proxy = [this](TObject*, TObject* Src, int X, int Y) {
            if (FOnDragDrop)
                FOnDragDrop(this, Src, X, Y);
        };
    FCurFrameSet->OnDragDrop = proxy;
    ForEachViewer([&](THtmlView& V) { V.SetOnDragDrop(proxy); });
}

std::unique_ptr<TFrameTimer> TFrameView::MakeTimer()
{
    // The host's factory comes first. When it is missing or returns null, an event-loop timer is
    // made.
    if (NewTimer)
        if (std::unique_ptr<TFrameTimer> t = NewTimer())
            return t;
    return MakeEventLoopTimer();
}

void TFrameView::SetTextMetrics(TTextMetricsSource* Source)
{
    // The source is kept for viewers made later; CopySettings passes it on only when it is set.
    FMetrics = Source;
    ForEachViewer([&](THtmlView& V) { V.SetTextMetrics(Source); });
}

void TFrameView::CopySettings(THtmlView& V)
{
    V.SetViewImages(FViewImages);
    // Every viewer shares the view's one image cache.
    V.SetImageCache(FImageCache.get());
    V.SetImageCacheCount(FImageCacheCount);
    V.SetNoSelect(FNoSelect);
    V.SetDefFontColor(FFontColor);
    V.SetDefHotSpotColor(FHotSpotColor);
    V.SetDefVisitedLinkColor(FVisitedColor);
    V.SetDefOverLinkColor(FOverColor);
    V.SetDefFontSize(FFontSize);
    V.SetDefFontName(FFontName);
    V.SetDefPreFontName(FPreFontName);
    V.SetOnBitmapRequest(OnBitmapRequest);
    V.SethtOptions((V.htOptions() & htShowDummyCaret) | HtOptionsFromFvOptions(FOptions));
    V.SetOnImageRequest(OnImageRequest);
    V.SetOnFormSubmit(OnFormSubmit);
    V.OnMeta = FOnMeta;
    V.OnRightClick = FOnRightClick;
    // The mouse and key handlers go to the viewer as they are, so their Sender is the viewer,
    // unlike the drag proxies below.
    V.OnMouseDown = OnMouseDown;
    V.OnMouseMove = OnMouseMove;
    V.OnMouseUp = OnMouseUp;
    V.OnKeyDown = OnKeyDown;
    V.OnKeyPress = OnKeyPress;
    V.OnKeyUp = OnKeyUp;
    V.SetCursor(FCursor);
    V.SetHistoryMaxCount(FHistoryMaxCount);
    V.SetOnScript(FOnScript);
    V.PrintMarginLeft = FPrintMargins[0];
    V.PrintMarginRight = FPrintMargins[1];
    V.PrintMarginTop = FPrintMargins[2];
    V.PrintMarginBottom = FPrintMargins[3];
    V.OnPrintHeader = FOnPrintHeader;
    V.OnPrintFooter = FOnPrintFooter;
    V.OnInclude = OnInclude;
    V.OnSoundRequest = OnSoundRequest;
    V.OnImageOver = FOnImageOver;
    V.OnImageClick = FOnImageClick;
    V.SetOnObjectClick(FOnObjectClick);
    V.SetServerRoot(FServerRoot);
    V.OnMouseDouble = FOnMouseDouble;
    V.SetOnPanelCreate(FOnPanelCreate);
    V.SetOnPanelDestroy(FOnPanelDestroy);
    if (FOnDragOver)
        V.SetOnDragOver([this](TObject*, TObject* Src, int X, int Y, TDragState St, bool& Accept) {
            if (FOnDragOver)
                FOnDragOver(this, Src, X, Y, St, Accept);
        });
    if (FOnDragDrop)
        V.SetOnDragDrop([this](TObject*, TObject* Src, int X, int Y) {
            if (FOnDragDrop)
                FOnDragDrop(this, Src, X, Y);
        });
    if (FMetrics)
        V.SetTextMetrics(FMetrics);
}

void TFrameView::ForEachViewer(const std::function<void(THtmlView&)>& F)
{
    // The list is copied, so a callback that changes the set's viewers cannot upset the loop.
    for (THtmlView* v : std::vector<THtmlView*>(FCurFrameSet->Viewers()))
        F(*v);
}

// ---------------------------------------------------------------------------------------------
// Window descriptions

void RegisterFrameView()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    // Registering twice does nothing. The viewer class is registered first.
    if (registry.Find("TFrameView") != nullptr)
        return;
    RegisterHtmlView();
    using V = TFrameView;
    // Each property goes through its setter, so values read from a form pass the same change
    // checks and reach the viewers.
    registry.Register<V>("TFrameView", "TCustomControl")
        .Property("ViewImages", [](V& v, const TFormValue& x) { v.SetViewImages(x.AsBoolean()); })
        .Property("DefBackground", [](V& v, const TFormValue& x) { v.SetDefBackground(x.AsColor()); })
        .Property("DefFontName", [](V& v, const TFormValue& x) { v.SetDefFontName(x.AsString()); })
        .Property("DefPreFontName", [](V& v, const TFormValue& x) { v.SetDefPreFontName(x.AsString()); })
        .Property("DefFontSize", [](V& v, const TFormValue& x) { v.SetDefFontSize(x.AsInteger()); })
        .Property("DefFontColor", [](V& v, const TFormValue& x) { v.SetDefFontColor(x.AsColor()); })
        .Property("DefHotSpotColor", [](V& v, const TFormValue& x) { v.SetDefHotSpotColor(x.AsColor()); })
        .Property("HistoryMaxCount", [](V& v, const TFormValue& x) { v.SetHistoryMaxCount(x.AsInteger()); })
        .Property("VisitedMaxCount", [](V& v, const TFormValue& x) { v.SetVisitedMaxCount(x.AsInteger()); })
        .Property("MarginHeight", [](V& v, const TFormValue& x) { v.SetMarginHeight(x.AsInteger()); })
        .Property("MarginWidth", [](V& v, const TFormValue& x) { v.SetMarginWidth(x.AsInteger()); })
        .Property("ServerRoot", [](V& v, const TFormValue& x) { v.SetServerRoot(x.AsString()); })
        .Property("fvOptions",
                  [](V& v, const TFormValue& x) {
                      // The set names read from a form map to these option bits; any other name is
                      // left to AsSet.
                      v.SetfvOptions(x.AsSet({{"fvMetaRefresh", fvMetaRefresh},
                                              {"fvNoBorder", fvNoBorder},
                                              {"fvOverLinksActive", fvOverLinksActive},
                                              {"fvNoLinkUnderline", fvNoLinkUnderline},
                                              {"fvPrintTableBackground", fvPrintTableBackground},
                                              {"fvShowVScroll", fvShowVScroll}}));
                  })
        .Event("OnHotSpotTargetClick", static_cast<THotSpotTargetClickEvent V::*>(&V::OnHotSpotTargetClick))
        .Event("OnHotSpotTargetCovered", static_cast<THotSpotTargetEvent V::*>(&V::OnHotSpotTargetCovered))
        .Event("OnHistoryChange", static_cast<TNotifyEvent V::*>(&V::OnHistoryChange))
        .Event("OnBlankWindowRequest", static_cast<TWindowRequestEvent V::*>(&V::OnBlankWindowRequest))
        .Event("OnProcessing", static_cast<TProcessingEvent V::*>(&V::OnProcessing));
}
