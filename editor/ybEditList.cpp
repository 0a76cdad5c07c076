// The editor's line store: a string list that reports every change through hooks.
#include "editor/ybEditList.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kIndexError = "List index out of bounds (%d)";

} // namespace

void TybEditList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error(kIndexError, Index);
}

const std::string& TybEditList::LineText(int Index) const
{
    CheckIndex(Index);
    return items_[static_cast<std::size_t>(Index)].S;
}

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

void TybEditList::AppendLine(std::string&& S)
{
    items_.push_back(Item{std::move(S), nullptr});
}

int TybEditList::Add(const std::string& S)
{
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
    if (&Source == this)
        return;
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
    if (OnCleared)
        OnCleared(this);
    items_.clear();
    if (bulkUpdateCount_ == 0)
        Add(std::string());
}

void TybEditList::Delete(int Index)
{
    CheckIndex(Index);
    Update update(*this);
    if (Index == 0 && items_.size() == 1)
        items_[0].S.clear();
    else
        items_.erase(items_.begin() + Index);
    if (OnDeleted)
        OnDeleted(Index);
}

void TybEditList::Insert(int Index, const std::string& S)
{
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
    std::vector<Item> block;
    block.reserve(NewLines.size());
    for (auto& s : NewLines)
        block.push_back(Item{std::move(s), nullptr});
    items_.insert(items_.begin() + Index, std::make_move_iterator(block.begin()),
                  std::make_move_iterator(block.end()));
    if (OnInserted)
        for (int i = 0; i < static_cast<int>(block.size()); ++i)
            OnInserted(Index + i);
}

void TybEditList::DeleteLines(int Index, int Count)
{
    if (Count <= 0)
        return;
    CheckIndex(Index);
    CheckIndex(Index + Count - 1);
    Update update(*this);
    if (Count == GetCount()) {
        items_.erase(items_.begin() + 1, items_.end());
        items_[0].S.clear();
    } else {
        items_.erase(items_.begin() + Index, items_.begin() + Index + Count);
    }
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
    std::size_t lines = 0;
    for (std::size_t i = 0; i < Value.size(); ++i) {
        const char c = Value[i];
        if (c == '\n' || (c == '\r' && (i + 1 == Value.size() || Value[i + 1] != '\n')))
            ++lines;
    }
    items_.reserve(items_.size() + lines + 1);
    const char* p = Value.data();
    const char* const end = p + Value.size();
    while (p < end) {
        // Find the next CR or LF; memchr for each would scan the line twice, so walk once.
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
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

void TybEditList::LoadFromStream(TStream& Stream)
{
    BeginBulkUpdate();
    BeginUpdate();
    auto finish = [this] {
        EndBulkUpdate();
        EndUpdate();
    };
    try {
        const int64_t size = std::max<int64_t>(Stream.Size() - Stream.Position(), 0);
        std::string text(static_cast<std::size_t>(size), '\0');
        if (OnRescanAll) {
            TNotifyEvent added = std::move(OnAdded);
            OnAdded = nullptr;
            try {
                Stream.ReadBuffer(text.data(), size);
                SetTextStr(text);
                OnRescanAll(this);
            } catch (...) {
                OnAdded = std::move(added);
                throw;
            }
            OnAdded = std::move(added);
        } else {
            Stream.ReadBuffer(text.data(), size);
            SetTextStr(text);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TybEditList::EndBulkUpdate()
{
    if (bulkUpdateCount_ < 1)
        return;
    if (--bulkUpdateCount_ == 0 && items_.empty())
        Add(std::string());
}

void TybEditList::SetUpdateState(bool Updating)
{
    if (Updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}
