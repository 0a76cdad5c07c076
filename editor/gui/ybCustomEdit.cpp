// The editing control: the editing model on a window. Here its making, font and cell, options and repaint
// requests; scrolling, painting, input, the clipboard and form reading are in ybCustomEdit*.cpp beside it.
#include "editor/gui/ybCustomEdit.h"

#include "editor/gui/ybExportHost.h"
#include "editor/gui/ybInternalImage.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/ImageList.h"

#include <algorithm>

namespace {

TRect UnionRect(const TRect& a, const TRect& b)
{
    if (IsRectEmpty(a))
        return b;
    if (IsRectEmpty(b))
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

} // namespace

TybCustomEdit::TybCustomEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    InstallEditorExportHost();
    SetEventSender(this);
    SetWidth(200);
    SetHeight(150);
    SetCursor(crIBeam);
    SetColor(clWindow);
    SetParentFont(false);
    SetParentColor(false);
    SetTabStop(true);
    TFont font;
    font.SetName("Courier New");
    font.SetSize(10);
    font.SetCharset(DEFAULT_CHARSET);
    font.SetPitch(fpFixed);
    SetFont(font);
    RecreateWnd();
    MeasureCharCell();
    RecalcViewSize(false);
    // An external image list is watched so that the editor forgets it when it is destroyed.
    BookMarkOptions().OnChange = [this](TObject*) {
        if (TImageList* images = BookMarkOptions().BookmarkImages())
            FreeNotification(images);
        InvalidateGutter();
    };
}

TybCustomEdit::~TybCustomEdit()
{
    // The highlighter goes on living; it must not keep a notice for an editor that is gone.
    if (TybCustomHighLighter* highlighter = HighLighter())
        RemoveFreeNotification(highlighter);
    if (TImageList* images = BookMarkOptions().BookmarkImages())
        RemoveFreeNotification(images);
    BookMarkOptions().OnChange = nullptr;
}

void TybCustomEdit::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
        Params.Style |= WS_HSCROLL;
    // Children placed on the editor are never painted over.
    Params.Style |= WS_CLIPCHILDREN;
    // A single border is drawn sunken, as the client edge.
    if (borderStyle_ == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TybCustomEdit::SetBorderStyle(TBorderStyle Value)
{
    if (Value != borderStyle_) {
        borderStyle_ = Value;
        RecreateWnd();
    }
}

void TybCustomEdit::SetScrollBars(TScrollStyle Value)
{
    if (Value != scrollBars_) {
        scrollBars_ = Value;
        RecreateWnd();
        RecalcViewSize(false);
        Invalidate();
    }
}

void TybCustomEdit::SetExtraLineSpacing(int Value)
{
    extraLineSpacing_ = Value;
    MeasureCharCell();
    RecalcViewSize(true);
}

void TybCustomEdit::Loaded()
{
    TCustomControl::Loaded();
    GutterChanged();
}

void TybCustomEdit::MeasureCharCell()
{
    // The cell never grows for a styled token: its height is measured in italic when some attribute is
    // italic, its width in bold when some attribute is bold (the font's own style without a highlighter).
    TFontStyles used = Font()->Style();
    if (TybCustomHighLighter* highlighter = HighLighter()) {
        used = 0;
        for (int i = 0; i < highlighter->GetAttribCount(); ++i)
            if (const TybHighLightAttributes* attr = highlighter->GetAttribute(i))
                used |= attr->Style();
    }
    if (!drawer_)
        drawer_ = std::make_unique<TheTextDrawer>(0, Font());
    else
        drawer_->SetBaseFont(Font());
    drawer_->SetBaseStyle(used & fsItalic);
    const int height = std::max(drawer_->GetCharHeight() + extraLineSpacing_, 1);
    drawer_->SetBaseStyle(used & fsBold);
    const int width = std::max(drawer_->GetCharWidth(), 1);
    SetViewMetrics(width, height, LinesInWindow(), CharsInWindow());
}

void TybCustomEdit::RecalcViewSize(bool Full)
{
    const int lines = std::max(ClientHeight() / LineHeight(), 0);
    const int chars = std::max((ClientWidth() - GutterWidth() - 2) / CharWidth(), 0);
    SetViewMetrics(CharWidth(), LineHeight(), lines, chars);
    if (!Full) {
        UpdateScrollRanges();
        return;
    }
    // A new cell: the line numbers need a gutter of their width, and the caret takes the cell's size.
    if (Gutter().ShowLineNumbers())
        GutterChanged();
    else
        UpdateScrollRanges();
    RecreateCaret();
    Invalidate();
}

void TybCustomEdit::RecreateCaret()
{
    InvalidateRectangle(caretRect_);
    caretRect_ = CaretRect();
    InvalidateRectangle(caretRect_);
}

namespace {

// A font whose average and widest characters are equally wide.
bool IsFixedPitch(const TFont& Font)
{
    TCanvas canvas;
    canvas.SetFont(Font);
    const TTextMetric metric = canvas.GetTextMetrics();
    return metric.tmAveCharWidth == metric.tmMaxCharWidth;
}

} // namespace

void TybCustomEdit::FontChanged()
{
    // However the font was set, a proportional face is never used: the face shown before stays, with the
    // new font's size, style and colour.
    if (!keepingFixedPitch_ && fixedFace_ != Font()->Name() && !IsFixedPitch(*Font())) {
        TFont font(*Font());
        font.SetName(fixedFace_);
        font.SetPitch(fpFixed);
        keepingFixedPitch_ = true;
        const auto done = OnScopeExit([this] { keepingFixedPitch_ = false; });
        Font()->Assign(font);
        return; // the assignment changed the font again and came through here
    }
    fixedFace_ = Font()->Name();
    TCustomControl::FontChanged();
    MeasureCharCell();
    RecalcViewSize(true);
}

void TybCustomEdit::SetEditorFont(const TFont& Value)
{
    SetFont(Value);
    FontChanged();
}

void TybCustomEdit::SetHighLighter(TybCustomHighLighter* Value)
{
    TybCustomHighLighter* old = HighLighter();
    if (Value == old)
        return;
    if (old != nullptr)
        RemoveFreeNotification(old);
    if (Value != nullptr)
        FreeNotification(Value);
    TybEditModel::SetHighLighter(Value);
    MeasureCharCell();
    RecalcViewSize(true);
}

void TybCustomEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == static_cast<TComponent*>(HighLighter())) {
        HighLighterDestroyed(HighLighter());
        MeasureCharCell();
        InvalidateTextLines(-1, -1);
    }
    if (Operation == opRemove && AComponent != nullptr &&
        AComponent == static_cast<TComponent*>(BookMarkOptions().BookmarkImages())) {
        BookMarkOptions().SetBookmarkImages(nullptr);
        InvalidateGutter();
    }
}

void TybCustomEdit::Resize()
{
    TCustomControl::Resize();
    RecalcViewSize(false);
    // A wider window may show the text's end: the first column comes back into range.
    SetLeftColumn(LeftColumn());
}

void TybCustomEdit::SetOptions(TybEditorOptions Value)
{
    const bool dropFiles = HasOption(ybeoDropFiles);
    TybEditModel::SetOptions(Value);
    if (dropFiles != HasOption(ybeoDropFiles))
        SetAcceptFiles(HasOption(ybeoDropFiles));
}

void TybCustomEdit::SetRightEdge(int Value)
{
    if (Value != rightEdge_) {
        rightEdge_ = Value;
        Invalidate();
    }
}

void TybCustomEdit::SetRightEdgeColor(TColor Value)
{
    if (Value != rightEdgeColor_) {
        rightEdgeColor_ = Value;
        const int x = rightEdge_ * CharWidth() + TextOffset();
        InvalidateRectangle(TRect{x - 1, 0, x + 2, ClientHeight()});
    }
}

void TybCustomEdit::SetHideSelection(bool Value)
{
    if (Value != hideSelection_) {
        hideSelection_ = Value;
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Repaint requests

void TybCustomEdit::InvalidateRectangle(const TRect& R)
{
    if (IsRectEmpty(R))
        return;
    if (LinesChanging())
        pending_ = UnionRect(pending_, R);
    else
        InvalidateRect(Handle(), &R, false);
}

void TybCustomEdit::InvalidateTextLines(int First, int Last)
{
    if (First == -1 && Last == -1)
        ForgetLongLine(); // the highlighter or the look changed
    InvalidateLineBand(First, Last, GutterWidth(), ClientWidth());
}

void TybCustomEdit::InvalidateGutterLines(int First, int Last) { InvalidateLineBand(First, Last, 0, GutterWidth()); }

// Lines First..Last (either order, clamped to the visible ones) between Left and Right; -1, -1 is the
// whole height.
void TybCustomEdit::InvalidateLineBand(int First, int Last, int Left, int Right)
{
    if (!Visible())
        return;
    if (First == -1 && Last == -1) {
        InvalidateRectangle(TRect{Left, 0, Right, ClientHeight()});
        return;
    }
    if (Last < First)
        std::swap(First, Last);
    First = std::max(First, TopLine());
    Last = std::min(Last, TopLine() + LinesInWindow());
    if (Last >= First)
        InvalidateRectangle(
            TRect{Left, (First - TopLine()) * LineHeight(), Right, (Last - TopLine() + 1) * LineHeight()});
}

void TybCustomEdit::InvalidateTextLine(int Line)
{
    if (!Visible() || Line < TopLine() || Line > TopLine() + LinesInWindow() || Line > LineCount())
        return;
    const int y = (Line - TopLine()) * LineHeight();
    InvalidateRectangle(TRect{0, y, ClientWidth(), y + LineHeight()});
}

void TybCustomEdit::LinesChangedView()
{
    // A splice has told the long line's places what it changed; lines going in or out change the line
    // count, which the places are kept for.
    if (!LinesOnlySpliced())
        ForgetLongLine();
    const TRect r = pending_;
    pending_ = TRect{};
    if (!IsRectEmpty(r))
        InvalidateRect(Handle(), &r, false);
}

void TybCustomEdit::SetGutterWidth(int Value)
{
    TybEditModel::SetGutterWidth(Value);
    RecalcViewSize(false);
    Invalidate();
}

namespace {
// Registered when the program starts, before any description that names the editor is read.
[[maybe_unused]] const bool kEditorClassRegistered = (RegisterybCustomEdit(), true);
} // namespace
