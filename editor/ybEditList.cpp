// The editor's line store: a string list that reports every change through hooks.
#include "editor/ybEditList.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Format handed to Error, with the rejected index as its one argument.
constexpr const char* kIndexError = "List index out of bounds (%d)";

// The first CR or LF in [p, end), or end. Looks through windows of limited width, so that a text with
// lone CRs and no LF is not searched to its end for each line; memchr keeps the common case fast.
const char* FindLineBreak(const char* p, const char* end)
{
    constexpr std::ptrdiff_t kWindow = 512;
    while (p < end) {
        const char* stop = end - p > kWindow ? p + kWindow : end;
        // The CR search below stops at the first LF, so within a window a CR that comes before
        // that LF wins. For "ab\r\ncd" the LF sits at offset 3 and the CR at offset 2 is found
        // first, so a CR LF break starts at its CR.
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
        if (lf != nullptr)
            stop = lf;
        if (const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p))))
            return cr;
        if (lf != nullptr)
            return lf;
        // There is no break in this window, so the search moves on by one window.
        p = stop;
    }
    return end;
}

} // namespace

// Valid indexes run from 0 to GetCount() - 1. Any other index goes to Error, and so does every
// index of an empty store.
void TybEditList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error(kIndexError, Index);
}

// The view points into the stored string, so it stays usable only until that line or the list
// changes.
std::string_view TybEditList::LineText(int Index) const
{
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].S;
}

// A TybRange lives in the line's Object slot, cast through std::intptr_t. SetLineRange stores it
// the same way, so the two round-trip any value that fits that integer.
TybRange TybEditList::LineRange(int Index) const
{
    return static_cast<TybRange>(reinterpret_cast<std::intptr_t>(GetObject(Index)));
}

void TybEditList::SetLineRange(int Index, TybRange Value)
{
    PutObject(Index, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value)));
}

TObject* TybEditList::GetObject(int Index) const
{
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].Object;
}

void TybEditList::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    items_[static_cast<std::size_t>(Index)].Object = AObject;
}

// Appends without an Update scope or any hook; each caller opens the scope and raises its own
// hook.
void TybEditList::AppendLine(std::string&& S) { items_.push_back(Item{std::move(S), nullptr}); }

int TybEditList::Add(const std::string& S)
{
    // The Update guard spans both the append and the OnAdded hook; the result is the new line's
    // index.
    Update update(*this);
    AppendLine(std::string(S));
    if (OnAdded)
        OnAdded(this);
    return GetCount() - 1;
}

int TybEditList::AddObject(const std::string& S, TObject* AObject)
{
    Update update(*this);
    AppendLine(std::string(S));
    items_.back().Object = AObject;
    if (OnAdded)
        OnAdded(this);
    return GetCount() - 1;
}

void TybEditList::AddStrings(const TStrings& Source)
{
    Update update(*this);
    const int n = Source.Count();
    items_.reserve(items_.size() + static_cast<std::size_t>(n));
    // Copying from another edit list reads its strings directly, and any other source goes through
    // Strings(i). Either way, one OnRescanAll stands in for per-line OnAdded calls.
    if (auto* list = dynamic_cast<const TybEditList*>(&Source)) {
        for (int i = 0; i < n; ++i)
            AppendLine(std::string(list->items_[static_cast<std::size_t>(i)].S));
    } else {
        for (int i = 0; i < n; ++i)
            AppendLine(Source.Strings(i));
    }
    if (OnRescanAll)
        OnRescanAll(this);
}

void TybEditList::Assign(const TStrings& Source)
{
    // Assigning a list to itself would clear the source before copying it, so it returns at once.
    if (&Source == this)
        return;
    // The bulk update keeps Clear from adding its empty line, and EndBulkUpdate adds one only if
    // Source had no lines. Both paths end the bulk update; the failing one does so before
    // rethrowing.
    BeginBulkUpdate();
    try {
        Update update(*this);
        Clear();
        AddStrings(Source);
    } catch (...) {
        EndBulkUpdate();
        throw;
    }
    EndBulkUpdate();
}

void TybEditList::Clear()
{
    Update update(*this);
    // OnCleared runs before the lines go, so the hook still sees the old text.
    if (OnCleared)
        OnCleared(this);
    items_.clear();
    // Outside a bulk update the store never stays empty: an empty line comes back through Add,
    // which also raises OnAdded.
    if (bulkUpdateCount_ == 0)
        Add(std::string());
}

void TybEditList::Delete(int Index)
{
    CheckIndex(Index);
    Update update(*this);
    // Deleting the only line empties it instead, so the store keeps one line; OnDeleted gets Index
    // in both cases.
    if (Index == 0 && items_.size() == 1)
        items_[0].S.clear();
    else
        items_.erase(items_.begin() + Index);
    if (OnDeleted)
        OnDeleted(Index);
}

void TybEditList::Insert(int Index, const std::string& S)
{
    // Unlike CheckIndex, this check lets Index equal GetCount(), which appends.
    if (Index < 0 || Index > GetCount())
        Error(kIndexError, Index);
    Update update(*this);
    items_.insert(items_.begin() + Index, Item{S, nullptr});
    if (OnInserted)
        OnInserted(Index);
}

void TybEditList::InsertLines(int Index, std::vector<std::string>&& NewLines)
{
    if (Index < 0 || Index > GetCount())
        Error(kIndexError, Index);
    if (NewLines.empty())
        return;
    Update update(*this);
    // The new items are built first and go in with one vector insert, so the existing lines shift
    // once rather than once per line. Their strings are moved out of NewLines.
    std::vector<Item> block;
    block.reserve(NewLines.size());
    for (auto& s : NewLines)
        block.push_back(Item{std::move(s), nullptr});
    items_.insert(items_.begin() + Index, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    // OnInserted runs once per new index, in ascending order, after every line is in place.
    if (OnInserted)
        for (int i = 0; i < static_cast<int>(block.size()); ++i)
            OnInserted(Index + i);
}

void TybEditList::DeleteLines(int Index, int Count)
{
    if (Count <= 0)
        return;
    // Both the first and the last index must be valid. For 5 lines, DeleteLines(1, 3) removes
    // indexes 1 to 3 and leaves 2 lines.
    CheckIndex(Index);
    CheckIndex(Index + Count - 1);
    Update update(*this);
    // Removing every line (Index is then 0) keeps the first one with its text emptied, so the
    // store still holds one line.
    if (Count == GetCount()) {
        items_.erase(items_.begin() + 1, items_.end());
        items_[0].S.clear();
    } else {
        items_.erase(items_.begin() + Index, items_.begin() + Index + Count);
    }
    // OnDeleted runs once, with the first deleted index, whatever Count is.
    if (OnDeleted)
        OnDeleted(Index);
}

void TybEditList::Put(int Index, const std::string& S)
{
    CheckIndex(Index);
    Update update(*this);
    items_[static_cast<std::size_t>(Index)].S = S;
    if (OnPut)
        OnPut(Index);
}

std::string TybEditList::GetTextStr() const
{
    // Each line gets its CR LF, the last one included, so lines "a" and "" give "a\r\n\r\n". The
    // size is summed first so the text is allocated once.
    std::size_t size = 0;
    for (const auto& item : items_)
        size += item.S.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& item : items_) {
        text += item.S;
        text += "\r\n";
    }
    return text;
}

void TybEditList::SaveToStream(TStream& Stream) const
{
    // Lines collect in a block that is written once it reaches 1 MiB, so the whole text is never
    // copied at once. The last write sends whatever is left, possibly nothing.
    constexpr std::size_t kBlock = 1 << 20;
    std::string block;
    block.reserve(kBlock + 4096);
    for (const auto& item : items_) {
        block += item.S;
        block += "\r\n";
        if (block.size() >= kBlock) {
            Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
            block.clear();
        }
    }
    Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
}

void TybEditList::SetTextStr(std::string_view Value)
{
    // The assignment is one bulk update of its own: otherwise Clear would put back an empty line that
    // the new text's lines would then follow.
    BeginBulkUpdate();
    try {
        Update update(*this);
        AssignText(Value);
    } catch (...) {
        EndBulkUpdate();
        throw;
    }
    EndBulkUpdate();
}

void TybEditList::AssignText(std::string_view Value)
{
    Clear();
    // Count the lines first so the store grows once.
    const char* p = Value.data();
    const char* const end = p + Value.size();
    // The counting pass splits exactly as the loop below does. "a\r\nb" counts 2 lines and "a\n"
    // counts 1, since a final break adds no empty line.
    std::size_t lines = 0;
    for (const char* q = p; q < end; ++lines) {
        q = FindLineBreak(q, end);
        if (q < end && *q == '\r')
            ++q;
        if (q < end && *q == '\n')
            ++q;
    }
    items_.reserve(items_.size() + lines + 1);
    while (p < end) {
        const char* q = FindLineBreak(p, end);
        // Each line raises OnAdded as Add would, but without Add's own Update scope; the caller's
        // scope covers them all.
        AppendLine(std::string(p, q));
        if (OnAdded)
            OnAdded(this);
        if (q < end && *q == '\r')
            ++q;
        if (q < end && *q == '\n')
            ++q;
        p = q;
    }
    if (OnTextSet)
        OnTextSet(this);
}

namespace {

// Splits a byte stream into lines chunk by chunk (CR LF, lone CR, lone LF; NUL bytes kept), so that a
// large file is never held twice in memory. A CR at the end of a chunk waits for the next one to see
// whether an LF follows.
template <class Item>
class LineSplitter {
public:
    explicit LineSplitter(std::vector<Item>& out) : out_(out) {}

    void Feed(const char* p, const char* end)
    {
        // A CR that ended the previous chunk swallows an LF that starts this one. Chunks "ab\r"
        // and "\ncd" give the line "ab", and "cd" stays partial until Finish.
        if (pendingCr_ && p < end) {
            pendingCr_ = false;
            if (*p == '\n')
                ++p;
        }
        while (p < end) {
            const char* q = FindLineBreak(p, end);
            // There is no break in the rest of the chunk, so its bytes wait in partial_ for the
            // line's end in a later chunk, or for Finish.
            if (q == end) {
                partial_.append(p, q);
                return;
            }
            // A line wholly inside the chunk is copied once. A line begun in an earlier chunk is
            // completed from partial_, which is then emptied for the next line.
            if (partial_.empty()) {
                out_.push_back(Item{std::string(p, q), nullptr});
            } else {
                partial_.append(p, q);
                out_.push_back(Item{std::move(partial_), nullptr});
                partial_.clear();
            }
            if (*q == '\r') {
                ++q;
                if (q == end)
                    pendingCr_ = true;
                else if (*q == '\n')
                    ++q;
            } else {
                ++q;
            }
            p = q;
        }
    }

    // The last line, when the text does not end with a line break.
    void Finish()
    {
        // An empty partial_ adds nothing, so a text that ends with a line break gives no extra
        // empty line.
        if (!partial_.empty())
            out_.push_back(Item{std::move(partial_), nullptr});
        partial_.clear();
    }

private:
    std::vector<Item>& out_;
    std::string partial_;
    bool pendingCr_ = false;
};

} // namespace

void TybEditList::LoadFromStream(TStream& Stream)
{
    BeginBulkUpdate();
    BeginUpdate();
    TNotifyEvent added;
    // When an OnRescanAll hook is set, OnAdded is detached for the load. The lines then go in
    // without per-line hooks and one rescan covers them. OnAdded is put back on both the normal
    // and the failing path.
    const bool rescan = static_cast<bool>(OnRescanAll);
    if (rescan) {
        added = std::move(OnAdded);
        OnAdded = nullptr;
    }
    try {
        // Read everything first: a failing stream leaves the old text in place.
        const int64_t size = std::max<int64_t>(Stream.Size() - Stream.Position(), 0);
        std::vector<Item> fresh;
        fresh.reserve(static_cast<std::size_t>(size / 40 + 16));
        LineSplitter<Item> splitter(fresh);
        constexpr int64_t kChunk = 1 << 20;
        std::vector<char> buffer(static_cast<std::size_t>(std::min(size, kChunk)));
        for (int64_t done = 0; done < size;) {
            const int64_t n = std::min(size - done, kChunk);
            Stream.ReadBuffer(buffer.data(), n);
            splitter.Feed(buffer.data(), buffer.data() + n);
            done += n;
        }
        splitter.Finish();

        // The text assignment: Clear, then each line as by Add, then the text-set hook.
        {
            Update update(*this);
            Clear();
            // When nothing listens for OnAdded and Clear left the store empty, the parsed vector
            // is swapped in whole instead of moving each line.
            if (!OnAdded && items_.empty()) {
                items_.swap(fresh);
            } else {
                items_.reserve(items_.size() + fresh.size() + 1);
                for (auto& line : fresh) {
                    AppendLine(std::move(line.S));
                    if (OnAdded)
                        OnAdded(this);
                }
            }
            if (OnTextSet)
                OnTextSet(this);
        }
        if (rescan)
            OnRescanAll(this);
    } catch (...) {
        if (rescan)
            OnAdded = std::move(added);
        // EndBulkUpdate runs before EndUpdate on both paths, so the empty line it may add for an
        // empty stream falls inside the outer update.
        EndBulkUpdate();
        EndUpdate();
        throw;
    }
    if (rescan)
        OnAdded = std::move(added);
    EndBulkUpdate();
    EndUpdate();
}

void TybEditList::EndBulkUpdate()
{
    // Unmatched calls are ignored. Only the call that ends the outermost bulk update puts an empty
    // line into an empty store.
    if (bulkUpdateCount_ < 1)
        return;
    if (--bulkUpdateCount_ == 0 && items_.empty())
        Add(std::string());
}

void TybEditList::SetUpdateState(bool Updating)
{
    // OnChanging fires when an update starts and OnChange when it ends; Updating tells which.
    if (Updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}
