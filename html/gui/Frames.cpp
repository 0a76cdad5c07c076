// Frames and frame sets: building the tree, loading contents, frame histories, META refresh.
#include "html/gui/Frames.h"

#include <algorithm>
#include <atomic>

#include "html/HtmlParse.h"
#include "html/HtmlSupport.h"
#include "html/gui/FrameView.h"
#include "html/gui/HtmlView.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Timer.h"

namespace {

std::atomic<int> LiveSubFrameSets{0};

} // namespace

uint32_t RefreshDelayMs(int64_t Seconds) noexcept
{
    if (Seconds < 1)
        Seconds = 1;
    if (Seconds > MaxTimerMs / 1000)
        return MaxTimerMs;
    return static_cast<uint32_t>(Seconds * 1000);
}

// ---------------------------------------------------------------------------------------------
// TFrameBase

TFrameBase::TFrameBase(TComponent* AOwner, TFrameSet* Master) : TCustomPanel(AOwner), MasterSet(Master)
{
    SetBevelOuter(bvNone);
    SetCaption("");
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (PassesMouseToHost()) {
            if (MasterSet && FrameViewer().OnMouseDown)
                FrameViewer().OnMouseDown(Sender, Button, Shift, X, Y);
        } else {
            BorderMouseDown(Sender, Button, Shift, X, Y);
        }
    };
    OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        if (PassesMouseToHost()) {
            if (MasterSet && FrameViewer().OnMouseMove)
                FrameViewer().OnMouseMove(Sender, Shift, X, Y);
        } else {
            BorderMouseMove(Sender, Shift, X, Y);
        }
    };
    OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (PassesMouseToHost()) {
            if (MasterSet && FrameViewer().OnMouseUp)
                FrameViewer().OnMouseUp(Sender, Button, Shift, X, Y);
        } else {
            BorderMouseUp(Sender, Button, Shift, X, Y);
        }
    };
}

TFrameBase::~TFrameBase() = default;

TFrameView& TFrameBase::FrameViewer() const { return MasterSet->FrameView(); }

void TFrameBase::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_CAPTURECHANGED || Message.Msg == WM_KILLFOCUS)
        BorderDragLost();
    TCustomPanel::WndProc(Message);
}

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

void TFrameBase::SetLoweredBevel(int Width)
{
    if (Width > 0) {
        SetBevelWidth(Width);
        SetBevelOuter(bvLowered);
    } else {
        SetBevelOuter(bvNone);
    }
    if (auto* f = dynamic_cast<TfvFrame*>(this))
        f->PlaceContent();
}

// ---------------------------------------------------------------------------------------------
// TfvFrame

TfvFrame::TfvFrame(TComponent* AOwner, TFrameSet* Master, TAttributeList* Attributes, const std::string&,
                   TSubFrameSet* ParentSet)
    : TFrameBase(AOwner, Master)
{
    LocalParent = ParentSet;
    if (ParentSet)
        CharSet = ParentSet->CharSet;
    SetLoweredBevel(ParentSet ? ParentSet->BorderSize : 0);
    FMarginWidth = Master->FrameView().MarginWidth();
    FMarginHeight = Master->FrameView().MarginHeight();
    if (!Attributes)
        return;
    for (int i = 0; i < Attributes->Count(); ++i) {
        const TAttribute& a = *Attributes->Items(i);
        switch (a.Which) {
        case Symb::MarginWidthAttr: FMarginWidth = std::clamp(a.Value, 0, 5000); break;
        case Symb::MarginHeightAttr: FMarginHeight = std::clamp(a.Value, 0, 5000); break;
        case Symb::ScrollingAttr: FNoScroll = SameText(a.Text, "NO"); break;
        case Symb::NoResizeAttr: FNoReSize = true; break;
        case Symb::NameAttr: FWinName = a.Text; break;
        case Symb::SrcAttr: SetSourceAndDest(a.Text, ""); break;
        default: break;
        }
    }
    if (!FWinName.empty())
        Master->AddName(FWinName, this);
}

TfvFrame::~TfvFrame()
{
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    if (MasterSet) {
        if (!FWinName.empty())
            MasterSet->RemoveName(FWinName, this);
        MasterSet->RemoveFrame(this);
        if (FViewer)
            MasterSet->RemoveViewer(FViewer);
    }
    delete FViewer;
    FViewer = nullptr;
    if (FFrameSet)
        FFrameSet->SetParent(nullptr);
    FFrameSet.reset();
    FHistory.clear();
}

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

void TfvFrame::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFrameBase::SetBounds(ALeft, ATop, AWidth, AHeight);
    PlaceContent();
    if (FFrameSet)
        FFrameSet->FitFrames();
}

void TfvFrame::PlaceContent()
{
    const TRect r = InnerRect();
    if (FViewer)
        FViewer->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (FFrameSet)
        FFrameSet->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TfvFrame::Repaint()
{
    if (FViewer)
        FViewer->Repaint();
    else if (FFrameSet)
        FFrameSet->Repaint();
    TControl::Repaint();
}

void TfvFrame::UpdateFrameList()
{
    MasterSet->Frames().push_back(this);
    if (FViewer)
        MasterSet->Viewers().push_back(FViewer);
    if (FFrameSet)
        FFrameSet->UpdateFrameList();
}

void TfvFrame::LoadContent(EventRec*) {}
void TfvFrame::ReloadContent(int) {}
void TfvFrame::UnloadContent() {}
void TfvFrame::LoadSource(const std::string&, const std::string&, bool, bool) {}
void TfvFrame::AddFrameHistory(const std::string&, int) {}
void TfvFrame::PushFrameHistory(const std::string&, int, int) {}
void TfvFrame::ClearFrameHistory()
{
    FHistory.clear();
    HistoryIndex = 0;
}
void TfvFrame::ViewerMetaRefresh(TObject*, int, const std::string&) {}
void TfvFrame::RefreshTimerTick() {}

// ---------------------------------------------------------------------------------------------
// TSubFrameSet

TSubFrameSet::TSubFrameSet(TComponent* AOwner, TFrameSet* Master) : TFrameBase(AOwner, Master ? Master : nullptr)
{
    ++LiveSubFrameSets;
    SetParentColor(true);
    if (Master) {
        BorderSize = Master->BorderSize;
        CharSet = Master->CharSet;
    }
    OnResize = [this](TObject*) { FitFrames(); };
}

TSubFrameSet::~TSubFrameSet()
{
    if (MasterSet && MasterSet != this && MasterSet->DraggedSet == this)
        MasterSet->DraggedSet = nullptr;
    if (FRefreshTimer)
        FRefreshTimer->Stop();
    while (!FChildren.empty()) {
        TFrameBase* c = FChildren.back();
        FChildren.pop_back();
        delete c;
    }
    --LiveSubFrameSets;
}

int TSubFrameSet::InstanceCount() noexcept { return LiveSubFrameSets; }

void TSubFrameSet::Resize() { TFrameBase::Resize(); }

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
    ++MasterSet->FramesMade;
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
    while (static_cast<int>(FChildren.size()) < static_cast<int>(Dim.size()))
        AppendFrame(nullptr, "");
    while (Dim.size() < FChildren.size())
        Dim.push_back(-1);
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
    TControl::Repaint();
}

void TSubFrameSet::ClearFrameSet()
{
    while (!FChildren.empty()) {
        TFrameBase* c = FChildren.back();
        FChildren.pop_back();
        delete c;
    }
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

void TSubFrameSet::LoadContent(EventRec*) {}
void TSubFrameSet::ReloadContent(int) {}
void TSubFrameSet::UnloadContent() {}
void TSubFrameSet::RefreshTimerTick() {}
void TSubFrameSet::LoadSingleFrame(const std::string&, const std::string&) {}
void TSubFrameSet::ProcessMeta(TObject*, const std::string&, const std::string&, const std::string&) {}
void TSubFrameSet::StartRefreshTimer() {}
void TSubFrameSet::ApplyHead(const TFrameSetHead&) {}

TFrameSetHead TSubFrameSet::ParseInto(const TFrameSetSource& Source)
{
    return ParseFrameSet(FrameViewer(), this, Source,
                         [this](TObject* Sender, const std::string& HttpEq, const std::string& Name,
                                const std::string& Content) { ProcessMeta(Sender, HttpEq, Name, Content); });
}

// ---------------------------------------------------------------------------------------------
// TFrameSet

TFrameSet::TFrameSet(TFrameView* AOwner) : TSubFrameSet(nullptr, nullptr), FFrameView(AOwner)
{
    MasterSet = this;
    CharSet = AOwner->CharSet();
    BorderSize = (AOwner->fvOptions() & fvNoBorder) ? 0 : 2;
    OnResize = [this](TObject* Sender) { FrameSetResize(Sender); };
}

TFrameSet::~TFrameSet()
{
    while (!FChildren.empty()) {
        TFrameBase* c = FChildren.back();
        FChildren.pop_back();
        delete c;
    }
}

void TFrameSet::UpdateFrameList()
{
    FFrames.clear();
    FViewers.clear();
    TSubFrameSet::UpdateFrameList();
}

void TFrameSet::RefreshTimerTick() {}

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
    FramesMade = 0;
}

void TFrameSet::EndFrameSet(const TFrameSetHead* Head)
{
    if (Head)
        FTitle = Head->Title;
    TSubFrameSet::EndFrameSet(Head);
    CalcSizes(0, 0, ClientWidth(), ClientHeight());
}

void TFrameSet::Repaint() { TSubFrameSet::Repaint(); }

void TFrameSet::LoadFromFile(const std::string&, const std::string&) {}
void TFrameSet::ClearForwards() {}

bool TFrameSet::RequestEvent() const
{
    const TFrameView& v = *FFrameView;
    return v.OnStringsRequest || v.OnStreamRequest || v.OnBufferRequest || v.OnFileRequest;
}

bool TFrameSet::TriggerEvent(const std::string&, EventRec& Rec)
{
    Rec = EventRec{};
    return false;
}

THtmlView* TFrameSet::GetActive() const
{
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

void TFrameSet::AddName(const std::string& Name, TfvFrame* Frame) { FFrameNames.emplace(UpperCase(Name), Frame); }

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
