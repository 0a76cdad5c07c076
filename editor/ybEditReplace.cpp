// The editor's one replacement routine (delete the selection by mode, insert in a mode) and the undo and
// redo replays that run through it.
#include "editor/ybEditModel.h"

#include "editor/ybSupportProcs.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

namespace {

// Returns the earlier of two points, by line and then by column; for equal points it returns a.
TPoint MinPoint(TPoint a, TPoint b) noexcept { return (a.Y < b.Y || (a.Y == b.Y && a.X <= b.X)) ? a : b; }

// Removes trailing blanks (spaces only: a trailing tab is text that padding could not bring back).
std::string TrimTrailingBlanks(std::string s)
{
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    s.resize(n);
    return s;
}

// Cuts Text at CR LF, lone CR and lone LF; a text ending in a line break ends with an empty piece.
std::vector<std::string> SplitPieces(const std::string& Text)
{
    // There is always one more piece than there are breaks. "a\r\nb" gives "a" and "b", "a\n"
    // gives "a" and "", and an empty text gives one empty piece, so the result is never empty. A
    // CR directly followed by LF is skipped as one break.
    std::vector<std::string> pieces;
    std::size_t p = 0;
    for (;;) {
        const std::size_t q = FindLineBreak(Text, p);
        pieces.emplace_back(Text, p, q - p);
        if (q >= Text.size())
            break;
        p = q + ((Text[q] == '\r' && q + 1 < Text.size() && Text[q + 1] == '\n') ? 2 : 1);
    }
    return pieces;
}

// Runs f between LockPainting and UnlockPainting; if f throws, it unlocks and then rethrows.
template <class F>
void WithPaintLock(TybEditModel& Model, F&& f)
{
    Model.LockPainting();
    try {
        f();
    } catch (...) {
        Model.UnlockPainting();
        throw;
    }
    Model.UnlockPainting();
}

// These reason groups decide which undo and redo path a record takes, and when a replacement's two
// records chain.
bool IsInsertion(TybUndoReason r) noexcept { return r == urInsert || r == urPasteInsert || r == urDropInsert; }

bool IsDeletion(TybUndoReason r) noexcept
{
    return r == urForwardDelete || r == urBackDelete || r == urReplaceDelete || r == urDropDelete;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Replacement

void TybEditModel::ReplaceSelection(const std::string& Text)
{
    WithLockAndUpdate(*this, [&] {
        // An existing selection becomes its own urReplaceDelete record before the insert record.
        // Undoing the insert then also undoes that deletion.
        if (HasSelection())
            DeleteSelectedText(urReplaceDelete);
        // The insertion starts where the deletion left the caret: for a column or line block that is not
        // the earlier selection end.
        const TPoint start = caret_;
        // The start line's length before the insertion goes into the record. Undo uses it to strip
        // the blanks that padded a caret placed past the line's end.
        const int length = LineLength(start.Y);
        // BeginChange opens a capture of the exact bytes changed. EndChange turns it into the
        // record's image, and AbandonChange drops it if the insertion throws.
        BeginChange();
        try {
            ReplaceSelectionRaw(Text);
        } catch (...) {
            AbandonChange();
            throw;
        }
        // The text went in as a stream, so the record reads its range as a stream whatever the selection
        // mode: undoing it as a column or line block would remove the wrong text.
        AddUndoRecord(urInsert, start, caret_, std::string(), smNormal, length, 0, EndChange());
    });
}

void TybEditModel::ReplaceSelectionInMode(TSelectionMode Mode, const std::string& Text, int* Width)
{
    WithLockAndUpdate(*this, [&] {
        // A caret left on a line that was removed behind the editor's back is brought back first.
        if (caret_.Y > LineCount() || caret_.Y < 1)
            SetCaretPosition(caret_);
        // The selection is removed in the current selection mode, whatever Mode the insertion
        // uses; an empty Text only deletes.
        const TPoint b = GetSelectionBegin(), e = GetSelectionEnd();
        if (HasSelection())
            DeleteSelection(b, e);
        if (!Text.empty()) {
            switch (Mode) {
            case smNormal: InsertNormal(Text); break;
            case smColumn: InsertColumn(Text, Width); break;
            case smLine: InsertLines(Text); break;
            }
        }
        if (LineCount() == 0)
            StoreAdd(std::string());
        if (caret_.Y < 1)
            SetCaretPosition(TPoint{caret_.X, 1});
    });
}

void TybEditModel::DeleteSelection(TPoint B, TPoint E)
{
    // Lines and columns are 1-based here. E.Y is clamped to the last line, and B.Y is kept at or
    // above E.Y.
    const int count = LineCount();
    E.Y = std::min(E.Y, count);
    B.Y = std::min(B.Y, E.Y);
    switch (selectionMode_) {
    case smNormal: {
        const std::string_view first = LineAt(B.Y);
        const std::string_view last = LineAt(E.Y);
        // Normal mode joins the first line's bytes before B.X with the last line's bytes from E.X
        // on. Lines "hello" and "world" with B {3,1} and E {2,2} become "heorld".
        std::string joined(first.substr(0, std::min(first.size(), static_cast<std::size_t>(B.X - 1))));
        const bool tail = static_cast<std::size_t>(E.X - 1) < last.size();
        if (tail)
            joined.append(last, static_cast<std::size_t>(E.X - 1));
        // Only blanks before the deletion point are trimmed: undo pads them back when it reinserts there.
        // Blanks after the selection were never part of it and could not be restored.
        else if (HasOption(ybeoScrollPastEol) && !keepTrailingBlanks_)
            joined = TrimTrailingBlanks(std::move(joined));
        PutLine(B.Y, joined);
        // StoreDeleteLines takes a 0-based index, so index B.Y removes lines B.Y + 1 to E.Y. Marks
        // strictly inside move to B.Y. Marks on E.Y or below move up by the number of lines
        // removed, so a mark on E.Y lands on B.Y.
        if (E.Y > B.Y) {
            StoreDeleteLines(B.Y, E.Y - B.Y);
            for (int i = 0; i < marks_->Count(); ++i) {
                TMark* m = marks_->GetItem(i);
                if (m->Line() > B.Y && m->Line() < E.Y)
                    m->SetLine(B.Y);
                else if (m->Line() >= E.Y)
                    m->SetLine(m->Line() - (E.Y - B.Y));
            }
        }
        SetCaretPosition(B);
        break;
    }
    case smColumn: {
        // Column mode erases the columns from left up to right on each line, so "abcdef" with
        // columns 2 to 4 becomes "adef".
        const int left = std::min(B.X, E.X), right = std::max(B.X, E.X);
        for (int line = B.Y; line <= E.Y; ++line) {
            // A line that ends before the block loses nothing, not even its trailing blanks: undo could
            // not bring them back.
            std::string s(LineAt(line));
            if (static_cast<std::size_t>(left - 1) >= s.size())
                continue;
            const bool tail = static_cast<std::size_t>(right - 1) < s.size();
            s.erase(static_cast<std::size_t>(left - 1), static_cast<std::size_t>(right - left));
            PutLine(line, tail ? s : TrimTrailingBlanks(std::move(s))); // as above: keep what follows
        }
        SetCaretPosition(TPoint{left, std::min(blockEnd_.Y, LineCount())});
        break;
    }
    case smLine: {
        if (E.Y < count) {
            StoreDeleteLines(B.Y - 1, E.Y - B.Y + 1);
        } else {
            PutLine(E.Y, std::string());
            if (E.Y > B.Y)
                StoreDeleteLines(B.Y - 1, E.Y - B.Y);
        }
        for (int i = 0; i < marks_->Count(); ++i) {
            TMark* m = marks_->GetItem(i);
            if (m->Line() > B.Y && m->Line() < E.Y)
                m->SetLine(B.Y);
            else if (m->Line() >= E.Y)
                m->SetLine(std::max(1, m->Line() - (E.Y - B.Y + 1)));
        }
        SetCaretPosition(TPoint{1, B.Y});
        break;
    }
    }
}

void TybEditModel::InsertNormal(const std::string& Text)
{
    std::vector<std::string> pieces = SplitPieces(Text);
    const int startLine = caret_.Y;
    const std::string_view line = LineAt(startLine);
    const std::size_t col = static_cast<std::size_t>(caret_.X - 1);
    // The head is padded with blanks up to the caret column, so text inserted past the line's end
    // lands at the caret. Line "ab" with caret X 5 and Text "x\ny" gives "ab  x" and a new line
    // "y", with the caret at {2, next line}.
    std::string head(line.substr(0, std::min(col, line.size())));
    head.resize(col, ' ');
    std::string tail(col < line.size() ? line.substr(col) : std::string_view());
    const int added = static_cast<int>(pieces.size()) - 1;
    TPoint end;
    if (added == 0) {
        end = TPoint{static_cast<int>(head.size() + pieces[0].size()) + 1, startLine};
        PutLine(startLine, head + pieces[0] + tail);
    } else {
        PutLine(startLine, head + pieces[0]);
        end = TPoint{static_cast<int>(pieces.back().size()) + 1, startLine + added};
        pieces.back() += tail;
        // The first piece has already gone into the start line. The other pieces go in as whole
        // lines after it, with the old tail appended to the last one. Marks from the start line on
        // move down by the number of lines added.
        pieces.erase(pieces.begin());
        StoreInsertLines(startLine, std::move(pieces));
        MoveMarks(startLine, added);
    }
    caret_ = end;
    caretPending_ = true;
    AddStatusChange(ybscCaretX | ybscCaretY);
    const TPoint own = caret_;
    caret_ = TPoint{0, 0}; // force SetCaretPosition to clamp and report
    SetCaretPosition(own);
}

void TybEditModel::InsertColumn(const std::string& Text, int* Width)
{
    const std::vector<std::string> pieces = SplitPieces(Text);
    const int c = caret_.X;
    const int first = caret_.Y;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece.empty())
            continue;
        const int line = first + static_cast<int>(i);
        while (LineCount() < line - 1) // lines skipped by empty pieces below the text
            StoreAdd(std::string());
        if (line > LineCount()) {
            StoreAdd(std::string(static_cast<std::size_t>(c - 1), ' ') + piece);
            continue;
        }
        std::string s(LineAt(line));
        if (static_cast<int>(s.size()) < c - 1) {
            s.resize(static_cast<std::size_t>(c - 1), ' ');
            s += piece;
        } else {
            s.insert(static_cast<std::size_t>(c - 1), piece);
        }
        PutLine(line, s);
    }
    // Width gets the last piece's length. The caret goes just after the last piece, on the last
    // line the block reached.
    if (Width != nullptr)
        *Width = static_cast<int>(pieces.back().size());
    const TPoint own{c + static_cast<int>(pieces.back().size()), first + static_cast<int>(pieces.size()) - 1};
    caret_ = TPoint{0, 0};
    SetCaretPosition(own);
}

void TybEditModel::InsertLines(const std::string& Text)
{
    std::vector<std::string> pieces = SplitPieces(Text);
    const int startLine = caret_.Y;
    const int added = static_cast<int>(pieces.size()) - 1;
    std::string last = std::move(pieces.back());
    pieces.pop_back();
    int line = startLine;
    if (added > 0) {
        StoreInsertLines(std::min(line - 1, LineCount()), std::move(pieces));
        line += added;
    }
    // When the last piece would fall past the last line, it is added as a new line instead.
    if (line > LineCount())
        StoreAdd(last);
    else if (!last.empty())
        PutLine(line, last + std::string(LineAt(line)));
    if (added > 0)
        MoveMarks(startLine, added);
    caret_ = TPoint{static_cast<int>(last.size()) + 1, line};
    caretPending_ = true;
    AddStatusChange(ybscCaretX | ybscCaretY);
    const TPoint own = caret_;
    caret_ = TPoint{0, 0};
    SetCaretPosition(own);
}

void TybEditModel::ReinsertColumnBlock(TPoint A, TPoint B, const std::string& Text)
{
    // Sets a column selection from A to B and sends Text through ReplaceSelectionInMode in column
    // mode. The undo and redo replays call it with both points at column 1.
    SetCaretPosition(A);
    SetSelectionBegin(A);
    SetSelectionEnd(B);
    SetSelectionModeDirect(smColumn);
    ReplaceSelectionInMode(smColumn, Text);
    AddStatusChange(ybscSelection);
}

void TybEditModel::MoveMarks(int FromLine, int Delta)
{
    // Each mark on FromLine or below shifts by Delta; a negative Delta moves marks up.
    for (int i = 0; i < marks_->Count(); ++i) {
        TMark* m = marks_->GetItem(i);
        if (m->Line() >= FromLine)
            m->SetLine(m->Line() + Delta);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Undo lists

void TybEditModel::AddUndoRecord(TybUndoReason Reason, TPoint Start, TPoint End, const std::string& Text,
                                 TSelectionMode SelMode, int LineLength, int AddedLines,
                                 std::shared_ptr<const TUndoImage> Image)
{
    // The list's AddRecord takes the fields in another order: Start, mode, Text, End.
    undoList_->AddRecord(Reason, Start, SelMode, Text, End, LineLength, AddedLines, std::move(Image));
}

void TybEditModel::UndoRecordAdded(bool ToUndoList)
{
    // A new change makes the redo records stale: their positions refer to a text that no longer exists.
    if (ToUndoList && replaying_ == 0) {
        redoList_->Clear();
        // recordSerial_ counts these records. EndRecordScope uses it to see whether exactly one
        // record was added in its scope.
        ++recordSerial_;
    }
    // Every record, replayed ones included, marks the text modified and raises OnChange.
    SetModified(true);
    if (OnChange)
        OnChange(sender_);
}

void TybEditModel::ClearUndoHistory()
{
    undoList_->Clear();
    redoList_->Clear();
}

void TybEditModel::LockUndoLists()
{
    undoList_->Lock();
    redoList_->Lock();
}

void TybEditModel::UnlockUndoLists()
{
    undoList_->Unlock();
    redoList_->Unlock();
}

void TybEditModel::SetMaxUndo(int Value)
{
    // A negative limit is ignored; otherwise both lists get the same limit.
    if (Value < 0)
        return;
    undoList_->SetLimit(Value);
    redoList_->SetLimit(Value);
}

void TybEditModel::SetModified(bool Value)
{
    if (Value != modified_) {
        modified_ = Value;
        AddStatusChange(ybscModified);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Undo and redo

void TybEditModel::Undo()
{
    if (!CanUndo())
        return;
    // replaying_ keeps records added during the replay from clearing the redo list. It and the
    // selection mode are restored whether UndoOne returns or throws.
    const TSelectionMode saved = selectionMode_;
    ++replaying_;
    try {
        UndoOne();
    } catch (...) {
        --replaying_;
        SetSelectionMode(saved);
        throw;
    }
    --replaying_;
    SetSelectionMode(saved);
}

void TybEditModel::UndoOne()
{
    TUndoRecord record = undoList_->PopRecord();
    const TybUndoReason reason = record.Reason;
    if (reason == urNone)
        return;
    const TPoint start = record.Start, end = record.End;
    const TSelectionMode mode = record.SelMode;
    std::string& text = record.Text;
    SetSelectionMode(mode);
    // A captured image is used only while the text still holds exactly the bytes it would replace.
    // Otherwise the record is replayed from its fields below.
    if (record.Image != nullptr && ImageApplies(*record.Image, true)) {
        // The change was captured: its bytes go back exactly.
        WithPaintLock(*this, [&] {
            std::string removed;
            // For an insertion, the bytes about to go are read first for the redo record. That
            // record keeps the same image, so redo can put them back.
            if (IsInsertion(reason)) {
                SetSelectionBegin(start);
                SetSelectionEnd(end);
                removed = GetSelectedTextForUndo();
            }
            redoList_->AddRecord(reason, start, mode, removed, end, record.LineLength, record.AddedLines, record.Image);
            ApplyImage(*record.Image, true);
            if (IsDeletion(reason)) {
                SetCaretPosition(end);
                SetSelectionBegin(start);
                SetSelectionEnd(end);
                ScrollCaretIntoView();
            } else {
                SetCaretPosition(start);
                SetSelectionBegin(caret_);
            }
            const TybUndoReason next = undoList_->PeekReason();
            // Undoing the insertion of a replacement goes on into the deletion recorded just
            // before it, so one Undo reverses both. A drop's insertion chains into its drop
            // deletion the same way.
            if (IsInsertion(reason) && (next == urReplaceDelete || (next == urDropDelete && reason == urDropInsert)))
                UndoOne();
        });
        return;
    }
    WithPaintLock(*this, [&] {
        if (IsInsertion(reason)) {
            SetSelectionBegin(start);
            SetSelectionEnd(end);
            redoList_->AddRecord(reason, start, mode, GetSelectedTextForUndo(), end);
            // LineLength is set only for insertions that recorded the line's length first. Say "x"
            // typed at X 5 on line "ab" gave "ab  x". Removing "x" with keepTrailingBlanks_ set
            // leaves "ab  ". Bytes 2 to 4 are then all blanks and go, giving "ab". Blanks the line
            // had within its recorded length are kept.
            if (record.LineLength >= 0 && mode == smNormal) {
                // Remove the text and exactly the blanks that padded the caret past the line's end;
                // blanks the line already had stay.
                WithLockAndUpdate(*this, [&] {
                    // keepTrailingBlanks_ stops DeleteSelection from trimming, so only the counted
                    // padding goes. It is cleared again even when the replacement throws.
                    keepTrailingBlanks_ = true;
                    try {
                        ReplaceSelectionInMode(mode, text);
                    } catch (...) {
                        keepTrailingBlanks_ = false;
                        throw;
                    }
                    keepTrailingBlanks_ = false;
                    if (start.Y <= LineCount()) {
                        std::string s(LineAt(start.Y));
                        const std::size_t from = static_cast<std::size_t>(record.LineLength);
                        const std::size_t to = std::min(s.size(), static_cast<std::size_t>(std::max(start.X - 1, 0)));
                        if (from < to && s.find_first_not_of(' ', from) >= to) {
                            s.erase(from, to - from);
                            PutLine(start.Y, s);
                        }
                    }
                });
            } else if (record.AddedLines > 0) {
                // The block reached below the text: the lines it appended go with it.
                WithLockAndUpdate(*this, [&] {
                    ReplaceSelectionInMode(mode, text);
                    // At most AddedLines empty lines at the end of the store are removed, never
                    // the last remaining line.
                    for (int n = record.AddedLines; n > 0 && LineCount() > 1 && LineAt(LineCount()).empty(); --n)
                        StoreDeleteLines(LineCount() - 1, 1);
                });
            } else {
                ReplaceSelectionInMode(mode, text);
            }
            SetCaretPosition(start);
            const TybUndoReason next = undoList_->PeekReason();
            if (next == urReplaceDelete || (next == urDropDelete && reason == urDropInsert))
                UndoOne();
            return;
        }
        switch (reason) {
        case urForwardDelete:
        case urBackDelete:
        case urReplaceDelete:
        case urDropDelete: {
            // In column mode the text returns at the block's top-left corner, otherwise at the
            // earlier point. Afterwards it is selected from start to end, with the caret at end.
            TPoint p =
                mode == smColumn ? TPoint{std::min(start.X, end.X), std::min(start.Y, end.Y)} : MinPoint(start, end);
            if (reason == urForwardDelete && p.Y > LineCount()) {
                // The deleted text was the last line with its line break: give it a line to return to
                // below the remaining ones, and put it back without the break.
                StoreAdd(std::string());
                if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
                    text.resize(text.size() - 2);
                else if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                p = TPoint{1, LineCount()};
            }
            SetCaretPosition(p);
            SetSelectionBegin(p);
            ReplaceSelectionInMode(mode, text);
            SetCaretPosition(end);
            SetSelectionBegin(start);
            SetSelectionEnd(end);
            // The redo record carries no text, so replaying it deletes the selection set here.
            redoList_->AddRecord(reason, start, mode, std::string(), end);
            ScrollCaretIntoView();
            break;
        }
        case urLineBreak: {
            // start and end are both the caret where the break was made, and text is what moved to
            // the new line. The line below is removed, and text joins the caret line again without
            // trailing blanks. Blanks pad the line up to the caret column only when lead is 0.
            SetCaretPosition(start);
            redoList_->AddRecord(reason, start, mode, std::string(), end);
            std::string s = GetCurrentLine();
            int lead = 0;
            if (HasOption(ybeoAutoIndent))
                while (lead < static_cast<int>(text.size()) &&
                       static_cast<unsigned char>(text[static_cast<std::size_t>(lead)]) >= 1 &&
                       static_cast<unsigned char>(text[static_cast<std::size_t>(lead)]) <= 32)
                    ++lead;
            if (static_cast<int>(s.size()) < caret_.X - 1 && lead == 0)
                s.resize(static_cast<std::size_t>(caret_.X - 1), ' ');
            WithLockAndUpdate(*this, [&] {
                if (end.Y < LineCount())
                    StoreDeleteLines(end.Y, 1);
                SetCaretPosition(start);
                PutLine(caret_.Y, TrimTrailingBlanks(s + text));
            });
            // Marks below the caret line move up one, for the line removed.
            MoveMarks(caret_.Y + 1, -1);
            break;
        }
        case urBlockIndent: {
            // The indent is removed as a column block from column 1 to tabWidth_ + 1. An end at
            // column 1 means that line was not indented, so the block stops one line above it.
            // With tabWidth_ 4, start {1,3} and end {1,6}, the block runs from {1,3} to {5,5}.
            SetSelectionBegin(TPoint{1, start.Y});
            SetSelectionEnd(TPoint{tabWidth_ + 1, end.X == 1 ? end.Y - 1 : end.Y});
            redoList_->AddRecord(reason, start, mode, GetSelectedTextForUndo(), end);
            ReplaceSelectionInMode(mode, std::string());
            SetSelectionBegin(start);
            SetCaretPosition(end);
            SetSelectionEnd(caret_);
            break;
        }
        case urBlockUnindent: {
            // The removed indent text goes back as a column block at column 1 of lines start.Y to
            // end.Y.
            redoList_->AddRecord(reason, start, mode, text, end);
            ReinsertColumnBlock(TPoint{1, start.Y}, TPoint{1, end.Y}, text);
            SetCaretPosition(start);
            SetSelectionBegin(start);
            SetSelectionEnd(end);
            break;
        }
        default: break;
        }
    });
}

void TybEditModel::Redo()
{
    if (!CanRedo())
        return;
    // As in Undo, replaying_ and the selection mode are restored on both paths.
    const TSelectionMode saved = selectionMode_;
    ++replaying_;
    try {
        RedoOne();
    } catch (...) {
        --replaying_;
        SetSelectionMode(saved);
        throw;
    }
    --replaying_;
    SetSelectionMode(saved);
}

void TybEditModel::RedoOne()
{
    TUndoRecord record = redoList_->PopRecord();
    const TybUndoReason reason = record.Reason;
    if (reason == urNone)
        return;
    const TPoint start = record.Start, end = record.End;
    const TSelectionMode mode = record.SelMode;
    const std::string text = std::move(record.Text);
    SetSelectionMode(mode);
    // A captured image applies only while the text holds its Old bytes. The caret then goes where
    // the original change left it.
    if (record.Image != nullptr && ImageApplies(*record.Image, false)) {
        // The change was captured: its bytes go in again exactly, and the caret where it left it.
        std::string removed;
        // For a deletion, the range is selected under a paint lock and its bytes are read for the
        // undo record, which keeps the same image.
        if (IsDeletion(reason)) {
            WithPaintLock(*this, [&] {
                SetSelectionBegin(start);
                SetSelectionEnd(end);
            });
            removed = GetSelectedTextForUndo();
        }
        undoList_->AddRecord(reason, start, mode, removed, end, record.LineLength, record.AddedLines, record.Image);
        WithPaintLock(*this, [&] {
            ApplyImage(*record.Image, false);
            SetCaretPosition(record.Image->CaretAfter);
            SetSelectionBegin(caret_);
        });
        const TybUndoReason next = redoList_->PeekReason();
        // A redone replacement deletion goes on into the insertion recorded after it. A drop
        // deletion goes on into its drop insertion.
        if (reason == urReplaceDelete || (reason == urDropDelete && next == urDropInsert))
            RedoOne();
        return;
    }
    if (IsInsertion(reason)) {
        WithPaintLock(*this, [&] {
            SetCaretPosition(start);
            SetSelectionBegin(start);
        });
        // The line's length before a normal insertion, and the lines a column insertion appends,
        // are recorded. A later undo uses them to strip the padding blanks and the added lines.
        const int length = mode == smNormal ? LineLength(caret_.Y) : -1;
        const int count = LineCount();
        ReplaceSelectionInMode(mode, text);
        const int added = mode == smColumn ? std::max(LineCount() - count, 0) : 0;
        undoList_->AddRecord(reason, start, mode, GetSelectedTextForUndo(), end, length, added);
        return;
    }
    switch (reason) {
    case urForwardDelete:
    case urBackDelete:
    case urReplaceDelete:
    case urDropDelete: {
        WithPaintLock(*this, [&] {
            if (reason == urForwardDelete)
                SetCaretPosition(start);
            SetSelectionBegin(start);
            SetSelectionEnd(end);
        });
        // The undo record gets the bytes about to go. The redo records that UndoOne makes for
        // deletions carry empty text, so ReplaceSelectionInMode only removes the selection.
        undoList_->AddRecord(reason, start, mode, GetSelectedTextForUndo(), end);
        ReplaceSelectionInMode(mode, text);
        SetCaretPosition(start);
        const TybUndoReason next = redoList_->PeekReason();
        if (reason == urReplaceDelete || (reason == urDropDelete && next == urDropInsert))
            RedoOne();
        break;
    }
    case urLineBreak:
        SetCaretPosition(start);
        SetSelectionBegin(start);
        // LineBreak makes its own undo record; because replaying_ is set, it leaves the redo list
        // alone.
        LineBreak(false);
        break;
    case urBlockIndent: {
        // The recorded indent text goes back as a column block at column 1. The selection then
        // moves right by tabWidth_, as the indent did.
        ReinsertColumnBlock(TPoint{1, start.Y}, TPoint{1, end.X == 1 ? end.Y - 1 : end.Y}, text);
        undoList_->AddRecord(reason, start, mode, text, end);
        SetSelectionBegin(start);
        SetCaretPosition(TPoint{1, end.Y + 1});
        SetSelectionBegin(TPoint{start.X + tabWidth_, start.Y});
        SetSelectionEnd(TPoint{end.X == 1 ? 1 : end.X + tabWidth_, end.Y});
        break;
    }
    case urBlockUnindent: {
        undoList_->AddRecord(reason, start, smColumn, text, end);
        // Each line loses as many leading bytes as its piece of the recorded text holds, for
        // example 4 for a piece of four blanks. The loop stops at the first line past the end.
        const std::vector<std::string> pieces = SplitPieces(text);
        WithLockAndUpdate(*this, [&] {
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const int line = start.Y + static_cast<int>(i);
                if (line > LineCount())
                    break;
                std::string s(LineAt(line));
                s.erase(0, std::min(s.size(), pieces[i].size()));
                PutLine(line, s);
            }
        });
        const TPoint p{start.X - tabWidth_, start.Y};
        SetCaretPosition(p);
        SetSelectionBegin(p);
        SetSelectionEnd(TPoint{end.X - static_cast<int>(pieces.back().size()), end.Y});
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Line break

void TybEditModel::LineBreak(bool InsertLine)
{
    WithLockAndUpdate(*this, [&] {
        if (HasSelection())
            DeleteSelectedText(urBackDelete);
        const TPoint caret = caret_;
        const std::string_view s = LineAt(caret.Y); // valid until the line changes
        // Auto-indent width of the nearest non-empty line at or above the caret (the first line counts
        // even when empty).
        int n = 0;
        // n is the length of the run of leading bytes 1 to 32 on the nearest non-empty line at or
        // above the caret.
        if (HasOption(ybeoAutoIndent)) {
            int y = caret.Y;
            while (y > 1 && LineAt(y).empty())
                --y;
            const std::string_view ref = LineAt(y);
            while (n < static_cast<int>(ref.size()) &&
                   static_cast<unsigned char>(ref[static_cast<std::size_t>(n)]) >= 1 &&
                   static_cast<unsigned char>(ref[static_cast<std::size_t>(n)]) <= 32)
                ++n;
        }
        const int len = static_cast<int>(s.size());
        TPoint final = caret;
        std::string recorded; // the record's text
        BeginChange();
        try {
            // On an empty line, an empty line goes in above it. With the caret past the line's
            // end, a line goes in below. That line is empty when InsertLine is set or scrolling
            // past the end is on; otherwise it holds n blanks.
            if (s.empty()) {
                StoreInsert(caret.Y - 1, std::string());
                if (!InsertLine)
                    final = TPoint{n + 1, caret.Y + 1};
            } else if (caret.X > len) {
                const bool blank = InsertLine || HasOption(ybeoScrollPastEol);
                StoreInsert(caret.Y, blank ? std::string() : std::string(static_cast<std::size_t>(n), ' '));
                if (!InsertLine)
                    final = TPoint{n + 1, caret.Y + 1};
            } else if (caret.X == 1 || caret.X - 1 <= n) {
                recorded = s;
                StoreInsert(caret.Y - 1, std::string());
                if (!InsertLine)
                    final = TPoint{caret.X, caret.Y + 1};
            } else {
                // The rest of the line moves to the new line; the line keeps its head without trailing
                // blanks.
                const std::size_t head = static_cast<std::size_t>(caret.X - 1);
                // Take line "  foo bar" with the caret at X 7 and n 2. Head 6 and keep 5 leave "
                // foo". "bar" is recorded and moves down as "  bar", with the caret at {3, next
                // line}.
                std::size_t keep = head;
                while (keep > 0 && s[keep - 1] == ' ')
                    --keep;
                recorded = s.substr(head);
                std::string moved(static_cast<std::size_t>(n), ' ');
                moved += recorded;
                SpliceLine(caret.Y, keep, s.size() - keep, std::string_view());
                StoreInsert(caret.Y, moved);
                if (!InsertLine)
                    final = TPoint{n + 1, caret.Y + 1};
            }
            // With InsertLine set, final stays at the caret. In every case, marks from final.Y on
            // move down one.
            MoveMarks(final.Y, 1);
            caret_ = TPoint{0, 0};
            SetCaretPosition(final);
        } catch (...) {
            AbandonChange();
            throw;
        }
        // The record's start and end are both the caret before the break, and recorded is what
        // moved; UndoOne's line-break case reads these.
        AddUndoRecord(urLineBreak, caret, caret, recorded, selectionMode_, -1, 0, EndChange());
    });
}

// ---------------------------------------------------------------------------------------------------------
// Deleting keys, cut and paste

void TybEditModel::DeleteSelectedText(TybUndoReason Reason)
{
    if (!HasSelection())
        return;
    const TPoint b = blockBegin_, e = blockEnd_;
    const TSelectionMode mode = selectionMode_;
    // The selected text is read before it goes, for the record's text; ReplaceSelectionRaw with an
    // empty string does the removal.
    const std::string text = GetSelectedTextForUndo();
    BeginChange();
    try {
        ReplaceSelectionRaw(std::string());
        // A replacement deletion also collapses the selection to the caret, so the insertion that
        // follows starts with none.
        if (Reason == urReplaceDelete)
            SetSelectionBegin(caret_);
    } catch (...) {
        AbandonChange();
        throw;
    }
    AddUndoRecord(Reason, b, e, text, mode, -1, 0, EndChange());
}

void TybEditModel::PasteBlock(TSelectionMode Mode, const std::string& Text)
{
    WithLockAndUpdate(*this, [&] {
        if (HasSelection())
            DeleteSelectedText(urReplaceDelete);
        // The insertion starts where the deletion left the caret (column 1 after a line block went).
        const TPoint start = caret_;
        const int length = LineLength(start.Y);
        // The line count before the paste gives the number of lines a column paste appended.
        const int count = LineCount();
        BeginChange();
        try {
            ReplaceSelectionInMode(Mode, Text);
        } catch (...) {
            AbandonChange();
            throw;
        }
        const std::shared_ptr<const TUndoImage> image = EndChange();
        const TPoint end = caret_;
        SetSelectionBegin(end);
        // An empty Text adds no insert record; a selection deleted above keeps its own record.
        if (!Text.empty()) {
            switch (Mode) {
            case smNormal: AddUndoRecord(urPasteInsert, start, end, std::string(), smNormal, length, 0, image); break;
            case smColumn:
                // A column paste records the lines it appended. The caret then goes below the
                // block, at its left column.
                AddUndoRecord(urPasteInsert, start, end, std::string(), smColumn, -1, std::max(LineCount() - count, 0),
                              image);
                // The caret goes below the pasted block.
                SetCaretPosition(TPoint{std::min(start.X, end.X), std::max(start.Y, end.Y) + 1});
                SetSelectionBegin(caret_);
                break;
            case smLine:
                // A line paste that ended at column 1 below its start is recorded as a line block
                // over just the inserted lines. Any other line paste is recorded as a stream from
                // column 1.
                if (end.X == 1 && end.Y > start.Y)
                    // Whole lines went in before the caret line: undo removes exactly them.
                    AddUndoRecord(urPasteInsert, TPoint{1, start.Y}, TPoint{2, end.Y - 1}, std::string(), smLine, -1, 0,
                                  image);
                else
                    AddUndoRecord(urPasteInsert, TPoint{1, start.Y}, end, std::string(), smNormal, -1, 0, image);
                break;
            }
        }
        ScrollCaretIntoView();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Captured changes: the exact bytes a recorded change replaced

void TybEditModel::Touch(int From, int To)
{
    const int count = LineCount();
    // The range [From, To) is clamped to the store's 0-based lines and widens every open capture,
    // nested ones included.
    From = ClampInt(From, 0, count);
    To = ClampInt(To, From, count);
    for (TChangeCapture& c : captures_)
        TouchCapture(c, From, To);
}

void TybEditModel::WidenCapture(TChangeCapture& C)
{
    // A span capture holds only the replaced bytes. Widening adds the untouched head of its first
    // line and tail of its last line from the current text. If "hello there" became "hello world"
    // with At 6, End 11 and Old {"there"}, it widens to Before {"hello there"}.
    if (!C.Spliced)
        return;
    std::vector<std::string> before = std::move(C.Old);
    before.front().insert(0, lines_->LineText(C.Lo).substr(0, C.At));
    before.back() += lines_->LineText(C.Hi - 1).substr(C.End);
    C.Before = std::move(before);
    C.Old.clear();
    C.Spliced = false;
}

void TybEditModel::TouchCapture(TChangeCapture& c, int From, int To)
{
    WidenCapture(c);
    // The first touch copies lines [From, To) as they are now. Later touches add only lines
    // outside the captured range; lines inside keep the text they had when first captured.
    if (!c.Any) {
        c.Any = true;
        c.Lo = From;
        c.Hi = To;
        for (int i = From; i < To; ++i)
            c.Before.emplace_back(lines_->LineText(i));
        return;
    }
    // Lines outside the captured range are still as they were: they join it unchanged.
    if (From < c.Lo) {
        std::vector<std::string> head;
        for (int i = From; i < c.Lo; ++i)
            head.emplace_back(lines_->LineText(i));
        c.Before.insert(c.Before.begin(), std::make_move_iterator(head.begin()), std::make_move_iterator(head.end()));
        c.Lo = From;
    }
    for (int i = c.Hi; i < To; ++i)
        c.Before.emplace_back(lines_->LineText(i));
    c.Hi = std::max(c.Hi, To);
}

void TybEditModel::SpliceLine(int Line, std::size_t Pos, std::size_t Erase, std::string_view Insert)
{
    const int index = Line - 1;
    const std::string_view now = lines_->LineText(index);
    // Each open capture records the splice. An untouched capture starts a span, with the erased
    // bytes in Old and End just after the inserted bytes. A span on this line grows. Any other
    // capture falls back to whole lines.
    for (TChangeCapture& c : captures_) {
        if (!c.Any) {
            c.Any = true;
            c.Spliced = true;
            c.Lo = index;
            c.Hi = index + 1;
            c.At = Pos;
            c.Old.assign(1, std::string(now.substr(Pos, Erase)));
            c.End = Pos + Insert.size();
        } else if (c.Spliced && index >= c.Lo && index < c.Hi) {
            // The span grows over the splice: the bytes between them were never changed.
            if (index == c.Lo && Pos < c.At) {
                c.Old.front().insert(0, now.substr(Pos, c.At - Pos));
                c.At = Pos;
            }
            if (index == c.Hi - 1) {
                if (Pos + Erase > c.End) {
                    c.Old.back() += now.substr(c.End, Pos + Erase - c.End);
                    c.End = Pos + Erase;
                }
                c.End = c.End - Erase + Insert.size();
            }
        } else {
            TouchCapture(c, index, index + 1);
        }
    }
    // splice_ describes the splice only while lines_->Splice runs, and it is reset even when that
    // call throws.
    splice_ = TSplice{Pos, Erase, Insert.size()};
    try {
        lines_->Splice(index, Pos, Erase, Insert);
    } catch (...) {
        splice_ = TSplice{};
        throw;
    }
    splice_ = TSplice{};
}

void TybEditModel::SpliceLineTrimmed(int Line, std::size_t Pos, std::size_t Erase, std::string_view Insert)
{
    const std::string_view now = LineAt(Line);
    // The splice is arranged so the line ends without trailing blanks. Take line "ab cd  " with
    // Pos 2, Erase 1 and Insert "X": the tail "cd  " holds text, so its 2 blanks go first and the
    // splice then gives "abXcd".
    const std::size_t head = Pos, tail = now.size() - Pos - Erase;
    // Blanks at the end of the line as it will be: after the change, then in the inserted bytes, then
    // before the change.
    std::size_t blanks = 0;
    while (blanks < tail && now[now.size() - 1 - blanks] == ' ')
        ++blanks;
    if (blanks < tail) {
        if (blanks > 0)
            SpliceLine(Line, now.size() - blanks, blanks, std::string_view());
        SpliceLine(Line, Pos, Erase, Insert);
        return;
    }
    // Here the tail is all blanks, so it goes with the change, and the inserted bytes lose their
    // own trailing blanks. If only blanks are inserted after a non-empty head, the line is cut
    // back to its last non-blank byte before Pos.
    std::size_t kept = Insert.size();
    while (kept > 0 && Insert[kept - 1] == ' ')
        --kept;
    if (kept > 0 || head == 0) {
        SpliceLine(Line, Pos, Erase + tail, Insert.substr(0, kept));
        return;
    }
    std::size_t end = head;
    while (end > 0 && now[end - 1] == ' ')
        --end;
    SpliceLine(Line, end, now.size() - end, std::string_view());
}

void TybEditModel::Grown(int Delta) noexcept
{
    // Callers touch the place first, so a change in line count falls inside every open capture and
    // only its end moves.
    for (TChangeCapture& c : captures_)
        c.Hi += Delta;
}

void TybEditModel::PutLine(int Line, const std::string& S)
{
    // A whole-line put is captured as whole lines, not as a span.
    Touch(Line - 1, Line);
    lines_->SetStrings(Line - 1, S);
}

void TybEditModel::StoreAdd(const std::string& S)
{
    const int count = LineCount();
    // An empty touch at the end opens or extends a capture there, and Grown then takes in the
    // added line.
    Touch(count, count);
    lines_->Add(S);
    Grown(LineCount() - count);
}

bool TybEditModel::SpanInsert(TChangeCapture& C, int Index, std::size_t LastLen)
{
    // Returns whether the inserted lines can stay in the byte-span form; on false the caller
    // touches whole lines instead.
    const int count = LineCount();
    if (Index < 0 || Index > count)
        return false;
    if (!C.Any) {
        // The new lines and the line break before (or, at the top, after) them make the span.
        C.Any = true;
        C.Spliced = true;
        C.Old.assign(1, std::string());
        // Inserting at index 3 spans from the end of line index 2 to LastLen bytes into the last
        // new line, once Grown has moved Hi. At index 0 the span runs from the start of the first
        // new line to the start of the old first line, through the break between them.
        if (Index > 0) {
            C.Lo = Index - 1;
            C.At = lines_->LineText(Index - 1).size();
            C.Hi = Index;
            C.End = LastLen;
        } else {
            C.Lo = 0;
            C.At = 0;
            C.Hi = 1;
            C.End = 0;
        }
        return true;
    }
    if (!C.Spliced)
        return false;
    // Lines inserted inside the span are already new text. At the span's end, its remaining old
    // bytes join Old and the span ends in the new last line. Before a span that starts at column
    // 0, the new lines simply begin it.
    if (Index > C.Lo && Index < C.Hi)
        return true;
    if (Index == C.Hi) {
        C.Old.back() += lines_->LineText(C.Hi - 1).substr(C.End);
        C.End = LastLen;
        return true;
    }
    return Index == C.Lo && C.At == 0;
}

bool TybEditModel::SpanDelete(TChangeCapture& C, int Index, int Count)
{
    const int count = LineCount();
    // Returns whether the deletion fits the span form. Removing every line does not fit, because
    // the store keeps an empty line.
    if (Count <= 0 || Index < 0 || Index + Count > count)
        return false;
    if (!C.Any) {
        if (Index == 0 && Count == count)
            return false;
        C.Any = true;
        C.Spliced = true;
        C.Old.clear();
        if (Index > 0) {
            // From the end of the line above through the last line going.
            C.Lo = Index - 1;
            C.At = lines_->LineText(Index - 1).size();
            C.Old.emplace_back();
            for (int i = Index; i < Index + Count; ++i)
                C.Old.emplace_back(lines_->LineText(i));
            // Old holds an empty first piece for the line break, then each removed line. After
            // Grown subtracts Count, Hi is Index and the span is empty, at the end of line index
            // Index - 1.
            C.Hi = Index + Count;
            C.End = C.At;
        } else {
            // From the top through the line break of the last line going.
            C.Lo = 0;
            C.At = 0;
            for (int i = 0; i < Count; ++i)
                C.Old.emplace_back(lines_->LineText(i));
            C.Old.emplace_back();
            C.Hi = Count + 1;
            C.End = 0;
        }
        return true;
    }
    if (!C.Spliced)
        return false;
    // Lines removed inside the span were new text, so Old stays as it is. A removal right after
    // the span adds the rest of its last line, and then the removed lines, to Old.
    if (Index > C.Lo && Index + Count < C.Hi)
        return true;
    if (Index == C.Hi) {
        const std::string_view last = lines_->LineText(C.Hi - 1);
        C.Old.back() += last.substr(C.End);
        for (int i = Index; i < Index + Count; ++i)
            C.Old.emplace_back(lines_->LineText(i));
        C.End = last.size();
        C.Hi = Index + Count;
        return true;
    }
    return false;
}

void TybEditModel::StoreInsert(int Index, const std::string& S)
{
    const int count = LineCount();
    // Each capture tries the span form first; failing that, an empty touch at Index opens or
    // extends whole lines there.
    for (TChangeCapture& c : captures_)
        if (!SpanInsert(c, Index, S.size()))
            TouchCapture(c, ClampInt(Index, 0, count), ClampInt(Index, 0, count));
    lines_->Insert(Index, S);
    Grown(LineCount() - count);
}

void TybEditModel::StoreInsertLines(int Index, std::vector<std::string>&& NewLines)
{
    const int count = LineCount();
    for (TChangeCapture& c : captures_)
        if (NewLines.empty() || !SpanInsert(c, Index, NewLines.back().size()))
            TouchCapture(c, ClampInt(Index, 0, count), ClampInt(Index, 0, count));
    lines_->InsertLines(Index, std::move(NewLines));
    Grown(LineCount() - count);
}

void TybEditModel::StoreDeleteLines(int Index, int Count)
{
    const int count = LineCount();
    for (TChangeCapture& c : captures_)
        if (!SpanDelete(c, Index, Count)) {
            const int from = ClampInt(Index, 0, count);
            TouchCapture(c, from, ClampInt(Index + Count, from, count));
        }
    // Taking out every line leaves an empty one instead: that is not a plain removal.
    deleting_ = Index == 0 && Count >= count ? 0 : Count;
    try {
        lines_->DeleteLines(Index, Count);
    } catch (...) {
        deleting_ = 0;
        throw;
    }
    deleting_ = 0;
    // Grown moves each capture's end back by the number of lines removed; deleting_ was reset even
    // if the deletion threw.
    Grown(LineCount() - count);
}

// Captures nest. Each BeginChange pushes one, every store change records into all open captures,
// and EndChange or AbandonChange takes the newest.
void TybEditModel::BeginChange() { captures_.emplace_back(); }

void TybEditModel::EndRecordScope(unsigned Serial) noexcept
{
    // While an exception unwinds, the capture is dropped. Otherwise its image goes to the newest
    // undo record, but only if exactly one record was added since Serial.
    if (std::uncaught_exceptions() > 0) {
        AbandonChange();
        return;
    }
    try {
        std::shared_ptr<const TUndoImage> image = EndChange();
        if (recordSerial_ == Serial + 1)
            undoList_->AttachImage(std::move(image));
    } catch (...) {
        // Without its image the record is replayed by its fields.
    }
}

namespace {

// The image of lines Before turned into lines After, both starting at byte Base of Line: only the
// bytes that differ are kept (the common start of the first lines and end of the last lines go).
template <class B, class A>
std::shared_ptr<const TUndoImage> MakeImage(const B& before, const A& after, int Line, std::size_t Base, TPoint Caret)
{
    const std::string_view b0 = before.front(), a0 = after.front();
    std::size_t prefix = 0;
    const std::size_t prefixLimit = std::min(b0.size(), a0.size());
    // prefix is the common start of the first lines. suffix is the common end of the last lines,
    // limited so that on a single line it never overlaps prefix. "hello world" to "hello there
    // world" gives prefix 6, suffix 5, Old {""}, New {"there "} and Column Base + 6.
    while (prefix < prefixLimit && b0[prefix] == a0[prefix])
        ++prefix;
    const std::string_view bz = before.back(), az = after.back();
    const std::size_t bzRoom = bz.size() - (before.size() == 1 ? prefix : 0);
    const std::size_t azRoom = az.size() - (after.size() == 1 ? prefix : 0);
    std::size_t suffix = 0;
    while (suffix < std::min(bzRoom, azRoom) && bz[bz.size() - 1 - suffix] == az[az.size() - 1 - suffix])
        ++suffix;
    const auto pieces = [&](const auto& lines) {
        std::vector<std::string> out;
        out.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            const std::size_t from = i == 0 ? prefix : 0;
            const std::size_t to = i + 1 == lines.size() ? line.size() - suffix : line.size();
            out.emplace_back(line.substr(from, to - from));
        }
        return out;
    };
    auto image = std::make_shared<TUndoImage>();
    image->Line = Line;
    image->Column = static_cast<int>(Base + prefix);
    image->Old = pieces(before);
    image->New = pieces(after);
    image->CaretAfter = Caret;
    return image;
}

} // namespace

std::shared_ptr<const TUndoImage> TybEditModel::EndChange()
{
    // The newest capture is taken; if nothing touched it, there is no image.
    TChangeCapture c = std::move(captures_.back());
    captures_.pop_back();
    if (!c.Any)
        return nullptr;
    if (c.Spliced) {
        // Only the span changed: the image is made of it without looking at the text around it.
        std::vector<std::string_view> now;
        // The span's current bytes are read from At on line Lo to End on line Hi - 1, as views
        // that stay valid until the text changes.
        if (c.Hi - 1 == c.Lo) {
            now.push_back(lines_->LineText(c.Lo).substr(c.At, c.End - c.At));
        } else {
            now.push_back(lines_->LineText(c.Lo).substr(c.At));
            for (int i = c.Lo + 1; i < c.Hi - 1; ++i)
                now.push_back(lines_->LineText(i));
            now.push_back(lines_->LineText(c.Hi - 1).substr(0, c.End));
        }
        return MakeImage(c.Old, now, c.Lo + 1, c.At, caret_);
    }
    const int count = LineCount();
    c.Hi = ClampInt(c.Hi, c.Lo, count);
    std::vector<std::string_view> after;
    for (int i = c.Lo; i < c.Hi; ++i)
        after.push_back(lines_->LineText(i));
    std::vector<std::string>& before = c.Before;
    // With a pure insertion or removal, one side has no lines. The line above, or failing that the
    // line below, then joins both sides unchanged.
    if (before.empty() || after.empty()) {
        // Lines only went in or only went out: a neighbouring line anchors the change.
        if (before.empty() && after.empty())
            return nullptr;
        if (c.Lo > 0) {
            --c.Lo;
            before.emplace(before.begin(), lines_->LineText(c.Lo));
            after.insert(after.begin(), lines_->LineText(c.Lo));
        } else if (c.Hi < count) {
            before.emplace_back(lines_->LineText(c.Hi));
            after.push_back(lines_->LineText(c.Hi));
            ++c.Hi;
        } else {
            // The store always keeps a line, so one side cannot be empty here.
            return nullptr;
        }
    }
    return MakeImage(before, after, c.Lo + 1, 0, caret_);
}

bool TybEditModel::ImageApplies(const TUndoImage& Image, bool Undoing) const
{
    // The text must hold the side the replay replaces: New for undo, Old for redo. A single piece
    // must sit at Column. Across lines, the first line must end with the first piece, middle lines
    // must match whole, and the last line must begin with the last piece.
    const std::vector<std::string>& now = Undoing ? Image.New : Image.Old;
    const int k = static_cast<int>(now.size()) - 1;
    if (k < 0 || Image.Line < 1 || Image.Line + k > LineCount() || Image.Column < 0)
        return false;
    const std::size_t column = static_cast<std::size_t>(Image.Column);
    const std::string_view first = LineAt(Image.Line);
    if (first.size() < column)
        return false;
    if (k == 0)
        return first.substr(column, now[0].size()) == now[0];
    if (first.substr(column) != now[0])
        return false;
    for (int i = 1; i < k; ++i)
        if (LineAt(Image.Line + i) != now[static_cast<std::size_t>(i)])
            return false;
    return LineAt(Image.Line + k).substr(0, now.back().size()) == now.back();
}

void TybEditModel::ApplyImage(const TUndoImage& Image, bool Undoing)
{
    const std::vector<std::string>& now = Undoing ? Image.New : Image.Old;
    const std::vector<std::string>& wanted = Undoing ? Image.Old : Image.New;
    const int line = Image.Line;
    const int k = static_cast<int>(now.size()) - 1;
    const std::size_t column = static_cast<std::size_t>(Image.Column);
    if (k == 0 && wanted.size() == 1) {
        // Within one line: only the recorded bytes change.
        if (now[0] != wanted[0])
            WithLockAndUpdate(*this, [&] { SpliceLine(line, column, now[0].size(), wanted[0]); });
        return;
    }
    // Across lines: the first line keeps its bytes before the change, the rest of the last line moves to
    // the last line made, and only the lines between are replaced whole.
    const std::string_view last = LineAt(line + k);
    // tail is what follows the replaced bytes on their last line; it ends up after the last wanted
    // piece.
    const std::size_t tailFrom = k == 0 ? column + now[0].size() : now.back().size();
    const std::string tail(last.substr(std::min(tailFrom, last.size())));
    const int replaced = k + 1, made = static_cast<int>(wanted.size());
    WithLockAndUpdate(*this, [&] {
        const std::size_t firstLen = LineAt(line).size();
        // With one wanted piece, the first line gets it plus the tail, and the replaced lines
        // below go. With several, the first line gets the first piece and the old lines below go.
        // The rest then go in as whole lines, with the tail on the last one.
        if (made == 1) {
            SpliceLine(line, column, firstLen - column, wanted[0] + tail);
            if (k > 0)
                StoreDeleteLines(line, k);
        } else {
            SpliceLine(line, column, firstLen - column, wanted[0]);
            if (k > 0)
                StoreDeleteLines(line, k);
            std::vector<std::string> lines(wanted.begin() + 1, wanted.end());
            lines.back() += tail;
            StoreInsertLines(line, std::move(lines));
        }
        // Marks below the changed lines move by the change in line count. When lines went, marks
        // that were on them move to the last changed line that remains.
        if (made > replaced) {
            MoveMarks(line + replaced, made - replaced);
        } else if (made < replaced) {
            for (int i = 0; i < marks_->Count(); ++i) {
                TMark* m = marks_->GetItem(i);
                if (m->Line() >= line + replaced)
                    m->SetLine(m->Line() - (replaced - made));
                else if (m->Line() >= line + made)
                    m->SetLine(line + made - 1);
            }
        }
    });
}
