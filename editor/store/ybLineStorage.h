// The storage under the editor's line store: line records in chunks and line bytes in large page
// blocks that the storage allocates itself.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/PageBlocks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

// One line: where its bytes are, how many there are and how many may be written there. Its object slot is
// kept beside it (see TybLineRecords).
struct TybLineRec {
    char* Data;
    std::uint32_t Size;
    std::uint32_t Room;
};

// The longest line the store holds.
inline constexpr std::size_t kybMaxLineSize = 0x7FFFFFFF;

// The records of the lines in order, in chunks of at most kChunk records each: inserting or deleting lines
// moves records inside one chunk (or splits it), so an edit costs the same at any line count and any place.
// The chunks' first line numbers are brought up to date when a line after an edit is next looked for; the
// chunk of the last look-up is remembered, so reading lines in order costs an index each.
// The object slots are a column per chunk, used from when a slot is first set: while every slot of the
// chunk holds a 32-bit value (the highlighter ranges) that has a code, a byte a slot, the code of its value
// in the records' table of at most 256 values (a text's line states take a few dozen); whole pointers in a
// column of their own after that. The code columns lie in the same pool block as the chunk's records
// (large pages, no heap), the columns of a block's chunks side by side after their records, so setting
// every line's state touches a byte a line of the columns' pages and none of the records'.
// A text read from a file may come as uncut chunks: only where each chunk's lines start and how many
// there are; a chunk's records are cut from its text when one of them is first looked at, so opening a
// file writes no record of a line no one reads. The line states' scan reads the texts of an uncut chunk
// and sets its slots without cutting it.
class TybLineRecords {
    // Where the last read of an uncut chunk's texts ended: its chunk, that chunk's text, the next line's
    // number in the chunk and its first byte.
    struct TextPlace {
        std::size_t chunk = 0;
        const char* uncut = nullptr;
        std::size_t line = 0;
        const char* at = nullptr;
    };

public:
    static constexpr std::size_t kChunk = 4096;

    TybLineRecords() = default;
    ~TybLineRecords();
    TybLineRecords(const TybLineRecords&) = delete;
    TybLineRecords& operator=(const TybLineRecords&) = delete;

    int Count() const noexcept { return static_cast<int>(count_); }
    // A record to change: its chunk's count of characters is made afresh when next asked for.
    TybLineRec& operator[](int Index) noexcept
    {
        const Place at = Locate(static_cast<std::size_t>(Index));
        Chunk& c = chunks_[at.chunk];
        c.chars = kCharsUnknown;
        return c.recs[at.offset];
    }
    const TybLineRec& operator[](int Index) const noexcept
    {
        const Place at = Locate(static_cast<std::size_t>(Index));
        return chunks_[at.chunk].recs[at.offset];
    }
    // The characters of the records before Index (0..Count), each record counting its size and 2 for a
    // line break: the sums of the chunks before are kept until a record of theirs changes, so this costs
    // a look at each of those chunks and a sum over the records before Index in its own.
    std::size_t CharsBefore(std::size_t Index) const noexcept;
    // The record whose characters, counted as CharsBefore counts them, hold character At (0-based), and in
    // Start CharsBefore of it; Count, with Start the characters of all records, when At lies beyond them.
    std::size_t RecordAtChar(std::size_t At, std::size_t& Start) const noexcept;
    // The records whose sizes those two have summed so far (for tests of the work a position costs).
    std::size_t RecordsSummed() const noexcept { return summed_; }
    TObject* Object(int Index) const noexcept;
    void SetObject(int Index, TObject* Value);
    // The texts of the records from Index (0..Count-1) on into Out: at most Max, no further than the end of
    // the chunk that holds Index. A chunk not cut yet is read from its text and stays uncut (a read of the
    // lines that follow, in order, goes on from where the last one ended).
    std::size_t Texts(int Index, std::size_t Max, std::string_view* Out) const noexcept;
    // Sets the slots of N records from Index on to 32-bit values, as SetObject does one by one.
    void SetRanges(int Index, const std::int32_t* Values, std::size_t N);
    // For the line states' scan on several threads: readies records First..Last (First <= Last < Count)
    // for Cursors, their chunks' first line numbers brought up to date and their slots holding codes from
    // now on. False, and nothing readied, when one of those chunks holds whole pointers or a value has
    // found no code left.
    bool ReadyRanges(int First, int Last);
    // The bytes of the lines of the chunk that holds record Index, from Index on, line breaks included
    // (what a scan of them reads), and in Next the first record of the next chunk: exact for a chunk not
    // cut yet and for packed lines, otherwise a guess.
    std::size_t ChunkBytes(int Index, int& Next) const noexcept;
    // Reads the texts and sets the slots of readied records with a place of its own, writing nothing else
    // that the records hold: cursors on several threads may work at once on the records readied last,
    // each slot set by one of them, until another member of the records is called.
    class Cursor {
    public:
        explicit Cursor(TybLineRecords& Records) noexcept : records_(Records) {}
        // As the records' Texts.
        std::size_t Texts(int Index, std::size_t Max, std::string_view* Out) noexcept;
        // As the records' SetRanges, but a value that finds no code left is not set, nor are the ones after
        // it in the call: Missed tells from then on.
        void SetRanges(int Index, const std::int32_t* Values, std::size_t N) noexcept;
        // The slots of N records from Index on, as 32-bit values.
        void Ranges(int Index, std::int32_t* Out, std::size_t N) noexcept;
        // Whether a value set found no code left (the records' SetRanges then sets it).
        bool Missed() const noexcept { return missed_; }

    private:
        std::size_t ChunkOf(std::size_t Index) noexcept;
        // Calls Run(slots, n) for each chunk's share of the N slots from Index on, in order.
        template <class Fn>
        void EachSlotRun(int Index, std::size_t N, Fn&& Run) noexcept;
        TybLineRecords& records_;
        std::size_t chunk_ = 0;
        TextPlace place_;
        bool missed_ = false;
    };
    // Backs the pages of the slots' code columns, as setting every record's slot would first touch them:
    // for records whose slots will all be set, so that the touches come before that. Only a help: where
    // there are several processors a helper thread backs them while the caller goes on (slots may be set
    // meanwhile), on one the caller does. The helper is stopped and joined before the pool's pages go.
    void BackSlots() const noexcept;
    // Inserts N records (nil slots) before Index (0..Count).
    void Insert(int Index, const TybLineRec* Recs, std::size_t N);
    // Adds one record (nil slot) at the end.
    void Append(const TybLineRec& Rec)
    {
        if (!chunks_.empty())
            Cut(chunks_.size() - 1);
        if (chunks_.empty() || chunks_.back().count == kChunk)
            AddChunk();
        Chunk& c = chunks_.back();
        c.recs[c.count++] = Rec;
        c.chars = kCharsUnknown;
        if (c.slots != Slots::None)
            ClearSlots(c, c.count - 1, 1);
        ++count_;
    }
    // Adds a chunk of Lines lines (1..kChunk) at the end whose records are cut from the text [Text, End)
    // when first looked at (CR LF, lone CR and lone LF end lines; the last may have none). Their bytes
    // stay where they are, each line's room its bytes and its line break, as a packed text's. Chars is
    // their characters as CharsBefore counts them.
    void AppendUncut(char* Text, const char* End, std::size_t Lines, std::size_t Chars);
    // Removes N records from Index on.
    void Erase(int Index, std::size_t N) noexcept;
    // The bytes the records and their slots take.
    std::size_t ResidentBytes() const noexcept;
    // No records, and no memory.
    void Clear() noexcept;
    void Swap(TybLineRecords& Other) noexcept;

private:
    enum class Slots : std::uint8_t { None, Codes, Objects };
    static constexpr std::size_t kCharsUnknown = static_cast<std::size_t>(-1);
    struct Chunk {
        TybLineRec* recs = nullptr;          // kChunk records, cut from the pool
        std::uint8_t* codes = nullptr;       // kChunk slots after them: the slots while all have codes
        std::unique_ptr<TObject*[]> objects; // the slots once one has not
        std::size_t count = 0;
        Slots slots = Slots::None;
        // The code column is as the pool gave it, all zero (only while slots is None).
        bool zeroCodes = false;
        // The text of the lines while the records are not cut yet (see AppendUncut).
        char* uncut = nullptr;
        const char* uncutEnd = nullptr;
        // The characters of the records as CharsBefore counts them, or kCharsUnknown.
        mutable std::size_t chars = kCharsUnknown;
    };
    // The characters of chunk C, counted when not known.
    std::size_t ChunkChars(std::size_t C) const noexcept;
    struct Place {
        std::size_t chunk;
        std::size_t offset;
    };
    // The chunk and place of record Index (0..Count; Count is the place after the last record).
    Place Locate(std::size_t Index) const noexcept
    {
        const std::size_t c = cached_;
        if (c <= valid_ && c < chunks_.size() && Index - starts_[c] < chunks_[c].count && chunks_[c].uncut == nullptr)
            return Place{c, Index - starts_[c]};
        return LocateAfresh(Index);
    }
    Place LocateAfresh(std::size_t Index) const noexcept;
    // The chunk that holds record Index (0..Count-1), not cut.
    std::size_t ChunkOf(std::size_t Index) const noexcept;
    // Texts of chunk C's records from Offset on, a read of an uncut chunk going on from Place and leaving
    // it where it ended.
    std::size_t ChunkTexts(std::size_t C, std::size_t Offset, std::size_t Max, std::string_view* Out,
                           TextPlace& Place) const noexcept;
    // Cuts the records of chunk At when they are not cut yet.
    void Cut(std::size_t At) const noexcept;
    // Chunk At's records changed in number, or chunks were put in or taken out from At on.
    void Changed(std::size_t At) noexcept;
    void AddChunk();
    // An empty chunk whose slots are kept as Kind.
    Chunk NewChunk(Slots Kind);
    // A pool piece: kChunk records and the column of their slots' codes. A pool block holds the record
    // arrays of its pieces side by side, then their columns side by side, so that setting every line's
    // slot touches the columns' pages only.
    static constexpr std::size_t kRecBytes = kChunk * sizeof(TybLineRec);
    static constexpr std::size_t kCodeBytes = kChunk;
    struct Piece {
        TybLineRec* recs;
        std::uint8_t* codes;
    };
    // The values of the codes: code 0 stands for 0, each other one is given to a value when that is first
    // stored and keeps it until Clear. Cursors on several threads may ask for codes at once.
    class Codes {
    public:
        Codes() noexcept { Reset(); }
        std::int32_t Value(std::uint8_t Code) const noexcept { return values_[Code].load(std::memory_order_relaxed); }
        // Value's code, given now when it has none; false when every code stands for another value.
        bool Find(std::int32_t Value, std::uint8_t& Code) noexcept;
        // Codes N values into Out, those met last kept at hand; returns how many were coded (less than N at
        // the first value that found no code).
        std::size_t Encode(const std::int32_t* Values, std::size_t N, std::uint8_t* Out) noexcept;
        // Whether a value has found no code.
        bool Missed() const noexcept { return missed_.load(std::memory_order_relaxed); }
        // Every code but 0 free again.
        void Reset() noexcept;

    private:
        static constexpr std::size_t kPlaces = 512; // twice the codes: short probes
        static std::size_t PlaceOf(std::uint32_t Key) noexcept { return (Key * 0x9E3779B1u) >> 23; }
        // Each place 0 or (value << 9 | 256 | code).
        std::array<std::atomic<std::uint64_t>, kPlaces> places_{};
        std::array<std::atomic<std::int32_t>, 256> values_{};
        std::atomic_flag giving_{}; // held while a code is given
        std::size_t given_ = 0;
        std::atomic<bool> missed_{false};
    };
    // Gives a chunk's records back to the pool.
    void DropChunk(std::size_t At) noexcept;
    TObject* SlotOf(const Chunk& C, std::size_t I) const noexcept;
    void SetSlot(Chunk& C, std::size_t I, TObject* Value);
    // Turns C's coded slots into whole pointers.
    void ToObjects(Chunk& C) const;
    static void ClearSlots(Chunk& C, std::size_t From, std::size_t N) noexcept;
    // Makes C, which keeps no slots, keep codes, all 0.
    static void StartCodes(Chunk& C) noexcept;
    // Shifts records [From, count) of C by Shift places (up when positive); the count is not changed.
    static void Shift(Chunk& C, std::size_t From, std::ptrdiff_t Shift) noexcept;
    // Joins chunk At and the one after when they are small enough together.
    void MergeSmall(std::size_t At) noexcept;

    std::vector<Chunk> chunks_;
    std::size_t count_ = 0;
    // The records of all chunks are cut from page blocks (the large ones backed by large pages, so that a
    // long text costs few page faults); the pieces of chunks that went wait in spare_ for new ones.
    std::vector<core::TPageBlock> pool_;
    std::size_t poolPieces_ = 0; // pieces in the newest block
    std::size_t poolUsed_ = 0;   // of them handed out
    std::vector<Piece> spare_;
    std::size_t made_ = 0; // pieces cut so far: spare_ has room for all of them
    // The first record number of each chunk, correct for chunks 0..valid_.
    mutable std::vector<std::size_t> starts_;
    mutable std::size_t valid_ = 0;
    // The chunk of the last look-up.
    mutable std::size_t cached_ = 0;
    mutable TextPlace textPlace_;
    mutable std::size_t summed_ = 0;
    std::unique_ptr<Codes> codes_ = std::make_unique<Codes>();
    // The helper that backs the code columns, while one runs.
    struct Backing {
        std::atomic<bool> stop{false};
        std::thread helper;
    };
    mutable std::unique_ptr<Backing> backing_;
    // Stops and joins that helper.
    void StopBacking() const noexcept;
};

// The bytes of the lines. Text that arrives as a whole (a loaded file, an assigned text, pasted lines) is
// packed: each line right after the one before, its room its own bytes and its line break. A line whose
// text grows beyond its room moves to a room of a size class (a little larger than it needs, so that
// typing fills it in place), and the room it leaves goes to a free list of its class for later lines.
// Freed rooms of a page and more give their pages back to the system. Nothing is moved once written.
class TybLineBytes {
public:
    TybLineBytes() = default;
    TybLineBytes(const TybLineBytes&) = delete;
    TybLineBytes& operator=(const TybLineBytes&) = delete;

    // A room of at least Size bytes (Size at least 1) that may still grow a little; Room receives its size.
    char* Allocate(std::size_t Size, std::uint32_t& Room);
    // A room of at least Size bytes that the Length bytes at Text, in one of these blocks, have moved
    // into by their pages rather than copied; Room receives its size. The room at Text is still to be
    // freed. nullptr when Text is not in one of these blocks; std::bad_alloc when the system refuses.
    char* MoveInto(char* Text, std::size_t Length, std::size_t Size, std::uint32_t& Room);
    // Exactly Size bytes (Size at least 1) after the ones packed before.
    char* AllocatePacked(std::size_t Size);
    // Takes a room back for later lines.
    void Free(char* P, std::uint32_t Room) noexcept;
    // Keeps Block (a text read or copied into it) until Clear.
    void Adopt(core::TPageBlock&& Block);
    // Makes sure that the next Adopt or Restart cannot fail.
    void ReserveBlock() { blocks_.reserve(blocks_.size() + 1); }
    // Gives every block back and keeps Block instead (after ReserveBlock, it cannot
    // fail).
    void Restart(core::TPageBlock&& Block) noexcept;
    // The largest block, nullptr when there is none.
    core::TPageBlock* LargestBlock() noexcept;
    // Gives every block back but Keep (one of the blocks).
    void KeepOnly(core::TPageBlock* Keep) noexcept;
    // Gives every block back.
    void Clear() noexcept;
    // The bytes of the blocks backed by memory.
    std::size_t ResidentBytes() const noexcept;
    void Swap(TybLineBytes& Other) noexcept;

private:
    static constexpr int kClasses = 200;
    char* NewBlock(std::size_t Size);

    std::vector<core::TPageBlock> blocks_;
    // The unused end of the newest block that rooms are cut from.
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlockSize_ = 0;
    // Free rooms of each size class, linked through their first bytes.
    std::array<char*, kClasses> free_{};
};
