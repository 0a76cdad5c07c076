// Pascal string routines: positions, case, comparison, number conversion and Format.
#include "platform/core/PasString.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// --- Positions and pieces ---

int Pos(std::string_view Sub, std::string_view S) noexcept { return PosEx(Sub, S, 1); }

int PosEx(std::string_view Sub, std::string_view S, int Offset) noexcept
{
    // Positions are 1-based and 0 means not found. For example, PosEx("b", "abcb", 3) searches
    // from index 2, finds the match at 3, and returns 4.
    if (Sub.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size())
        return 0;
    const size_t at = S.find(Sub, static_cast<size_t>(Offset - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

std::string Copy(std::string_view S, int Index, int Count)
{
    // Index values below 1 are raised to 1, and a Count past the end is cut by substr:
    // Copy("hello", 4, 10) gives "lo".
    if (Index < 1)
        Index = 1;
    if (Count <= 0 || static_cast<size_t>(Index) > S.size())
        return {};
    return std::string(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

void Delete(std::string& S, int Index, int Count)
{
    // Unlike Copy, an Index below 1 deletes nothing.
    if (Index < 1 || Count <= 0 || static_cast<size_t>(Index) > S.size())
        return;
    S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Insert(std::string_view Source, std::string& S, int Index)
{
    if (Index < 1)
        Index = 1;
    // An Index past the end appends Source.
    const size_t at = std::min(static_cast<size_t>(Index - 1), S.size());
    S.insert(at, Source);
}

std::string StringOfChar(char C, int Count)
{
    return Count > 0 ? std::string(static_cast<size_t>(Count), C) : std::string();
}

namespace {

// The unsigned cast keeps bytes from 0x80 up from counting as blank; every control byte and NUL
// counts as blank.
bool IsBlank(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::string Trim(std::string_view S)
{
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b]))
        ++b;
    while (e > b && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(b, e - b));
}

std::string TrimLeft(std::string_view S)
{
    size_t b = 0;
    while (b < S.size() && IsBlank(S[b]))
        ++b;
    return std::string(S.substr(b));
}

std::string TrimRight(std::string_view S)
{
    size_t e = S.size();
    while (e > 0 && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(0, e));
}

std::string TrimTrailingSpaces(std::string S)
{
    size_t e = S.size();
    // Only the space character is dropped here, not tabs or other control bytes.
    while (e > 0 && S[e - 1] == ' ')
        --e;
    S.resize(e);
    return S;
}

// --- Case and comparison ---

namespace {

template <class Fold>
int CompareFolded(std::string_view A, std::string_view B, Fold fold) noexcept
{
    // The result is the difference of the first differing folded bytes taken as unsigned; when one
    // text is a prefix of the other, the shorter one sorts first, so "ab" against "abc" gives -1.
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = static_cast<unsigned char>(fold(A[i]));
        const int b = static_cast<unsigned char>(fold(B[i]));
        if (a != b)
            return a - b;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

} // namespace

std::string UpperCase(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        c = AsciiUpper(c);
    return r;
}

std::string LowerCase(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        c = AsciiLower(c);
    return r;
}

std::string AnsiUpperCase(std::string_view S) { return cp1251::ToUpper(S); }

std::string AnsiLowerCase(std::string_view S) { return cp1251::ToLower(S); }

int CompareStr(std::string_view A, std::string_view B) noexcept
{
    return CompareFolded(A, B, [](char c) { return c; });
}

// This is the same plain byte order as CompareStr.
int AnsiCompareStr(std::string_view A, std::string_view B) noexcept { return CompareStr(A, B); }

int CompareText(std::string_view A, std::string_view B) noexcept { return CompareFolded(A, B, AsciiUpper); }

namespace {

// The sort keys of every byte for AnsiCompareText, from its upper-case form. Key: its place in an order
// where the code page's Cyrillic capitals follow every other byte in the order of the alphabet (Ghe with
// upturn after Ghe, the Ukrainian I and Yi after I and so on) while all other bytes keep their own
// order; equal keys are exactly the bytes that fold to the same capital. Primary: the same, but Yo
// shares the key of Ye, as dictionaries sort it; Yo then counts only between texts equal but for it.
struct TTextOrder {
    unsigned char Key[256];
    unsigned char Primary[256];
    TTextOrder() noexcept
    {
        static constexpr unsigned char kAlphabet[] = {
            0xC0, 0xC1, 0xC2, 0xC3, 0xA5, 0x81, 0xC4, 0x80, 0xC5, 0xA8, 0xAA, 0xC6, 0xC7, 0xBD, 0xC8, 0xB2,
            0xAF, 0xC9, 0xA3, 0xCA, 0x8D, 0xCB, 0x8A, 0xCC, 0xCD, 0x8C, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0x8E,
            0xD3, 0xA1, 0xD4, 0xD5, 0xD6, 0xD7, 0x8F, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
        constexpr unsigned char kYe = 0xC5, kYo = 0xA8;
        bool letter[256] = {};
        for (unsigned char c : kAlphabet)
            letter[c] = true;
        unsigned char place[256];
        // Places are numbered from 0 upward: the bytes outside kAlphabet come first and keep their
        // order, then the kAlphabet bytes follow in table order. Every byte in the table therefore
        // sorts after every byte outside it.
        int next = 0;
        for (int c = 0; c < 256; ++c)
            if (!letter[c])
                place[c] = static_cast<unsigned char>(next++);
        for (unsigned char c : kAlphabet)
            place[c] = static_cast<unsigned char>(next++);
        for (int c = 0; c < 256; ++c) {
            const unsigned char upper = cp1251::Upper(static_cast<unsigned char>(c));
            Key[c] = place[upper];
            // Only Primary merges kYo into kYe; Key keeps them apart for the tie-break.
            Primary[c] = place[upper == kYo ? kYe : upper];
        }
    }
};

// Made on first use, so comparisons made while other files' statics are set up find it ready.
const TTextOrder& TextOrder() noexcept
{
    // The language initializes a function-local static once, even when first calls race on several
    // threads.
    static const TTextOrder order;
    return order;
}

} // namespace

int AnsiCompareText(std::string_view A, std::string_view B) noexcept
{
    const TTextOrder& order = TextOrder();
    // The Primary pass decides first. Key is compared only when Primary finds the texts equal, so
    // the distinction between kYo and kYe matters only then.
    const int primary = CompareFolded(
        A, B, [&order](char c) { return static_cast<char>(order.Primary[static_cast<unsigned char>(c)]); });
    if (primary != 0)
        return primary;
    return CompareFolded(A, B,
                         [&order](char c) { return static_cast<char>(order.Key[static_cast<unsigned char>(c)]); });
}

bool SameText(std::string_view A, std::string_view B) noexcept
{
    // Unequal lengths return false at once, without any scan.
    return A.size() == B.size() && CompareText(A, B) == 0;
}

bool AnsiSameText(std::string_view A, std::string_view B) noexcept
{
    return A.size() == B.size() && AnsiCompareText(A, B) == 0;
}

std::string QuotedStr(std::string_view S)
{
    std::string r;
    r.reserve(S.size() + 2);
    r += '\'';
    for (char c : S) {
        // An embedded quote is doubled: it's becomes 'it''s'.
        if (c == '\'')
            r += '\'';
        r += c;
    }
    r += '\'';
    return r;
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags)
{
    // An empty pattern would match at the same position on every pass without ever advancing, so S
    // is returned as it is.
    if (OldPattern.empty())
        return std::string(S);
    std::string folded, pattern;
    std::string_view hay = S, needle = OldPattern;
    if (Flags & rfIgnoreCase) {
        folded = AnsiUpperCase(S);
        pattern = AnsiUpperCase(OldPattern);
        // Match positions found in the upper-cased copies are used to cut pieces from S itself, so
        // the original case is kept outside the replaced parts.
        hay = folded;
        needle = pattern;
    }
    std::string r;
    size_t from = 0;
    while (from <= hay.size()) {
        const size_t at = hay.find(needle, from);
        if (at == std::string_view::npos)
            break;
        r.append(S.substr(from, at - from));
        r.append(NewPattern);
        // The search resumes past the match, so replacements never overlap: StringReplace("aaa",
        // "aa", "b", rfReplaceAll) gives "ba".
        from = at + needle.size();
        if (!(Flags & rfReplaceAll))
            break;
    }
    // The min keeps the offset inside S even when from has moved past its end.
    r.append(S.substr(std::min(from, S.size())));
    return r;
}

// --- Integers ---

std::string IntToStr(int64_t Value)
{
    char buf[24];
    // 24 bytes hold any int64_t in decimal, which needs at most 20 characters including the sign.
    auto res = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, res.ptr);
}

std::string core::HexDigits(uint64_t Bits, int Digits)
{
    char buf[24];
    // At most 16 hex digits come out. Zeros pad on the left up to Digits, and a longer result is
    // never cut: HexDigits(255, 4) gives "00FF".
    auto res = std::to_chars(buf, buf + sizeof buf, Bits, 16);
    std::string r(buf, res.ptr);
    for (char& c : r)
        c = AsciiUpper(c);
    if (Digits > static_cast<int>(r.size()))
        r.insert(0, static_cast<size_t>(Digits) - r.size(), '0');
    return r;
}

int HexDigitValue(char C) noexcept
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

namespace {

// Parses the integer syntax into a sign and a magnitude. HexDigitsMax limits hexadecimal to the bit width;
// DecimalMax is the largest positive decimal magnitude (one more is allowed with a minus sign).
bool ParseInteger(std::string_view S, uint64_t DecimalMax, int HexDigitsMax, bool& Negative, uint64_t& Magnitude,
                  bool& Hex) noexcept
{
    size_t i = 0;
    // Only leading spaces are skipped; a trailing space fails the digit loops below.
    while (i < S.size() && S[i] == ' ')
        ++i;
    Negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        Negative = S[i] == '-';
        ++i;
    }
    Hex = false;
    if (i < S.size() && (S[i] == '$' || S[i] == 'x' || S[i] == 'X')) {
        Hex = true;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        Hex = true;
        i += 2;
    }
    // Text holding only spaces, a sign or a hex prefix, such as "-" or "$", fails here.
    if (i >= S.size())
        return false;
    uint64_t value = 0;
    if (Hex) {
        // Leading zeros are skipped so they do not count against HexDigitsMax. "$0" therefore
        // reads as 0, and "$000000001" passes the 8-digit limit.
        while (i < S.size() && S[i] == '0')
            ++i;
        int digits = 0;
        for (; i < S.size(); ++i) {
            const int d = HexDigitValue(S[i]);
            // Hex is limited by digit count alone, not by DecimalMax, so "$FFFFFFFF" passes for
            // int and becomes -1 after the cast in TryStrToInt.
            if (d < 0 || ++digits > HexDigitsMax)
                return false;
            value = value * 16 + static_cast<uint64_t>(d);
        }
    } else {
        // The extra unit for a minus sign lets "-2147483648" through while "2147483648" fails.
        const uint64_t limit = Negative ? DecimalMax + 1 : DecimalMax;
        for (; i < S.size(); ++i) {
            if (S[i] < '0' || S[i] > '9')
                return false;
            const uint64_t d = static_cast<uint64_t>(S[i] - '0');
            // This is the same test as value * 10 + d > limit, done without overflowing. With
            // limit 2147483647, value 214748365 and d 0, (2147483647 - 0) / 10 = 214748364 is less
            // than value, so the text is refused.
            if (value > (limit - d) / 10)
                return false;
            value = value * 10 + d;
        }
    }
    Magnitude = value;
    return true;
}

} // namespace

bool TryStrToInt(std::string_view S, int& Value) noexcept
{
    bool negative = false, hex = false;
    uint64_t magnitude = 0;
    if (!ParseInteger(S, 2147483647u, 8, negative, magnitude, hex))
        return false;
    // Negating in unsigned arithmetic wraps, giving two's complement: magnitude 2147483648 with a
    // minus sign becomes INT32_MIN, and "-$FFFFFFFF" becomes 1.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    Value = static_cast<int32_t>(bits);
    return true;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) noexcept
{
    bool negative = false, hex = false;
    uint64_t magnitude = 0;
    if (!ParseInteger(S, 9223372036854775807ull, 16, negative, magnitude, hex))
        return false;
    if (negative)
        magnitude = 0 - magnitude;
    Value = static_cast<int64_t>(magnitude);
    return true;
}

int StrToInt(std::string_view S)
{
    int v = 0;
    if (!TryStrToInt(S, v))
        throw EConvertError(Format("'%s' is not a valid integer value", S));
    return v;
}

int StrToIntDef(std::string_view S, int Default) noexcept
{
    int v = 0;
    return TryStrToInt(S, v) ? v : Default;
}

// --- Reals ---

namespace {

// A real as decimal digits: value = 0.Digits × 10^Exponent. Digits has no leading zero; empty means zero.
struct Decimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// The shortest exact-enough decimal form: 17 significant digits, trailing zeros dropped.
Decimal ToDecimal(double v)
{
    Decimal d;
    // std::signbit also marks -0.0; the formatters print a sign only when digits remain.
    d.Negative = std::signbit(v);
    if (v == 0)
        return d;
    char buf[64];
    // Sixteen digits after the point give 17 significant digits. For 0.1 this yields
    // "1.0000000000000001e-01", so Digits becomes "10000000000000001" with Exponent 0.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 16);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            d.Digits += c;
    int exp10 = 0;
    // std::from_chars does not accept a leading '+', so it is skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp10);
    // The +1 moves the point before the first digit: 1.5e2 is 0.15 × 10^3.
    d.Exponent = exp10 + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    return d;
}

// Keeps Keep leading digits, rounding half away from zero (the decimal rule of the class library).
void RoundDigits(Decimal& d, int Keep)
{
    if (Keep >= static_cast<int>(d.Digits.size()))
        return;
    // A negative Keep means the value rounds to zero at that place. For example, 0.0004 has
    // Exponent -3, so FixedText with 2 decimals passes Keep -1.
    if (Keep < 0) {
        d.Digits.clear();
        return;
    }
    // Only the first dropped digit decides the rounding; the digits are a magnitude, so rounding
    // up moves away from zero.
    const bool up = d.Digits[static_cast<size_t>(Keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(Keep));
    if (up) {
        int i = Keep - 1;
        // The carry runs through the nines. "1996" kept to 3 digits gives "200", trimmed to "2".
        // "999" kept to 2 gives all zeros, then a leading '1' and Exponent + 1. With Keep 0, 0.006
        // (Digits "6", Exponent -2) becomes "1" with Exponent -1, which is 0.01.
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9')
            d.Digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++d.Digits[static_cast<size_t>(i)];
        else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
}

char DigitAt(const Decimal& d, int i)
{
    // Places outside the stored digits read as '0', which covers dropped trailing zeros and the
    // zeros between the point and the first digit.
    return (i >= 0 && i < static_cast<int>(d.Digits.size())) ? d.Digits[static_cast<size_t>(i)] : '0';
}

// Fixed notation with Decimals digits after the point; Thousands inserts "," between groups of three.
std::string FixedText(double v, int Decimals, bool Thousands)
{
    Decimal d = ToDecimal(v);
    // Take 1234.5 with 2 decimals and Thousands: Digits are "12345" with Exponent 4 and Keep 6, so
    // nothing changes. The integer part "1234" gets a comma to become "1,234", and DigitAt(4) and
    // DigitAt(5) give ".50".
    RoundDigits(d, d.Exponent + Decimals);
    std::string intPart;
    if (d.Digits.empty() || d.Exponent <= 0)
        intPart = "0";
    else
        for (int i = 0; i < d.Exponent; ++i)
            intPart += DigitAt(d, i);
    if (Thousands)
        for (int at = static_cast<int>(intPart.size()) - 3; at > 0; at -= 3)
            intPart.insert(static_cast<size_t>(at), 1, ',');
    // Checking for remaining digits keeps -0.001 at 2 decimals as "0.00" instead of "-0.00".
    std::string r = (d.Negative && !d.Digits.empty()) ? "-" : "";
    r += intPart;
    if (Decimals > 0) {
        r += '.';
        for (int i = 0; i < Decimals; ++i)
            r += d.Digits.empty() ? '0' : DigitAt(d, d.Exponent + i);
    }
    return r;
}

// Scientific notation with Precision significant digits and a signed exponent of at least 3 digits.
std::string ExponentText(double v, int Precision)
{
    Decimal d = ToDecimal(v);
    RoundDigits(d, Precision);
    std::string r = (d.Negative && !d.Digits.empty()) ? "-" : "";
    r += DigitAt(d, 0);
    if (Precision > 1) {
        r += '.';
        for (int i = 1; i < Precision; ++i)
            r += DigitAt(d, i);
    }
    // 12345 at precision 3 rounds to "123" with Exponent 5, giving "1.23E+004"; zero gives
    // "0.00E+000".
    const int exp10 = d.Digits.empty() ? 0 : d.Exponent - 1;
    std::string e = std::to_string(std::abs(exp10));
    if (e.size() < 3)
        e.insert(0, 3 - e.size(), '0');
    r += exp10 < 0 ? "E-" : "E+";
    return r + e;
}

// General notation: at most Precision significant digits, no trailing zeros, scientific form when the
// value is large or tiny.
std::string GeneralText(double v, int Precision)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    Decimal d = ToDecimal(v);
    RoundDigits(d, Precision);
    if (d.Digits.empty())
        return "0";
    std::string r = d.Negative ? "-" : "";
    const int n = static_cast<int>(d.Digits.size());
    // 1e20 has Exponent 21 and becomes "1E20". 0.00001 has Exponent -4 and becomes "1E-5". The
    // exponent is not padded here.
    if (d.Exponent > Precision || d.Exponent < -3) {
        r += d.Digits[0];
        if (n > 1) {
            r += '.';
            r.append(d.Digits, 1);
        }
        r += 'E';
        r += std::to_string(d.Exponent - 1);
        return r;
    }
    if (d.Exponent <= 0) {
        r += "0.";
        // 0.0001 (Digits "1", Exponent -3) gives "0." plus 3 zeros plus "1".
        r.append(static_cast<size_t>(-d.Exponent), '0');
        r += d.Digits;
        return r;
    }
    // The point appears only when there are more digits than Exponent. A whole number is padded
    // with zeros instead: Digits "15" with Exponent 4 gives "1500".
    for (int i = 0; i < std::max(n, d.Exponent); ++i) {
        if (i == d.Exponent)
            r += '.';
        r += DigitAt(d, i);
    }
    return r;
}

} // namespace

// Fifteen digits hide the 17-digit noise: 0.1 rounds from "10000000000000001" to "1", which prints
// as "0.1".
std::string FloatToStr(double Value) { return GeneralText(Value, 15); }

bool TryStrToFloat(std::string_view S, double& Value) noexcept
{
    // Unlike the integer parser, this trims spaces at both ends.
    size_t b = 0, e = S.size();
    while (b < e && S[b] == ' ')
        ++b;
    while (e > b && S[e - 1] == ' ')
        --e;
    std::string_view t = S.substr(b, e - b);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // Validate the syntax ourselves: the standard parser would also take "inf", "nan" and hex floats.
    size_t i = 0, digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            ++digits;
    // At least one digit must stand before the exponent: ".5" and "5." pass, but "." fails.
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const size_t expStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == expStart)
            return false;
    }
    if (i != t.size())
        return false;
    std::string plain(t);
    if (plain[0] == '.')
        plain.insert(0, 1, '0');
    double v = 0;
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    // std::from_chars reports both overflow and underflow this way, so the decimal exponent of the
    // first significant digit tells them apart. "1e400" gives 400 + 1 and fails; "0.001e-400"
    // gives -400 - 3 and reads as zero. An exponent too long for a long counts as ±100000 by its
    // sign.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large is an error; too small reads as zero. The first significant digit's place tells which.
        const size_t ePos = plain.find_first_of("eE");
        long exp10 = 0;
        if (ePos != std::string::npos) {
            const char* first = plain.data() + ePos + 1 + (plain[ePos + 1] == '+' ? 1 : 0);
            if (std::from_chars(first, plain.data() + plain.size(), exp10).ec != std::errc())
                exp10 = plain[ePos + 1] == '-' ? -100000 : 100000;
        }
        const std::string_view mantissa = std::string_view(plain).substr(0, ePos);
        const size_t point = std::min(mantissa.find('.'), mantissa.size());
        const size_t nonzero = mantissa.find_first_not_of("0.");
        if (nonzero != std::string_view::npos)
            exp10 += nonzero < point ? static_cast<long>(point - nonzero) : -static_cast<long>(nonzero - point);
        if (exp10 > 0)
            return false;
        v = 0;
    } else if (res.ec != std::errc())
        return false;
    // The sign is applied last, so "-0" gives -0.0.
    Value = negative ? -v : v;
    return true;
}

double StrToFloat(std::string_view S)
{
    double v = 0;
    if (!TryStrToFloat(S, v))
        throw EConvertError(Format("'%s' is not a valid floating point value", S));
    return v;
}

double StrToFloatDef(std::string_view S, double Default) noexcept
{
    double v = 0;
    return TryStrToFloat(S, v) ? v : Default;
}

// --- Format ---

namespace {

[[noreturn]] void FormatError(std::string_view Fmt)
{
    std::string msg = "Format '";
    msg.append(Fmt);
    msg += "' invalid or incompatible with argument";
    throw EConvertError(msg);
}

} // namespace

std::string FormatV(std::string_view Fmt, std::span<const FormatArg> Args)
{
    std::string out;
    out.reserve(Fmt.size() + 16);
    // An index such as "%1:" resets next; later specs continue from there.
    size_t next = 0; // index of the next argument
    size_t i = 0;
    const size_t n = Fmt.size();

    auto takeArg = [&]() -> const FormatArg& {
        if (next >= Args.size())
            FormatError(Fmt);
        return Args[next++];
    };
    // A number or "*" (taken from the arguments); -1 when neither stands here.
    auto readNumber = [&]() -> int {
        if (i < n && Fmt[i] == '*') {
            ++i;
            const FormatArg& a = takeArg();
            if (a.kind() != FormatArg::Kind::Integer && a.kind() != FormatArg::Kind::Unsigned)
                FormatError(Fmt);
            // A "*" argument is clamped to 0 through 1 << 20, so a negative width from "*" means
            // none.
            return static_cast<int>(std::clamp<int64_t>(a.integer(), 0, 1 << 20));
        }
        if (i >= n || Fmt[i] < '0' || Fmt[i] > '9')
            return -1;
        int v = 0;
        while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
            v = std::min(v * 10 + (Fmt[i] - '0'), 1 << 20);
            ++i;
        }
        return v;
    };

    while (i < n) {
        const char c = Fmt[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < n && Fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        int width = readNumber();
        // "%1:s %0:s %s" with arguments a and b takes b, then a, then b again, giving "b a b".
        if (width >= 0 && i < n && Fmt[i] == ':') {
            next = static_cast<size_t>(width);
            ++i;
            width = -1;
        }
        bool left = false;
        if (i < n && Fmt[i] == '-') {
            left = true;
            ++i;
        }
        // The width may also stand after '-', as in "%-5d".
        if (width < 0)
            width = readNumber();
        int precision = -1;
        if (i < n && Fmt[i] == '.') {
            ++i;
            // A '.' with no number after it means precision 0.
            precision = std::max(readNumber(), 0);
        }
        if (i >= n)
            FormatError(Fmt);
        const char type = AsciiLower(Fmt[i++]);
        const FormatArg& a = takeArg();
        const bool isInt = a.kind() == FormatArg::Kind::Integer || a.kind() == FormatArg::Kind::Unsigned;
        std::string piece;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (!isInt)
                FormatError(Fmt);
            int64_t v = a.integer();
            bool negative = false;
            // A negative Integer within the int32 range prints as 32-bit two's complement, so -1
            // gives "FFFFFFFF"; other values print as 64-bit.
            if (type == 'x')
                piece = core::HexDigits(a.kind() == FormatArg::Kind::Integer && v >= INT32_MIN && v < 0
                                            ? static_cast<uint32_t>(v)
                                            : static_cast<uint64_t>(v),
                                        0);
            else if (type == 'u' || a.kind() == FormatArg::Kind::Unsigned) {
                uint64_t u = static_cast<uint64_t>(v);
                // The same rule applies to 'u': -1 gives "4294967295". An Unsigned argument prints
                // unsigned under 'd' as well.
                if (type == 'u' && a.kind() == FormatArg::Kind::Integer && v < 0 && v >= INT32_MIN)
                    u = static_cast<uint32_t>(v);
                piece = std::to_string(u);
            } else {
                negative = v < 0;
                // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
                piece = std::to_string(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
            }
            // For integers, precision sets the minimum number of digits and the sign goes before
            // the zeros: "%.4d" with -5 gives "-0005".
            if (precision > static_cast<int>(piece.size()))
                piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
            if (negative)
                piece.insert(0, 1, '-');
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (a.kind() != FormatArg::Kind::Real)
                FormatError(Fmt);
            const double v = a.real();
            // Non-finite values print as "NAN", "INF" or "-INF" under every real type.
            if (!std::isfinite(v)) {
                piece = GeneralText(v, 15);
                break;
            }
            if (type == 'e')
                piece = ExponentText(v, std::clamp(precision < 0 ? 15 : precision, 1, 18));
            else if (type == 'g')
                piece = GeneralText(v, std::clamp(precision < 0 ? 15 : precision, 1, 18));
            else if (type == 'm') {
                // Currency: "$1,234.50", negative amounts in parentheses.
                piece = FixedText(std::fabs(v), std::min(precision < 0 ? 2 : precision, 18), true);
                // Parentheses appear only when a nonzero digit survives, so -1234.5 gives
                // "($1,234.50)" and -0.001 gives "$0.00".
                piece =
                    (v < 0 && piece.find_first_not_of("0.,") != std::string::npos) ? "($" + piece + ")" : "$" + piece;
            } else
                piece = FixedText(v, std::min(precision < 0 ? 2 : precision, 18), type == 'n');
            break;
        }
        case 's':
            if (a.kind() == FormatArg::Kind::Text)
                piece = a.text();
            else if (a.kind() == FormatArg::Kind::Char)
                piece = std::string(1, static_cast<char>(a.integer()));
            else
                FormatError(Fmt);
            // For strings, precision cuts the text to at most that many characters.
            if (precision >= 0 && precision < static_cast<int>(piece.size()))
                piece.resize(static_cast<size_t>(precision));
            break;
        case 'c':
            if (a.kind() != FormatArg::Kind::Char)
                FormatError(Fmt);
            piece = std::string(1, static_cast<char>(a.integer()));
            break;
        case 'p':
            if (a.kind() != FormatArg::Kind::Pointer)
                FormatError(Fmt);
            piece = core::HexDigits(static_cast<uint64_t>(a.integer()), 8);
            break;
        default: FormatError(Fmt);
        }
        // Width only pads with spaces and never cuts the piece.
        if (width > static_cast<int>(piece.size())) {
            const size_t pad = static_cast<size_t>(width) - piece.size();
            if (left)
                piece.append(pad, ' ');
            else
                piece.insert(0, pad, ' ');
        }
        out += piece;
    }
    return out;
}
