// The bounded lists of undo and redo records of the editor.
#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"
#include "platform/core/PageBlocks.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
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
        unsigned char* out = start + size_;
        for (; N >= 0x80; N >>= 7)
            *out++ = static_cast<unsigned char>((N & 0x7F) | 0x80);
        *out++ = static_cast<unsigned char>(N);
        size_ = static_cast<std::size_t>(out - start);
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

struct TUndoImage {
    int Line = 1;
    int Column = 0;
    std::vector<std::string> Old;
    std::vector<std::string> New;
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
