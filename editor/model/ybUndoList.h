// The bounded lists of undo and redo records of the editor.
#pragma once

#include "editor/store/ybVarNumbers.h"
#include "platform/core/Geometry.h"
#include "platform/core/Object.h"
#include "platform/core/PageBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How a selection is read and how text is inserted.
enum TSelectionMode : std::uint8_t { smNormal = 0, smColumn = 1, smLine = 2 };

// The kind of change an undo record stands for.
enum TybUndoReason : std::uint8_t {
    urInsert = 0,
    urPasteInsert = 1,
    urDropInsert = 2,
    urForwardDelete = 3,
    urBackDelete = 4,
    urReplaceDelete = 5,
    urDropDelete = 6,
    urLineBreak = 7,
    urBlockIndent = 8,
    urBlockUnindent = 9,
    urNone = 10
};

// The exact bytes one recorded change replaced: at (Line, byte offset Column) the text New (pieces
// between line breaks) stands where Old stood. Undo puts Old back and redo New, byte for byte, whatever
// the blanks, tabs and padding around the change were.
// A replace-all, kept as where its replacements stand rather than as the bytes of its lines: the lines
// From..To (0-based) were searched, and in the changed ones each replaced text of OldLength bytes became
// New. Places lists, per changed line, its distance from the changed line before (the first from From),
// its number of replacements and each one's offset from the end of the one before (the first from the
// line's start) in the line as it was, as numbers of 7 bits a byte. Old is the text every replacement had
// when they were all alike, else all of them in order.
// The packed numbers of a replace-all image, in whole pages: room asked for ahead is only address space
// until it is written, a long list takes large pages, and growing moves the pages, not the bytes.
class TPlaceList {
public:
    TPlaceList() noexcept = default;
    // Room for about Expected bytes from the start (more is taken when they are used up).
    explicit TPlaceList(std::size_t Expected) : block_(Expected) {}

    // Room for Count more numbers (std::bad_alloc when there is none: nothing changes then).
    void Reserve(std::size_t Count)
    {
        const std::size_t need = size_ + Count * kMostBytes;
        if (need > block_.Size())
            block_.Grow(std::max(need, block_.Size() * 2));
    }
    // Appends N; Reserve must have made room for it.
    void Put(std::size_t N) noexcept
    {
        auto* const start = reinterpret_cast<unsigned char*>(block_.Data());
        size_ = static_cast<std::size_t>(PutVarNumber(start + size_, N) - start);
    }
    // Gives back the whole pages not used.
    void Trim() noexcept { block_.Shrink(size_); }

    const unsigned char* Data() const noexcept { return reinterpret_cast<const unsigned char*>(block_.Data()); }
    std::size_t Size() const noexcept { return size_; }

private:
    static constexpr std::size_t kMostBytes = (sizeof(std::size_t) * 8 + 6) / 7;
    core::TPageBlock block_;
    std::size_t size_ = 0;
};

struct TReplaceAllImage {
    int From = 0;
    int To = 0;
    std::string New;
    std::size_t OldLength = 0;
    std::string Old;
    bool OldAlike = true;
    TPlaceList Places;
};

// The pieces of a text between its line breaks, kept in one block: the bytes of every piece back to back
// and where each piece after the first starts. Pieces read as views into the block; one piece (a change
// within a line) takes no room beyond its bytes, and many lines take two allocations, not one each.
class TUndoText {
public:
    class Iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        Iterator() noexcept = default;
        Iterator(const TUndoText* Text, std::size_t Index) noexcept : text_(Text), index_(Index) {}
        std::string_view operator*() const noexcept { return (*text_)[index_]; }
        Iterator& operator++() noexcept
        {
            ++index_;
            return *this;
        }
        Iterator operator++(int) noexcept
        {
            Iterator was = *this;
            ++index_;
            return was;
        }
        bool operator==(const Iterator& Other) const noexcept { return index_ == Other.index_; }

    private:
        const TUndoText* text_ = nullptr;
        std::size_t index_ = 0;
    };

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    std::string_view operator[](std::size_t I) const noexcept
    {
        return std::string_view(bytes_).substr(Start(I), Stop(I) - Start(I));
    }
    std::string_view front() const noexcept { return (*this)[0]; }
    std::string_view back() const noexcept { return (*this)[count_ - 1]; }
    Iterator begin() const noexcept { return Iterator(this, 0); }
    Iterator end() const noexcept { return Iterator(this, count_); }
    // Every piece back to back, without line breaks.
    std::string_view Bytes() const noexcept { return bytes_; }
    // The room the text holds for its bytes and piece starts.
    std::size_t Capacity() const noexcept { return bytes_.capacity() + starts_.capacity() * sizeof(std::size_t); }

    void Clear() noexcept
    {
        bytes_.clear();
        starts_.clear();
        count_ = 0;
    }
    // Room for Pieces more pieces of Bytes more bytes in all.
    void Reserve(std::size_t Pieces, std::size_t Bytes)
    {
        // Room grows at least twofold, so that a text built a piece at a time is not moved at every piece.
        if (bytes_.size() + Bytes > bytes_.capacity())
            bytes_.reserve(std::max(bytes_.size() + Bytes, bytes_.capacity() * 2));
        if (count_ + Pieces > starts_.capacity() + 1)
            starts_.reserve(std::max(count_ + Pieces - 1, starts_.capacity() * 2));
    }
    // A new last piece.
    void Append(std::string_view Piece)
    {
        if (count_ > 0)
            starts_.push_back(bytes_.size());
        bytes_.append(Piece);
        ++count_;
    }
    // More bytes at the end of the last piece (a first piece when there is none).
    void Extend(std::string_view More)
    {
        if (count_ == 0)
            count_ = 1;
        bytes_.append(More);
    }
    // More bytes before the start of the first piece (a first piece when there is none).
    void Prefix(std::string_view More)
    {
        if (count_ == 0)
            count_ = 1;
        bytes_.insert(0, More);
        for (std::size_t& s : starts_)
            s += More.size();
    }
    // Head's pieces before these.
    void PrependPieces(const TUndoText& Head)
    {
        if (Head.empty())
            return;
        TUndoText joined;
        joined.Reserve(Head.size() + size(), Head.bytes_.size() + bytes_.size());
        for (std::string_view piece : Head)
            joined.Append(piece);
        for (std::string_view piece : *this)
            joined.Append(piece);
        *this = std::move(joined);
    }
    // Takes N bytes off the start of the first piece and N off the end of the last one (within them).
    void Cut(std::size_t Head, std::size_t Tail)
    {
        bytes_.resize(bytes_.size() - Tail);
        bytes_.erase(0, Head);
        for (std::size_t& s : starts_)
            s -= Head;
    }
    // Gives back room not used, unless it is a few bytes.
    void Trim()
    {
        if (bytes_.capacity() > bytes_.size() + 32)
            bytes_.shrink_to_fit();
        if (starts_.capacity() > starts_.size() + 8)
            starts_.shrink_to_fit();
    }

private:
    std::size_t Start(std::size_t I) const noexcept { return I == 0 ? 0 : starts_[I - 1]; }
    std::size_t Stop(std::size_t I) const noexcept { return I + 1 >= count_ ? bytes_.size() : starts_[I]; }

    std::string bytes_;
    std::vector<std::size_t> starts_; // piece I + 1 starts at starts_[I]
    std::size_t count_ = 0;
};

struct TUndoImage {
    int Line = 1;
    int Column = 0;
    TUndoText Old;
    TUndoText New;
    // Where the change left the caret; redo puts it there again.
    TPoint CaretAfter{1, 1};
    // A replace-all instead of Old and New (which stay empty then).
    std::shared_ptr<const TReplaceAllImage> Replaced;
    // A recorded step that changed no byte.
    bool Unchanged() const noexcept { return Old.empty() && New.empty() && Replaced == nullptr; }
};

struct TUndoRecord {
    TybUndoReason Reason = urNone;
    TPoint Start;
    TPoint End;
    std::string Text;
    TSelectionMode SelMode = smNormal;
    // The change itself, as the editor captured it; undo and redo apply it. A record without one (added
    // by hand to a list) cannot be replayed and ends the history.
    std::shared_ptr<const TUndoImage> Image;
};

// Oldest record first. The list tells its owner about every record added (the editor sets its modified
// flag and fires its change event).
class TUndoList : public TObject {
public:
    explicit TUndoList(std::function<void()> OnRecordAdded = nullptr) : onAdded_(std::move(OnRecordAdded)) {}
    TUndoList(const TUndoList&) = delete;
    TUndoList& operator=(const TUndoList&) = delete;

    // Nothing while locked. Drops the oldest record when the list is full, then appends a copy of Text.
    void AddRecord(TybUndoReason Reason, TPoint Start, TSelectionMode SelMode, const std::string& Text, TPoint End,
                   std::shared_ptr<const TUndoImage> Image = nullptr);
    // Removes the newest record and returns it; urNone (outputs untouched) when empty.
    TybUndoReason PopRecord(TPoint& Start, TPoint& End, TSelectionMode& SelMode, std::string& Text);
    // The newest record whole; Reason urNone when the list is empty.
    TUndoRecord PopRecord();
    // Gives the newest record the change it stands for, unless it has one.
    void AttachImage(std::shared_ptr<const TUndoImage> Image) noexcept
    {
        if (!records_.empty() && records_.back().Image == nullptr)
            records_.back().Image = std::move(Image);
    }
    TybUndoReason PeekReason() const noexcept { return records_.empty() ? urNone : records_.back().Reason; }
    int GetCount() const noexcept { return static_cast<int>(records_.size()); }
    void Clear() noexcept { records_.clear(); }
    void Lock() noexcept { locked_ = true; }
    void Unlock() noexcept { locked_ = false; }
    bool Locked() const noexcept { return locked_; }
    int Limit() const noexcept { return limit_; }
    // Drops the oldest records until at most N remain, then stores N. A limit of 0 still keeps the
    // record just added.
    void SetLimit(int N);
    const TUndoRecord& Record(int Index) const { return records_.at(static_cast<std::size_t>(Index)); }

private:
    std::deque<TUndoRecord> records_;
    int limit_ = 10;
    bool locked_ = false;
    std::function<void()> onAdded_;
};
