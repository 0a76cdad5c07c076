// File names, folders, enumeration with attribute masks, and the program's arguments.
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <sys/stat.h>
#include <utime.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using kovra_test::TempFolder;

// Restores the current folder after a test that changes it.
class KeepCurrentDir {
public:
    // The folder is read at construction, and the destructor restores it even when an ASSERT ends
    // the test early.
    KeepCurrentDir() : dir_(GetCurrentDir()) {}
    ~KeepCurrentDir() { SetCurrentDir(dir_); }

private:
    std::string dir_;
};

// Entries are collected until FindFirst or FindNext returns nonzero, and FindClose runs even when
// FindFirst found nothing; a set makes the listing order irrelevant.
std::set<std::string> Find(const std::string& path, int attr)
{
    std::set<std::string> names;
    TSearchRec f;
    for (int r = FindFirst(path, attr, f); r == 0; r = FindNext(f))
        names.insert(f.Name);
    FindClose(f);
    return names;
}

} // namespace

TEST(FileUtils, NameParts)
{
    // An extension starts at the last dot of the file part, even at its first character as in
    // ".bashrc"; a dot in the folder part, as in "a.b/c", gives none, and a trailing slash leaves
    // an empty name.
    struct Case {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
    } cases[] = {
        {"/home/u/a.txt", "/home/u/", "/home/u", "a.txt", ".txt"},
        {"/a", "/", "/", "a", ""},
        {"a.b/c", "a.b/", "a.b", "c", ""},
        {"x.tar.gz", "", "", "x.tar.gz", ".gz"},
        {"/u/.bashrc", "/u/", "/u", ".bashrc", ".bashrc"},
        {"/u/dir/", "/u/dir/", "/u/dir", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        // There are no drive letters on this platform, so the drive is always empty.
        EXPECT_EQ(ExtractFileDrive(c.name), "");
    }
    // Only the file part's extension is replaced or added, never the dot in "a.b", and an empty
    // extension removes it.
    EXPECT_EQ(ChangeFileExt("/a.b/c.txt", ".ini"), "/a.b/c.ini");
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".ini"), "/a.b/c.ini");
    EXPECT_EQ(ChangeFileExt("c.txt", ""), "c");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(FileUtils, ExpandFileName)
{
    KeepCurrentDir keep;
    TempFolder dir;
    ASSERT_TRUE(SetCurrentDir(dir.path()));
    // The folder is read back instead of using dir.path(), so the expected names match what the
    // system reports as the current folder.
    const std::string cwd = GetCurrentDir();
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"a.txt", cwd + "/a.txt"}, {"./x/../b", cwd + "/b"}, {"/a//b/./c/", "/a/b/c/"},
        {"/../..", "/"},           {"/a/b/..", "/a"},        {"", ""},
    };
    // A relative name is joined to the current folder, "." and ".." are resolved without touching
    // the disk, doubled slashes merge, a trailing slash is kept, ".." at the root stays at the
    // root, and an empty name stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFileName(c.name), c.expected) << c.name;
}

TEST(FileUtils, FoldersAndFiles)
{
    KeepCurrentDir keep;
    TempFolder dir;
    // Every missing level is created; an existing folder still counts as success, while an empty
    // path or a file in the way fails.
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_FALSE(FileExists(dir / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c")); // already there
    EXPECT_FALSE(ForceDirectories(""));
    std::ofstream(dir / "f.txt") << "x";
    EXPECT_TRUE(FileExists(dir / "f.txt"));
    EXPECT_FALSE(DirectoryExists(dir / "f.txt"));
    EXPECT_FALSE(ForceDirectories(dir / "f.txt/sub"));
    // CreateDir makes one level and fails if it already exists.
    EXPECT_FALSE(CreateDir(dir / "a"));
    EXPECT_TRUE(CreateDir(dir / "new"));
    EXPECT_TRUE(RemoveDir(dir / "new"));
    // RemoveDir takes only an empty folder, and DeleteFile refuses a folder.
    EXPECT_FALSE(RemoveDir(dir / "a")); // not empty
    EXPECT_FALSE(DeleteFile(dir / "a"));

    std::ofstream(dir / "g.txt") << "y";
    // RenameFile fails instead of overwriting an existing target.
    EXPECT_FALSE(RenameFile(dir / "f.txt", dir / "g.txt")); // never replaces
    EXPECT_TRUE(RenameFile(dir / "f.txt", dir / "h.txt"));
    EXPECT_FALSE(FileExists(dir / "f.txt"));
    EXPECT_TRUE(DeleteFile(dir / "h.txt"));
    EXPECT_FALSE(DeleteFile(dir / "h.txt"));

    // ChDir throws EInOutError carrying the system's message and a nonzero ErrorCode, while
    // SetCurrentDir reports the same failure by returning false.
    ChDir(dir / "a");
    EXPECT_EQ(ExtractFileName(GetCurrentDir()), "a");
    try {
        ChDir(dir / "missing");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "No such file or directory");
        EXPECT_NE(e.ErrorCode, 0);
    }
    EXPECT_THROW(ChDir(dir / "g.txt"), EInOutError);
    EXPECT_FALSE(SetCurrentDir(dir / "missing"));
}

TEST(FileUtils, WildcardsFollowTheEnumerationRules)
{
    // ASCII matches without regard to case, "*.*" also matches a name without a dot, "*" matches
    // the empty name and an empty mask matches nothing; the long "a" case gives many ways to place
    // the stars, none of which fits.
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.txt", "*.txt", true},
        {"A.TXT", "*.txt", true},
        {"a.txt2", "*.txt", false},
        {"readme", "*.*", true},
        {"a.b.c", "*.*", true},
        {"readme", "read*.*", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"abc", "a*c", true},
        {"abcbc", "a*bc", true},
        {"ab", "a*c", false},
        {"x", "", false},
        {"x", "*", true},
        {"", "*", true},
        {"aaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
        // Names are UTF-8: "?" is one character of however many bytes ("\xD0\xB1" is one letter).
        {"\xD0\xB1.txt", "?.txt", true},
        {"\xD0\xB1\xD0\xB1.txt", "??.txt", true},
        {"\xD0\xB1\xD0\xB1.txt", "???.txt", false},
        {"\xD0\xB1\xD0\xB1x", "*?x", true},
        {"\xD0\xB1x", "*??x", false},
        {"\xE2\x82\xAC\xD0\xB1", "*\xD0\xB1", true},
        // Cyrillic letters match in either case, other letters outside ASCII only as written.
        {"заметки.тхт", "*.ТХТ", true},
        {"ЗАМЕТКИ.ТХТ", "з*.тхт", true},
        {"ёлка.txt", "Ё*", true},
        {"ѓ.txt", "Ѓ.TXT", true},
        {"ґ", "Ґ", true},
        {"в.txt", "г.txt", false},
        {"Ѐ", "А", false},
        {"é.txt", "É.txt", false},
        {"\xD0", "\xD0", true},
        {"\xD0\xB0x", "\xD0*", true},
    };
    // A lone "\xD0", which is no UTF-8 character, is still matched byte for byte.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FileUtils, FindFirstHonoursTheAttributeMask)
{
    TempFolder dir;
    std::ofstream(dir / "plain.txt") << "12345";
    std::ofstream(dir / ".hidden.txt") << "";
    std::ofstream(dir / "locked.txt") << "";
    // Mode 0444 has no write bit, which FindFirst reports as faReadOnly.
    chmod((dir / "locked.txt").c_str(), 0444);
    CreateDir(dir / "sub.txt");
    // 2001-02-03 04:05:06 local time
    struct tm tm {};
    tm.tm_year = 101;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    // tm_isdst = -1 lets mktime decide whether daylight saving applies, so the local clock time
    // set here is kept.
    tm.tm_isdst = -1;
    const utimbuf times{mktime(&tm), mktime(&tm)};
    utime((dir / "plain.txt").c_str(), &times);

    using S = std::set<std::string>;
    // With mask 0 dot-named files and folders are left out; faHidden adds the dot files,
    // faDirectory adds folders, and faAnyFile adds "." and ".." as well.
    EXPECT_EQ(Find(dir / "*.txt", 0), (S{"plain.txt", "locked.txt"}));
    EXPECT_EQ(Find(dir / "*.txt", faHidden), (S{"plain.txt", "locked.txt", ".hidden.txt"}));
    EXPECT_EQ(Find(dir / "*.txt", faDirectory), (S{"plain.txt", "locked.txt", "sub.txt"}));
    EXPECT_EQ(Find(dir / "*", faAnyFile), (S{".", "..", "plain.txt", "locked.txt", ".hidden.txt", "sub.txt"}));
    EXPECT_EQ(Find(dir / "*.doc", faAnyFile), S{});
    // A missing folder yields an empty result instead of an error.
    EXPECT_EQ(Find(dir / "nofolder/*", faAnyFile), S{});

    TSearchRec f;
    ASSERT_EQ(FindFirst(dir / "p*", faAnyFile, f), 0);
    EXPECT_EQ(f.Name, "plain.txt");
    EXPECT_EQ(f.Size, 5);
    // A plain writable file has no attribute bits.
    EXPECT_EQ(f.Attr, 0);
    // Time is the packed DOS date-time: years since 1980 from bit 25 (2001 gives 21), month from
    // bit 21, day from bit 16, hour from bit 11, minute from bit 5, and seconds halved in the low
    // five bits (6 gives 3).
    EXPECT_EQ(f.Time, static_cast<int>((21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u));
    // Only one entry starts with "p", so FindNext returns nonzero.
    EXPECT_NE(FindNext(f), 0);
    FindClose(f);
    ASSERT_EQ(FindFirst(dir / "locked.txt", faAnyFile, f), 0);
    EXPECT_EQ(f.Attr, faReadOnly);
    ASSERT_EQ(FindFirst(dir / "sub.txt", faAnyFile, f), 0);
    EXPECT_EQ(f.Attr, faDirectory);
    EXPECT_NE(FindFirst(dir / "none", faAnyFile, f), 0);
}

// The one folder reader of the layers above: every entry once but "." and "..", links to folders taken as
// folders, a broken link listed with its own status, an unreadable folder listing nothing.
TEST(FileUtils, FolderReaderListsEntriesWithTheirStatus)
{
    TempFolder dir;
    std::ofstream(dir / "file") << "12345";
    CreateDir(dir / "sub");
    std::filesystem::create_directory_symlink(dir / "sub", dir / "link-to-sub");
    std::filesystem::create_symlink(dir / "gone", dir / "broken");

    core::TFolderReader reader(dir.path());
    ASSERT_TRUE(reader);
    std::map<std::string, bool> folders;
    std::string_view name;
    core::TEntryKind kind;
    // Next hands out each entry but "." and "..", and IsFolder takes a link to a folder as a
    // folder and a broken link as no folder.
    while (reader.Next(name, kind))
        folders[std::string(name)] = reader.IsFolder(name.data(), kind);
    EXPECT_EQ(folders,
              (std::map<std::string, bool>{{"file", false}, {"sub", true}, {"link-to-sub", true}, {"broken", false}}));

    core::TFileStatus st;
    ASSERT_TRUE(reader.Status("file", st));
    EXPECT_FALSE(st.IsDir);
    EXPECT_EQ(st.Size, 5);
    // A broken link still has a status of its own, so Status succeeds.
    EXPECT_TRUE(reader.Status("broken", st)); // the link itself
    EXPECT_FALSE(reader.Status("none", st));

    // FileStatus returns 0 on success and the errno value otherwise.
    EXPECT_EQ(core::FileStatus(dir / "sub", st), 0);
    EXPECT_TRUE(st.IsDir);
    EXPECT_EQ(core::FileStatus(dir / "none", st), ENOENT);

    core::TFolderReader missing(dir / "none");
    // A folder that cannot be opened tests false and lists nothing.
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.Next(name, kind));
}

TEST(FileUtils, ProgramArguments)
{
    const char* argv[] = {"prog", "first.txt", "second"};
    // argv[0] is the program name, so ParamCount counts only the two arguments after it, and
    // indexes outside 0 to 2 give "".
    SetParams(3, argv);
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), "first.txt");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
    // ParamStr(0) names the running executable, platform_tests, not the "prog" passed in argv.
    EXPECT_EQ(ExtractFileName(ParamStr(0)), "platform_tests");
    EXPECT_EQ(ProgramFolder(), ExtractFilePath(ExeName()));
    EXPECT_EQ(ProgramFolder().back(), '/');
    // SetParams(0, nullptr) leaves no arguments.
    SetParams(0, nullptr);
    EXPECT_EQ(ParamCount(), 0);
}
