// A file's text mapped into memory without reading it, kept as it is by a read lease: while the lease
// holds, no one may write or truncate the file, and when someone asks to, the text is first copied into
// private memory at the same addresses and the lease given up, so the text stays readable either way.
#pragma once

#include "platform/core/PageBlocks.h"

#include <cstddef>
#include <memory>

namespace core {

class TLeasedText {
public:
    // The text of the regular file open for reading as Handle (which stays the caller's), or nullptr when
    // it is empty or no lease can be had: the file is open for writing somewhere, belongs to someone else,
    // or its file system has no leases. A request to write the file is answered on the thread that called
    // Open, by a signal (SIGIO) that interrupts whatever it does.
    static std::unique_ptr<TLeasedText> Open(int Handle);
    ~TLeasedText();
    TLeasedText(const TLeasedText&) = delete;
    TLeasedText& operator=(const TLeasedText&) = delete;

    // The text; read-only memory, valid until the object goes.
    const char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }
    // Reads Count bytes from Offset of the text with the file's own reads (no page of the mapping is
    // touched); false when the system fails them.
    bool ReadAt(char* Buffer, std::size_t Count, std::size_t Offset) const noexcept;
    // Whether the text is still the file's (false once it was copied away because the lease broke).
    bool Leased() const noexcept;
    // Reads the file into private memory put where the text is mapped and gives the lease up: the text
    // stays at the same addresses, now in the returned block (large pages where it is that large), and
    // this object holds nothing any more. An empty block when the file cannot be read, std::bad_alloc when
    // memory runs out: nothing has changed then.
    TPageBlock TakeAsBlock();

private:
    TLeasedText() = default;
    // Gives the lease and the descriptor up (the mapping stays).
    void Release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1;
};

} // namespace core
