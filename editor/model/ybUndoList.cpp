// The bounded lists of undo and redo records of the editor.
#include "editor/model/ybUndoList.h"

void TUndoList::AddRecord(TybUndoReason Reason, TPoint Start, TSelectionMode SelMode, const std::string& Text,
                          TPoint End, std::shared_ptr<const TUndoImage> Image)
{
    // While locked the record is dropped entirely, and the owner is not told.
    if (locked_)
        return;
    // At the limit the oldest record goes first, so with limit 10 the list stays at 10; with limit
    // 0 the new record is still kept.
    if (static_cast<int>(records_.size()) >= limit_ && !records_.empty())
        records_.pop_front();
    records_.push_back(TUndoRecord{Reason, Start, End, Text, SelMode, std::move(Image)});
    if (onAdded_)
        onAdded_();
}

TybUndoReason TUndoList::PopRecord(TPoint& Start, TPoint& End, TSelectionMode& SelMode, std::string& Text)
{
    if (records_.empty())
        return urNone;
    // The record is moved out before pop_back removes it.
    TUndoRecord r = std::move(records_.back());
    records_.pop_back();
    Start = r.Start;
    End = r.End;
    SelMode = r.SelMode;
    Text = std::move(r.Text);
    return r.Reason;
}

void TUndoList::SetLimit(int N)
{
    // Records are trimmed before the new limit is stored; a negative N empties the list.
    while (static_cast<int>(records_.size()) > N && !records_.empty())
        records_.pop_front();
    limit_ = N;
}

TUndoRecord TUndoList::PopRecord()
{
    // An empty list gives a default record: urNone with no Image.
    if (records_.empty())
        return TUndoRecord{};
    TUndoRecord r = std::move(records_.back());
    records_.pop_back();
    return r;
}
