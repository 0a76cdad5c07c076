// Tests of the picture cache: keys by URL regardless of case, users, aging and ownership.
#include "html/gui/ImageCache.h"

#include "html/GifTestWriter.h"

#include <gtest/gtest.h>

namespace {

TBitmapItem* NewItem() { return new TBitmapItem(std::make_unique<TBitmap>(2, 2), nullptr, 0); }

} // namespace

TEST(ImageCache, UrlsDifferingInCaseShareOnePicture)
{
    TStringBitmapList cache;
    TBitmapItem* item = NewItem();
    const int at = cache.AddObject("HTTP://SITE/PIC.GIF", item);
    int found = -1;
    ASSERT_TRUE(cache.Find("http://site/Pic.gif", found));
    EXPECT_EQ(at, found);
    EXPECT_EQ(item, cache.TakeImage(found));
    EXPECT_EQ(2, item->UsageCount);
    // A second item under the same key is not kept twice, and it stays the caller's: the list
    // neither keeps nor frees it.
    std::unique_ptr<TBitmapItem> second(NewItem());
    EXPECT_EQ(at, cache.AddObject("http://site/pic.gif", second.get()));
    EXPECT_EQ(at, cache.AddImage("HTTP://SITE/PIC.GIF", second));
    ASSERT_TRUE(second);
    second->Transparency = 2; // still the caller's, alive
    EXPECT_EQ(0, second->UsageCount);
    EXPECT_EQ(1, cache.Count());
    EXPECT_EQ(2, item->UsageCount);
    // A new key takes the item.
    std::unique_ptr<TBitmapItem> third(NewItem());
    TBitmapItem* kept = third.get();
    const int added = cache.AddImage("HTTP://SITE/OTHER.GIF", third);
    EXPECT_FALSE(third);
    EXPECT_EQ(kept, cache.Item(added));
    EXPECT_EQ(1, kept->UsageCount);
    // Letters of the code page above 0x7F fold too.
    const int cyrillic = cache.AddObject("HTTP://SITE/\xCA\xC0\xD0.GIF", NewItem());
    ASSERT_TRUE(cache.Find("http://site/\xEA\xE0\xF0.gif", found));
    EXPECT_EQ(cyrillic, found);
    EXPECT_FALSE(cache.Find("http://site/\xEA\xE0\xF1.gif", found));
}

TEST(ImageCache, AgingRemovesOnlyUnusedPictures)
{
    struct Case {
        const char* name;
        int users; // after the add's own user is released
        int purges;
        bool kept;
    } cases[] = {
        {"five purges survived", 0, 5, true},
        {"sixth purge removes", 0, 6, false},
        {"a user keeps it", 1, 50, true},
    };
    for (const Case& c : cases) {
        TStringBitmapList cache;
        cache.MaxCache = 5;
        cache.AddObject("A", NewItem());
        cache.ReleaseUser("A");
        for (int i = 0; i < c.users; ++i)
            cache.AddUser("A");
        for (int i = 0; i < c.purges; ++i)
            cache.AgeAndPurge();
        int at;
        EXPECT_EQ(c.kept, cache.Find("A", at)) << c.name;
    }
}

TEST(ImageCache, TakingRestartsTheAgeAndLimitZeroPurgesAged)
{
    TStringBitmapList cache;
    cache.MaxCache = 5;
    cache.AddObject("OLD", NewItem());
    cache.AddObject("NEW", NewItem());
    cache.ReleaseUser("OLD");
    cache.ReleaseUser("NEW");
    for (int i = 0; i < 5; ++i)
        cache.AgeAndPurge();
    int at;
    ASSERT_TRUE(cache.Find("NEW", at));
    cache.TakeImage(at); // age 0 again, and one user
    cache.ReleaseUser("NEW");
    cache.ReleaseUser("UNKNOWN"); // no such key: nothing happens
    cache.AgeAndPurge();
    EXPECT_FALSE(cache.Find("OLD", at));
    ASSERT_TRUE(cache.Find("NEW", at));
    EXPECT_EQ(1, cache.Item(at)->AccessCount);

    cache.AddObject("FRESH", NewItem());
    cache.ReleaseUser("FRESH");
    cache.SetCacheLimit(0); // unused and through at least one purge
    EXPECT_FALSE(cache.Find("NEW", at));
    EXPECT_TRUE(cache.Find("FRESH", at));
    EXPECT_EQ(0, cache.MaxCache);
}

TEST(ImageCache, CachedGifAndItsCopyAreFreedOnceEach)
{
    const TPalette colors = {{0, 0, 0}, {255, 0, 0}};
    giftest::Frame a, b;
    a.Width = b.Width = 2;
    a.Pixels = {1, 0};
    b.Pixels = {0, 1};
    auto gif = std::make_unique<TGIFImage>();
    ASSERT_TRUE(gif->LoadFromBytes(giftest::Gif(2, 1, colors, {a, b}, 0)));
    TStringBitmapList cache;
    cache.AddObject("ANIM.GIF", new TBitmapItem(std::move(gif), nullptr, 0));
    int at;
    ASSERT_TRUE(cache.Find("ANIM.GIF", at));
    std::unique_ptr<TGIFImage> printCopy = TGIFImage::CreateCopy(*cache.TakeImage(at)->Gif);
    EXPECT_TRUE(printCopy->MadeByCopy);
    cache.ReleaseUser("ANIM.GIF");
    cache.ReleaseUser("ANIM.GIF");
    cache.Clear();
    printCopy->SetCurrentFrame(2); // the copy lives on its own
    EXPECT_EQ(2, printCopy->CurrentFrame());
    cache.AgeAndPurge();
}
