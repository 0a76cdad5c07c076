// The editing control: the editing model on a window, with painting of plain text, scroll bars,
// repaint of line bands, keys through the key bindings to the editor commands, and basic mouse handling.
#include "editor/gui/ybCustomEdit.h"

#include "editor/gui/ybExportHost.h"
#include "editor/gui/ybInternalImage.h"
#include "editor/model/ybClipboardBlock.h"
#include "editor/store/ybLocalStr.h"
#include "editor/store/ybSupportProcs.h"
#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/ShortCut.h"
#include "platform/gui/Application.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Ime.h"
#include "platform/gui/Keyboard.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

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

// The number of the private block format, the same for the whole run.
UINT BlockFormat()
{
    static const UINT format = RegisterClipboardFormat(kybClipboardFormatName);
    return format;
}
// Registered when the program starts, so that blocks from other editors are recognised at once.
[[maybe_unused]] const UINT kBlockFormatAtStart = BlockFormat();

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

// ---------------------------------------------------------------------------------------------------------
// Scrolling

namespace {

// The largest position a scroll bar carries; longer ranges are scaled down to it.
constexpr int kScrollScale = 32767;

// A * B / C rounded, without overflow, for non-negative values and C > 0.
int ScaleBy(int A, int B, int C) { return static_cast<int>((static_cast<long long>(A) * B + C / 2) / C); }

// Sets one bar to show Position of a range 1..Extent with a page of Page: directly while the extent fits a
// scroll position, scaled to 0..kScrollScale beyond.
void SetBar(HWND Handle, int Bar, int Extent, int Page, int Position)
{
    SCROLLINFO info;
    // A bar that is not needed is disabled, not hidden, so the text area keeps its size.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (Extent > kScrollScale) {
        info.nMin = 0;
        info.nMax = kScrollScale;
        info.nPage = static_cast<UINT>(std::max(ScaleBy(kScrollScale, Page, Extent), 1));
        info.nPos = ScaleBy(kScrollScale, Position, Extent);
    } else {
        info.nMin = 1;
        info.nMax = std::max(Extent, 1);
        info.nPage = static_cast<UINT>(std::max(Page, 1));
        info.nPos = Position;
    }
    SetScrollInfo(Handle, Bar, info, true);
}

// The first visible line or column for a thumb at Position of a bar set by SetBar.
int FromThumb(int Extent, int Position)
{
    return Extent > kScrollScale ? ScaleBy(Extent, Position, kScrollScale) : Position;
}

} // namespace

int TybCustomEdit::VerticalExtent() const { return LineCount() + std::max(LinesInWindow(), 1) - 1; }

int TybCustomEdit::HorizontalExtent(bool WithView) const
{
    // The columns the visible lines, the caret and the view reach: any column of the text in view can be
    // scrolled to, and finding the longest line costs a window's lines, not the text's.
    int extent = std::max(MaxScrollWidth, GetCaretX());
    if (WithView)
        extent = std::max(extent, LeftColumn() + CharsInWindow() - 1);
    const int last = std::min(LineCount(), TopLine() + LinesInWindow());
    for (int line = TopLine(); line <= last; ++line) {
        // The line as shown: its tabs take their display columns.
        const std::size_t length = Lines().LineText(line - 1).size();
        const int end = LogicalToDisplayColumn(line, static_cast<int>(std::min<std::size_t>(length, INT_MAX - 2)) + 1);
        extent = std::max(extent, end);
    }
    return extent;
}

void TybCustomEdit::UpdateScrollRanges()
{
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        SetBar(Handle(), SB_VERT, VerticalExtent(), LinesInWindow(), TopLine());
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
        SetBar(Handle(), SB_HORZ, HorizontalExtent(), CharsInWindow(), LeftColumn());
}

void TybCustomEdit::SetTopLine(int Value)
{
    Value = ClampInt(Value, 1, std::max(LineCount(), 1));
    if (Value != TopLine()) {
        const int distance = TopLine() - Value;
        TybEditModel::SetTopLine(Value);
        if (PaintLock() == 0)
            UpdateScrollRanges(); // inside a lock the model marks them pending
        // A short move shifts the picture and paints only the lines it uncovers. While the lines change
        // the pending repaint stands in the old places, so everything is painted again.
        if (std::abs(distance) < LinesInWindow() && !LinesChanging() && Visible()) {
            const int dy = distance * LineHeight();
            ScrollWindow(Handle(), 0, dy);
            OffsetRect(caretRect_, 0, dy); // the caret's picture moved with the text
        } else {
            Invalidate();
        }
    }
}

void TybCustomEdit::SetLeftColumn(int Value)
{
    // The view's own reach does not count: a wider window pulls the first column back.
    Value = ClampInt(Value, 1, std::max(HorizontalExtent(false) - CharsInWindow() + 1, 1));
    if (Value != LeftColumn()) {
        TybEditModel::SetLeftColumn(Value);
        if (PaintLock() == 0)
            UpdateScrollRanges(); // inside a lock the model marks them pending
        Invalidate();
    }
}

void TybCustomEdit::Scroll(int Bar, int Code, int Position)
{
    const bool vertical = Bar == SB_VERT;
    const int page = std::max(vertical ? LinesInWindow() : CharsInWindow(), 1);
    const int current = vertical ? TopLine() : LeftColumn();
    int target = current;
    scrolling_ = true;
    switch (Code) {
    case SB_ENDSCROLL:
        scrolling_ = false;
        ShowScrollHint(false);
        return;
    case SB_LINEUP: target = current - 1; break;
    case SB_LINEDOWN: target = current + 1; break;
    case SB_PAGEUP: target = current - page; break;
    case SB_PAGEDOWN: target = current + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = FromThumb(vertical ? VerticalExtent() : HorizontalExtent(), Position); break;
    case SB_TOP: target = 1; break;
    case SB_BOTTOM: target = vertical ? LineCount() : HorizontalExtent(); break;
    default: return;
    }
    if (vertical)
        SetTopLine(target);
    else
        SetLeftColumn(target);
    UpdateScrollRanges();
    if (vertical && (Code == SB_THUMBTRACK || Code == SB_THUMBPOSITION) && HasOption(ybeoShowScrollHint))
        ShowScrollHint(true);
    Update();
}

namespace {
// One hint window for every editor, made on first use and kept until the program ends.
THintWindow* ScrollHintWindow()
{
    static THintWindow* hint = [] {
        auto* made = new THintWindow(nullptr);
        made->SetVisible(false);
        return made;
    }();
    return hint;
}
} // namespace

void TybCustomEdit::ShowScrollHint(bool Show)
{
    THintWindow* hint = ScrollHintWindow();
    if (!Show) {
        hint->ActivateHint(TRect{}, "");
        hint->ReleaseHandle();
        return;
    }
    hint->SetColor(Application != nullptr ? Application->HintColor() : clInfoBk);
    const std::string text = Format(ybLoadStr(ybsTopLine), TopLine());
    TRect r = hint->CalcHintRect(200, text);
    const TPoint at = ClientToScreen(TPoint{ClientWidth() - r.Right - 4, 10});
    OffsetRect(r, at.X, at.Y);
    hint->ActivateHint(r, text);
}

void TybCustomEdit::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        Scroll(Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, static_cast<SHORT>(Message.WParamLo()),
               static_cast<SHORT>(Message.WParamHi()));
        return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (wantTabs_ && GetKeyState(VK_CONTROL) >= 0)
            Message.Result |= DLGC_WANTTAB;
        return;
    case WM_IME_COMPOSITION:
        if ((Message.LParam & GCS_RESULTSTR) != 0) {
            HIMC context = ImmGetContext(Handle());
            const long length = ImmGetCompositionString(context, GCS_RESULTSTR, nullptr, 0);
            std::string text(static_cast<std::size_t>(std::max(length, 0L)), '\0');
            if (length > 0)
                ImmGetCompositionString(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(length));
            ImmReleaseContext(Handle(), context);
            // The text is typed here and not handed on: the platform would echo it as key presses.
            imeSkip_ = 0;
            if (!text.empty())
                ExecuteEditorCommand(ecImeStr, '\0', const_cast<char*>(text.c_str()));
            return;
        }
        break;
    case WM_IME_NOTIFY:
        if (Message.WParam == IMN_SETOPENSTATUS) {
            HIMC context = ImmGetContext(Handle());
            ImmSetCompositionFont(context, *Font());
            ImmReleaseContext(Handle(), context);
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------------------
// Painting: the gutter and the text area of the lines and columns the clip touches, the caret on top

namespace {

// Whether Text holds only blanks (such a token joins a run of any colour on an equal background).
bool IsBlank(std::string_view Text) noexcept
{
    return std::all_of(Text.begin(), Text.end(), [](char c) { return c == ' '; });
}

} // namespace

TColor TybCustomEdit::DefaultBackground() const
{
    if (TybCustomHighLighter* highlighter = HighLighter())
        if (const TybHighLightAttributes* space = highlighter->GetDefaultAttribute(0))
            if (space->Background() != clNone)
                return space->Background();
    return Color();
}

bool TybCustomEdit::QuerySpecialLineColors(int Line, TColor& FG, TColor& BG)
{
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(this, Line, special, FG, BG);
    return special;
}

void TybCustomEdit::Paint()
{
    TCanvas& canvas = *Canvas();
    const TRect clip = canvas.ClipRect();
    const int cw = std::max(CharWidth(), 1), lh = std::max(LineHeight(), 1);
    const int textLeft = GutterWidth() + 2;
    // Display columns and lines the clip touches.
    const int firstCol = LeftColumn() + (clip.Left > textLeft ? (clip.Left - textLeft) / cw : 0);
    const int lastCol = LeftColumn() + std::max(clip.Right - 1 - textLeft, 0) / cw;
    const int firstLine = TopLine() + std::max(clip.Top, 0) / lh;
    const int lastLine = std::min(TopLine() + std::max(clip.Bottom - 1, 0) / lh, LineCount());
    if (clip.Left < GutterWidth())
        PaintGutter(canvas, TRect{clip.Left, clip.Top, std::min(clip.Right, GutterWidth()), clip.Bottom}, firstLine,
                    lastLine);
    if (GutterWidth() < clip.Right)
        PaintTextArea(canvas, TRect{std::max(clip.Left, GutterWidth()), clip.Top, clip.Right, clip.Bottom}, firstLine,
                      lastLine, firstCol, lastCol);
    if (OnPaint) {
        canvas.SetFont(*Font());
        canvas.Brush()->SetColor(Color());
        OnPaint(this, &canvas);
    }
    if (focused_ && !HasOption(ybeoNoCaret)) {
        // Hidden while its place is outside the text area.
        const TRect caret = CaretRect();
        if (caret.Left >= GutterWidth() && caret.Left < ClientWidth() && caret.Top >= 0 && caret.Top < ClientHeight()) {
            canvas.Brush()->SetStyle(bsSolid);
            canvas.Brush()->SetColor(clWindowText);
            canvas.FillRect(caret);
        }
    }
}

void TybCustomEdit::PaintGutter(TCanvas& Canvas, const TRect& Rect, int FirstLine, int LastLine)
{
    const int lh = LineHeight();
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Gutter().Color());
    int fillTop = Rect.Top;
    if (Gutter().ShowLineNumbers() && LastLine >= FirstLine) {
        TheTextDrawer& drawer = *drawer_;
        drawer.BeginDrawing(&Canvas);
        try {
            drawer.SetBackColor(Gutter().Color());
            drawer.SetForeColor(Font()->Color());
            drawer.SetStyle(Gutter().UseFontStyle() ? Font()->Style() : 0);
            for (int line = FirstLine; line <= LastLine; ++line) {
                const int y = (line - TopLine()) * lh;
                const TRect band{Rect.Left, y, std::max(Rect.Right, GutterWidth() - 2), y + lh};
                drawer.ExtTextOut(Gutter().LeftOffset(), y, ETO_OPAQUE | ETO_CLIPPED, band,
                                  Gutter().FormatLineNumber(line));
                fillTop = y + lh;
            }
        } catch (...) {
            drawer.EndDrawing();
            throw;
        }
        drawer.EndDrawing();
    }
    if (fillTop < Rect.Bottom) {
        Canvas.Brush()->SetColor(Gutter().Color());
        Canvas.FillRect(TRect{Rect.Left, fillTop, Rect.Right, Rect.Bottom});
    }
    if (GutterWidth() - 2 <= Rect.Right && GutterWidth() >= 2) {
        Canvas.Pen()->SetStyle(psSolid);
        Canvas.Pen()->SetWidth(1);
        Canvas.Pen()->SetColor(clBtnHighlight);
        Canvas.MoveTo(GutterWidth() - 2, Rect.Top);
        Canvas.LineTo(GutterWidth() - 2, Rect.Bottom);
        Canvas.Pen()->SetColor(clBtnShadow);
        Canvas.MoveTo(GutterWidth() - 1, Rect.Top);
        Canvas.LineTo(GutterWidth() - 1, Rect.Bottom);
    }
    if (BookMarkOptions().GlyphsVisible() && Marks().Count() > 0 && LastLine >= FirstLine) {
        // Other marks first, then the bookmarks, so that bookmarks stand right of them.
        std::vector<int> offsets(static_cast<std::size_t>(LastLine - TopLine() + 1), 0);
        std::array<TMark*, 16> marks;
        for (const bool bookmarks : {false, true})
            for (int line = FirstLine; line <= LastLine; ++line) {
                Marks().CollectLineMarks(line, marks);
                for (TMark* mark : marks)
                    if (mark != nullptr && mark->Visible() && mark->GetIsBookmark() == bookmarks)
                        DrawMarkGlyph(Canvas, *mark, offsets[static_cast<std::size_t>(line - TopLine())],
                                      (line - TopLine()) * lh);
            }
    }
}

void TybCustomEdit::DrawMarkGlyph(TCanvas& Canvas, TMark& Mark, int& Offset, int Y)
{
    TImageList* images = BookMarkOptions().BookmarkImages();
    const int x = BookMarkOptions().LeftMargin() + Offset;
    if (images != nullptr && !Mark.InternalImage()) {
        // Only indexes the list holds: the count itself is already past its end.
        if (Mark.ImageIndex() < 0 || Mark.ImageIndex() >= images->Count())
            return;
        images->Draw(&Canvas, x, (Mark.Line() - TopLine()) * LineHeight(), Mark.ImageIndex(), true);
    } else {
        if (Mark.ImageIndex() < 0 || Mark.ImageIndex() >= TybInternalImage::kCount)
            return;
        if (!internalImage_)
            internalImage_ = std::make_unique<TybInternalImage>();
        internalImage_->DrawMark(Canvas, Mark.ImageIndex(), x, Y, LineHeight());
    }
    Offset += BookMarkOptions().Xoffset();
}

void TybCustomEdit::PaintTextArea(TCanvas& Canvas, TRect Rect, int FirstLine, int LastLine, int FirstCol, int LastCol)
{
    const TColor background = DefaultBackground();
    const long long edgeX = static_cast<long long>(rightEdge_) * CharWidth() + TextOffset();
    const bool edge = rightEdge_ > 0 && Rect.Left <= edgeX && edgeX <= Rect.Right;
    Canvas.Brush()->SetStyle(bsSolid);
    if (Rect.Left < GutterWidth() + 2) {
        Canvas.Brush()->SetColor(background);
        Canvas.FillRect(TRect{std::max(Rect.Left, GutterWidth()), Rect.Top, GutterWidth() + 2, Rect.Bottom});
        Rect.Left = GutterWidth() + 2;
    }
    int below = (FirstLine - TopLine()) * LineHeight(); // top of the part below the painted lines
    if (LastLine >= FirstLine && Rect.Left < Rect.Right) {
        // The selection, its ends ordered; nothing while it is hidden.
        TLineSelection selection;
        if (HasSelection() && !(hideSelection_ && !focused_)) {
            selection.Begin = GetShownSelectionBegin();
            selection.End = GetShownSelectionEnd();
            selection.Any = selection.End.Y >= FirstLine && selection.Begin.Y <= LastLine;
        }
        TheTextDrawer& drawer = *drawer_;
        drawer.SetStyle(Font()->Style());
        drawer.BeginDrawing(&Canvas);
        {
            const auto endDrawing = OnScopeExit([&drawer] { drawer.EndDrawing(); });
            for (int line = FirstLine; line <= LastLine; ++line)
                PaintTextLine(Canvas, line, Rect, FirstCol, LastCol, selection, background);
        }
        below = (LastLine - TopLine() + 1) * LineHeight();
    }
    if (below < Rect.Bottom && Rect.Left < Rect.Right) {
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(background);
        Canvas.FillRect(TRect{Rect.Left, std::max(below, Rect.Top), Rect.Right, Rect.Bottom});
    }
    if (edge) {
        Canvas.Pen()->SetStyle(psSolid);
        Canvas.Pen()->SetWidth(1);
        Canvas.Pen()->SetColor(rightEdgeColor_);
        Canvas.MoveTo(static_cast<int>(edgeX), Rect.Top);
        Canvas.LineTo(static_cast<int>(edgeX), Rect.Bottom + 1);
    }
}

// One line's band: tokens merged into runs of equal look, each run split at the selection, and the rest of
// the band filled. Columns here are display columns (tabs expanded).
void TybCustomEdit::PaintTextLine(TCanvas& Canvas, int Line, const TRect& Rect, int FirstCol, int LastCol,
                                  const TLineSelection& Selection, TColor Background)
{
    const int lh = LineHeight();
    const int y = (Line - TopLine()) * lh;
    const std::string_view text = Lines().LineText(Line - 1);
    // Selected columns [selStart, selEnd).
    TSelectedColumns selected;
    if (Selection.Any)
        selected = SelectedDisplayColumns(Line, Selection.Begin, Selection.End, FirstCol, LastCol);
    const int selStart = selected.Start, selEnd = selected.End;
    const bool partial = selected.Partial;
    const bool whole = selEnd > selStart && !partial;
    TColor fg = Font()->Color(), bg = Background;
    const bool special = QuerySpecialLineColors(Line, fg, bg);
    TColor selFg = special ? bg : SelectedColor().Foreground();
    const TColor selBg = special ? fg : SelectedColor().Background();
    if (selFg == clNone)
        selFg = Font()->Color();

    const int cw = CharWidth();
    const auto columnX = [&](long long c) {
        return static_cast<int>(
            std::clamp<long long>(TextOffset() + (c - 1) * cw, INT_MIN / 2, static_cast<long long>(INT_MAX / 2)));
    };
    TheTextDrawer& drawer = *drawer_;
    int bandLeft = Rect.Left;
    // Draws columns [From, To) of the run in one colour pair, into the band from where the last part ended.
    const auto drawPart = [&](int From, int To, TColor Fg, TColor Bg) {
        if (To <= From)
            return;
        const int right = columnX(To);
        drawer.SetForeColor(Fg);
        drawer.SetBackColor(Bg);
        DrawTextPart(TRect{bandLeft, y, right, y + lh}, columnX(From), y,
                     std::string_view(run_.Text).substr(static_cast<std::size_t>(From - run_.Start - 1),
                                                        static_cast<std::size_t>(To - From)));
        bandLeft = std::max(bandLeft, right);
    };
    const auto flush = [&] {
        if (run_.Text.empty())
            return;
        const int first = run_.Start + 1, end = run_.Start + 1 + static_cast<int>(run_.Text.size());
        const TColor runFg = special ? fg : run_.Fg, runBg = special ? bg : run_.Bg;
        drawer.SetStyle(run_.Style);
        if (partial) {
            const int a = std::clamp(selStart, first, end), b = std::clamp(selEnd, a, end);
            drawPart(first, a, runFg, runBg);
            drawPart(a, b, selFg, selBg);
            drawPart(b, end, runFg, runBg);
        } else if (whole) {
            drawPart(first, end, selFg, selBg);
        } else {
            drawPart(first, end, runFg, runBg);
        }
        run_.Text.clear();
    };
    // Adds the painted part of a token at 0-based display position Pos.
    const auto add = [&](int Pos, std::string_view Token, TFontStyles Style, TColor Fg, TColor Bg) {
        const long long from = std::max<long long>(Pos, FirstCol - 1);
        const long long to =
            std::min<long long>(static_cast<long long>(Pos) + static_cast<long long>(Token.size()), LastCol);
        if (to <= from)
            return;
        const std::string_view piece =
            Token.substr(static_cast<std::size_t>(from - Pos), static_cast<std::size_t>(to - from));
        const bool blank = IsBlank(piece);
        const bool sameStyle = Style == run_.Style || blank;
        const bool joins =
            !run_.Text.empty() && sameStyle && ((special || whole) || (Bg == run_.Bg && (Fg == run_.Fg || blank)));
        if (!joins) {
            flush();
            run_.Start = static_cast<int>(from);
            run_.Style = Style;
            run_.Fg = Fg;
            run_.Bg = Bg;
        }
        if (run_.Text.capacity() < run_.Text.size() + piece.size())
            run_.Text.reserve(std::max<std::size_t>(
                {128, static_cast<std::size_t>(CharsInWindow()), run_.Text.size() + piece.size() + 32}));
        run_.Text.append(piece);
    };

    run_.Text.clear();
    if (TybCustomHighLighter* highlighter = HighLighter()) {
        // The line as shown (tabs expanded), scanned in place. A long line is scanned from the last
        // remembered token boundary before the view, and only a little beyond it.
        TLongLine* memo = nullptr;
        std::string_view shown = text;
        if (text.size() >= kLongLine) {
            memo = &LongLineMemo(Line, text, *highlighter);
            shown = memo->Expanded.empty() ? text : std::string_view(memo->Expanded);
        } else if (text.find('\t') != std::string_view::npos) {
            shownLine_ = PickTabExpander(TabWidth())(std::string(text), TabWidth());
            shown = shownLine_;
        }
        std::size_t base = 0;
        TybRange range = Lines().LineRange(Line - 1);
        std::size_t end = shown.size();
        if (memo != nullptr) {
            const auto after =
                std::upper_bound(memo->Points.begin(), memo->Points.end(), static_cast<std::size_t>(FirstCol - 1),
                                 [](std::size_t p, const TLongLine::Point& c) { return p < c.Pos; });
            base = std::prev(after)->Pos;
            range = std::prev(after)->Range;
            end = std::min<std::size_t>(end, static_cast<std::size_t>(LastCol) + kLongLineMargin);
        }
        const std::string_view scanned = shown.substr(base, end - base);
        highlighter->SetRange(range);
        highlighter->SetLineView(scanned, Line - 1, false);
        const TFontStyles fontStyle = Font()->Style();
        std::size_t pos = base; // tokens follow each other: the position is counted here
        while (!highlighter->GetEol() && pos < static_cast<std::size_t>(LastCol) && pos < end) {
            const std::size_t length =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(highlighter->GetTokenLen(), 0)), end - pos);
            if (pos + length >= static_cast<std::size_t>(FirstCol)) {
                const TybHighLightAttributes* attr = highlighter->GetTokenAttribute();
                TColor tokenFg = fg, tokenBg = bg;
                TFontStyles style = fontStyle;
                if (attr != nullptr) {
                    style = attr->Style();
                    if (attr->Foreground() != clNone)
                        tokenFg = attr->Foreground();
                    if (attr->Background() != clNone)
                        tokenBg = attr->Background();
                }
                add(static_cast<int>(pos), shown.substr(pos, length), style, tokenFg, tokenBg);
            }
            pos += length;
            highlighter->Next();
            // Token boundaries well inside the scanned part are remembered as places to start from later.
            if (memo != nullptr && pos < end && pos >= memo->Points.back().Pos + kLongLineStep)
                memo->Points.push_back(TLongLine::Point{pos, highlighter->GetRange()});
        }
    } else if (!text.empty()) {
        // Only the painted columns are expanded, however long the line.
        const std::string shown = ExpandTabsSlice(text, TabWidth(), static_cast<std::size_t>(FirstCol - 1),
                                                  static_cast<std::size_t>(LastCol - FirstCol + 1));
        add(FirstCol - 1, shown, Font()->Style(), fg, bg);
    }
    flush();
    // The rest of the band.
    const auto fill = [&](int Right, TColor Color) {
        Right = std::min(Right, Rect.Right);
        if (Right <= bandLeft)
            return;
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(Color);
        Canvas.FillRect(TRect{bandLeft, y, Right, y + lh});
        bandLeft = Right;
    };
    if (partial) {
        fill(columnX(selStart), bg);
        fill(columnX(selEnd), selBg);
        fill(Rect.Right, bg);
    } else {
        fill(Rect.Right, whole ? selBg : bg);
    }
}

TybCustomEdit::TLongLine& TybCustomEdit::LongLineMemo(int Line, std::string_view Text,
                                                      TybCustomHighLighter& Highlighter)
{
    TLongLine& memo = longLine_;
    const TybRange start = Lines().LineRange(Line - 1);
    if (memo.Line != Line || memo.Data != Text.data() || memo.Size != Text.size() || memo.TabWidth != TabWidth() ||
        memo.Highlighter != &Highlighter || memo.Points.empty() || memo.Points.front().Range != start) {
        memo.Line = Line;
        memo.Data = Text.data();
        memo.Size = Text.size();
        memo.TabWidth = TabWidth();
        memo.Highlighter = &Highlighter;
        memo.Expanded.clear();
        if (Text.find('\t') != std::string_view::npos)
            memo.Expanded = PickTabExpander(TabWidth())(std::string(Text), TabWidth());
        memo.Points.assign(1, TLongLine::Point{0, start});
    }
    return memo;
}

void TybCustomEdit::ForgetLongLine() { longLine_ = TLongLine{}; }

void TybCustomEdit::DrawTextPart(const TRect& Rect, int X, int Y, std::string_view Text)
{
    drawer_->ExtTextOut(X, Y, ETO_CLIPPED | ETO_OPAQUE, Rect, Text);
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard: a key that its bindings map to a command runs it, and its character is not typed; any other
// key types its character.

void TybCustomEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0) {
        keyConsumed_ = false;
        return;
    }
    void* data = nullptr;
    const TybEditorCommand command = KeyToCommand(Key, Shift, data);
    if (command != ecNone) {
        Key = 0;
        keyConsumed_ = true;
        ExecuteEditorCommand(command, '\0', data);
    } else {
        keyConsumed_ = false;
    }
}

void TybCustomEdit::KeyPress(char& Key)
{
    if (keyConsumed_) {
        keyConsumed_ = false;
        return;
    }
    TCustomControl::KeyPress(Key);
    ExecuteEditorCommand(ecChar, Key, nullptr);
}

TybKeyStroke* TybCustomEdit::AddStoredKeystroke()
{
    if (!storedKeystrokesRead_) {
        storedKeystrokesRead_ = true;
        Keystrokes().Clear();
    }
    return Keystrokes().Add();
}

TPoint TybCustomEdit::PointerPosition() const { return ScreenToClient(GetCursorPos()); }

bool TybCustomEdit::DropCopies() const { return GetKeyState(VK_CONTROL) < 0; }

void TybCustomEdit::ExtendSelectionTo(TPoint P)
{
    P.Y = ClampInt(P.Y, 1, std::max(LineCount(), 1));
    P.X = std::max(P.X, 1);
    SetCaretPosition(P);
    SetSelectionEnd(GetCaretPosition());
}

void TybCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The selection stays for the pop-up menu.
    if (Button == mbRight && PopupMenu() != nullptr && HasSelection())
        return;
    if (Button == mbLeft) {
        if (Shift.Contains(ssDouble))
            return;
        pressPoint_ = TPoint{X, Y};
        if (HasSelection()) {
            pressBegin_ = BlockBegin();
            pressEnd_ = BlockEnd();
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
    const TPoint old = GetCaretPosition();
    TPoint p = ClientToTextPos(X, Y);
    p.Y = ClampInt(p.Y, 1, std::max(LineCount(), 1));
    p.X = std::max(p.X, 1);
    dragPending_ = false;
    bool keep = false;
    if (Button == mbLeft) {
        SetCapture(Handle());
        if (HasSelection() && HasOption(ybeoDragDropEditing) && IsInSelection(p) && X >= GutterWidth() + 2) {
            dragPending_ = true;
            keep = true;
            SetCaretPosition(p);
        }
    }
    if (!keep && !doubleClicked_)
        MoveCaretSelecting(old, p, Shift.Contains(ssShift));
    else if (!keep)
        SetCaretPosition(p);
    if (X < GutterWidth())
        gutterPress_ = true;
    SetFocus();
}

void TybCustomEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    UpdateCursor(X, Y);
    const bool captured = GetCapture() == Handle();
    if (captured && dragPending_) {
        if (!Dragging() && (std::abs(X - pressPoint_.X) >= GetSystemMetrics(SM_CXDRAG) ||
                            std::abs(Y - pressPoint_.Y) >= GetSystemMetrics(SM_CYDRAG))) {
            dragPending_ = false;
            BeginDrag(false);
        }
        return;
    }
    if (!Shift.Contains(ssLeft) || !captured || scrolling_ || gutterPress_)
        return;
    if (X >= GutterWidth() && X < ClientWidth() && Y >= 0 && Y < ClientHeight())
        ExtendSelectionTo(ClientToTextPos(X, Y));
    else if (DragScrollStep() >= 0)
        // Outside the text area the view scrolls on a timer while the button is held; no message loop
        // runs inside the editor, so closing it meanwhile is safe.
        dragTimer_->SetEnabled(true);
}

int TybCustomEdit::DragScrollStep()
{
    if (!dragTimer_) {
        dragTimer_ = std::make_unique<TTimer>();
        dragTimer_->SetEnabled(false);
        dragTimer_->OnTimer = [this](TObject*) {
            const int wait = DragScrollStep();
            if (wait < 0)
                StopDragScroll();
            else
                dragTimer_->SetInterval(static_cast<unsigned>(std::max(wait, 1)));
        };
    }
    const TPoint p = PointerPosition();
    const int left = GutterWidth(), right = ClientWidth(), bottom = ClientHeight();
    const bool inside = p.X >= left && p.X < right && p.Y >= 0 && p.Y < bottom;
    if (inside || GetCapture() != Handle()) {
        if (inside && GetCapture() == Handle())
            ExtendSelectionTo(ClientToTextPos(p.X, p.Y));
        return -1;
    }
    scrolling_ = true;
    const int line = ClampInt(TopLine() + (p.Y < 0 ? 0 : p.Y / std::max(LineHeight(), 1)), 1, std::max(LineCount(), 1));
    int distance = 0;
    LockPainting();
    try {
        if (p.X < left) {
            distance = std::max(distance, left - p.X);
            SetLeftColumn(LeftColumn() - (left - p.X >= 10 ? 8 : 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(line, LeftColumn()), line});
        } else if (p.X >= right) {
            distance = std::max(distance, p.X - right + 1);
            SetLeftColumn(LeftColumn() + (p.X - right + 1 >= 10 ? 8 : 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(line, LeftColumn() + CharsInWindow()), line});
        }
        const int column = ClientToTextPos(std::clamp(p.X, left, std::max(right - 1, left)), 0).X;
        if (p.Y < 0) {
            distance = std::max(distance, -p.Y);
            SetTopLine(TopLine() - (-p.Y >= 10 ? std::max(LinesInWindow(), 1) : 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(TopLine(), column), TopLine()});
        } else if (p.Y >= bottom) {
            distance = std::max(distance, p.Y - bottom + 1);
            SetTopLine(TopLine() + (p.Y - bottom + 1 >= 10 ? std::max(LinesInWindow(), 1) : 1));
            const int last = std::min(TopLine() + std::max(LinesInWindow(), 1) - 1, std::max(LineCount(), 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(last, column), last});
        }
    } catch (...) {
        UnlockPainting();
        throw;
    }
    UnlockPainting();
    Update();
    return distance >= 42 ? 0 : 100;
}

void TybCustomEdit::StopDragScroll()
{
    if (dragTimer_)
        dragTimer_->SetEnabled(false);
    scrolling_ = false;
}

void TybCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbRight && PopupMenu() != nullptr)
        return;
    if (GetCapture() == Handle())
        ReleaseCapture();
    StopDragScroll();
    if (gutterPress_ && X < GutterWidth()) {
        HandleGutterClick(X, Y);
    } else if (dragPending_ && !doubleClicked_) {
        // A press inside the selection that never became a drag: a plain click.
        TPoint p = ClientToTextPos(X, Y);
        p.Y = ClampInt(p.Y, 1, std::max(LineCount(), 1));
        p.X = std::max(p.X, 1);
        SetCaretPosition(p);
        SetSelectionBegin(GetCaretPosition());
    }
    dragPending_ = false;
    doubleClicked_ = false;
    gutterPress_ = false;
}

void TybCustomEdit::DblClick()
{
    if (pressPoint_.X > GutterWidth() + 2) {
        SelectWordAt(GetCaretPosition());
        TCustomControl::DblClick();
        doubleClicked_ = true;
        if (GetCapture() == Handle())
            ReleaseCapture();
    } else {
        TCustomControl::DblClick();
    }
}

void TybCustomEdit::SelectWordAt(TPoint P)
{
    P.X = std::max(P.X, 1);
    P.Y = ClampInt(P.Y, 1, std::max(LineCount(), 1));
    if (P.Y > LineCount())
        return;
    const std::string_view text = Lines().LineText(P.Y - 1);
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX - 1));
    if (P.X > length) {
        SetCaretPosition(TPoint{length + 1, P.Y});
        SetSelectionBegin(GetCaretPosition());
        return;
    }
    const auto at = [&](int column) { return static_cast<unsigned char>(text[static_cast<std::size_t>(column - 1)]); };
    int start = P.X, end = P.X;
    if (TybCustomHighLighter* highlighter = HighLighter()) {
        const TybIdentChars chars = highlighter->GetIdentChars();
        if (chars[at(P.X)]) {
            while (end <= length && chars[at(end)])
                ++end;
            while (start > 1 && chars[at(start - 1)])
                --start;
        }
    } else {
        // Letters and digits, blanks and control characters, and the other symbols.
        const auto kind = [](unsigned char c) { return cp1251::IsAlphaNumeric(c) || c == '_' ? 0 : c <= ' ' ? 1 : 2; };
        const int k = kind(at(P.X));
        while (end <= length && kind(at(end)) == k)
            ++end;
        while (start > 1 && kind(at(start - 1)) == k)
            --start;
        if (k == 2 && end - start == 1)
            start = end = P.X; // a lone symbol is no word
    }
    SetCaretPosition(TPoint{end, P.Y});
    SetSelectionBegin(TPoint{start, P.Y});
    SetSelectionEnd(TPoint{end, P.Y});
    InvalidateTextLine(P.Y);
    AddStatusChange(ybscSelection);
}

void TybCustomEdit::UpdateCursor(int X, int Y)
{
    TCursor cursor = crIBeam;
    if (X < GutterWidth()) {
        cursor = static_cast<TCursor>(Gutter().Cursor());
    } else if (HasOption(ybeoDragDropEditing) && HasSelection()) {
        const int line = TopLine() + Y / std::max(LineHeight(), 1);
        const int display = (LeftColumn() * CharWidth() + X - GutterWidth() - 2) / std::max(CharWidth(), 1);
        if (IsInSelection(TPoint{DisplayToLogicalColumn(line, display), line}))
            cursor = crArrow;
    }
    if (cursor != Cursor())
        SetCursor(cursor);
}

void TybCustomEdit::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    if (Source != this)
        return;
    Accept = true;
    SetDragCursor(DropCopies() ? crMultiDrag : crDrag);
    if (State == dsDragLeave) {
        const TPoint p = ClientToTextPos(pressPoint_.X, pressPoint_.Y);
        SetCaretPosition(TPoint{std::max(p.X, 1), ClampInt(p.Y, 1, std::max(LineCount(), 1))});
    } else {
        const TPoint p = ClientToTextPos(X, Y);
        SetCaretPosition(TPoint{std::max(p.X, 1), ClampInt(p.Y, 1, std::max(LineCount(), 1))});
    }
}

void TybCustomEdit::DragDrop(TObject* Source, int X, int Y)
{
    if (ReadOnly())
        return;
    WithPaintLock(*this, [&] {
        TCustomControl::DragDrop(Source, X, Y);
        if (Source != this || !HasSelection())
            return;
        TPoint drop = ClientToTextPos(X, Y);
        drop = TPoint{std::max(drop.X, 1), ClampInt(drop.Y, 1, std::max(LineCount(), 1))};
        SetCaretPosition(drop);
        // Inside the selection the press found, nothing changes.
        const auto before = [](TPoint a, TPoint b) { return a.Y < b.Y || (a.Y == b.Y && a.X < b.X); };
        const TPoint b0 = before(pressEnd_, pressBegin_) ? pressEnd_ : pressBegin_;
        const TPoint e0 = before(pressEnd_, pressBegin_) ? pressBegin_ : pressEnd_;
        const bool inside = SelectionMode() == smColumn
                                ? drop.Y >= std::min(b0.Y, e0.Y) && drop.Y <= std::max(b0.Y, e0.Y) &&
                                      drop.X >= std::min(b0.X, e0.X) && drop.X <= std::max(b0.X, e0.X)
                                : !before(drop, b0) && !before(e0, drop);
        if (!inside)
            DropSelection(drop, DropCopies());
    });
}

TRect TybCustomEdit::CaretRect() const
{
    TRect r = CaretShape();
    OffsetRect(r, GetCaretXPix(), GetCaretYPix());
    return r;
}

void TybCustomEdit::PlaceCaret()
{
    TybEditModel::PlaceCaret();
    InvalidateRectangle(caretRect_);
    caretRect_ = CaretRect();
    InvalidateRectangle(caretRect_);
}

bool TybCustomEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    if ((ComponentState() & csDesigning) != 0)
        return false;
    int lines = 0;
    if (Shift.Contains(ssCtrl)) {
        lines = HasOption(ybeoHalfPageScroll) ? LinesInWindow() / 2 : LinesInWindow();
    } else {
        lines = WheelScrollLines();
        if (lines < 0 || lines > LinesInWindow())
            lines = LinesInWindow();
    }
    // Turns below one notch add up.
    wheelRemainder_ += WheelDelta;
    const int notches = wheelRemainder_ / WHEEL_DELTA;
    wheelRemainder_ %= WHEEL_DELTA;
    if (notches != 0)
        SetTopLine(TopLine() - lines * notches);
    Update();
    return true;
}

void TybCustomEdit::DoEnter()
{
    TCustomControl::DoEnter();
    focused_ = true;
    FocusChanged();
}

void TybCustomEdit::DoExit()
{
    TCustomControl::DoExit();
    focused_ = false;
    FocusChanged();
}

void TybCustomEdit::FocusChanged()
{
    // The caret shows only with the focus; a hidden selection comes and goes with it.
    if (hideSelection_ && HasSelection())
        Invalidate();
    else
        InvalidateRectangle(CaretRect());
}

// ---------------------------------------------------------------------------------------------------------
// Clipboard

void TybCustomEdit::PutTextOnClipboard(const std::string& Text)
{
    if (Text.empty())
        return;
    TClipboard& clipboard = Clipboard();
    if (!clipboard.Open())
        throw EybEditError("Clipboard copy operation failed");
    bool stored = clipboard.Clear() && clipboard.SetData(CF_TEXT, Text);
    // The private block only goes beside a plain text that was taken.
    stored = stored && clipboard.SetData(BlockFormat(), MakeClipboardBlock(SelectionMode(), Text));
    const bool closed = clipboard.Close();
    if (!stored || !closed)
        throw EybEditError("Clipboard copy operation failed");
}

void TybCustomEdit::CopyToClipboard()
{
    if (HasSelection())
        PutTextOnClipboard(GetSelectedText());
}

void TybCustomEdit::CutToClipboard()
{
    if (!HasSelection())
        return;
    // A failed copy raises here, before anything is deleted.
    PutTextOnClipboard(GetSelectedText());
    DeleteSelectedText(urBackDelete);
}

bool TybCustomEdit::CanPaste() const
{
    return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(BlockFormat());
}

void TybCustomEdit::PasteFromClipboard()
{
    TClipboard& clipboard = Clipboard();
    const UINT format = BlockFormat();
    const bool hasBlock = clipboard.HasFormat(format);
    if (hasBlock || clipboard.HasFormat(CF_TEXT)) {
        const std::optional<std::string> data = clipboard.GetData(hasBlock ? format : CF_TEXT);
        if (!data)
            throw EybEditError("Clipboard paste operation failed.");
        TybClipboardBlock block;
        if (hasBlock)
            block = ParseClipboardBlock(*data);
        else
            block.Text.assign(*data, 0, data->find('\0')); // plain text always goes in as a stream
        LockPainting();
        const auto unlock = OnScopeExit([this] { UnlockPainting(); });
        PasteBlock(block.Mode, block.Text);
    }
    AddStatusChange(ybscSelection);
}

// ---------------------------------------------------------------------------------------------------------
// Standard edit actions and printing status

bool TybCustomEdit::ExecuteAction(TEditActionKind Action)
{
    switch (Action) {
    case eaEditCut: ExecuteEditorCommand(ecCut, '\0', nullptr); break;
    case eaEditCopy: ExecuteEditorCommand(ecCopy, '\0', nullptr); break;
    case eaEditPaste: ExecuteEditorCommand(ecPaste, '\0', nullptr); break;
    case eaEditDelete: ExecuteEditorCommand(ecDeleteChar, '\0', nullptr); break;
    case eaEditUndo: ExecuteEditorCommand(ecUndo, '\0', nullptr); break;
    case eaEditSelectAll: ExecuteEditorCommand(ecSelectAll, '\0', nullptr); break;
    }
    return true;
}

bool TybCustomEdit::UpdateAction(TEditActionKind Action, bool& Enabled)
{
    if (!Focused())
        return false;
    switch (Action) {
    case eaEditCut:
    case eaEditCopy: Enabled = HasSelection(); break;
    case eaEditPaste: Enabled = CanPaste(); break;
    case eaEditUndo: Enabled = CanUndo(); break;
    case eaEditDelete:
    case eaEditSelectAll: Enabled = true; break;
    }
    return true;
}

void TybCustomEdit::NotifyPrintStatus(int Status, int PageNumber, bool& Abort)
{
    if (OnPrintStatus)
        OnPrintStatus(this, Status, PageNumber, Abort);
}

// ---------------------------------------------------------------------------------------------------------
// Form descriptions

namespace {

TCaretType CaretTypeValue(const TFormValue& v)
{
    return v.AsEnum<TCaretType>({{"ctVerticalLine", ctVerticalLine},
                                 {"ctHorizontalLine", ctHorizontalLine},
                                 {"ctHalfBlock", ctHalfBlock},
                                 {"ctBlock", ctBlock}});
}

// A stored short-cut: its number, or its text ("Ctrl+K"); a text that names no key is an error.
TShortCut ShortCutValue(const TFormValue& v)
{
    if (v.kind == TFormValue::Kind::Number) {
        if (v.number < 0 || v.number > 0xFFFF)
            v.Fail("short-cut out of range");
        return static_cast<TShortCut>(v.number);
    }
    const std::string& text = v.kind == TFormValue::Kind::String ? v.AsString() : v.AsIdent();
    const TShortCut value = TextToShortCut(text);
    if (value == 0 && !text.empty())
        v.Fail("unknown short-cut " + text);
    return value;
}

// A stored binding's keys are checked as a whole pair once the description is read: checking the first
// key alone would see an interim pair (first key, no second key) that collides with a one-key binding.
void ReadStoredShortCut(TybKeyStroke& k, const TFormValue& v, TFormReader& reader, bool Second)
{
    const TShortCut value = ShortCutValue(v);
    k.LoadShortCuts(Second ? k.ShortCut() : value, Second ? value : k.ShortCut2());
    reader.Later([&k, v]() {
        try {
            k.CheckShortCuts();
        } catch (const EybKeyError& e) {
            v.Fail(e.Message());
        }
    });
}

} // namespace

void RegisterybCustomEdit()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    if (registry.Find("TybCustomEdit") != nullptr)
        return;
    using E = TybCustomEdit;
    registry.Register<E>("TybCustomEdit", "TCustomControl")
        .Property("BookMarkOptions.EnableKeys",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetEnableKeys(v.AsBoolean()); })
        .Property("BookMarkOptions.GlyphsVisible",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetGlyphsVisible(v.AsBoolean()); })
        .Property("BookMarkOptions.LeftMargin",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetLeftMargin(v.AsInteger()); })
        .Property("BookMarkOptions.Xoffset",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetXoffset(v.AsInteger()); })
        .Property("BookMarkOptions.BookmarkImages",
                  [](E& e, const TFormValue& v, TFormReader& reader) {
                      reader.Later([&e, v, &reader]() {
                          auto* images = dynamic_cast<TImageList*>(reader.Component(v));
                          if (images == nullptr)
                              v.Fail(v.text + " is not an image list");
                          e.BookMarkOptions().SetBookmarkImages(images);
                      });
                  })
        .Property("BorderStyle",
                  [](E& e, const TFormValue& v) {
                      e.SetBorderStyle(v.AsEnum<TBorderStyle>({{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
                  })
        .Property("ExtraLineSpacing", [](E& e, const TFormValue& v) { e.SetExtraLineSpacing(v.AsInteger()); })
        .Property("Gutter.AutoSize", [](E& e, const TFormValue& v) { e.Gutter().SetAutoSize(v.AsBoolean()); })
        .Property("Gutter.Color", [](E& e, const TFormValue& v) { e.Gutter().SetColor(v.AsColor()); })
        .Property("Gutter.Cursor", [](E& e, const TFormValue& v) { e.Gutter().SetCursor(v.AsInteger()); })
        .Property("Gutter.DigitCount", [](E& e, const TFormValue& v) { e.Gutter().SetDigitCount(v.AsInteger()); })
        .Property("Gutter.LeadingZeros", [](E& e, const TFormValue& v) { e.Gutter().SetLeadingZeros(v.AsBoolean()); })
        .Property("Gutter.LeftOffset", [](E& e, const TFormValue& v) { e.Gutter().SetLeftOffset(v.AsInteger()); })
        .Property("Gutter.RightOffset", [](E& e, const TFormValue& v) { e.Gutter().SetRightOffset(v.AsInteger()); })
        .Property("Gutter.ShowLineNumbers",
                  [](E& e, const TFormValue& v) { e.Gutter().SetShowLineNumbers(v.AsBoolean()); })
        .Property("Gutter.UseFontStyle", [](E& e, const TFormValue& v) { e.Gutter().SetUseFontStyle(v.AsBoolean()); })
        .Property("Gutter.Visible", [](E& e, const TFormValue& v) { e.Gutter().SetVisible(v.AsBoolean()); })
        .Property("Gutter.Width", [](E& e, const TFormValue& v) { e.Gutter().SetWidth(v.AsInteger()); })
        .Property("Gutter.ZeroStart", [](E& e, const TFormValue& v) { e.Gutter().SetZeroStart(v.AsBoolean()); })
        .Property("HideSelection", [](E& e, const TFormValue& v) { e.SetHideSelection(v.AsBoolean()); })
        .Property("HighLighter",
                  [](E& e, const TFormValue& v, TFormReader& reader) {
                      reader.Later([&e, v, &reader]() {
                          auto* highlighter = dynamic_cast<TybCustomHighLighter*>(reader.Component(v));
                          if (highlighter == nullptr)
                              v.Fail(v.text + " is not a highlighter");
                          e.SetHighLighter(highlighter);
                      });
                  })
        .Property("InsertCaret", [](E& e, const TFormValue& v) { e.SetInsertCaret(CaretTypeValue(v)); })
        .Property("InsertMode", [](E& e, const TFormValue& v) { e.SetInsertMode(v.AsBoolean()); })
        .Property("Lines",
                  [](E& e, const TFormValue& v) {
                      // The stored lines arrive in one bulk update: no per-line work, and never an empty store.
                      TybEditList& lines = e.Lines();
                      lines.BeginBulkUpdate();
                      const auto endUpdate = OnScopeExit([&lines] { lines.EndBulkUpdate(); });
                      lines.Clear();
                      for (const std::string& s : v.AsStrings())
                          lines.Add(s);
                  })
        .Property("MaxUndo", [](E& e, const TFormValue& v) { e.SetMaxUndo(v.AsInteger()); })
        .Property("Options",
                  [](E& e, const TFormValue& v) {
                      e.SetOptions(static_cast<TybEditorOptions>(
                          v.AsSet({{"ybeoAutoIndent", OptionBit(ybeoAutoIndent)},
                                   {"ybeoDragDropEditing", OptionBit(ybeoDragDropEditing)},
                                   {"ybeoDropFiles", OptionBit(ybeoDropFiles)},
                                   {"ybeoHalfPageScroll", OptionBit(ybeoHalfPageScroll)},
                                   {"ybeoNoCaret", OptionBit(ybeoNoCaret)},
                                   {"ybeoNoSelection", OptionBit(ybeoNoSelection)},
                                   {"ybeoScrollPastEol", OptionBit(ybeoScrollPastEol)},
                                   {"ybeoShowScrollHint", OptionBit(ybeoShowScrollHint)},
                                   {"ybeoTabsToSpaces", OptionBit(ybeoTabsToSpaces)},
                                   {"ybeoSmartTabs", OptionBit(ybeoSmartTabs)}})));
                  })
        .Property("OverwriteCaret", [](E& e, const TFormValue& v) { e.SetOverwriteCaret(CaretTypeValue(v)); })
        .Property("ReadOnly", [](E& e, const TFormValue& v) { e.SetReadOnly(v.AsBoolean()); })
        .Property("RightEdge", [](E& e, const TFormValue& v) { e.SetRightEdge(v.AsInteger()); })
        .Property("RightEdgeColor", [](E& e, const TFormValue& v) { e.SetRightEdgeColor(v.AsColor()); })
        .Property("ScrollBars",
                  [](E& e, const TFormValue& v) {
                      e.SetScrollBars(v.AsEnum<TScrollStyle>({{"ssNone", ssNone},
                                                              {"ssHorizontal", ssHorizontal},
                                                              {"ssVertical", ssVertical},
                                                              {"ssBoth", ssBoth}}));
                  })
        .Property("SelectedColor.Background",
                  [](E& e, const TFormValue& v) { e.SelectedColor().SetBackground(v.AsColor()); })
        .Property("SelectedColor.Foreground",
                  [](E& e, const TFormValue& v) { e.SelectedColor().SetForeground(v.AsColor()); })
        .Property("SelectionMode",
                  [](E& e, const TFormValue& v) {
                      e.SetSelectionMode(v.AsEnum<TSelectionMode>(
                          {{"smNormal", smNormal}, {"smColumn", smColumn}, {"smLine", smLine}}));
                  })
        .Property("TabWidth", [](E& e, const TFormValue& v) { e.SetTabWidth(v.AsInteger()); })
        .Collection<TybKeyStroke>(
            "Keystrokes", [](E& e) { return e.AddStoredKeystroke(); },
            [](TClassBuilder<TybKeyStroke>& k, TCollectionInfo&) {
                k.Property("Command",
                           [](TybKeyStroke& s, const TFormValue& v) {
                               TybEditorCommand command = ecNone;
                               if (v.kind == TFormValue::Kind::Number)
                                   command = static_cast<TybEditorCommand>(v.AsInteger());
                               else if (!IdentToEditorCommand(v.AsIdent(), command))
                                   v.Fail("unknown editor command " + v.AsIdent());
                               s.SetCommand(command);
                           })
                    .Property("ShortCut", [](TybKeyStroke& s, const TFormValue& v,
                                             TFormReader& r) { ReadStoredShortCut(s, v, r, false); })
                    .Property("ShortCut2", [](TybKeyStroke& s, const TFormValue& v, TFormReader& r) {
                        ReadStoredShortCut(s, v, r, true);
                    });
            })
        .Property("WantTabs", [](E& e, const TFormValue& v) { e.SetWantTabs(v.AsBoolean()); })
        .Event<void(TObject*)>("OnChange", &E::OnChange)
        .Event<void(TObject*)>("OnCommandDone", &E::OnCommandDone)
        .Event<void(TObject*, TybEditorCommand&, char&, void*)>("OnProcessCommand", &E::OnProcessCommand)
        .Event<void(TObject*, TybEditorCommand&, char&, void*)>("OnProcessUserCommand", &E::OnProcessUserCommand)
        .Event<void(TObject*, int, int, int, TMark*)>("OnGutterClick", &E::OnGutterClick)
        .Event<void(TObject*, TCanvas*)>("OnPaint", &E::OnPaint)
        .Event<void(TObject*, TMark*&)>("OnPlaceBookmark", &E::OnPlaceBookmark)
        .Event<void(TObject*, int, int, bool&)>("OnPrintStatus", &E::OnPrintStatus)
        .Event<void(TObject*)>("OnSelectionChange", &E::OnSelectionChange)
        .Event<void(TObject*, int, bool&, TColor&, TColor&)>("OnSpecialLineColors", &E::OnSpecialLineColors)
        .Event<void(TObject*, TybStatusChanges)>("OnStatusChange", &E::OnStatusChange);
}

namespace {
// Registered when the program starts, before any description that names the editor is read.
[[maybe_unused]] const bool kEditorClassRegistered = (RegisterybCustomEdit(), true);
} // namespace
