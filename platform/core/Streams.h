// Byte streams: the abstract TStream, files (TFileStream) and memory buffers (TMemoryStream, TStringStream).
#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Seek origins.
enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// Open modes of TFileStream: one access mode, optionally or-ed with a share flag. The share flags are
// accepted and ignored (files are not locked against other programs).
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
// Creates the file, or empties an existing one, and opens it for reading and writing.
constexpr uint16_t fmCreate = 0xFF00;

class TStream : public TObject {
public:
    // Transfer up to Count bytes; the result is the number moved (0 at the end; -1 when the system
    // reports an error before anything moved).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Moves the position; the result is the new position from the beginning.
    virtual int64_t Seek(int64_t Offset, int Origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize) = 0;

    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }
    // Exactly Count bytes or EReadError / EWriteError (RaiseReadError, RaiseWriteError).
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // The errors of a read or write that fell short: "Stream read error" / "Stream write error"; a file
    // stream names its file and the system's reason.
    [[noreturn]] virtual void RaiseReadError() const;
    [[noreturn]] virtual void RaiseWriteError() const;
    // Copies Count bytes from Source's position; Count 0 copies the whole of Source from its start.
    int64_t CopyFrom(TStream& Source, int64_t Count);
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError "Cannot open file \"%s\". %s" or, with fmCreate, EFCreateError
    // "Cannot create file \"%s\". %s"; the second text is the system's reason.
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;
    const std::string& FileName() const noexcept { return fileName_; }
    // EReadError "Cannot read file \"%s\". %s" / EWriteError "Cannot write file \"%s\". %s" with the reason
    // of the last failed transfer (a write the device took nothing of counts as a full device).
    [[noreturn]] void RaiseReadError() const override;
    [[noreturn]] void RaiseWriteError() const override;

private:
    std::string fileName_;
    int fd_ = -1;
    int lastError_ = 0;
};

// A growable buffer in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t NewSize) override;

    void* Memory() noexcept { return data_.data(); }
    const void* Memory() const noexcept { return data_.data(); }
    void Clear() noexcept;
    // Replace the contents with the whole of Stream (or the file); position 0 afterwards. On failure the
    // contents stay as they were.
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToStream(TStream& Stream);
    // Writes through a temporary file, so a failure leaves any earlier file untouched.
    void SaveToFile(const std::string& FileName);

protected:
    std::string data_;
    int64_t position_ = 0;
};

// A memory stream over a string.
class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(std::string_view AString = {}) { data_.assign(AString); }
    const std::string& DataString() const noexcept { return data_; }
    // Up to Count bytes from the position on.
    std::string ReadString(int64_t Count);
    void WriteString(std::string_view S) { WriteBuffer(S.data(), static_cast<int64_t>(S.size())); }
};

namespace core {
// Writes Data to FileName through a temporary file in the same folder that replaces it only when complete.
// Keeps the mode (and, where allowed, the owner) of an existing file and writes through a symbolic link to
// its target; special files (devices, pipes) are written in place. Raises EFCreateError when the file cannot
// be created (also in a folder that takes no new files, or over a file the user may not write: the old file
// is kept), EWriteError when writing fails; both name the file and give the system's reason. No partial file
// remains, not even when the process is killed while it writes: the new text goes into an unnamed file of
// the target's folder that gets a name only when it is complete, and the next save of the same name removes
// what a killed save may have left between naming and renaming. With an interrupt check installed on the
// thread (CheckInterrupt), the save makes the check while it writes and while it waits for the new file to
// reach the disk; when the check raises, the save is given up before the rename and the old file stays.
void WriteFileSafely(const std::string& FileName, std::string_view Data);
// What a save does with a name that is a device, a pipe or another special file.
enum class TSpecialFiles { WriteInPlace, Refuse };
// The same with the content written by Write into the stream it is given (the temporary file, unbuffered:
// write large blocks), so a large text need not be held in memory as one piece first. With Refuse, a
// special file is not opened at all: EFCreateError says it is not a regular file.
void WriteFileSafely(const std::string& FileName, const std::function<void(TStream& Out)>& Write,
                     TSpecialFiles Special = TSpecialFiles::WriteInPlace);
// For tests: the sync that puts a safe save's new file on the disk before the rename (fsync while none is
// set), returning 0 or the system's error number; gives back the one set before. While one is set it also
// stands for the waits of a large save for the pieces it has written so far. A save made while an
// interrupt check is installed on its thread (CheckInterrupt) makes these waits with that check, so a
// test can hold one back and stop the save meanwhile.
using SaveSyncHook = int (*)(int Fd);
SaveSyncHook SetSaveSyncForTests(SaveSyncHook Sync) noexcept;
// For tests: the size of a block that makes a save writing straight on write the rest past the system's
// cache (on the file systems of local disks, from the end of a piece on); gives back the one set before.
int64_t SetSaveDirectBlockForTests(int64_t Bytes) noexcept;
// For tests: how much a save writing straight on writes through the system's cache before it writes the
// rest past it (on the file systems of local disks); gives back the one set before.
int64_t SetSaveDirectAfterForTests(int64_t Bytes) noexcept;
// The whole of a file, read to its end whatever size it reports (EFOpenError when it cannot be opened,
// EReadError when reading fails or the file holds more than Limit bytes).
std::string ReadWholeFile(const std::string& FileName, int64_t Limit = INT64_MAX);
} // namespace core
