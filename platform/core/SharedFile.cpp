/*
 * Wraps one POSIX descriptor for positioned reads and writes, one-byte advisory locks and change
 * stamps, and adds two helpers that read or write a whole file through a descriptor of their own.
 * Every member works on fd_, so Open must succeed before any other call. Close sets fd_ back to -1
 * and is called by Open and the destructor. A failing call leaves its errno in lastError_.
 */
#include "platform/core/SharedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

// Open-file-description locks: held by the open file, so closing another descriptor of the same file does
// not drop them (as it would classic record locks), and two opens in one process exclude each other.

namespace {

// Type is F_WRLCK to take the byte or F_UNLCK to free it. F_OFD_SETLK never waits, so a byte held
// by another open file fails at once, with errno copied into error.
bool SetLock(int fd, std::int64_t at, short type, int& error) noexcept
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(at);
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    error = errno;
    return false;
}

} // namespace

TSharedFile::~TSharedFile() { Close(); }

bool TSharedFile::Open(const std::string& FileName, bool Create)
{
    // Closes any descriptor held before, so a second Open does not leak it.
    Close();
    int flags = O_RDWR | O_CLOEXEC;
    if (Create)
        flags |= O_CREAT;
    do
        fd_ = ::open(FileName.c_str(), flags, 0666);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        lastError_ = errno;
        return false;
    }
    struct stat st {};
    // If fstat fails, st stays zeroed and S_ISDIR is false, so the error is EINVAL; only regular
    // files stay open.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        lastError_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        Close();
        return false;
    }
    return true;
}

void TSharedFile::Close() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::int64_t TSharedFile::Size() const
{
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        lastError_ = errno;
        return -1;
    }
    return st.st_size;
}

TSharedFile::Stamp TSharedFile::GetStamp() const
{
    struct stat st {};
    Stamp s;
    if (fstat(fd_, &st) != 0)
        return s;
    s.size = st.st_size;
    // The change time as one count of nanoseconds, e.g. 2 s and 5 ns gives 2000000005. A failed
    // fstat returns the default stamp, size -1.
    s.changed = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::int64_t TSharedFile::ReadSome(std::int64_t Offset, void* Buffer, std::size_t Count) const
{
    std::size_t done = 0;
    auto* out = static_cast<char*>(Buffer);
    // pread may return fewer bytes than asked, so the loop goes on until Count is met or pread
    // returns 0 at the end; e.g. 100 bytes asked at offset 950 of a 1000-byte file gives 50.
    while (done < Count) {
        const ssize_t n = pread(fd_, out + done, Count - done, static_cast<off_t>(Offset + std::int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            lastError_ = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool TSharedFile::ReadAt(std::int64_t Offset, void* Buffer, std::size_t Count) const
{
    // A Count of 0 reads 0 bytes and so returns true; -1 never equals Count.
    return ReadSome(Offset, Buffer, Count) == static_cast<std::int64_t>(Count);
}

bool TSharedFile::WriteAt(std::int64_t Offset, const void* Buffer, std::size_t Count) const
{
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(Buffer);
    while (done < Count) {
        const ssize_t n = pwrite(fd_, in + done, Count - done, static_cast<off_t>(Offset + std::int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes is counted as a full device (ENOSPC), so the loop cannot
        // spin forever.
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TSharedFile::Truncate(std::int64_t NewSize) const
{
    if (ftruncate(fd_, static_cast<off_t>(NewSize)) == 0)
        return true;
    lastError_ = errno;
    return false;
}

bool TSharedFile::TryLock(std::int64_t At) const { return SetLock(fd_, At, F_WRLCK, lastError_); }

bool TSharedFile::Lock(std::int64_t At, std::chrono::milliseconds Timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    auto pause = std::chrono::microseconds(50);
    // Only contention (EAGAIN, EACCES) or an interrupted call is retried; the pause doubles from
    // 50 µs to at most 1000 µs. A Timeout of 0 gives one try.
    while (!TryLock(At)) {
        if (lastError_ != EAGAIN && lastError_ != EACCES && lastError_ != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    return true;
}

void TSharedFile::Unlock(std::int64_t At) const noexcept
{
    // Errors are dropped here, so lastError_ keeps its value.
    int ignored = 0;
    SetLock(fd_, At, F_UNLCK, ignored);
}

bool TSharedFile::LockedElsewhere(std::int64_t At) const
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(At);
    fl.l_len = 1;
    // F_OFD_GETLK reports only a lock of another open file; this file's own lock does not
    // conflict, so l_type stays F_UNLCK.
    if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
        lastError_ = errno;
        return true; // unknown: taken as held, so nothing of another user is freed
    }
    return fl.l_type != F_UNLCK;
}

bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::size_t MaxSize)
{
    Bytes.clear();
    int fd = -1;
    do
        fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Reads at most MaxSize bytes; a longer file gives its first MaxSize bytes and true.
    Bytes.resize(MaxSize);
    std::size_t got = 0;
    bool ok = true;
    while (got < MaxSize) {
        const ssize_t n = read(fd, Bytes.data() + got, MaxSize - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error makes the result false, but the bytes read before it stay in Bytes.
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    Bytes.resize(got);
    return ok;
}

bool WriteWholeFile(const std::string& FileName, const std::string& Bytes)
{
    int fd = -1;
    do
        fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < Bytes.size()) {
        const ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close is checked as well, since a write error may show only when the file is closed.
    return ::close(fd) == 0 && ok;
}
