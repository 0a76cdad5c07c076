// Undo and redo: every record holds the bytes its change replaced (a TUndoImage), put back by undo and in
// again by redo; the record's kind only says where the caret and the selection go afterwards.
#include "editor/model/ybEditModel.h"

#include <exception>
#include <string>
#include <utility>

namespace {

bool IsInsertion(TybUndoReason r) noexcept { return r == urInsert || r == urPasteInsert || r == urDropInsert; }

bool IsDeletion(TybUndoReason r) noexcept
{
    return r == urForwardDelete || r == urBackDelete || r == urReplaceDelete || r == urDropDelete;
}

bool IsBlockShift(TybUndoReason r) noexcept { return r == urBlockIndent || r == urBlockUnindent; }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Undo lists

void TybEditModel::AddUndoRecord(TybUndoReason Reason, TPoint Start, TPoint End, const std::string& Text,
                                 TSelectionMode SelMode, std::shared_ptr<const TUndoImage> Image)
{
    history_->UndoList().AddRecord(Reason, Start, SelMode, Text, End, std::move(Image));
}

void TybEditModel::UndoRecordAdded(bool ToUndoList)
{
    // A new change makes the redo records stale: their positions refer to a text that no longer exists.
    if (ToUndoList && replaying_ == 0) {
        history_->RedoList().Clear();
        ++recordSerial_;
    }
    SetModified(true);
    if (OnChange)
        OnChange(sender_);
}

void TybEditModel::ClearUndoHistory() { history_->Clear(); }

void TybEditModel::LockUndoLists()
{
    history_->UndoList().Lock();
    history_->RedoList().Lock();
}

void TybEditModel::UnlockUndoLists()
{
    history_->UndoList().Unlock();
    history_->RedoList().Unlock();
}

void TybEditModel::SetMaxUndo(int Value)
{
    if (Value < 0)
        return;
    history_->UndoList().SetLimit(Value);
    history_->RedoList().SetLimit(Value);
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

bool TybEditModel::Replayable(const TUndoRecord& Record, bool Undoing) const
{
    return Record.Image != nullptr && TybEditHistory::Applies(*lines_, *Record.Image, Undoing);
}

void TybEditModel::Undo()
{
    if (!CanUndo())
        return;
    const auto replay = ReplayScope();
    TUndoRecord record = history_->UndoList().PopRecord();
    SetSelectionMode(record.SelMode);
    WithPaintLock(*this, [&] {
        if (!UndoStep(record))
            return;
        // The two halves of one replacement (or of one drag move) are undone together.
        const TybUndoReason next = history_->UndoList().PeekReason();
        if (IsInsertion(record.Reason) &&
            (next == urReplaceDelete || (next == urDropDelete && record.Reason == urDropInsert))) {
            TUndoRecord first = history_->UndoList().PopRecord();
            SetSelectionMode(first.SelMode);
            UndoStep(first);
        }
    });
}

bool TybEditModel::UndoStep(const TUndoRecord& Record)
{
    if (!Replayable(Record, true)) {
        // The text changed behind the history's back: no step before that change can be undone exactly.
        ClearUndoHistory();
        return false;
    }
    const TybUndoReason reason = Record.Reason;
    const TPoint start = Record.Start, end = Record.End;
    std::string removed = IsBlockShift(reason) ? Record.Text : std::string();
    if (IsInsertion(reason)) {
        SetSelectionBegin(start);
        SetSelectionEnd(end);
        removed = GetSelectedTextForUndo();
    }
    history_->RedoList().AddRecord(reason, start, Record.SelMode, removed, end, Record.Image);
    ApplyImage(*Record.Image, true);
    if (IsDeletion(reason)) {
        // The text is back and selected.
        SetCaretPosition(end);
        SetSelectionBegin(start);
        SetSelectionEnd(end);
        ScrollCaretIntoView();
    } else if (reason == urBlockIndent) {
        // The block is selected as it was before the indent.
        SetSelectionBegin(start);
        SetCaretPosition(end);
        SetSelectionEnd(caret_);
    } else if (reason == urBlockUnindent) {
        SetCaretPosition(start);
        SetSelectionBegin(start);
        SetSelectionEnd(end);
    } else {
        SetCaretPosition(start);
        SetSelectionBegin(caret_);
    }
    return true;
}

void TybEditModel::Redo()
{
    if (!CanRedo())
        return;
    const auto replay = ReplayScope();
    const TybUndoReason reason = RedoStep();
    // The two halves of one replacement (or of one drag move) are redone together.
    if (reason == urReplaceDelete || (reason == urDropDelete && history_->RedoList().PeekReason() == urDropInsert))
        RedoStep();
}

TybUndoReason TybEditModel::RedoStep()
{
    TUndoRecord record = history_->RedoList().PopRecord();
    if (record.Reason == urNone)
        return urNone;
    SetSelectionMode(record.SelMode);
    if (!Replayable(record, false)) {
        ClearUndoHistory();
        return urNone;
    }
    const TybUndoReason reason = record.Reason;
    const TPoint start = record.Start, end = record.End;
    std::string removed = IsBlockShift(reason) ? record.Text : std::string();
    if (IsDeletion(reason)) {
        WithPaintLock(*this, [&] {
            SetSelectionBegin(start);
            SetSelectionEnd(end);
        });
        removed = GetSelectedTextForUndo();
    }
    history_->UndoList().AddRecord(reason, start, record.SelMode, removed, end, record.Image);
    WithPaintLock(*this, [&] {
        ApplyImage(*record.Image, false);
        if (reason == urBlockIndent) {
            // The block is selected as the indent left it.
            SetSelectionBegin(start);
            SetCaretPosition(TPoint{1, end.Y + 1});
            SetSelectionBegin(TPoint{start.X + tabWidth_, start.Y});
            SetSelectionEnd(TPoint{end.X == 1 ? 1 : end.X + tabWidth_, end.Y});
        } else if (reason == urBlockUnindent) {
            // Each end moves by what its own line lost (the record's text holds the blanks per line).
            const std::size_t lastBreak = record.Text.find_last_of("\r\n");
            const int lost = static_cast<int>(lastBreak == std::string::npos ? record.Text.size()
                                                                             : record.Text.size() - lastBreak - 1);
            const TPoint p{start.X - tabWidth_, start.Y};
            SetCaretPosition(p);
            SetSelectionBegin(p);
            SetSelectionEnd(TPoint{end.X - lost, end.Y});
        } else {
            // The caret goes where the change left it.
            SetCaretPosition(record.Image->CaretAfter);
            SetSelectionBegin(caret_);
        }
    });
    return reason;
}

void TybEditModel::ApplyImage(const TUndoImage& Image, bool Undoing)
{
    if (Image.Replaced != nullptr) {
        WithLockAndUpdate(*this, [&] { TybEditHistory::ApplyReplaceAll(*lines_, *Image.Replaced, Undoing); });
        return;
    }
    const TUndoText& now = Undoing ? Image.New : Image.Old;
    const TUndoText& wanted = Undoing ? Image.Old : Image.New;
    const int line = Image.Line;
    const int k = static_cast<int>(now.size()) - 1;
    const std::size_t column = static_cast<std::size_t>(Image.Column);
    if (Image.Unchanged())
        return;
    if (k == 0 && wanted.size() == 1) {
        // Within one line: only the recorded bytes change.
        if (now[0] != wanted[0])
            WithLockAndUpdate(*this, [&] { SpliceLine(line, column, now[0].size(), wanted[0]); });
        return;
    }
    // Across lines: the first line keeps its bytes before the change, the rest of the last line moves to
    // the last line made, and only the lines between are replaced whole.
    const std::string_view last = LineAt(line + k);
    const std::size_t tailFrom = k == 0 ? column + now[0].size() : now.back().size();
    const int replaced = k + 1, made = static_cast<int>(wanted.size());
    // The new last line: its piece, then the tail.
    std::string lastMade(wanted.back());
    lastMade.append(last.substr(std::min(tailFrom, last.size())));
    WithLockAndUpdate(*this, [&] {
        const std::size_t firstLen = LineAt(line).size();
        if (made == 1) {
            SpliceLine(line, column, firstLen - column, lastMade);
            if (k > 0)
                StoreDeleteLines(line, k);
        } else {
            SpliceLine(line, column, firstLen - column, wanted[0]);
            if (k > 0)
                StoreDeleteLines(line, k);
            const std::size_t count = wanted.size() - 1;
            StoreInsertLines(line, count, lastMade.size(), [&](std::size_t i) {
                return i + 1 == count ? std::string_view(lastMade) : wanted[i + 1];
            });
        }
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

void TybEditModel::EndRecordScope(unsigned Serial) noexcept
{
    if (std::uncaught_exceptions() > 0) {
        AbandonChange();
        return;
    }
    try {
        std::shared_ptr<const TUndoImage> image = EndChange();
        if (recordSerial_ == Serial + 1)
            history_->UndoList().AttachImage(std::move(image));
    } catch (...) {
        // Without its image the record cannot be replayed: undoing it ends the history.
    }
}
