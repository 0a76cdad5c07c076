// The one code page of the system, Windows-1251: case tables, character classes and the
// conversion to and from Unicode (UTF-8 and UTF-16). No other file converts text encodings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Upper-case and lower-case tables (256 entries each), following the code page's own mapping.
extern const unsigned char kUpper[256];
extern const unsigned char kLower[256];

inline unsigned char Upper(unsigned char c) noexcept { return kUpper[c]; }
inline unsigned char Lower(unsigned char c) noexcept { return kLower[c]; }
inline char Upper(char c) noexcept { return static_cast<char>(kUpper[static_cast<unsigned char>(c)]); }
inline char Lower(char c) noexcept { return static_cast<char>(kLower[static_cast<unsigned char>(c)]); }

// True for letters of the code page (ASCII letters and the Cyrillic and other letters of the upper half).
bool IsAlpha(unsigned char c) noexcept;
// Letters and the ASCII digits.
bool IsAlphaNumeric(unsigned char c) noexcept;

std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// True when no byte of s is above 127: the text reads the same in every 8-bit encoding and in UTF-8.
bool IsAscii(std::string_view s) noexcept;

// Conversions to and from Unicode; bytes without a character (0x98) map to U+FFFD and back to '?'.
std::u16string ToUtf16(std::string_view s);
// The same into Out, which holds s.size() units.
void ToUtf16(std::string_view s, char16_t* Out) noexcept;
std::string FromUtf16(std::u16string_view s);
// UTF-16 in bytes, either order, a BOM not removed; an odd last byte gives '?'.
std::string FromUtf16Bytes(std::string_view s, bool BigEndian);
std::string ToUtf8(std::string_view s);
std::string FromUtf8(std::string_view s);
// The same in place, of the bytes from From on (what comes before, such as a byte order mark, goes):
// a page is converted without a second copy of it.
void FromUtf8InPlace(std::string& Text, std::size_t From = 0);

// The Unicode code point of one byte, and the byte for a code point ('?' when the code page has none).
char32_t ToUnicode(unsigned char c) noexcept;
unsigned char FromUnicode(char32_t u) noexcept;

// Western text: Windows-1252, which browsers also read pages declared as ISO-8859-1 in. The character
// of one byte (U+FFFD for the five bytes without one), and a text in the code page ('?' where it has no
// character).
char32_t Windows1252ToUnicode(unsigned char c) noexcept;
std::string FromWindows1252(std::string_view s);

// Russian text in KOI8-R: the character of one byte, and a text in the code page (whose letters are the
// same; '?' for the box-drawing signs it lacks).
char32_t Koi8rToUnicode(unsigned char c) noexcept;
std::string FromKoi8r(std::string_view s);

// Russian text in ISO-8859-5 and in CP866 (the DOS code page), in the code page ('?' for the signs it
// lacks, CP866's box-drawing ones among them).
std::string FromIso88595(std::string_view s);
std::string FromCp866(std::string_view s);

} // namespace cp1251
