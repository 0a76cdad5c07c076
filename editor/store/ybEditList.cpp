// The editor's line store: a string list that reports every change through hooks.
#include "editor/store/ybEditList.h"

#include "editor/store/ybSupportProcs.h"
#include "editor/store/ybVarNumbers.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char* kIndexError = "List index out of bounds (%d)";

[[noreturn]] void LineTooLong() { throw EListError("Line too long"); }

// The longest line taken: kybMaxLineSize unless a test lowers it.
std::size_t gMaxLineSize = kybMaxLineSize;

// Where empty lines without a room of their own point, so that their bytes are never a null pointer.
char gNoBytes[1];

// Cuts a text in one block into line records that point into it (CR LF, lone CR and lone LF end lines;
// NUL bytes are kept; a final line break adds no empty line). The text may arrive piece by piece: Feed
// is told how far the block is filled, and a CR at that end waits to see whether an LF follows.
class LineCutter {
public:
    LineCutter(char* block, TybLineRecords& out) : block_(block), out_(out) {}

    void Feed(std::size_t filled, bool final)
    {
        char* const end = block_ + filled;
        char* p = block_ + scan_;
        while (p < end) {
            char* const q =
                block_ + FindLineBreak(std::string_view(block_, filled), static_cast<std::size_t>(p - block_));
            if (q == end) {
                p = end;
                break;
            }
            char* next = q + 1;
            if (*q == '\r') {
                if (next == end && !final)
                    break; // the LF that may follow is not read yet
                if (next < end && *next == '\n')
                    ++next;
            }
            Cut(q, next);
            p = next;
        }
        scan_ = static_cast<std::size_t>(p - block_);
        if (final && start_ < filled)
            Cut(end, end);
    }

private:
    void Cut(char* lineEnd, char* next)
    {
        char* const start = block_ + start_;
        if (static_cast<std::size_t>(lineEnd - start) > gMaxLineSize)
            LineTooLong();
        // The line break's bytes are part of the line's room: typing at the end of the line fills them.
        out_.Append(
            TybLineRec{start, static_cast<std::uint32_t>(lineEnd - start), static_cast<std::uint32_t>(next - start)});
        start_ = static_cast<std::size_t>(next - block_);
    }

    char* const block_;
    TybLineRecords& out_;
    std::size_t start_ = 0; // where the line being read starts
    std::size_t scan_ = 0;  // where the search for its end goes on
};

// Finds where the lines of a text start while the text arrives piece by piece into one block (CR LF,
// lone CR and lone LF end lines): counts them and notes where every kChunk-th line starts, which is all
// that uncut record chunks need. The bytes are looked at 64 at a time: a line starts after an LF, and
// after a CR that no LF follows, so each block's starts come from its LF and CR masks and the last byte of
// the block before; a chunk's start is looked for only in the block where the count passes it.
class LineStarts {
public:
    explicit LineStarts(const char* Text) : text_(Text) {}

    // The text is filled up to Filled; Final when no more follows. Only whole blocks are looked at
    // until the end.
    void Feed(std::size_t Filled, bool Final)
    {
        done_ = Scan(*this, done_, Filled);
        if (!Final)
            return;
        // The last bytes, padded with zeros: the start a line break at the very end gives is counted too.
        alignas(16) char last[kBlock] = {};
        if (Filled > done_)
            std::memcpy(last, text_ + done_, Filled - done_);
        Block(last, done_);
        size_ = Filled;
    }
    // After the final Feed: the number of lines (a line break at the end adds none).
    std::size_t Lines() const noexcept
    {
        if (size_ == 0)
            return 0;
        const char end = text_[size_ - 1];
        return starts_ + 1 - (end == '\r' || end == '\n' ? 1 : 0);
    }
    // Whether the first line break looked at is a bare LF (not CR LF, not a lone CR).
    bool FirstBreakIsLf() const noexcept { return firstLf_; }
    // After the final Feed: where lines 0, kChunk, 2 * kChunk ... start.
    std::vector<std::size_t> ChunkStarts() const
    {
        std::vector<std::size_t> chunks = chunks_;
        if (size_ == 0)
            chunks.clear();
        else if (chunks.back() == size_) // the start after the last line break: no line
            chunks.pop_back();
        return chunks;
    }
    // After the final Feed: the CR and LF bytes before each of the chunk starts, then all of them.
    std::vector<std::size_t> ChunkBreaks() const
    {
        std::vector<std::size_t> breaks = chunkBreaks_;
        breaks.resize(ChunkStarts().size());
        breaks.push_back(breaks_);
        return breaks;
    }

private:
    static constexpr std::size_t kBlock = 64;

    // The bit of each byte of P[0, 64) that equals C.
    [[gnu::always_inline]] static std::uint64_t Mask(const char* P, char C) noexcept
    {
#if defined(__SSE2__)
        const __m128i c = _mm_set1_epi8(C);
        const auto part = [&](int K) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * K));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))));
        };
        return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            m |= static_cast<std::uint64_t>(P[i] == C) << i;
        return m;
#endif
    }

    // The 64 bytes at P, which stand at At in the text.
    [[gnu::always_inline]] void Block(const char* P, std::size_t At)
    {
        const std::uint64_t lf = Mask(P, '\n'), cr = Mask(P, '\r');
        if (!broken_ && (lf | cr) != 0) {
            broken_ = true;
            firstLf_ = ((lf >> std::countr_zero(lf | cr)) & 1) != 0;
        }
        std::uint64_t starts = (lf << 1 | lf_) | ((cr << 1 | cr_) & ~lf);
        lf_ = lf >> 63;
        cr_ = cr >> 63;
        const auto n = static_cast<std::size_t>(std::popcount(starts));
        if (starts_ + n >= next_) [[unlikely]] {
            for (std::size_t rank = next_ - starts_; --rank > 0;)
                starts &= starts - 1;
            const auto at = static_cast<unsigned>(std::countr_zero(starts));
            chunks_.push_back(At + at);
            const std::uint64_t before = at == 0 ? 0 : (lf | cr) & (~std::uint64_t{0} >> (64 - at));
            chunkBreaks_.push_back(breaks_ + static_cast<std::size_t>(std::popcount(before)));
            next_ += TybLineRecords::kChunk;
        }
        starts_ += n;
        breaks_ += static_cast<std::size_t>(std::popcount(lf | cr));
    }

    // The whole blocks of [From, To): where the scan stopped. Compiled twice, the copy for processors
    // that count bits in one instruction taken where there is one.
    [[gnu::always_inline]] static std::size_t ScanBody(LineStarts& S, std::size_t From, std::size_t To)
    {
        for (; To - From >= kBlock; From += kBlock)
            S.Block(S.text_ + From, From);
        return From;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    [[gnu::target("popcnt")]] static std::size_t ScanCounting(LineStarts& S, std::size_t From, std::size_t To)
    {
        return ScanBody(S, From, To);
    }
    static std::size_t Scan(LineStarts& S, std::size_t From, std::size_t To)
    {
        static const bool counting = __builtin_cpu_supports("popcnt");
        return counting ? ScanCounting(S, From, To) : ScanBody(S, From, To);
    }
#else
    static std::size_t Scan(LineStarts& S, std::size_t From, std::size_t To) { return ScanBody(S, From, To); }
#endif

    const char* const text_;
    std::size_t done_ = 0;   // the bytes looked at
    std::uint64_t lf_ = 0;   // whether the last byte looked at is an LF
    std::uint64_t cr_ = 0;   // ... a CR
    std::size_t starts_ = 0; // line starts found after the text's first byte
    bool broken_ = false;    // whether a line break was seen
    bool firstLf_ = false;   // whether the first was a bare LF
    std::size_t next_ = TybLineRecords::kChunk;
    std::vector<std::size_t> chunks_{0};
    std::size_t breaks_ = 0;                  // CR and LF bytes looked at
    std::vector<std::size_t> chunkBreaks_{0}; // of them before each chunk start
    std::size_t size_ = 0;
};

// EditLines' changed lines in order, each as two numbers of seven bits a byte: how far on from the one
// before it is, and by how much its size changes (the sign in the lowest bit). A line that changes by a
// few bytes takes two bytes. There is room for every line of the range from the start: the list never
// grows (nor copies), and only the pages used are ever touched.
class EditList {
public:
    explicit EditList(std::size_t Most) : block_(Most * 10) {}

    void Add(int Index, std::size_t OldSize, std::size_t NewSize) noexcept
    {
        Put(static_cast<std::uint64_t>(Index - last_));
        last_ = Index;
        Put(NewSize >= OldSize ? (NewSize - OldSize) << 1 : ((OldSize - NewSize) << 1) - 1);
        ++count_;
    }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    // Reads the list from its start.
    class Cursor {
    public:
        explicit Cursor(const EditList& List)
            : at_(reinterpret_cast<const unsigned char*>(List.block_.Data())), left_(List.count_)
        {
            if (left_ > 0)
                index_ = static_cast<int>(Get());
        }
        bool Done() const noexcept { return left_ == 0; }
        // The next changed line.
        int Index() const noexcept { return index_; }
        bool At(int Index) const noexcept { return left_ > 0 && index_ == Index; }
        // The new size of the next changed line, whose size is OldSize now; goes on to the one after.
        std::size_t Take(std::size_t OldSize) noexcept
        {
            const std::uint64_t change = Get();
            Advance();
            return (change & 1) != 0 ? OldSize - ((change + 1) >> 1) : OldSize + (change >> 1);
        }
        // Goes on to the changed line after the next without its size.
        void Skip() noexcept
        {
            Get();
            Advance();
        }

    private:
        void Advance() noexcept
        {
            if (--left_ > 0)
                index_ += static_cast<int>(Get());
        }
        std::uint64_t Get() noexcept { return GetVarNumber(at_); }

        const unsigned char* at_;
        std::size_t left_;
        int index_ = 0;
    };

private:
    void Put(std::uint64_t V) noexcept
    {
        auto* const start = reinterpret_cast<unsigned char*>(block_.Data());
        used_ = static_cast<std::size_t>(PutVarNumber(start + used_, V) - start);
    }

    core::TPageBlock block_;
    std::size_t used_ = 0;
    std::size_t count_ = 0;
    int last_ = 0;
};

// A line from this size on moves to a larger room by its pages, not by a copy.
constexpr std::size_t kMovedByPages = 4 << 20;

} // namespace

std::size_t ybSetMaxLineSizeForTests(std::size_t Size) noexcept
{
    const std::size_t previous = gMaxLineSize;
    gMaxLineSize = Size;
    return previous;
}

void TybEditList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error(kIndexError, Index);
}

std::string_view TybEditList::LineText(int Index) const
{
    CheckIndex(Index);
    const TybLineRec& line = lines_[Index];
    return std::string_view(line.Data, line.Size);
}

TybRange TybEditList::LineRange(int Index) const
{
    return static_cast<TybRange>(reinterpret_cast<std::intptr_t>(GetObject(Index)));
}

void TybEditList::SetLineRange(int Index, TybRange Value)
{
    PutObject(Index, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value)));
}

std::size_t TybEditList::LineTexts(int Index, std::size_t Max, std::string_view* Out) const
{
    CheckIndex(Index);
    return lines_.Texts(Index, Max, Out);
}

void TybEditList::SetLineRanges(int Index, const TybRange* Values, std::size_t N)
{
    if (N == 0)
        return;
    CheckIndex(Index);
    CheckIndex(Index + static_cast<int>(N) - 1);
    lines_.SetRanges(Index, Values, N);
}

bool TybEditList::ReadyLineRanges(int First, int Last)
{
    CheckIndex(First);
    CheckIndex(Last);
    return First <= Last && lines_.ReadyRanges(First, Last);
}

std::size_t TybEditList::ChunkBytes(int Index, int& Next) const
{
    CheckIndex(Index);
    return lines_.ChunkBytes(Index, Next);
}

TObject* TybEditList::GetObject(int Index) const
{
    CheckIndex(Index);
    return lines_.Object(Index);
}

void TybEditList::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    lines_.SetObject(Index, AObject);
}

TybLineRec TybEditList::NewLine(std::string_view S)
{
    if (S.size() > gMaxLineSize)
        LineTooLong();
    TybLineRec line{gNoBytes, static_cast<std::uint32_t>(S.size()), 0};
    if (!S.empty()) {
        line.Data = bytes_.Allocate(S.size(), line.Room);
        std::memcpy(line.Data, S.data(), S.size());
    }
    return line;
}

int TybEditList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TybEditList::AddObject(const std::string& S, TObject* AObject)
{
    Update update(*this);
    const TybLineRec line = NewLine(S);
    {
        const auto freeLine = OnScopeFailure([&] { FreeLine(line); });
        AppendLine(line);
        const auto erase = OnScopeFailure([&] { lines_.Erase(GetCount() - 1, 1); });
        if (AObject != nullptr)
            lines_.SetObject(GetCount() - 1, AObject);
    }
    if (OnAdded)
        OnAdded(this);
    return GetCount() - 1;
}

void TybEditList::AddStrings(const TStrings& Source)
{
    Update update(*this);
    const int n = Source.Count();
    if (n > 0) {
        // The new lines are packed in one piece, like a text read from a file.
        auto* list = dynamic_cast<const TybEditList*>(&Source);
        std::vector<std::string> copies;
        std::size_t total = 0;
        if (list != nullptr) {
            for (int i = 0; i < n; ++i)
                total += list->lines_[i].Size;
        } else {
            copies.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                copies.push_back(Source.Strings(i));
                if (copies.back().size() > gMaxLineSize)
                    LineTooLong();
                total += copies.back().size();
            }
        }
        std::vector<TybLineRec> recs;
        recs.reserve(static_cast<std::size_t>(n));
        char* p = total > 0 ? bytes_.AllocatePacked(total) : gNoBytes;
        for (int i = 0; i < n; ++i) {
            const std::string_view s =
                list != nullptr ? list->LineText(i) : std::string_view(copies[static_cast<std::size_t>(i)]);
            if (!s.empty())
                std::memcpy(p, s.data(), s.size());
            recs.push_back(TybLineRec{p, static_cast<std::uint32_t>(s.size()), static_cast<std::uint32_t>(s.size())});
            p += s.size();
        }
        lines_.Insert(GetCount(), recs.data(), recs.size());
    }
    if (OnRescanAll)
        OnRescanAll(this);
}

void TybEditList::Assign(const TStrings& Source)
{
    if (&Source == this)
        return;
    BeginBulkUpdate();
    const auto endBulk = OnScopeExit([this] { EndBulkUpdate(); });
    Update update(*this);
    Clear();
    AddStrings(Source);
}

void TybEditList::Clear()
{
    Update update(*this);
    SetLfLineEnds(false);
    if (OnCleared)
        OnCleared(this);
    lines_.Clear();
    bytes_.Clear();
    if (bulkUpdateCount_ == 0)
        Add(std::string());
}

void TybEditList::Delete(int Index)
{
    CheckIndex(Index);
    Update update(*this);
    if (Index == 0 && GetCount() == 1) {
        lines_[0].Size = 0;
    } else {
        FreeLine(lines_[Index]);
        lines_.Erase(Index, 1);
    }
    if (OnDeleted)
        OnDeleted(Index);
}

void TybEditList::Insert(int Index, const std::string& S)
{
    if (Index < 0 || Index > GetCount())
        Error(kIndexError, Index);
    Update update(*this);
    const TybLineRec line = NewLine(S);
    {
        const auto freeLine = OnScopeFailure([&] { FreeLine(line); });
        lines_.Insert(Index, &line, 1);
    }
    if (OnInserted)
        OnInserted(Index);
}

void TybEditList::InsertLines(int Index, std::vector<std::string>&& NewLines)
{
    InsertLines(Index, NewLines.size(), [&](std::size_t I) { return std::string_view(NewLines[I]); });
}

void TybEditList::InsertLines(int Index, std::size_t Count, const std::function<std::string_view(std::size_t)>& Line)
{
    if (Index < 0 || Index > GetCount())
        Error(kIndexError, Index);
    if (Count == 0)
        return;
    Update update(*this);
    // Packed in one piece, like a text read from a file.
    std::size_t total = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const std::size_t size = Line(i).size();
        if (size > gMaxLineSize)
            LineTooLong();
        total += size;
    }
    std::vector<TybLineRec> recs;
    recs.reserve(Count);
    char* p = total > 0 ? bytes_.AllocatePacked(total) : gNoBytes;
    for (std::size_t i = 0; i < Count; ++i) {
        const std::string_view s = Line(i);
        if (!s.empty())
            std::memcpy(p, s.data(), s.size());
        recs.push_back(TybLineRec{p, static_cast<std::uint32_t>(s.size()), static_cast<std::uint32_t>(s.size())});
        p += s.size();
    }
    lines_.Insert(Index, recs.data(), recs.size());
    if (OnInserted)
        for (std::size_t i = 0; i < Count; ++i)
            OnInserted(Index + static_cast<int>(i));
}

void TybEditList::DeleteLines(int Index, int Count)
{
    if (Count <= 0)
        return;
    CheckIndex(Index);
    CheckIndex(Index + Count - 1);
    Update update(*this);
    if (Count == GetCount()) {
        for (int i = 1; i < Count; ++i)
            FreeLine(lines_[i]);
        lines_.Erase(1, static_cast<std::size_t>(Count - 1));
        lines_[0].Size = 0;
    } else {
        for (int i = Index; i < Index + Count; ++i)
            FreeLine(lines_[i]);
        lines_.Erase(Index, static_cast<std::size_t>(Count));
    }
    if (OnDeleted)
        OnDeleted(Index);
}

std::size_t TybEditList::CharsBefore(int Index) const
{
    if (Index < 0 || Index > lines_.Count())
        CheckIndex(Index);
    return lines_.CharsBefore(static_cast<std::size_t>(Index));
}

void TybEditList::Put(int Index, const std::string& S)
{
    CheckIndex(Index);
    Update update(*this);
    TybLineRec& line = lines_[Index];
    // A line keeps its room while the text fits; a room far larger than the text is given back.
    if (S.size() <= line.Room && (line.Room <= 256 || S.size() >= line.Room / 4)) {
        if (!S.empty())
            std::memcpy(line.Data, S.data(), S.size());
        line.Size = static_cast<std::uint32_t>(S.size());
    } else {
        const TybLineRec fresh = NewLine(S);
        FreeLine(line);
        line = fresh;
    }
    if (OnPut)
        OnPut(Index);
}

void TybEditList::Splice(int Index, std::size_t Pos, std::size_t Erase, std::string_view Insert)
{
    CheckIndex(Index);
    TybLineRec& line = lines_[Index];
    if (Pos > line.Size || Erase > line.Size - Pos)
        throw EListError("Splice range out of bounds");
    const std::size_t tail = line.Size - Pos - Erase;
    const std::size_t size = Pos + Insert.size() + tail;
    if (size > gMaxLineSize)
        LineTooLong();
    // The inserted bytes may come from this very line: they are kept aside before anything moves.
    std::string own;
    if (!Insert.empty() && Insert.data() + Insert.size() > line.Data && Insert.data() < line.Data + line.Size) {
        own.assign(Insert);
        Insert = own;
    }
    Update update(*this);
    if (size > line.Room && line.Size >= kMovedByPages) {
        // A long line that outgrows its room takes its pages along to a larger one: typing at the end of
        // a line of a gigabyte neither copies it nor holds it twice.
        std::uint32_t room = 0;
        if (char* moved = bytes_.MoveInto(line.Data, line.Size, size, room)) {
            const TybLineRec old = line;
            line.Data = moved;
            line.Room = room;
            FreeLine(old);
        }
    }
    if (size <= line.Room && (line.Room <= 256 || size >= line.Room / 4)) {
        if (tail != 0 && Insert.size() != Erase)
            std::memmove(line.Data + Pos + Insert.size(), line.Data + Pos + Erase, tail);
        if (!Insert.empty())
            std::memcpy(line.Data + Pos, Insert.data(), Insert.size());
        line.Size = static_cast<std::uint32_t>(size);
    } else {
        TybLineRec fresh{gNoBytes, static_cast<std::uint32_t>(size), 0};
        if (size != 0) {
            fresh.Data = bytes_.Allocate(size, fresh.Room);
            if (Pos != 0)
                std::memcpy(fresh.Data, line.Data, Pos);
            if (!Insert.empty())
                std::memcpy(fresh.Data + Pos, Insert.data(), Insert.size());
            if (tail != 0)
                std::memcpy(fresh.Data + Pos + Insert.size(), line.Data + Pos + Erase, tail);
        }
        FreeLine(line);
        line = fresh;
    }
    if (OnPut)
        OnPut(Index);
}

int TybEditList::EditLines(int From, int To, const TybLineMeasure& Measure, const TybLineWrite& Write)
{
    CheckIndex(From);
    CheckIndex(To);
    if (To < From)
        return 0;
    // The first pass only measures: the changed lines with their new sizes, the bytes that need new room.
    EditList edits(static_cast<std::size_t>(To - From) + 1);
    std::size_t moved = 0, total = 0, longest = 0;
    const auto fits = [](const TybLineRec& Line, std::size_t Size) {
        return Size <= Line.Room && (Line.Room <= 256 || Size >= Line.Room / 4); // as Put keeps a room
    };
    for (int i = From; i <= To; ++i) {
        const TybLineRec& line = lines_[i];
        const std::size_t size = Measure(i, std::string_view(line.Data, line.Size));
        if (size == kybLineKept) {
            total += line.Size;
            continue;
        }
        if (size > gMaxLineSize)
            LineTooLong();
        edits.Add(i, line.Size, size);
        total += size;
        if (fits(line, size))
            longest = std::max<std::size_t>(longest, line.Size);
        else
            moved += size;
    }
    if (edits.empty())
        return 0;
    const bool whole = From == 0 && To == GetCount() - 1 && moved > total / 2;
    // A whole rewrite goes into the largest block (the one a file was read into) when it can, grown at its
    // front: that moves the old text up without copying it, and the lines are then written from the
    // block's start in order. It can when no line's new text would reach old text not read yet (lines in
    // other blocks are read where they are); it pays when the growth is less than half the new text.
    bytes_.ReserveBlock(); // before home is looked for: it would move the blocks
    core::TPageBlock* home = nullptr;
    std::uintptr_t homeStart = 0, homeEnd = 0;
    std::size_t front = 0, overlapping = 0;
    const auto inHome = [&](const TybLineRec& Line) {
        const auto at = reinterpret_cast<std::uintptr_t>(Line.Data);
        return Line.Size != 0 && at >= homeStart && at < homeEnd;
    };
    // Calls Visit(line, whether it changes, its new size, where its new text starts) for each line.
    const auto plan = [&](const auto& Visit) {
        std::size_t at = 0;
        EditList::Cursor next(edits);
        for (int i = 0; i <= To; ++i) {
            const TybLineRec& line = lines_[i];
            const bool edited = next.At(i);
            const std::size_t size = edited ? next.Take(line.Size) : line.Size;
            Visit(line, edited, size, at);
            at += size;
        }
    };
    if (whole)
        home = bytes_.LargestBlock();
    if (home != nullptr) {
        homeStart = reinterpret_cast<std::uintptr_t>(home->Data());
        homeEnd = homeStart + home->Size();
        std::size_t need = 0;
        plan([&](const TybLineRec& Line, bool, std::size_t, std::size_t At) {
            const std::size_t offset = reinterpret_cast<std::uintptr_t>(Line.Data) - homeStart;
            if (inHome(Line) && At > offset)
                need = std::max(need, At - offset);
        });
        const std::size_t unit =
            home->Size() >= core::TPageBlock::kLargePage ? core::TPageBlock::kLargePage : core::TPageBlock::PageSize();
        front = (need + unit - 1) / unit * unit;
        if (front > total / 2) {
            home = nullptr;
        } else {
            // A changed line whose new text lands on its own old text is read from a copy.
            plan([&](const TybLineRec& Line, bool Edited, std::size_t Size, std::size_t At) {
                if (Edited && inHome(Line) &&
                    front + (reinterpret_cast<std::uintptr_t>(Line.Data) - homeStart) < At + Size)
                    overlapping = std::max<std::size_t>(overlapping, Line.Size);
            });
        }
    }
    core::TPageBlock block;
    if (home == nullptr && (whole || moved > 0))
        block = core::TPageBlock(whole ? total : moved);
    // A line's old text while its room is rewritten.
    std::vector<char> scratch(home != nullptr ? overlapping : whole ? 0 : longest);
    Update update(*this);
    if (home != nullptr && (front > 0 || total > home->Size()))
        home->MoveUp(front, total);
    // Nothing can fail from here on.
    const auto write = [&](int Index, std::string_view Text, char* Out) noexcept { Write(Index, Text, Out); };
    std::size_t used = 0;
    if (home != nullptr) {
        char* const out = home->Data();
        EditList::Cursor next(edits);
        for (int i = 0; i <= To; ++i) {
            TybLineRec& line = lines_[i];
            const bool own = inHome(line);
            const std::size_t offset = own ? reinterpret_cast<std::uintptr_t>(line.Data) - homeStart : 0;
            const char* text = own ? out + front + offset : line.Size == 0 ? gNoBytes : line.Data;
            char* const at = out + used;
            std::size_t size = line.Size;
            if (next.At(i)) {
                size = next.Take(line.Size);
                if (own && front + offset < used + size) { // the new text would cover the old
                    std::memcpy(scratch.data(), text, line.Size);
                    text = scratch.data();
                }
                write(i, std::string_view(text, line.Size), at);
            } else if (size != 0) {
                std::memmove(at, text, size);
            }
            line = TybLineRec{size == 0 ? gNoBytes : at, static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(size)};
            used += size;
        }
        home->Shrink(used);
        bytes_.KeepOnly(home);
    } else if (whole) {
        EditList::Cursor next(edits);
        for (int i = 0; i <= To; ++i) {
            TybLineRec& line = lines_[i];
            std::size_t size = line.Size;
            if (next.At(i)) {
                size = next.Take(line.Size);
                write(i, std::string_view(line.Data, line.Size), block.Data() + used);
            } else if (size != 0) {
                std::memcpy(block.Data() + used, line.Data, size);
            }
            line = TybLineRec{size == 0 ? gNoBytes : block.Data() + used, static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(size)};
            used += size;
        }
        bytes_.Restart(std::move(block));
    } else {
        for (EditList::Cursor next(edits); !next.Done();) {
            const int index = next.Index();
            TybLineRec& line = lines_[index];
            const auto size = static_cast<std::uint32_t>(next.Take(line.Size));
            if (fits(line, size)) {
                if (line.Size != 0)
                    std::memcpy(scratch.data(), line.Data, line.Size);
                write(index, std::string_view(scratch.data(), line.Size), line.Data);
                line.Size = size;
            } else {
                char* const at = size == 0 ? gNoBytes : block.Data() + used;
                write(index, std::string_view(line.Data, line.Size), at);
                FreeLine(line);
                line = TybLineRec{at, size, size};
                used += size;
            }
        }
        if (moved > 0)
            bytes_.Adopt(std::move(block));
    }
    if (OnPut)
        for (EditList::Cursor next(edits); !next.Done(); next.Skip())
            OnPut(next.Index());
    return static_cast<int>(edits.size());
}

std::string TybEditList::GetTextStr() const
{
    const int n = GetCount();
    std::size_t size = 0;
    for (int i = 0; i < n; ++i)
        size += lines_[i].Size + 2;
    std::string text;
    text.reserve(size);
    for (int i = 0; i < n; ++i) {
        const TybLineRec& line = lines_[i];
        text.append(line.Data, line.Size);
        text += "\r\n";
    }
    return text;
}

void TybEditList::SaveToStream(TStream& Stream) const
{
    constexpr std::size_t kBlock = 1 << 20;
    std::string block;
    block.reserve(kBlock + 4096);
    const std::string_view lineEnd = LfLineEnds() ? "\n" : "\r\n";
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        const TybLineRec& line = lines_[i];
        if (line.Size >= kBlock) {
            // A long line goes out from where it lies: a copy would cost its size again in memory.
            Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
            block.clear();
            Stream.WriteBuffer(line.Data, static_cast<int64_t>(line.Size));
        } else {
            block.append(line.Data, line.Size);
        }
        block += lineEnd;
        if (block.size() >= kBlock) {
            Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
            block.clear();
        }
    }
    Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
}

void TybEditList::SetTextStr(std::string_view Value)
{
    // The assignment is one bulk update of its own: otherwise Clear would put back an empty line that
    // the new text's lines would then follow.
    BeginBulkUpdate();
    const auto endBulk = OnScopeExit([this] { EndBulkUpdate(); });
    Update update(*this);
    // The text is copied before the old lines go: Value may be one of them.
    core::TPageBlock block;
    TybLineRecords fresh;
    if (!Value.empty()) {
        block = core::TPageBlock(Value.size());
        std::memcpy(block.Data(), Value.data(), Value.size());
        LineCutter cutter(block.Data(), fresh);
        cutter.Feed(Value.size(), true);
    }
    TakeText(std::move(block), fresh);
}

void TybEditList::TakeText(core::TPageBlock&& Block, TybLineRecords& Fresh)
{
    Update update(*this);
    Clear();
    bytes_.Adopt(std::move(Block));
    if (!OnAdded && GetCount() == 0) {
        lines_.Swap(Fresh);
    } else {
        const int n = Fresh.Count();
        for (int i = 0; i < n; ++i) {
            AppendLine(Fresh[i]);
            if (OnAdded)
                OnAdded(this);
        }
    }
    if (OnTextSet)
        OnTextSet(this);
}

void TybEditList::LoadFromStream(TStream& Stream)
{
    ++changes_;
    BeginBulkUpdate();
    BeginUpdate();
    TNotifyEvent added;
    const bool rescan = static_cast<bool>(OnRescanAll);
    if (rescan) {
        added = std::move(OnAdded);
        OnAdded = nullptr;
    }
    FinishAfter(
        [&] {
            // Read everything first: a failing stream leaves the old text in place. The bytes go straight
            // into the block the lines will live in, a piece at a time, and each piece is searched for
            // line starts while it is still in the processor's cache.
            const int64_t size = std::max<int64_t>(Stream.Size() - Stream.Position(), 0);
            std::size_t total = static_cast<std::size_t>(size);
            core::TPageBlock block;
            if (size > 0)
                block = core::TPageBlock(total);
            auto starts = std::make_unique<LineStarts>(block.Data());
            {
                // Helpers back the block's pages ahead of the reading, which then mostly copies.
                const core::TPageBacker backer(block.Data(), total);
                constexpr std::size_t kPiece = 1 << 20;
                for (std::size_t done = 0; done < total;) {
                    const std::size_t n = std::min(total - done, kPiece);
                    Stream.ReadBuffer(block.Data() + done, static_cast<int64_t>(n));
                    done += n;
                    starts->Feed(done, false);
                }
            }
            // A file may hold more than its size said (/proc files say 0): the rest is read to the end and
            // the lines found again in the whole.
            std::string more(1, '\0');
            const int64_t first = Stream.Read(more.data(), 1);
            if (first < 0)
                Stream.RaiseReadError(); // a file that cannot be read (/proc/self/mem): the old text stays
            if (first == 1) {
                for (std::size_t used = 1;;) {
                    more.resize(std::max<std::size_t>(used * 2, 4096));
                    const int64_t n = Stream.Read(more.data() + used, static_cast<int64_t>(more.size() - used));
                    if (n < 0)
                        Stream.RaiseReadError();
                    if (n == 0) {
                        more.resize(used);
                        break;
                    }
                    used += static_cast<std::size_t>(n);
                }
                core::TPageBlock whole(total + more.size());
                if (total > 0)
                    std::memcpy(whole.Data(), block.Data(), total);
                std::memcpy(whole.Data() + total, more.data(), more.size());
                block = std::move(whole);
                total += more.size();
                starts = std::make_unique<LineStarts>(block.Data());
            }
            starts->Feed(total, true);
            // The records are cut a chunk at a time when first looked at; only the lines of a chunk longer
            // than a line may be are measured now.
            char* const text = block.Data();
            const std::vector<std::size_t> chunks = starts->ChunkStarts();
            const std::vector<std::size_t> breaks = starts->ChunkBreaks();
            const std::size_t lines = starts->Lines();
            TybLineRecords fresh;
            for (std::size_t k = 0; k < chunks.size(); ++k) {
                const std::size_t begin = chunks[k], end = k + 1 < chunks.size() ? chunks[k + 1] : total;
                if (end - begin > gMaxLineSize)
                    for (std::size_t at = begin; at < end;) {
                        const std::size_t q = FindLineBreak(std::string_view(text, end), at);
                        if (q - at > gMaxLineSize)
                            LineTooLong();
                        at = q + 1;
                    }
                const std::size_t count =
                    k + 1 < chunks.size() ? TybLineRecords::kChunk : lines - k * TybLineRecords::kChunk;
                // The characters of the chunk's lines, each line break counting 2.
                fresh.AppendUncut(text + begin, text + end, count,
                                  end - begin - (breaks[k + 1] - breaks[k]) + 2 * count);
            }
            const bool lf = starts->FirstBreakIsLf();
            // The text assignment: Clear, then each line as by Add, then the text-set hook.
            TakeText(std::move(block), fresh);
            SetLfLineEnds(lf);
            if (rescan)
                OnRescanAll(this);
        },
        [&] {
            if (rescan)
                OnAdded = std::move(added);
            EndBulkUpdate();
            EndUpdate();
        });
}

void TybEditList::EndBulkUpdate()
{
    if (bulkUpdateCount_ < 1)
        return;
    if (--bulkUpdateCount_ == 0 && GetCount() == 0)
        Add(std::string());
}

void TybEditList::SetUpdateState(bool Updating)
{
    if (Updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}
