// Read leases (fcntl F_SETLEASE) and their break signal. The leases in force are kept in a fixed table the
// signal handler reads; the handler copies a broken lease's text with calls that are safe in a handler
// (mmap, memcpy, mremap, fcntl, close) and never takes a lock.
#include "platform/core/LeasedText.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

struct Lease {
    // The lease's own descriptor while the text is the file's; -1 for a free slot or a copied text.
    std::atomic<int> fd{-1};
    std::atomic<bool> used{false};
    char* data = nullptr;
    std::size_t size = 0;
};

constexpr int kLeases = 64;
Lease gLeases[kLeases];

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t N, std::size_t To) { return (N + To - 1) / To * To; }

// Length bytes (a whole number of pages) on a large-page boundary: the file Fd from its start, read-only,
// or fresh memory asked to be backed by large pages when Fd is -1. Both start on the boundary so that a
// copy moved over the file's pages keeps its large pages (copying into small ones costs many times as much
// on a virtual machine). Only system calls: the signal handler uses it. nullptr when the system refuses.
char* MapAligned(std::size_t Length, int Fd) noexcept
{
    void* area = ::mmap(nullptr, Length + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(area);
    char* const aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kLargePage));
    void* p = Fd >= 0 ? ::mmap(aligned, Length, PROT_READ, MAP_PRIVATE | MAP_FIXED, Fd, 0)
                      : ::mmap(aligned, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) {
        ::munmap(start, Length + kLargePage);
        return nullptr;
    }
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    if (start + kLargePage > aligned)
        ::munmap(aligned + Length, static_cast<std::size_t>(start + kLargePage - aligned));
#ifdef MADV_HUGEPAGE
    if (Fd < 0)
        ::madvise(aligned, Length, MADV_HUGEPAGE);
#endif
    return aligned;
}

std::size_t MappedLength(std::size_t Size) { return RoundUp(Size, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))); }

// Copies the text of a lease whose break was asked for over its mapping, then gives the lease up. When
// memory for the copy cannot be had, the lease is kept: the writer waits (the system ends the lease after
// its break time).
void CopyAndRelease(Lease& L) noexcept
{
    const int fd = L.fd.load();
    if (fd < 0 || ::fcntl(fd, F_GETLEASE) == F_RDLCK)
        return;
    const std::size_t length = MappedLength(L.size);
    char* const copy = MapAligned(length, -1);
    if (copy == nullptr)
        return;
    std::memcpy(copy, L.data, L.size);
    ::mprotect(copy, length, PROT_READ);
    if (::mremap(copy, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, L.data) == MAP_FAILED) {
        ::munmap(copy, length);
        return;
    }
    L.fd.store(-1);
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
}

void OnLeaseBreak(int, siginfo_t*, void*)
{
    const int saved = errno;
    for (Lease& l : gLeases)
        if (l.used.load())
            CopyAndRelease(l);
    errno = saved;
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnLeaseBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGIO, &action, nullptr);
    });
}

// Keeps the break signal away from this thread while the table changes.
class BlockBreaks {
public:
    BlockBreaks()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGIO);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~BlockBreaks() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    BlockBreaks(const BlockBreaks&) = delete;
    BlockBreaks& operator=(const BlockBreaks&) = delete;

private:
    sigset_t old_;
};

} // namespace

namespace core {

std::unique_ptr<TLeasedText> TLeasedText::Open(int Handle)
{
    InstallHandler();
    const int fd = ::fcntl(Handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    BlockBreaks block;
    int slot = -1;
    for (int i = 0; i < kLeases && slot < 0; ++i) {
        bool expected = false;
        if (gLeases[i].used.compare_exchange_strong(expected, true))
            slot = i;
    }
    const auto give_up = [&] {
        if (slot >= 0)
            gLeases[slot].used.store(false);
        ::close(fd);
        return nullptr;
    };
    if (slot < 0)
        return give_up();
    // The break is told to this thread, and the lease is taken before the size is read: from then on
    // the file cannot change under the mapping.
    f_owner_ex owner{F_OWNER_TID, ::gettid()};
    struct stat st {};
    if (::fcntl(fd, F_SETSIG, SIGIO) != 0 || ::fcntl(fd, F_SETOWN_EX, &owner) != 0 ||
        ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return give_up();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return give_up();
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    char* const p = MapAligned(MappedLength(size), fd);
    if (p == nullptr) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return give_up();
    }
    std::unique_ptr<TLeasedText> text(new TLeasedText());
    text->data_ = p;
    text->size_ = size;
    text->slot_ = slot;
    Lease& l = gLeases[slot];
    l.data = text->data_;
    l.size = size;
    l.fd.store(fd);
    return text;
}

TLeasedText::~TLeasedText()
{
    Release();
    if (data_ != nullptr)
        ::munmap(data_, MappedLength(size_));
}

void TLeasedText::Release() noexcept
{
    if (slot_ < 0)
        return;
    Lease& l = gLeases[slot_];
    BlockBreaks block;
    const int fd = l.fd.exchange(-1);
    if (fd >= 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
    }
    l.data = nullptr;
    l.size = 0;
    l.used.store(false);
    slot_ = -1;
}

TPageBlock TLeasedText::TakeAsBlock()
{
    TPageBlock block(size_);
    {
        // A break now waits until the text has its new place (the handler then finds nothing to do).
        BlockBreaks block_breaks;
        if (!ReadAt(block.Data(), size_, 0))
            return TPageBlock();
        block.MoveTo(data_);
    }
    Release();
    data_ = nullptr;
    size_ = 0;
    return block;
}

bool TLeasedText::ReadAt(char* Buffer, std::size_t Count, std::size_t Offset) const noexcept
{
    const int fd = slot_ >= 0 ? gLeases[slot_].fd.load() : -1;
    if (fd < 0) {
        std::memcpy(Buffer, data_ + Offset, Count);
        return true;
    }
    while (Count > 0) {
        const ssize_t n = ::pread(fd, Buffer, Count, static_cast<off_t>(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !Leased() && (std::memcpy(Buffer, data_ + Offset, Count), true); // copied meanwhile
        Buffer += n;
        Count -= static_cast<std::size_t>(n);
        Offset += static_cast<std::size_t>(n);
    }
    return true;
}

bool TLeasedText::Leased() const noexcept { return slot_ >= 0 && gLeases[slot_].fd.load() >= 0; }

} // namespace core
