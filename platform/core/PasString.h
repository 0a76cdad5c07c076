// Pascal string routines on 8-bit (Windows-1251) std::string: 1-based positions, case, numbers, Format.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// --- Positions and pieces (1-based; index 0 or past the end is clamped, never an error) ---

// 1-based position of the first Sub in S; 0 when not found or Sub is empty.
int Pos(std::string_view Sub, std::string_view S) noexcept;
// As Pos, searching from 1-based Offset; 0 when Offset < 1 or past the end.
int PosEx(std::string_view Sub, std::string_view S, int Offset = 1) noexcept;
// Count characters from 1-based Index; an Index below 1 counts from 1, past the end gives "".
std::string Copy(std::string_view S, int Index, int Count);
// Removes Count characters from 1-based Index; nothing when Index is out of 1..Length.
void Delete(std::string& S, int Index, int Count);
// Inserts Source before 1-based Index; an Index below 1 inserts at the front, past the end appends.
void Insert(std::string_view Source, std::string& S, int Index);
std::string StringOfChar(char C, int Count);

// Remove characters with codes up to 32 (blank and control characters).
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// Removes the spaces at the end of S, and only spaces: a trailing tab or control character stays.
std::string TrimTrailingSpaces(std::string S);

// --- Case and comparison ---

// ASCII letters only.
inline char AsciiUpper(char C) noexcept { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }
inline char AsciiLower(char C) noexcept { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// Every letter of the code page (Windows-1251 table).
std::string AnsiUpperCase(std::string_view S);
std::string AnsiLowerCase(std::string_view S);

// Orders: < 0, 0, > 0. CompareStr and AnsiCompareStr compare bytes; CompareText folds ASCII letters,
// AnsiCompareText folds every letter of the code page (both fold to upper case) and puts the Cyrillic
// letters in the order of the alphabet, after every other character (Yo sorts as Ye unless that is
// the only difference, then after it).
int CompareStr(std::string_view A, std::string_view B) noexcept;
int AnsiCompareStr(std::string_view A, std::string_view B) noexcept;
int CompareText(std::string_view A, std::string_view B) noexcept;
int AnsiCompareText(std::string_view A, std::string_view B) noexcept;
// Equal but for letter case: SameText folds ASCII letters only, AnsiSameText every letter of the code page
// (the one case-folded equality of the code page: use it rather than a loop of one's own).
bool SameText(std::string_view A, std::string_view B) noexcept;
bool AnsiSameText(std::string_view A, std::string_view B) noexcept;

std::string QuotedStr(std::string_view S);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// Replaces the first (or with rfReplaceAll every) OldPattern; rfIgnoreCase folds through the code page.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags);

// --- Numbers ---

std::string IntToStr(int64_t Value);

namespace core {
// Upper-case hexadecimal digits of Bits, zero-padded to at least Digits.
std::string HexDigits(uint64_t Bits, int Digits);
} // namespace core

// '0' to '9'.
constexpr bool IsDigit(char C) noexcept { return C >= '0' && C <= '9'; }
// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char C) noexcept;

// Upper-case hexadecimal with at least Digits digits; negative values show the two's complement of their
// own width (IntToHex(-1, 2) of an int is "FFFFFFFF").
template <std::integral T>
std::string IntToHex(T Value, int Digits)
{
    return core::HexDigits(static_cast<std::make_unsigned_t<T>>(Value), Digits);
}

// The integer parser: leading blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X". Decimal must fit 32 bits; hexadecimal may use all 32 bits ($FFFFFFFF = -1).
bool TryStrToInt(std::string_view S, int& Value) noexcept;
// Raises EConvertError "'%s' is not a valid integer value".
int StrToInt(std::string_view S);
int StrToIntDef(std::string_view S, int Default) noexcept;
bool TryStrToInt64(std::string_view S, int64_t& Value) noexcept;

// 15 significant digits, "." as the decimal separator, scientific form ("1E20", "1.5E-5") for large and
// tiny values; "INF", "-INF", "NAN".
std::string FloatToStr(double Value);
// Blanks around, an optional sign, digits with one ".", an optional exponent.
bool TryStrToFloat(std::string_view S, double& Value) noexcept;
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view S);
double StrToFloatDef(std::string_view S, double Default) noexcept;

// --- Format ---

// One argument of Format: integers, reals, texts, one character or a pointer.
class FormatArg {
public:
    enum class Kind { Integer, Unsigned, Real, Text, Char, Pointer };

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v)
    noexcept
    {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Integer;
            int_ = static_cast<int64_t>(v);
        } else {
            kind_ = Kind::Unsigned;
            int_ = static_cast<int64_t>(static_cast<uint64_t>(v));
        }
    }
    FormatArg(bool v) noexcept : kind_(Kind::Integer), int_(v ? 1 : 0) {}
    FormatArg(char c) noexcept : kind_(Kind::Char), int_(static_cast<unsigned char>(c)) {}
    FormatArg(double v) noexcept : kind_(Kind::Real), real_(v) {}
    FormatArg(float v) noexcept : kind_(Kind::Real), real_(v) {}
    FormatArg(std::string_view s) noexcept : kind_(Kind::Text), text_(s) {}
    FormatArg(const std::string& s) noexcept : kind_(Kind::Text), text_(s) {}
    FormatArg(const char* s) noexcept : kind_(Kind::Text), text_(s ? s : "") {}
    FormatArg(const void* p) noexcept : kind_(Kind::Pointer), int_(static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)))
    {}

    Kind kind() const noexcept { return kind_; }
    int64_t integer() const noexcept { return int_; }
    double real() const noexcept { return real_; }
    std::string_view text() const noexcept { return text_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double real_ = 0;
    std::string_view text_;
};

// Format directives: "%" ["index:"] ["-"] [width] ["." precision] type, with type one of
// d u x (integers), e f g n m (reals), s (text), c (character), p (pointer); "*" takes width or precision
// from the arguments, "%%" is a percent sign. A directive that does not match its argument, or runs out of
// arguments, raises EConvertError "Format '%s' invalid or incompatible with argument".
std::string FormatV(std::string_view Fmt, std::span<const FormatArg> Args);

template <class... A>
std::string Format(std::string_view Fmt, const A&... Args)
{
    const std::array<FormatArg, sizeof...(A)> args{FormatArg(Args)...};
    return FormatV(Fmt, args);
}
