// Line records in chunks, line bytes in page blocks with size-class free lists.
#include "editor/store/ybLineStorage.h"

#include "editor/store/ybSupportProcs.h"
#include "platform/core/Processors.h"
#include "platform/core/ScopeGuard.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------------------------------------
// Records

namespace {

// The pool's blocks grow from this many chunks to 128 times as many.
constexpr std::size_t kFirstPoolChunks = 4;
constexpr std::size_t kPoolGrowth = 128;

// Room for N items in V, grown by doubling so that adding items one by one costs a constant each.
template <typename T>
void MakeRoom(std::vector<T>& V, std::size_t N)
{
    if (V.capacity() < N)
        V.reserve(std::max(N, 2 * V.capacity()));
}

// The lines of a text from a place on, as Cut reads them: the next CR or LF found as FindLineBreak finds
// it, 64 bytes compared at once and their hits kept, so that a line that ends in the block in hand costs a
// few instructions and a compare of the text is made once for every 64 bytes.
class LineWalk {
public:
    LineWalk(const char* From, const char* End) noexcept : at_(From), end_(End) {}
    const char* At() const noexcept { return at_; }
    // The next line's text; the walk goes on after its line break.
    [[gnu::always_inline]] std::string_view Next() noexcept
    {
        const char* const text = at_;
        const char* const stop = Break(text);
        const char* past = stop;
        if (past < end_) {
            ++past;
            if (*stop == '\r' && past < end_ && *past == '\n')
                ++past;
        }
        at_ = past;
        return std::string_view(text, static_cast<std::size_t>(stop - text));
    }

private:
    static constexpr std::ptrdiff_t kBlock = 64;
    // The first CR or LF at or after From, or the end.
    [[gnu::always_inline]] const char* Break(const char* From) noexcept
    {
#if defined(__SSE2__)
        if (base_ != nullptr && From >= base_ && From < base_ + kBlock) {
            const std::uint64_t rest = bits_ >> (From - base_);
            if (rest != 0)
                return From + std::countr_zero(rest);
            return Search(base_ + kBlock);
        }
        return Search(From);
#else
        return From + FindLineBreak(std::string_view(From, static_cast<std::size_t>(end_ - From)), 0);
#endif
    }
#if defined(__SSE2__)
    // As Break, block by block from From on.
    const char* Search(const char* From) noexcept
    {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const auto part = [&](const char* P) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
        };
        for (base_ = From; end_ - base_ >= kBlock; base_ += kBlock) {
            bits_ = part(base_) | part(base_ + 16) << 16 | part(base_ + 32) << 32 | part(base_ + 48) << 48;
            if (bits_ != 0)
                return base_ + std::countr_zero(bits_);
        }
        From = base_;
        base_ = nullptr;
        return From + FindLineBreak(std::string_view(From, static_cast<std::size_t>(end_ - From)), 0);
    }
    const char* base_ = nullptr; // the block whose hits bits_ holds, nullptr for none
    std::uint64_t bits_ = 0;
#endif
    const char* at_;
    const char* end_;
};

} // namespace

TybLineRecords::Chunk TybLineRecords::NewChunk(Slots Kind)
{
    Chunk c;
    if (Kind == Slots::Objects)
        c.objects = std::make_unique<TObject*[]>(kChunk);
    c.slots = Kind;
    if (!spare_.empty()) {
        c.recs = spare_.back().recs;
        c.codes = spare_.back().codes;
        spare_.pop_back();
        return c;
    }
    MakeRoom(spare_, made_ + 1);
    if (poolUsed_ == poolPieces_) {
        const std::size_t pieces =
            pool_.empty() ? kFirstPoolChunks : std::min(poolPieces_ * 2, kFirstPoolChunks * kPoolGrowth);
        MakeRoom(pool_, pool_.size() + 1);
        // The records are left unset: their pages are touched only as records are written.
        pool_.emplace_back(pieces * (kRecBytes + kCodeBytes));
        poolPieces_ = pieces;
        poolUsed_ = 0;
    }
    char* const base = pool_.back().Data();
    c.recs = reinterpret_cast<TybLineRec*>(base + poolUsed_ * kRecBytes);
    c.codes = reinterpret_cast<std::uint8_t*>(base + poolPieces_ * kRecBytes + poolUsed_ * kCodeBytes);
    c.zeroCodes = Kind == Slots::None;
    ++poolUsed_;
    ++made_;
    return c;
}

void TybLineRecords::DropChunk(std::size_t At) noexcept
{
    spare_.push_back(Piece{chunks_[At].recs, chunks_[At].codes}); // has room: see made_
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(At));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(At));
}

void TybLineRecords::AddChunk()
{
    MakeRoom(chunks_, chunks_.size() + 1);
    MakeRoom(starts_, chunks_.size() + 1);
    Chunk c = NewChunk(Slots::None);
    chunks_.push_back(std::move(c)); // cannot fail: room reserved
    starts_.push_back(0);            // made right when first looked for
}

std::size_t TybLineRecords::ChunkOf(std::size_t Index) const noexcept
{
    const std::size_t c = cached_;
    if (c <= valid_ && c < chunks_.size() && Index - starts_[c] < chunks_[c].count)
        return c;
    const std::size_t last = chunks_.size() - 1;
    while (valid_ < last && starts_[valid_] + chunks_[valid_].count <= Index) {
        starts_[valid_ + 1] = starts_[valid_] + chunks_[valid_].count;
        ++valid_;
    }
    const auto first = starts_.begin();
    cached_ = static_cast<std::size_t>(std::upper_bound(first, first + static_cast<std::ptrdiff_t>(valid_) + 1, Index) -
                                       first) -
              1;
    return cached_;
}

std::size_t TybLineRecords::Texts(int Index, std::size_t Max, std::string_view* Out) const noexcept
{
    const auto index = static_cast<std::size_t>(Index);
    const std::size_t c = ChunkOf(index);
    return ChunkTexts(c, index - starts_[c], Max, Out, textPlace_);
}

std::size_t TybLineRecords::ChunkTexts(std::size_t c, std::size_t offset, std::size_t Max, std::string_view* Out,
                                       TextPlace& Place) const noexcept
{
    const Chunk& chunk = chunks_[c];
    const std::size_t n = std::min(Max, chunk.count - offset);
    if (chunk.uncut == nullptr) {
        for (std::size_t k = 0; k < n; ++k)
            Out[k] = std::string_view(chunk.recs[offset + k].Data, chunk.recs[offset + k].Size);
        return n;
    }
    // As Cut reads the lines, without writing their records.
    const char* const end = chunk.uncutEnd;
    std::size_t line = 0;
    const char* p = chunk.uncut;
    if (Place.uncut == chunk.uncut && Place.chunk == c && Place.line <= offset) {
        line = Place.line;
        p = Place.at;
    }
    LineWalk walk(p, end);
    for (; line < offset; ++line)
        walk.Next();
    for (std::size_t k = 0; k < n; ++k)
        Out[k] = walk.Next();
    Place = TextPlace{c, chunk.uncut, offset + n, walk.At()};
    return n;
}

std::size_t TybLineRecords::ChunkChars(std::size_t C) const noexcept
{
    const Chunk& chunk = chunks_[C];
    if (chunk.chars != kCharsUnknown)
        return chunk.chars;
    // A chunk not cut yet was given its count (see AppendUncut).
    Cut(C);
    std::size_t chars = 2 * chunk.count;
    summed_ += chunk.count;
    for (std::size_t i = 0; i < chunk.count; ++i)
        chars += chunk.recs[i].Size;
    chunk.chars = chars;
    return chars;
}

std::size_t TybLineRecords::CharsBefore(std::size_t Index) const noexcept
{
    if (Index >= count_) {
        std::size_t chars = 0;
        for (std::size_t c = 0; c < chunks_.size(); ++c)
            chars += ChunkChars(c);
        return chars;
    }
    const std::size_t at = ChunkOf(Index);
    std::size_t chars = 0;
    for (std::size_t c = 0; c < at; ++c)
        chars += ChunkChars(c);
    Cut(at);
    const Chunk& chunk = chunks_[at];
    const std::size_t n = Index - starts_[at];
    for (std::size_t i = 0; i < n; ++i)
        chars += chunk.recs[i].Size + std::size_t{2};
    summed_ += n;
    return chars;
}

std::size_t TybLineRecords::RecordAtChar(std::size_t At, std::size_t& Start) const noexcept
{
    std::size_t chars = 0;
    std::size_t first = 0;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const std::size_t n = ChunkChars(c);
        if (At - chars >= n) {
            chars += n;
            first += chunks_[c].count;
            continue;
        }
        Cut(c);
        const Chunk& chunk = chunks_[c];
        for (std::size_t i = 0; i < chunk.count; ++i) {
            const std::size_t size = chunk.recs[i].Size + std::size_t{2};
            if (At - chars < size) {
                Start = chars;
                summed_ += i + 1;
                return first + i;
            }
            chars += size;
        }
        summed_ += chunk.count;
        first += chunk.count;
    }
    Start = chars;
    return count_;
}

bool TybLineRecords::ReadyRanges(int First, int Last)
{
    if (codes_->Missed())
        return false;
    const std::size_t first = ChunkOf(static_cast<std::size_t>(First));
    const std::size_t last = ChunkOf(static_cast<std::size_t>(Last));
    for (std::size_t c = first; c <= last; ++c)
        if (chunks_[c].slots == Slots::Objects)
            return false;
    for (std::size_t c = first; c <= last; ++c) {
        Chunk& chunk = chunks_[c];
        if (chunk.slots == Slots::None)
            StartCodes(chunk);
    }
    return true;
}

TybLineRecords::~TybLineRecords() { StopBacking(); }

void TybLineRecords::StopBacking() const noexcept
{
    if (backing_ == nullptr)
        return;
    backing_->stop.store(true, std::memory_order_relaxed);
    backing_->helper.join();
    backing_.reset();
}

void TybLineRecords::BackSlots() const noexcept
{
    StopBacking();
    // Each block's columns lie side by side after its records; the newest block's only as far as its
    // pieces are handed out.
    struct Stretch {
        char* data;
        std::size_t length;
    };
    std::vector<Stretch> stretches;
    std::size_t total = 0;
    try {
        stretches.reserve(pool_.size());
        for (std::size_t b = 0; b < pool_.size(); ++b) {
            const core::TPageBlock& block = pool_[b];
            const std::size_t pieces = block.Size() / (kRecBytes + kCodeBytes);
            const std::size_t used = b + 1 == pool_.size() ? poolUsed_ : pieces;
            stretches.push_back(Stretch{block.Data() + pieces * kRecBytes, used * kCodeBytes});
            total += used * kCodeBytes;
        }
    } catch (const std::bad_alloc&) {
        return; // only a help
    }
    // Below a large page a helper costs more to start than the backing takes.
    if (total >= core::TPageBlock::kLargePage && core::UsableProcessors() >= 2) {
        try {
            backing_ = std::make_unique<Backing>();
            Backing& backing = *backing_;
            backing.helper = std::thread([&backing, stretches = std::move(stretches)] {
                // A few large pages a step, so that a stop is soon seen.
                constexpr std::size_t kStep = 4 * core::TPageBlock::kLargePage;
                for (const Stretch& s : stretches)
                    for (std::size_t at = 0; at < s.length; at += kStep) {
                        if (backing.stop.load(std::memory_order_relaxed))
                            return;
                        core::TPageBlock::Back(s.data + at, std::min(kStep, s.length - at));
                    }
            });
            return;
        } catch (const std::exception&) {
            backing_.reset(); // no thread to be had: backed here
        }
    }
    for (const Stretch& s : stretches)
        core::TPageBlock::Back(s.data, s.length);
}

std::size_t TybLineRecords::ChunkBytes(int Index, int& Next) const noexcept
{
    const auto index = static_cast<std::size_t>(Index);
    const std::size_t c = ChunkOf(index);
    const Chunk& chunk = chunks_[c];
    const std::size_t offset = index - starts_[c];
    Next = static_cast<int>(starts_[c] + chunk.count);
    if (chunk.uncut != nullptr) {
        // As many bytes from each line on as the chunk's lines have on average.
        const auto bytes = static_cast<std::size_t>(chunk.uncutEnd - chunk.uncut);
        return offset == 0 ? bytes : bytes / chunk.count * (chunk.count - offset);
    }
    // Where the lines lie packed, as a loaded text's do, the span from the first to the end of the last;
    // otherwise a guess.
    const TybLineRec& first = chunk.recs[offset];
    const TybLineRec& last = chunk.recs[chunk.count - 1];
    const std::size_t lines = chunk.count - offset;
    const auto from = reinterpret_cast<std::uintptr_t>(first.Data);
    const auto to = reinterpret_cast<std::uintptr_t>(last.Data) + last.Room;
    if (to >= from && to - from >= lines && (to - from) / lines <= kybMaxLineSize)
        return to - from;
    return lines * 64;
}

std::size_t TybLineRecords::Cursor::ChunkOf(std::size_t Index) noexcept
{
    const TybLineRecords& r = records_;
    if (chunk_ <= r.valid_ && Index - r.starts_[chunk_] < r.chunks_[chunk_].count)
        return chunk_;
    const auto first = r.starts_.begin();
    chunk_ = static_cast<std::size_t>(
                 std::upper_bound(first, first + static_cast<std::ptrdiff_t>(r.valid_) + 1, Index) - first) -
             1;
    return chunk_;
}

std::size_t TybLineRecords::Cursor::Texts(int Index, std::size_t Max, std::string_view* Out) noexcept
{
    const auto index = static_cast<std::size_t>(Index);
    const std::size_t c = ChunkOf(index);
    return records_.ChunkTexts(c, index - records_.starts_[c], Max, Out, place_);
}

template <class Fn>
void TybLineRecords::Cursor::EachSlotRun(int Index, std::size_t N, Fn&& Run) noexcept
{
    auto i = static_cast<std::size_t>(Index);
    while (N > 0) {
        const std::size_t c = ChunkOf(i);
        const Chunk& chunk = records_.chunks_[c];
        const std::size_t offset = i - records_.starts_[c];
        const std::size_t n = std::min(N, chunk.count - offset);
        Run(chunk.codes + offset, n);
        N -= n;
        i += n;
    }
}

void TybLineRecords::Cursor::Ranges(int Index, std::int32_t* Out, std::size_t N) noexcept
{
    const Codes& codes = *records_.codes_;
    EachSlotRun(Index, N, [&Out, &codes](const std::uint8_t* Slots, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            Out[k] = codes.Value(Slots[k]);
        Out += n;
    });
}

void TybLineRecords::Cursor::SetRanges(int Index, const std::int32_t* Values, std::size_t N) noexcept
{
    if (missed_)
        return;
    Codes& codes = *records_.codes_;
    EachSlotRun(Index, N, [this, &Values, &codes](std::uint8_t* Slots, std::size_t n) {
        if (missed_ || codes.Encode(Values, n, Slots) < n)
            missed_ = true;
        Values += n;
    });
}

TybLineRecords::Place TybLineRecords::LocateAfresh(std::size_t Index) const noexcept
{
    if (chunks_.empty())
        return Place{0, 0};
    const std::size_t last = chunks_.size() - 1;
    // Brings the first line numbers up to date as far as the chunk that holds Index.
    while (valid_ < last && starts_[valid_] + chunks_[valid_].count <= Index) {
        starts_[valid_ + 1] = starts_[valid_] + chunks_[valid_].count;
        ++valid_;
    }
    if (Index >= count_) {
        Cut(last);
        return Place{last, chunks_[last].count};
    }
    const auto first = starts_.begin();
    const std::size_t c = static_cast<std::size_t>(
                              std::upper_bound(first, first + static_cast<std::ptrdiff_t>(valid_) + 1, Index) - first) -
                          1;
    Cut(c);
    cached_ = c;
    return Place{c, Index - starts_[c]};
}

void TybLineRecords::Cut(std::size_t At) const noexcept
{
    // The records' memory was set aside when the chunk was added: cutting only writes it.
    auto& c = const_cast<Chunk&>(chunks_[At]);
    if (c.uncut == nullptr)
        return;
    char* p = c.uncut;
    const char* const end = c.uncutEnd;
    for (std::size_t i = 0; i < c.count; ++i) {
        const std::size_t rest = static_cast<std::size_t>(end - p);
        const std::size_t size = FindLineBreak(std::string_view(p, rest), 0);
        std::size_t next = size;
        if (next < rest) {
            ++next;
            if (p[size] == '\r' && next < rest && p[next] == '\n')
                ++next;
        }
        c.recs[i] = TybLineRec{p, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(next)};
        p += next;
    }
    c.uncut = nullptr;
    c.uncutEnd = nullptr;
}

void TybLineRecords::AppendUncut(char* Text, const char* End, std::size_t Lines, std::size_t Chars)
{
    AddChunk();
    Chunk& c = chunks_.back();
    c.count = Lines;
    c.chars = Chars;
    c.uncut = Text;
    c.uncutEnd = End;
    count_ += Lines;
}

void TybLineRecords::Changed(std::size_t At) noexcept
{
    if (chunks_.empty()) {
        valid_ = cached_ = 0;
        return;
    }
    At = std::min(At, chunks_.size() - 1);
    valid_ = std::min(valid_, At);
    cached_ = At;
}

bool TybLineRecords::Codes::Find(std::int32_t Value, std::uint8_t& Code) noexcept
{
    const auto key = static_cast<std::uint32_t>(Value);
    // True with At the code when Key has one; false with At the empty place where it goes.
    const auto probe = [this, key](std::size_t& At) {
        for (At = PlaceOf(key);; At = (At + 1) % kPlaces) {
            const std::uint64_t p = places_[At].load(std::memory_order_acquire);
            if (p == 0)
                return false;
            if (static_cast<std::uint32_t>(p >> 9) == key) {
                At = p & 0xFF;
                return true;
            }
        }
    };
    std::size_t at = 0;
    if (!probe(at)) {
        // Held only while a code is given; a holder the system stopped is let run.
        while (giving_.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
        // Another cursor may have given it meanwhile.
        if (!probe(at)) {
            if (given_ == values_.size()) {
                giving_.clear(std::memory_order_release);
                missed_.store(true, std::memory_order_relaxed);
                return false;
            }
            const std::size_t code = given_++;
            values_[code].store(Value, std::memory_order_relaxed);
            places_[at].store(std::uint64_t{key} << 9 | 256 | code, std::memory_order_release);
            at = code;
        }
        giving_.clear(std::memory_order_release);
    }
    Code = static_cast<std::uint8_t>(at);
    return true;
}

std::size_t TybLineRecords::Codes::Encode(const std::int32_t* Values, std::size_t N, std::uint8_t* Out) noexcept
{
    // The codes of the values met last, by a few bits of each: line states change every few lines between
    // a handful of values, and a look-up here costs no mispredicted branch.
    std::array<std::int32_t, 32> seen{}; // value 0 is code 0
    std::array<std::uint8_t, 32> coded{};
    for (std::size_t k = 0; k < N; ++k) {
        const std::int32_t value = Values[k];
        const std::size_t at = (static_cast<std::uint32_t>(value) * 0x9E3779B1u) >> 27;
        if (seen[at] != value) [[unlikely]] {
            if (!Find(value, coded[at]))
                return k;
            seen[at] = value;
        }
        Out[k] = coded[at];
    }
    return N;
}

void TybLineRecords::Codes::Reset() noexcept
{
    for (auto& p : places_)
        p.store(0, std::memory_order_relaxed);
    for (auto& v : values_)
        v.store(0, std::memory_order_relaxed);
    given_ = 0;
    missed_.store(false, std::memory_order_relaxed);
    std::uint8_t zero = 0;
    Find(0, zero); // code 0
}

TObject* TybLineRecords::SlotOf(const Chunk& C, std::size_t I) const noexcept
{
    switch (C.slots) {
    case Slots::Codes: return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(codes_->Value(C.codes[I])));
    case Slots::Objects: return C.objects[I];
    default: return nullptr;
    }
}

void TybLineRecords::SetSlot(Chunk& C, std::size_t I, TObject* Value)
{
    if (C.slots == Slots::Objects) {
        C.objects[I] = Value;
        return;
    }
    const auto value = reinterpret_cast<std::intptr_t>(Value);
    std::uint8_t code = 0;
    if (value >= INT32_MIN && value <= INT32_MAX && codes_->Find(static_cast<std::int32_t>(value), code)) {
        if (C.slots == Slots::None) {
            if (value == 0)
                return;
            StartCodes(C);
        }
        C.codes[I] = code;
        return;
    }
    // A slot that holds more than 32 bits, or a value left without a code: the chunk keeps whole pointers
    // from now on.
    ToObjects(C);
    C.objects[I] = Value;
}

void TybLineRecords::ToObjects(Chunk& C) const
{
    auto objects = std::make_unique<TObject*[]>(kChunk);
    if (C.slots == Slots::Codes)
        for (std::size_t i = 0; i < C.count; ++i)
            objects[i] = SlotOf(C, i);
    C.objects = std::move(objects);
    C.slots = Slots::Objects;
}

void TybLineRecords::ClearSlots(Chunk& C, std::size_t From, std::size_t N) noexcept
{
    if (C.slots == Slots::Codes)
        std::fill_n(C.codes + From, N, 0);
    else if (C.slots == Slots::Objects)
        std::fill_n(C.objects.get() + From, N, nullptr);
}

void TybLineRecords::StartCodes(Chunk& C) noexcept
{
    // A column the pool gave afresh is not written: its pages are first touched where the codes are set
    // (on the scan's own threads). Another may hold what a chunk that went left there.
    if (!C.zeroCodes)
        std::fill_n(C.codes, C.count, 0);
    C.zeroCodes = false;
    C.slots = Slots::Codes;
}

void TybLineRecords::Shift(Chunk& C, std::size_t From, std::ptrdiff_t By) noexcept
{
    const std::size_t n = C.count - From;
    if (n == 0 || By == 0)
        return;
    const auto to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(From) + By);
    std::memmove(C.recs + to, C.recs + From, n * sizeof(TybLineRec));
    if (C.slots == Slots::Codes)
        std::memmove(C.codes + to, C.codes + From, n);
    else if (C.slots == Slots::Objects)
        std::memmove(C.objects.get() + to, C.objects.get() + From, n * sizeof(TObject*));
}

TObject* TybLineRecords::Object(int Index) const noexcept
{
    const Place at = Locate(static_cast<std::size_t>(Index));
    return SlotOf(chunks_[at.chunk], at.offset);
}

void TybLineRecords::SetObject(int Index, TObject* Value)
{
    const Place at = Locate(static_cast<std::size_t>(Index));
    SetSlot(chunks_[at.chunk], at.offset, Value);
}

void TybLineRecords::SetRanges(int Index, const std::int32_t* Values, std::size_t N)
{
    auto i = static_cast<std::size_t>(Index);
    while (N > 0) {
        // A chunk not cut yet stays so: its slots lie beside its records all the same.
        const std::size_t chunk = ChunkOf(i);
        const Place at{chunk, i - starts_[chunk]};
        Chunk& c = chunks_[chunk];
        const std::size_t n = std::min(N, c.count - at.offset);
        std::size_t coded = 0;
        if (c.slots != Slots::Objects) {
            if (c.slots == Slots::None)
                StartCodes(c);
            coded = codes_->Encode(Values, n, c.codes + at.offset);
            if (coded < n)
                ToObjects(c);
        }
        for (std::size_t k = coded; k < n; ++k)
            c.objects[at.offset + k] = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Values[k]));
        Values += n;
        N -= n;
        i += n;
    }
}

void TybLineRecords::Insert(int Index, const TybLineRec* Recs, std::size_t N)
{
    if (N == 0)
        return;
    if (chunks_.empty())
        AddChunk();
    const Place at = Locate(static_cast<std::size_t>(Index));
    Chunk& c = chunks_[at.chunk];
    if (c.count + N <= kChunk) {
        Shift(c, at.offset, static_cast<std::ptrdiff_t>(N));
        std::copy_n(Recs, N, c.recs + at.offset);
        c.count += N;
        c.chars = kCharsUnknown;
        ClearSlots(c, at.offset, N);
        count_ += N;
        Changed(at.chunk);
        return;
    }
    // The chunk is split at the place: as many new records as fit stay in it; the other new records, then
    // the records that were after the place, go into fresh chunks after it. Every chunk is made before
    // anything changes, so running out of memory leaves the records as they were.
    const std::size_t tail = c.count - at.offset;
    const std::size_t first = std::min(N, kChunk - at.offset);
    const std::size_t rest = N - first + tail;
    const std::size_t added = (rest + kChunk - 1) / kChunk;
    std::vector<Chunk> fresh;
    {
        const auto keepSpare = OnScopeFailure([&] {
            for (const Chunk& f : fresh)
                spare_.push_back(Piece{f.recs, f.codes});
        });
        fresh.reserve(added);
        for (std::size_t i = 0; i < added; ++i)
            fresh.push_back(NewChunk(tail > 0 ? c.slots : Slots::None));
        MakeRoom(starts_, chunks_.size() + added);
        MakeRoom(chunks_, chunks_.size() + added); // c moves with the chunk list
    }
    // Nothing fails from here on.
    Chunk& split = chunks_[at.chunk];
    std::size_t k = 0;
    // A record and its slot: nil, or the split chunk's slot I (the fresh chunks keep slots as it does).
    const auto put = [&](const TybLineRec& Rec, std::size_t I, bool Nil) noexcept {
        if (fresh[k].count == kChunk)
            ++k;
        Chunk& f = fresh[k];
        f.recs[f.count] = Rec;
        if (f.slots == Slots::Codes)
            f.codes[f.count] = Nil ? 0 : split.codes[I];
        else if (f.slots == Slots::Objects)
            f.objects[f.count] = Nil ? nullptr : split.objects[I];
        ++f.count;
    };
    for (std::size_t i = first; i < N; ++i)
        put(Recs[i], 0, true);
    for (std::size_t i = at.offset; i < split.count; ++i)
        put(split.recs[i], i, false);
    std::copy_n(Recs, first, split.recs + at.offset);
    split.count = at.offset + first;
    split.chars = kCharsUnknown;
    ClearSlots(split, at.offset, first);
    const auto where = static_cast<std::ptrdiff_t>(at.chunk) + 1;
    chunks_.insert(chunks_.begin() + where, std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    starts_.insert(starts_.begin() + where, fresh.size(), std::size_t{0});
    count_ += N;
    Changed(at.chunk);
}

void TybLineRecords::Erase(int Index, std::size_t N) noexcept
{
    const auto index = static_cast<std::size_t>(Index);
    std::size_t at = 0;
    while (N > 0) {
        const Place p = Locate(index);
        at = p.chunk;
        Chunk& c = chunks_[at];
        const std::size_t k = std::min(N, c.count - p.offset);
        Shift(c, p.offset + k, -static_cast<std::ptrdiff_t>(k));
        c.count -= k;
        c.chars = kCharsUnknown;
        count_ -= k;
        N -= k;
        if (c.count == 0) {
            // The chunk after it starts where it did.
            if (at + 1 < chunks_.size())
                starts_[at + 1] = starts_[at];
            DropChunk(at);
        }
        Changed(at);
    }
    if (at > 0)
        MergeSmall(at - 1);
    MergeSmall(at);
    Changed(at > 0 ? at - 1 : 0);
}

void TybLineRecords::MergeSmall(std::size_t At) noexcept
{
    if (At + 1 >= chunks_.size())
        return;
    Chunk& a = chunks_[At];
    Chunk& b = chunks_[At + 1];
    if (a.count + b.count > kChunk / 2)
        return;
    Cut(At);
    Cut(At + 1);
    // Slots are copied only where the two keep them alike (or the second has none).
    if (b.slots != Slots::None && b.slots != a.slots)
        return;
    std::copy_n(b.recs, b.count, a.recs + a.count);
    if (b.slots == Slots::None)
        ClearSlots(a, a.count, b.count);
    else if (b.slots == Slots::Codes)
        std::copy_n(b.codes, b.count, a.codes + a.count);
    else
        std::copy_n(b.objects.get(), b.count, a.objects.get() + a.count);
    a.count += b.count;
    a.chars = kCharsUnknown;
    DropChunk(At + 1);
    valid_ = std::min(valid_, At);
}

std::size_t TybLineRecords::ResidentBytes() const noexcept
{
    std::size_t n = chunks_.capacity() * sizeof(Chunk) + starts_.capacity() * sizeof(std::size_t);
    for (const core::TPageBlock& block : pool_)
        n += block.ResidentBytes();
    for (const Chunk& c : chunks_)
        n += c.slots == Slots::Objects ? kChunk * sizeof(TObject*) : 0;
    return n;
}

void TybLineRecords::Clear() noexcept
{
    StopBacking();
    std::vector<Chunk>().swap(chunks_);
    std::vector<std::size_t>().swap(starts_);
    std::vector<core::TPageBlock>().swap(pool_);
    std::vector<Piece>().swap(spare_);
    count_ = valid_ = cached_ = made_ = poolPieces_ = poolUsed_ = 0;
    textPlace_ = TextPlace{};
    codes_->Reset();
}

void TybLineRecords::Swap(TybLineRecords& Other) noexcept
{
    StopBacking();
    Other.StopBacking();
    chunks_.swap(Other.chunks_);
    starts_.swap(Other.starts_);
    std::swap(count_, Other.count_);
    std::swap(valid_, Other.valid_);
    std::swap(cached_, Other.cached_);
    pool_.swap(Other.pool_);
    std::swap(poolPieces_, Other.poolPieces_);
    std::swap(poolUsed_, Other.poolUsed_);
    spare_.swap(Other.spare_);
    std::swap(made_, Other.made_);
    std::swap(textPlace_, Other.textPlace_);
    codes_.swap(Other.codes_);
}

// ---------------------------------------------------------------------------------------------------------
// Bytes

namespace {

// Size classes: multiples of 16 up to 256 (classes 0 to 15), then eight steps to each doubling, up to 2 GB
// (class 199).
std::size_t ClassSize(int Class)
{
    if (Class < 16)
        return static_cast<std::size_t>(Class + 1) * 16;
    const int octave = (Class - 16) / 8, step = (Class - 16) % 8;
    return (std::size_t{256} << octave) + static_cast<std::size_t>(step + 1) * (std::size_t{32} << octave);
}

// The smallest class of at least Size bytes (1 to kybMaxLineSize + 1).
int ClassOfAtLeast(std::size_t Size)
{
    if (Size <= 256)
        return static_cast<int>((Size + 15) / 16) - 1;
    const std::size_t m = Size - 1;
    const int octave = static_cast<int>(std::bit_width(m)) - 9;
    const std::size_t base = std::size_t{256} << octave;
    return 16 + 8 * octave + static_cast<int>((m - base) / (std::size_t{32} << octave));
}

// The largest class of at most Size bytes, -1 when Size is below the smallest.
int ClassOfAtMost(std::size_t Size)
{
    if (Size < 16)
        return -1;
    const int c = ClassOfAtLeast(std::min<std::size_t>(Size, ClassSize(199)));
    return ClassSize(c) > Size ? c - 1 : c;
}

// Rooms are cut from blocks that start small (a short text costs little) and grow to this size.
constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLastBlock = 4 * 1024 * 1024;

} // namespace

char* TybLineBytes::NewBlock(std::size_t Size)
{
    blocks_.reserve(blocks_.size() + 1);
    core::TPageBlock block(Size);
    char* p = block.Data();
    blocks_.push_back(std::move(block));
    return p;
}

char* TybLineBytes::AllocatePacked(std::size_t Size)
{
    if (static_cast<std::size_t>(end_ - next_) < Size) {
        const std::size_t size = nextBlockSize_ == 0 ? kFirstBlock : std::min(nextBlockSize_ * 2, kLastBlock);
        // A text larger than the blocks rooms are cut from gets a block of its own.
        if (Size > size / 4)
            return NewBlock(Size);
        char* p = NewBlock(size);
        nextBlockSize_ = size;
        // What is left of the old block serves later lines.
        if (end_ - next_ >= 16)
            Free(next_, static_cast<std::uint32_t>(end_ - next_));
        next_ = p;
        end_ = p + blocks_.back().Size();
    }
    char* p = next_;
    next_ += Size;
    return p;
}

char* TybLineBytes::Allocate(std::size_t Size, std::uint32_t& Room)
{
    const int c = ClassOfAtLeast(Size);
    const std::size_t room = ClassSize(c);
    char* p = free_[static_cast<std::size_t>(c)];
    if (p != nullptr)
        std::memcpy(&free_[static_cast<std::size_t>(c)], p, sizeof(char*));
    else
        p = AllocatePacked(room);
    Room = static_cast<std::uint32_t>(room);
    return p;
}

char* TybLineBytes::MoveInto(char* Text, std::size_t Length, std::size_t Size, std::uint32_t& Room)
{
    blocks_.reserve(blocks_.size() + 1); // before the source is looked for: it would move the blocks
    const auto source = std::find_if(blocks_.begin(), blocks_.end(), [&](const core::TPageBlock& Block) {
        return Text >= Block.Data() && Text + Length <= Block.Data() + Block.Size();
    });
    if (source == blocks_.end())
        return nullptr;
    const std::size_t room = ClassSize(ClassOfAtLeast(Size));
    // The room starts as far into a large page as the text does, so that its large pages move whole.
    constexpr std::size_t kLarge = core::TPageBlock::kLargePage;
    core::TPageBlock block(room + kLarge);
    char* const to = block.Data() +
                     (reinterpret_cast<std::uintptr_t>(Text) - reinterpret_cast<std::uintptr_t>(block.Data())) % kLarge;
    block.TakePages(to, *source, Text, Length);
    blocks_.push_back(std::move(block));
    Room = static_cast<std::uint32_t>(room);
    return to;
}

void TybLineBytes::Free(char* P, std::uint32_t Room) noexcept
{
    const int c = ClassOfAtMost(Room);
    if (c < 0)
        return; // a few bytes too small to link: they wait for the next whole-text replacement
    // The pages of a large room are not needed until it is used again.
    if (Room >= 64 * 1024)
        core::TPageBlock::Discard(P + sizeof(char*), Room - sizeof(char*));
    std::memcpy(P, &free_[static_cast<std::size_t>(c)], sizeof(char*));
    free_[static_cast<std::size_t>(c)] = P;
}

void TybLineBytes::Adopt(core::TPageBlock&& Block)
{
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::move(Block));
}

void TybLineBytes::Restart(core::TPageBlock&& Block) noexcept
{
    blocks_.clear(); // keeps the vector's room, so that the block goes in without an allocation
    next_ = end_ = nullptr;
    nextBlockSize_ = 0;
    free_.fill(nullptr);
    blocks_.push_back(std::move(Block));
}

core::TPageBlock* TybLineBytes::LargestBlock() noexcept
{
    core::TPageBlock* largest = nullptr;
    for (core::TPageBlock& block : blocks_)
        if (largest == nullptr || block.Size() > largest->Size())
            largest = &block;
    return largest;
}

void TybLineBytes::KeepOnly(core::TPageBlock* Keep) noexcept
{
    core::TPageBlock kept = std::move(*Keep);
    Restart(std::move(kept)); // the vector held Keep: it has room for it
}

void TybLineBytes::Clear() noexcept
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = end_ = nullptr;
    nextBlockSize_ = 0;
    free_.fill(nullptr);
}

std::size_t TybLineBytes::ResidentBytes() const noexcept
{
    std::size_t n = 0;
    for (const core::TPageBlock& block : blocks_)
        n += block.ResidentBytes();
    return n;
}

void TybLineBytes::Swap(TybLineBytes& Other) noexcept
{
    blocks_.swap(Other.blocks_);
    std::swap(next_, Other.next_);
    std::swap(end_, Other.end_);
    std::swap(nextBlockSize_, Other.nextBlockSize_);
    std::swap(free_, Other.free_);
}
