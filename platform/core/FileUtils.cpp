// File and folder routines on POSIX paths.
#include "platform/core/FileUtils.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

// The locale is built once on first call and reused; if it cannot be made, the text comes from
// std::strerror in whatever locale is current.
std::string SysErrorMessage(int ErrorCode)
{
    // The "C" locale keeps the text English even after the toolkit has set the user's locale.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? std::string(::strerror_l(ErrorCode, c)) : std::string(std::strerror(ErrorCode));
}

// --- Names ---

std::string DisplayName(std::string_view diskName) { return cp1251::FromUtf8(diskName); }

std::string DiskName(std::string_view text) { return cp1251::ToUtf8(text); }

std::string ExtractFilePath(std::string_view FileName)
{
    const size_t slash = FileName.rfind('/');
    // Keeps the final "/", so "/a/b.txt" gives "/a/" and a bare "b.txt" gives an empty string.
    return slash == std::string_view::npos ? std::string() : std::string(FileName.substr(0, slash + 1));
}

std::string ExtractFileDir(std::string_view FileName)
{
    const size_t slash = FileName.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // Unlike ExtractFilePath this drops the final "/", except at the root: "/a/b" gives "/a" and
    // "/a" gives "/".
    return std::string(FileName.substr(0, slash == 0 ? 1 : slash));
}

std::string ExtractFileName(std::string_view FileName)
{
    const size_t slash = FileName.rfind('/');
    return std::string(slash == std::string_view::npos ? FileName : FileName.substr(slash + 1));
}

namespace {

// Position of the extension's "." in FileName, or npos.
size_t ExtensionDot(std::string_view FileName)
{
    // Searching for "." and "/" together means a dot inside a folder name is not taken as an
    // extension: "/a.b/c" has none, "/a/c.txt" has ".txt".
    const size_t at = FileName.find_last_of("./");
    return (at != std::string_view::npos && FileName[at] == '.') ? at : std::string_view::npos;
}

} // namespace

std::string ExtractFileExt(std::string_view FileName)
{
    const size_t dot = ExtensionDot(FileName);
    return dot == std::string_view::npos ? std::string() : std::string(FileName.substr(dot));
}

// POSIX paths have no drive part.
std::string ExtractFileDrive(std::string_view) { return {}; }

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension)
{
    // With no extension, the min keeps the whole name, so "x" with ".bak" gives "x.bak" and
    // "x.txt" gives "x.bak" too.
    std::string r(FileName.substr(0, std::min(ExtensionDot(FileName), FileName.size())));
    r.append(Extension);
    return r;
}

std::string ExpandFileName(std::string_view FileName)
{
    if (FileName.empty())
        return {};
    std::string full;
    // A relative name is resolved against the current directory at the time of the call.
    if (FileName[0] != '/') {
        full = GetCurrentDir();
        full += '/';
    }
    full.append(FileName);
    // The path is rebuilt from its parts with "", "." and ".." removed; nothing on disk is
    // consulted, so symbolic links are not resolved. With current directory "/w", "a/../b/./c/"
    // gives "/w/b/c/".
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." above the root is dropped, so "/../x" gives "/x".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string r;
    for (const auto& p : parts) {
        r += '/';
        r.append(p);
    }
    // An empty result means the root; a trailing "/" in the input is kept in the output.
    if (r.empty() || (FileName.back() == '/' && r.back() != '/'))
        r += '/';
    return r;
}

std::string IncludeTrailingPathDelimiter(std::string_view S)
{
    std::string r(S);
    if (r.empty() || r.back() != '/')
        r += '/';
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S)
{
    std::string r(S);
    // The size check keeps the root "/" intact; only one trailing "/" is removed.
    if (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r;
}

// --- Files and folders ---

bool FileExists(const std::string& FileName)
{
    struct stat st {};
    // Anything that stat accepts and that is not a folder counts, following symbolic links.
    return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ReadRegularFile(const std::string& FileName, int64_t MaxBytes, std::string& Bytes)
{
    Bytes.clear();
    // A name with an embedded NUL would be cut short by c_str, so it is refused rather than
    // opening a different file.
    if (FileName.empty() || FileName.find('\0') != std::string::npos)
        return false;
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY stops a terminal device from
    // becoming the controlling terminal; the type is checked afterwards on the open descriptor.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    // A file larger than MaxBytes is refused whole rather than read in part.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxBytes;
    if (ok) {
        Bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < Bytes.size()) {
            const ssize_t n = ::read(fd, Bytes.data() + got, Bytes.size() - got);
            // A read interrupted by a signal is retried; end of file or an error stops the loop
            // with what was read so far.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        Bytes.resize(got); // a file that shrank meanwhile gives what was there
    }
    ::close(fd);
    if (!ok)
        Bytes.clear();
    return ok;
}

bool DirectoryExists(const std::string& Directory)
{
    struct stat st {};
    return !Directory.empty() && ::stat(Directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }

bool RemoveDir(const std::string& Dir) { return !Dir.empty() && ::rmdir(Dir.c_str()) == 0; }

bool ForceDirectories(const std::string& Dir)
{
    if (Dir.empty())
        return false;
    // The path is made absolute and normalized first, so the recursion walks real parent folders
    // up to "/".
    const std::string dir = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
    if (DirectoryExists(dir))
        return true;
    const std::string parent = ExtractFileDir(dir);
    // At the root ExtractFileDir returns the path unchanged, which ends the recursion when even
    // "/" is missing.
    if (parent == dir || !ForceDirectories(parent))
        return false;
    // If CreateDir fails because the folder appeared meanwhile, the existence check still reports
    // success.
    return CreateDir(dir) || DirectoryExists(dir);
}

bool DeleteFile(const std::string& FileName)
{
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link to a folder is unlinked, while a real
    // folder is refused.
    if (FileName.empty() || (::lstat(FileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return false;
    return ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName)
{
    if (OldName.empty() || NewName.empty())
        return false;
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same step as the rename.
    if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS mean the flag is not supported here; any other error is a real failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse to replace by itself: check first.
    struct stat st {};
    if (::lstat(NewName.c_str(), &st) == 0)
        return false;
    return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

std::string GetCurrentDir()
{
    std::string buf(PATH_MAX, '\0');
    // On ERANGE the buffer is doubled and the call repeated; any other error gives an empty
    // string.
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    // getcwd writes a NUL-terminated string into the larger buffer, so the size is trimmed to its
    // length.
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

bool SetCurrentDir(const std::string& Dir) { return !Dir.empty() && ::chdir(Dir.c_str()) == 0; }

void ChDir(const std::string& Dir)
{
    // An empty name is reported as ENOENT instead of calling chdir.
    if (Dir.empty())
        throw EInOutError(SysErrorMessage(ENOENT), ENOENT);
    if (::chdir(Dir.c_str()) != 0) {
        // errno is saved first because building the message could change it.
        const int error = errno;
        throw EInOutError(SysErrorMessage(error), error);
    }
}

// --- Enumeration ---

namespace core {

namespace {
void Fill(const struct stat& st, TFileStatus& Status) noexcept
{
    // The effective ids are read once per process.
    static const uid_t uid = ::geteuid();
    static const gid_t gid = ::getegid();
    Status.IsDir = S_ISDIR(st.st_mode);
    // Root is treated as able to write anything; otherwise the owner, group or other write bit
    // applies, in the order the kernel checks them, using only the effective group id.
    if (uid == 0)
        Status.Writable = true;
    else if (st.st_uid == uid)
        Status.Writable = st.st_mode & S_IWUSR;
    else if (st.st_gid == gid)
        Status.Writable = st.st_mode & S_IWGRP;
    else
        Status.Writable = st.st_mode & S_IWOTH;
    Status.Size = static_cast<int64_t>(st.st_size);
    Status.MTime = static_cast<int64_t>(st.st_mtime);
    Status.Device = static_cast<uint64_t>(st.st_dev);
}
} // namespace

int FileStatus(const std::string& Path, TFileStatus& Status) noexcept
{
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        return errno;
    Fill(st, Status);
    return 0;
}

bool TFolderReader::Next(std::string_view& Name, TEntryKind& Kind) noexcept
{
    if (!dir_)
        return false;
    // Name points into the entry that readdir returned, so it stays valid only until the next call
    // on this reader.
    while (const dirent* e = ::readdir(dir_.get())) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        Name = name;
        // A link is reported as Unknown because it may lead to a folder; IsFolder resolves it when
        // needed.
        Kind = e->d_type == DT_DIR                              ? TEntryKind::Folder
               : e->d_type == DT_UNKNOWN || e->d_type == DT_LNK ? TEntryKind::Unknown
                                                                : TEntryKind::Other;
        return true;
    }
    return false;
}

bool TFolderReader::Status(const char* Name, TFileStatus& Status) const noexcept
{
    if (!dir_)
        return false;
    const int fd = ::dirfd(dir_.get());
    struct stat st {};
    // The target is tried first; if that fails, as for a broken link, the link itself is
    // described.
    if (::fstatat(fd, Name, &st, 0) != 0 && ::fstatat(fd, Name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    Fill(st, Status);
    return true;
}

bool TFolderReader::IsFolder(const char* Name, TEntryKind Kind) const noexcept
{
    if (Kind != TEntryKind::Unknown)
        return Kind == TEntryKind::Folder;
    struct stat st {};
    return dir_ && ::fstatat(::dirfd(dir_.get()), Name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// A snapshot of all matching entries taken by FindFirst, and the index FindNext hands out next;
// TSearchRec holds it through FindHandle.
struct FindState {
    std::vector<TSearchRec> Entries;
    size_t Next = 0;
};

} // namespace core

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoMoreFiles = 18;

// Only ASCII letters are folded here, to capitals; Cyrillic is handled by FoldedTwoByte.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The start of the character after the one at i: names are UTF-8, and a character may take several bytes.
size_t NextCharacter(std::string_view s, size_t i)
{
    ++i;
    // Continuation bytes have the form 10xxxxxx, so they are skipped to reach the next lead byte.
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// The two-byte UTF-8 character at i (U+0080 to U+07FF), the code page's Cyrillic capitals folded to their
// small letters; -1 when no such character starts there.
int FoldedTwoByte(std::string_view s, size_t i)
{
    if (i + 1 >= s.size())
        return -1;
    const auto lead = static_cast<unsigned char>(s[i]), tail = static_cast<unsigned char>(s[i + 1]);
    if ((lead & 0xE0) != 0xC0 || (tail & 0xC0) != 0x80)
        return -1;
    // For "Я", bytes D0 AF: (0x10 << 6) | 0x2F = 0x42F, then + 0x20 gives 0x44F, "я".
    const int c = ((lead & 0x1F) << 6) | (tail & 0x3F);
    if (c >= 0x410 && c <= 0x42F) // А..Я
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) // Ѐ..Џ
        return c + 0x50;
    return c == 0x490 ? 0x491 : c; // Ґ
}

// Iterative wildcard match with one back-track point: linear in practice, never exponential. "?" and
// "*" take whole characters.
bool Match(std::string_view name, std::string_view mask)
{
    // starM and starN record the last "*" in the mask and the name position it currently covers.
    size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        int folded = -1;
        // A "*" first matches nothing; a later mismatch makes it take one more character.
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n = NextCharacter(name, n);
        } else if (m < mask.size() && static_cast<unsigned char>(name[n]) >= 0x80 &&
                   (folded = FoldedTwoByte(name, n)) >= 0 && folded == FoldedTwoByte(mask, m)) {
            m += 2;
            n += 2;
        } else if (m < mask.size() && FoldAscii(mask[m]) == FoldAscii(name[n])) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = starN = NextCharacter(name, starN);
        } else
            return false;
    }
    // Trailing stars can match nothing, so "abc" matches "abc*".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesWildcard(std::string_view Name, std::string_view Mask)
{
    // An empty mask matches no name.
    if (Mask.empty())
        return false;
    if (Match(Name, Mask))
        return true;
    // "name.*" also takes "name": the extension may be missing.
    if (Mask.size() >= 2 && Mask.substr(Mask.size() - 2) == ".*")
        return Name.find('.') == std::string_view::npos && Match(Name, Mask.substr(0, Mask.size() - 2));
    return false;
}

int DateTimeToFileDate(int64_t UnixTime)
{
    const time_t t = static_cast<time_t>(UnixTime);
    struct tm tm {};
    if (!::localtime_r(&t, &tm))
        return 0;
    int year = tm.tm_year + 1900;
    // Times before 1980 are clamped to the earliest value the packed date format can hold.
    if (year < 1980)
        return (1 << 21) | (1 << 16); // 1980-01-01 00:00
    if (year > 2107) {
        year = 2107;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 58;
    }
    // The date sits in the high 16 bits: years since 1980, month and day in 7, 4 and 5 bits.
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // Seconds are stored halved, so odd seconds lose one: 13:45:31 gives (13 << 11) | (45 << 5) |
    // 15 = 28079.
    const uint32_t time = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return static_cast<int>((date << 16) | time);
}

int FindFirst(const std::string& Path, int Attr, TSearchRec& F)
{
    // Any earlier search held in F is released before a new one starts.
    FindClose(F);
    const std::string folder = ExtractFilePath(Path);
    const std::string mask = ExtractFileName(Path);
    const core::DirHandle dir = core::OpenDir(folder.empty() ? "." : folder);
    if (!dir)
        return kPathNotFound;
    auto state = std::make_shared<core::FindState>();
    // Each of these four attributes that the caller did not ask for excludes entries; with Attr 0,
    // folders and dot-files are skipped, and read-only files are never excluded.
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    // The whole folder is read now; later changes on disk are not seen by FindNext.
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name(e->d_name);
        if (!MatchesWildcard(name, mask))
            continue;
        const std::string full = folder + std::string(name);
        struct stat st {};
        // As in TFolderReader::Status, a broken link falls back to describing the link itself.
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
            continue;
        TSearchRec r;
        r.Name = name;
        r.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        r.Time = DateTimeToFileDate(static_cast<int64_t>(st.st_mtime));
        if (S_ISDIR(st.st_mode))
            r.Attr |= faDirectory;
        // A leading dot marks a hidden name; "." is too short and ".." is excluded, so neither is
        // hidden.
        if (name.size() > 1 && name[0] == '.' && name != "..")
            r.Attr |= faHidden;
        if (!(st.st_mode & S_IWUSR))
            r.Attr |= faReadOnly;
        if (r.Attr & F.ExcludeAttr)
            continue;
        state->Entries.push_back(std::move(r));
    }
    if (state->Entries.empty())
        return kFileNotFound;
    F.FindHandle = state;
    // FindFirst returns the first entry through FindNext, so F holds it when the result is 0.
    return FindNext(F);
}

int FindNext(TSearchRec& F)
{
    core::FindState* s = F.FindHandle.get();
    // No search, or every entry already handed out, both give kNoMoreFiles.
    if (!s || s->Next >= s->Entries.size())
        return kNoMoreFiles;
    const TSearchRec& r = s->Entries[s->Next++];
    F.Name = r.Name;
    F.Size = r.Size;
    F.Time = r.Time;
    F.Attr = r.Attr;
    return 0;
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

// --- Program ---

namespace {

std::vector<std::string>& Params()
{
    static std::vector<std::string> params;
    return params;
}

std::string& StartFolderName()
{
    static std::string folder;
    return folder;
}

} // namespace

void SetParams(int argc, const char* const* argv)
{
    // The start folder is recorded so later relative parameters resolve against it even after the
    // current directory changes.
    StartFolderName() = GetCurrentDir();
    auto& p = Params();
    p.clear();
    // argv[0] is skipped, since ParamStr(0) comes from ExeName; null entries are kept as empty
    // strings so indices stay aligned.
    for (int i = 1; i < argc; ++i)
        p.emplace_back(argv[i] ? argv[i] : "");
}

int ParamCount() { return static_cast<int>(Params().size()); }

// Before SetParams has run, the current directory serves as the start folder.
std::string StartFolder() { return StartFolderName().empty() ? GetCurrentDir() : StartFolderName(); }

std::string ParamFileName(int Index)
{
    const std::string name = ParamStr(Index);
    // An empty name still goes through ExpandFileName, which returns an empty string for it.
    if (name.empty() || name[0] == '/')
        return ExpandFileName(name);
    return ExpandFileName(StartFolder() + "/" + name);
}

std::string ParamStr(int Index)
{
    if (Index == 0)
        return ExeName();
    // Indices run from 1 to ParamCount; anything else gives an empty string.
    if (Index < 0 || Index > ParamCount())
        return {};
    return Params()[static_cast<size_t>(Index - 1)];
}

std::string ExeName()
{
    std::string buf(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink writes no terminator and returns the byte count, which sets the final length.
    if (n <= 0)
        return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

// The result keeps its final "/".
std::string ProgramFolder() { return ExtractFilePath(ExeName()); }
