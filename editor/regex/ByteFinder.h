// Finds the next byte of a set in a text, the regular-expression engines' start and repeat scans: one
// byte by memchr; up to four bytes (two bytes one bit apart, as a letter in either case, compared as one;
// up to eight for a finder made for them) or three ranges (or the complement of such a set) sixteen bytes
// at a time; any other set through a table. TPairFinder finds the next place where two such sets meet at a given distance,
// TLeadFinder the next place where a few sets follow one another.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Blocks of 32 bytes where the processor running the program has them, chosen when a finder is made.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOVRA_LEAD_WIDE 1
#include <immintrin.h>
#else
#define KOVRA_LEAD_WIDE 0
#endif

class TByteFinder {
public:
    using Set = std::array<bool, 256>;

    TByteFinder() { table_.fill(false); }
    // Compares up to MaxBytes (4 to 8) bytes per block before it takes ranges or the table: more suits a
    // scan that stops seldom in a set of a few scattered bytes.
    explicit TByteFinder(const Set& set, int MaxBytes = 4);

    // The first position in [From, To) holding a byte of the set, or To (From <= To). Bytes up to Readable (at least
    // To) may be read: a longer readable text lets a short span be scanned as one block.
    int Find(const unsigned char* Data, int From, int To, int Readable) const noexcept
    {
        // The next few bytes one by one: a dense set is met there sooner than a block scan starts.
        const int near = From + near_ < To ? From + near_ : To;
        int p = From;
        for (; p < near; ++p)
            if (table_[Data[p]])
                return p;
        if (p >= To)
            return To;
        switch (kind_) {
        case Kind::Nothing: return To;
        case Kind::One: {
            const void* hit = std::memchr(Data + p, bytes_[0], static_cast<std::size_t>(To - p));
            return hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - Data) : To;
        }
        case Kind::Table: return FindByTable(Data, p, To);
        default: return FindByBlocks(Data, p, To, Readable);
        }
    }
    int Find(const unsigned char* Data, int From, int To) const noexcept { return Find(Data, From, To, To); }
    bool Has(unsigned char C) const noexcept { return table_[C]; }
#if defined(__SSE2__)
    // A bit for each of the sixteen bytes from At on that lies in the set; only for a set ScansByBlocks.
    unsigned BlockBits(const unsigned char* At) const noexcept
    {
        return static_cast<unsigned>(BlockMask(At)) & 0xFFFFu;
    }
#endif

    // True when the set is looked for sixteen bytes at a time (or by memchr): a few bytes or ranges.
    bool ScansByBlocks() const noexcept { return kind_ == Kind::One || kind_ == Kind::Bytes || kind_ == Kind::Ranges; }
    // Scans by blocks from the first byte on, where no byte is looked at alone first: for the end of a run
    // of a repeat's item, where a data-dependent loop over the run's bytes mispredicts at every run's end.
    void ScanByBlocksAtOnce() noexcept
    {
        if (ScansByBlocks())
            near_ = 0;
    }

private:
    friend class TPairFinder;
    enum class Kind : std::uint8_t { Nothing, One, Bytes, Ranges, Table };

    int FindByTable(const unsigned char* Data, int From, int To) const noexcept
    {
        int p = From;
        for (; p + 4 <= To; p += 4) {
            if (table_[Data[p]])
                return p;
            if (table_[Data[p + 1]])
                return p + 1;
            if (table_[Data[p + 2]])
                return p + 2;
            if (table_[Data[p + 3]])
                return p + 3;
        }
        while (p < To && !table_[Data[p]])
            ++p;
        return p;
    }

#if defined(__SSE2__)
    // A bit per byte of the block that lies in the set.
    int BlockMask(const unsigned char* At) const noexcept
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
        __m128i hits;
        if (kind_ != Kind::Ranges) {
            // With the folded bit set, as the bytes compared are; unused slots repeat the first byte.
            const __m128i w = _mm_or_si128(v, fold_);
            hits = _mm_cmpeq_epi8(w, first_[0]);
            if (compares_ > 1)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(w, first_[1]));
            if (compares_ > 2)
                hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(w, first_[2]), _mm_cmpeq_epi8(w, first_[3])));
            if (compares_ > 4) {
                const __m128i more = _mm_or_si128(_mm_cmpeq_epi8(w, first_[4]), _mm_cmpeq_epi8(w, first_[5]));
                hits = _mm_or_si128(
                    hits, _mm_or_si128(more, _mm_or_si128(_mm_cmpeq_epi8(w, first_[6]), _mm_cmpeq_epi8(w, first_[7]))));
            }
        } else {
            // In a range when (byte - low), unsigned, is at most its span.
            const __m128i zero = _mm_setzero_si128();
            auto in = [&](int i) {
                return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, first_[i]), span_v_[i]), zero);
            };
            hits = in(0);
            if (count_ > 1)
                hits = _mm_or_si128(hits, in(1));
            if (count_ > 2)
                hits = _mm_or_si128(hits, in(2));
        }
        const int mask = _mm_movemask_epi8(hits);
        return mask ^ flip_;
    }
#endif

    int FindByBlocks(const unsigned char* Data, int From, int To, int Readable) const noexcept
    {
        int p = From;
#if defined(__SSE2__)
        const int blocksTo = To < Readable - 15 ? To : Readable - 15;
        for (; p < blocksTo; p += 16) {
            const int mask = BlockMask(Data + p);
            if (mask != 0) {
                const int at = p + std::countr_zero(static_cast<unsigned>(mask));
                return at < To ? at : To;
            }
        }
        if (p >= To)
            return To;
#endif
        return FindByTable(Data, p, To);
    }

    Kind kind_ = Kind::Nothing;
    bool negated_ = false; // the bytes or ranges are those outside the set
    int flip_ = 0;         // 0xFFFF when negated_: turns a block's hits into the set's
    int count_ = 0;
    int compares_ = 1; // bytes compared per block: count_, or half that when pairs of them are folded
    int near_ = 2;     // bytes looked at one by one first: more for a set most text is made of
    unsigned char bytes_[8] = {};
    unsigned char low_[3] = {};
    unsigned char span_[3] = {};
#if defined(__SSE2__)
    __m128i first_[8] = {}; // the bytes (folded), or the ranges' lows, in every lane
    __m128i fold_ = {};     // a bit set in every byte before comparing: the one two bytes of a pair differ in
    __m128i span_v_[3] = {};
#endif
    Set table_;
};

inline TByteFinder::TByteFinder(const Set& set, int MaxBytes) : table_(set)
{
    int members = 0;
    for (bool b : set)
        members += b ? 1 : 0;
    if (members == 0)
        return;
    near_ = members >= 40 ? 8 : 2;
    if (members == 256) {
        kind_ = Kind::Table; // every byte is a hit: the first one is found at once
        return;
    }
    int bestCost = 1000;
    if (members == 1) {
        // memchr for a scan of its own; a block of a pair scan compares with the byte.
        kind_ = Kind::One;
        count_ = 1;
        bestCost = 0;
        for (int c = 0; c < 256; ++c)
            if (set[static_cast<std::size_t>(c)])
                bytes_[0] = static_cast<unsigned char>(c);
    }
    // The set or its complement as a few bytes (a compare each) or a few ranges (three operations each),
    // whichever costs least.
    for (const bool negate : {false, true}) {
        if (members == 1)
            break;
        int bytes = 0, ranges = 0;
        unsigned char byteList[8] = {};
        unsigned char lows[3] = {}, spans[3] = {};
        for (int c = 0; c < 256;) {
            if (set[static_cast<std::size_t>(c)] == negate) {
                ++c;
                continue;
            }
            int e = c;
            while (e + 1 < 256 && set[static_cast<std::size_t>(e) + 1] != negate)
                ++e;
            for (int b = c; b <= e; ++b, ++bytes)
                if (bytes < 8)
                    byteList[bytes] = static_cast<unsigned char>(b);
            if (ranges < 3) {
                lows[ranges] = static_cast<unsigned char>(c);
                spans[ranges] = static_cast<unsigned char>(e - c);
            }
            ++ranges;
            c = e + 1;
        }
        if (bytes <= std::clamp(MaxBytes, 4, 8) && bytes < bestCost) {
            bestCost = bytes;
            kind_ = Kind::Bytes;
            count_ = bytes;
            negated_ = negate;
            std::memcpy(bytes_, byteList, sizeof bytes_);
        }
        if (ranges <= 3 && 3 * ranges < bestCost) {
            bestCost = 3 * ranges;
            kind_ = Kind::Ranges;
            count_ = ranges;
            negated_ = negate;
            std::memcpy(low_, lows, sizeof low_);
            std::memcpy(span_, spans, sizeof span_);
        }
    }
    if (bestCost >= 1000) {
        kind_ = Kind::Table;
        return;
    }
#if defined(__SSE2__)
    flip_ = negated_ ? 0xFFFF : 0;
    // Bytes that come in pairs differing in one bit (a letter in either case) are compared once each pair,
    // with that bit set in the byte compared.
    unsigned char compared[8] = {};
    std::memcpy(compared, bytes_, sizeof compared);
    compares_ = count_;
    for (int bit = 1; kind_ != Kind::Ranges && count_ % 2 == 0 && bit < 256; bit <<= 1) {
        int paired = 0;
        for (int i = 0; i < count_; ++i)
            for (int j = 0; j < count_; ++j)
                paired += (bytes_[i] ^ bytes_[j]) == bit ? 1 : 0;
        if (paired != count_)
            continue;
        compares_ = 0;
        for (int i = 0; i < count_; ++i)
            if (!(bytes_[i] & bit))
                compared[compares_++] = static_cast<unsigned char>(bytes_[i] | bit);
        fold_ = _mm_set1_epi8(static_cast<char>(bit));
        break;
    }
    for (int i = 0; i < 8; ++i) {
        const int slot = i < compares_ ? i : 0;
        if (kind_ != Kind::Ranges) {
            first_[i] = _mm_set1_epi8(static_cast<char>(compared[slot]));
        } else if (i < 3) {
            first_[i] = _mm_set1_epi8(static_cast<char>(low_[slot]));
            span_v_[i] = _mm_set1_epi8(static_cast<char>(span_[slot]));
        }
    }
#endif
}

// Finds the next position P where Data[P] lies in one set and Data[P + Distance] in another, both sets
// scanned by blocks: the start of a string whose first character and one further on match, sixteen
// positions at a time. The first character alone stops the scan at every word that shares it; two
// characters some way apart meet by chance far more rarely.
class TPairFinder {
public:
    TPairFinder() = default;
    TPairFinder(const TByteFinder::Set& First, const TByteFinder::Set& Second, int Distance)
        : first_(First), second_(Second), distance_(Distance)
    {}

    // False when either set cannot be scanned by blocks or the distance is not positive: Find must not be
    // used.
    bool Usable() const noexcept { return distance_ > 0 && first_.ScansByBlocks() && second_.ScansByBlocks(); }
    int Distance() const noexcept { return distance_; }

    // The first position in [From, To) where the two sets meet, or To (From <= To). Every byte below
    // Readable may be read; To + Distance is at most Readable.
    int Find(const unsigned char* Data, int From, int To, int Readable) const noexcept
    {
        int p = From;
#if defined(__SSE2__)
        const int blocksTo = To < Readable - distance_ - 15 ? To : Readable - distance_ - 15;
        for (; p < blocksTo; p += 16) {
            const int mask = first_.BlockMask(Data + p) & second_.BlockMask(Data + p + distance_);
            if (mask != 0) {
                const int at = p + std::countr_zero(static_cast<unsigned>(mask));
                return at < To ? at : To;
            }
        }
#endif
        for (; p < To; ++p)
            if (first_.Has(Data[p]) && second_.Has(Data[p + distance_]))
                return p;
        return To;
    }

private:
    TByteFinder first_, second_;
    int distance_ = 0;
};

// Finds the next place P where the bytes from P on lie in Count sets, one after another: the start of a
// string whose first few characters lie in known sets, as a marker's leading sets say. Each set of a few
// bytes is compared sixteen places at a time with at most four bytes (a bit set in every byte first, so
// that a letter in either case is one compare; a set so folded may admit a few more bytes), all such sets
// at once with no branch but on a place where all of them meet; there every set is checked by its table.
// Past the first block, sixty-four places are compared before a branch, 32 bytes a compare where the
// processor has the instructions (chosen when the finder is made).
// A byte at or past Readable is taken to lie in its set (a string may go on past what can be read).
class TLeadFinder {
public:
    static constexpr int kMaxSets = 4;
    // The most words of 64 places a walk compares at once.
    static constexpr int kWindowWords = 16;

    TLeadFinder() = default;
    // MayWiden false keeps to blocks of sixteen bytes even where wider ones could be had.
    TLeadFinder(const TByteFinder::Set* Sets, int Count, bool MayWiden = true) : count_(std::clamp(Count, 0, kMaxSets))
    {
#if KOVRA_LEAD_WIDE
        wide_ = MayWiden && __builtin_cpu_supports("avx2");
#else
        (void)MayWiden;
#endif
        for (int d = 0; d < count_; ++d) {
            table_[d] = Sets[d];
#if defined(__SSE2__)
            // The fold that leaves the fewest bytes to compare (none at a tie).
            int best = 5, bestFold = 0;
            unsigned char bestBytes[4] = {};
            for (int fold : {0, 1, 2, 4, 8, 16, 32, 64, 128}) {
                unsigned char bytes[4] = {};
                int n = 0;
                for (int b = 0; b < 256 && n <= 4; ++b) {
                    if (!Sets[d][static_cast<std::size_t>(b)])
                        continue;
                    const auto f = static_cast<unsigned char>(b | fold);
                    if (std::find(bytes, bytes + std::min(n, 4), f) == bytes + std::min(n, 4)) {
                        if (n < 4)
                            bytes[n] = f;
                        ++n;
                    }
                }
                if (n > 0 && n < best) {
                    best = n;
                    bestFold = fold;
                    std::copy(bytes, bytes + 4, bestBytes);
                }
            }
            if (best > 4) {
                exact_ = false; // many bytes: checked by the table alone
                tableSets_[tableCount_++] = d;
                continue;
            }
            bool exact = true;
            for (int b = 0; b < 256; ++b) {
                const auto f = static_cast<unsigned char>(b | bestFold);
                if (Sets[d][static_cast<std::size_t>(b)] !=
                    (std::find(bestBytes, bestBytes + best, f) != bestBytes + best))
                    exact = false; // the fold lets in bytes the set lacks
            }
            if (!exact) {
                exact_ = false;
                tableSets_[tableCount_++] = d;
            }
            Lane& lane = lanes_[lanes_count_++];
            lane.distance = d;
            lane.fold = _mm_set1_epi8(static_cast<char>(bestFold));
            for (int i = 0; i < 4; ++i)
                lane.bytes[i] = _mm_set1_epi8(static_cast<char>(bestBytes[i < best ? i : 0]));
            compares_ = std::max(compares_, best);
#endif
        }
#if KOVRA_LEAD_WIDE
        // Lanes short of four repeat the first.
        for (int i = 0; wide_ && i < 4; ++i) {
            const Lane& l = lanes_[i < lanes_count_ ? i : 0];
            wideDistance_[i] = l.distance;
            std::memcpy(wideLanes_[i][0], &l.fold, 16);
            for (int k = 0; k < 4; ++k)
                std::memcpy(wideLanes_[i][k + 1], &l.bytes[k], 16);
            for (int k = 0; k < 5; ++k)
                std::memcpy(wideLanes_[i][k] + 16, wideLanes_[i][k], 16);
        }
#endif
    }

    // The first place in [From, To) where the sets follow, or To (From <= To <= Readable). Every byte
    // below Readable may be read.
    int Find(const unsigned char* Data, int From, int To, int Readable) const noexcept
    {
        int p = From;
#if defined(__SSE2__)
        if (lanes_count_ > 0) {
            const int blocksTo = std::min(To, Readable - (count_ - 1) - 15);
#if KOVRA_LEAD_WIDE
            if (wide_)
                p = (this->*kWide[compares_ <= 2 ? 0 : 1][lanes_count_ - 1])(Data, p, To, blocksTo, Readable);
            else
#endif
                p = compares_ <= 2 ? FindByBlocks<2>(Data, p, To, blocksTo, Readable)
                                   : FindByBlocks<4>(Data, p, To, blocksTo, Readable);
            if (p < 0)
                return -p - 1;
        }
#endif
        for (; p < To; ++p)
            if (Follow(Data, p, Readable))
                return p;
        return To;
    }

    // Finds places in one text in order, keeping the hits of the last blocks compared: a place soon after
    // the one found before is taken from them, not searched for afresh.
    class Walk {
    public:
        // Every byte of Data below Readable may be read.
        Walk(const TLeadFinder& Finder, const unsigned char* Data, int Readable) noexcept
            : f_(Finder), data_(Data), readable_(Readable)
        {}
        // The bytes before this place hold no NUL, as far as the walk's compares have seen: its windows
        // from the walk's start on, one after another (0 where it has none such).
        int NulFreeTo() const noexcept
        {
#if KOVRA_LEAD_WIDE
            return nulFree_;
#else
            return 0;
#endif
        }
        // As Finder.Find(Data, From, To, Readable).
        int Find(int From, int To) noexcept
        {
#if defined(__SSE2__)
            if (f_.lanes_count_ > 0)
                return FindByHits(From, To);
#endif
            return f_.Find(data_, From, To, readable_);
        }

    private:
        // The last places, too near the readable end for a block compare, one by one.
        int FindOneByOne(int From, int To) const noexcept
        {
            for (int p = From; p < To; ++p)
                if (f_.Follow(data_, p, readable_))
                    return p;
            return To;
        }
#if defined(__SSE2__)
        int FindByHits(int From, int To) noexcept
        {
#if KOVRA_LEAD_WIDE
            if (f_.wide_)
                return FindByWindow(From, To);
#endif
            const int blocksTo = readable_ - (f_.count_ - 1) - 15;
            int p = From;
            for (;;) {
                if (static_cast<unsigned>(p - base_) < static_cast<unsigned>(span_)) {
                    for (std::uint64_t rest = bits_ >> (p - base_); rest != 0; rest &= rest - 1) {
                        const int at = p + std::countr_zero(rest);
                        if (at >= To)
                            return To;
                        if (f_.exact_ || f_.FollowHit(data_, at))
                            return at;
                    }
                    p = base_ + span_;
                }
                if (p >= To)
                    return To;
                if (p < blocksTo - 48) {
                    // Sixty-four places a block up to the first that holds a hit (or up to To).
                    base_ = p;
                    bits_ = f_.Blocks64(data_, base_, std::min(To, blocksTo - 48));
                    span_ = 64;
                    p = base_;
                } else if (p < blocksTo) {
                    base_ = p;
                    bits_ = f_.Block16(data_ + p);
                    span_ = 16;
                } else {
                    return FindOneByOne(p, To);
                }
            }
        }
#endif
#if KOVRA_LEAD_WIDE
        // With 32 bytes a compare: the hits of a window of up to kWindow places compared at once, without a
        // branch per block (the walk is asked for one place after another, so it reads them all in the end;
        // a search that stopped at the first hit started its compares again at every place).
        int FindByWindow(int From, int To) noexcept
        {
            // A word's 64 places read up to 63 + count_ - 1 bytes past its first.
            const int wordsTo = readable_ - (f_.count_ - 1) - 63;
            const int blocksTo = readable_ - (f_.count_ - 1) - 15;
            int p = From;
            for (;;) {
                if (static_cast<unsigned>(p - base_) < static_cast<unsigned>(span_)) {
                    const int off = p - base_;
                    int w = off >> 6;
                    std::uint64_t rest = words_[w] & (~std::uint64_t{0} << (off & 63));
                    for (;;) {
                        for (; rest != 0; rest &= rest - 1) {
                            const int at = base_ + (w << 6) + std::countr_zero(rest);
                            if (at >= To)
                                return To;
                            if (f_.exact_ || f_.FollowHit(data_, at))
                                return at;
                        }
                        if (++w << 6 >= span_)
                            break;
                        rest = words_[w];
                    }
                    p = base_ + span_;
                }
                if (p >= To)
                    return To;
                if (p < wordsTo) {
                    const int words = std::min(kWindowWords, (wordsTo - p + 63) >> 6);
                    const bool nul = f_.Window(data_, p, words, words_);
                    base_ = p;
                    span_ = words << 6;
                    if (p == nulFree_ && !nul)
                        nulFree_ = p + span_;
                } else if (p < blocksTo) {
                    words_[0] = f_.Block16(data_ + p);
                    base_ = p;
                    span_ = 16;
                } else {
                    return FindOneByOne(p, To);
                }
            }
        }
        std::uint64_t words_[kWindowWords] = {};
        int nulFree_ = 0;
#endif
        const TLeadFinder& f_;
        const unsigned char* data_;
        int readable_;
        int base_ = 0;
        int span_ = 0; // bits_ (words_ for a window) holds the hits of the span_ places from base_ on
        std::uint64_t bits_ = 0;
    };

    // True when blocks are compared 32 bytes at a time (the processor has the instructions for it).
    bool Wide() const noexcept
    {
#if KOVRA_LEAD_WIDE
        return wide_;
#else
        return false;
#endif
    }

private:
    // Follow for a hit of the lanes whose sets all lie in the readable bytes: the sets no lane compares
    // exactly, checked by their tables.
    bool FollowHit(const unsigned char* Data, int At) const noexcept
    {
        for (int i = 0; i < tableCount_; ++i)
            if (!table_[tableSets_[i]][Data[At + tableSets_[i]]])
                return false;
        return true;
    }
    bool Follow(const unsigned char* Data, int At, int Readable) const noexcept
    {
        for (int d = 0; d < count_ && At + d < Readable; ++d)
            if (!table_[d][Data[At + d]])
                return false;
        return true;
    }
    // The places of Mask (a bit per place from At on) checked in turn by the tables: the first where the
    // sets follow as -1 - place (-1 - To at or past To), or 0 when none does.
    int Check(std::uint64_t Mask, const unsigned char* Data, int At, int To, int Readable) const noexcept
    {
        for (; Mask != 0; Mask &= Mask - 1) {
            const int at = At + std::countr_zero(Mask);
            if (at >= To)
                return -1 - To;
            if (Follow(Data, at, Readable))
                return -1 - at;
        }
        return 0;
    }

#if defined(__SSE2__)
    struct Lane {
        int distance = 0;
        __m128i fold = {};
        __m128i bytes[4] = {}; // unused ones repeat the first
    };
    // The lane's hits in the sixteen bytes from At on, a byte of ones each.
    template <int Compares>
    static __m128i Hits(const Lane& L, const unsigned char* At) noexcept
    {
        const __m128i w = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(At + L.distance)), L.fold);
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(w, L.bytes[0]), _mm_cmpeq_epi8(w, L.bytes[1]));
        if constexpr (Compares > 2)
            hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(w, L.bytes[2]), _mm_cmpeq_epi8(w, L.bytes[3])));
        return hits;
    }
    // A bit for each of the sixteen places from At on where all four lanes hit.
    template <int Compares>
    static std::uint64_t Bits(const Lane& A, const Lane& B, const Lane& C, const Lane& D,
                              const unsigned char* At) noexcept
    {
        const __m128i all = _mm_and_si128(_mm_and_si128(Hits<Compares>(A, At), Hits<Compares>(B, At)),
                                          _mm_and_si128(Hits<Compares>(C, At), Hits<Compares>(D, At)));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(all));
    }
    // From From on by blocks up to BlocksTo: the place found as -1 - place, or where the blocks ended.
    // Sixty-four places go to one mask before it is tested: a branch a block mispredicts where hits are
    // neither rare nor common.
    template <int Compares>
    int FindByBlocks(const unsigned char* Data, int From, int To, int BlocksTo, int Readable) const noexcept
    {
        // Four lanes a block, fewer repeating the first.
        const Lane& a = lanes_[0];
        const Lane& b = lanes_[lanes_count_ > 1 ? 1 : 0];
        const Lane& c = lanes_[lanes_count_ > 2 ? 2 : 0];
        const Lane& d = lanes_[lanes_count_ > 3 ? 3 : 0];
        int p = From;
        if (p < BlocksTo) {
            if (const std::uint64_t mask = Bits<Compares>(a, b, c, d, Data + p))
                if (const int found = Check(mask, Data, p, To, Readable))
                    return found;
            p += 16;
        }
        for (; p < BlocksTo - 48; p += 64) {
            const std::uint64_t mask =
                Bits<Compares>(a, b, c, d, Data + p) | Bits<Compares>(a, b, c, d, Data + p + 16) << 16 |
                Bits<Compares>(a, b, c, d, Data + p + 32) << 32 | Bits<Compares>(a, b, c, d, Data + p + 48) << 48;
            if (mask != 0)
                if (const int found = Check(mask, Data, p, To, Readable))
                    return found;
        }
        for (; p < BlocksTo; p += 16)
            if (const std::uint64_t mask = Bits<Compares>(a, b, c, d, Data + p))
                if (const int found = Check(mask, Data, p, To, Readable))
                    return found;
        return p;
    }

    // The hits of the sixteen places from At on.
    std::uint64_t Block16(const unsigned char* At) const noexcept
    {
        const Lane& a = lanes_[0];
        const Lane& b = lanes_[lanes_count_ > 1 ? 1 : 0];
        const Lane& c = lanes_[lanes_count_ > 2 ? 2 : 0];
        const Lane& d = lanes_[lanes_count_ > 3 ? 3 : 0];
        return compares_ <= 2 ? Bits<2>(a, b, c, d, At) : Bits<4>(a, b, c, d, At);
    }
    // The hits of the sixty-four places from At on, At moved on by sixty-four places while they hold none
    // and the next such block still starts before Limit (At < Limit; every block read lies in the
    // readable bytes).
    std::uint64_t Blocks64(const unsigned char* Data, int& At, int Limit) const noexcept
    {
#if KOVRA_LEAD_WIDE
        if (wide_)
            return (this->*kWideBlocks[compares_ <= 2 ? 0 : 1][lanes_count_ - 1])(Data, At, Limit);
#endif
        return compares_ <= 2 ? NarrowBlocks64<2>(Data, At, Limit) : NarrowBlocks64<4>(Data, At, Limit);
    }
    template <int Compares>
    std::uint64_t NarrowBlocks64(const unsigned char* Data, int& At, int Limit) const noexcept
    {
        const Lane& a = lanes_[0];
        const Lane& b = lanes_[lanes_count_ > 1 ? 1 : 0];
        const Lane& c = lanes_[lanes_count_ > 2 ? 2 : 0];
        const Lane& d = lanes_[lanes_count_ > 3 ? 3 : 0];
        int p = At;
        std::uint64_t mask;
        for (;;) {
            mask = Bits<Compares>(a, b, c, d, Data + p) | Bits<Compares>(a, b, c, d, Data + p + 16) << 16 |
                   Bits<Compares>(a, b, c, d, Data + p + 32) << 32 | Bits<Compares>(a, b, c, d, Data + p + 48) << 48;
            if (mask != 0 || p + 64 >= Limit)
                break;
            p += 64;
        }
        At = p;
        return mask;
    }

#if KOVRA_LEAD_WIDE
    // Blocks64 with 32 bytes a compare.
    template <int Compares, int Lanes>
    __attribute__((target("avx2"), noinline)) std::uint64_t WideBlocks64(const unsigned char* Data, int& At,
                                                                         int Limit) const noexcept
    {
        int p = At;
        std::uint64_t mask;
        for (;;) {
            mask = WideBits<Compares, Lanes>(Data + p) | std::uint64_t{WideBits<Compares, Lanes>(Data + p + 32)} << 32;
            if (mask != 0 || p + 64 >= Limit)
                break;
            p += 64;
        }
        At = p;
        return mask;
    }
    // The hits of Words times 64 places from At on, a word each (every byte read lies in the readable ones);
    // whether those bytes hold a NUL.
    template <int Compares, int Lanes>
    __attribute__((target("avx2"), noinline)) bool WideWindow(const unsigned char* Data, int At, int Words,
                                                              std::uint64_t* Out) const noexcept
    {
        __m256i nul = _mm256_setzero_si256();
        // The lanes' bytes held here: a store to Out might be one of them to the compiler, loaded again.
        constexpr int kRows = Compares > 2 ? 5 : 3;
        __m256i rows[Lanes][kRows];
        int distance[Lanes];
        for (int i = 0; i < Lanes; ++i) {
            distance[i] = wideDistance_[i];
            for (int k = 0; k < kRows; ++k)
                rows[i][k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wideLanes_[i][k]));
        }
        for (int w = 0; w < Words; ++w, At += 64) {
            std::uint64_t word = 0;
#pragma GCC unroll 2
            for (int half = 0; half < 64; half += 32) {
                __m256i all = _mm256_set1_epi8(-1);
                nul = _mm256_or_si256(
                    nul, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At + half)),
                                           _mm256_setzero_si256()));
#pragma GCC unroll 4
                for (int i = 0; i < Lanes; ++i) {
                    const __m256i v =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At + half + distance[i]));
                    const __m256i x = _mm256_or_si256(v, rows[i][0]);
                    __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi8(x, rows[i][1]), _mm256_cmpeq_epi8(x, rows[i][2]));
                    if constexpr (Compares > 2)
                        hits = _mm256_or_si256(hits, _mm256_or_si256(_mm256_cmpeq_epi8(x, rows[i][kRows - 2]),
                                                                     _mm256_cmpeq_epi8(x, rows[i][kRows - 1])));
                    all = _mm256_and_si256(all, hits);
                }
                word |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(all))} << half;
            }
            Out[w] = word;
        }
        return _mm256_testz_si256(nul, nul) == 0;
    }
    // WideWindow for these lanes: whether the window's bytes hold a NUL.
    bool Window(const unsigned char* Data, int At, int Words, std::uint64_t* Out) const noexcept
    {
        return (this->*kWideWindows[compares_ <= 2 ? 0 : 1][lanes_count_ - 1])(Data, At, Words, Out);
    }
    using WideWindows = bool (TLeadFinder::*)(const unsigned char*, int, int, std::uint64_t*) const noexcept;
    static constexpr WideWindows kWideWindows[2][4] = {
        {&TLeadFinder::WideWindow<2, 1>, &TLeadFinder::WideWindow<2, 2>, &TLeadFinder::WideWindow<2, 3>,
         &TLeadFinder::WideWindow<2, 4>},
        {&TLeadFinder::WideWindow<4, 1>, &TLeadFinder::WideWindow<4, 2>, &TLeadFinder::WideWindow<4, 3>,
         &TLeadFinder::WideWindow<4, 4>}};
    using WideBlocks = std::uint64_t (TLeadFinder::*)(const unsigned char*, int&, int) const noexcept;
    static constexpr WideBlocks kWideBlocks[2][4] = {
        {&TLeadFinder::WideBlocks64<2, 1>, &TLeadFinder::WideBlocks64<2, 2>, &TLeadFinder::WideBlocks64<2, 3>,
         &TLeadFinder::WideBlocks64<2, 4>},
        {&TLeadFinder::WideBlocks64<4, 1>, &TLeadFinder::WideBlocks64<4, 2>, &TLeadFinder::WideBlocks64<4, 3>,
         &TLeadFinder::WideBlocks64<4, 4>}};
    // A bit for each of the 32 places from At on where all four lanes hit.
    template <int Compares, int Lanes>
    __attribute__((target("avx2"))) std::uint32_t WideBits(const unsigned char* At) const noexcept
    {
        __m256i all = _mm256_set1_epi8(-1);
#pragma GCC unroll 4
        for (int i = 0; i < Lanes; ++i) {
            const __m256i w =
                _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(At + wideDistance_[i])),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wideLanes_[i][0])));
            __m256i hits = _mm256_or_si256(
                _mm256_cmpeq_epi8(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wideLanes_[i][1]))),
                _mm256_cmpeq_epi8(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wideLanes_[i][2]))));
            if constexpr (Compares > 2)
                hits = _mm256_or_si256(
                    hits,
                    _mm256_or_si256(
                        _mm256_cmpeq_epi8(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wideLanes_[i][3]))),
                        _mm256_cmpeq_epi8(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wideLanes_[i][4])))));
            all = _mm256_and_si256(all, hits);
        }
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(all));
    }
    // FindByBlocks with 32 bytes a compare.
    template <int Compares, int Lanes>
    __attribute__((target("avx2"), noinline)) int FindWide(const unsigned char* Data, int From, int To, int BlocksTo,
                                                           int Readable) const noexcept
    {
        const Lane& a = lanes_[0];
        const Lane& b = lanes_[lanes_count_ > 1 ? 1 : 0];
        const Lane& c = lanes_[lanes_count_ > 2 ? 2 : 0];
        const Lane& d = lanes_[lanes_count_ > 3 ? 3 : 0];
        int p = From;
        if (p < BlocksTo) {
            if (const std::uint64_t mask = Bits<Compares>(a, b, c, d, Data + p))
                if (const int found = Check(mask, Data, p, To, Readable))
                    return found;
            p += 16;
        }
        for (; p < BlocksTo - 48; p += 64) {
            const std::uint64_t mask =
                WideBits<Compares, Lanes>(Data + p) | std::uint64_t{WideBits<Compares, Lanes>(Data + p + 32)} << 32;
            if (mask != 0)
                if (const int found = Check(mask, Data, p, To, Readable))
                    return found;
        }
        for (; p < BlocksTo; p += 16)
            if (const std::uint64_t mask = Bits<Compares>(a, b, c, d, Data + p))
                if (const int found = Check(mask, Data, p, To, Readable))
                    return found;
        return p;
    }
    bool wide_ = false;
    using WideFind = int (TLeadFinder::*)(const unsigned char*, int, int, int, int) const noexcept;
    // By the bytes a lane compares (two, four) and the number of lanes.
    static constexpr WideFind kWide[2][4] = {{&TLeadFinder::FindWide<2, 1>, &TLeadFinder::FindWide<2, 2>,
                                              &TLeadFinder::FindWide<2, 3>, &TLeadFinder::FindWide<2, 4>},
                                             {&TLeadFinder::FindWide<4, 1>, &TLeadFinder::FindWide<4, 2>,
                                              &TLeadFinder::FindWide<4, 3>, &TLeadFinder::FindWide<4, 4>}};
    unsigned char wideLanes_[4][5][32] = {}; // each lane's fold and bytes, 32 times over
    int wideDistance_[4] = {};
#endif

    Lane lanes_[kMaxSets];
    int lanes_count_ = 0;
    int compares_ = 1;  // the most bytes a lane compares
    bool exact_ = true; // every set has a lane that compares just its bytes: a hit in a block is a place
    // The sets that have no such lane (a hit may not be a place there).
    int tableSets_[kMaxSets] = {};
    int tableCount_ = 0;
#endif
    TByteFinder::Set table_[kMaxSets] = {};
    int count_ = 0;
};
