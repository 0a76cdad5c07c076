// The editing control's scroll bars, the top-line hint while the thumb is dragged, and its window
// messages.
#include "editor/gui/ybCustomEdit.h"

#include "editor/store/ybLocalStr.h"
#include "editor/store/ybSupportProcs.h"
#include "platform/core/PasString.h"
#include "platform/gui/Application.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/Ime.h"
#include "platform/gui/Keyboard.h"

#include <algorithm>
#include <climits>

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
