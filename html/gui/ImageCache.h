// The viewer's picture cache: pictures by upper-cased URL, with their masks, users and age.
#pragma once

#include "html/GifImage.h"
#include "platform/core/StringList.h"
#include "platform/gui/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One cached picture: a bitmap or a GIF image (one of the two is set), and its mask.
class TBitmapItem : public TObject {
public:
    TBitmapItem(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask, uint8_t transparency);
    TBitmapItem(std::unique_ptr<TGIFImage> image, std::unique_ptr<TBitmap> mask, uint8_t transparency);
    TBitmapItem(const TBitmapItem&) = delete;
    TBitmapItem& operator=(const TBitmapItem&) = delete;

    int32_t AccessCount = 0;  // purges since the picture was last taken
    int32_t UsageCount = 0;   // current users
    uint8_t Transparency = 0; // 0 none, 1 lower-left pixel, 2 a given colour, 3 PNG
    std::unique_ptr<TBitmap> Bitmap;
    std::unique_ptr<TGIFImage> Gif; // never a copy: copies belong to the image objects that hold them
    std::unique_ptr<TBitmap> Mask;
};

// The cache. Keys are the callers' upper-cased, trimmed URLs; the list is sorted and owns its items.
class TStringBitmapList : public TStringList {
public:
    TStringBitmapList();
    ~TStringBitmapList() override;

    int32_t MaxCache = 4; // purges a picture without users survives

    // Adds the picture under Key, taking it (Item becomes null) and counting one user. When Key is
    // already present the cached picture is kept and its index returned; Item then stays the
    // caller's, untouched.
    int AddImage(const std::string& Key, std::unique_ptr<TBitmapItem>& Item);
    // The same for any object: the list owns Item only when it was added. Under a present Key the
    // existing index is returned and Item still belongs to the caller (it is never freed here).
    int AddObject(const std::string& Key, TObject* Item) override;
    // The entry at Index, taken by one more user; its age starts again.
    TBitmapItem* TakeImage(int Index);
    // Picture lookup by key; nil when absent.
    TBitmapItem* Item(int Index) const;
    void AddUser(const std::string& Key);
    void ReleaseUser(const std::string& Key); // never removes, never counts below 0
    // One more user of Item, listed or retired; false when the cache does not hold it.
    bool AddItemUser(TBitmapItem* Item);
    // Gives back a user of Item (taken under Key). A retired entry goes with its last user.
    void ReleaseItem(const std::string& Key, TBitmapItem* Item);
    int RetiredCount() const noexcept { return static_cast<int>(FRetired.size()); }
    // Removes every unused entry older than N purges, then keeps N as MaxCache.
    void SetCacheLimit(int32_t N);
    // Ages every entry by one purge and removes the unused ones older than MaxCache.
    void AgeAndPurge();

    void Delete(int Index) override;
    // Empties the list. Entries still in use (a print copy paints them while the viewer clears) are
    // retired: out of the list, alive until their last user lets go.
    void Clear() override;

private:
    std::vector<std::unique_ptr<TBitmapItem>> FRetired;
};
