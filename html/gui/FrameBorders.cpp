// Frame set sizes: the FRAMESET attributes, the sizes from ROWS and COLS, fitting the children into the
// client area, and the borders between them.
#include <algorithm>

#include "html/HtmlParse.h"
#include "html/gui/FrameView.h"

void TSubFrameSet::SetAttributes(TAttributeList& Attributes)
{
    if (const TAttribute* a = Attributes.Find(Symb::RowsAttr)) {
        Rows = true;
        Dim = ParseDimensionList(a->Text);
    }
    if (const TAttribute* a = Attributes.Find(Symb::ColsAttr); a && Dim.size() <= 1) {
        Rows = false;
        Dim = ParseDimensionList(a->Text);
    }
    if (this != MasterSet || (FrameViewer().fvOptions() & fvNoBorder))
        return;
    const TAttribute* b = Attributes.Find(Symb::BorderAttr);
    if (!b)
        b = Attributes.Find(Symb::FrameBorderAttr);
    if (b) {
        BorderSize = std::clamp(b->Value, 0, 2);
        OuterBorder = std::max(2 - BorderSize, 0);
        SetLoweredBevel(OuterBorder);
    } else {
        BorderSize = 2;
    }
}

void TFrameBase::CalcSizes(int, int, int, int) {}

void TfvFrame::CalcSizes(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FFrameSet)
        FFrameSet->CalcSizes(ALeft, ATop, AWidth, AHeight);
}

void TSubFrameSet::CalcSizes(int ALeft, int ATop, int AWidth, int AHeight)
{
    Sizes = CalcFrameSizes(Dim, Rows ? AHeight : AWidth);
    TotalSizes = 0;
    for (int s : Sizes)
        TotalSizes += s;
    int offset = 0;
    for (std::size_t i = 0; i < FChildren.size() && i < Sizes.size(); ++i) {
        if (Rows)
            FChildren[i]->CalcSizes(ALeft, ATop + offset, AWidth, Sizes[i]);
        else
            FChildren[i]->CalcSizes(ALeft + offset, ATop, Sizes[i], AHeight);
        offset += Sizes[i];
    }
}

void TSubFrameSet::FitFrames()
{
    if (FChildren.empty())
        return;
    TRect r = ClientRect();
    r.Left += OuterBorder;
    r.Top += OuterBorder;
    r.Right -= OuterBorder;
    r.Bottom -= OuterBorder;
    const int extent = std::max(Rows ? r.Height() : r.Width(), 0);
    const std::vector<int> shares = FitFrameShares(Sizes, extent);
    BorderPos.assign(FChildren.size() + 1, 0);
    int offset = 0;
    for (std::size_t i = 0; i < FChildren.size(); ++i) {
        const int share = i < shares.size() ? shares[i] : 0;
        if (Rows)
            FChildren[i]->SetBounds(r.Left, r.Top + offset, std::max(r.Width(), 0), share);
        else
            FChildren[i]->SetBounds(r.Left + offset, r.Top, share, std::max(r.Height(), 0));
        offset += share;
        BorderPos[i + 1] = offset;
    }
}

void TFrameSet::FrameSetResize(TObject*)
{
    const int w = std::max(ClientWidth() - 2 * OuterBorder, 0);
    const int h = std::max(ClientHeight() - 2 * OuterBorder, 0);
    if (w == OldWidth && h == OldHeight)
        return;
    OldWidth = w;
    OldHeight = h;
    CalcSizes(OuterBorder, OuterBorder, w, h);
    FitFrames();
}

void TFrameBase::BorderMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TFrameBase::BorderMouseMove(TObject*, TShiftState, int, int) {}
void TFrameBase::BorderMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TFrameBase::BorderDragLost() {}
void TfvFrame::BorderMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TfvFrame::BorderMouseMove(TObject*, TShiftState, int, int) {}
void TfvFrame::BorderMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TSubFrameSet::BorderMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TSubFrameSet::BorderMouseMove(TObject*, TShiftState, int, int) {}
void TSubFrameSet::BorderMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TSubFrameSet::BorderDragLost() {}
void TFrameSet::BorderMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    TSubFrameSet::BorderMouseMove(Sender, Shift, X, Y);
}

bool TFrameBase::CheckNoResize(bool& Lower, bool& Upper)
{
    Lower = Upper = false;
    return false;
}

bool TfvFrame::CheckNoResize(bool& Lower, bool& Upper)
{
    Lower = Upper = FNoReSize;
    return FNoReSize;
}

bool TSubFrameSet::CheckNoResize(bool& Lower, bool& Upper)
{
    Lower = Upper = false;
    bool any = false;
    NoResize.fill(false);
    const int n = static_cast<int>(FChildren.size());
    for (int i = 0; i < n; ++i) {
        bool l = false, u = false;
        if (FChildren[static_cast<std::size_t>(i)]->CheckNoResize(l, u)) {
            any = true;
            if (i < MaxFrameEntries)
                NoResize[static_cast<std::size_t>(i)] = true;
            if (i + 1 <= MaxFrameEntries)
                NoResize[static_cast<std::size_t>(i + 1)] = true;
            if (i == 0 && l)
                Lower = true;
            if (i == n - 1 && u)
                Upper = true;
        }
    }
    return any;
}
