// The bounded lists of undo and redo records of the editor.
#include "editor/model/ybUndoList.h"

#include <algorithm>
#include <cstdlib>
#include <new>

TPlaceList::~TPlaceList() { std::free(bytes_); }

void TPlaceList::Reserve(std::size_t Count)
{
    const std::size_t need = size_ + Count * kMostBytes;
    if (need <= room_)
        return;
    const std::size_t room = std::max(need, room_ * 2);
    void* grown = std::realloc(bytes_, room);
    if (grown == nullptr)
        throw std::bad_alloc();
    bytes_ = static_cast<unsigned char*>(grown);
    room_ = room;
}

void TPlaceList::Trim() noexcept
{
    if (size_ == room_ || size_ == 0)
        return;
    if (void* trimmed = std::realloc(bytes_, size_)) {
        bytes_ = static_cast<unsigned char*>(trimmed);
        room_ = size_;
    }
}

void TUndoList::AddRecord(TybUndoReason Reason, TPoint Start, TSelectionMode SelMode, const std::string& Text,
                          TPoint End, std::shared_ptr<const TUndoImage> Image)
{
    if (locked_)
        return;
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
    while (static_cast<int>(records_.size()) > N && !records_.empty())
        records_.pop_front();
    limit_ = N;
}

TUndoRecord TUndoList::PopRecord()
{
    if (records_.empty())
        return TUndoRecord{};
    TUndoRecord r = std::move(records_.back());
    records_.pop_back();
    return r;
}
