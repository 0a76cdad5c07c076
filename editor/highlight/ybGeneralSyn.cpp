// The general highlighter's scanner, settings and keyword lookup.
#include "editor/highlight/ybGeneralSyn.h"

#include "editor/store/ybLocalStr.h"
#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"
#include "platform/core/Registry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The index of the first CR or LF at or after From (the length when there is none).
std::size_t LineBreakFrom(std::string_view Text, std::size_t From) noexcept
{
    if (From >= Text.size())
        return Text.size();
    std::size_t n = Text.size() - From;
    if (const void* lf = std::memchr(Text.data() + From, '\n', n))
        n = static_cast<std::size_t>(static_cast<const char*>(lf) - (Text.data() + From));
    if (const void* cr = std::memchr(Text.data() + From, '\r', n))
        n = static_cast<std::size_t>(static_cast<const char*>(cr) - (Text.data() + From));
    return From + n;
}

// Identifier characters of the scanner: letters A-Z and a-z, digits and "_". The editor's word characters
// (IdentifierChars) are a separate setting.
constexpr std::array<bool, 256> MakeIdentTable()
{
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    return t;
}
constexpr std::array<bool, 256> kIdent = MakeIdentTable();

inline bool IsIdent(char c) noexcept { return kIdent[static_cast<unsigned char>(c)]; }
inline bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsHex(char c) noexcept { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Control characters and the blank, except NUL, LF and CR.
inline bool IsBlank(char c) noexcept
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 && u != 10 && u != 13;
}

// The first byte at or after From that Stops holds, for a text too long for the finder's positions.
std::size_t FindByTable(std::string_view Text, std::size_t From, const TByteFinder& Stops) noexcept
{
    while (From < Text.size() && !Stops.Has(static_cast<unsigned char>(Text[From])))
        ++From;
    return From;
}

// The index just past the string opened by the delimiter Delim at From ("""-style when it stands three
// times): past its closing delimiter, or at the line break or end that ends it open.
std::size_t PastString(std::string_view Text, std::size_t From, char Delim) noexcept
{
    const std::size_t n = Text.size();
    const auto at = [Text, n](std::size_t Pos) { return Pos < n ? Text[Pos] : '\0'; };
    if (at(From + 1) == Delim && at(From + 2) == Delim)
        From += 2;
    do
        ++From;
    while (From < n && Text[From] != Delim && Text[From] != '\n' && Text[From] != '\r');
    return From < n ? From + 1 : From;
}

// The index just past the first First followed by Second at or after From, or npos.
std::size_t PastPair(std::string_view Text, std::size_t From, char First, char Second) noexcept
{
    const std::size_t n = Text.size();
    while (From < n) {
        const void* at = std::memchr(Text.data() + From, First, n - From);
        if (at == nullptr)
            return std::string_view::npos;
        From = static_cast<std::size_t>(static_cast<const char*>(at) - Text.data()) + 1;
        if (From < n && Text[From] == Second)
            return From + 1;
    }
    return std::string_view::npos;
}

TybHighLightAttributes* MakeAttr(std::string Name, TFontStyles Style = 0)
{
    auto* a = new TybHighLightAttributes(std::move(Name));
    a->SetStyle(Style);
    return a;
}

// The next byte of a set from a place on in one text: sixteen bytes compared at once and their hits kept,
// so that hits close together cost a bit each rather than a search each.
class StopWalk {
public:
    // SlashPairs: the caller sees a "/" that neither "/" nor "*" follows as no stop, so the walk may pass
    // over such ones.
    StopWalk(const TStopBytes& Stops, std::string_view Text, bool SlashPairs = false) noexcept
        : stops_(&Stops),
          p_(reinterpret_cast<const unsigned char*>(Text.data())),
          n_(Text.size()),
          wide_(SlashPairs && Stops.WideSlashPairs != nullptr ? Stops.WideSlashPairs : Stops.Wide),
          tagMarks_(SlashPairs && Stops.WideSlashPairs != nullptr)
    {
#if defined(__SSE2__)
        blocks_ = (Stops.Compares > 0 || Stops.Finder.ScansByBlocks()) && n_ >= 16;
#endif
    }
    // The hits of the blocks in hand are taken here; the search for further blocks is out of line.
    std::size_t Next(std::size_t From) noexcept
    {
#if defined(__SSE2__)
        if (From - base_ < span_) {
            const std::uint64_t rest = bits_ >> (From - base_);
            if (rest != 0)
                return From + static_cast<std::size_t>(std::countr_zero(rest));
        }
#endif
        return Search(From);
    }

    // For a walk over a set that holds "<", ">" and "/", at Hit (a "<" or ">" just given by Next): the
    // place past the run of hits in hand from Hit on, before End, that only toggle the in-tag state (tag
    // marks and slashes not followed by "/" or "*" within End), or the first hit that ends it; InTag says
    // whether the run's last tag mark opened a tag. The masks in hand are taken in line, the hits one by
    // one out of line.
    [[gnu::always_inline]] std::size_t PastTagMarks(std::size_t Hit, std::size_t End, bool& InTag) const noexcept
    {
        InTag = p_[Hit] == '<';
#if defined(__SSE2__)
        if (Hit - base_ < span_ && tagsKnown_) {
            // Every hit in hand that is no tag mark ends the run ("/" is a hit only before "/" or "*"; one at
            // End - 1 ends it too, for the caller to pass as the toggle it is): the run's last mark is the
            // last before the first such hit, End or the end of the hits in hand.
            const std::size_t shift = Hit - base_;
            const std::size_t limit = std::min(span_ - shift, End - Hit);
            const std::uint64_t within = limit >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << limit) - 1;
            const std::uint64_t marks = tags_[1] >> shift;
            const std::uint64_t others = (bits_ >> shift) & ~marks & within;
            const std::size_t stop = others != 0 ? static_cast<std::size_t>(std::countr_zero(others)) : limit;
            const std::uint64_t before = stop >= 64 ? marks : marks & ((std::uint64_t{1} << stop) - 1);
            InTag = (tags_[0] >> shift >> (63 - std::countl_zero(before)) & 1) != 0;
            return Hit + stop;
        }
#endif
        return PastTagMarksByHits(Hit, End, InTag);
    }

private:
    [[gnu::noinline]] std::size_t PastTagMarksByHits(std::size_t Hit, std::size_t End, bool& InTag) const noexcept
    {
#if defined(__SSE2__)
        if (Hit - base_ < span_) {
            std::uint64_t rest = bits_ >> (Hit - base_);
            for (rest &= rest - 1; rest != 0; rest &= rest - 1) {
                const std::size_t at = Hit + static_cast<std::size_t>(std::countr_zero(rest));
                if (at >= End)
                    return End;
                const unsigned char c = p_[at];
                if (c == '<' || c == '>')
                    InTag = c == '<';
                else if (c != '/' || (at + 1 < End && (p_[at + 1] == '/' || p_[at + 1] == '*')))
                    return at;
            }
            return std::min(base_ + span_, End); // no hit left in hand before End
        }
#endif
        return Hit + 1;
    }

#if defined(__SSE2__)
    // The first hit from Base on, the hits of its blocks kept (four blocks at a time while they last, then
    // one); the end of the blocks when there is none. Bits gives a block's hits: the compares are inlined
    // into the loop, their rows held in registers.
    template <class BlockHits>
    std::size_t Blocks(std::size_t Base, BlockHits Bits) noexcept
    {
        const unsigned char* const p = p_;
        const auto found = [this](std::size_t At, std::size_t Span, std::uint64_t Hits) {
            base_ = At;
            span_ = Span;
            bits_ = Hits;
            return At + static_cast<std::size_t>(std::countr_zero(Hits));
        };
        for (; Base + 64 <= n_; Base += 64) {
            const std::uint64_t bits = Bits(p + Base) | static_cast<std::uint64_t>(Bits(p + Base + 16)) << 16 |
                                       static_cast<std::uint64_t>(Bits(p + Base + 32)) << 32 |
                                       static_cast<std::uint64_t>(Bits(p + Base + 48)) << 48;
            if (bits != 0)
                return found(Base, 64, bits);
        }
        for (; Base + 16 <= n_; Base += 16)
            if (const unsigned bits = Bits(p + Base); bits != 0)
                return found(Base, 16, bits);
        span_ = 0;
        return Base;
    }
#endif

    // A place the last search passed over takes the hit it found: a walk over a set rare in the text (a
    // script's among markup) is asked from many places before its next hit. The wide compares are tried
    // first, without the set-up of the others.
    [[gnu::noinline]] std::size_t Search(std::size_t From) noexcept
    {
        if (From >= clear_ && From <= hit_)
            return hit_;
        clear_ = From;
#if defined(__SSE2__)
        std::size_t base = From - base_ < span_ ? base_ + span_ : From;
        if (wide_ != nullptr && base + 64 <= n_) {
            if (const std::uint64_t bits = wide_(*stops_, p_, base, n_, tags_); bits != 0) {
                base_ = base;
                span_ = 64;
                bits_ = bits;
                tagsKnown_ = tagMarks_;
                return hit_ = base + static_cast<std::size_t>(std::countr_zero(bits));
            }
            return hit_ = SearchFrom(base, base); // none before base
        }
        return hit_ = SearchFrom(From, base);
#else
        return hit_ = SearchFrom(From, From);
#endif
    }

    // The first hit from From on (the text's length when there is none), the blocks compared from Base on
    // (the hits before it are in hand or known to be none).
    [[gnu::noinline]] std::size_t SearchFrom(std::size_t From, [[maybe_unused]] std::size_t Base) noexcept
    {
#if defined(__SSE2__)
        if (blocks_) {
            std::size_t base = Base;
            tagsKnown_ = false;
            const auto row = [this](int i) {
                return _mm_load_si128(
                    reinterpret_cast<const __m128i*>(stops_->Rows[static_cast<std::size_t>(i)].data()));
            };
            const auto load = [](const unsigned char* At) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
            };
            const auto hits = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
            std::size_t at;
            if (stops_->Compares == 1) {
                const __m128i a = row(0);
                at = Blocks(base, [&](const unsigned char* q) { return hits(_mm_cmpeq_epi8(load(q), a)); });
            } else if (stops_->Compares == 4) {
                const __m128i a = row(0), b = row(1), c = row(2), d = row(3);
                at = Blocks(base, [&](const unsigned char* q) {
                    const __m128i x = load(q);
                    return hits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)),
                                             _mm_or_si128(_mm_cmpeq_epi8(x, c), _mm_cmpeq_epi8(x, d))));
                });
            } else if (stops_->Compares == 8) {
                const __m128i a = row(0), b = row(1), c = row(2), d = row(3);
                const __m128i e = row(4), f = row(5), g = row(6), h = row(7);
                at = Blocks(base, [&](const unsigned char* q) {
                    const __m128i x = load(q);
                    const __m128i low = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)),
                                                     _mm_or_si128(_mm_cmpeq_epi8(x, c), _mm_cmpeq_epi8(x, d)));
                    const __m128i high = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, e), _mm_cmpeq_epi8(x, f)),
                                                      _mm_or_si128(_mm_cmpeq_epi8(x, g), _mm_cmpeq_epi8(x, h)));
                    return hits(_mm_or_si128(low, high));
                });
            } else {
                const TByteFinder& finder = stops_->Finder;
                at = Blocks(base, [&finder](const unsigned char* q) { return finder.BlockBits(q); });
            }
            if (span_ != 0)
                return at;
            From = at;
            if (From >= n_)
                return n_;
        }
#endif
        const TByteFinder& finder = stops_->Finder;
        return n_ <= static_cast<std::size_t>(INT_MAX)
                   ? static_cast<std::size_t>(finder.Find(p_, static_cast<int>(From), static_cast<int>(n_)))
                   : FindByTable(std::string_view(reinterpret_cast<const char*>(p_), n_), From, finder);
    }

    const TStopBytes* stops_;
    const unsigned char* p_;
    std::size_t n_;
    TStopBytes::Blocks64 wide_;
    bool blocks_ = false;
    std::size_t base_ = 0;
    std::size_t span_ = 0; // bits_ holds the hits of the span_ bytes from base_ on
    std::uint64_t bits_ = 0;
    // The last search went from clear_ to hit_ (the text's length for none): no hit lies in between.
    std::size_t clear_ = 1;
    std::size_t hit_ = 0;
    // The walk over slash pairs tells the tag marks among its hits apart: when tagsKnown_, tags_ holds
    // which of the hits in hand are "<" and which are "<" or ">".
    bool tagMarks_;
    bool tagsKnown_ = false;
    std::uint64_t tags_[2] = {};
};

} // namespace

// The searches of one text: the bytes that change the state, the comments' closing marks and what the
// tokens look for further on.
struct TtavGeneralSyn::Walks {
    Walks(const TtavGeneralSyn& H, std::string_view Text) noexcept
        : stops(H.stateStops_, Text, true),
          stars(H.closeStar_, Text),
          braces(H.closeBrace_, Text),
          strings(H.stringEnd_, Text),
          breaks(H.lineBreak_, Text),
          entities(H.entityEnd_, Text),
          sets(H.setEnd_, Text)
    {}
    StopWalk stops, stars, braces, strings, breaks, entities, sets;
};

// ---------------------------------------------------------------------------------------------------------
// Word lists

void TtavGeneralSyn::WordSet::Fill(const TStrings& List)
{
    exact.clear();
    folded.clear();
    for (int i = 0; i < List.Count(); ++i) {
        std::string w = List[i];
        exact.insert(w);
        for (char& c : w)
            c = cp1251::Upper(c);
        folded.insert(std::move(w));
    }
}

bool TtavGeneralSyn::WordSet::Contains(std::string_view Word, bool WithCase, std::string& Scratch) const
{
    if (exact.empty())
        return false;
    Scratch.assign(Word);
    if (WithCase)
        return exact.count(Scratch) != 0;
    for (char& c : Scratch)
        c = cp1251::Upper(c);
    return folded.count(Scratch) != 0;
}

// ---------------------------------------------------------------------------------------------------------
// Stop bytes

namespace {

#if KOVRA_LEAD_WIDE
// The hits of the 32 bytes from At on for WideStops64; with Tags, those of its first two rows ("<" and ">")
// into Opens and Marks.
template <int Count, bool Slash, bool Tags>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t WideHits(const TStopBytes& Stops,
                                                                          const unsigned char* At, std::uint32_t& Opens,
                                                                          std::uint32_t& Marks) noexcept
{
    const auto* rows = reinterpret_cast<const __m256i*>(Stops.WideRows.data());
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(At));
    __m256i h = Count > 0 ? _mm256_cmpeq_epi8(v, _mm256_load_si256(rows)) : _mm256_setzero_si256();
    if constexpr (Tags) {
        const __m256i close = _mm256_cmpeq_epi8(v, _mm256_load_si256(rows + 1));
        Opens = static_cast<std::uint32_t>(_mm256_movemask_epi8(h));
        h = _mm256_or_si256(h, close);
        Marks = static_cast<std::uint32_t>(_mm256_movemask_epi8(h));
    }
#pragma GCC unroll 8
    for (int i = Tags ? 2 : 1; i < Count; ++i)
        h = _mm256_or_si256(h, _mm256_cmpeq_epi8(v, _mm256_load_si256(rows + i)));
    if constexpr (Slash) {
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(At + 1));
        const __m256i comment = _mm256_or_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('/')),
                                                _mm256_cmpeq_epi8(next, _mm256_set1_epi8('*')));
        h = _mm256_or_si256(h, _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('/')), comment));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(h));
}

// TStopBytes::Wide for a set of Count bytes; with Slash, the set's rows up to Count hold its bytes but
// "/", and a "/" is a hit only where "/" or "*" follows it (so the byte after the 64 is read too); with
// Tags, its first two rows hold "<" and ">".
template <int Count, bool Slash, bool Tags = false>
[[gnu::target("avx2"), gnu::noinline]] std::uint64_t WideStops64(const TStopBytes& Stops, const unsigned char* Data,
                                                                 std::size_t& Base, std::size_t End,
                                                                 std::uint64_t* TagBits) noexcept
{
    std::size_t base = Base;
    std::uint64_t bits = 0;
    std::uint32_t opens[2] = {}, marks[2] = {};
    for (; base + 64 + (Slash ? 1 : 0) <= End; base += 64) {
        bits = WideHits<Count, Slash, Tags>(Stops, Data + base, opens[0], marks[0]) |
               static_cast<std::uint64_t>(WideHits<Count, Slash, Tags>(Stops, Data + base + 32, opens[1], marks[1]))
                   << 32;
        if (bits != 0)
            break;
    }
    Base = base;
    if (Tags) {
        TagBits[0] = opens[0] | static_cast<std::uint64_t>(opens[1]) << 32;
        TagBits[1] = marks[0] | static_cast<std::uint64_t>(marks[1]) << 32;
    }
    return bits;
}

constexpr TStopBytes::Blocks64 kWideStops[8] = {&WideStops64<1, false>, &WideStops64<2, false>, &WideStops64<3, false>,
                                                &WideStops64<4, false>, &WideStops64<5, false>, &WideStops64<6, false>,
                                                &WideStops64<7, false>, &WideStops64<8, false>};
// By the bytes of the set but "/", "<" and ">" among them.
constexpr TStopBytes::Blocks64 kWideTagPairs[8] = {nullptr,
                                                   nullptr,
                                                   &WideStops64<2, true, true>,
                                                   &WideStops64<3, true, true>,
                                                   &WideStops64<4, true, true>,
                                                   &WideStops64<5, true, true>,
                                                   &WideStops64<6, true, true>,
                                                   &WideStops64<7, true, true>};
#endif

} // namespace

void TStopBytes::Assign(const TByteFinder::Set& Set)
{
    Finder = TByteFinder(Set, 8);
    int count = 0;
    for (int c = 0; c < 256; ++c)
        if (Set[static_cast<std::size_t>(c)] && count++ < 8)
            Rows[static_cast<std::size_t>(count - 1)].fill(static_cast<unsigned char>(c));
    Compares = count == 0 || count > 8 ? 0 : count == 1 ? 1 : count <= 4 ? 4 : 8;
    for (int i = count; i > 0 && i < Compares; ++i)
        Rows[static_cast<std::size_t>(i)] = Rows[0];
    Wide = WideSlashPairs = nullptr;
#if KOVRA_LEAD_WIDE
    if (count > 0 && count <= 8 && __builtin_cpu_supports("avx2")) {
        Wide = kWideStops[count - 1];
        if (Set['/'] && Set['<'] && Set['>']) {
            // "<" and ">" first, "/" last.
            const auto rowOf = [this, count](unsigned char C) {
                int at = 0;
                while (at < count && Rows[static_cast<std::size_t>(at)][0] != C)
                    ++at;
                return at;
            };
            const auto move = [this](int From, int To) {
                if (From < To)
                    std::rotate(Rows.begin() + From, Rows.begin() + From + 1, Rows.begin() + To + 1);
                else
                    std::rotate(Rows.begin() + To, Rows.begin() + From, Rows.begin() + From + 1);
            };
            move(rowOf('/'), count - 1);
            move(rowOf('<'), 0);
            move(rowOf('>'), 1);
            WideSlashPairs = kWideTagPairs[count - 1];
        }
        for (std::size_t i = 0; i < 8; ++i) {
            std::copy(Rows[i].begin(), Rows[i].end(), WideRows[i].begin());
            std::copy(Rows[i].begin(), Rows[i].end(), WideRows[i].begin() + 16);
        }
    }
#endif
}

void TStopBytes::Assign(std::string_view Bytes)
{
    TByteFinder::Set set{};
    for (char c : Bytes)
        set[static_cast<unsigned char>(c)] = true;
    Assign(set);
}

// ---------------------------------------------------------------------------------------------------------
// Construction and settings

TtavGeneralSyn::TtavGeneralSyn(TComponent* AOwner) : TybCustomHighLighter(AOwner)
{
    closeStar_.Assign("*");
    closeBrace_.Assign("}");
    lineBreak_.Assign("\r\n");
    entityEnd_.Assign(" ;\r\n");
    setEnd_.Assign("]");
    for (TStringList* list : {&keyWords_, &constants_}) {
        list->SetSorted(true);
        list->SetDuplicates(dupIgnore);
    }
    AddAttribute(CommentAttri = MakeAttr(ybLoadStr(ybsAttrComment), fsItalic));
    AddAttribute(IdentifierAttri = MakeAttr(ybLoadStr(ybsAttrIdentifier)));
    AddAttribute(KeyAttri = MakeAttr(ybLoadStr(ybsAttrReservedWord), fsBold));
    AddAttribute(NumberAttri = MakeAttr(ybLoadStr(ybsAttrNumber)));
    AddAttribute(SpaceAttri = MakeAttr(ybLoadStr(ybsAttrSpace)));
    AddAttribute(StringAttri = MakeAttr(ybLoadStr(ybsAttrString)));
    AddAttribute(SymbolAttri = MakeAttr(ybLoadStr(ybsAttrSymbol)));
    AddAttribute(ConstantAttri = MakeAttr("Constant"));
    AddAttribute(EntityAttri = MakeAttr("Entity"));
    AddAttribute(VariableAttri = MakeAttr("Variable"));
    AddAttribute(DotAttri = MakeAttr("Dot"));
    AddAttribute(SetAttri = MakeAttr("Set"));
    SetAttributesOnChange([this](TObject*) { NotifyAttribChange(); });
    identChars_ = TybCustomHighLighter::GetIdentChars();
}

TtavGeneralSyn::~TtavGeneralSyn() = default;

void TtavGeneralSyn::SetComments(TCommentStyles Value)
{
    comments_ = Value;
    NotifyAttribChange();
}

void TtavGeneralSyn::SetKeyWords(const TStrings& Value)
{
    keySet_.Fill(Value);
    if (&Value != &keyWords_)
        keyWords_.Assign(Value);
    NotifyAttribChange();
}

void TtavGeneralSyn::SetConstants(const TStrings& Value)
{
    constSet_.Fill(Value);
    if (&Value != &constants_)
        constants_.Assign(Value);
    NotifyAttribChange();
}

void TtavGeneralSyn::SetTagSwitch(bool Value)
{
    tagSwitch_ = Value;
    // Outside a tag until the next "<".
    range_ &= ~kInTagBit;
    NotifyAttribChange();
}

void TtavGeneralSyn::SetDollarVariables(bool Value)
{
    dollarVariables_ = Value;
    NotifyAttribChange();
}

bool TtavGeneralSyn::StartStates(std::vector<TybRange>& States)
{
    // A comment state is entered only through its style's opening mark, the in-tag bit only under
    // TagSwitch; every other token leaves the comment state as it is or sets rsUnknown.
    States.assign(1, rsUnknown);
    if (Has(csAnsiStyle))
        States.push_back(rsAnsi);
    if (Has(csPasStyle))
        States.push_back(rsPas);
    if (Has(csCStyle))
        States.push_back(rsC);
    if (tagSwitch_) {
        const std::size_t n = States.size();
        for (std::size_t i = 0; i < n; ++i)
            States.push_back(States[i] | kInTagBit);
    }
    return true;
}

std::unique_ptr<TybCustomHighLighter> TtavGeneralSyn::ScanCopy()
{
    auto copy = std::make_unique<TtavGeneralSyn>();
    copy->comments_ = comments_;
    copy->stringDelim_ = stringDelim_;
    copy->SetKeyWords(keyWords_);
    copy->SetConstants(constants_);
    copy->keyCase_ = keyCase_;
    copy->constCase_ = constCase_;
    copy->tagSwitch_ = tagSwitch_;
    copy->dollarVariables_ = dollarVariables_;
    copy->activeDot_ = activeDot_;
    copy->activeSet_ = activeSet_;
    copy->identChars_ = identChars_;
    copy->AssignAttributes(*this);
    copy->SetDefaultFilter(GetDefaultFilter());
    return copy;
}

std::string TtavGeneralSyn::IdentifierChars() const
{
    std::string s;
    for (int c = 0; c < 256; ++c)
        if (identChars_.test(static_cast<std::size_t>(c)))
            s += static_cast<char>(c);
    return s;
}

void TtavGeneralSyn::SetIdentifierChars(std::string_view Value)
{
    identChars_.reset();
    for (char c : Value)
        identChars_.set(static_cast<unsigned char>(c));
}

TtkTokenKind TtavGeneralSyn::WordKind(std::string_view Word) const
{
    auto& scratch = const_cast<std::string&>(scratch_);
    if (keySet_.Contains(Word, keyCase_, scratch))
        return tkKey;
    if (constSet_.Contains(Word, constCase_, scratch))
        return tkConstant;
    return tkIdentifier;
}

// ---------------------------------------------------------------------------------------------------------
// Contract

TybHighLightAttributes* TtavGeneralSyn::GetDefaultAttribute(int Index)
{
    switch (Index) {
    case 0: return SpaceAttri;
    case 1: return CommentAttri;
    case 2: return KeyAttri;
    default: return nullptr;
    }
}

std::string TtavGeneralSyn::GetLanguageName() { return ybLoadStr(ybsLangGeneral); }

TybHighLightAttributes* TtavGeneralSyn::GetTokenAttribute()
{
    switch (kind_) {
    case tkComment: return CommentAttri;
    case tkConstant: return ConstantAttri;
    case tkEntity: return EntityAttri;
    case tkIdentifier: return IdentifierAttri;
    case tkKey: return KeyAttri;
    case tkNumber: return NumberAttri;
    case tkSpace: return SpaceAttri;
    case tkString: return StringAttri;
    case tkSymbol:
    case tkUnknown: return SymbolAttri;
    case tkVariable: return VariableAttri;
    case tkDot: return DotAttri;
    case tkSet: return SetAttri;
    default: return nullptr;
    }
}

TGeneralExportFlags TtavGeneralSyn::ExportFlags(int Kind) noexcept
{
    switch (Kind) {
    case tkSpace: return {true, false};
    // Entities are escaped too: their text is the one that can hold "&", braces and other special
    // characters of the export formats.
    case tkComment:
    case tkEntity:
    case tkString:
    case tkSymbol:
    case tkUnknown:
    case tkVariable:
    case tkDot:
    case tkSet: return {false, true};
    default: return {false, false};
    }
}

void TtavGeneralSyn::SetLine(const std::string& Text, int LineIndex)
{
    entityStop_ = setClose_ = 0;
    text_ = Text;
    line_ = text_;
    run_ = 0;
    lineIndex_ = LineIndex;
    Next();
}

void TtavGeneralSyn::SetLineView(std::string_view Text, int LineIndex, bool Rest)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(Text.data());
    const auto oldBegin = reinterpret_cast<std::uintptr_t>(line_.data());
    if (Rest && text_.empty() && begin >= oldBegin && begin + Text.size() == oldBegin + line_.size()) {
        // The searches' findings are positions in the old line; shift them, forgetting those now behind.
        const std::size_t shift = begin - oldBegin;
        const auto keep = [shift](std::size_t& found) {
            if (found != std::string_view::npos)
                found = found >= shift ? found - shift : 0;
        };
        keep(entityStop_);
        keep(setClose_);
    } else {
        entityStop_ = setClose_ = 0;
    }
    text_.clear();
    line_ = Text;
    run_ = 0;
    lineIndex_ = LineIndex;
    Next();
}

void TtavGeneralSyn::ExportLine(const std::string& Text)
{
    entityStop_ = setClose_ = 0;
    text_ = Text;
    line_ = text_;
    run_ = 0;
    ExportNext();
}

// Hands each token to the exporter with its attribute and flags; the line end comes as a token without
// text or attribute.
void TtavGeneralSyn::ExportNext()
{
    Next();
    if (TybTokenSink* exporter = Exporter()) {
        const TGeneralExportFlags flags = ExportFlags(kind_);
        exporter->FormatToken(line_.substr(tokenPos_, run_ - tokenPos_), GetTokenAttribute(), flags.whitespace,
                              flags.escape);
    }
}

bool TtavGeneralSyn::SaveToRegistry(HKEY RootKey, const std::string& Key)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        if (!reg.OpenKey(Key, true))
            return false;
        reg.WriteString("KeyWords", keyWords_.Text());
    } catch (const ERegistryException&) {
        return false;
    }
    return TybCustomHighLighter::SaveToRegistry(RootKey, Key);
}

bool TtavGeneralSyn::LoadFromRegistry(HKEY RootKey, const std::string& Key)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        if (!reg.OpenKeyReadOnly(Key))
            return false;
        if (reg.ValueExists("KeyWords")) {
            TStringList list;
            list.SetText(reg.ReadString("KeyWords"));
            SetKeyWords(list);
        }
    } catch (const ERegistryException&) {
        return false;
    }
    return TybCustomHighLighter::LoadFromRegistry(RootKey, Key);
}

// ---------------------------------------------------------------------------------------------------------
// Scanner

void TtavGeneralSyn::ToLineEnd(TtkTokenKind Kind)
{
    kind_ = Kind;
    run_ = line_.size();
}

void TtavGeneralSyn::CloseComment()
{
    kind_ = tkComment;
    const std::size_t n = line_.size();
    switch (CommentState()) {
    case rsAnsi:
        for (; run_ < n && line_[run_] != '\n' && line_[run_] != '\r'; ++run_)
            if (line_[run_] == '*' && At(run_ + 1) == ')') {
                run_ += 2;
                SetCommentState(rsUnknown);
                return;
            }
        break;
    case rsPas:
        for (; run_ < n && line_[run_] != '\n' && line_[run_] != '\r'; ++run_)
            if (line_[run_] == '}') {
                run_ += 1;
                SetCommentState(rsUnknown);
                return;
            }
        break;
    case rsC: {
        // Jumps from "*" to "*" and looks for a line break only in the part jumped over: a comment costs
        // its own length, however much of the line follows it.
        while (run_ < n) {
            const void* star = std::memchr(line_.data() + run_, '*', n - run_);
            const std::size_t next =
                star != nullptr ? static_cast<std::size_t>(static_cast<const char*>(star) - line_.data()) : n;
            const std::size_t stop = LineBreakFrom(line_.substr(0, next), run_);
            if (stop < next || star == nullptr) {
                run_ = stop;
                break;
            }
            run_ = next;
            if (At(run_ + 1) == '/') {
                run_ += 2;
                SetCommentState(rsUnknown);
                return;
            }
            ++run_;
        }
        break;
    }
    default: break;
    }
}

void TtavGeneralSyn::ScanString()
{
    kind_ = tkString;
    run_ = PastString(line_, run_, stringDelim_);
}

void TtavGeneralSyn::ScanIdentifier()
{
    const std::size_t n = line_.size();
    while (run_ < n && IsIdent(line_[run_]))
        ++run_;
    kind_ = KeywordDetection() ? WordKind(line_.substr(tokenPos_, run_ - tokenPos_)) : tkIdentifier;
}

void TtavGeneralSyn::Next()
{
    tokenPos_ = run_;
    const std::size_t n = line_.size();
    if (run_ >= n) {
        kind_ = tkNull;
        return;
    }
    const char c = line_[run_];
    const int state = CommentState();
    if (state == rsAnsi || state == rsPas || state == rsC) {
        if (c != '\n' && c != '\r') {
            CloseComment();
            return;
        }
    }
    switch (c) {
    case '\n':
        kind_ = tkSpace;
        ++run_;
        return;
    case '\r':
        kind_ = tkSpace;
        ++run_;
        if (At(run_) == '\n')
            ++run_;
        return;
    case '"':
        if (stringDelim_ == '"')
            ScanString();
        else
            Symbol();
        return;
    case '\'':
        if (Has(csVB)) {
            ToLineEnd(tkComment);
            SetCommentState(rsUnknown);
        } else if (stringDelim_ == '\'') {
            ScanString();
        } else {
            Symbol();
        }
        return;
    case '#':
        kind_ = tkString;
        ++run_;
        while (run_ < n && IsDigit(line_[run_]))
            ++run_;
        return;
    case '$':
        ++run_;
        if (dollarVariables_) {
            if (!IsLetter(At(run_))) {
                kind_ = tkSymbol;
                return;
            }
            kind_ = tkVariable;
            while (run_ < n && IsIdent(line_[run_]))
                ++run_;
        } else {
            kind_ = tkNumber;
            while (run_ < n && IsHex(line_[run_]))
                ++run_;
        }
        return;
    case '&':
        if (Has(csEntityStyle)) {
            // The first ";", blank or line break after the "&"; kept for the next "&" while it lies ahead,
            // so a line of many "&" is scanned once.
            if (entityStop_ != std::string_view::npos && entityStop_ <= run_) {
                entityStop_ = line_.find_first_of(std::string_view(" ;\r\n", 4), run_ + 1);
                LookAheadWork += std::min(entityStop_, n) - run_;
            }
            if (entityStop_ != std::string_view::npos && line_[entityStop_] == ';') {
                kind_ = tkEntity;
                run_ = entityStop_ + 1;
                SetCommentState(rsUnknown);
                return;
            }
        }
        Symbol();
        return;
    case '(':
        if (Has(csAnsiStyle) && At(run_ + 1) == '*') {
            run_ += 2;
            SetCommentState(rsAnsi);
            CloseComment();
        } else if (Has(csAnsiStyle) && At(run_ + 1) == '.') {
            kind_ = tkSymbol;
            run_ += 2;
        } else {
            Symbol();
        }
        return;
    case '/':
        if (At(run_ + 1) == '/') {
            kind_ = tkComment;
            run_ = LineBreakFrom(line_, run_);
        } else if (At(run_ + 1) == '*' && Has(csCStyle)) {
            run_ += 1; // the "*" of "/*" may also close it: "/*/" is a whole comment
            SetCommentState(rsC);
            CloseComment();
        } else {
            Symbol();
        }
        return;
    case ';':
        if (Has(csAsmStyle) || Has(csBasStyle)) {
            ToLineEnd(tkComment);
            SetCommentState(rsUnknown);
        } else {
            Symbol();
        }
        return;
    case '<':
        if (tagSwitch_)
            range_ |= kInTagBit;
        Symbol();
        return;
    case '>':
        if (tagSwitch_)
            range_ &= ~kInTagBit;
        Symbol();
        return;
    case '.':
        if (activeDot_ && IsLetter(At(run_ + 1))) {
            kind_ = tkDot;
            ++run_;
            while (run_ < n && IsLetter(line_[run_]))
                ++run_;
        } else {
            Symbol();
        }
        return;
    case '[':
        if (activeSet_) {
            // Kept for the next "[" while it lies ahead, so a line of many "[" is scanned once.
            if (setClose_ != std::string_view::npos && setClose_ <= run_) {
                setClose_ = line_.find(']', run_ + 1);
                LookAheadWork += std::min(setClose_, n) - run_;
            }
            if (setClose_ != std::string_view::npos) {
                kind_ = tkSet;
                run_ = setClose_ + 1;
                return;
            }
        }
        Symbol();
        return;
    case '{':
        if (Has(csPasStyle)) {
            ++run_;
            SetCommentState(rsPas);
            CloseComment();
        } else {
            Symbol();
        }
        return;
    default: break;
    }
    if (IsBlank(c)) {
        kind_ = tkSpace;
        while (run_ < n && IsBlank(line_[run_]))
            ++run_;
    } else if (IsDigit(c)) {
        kind_ = tkNumber;
        while (run_ < n) {
            const char d = line_[run_];
            if (d == '.') {
                if (At(run_ + 1) == '.')
                    break;
            } else if (!IsDigit(d) && d != 'E' && d != 'e') {
                break;
            }
            ++run_;
        }
    } else if (IsIdent(c)) {
        ScanIdentifier();
    } else {
        // Every other byte, an embedded NUL among them, is one unknown character.
        kind_ = tkUnknown;
        ++run_;
    }
}

// ---------------------------------------------------------------------------------------------------------
// End states without tokens

void TtavGeneralSyn::FindStateStops()
{
    held_.reset(); // its searches were made for the bytes before
    stateKey_ = StateKey();
    TByteFinder::Set stops{};
    const auto add = [&stops](char c) { stops[static_cast<unsigned char>(c)] = true; };
    // Every other token is made of bytes none of which is listed here, so the next listed byte outside
    // comments and strings always starts a token.
    add('/');
    add(stringDelim_);
    if (Has(csVB))
        add('\'');
    if (Has(csEntityStyle))
        add('&');
    if (Has(csAnsiStyle))
        add('(');
    if (Has(csAsmStyle) || Has(csBasStyle))
        add(';');
    if (tagSwitch_) {
        add('<');
        add('>');
    }
    if (activeSet_)
        add('[');
    if (Has(csPasStyle))
        add('{');
    stateStops_.Assign(stops);
    const char ends[] = {stringDelim_, '\r', '\n'};
    stringEnd_.Assign(std::string_view(ends, 3));
}

TybRange TtavGeneralSyn::ScanLineState(TybRange Start, std::string_view Text, int)
{
    UpdateStateStops();
    TybRange end = Start & 0xFF;
    return ScanRun(Start, Text.data(), Text.size(), &Text, 0, 1, &end);
}

TtavGeneralSyn::KeptScan TtavGeneralSyn::ScanKept(TybRange Start, std::string_view Text, std::size_t From,
                                                  std::size_t Base, KeepHook& Hook, std::size_t CallAt,
                                                  TBreakFree* Breaks)
{
    return ScanStates(Start, Text, From, Base, Hook, CallAt, Breaks);
}

// Follows Next's dispatch for the bytes that matter to the state and passes over the rest: strings,
// comments, entities and sets are passed whole, as their tokens would be. Each place the loop starts at
// is where one of Next's tokens starts. A kept scan also follows how far it has read: besides the entity
// and set searches, nothing reads more than one byte past the place the loop goes on from.
TtavGeneralSyn::KeptScan TtavGeneralSyn::ScanStates(TybRange Start, std::string_view Text, std::size_t From,
                                                    std::size_t Base, KeepHook& Hook, std::size_t CallAt,
                                                    TBreakFree* Breaks)
{
    UpdateStateStops();
    const char* const p = Text.data();
    const std::size_t n = Text.size();
    KeptScan out;
    TybRange range = Start & 0xFF;
    const auto setComment = [&range](TybRange State) { range = (range & kInTagBit) | State; };
    const auto at = [p, n](std::size_t Pos) { return Pos < n ? p[Pos] : '\0'; };
    const auto done = [&](std::size_t Stop) {
        out.End = range;
        out.Stop = Stop;
        out.NextCall = CallAt;
        return out;
    };
    std::size_t reach = Base + From; // no byte from here on was read
    const auto read = [&](std::size_t Past) { reach = std::max(reach, Base + Past); };
    std::size_t entityStop = 0;
    std::size_t setClose = 0;
    std::size_t i = From;
    StopWalk walk(stateStops_, Text);
    while (i < n) {
        const TybRange state = range & ~kInTagBit;
        read(i + 2);
        out.Reach = reach;
        if (Base + i >= CallAt && state != rsC && state != rsAnsi && state != rsPas) {
            CallAt = Hook.At(Base + i, range, reach);
            if (CallAt == KeepHook::kStop) {
                out.Stopped = true;
                return done(i);
            }
        }
        if (state == rsC || state == rsAnsi || state == rsPas) {
            // Line breaks inside the text end no comment: only the closing mark does.
            std::size_t past;
            if (state == rsPas) {
                const void* close = std::memchr(p + i, '}', n - i);
                past = close == nullptr ? std::string_view::npos
                                        : static_cast<std::size_t>(static_cast<const char*>(close) - p) + 1;
            } else {
                past = PastPair(Text, i, '*', state == rsC ? '/' : ')');
            }
            if (past == std::string_view::npos) {
                read(n + 1);
                out.Reach = reach;
                return done(n);
            }
            i = past;
            setComment(rsUnknown);
            continue;
        }
        i = walk.Next(i);
        if (i >= n)
            break;
        const char c = p[i];
        if (c == stringDelim_ && !(c == '\'' && Has(csVB))) {
            i = PastString(Text, i, c);
            continue;
        }
        switch (c) {
        case '\'': // a comment to the end of the text
        case ';':
            setComment(rsUnknown);
            read(n + 1);
            out.Reach = reach;
            return done(n);
        case '&':
            if (entityStop != std::string_view::npos && entityStop <= i) {
                entityStop = Text.find_first_of(std::string_view(" ;\r\n", 4), i + 1);
                LookAheadWork += std::min(entityStop, n) - i;
            }
            read(entityStop == std::string_view::npos ? n + 1 : entityStop + 1);
            if (entityStop != std::string_view::npos && p[entityStop] == ';') {
                i = entityStop + 1;
                setComment(rsUnknown);
            } else {
                ++i;
            }
            break;
        case '(':
            if (at(i + 1) == '*') {
                i += 2;
                setComment(rsAnsi);
            } else {
                i += at(i + 1) == '.' ? 2 : 1;
            }
            break;
        case '/':
            if (at(i + 1) == '/') {
                if (Breaks != nullptr && Base + i >= Breaks->From()) {
                    out.Skipped = n - i;
                    i = n;
                } else {
                    i = LineBreakFrom(Text, i);
                }
            } else if (at(i + 1) == '*' && Has(csCStyle)) {
                i += 1; // "/*/" is a whole comment
                setComment(rsC);
            } else {
                ++i;
            }
            break;
        case '<':
            range |= kInTagBit;
            ++i;
            break;
        case '>':
            range &= ~kInTagBit;
            ++i;
            break;
        case '[':
            if (setClose != std::string_view::npos && setClose <= i) {
                setClose = Text.find(']', i + 1);
                LookAheadWork += std::min(setClose, n) - i;
            }
            read(setClose == std::string_view::npos ? n + 1 : setClose + 1);
            i = setClose != std::string_view::npos ? setClose + 1 : i + 1;
            break;
        case '{':
            ++i;
            setComment(rsPas);
            break;
        default: ++i; break;
        }
    }
    read(n + 1);
    out.Reach = reach;
    return done(n);
}

// ---------------------------------------------------------------------------------------------------------
// Kept points of a long line

std::size_t TBreakFree::Find(std::string_view Text) noexcept
{
    const void* lf = ::memrchr(Text.data(), '\n', Text.size());
    const std::size_t after =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - Text.data()) + 1 : 0;
    const void* cr = ::memrchr(Text.data() + after, '\r', Text.size() - after);
    return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - Text.data()) + 1 : after;
}

std::size_t TBreakFree::From() noexcept
{
    if (!known_) {
        from_ = Find(text_);
        known_ = true;
    }
    return from_;
}

void TBreakFree::Spliced(std::string_view Text, std::size_t At, std::size_t Erased, std::size_t Inserted) noexcept
{
    const bool known = known_;
    text_ = Text;
    if (!known)
        return; // found from the line as it is when first asked for
    if (from_ > At) {
        if (from_ - 1 >= At + Erased)
            from_ = from_ - Erased + Inserted; // the last break stays, moved
        else
            from_ = Find(Text.substr(0, At)); // it went: the one before the splice is the last outside it
    }
    const std::size_t last = Find(Text.substr(At, Inserted));
    if (last != 0)
        from_ = std::max(from_, At + last);
}

namespace {

struct TGeneralPoint {
    std::size_t Byte;
    std::size_t Reach;
    TybRange Range;
};

// The kept points of a long line scanned by the general highlighter alone.
class TGeneralKeptLine final : public TybKeptLine, private TtavGeneralSyn::KeepHook {
public:
    TGeneralKeptLine(TtavGeneralSyn& H, TybRange Start, std::string_view Text) : h_(H), key_(H.StateKey())
    {
        breaks_.Set(Text);
        points_.push_back(TGeneralPoint{0, 0, Start & 0xFF});
        end_ = Scan(Text, points_.back(), 0, 0).End;
    }

    bool Current() const override { return h_.StateKey() == key_; }

    void Edited(std::string_view Text, int, std::size_t At, std::size_t Erased, std::size_t Inserted) override
    {
        breaks_.Spliced(Text, At, Erased, Inserted);
        // The last point whose state was found without reading the changed bytes; the points after the
        // edit wait, moved, for the new states to meet them.
        SplitPoints(points_, old_, At, At, Erased, Inserted);
        meetFrom_ = At + Inserted;
        next_ = 0;
        const TGeneralPoint start = points_.back();
        const TtavGeneralSyn::KeptScan scan = Scan(Text, start, CallAfter(start.Byte), 0);
        if (!scan.Stopped)
            end_ = scan.End;
        old_.clear();
    }

    std::size_t StartTokens(std::string_view Text, int LineIndex, std::size_t Byte, std::size_t) override
    {
        const TGeneralPoint& p = PointBefore(points_, Byte);
        h_.SetRange(p.Range);
        h_.SetLineView(Text.substr(p.Byte), LineIndex, false);
        return p.Byte;
    }

private:
    TtavGeneralSyn::KeptScan Scan(std::string_view Text, const TGeneralPoint& From, std::size_t CallAt, int)
    {
        const TtavGeneralSyn::KeptScan scan = h_.ScanKept(From.Range, Text, From.Byte, 0, *this, CallAt, &breaks_);
        BytesScanned += scan.Stop - From.Byte - scan.Skipped;
        return scan;
    }

    // The next place to be told at: the next kept point's, or an old point's the scan may meet.
    std::size_t CallAfter(std::size_t Byte) const { return NextStop(points_, old_, next_, meetFrom_, Byte); }

    std::size_t At(std::size_t Byte, TybRange Range, std::size_t Reach) override
    {
        while (next_ < old_.size() && old_[next_].Byte < Byte)
            ++next_;
        if (next_ < old_.size() && Byte >= meetFrom_ && old_[next_].Byte == Byte && old_[next_].Range == Range) {
            // Met: from here on the old scan holds; what it read before this place it read again now.
            for (std::size_t k = next_; k < old_.size(); ++k)
                points_.push_back(TGeneralPoint{old_[k].Byte, std::max(old_[k].Reach, Reach), old_[k].Range});
            return kStop;
        }
        if (Byte >= points_.back().Byte + kStep)
            points_.push_back(TGeneralPoint{Byte, Reach, Range});
        return CallAfter(Byte);
    }

    TtavGeneralSyn& h_;
    std::uint32_t key_;
    std::vector<TGeneralPoint> points_; // by place; the first at the line start
    std::vector<TGeneralPoint> old_;    // while an edit is rescanned: the moved points after it
    std::size_t next_ = 0;              // the first old point not behind the scan
    std::size_t meetFrom_ = 0;          // the end of the new bytes: a meeting counts from here on
    TBreakFree breaks_;
};

} // namespace

std::unique_ptr<TybKeptLine> TtavGeneralSyn::KeepLine(TybRange Start, std::string_view Text, int)
{
    return std::make_unique<TGeneralKeptLine>(*this, Start, Text);
}

// Within a run of lines the state changes only at a byte of the search set of the state it is in (the
// stops outside comments, a comment's closing mark inside one). The token at such a byte is stepped over
// in place, as Next would cut it, and the search goes on after it, so a line costs only its stops. What
// a token looks for further on (a string's end, a line break, an entity's end, a set's "]") is searched in
// the run as well, each search going on from where it stopped; only what it finds within the line counts.
// A search passes over no byte again until the scan has gone past what it found, so any run, however its
// lines are laid out, costs a few passes over its bytes.
TybRange TtavGeneralSyn::ScanRun(TybRange Start, const char* Begin, std::size_t Size, const std::string_view* Lines,
                                 std::size_t First, std::size_t Last, TybRange* Ends)
{
    if (held_ != nullptr && Begin >= heldBegin_ && static_cast<std::size_t>(Begin - heldBegin_) <= heldSize_ &&
        Size <= heldSize_ - static_cast<std::size_t>(Begin - heldBegin_))
        return ScanWalks<false>(*held_, Start, heldBegin_, Lines, First, Last, Ends);
    Walks walks(*this, std::string_view(Begin, Size));
    return ScanWalks<false>(walks, Start, Begin, Lines, First, Last, Ends);
}

TybRange TtavGeneralSyn::ScanHeldLines(TybRange Start, const std::string_view* Lines, std::size_t Count,
                                       std::size_t Cut, TybRange* Ends)
{
    UpdateStateStops();
    const bool whole = Cut >= Lines[Count - 1].size();
    if (held_ != nullptr)
        return whole ? ScanWalks<false>(*held_, Start, heldBegin_, Lines, 0, Count, Ends)
                     : ScanWalks<true>(*held_, Start, heldBegin_, Lines, 0, Count, Ends, Cut);
    // The settings changed while the text was held: its searches start again.
    Walks walks(*this, std::string_view(heldBegin_, heldSize_));
    return whole ? ScanWalks<false>(walks, Start, heldBegin_, Lines, 0, Count, Ends)
                 : ScanWalks<true>(walks, Start, heldBegin_, Lines, 0, Count, Ends, Cut);
}

void TtavGeneralSyn::HoldText(const char* Begin, std::size_t Size)
{
    UpdateStateStops();
    held_ = std::make_unique<Walks>(*this, std::string_view(Begin, Size));
    heldBegin_ = Begin;
    heldSize_ = Size;
}

void TtavGeneralSyn::ReleaseText() noexcept { held_.reset(); }

template <bool CutLast>
[[gnu::always_inline]] inline TybRange TtavGeneralSyn::ScanWalks(Walks& W, TybRange Start, const char* Begin,
                                                                 const std::string_view* Lines, std::size_t First,
                                                                 std::size_t Last, TybRange* Ends, std::size_t Cut)
{
    StopWalk &stops = W.stops, &stars = W.stars, &braces = W.braces, &strings = W.strings, &breaks = W.breaks,
             &entities = W.entities, &sets = W.sets;
    TybRange range = Start & 0xFF;
    const auto setComment = [&range](TybRange State) { range = (range & kInTagBit) | State; };
    std::size_t entityEnd = 0; // what the last entity search found (a place in a later line counts as none)
    std::size_t setEnd = 0;    // the same for the set search
    // The delimiter that opens a string (none when the comment style takes it).
    const int delim = stringDelim_ == '\'' && Has(csVB) ? -1 : static_cast<unsigned char>(stringDelim_);
    std::size_t k = First;
    std::size_t begin = 0, end = 0; // line k's bytes (an empty line's as none)
    const auto enter = [&] {
        std::string_view line = Lines[k];
        if constexpr (CutLast)
            if (k + 1 == Last)
                line = line.substr(0, Cut);
        begin = line.empty() ? 0 : static_cast<std::size_t>(line.data() - Begin);
        end = line.empty() ? 0 : begin + line.size();
    };
    enter();
    // The searches start at the first line's bytes (they may have gone past earlier bytes of a held text);
    // empty lines alone end in the state they start in.
    std::size_t from = begin;
    for (std::size_t j = First; j < Last && Lines[j].empty(); ++j)
        if (j + 1 == Last) {
            std::fill(Ends + First, Ends + Last, range);
            return range;
        } else if (!Lines[j + 1].empty()) {
            from = static_cast<std::size_t>(Lines[j + 1].data() - Begin);
        }
    for (;;) {
        const TybRange state = range & ~kInTagBit;
        static_assert(rsAnsi == 1 && rsPas == 2 && rsC == 3);
        const bool comment = static_cast<unsigned>(state) - 1 < 3;
        const std::size_t hit = !comment ? stops.Next(from) : state == rsPas ? braces.Next(from) : stars.Next(from);
        if (hit >= end) { // the lines before the hit end in the state they are in
            do {
                Ends[k++] = range;
                if (k == Last)
                    return range;
                enter();
            } while (hit >= end);
        }
        if (hit < begin) { // a byte between two lines
            from = begin;
            continue;
        }
        const auto at = [Begin, end](std::size_t Pos) { return Pos < end ? Begin[Pos] : '\0'; };
        if (comment) {
            from = hit + 1;
            if (state == rsPas || at(hit + 1) == (state == rsC ? '/' : ')')) { // "}", "*/" or "*)"
                setComment(rsUnknown);
                from = state == rsPas ? hit + 1 : hit + 2;
            }
            continue;
        }
        // The most frequent first: a tag's marks, a string.
        const char c = Begin[hit];
        if (c == '<' || c == '>') {
            // With the marks after it that only toggle the in-tag state, up to the next other stop.
            bool inTag = c == '<';
            from = tagSwitch_ ? stops.PastTagMarks(hit, end, inTag) : hit + 1;
            range = inTag ? range | kInTagBit : range & ~kInTagBit;
            continue;
        }
        if (static_cast<unsigned char>(c) == delim) {
            // As PastString: past the closing delimiter or the line break that ends it, or to the line's end.
            const std::size_t open = at(hit + 1) == c && at(hit + 2) == c ? hit + 2 : hit;
            const std::size_t close = strings.Next(open + 1);
            from = close < end ? close + 1 : end;
            continue;
        }
        switch (c) {
        case '\'': // a comment to the end of the line
        case ';':
            setComment(rsUnknown);
            from = end;
            break;
        case '&':
            if (entityEnd <= hit) {
                entityEnd = entities.Next(hit + 1);
                LookAheadWork += entityEnd - hit;
            }
            from = hit + 1;
            if (entityEnd < end && Begin[entityEnd] == ';') {
                from = entityEnd + 1;
                setComment(rsUnknown);
            }
            break;
        case '(':
            if (at(hit + 1) == '*') {
                from = hit + 2;
                setComment(rsAnsi);
            } else {
                from = hit + (at(hit + 1) == '.' ? 2 : 1);
            }
            break;
        case '/':
            from = hit + 1;
            if (at(hit + 1) == '/') {
                from = std::min(breaks.Next(hit), end);
            } else if (at(hit + 1) == '*' && Has(csCStyle)) {
                setComment(rsC); // "/*/" is a whole comment: the "*" may close it
            }
            break;
        case '[':
            if (setEnd <= hit) {
                setEnd = sets.Next(hit + 1);
                LookAheadWork += setEnd - hit;
            }
            from = setEnd < end ? setEnd + 1 : hit + 1;
            break;
        case '{':
            setComment(rsPas);
            from = hit + 1;
            break;
        default: from = hit + 1; break;
        }
    }
    return range;
}

void TtavGeneralSyn::ScanLineStates(TybRange Start, const std::string_view* Lines, std::size_t Count, int,
                                    TybRange* Ends)
{
    UpdateStateStops();
    TybRange range = Start & 0xFF;
    std::size_t k = 0;
    while (k < Count) {
        TybLineRun run = ybLineRunFrom(Lines, k, Count);
        if (run.Last == k) { // a line too long to be searched with others: a run of its own
            run = {Lines[k].data(), Lines[k].data() + Lines[k].size(), k + 1};
        }
        range = ScanRun(range, run.Begin, static_cast<std::size_t>(run.End - run.Begin), Lines, k, run.Last, Ends);
        k = run.Last;
    }
}
