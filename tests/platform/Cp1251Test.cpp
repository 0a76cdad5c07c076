// The code page tables and the Unicode conversions.
#include "platform/core/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, CaseTablesFoldTheUpperHalf)
{
    struct Case {
        unsigned char lower, upper;
    } cases[] = {{'a', 'A'},   {'z', 'Z'},   {0xE0, 0xC0}, {0xFF, 0xDF}, {0xB8, 0xA8},
                 {0x83, 0x81}, {0x90, 0x80}, {0xBC, 0xA3}, {0xB4, 0xA5}, {0xBF, 0xAF}};
    for (auto c : cases) {
        EXPECT_EQ(cp1251::Upper(c.lower), c.upper) << int(c.lower);
        EXPECT_EQ(cp1251::Lower(c.upper), c.lower) << int(c.upper);
    }
    for (unsigned char c : {0x31, 0x40, 0xA0, 0xB9, 0x98})
        EXPECT_EQ(cp1251::Upper(c), c);
    EXPECT_TRUE(cp1251::IsAlpha(0xE9));
    EXPECT_FALSE(cp1251::IsAlpha(0xB9));
    EXPECT_TRUE(cp1251::IsAlphaNumeric('7'));
}

TEST(Cp1251, RoundTripsEveryDefinedByte)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        if (c != 0x98)
            all += static_cast<char>(c);
    EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(all)), all);
    EXPECT_EQ(cp1251::FromUtf16(cp1251::ToUtf16(all)), all);
    EXPECT_EQ(cp1251::ToUtf8("\xC0\xE1"), "\xD0\x90\xD0\xB1"); // "Аб"
}

TEST(Cp1251, ForeignCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(cp1251::FromUtf8("\xE4\xB8\xAD"
                               "x"),
              "?x");                          // a CJK character
    EXPECT_EQ(cp1251::FromUtf8("\xC3"), "?"); // truncated sequence
    EXPECT_EQ(cp1251::FromUtf8("\x80"
                               "a"),
              "?a"); // stray continuation byte
    // Ill-formed sequences are no characters, one '?' a byte: overlong forms ('/', NUL, '<'), surrogate
    // halves and code points past Unicode.
    EXPECT_EQ(cp1251::FromUtf8("\xC0\xAF\xE0\x80\x80|\xC0\xBC|\xED\xA0\x80|\xF4\x90\x80\x80|\xF7\xBF\xBF\xBF"),
              "?????|??|???|????|????");
    EXPECT_EQ(cp1251::FromUtf8("\xC2\xA0\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"), "\xA0????");
    EXPECT_EQ(cp1251::FromUtf16(u"\xD83D\xDE00x"), "?x");  // a character outside the basic plane
    EXPECT_EQ(cp1251::FromUtf16(u"\xD83Dx\xDE00"), "?x?"); // lone halves keep their neighbours
}

// Runs of ASCII are passed a word at a time: every sequence, well-formed or not, at every place against
// the words, both in a copy and in place (where a leading byte order mark goes too).
TEST(Cp1251, Utf8ReadsTheSameAtEveryPlaceAndInPlace)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\xD0\x90\xD0\xB1", "\xC0\xE1"},
        {"\xE4\xB8\xAD", "?"},
        {"\xC3", "?"},
        {"\x80", "?"},
        {"\xC0\xAF\xE0\x80\x80", "?????"},
        {"\xED\xA0\x80\xF4\x90\x80\x80", "???????"},
        {"\xC2\xA0\xF0\x90\x80\x80", "\xA0?"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [utf8, want] : cases) {
        for (std::size_t before = 0; before < 10; ++before) {
            for (std::size_t after : {0, 1, 7, 9}) {
                const std::string head(before, 'h'), tail(after, 't');
                const std::string expected = head + want + tail;
                EXPECT_EQ(cp1251::FromUtf8(head + utf8 + tail), expected) << before << " " << after;
                std::string text = head + utf8 + tail;
                cp1251::FromUtf8InPlace(text);
                EXPECT_EQ(text, expected) << before << " " << after;
                text = "\xEF\xBB\xBF" + head + utf8 + tail;
                cp1251::FromUtf8InPlace(text, 3);
                EXPECT_EQ(text, expected) << before << " " << after;
            }
        }
    }
}

TEST(Cp1251, WesternTextKeepsWhatBothCodePagesHave)
{
    // Quotes, dashes, the euro, the ellipsis and the upper half's shared signs keep their characters;
    // accented Latin letters and the bytes Windows-1252 leaves undefined become '?'.
    EXPECT_EQ(cp1251::FromWindows1252("\x93q\x94 \x96\x97\x80\x85 \xAB\xA9\xBB\xA0\xB5"),
              "\x93q\x94 \x96\x97\x88\x85 \xAB\xA9\xBB\xA0\xB5");
    EXPECT_EQ(cp1251::FromWindows1252("St\xE9phane \xD7\x8A"), "St?phane ??");
    EXPECT_EQ(cp1251::FromWindows1252("\x81\x8D\x8F\x90\x9D"), "?????");
}

TEST(Cp1251, Koi8rLettersBecomeTheSameLetters)
{
    // The alphabet, capitals and small letters, Yo in its place, in KOI8-R's order-scrambled bytes.
    EXPECT_EQ(
        cp1251::FromKoi8r("\xE1\xE2\xF7\xE7\xE4\xE5\xB3\xF6\xFA\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF2\xF3\xF4\xF5\xE6"
                          "\xE8\xE3\xFE\xFB\xFD\xFF\xF9\xF8\xFC\xE0\xF1\xC1\xC2\xD7\xC7\xC4\xC5\xA3\xD6\xDA\xC9\xCA"
                          "\xCB\xCC\xCD\xCE\xCF\xD0\xD2\xD3\xD4\xD5\xC6\xC8\xC3\xDE\xDB\xDD\xDF\xD9\xD8\xDC\xC0\xD1"),
        "\xC0\xC1\xC2\xC3\xC4\xC5\xA8\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4"
        "\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9"
        "\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF");
    // ASCII stays; the no-break space, the degree and the copyright sign keep their characters; the
    // box-drawing signs have none here.
    EXPECT_EQ(cp1251::FromKoi8r("a1<\x9A\x9C\xBF\x80\x8B\xA5"), std::string("a1<\xA0\xB0\xA9???"));
}

// Both Russian code pages and UTF-16 in bytes give the same Cyrillic text; the signs the code page has keep
// their characters, what it lacks is '?'.
TEST(Cp1251, OtherRussianEncodingsBecomeTheSameLetters)
{
    // "Ab" in capitals and small letters, Yo, Ya, the numero sign, the section sign, no-break space.
    EXPECT_EQ(cp1251::FromIso88595("a\xB0\xB1\xD0\xD1\xA1\xF1\xCF\xEF\xF0\xFD\xA0\xAD\xF4\x85"),
              "a\xC0\xC1\xE0\xE1\xA8\xB8\xDF\xFF\xB9\xA7\xA0\xAD\xBA?");
    // The same in CP866; its box-drawing signs and the square root have no character here.
    EXPECT_EQ(cp1251::FromCp866("a\x80\x81\xA0\xA1\xF0\xF1\x9F\xEF\xFC\xFF\xF8\xF5\xB3\xC5\xFB"),
              "a\xC0\xC1\xE0\xE1\xA8\xB8\xDF\xFF\xB9\xA0\xB0\xBF???");
    // UTF-16 both ways round; a pair for a character past the basic plane and half a unit are '?'.
    EXPECT_EQ(cp1251::FromUtf16Bytes(std::string("a\0\x10\x04\x4F\x04\x3D\xD8\x00\xDEx", 11), false), "a\xC0\xFF??");
    EXPECT_EQ(cp1251::FromUtf16Bytes(std::string("\0a\x04\x10\x04\x4F\xD8\x3D\xDE\x00", 10), true), "a\xC0\xFF?");
}

TEST(Cp1251, IsAsciiSeesAHighByteAnywhere)
{
    const std::string ascii = "<p>seventeen bytes";
    EXPECT_TRUE(cp1251::IsAscii(ascii));
    EXPECT_TRUE(cp1251::IsAscii(""));
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        std::string s = ascii;
        s[i] = '\x80';
        EXPECT_FALSE(cp1251::IsAscii(s)) << i;
    }
}
