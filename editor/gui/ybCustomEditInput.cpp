// The editing control's input: keys through the key bindings, the mouse, dragging text, the wheel, the
// caret and the focus.
#include "editor/gui/ybCustomEdit.h"

#include "editor/store/ybSupportProcs.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Keyboard.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------------------------------------------------
// Keyboard: a key that its bindings map to a command runs it, and its character is not typed; any other
// key types its character.

void TybCustomEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    // The base handler runs first, so an OnKeyDown handler can take the key by setting it to 0.
    TCustomControl::KeyDown(Key, Shift);
    // A key taken by a handler runs no command here. Clearing the flag lets the next KeyPress pass
    // through.
    if (Key == 0) {
        keyConsumed_ = false;
        return;
    }
    // A Tab that neither the editor wants nor its OnKeyDown took is the window's: the focus moves on, and
    // the tab character is not typed either.
    if (Key == VK_TAB && !wantTabs_ && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        // Key is left unchanged for the window. The flag makes the following KeyPress drop the tab
        // character.
        keyConsumed_ = true;
        return;
    }
    void* data = nullptr;
    // The bindings map the key and shift state to a command; the extra data they give is passed on
    // to the command as is.
    const TybEditorCommand command = KeyToCommand(Key, Shift, data);
    if (command != ecNone) {
        // Zeroing the key stops further handling of it, and the flag swallows the character that
        // this same key would type.
        Key = 0;
        keyConsumed_ = true;
        ExecuteEditorCommand(command, '\0', data);
    } else {
        keyConsumed_ = false;
    }
}

void TybCustomEdit::KeyPress(char& Key)
{
    // The flag holds for one KeyPress only: it is reset here, so the next key types normally.
    if (keyConsumed_) {
        keyConsumed_ = false;
        return;
    }
    TCustomControl::KeyPress(Key);
    // Any character that reaches here is typed through the ecChar command, after the base
    // handling.
    ExecuteEditorCommand(ecChar, Key, nullptr);
}

// Called for each keystroke item a form stores. The first call drops the existing bindings, so
// stored bindings replace them instead of being added. The flag is not reset here, so a later form
// read appends.
TybKeyStroke* TybCustomEdit::AddStoredKeystroke()
{
    if (!storedKeystrokesRead_) {
        storedKeystrokesRead_ = true;
        Keystrokes().Clear();
    }
    return Keystrokes().Add();
}

// The pointer in client coordinates, for the drag-scroll timer, which has no mouse event to take
// coordinates from.
TPoint TybCustomEdit::PointerPosition() const { return ScreenToClient(GetCursorPos()); }

// GetKeyState is negative while its key is held, so holding Ctrl at the drop copies the text
// instead of moving it.
bool TybCustomEdit::DropCopies() const { return GetKeyState(VK_CONTROL) < 0; }

void TybCustomEdit::ExtendSelectionTo(TPoint P)
{
    // The line is kept within 1..LineCount, and stays 1 even in an empty document, because the
    // upper bound is at least 1.
    P.Y = ClampInt(P.Y, 1, std::max(LineCount(), 1));
    P.X = std::max(P.X, 1);
    SetCaretPosition(P);
    // The selection end is read back from the caret, after SetCaretPosition has placed it.
    SetSelectionEnd(GetCaretPosition());
}

void TybCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The selection stays for the pop-up menu.
    if (Button == mbRight && PopupMenu() != nullptr && HasSelection())
        return;
    // The second press of a double-click does nothing here; DblClick handles it.
    if (Button == mbLeft) {
        if (Shift.Contains(ssDouble))
            return;
        // The press point is used by the drag threshold, the gutter test in DblClick, and the
        // caret restore when a drag leaves.
        pressPoint_ = TPoint{X, Y};
        // The selection at the press is kept for DragDrop's test of whether the drop falls inside
        // it. It is only updated when a selection exists.
        if (HasSelection()) {
            pressBegin_ = BlockBegin();
            pressEnd_ = BlockEnd();
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The caret before the press, so that a Shift-click extends the selection from there.
    const TPoint old = GetCaretPosition();
    TPoint p = ClientToTextPos(X, Y);
    p.Y = ClampInt(p.Y, 1, std::max(LineCount(), 1));
    p.X = std::max(p.X, 1);
    // Each press starts with no drag pending.
    dragPending_ = false;
    bool keep = false;
    if (Button == mbLeft) {
        SetCapture(Handle());
        // A left press on the selection, with drag-drop editing on and at least two pixels right
        // of the gutter, may start a drag. The selection is kept and only the caret moves.
        if (HasSelection() && HasOption(ybeoDragDropEditing) && IsInSelection(p) && X >= GutterWidth() + 2) {
            dragPending_ = true;
            keep = true;
            SetCaretPosition(p);
        }
    }
    // A normal press moves the caret and, with Shift, selects from the old caret. Right after a
    // double-click the caret only moves, and the word selection stays.
    if (!keep && !doubleClicked_)
        MoveCaretSelecting(old, p, Shift.Contains(ssShift));
    else if (!keep)
        SetCaretPosition(p);
    // MouseUp treats the click as a gutter click only when it also ends in the gutter.
    if (X < GutterWidth())
        gutterPress_ = true;
    SetFocus();
}

void TybCustomEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    UpdateCursor(X, Y);
    const bool captured = GetCapture() == Handle();
    // A pending drag starts only once the pointer has moved the system drag distance from the
    // press; if SM_CXDRAG were 4, a 3-pixel move would stay a click.
    if (captured && dragPending_) {
        if (!Dragging() && (std::abs(X - pressPoint_.X) >= GetSystemMetrics(SM_CXDRAG) ||
                            std::abs(Y - pressPoint_.Y) >= GetSystemMetrics(SM_CYDRAG))) {
            dragPending_ = false;
            BeginDrag(false);
        }
        // While a drag is pending or running, the selection is not extended.
        return;
    }
    // Selecting by moving needs the left button held and the mouse captured. While the timer is
    // scrolling, the timer drives the selection instead.
    if (!Shift.Contains(ssLeft) || !captured || scrolling_)
        return;
    if (X >= GutterWidth() && X < ClientWidth() && Y >= 0 && Y < ClientHeight())
        ExtendSelectionTo(ClientToTextPos(X, Y));
    else if (const int wait = DragScrollStep(); wait >= 0) {
        // Outside the text area the view scrolls on a timer while the button is held; no message loop
        // runs inside the editor, so closing it meanwhile is safe. The next step comes after the wait the
        // first one asked for.
        dragTimer_->SetInterval(static_cast<unsigned>(std::max(wait, 1)));
        // DragScrollStep has already scrolled once by this point; the timer repeats the step.
        dragTimer_->SetEnabled(true);
    }
}

// Scrolls one step toward a pointer outside the text area and returns the wait in milliseconds
// before the next step: 0 when the pointer is 42 or more pixels past an edge, else 100. It returns
// -1, meaning stop, once the pointer is back inside or the capture is gone.
int TybCustomEdit::DragScrollStep()
{
    // The timer is made on first use. Its handler calls this method again and stops the scrolling
    // on -1.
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
    // Back inside, the selection follows the pointer one last time and scrolling ends.
    if (inside || GetCapture() != Handle()) {
        if (inside && GetCapture() == Handle())
            ExtendSelectionTo(ClientToTextPos(p.X, p.Y));
        return -1;
    }
    // The flag keeps MouseMove from extending the selection while the timer scrolls.
    scrolling_ = true;
    // The line under the pointer; above the window it is TopLine. With TopLine 10, LineHeight 16
    // and y 40, this gives 10 + 2 = 12.
    const int line = ClampInt(TopLine() + (p.Y < 0 ? 0 : p.Y / std::max(LineHeight(), 1)), 1, std::max(LineCount(), 1));
    int distance = 0;
    WithPaintLock(*this, [&] {
        if (p.X < left) {
            distance = std::max(distance, left - p.X);
            // Ten or more pixels past the edge scroll eight columns per step; closer, one column.
            SetLeftColumn(LeftColumn() - (left - p.X >= 10 ? 8 : 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(line, LeftColumn()), line});
        } else if (p.X >= right) {
            // The + 1 makes the first pixel outside count as a distance of 1.
            distance = std::max(distance, p.X - right + 1);
            SetLeftColumn(LeftColumn() + (p.X - right + 1 >= 10 ? 8 : 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(line, LeftColumn() + CharsInWindow()), line});
        }
        // The column under the pointer's x, clamped into the text area, so the new line's
        // selection keeps the pointer's column.
        const int column = ClientToTextPos(std::clamp(p.X, left, std::max(right - 1, left)), 0).X;
        if (p.Y < 0) {
            distance = std::max(distance, -p.Y);
            // Ten or more pixels off scroll a whole window of lines; closer, one line.
            SetTopLine(TopLine() - (-p.Y >= 10 ? std::max(LinesInWindow(), 1) : 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(TopLine(), column), TopLine()});
        } else if (p.Y >= bottom) {
            distance = std::max(distance, p.Y - bottom + 1);
            SetTopLine(TopLine() + (p.Y - bottom + 1 >= 10 ? std::max(LinesInWindow(), 1) : 1));
            // The last visible line, but no further than the document's last line.
            const int last = std::min(TopLine() + std::max(LinesInWindow(), 1) - 1, std::max(LineCount(), 1));
            ExtendSelectionTo(TPoint{DisplayToLogicalColumn(last, column), last});
        }
    });
    // Repaints now, so each step shows before the next timer tick.
    Update();
    // For example, 50 pixels below the window gives 0, which the caller raises to a 1 ms interval;
    // 20 pixels gives 100 ms.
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
    // With a pop-up menu, a right release returns here, before the capture is released and
    // scrolling stops.
    if (Button == mbRight && PopupMenu() != nullptr)
        return;
    if (GetCapture() == Handle())
        ReleaseCapture();
    StopDragScroll();
    // A gutter click needs both the press and the release in the gutter.
    if (gutterPress_ && X < GutterWidth()) {
        HandleGutterClick(X, Y);
    } else if (dragPending_ && !doubleClicked_) {
        // A press inside the selection that never became a drag: a plain click.
        TPoint p = ClientToTextPos(X, Y);
        p.Y = ClampInt(p.Y, 1, std::max(LineCount(), 1));
        p.X = std::max(p.X, 1);
        SetCaretPosition(p);
        // The selection begin is placed at the caret.
        SetSelectionBegin(GetCaretPosition());
    }
    // The per-press flags are reset on every release that gets past the pop-up check.
    dragPending_ = false;
    doubleClicked_ = false;
    gutterPress_ = false;
}

void TybCustomEdit::DblClick()
{
    // The press point decides: only a double-click at least two pixels right of the gutter selects
    // a word.
    if (pressPoint_.X > GutterWidth() + 2) {
        SelectWordAt(GetCaretPosition());
        TCustomControl::DblClick();
        // The flag makes the following MouseUp skip its plain-click handling, so the word stays
        // selected.
        doubleClicked_ = true;
        // Releasing the capture stops later mouse moves from extending the word selection.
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
    // Reached only when the document has no lines, because the clamp keeps P.Y at 1 even then.
    if (P.Y > LineCount())
        return;
    const std::string_view text = Lines().LineText(P.Y - 1);
    // The length is capped so that length + 1 below cannot overflow an int.
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX - 1));
    // Past the line's end there is no word: the caret goes just after the last character.
    if (P.X > length) {
        SetCaretPosition(TPoint{length + 1, P.Y});
        SetSelectionBegin(GetCaretPosition());
        return;
    }
    // Columns are 1-based; this reads the byte under a column as unsigned, to index the character
    // tables.
    const auto at = [&](int column) { return static_cast<unsigned char>(text[static_cast<std::size_t>(column - 1)]); };
    int start = P.X, end = P.X;
    if (TybCustomHighLighter* highlighter = HighLighter()) {
        const TybIdentChars chars = highlighter->GetIdentChars();
        // If the character at P is not an identifier character, start and end stay at P and the
        // selection is empty.
        if (chars[at(P.X)]) {
            // End stops one past the word. In "foo bar" with P.X 2, end moves to 4 (the blank) and
            // start to 1, so columns 1..3 are selected.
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
        // Turns the pixel position into a display column. With CharWidth 8, LeftColumn 1, gutter
        // 30 and X 50, this gives (8 + 50 - 32) / 8 = 3.
        const int display = (LeftColumn() * CharWidth() + X - GutterWidth() - 2) / std::max(CharWidth(), 1);
        if (IsInSelection(TPoint{DisplayToLogicalColumn(line, display), line}))
            cursor = crArrow;
    }
    // The cursor is only set when it changes.
    if (cursor != Cursor())
        SetCursor(cursor);
}

void TybCustomEdit::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    // Only drags from this control are accepted.
    if (Source != this)
        return;
    Accept = true;
    SetDragCursor(DropCopies() ? crMultiDrag : crDrag);
    // When a drag leaves the control, the caret returns to the press point.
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
    // A read-only editor ignores drops.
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
        // The selection at the press is put in order, begin before end, whichever way it was made.
        const TPoint b0 = before(pressEnd_, pressBegin_) ? pressEnd_ : pressBegin_;
        const TPoint e0 = before(pressEnd_, pressBegin_) ? pressBegin_ : pressEnd_;
        // In column mode the drop is inside when it falls in the rectangle of the two corners;
        // otherwise it is inside when it lies between begin and end, both included. For a
        // selection (3,2)-(5,4), a drop at (1,3) is inside in stream mode but outside in column
        // mode.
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
    // The caret's shape, moved to the caret's pixel position.
    TRect r = CaretShape();
    OffsetRect(r, GetCaretXPix(), GetCaretYPix());
    return r;
}

void TybCustomEdit::PlaceCaret()
{
    TybEditModel::PlaceCaret();
    // The old rectangle is invalidated before the new one is taken, so the caret is erased where
    // it was and drawn where it is.
    InvalidateRectangle(caretRect_);
    caretRect_ = CaretRect();
    InvalidateRectangle(caretRect_);
}

bool TybCustomEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // At design time the wheel is left unhandled.
    if ((ComponentState() & csDesigning) != 0)
        return false;
    int lines = 0;
    if (Shift.Contains(ssCtrl)) {
        // Ctrl scrolls a page, or half a page with ybeoHalfPageScroll set.
        lines = HasOption(ybeoHalfPageScroll) ? LinesInWindow() / 2 : LinesInWindow();
    } else {
        lines = WheelScrollLines();
        // A negative system setting, or one larger than the window, becomes one window of lines.
        if (lines < 0 || lines > LinesInWindow())
            lines = LinesInWindow();
    }
    // Turns below one notch add up.
    wheelRemainder_ += WheelDelta;
    // With WHEEL_DELTA 120, two deltas of 60 give 0 notches and then 1. A positive turn lowers
    // TopLine. Because integer division truncates toward zero, negative turns add up the same way.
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
    // The focus flag is set before FocusChanged repaints, so the repaint sees the new focus state.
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
