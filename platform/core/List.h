// TList, a growable list of pointers, and TObjectList<T>, a typed list that owns its items.
#pragma once

#include "platform/core/Object.h"

#include <functional>
#include <vector>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Order of two items for Sort: < 0, 0, > 0.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// A bad index raises EListError "List index out of bounds (%d)".
class TList : public TObject {
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    void* Items(int Index) const;
    void* operator[](int Index) const { return Items(Index); }
    void SetItems(int Index, void* Item);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Deletes the first occurrence; its former index, or -1 when the item is not in the list.
    int Remove(void* Item);
    // Takes the item out without the deletion notice (an owning list does not free it); nullptr when absent.
    void* Extract(void* Item);
    int IndexOf(const void* Item) const noexcept;
    virtual void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // Stable; stays in bounds whatever Compare answers.
    void Sort(const TListSortCompare& Compare);
    int Capacity() const noexcept { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int Value);

protected:
    // Told about every item that enters or leaves the list.
    virtual void Notify(void* Ptr, TListNotification Action);
    void CheckIndex(int Index) const;

private:
    std::vector<void*> items_;
};

// A list of T that deletes its items when they are deleted, replaced or cleared, unless OwnsObjects is false.
template <class T = TObject>
class TObjectList : public TList {
public:
    explicit TObjectList(bool AOwnsObjects = true) : ownsObjects_(AOwnsObjects) {}
    ~TObjectList() override { Clear(); }

    T* Items(int Index) const { return static_cast<T*>(TList::Items(Index)); }
    T* operator[](int Index) const { return Items(Index); }
    T* First() const { return static_cast<T*>(TList::First()); }
    T* Last() const { return static_cast<T*>(TList::Last()); }
    int Add(T* Item) { return TList::Add(Item); }
    void Insert(int Index, T* Item) { TList::Insert(Index, Item); }
    int Remove(T* Item) { return TList::Remove(Item); }
    T* Extract(T* Item) { return static_cast<T*>(TList::Extract(Item)); }
    int IndexOf(const T* Item) const noexcept { return TList::IndexOf(Item); }
    bool OwnsObjects() const noexcept { return ownsObjects_; }
    void SetOwnsObjects(bool Value) noexcept { ownsObjects_ = Value; }

protected:
    void Notify(void* Ptr, TListNotification Action) override
    {
        if (ownsObjects_ && Action == lnDeleted)
            delete static_cast<T*>(Ptr);
    }

private:
    bool ownsObjects_;
};
