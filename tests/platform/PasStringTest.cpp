// Pascal string routines: 1-based edges, case folding, number conversion and Format.
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PasString, PiecesClampAtTheEdges)
{
    // Pos is 1-based and gives 0 for no match and for an empty pattern. PosEx starting at 0, or at
    // 5 (one past "abcb"), finds nothing.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("x", ""), 0);
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    EXPECT_EQ(PosEx("b", "abcb", 0), 0);
    EXPECT_EQ(PosEx("b", "abcb", 5), 0);

    struct CopyCase {
        const char* s;
        int index, count;
        const char* expected;
    } copies[] = {{"hello", 1, 2, "he"}, {"hello", 0, 2, "he"}, {"hello", -5, 3, "hel"}, {"hello", 5, 9, "o"},
                  {"hello", 6, 1, ""},   {"hello", 2, 0, ""},   {"hello", 2, -1, ""},    {"", 1, 1, ""}};
    // Copy clamps an index below 1 to the first character: -5 with count 3 gives "hel". A count
    // running past the end stops there, and an index past the length or a count of 0 or less gives
    // "".
    for (const auto& c : copies)
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected) << c.s << " " << c.index << " " << c.count;

    struct DeleteCase {
        const char* s;
        int index, count;
        const char* expected;
    } deletes[] = {{"hello", 2, 2, "hlo"},
                   {"hello", 0, 2, "hello"},
                   {"hello", 6, 1, "hello"},
                   {"hello", 4, 99, "hel"},
                   {"", 1, 1, ""}};
    // Unlike Copy, Delete does nothing for index 0 or an index past the end rather than clamping,
    // while a count past the end just cuts the tail.
    for (const auto& c : deletes) {
        std::string s = c.s;
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.s << " " << c.index;
    }

    struct InsertCase {
        int index;
        const char* expected;
    } inserts[] = {{1, "XYabc"}, {0, "XYabc"}, {3, "abXYc"}, {4, "abcXY"}, {99, "abcXY"}};
    // Insert puts the text at the front for an index below 1 and appends it for any index past the
    // length; 4 is one past "abc".
    for (const auto& c : inserts) {
        std::string s = "abc";
        Insert("XY", s, c.index);
        EXPECT_EQ(s, c.expected) << c.index;
    }
    // Trim drops the control byte \x01 along with the blanks and the CR LF at both ends.
    EXPECT_EQ(Trim(" \t\x01 a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(TrimTrailingSpaces("a \t  "), "a \t"); // spaces only: the tab stays
    EXPECT_EQ(TrimTrailingSpaces("   "), "");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
}

TEST(PasString, CaseFoldsAsciiOrTheWholeCodePage)
{
    const std::string mixed = "abc\xE0\xFF\xB8Z";
    // UpperCase and LowerCase change only ASCII letters, leaving every byte above 0x7F as it is;
    // the Ansi forms map those bytes by the code page as well.
    EXPECT_EQ(UpperCase(mixed), "ABC\xE0\xFF\xB8Z");
    EXPECT_EQ(AnsiUpperCase(mixed), "ABC\xC0\xDF\xA8Z");
    EXPECT_EQ(AnsiLowerCase("\xC0\xA8Q"), "\xE0\xB8q");
    EXPECT_EQ(LowerCase("\xC0Q"), "\xC0q");

    // CompareText folds ASCII only, so the high-byte pair stays unequal, while AnsiCompareText
    // folds the whole code page. A shorter text that is a prefix of the other sorts first.
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_NE(CompareText("\xE0", "\xC0"), 0);
    EXPECT_EQ(AnsiCompareText("\xE0\xE1", "\xC0\xC1"), 0);
    EXPECT_LT(AnsiCompareText("ab", "ABC"), 0);
    // Folding goes to upper case, so "_" sorts after the letters.
    EXPECT_GT(CompareText("_", "a"), 0);
    // CompareStr keeps case, so "B" (0x42) sorts before "a" (0x61).
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_GT(CompareStr("\xE0", "a"), 0); // bytes compare unsigned
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "hELLO!"));
    EXPECT_TRUE(AnsiSameText("\xC6", "\xE6"));
}

// Texts ignoring case sort in the order of the alphabet: the Cyrillic letters outside the run of
// A to Ya take their places in it, after every character that is no letter of the code page, and Yo
// sorts as Ye but for texts that differ in nothing else.
TEST(PasString, AnsiCompareTextFollowsTheAlphabet)
{
    const struct {
        const char *a, *b;
    } before[] = {
        {"\xA8\xE6", "\xE5\xEB"}, // Yo-zhe, ye-el: Yo sorts as Ye
        {"\xE5\xE6", "\xB8\xE6"}, // ye-zhe, yo-zhe: when only Yo differs, after Ye
        {"\xE5", "\xB8\xE0"},     // ye, yo-a: the shorter text first
        {"\xC4\xFF", "\xB8"},     // De-ya, yo
        {"\xB8\xFF", "\xC6"},     // yo-ya, Zhe
        {"\xE3\xFF", "\xB4"},     // ghe-ya, ghe with upturn
        {"\xC8\xFF", "\xB3"},     // i-ya, Ukrainian i
        {"\xB3", "\xBF"},         // Ukrainian i, yi
        {"\xBF", "\xE9"},         // yi, short i
        {"\xD3\xFF", "\xA2"},     // u-ya, short u
        {"\xA2", "\xD4"},         // short u, ef
        {"\xAB\xC0\xBB", "\xC0"}, // a guillemet before the letters
        {"z", "\xE0"},            // Latin letters come first
    };
    // Each pair is checked in both directions, so the order must be antisymmetric, not just
    // negative one way.
    for (const auto& c : before) {
        EXPECT_LT(AnsiCompareText(c.a, c.b), 0) << c.a << " / " << c.b;
        EXPECT_GT(AnsiCompareText(c.b, c.a), 0) << c.b << " / " << c.a;
    }
    // Equal stays equal only for the same letters in another case.
    EXPECT_EQ(AnsiCompareText("\xB8\xB3\xA2", "\xA8\xB2\xA1"), 0);
    EXPECT_NE(AnsiCompareText("\xA8", "\xC5"), 0);
}

TEST(PasString, QuotesAndReplaces)
{
    // Each inner apostrophe is doubled and the whole text wrapped in apostrophes.
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll), "aXb-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
    // Without rfReplaceAll only the first match is replaced.
    EXPECT_EQ(StringReplace("aaa", "a", "b", 0), "baa");
    // Scanning resumes after the replaced text: "aa" becomes "a" and the remaining "a" is kept,
    // giving "aa".
    EXPECT_EQ(StringReplace("aaa", "aa", "a", rfReplaceAll), "aa");
    // rfIgnoreCase folds by the code page, so the high-byte pattern matches both bytes.
    EXPECT_EQ(StringReplace("\xC0\xE0", "\xE0", "x", rfReplaceAll | rfIgnoreCase), "xx");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

TEST(PasString, IntegersReadDecimalAndHexadecimal)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$1F", true, 31},
        {"-$10", true, -16},
        {"0x1f", true, 31},
        {"0X10", true, 16},
        {"xff", true, 255},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"", false, 0},
        {"12 ", false, 0},
        {"1a", false, 0},
        {"yes", false, 0},
        {"-", false, 0},
    };
    // Leading blanks are skipped but a trailing blank fails. The decimal range is exact at the
    // 32-bit limits. "$", "0x", "0X" and "x" prefix hex, where up to eight digits wrap to signed,
    // so "$FFFFFFFF" is -1, but nine digits fail.
    for (const auto& c : cases) {
        int v = -99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // StrToIntDef gives the default on exactly the texts TryStrToInt refuses.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToStr(int64_t(1) << 40), "1099511627776");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // IntToHex pads to at least the given digits and never cuts: -1 as an int gives 8 digits, as
    // int64_t 16, and 0x1234 asked for 2 still gives 4.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(-1), 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
}

TEST(PasString, RealsReadAndWriteWithFifteenDigits)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {2.0 / 3, "0.666666666666667"},
        {INFINITY, "INF"},
        {-INFINITY, "-INF"},
    };
    // Output keeps at most 15 significant digits, so 0.1 + 0.2 prints "0.3" and 2/3 rounds up its
    // last digit. Values of 1E15 and up, and below 0.0001, switch to an exponent with no plus sign
    // or leading zeros.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text);
    EXPECT_EQ(FloatToStr(NAN), "NAN");

    struct ReadCase {
        const char* text;
        bool ok;
        double value;
    } reads[] = {{"1.5", true, 1.5},  {" -2e3 ", true, -2000},  {".5", true, 0.5},
                 {"5.", true, 5},     {"1E-2", true, 0.01},     {"+3", true, 3},
                 {"", false, 0},      {".", false, 0},          {"1e", false, 0},
                 {"inf", false, 0},   {"nan", false, 0},        {"0x10", false, 0},
                 {"1,5", false, 0},   {"1e999", false, 0},      {"-1e999", false, 0},
                 {"1e-999", true, 0}, {"0.0001e-400", true, 0}, {"12345e-320", true, 12345e-320}};
    // Surrounding blanks and a bare leading or trailing point are accepted. Words, hex and a comma
    // are refused, as is overflow either way. Underflow reads as 0, but 12345e-320 still fits and
    // is kept.
    for (const auto& c : reads) {
        double v = -1;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    // Fifteen digits are enough for 0.1 to read back as the same double.
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(0.1)), 0.1);
}

TEST(PasString, FormatDirectives)
{
    struct Case {
        std::string got, expected;
    } cases[] = {
        {Format("TopLine: %d", 12), "TopLine: 12"},
        {Format("%5d|%-5d|%.3d", 42, 42, -7), "   42|42   |-007"},
        {Format("%u", -1), "4294967295"},
        {Format("%x %.4X", 255, 10), "FF 000A"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%s and %s", "one", std::string("two")), "one and two"},
        {Format("[%6s][%-6s][%.2s]", "ab", "ab", "abcd"), "[    ab][ab    ][ab]"},
        {Format("%c%c", 'o', 'k'), "ok"},
        {Format("%2.2f", 3.14159), "3.14"},
        {Format("%2.0f", 3.14159), " 3"},
        {Format("%.0f|%.2f|%.1f", 2.5, 0.125, -0.04), "3|0.13|0.0"},
        {Format("%f", 1.0), "1.00"},
        {Format("%8.3f", -1.5), "  -1.500"},
        {Format("%e", 1.0), "1.00000000000000E+000"},
        {Format("%.3e", -1234.5), "-1.23E+003"},
        {Format("%g|%g", 0.5, 1e20), "0.5|1E20"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%1.0n", 150.0), "150"},
        {Format("%m|%m", 1234.5, -2.0), "$1,234.50|($2.00)"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%*d|%-*d|%.*f", 4, 7, 3, 1, 2, 1.0), "   7|1  |1.00"},
        {Format("100%%"), "100%"},
        {Format("%d%%", 5), "5%"},
        {Format("%p", static_cast<const void*>(nullptr)), "00000000"},
        {Format("%d", int64_t(1) << 40), "1099511627776"},
        {Format("%s", 'x'), "x"},
    };
    // Traces: "%.3d" pads the digits after the sign to -007. "%u" and "%x" take an int as 32-bit
    // unsigned. "%f" defaults to two decimals. Halves round away from zero (2.5 to 3, 0.125 to
    // 0.13), and -0.04 at one decimal drops its sign. In "%*d|%-*d|%.*f", 4, 3 and 2 are the
    // widths and precision taken from the arguments.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);

    // In turn: a string for %d, too few arguments, a lone %, an unterminated directive, an unknown
    // letter, and an integer for %f. Each raises with the format quoted in the message.
    const char* bad[] = {"%d", "%s %s", "%", "%5", "%q", "%f"};
    for (const char* fmt : bad) {
        try {
            if (std::string(fmt) == "%f")
                Format(fmt, 1);
            else
                Format(fmt, "x");
            ADD_FAILURE() << fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Format '" + std::string(fmt) + "' invalid or incompatible with argument");
        }
    }
}
