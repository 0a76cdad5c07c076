// Shared files: byte locks held by the open file, so two opens in one process exclude each other, closing
// another descriptor of the file keeps them, and closing the holder frees them; transfers at offsets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/core/SharedFile.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

TEST(SharedFile, ByteLocksBelongToTheOpenFile)
{
    const kovra_test::TempFolder folder;
    const fs::path name = folder / "shared.bin";
    const std::int64_t far = std::int64_t(1) << 40;
    {
        TSharedFile a, b;
        ASSERT_TRUE(a.Open(name.string(), true));
        ASSERT_TRUE(b.Open(name.string(), false));
        ASSERT_TRUE(a.TryLock(far));
        EXPECT_TRUE(a.TryLock(far)); // taking it again is no conflict
        EXPECT_FALSE(b.TryLock(far));
        EXPECT_TRUE(b.LockedElsewhere(far));
        EXPECT_FALSE(a.LockedElsewhere(far));
        EXPECT_FALSE(b.Lock(far, std::chrono::milliseconds(30))); // a bounded wait
        ::close(::open(name.c_str(), O_RDONLY));                  // another descriptor opened and closed keeps the lock
        EXPECT_TRUE(b.LockedElsewhere(far));
        EXPECT_EQ(a.Size(), 0); // a lock past the end changes nothing in the file
        a.Close();
        EXPECT_FALSE(b.LockedElsewhere(far));
        EXPECT_TRUE(b.Lock(far, std::chrono::milliseconds(30)));

        ASSERT_TRUE(b.WriteAt(10, "abc", 3));
        EXPECT_EQ(b.Size(), 13);
        char got[4] = {};
        EXPECT_TRUE(b.ReadAt(10, got, 3));
        EXPECT_STREQ(got, "abc");
        EXPECT_FALSE(b.ReadAt(11, got, 3)); // past the end
        EXPECT_EQ(b.ReadSome(11, got, 3), 2);
        EXPECT_TRUE(b.Truncate(5));
        EXPECT_EQ(b.Size(), 5);
    }
    TSharedFile missing;
    EXPECT_FALSE(missing.Open(folder / "no-such-folder-x/f", true));
    EXPECT_FALSE(missing.Open(folder.path(), false)); // a folder is no file
}
