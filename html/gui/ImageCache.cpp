// The viewer's picture cache: pictures by upper-cased URL, with their masks, users and age.
#include "html/gui/ImageCache.h"

#include <algorithm>
#include <cassert>

TBitmapItem::TBitmapItem(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask, uint8_t transparency)
    : Transparency(transparency), Bitmap(std::move(image)), Mask(std::move(mask))
{}

TBitmapItem::TBitmapItem(std::unique_ptr<TGIFImage> image, std::unique_ptr<TBitmap> mask, uint8_t transparency)
    : Transparency(transparency), Gif(std::move(image)), Mask(std::move(mask))
{}

TStringBitmapList::TStringBitmapList() { SetSorted(true); }

// Retired entries are freed here even if users remain, after Clear has moved any listed entries
// still in use into FRetired.
TStringBitmapList::~TStringBitmapList()
{
    Clear();
    FRetired.clear();
}

int TStringBitmapList::AddImage(const std::string& Key, std::unique_ptr<TBitmapItem>& Item)
{
    int existing;
    // Find runs before anything is taken, so under a present key Item stays the caller's and gains
    // no user.
    if (Find(Key, existing))
        return existing;
    const int at = AddObject(Key, Item.get());
    // The release comes only after AddObject returns, so if adding throws, the caller still owns
    // the picture.
    Item.release(); // the list owns it now
    return at;
}

int TStringBitmapList::AddObject(const std::string& Key, TObject* Item)
{
    int existing;
    if (Find(Key, existing))
        return existing;
    // Only TBitmapItem objects are counted, and the count rises before the base list stores the
    // pointer.
    if (auto* item = dynamic_cast<TBitmapItem*>(Item))
        ++item->UsageCount;
    return TStringList::AddObject(Key, Item);
}

TBitmapItem* TStringBitmapList::Item(int Index) const { return dynamic_cast<TBitmapItem*>(Objects(Index)); }

TBitmapItem* TStringBitmapList::TakeImage(int Index)
{
    TBitmapItem* item = Item(Index);
    if (item) {
        // With AccessCount back at 0, AgeAndPurge starts this entry's age again: with MaxCache 4
        // it survives four more purges once unused.
        item->AccessCount = 0;
        ++item->UsageCount;
    }
    return item;
}

void TStringBitmapList::AddUser(const std::string& Key)
{
    int index;
    if (Find(Key, index))
        if (TBitmapItem* item = Item(index))
            ++item->UsageCount;
}

void TStringBitmapList::ReleaseUser(const std::string& Key)
{
    int index;
    if (!Find(Key, index))
        return;
    if (TBitmapItem* item = Item(index)) {
        assert(item->UsageCount > 0 && "more releases than users");
        if (item->UsageCount > 0)
            --item->UsageCount;
    }
}

bool TStringBitmapList::AddItemUser(TBitmapItem* Item)
{
    if (!Item)
        return false;
    // A retired entry is no longer in the list, so it is found only by comparing pointers in
    // FRetired.
    const bool held = IndexOfObject(Item) >= 0 ||
                      std::any_of(FRetired.begin(), FRetired.end(), [Item](const auto& r) { return r.get() == Item; });
    if (held)
        ++Item->UsageCount;
    return held;
}

void TStringBitmapList::ReleaseItem(const std::string& Key, TBitmapItem* Item)
{
    int index;
    // A null Item, or the very pointer still listed under Key, releases a listed user; otherwise
    // Item is looked for among the retired entries.
    if (!Item || (Find(Key, index) && Objects(index) == Item)) {
        ReleaseUser(Key);
        return;
    }
    for (auto it = FRetired.begin(); it != FRetired.end(); ++it)
        if (it->get() == Item) {
            // Erasing destroys the owning unique_ptr and so the picture; the return right after
            // keeps the erased iterator from being advanced.
            if (--Item->UsageCount <= 0)
                FRetired.erase(it);
            return;
        }
}

void TStringBitmapList::SetCacheLimit(int32_t N)
{
    // Walking from the end keeps the indices not yet visited valid when Delete shifts later
    // entries down.
    for (int i = Count() - 1; i >= 0; --i) {
        const TBitmapItem* item = Item(i);
        if (item && item->AccessCount > N && item->UsageCount < 1)
            Delete(i);
    }
    MaxCache = N;
}

void TStringBitmapList::AgeAndPurge()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TBitmapItem* item = Item(i);
        if (!item)
            continue;
        ++item->AccessCount;
        // Example: with MaxCache 4, an entry that is never taken and has no users is removed at
        // its fifth purge, when AccessCount reaches 5.
        if (item->AccessCount > MaxCache && item->UsageCount < 1)
            Delete(i);
    }
}

void TStringBitmapList::Delete(int Index)
{
    // The pointer is read first because after the base Delete the index no longer names this
    // entry.
    TObject* item = Objects(Index);
    TStringList::Delete(Index);
    delete item;
}

void TStringBitmapList::Clear()
{
    for (int i = 0; i < Count(); ++i) {
        TObject* o = Objects(i);
        auto* item = dynamic_cast<TBitmapItem*>(o);
        // In-use entries move into FRetired, which owns them from now on; the base Clear below
        // only drops the pointers.
        if (item && item->UsageCount > 0)
            FRetired.emplace_back(item);
        else
            delete o;
    }
    TStringList::Clear();
}
