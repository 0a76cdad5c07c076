// Streams: positions and sizes, open modes, and the errors of missing or unreadable files.
#include "platform/core/Exceptions.h"
#include "platform/core/Interrupt.h"
#include "platform/core/Streams.h"

#include "support/HeldSync.h"
#include "support/Permissions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using kovra_test::TempFolder;

std::string Contents(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder that a save leaves only while it runs.
int Temporaries(const std::string& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.path().filename().string().rfind(".~", 0) == 0;
    return n;
}

} // namespace

TEST(Streams, MemoryStreamPositionsAndGrows)
{
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    EXPECT_EQ(m.Position(), 5);
    EXPECT_EQ(m.Seek(-2, soFromEnd), 3);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(m.Read(buf, 8), 0);
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
    m.SetPosition(7); // past the end: a write fills the gap with zeros
    m.WriteBuffer("!", 1);
    EXPECT_EQ(m.Size(), 8);
    EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), 8), std::string("hello\0\0!", 8));
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);

    TStringStream s("abcdef");
    s.SetPosition(2);
    EXPECT_EQ(s.ReadString(3), "cde");
    EXPECT_EQ(s.ReadString(99), "f");
    s.WriteString("XY");
    EXPECT_EQ(s.DataString(), "abcdefXY");
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(s, 0), 8);
    EXPECT_EQ(copy.Size(), 8);
    s.SetPosition(1);
    copy.Clear();
    copy.CopyFrom(s, 3);
    EXPECT_EQ(std::string(static_cast<const char*>(copy.Memory()), 3), "bcd");
    s.SetPosition(7);
    EXPECT_THROW(copy.CopyFrom(s, 3), EReadError);
}

TEST(Streams, FileModes)
{
    TempFolder dir;
    const std::string name = dir / "data.bin";
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("0123456789", 10);
        EXPECT_EQ(f.Size(), 10);
        f.SetPosition(4);
        char c = 0;
        f.ReadBuffer(&c, 1);
        EXPECT_EQ(c, '4');
    }
    {
        TFileStream f(name, fmOpenReadWrite | fmShareDenyNone);
        f.Seek(-1, soFromEnd);
        f.WriteBuffer("X", 1);
        f.Seek(2, soFromBeginning);
        f.Seek(1, soFromCurrent);
        char buf[3];
        f.ReadBuffer(buf, 3);
        EXPECT_EQ(std::string(buf, 3), "345");
        f.SetSize(5);
        EXPECT_EQ(f.Size(), 5);
    }
    {
        TFileStream f(name, fmOpenRead | fmShareDenyWrite);
        char buf[8];
        EXPECT_EQ(f.Read(buf, 8), 5);
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
    }
    {
        TFileStream f(name, fmCreate); // empties an existing file
        EXPECT_EQ(f.Size(), 0);
    }
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    m.SaveToFile(name);
    TMemoryStream back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Size(), 3);
    EXPECT_EQ(back.Position(), 0);
}

TEST(Streams, OpenErrorsCarryTheNameAndTheReason)
{
    TempFolder dir;
    // Pipes and devices are refused at once: nobody writes to the pipe, so waiting for a writer would never end.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::string special = "\". It is not a regular file";
    struct Case {
        std::string name;
        uint16_t mode;
        std::string message;
    } cases[] = {
        {dir / "missing", fmOpenRead, "Cannot open file \"" + (dir / "missing") + "\". No such file or directory"},
        {dir.path(), fmOpenRead, "Cannot open file \"" + dir.path() + "\". Is a directory"},
        {dir / "no/file", fmCreate, "Cannot create file \"" + (dir / "no/file") + "\". No such file or directory"},
        // Names on disk are UTF-8; the message is 8-bit text and shows them in the code page.
        {dir / "Папка/файл", fmCreate,
         "Cannot create file \"" + dir.path() + "/\xcf\xe0\xef\xea\xe0/\xf4\xe0\xe9\xeb\". No such file or directory"},
        {dir / "pipe", fmOpenRead, "Cannot open file \"" + (dir / "pipe") + special},
        {dir / "pipe", fmOpenWrite, "Cannot open file \"" + (dir / "pipe") + special},
        {"/dev/zero", fmOpenRead | fmShareDenyWrite, "Cannot open file \"/dev/zero" + special},
    };
    for (const auto& c : cases) {
        try {
            TFileStream f(c.name, c.mode);
            ADD_FAILURE() << c.name;
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&e) != nullptr, c.mode == fmCreate);
        }
    }
    // A failed load keeps the stream as it was.
    TMemoryStream m;
    m.WriteBuffer("keep", 4);
    EXPECT_THROW(m.LoadFromFile(dir / "missing"), EFOpenError);
    EXPECT_EQ(m.Size(), 4);
}

// A whole file is read to its end whatever size it reports, and refused past a limit.
TEST(Streams, WholeFilesAreReadToTheirEndWithinALimit)
{
    TempFolder dir;
    std::ofstream(dir / "ten") << "0123456789";
    EXPECT_EQ(core::ReadWholeFile(dir / "ten", 10), "0123456789");
    try {
        core::ReadWholeFile(dir / "ten", 9);
        ADD_FAILURE() << "read past the limit";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Cannot read file \"" + (dir / "ten") + "\". It is larger than 9 bytes");
    }
    // A sparse file far larger than the limit is not read whole first.
    {
        std::ofstream(dir / "huge").close();
        std::filesystem::resize_file(dir / "huge", std::uintmax_t{1} << 40);
        EXPECT_THROW(core::ReadWholeFile(dir / "huge", 1 << 20), EReadError);
    }
    EXPECT_NE(core::ReadWholeFile("/proc/self/status").find("Name:"), std::string::npos);
}

// Every file that opens can be saved: the temporary name of a save stays within the file system's limit on
// a name, however long the file's own name is.
TEST(Streams, FilesWithTheLongestNamesCanBeSaved)
{
    TempFolder dir;
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 20);
    for (long length : {nameMax - 10, nameMax - 9, nameMax - 1, nameMax}) {
        const std::string name = dir / std::string(static_cast<std::size_t>(length), 'n');
        std::ofstream(name) << "old";
        core::WriteFileSafely(name, "new text");
        EXPECT_EQ(Contents(name), "new text") << length;
        EXPECT_EQ(Temporaries(dir.path()), 0) << length;
        std::filesystem::remove(name);
    }
}

TEST(Streams, ReadFailureRaisesTheReadErrorAndChangesNothing)
{
    // The process's own memory file opens but cannot be read at offset 0.
    TMemoryStream m;
    m.WriteBuffer("keep", 4);
    try {
        m.LoadFromFile("/proc/self/mem");
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Cannot read file \"/proc/self/mem\". Input/output error");
    }
    EXPECT_EQ(m.Size(), 4);
}

TEST(Streams, ASafeWriteThatFailsKeepsTheOldFileAndLeavesNothing)
{
    TempFolder dir;
    const std::string name = dir / "kept.txt";
    std::ofstream(name) << "old";
    chmod(name.c_str(), 0640);
    EXPECT_THROW(core::WriteFileSafely(name,
                                       [](TStream& Out) {
                                           Out.WriteBuffer("half", 4);
                                           throw EWriteError("Stream write error");
                                       }),
                 EWriteError);
    std::ifstream in(name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Written in pieces, the new file replaces the old one with its mode.
    core::WriteFileSafely(name, [](TStream& Out) {
        Out.WriteBuffer("new ", 4);
        Out.WriteBuffer("text", 4);
    });
    std::ifstream again(name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "new text");
    struct stat st {};
    stat(name.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Megabytes written in pieces, some of them again after a seek back, arrive as written.
    std::string big(11 << 20, 'a');
    for (std::size_t i = 0; i < big.size(); i += 4099)
        big[i] = static_cast<char>('b' + i % 23);
    core::WriteFileSafely(name, [&big](TStream& Out) {
        for (std::size_t at = 0; at < big.size(); at += 1 << 20)
            Out.WriteBuffer(big.data() + at, static_cast<int64_t>(std::min<std::size_t>(1 << 20, big.size() - at)));
        Out.Seek(5 << 20, soFromBeginning);
        Out.WriteBuffer("seek", 4);
    });
    big.replace(5 << 20, 4, "seek");
    std::ifstream large(name, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(large), {}) == big);
}

std::atomic<int> g_countedSyncs{0};

int CountedSync(int)
{
    ++g_countedSyncs;
    return 0;
}

TEST(Streams, ALargeBlockIsSavedAPieceAtATime)
{
    // One write of many megabytes goes out in pieces, each sent on its way to the disk while the rest is
    // still being written, not all left to the sync before the rename: through the cache, as where the
    // file system takes no writes past it.
    TempFolder dir;
    const std::string name = dir / "large.txt";
    std::string big(13 << 20, 'a');
    for (std::size_t i = 0; i < big.size(); i += 4093)
        big[i] = static_cast<char>('b' + i % 23);
    g_countedSyncs = 0;
    const core::SaveSyncHook previous = core::SetSaveSyncForTests(&CountedSync);
    const int64_t after = core::SetSaveDirectAfterForTests(INT64_MAX);
    int whileWriting = 0;
    core::WriteFileSafely(name, [&](TStream& Out) {
        Out.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
        whileWriting = g_countedSyncs.load();
    });
    core::SetSaveDirectAfterForTests(after);
    core::SetSaveSyncForTests(previous);
    EXPECT_EQ(whileWriting, 3); // after 4, 8 and 12 MB
    EXPECT_EQ(g_countedSyncs.load(), 4);
    EXPECT_TRUE(Contents(name) == big);

    // While a large save writes straight on, the file may reach past what was written (for the cache to
    // be filled ahead); the end a seek finds, and the saved file, are what was written all the same.
    int64_t end = 0;
    core::WriteFileSafely(name, [&](TStream& Out) {
        Out.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
        end = Out.Seek(0, soFromEnd);
        Out.WriteBuffer("end", 3);
    });
    EXPECT_EQ(end, static_cast<int64_t>(big.size()));
    EXPECT_TRUE(Contents(name) == big + "end");
    // A large save that fails on the way keeps the old file and leaves nothing.
    EXPECT_THROW(core::WriteFileSafely(name,
                                       [&](TStream& Out) {
                                           Out.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
                                           throw EWriteError("Stream write error");
                                       }),
                 EWriteError);
    EXPECT_TRUE(Contents(name) == big + "end");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Whether this process still holds a file of NAME that no longer has a name.
bool HoldsRemovedFile(const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target == name + " (deleted)")
            return true;
    }
    return false;
}

TEST(Streams, TheLargeFileASaveReplacesIsLetGoOfBehindIt)
{
    // The old file's last close, which frees it, is left to a helper; it still comes, and a reader that
    // had the old file open goes on reading the old text.
    TempFolder dir;
    const std::string name = dir / "large.txt";
    const std::string oldText(9 << 20, 'o');
    core::WriteFileSafely(name, oldText);
    std::ifstream reader(name, std::ios::binary);
    core::WriteFileSafely(name, std::string("new"));
    EXPECT_EQ(Contents(name), "new");
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(reader), {}) == oldText);
    reader.close();
    int looks = 0;
    while (HoldsRemovedFile(name) && ++looks < 500)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(HoldsRemovedFile(name));
}

std::atomic<bool> g_stopSave{false};

void StopSaveWhenAsked()
{
    if (g_stopSave.load())
        throw Exception("stopped");
}

TEST(Streams, ASaveStoppedWhileItsSyncIsHeldKeepsTheOldFileAndLeavesNothing)
{
    // A short text waits for the disk only in the sync before the rename; a long one already while it is
    // written, for the pieces written before.
    for (const std::size_t size : {std::size_t{3}, std::size_t{5} << 20}) {
        TempFolder dir;
        const std::string name = dir / "kept.txt";
        std::ofstream(name) << "old";
        const kovra_test::HeldSync sync;
        g_stopSave = false;
        std::string outcome;
        bool written = false;
        std::thread saver([&] {
            const core::InterruptScope scope(&StopSaveWhenAsked);
            try {
                core::WriteFileSafely(name, [&](TStream& out) {
                    const std::string text(size, 'n');
                    out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
                    written = true;
                });
                outcome = "saved";
            } catch (const Exception& e) {
                outcome = e.Message();
            }
        });
        kovra_test::HeldSync::WaitForASync();
        g_stopSave = true;
        saver.join(); // ends while the wait is still held
        EXPECT_EQ(outcome, "stopped") << size;
        EXPECT_EQ(written, size == 3) << size;
        EXPECT_FALSE(kovra_test::HeldSync::Released());
        EXPECT_EQ(Contents(name), "old") << size;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << size;
        // Once the wait comes back, the temporary file is closed behind the save's back, and never renamed.
        kovra_test::HeldSync::ReleaseAndWaitForTheClose();
        EXPECT_EQ(Contents(name), "old") << size;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << size;
    }
}

// While one lives, a block of 32 MB makes a save go past the system's cache, as larger blocks do.
class PastTheCacheFor32MBBlocks {
public:
    PastTheCacheFor32MBBlocks() : previous_(core::SetSaveDirectBlockForTests(32 << 20)) {}
    ~PastTheCacheFor32MBBlocks() { core::SetSaveDirectBlockForTests(previous_); }
    PastTheCacheFor32MBBlocks(const PastTheCacheFor32MBBlocks&) = delete;
    PastTheCacheFor32MBBlocks& operator=(const PastTheCacheFor32MBBlocks&) = delete;

private:
    int64_t previous_;
};

// How many pages of a file's bytes From to To are in the system's cache.
std::size_t CachedPages(const std::string& name, std::size_t From, std::size_t To)
{
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    void* map = mmap(nullptr, To, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return SIZE_MAX;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> cached((To - From + page - 1) / page);
    mincore(static_cast<char*>(map) + From / page * page, To - From, cached.data());
    munmap(map, To);
    return static_cast<std::size_t>(std::count_if(cached.begin(), cached.end(), [](unsigned char c) { return c & 1; }));
}

TEST(Streams, ALargeSaveGoesPastTheCacheAndArrivesAsWritten)
{
    // Handed a large block, or past its first piece, a save that writes straight on writes the rest to the
    // disk past the system's cache: from where the source lies when it lines up with the file's blocks,
    // gathered when it does not (on a thread of its own while the next piece is gathered). Whatever the
    // source's place, the writes' sizes and a seek back, the file holds what was written, on a local disk
    // (ext4, XFS, Btrfs) and in memory (where the cache stays in between).
    const PastTheCacheFor32MBBlocks pastTheCache;
    constexpr std::size_t kSize = (40 << 20) + 1234;
    // A size of whole blocks past kSize and a byte more (aligned_alloc takes only whole multiples).
    constexpr std::size_t kRoom = (kSize + 1 + 4095) / 4096 * 4096;
    const auto source =
        std::unique_ptr<char, decltype(&std::free)>(static_cast<char*>(std::aligned_alloc(4096, kRoom)), &std::free);
    ASSERT_NE(source, nullptr);
    // Random bytes in a period of no whole number of blocks: a block written to the wrong place shows.
    std::mt19937 random(7);
    std::string period(4099, '\0');
    std::generate(period.begin(), period.end(), [&] { return static_cast<char>(random()); });
    for (std::size_t at = 0; at < kRoom; at += period.size())
        std::memcpy(source.get() + at, period.data(), std::min(period.size(), kRoom - at));
    const std::string_view lined(source.get(), kSize), shifted(source.get() + 1, kSize);
    // Written as Head bytes, then a block of Block bytes, then the rest in pieces of Piece.
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t head, block, piece;
        bool seekBack, pastTheCache;
    };
    const Case cases[] = {
        {"lined up, one block", lined, 0, kSize, 0, false, true},
        {"shifted, one block", shifted, 0, kSize, 0, false, true},
        {"7 bytes, then lined up", lined, 7, kSize - 7, 0, false, true},
        {"a block, then small odd pieces", lined, 0, 36 << 20, 65536 + 3, false, true},
        {"odd pieces only", shifted, 0, 0, (1 << 20) + 7, false, true},
        {"small odd pieces, then a seek back", lined, 0, 0, 60 + 2, true, false},
        {"a seek back", lined, 0, kSize, 0, true, false},
    };
    const TempFolder disk;
    struct statfs fs {};
    statfs(disk.path().c_str(), &fs);
    const bool onLocalDisk = fs.f_type == 0xEF53 || fs.f_type == 0x58465342 || fs.f_type == 0x9123683E;
    std::vector<std::string> folders = {disk.path()};
    std::string memory = "/dev/shm/kovra-XXXXXX";
    if (mkdtemp(memory.data()) != nullptr)
        folders.push_back(memory);
    for (const std::string& folder : folders) {
        const std::string name = folder + "/large.txt";
        for (const Case& c : cases) {
            std::ofstream(name) << "old";
            core::WriteFileSafely(name, [&](TStream& Out) {
                Out.WriteBuffer(c.text.data(), static_cast<int64_t>(c.head));
                Out.WriteBuffer(c.text.data() + c.head, static_cast<int64_t>(c.block));
                for (std::size_t at = c.head + c.block; at < c.text.size(); at += c.piece)
                    Out.WriteBuffer(c.text.data() + at, static_cast<int64_t>(std::min(c.piece, c.text.size() - at)));
                if (c.seekBack) {
                    Out.Seek(34 << 20, soFromBeginning);
                    Out.WriteBuffer("back", 4);
                    Out.Seek(0, soFromEnd);
                    Out.WriteBuffer("end", 3);
                }
            });
            std::string expected(c.text);
            if (c.seekBack)
                expected.replace(34 << 20, 4, "back").append("end");
            if (folder == disk.path() && onLocalDisk && c.pastTheCache) {
                EXPECT_EQ(CachedPages(name, 36 << 20, 40 << 20), 0u) << c.name;
            }
            EXPECT_TRUE(core::ReadWholeFile(name) == expected) << folder << ": " << c.name;
            EXPECT_EQ(Temporaries(folder), 0) << folder << ": " << c.name;
        }
    }
    if (folders.size() > 1)
        std::filesystem::remove_all(memory);
}

TEST(Streams, ALargeSaveStoppedPastTheCacheKeepsTheOldFileAndLeavesNothing)
{
    // Written past the cache, a save still makes the interrupt check as it goes.
    const PastTheCacheFor32MBBlocks pastTheCache;
    TempFolder dir;
    const std::string name = dir / "kept.txt";
    std::ofstream(name) << "old";
    g_stopSave = false;
    bool written = false;
    std::string outcome;
    {
        const core::InterruptScope scope(&StopSaveWhenAsked);
        try {
            core::WriteFileSafely(name, [&](TStream& Out) {
                const std::string text(48 << 20, 'n');
                Out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
                g_stopSave = true;
                Out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
                written = true;
            });
        } catch (const Exception& e) {
            outcome = e.Message();
        }
    }
    EXPECT_EQ(outcome, "stopped");
    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(name), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Streams, ASaveWaitsForItsSyncAndFailsWithItsError)
{
    TempFolder dir;
    const std::string name = dir / "kept.txt";
    std::ofstream(name) << "old";
    // With a check that does not raise (a script's save in time) and without any (the editor's), the save
    // waits for the sync and then replaces the file; a failing sync fails the save and keeps the old file.
    for (const bool checked : {true, false}) {
        for (const int error : {0, EIO}) {
            const kovra_test::HeldSync sync(error);
            g_stopSave = false;
            std::string outcome;
            std::thread saver([&] {
                std::optional<core::InterruptScope> scope;
                if (checked)
                    scope.emplace(&StopSaveWhenAsked);
                try {
                    core::WriteFileSafely(name, std::string_view("new"));
                    outcome = "saved";
                } catch (const EWriteError& e) {
                    outcome = e.Message();
                }
            });
            kovra_test::HeldSync::WaitForASync();
            EXPECT_EQ(Contents(name), "old") << checked; // nothing is renamed before the sync comes back
            kovra_test::HeldSync::Release();
            saver.join();
            EXPECT_EQ(kovra_test::HeldSync::Calls(), 1);
            if (error == 0) {
                EXPECT_EQ(outcome, "saved") << checked;
                EXPECT_EQ(Contents(name), "new") << checked;
                std::ofstream(name) << "old";
            } else {
                EXPECT_EQ(outcome.rfind("Cannot write file \"" + name + "\". ", 0), 0u) << outcome;
                EXPECT_EQ(Contents(name), "old") << checked;
            }
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << checked;
        }
    }
}

TEST(Streams, UnreadableFileRaisesTheOpenError)
{
    TempFolder dir;
    const std::string name = dir / "secret";
    std::ofstream(name) << "x";
    chmod(name.c_str(), 0);
    kovra_test::WithoutPermissionOverride guard;
    if (!guard.Ok())
        GTEST_SKIP() << "the permission override could not be dropped";
    try {
        TFileStream f(name, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". Permission denied");
    }
}

TEST(Streams, ASafeSaveRefusesAFileTheUserMayNotWrite)
{
    // The folder would let a new file take the old one's place; the file's own mode forbids writing.
    TempFolder dir;
    const std::string name = dir / "locked.txt";
    std::ofstream(name) << "precious";
    chmod(name.c_str(), 0444);
    kovra_test::WithoutPermissionOverride guard;
    if (!guard.Ok())
        GTEST_SKIP() << "the permission override could not be dropped";
    try {
        core::WriteFileSafely(name, "new");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + name + "\". Permission denied");
    }
    EXPECT_EQ(Contents(name), "precious");
    EXPECT_EQ(Temporaries(dir.path()), 0);
}

TEST(Streams, WriteErrorsNameTheFileAndTheSystemsReason)
{
    // A full device, written in place as every special file is.
    try {
        core::WriteFileSafely("/dev/full", "text");
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot write file \"/dev/full\". No space left on device");
    }
    // A file size limit stops the temporary file part-way: the reason comes through, the old file stays.
    // Also where a large save writes past the system's cache, and the limit falls inside a piece: one
    // block, or many small writes whose pieces the writer thread writes (its error comes back the same).
    TempFolder dir;
    const std::string name = dir / "big.txt";
    std::ofstream(name) << "old";
    const PastTheCacheFor32MBBlocks pastTheCache;
    struct Case {
        rlim_t limit;
        std::size_t size, piece;
    };
    const Case cases[] = {
        {4096, 100000, 100000}, {(34 << 20) + 8192, 40 << 20, 40 << 20}, {(9 << 20) + 100, 12 << 20, 61}};
    for (const Case& c : cases) {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = c.limit;
        auto* previous = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        std::string message;
        try {
            const std::string text(c.size, 'x');
            core::WriteFileSafely(name, [&](TStream& Out) {
                for (std::size_t at = 0; at < c.size; at += c.piece)
                    Out.WriteBuffer(text.data() + at, static_cast<int64_t>(std::min(c.piece, c.size - at)));
            });
        } catch (const EWriteError& e) {
            message = e.Message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        EXPECT_EQ(message, "Cannot write file \"" + name + "\". File too large") << c.size;
        EXPECT_EQ(Contents(name), "old") << c.size;
        EXPECT_EQ(Temporaries(dir.path()), 0) << c.size;
    }

    // Reads that fall short name the file too.
    TFileStream f(name, fmOpenRead);
    char buffer[8];
    try {
        f.ReadBuffer(buffer, 8);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Cannot read file \"" + name + "\". Unexpected end of file");
    }
}

TEST(Streams, SavesKilledPartWayLeaveNoTemporaryFiles)
{
    // A child process saves two texts in turn until it is killed at a random moment. The target is always
    // one whole text, and no temporary file outlives the saves: the unnamed file dies with the process,
    // and what a kill between naming and renaming leaves is removed by the next save. Texts of one block,
    // and texts of small writes long enough to go past the cache from a writer thread.
    struct Shape {
        std::size_t size, piece;
        int kills;
    };
    const Shape shapes[] = {{1 << 20, 1 << 20, 40}, {(6 << 20) + 5, 65536 + 3, 12}};
    std::mt19937 random(13);
    for (const Shape& shape : shapes) {
        TempFolder dir;
        const std::string name = dir / "target.txt";
        const std::string texts[2] = {std::string(shape.size, 'a'), std::string(shape.size, 'b')};
        const auto save = [&](const std::string& text) {
            core::WriteFileSafely(name, [&](TStream& Out) {
                for (std::size_t at = 0; at < text.size(); at += shape.piece)
                    Out.WriteBuffer(text.data() + at, static_cast<int64_t>(std::min(shape.piece, text.size() - at)));
            });
        };
        save(texts[0]);
        for (int i = 0; i < shape.kills; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int n = 0;; ++n)
                    save(texts[n % 2]);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 20000));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            const std::string now = Contents(name);
            EXPECT_TRUE(now == texts[0] || now == texts[1])
                << "a partial target after kill " << i << ", " << shape.size;
            // A kill between naming and renaming can leave one; each save first removes what earlier ones
            // left, so they never pile up, however the kills fall.
            EXPECT_LE(Temporaries(dir.path()), 1) << "temporary files piled up by kill " << i << ", " << shape.size;
        }
        core::WriteFileSafely(name, "done");
        EXPECT_EQ(Temporaries(dir.path()), 0);
        EXPECT_EQ(Contents(name), "done");
    }
}

TEST(Streams, ASaveRemovesOnlyTheStaleTemporariesOfItsOwnName)
{
    TempFolder dir;
    const std::string name = dir / "page.txt";
    std::ofstream(dir / ".~page.txt.Ab12Cd") << "left by a killed save";
    std::ofstream(dir / ".~page.txt.InUse1") << "a save still running";
    std::ofstream(dir / ".~other.txt.Ab12Cd") << "another file's";
    std::ofstream(dir / ".~page.txt.toolong") << "not a temporary name";
    const int running = open((dir / ".~page.txt.InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(running, LOCK_EX), 0);
    core::WriteFileSafely(name, "text");
    close(running);
    EXPECT_FALSE(std::filesystem::exists(dir / ".~page.txt.Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".~page.txt.InUse1"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".~other.txt.Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".~page.txt.toolong"));
    EXPECT_EQ(Contents(name), "text");
}
