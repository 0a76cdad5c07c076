// File and folder routines on POSIX paths: names, existence, folders, enumeration, program arguments.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// File names are POSIX paths, kept as the bytes the system uses (UTF-8). Text shown or typed is in the code
// page: DisplayName and DiskName are the one crossing between the two.
constexpr char PathDelim = '/';

// The system's text for an error number (errno), in English whatever the user's locale.
std::string SysErrorMessage(int ErrorCode);

// --- Names ---

// The 8-bit text of a name on disk (UTF-8); characters outside the code page show as "?".
std::string DisplayName(std::string_view diskName);
// The file-system bytes (UTF-8) of 8-bit text (masks, typed names).
std::string DiskName(std::string_view text);

// Up to and including the last "/"; "" when there is none.
std::string ExtractFilePath(std::string_view FileName);
// The folder without its trailing "/", except for the root ("/a" gives "/").
std::string ExtractFileDir(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
// From the last "." of the name part on (".txt"); "" when the name has no ".".
std::string ExtractFileExt(std::string_view FileName);
// Always "": POSIX paths have no drive part.
std::string ExtractFileDrive(std::string_view FileName);
// Replaces the extension (as ExtractFileExt finds it) by Extension, or appends it.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
// The absolute form: relative names are taken from the current folder; "." and ".." parts are resolved by
// text (symbolic links are not followed); a trailing "/" stays.
std::string ExpandFileName(std::string_view FileName);
std::string IncludeTrailingPathDelimiter(std::string_view S);
// Removes one trailing "/", but leaves the root "/" as it is.
std::string ExcludeTrailingPathDelimiter(std::string_view S);

// --- Files and folders ---

// True for an existing file that is not a folder (links are followed).
bool FileExists(const std::string& FileName);
// Reads a whole regular file of at most MaxBytes into Bytes. The file is opened without waiting (a FIFO
// or a device never blocks) and checked to be a regular file once open; anything else, an unreadable
// file or one that is too big gives false.
bool ReadRegularFile(const std::string& FileName, int64_t MaxBytes, std::string& Bytes);
bool DirectoryExists(const std::string& Directory);
bool CreateDir(const std::string& Dir);
bool RemoveDir(const std::string& Dir);
// Creates Dir and every missing folder above it; true when Dir exists afterwards.
bool ForceDirectories(const std::string& Dir);
// Deletes a file (not a folder).
bool DeleteFile(const std::string& FileName);
// Renames or moves; fails, as the class library does, when NewName already exists.
bool RenameFile(const std::string& OldName, const std::string& NewName);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& Dir);
// As SetCurrentDir, raising EInOutError with the system's reason when the folder cannot be made current.
void ChDir(const std::string& Dir);

// --- Enumeration ---

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

namespace core {
struct FindState;

// An open folder listing, closed however the scope is left; empty when the folder cannot be read.
struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;
inline DirHandle OpenDir(const std::string& folder) { return DirHandle(::opendir(folder.c_str())); }

// What the system tells of a file or folder.
struct TFileStatus {
    bool IsDir = false;
    bool Writable = false; // the user may write it (by the permissions of owner, group or others)
    int64_t Size = 0;      // bytes
    int64_t MTime = 0;     // last change, seconds since 1970
    uint64_t Device = 0;   // the device it lies on
};

// The status of Path, links followed; 0 or the system's error number.
int FileStatus(const std::string& Path, TFileStatus& Status) noexcept;

// What a folder listing tells of an entry's kind without a status.
enum class TEntryKind { Folder, Other, Unknown }; // Unknown: a link, or a file system that does not say

// A folder's entries one by one ("." and ".." left out), in the order the system gives them.
class TFolderReader {
public:
    explicit TFolderReader(const std::string& Folder) : dir_(OpenDir(Folder)) {}
    // False when the folder cannot be read; it then lists nothing.
    explicit operator bool() const noexcept { return dir_ != nullptr; }
    // The next entry; false after the last. Name (which ends in a NUL) stays valid until the next call.
    bool Next(std::string_view& Name, TEntryKind& Kind) noexcept;
    // The status of the entry Name of this folder, links followed (a broken link as itself); false when the
    // system gives none. Safe to call from several threads at once.
    bool Status(const char* Name, TFileStatus& Status) const noexcept;
    // Whether the entry Name of this folder is a folder (links followed), asking for its status only when
    // the listing did not say.
    bool IsFolder(const char* Name, TEntryKind Kind) const noexcept;

private:
    DirHandle dir_;
};
} // namespace core

struct TSearchRec {
    int Time = 0;     // modification time, packed DOS date-time (local time)
    int64_t Size = 0; // bytes
    int Attr = 0;     // faReadOnly when the owner may not write, faHidden for dot-names, faDirectory
    std::string Name; // the name within its folder
    int ExcludeAttr = 0;
    std::shared_ptr<core::FindState> FindHandle;
};

// Enumerates the entries of the folder of Path whose names match the wildcard mask that ends Path ("*"
// any run of characters, "?" one character, letter case ignored for ASCII letters and the code page's
// Cyrillic letters; a mask ending in ".*" also takes names without an extension, so "*.*" takes every
// name). Plain and read-only entries are found always; hidden entries and folders only when their attribute
// is in Attr; volume labels and system files do not exist here. Results: 0 when an entry was found,
// otherwise an error number (2 nothing matches, 3 the folder cannot be read, 18 no more entries).
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
// True when Name matches one wildcard pattern by the enumeration's rules.
bool MatchesWildcard(std::string_view Name, std::string_view Mask);
// Packs a time_t into the DOS date-time form (local time; clamped to 1980-2107).
int DateTimeToFileDate(int64_t UnixTime);

// --- Program ---

// Arguments given at start: ParamStr(0) is the executable's full path, 1..ParamCount the arguments;
// out of range gives "".
void SetParams(int argc, const char* const* argv);
int ParamCount();
std::string ParamStr(int Index);
// The current folder when SetParams was called (the folder the program was started in).
std::string StartFolder();
// Argument Index as a full file name: a relative name is taken from the start folder, whatever the
// current folder is now.
std::string ParamFileName(int Index);
// The executable's full path (from /proc/self/exe).
std::string ExeName();
// The executable's folder with a trailing "/".
std::string ProgramFolder();
