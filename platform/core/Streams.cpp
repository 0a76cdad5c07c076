// Stream classes over POSIX file descriptors and in-memory buffers.
#include "platform/core/Streams.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void ReadError() { throw EReadError("Stream read error"); }

[[noreturn]] void WriteError() { throw EWriteError("Stream write error"); }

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
        ReadError();
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count > 0 && Write(Buffer, Count) != Count)
        WriteError();
}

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
    int flags = O_CLOEXEC;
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
    if (fd_ >= 0) {
        // A folder opens for reading on POSIX but is no file for a stream.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            error = EISDIR;
        }
    }
    if (fd_ < 0) {
        if (create)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName, SysErrorMessage(error)));
        throw EFOpenError(Format("Cannot open file \"%s\". %s", FileName, SysErrorMessage(error)));
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count)
{
    int64_t done = 0;
    char* p = static_cast<char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done > 0 ? done : -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count)
{
    int64_t done = 0;
    const char* p = static_cast<const char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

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
    if (NewSize < 0 || ::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0)
        WriteError();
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

std::string core::ReadWholeFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    std::string data;
    // The size may be unknown (pipes, /proc) or change while reading: read until the end.
    const int64_t hint = f.Size();
    data.resize(static_cast<size_t>(std::max<int64_t>(hint, 0)) + 1);
    size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2 + 4096);
        const int64_t n = f.Read(data.data() + used, static_cast<int64_t>(data.size() - used));
        if (n < 0)
            ReadError();
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    data.resize(used);
    return data;
}

namespace {

// Writes all of Data to an open descriptor.
bool WriteAll(int fd, std::string_view Data)
{
    size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::write(fd, Data.data() + done, std::min<size_t>(Data.size() - done, 1 << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

namespace {

// The temporary file of a safe save, as a write-only stream over its descriptor.
class TempFileStream : public TStream {
public:
    explicit TempFileStream(int Fd) : fd_(Fd) {}
    int64_t Read(void*, int64_t) override { return -1; }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (Count <= 0)
            return 0;
        if (!WriteAll(fd_, std::string_view(static_cast<const char*>(Buffer), static_cast<size_t>(Count))))
            return -1;
        return Count;
    }
    int64_t Seek(int64_t Offset, int Origin) override
    {
        const int whence = Origin == soFromCurrent ? SEEK_CUR : Origin == soFromEnd ? SEEK_END : SEEK_SET;
        return ::lseek(fd_, static_cast<off_t>(Offset), whence);
    }
    void SetSize(int64_t NewSize) override
    {
        if (::ftruncate(fd_, static_cast<off_t>(NewSize)) != 0)
            WriteError();
    }

private:
    int fd_;
};

} // namespace

void core::WriteFileSafely(const std::string& FileName, std::string_view Data)
{
    WriteFileSafely(FileName,
                    [Data](TStream& Out) { Out.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); });
}

void core::WriteFileSafely(const std::string& FileName, const std::function<void(TStream& Out)>& Write)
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
        throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName, SysErrorMessage(EISDIR)));

    // Devices, pipes and other special files are written in place: renaming over them would replace them.
    if (exists && !S_ISREG(old.st_mode)) {
        TFileStream f(FileName, fmCreate);
        Write(f);
        return;
    }

    const size_t slash = target.rfind('/');
    std::string temp = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    temp += ".~";
    temp += slash == std::string::npos ? target : target.substr(slash + 1);
    temp += ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // The folder takes no new files. Writing the file in place would empty it before the new text is
        // complete, so the save fails and the old file stays as it was.
        const int error = errno;
        throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName, SysErrorMessage(error)));
    }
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
    try {
        TempFileStream out(fd);
        Write(out);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    bool ok = ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        if (!ok)
            WriteError();
        throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName, SysErrorMessage(error)));
    }
}
