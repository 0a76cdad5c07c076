// TSharedFile: a file that several processes read and write at once, with positioned transfers and advisory
// locks on single bytes. The locks belong to this open file, not to the process: closing another handle of the
// same file keeps them, two TSharedFile objects of one process exclude each other, and every lock goes when
// its file is closed or its process ends (killed or not). Lock bytes may lie far past the end of the file;
// they never change its contents or size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class TSharedFile {
public:
    // What tells another writer's change from the file's last known state: size and change time.
    struct Stamp {
        std::int64_t size = -1;
        std::int64_t changed = 0; // nanoseconds
        bool operator==(const Stamp&) const = default;
    };

    TSharedFile() = default;
    ~TSharedFile();
    TSharedFile(const TSharedFile&) = delete;
    TSharedFile& operator=(const TSharedFile&) = delete;

    // Opens FileName for reading and writing; Create makes a missing file. False when the system refuses
    // (LastError tells why).
    bool Open(const std::string& FileName, bool Create);
    void Close() noexcept;
    bool IsOpen() const noexcept { return fd_ >= 0; }

    // The size in bytes, -1 on an error.
    std::int64_t Size() const;
    Stamp GetStamp() const;
    // Exactly Count bytes at Offset; false when the file ends first or the system fails.
    bool ReadAt(std::int64_t Offset, void* Buffer, std::size_t Count) const;
    // Up to Count bytes at Offset; the number read (less at the end of the file), -1 on an error.
    std::int64_t ReadSome(std::int64_t Offset, void* Buffer, std::size_t Count) const;
    bool WriteAt(std::int64_t Offset, const void* Buffer, std::size_t Count) const;
    bool Truncate(std::int64_t NewSize) const;

    // Exclusive locks of the byte at At: taken at once or not; taken within Timeout or not; released.
    bool TryLock(std::int64_t At) const;
    bool Lock(std::int64_t At, std::chrono::milliseconds Timeout) const;
    void Unlock(std::int64_t At) const noexcept;
    // True when another open file (of this process or another) holds the byte at At.
    bool LockedElsewhere(std::int64_t At) const;

    int LastError() const noexcept { return lastError_; }

private:
    int fd_ = -1;
    mutable int lastError_ = 0;
};

// A whole small file read at once; false when it is missing or unreadable.
bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::size_t MaxSize);
// Creates or empties FileName and writes Bytes; false when the system refuses.
bool WriteWholeFile(const std::string& FileName, const std::string& Bytes);
