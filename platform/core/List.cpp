// TList: a growable list of pointers with notices to subclasses.
#include "platform/core/List.h"

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <algorithm>
#include <numeric>

// Valid indices run from 0 to Count() - 1, so on an empty list every index throws; First and Last
// on an empty list throw for that reason.
TList::~TList()
{
    // The base class only forgets its items; owning subclasses clear in their own destructors.
    items_.clear();
}

void TList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
}

void* TList::Items(int Index) const
{
    CheckIndex(Index);
    return items_[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item)
{
    CheckIndex(Index);
    void* old = items_[static_cast<size_t>(Index)];
    // Returning on the same pointer matters for owning lists: a deleted notice here would free the
    // item that stays stored in the slot.
    if (old == Item)
        return;
    // The new pointer is stored before either notice, and the deleted notice for the old item goes
    // out before the added notice for the new one; null pointers are stored but never announced.
    items_[static_cast<size_t>(Index)] = Item;
    if (old)
        Notify(old, lnDeleted);
    if (Item)
        Notify(Item, lnAdded);
}

int TList::Add(void* Item)
{
    items_.push_back(Item);
    if (Item)
        Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item)
{
    // Unlike CheckIndex, Index may equal Count here, which appends.
    if (Index < 0 || Index > Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    items_.insert(items_.begin() + Index, Item);
    if (Item)
        Notify(Item, lnAdded);
}

void TList::Delete(int Index)
{
    CheckIndex(Index);
    // The pointer is read before the erase and announced after it, so an owning subclass frees an
    // item the list no longer holds.
    void* item = items_[static_cast<size_t>(Index)];
    items_.erase(items_.begin() + Index);
    if (item)
        Notify(item, lnDeleted);
}

int TList::Remove(void* Item)
{
    // Only the first occurrence goes; later duplicates of the same pointer stay in the list.
    const int index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* Item)
{
    const int index = IndexOf(Item);
    if (index < 0)
        return nullptr;
    // Erasing directly instead of calling Delete is what keeps lnDeleted from being sent. A null
    // Item that is present is taken out, but the result is nullptr just as for an absent one.
    items_.erase(items_.begin() + index);
    if (Item)
        Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(const void* Item) const noexcept
{
    const auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Clear()
{
    // Take the items out first, so a notice that touches the list sees it empty.
    std::vector<void*> old;
    old.swap(items_);
    for (void* item : old)
        if (item)
            Notify(item, lnDeleted);
}

void TList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    // Exchange and Move send no notices, because no item enters or leaves the list.
    std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex)
{
    // This test runs before the index checks, so Move(5, 5) on a three-item list returns quietly.
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* item = items_[static_cast<size_t>(CurIndex)];
    // NewIndex counts in the list after the removal: for [A, B, C], Move(0, 2) erases A to give
    // [B, C], then inserts at 2 to give [B, C, A].
    items_.erase(items_.begin() + CurIndex);
    items_.insert(items_.begin() + NewIndex, item);
}

void TList::Sort(const TListSortCompare& Compare)
{
    // std::stable_sort needs a consistent order; a merge of our own stays in bounds regardless.
    std::vector<void*> scratch(items_.size());
    // This is a bottom-up merge in passes of width 1, 2, 4 and so on. With 5 items, the passes
    // merge runs of 1, then 2, then 4, and the last short run is merged with an empty right half.
    // Lists of 0 or 1 items skip the loop.
    for (size_t width = 1; width < items_.size(); width *= 2) {
        for (size_t lo = 0; lo < items_.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items_.size());
            const size_t hi = std::min(lo + 2 * width, items_.size());
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                scratch[out++] = Compare(items_[b], items_[a]) < 0 ? items_[b++] : items_[a++];
            while (a < mid)
                scratch[out++] = items_[a++];
            while (b < hi)
                scratch[out++] = items_[b++];
        }
        // Each pass writes every index of scratch, so after the swap the stale contents left in
        // scratch are fully overwritten on the next pass.
        items_.swap(scratch);
    }
}

void TList::SetCapacity(int Value)
{
    // Capacity only grows; a Value at or below Count is ignored.
    if (Value > Count())
        items_.reserve(static_cast<size_t>(Value));
}

void TList::Notify(void*, TListNotification) {}
