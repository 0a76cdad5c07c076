// Stream classes over POSIX file descriptors and in-memory buffers.
#include "platform/core/Streams.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Interrupt.h"
#include "platform/core/PageBlocks.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void ReadError() { throw EReadError("Stream read error"); }

[[noreturn]] void WriteError() { throw EWriteError("Stream write error"); }

// A transfer that failed without a reason from the system: a read met the end of the file early, a write
// was taken by nothing (the device is full).
[[noreturn]] void FileReadError(const std::string& FileName, int Error)
{
    throw EReadError(Format("Cannot read file \"%s\". %s", DisplayName(FileName),
                            Error ? SysErrorMessage(Error) : std::string("Unexpected end of file")));
}

[[noreturn]] void FileWriteError(const std::string& FileName, int Error)
{
    throw EWriteError(
        Format("Cannot write file \"%s\". %s", DisplayName(FileName), SysErrorMessage(Error ? Error : ENOSPC)));
}

[[noreturn]] void FileCreateError(const std::string& FileName, int Error)
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", DisplayName(FileName), SysErrorMessage(Error)));
}

} // namespace

// --- TStream ---

int64_t TStream::Size()
{
    const int64_t pos = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    if (Count > 0 && Read(Buffer, Count) != Count)
        RaiseReadError();
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count > 0 && Write(Buffer, Count) != Count)
        RaiseWriteError();
}

void TStream::RaiseReadError() const { ReadError(); }

void TStream::RaiseWriteError() const { WriteError(); }

int64_t TStream::CopyFrom(TStream& Source, int64_t Count)
{
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    const int64_t total = Count;
    constexpr int64_t kChunk = 64 * 1024;
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(std::min(Count, kChunk)) + 1);
    while (Count > 0) {
        const int64_t n = std::min(Count, kChunk);
        Source.ReadBuffer(buffer.get(), n);
        WriteBuffer(buffer.get(), n);
        Count -= n;
    }
    return total;
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : fileName_(FileName)
{
    const bool create = (Mode & 0xFF00) == fmCreate;
    // Opened without waiting: opening a pipe nobody writes to (or reads from) would block until someone
    // does. Reads then wait again as usual.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (create)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else
        switch (Mode & 3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    // A name holding a NUL (a decoded "%00" of a link) names no file; the system call would see only
    // the part before it, which is another file.
    int error = 0;
    if (FileName.find('\0') != std::string::npos) {
        error = ENOENT;
    } else {
        do
            fd_ = ::open(FileName.c_str(), flags, 0666);
        while (fd_ < 0 && errno == EINTR);
        error = fd_ < 0 ? errno : 0;
    }
    bool special = false;
    if (fd_ >= 0) {
        // A folder opens for reading on POSIX but is no file for a stream; only regular files are read
        // (a pipe or a device may never end, or wait for a writer that never comes).
        struct stat st {};
        const bool known = ::fstat(fd_, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            error = EISDIR;
        } else if (known && !S_ISREG(st.st_mode) && (Mode & 3) == fmOpenRead && !create) {
            special = true;
        } else {
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        }
        if (error != 0 || special) {
            ::close(fd_);
            fd_ = -1;
        }
    } else if (error == ENXIO && !create) {
        special = true; // a pipe without a reader
    }
    if (fd_ < 0) {
        if (special)
            throw EFOpenError(Format("Cannot open file \"%s\". It is not a regular file", DisplayName(FileName)));
        if (create)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", DisplayName(FileName), SysErrorMessage(error)));
        throw EFOpenError(Format("Cannot open file \"%s\". %s", DisplayName(FileName), SysErrorMessage(error)));
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count)
{
    lastError_ = 0;
    int64_t done = 0;
    char* p = static_cast<char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            lastError_ = errno;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count)
{
    lastError_ = 0;
    int64_t done = 0;
    const char* p = static_cast<const char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

void TFileStream::RaiseReadError() const { FileReadError(fileName_, lastError_); }

void TFileStream::RaiseWriteError() const { FileWriteError(fileName_, lastError_); }

int64_t TFileStream::Seek(int64_t Offset, int Origin)
{
    const int whence = Origin == soFromCurrent ? SEEK_CUR : (Origin == soFromEnd ? SEEK_END : SEEK_SET);
    const off_t r = ::lseek(fd_, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t TFileStream::Size()
{
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

void TFileStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        FileWriteError(fileName_, EINVAL);
    if (::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0)
        FileWriteError(fileName_, errno);
    if (Position() > NewSize)
        SetPosition(NewSize);
}

// --- TMemoryStream ---

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    const int64_t size = Size();
    if (Count <= 0 || position_ >= size)
        return 0;
    const int64_t n = std::min(Count, size - position_);
    std::memcpy(Buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t end = position_ + Count;
    if (end > Size())
        data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, Buffer, static_cast<size_t>(Count));
    position_ = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, int Origin)
{
    int64_t base = 0;
    if (Origin == soFromCurrent)
        base = position_;
    else if (Origin == soFromEnd)
        base = Size();
    position_ = std::max<int64_t>(0, base + Offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, NewSize)));
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear() noexcept
{
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream)
{
    Stream.SetPosition(0);
    std::string buffer(static_cast<size_t>(std::max<int64_t>(0, Stream.Size())), '\0');
    Stream.ReadBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
    data_.swap(buffer);
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    data_ = core::ReadWholeFile(FileName);
    position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) { Stream.WriteBuffer(data_.data(), Size()); }

void TMemoryStream::SaveToFile(const std::string& FileName) { core::WriteFileSafely(FileName, data_); }

// --- TStringStream ---

std::string TStringStream::ReadString(int64_t Count)
{
    const int64_t n = std::clamp<int64_t>(Size() - position_, 0, std::max<int64_t>(Count, 0));
    std::string r = data_.substr(static_cast<size_t>(std::min(position_, Size())), static_cast<size_t>(n));
    position_ += n;
    return r;
}

// --- Whole-file helpers ---

std::string core::ReadWholeFile(const std::string& FileName, int64_t Limit)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    std::string data;
    // The size may be unknown (/proc files report 0) or change while reading: read until the end.
    const int64_t hint = std::min(f.Size(), Limit);
    data.resize(static_cast<size_t>(std::max<int64_t>(hint, 0)) + 1);
    size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2 + 4096);
        const int64_t n = f.Read(data.data() + used, static_cast<int64_t>(data.size() - used));
        if (n < 0)
            f.RaiseReadError();
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
        if (static_cast<uint64_t>(used) > static_cast<uint64_t>(Limit))
            throw EReadError(
                Format("Cannot read file \"%s\". It is larger than %d bytes", DisplayName(FileName), Limit));
    }
    data.resize(used);
    return data;
}

namespace {

// Writes all of Data to an open descriptor; false with errno set when it cannot (ENOSPC when the device
// took nothing).
bool WriteAll(int fd, std::string_view Data)
{
    size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::write(fd, Data.data() + done, std::min<size_t>(Data.size() - done, 1 << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::atomic<core::SaveSyncHook> g_saveSync{nullptr};
// A save that writes straight on and is handed a block this large writes the rest past the system's cache
// from there on: filling the cache with a large file's pages costs more than the writes to the disk
// themselves (fresh pages, a copy into them, then their writing), and the pages are not read again.
std::atomic<int64_t> g_directFrom{128 << 20};
// A save that has written this much straight on through the cache writes the rest past it, whatever the
// size of its blocks: each piece is gathered while a thread of its own writes the one before
// (DirectWriter), so that the gathering of many small blocks (a line after another) does not wait for the
// disk. Smaller saves stay in the cache until the sync before the rename.
std::atomic<int64_t> g_directAfter{4 << 20};

// Runs Wait(fd), a call that may block long while other programs keep the disk busy, and gives back what
// it returns. Without an interrupt check on this thread (the editor's saves) it runs here. With one (a
// script's run), it runs on a thread of its own over a duplicate of fd while this thread makes the check
// every few milliseconds; when the check raises, that thread is left to finish alone and close its
// duplicate, and the error goes on.
template <class F>
int WaitForDisk(int fd, F Wait)
{
    if (core::t_interruptCheck == nullptr)
        return Wait(fd);
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return Wait(fd); // no descriptor to spare: wait as the editor's saves do
    struct Pending {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        int result = 0;
    };
    const auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, own, Wait] {
            const int result = Wait(own);
            ::close(own);
            const std::lock_guard lock(pending->mutex);
            pending->result = result;
            pending->done = true;
            pending->finished.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        ::close(own);
        return Wait(fd); // no thread to be had
    }
    constexpr auto kPoll = std::chrono::milliseconds(2);
    std::unique_lock lock(pending->mutex);
    while (!pending->finished.wait_for(lock, kPoll, [&] { return pending->done; })) {
        lock.unlock();
        core::CheckInterrupt();
        lock.lock();
    }
    return pending->result;
}

// Fills the system's cache of a file ahead of a writer, on helper threads: each reads ahead the stretch
// past the end of what was written, which the writer has made part of the file (a hole, read as zeros), so
// that the pages the writer's copies go to are already in the cache. Where the system is slow to back a
// first touch of memory (a virtual machine whose host took idle memory back), those touches then overlap
// the writing instead of standing in its way. Only a help: the reads change nothing in the file, and
// where the system reads nothing ahead the writer's copies take the pages as before.
class CacheFiller {
public:
    explicit CacheFiller(int Fd) : fd_(Fd) {}
    ~CacheFiller() { Stop(); }
    CacheFiller(const CacheFiller&) = delete;
    CacheFiller& operator=(const CacheFiller&) = delete;

    // The file now reaches Limit, and the writer is at Written: the helpers may read ahead up to Limit
    // (they start with the first call, from Written on).
    void Allow(int64_t Written, int64_t Limit) noexcept
    {
        limit_.store(Limit, std::memory_order_release);
        if (started_)
            return;
        started_ = true;
        next_.store(Written, std::memory_order_relaxed);
        try {
            for (int i = 0; i < kHelpers; ++i)
                helpers_.emplace_back([this] { Help(); });
        } catch (const std::system_error&) {
            // No thread to be had: the writer's copies take the pages.
        }
    }
    void Stop() noexcept
    {
        stop_.store(true, std::memory_order_release);
        for (std::thread& helper : helpers_)
            if (helper.joinable())
                helper.join();
        helpers_.clear();
    }

private:
    static constexpr int kHelpers = 2;
    static constexpr int64_t kStep = 8 << 20;

    void Help() noexcept
    {
        while (!stop_.load(std::memory_order_acquire)) {
            const int64_t at = next_.load(std::memory_order_relaxed);
            if (at + kStep > limit_.load(std::memory_order_acquire)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // until the writer extends the file
                continue;
            }
            int64_t expected = at;
            if (!next_.compare_exchange_weak(expected, at + kStep, std::memory_order_relaxed))
                continue;
            // In parts no longer than the least the system reads ahead in one call.
            constexpr int64_t kPart = 128 << 10;
            for (int64_t part = at; part < at + kStep; part += kPart)
                if (::readahead(fd_, part, kPart) != 0)
                    return; // nothing read ahead here: the writer's copies take the pages
        }
    }

    int fd_;
    bool started_ = false;
    std::atomic<int64_t> limit_{0}, next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> helpers_;
};

// Whether the file system of Fd keeps a file made longer as a hole, read ahead from the local disk: the
// file systems of local disks known to (others may write zeros, or be across a network).
bool KeepsHoles(int Fd) noexcept
{
    struct statfs fs {};
    if (::fstatfs(Fd, &fs) != 0)
        return false;
    constexpr long kExt = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E;
    const long type = static_cast<long>(fs.f_type);
    return type == kExt || type == kXfs || type == kBtrfs;
}

// Writes the rest of a file past the system's cache (O_DIRECT), straight on from where the file ends: a
// long stretch whose source lines up with the file's blocks goes from where it lies, the rest is gathered
// in buffers of its own first, a piece at a time. A writer thread of its own writes each gathered piece
// while the caller gathers the next into the other buffer, so the caller's work and the disk's overlap; the
// caller waits only when both buffers are full. Where the file system takes no such writes, or takes only
// part of one, the writing goes on through the cache. The descriptor's position moves with the writes.
// What the writer thread meets (an error, a write refused) comes back to the caller by the next Write or
// Stop.
class DirectWriter {
public:
    explicit DirectWriter(int Fd) noexcept : fd_(Fd) {}
    ~DirectWriter() { EndWriter(); }
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    bool Active() const noexcept { return active_; }
    bool Tried() const noexcept { return tried_; }
    // From At (where the file ends and its descriptor stands) on, if Allowed; tried once, false when the
    // file is not written so.
    bool Start(int64_t At, bool Allowed) noexcept
    {
        if (tried_)
            return false;
        tried_ = true;
        const int flags = ::fcntl(fd_, F_GETFL);
        if (!Allowed || At % kAlign != 0 || flags < 0)
            return false;
        // The buffers are backed by large pages where the system has them: a first touch of small ones
        // costs more than the copies into them.
        try {
            blocks_[0] = core::TPageBlock(kPiece);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (::fcntl(fd_, F_SETFL, flags | O_DIRECT) != 0)
            return false;
        buffer_ = blocks_[0].Data();
        flags_ = flags;
        at_ = At;
        active_ = true;
        // Without a second buffer or a thread, each piece is written before the next is gathered.
        try {
            blocks_[1] = core::TPageBlock(kPiece);
            spare_ = blocks_[1].Data();
            writer_ = std::thread([this] { Serve(); });
        } catch (const std::bad_alloc&) {
        } catch (const std::system_error&) {}
        return true;
    }
    // Writes Count bytes on; false with errno set when they (or bytes given before) cannot be. Makes the
    // interrupt check before each piece.
    bool Write(const char* Data, int64_t Count)
    {
        while (Count > 0) {
            if (!active_)
                return WriteAll(fd_, std::string_view(Data, static_cast<size_t>(Count)));
            // Where the source stands as far from a block's start as the file's end does, it lines up
            // once the gathered bytes fill their last block. Only a long stretch is worth the wait for
            // the writer that writing from the source needs.
            const bool lined =
                Count >= kPiece + kAlign &&
                (reinterpret_cast<std::uintptr_t>(Data) - static_cast<std::uintptr_t>(at_ + used_)) % kAlign == 0;
            if (lined && used_ % kAlign == 0) {
                if (used_ > 0 && !Flush())
                    return false;
                const int64_t n = kPiece;
                if (!Wait())
                    return false;
                if (!active_)
                    continue;
                if (!Put(Data, n))
                    return false;
                Data += n;
                Count -= n;
                continue;
            }
            int64_t n = std::min(Count, kPiece - used_);
            if (lined)
                n = std::min(n, kAlign - used_ % kAlign);
            std::memcpy(buffer_ + used_, Data, static_cast<size_t>(n));
            used_ += n;
            Data += n;
            Count -= n;
            if (used_ == kPiece && !Flush())
                return false;
        }
        return true;
    }
    // Waits for the pieces on their way, writes what is gathered through the cache (the file's last block
    // need not be whole) and writes through the cache from now on; false with errno set when it cannot.
    bool Stop() noexcept
    {
        if (!active_)
            return true;
        if (!Wait(false))
            return false;
        if (!active_)
            return WriteAll(fd_, std::string_view(buffer_, static_cast<size_t>(std::exchange(used_, 0))));
        Leave(fd_, flags_);
        active_ = false;
        const std::string_view rest(buffer_, static_cast<size_t>(used_));
        used_ = 0;
        return WriteAll(fd_, rest);
    }

private:
    static constexpr int64_t kAlign = 4096;
    static constexpr int64_t kPiece = 4 << 20;

    // Writes the gathered piece: hands it to the writer thread and gathers on in the other buffer.
    bool Flush()
    {
        const int64_t size = std::exchange(used_, 0);
        if (!Wait())
            return false;
        if (!active_) // the file system refused a piece before: the rest goes through the cache
            return WriteAll(fd_, std::string_view(buffer_, static_cast<size_t>(size)));
        if (!writer_.joinable())
            return Put(buffer_, size);
        core::CheckInterrupt();
        {
            const std::lock_guard lock(mutex_);
            job_ = buffer_;
            jobSize_ = size;
            busy_ = true;
        }
        changed_.notify_all();
        std::swap(buffer_, spare_);
        at_ += size;
        return true;
    }
    // Size bytes from Data, a whole number of blocks, where the file ends, written on this thread (the
    // writer idle).
    bool Put(const char* Data, int64_t Size)
    {
        core::CheckInterrupt();
        at_ += Size;
        bool left = false;
        if (const int error = WriteFrom(fd_, flags_, Data, Size, left); error != 0) {
            errno = error;
            return false;
        }
        active_ = !left;
        return true;
    }
    // Waits until the writer thread has written what it was given (making the interrupt check meanwhile
    // if one is installed and Checked); false with errno set when that failed.
    bool Wait(bool Checked = true)
    {
        if (!writer_.joinable())
            return true;
        std::unique_lock lock(mutex_);
        if (!Checked || core::t_interruptCheck == nullptr) {
            changed_.wait(lock, [this] { return !busy_; });
        } else {
            constexpr auto kPoll = std::chrono::milliseconds(2);
            while (!changed_.wait_for(lock, kPoll, [this] { return !busy_; })) {
                lock.unlock();
                core::CheckInterrupt();
                lock.lock();
            }
        }
        if (left_)
            active_ = false;
        if (error_ != 0) {
            errno = error_;
            return false;
        }
        return true;
    }
    // The writer thread: writes each piece it is given, until it is told to end.
    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return busy_ || quit_; });
            if (!busy_)
                return;
            const char* data = job_;
            const int64_t size = jobSize_;
            const bool direct = !left_ && error_ == 0;
            lock.unlock();
            bool left = !direct;
            int error = 0;
            if (direct)
                error = WriteFrom(fd_, flags_, data, size, left);
            else if (!WriteAll(fd_, std::string_view(data, static_cast<size_t>(size))))
                error = errno;
            lock.lock();
            left_ = left;
            if (error_ == 0)
                error_ = error;
            busy_ = false;
            changed_.notify_all();
        }
    }
    // Lets the writer thread finish what it was given and end.
    void EndWriter() noexcept
    {
        if (!writer_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
    // Writes Size bytes from Data past the cache where the file ends; where the file system refuses such
    // a write or takes only part of it, clears O_DIRECT (Flags: the descriptor's flags without it), sets
    // Left and writes the rest through the cache. 0 or the errno of the failure.
    static int WriteFrom(int Fd, int Flags, const char* Data, int64_t Size, bool& Left) noexcept
    {
        while (Size > 0 && !Left) {
            const ssize_t n = ::write(Fd, Data, static_cast<size_t>(Size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EINVAL)
                return errno;
            if (n < Size) {
                Leave(Fd, Flags); // refused, or written in part: the rest goes through the cache
                Left = true;
            }
            if (n > 0) {
                Data += n;
                Size -= n;
            }
        }
        if (Size > 0 && !WriteAll(Fd, std::string_view(Data, static_cast<size_t>(Size))))
            return errno;
        return 0;
    }
    static void Leave(int Fd, int Flags) noexcept { ::fcntl(Fd, F_SETFL, Flags); }

    int fd_;
    int flags_ = 0;
    bool tried_ = false, active_ = false;
    core::TPageBlock blocks_[2];
    char* buffer_ = nullptr; // where the caller gathers
    char* spare_ = nullptr;  // the other buffer, which the writer thread may be writing from
    int64_t at_ = 0;         // where the gathered bytes go in the file
    int64_t used_ = 0;       // the bytes gathered
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Shared with the writer thread under mutex_:
    const char* job_ = nullptr; // the piece given to write
    int64_t jobSize_ = 0;
    bool busy_ = false; // a piece is given and not yet written
    bool quit_ = false; // the writer is to end once idle
    bool left_ = false; // the file system refused a piece: the writing goes through the cache
    int error_ = 0;     // the first failure's errno
};

// The temporary file of a safe save, as a write-only stream over its descriptor; its errors name the file
// being saved. What is written goes to the disk a few megabytes behind the writing, so that the sync
// before the rename has little left to do: a save stopped by its caller between writes stops soon, and
// a large save does not fill the memory with unwritten pages. Past the first pieces the file is made
// longer than what was written, by a hole, so that helpers can fill the cache ahead of the writing
// (CacheFiller); Finish cuts it back to what was written. A save that writes straight on and is handed a
// block of g_directFrom or more, or has written its first piece, sends the rest to the disk past the
// system's cache (DirectWriter) where the file system takes such writes; the cache and its filling ahead
// stay for the others.
class TempFileStream : public TStream {
public:
    TempFileStream(int Fd, const std::string& FileName) : fd_(Fd), fileName_(FileName), filler_(Fd), direct_(Fd) {}
    int64_t Read(void*, int64_t) override
    {
        lastError_ = EBADF;
        return -1;
    }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (Count <= 0)
            return 0;
        // A large block goes out a piece at a time, each on its way to the disk before the next is
        // written: one write of a gigabyte would leave it all to the sync before the rename, and the system
        // copies such a write into its cache several times slower than it does pieces.
        const char* data = static_cast<const char*>(Buffer);
        for (int64_t done = 0; done < Count;) {
            if (!GoDirect(Count - done)) {
                lastError_ = errno;
                return -1;
            }
            if (direct_.Active()) {
                const bool written = direct_.Write(data + done, Count - done);
                position_ += Count - done;
                if (!direct_.Active())
                    started_ = waited_ = position_; // through the cache from here on
                if (!written) {
                    lastError_ = errno;
                    return -1;
                }
                break;
            }
            const int64_t n = std::min(Count - done, std::max<int64_t>(started_ + kWriteBehind - position_, 1));
            if (!WriteAll(fd_, std::string_view(data + done, static_cast<size_t>(n)))) {
                lastError_ = errno;
                return -1;
            }
            done += n;
            position_ += n;
            WriteBehind();
        }
        return Count;
    }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        straight_ = false;
        if (!Unpad())
            return -1;
        const int whence = Origin == soFromCurrent ? SEEK_CUR : Origin == soFromEnd ? SEEK_END : SEEK_SET;
        const int64_t at = ::lseek(fd_, static_cast<off_t>(Offset), whence);
        if (at >= 0)
            position_ = at;
        return at;
    }
    void SetSize(int64_t NewSize) override
    {
        straight_ = false;
        if (!Unpad() || ::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0)
            FileWriteError(fileName_, errno);
    }
    // After the last write: the file holds what was written and no more (EWriteError otherwise).
    void Finish()
    {
        if (!Unpad())
            FileWriteError(fileName_, errno);
    }
    [[noreturn]] void RaiseReadError() const override { FileReadError(fileName_, lastError_); }
    [[noreturn]] void RaiseWriteError() const override { FileWriteError(fileName_, lastError_); }

private:
    static constexpr int64_t kWriteBehind = 4 << 20;

    // Once a piece of kWriteBehind bytes is written, waits until the piece before it is on the disk and
    // starts writing this one. Only a hint: errors show in the sync before the rename. The wait may be long
    // while other programs keep the disk busy, so it is made with the interrupt check (WaitForDisk).
    void WriteBehind()
    {
        if (position_ - started_ < kWriteBehind)
            return;
        PadAhead();
        const int64_t waitFrom = waited_, waitTo = started_, start = started_, end = position_;
        WaitForDisk(fd_, [waitFrom, waitTo, start, end](int fd) {
            if (const core::SaveSyncHook hold = g_saveSync.load(std::memory_order_acquire))
                return hold(fd);
            if (waitTo > waitFrom)
                ::sync_file_range(fd, waitFrom, waitTo - waitFrom,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            ::sync_file_range(fd, start, end - start, SYNC_FILE_RANGE_WRITE);
            return 0;
        });
        waited_ = started_;
        started_ = position_;
    }

    // At the start of a piece, a save that has written straight on and is handed a block of g_directFrom
    // or more (Pending bytes still to write), or has written g_directAfter, goes on past the cache; the
    // filling of the cache ahead ends there and the file is cut back to what was written. False (errno
    // set) when the file cannot be cut.
    bool GoDirect(int64_t Pending) noexcept
    {
        if (!straight_ || position_ != started_ || direct_.Tried() ||
            (Pending < g_directFrom.load(std::memory_order_relaxed) &&
             position_ < g_directAfter.load(std::memory_order_relaxed)))
            return true;
        if (!Unpad())
            return false;
        // Only on the file systems of local disks known to take such writes as they should; elsewhere
        // (across a network, in memory, through a user's file system) the cache stays in between.
        direct_.Start(position_, KeepsHoles(fd_));
        return true;
    }
    // Keeps the file a stretch longer than what was written, once a save has written a few pieces and
    // only while it writes straight on, for the cache filler to read ahead into.
    void PadAhead() noexcept
    {
        constexpr int64_t kAhead = 64 << 20;
        if (unpadded_ || position_ < 2 * kWriteBehind || padded_ - position_ >= kAhead / 2)
            return;
        if (padded_ == 0 && !KeepsHoles(fd_)) {
            unpadded_ = true; // a longer file would cost writes of zeros, or reads over a network
            return;
        }
        if (::ftruncate(fd_, static_cast<off_t>(position_ + kAhead)) != 0) {
            unpadded_ = true; // the writes alone make the file
            return;
        }
        padded_ = position_ + kAhead;
        filler_.Allow(position_, padded_);
    }
    // Ends the writing past the cache, stops the filling ahead for good and cuts the file back to what
    // was written; false (errno set) when it cannot.
    bool Unpad() noexcept
    {
        if (direct_.Active()) {
            if (!direct_.Stop())
                return false;
            started_ = waited_ = position_;
        }
        if (unpadded_)
            return true;
        unpadded_ = true;
        filler_.Stop();
        return padded_ == 0 || ::ftruncate(fd_, static_cast<off_t>(position_)) == 0;
    }

    int fd_;
    const std::string& fileName_;
    CacheFiller filler_;
    DirectWriter direct_;
    bool straight_ = true;  // nothing was seeked or resized: the writes follow each other
    bool unpadded_ = false; // no more padding: the file was seeked in, resized or finished
    int64_t padded_ = 0;    // the file's length while it is padded (0: not padded)
    int lastError_ = 0;
    int64_t position_ = 0; // where the next write goes
    int64_t started_ = 0;  // the bytes before this are on their way to the disk
    int64_t waited_ = 0;   // and those before this are there
};

// Temporary names of a save of NAME: ".~NAME." and six letters or digits.
constexpr std::size_t kTempSuffixLength = 6;

std::string TempSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<std::uint64_t>(::getpid()) << 32);
    std::string suffix(kTempSuffixLength, 'A');
    for (char& c : suffix) {
        c = kChars[bits % 62];
        bits /= 62;
    }
    return suffix;
}

// The start of the temporary names of a save of Name in Folder: ".~" + Name + ".", with Name cut short
// where the whole temporary name would pass the file system's limit on a name (the target keeps its name).
std::string TempPrefix(const std::string& Folder, const std::string& Name)
{
    const long limit = ::pathconf(Folder.empty() ? "." : Folder.c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    const std::size_t room = nameMax > kTempSuffixLength + 3 ? nameMax - kTempSuffixLength - 3 : 1;
    return ".~" + Name.substr(0, room) + ".";
}

// Removes the temporary files of earlier saves of the same name whose process died before it renamed them.
// Every save holds a lock on its temporary file from before the file has a name until it is renamed, so
// a file whose lock can be taken belongs to no save that is still running.
void RemoveStaleTemporaries(const std::string& Folder, const std::string& Prefix)
{
    const core::DirHandle dir = core::OpenDir(Folder.empty() ? "." : Folder);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name.size() != Prefix.size() + kTempSuffixLength || name.substr(0, Prefix.size()) != Prefix)
            continue;
        const std::string path = Folder + std::string(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat byFd {
        }, byName{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byFd) == 0 && S_ISREG(byFd.st_mode) &&
            ::lstat(path.c_str(), &byName) == 0 && byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Gives the complete unnamed file its temporary name in the folder; errno when it cannot.
bool NameUnnamedFile(int fd, const std::string& Folder, const std::string& Prefix, std::string& Temp)
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Temp = Folder + Prefix + TempSuffix();
        if (::linkat(AT_FDCWD, self, AT_FDCWD, Temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the descriptor itself may be linked (that needs a capability).
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, Temp.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Closes the temporary file of a save given up on the way. The file has no name any more, and closing it
// waits for the pieces already on their way to the disk: a thread of its own does that, so that whoever
// stopped the save does not wait.
void CloseAbandoned(int fd) noexcept
{
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd); // no thread to be had: this one waits
    }
}

// The old file a save replaces is freed by its last close, and for a large file that takes a while (the
// system drops its cached pages and its blocks: about half a second a gigabyte). Held open across the
// rename, its last close goes to a helper thread and the save does not wait for it. -1 for a small file,
// one with other names, or one that cannot be opened at once.
int HoldReplacedFile(const std::string& target, const struct stat& old) noexcept
{
    constexpr off_t kLargeFile = 8 << 20;
    if (old.st_size < kLargeFile || old.st_nlink != 1)
        return -1;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat held {};
    if (fd >= 0 && (::fstat(fd, &held) != 0 || held.st_ino != old.st_ino || held.st_dev != old.st_dev)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// 0 or the errno of the sync that puts a save's new file on the disk before it is renamed.
int SyncFile(int fd) noexcept
{
    if (const core::SaveSyncHook sync = g_saveSync.load(std::memory_order_acquire))
        return sync(fd);
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The sync before the rename (WaitForDisk). When the interrupt check raises first, the save is given up
// before the rename: the old file stays as it was, the temporary file loses its name at once and is closed
// behind the save's back, and the error goes on. 0 or the sync's errno.
int SyncBeforeRename(int fd, const std::string& temp)
{
    const auto giveUp = OnScopeFailure([&] {
        if (!temp.empty())
            ::unlink(temp.c_str());
        CloseAbandoned(fd);
    });
    const int error = WaitForDisk(fd, SyncFile);
    core::CheckInterrupt(); // the last moment to give up: the rename follows
    return error;
}

} // namespace

core::SaveSyncHook core::SetSaveSyncForTests(SaveSyncHook Sync) noexcept
{
    return g_saveSync.exchange(Sync, std::memory_order_acq_rel);
}

int64_t core::SetSaveDirectBlockForTests(int64_t Bytes) noexcept
{
    return g_directFrom.exchange(Bytes, std::memory_order_relaxed);
}

int64_t core::SetSaveDirectAfterForTests(int64_t Bytes) noexcept
{
    return g_directAfter.exchange(Bytes, std::memory_order_relaxed);
}

void core::WriteFileSafely(const std::string& FileName, std::string_view Data)
{
    WriteFileSafely(FileName,
                    [Data](TStream& Out) { Out.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); });
}

void core::WriteFileSafely(const std::string& FileName, const std::function<void(TStream& Out)>& Write,
                           TSpecialFiles Special)
{
    // Write through a symbolic link to its target, so the link stays a link.
    std::string target = FileName;
    if (char* resolved = ::realpath(FileName.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        FileCreateError(FileName, EISDIR);
    // A file the user may not write is refused before anything is written, though the folder would let a
    // new file take its place.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        FileCreateError(FileName, errno);

    // Devices, pipes and other special files are written in place: renaming over them would replace them.
    if (exists && !S_ISREG(old.st_mode)) {
        if (Special == TSpecialFiles::Refuse)
            throw EFCreateError(Format("Cannot create file \"%s\". It is not a regular file", DisplayName(FileName)));
        TFileStream f(FileName, fmCreate);
        Write(f);
        return;
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string prefix = TempPrefix(folder, slash == std::string::npos ? target : target.substr(slash + 1));
    RemoveStaleTemporaries(folder, prefix);

    // The new text goes into a file without a name, which vanishes with the process if it dies; where the
    // file system has no unnamed files, into a named one at once.
    std::string temp;
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        temp = folder + prefix + "XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (fd < 0) {
        // The folder takes no new files. Writing the file in place would empty it before the new text is
        // complete, so the save fails and the old file stays as it was.
        FileCreateError(FileName, errno);
    }
    // Held until the rename: a later save sees that this temporary file is still in use.
    ::flock(fd, LOCK_EX);
    auto fail = [&](int error, bool creating) {
        ::close(fd);
        if (!temp.empty())
            ::unlink(temp.c_str());
        if (creating)
            FileCreateError(FileName, error);
        FileWriteError(FileName, error);
    };
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only the superuser may give the file away; the new file then belongs to the writer.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        // Keep the private mode of the temporary file rather than fail the save.
    }
    {
        const auto drop = OnScopeFailure([&] {
            if (!temp.empty())
                ::unlink(temp.c_str());
            CloseAbandoned(fd);
        });
        TempFileStream out(fd, FileName);
        Write(out);
        out.Finish();
    }
    if (const int error = SyncBeforeRename(fd, temp); error != 0)
        fail(error, false);
    if (unnamed && !NameUnnamedFile(fd, folder, prefix, temp)) {
        temp.clear();
        fail(errno, true);
    }
    const int replaced = exists ? HoldReplacedFile(target, old) : -1;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (replaced >= 0)
            ::close(replaced);
        fail(error, true);
    }
    if (replaced >= 0)
        CloseAbandoned(replaced);
    if (::close(fd) != 0)
        FileWriteError(FileName, errno);
}
