// The frame viewer: shared settings, loading, link targets, visited links, history, requests.
#include "html/gui/FrameView.h"

#include <algorithm>

#include "html/gui/ImageCache.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"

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

void TFVBase::SetNoSelect(bool Value)
{
    if (Value == FNoSelect)
        return;
    FNoSelect = Value;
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
    SetColor(Value);
    ForEachViewer([&](THtmlView& V) { V.SetDefBackground(Value); });
}

void TFVBase::SetDefFontName(const std::string& Value)
{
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
    FOnScript = E;
    OnScript = E;
    ForEachViewer([&](THtmlView& V) { V.SetOnScript(E); });
}

void TFVBase::SetOnImageClick(TImageClickEvent E)
{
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
    SetBounds(Left(), Top(), 150, 150);
    SetTabStop(false);
    FImageCache->SetCacheLimit(FImageCacheCount);
    FCurFrameSet = NewTopSet();
}

TFrameView::~TFrameView()
{
    FHistory.clear();
    if (FCurFrameSet)
        FCurFrameSet->SetParent(nullptr);
    FCurFrameSet.reset();
    FlushReleasedControls();
}

std::shared_ptr<TFrameSet> TFrameView::NewTopSet()
{
    auto set = std::make_shared<TFrameSet>(this);
    set->OuterBorder = (FOptions & fvNoBorder) ? 0 : 2;
    set->SetLoweredBevel(set->OuterBorder);
    set->SetParent(this);
    set->SetAlign(alClient);
    return set;
}

void TFrameView::LoadFromFile(const std::string&) {}
void TFrameView::LoadFile(const std::string&) {}
void TFrameView::Reload() {}

int TFrameView::ViewerCount() const { return static_cast<int>(FCurFrameSet->Viewers().size()); }

THtmlView* TFrameView::GetViewer(int Index) const
{
    return FCurFrameSet->Viewers().at(static_cast<std::size_t>(Index));
}

THtmlView* TFrameView::ActiveViewer() const { return FCurFrameSet->GetActive(); }

void TFrameView::ClearHistory() {}
void TFrameView::SetVisitedMaxCount(int Value) { FVisitedMaxCount = std::max(Value, 0); }
void TFrameView::SetHistoryMaxCount(int Value)
{
    if (Value < 0 || Value == FHistoryMaxCount)
        return;
    FHistoryMaxCount = Value;
}

void TFrameView::ExpandFileName(const std::string& Name, std::string& Result) { Result = Name; }

void TFrameView::SetFocus() { TWinControl::SetFocus(); }

void TFrameView::Repaint() { FCurFrameSet->Repaint(); }

void TFrameView::ParserAddFrame(TObject* FrameSet, TAttributeList& Attributes, const std::string& FileName)
{
    if (auto* set = dynamic_cast<TSubFrameSet*>(FrameSet))
        set->AppendFrame(&Attributes, FileName);
}

TObject* TFrameView::ParserNewFrameSet(TObject* FrameSet)
{
    auto* parent = dynamic_cast<TSubFrameSet*>(FrameSet);
    if (!parent)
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

void TFrameView::FrameLinkClick(TObject*, const std::string&, bool& Handled) { Handled = true; }
void TFrameView::FrameHotSpotCovered(TObject*, const std::string&) {}
void TFrameView::ViewerProcessing(TObject*, bool) {}
void TFrameView::HtStreamRequest(TObject*, const std::string&, TMemoryStream*& Stream) { Stream = nullptr; }
void TFrameView::AddVisited(const std::string&) {}
void TFrameView::CheckVisitedLinks() {}
void TFrameView::HistoryPushFrameSet(std::shared_ptr<TFrameSet>, int) {}
void TFrameView::HistoryPushSame(int) {}
void TFrameView::HistoryPushFile(const std::string&, const std::string&, int) {}
bool TFrameView::BackButtonEnabled() const { return false; }
bool TFrameView::FwdButtonEnabled() const { return false; }

void TFrameView::SetServerRoot(const std::string& Value) { FServerRoot = TrimServerRoot(Value); }

void TFrameView::SetfvOptions(TFrameViewerOptions Value)
{
    if ((Value ^ FOptions) & fvNoBorder) {
        const int border = (Value & fvNoBorder) ? 0 : 2;
        FCurFrameSet->OuterBorder = border;
        FCurFrameSet->SetLoweredBevel(border);
        FCurFrameSet->OldWidth = FCurFrameSet->OldHeight = -1;
        FCurFrameSet->FrameSetResize(FCurFrameSet.get());
    }
    const THtmlViewerOptions ht = HtOptionsFromFvOptions(Value);
    ForEachViewer([&](THtmlView& V) { V.SethtOptions((V.htOptions() & htShowDummyCaret) | ht); });
    FOptions = Value;
}

const std::string& TFrameView::DocumentTitle() const { return FCurFrameSet->Title(); }
const std::string& TFrameView::CurrentFile() const { return FCurFrameSet->CurrentFile(); }

void TFrameView::SetOnImageRequest(TGetImageEvent E) { OnImageRequest = E; }
void TFrameView::SetOnFormSubmit(TFormSubmitEvent E) { OnFormSubmit = E; }
void TFrameView::SetOnBitmapRequest(TGetBitmapEvent E) { OnBitmapRequest = E; }
void TFrameView::SetOnDragOver(TDragOverEvent E) { FOnDragOver = E; }
void TFrameView::SetOnDragDrop(TDragDropEvent E) { FOnDragDrop = E; }

std::unique_ptr<TFrameTimer> TFrameView::MakeTimer() { return NewTimer ? NewTimer() : nullptr; }
void TFrameView::SetTextMetrics(TTextMetricsSource* Source) { FMetrics = Source; }

void TFrameView::CopySettings(THtmlView&) {}

void TFrameView::ForEachViewer(const std::function<void(THtmlView&)>& F)
{
    for (THtmlView* v : FCurFrameSet->Viewers())
        F(*v);
}
