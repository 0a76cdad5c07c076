// TtavPagedFile: a multi-user record store in one file of fixed-size pages. Records are enciphered texts
// kept in chains of pages; a companion ".users" file hands out user numbers; a lock byte in each record's
// first page keeps other users from selecting it with locks.
//
// Between processes: every operation that reads or writes pages runs under an exclusive lock of the data
// file (the writer lock); taking and freeing user slots runs under a second lock; each open user holds a
// third lock for its number, so slots and record locks of a process that died are found stale and freed.
// The locks are byte locks far past any page (TSharedFile); waits end after about 5 s.
//
// Crash safety: an operation that changes several pages (append, update, delete) first writes an undo
// journal "<file>.journal" (the old images of those pages and the old file length, then an end mark with a
// checksum), then the pages, then removes the journal. Whoever takes the writer lock next and finds a complete
// journal rolls it back; an incomplete one is discarded. A process killed at any moment so loses at most the
// operation it was in, whole. Lock bytes are single-byte writes and need no journal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SharedFile.h"

class EtavPageError : public Exception {
public:
    using Exception::Exception;
};

class TtavPagedFile;
class TtavScript;

// The selection: record texts with the offsets of their first pages.
class TRecordList {
public:
    struct Entry {
        std::string text;
        std::int64_t offset = 0;
    };
    std::vector<Entry> records;
    std::vector<std::string> sortFields;
    bool locked = false;
    TtavPagedFile* file = nullptr;

    int Count() const noexcept { return static_cast<int>(records.size()); }
};

class TtavPagedFile : public TComponent {
public:
    explicit TtavPagedFile(TComponent* AOwner = nullptr);
    ~TtavPagedFile() override;

    // The page sizes new files take and existing files may have.
    static constexpr int kMinPageSize = 64;
    static constexpr int kMaxPageSize = 1 << 20;

    // Creates (or overwrites) FileName with page 0 only; closes this object's file first. Names and page
    // size are checked before anything is written.
    void New(const std::string& FileName, int PageSize, const std::string& UserName, const std::string& Password);
    void Open(const std::string& FileName, const std::string& UserName, const std::string& Password);
    void Close() noexcept;
    void Select(const std::string& Filter, bool Lock);
    int Find(const std::string& Filter, int Start);
    void OrderBy(const std::string& Fields);
    int Count() const noexcept { return selection_.Count(); }
    std::string GetRecord(int Position) const;
    void UpdateRecord(int Position, const std::string& Record);
    void AppendRecord(const std::string& Record);
    void DeleteRecord(int Position);

    bool IsOpen() const noexcept { return open_; }
    int UserNumber() const noexcept { return userNumber_; }
    int PageSize() const noexcept { return pageSize_; }
    const TRecordList& Selection() const noexcept { return selection_; }
    const std::string& FileName() const noexcept { return fileName_; }

    // Prepares each filter script before it is compiled (a script run gives it the run's services, limits
    // and deadline); unset, filters run with the defaults.
    std::function<void(TtavScript&)> SetUpFilter;

    static std::string UsersFileName(const std::string& FileName);
    static std::string JournalFileName(const std::string& FileName) { return FileName + ".journal"; }

    // Called after each write step of a journaled change (the journal, its end mark, each page, the journal's
    // removal); the crash tests stop a process there.
    static inline void (*WriteStepHook)() = nullptr;

private:
    TSharedFile file_;
    int pageSize_ = 0;
    std::string fileName_;
    std::string userName_;
    std::string password_;
    std::uint32_t key_ = 0, c1_ = 0, c2_ = 0;
    int userNumber_ = 0;
    bool open_ = false;
    // No free page lies before freeHint_ as far as this object knows; it starts over whenever another
    // process changed the file since this one last held the writer lock (stamp_ differs).
    std::int64_t freeHint_ = 0;
    TSharedFile::Stamp stamp_;
    static constexpr int kHeaderSize = 12;
    TRecordList selection_;
    std::string currentRecord_;

    struct Header {
        std::uint8_t used = 0, first = 0, lock = 0;
        std::uint32_t next = 0;
    };
    class Guard;

    // While a selection walks the file, reads come from a window of it read ahead in one piece (writes go
    // through it); the walk fixes the file's end, since nothing it does grows the file.
    mutable std::string window_;
    mutable std::int64_t windowStart_ = 0, windowEnd_ = 0;
    mutable bool windowOn_ = false;
    class Walk;
    // Ahead moves the window to Offset when Offset lies outside it (the walk's own steps); other reads
    // outside the window (pages of a chain elsewhere in the file) go to the file directly.
    void ReadBytes(std::int64_t Offset, char* Buffer, std::size_t Size, bool Ahead = false) const;
    void WriteBytes(std::int64_t Offset, const char* Buffer, std::size_t Size) const;

    std::int64_t FileEnd() const; // the end of the last whole page
    Header ReadHeader(std::int64_t Offset, bool Ahead = false) const;
    void WriteHeader(std::int64_t Offset, const Header& H) const;
    void WritePage(std::int64_t Offset, const Header& H, std::string_view Data) const;
    // With Unfinished given, a chain whose next page is free or lies at the end of the whole pages (a write
    // that stopped before it announced page was written) is no error: the pages so far are returned and
    // *Unfinished is set.
    std::vector<std::int64_t> Chain(std::int64_t First, bool* Unfinished = nullptr) const;
    std::string ReadRecord(const std::vector<std::int64_t>& Pages) const;
    std::int64_t WriteRecord(const std::string& Text, std::int64_t First, bool Unlock);
    void FreeChain(std::int64_t First);
    void FreePages(const std::vector<std::int64_t>& Pages);
    std::int64_t FindFreePage(std::int64_t After);
    void Recover();
    void BeginChange(const std::vector<std::int64_t>& Pages);
    void EndChange();
    template <class F>
    void Change(const std::vector<std::int64_t>& Pages, F&& Write);
    void LockRecord(std::int64_t First);
    void UnlockRecord(std::int64_t First);
    bool UserAlive(int User) const;
    void AddUser();
    void RemoveUser() noexcept;
    void ClearSelection() noexcept;
    void CheckPosition(int Position) const;
};

// The named paged files of a run (names compared ignoring case).
class TtavXPFList : public TComponent {
public:
    TtavXPFList() : TComponent(nullptr) {}
    ~TtavXPFList() override;
    TtavPagedFile& File(const std::string& Name);
    void Clear() noexcept;

private:
    std::vector<std::pair<std::string, std::unique_ptr<TtavPagedFile>>> files_;
};
