// Small shared types of the HTML viewer: owning lists, anchors, links, memory blocks,
// number helpers, file-URL conversion and the viewer's module state.
#include "html/HtmlSupport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

// Built on first call and kept for the life of the program; TUrlTarget::Assign advances its
// NextLinkID, so every link number in the process comes from this one instance.
THtmlModule& HtmlModule() noexcept
{
    static THtmlModule module;
    return module;
}

namespace html {

namespace {} // namespace

// Checks the syntax by hand and only then hands the checked span to from_chars, so what is
// accepted never depends on from_chars' own rules. Example: "-1.5e3x" counts 2 digits, takes "e3",
// ends at 6, gives Value -1500 and returns 6; "2e" gives 2 and returns 1, because an exponent
// without digits is left unused.
std::size_t ReadDecimal(std::string_view S, bool AllowExponent, double& Value) noexcept
{
    Value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    // The sign is skipped here and applied at the end, since from_chars does not accept a leading
    // '+'.
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < S.size() && IsDigit(S[i])) {
        ++i;
        ++digits;
    }
    if (i < S.size() && S[i] == '.') {
        ++i;
        while (i < S.size() && IsDigit(S[i])) {
            ++i;
            ++digits;
        }
    }
    // "", "+" or "." have no digit: the result is 0 characters with Value 0.
    if (digits == 0)
        return 0;
    std::size_t end = i;
    if (AllowExponent && i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < S.size() && (S[j] == '+' || S[j] == '-'))
            ++j;
        if (j < S.size() && IsDigit(S[j])) {
            while (j < S.size() && IsDigit(S[j]))
                ++j;
            end = j;
        }
    }
    // The text is validated above, so from_chars sees only plain decimal syntax.
    double v = 0;
    const char* first = S.data() + mantissaStart;
    const char* last = S.data() + end;
    auto res = std::from_chars(first, last, v, std::chars_format::general);
    // On result_out_of_range from_chars leaves v unset, so the value is chosen here: "1e-999"
    // gives 0, "1e999" gives infinity.
    if (res.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign.
        bool tiny = false;
        for (const char* p = first; p < last; ++p)
            if ((*p == 'e' || *p == 'E') && p + 1 < last && p[1] == '-')
                tiny = true;
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    Value = negative ? -v : v;
    return end;
}

bool TextToReal(std::string_view S, double& Value) noexcept
{
    // Every character must belong to the number: "12px" uses 2 of 4 characters, so the result is
    // false with Value 0.
    const std::size_t used = ReadDecimal(S, true, Value);
    if (used == 0 || used != S.size()) {
        Value = 0;
        return false;
    }
    return true;
}

bool TextToInteger(std::string_view S, int64_t& Value) noexcept
{
    constexpr int64_t kBound = int64_t(1) << 40;
    std::size_t i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    // An empty text or a bare sign is false, and Value is then left as it was (it is also
    // untouched for any non-digit).
    if (i == S.size())
        return false;
    int64_t v = 0;
    for (; i < S.size(); ++i) {
        if (S[i] < '0' || S[i] > '9')
            return false;
        // Clamping at 2^40 on every step keeps v * 10 + 9 far below the int64 range, so long digit
        // strings cannot overflow.
        v = std::min(v * 10 + (S[i] - '0'), kBound);
    }
    Value = negative ? -v : v;
    return true;
}

int32_t RoundToInt(double X) noexcept
{
    // The range checks come before the cast, because converting an out-of-range double to int32_t
    // is undefined; nearbyint under the default rounding mode gives 2.5 -> 2 and 3.5 -> 4.
    if (std::isnan(X))
        return 0;
    if (X >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (X <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::nearbyint(X));
}

} // namespace html

// ---------------------------------------------------------------------------------------------

int TChPosObj::AnchorY()
{
    int y = 0;
    // Without an owner, or when the document cannot place ChPos, the anchor scrolls to the top
    // (0).
    if (Owner && Owner->SourcePosToY(ChPos, y))
        return y;
    return 0;
}

bool TIDNameList::CaseLess::operator()(std::string_view A, std::string_view B) const noexcept
{
    // Bytes are compared after code-page upper-casing, and on a common prefix the shorter name
    // sorts first; is_transparent lets Find look up a string_view without building a string.
    const std::size_t n = A.size() < B.size() ? A.size() : B.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = cp1251::Upper(static_cast<unsigned char>(A[i]));
        const unsigned char b = cp1251::Upper(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a < b;
    }
    return A.size() < B.size();
}

void TIDNameList::AddObject(std::string_view Name, TIDObject* Obj)
{
    // The old entry is erased first so that a name differing only in case replaces it completely,
    // key spelling and any owned object included; operator[] alone would keep the old key.
    FEntries.erase(std::string(Name));
    FEntries[std::string(Name)].Obj = Obj;
}

void TIDNameList::AddChPosObject(std::string_view Name, int32_t Pos)
{
    // The new object is made before the old entry is erased, so a failed allocation leaves the
    // list as it was.
    auto obj = std::make_unique<TChPosObj>(Pos, Owner);
    FEntries.erase(std::string(Name));
    Entry& e = FEntries[std::string(Name)];
    e.Obj = obj.get();
    e.Owned = std::move(obj);
}

TIDObject* TIDNameList::Find(std::string_view Name) const
{
    auto it = FEntries.find(Name);
    return it == FEntries.end() ? nullptr : it->second.Obj;
}

// ---------------------------------------------------------------------------------------------

void TUrlTarget::Assign(std::string_view AUrl, std::string_view ATarget)
{
    Url = AUrl;
    Target = ATarget;
    int32_t& next = HtmlModule().NextLinkID;
    // Numbers run 10, 11, ... and go back to 10 after the int32 maximum, so an assigned ID is
    // never below 10.
    ID = next;
    next = next == std::numeric_limits<int32_t>::max() ? 10 : next + 1;
}

void TUrlTarget::Copy(const TUrlTarget& Other)
{
    // Unlike Assign, Copy keeps Other's number, so the pieces of one link stay one link.
    Url = Other.Url;
    Target = Other.Target;
    ID = Other.ID;
}

void TUrlTarget::Clear()
{
    Url.clear();
    Target.clear();
    ID = 0;
}

// A target held once for the whole process however many records name it (the links of a page name a
// few frames at most).
struct TRunLink::THeldTarget {
    std::string Text;
    // The number of TRunLink records pointing at this target; the entry is erased when it drops to
    // 0.
    mutable uint32_t Holders = 0; // changed under the lock of the held targets
};

namespace {

// A lock held for a few instructions at a time.
class TShortLock {
public:
    void lock() noexcept
    {
        // Spins with yield; the acquire here and the release in unlock order the map changes made
        // under the lock.
        while (FBusy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() noexcept { FBusy.clear(std::memory_order_release); }

private:
    std::atomic_flag FBusy;
};

// Never destroyed: records may outlive the statics of the process.
struct THeldTargets {
    TShortLock Lock;
    // Each key views the Text of its own entry; the unique_ptr keeps that Text at a fixed address
    // when the map rehashes.
    std::unordered_map<std::string_view, std::unique_ptr<TRunLink::THeldTarget>> Texts;
};

THeldTargets& HeldTargets()
{
    static auto* held = new THeldTargets;
    return *held;
}

} // namespace

const TRunLink::THeldTarget* TRunLink::Hold(std::string_view Target)
{
    // An empty target is held as nullptr, so links without a target make no entry.
    if (Target.empty())
        return nullptr;
    THeldTargets& h = HeldTargets();
    const std::lock_guard<TShortLock> hold(h.Lock);
    auto it = h.Texts.find(Target);
    if (it == h.Texts.end()) {
        auto t = std::make_unique<THeldTarget>();
        t->Text = Target;
        // The key must view the stored copy, not the caller's Target, which may not outlive the
        // entry. Example: two links naming "main" share one entry with Holders 2.
        const std::string_view key = t->Text;
        it = h.Texts.emplace(key, std::move(t)).first;
    }
    ++it->second->Holders;
    return it->second.get();
}

TRunLink::TRunLink(const TUrlTarget& Link, const TFontRecord* ANormal, const TFontRecord* AHover,
                   const TFontRecord* AVisited)
    : Url(Link.Url), ID(Link.ID), Normal(ANormal), Hover(AHover), Visited(AVisited), FTarget(Hold(Link.Target))
{}

TRunLink::TRunLink(const TRunLink& Other, const TFontRecord* ANormal, const TFontRecord* AHover,
                   const TFontRecord* AVisited)
    : Url(Other.Url), ID(Other.ID), Normal(ANormal), Hover(AHover), Visited(AVisited), FTarget(Other.FTarget)
{
    // The copy shares Other's held target and adds itself as a holder under the lock; Users is not
    // copied and starts at 0.
    if (FTarget) {
        const std::lock_guard<TShortLock> hold(HeldTargets().Lock);
        ++FTarget->Holders;
    }
}

TRunLink::~TRunLink()
{
    if (!FTarget)
        return;
    THeldTargets& h = HeldTargets();
    const std::lock_guard<TShortLock> hold(h.Lock);
    // The last holder removes the entry, which frees the target text.
    if (--FTarget->Holders == 0)
        h.Texts.erase(std::string_view(FTarget->Text));
}

const std::string& TRunLink::NoText() noexcept
{
    static const std::string none;
    return none;
}

std::size_t TRunLink::HeldTargetCount()
{
    THeldTargets& h = HeldTargets();
    const std::lock_guard<TShortLock> hold(h.Lock);
    return h.Texts.size();
}

// Records without a target return the shared empty string, so the reference always stays valid.
const std::string& TRunLink::Target() const noexcept { return FTarget ? FTarget->Text : NoText(); }

TUrlTarget TRunLink::UrlTarget() const
{
    TUrlTarget t;
    t.Url = Url;
    t.Target = Target();
    t.ID = ID;
    return t;
}

// ---------------------------------------------------------------------------------------------

AllocRec::AllocRec(std::size_t ASize) : Size(ASize), Global(ASize >= GlobalThreshold)
{
    // malloc(0) may return null, which would look like failure, so a zero-size block asks for one
    // byte. Global is set from 65280 bytes on.
    Ptr = std::malloc(ASize ? ASize : 1);
    if (!Ptr)
        Abort();
}

AllocRec::~AllocRec() { std::free(Ptr); }

std::unique_ptr<AllocRec> MakeAllocRec(std::size_t Size) { return std::make_unique<AllocRec>(Size); }

void WriteTextLine(std::string& Sink, std::string_view Text, int Len)
{
    // Len <= 0 writes only CR LF; substr stops at Text's end, so "abc" with Len 5 gives "abc\r\n".
    Sink.append(Text.substr(0, Len <= 0 ? 0 : static_cast<std::size_t>(Len)));
    Sink += "\r\n";
}

// ---------------------------------------------------------------------------------------------

bool IsUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i++]);
        if (c < 0x80)
            continue;
        // A byte from 0x80 up must be a lead byte C2-DF, E0-EF or F0-F4 followed by 1, 2 or 3
        // bytes of the form 10xxxxxx. "\xC3\xA9" passes; the code-page word "\xEF\xF0" fails, as
        // F0 is no continuation byte.
        const std::size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                                 : c >= 0xE0 && c <= 0xEF ? 2
                                 : c >= 0xF0 && c <= 0xF4 ? 3
                                                          : 0;
        // A sequence cut off by the end of the text is not UTF-8.
        if (more == 0 || s.size() - i < more)
            return false;
        for (const std::size_t end = i + more; i < end; ++i)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
                return false;
    }
    return true;
}

namespace {

// Counted per thread, so tests running on different threads do not see each other's work.
thread_local std::uint64_t t_pathDecodeWork = 0;

} // namespace

// Escapes are decoded from the first '%' on; a decoded '%' is looked at again with the characters
// after it (so "%2541" gives "A"). Decoding stops for good at a '%' in the first position, at a '%'
// with fewer than two characters after it, and at an invalid escape. Done in one pass with a read
// and a write index, which gives the same result as restarting the search after every escape.
std::string HTMLPathToLocal(std::string_view Path, TPathStyle Style)
{
    std::string s(Path);
    const std::size_t n = s.size();
    std::size_t w = 0, r = 0;
    std::uint64_t steps = 0;
    // w never passes r, so writing at w never overwrites text still to be read. Example: "a%2541"
    // copies 'a', decodes "%25" to '%', writes it over the '5' at r + 2 and moves r there, then
    // decodes "%41", giving "aA".
    while (r < n) {
        ++steps;
        if (s[r] != '%') {
            s[w++] = s[r++];
            continue;
        }
        if (w == 0 || r + 3 > n)
            break;
        const int hi = HexDigitValue(s[r + 1]), lo = HexDigitValue(s[r + 2]);
        if (hi < 0 || lo < 0)
            break;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '%') {
            s[r + 2] = '%';
            r += 2;
        } else {
            s[w++] = c;
            r += 3;
        }
    }
    // After a stop, the rest is copied unchanged and counted as steps too.
    steps += n - r;
    while (r < n)
        s[w++] = s[r++];
    t_pathDecodeWork += steps;
    s.resize(w);
    // A POSIX result that is not UTF-8 is taken as code-page text and converted.
    if (Style == TPathStyle::Posix && !IsUtf8(s))
        s = cp1251::ToUtf8(s);

    // Without a '/' there is no prefix handling and no separator change, so a '|' stays as it is.
    if (s.find('/') == std::string::npos)
        return s;
    const std::string lower = LowerCase(s);
    std::size_t p = lower.find("file:///");
    if (p != std::string::npos) {
        s.erase(p, Style == TPathStyle::Windows ? 8 : 7);
    } else if ((p = lower.find("file://")) != std::string::npos) {
        s.erase(p, 7);
    }
    if (Style == TPathStyle::Windows) {
        for (char& c : s) {
            if (c == '|')
                c = ':';
            else if (c == '/')
                c = '\\';
        }
    }
    return s;
}

std::uint64_t PathDecodeWork() noexcept { return t_pathDecodeWork; }

std::string HTMLPathToLocalWithRoot(std::string_view Path, std::string_view Root, TPathStyle Style)
{
    std::string s = HTMLPathToLocal(Path, Style);
    const char sep = Style == TPathStyle::Windows ? '\\' : '/';
    // Only a single leading separator counts: "/docs/a.html" with Root "/srv" gives
    // "/srv/docs/a.html", while "//host/x" or "\\server\x" stays unchanged.
    if (!s.empty() && s[0] == sep && (s.size() == 1 || s[1] != sep))
        return std::string(Root) + s;
    return s;
}

bool IsCompleteLocalPath(std::string_view Path, TPathStyle Style)
{
    if (Style == TPathStyle::Posix)
        return !Path.empty() && Path[0] == '/';
    // Windows style takes a ':' in the second place (as in "C:") or a leading "\\" as complete.
    return (Path.size() >= 2 && Path[1] == ':') || Path.substr(0, 2) == "\\\\";
}
