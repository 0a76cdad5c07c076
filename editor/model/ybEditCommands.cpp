// The editor commands: the key-to-command lookup, the dispatch with its notifications, and every built-in
// command with the undo records it leaves.
#include "editor/model/ybEditModel.h"

#include "editor/store/ybSupportProcs.h"
#include "platform/core/PasString.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Commands that change the text; they do nothing in a read-only editor.
bool IsEditCommand(TybEditorCommand c) noexcept
{
    // Relies on ecDeleteLastChar to ecChar being one run of command values. ecCopy, ecSelectAll
    // and the moves are left out, so they still work in a read-only editor.
    return (c >= ecDeleteLastChar && c <= ecChar) || c == ecImeStr || c == ecUndo || c == ecRedo || c == ecCut ||
           c == ecPaste || c == ecBlockIndent || c == ecBlockUnindent || c == ecTab;
}

// Each opening bracket sits at an even index with its closing partner right after it, so
// GotoMatchingBracket finds the partner by stepping the index one up or down.
constexpr char kBrackets[] = "()[]{}";

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Key bindings

void TybEditModel::SetKeystrokes(const TybKeyStrokes* Value)
{
    // A null list clears every binding; otherwise the bindings are copied from Value.
    if (Value == nullptr)
        keystrokes_->Clear();
    else
        keystrokes_->Assign(*Value);
}

TybEditorCommand TybEditModel::KeyToCommand(std::uint16_t Key, TShiftState Shift, void*& Data)
{
    // Data is always handed back null.
    Data = nullptr;
    // Only Shift, Alt and Ctrl take part in matching; any other bits in Shift would keep a binding
    // from being found.
    Shift = Shift & (ssShift | ssAlt | ssCtrl);
    int i = -1;
    // A key remembered from the call before is tried first as the first key of a two-key binding.
    // Key is looked up alone only when that fails.
    if (lastKey_ != 0)
        i = keystrokes_->FindKeys(lastKey_, lastShift_, Key, Shift);
    if (i < 0)
        i = keystrokes_->FindKey(Key, Shift);
    const TybEditorCommand command = i >= 0 ? keystrokes_->Items(i)->Command() : TybEditorCommand{ecNone};
    // A key in 30..145 that has no command is remembered as the possible start of a two-key
    // binding for the next call. A found command, or a key outside that span, clears it. For
    // example, an unbound Ctrl+K (75) is kept, and the next key is matched against the pair Ctrl+K
    // followed by that key.
    if (command == ecNone && Key >= 30 && Key <= 145) {
        lastKey_ = Key;
        lastShift_ = Shift;
    } else {
        lastKey_ = 0;
        lastShift_ = TShiftState();
    }
    return command;
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch

void TybEditModel::NotifyCommand(TybEditorCommand& Command, char& AChar, void* Data)
{
    // Command and AChar are passed by reference, so a handler may change them or cancel with
    // ecNone before ExecuteEditorCommand acts on them. Commands from ecUserFirst on go only to the
    // user handler.
    if (Command >= ecUserFirst) {
        if (OnProcessUserCommand)
            OnProcessUserCommand(sender_, Command, AChar, Data);
    } else if (OnProcessCommand) {
        OnProcessCommand(sender_, Command, AChar, Data);
    }
}

void TybEditModel::ExecuteEditorCommand(TybEditorCommand Command, char AChar, void* Data)
{
    NotifyCommand(Command, AChar, Data);
    // Cancelled commands and user commands end after the handlers; the model itself runs only
    // built-in commands.
    if (Command == ecNone || Command >= ecUserFirst)
        return;
    bool done = true;
    // The command runs under a paint lock. An edit command in a read-only editor is skipped but
    // leaves done true, so OnCommandDone still fires for it.
    WithPaintLock(*this, [&] {
        if (!(readOnly_ && IsEditCommand(Command)))
            done = DoEditorCommand(Command, AChar, Data);
    });
    if (done && OnCommandDone)
        OnCommandDone(sender_);
}

bool TybEditModel::DoEditorCommand(TybEditorCommand Command, char AChar, void* Data)
{
    // The caret as it was before the command. The moves and word deletions measure from it while
    // caret_ changes under them.
    const TPoint caret = caret_;
    // Each selecting move lies ecSelection above its plain move, so subtracting gives the move to
    // run: ecSelLeft becomes ecLeft with select set.
    const bool select = Command >= ecSelLeft && Command <= ecSelGotoXY;
    const TybEditorCommand move = select ? static_cast<TybEditorCommand>(Command - ecSelection) : Command;
    if (move >= ecLeft && move <= ecGotoXY) {
        int page = linesInWindow_;
        // Half-page scrolling halves the page: 31 lines in the window step 15.
        if (HasOption(ybeoHalfPageScroll))
            page >>= 1;
        switch (move) {
        case ecLeft: StepCaretHorizontally(-1, select); break;
        case ecRight: StepCaretHorizontally(1, select); break;
        case ecUp: StepCaretVertically(-1, select); break;
        case ecDown: StepCaretVertically(1, select); break;
        case ecWordLeft: MoveCaretSelecting(caret, WordLeftPos(), select); break;
        case ecWordRight: MoveCaretSelecting(caret, WordRightPos(), select); break;
        case ecLineStart: MoveCaretSelecting(caret, TPoint{1, caret.Y}, select); break;
        case ecLineEnd: MoveCaretSelecting(caret, TPoint{LineLength(caret.Y) + 1, caret.Y}, select); break;
        case ecPageUp: StepCaretVertically(-page, select); break;
        case ecPageDown: StepCaretVertically(page, select); break;
        case ecPageLeft: StepCaretHorizontally(-charsInWindow_, select); break;
        case ecPageRight: StepCaretHorizontally(charsInWindow_, select); break;
        case ecPageTop: MoveCaretSelecting(caret, CaretShownOn(topLine_), select); break;
        case ecPageBottom: MoveCaretSelecting(caret, CaretShownOn(topLine_ + linesInWindow_ - 1), select); break;
        case ecEditorTop: MoveCaretSelecting(caret, TPoint{1, 1}, select); break;
        case ecEditorBottom: MoveCaretSelecting(caret, TPoint{LineLength(LineCount()) + 1, LineCount()}, select); break;
        case ecGotoXY:
            // A goto without a target moves nothing but still counts as done.
            if (Data == nullptr)
                return true;
            MoveCaretSelecting(caret, *static_cast<const TPoint*>(Data), select);
            break;
        default: break;
        }
        // Only the vertical moves and the jumps call UpdateView here; horizontal steps and word
        // moves do not.
        if (move == ecUp || move == ecDown || move == ecPageUp || move == ecPageDown || move == ecPageTop ||
            move == ecPageBottom || move == ecEditorTop || move == ecEditorBottom || move == ecGotoXY)
            UpdateView();
        return true;
    }
    switch (Command) {
    case ecSelectAll: SelectAll(); break;
    case ecDeleteLastChar:
    case ecDeleteChar: {
        // Removing a selection reports nothing done.
        const bool selection = HasSelection();
        if (Command == ecDeleteLastChar)
            DeleteLastChar();
        else
            DeleteChar();
        return !selection;
    }
    case ecDeleteWord: {
        const TPoint to = WordRightPos();
        // WordRightPos gives the caret itself at the end of the last line; then nothing is deleted
        // and no record is made.
        if (!(to == caret))
            DeleteRange(caret, to, urForwardDelete, caret, caret);
        // The caret is put back at the deleted word's start, which is where it already was.
        SetCaretPosition(caret);
        break;
    }
    case ecDeleteLastWord: {
        const TPoint from = WordLeftPos();
        if (!(from == caret))
            DeleteRange(from, caret, urForwardDelete, from, caret);
        break;
    }
    case ecDeleteBOL:
        // Deletes only when there is text before the caret; the caret goes to column 1 either way.
        if (caret.X > 1)
            DeleteRange(TPoint{1, caret.Y}, caret, urBackDelete, TPoint{0, caret.Y}, TPoint{0, caret.Y});
        SetCaretPosition(TPoint{1, caret.Y});
        break;
    case ecDeleteEOL:
        // A caret at or past the line end selects nothing, and DeleteRange then makes no record.
        DeleteRange(caret, TPoint{LineLength(caret.Y) + 1, caret.Y}, urForwardDelete, caret, caret);
        SetCaretPosition(caret);
        break;
    case ecDeleteLine: DeleteLineCommand(); break;
    case ecClearAll: ClearAll(); break;
    case ecLineBreak: LineBreak(false); break;
    case ecInsertLine: LineBreak(true); break;
    case ecChar:
        // The unsigned cast lets bytes 128 to 255 through, while control characters and 127 are
        // ignored.
        if (static_cast<unsigned char>(AChar) >= 32 && AChar != 127)
            TypeText(std::string(1, AChar), false);
        break;
    case ecImeStr:
        // Data is a NUL-terminated string; an empty one types nothing.
        if (Data != nullptr && *static_cast<const char*>(Data) != '\0')
            TypeText(std::string(static_cast<const char*>(Data)), true);
        break;
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    case ecCut:
        if (HasSelection())
            CutToClipboard();
        break;
    case ecCopy: CopyToClipboard(); break;
    case ecPaste: PasteFromClipboard(); break;
    case ecScrollUp:
    case ecScrollDown:
    case ecScrollLeft:
    case ecScrollRight: ScrollCommand(Command); break;
    case ecInsertMode: SetInsertMode(true); break;
    case ecOverwriteMode: SetInsertMode(false); break;
    case ecToggleMode: SetInsertMode(!insertMode_); break;
    case ecBlockIndent: IndentBlock(); break;
    case ecBlockUnindent: UnindentBlock(); break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecTab: InsertTabStop(); break;
    // Does nothing, yet reports the command as done.
    case ecShiftTab: break;
    case ecMatchBracket: GotoMatchingBracket(); break;
    default:
        // The goto-marker and set-marker commands each form a run of ten; any other unknown
        // command does nothing.
        if ((Command >= ecGotoMarker0 && Command <= ecGotoMarker9) ||
            (Command >= ecSetMarker0 && Command <= ecSetMarker9))
            MarkerCommand(Command);
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Typing

void TybEditModel::TypeText(const std::string& S, bool Ime)
{
    const RecordScope recorded(*this); // the record gets the exact bytes the command replaced
    if (HasSelection()) {
        // One replace-delete record with the selected text and one insert record from where the deletion
        // left the caret, so that undo puts the replaced text back.
        ReplaceSelection(S);
        return;
    }
    const TPoint old = caret_;
    const std::string_view line = LineAt(old.Y);
    const std::size_t col = static_cast<std::size_t>(old.X - 1);
    // at is the caret column clamped to the line length, and col - at blanks fill the gap. In
    // "ab", a caret at X = 5 gives col 4, at 2, and two blanks before S.
    const std::size_t at = std::min(col, line.size());
    // The line is edited where the caret is: blanks pad it up to a caret beyond its end.
    std::string inserted(col - at, ' ');
    inserted += S;
    const auto restore = WithScrollPastEol();
    {
        std::string overwritten;
        // Overwrite mode replaces one byte for a typed character, or as many bytes as the IME
        // string holds, but never past the line end. A caret beyond the end overwrites nothing.
        if (!insertMode_ && col < line.size()) {
            const std::size_t n = Ime ? S.size() : 1;
            overwritten = line.substr(col, std::min(n, line.size() - col));
        }
        // The caret ends after S. In overwrite mode a typed text is one character, so 1 equals
        // S.size() there. The padding needs no count, because old.X already lies past it.
        const TPoint end{old.X + static_cast<int>(Ime || insertMode_ ? S.size() : 1), old.Y};
        WithLockAndUpdate(*this, [&] { SpliceLineTrimmed(old.Y, at, overwritten.size(), inserted); });
        // The record spans old to end and keeps the overwritten bytes (empty in insert mode), so
        // undo can put them back.
        AddUndoRecord(urInsert, old, end, overwritten, smNormal);
        // When the new caret passes the right edge, the view scrolls right by 25 columns, or by
        // one less than the window width when that is smaller. With 80 columns shown from column
        // 1, a caret reaching 81 moves the left column to 26.
        if (charsInWindow_ > 1 && end.X >= leftColumn_ + charsInWindow_)
            SetLeftColumn(leftColumn_ + std::min(25, charsInWindow_ - 1));
        SetCaretPosition(end);
        SetSelectionBegin(caret_);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Deletion

int TybEditModel::LeadingBlanks(std::string_view Text) const
{
    // Without auto-indent no line has indentation, which turns off the indentation step of
    // DeleteLastChar. Otherwise bytes 1 to 32 count, tabs included, and a NUL ends the count.
    if (!HasOption(ybeoAutoIndent))
        return 0;
    int n = 0;
    while (n < static_cast<int>(Text.size()) && static_cast<unsigned char>(Text[static_cast<std::size_t>(n)]) >= 1 &&
           static_cast<unsigned char>(Text[static_cast<std::size_t>(n)]) <= 32)
        ++n;
    return n;
}

// Removes From..To as a stream (whatever the selection mode) with one record of Reason.
void TybEditModel::DeleteRange(TPoint From, TPoint To, TybUndoReason Reason, TPoint Start, TPoint End)
{
    const RecordScope recorded(*this); // the record gets the exact bytes the command replaced
    const TSelectionMode mode = selectionMode_;
    // Normal mode makes From..To one stream; the guard below puts the caller's mode back even if
    // the deletion throws.
    SetSelectionModeDirect(smNormal);
    {
        const auto restore = OnScopeExit([&] { SetSelectionModeDirect(mode); });
        SetSelectionBegin(From);
        SetSelectionEnd(To);
        const std::string text = GetSelectedTextForUndo();
        // An empty range leaves the text alone and makes no record.
        if (!text.empty()) {
            AddUndoRecord(Reason, Start, End, text, smNormal);
            ReplaceSelectionRaw(std::string());
        }
    }
    // The selection collapses onto wherever the deletion left the caret.
    SetSelectionBegin(caret_);
}

void TybEditModel::DeleteLastChar()
{
    const RecordScope recorded(*this); // the record gets the exact bytes the command replaced
    if (HasSelection()) {
        DeleteSelectedText(urBackDelete);
        return;
    }
    const TPoint c = caret_;
    const std::string_view s = LineAt(c.Y); // valid until the line changes
    const int len = static_cast<int>(s.size());
    if (c.X > len + 1) {
        // Nothing is deleted: no undo step, and the text stays unmodified.
        SetCaretPosition(TPoint{c.X - 1, c.Y});
        SetSelectionBegin(caret_);
        return;
    }
    if (c.X >= 2) {
        const int n = LeadingBlanks(s);
        int remove = 1;
        // This step runs when the byte before the caret is a blank and the caret stands right
        // after the leading blanks. In "    x" (n = 4), with the caret at X = 5 and a line above
        // indented by 2, remove is 2 and the caret goes to X = 3. With no less indented line
        // above, t stays 0 and all the indentation goes.
        if (static_cast<unsigned char>(s[static_cast<std::size_t>(c.X - 2)]) < 33 && c.X - 1 == n) {
            // Right after the indentation: back to the indentation of the first less indented line above.
            int t = 0;
            for (int y = c.Y - 1; y >= 1; --y) {
                const int w = LeadingBlanks(LineAt(y));
                if (w < n) {
                    t = w;
                    break;
                }
            }
            remove = n - t;
        }
        const TPoint p{c.X - remove, c.Y};
        const std::string removed(s.substr(static_cast<std::size_t>(p.X - 1), static_cast<std::size_t>(remove)));
        WithLockAndUpdate(*this, [&] {
            if (remove == 1)
                SpliceLineTrimmed(c.Y, static_cast<std::size_t>(p.X - 1), 1, std::string_view());
            else
                SpliceLine(c.Y, static_cast<std::size_t>(p.X - 1), static_cast<std::size_t>(remove),
                           std::string_view());
        });
        SetCaretPosition(p);
        SetSelectionBegin(p);
        AddUndoRecord(urBackDelete, p, p, removed, smNormal);
        return;
    }
    // At column 1 of the first line there is nothing to join.
    if (c.Y <= 1)
        return;
    // At column 1 the line joins the one above; p is one past that line's end, where the joined
    // text starts.
    const TPoint p{LineLength(c.Y - 1) + 1, c.Y - 1};
    WithLockAndUpdate(*this, [&] {
        // The line moves onto the end of the line above; that line's bytes stay where they are.
        const std::string moved(s);
        StoreDeleteLines(c.Y - 1, 1);
        // Marks from line c.Y down move up one line with the text.
        MoveMarks(c.Y, -1);
        SpliceLineTrimmed(c.Y - 1, static_cast<std::size_t>(p.X - 1), 0, moved);
    });
    SetCaretPosition(p);
    SetSelectionBegin(p);
    // The removed line break is recorded as CR LF at p.
    AddUndoRecord(urBackDelete, p, p, "\r\n", smNormal);
}

void TybEditModel::DeleteChar()
{
    const RecordScope recorded(*this); // the record gets the exact bytes the command replaced
    if (HasSelection()) {
        DeleteSelectedText(urForwardDelete);
        return;
    }
    const TPoint c = caret_;
    const std::string_view s = LineAt(c.Y); // valid until the line changes
    const int len = static_cast<int>(s.size());
    // A caret on a character removes that one byte.
    if (c.X <= len) {
        const std::string removed(1, s[static_cast<std::size_t>(c.X - 1)]);
        WithLockAndUpdate(*this,
                          [&] { SpliceLineTrimmed(c.Y, static_cast<std::size_t>(c.X - 1), 1, std::string_view()); });
        AddUndoRecord(urForwardDelete, c, c, removed, smNormal);
        return;
    }
    // Past the end of the last line there is nothing to join.
    if (c.Y >= LineCount())
        return;
    WithLockAndUpdate(*this, [&] {
        // The next line moves onto the end of this one (padded out to the caret); this line's bytes stay
        // where they are.
        std::string moved(static_cast<std::size_t>(c.X - 1 - len), ' ');
        moved += LineAt(c.Y + 1);
        // StoreDeleteLines counts from 0, so this removes line c.Y + 1 after its text was copied.
        // For example, "ab" with the caret at X = 5 gets two blanks and then the next line's text.
        StoreDeleteLines(c.Y, 1);
        SpliceLineTrimmed(c.Y, static_cast<std::size_t>(len), 0, moved);
        // The joined line keeps its own marks; those below it move up with the text.
        MoveMarks(c.Y + 1, -1);
    });
    AddUndoRecord(urForwardDelete, c, c, "\r\n", smNormal);
}

void TybEditModel::DeleteLineCommand()
{
    const RecordScope recorded(*this); // the record gets the exact bytes the command replaced
    // A text of one empty line has nothing to delete and gets no record.
    if (LineCount() == 1 && LineAt(1).empty())
        return;
    if (HasSelection())
        SetSelectionBegin(caret_);
    const TPoint c = caret_;
    // A caret below the last line deletes the last line.
    const int y = std::min(c.Y, LineCount());
    WithLockAndUpdate(*this, [&] {
        if (LineCount() > 1) {
            // The record carries the line and its break. The only line left is emptied instead of
            // removed, so the text keeps one line and that record has no break.
            AddUndoRecord(urForwardDelete, TPoint{1, y}, c, std::string(LineAt(y)) + "\r\n", smNormal);
            StoreDeleteLines(y - 1, 1);
            MoveMarks(y, -1);
        } else {
            AddUndoRecord(urForwardDelete, TPoint{1, y}, c, std::string(LineAt(y)), smNormal);
            PutLine(y, std::string());
        }
    });
    SetCaretPosition(TPoint{1, y});
    SetSelectionBegin(caret_);
}

// ---------------------------------------------------------------------------------------------------------
// Scrolling, marks

void TybEditModel::ScrollCommand(TybEditorCommand Command)
{
    switch (Command) {
    case ecScrollUp:
        // The caret is compared with topLine_ after the call, so it follows whatever top line
        // SetTopLine settled on and stays inside the window's lines.
        SetTopLine(topLine_ - 1);
        if (caret_.Y > topLine_ + linesInWindow_ - 1)
            SetCaretY(topLine_ + linesInWindow_ - 1);
        break;
    case ecScrollDown:
        SetTopLine(topLine_ + 1);
        if (caret_.Y < topLine_)
            SetCaretY(topLine_);
        break;
    case ecScrollLeft:
        SetLeftColumn(leftColumn_ - 1);
        // The caret may stand up to one column past the last visible one.
        if (caret_.X > leftColumn_ + charsInWindow_)
            SetCaretX(leftColumn_ + charsInWindow_);
        break;
    case ecScrollRight:
        SetLeftColumn(leftColumn_ + 1);
        if (caret_.X < leftColumn_)
            SetCaretX(leftColumn_);
        break;
    default: break;
    }
    UpdateView();
}

void TybEditModel::MarkerCommand(TybEditorCommand Command)
{
    // With bookmark keys disabled, both goto and set do nothing.
    if (!bookMarkOptions_->EnableKeys())
        return;
    if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
        GotoBookmark(Command - ecGotoMarker0);
        return;
    }
    const int n = Command - ecSetMarker0;
    TMark* mark = Bookmark(n);
    // Setting a marker on the line that already holds it clears it; on any other line the marker
    // moves to the caret.
    if (mark != nullptr && mark->Line() == caret_.Y) {
        ClearBookmark(n);
        return;
    }
    if (mark != nullptr)
        ClearBookmark(n);
    SetBookmark(n, caret_.X, caret_.Y);
}

// ---------------------------------------------------------------------------------------------------------
// Tabs and blocks

void TybEditModel::InsertTabStop()
{
    const TPoint c = caret_;
    int n = 0;
    // Smart tabs take the nearest line above that reaches the caret column and count to its next
    // word: the rest of the word there plus the blanks after it. For example, "int  x" above a
    // caret at X = 1 gives n = 5, lining up with x. A found line always gives n of at least 1.
    if (HasOption(ybeoSmartTabs) && c.Y > 1) {
        for (int y = c.Y - 1; y >= 1; --y) {
            const std::string_view s = LineAt(y);
            if (static_cast<int>(s.size()) < c.X)
                continue;
            std::size_t i = static_cast<std::size_t>(c.X - 1);
            while (i < s.size() && static_cast<unsigned char>(s[i]) > 32)
                ++i, ++n;
            while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32)
                ++i, ++n;
            break;
        }
    }
    if (n == 0) {
        // A width below 1 would divide by zero: such a tab stop is one column wide.
        const int width = std::max(tabWidth_, 1);
        // Otherwise the caret goes to the next tab stop: width 4 and caret X = 6 give n = 4 - 5 %
        // 4 = 3, so the caret lands on column 9.
        n = width - (c.X - 1) % width;
    }
    // A selection is deleted first, under its own record, before the recording for the tab starts.
    if (HasSelection()) {
        DeleteSelectedText(urBackDelete);
        SetSelectionBegin(caret_);
    }
    const RecordScope recorded(*this); // the record gets the exact bytes the tab stop replaced
    const TPoint p = caret_;
    const std::string before(LineAt(p.Y));
    const auto restore = WithScrollPastEol();
    // The blanks go in at the caret, then the line is rewritten through TrimTrailingSpaces. before
    // keeps the old line so the code can tell afterwards whether anything changed.
    ReplaceSelectionRaw(std::string(static_cast<std::size_t>(n), ' '));
    const TPoint end = caret_;
    WithLockAndUpdate(*this, [&] { PutLine(end.Y, TrimTrailingSpaces(std::string(LineAt(end.Y)))); });
    SetCaretPosition(end);
    SetSelectionBegin(end);
    ScrollCaretIntoView();
    // Recorded as a stream: in line mode the record would otherwise take the whole line with it. Blanks
    // that only padded the line's end are gone again, but trimming may have taken the line's own
    // trailing blanks, and that is a change too.
    if (LineLength(end.Y) >= p.X || LineAt(end.Y) != before)
        AddUndoRecord(urInsert, p, end, std::string(), smNormal);
}

void TybEditModel::IndentBlock()
{
    if (!HasSelection())
        return;
    const RecordScope recorded(*this); // the record gets the exact bytes the indent replaced
    const TPoint b = GetSelectionBegin(), e = GetSelectionEnd(), c = caret_;
    const int last = e.X == 1 ? e.Y - 1 : e.Y;
    const int width = tabWidth_;
    const TSelectionMode mode = selectionMode_;
    std::string block;
    // One run of width blanks per line, joined by CR LF, is put in as a column at column 1 of the
    // first line.
    for (int y = b.Y; y <= last; ++y) {
        block.append(static_cast<std::size_t>(width), ' ');
        if (y < last)
            block += "\r\n";
    }
    ReinsertColumnBlock(TPoint{1, b.Y}, TPoint{1, b.Y}, block);
    AddUndoRecord(urBlockIndent, b, e, std::string(), smColumn);
    // The caller's selection mode is put back, and the selection shifts by width at both ends; an
    // end at column 1 stays there.
    SetSelectionModeDirect(mode);
    SetCaretPosition(c);
    SetSelectionBegin(TPoint{b.X + width, b.Y});
    SetSelectionEnd(e.X == 1 ? TPoint{1, e.Y} : TPoint{e.X + width, e.Y});
    AddStatusChange(ybscSelection);
}

void TybEditModel::UnindentBlock()
{
    if (!HasSelection())
        return;
    const TPoint b = GetSelectionBegin(), e = GetSelectionEnd(), c = caret_;
    const int last = e.X == 1 ? e.Y - 1 : e.Y;
    const TSelectionMode mode = selectionMode_;
    std::vector<int> counts;
    std::string text;
    bool any = false;
    // Each line loses up to tabWidth_ leading spaces; tabs are not counted. counts keeps each
    // line's number, and text keeps the removed blanks in column shape, lines joined by CR LF, for
    // the record.
    for (int y = b.Y; y <= last; ++y) {
        const std::string_view s = LineAt(y);
        int k = 0;
        while (k < tabWidth_ && k < static_cast<int>(s.size()) && s[static_cast<std::size_t>(k)] == ' ')
            ++k;
        counts.push_back(k);
        any = any || k > 0;
        text.append(static_cast<std::size_t>(k), ' ');
        if (y < last)
            text += "\r\n";
    }
    // With no space to remove, the text stays as it is and no record is made, since the recording
    // starts only after this check.
    if (!any)
        return;
    const RecordScope recorded(*this); // the record gets the exact bytes the unindent replaced
    WithLockAndUpdate(*this, [&] {
        for (int y = b.Y; y <= last; ++y) {
            const int k = counts[static_cast<std::size_t>(y - b.Y)];
            if (k > 0)
                PutLine(y, std::string(LineAt(y).substr(static_cast<std::size_t>(k))));
        }
    });
    AddUndoRecord(urBlockUnindent, b, e, text, smColumn);
    // Each end moves by what its own line lost.
    const int kb = counts.empty() ? 0 : counts.front();
    // An end at column 1 lies on a line outside the block and does not move. Each end stops at
    // column 1: X = 3 on a line that lost 4 spaces becomes 1.
    const int ke = e.X == 1 || counts.empty() ? 0 : counts.back();
    SetSelectionModeDirect(mode);
    SetCaretPosition(c);
    SetSelectionBegin(TPoint{std::max(b.X - kb, 1), b.Y});
    SetSelectionEnd(TPoint{std::max(e.X - ke, 1), e.Y});
    AddStatusChange(ybscSelection);
}

// ---------------------------------------------------------------------------------------------------------
// Words and brackets

TybIdentChars TybEditModel::WordChars() const
{
    // Without a highlighter, words are bytes 33 to 255, as in the highlighter's own default.
    if (highLighter_ != nullptr)
        return highLighter_->GetIdentChars();
    TybIdentChars chars;
    for (int c = 33; c <= 255; ++c)
        chars.set(static_cast<std::size_t>(c));
    return chars;
}

TPoint TybEditModel::WordRightPos()
{
    int x = caret_.X, y = caret_.Y;
    const TybIdentChars word = WordChars();
    const auto isWord = [&](char ch) { return word.test(static_cast<unsigned char>(ch)); };
    // A NUL never counts as a separator.
    const auto isSep = [&](char ch) { return ch != '\0' && !isWord(ch); };
    const std::string_view s = LineAt(y);
    const int len = static_cast<int>(s.size());
    // Left of the last character, a caret inside a word skips to the next separator, then to the
    // next word start; with none found, it goes to the line end. In "foo bar", a caret at X = 2
    // finds the space at 4, then b at 5.
    if (x < len) {
        // Columns are 1-based; scans start at x and give 0 when nothing is found.
        const auto scan = [&](int from, auto pred) {
            for (int i = from; i <= len; ++i)
                if (pred(s[static_cast<std::size_t>(i - 1)]))
                    return i;
            return 0;
        };
        if (isWord(s[static_cast<std::size_t>(x - 1)]))
            x = scan(x, isSep);
        if (x > 0)
            x = scan(x, isWord);
        if (x == 0)
            x = len + 1;
    } else if (y < LineCount()) {
        // At or past the last character, on any line but the last, the move goes to the first word
        // character of the next line, or to column 1 of it. On the last line the caret stays where
        // it is.
        ++y;
        const std::string_view next = LineAt(y);
        x = 1;
        for (std::size_t i = 0; i < next.size(); ++i)
            if (isWord(next[i])) {
                x = static_cast<int>(i) + 1;
                break;
            }
    }
    return TPoint{x, y};
}

TPoint TybEditModel::WordLeftPos()
{
    int y = caret_.Y;
    const TybIdentChars word = WordChars();
    const auto isWord = [&](char ch) { return word.test(static_cast<unsigned char>(ch)); };
    const std::string_view s = LineAt(y);
    const int len = static_cast<int>(s.size());
    // A caret in virtual space counts as standing at the line end.
    int x = std::clamp(caret_.X, 1, len + 1);
    const auto previousLineEnd = [&]() { return TPoint{LineLength(y - 1) + 1, y - 1}; };
    if (x > 1) {
        // Backward scans from column `from`; 0 when nothing is found.
        const auto rscan = [&](int from, auto pred) {
            for (int i = from; i >= 1; --i)
                if (pred(s[static_cast<std::size_t>(i - 1)]))
                    return i;
            return 0;
        };
        // If the byte before the caret is not a word character, the scan goes back to the nearest
        // one, then back to the byte before that word, and returns one past it. In "foo bar", a
        // caret at X = 6 finds the space at 4 and returns X = 5.
        if (!isWord(s[static_cast<std::size_t>(x - 2)]))
            x = rscan(x - 1, isWord);
        if (x > 0)
            return TPoint{rscan(x - 1, [&](char ch) { return !isWord(ch); }) + 1, y};
        // With no word before the caret, the move goes to the end of the line above, or to column
        // 1 of the first line.
        if (y > 1)
            return previousLineEnd();
        return TPoint{1, y};
    }
    // At column 1 the move goes to the end of the line above.
    if (y > 1)
        return previousLineEnd();
    return TPoint{x, y};
}

void TybEditModel::GotoMatchingBracket()
{
    const TPoint c = caret_;
    const std::string_view s = LineAt(c.Y);
    // A caret past the line end stands on no character.
    if (c.X > static_cast<int>(s.size()))
        return;
    const char* at = std::strchr(kBrackets, s[static_cast<std::size_t>(c.X - 1)]);
    // strchr also finds the terminating NUL when the byte is NUL, so that match is refused.
    if (at == nullptr || *at == '\0')
        return;
    const int index = static_cast<int>(at - kBrackets);
    const bool open = index % 2 == 0;
    const char same = *at, partner = kBrackets[open ? index + 1 : index - 1];
    // depth counts open pairs: the same bracket nests one deeper, its partner closes one, and the
    // partner that brings depth to 0 is the match. In "(a[b])", starting from ( at X = 1, the ) at
    // X = 6 is found.
    int depth = 1;
    int y = c.Y;
    int x = c.X - 1; // 0-based index in the line
    for (;;) {
        const std::string_view line = LineAt(y);
        if (open) {
            for (std::size_t i = static_cast<std::size_t>(x + 1); i < line.size(); ++i) {
                if (line[i] == same)
                    ++depth;
                else if (line[i] == partner && --depth == 0)
                    return SetCaretPosition(TPoint{static_cast<int>(i) + 1, y});
            }
            // Past the last line, or the first line going backward, the caret stays where it is.
            if (++y > LineCount())
                return;
            // The next line is scanned from its first byte.
            x = -1;
        } else {
            // The backward scan starts at the byte before x; min keeps x inside the line.
            for (int i = std::min(x, static_cast<int>(line.size())) - 1; i >= 0; --i) {
                const char ch = line[static_cast<std::size_t>(i)];
                if (ch == same)
                    ++depth;
                else if (ch == partner && --depth == 0)
                    return SetCaretPosition(TPoint{i + 1, y});
            }
            if (--y < 1)
                return;
            // On the line above, x is its length, so the scan starts at its last byte.
            x = static_cast<int>(LineAt(y).size());
        }
    }
}
