/*
 * Stores text records, encrypted with a key made from the user name and password, in a file of
 * fixed-size pages: page 0 holds the page size and the encrypted credentials, and each record
 * fills a chain of data pages linked by the next offset in their headers. Processes share the file
 * through lock bytes far past the data: a writer lock that Guard holds around page reads and
 * writes, a slot lock around the users file, and one lock byte per open user number. Multi-page
 * writes go through Change, which first writes an undo journal of the old page images, so that
 * Recover, run each time the writer lock is taken, can roll back a writer that stopped halfway.
 * Select reads the records into a selection, optionally locking each with the user number; Find
 * and OrderBy work on that selection, and UpdateRecord, AppendRecord and DeleteRecord write back
 * through the journal. TtavXPFList keeps one paged file per name, matched without regard to letter
 * case.
 */
#include "script/tavPagedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/FileUtils.h"
#include "platform/core/Interrupt.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

namespace {

// Lock bytes of the data file, far past any page.
constexpr std::int64_t kLockBase = std::int64_t(1) << 40;
// WriteRecord refuses pages that would end past UINT32_MAX, so page data stays below 2^32 and lock
// bytes from 2^40 on never overlap it.
constexpr std::int64_t kWriterLock = kLockBase;
// Serializes the read, change and write of the users file between AddUser and RemoveUser of
// different processes.
constexpr std::int64_t kSlotLock = kLockBase + 1;
// User u holds byte kUserLockBase + u for as long as it has the file open, and UserAlive tests
// that byte; users 2..255 use bytes kLockBase + 18 through kLockBase + 271.
constexpr std::int64_t kUserLockBase = kLockBase + 16; // + user number
// Lock waits at most this long for a byte, then throws "file busy".
constexpr std::chrono::milliseconds kLockWait(5000);
// AddUser hands out numbers 2..255, so each fits the one-byte lock field of a page header, where 0
// means unlocked.
constexpr int kMaxUser = 255;              // the lock byte holds the user number
constexpr std::int64_t kCheckPages = 4096; // pages or records between interrupt checks

// The undo journal: magic, old file length, image count, images (offset, length, bytes), then the end mark
// (the checksum of everything before it, and the magic again).
constexpr char kJournalMagic[8] = {'K', 'X', 'P', 'F', 'J', 'R', 'N', '1'};
// The end mark: an 8-byte checksum followed by the 8-byte magic.
constexpr std::size_t kJournalTail = 16;

// Little-endian: the value 0x0102 is appended as the bytes 02 01 00 00 00 00 00 00.
void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads the order PutU64 writes: byte at + 7 is shifted in first and ends most significant.
// Requires at + 8 <= in.size(); Recover checks sizes before each call.
std::uint64_t GetU64(const std::string& in, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint64_t Checksum(std::string_view bytes)
{
    // Only detects a torn or altered journal.
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Called after each page write and after each journal stage, so whatever the hook does happens
// between two of those writes.
void Step()
{
    if (TtavPagedFile::WriteStepHook)
        TtavPagedFile::WriteStepHook();
}

void Lock(const TSharedFile& file, std::int64_t at, const std::string& name)
{
    // Waits up to kLockWait, then reports the file as busy.
    if (!file.Lock(at, kLockWait))
        throw EtavPageError("file busy: " + DisplayName(name));
}

class LockHold {
public:
    // The constructor throws when the lock is not got, so the destructor only ever releases a lock
    // that was taken.
    LockHold(const TSharedFile& file, std::int64_t at, const std::string& name) : file_(file), at_(at)
    {
        Lock(file, at, name);
    }
    ~LockHold() { file_.Unlock(at_); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    const TSharedFile& file_;
    std::int64_t at_;
};

void ReadExact(const TSharedFile& file, std::int64_t offset, char* buffer, std::size_t size)
{
    // Any failed read, including one past the end, is reported as a corrupted chain at that
    // offset.
    if (!file.ReadAt(offset, buffer, size))
        throw EtavPageError("corrupted page chain at offset " + std::to_string(offset));
}

void WriteExact(const TSharedFile& file, std::int64_t offset, const char* buffer, std::size_t size)
{
    if (!file.WriteAt(offset, buffer, size))
        throw EtavPageError("can not write page at offset " + std::to_string(offset) + ": " +
                            SysErrorMessage(file.LastError()));
}

void CheckPageSize(std::int64_t size)
{
    // Also called with 0 (New, Open) just to raise this same range message for an impossible
    // stored size.
    if (size < TtavPagedFile::kMinPageSize || size > TtavPagedFile::kMaxPageSize)
        throw EtavPageError("The page size must be " + std::to_string(TtavPagedFile::kMinPageSize) + ".." +
                            std::to_string(TtavPagedFile::kMaxPageSize));
}

// Counts bytes, not characters: lengths 5..12 pass.
bool ValidName(const std::string& s) noexcept { return s.size() >= 5 && s.size() <= 12; }

void CheckNames(const std::string& user, const std::string& password)
{
    if (!ValidName(user) || !ValidName(password))
        throw EtavPageError("The length of both UserName and Password must be 5..12 characters.");
}

// The users file read whole; empty when absent or unreadable.
std::string ReadUsers(const std::string& name)
{
    std::string data;
    ReadWholeFile(name, data, 512);
    return data;
}

// Replaces the whole users file; failure is raised so AddUser can release the user lock it just
// took.
void WriteUsers(const std::string& name, const std::string& slots)
{
    if (!WriteWholeFile(name, slots))
        throw EtavPageError("can not write users file: " + DisplayName(name));
}

} // namespace

// The writer lock, held while pages are read or written. Taking it first rolls back what a writer that died
// left half done, and notices changes by other processes (which void the free-page hint).
class TtavPagedFile::Guard : public LockHold {
public:
    // The lock comes first, so Recover never runs while another writer is mid-change; the stamp
    // test comes after Recover, which may itself change the file.
    explicit Guard(TtavPagedFile& f) : LockHold(f.file_, kWriterLock, f.fileName_), f_(f)
    {
        f.Recover();
        if (f.file_.GetStamp() != f.stamp_)
            f.freeHint_ = 0;
    }
    // The stamp is taken after this object's own writes and before LockHold's destructor releases
    // the lock, so the next Guard sees a difference only when another process wrote in between.
    ~Guard() { f_.stamp_ = f_.file_.GetStamp(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TtavPagedFile& f_;
};

// The selection keeps a pointer back to its file.
TtavPagedFile::TtavPagedFile(TComponent* AOwner) : TComponent(AOwner) { selection_.file = this; }

TtavPagedFile::~TtavPagedFile() { Close(); }

// The users file sits beside the data file with the extension ".users".
std::string TtavPagedFile::UsersFileName(const std::string& FileName) { return ChangeFileExt(FileName, ".users"); }

void TtavPagedFile::New(const std::string& FileName, int PageSize, const std::string& UserName,
                        const std::string& Password)
{
    // Names are checked before Close, so a refused call leaves an open file open.
    CheckNames(UserName, Password);
    CheckPageSize(PageSize);
    Close();
    // The same derivation as Open: the stored credentials decrypt to UserName + Password only with
    // the same two names and the fixed third string.
    const std::uint32_t key = StringHash(UserName), c1 = StringHash(Password), c2 = StringHash("quellmat");
    std::string credentials = EncryptToBase64(UserName + Password, key, c1, c2);
    // The credentials must fit in page 0 after the header.
    if (credentials.size() > static_cast<std::size_t>(PageSize - kHeaderSize))
        CheckPageSize(0); // cannot happen with names of 5..12 characters
    // Page 0 is blank-padded; its header bytes are zeroed, then bytes 4..7 hold the page size
    // little-endian, e.g. 4096 = 0x1000 gives 00 10 00 00.
    std::string page(static_cast<std::size_t>(PageSize), ' ');
    std::memset(page.data(), 0, kHeaderSize);
    const auto p = static_cast<std::uint32_t>(PageSize);
    page[4] = static_cast<char>(p & 0xFF);
    page[5] = static_cast<char>((p >> 8) & 0xFF);
    page[6] = static_cast<char>((p >> 16) & 0xFF);
    page[7] = static_cast<char>((p >> 24) & 0xFF);
    page.replace(kHeaderSize, credentials.size(), credentials);

    // A local file, not file_: after New the object stays closed and must be opened with Open.
    TSharedFile file;
    if (!file.Open(FileName, true))
        throw EtavPageError("can not create file: " + DisplayName(FileName));
    // Holding the writer lock keeps other processes from reading while the file is cut and
    // rewritten.
    LockHold writer(file, kWriterLock, FileName);
    // The last moment to stop: page 0 (at most kMaxPageSize bytes) then goes in one write.
    core::CheckInterrupt();
    // Drops every page of an earlier file before page 0 is written.
    if (!file.Truncate(0))
        throw EtavPageError("can not create file: " + DisplayName(FileName));
    WriteExact(file, 0, page.data(), page.size());
    // A journal of an earlier file would otherwise be rolled into the new one by the next Recover.
    DeleteFile(JournalFileName(FileName));
}

void TtavPagedFile::Open(const std::string& FileName, const std::string& UserName, const std::string& Password)
{
    Close();
    CheckNames(UserName, Password);
    if (!FileExists(FileName))
        throw EtavPageError("can not open non existing file: " + DisplayName(FileName));
    // A path that exists but is no regular file reports EINVAL and gets its own message.
    if (!file_.Open(FileName, false))
        throw EtavPageError(file_.LastError() == EINVAL
                                ? "can not open file that is not a regular file: " + DisplayName(FileName)
                                : "can not open file: " + DisplayName(FileName) + ". " +
                                      SysErrorMessage(file_.LastError()));
    fileName_ = FileName;
    {
        // Only AddUser's failure closes the file here; the user slot is not taken then.
        const auto close = OnScopeFailure([this] { file_.Close(); });
        AddUser();
    }
    // A failure from here on leaves the file closed and its user slot free.
    const auto undo = OnScopeFailure([this] {
        // Once the user slot is held, any later failure gives it back before closing.
        RemoveUser();
        file_.Close();
        pageSize_ = 0;
    });
    const std::uint32_t key = StringHash(UserName), c1 = StringHash(Password), c2 = StringHash("quellmat");
    std::string credentials;
    {
        // The Guard runs Recover first, so page 0 is read after any rollback of a stopped writer.
        Guard writer(*this);
        char header[kHeaderSize];
        const std::int64_t size = file_.Size();
        if (size < kHeaderSize)
            throw EtavPageError("corrupted page chain at offset 0");
        ReadExact(file_, 0, header, kHeaderSize);
        // The page size stored little-endian by New.
        const std::uint32_t p = std::uint32_t(static_cast<unsigned char>(header[4])) |
                                std::uint32_t(static_cast<unsigned char>(header[5])) << 8 |
                                std::uint32_t(static_cast<unsigned char>(header[6])) << 16 |
                                std::uint32_t(static_cast<unsigned char>(header[7])) << 24;
        if (p < kMinPageSize || p > kMaxPageSize)
            CheckPageSize(0);
        // Page 0 itself must lie inside the file, since credentials are read from the rest of it.
        if (static_cast<std::int64_t>(p) > size)
            throw EtavPageError("corrupted page chain at offset 0");
        pageSize_ = static_cast<int>(p);
        // The credentials area is the rest of page 0; New padded it with blanks, which are trimmed
        // before decryption.
        credentials.resize(p - kHeaderSize);
        ReadExact(file_, kHeaderSize, credentials.data(), credentials.size());
    }
    // Authentication: the stored text must decrypt, with the key from the given names, to exactly
    // UserName + Password.
    if (DecryptFromBase64(TrimTrailingSpaces(std::move(credentials)), key, c1, c2) != UserName + Password)
        throw EtavPageError("can not open file: invalid username or password");
    userName_ = UserName;
    password_ = Password;
    key_ = key;
    c1_ = c1;
    c2_ = c2;
    // A hint from an earlier file must not carry over.
    freeHint_ = 0;
    // Set last: every record method refuses to work until open_ is true.
    open_ = true;
}

void TtavPagedFile::Close() noexcept
{
    // A file never opened, or already closed, needs nothing.
    if (!file_.IsOpen())
        return;
    // Unlocking selected records needs the file still open, so this comes before RemoveUser and
    // the close.
    ClearSelection();
    RemoveUser();
    file_.Close();
    open_ = false;
    pageSize_ = 0;
}

bool TtavPagedFile::UserAlive(int User) const
{
    // The own number counts as alive without a lock test; any other is alive while LockedElsewhere
    // reports its lock byte held.
    return User == userNumber_ || file_.LockedElsewhere(kUserLockBase + User);
}

void TtavPagedFile::AddUser()
{
    // The users file holds 256 characters of '0' or '1'; user u's slot is at index u - 1.
    const std::string users = UsersFileName(fileName_);
    LockHold slots(file_, kSlotLock, fileName_);
    std::string data = ReadUsers(users);
    // A missing or malformed file is rebuilt from scratch.
    if (data.size() != 256 || data.find_first_not_of("01") != std::string::npos)
        data.assign(256, '0'); // rebuilt from the users' own locks below
    for (int user = 2; user <= kMaxUser; ++user)
        data[user - 1] = UserAlive(user) ? '1' : '0';
    // Index 0 (user 1) and index 255 (no user 256) are never handed out.
    data[0] = '0';
    data[255] = '0';
    for (int user = 2; user <= kMaxUser; ++user) {
        if (data[user - 1] == '0') {
            if (!file_.TryLock(kUserLockBase + user))
                continue; // taken this moment by a process that has not written its slot yet
            data[user - 1] = '1';
            {
                // If the users file cannot be written, the user lock just taken is released before
                // the error leaves.
                const auto unlock = OnScopeFailure([this, user] { file_.Unlock(kUserLockBase + user); });
                WriteUsers(users, data);
            }
            // The lock byte stays held until RemoveUser.
            userNumber_ = user;
            return;
        }
    }
    // All numbers 2..255 are taken.
    throw EtavPageError("can not open file: too many users");
}

void TtavPagedFile::RemoveUser() noexcept
{
    if (userNumber_ == 0)
        return;
    const std::string users = UsersFileName(fileName_);
    try {
        LockHold slots(file_, kSlotLock, fileName_);
        // The own byte is released first, so the own slot reads free in the rebuild below.
        file_.Unlock(kUserLockBase + userNumber_);
        const int me = userNumber_;
        userNumber_ = 0;
        std::string data = ReadUsers(users);
        if (data.size() != 256 || data.find_first_not_of("01") != std::string::npos)
            data.assign(256, '0');
        bool anyone = false;
        for (int user = 2; user <= kMaxUser; ++user) {
            // Excluded by number, since UserAlive would still count the own number as alive.
            const bool alive = user != me && UserAlive(user);
            data[user - 1] = alive ? '1' : '0';
            anyone = anyone || alive;
        }
        // With no live user left, the users file is deleted rather than rewritten.
        if (anyone)
            WriteUsers(users, data);
        else
            DeleteFile(users);
    } catch (...) {
        // Leaving raises nothing: a users file that cannot be updated now keeps the slot, which the next
        // opener finds stale.
        file_.Unlock(kUserLockBase + userNumber_);
        userNumber_ = 0;
    }
}

class TtavPagedFile::Walk {
public:
    // While the window is on, FileEnd returns this value, so the file length is taken once per
    // walk.
    explicit Walk(const TtavPagedFile& f) : f_(f)
    {
        f.windowEnd_ = f.FileEnd();
        f.window_.clear();
        f.windowStart_ = 0;
        f.windowOn_ = true;
    }
    ~Walk()
    {
        // The buffer's memory is released as well as its contents.
        f_.windowOn_ = false;
        f_.window_.clear();
        f_.window_.shrink_to_fit();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    const TtavPagedFile& f_;
};

void TtavPagedFile::ReadBytes(std::int64_t Offset, char* Buffer, std::size_t Size, bool Ahead) const
{
    constexpr std::size_t kWindow = 256 * 1024;
    // Only reads of at most one window go through it; larger ones go to the file directly.
    if (windowOn_ && Size <= kWindow) {
        const auto inside = [&] {
            return Offset >= windowStart_ &&
                   Offset + static_cast<std::int64_t>(Size) <= windowStart_ + static_cast<std::int64_t>(window_.size());
        };
        // Only a read marked Ahead refills the window, with up to 256 KiB from Offset; ReadSome
        // may give less near the end, and a negative count leaves the window empty.
        if (!inside() && Ahead) {
            window_.resize(kWindow);
            windowStart_ = Offset;
            const std::int64_t got = file_.ReadSome(Offset, window_.data(), kWindow);
            window_.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        }
        // A read that is not covered, even after a refill near the end, falls through to ReadExact
        // and its error.
        if (inside()) {
            std::memcpy(Buffer, window_.data() + (Offset - windowStart_), Size);
            return;
        }
    }
    ReadExact(file_, Offset, Buffer, Size);
}

void TtavPagedFile::WriteBytes(std::int64_t Offset, const char* Buffer, std::size_t Size) const
{
    // The write goes to the file first, then the overlapping part of the window is patched so
    // later window reads see the new bytes.
    WriteExact(file_, Offset, Buffer, Size);
    if (!windowOn_)
        return;
    // Example: window 0..262144 and a 4096-byte write at 260096 give from 260096 and to 262144, so
    // 2048 bytes are copied.
    const std::int64_t from = std::max(Offset, windowStart_);
    const std::int64_t to =
        std::min(Offset + static_cast<std::int64_t>(Size), windowStart_ + static_cast<std::int64_t>(window_.size()));
    if (from < to)
        std::memcpy(window_.data() + (from - windowStart_), Buffer + (from - Offset),
                    static_cast<std::size_t>(to - from));
}

std::int64_t TtavPagedFile::FileEnd() const
{
    if (windowOn_)
        return windowEnd_;
    const std::int64_t size = file_.Size();
    if (size < 0)
        return 0;
    // Rounded down to whole pages: size 10000 with pages of 4096 gives 8192, so a partial last
    // page is never read as a page.
    return size / pageSize_ * pageSize_;
}

TtavPagedFile::Header TtavPagedFile::ReadHeader(std::int64_t Offset, bool Ahead) const
{
    unsigned char b[kHeaderSize];
    ReadBytes(Offset, reinterpret_cast<char*>(b), kHeaderSize, Ahead);
    Header h;
    // Header layout: byte 0 used, byte 1 first page of a record, bytes 4..7 next offset
    // little-endian, byte 8 lock; other header bytes are not read.
    h.used = b[0];
    h.first = b[1];
    h.next = std::uint32_t(b[4]) | std::uint32_t(b[5]) << 8 | std::uint32_t(b[6]) << 16 | std::uint32_t(b[7]) << 24;
    h.lock = b[8];
    return h;
}

// Writes the header alone, without the journal; LockRecord and UnlockRecord change records' lock
// bytes this way.
void TtavPagedFile::WriteHeader(std::int64_t Offset, const Header& H) const
{
    char b[kHeaderSize] = {};
    b[0] = static_cast<char>(H.used);
    b[1] = static_cast<char>(H.first);
    b[4] = static_cast<char>(H.next & 0xFF);
    b[5] = static_cast<char>((H.next >> 8) & 0xFF);
    b[6] = static_cast<char>((H.next >> 16) & 0xFF);
    b[7] = static_cast<char>((H.next >> 24) & 0xFF);
    b[8] = static_cast<char>(H.lock);
    WriteBytes(Offset, b, kHeaderSize);
}

// Writes a whole page: header, Data, and blank padding to the page size; Data must fit in
// pageSize_ - kHeaderSize, which WriteRecord keeps.
void TtavPagedFile::WritePage(std::int64_t Offset, const Header& H, std::string_view Data) const
{
    std::string page(static_cast<std::size_t>(pageSize_), ' ');
    std::memset(page.data(), 0, kHeaderSize);
    page[0] = static_cast<char>(H.used);
    page[1] = static_cast<char>(H.first);
    page[4] = static_cast<char>(H.next & 0xFF);
    page[5] = static_cast<char>((H.next >> 8) & 0xFF);
    page[6] = static_cast<char>((H.next >> 16) & 0xFF);
    page[7] = static_cast<char>((H.next >> 24) & 0xFF);
    page[8] = static_cast<char>(H.lock);
    page.replace(kHeaderSize, Data.size(), Data);
    WriteBytes(Offset, page.data(), page.size());
    Step();
}

// Rolls back a complete journal left by a writer that stopped before it finished; drops an incomplete one
// (its writer had not touched a page yet). Runs under the writer lock.
void TtavPagedFile::Recover()
{
    const std::string name = JournalFileName(fileName_);
    // No journal: nothing was left half done.
    if (!FileExists(name))
        return;
    TSharedFile journal;
    if (!journal.Open(name, false))
        throw EtavPageError("can not read journal: " + DisplayName(name));
    const std::int64_t size = journal.Size();
    const std::int64_t fileSize = file_.Size();
    std::string bytes;
    // BeginChange stores distinct pages inside the old length, so a real journal stays near the
    // file's size; a much larger or empty one is not read and counts as incomplete.
    if (size > 0 && fileSize >= 0 && size <= fileSize + (std::int64_t(1) << 20)) {
        bytes.resize(static_cast<std::size_t>(size));
        if (!journal.ReadAt(0, bytes.data(), bytes.size()))
            bytes.clear();
    }
    journal.Close();
    // Complete: header and end mark in place, the checksum right, every image inside the old length.
    const std::size_t head = sizeof kJournalMagic + 16;
    bool complete = bytes.size() >= head + kJournalTail &&
                    std::memcmp(bytes.data(), kJournalMagic, sizeof kJournalMagic) == 0 &&
                    std::memcmp(bytes.data() + bytes.size() - 8, kJournalMagic, sizeof kJournalMagic) == 0 &&
                    GetU64(bytes, bytes.size() - kJournalTail) ==
                        Checksum(std::string_view(bytes).substr(0, bytes.size() - kJournalTail));
    struct Image {
        std::uint64_t offset, length;
        std::size_t at;
    };
    std::vector<Image> images;
    std::uint64_t oldLength = 0;
    if (complete) {
        oldLength = GetU64(bytes, sizeof kJournalMagic);
        const std::uint64_t count = GetU64(bytes, sizeof kJournalMagic + 8);
        std::size_t at = head;
        const std::size_t stop = bytes.size() - kJournalTail;
        // A change never truncates, so a real old length is at most the current size.
        complete = oldLength <= static_cast<std::uint64_t>(fileSize);
        for (std::uint64_t i = 0; complete && i < count; ++i) {
            // Each image needs 16 bytes of offset and length before its bytes.
            if (stop - at < 16) {
                complete = false;
                break;
            }
            const Image image{GetU64(bytes, at), GetU64(bytes, at + 8), at + 16};
            // Checked by subtraction so that huge stored values cannot wrap: the bytes must lie
            // before the tail and the range inside the old length.
            if (image.length > stop - image.at || image.offset > oldLength || image.length > oldLength - image.offset) {
                complete = false;
                break;
            }
            images.push_back(image);
            at = image.at + static_cast<std::size_t>(image.length);
        }
        // The images must end exactly where the end mark begins.
        complete = complete && at == stop;
    }
    if (complete) {
        // Old images are written back, then pages the change appended are cut off by truncating to
        // the old length.
        for (const Image& image : images)
            WriteExact(file_, static_cast<std::int64_t>(image.offset), bytes.data() + image.at,
                       static_cast<std::size_t>(image.length));
        if (!file_.Truncate(static_cast<std::int64_t>(oldLength)))
            throw EtavPageError("can not write page at offset " + std::to_string(oldLength) + ": " +
                                SysErrorMessage(file_.LastError()));
    }
    // The journal goes in both cases; one that cannot be deleted is emptied, and an empty journal
    // fails the completeness test next time.
    if (!DeleteFile(name) && !WriteWholeFile(name, {}))
        throw EtavPageError("can not remove journal: " + DisplayName(name));
    // Rolled-back pages may have changed which pages are free.
    freeHint_ = 0;
}

// Writes the journal for a change of Pages: the old images of those inside the file, and its length.
void TtavPagedFile::BeginChange(const std::vector<std::int64_t>& Pages)
{
    const std::int64_t length = file_.Size();
    std::string bytes(kJournalMagic, sizeof kJournalMagic);
    PutU64(bytes, static_cast<std::uint64_t>(length));
    std::vector<std::int64_t> inside;
    // Only pages wholly inside the file need old images, each once; pages at or past the end are
    // new and vanish with the truncate. Example: length 16384, pages of 4096, Pages {4096, 12288,
    // 16384, 4096} keep 4096 and 12288.
    for (const std::int64_t at : Pages) {
        if (at + pageSize_ <= length && std::find(inside.begin(), inside.end(), at) == inside.end())
            inside.push_back(at);
    }
    PutU64(bytes, inside.size());
    for (const std::int64_t at : inside) {
        PutU64(bytes, static_cast<std::uint64_t>(at));
        PutU64(bytes, static_cast<std::uint64_t>(pageSize_));
        const std::size_t from = bytes.size();
        bytes.resize(from + static_cast<std::size_t>(pageSize_));
        // Old images are read before any page is written.
        ReadExact(file_, at, bytes.data() + from, static_cast<std::size_t>(pageSize_));
    }
    const std::string name = JournalFileName(fileName_);
    TSharedFile journal;
    // The journal is absent here (or left empty when it could not be removed); emptying a file that has
    // data would make the file system flush it on close, which costs more than the whole change.
    if (!journal.Open(name, true) || (journal.Size() != 0 && !journal.Truncate(0)) ||
        !journal.WriteAt(0, bytes.data(), bytes.size()))
        throw EtavPageError("can not write journal: " + DisplayName(name));
    // A stop here leaves a journal without its end mark, which Recover drops; no page has been
    // touched yet.
    Step();
    // The end mark is written only after the images, so a journal counts as complete only when all
    // of them went out.
    std::string tail;
    PutU64(tail, Checksum(bytes));
    tail.append(kJournalMagic, sizeof kJournalMagic);
    if (!journal.WriteAt(static_cast<std::int64_t>(bytes.size()), tail.data(), tail.size()))
        throw EtavPageError("can not write journal: " + DisplayName(name));
    Step();
}

void TtavPagedFile::EndChange()
{
    const std::string name = JournalFileName(fileName_);
    // A journal left behind would undo this change: when it cannot be removed, it is emptied (and so dropped).
    if (!DeleteFile(name) && !WriteWholeFile(name, {}))
        throw EtavPageError("can not remove journal: " + DisplayName(name));
    Step();
}

template <class F>
void TtavPagedFile::Change(const std::vector<std::int64_t>& Pages, F&& Write)
{
    // Order: journal, page writes, journal removal; a stop anywhere before the removal is rolled
    // back by the next Recover.
    BeginChange(Pages);
    {
        // A failed write (a full disk) leaves the file as it was.
        const auto recover = OnScopeFailure([this] { Recover(); });
        Write();
    }
    EndChange();
}

// The pages of a chain, checked: on the page grid, inside the file, after page 0, no loops, and every page
// after the first a used continuation page. A chain that runs into a free page or into another record's first
// page was cut short by a writer that stopped; read on, it would give a shortened or mixed record.
std::vector<std::int64_t> TtavPagedFile::Chain(std::int64_t First, bool* Unfinished) const
{
    const std::int64_t end = FileEnd();
    // More pages than the file has data pages means a loop: with end 40960 and pages of 4096 there
    // are 9, and a tenth step throws.
    const std::int64_t limit = end / pageSize_ - 1; // data pages
    std::vector<std::int64_t> pages;
    std::int64_t at = First;
    for (;;) {
        // In Unfinished mode a next offset pointing at the end of the file means the next page was
        // never written.
        if (Unfinished && !pages.empty() && at == end) {
            *Unfinished = true;
            return pages;
        }
        // Offset checks: not page 0, on the page grid, the whole page inside the file, and no
        // loop.
        if (at < pageSize_ || at % pageSize_ != 0 || at + pageSize_ > end ||
            static_cast<std::int64_t>(pages.size()) >= limit)
            throw EtavPageError("corrupted page chain at offset " + std::to_string(at));
        const Header h = ReadHeader(at);
        // A free page after the first also means the chain was cut; outside Unfinished mode it
        // throws below.
        if (Unfinished && !pages.empty() && h.used == 0) {
            *Unfinished = true;
            return pages;
        }
        // Continuation pages must be used and must not be another record's first page.
        if (!pages.empty() && (h.used == 0 || h.first != 0))
            throw EtavPageError("corrupted page chain at offset " + std::to_string(at));
        pages.push_back(at);
        if (h.next == 0)
            return pages;
        at = h.next;
    }
}

std::string TtavPagedFile::ReadRecord(const std::vector<std::int64_t>& Pages) const
{
    const std::size_t n = static_cast<std::size_t>(pageSize_ - kHeaderSize);
    // Data parts of the pages are joined in chain order; WritePage's blank padding is trimmed
    // before decryption.
    std::string stored(Pages.size() * n, ' ');
    for (std::size_t i = 0; i < Pages.size(); ++i)
        ReadBytes(Pages[i] + kHeaderSize, stored.data() + i * n, n);
    return DecryptFromBase64(TrimTrailingSpaces(std::move(stored)), key_, c1_, c2_);
}

// The first page after After whose header says unused, or the end of the file. The scan starts at the hint
// when it lies further on (every page before it was seen used); each candidate is still read from disk.
std::int64_t TtavPagedFile::FindFreePage(std::int64_t After)
{
    const std::int64_t end = FileEnd();
    // The scan starts with the page after After.
    std::int64_t at = After + pageSize_;
    // The hint is at least page 1, since page 0 holds the credentials.
    const std::int64_t hint = std::max<std::int64_t>(freeHint_, pageSize_);
    // Example with pages of 4096: After 0 starts at 4096, and a hint of 20480 moves the start to
    // 20480.
    const bool fromHint = hint >= at;
    if (fromHint)
        at = std::max(at, std::min(hint, end));
    // With no free page the end of the file is returned: the record grows the file there.
    while (at + pageSize_ <= end && ReadHeader(at).used != 0)
        at += pageSize_;
    // The hint moves past the page returned, which the caller is about to use.
    if (fromHint)
        freeHint_ = at + pageSize_;
    return at;
}

std::int64_t TtavPagedFile::WriteRecord(const std::string& Text, std::int64_t First, bool Unlock)
{
    const std::string stored = EncryptToBase64(Text, key_, c1_, c2_);
    const std::size_t n = static_cast<std::size_t>(pageSize_ - kHeaderSize);
    // At least one page, even for empty text. Example: 10000 stored bytes with 4080 data bytes a
    // page need 3 pages.
    const std::size_t needed = std::max<std::size_t>(1, (stored.size() + n - 1) / n);
    std::vector<std::int64_t> old;
    if (First != 0)
        old = Chain(First);
    // The old chain's first pages are reused, extra old pages are freed, and missing ones come
    // from free pages after the last; the first page stays the same whenever First is given.
    const std::size_t kept = std::min(old.size(), needed);
    std::vector<std::int64_t> pages(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept));
    // Kept to undo FindFreePage's hint moves when the write is refused.
    const std::int64_t hint = freeHint_;
    if (pages.empty())
        pages.push_back(FindFreePage(0));
    while (pages.size() < needed)
        pages.push_back(FindFreePage(pages.back()));
    // Next offsets are 32-bit, so the last page must end within UINT32_MAX.
    if (pages.back() > std::int64_t(UINT32_MAX) - pageSize_) {
        freeHint_ = hint;
        throw EtavPageError("file full: " + DisplayName(fileName_));
    }
    // Both the pages written and the old pages to free go into the journal.
    std::vector<std::int64_t> touched = pages;
    touched.insert(touched.end(), old.begin() + static_cast<std::ptrdiff_t>(kept), old.end());
    // An append stores no lock; an update keeps the record locked by this user.
    const std::uint8_t lock = Unlock ? 0 : static_cast<std::uint8_t>(userNumber_);
    Change(touched, [&] {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            Header h;
            h.used = 1;
            h.first = i == 0 ? 1 : 0;
            h.lock = lock;
            h.next = i + 1 < pages.size() ? static_cast<std::uint32_t>(pages[i + 1]) : 0;
            const std::size_t from = i * n;
            // The start is clamped, so a page past the end of the stored text gets empty data,
            // i.e. only blanks.
            WritePage(pages[i], h, std::string_view(stored).substr(std::min(from, stored.size()), n));
        }
        for (std::size_t i = pages.size(); i < old.size(); ++i)
            WritePage(old[i], Header{}, {});
    });
    // Freed pages pull the hint back so the next search finds them.
    for (std::size_t i = pages.size(); i < old.size(); ++i)
        freeHint_ = std::min(freeHint_, old[i]);
    return pages.front();
}

void TtavPagedFile::FreeChain(std::int64_t First) { FreePages(Chain(First)); }

void TtavPagedFile::FreePages(const std::vector<std::int64_t>& Pages)
{
    Change(Pages, [&] {
        for (const std::int64_t at : Pages)
            WritePage(at, Header{}, {});
    });
    // Freed pages pull the hint back so the next search finds them.
    for (const std::int64_t at : Pages)
        freeHint_ = std::min(freeHint_, at);
}

void TtavPagedFile::LockRecord(std::int64_t First)
{
    Header h = ReadHeader(First);
    // A lock held by a user who is no longer alive is taken over.
    if (h.lock != 0 && h.lock != userNumber_ && UserAlive(h.lock))
        throw EtavPageError("Record locked by another user. Can not read.");
    h.lock = static_cast<std::uint8_t>(userNumber_);
    WriteHeader(First, h);
}

void TtavPagedFile::UnlockRecord(std::int64_t First)
{
    // Clears the lock whoever holds it.
    Header h = ReadHeader(First);
    h.lock = 0;
    WriteHeader(First, h);
}

void TtavPagedFile::ClearSelection() noexcept
{
    // Only a locked selection has records to unlock; each failing record is skipped so the others
    // still get unlocked.
    if (selection_.locked && file_.IsOpen() && !selection_.records.empty()) {
        try {
            Guard writer(*this);
            for (const auto& r : selection_.records) {
                try {
                    UnlockRecord(r.offset);
                } catch (const EtavPageError&) {}
            }
        } catch (...) {
            // Clearing raises nothing (it runs on close): records that cannot be unlocked now stay locked.
        }
    }
    // The list is emptied even when unlocking failed.
    selection_.records.clear();
}

namespace {

// A filter script run against the current record of a paged file.
class Filter {
public:
    Filter(const std::string& text, const std::string& current, const std::function<void(TtavScript&)>& setUp)
        : current_(current)
    {
        // Empty text makes no script, and Accepts then always returns true.
        if (text.empty())
            return;
        script_ = std::make_unique<TtavScript>();
        // setUp runs before the variable handler is installed and the script text set.
        if (setUp)
            setUp(*script_);
        script_->onGetVariable = [this](TObject*, const std::string& Symbol, Variant& value, bool& handled,
                                        std::string&) {
            // Every variable of the script is read as an attribute of the current record; current_
            // refers to the caller's string, so the script sees whatever record was stored there
            // last.
            value = Variant(GetAttribute(current_, Symbol));
            handled = true;
        };
        script_->SetScript(text);
    }
    bool Empty() const noexcept { return !script_; }
    // The script's result taken as a boolean decides.
    bool Accepts() { return !script_ || script_->Execute().AsBoolean(); }

private:
    const std::string& current_;
    std::unique_ptr<TtavScript> script_;
};

} // namespace

void TtavPagedFile::Select(const std::string& FilterText, bool Lock)
{
    if (!open_)
        throw EtavPageError("can not get records because file is not open");
    // A previous selection is released, unlocking its records, before the new one is read.
    ClearSelection();
    // Set before any record is locked, so a failure later still unlocks what was locked.
    selection_.locked = Lock;
    Filter filter(FilterText, currentRecord_, SetUpFilter);
    // Guard, then Walk: they end in reverse order, so the window is off before the lock is
    // released, and drop (declared after) runs while the lock is still held.
    Guard writer(*this);
    Walk walk(*this);
    const auto drop = OnScopeFailure([&] {
        if (Lock) {
            for (const auto& r : selection_.records) {
                try {
                    UnlockRecord(r.offset);
                } catch (...) {
                    // Already failing: a record that cannot be unlocked as well stays locked.
                }
            }
        }
        selection_.records.clear();
    });
    const std::int64_t end = FileEnd();
    // Every page from page 1 on is visited; only used first pages start a record.
    for (std::int64_t at = pageSize_, n = 1; at + pageSize_ <= end; at += pageSize_, ++n) {
        if (n % kCheckPages == 0)
            core::CheckInterrupt();
        const Header h = ReadHeader(at, true);
        if (!h.used || !h.first)
            continue;
        // A record whose chain an earlier writer left unfinished never came into being: its pages are
        // given back, as that write's rollback would have done, so that no later record's page joins it.
        bool unfinished = false;
        // The pages of an unfinished chain are freed, journalled, and the record skipped.
        const std::vector<std::int64_t> pages = Chain(at, &unfinished);
        if (unfinished) {
            FreePages(pages);
            continue;
        }
        // Stored before the filter runs, since the filter reads currentRecord_.
        currentRecord_ = ReadRecord(pages);
        if (!filter.Accepts())
            continue;
        // Only accepted records are locked; LockRecord throws when another live user holds one,
        // and drop then unlocks those locked so far.
        if (Lock)
            LockRecord(at);
        selection_.records.push_back({currentRecord_, at});
    }
}

int TtavPagedFile::Find(const std::string& FilterText, int Start)
{
    if (!open_)
        throw EtavPageError("can not find record because file is not open");
    if (Start < 0)
        Start = 0;
    // An empty filter, an empty selection or a start past the end give -1.
    if (selection_.records.empty() || FilterText.empty() || Start >= Count())
        return -1;
    Filter filter(FilterText, currentRecord_, SetUpFilter);
    for (int i = Start; i < Count(); ++i) {
        // The filter sees each record in turn; currentRecord_ is left at the last one tested.
        currentRecord_ = selection_.records[static_cast<std::size_t>(i)].text;
        if (filter.Accepts())
            return i;
    }
    return -1;
}

void TtavPagedFile::OrderBy(const std::string& Fields)
{
    // Nothing changes until the sort is done: stopped on the way, the selection stays as it was.
    std::vector<std::string> sortFields;
    std::string item;
    // Commas and blanks separate names; the extra ',' at i == size flushes the last one. Example:
    // "-#age, name" gives "-#age" and "name".
    for (std::size_t i = 0; i <= Fields.size(); ++i) {
        const char c = i < Fields.size() ? Fields[i] : ',';
        if (c == ',' || c == ' ') {
            if (!item.empty())
                sortFields.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    struct Field {
        std::string name;
        bool descending = false, numeric = false;
    };
    std::vector<Field> fields;
    for (std::string f : sortFields) {
        Field d;
        // "-" is taken before "#", so "#-age" sorts numerically by a field named "-age".
        if (!f.empty() && f[0] == '-') {
            d.descending = true;
            f.erase(0, 1);
        }
        if (!f.empty() && f[0] == '#') {
            d.numeric = true;
            f.erase(0, 1);
        }
        // A name that is only prefixes ends the list: later fields are ignored.
        if (f.empty())
            break; // an empty name ends the comparison
        d.name = f;
        fields.push_back(d);
    }
    // Keys computed once per record; a numeric value that is no integer ends the comparison there.
    struct Key {
        std::string text;
        std::int64_t number = 0;
        bool valid = true;
    };
    // Large arrays are reserved and filled as the work goes, so that the first touch of their memory falls
    // between the interrupt checks.
    const std::size_t count = selection_.records.size(), width = fields.size();
    // Flat: record r's key for field i is at r * width + i.
    std::vector<Key> keys; // record r's keys at r * width
    keys.reserve(count * width);
    for (std::size_t r = 0; r < count; ++r) {
        if (r % kCheckPages == kCheckPages - 1)
            core::CheckInterrupt();
        for (const Field& f : fields) {
            Key k;
            k.text = GetAttribute(selection_.records[r].text, f.name);
            if (f.numeric)
                k.valid = TryStrToInt64(Trim(k.text), k.number);
            keys.push_back(std::move(k));
        }
    }
    std::size_t compared = 0;
    const auto compare = [&](std::size_t a, std::size_t b) {
        if (++compared % kCheckPages == 0)
            core::CheckInterrupt();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Key &x = keys[a * width + i], &y = keys[b * width + i];
            int c = 0;
            if (fields[i].numeric) {
                // Two records with an invalid numeric key compare equal from this field on, so the
                // stable sort keeps their order.
                if (!x.valid || !y.valid)
                    return 0;
                c = (x.number > y.number) - (x.number < y.number);
            } else {
                c = AnsiCompareText(x.text, y.text);
                // Normalized to -1, 0 or 1, so the negation below cannot overflow.
                c = (c > 0) - (c < 0);
            }
            if (fields[i].descending)
                c = -c;
            if (c != 0)
                return c;
        }
        return 0;
    };
    // A bottom-up merge sort: stable, and within bounds whatever the comparison returns.
    std::vector<std::size_t> order, work;
    order.reserve(count);
    work.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kCheckPages == kCheckPages - 1)
            core::CheckInterrupt();
        order.push_back(i);
        work.push_back(0);
    }
    // Runs double each pass: with 5 records, run 1 merges (0,1), (2,3) and 4 alone; run 2 merges
    // 0..3 with 4 kept; run 4 merges 0..3 with 4.
    for (std::size_t run = 1; run < count; run *= 2) {
        for (std::size_t lo = 0; lo < count; lo += 2 * run) {
            const std::size_t mid = std::min(lo + run, count), hi = std::min(lo + 2 * run, count);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                work[k++] = compare(order[j], order[i]) < 0 ? order[j++] : order[i++];
            while (i < mid)
                work[k++] = order[i++];
            while (j < hi)
                work[k++] = order[j++];
        }
        // Every slot 0..count of work is rewritten each pass, so the swap hands over a full order.
        order.swap(work);
    }
    std::vector<TRecordList::Entry> sorted;
    sorted.reserve(count);
    // Records are moved into the new order; nothing in the selection changed before this point.
    for (const std::size_t i : order)
        sorted.push_back(std::move(selection_.records[i]));
    selection_.records = std::move(sorted);
    // The names are kept as given, with their "-" and "#" prefixes.
    selection_.sortFields = std::move(sortFields);
}

void TtavPagedFile::CheckPosition(int Position) const
{
    // Positions run 0..Count() - 1.
    if (Position < 0 || Position >= Count())
        throw EtavPageError("record index out of range: " + std::to_string(Position));
}

std::string TtavPagedFile::GetRecord(int Position) const
{
    if (!open_)
        throw EtavPageError("can not get record because file is not open");
    CheckPosition(Position);
    // The text read by Select or last set by UpdateRecord, not read again from the file.
    return selection_.records[static_cast<std::size_t>(Position)].text;
}

void TtavPagedFile::UpdateRecord(int Position, const std::string& Record)
{
    if (!open_)
        throw EtavPageError("can not set record because file is not open");
    CheckPosition(Position);
    // Only a locked selection may change records.
    if (!selection_.locked)
        throw EtavPageError("can not update; recordset is readonly");
    auto& entry = selection_.records[static_cast<std::size_t>(Position)];
    Guard writer(*this);
    // WriteRecord keeps the old chain's first page, so the offset stays the same; the text is
    // updated only after the write succeeded.
    entry.offset = WriteRecord(Record, entry.offset, false);
    entry.text = Record;
}

void TtavPagedFile::AppendRecord(const std::string& Record)
{
    if (!open_)
        throw EtavPageError("can not append record because file is not open");
    Guard writer(*this);
    // Appended unlocked and not added to the selection.
    WriteRecord(Record, 0, true);
}

void TtavPagedFile::DeleteRecord(int Position)
{
    if (!open_)
        throw EtavPageError("can not delete record because file is not open");
    CheckPosition(Position);
    if (!selection_.locked)
        throw EtavPageError("can not delete; recordset is readonly");
    const auto it = selection_.records.begin() + Position;
    {
        Guard writer(*this);
        // The Guard ends before the entry is erased, and a failed free leaves the entry in place.
        FreeChain(it->offset);
    }
    selection_.records.erase(it);
}

// Destroying the files closes each of them.
TtavXPFList::~TtavXPFList() { Clear(); }

TtavPagedFile& TtavXPFList::File(const std::string& Name)
{
    // A linear search ignoring letter case.
    for (auto& [name, file] : files_) {
        if (AnsiSameText(name, Name))
            return *file;
    }
    // A new, unopened file is made, keeping the name as first given.
    files_.emplace_back(Name, std::make_unique<TtavPagedFile>());
    return *files_.back().second;
}

void TtavXPFList::Clear() noexcept { files_.clear(); }
