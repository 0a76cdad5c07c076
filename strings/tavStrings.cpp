// The string library: free, stateless routines on 8-bit strings.
#include "strings/tavStrings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Interrupt.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

using Views = std::vector<std::string_view>;

// Backward searches compare through the same code-page table as PosText (CaseSearch), so a word
// matches the same way forwards and backwards.
inline bool SameFolded(char a, char b) noexcept { return cp1251::Upper(a) == cp1251::Upper(b); }

// How often the long routines make the interrupt check: every so many words, or bytes.
constexpr std::size_t kCheckWords = 4096;
constexpr std::size_t kCheckBytes = 256 * 1024;

thread_local std::uint64_t t_backSearchWork = 0;

// True when Sub matches S at 0-based index i (the caller guarantees the fit); a long Sub is compared in
// pieces with the interrupt check between them.
bool MatchesAt(std::string_view Sub, std::string_view S, std::size_t i)
{
    for (std::size_t k = 0; k < Sub.size(); ++k) {
        if (!SameFolded(Sub[k], S[i + k]))
            return false;
        if (k % kCheckBytes == kCheckBytes - 1)
            core::CheckInterrupt();
    }
    return true;
}

// The last start (1-based) <= Limit at which Sub matches S case-insensitively; 0 when none. The check
// comes every so many starts, fewer the longer Sub is.
int LastMatchAtOrBefore(std::string_view Sub, std::string_view S, std::size_t Limit)
{
    if (Sub.empty() || S.empty() || Sub.size() > S.size())
        return 0;
    const std::size_t start = std::min(Limit, S.size() - Sub.size() + 1); // 1-based
    const unsigned char first = cp1251::Upper(static_cast<unsigned char>(Sub[0]));
    const std::size_t every = std::max<std::size_t>(1, kCheckBytes / Sub.size());
    std::uint64_t compared = 0; // characters compared after a first one
    std::size_t i = start;
    for (std::size_t budget = every; i >= 1; --i) {
        if (--budget == 0) {
            core::CheckInterrupt();
            budget = every;
        }
        if (cp1251::Upper(static_cast<unsigned char>(S[i - 1])) == first) {
            compared += Sub.size() - 1;
            if (MatchesAt(Sub, S, i - 1))
                break;
        }
    }
    t_backSearchWork += start - i + (i >= 1) + compared;
    return static_cast<int>(i);
}

// PosText in windows of start positions with the interrupt check between them: a window costs about
// kCheckBytes comparisons at worst, whatever Sub's length.
int PosTextChecked(std::string_view Sub, std::string_view S, int Start)
{
    if (Sub.empty() || S.empty())
        return 0;
    const std::size_t first = Start < 1 ? 0 : static_cast<std::size_t>(Start) - 1;
    if (first >= S.size() || Sub.size() > S.size() - first)
        return 0;
    const std::size_t last = S.size() - Sub.size(); // the last start position
    if (Sub.size() > kCheckBytes) {
        const unsigned char head = cp1251::Upper(static_cast<unsigned char>(Sub[0]));
        for (std::size_t i = first; i <= last; ++i) {
            core::CheckInterrupt();
            if (cp1251::Upper(static_cast<unsigned char>(S[i])) == head && MatchesAt(Sub, S, i))
                return static_cast<int>(i + 1);
        }
        return 0;
    }
    const std::size_t starts = kCheckBytes / Sub.size();
    for (std::size_t from = first; from <= last; from += starts) {
        core::CheckInterrupt();
        const std::size_t count = std::min(starts, last - from + 1);
        const int p = PosText(Sub, S.substr(from, count + Sub.size() - 1));
        if (p > 0)
            return static_cast<int>(from) + p;
    }
    return 0;
}

inline bool IsTrimmed(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view s) noexcept
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Calls f(word) for every word of a word list: blanks separate words, a double-quoted run is one word
// (quotes removed); a quote without a closing one is dropped and the rest read as ordinary words. The
// words are views into S.
template <class F>
void ForEachWord(std::string_view S, F&& f)
{
    std::string_view w = TrimView(S);
    for (std::size_t n = 1; !w.empty(); ++n) {
        if (n % kCheckWords == 0)
            core::CheckInterrupt();
        if (w.front() != '"') {
            const std::size_t p = w.find(' ');
            if (p != std::string_view::npos) {
                f(w.substr(0, p));
                w.remove_prefix(p + 1);
            } else {
                f(w);
                w = {};
            }
        } else {
            w.remove_prefix(1);
            const std::size_t p = w.find('"');
            if (p != std::string_view::npos) {
                f(w.substr(0, p));
                w.remove_prefix(p + 1);
            }
        }
        w = TrimView(w);
    }
}

// A vector of Count copies of Value, filled in pieces with the interrupt check between them (the first
// touch of fresh memory is what costs).
template <class T>
std::vector<T> FilledVector(std::size_t Count, T Value)
{
    std::vector<T> v;
    v.reserve(Count);
    while (v.size() < Count) {
        core::CheckInterrupt();
        v.resize(std::min(Count, v.size() + kCheckBytes / sizeof(T)), Value);
    }
    return v;
}

// At least the number of words of S: one more than its blanks.
std::size_t WordsAtMost(std::string_view S)
{
    std::size_t blanks = 0;
    for (std::size_t at = 0; at < S.size(); at += kCheckBytes) {
        core::CheckInterrupt();
        const std::string_view piece = S.substr(at, kCheckBytes);
        blanks += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), ' '));
    }
    return blanks + 1;
}

Views SplitWords(std::string_view S)
{
    Views out;
    // Room for all at once: growing would copy the views in one go, past the checks.
    out.reserve(WordsAtMost(S));
    ForEachWord(S, [&out](std::string_view w) { out.push_back(w); });
    return out;
}

std::string JoinWords(const Views& words)
{
    std::size_t total = 0;
    for (const auto& w : words)
        total += w.size() + 1;
    std::string out;
    out.reserve(total);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i % kCheckWords == kCheckWords - 1)
            core::CheckInterrupt();
        if (i)
            out += ' ';
        out += words[i];
    }
    return out;
}

// The keys of a word list ignoring letter case (through the code page's upper-case table): an open hash
// table of views, each key numbered in the order it was first added.
class FoldedKeys {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit FoldedKeys(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < 2 * expected)
            size *= 2;
        slots_ = FilledVector(size, kNone);
        mask_ = size - 1;
        keys_.reserve(expected);
    }

    // The number of w's key; added tells whether it is new.
    std::uint32_t Add(std::string_view w, bool& added)
    {
        std::uint32_t& slot = Slot(w);
        added = slot == kNone;
        if (added) {
            slot = static_cast<std::uint32_t>(keys_.size());
            keys_.push_back(w);
        }
        return slot;
    }
    // The number of w's key, or kNone.
    std::uint32_t Find(std::string_view w) { return Slot(w); }

private:
    std::vector<std::string_view> keys_;
    std::vector<std::uint32_t> slots_; // key numbers, kNone where free
    std::size_t mask_ = 0;

    static std::size_t Hash(std::string_view w) noexcept
    {
        std::uint64_t h = 14695981039346656037ull;
        for (const char c : w)
            h = (h ^ cp1251::Upper(static_cast<unsigned char>(c))) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    static bool SameFoldedText(std::string_view a, std::string_view b) noexcept
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameFolded(a[i], b[i]))
                return false;
        return true;
    }
    std::uint32_t& Slot(std::string_view w)
    {
        for (std::size_t i = Hash(w) & mask_;; i = (i + 1) & mask_) {
            std::uint32_t& slot = slots_[i];
            if (slot == kNone || SameFoldedText(keys_[slot], w))
                return slot;
        }
    }
};

// Changes ASCII letters of tags (not of text or comments) with Convert.
template <class Convert>
std::string ConvertHTMLTags(std::string_view S, Convert convert)
{
    std::string out;
    out.reserve(S.size());
    std::size_t i = 0; // 0-based cursor
    for (std::size_t n = 1; i < S.size(); ++n) {
        if (n % kCheckWords == 0)
            core::CheckInterrupt();
        const std::size_t p = S.find('<', i);
        if (p == std::string_view::npos)
            break;
        out.append(S.substr(i, p - i));
        i = p;
        if (S.substr(p, 4) == "<!--") {
            const std::size_t e = S.find("-->", i);
            if (e == std::string_view::npos)
                break;
            out.append(S.substr(i, e + 3 - i));
            i = e + 3;
        } else {
            const std::size_t g = S.find('>', i);
            if (g == std::string_view::npos)
                break;
            for (std::size_t k = p; k <= g; ++k) {
                if ((k - p) % kCheckBytes == kCheckBytes - 1)
                    core::CheckInterrupt();
                out += convert(S[k]);
            }
            i = g + 1;
        }
    }
    if (i < S.size())
        out.append(S.substr(i));
    return out;
}

// Base64 alphabet and the lenient decode map (everything outside A-Z a-z 0-9 + is 63, "/" included).
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> MakeDecodeMap()
{
    std::array<unsigned char, 256> m{};
    for (auto& v : m)
        v = 63;
    for (int i = 0; i < 63; ++i)
        m[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    return m;
}
constexpr std::array<unsigned char, 256> kDecodeMap = MakeDecodeMap();

// The two output characters of every 12-bit value, so that the encoder looks up half a group at a time.
constexpr std::array<std::array<char, 2>, 4096> MakePairs()
{
    std::array<std::array<char, 2>, 4096> t{};
    for (int v = 0; v < 4096; ++v)
        t[static_cast<size_t>(v)] = {kBase64Alphabet[v >> 6], kBase64Alphabet[v & 63]};
    return t;
}
constexpr std::array<std::array<char, 2>, 4096> kPairs = MakePairs();

inline std::uint32_t Sextet(char c) noexcept { return kDecodeMap[static_cast<unsigned char>(c)]; }

} // namespace

std::string FileToString(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    const auto size = static_cast<std::size_t>(stream.Size());
    // The room is taken at once but first touched piece by piece, between the checks: touching fresh
    // memory is what costs.
    std::string out;
    out.reserve(size);
    while (out.size() < size) {
        core::CheckInterrupt();
        const std::size_t done = out.size();
        out.resize(done + std::min(kCheckBytes, size - done));
        stream.ReadBuffer(out.data() + done, static_cast<std::int64_t>(out.size() - done));
    }
    // Then on to the end: files of the system's own (/proc) report no size, and a file may have grown.
    // (Read apart first: a file that ends where it said keeps its room as it is.)
    char piece[16384];
    for (;;) {
        const std::int64_t n = stream.Read(piece, sizeof piece);
        if (n < 0)
            stream.RaiseReadError();
        if (n == 0)
            return out;
        AppendChecked(out, std::string_view(piece, static_cast<std::size_t>(n)));
    }
}

// Out += S in pieces with the interrupt check between them; when Out has no room, the room is made and
// what Out holds moved into it piece by piece too (touching fresh memory is what costs). Stopped so, Out
// may hold part of S.
void AppendChecked(std::string& Out, std::string_view S)
{
    const std::size_t total = Out.size() + S.size();
    if (S.size() <= kCheckBytes && Out.capacity() >= total) {
        Out.append(S);
        return;
    }
    const auto pieces = [](std::string& to, std::string_view from) {
        for (std::size_t at = 0; at < from.size(); at += kCheckBytes) {
            core::CheckInterrupt();
            to.append(from.substr(at, kCheckBytes));
        }
    };
    if (Out.capacity() < total) {
        std::string grown;
        grown.reserve(std::max(total, 2 * Out.size()));
        pieces(grown, Out);
        pieces(grown, S); // S may lie inside Out, which is still whole
        Out.swap(grown);
        return;
    }
    pieces(Out, S);
}

int PosStr(std::string_view Sub, std::string_view S, int Start) noexcept
{
    if (Sub.empty() || S.empty() || Start < 1 || static_cast<std::size_t>(Start) > S.size())
        return 0;
    const std::size_t p = S.find(Sub, static_cast<std::size_t>(Start - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

int PosTextUnescaped(int Start, std::string_view S, std::string_view Sub, char Esc) noexcept
{
    int p = PosText(Sub, S, Start);
    while (p > 1 && S[static_cast<std::size_t>(p) - 2] == Esc)
        p = PosText(Sub, S, p + 1);
    return p;
}

// The true last occurrence that begins before From, found by a backward scan (each start is tried
// once, so a miss costs one pass over S).
int BackPosText(int From, std::string_view Sub, std::string_view S)
{
    if (Sub.empty() || S.empty() || From < 2 || static_cast<std::size_t>(From) > S.size() + 1)
        return 0;
    return LastMatchAtOrBefore(Sub, S, static_cast<std::size_t>(From - 1));
}

int LastPosText(std::string_view Sub, std::string_view S) { return LastMatchAtOrBefore(Sub, S, S.size()); }

std::uint64_t BackSearchWork() noexcept { return t_backSearchWork; }

std::string StripChar(std::string_view S, char Ch)
{
    std::string out;
    out.reserve(S.size());
    for (std::size_t i = 0; i < S.size(); ++i) {
        if (S[i] == Ch) {
            // The character that moves into the removed one's place is not looked at again.
            if (++i < S.size())
                out += S[i];
        } else {
            out += S[i];
        }
    }
    return out;
}

std::string NamePart(std::string_view S)
{
    const std::size_t p = S.find('=');
    return std::string(p == std::string_view::npos ? S : S.substr(0, p));
}

std::string GetAttribute(std::string_view S, std::string_view Name)
{
    const std::string key = std::string(Name) + "=\"";
    const int p = PosText(key, S, 1);
    if (p == 0)
        return {};
    const int start = p + static_cast<int>(key.size());
    const int q = PosStr("\"", S, start);
    if (q == 0)
        return {};
    return StringReplace(S.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(q - start)), "~~",
                         "\r\n", rfReplaceAll);
}

void SetAttribute(std::string& S, std::string_view Name, std::string_view Value)
{
    std::string pair;
    pair.reserve(Name.size() + Value.size() + 3);
    pair.append(Name).append("=\"").append(Value) += '"';
    if (S.empty()) {
        S = std::move(pair);
        return;
    }
    const std::string key = std::string(Name) + "=\"";
    const int p = PosText(key, S, 1);
    if (p == 0) {
        S += ' ';
        S += pair;
        return;
    }
    const int start = p + static_cast<int>(key.size());
    const int q = PosStr("\"", S, start);
    if (q == 0)
        return;
    S.replace(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(q - start), Value);
}

std::string UppercaseHTMLTags(std::string_view S)
{
    return ConvertHTMLTags(S, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

std::string LowercaseHTMLTags(std::string_view S)
{
    return ConvertHTMLTags(S, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

TColor HTMLColorToColor(std::string_view S) noexcept
{
    if (S.size() != 7 || S[0] != '#')
        return 0;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const int d = HexDigitValue(S[i]);
        if (d < 0)
            return 0;
        rgb = rgb << 4 | static_cast<std::uint32_t>(d);
    }
    const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<TColor>(b << 16 | g << 8 | r);
}

namespace {

// The code of S, written at o (room for (S.size() + 2) / 3 * 4 characters, padded with "=").
void EncodeBlock(std::string_view S, char* o)
{
    const std::size_t n = S.size();
    const auto* in = reinterpret_cast<const unsigned char*>(S.data());
    std::size_t i = 0;
    // Two groups at a time from one 8-byte big-endian read (its last two bytes are not used).
    for (; i + 8 <= n; i += 6, o += 8) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        w = __builtin_bswap64(w) >> 16;
        std::memcpy(o, kPairs[(w >> 36) & 0xFFF].data(), 2);
        std::memcpy(o + 2, kPairs[(w >> 24) & 0xFFF].data(), 2);
        std::memcpy(o + 4, kPairs[(w >> 12) & 0xFFF].data(), 2);
        std::memcpy(o + 6, kPairs[w & 0xFFF].data(), 2);
    }
    for (; i + 3 <= n; i += 3, o += 4) {
        const std::uint32_t v = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(o, kPairs[v >> 12].data(), 2);
        std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
    }
    if (n - i == 1) {
        const std::uint32_t v = std::uint32_t(in[i]) << 16;
        o[0] = kBase64Alphabet[v >> 18];
        o[1] = kBase64Alphabet[(v >> 12) & 63];
    } else if (n - i == 2) {
        const std::uint32_t v = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8;
        o[0] = kBase64Alphabet[v >> 18];
        o[1] = kBase64Alphabet[(v >> 12) & 63];
        o[2] = kBase64Alphabet[(v >> 6) & 63];
    }
}

// Makes a result of Size bytes block by block (Fill(at, size) writes the block at at), growing it as it
// goes so that its memory is first touched between the interrupt checks.
template <class F>
std::string MakeInBlocks(std::size_t Size, std::size_t Block, F&& Fill)
{
    std::string out;
    out.reserve(Size);
    for (std::size_t at = 0; at < Size; at += Block) {
        core::CheckInterrupt();
        const std::size_t n = std::min(Block, Size - at);
        out.resize(at + n);
        Fill(at, n, out.data() + at);
    }
    return out;
}

} // namespace

std::string Base64Encode(std::string_view S)
{
    // Blocks of whole groups of three bytes: the blocks' codes joined are the code of the whole.
    constexpr std::size_t kBlock = kCheckBytes / 3 * 4;
    return MakeInBlocks((S.size() + 2) / 3 * 4, kBlock, [S](std::size_t at, std::size_t n, char* o) {
        std::fill(o, o + n, '=');
        EncodeBlock(S.substr(at / 4 * 3, n / 4 * 3 + (n % 4 ? 3 : 0)), o);
    });
}

std::string Base64Decode(std::string_view S)
{
    if (S.size() % 4 != 0)
        throw Exception("Base64: Incorrect string format");
    if (S.empty())
        return {};
    const std::size_t groups = S.size() / 4;
    const char* last = S.data() + (groups - 1) * 4;
    const std::size_t tail = last[2] == '=' ? 1 : last[3] == '=' ? 2 : 3;
    // Blocks of whole groups; only the very last group may be short.
    constexpr std::size_t kBlock = kCheckBytes / 3 * 3;
    return MakeInBlocks((groups - 1) * 3 + tail, kBlock, [&](std::size_t at, std::size_t n, char* o) {
        const char* in = S.data() + at / 3 * 4;
        for (std::size_t g = at / 3; n > 0; ++g, in += 4) {
            const std::uint32_t v = Sextet(in[0]) << 18 | Sextet(in[1]) << 12 | Sextet(in[2]) << 6 | Sextet(in[3]);
            const std::size_t count = g + 1 < groups ? 3 : tail;
            o[0] = static_cast<char>(v >> 16);
            if (count > 1)
                o[1] = static_cast<char>(v >> 8);
            if (count > 2)
                o[2] = static_cast<char>(v);
            o += count;
            n -= count;
        }
    });
}

std::string EncryptString(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2)
{
    return MakeInBlocks(S.size(), kCheckBytes, [&](std::size_t at, std::size_t n, char* o) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto e = static_cast<unsigned char>(static_cast<unsigned char>(S[at + i]) ^ ((Key >> 8) & 0xFF));
            o[i] = static_cast<char>(e);
            Key = (Key + e) * C1 + C2;
        }
    });
}

std::string DecryptString(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2)
{
    return MakeInBlocks(S.size(), kCheckBytes, [&](std::size_t at, std::size_t n, char* o) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto e = static_cast<unsigned char>(S[at + i]);
            o[i] = static_cast<char>(e ^ ((Key >> 8) & 0xFF));
            Key = (Key + e) * C1 + C2;
        }
    });
}

std::string EncryptToBase64(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2)
{
    // A block of whole groups is enciphered and coded at once: no enciphered copy of the whole text is
    // made, nor freed when the work is stopped; a short text needs only its own size.
    constexpr std::size_t kBlock = kCheckBytes / 3 * 4;
    std::string plain(std::min(kBlock / 4 * 3, S.size()), '\0');
    return MakeInBlocks((S.size() + 2) / 3 * 4, kBlock, [&](std::size_t at, std::size_t n, char* o) {
        const std::string_view in = S.substr(at / 4 * 3, n / 4 * 3);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const auto e = static_cast<unsigned char>(static_cast<unsigned char>(in[i]) ^ ((Key >> 8) & 0xFF));
            plain[i] = static_cast<char>(e);
            Key = (Key + e) * C1 + C2;
        }
        std::fill(o, o + n, '=');
        EncodeBlock(std::string_view(plain.data(), in.size()), o);
    });
}

std::string DecryptFromBase64(std::string_view S, std::uint32_t Key, std::uint32_t C1, std::uint32_t C2)
{
    return DecryptString(Base64Decode(S), Key, C1, C2);
}

std::uint32_t StringHash(std::string_view S)
{
    if (S.empty())
        return 0;
    std::uint32_t h = static_cast<unsigned char>(S[0]);
    for (std::size_t at = 1; at < S.size(); at += kCheckBytes) {
        if (at > 1)
            core::CheckInterrupt();
        for (const char c : S.substr(at, kCheckBytes))
            h ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) * h;
    }
    return h;
}

void ListSplit(std::string_view S, TStrings& List)
{
    const Views words = SplitWords(S);
    List.BeginUpdate();
    List.Clear();
    for (const auto w : words)
        List.Add(std::string(w));
    List.EndUpdate();
}

std::string ListJoin(const TStrings& List)
{
    std::string out;
    for (int i = 0; i < List.Count(); ++i) {
        if (i)
            out += ' ';
        out += List[i];
    }
    return out;
}

int ListCount(std::string_view S)
{
    int n = 0;
    ForEachWord(S, [&n](std::string_view) { ++n; });
    return n;
}

std::string ListFirst(std::string_view S)
{
    const std::string_view t = TrimView(S);
    if (!t.empty() && t.front() == '"') {
        const std::size_t q = t.find('"', 1);
        return q == std::string_view::npos ? std::string() : std::string(t.substr(1, q - 1));
    }
    return std::string(t.substr(0, t.find(' ')));
}

std::string ListLast(std::string_view S)
{
    const std::string_view t = TrimView(S);
    if (t.empty() || t.back() != '"') {
        const std::size_t b = t.rfind(' ');
        return std::string(b == std::string_view::npos ? t : t.substr(b + 1));
    }
    const std::size_t q = t.size() == 1 ? std::string_view::npos : t.rfind('"', t.size() - 2);
    if (q == std::string_view::npos)
        return std::string(t.substr(0, t.size() - 1));
    return std::string(t.substr(q + 1, t.size() - q - 2));
}

std::string ListItem(std::string_view S, int Index)
{
    if (Index < 0)
        throw EListError(Format("List index out of bounds (%d)", Index));
    const Views words = SplitWords(S);
    if (static_cast<std::size_t>(Index) >= words.size())
        return {};
    return std::string(words[static_cast<std::size_t>(Index)]);
}

std::string ListRotateRight(std::string_view S)
{
    Views words = SplitWords(S);
    std::rotate(words.rbegin(), words.rbegin() + (words.empty() ? 0 : 1), words.rend());
    return JoinWords(words);
}

std::string ListRotateLeft(std::string_view S)
{
    Views words = SplitWords(S);
    std::rotate(words.begin(), words.begin() + (words.empty() ? 0 : 1), words.end());
    return JoinWords(words);
}

std::string ListSort(std::string_view S)
{
    Views words = SplitWords(S);
    std::size_t compared = 0;
    std::stable_sort(words.begin(), words.end(), [&compared](std::string_view a, std::string_view b) {
        if (++compared % kCheckWords == 0)
            core::CheckInterrupt();
        return AnsiCompareText(a, b) < 0;
    });
    return JoinWords(words);
}

std::string ListUnion(std::string_view A, std::string_view B)
{
    const Views a = SplitWords(A);
    const Views b = SplitWords(B);
    if (b.empty())
        return JoinWords(a);
    Views out;
    out.reserve(a.size() + b.size());
    FoldedKeys keys(a.size() + b.size());
    for (const Views* part : {&b, &a}) {
        for (std::size_t i = 0; i < part->size(); ++i) {
            if (i % kCheckWords == kCheckWords - 1)
                core::CheckInterrupt();
            bool added = false;
            keys.Add((*part)[i], added);
            if (added)
                out.push_back((*part)[i]);
        }
    }
    return JoinWords(out);
}

std::string ListIntersect(std::string_view A, std::string_view B)
{
    const Views b = SplitWords(B);
    if (b.empty())
        return {};
    const Views a = SplitWords(A);
    FoldedKeys inA(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % kCheckWords == kCheckWords - 1)
            core::CheckInterrupt();
        bool added = false;
        inA.Add(a[i], added);
    }
    Views out;
    out.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i % kCheckWords == kCheckWords - 1)
            core::CheckInterrupt();
        if (inA.Find(b[i]) != FoldedKeys::kNone)
            out.push_back(b[i]);
    }
    return JoinWords(out);
}

std::string ListDifference(std::string_view A, std::string_view B)
{
    Views a = SplitWords(A);
    // The words of A with one key are chained, first first: a word of B removes the first one left.
    constexpr std::uint32_t kNone = FoldedKeys::kNone;
    FoldedKeys keys(a.size());
    std::vector<std::uint32_t> next = FilledVector(a.size(), kNone), first, last;
    first.reserve(a.size());
    last.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % kCheckWords == kCheckWords - 1)
            core::CheckInterrupt();
        bool added = false;
        const std::uint32_t k = keys.Add(a[i], added);
        if (added) {
            first.push_back(static_cast<std::uint32_t>(i));
            last.push_back(static_cast<std::uint32_t>(i));
        } else {
            next[last[k]] = static_cast<std::uint32_t>(i);
            last[k] = static_cast<std::uint32_t>(i);
        }
    }
    last = {};
    std::vector<bool> removed(a.size(), false);
    ForEachWord(B, [&](std::string_view w) {
        const std::uint32_t k = keys.Find(w);
        if (k != kNone && first[k] != kNone) {
            removed[first[k]] = true;
            first[k] = next[first[k]];
        }
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!removed[i])
            a[kept++] = a[i];
    a.resize(kept);
    return JoinWords(a);
}

std::string ReplaceLastText(std::string_view S, std::string_view Old, std::string_view New)
{
    const int p = LastPosText(Old, S);
    std::string out;
    if (p == 0) {
        AppendChecked(out, S);
        return out;
    }
    const auto at = static_cast<std::size_t>(p) - 1;
    out.reserve(S.size() - Old.size() + New.size());
    AppendChecked(out, S.substr(0, at));
    AppendChecked(out, New);
    AppendChecked(out, S.substr(at + Old.size()));
    return out;
}

bool ExpandBlock(std::string& S, std::string_view Name)
{
    const auto marker = [Name](std::string_view kind) {
        std::string m(kind);
        AppendChecked(m, Name);
        m += '}';
        return m;
    };
    const std::string k = marker("{block:"), b = marker("{begin:"), e = marker("{end:");
    const int p = LastPosText(k, S);
    if (p == 0)
        return false;
    const int q = PosTextChecked(b, S, 1);
    if (q == 0)
        return false;
    const int r = PosTextChecked(e, S, q);
    if (r == 0)
        return false;
    const int bodyStart = q + static_cast<int>(b.size());
    const std::string_view body = r > bodyStart ? std::string_view(S).substr(static_cast<std::size_t>(bodyStart) - 1,
                                                                             static_cast<std::size_t>(r - bodyStart))
                                                : std::string_view();
    // Made beside S and swapped in when whole: stopped on the way, S stays as it was.
    const auto at = static_cast<std::size_t>(p) - 1;
    std::string out;
    out.reserve(S.size() + body.size());
    AppendChecked(out, std::string_view(S).substr(0, at));
    AppendChecked(out, body);
    AppendChecked(out, std::string_view(S).substr(at));
    S.swap(out);
    return true;
}

// One forward pass with a cursor instead of cutting the front off the text each time.
std::string RemoveBlocks(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    int w = 1; // 1-based start of the unprocessed rest
    for (;;) {
        const int q = PosTextChecked("{begin:", S, w);
        if (q == 0)
            break;
        const int r = PosTextChecked("{end:", S, q);
        const int c = r > 0 ? PosStr("}", S, r) : 0;
        if (c == 0)
            break; // unterminated block: no progress possible, the rest stays as it is
        AppendChecked(out, S.substr(static_cast<std::size_t>(w) - 1, static_cast<std::size_t>(q - w)));
        w = c + 1;
    }
    if (static_cast<std::size_t>(w) <= S.size())
        AppendChecked(out, S.substr(static_cast<std::size_t>(w) - 1));
    return out;
}

// The closing "}" is searched from the "{" (a "}" before it is ordinary text).
std::string StripBraces(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    std::size_t w = 0;
    for (std::size_t n = 1;; ++n) {
        if (n % kCheckWords == 0)
            core::CheckInterrupt();
        const std::size_t q = S.find('{', w);
        if (q == std::string_view::npos)
            break;
        const std::size_t c = S.find('}', q);
        if (c == std::string_view::npos)
            break;
        AppendChecked(out, S.substr(w, q - w));
        w = c + 1;
    }
    if (w < S.size())
        AppendChecked(out, S.substr(w));
    return out;
}

TDateTime EasterDate(int Year)
{
    if (Year < 1 || Year > 9999)
        throw EConvertError("Invalid argument to date encode");
    const int g = Year % 19 + 1;
    const int c = Year / 100 + 1;
    const int x = 3 * c / 4 - 12;
    const int z = (8 * c + 5) / 25 - 5;
    const int d = 5 * Year / 4 - x - 10;
    int e = (11 * g + 20 + z - x) % 30;
    if (e < 0)
        e += 30;
    if ((e == 25 && g > 11) || e == 24)
        ++e;
    int n = 44 - e;
    if (n < 21)
        n += 30;
    n = n + 7 - (d + n) % 7;
    return n <= 31 ? EncodeDate(Year, 3, n) : EncodeDate(Year, 4, n - 31);
}

void ListFiles(const std::string& Dir, const std::string& Mask, TStrings& List)
{
    TSearchRec rec;
    if (FindFirst(Dir + Mask, faDirectory | faArchive, rec) != 0)
        return;
    // FindClose runs on every path out, also when adding to the list raises.
    const auto closer = OnScopeExit([&rec] { FindClose(rec); });
    do {
        // Files here carry no archive bit of their own: every entry that is not a folder counts as one.
        if ((rec.Attr & faArchive) || !(rec.Attr & faDirectory))
            List.Add(Dir + rec.Name);
    } while (FindNext(rec) == 0);
}
