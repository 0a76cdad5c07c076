// The editing control: the editing model on a window, with painting of plain text, scroll bars,
// repaint of line bands, keys through the key bindings to the editor commands, and basic mouse handling.
#include "editor/gui/ybCustomEdit.h"

#include "editor/gui/ybExportHost.h"
#include "editor/gui/ybInternalImage.h"
#include "editor/ybClipboardBlock.h"
#include "editor/ybSupportProcs.h"
#include "platform/core/ShortCut.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/ImageList.h"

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
    RecalcViewSize();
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
        RecalcViewSize();
        Invalidate();
    }
}

void TybCustomEdit::SetExtraLineSpacing(int Value)
{
    extraLineSpacing_ = Value;
    MeasureCharCell();
    RecalcViewSize();
    Invalidate();
}

void TybCustomEdit::Loaded()
{
    TCustomControl::Loaded();
    GutterChanged();
}

void TybCustomEdit::MeasureCharCell()
{
    TCanvas canvas;
    canvas.SetFont(*Font());
    const int width = std::max(canvas.TextWidth("W"), 1);
    const int height = std::max(canvas.TextHeight("Wg") + extraLineSpacing_, 1);
    SetViewMetrics(width, height, LinesInWindow(), CharsInWindow());
}

void TybCustomEdit::RecalcViewSize()
{
    const int lines = std::max(ClientHeight() / LineHeight(), 0);
    const int chars = std::max((ClientWidth() - GutterWidth() - 2) / CharWidth(), 0);
    SetViewMetrics(CharWidth(), LineHeight(), lines, chars);
    UpdateScrollRanges();
}

void TybCustomEdit::FontChanged()
{
    TCustomControl::FontChanged();
    MeasureCharCell();
    RecalcViewSize();
    GutterChanged();
    Invalidate();
}

void TybCustomEdit::SetEditorFont(const TFont& Value)
{
    TCanvas canvas;
    canvas.SetFont(Value);
    const TTextMetric metric = canvas.GetTextMetrics();
    if (metric.tmAveCharWidth == metric.tmMaxCharWidth) {
        SetFont(Value);
    } else {
        TFont font(*Font());
        font.SetColor(Value.Color());
        font.SetSize(Value.Size());
        font.SetStyle(Value.Style());
        font.SetPitch(fpFixed);
        SetFont(font);
    }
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
    RecalcViewSize();
    Invalidate();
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
    RecalcViewSize();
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
    const TRect r = pending_;
    pending_ = TRect{};
    if (!IsRectEmpty(r))
        InvalidateRect(Handle(), &r, false);
}

void TybCustomEdit::SetGutterWidth(int Value)
{
    TybEditModel::SetGutterWidth(Value);
    RecalcViewSize();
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
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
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

int TybCustomEdit::HorizontalExtent() const
{
    // The columns the visible lines, the caret and the view reach: any column of the text in view can be
    // scrolled to, and finding the longest line costs a window's lines, not the text's.
    int extent = std::max({MaxScrollWidth, GetCaretX(), LeftColumn() + CharsInWindow() - 1});
    const int last = std::min(LineCount(), TopLine() + LinesInWindow());
    for (int line = TopLine(); line <= last; ++line) {
        const std::size_t length = Lines().LineText(line - 1).size();
        extent = std::max(extent, static_cast<int>(std::min<std::size_t>(length, INT_MAX - 1)) + 1);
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
        TybEditModel::SetTopLine(Value);
        if (PaintLock() == 0)
            UpdateScrollRanges(); // inside a lock the model marks them pending
        Invalidate();
    }
}

void TybCustomEdit::SetLeftColumn(int Value)
{
    Value = ClampInt(Value, 1, std::max(HorizontalExtent() - CharsInWindow() + 1, 1));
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
    switch (Code) {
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
}

void TybCustomEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) {
        Scroll(Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, static_cast<SHORT>(Message.WParamLo()),
               static_cast<SHORT>(Message.WParamHi()));
        return;
    }
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------------------
// Painting: plain text with tabs expanded, the selection, the gutter and the caret

void TybCustomEdit::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.SetFont(*Font());
    // Only the rows the update area touches.
    const TRect area = canvas.ClipRect();
    const int height = std::min(ClientHeight(), area.Bottom);
    // The text background: the highlighter's whitespace background where it has one.
    TColor background = Color();
    if (TybCustomHighLighter* highlighter = HighLighter())
        if (const TybHighLightAttributes* space = highlighter->GetDefaultAttribute(0))
            if (space->Background() != clNone)
                background = space->Background();
    for (int row = std::max(0, area.Top / LineHeight()); row * LineHeight() < height; ++row) {
        const int line = TopLine() + row;
        const int y = row * LineHeight();
        canvas.Brush()->SetColor(background);
        canvas.FillRect(TRect{GutterWidth(), y, ClientWidth(), y + LineHeight()});
        if (line <= LineCount())
            PaintLine(canvas, line, y);
        if (Gutter().Visible()) {
            canvas.Brush()->SetColor(Gutter().Color());
            canvas.FillRect(TRect{0, y, GutterWidth(), y + LineHeight()});
            if (Gutter().ShowLineNumbers() && line <= LineCount()) {
                const std::string number = Gutter().FormatLineNumber(line);
                canvas.TextOut(Gutter().LeftOffset(), y, number);
            }
            if (BookMarkOptions().GlyphsVisible() && line <= LineCount()) {
                std::array<TMark*, 16> marks;
                Marks().CollectLineMarks(line, marks);
                int offset = 0;
                for (TMark* mark : marks)
                    if (mark != nullptr && mark->Visible())
                        DrawMarkGlyph(canvas, *mark, offset, y);
            }
        }
    }
    const int edge = rightEdge_ * CharWidth() + TextOffset();
    if (edge >= GutterWidth()) {
        canvas.Pen()->SetColor(rightEdgeColor_);
        canvas.MoveTo(edge, 0);
        canvas.LineTo(edge, height);
    }
    if (focused_ && !HasOption(ybeoNoCaret)) {
        // Hidden while its place is outside the text area.
        const TRect caret = CaretRect();
        if (caret.Left >= GutterWidth() && caret.Left < ClientWidth() && caret.Top >= 0 && caret.Top < height) {
            canvas.Brush()->SetColor(clWindowText);
            canvas.FillRect(caret);
        }
    }
    if (OnPaint)
        OnPaint(this, &canvas);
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

void TybCustomEdit::PaintLine(TCanvas& Canvas, int Line, int Y)
{
    const std::string_view text = Lines().LineText(Line - 1);
    // Selected columns of this line: [from, to).
    int from = 0, to = 0;
    if (HasSelection() && !(hideSelection_ && !focused_)) {
        const TPoint b = GetSelectionBegin(), e = GetSelectionEnd();
        if (Line >= b.Y && Line <= e.Y) {
            switch (SelectionMode()) {
            case smNormal:
                from = Line == b.Y ? b.X : 1;
                to = Line == e.Y ? e.X : static_cast<int>(text.size()) + 2;
                break;
            case smColumn:
                from = std::min(b.X, e.X);
                to = std::max(b.X, e.X);
                break;
            case smLine:
                from = 1;
                to = static_cast<int>(text.size()) + 2;
                break;
            }
        }
    }
    int selLeft = 0, selRight = 0; // the selection's pixels on this line
    if (to > from) {
        Canvas.Brush()->SetColor(SelectedColor().Background());
        // Cut to the window in wide arithmetic: the columns of a long line reach far beyond any pixel.
        const auto x = [&](int column) {
            const long long pixel = static_cast<long long>(column - 1) * CharWidth() + TextOffset();
            return static_cast<int>(std::clamp<long long>(pixel, GutterWidth(), ClientWidth()));
        };
        selLeft = x(from);
        selRight = x(to);
        Canvas.FillRect(TRect{selLeft, Y, selRight, Y + LineHeight()});
    }
    if (text.empty())
        return;
    if (TybCustomHighLighter* highlighter = HighLighter()) {
        PaintTokens(Canvas, *highlighter, Line, Y, text, selLeft, selRight);
        return;
    }
    // Only the columns in view are expanded and drawn, however long the line.
    const std::string shown = ExpandTabsSlice(text, TabWidth(), static_cast<std::size_t>(LeftColumn() - 1),
                                              static_cast<std::size_t>(CharsInWindow() + 2));
    if (shown.empty())
        return;
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.Font()->SetColor(Font()->Color());
    Canvas.TextOut(GutterWidth() + 2, Y, shown);
    Canvas.Brush()->SetStyle(bsSolid);
}

// The line's tokens in their attributes' colours and styles, scanned from the state stored for the line and
// only as far as the last column in view; tabs expand to display columns.
void TybCustomEdit::PaintTokens(TCanvas& Canvas, TybCustomHighLighter& Highlighter, int Line, int Y,
                                std::string_view Text, int SelLeft, int SelRight)
{
    const std::size_t width = TabWidth() < 2 ? 1 : static_cast<std::size_t>(TabWidth());
    const std::size_t first = static_cast<std::size_t>(LeftColumn() - 1);
    const std::size_t last = first + static_cast<std::size_t>(CharsInWindow() + 2);
    const TFontStyles baseStyle = Canvas.Font()->Style();
    Highlighter.SetRange(Lines().LineRange(Line - 1));
    Highlighter.SetLine(std::string(Text), Line - 1);
    Canvas.Brush()->SetStyle(bsClear);
    // The selected display columns [selFrom, selTo), from the selection's pixels.
    std::size_t selFrom = 0, selTo = 0;
    if (SelRight > SelLeft) {
        const int cw = std::max(1, CharWidth());
        selFrom = static_cast<std::size_t>(std::max(0, SelLeft - TextOffset()) / cw);
        selTo = static_cast<std::size_t>(std::max(0, SelRight - TextOffset() + cw - 1) / cw);
    }
    const TColor selFg = SelectedColor().Foreground() != clNone ? SelectedColor().Foreground() : Font()->Color();
    std::size_t column = 0; // display column of the token's first character
    std::string shown;
    for (; !Highlighter.GetEol() && column < last; Highlighter.Next()) {
        const std::string token = Highlighter.GetToken();
        shown.clear();
        for (char c : token) {
            if (column + shown.size() >= last)
                break;
            if (c == '\t')
                shown.append((column + shown.size()) / width * width + width - column - shown.size(), ' ');
            else
                shown += c;
        }
        const std::size_t end = column + shown.size();
        if (end > first) {
            const std::size_t from = std::max(column, first);
            const std::size_t count = std::min(end, last) - from;
            const TybHighLightAttributes* attr = Highlighter.GetTokenAttribute();
            const TColor fg = attr != nullptr && attr->Foreground() != clNone ? attr->Foreground() : Font()->Color();
            // A token's own background, outside the selection that is already painted.
            if (attr != nullptr && attr->Background() != clNone) {
                const int left = TextOffset() + static_cast<int>(from) * CharWidth();
                const int right = left + static_cast<int>(count) * CharWidth();
                Canvas.Brush()->SetStyle(bsSolid);
                Canvas.Brush()->SetColor(attr->Background());
                if (std::min(right, SelLeft) > left)
                    Canvas.FillRect(TRect{left, Y, std::min(right, SelLeft), Y + LineHeight()});
                if (right > std::max(left, SelRight))
                    Canvas.FillRect(TRect{std::max(left, SelRight), Y, right, Y + LineHeight()});
                Canvas.Brush()->SetStyle(bsClear);
            }
            Canvas.Font()->SetColor(fg);
            Canvas.Font()->SetStyle(attr != nullptr ? attr->Style() : baseStyle);
            // The part inside the selection in the selection's text colour.
            const std::size_t pieceEnd = from + count;
            const std::size_t a = std::clamp(selFrom, from, pieceEnd), b = std::clamp(selTo, a, pieceEnd);
            const auto draw = [&](std::size_t c0, std::size_t c1, TColor color) {
                if (c1 <= c0)
                    return;
                Canvas.Font()->SetColor(color);
                Canvas.TextOut(TextOffset() + static_cast<int>(c0) * CharWidth(), Y,
                               std::string_view(shown).substr(c0 - column, c1 - c0));
            };
            draw(from, a, fg);
            draw(a, b, selFg);
            draw(b, pieceEnd, fg);
        }
        column = end;
    }
    Canvas.Font()->SetStyle(baseStyle);
    Canvas.Brush()->SetStyle(bsSolid);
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

void TybCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    SetFocus();
    if (X < GutterWidth()) {
        HandleGutterClick(X, Y);
        return;
    }
    const TPoint old = GetCaretPosition();
    TPoint p = ClientToTextPos(X, Y);
    p.Y = ClampInt(p.Y, 1, LineCount());
    MoveCaretSelecting(old, p, Shift.Contains(ssShift));
    SetCaretPosition(p);
}

void TybCustomEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!Shift.Contains(ssLeft) || X < GutterWidth())
        return;
    TPoint p = ClientToTextPos(X, Y);
    p.Y = ClampInt(p.Y, 1, LineCount());
    MoveCaretSelecting(GetCaretPosition(), p, true);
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
    SetTopLine(TopLine() - WheelDelta / WHEEL_DELTA * 3);
    UpdateScrollRanges();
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
        try {
            PasteBlock(block.Mode, block.Text);
        } catch (...) {
            UnlockPainting();
            throw;
        }
        UnlockPainting();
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
                      try {
                          lines.Clear();
                          for (const std::string& s : v.AsStrings())
                              lines.Add(s);
                      } catch (...) {
                          lines.EndBulkUpdate();
                          throw;
                      }
                      lines.EndBulkUpdate();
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
