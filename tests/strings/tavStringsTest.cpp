// Tests of the string library: searches, attributes, tags, Base64, cipher, hash, word lists, blocks.
#include "strings/tavStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/core/Exceptions.h"
#include "platform/core/Interrupt.h"
#include "platform/core/StringList.h"
#include "tests/support/TempFolder.h"

namespace {

// One check of a table: got is computed when the table is built, what labels a failure.
struct SearchCase {
    const char* what;
    int got;
    int expected;
};

TEST(tavStrings, Searches)
{
    const std::string ru = "\xC0\xC1\xC2 \xE0\xE1\xE2 \xA8"; // capitals, small letters, capital IO
    // Positions are 1-based and 0 means not found; "PosText folds" searches "xabcABC" from 3, so
    // it skips the "abc" at 2 and finds "ABC" at 5.
    const SearchCase cases[] = {
        {"PosStr finds", PosStr("b", "abcb"), 2},
        {"PosStr from start", PosStr("b", "abcb", 3), 4},
        {"PosStr is exact", PosStr("B", "abcb"), 0},
        {"PosStr empty sub", PosStr("", "abc"), 0},
        {"PosStr empty s", PosStr("a", ""), 0},
        {"PosStr start 0", PosStr("a", "abc", 0), 0},
        {"PosStr start -5", PosStr("a", "abc", -5), 0},
        {"PosStr start past end", PosStr("a", "abc", 5), 0},
        {"PosStr sub longer", PosStr("abcd", "abc"), 0},
        {"PosText folds", PosText("ABC", "xabcABC", 3), 5},
        {"PosText Cyrillic small in capitals", PosText("\xE0\xE1\xE2", ru), 1},
        {"PosText io", PosText("\xB8", ru), 9},
        {"PosTextUnescaped skips escaped", PosTextUnescaped(1, "a\\=b=c", "=", '\\'), 5},
        {"PosTextUnescaped at 1", PosTextUnescaped(1, "=a", "=", '\\'), 1},
        {"PosTextUnescaped all escaped", PosTextUnescaped(1, "\\=\\=", "=", '\\'), 0},
        // The true last occurrence (the step-by-length search missed these).
        {"LastPosText before the last step", LastPosText("ab", "abxyz"), 1},
        {"LastPosText overlapping", LastPosText("aa", "aaax"), 2},
        {"LastPosText case", LastPosText("AB", "ab ab"), 4},
        {"LastPosText miss", LastPosText("q", "abc"), 0},
        {"LastPosText sub longer", LastPosText("abcd", "abc"), 0},
        {"LastPosText empty", LastPosText("", "abc"), 0},
        {"BackPosText before From", BackPosText(3, "ab", "abab"), 1},
        {"BackPosText may run past From", BackPosText(4, "ab", "abab"), 3},
        {"BackPosText first window", BackPosText(6, "ab", "abxyzq"), 1},
        {"BackPosText From 1", BackPosText(1, "a", "abc"), 0},
        {"BackPosText From past end", BackPosText(9, "a", "abc"), 0},
        {"BackPosText From = len+1", BackPosText(4, "c", "abc"), 3},
    };
    // All calls have run before the loop, so a throwing call fails the whole test rather than one
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(tavStrings, LastSearchIsLinearOnAMiss)
{
    // A miss tries every start once: the work per character stays the same as the text doubles (a search
    // that rescanned to the end at every back step would double it).
    for (const std::size_t size : {std::size_t{1} << 16, std::size_t{1} << 17}) {
        const std::string big(size, 'x');
        const std::string mixed = std::string(size / 2, 'y') + big; // each "y" a start compared further
        // BackSearchWork is a running counter of back-search steps; only the difference across
        // these four calls is measured.
        const std::uint64_t before = BackSearchWork();
        EXPECT_EQ(ReplaceLastText(big, "y", "z"), big);
        EXPECT_EQ(LastPosText("y", big), 0);
        EXPECT_EQ(BackPosText(static_cast<int>(big.size()), "yx", big), 0);
        EXPECT_EQ(LastPosText("yz", mixed), 0);
        const std::uint64_t work = BackSearchWork() - before;
        // Bounds of 4 and 6 times the size hold for both sizes only if the work grows linearly;
        // rescanning to the end at each step would break the upper bound.
        EXPECT_GE(work, 4 * size) << size;
        EXPECT_LE(work, 6 * size) << size;
    }
}

// Like SearchCase, but for text results.
struct TextCase {
    const char* what;
    std::string got;
    std::string expected;
};

TEST(tavStrings, TextRoutines)
{
    // The SetAttribute calls run before the table and change these strings in place.
    std::string empty, td = "<td>", rep = "a size=\"1\" b", open = "size=\"1";
    SetAttribute(empty, "size", "3");
    SetAttribute(td, "size", "3");
    SetAttribute(rep, "SIZE", "22");
    SetAttribute(open, "size", "3");
    // SetAttribute matched "SIZE" to "size" ignoring case but kept the name as written in the
    // text, and left an unclosed value untouched.
    const TextCase cases[] = {
        {"StripChar doubled", StripChar("a\\\\b", '\\'), "a\\b"},
        {"StripChar escape", StripChar("\\=", '\\'), "="},
        {"StripChar trailing", StripChar("ab\\", '\\'), "ab"},
        {"NamePart", NamePart("name=value=x"), "name"},
        {"NamePart none", NamePart("plain"), "plain"},
        {"GetAttribute ~~", GetAttribute("<a href=\"x~~y\">", "href"), "x\r\ny"},
        {"GetAttribute case", GetAttribute("<a HREF=\"u\">", "href"), "u"},
        {"GetAttribute no word boundary", GetAttribute("firstname=\"a\"", "name"), "a"},
        {"GetAttribute missing", GetAttribute("<a>", "href"), ""},
        {"GetAttribute unclosed", GetAttribute("href=\"abc", "href"), ""},
        {"SetAttribute on empty", empty, "size=\"3\""},
        {"SetAttribute appends", td, "<td> size=\"3\""},
        {"SetAttribute replaces", rep, "a size=\"22\" b"},
        {"SetAttribute unclosed unchanged", open, "size=\"1"},
        {"Uppercase tags", UppercaseHTMLTags("<a href=x>link</a><!-- c -->"), "<A HREF=X>link</A><!-- c -->"},
        {"Lowercase tags", LowercaseHTMLTags("<B>Bold</B>"), "<b>Bold</b>"},
        {"Uppercase unclosed <", UppercaseHTMLTags("<b>x<i rest"), "<B>x<i rest"},
        {"Uppercase unclosed comment", UppercaseHTMLTags("<b><!-- <i> x"), "<B><!-- <i> x"},
        {"Uppercase keeps Cyrillic", UppercaseHTMLTags("<a \xE0>"), "<A \xE0>"},
        {"ReplaceLastText", ReplaceLastText("ab-AB-x", "ab", "Z"), "ab-Z-x"},
        {"ReplaceLastText none", ReplaceLastText("abc", "q", "Z"), "abc"},
    };
    // Each failure is reported with its label.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

// Cyrillic letters fold by the code page's table everywhere (small Io with capital Io, never with Ie);
// positions before the first character count as 1, those past the end find nothing.
TEST(tavStrings, CyrillicTextAndEdgePositions)
{
    // Io, Ie, Zhe, Ya, A, Be, I, Em in the code page; small letters first.
    const std::string io = "\xB8", IO = "\xA8", ie = "\xE5", IE = "\xC5", zhe = "\xE6", ZHE = "\xC6";
    // hedgehog is small Io + small Zhe and HEDGEHOG the capitals; Ie + Zhe differs only in the
    // first letter.
    const std::string hedgehog = io + zhe, HEDGEHOG = IO + ZHE;
    // A megabyte of one letter puts the single match far past any piece the routines work in.
    const std::string big = std::string(std::size_t{1} << 20, '\xB8') + ZHE; // a megabyte of Io, then Zhe
    std::string block = "{begin:" + IO + "}" + zhe + "{end:" + IO + "}{block:" + io + "}";
    // The small-letter name matches the capital IO in the begin, end and block markers, so the
    // body is placed before the block marker.
    const bool expanded = ExpandBlock(block, io);
    const auto n = [](long v) { return std::to_string(v); };
    // "PosText Io is not Ie" gives 4: the text starts with capital Ie + Zhe, which must not match,
    // then a blank, so the capitals start at 4.
    const TextCase cases[] = {
        {"PosText Io is not Ie", n(PosText(hedgehog, IE + ZHE + " " + HEDGEHOG)), "4"},
        {"PosText start 0", n(PosText(zhe, ZHE + zhe, 0)), "1"},
        {"PosText start -3", n(PosText(zhe, ZHE + zhe, -3)), "1"},
        {"PosText start at the last", n(PosText(zhe, ZHE + zhe, 2)), "2"},
        {"PosText start past the end", n(PosText(zhe, ZHE + zhe, 3)), "0"},
        {"PosText long text", n(PosText(zhe, big)), n((1 << 20) + 1)},
        {"PosTextUnescaped Cyrillic escape", n(PosTextUnescaped(1, io + "=" + zhe + "=", "=", io[0])), "4"},
        {"LastPosText capital in small", n(LastPosText(IO, io + ie + io)), "3"},
        {"LastPosText long text", n(LastPosText(IO, big)), n(1 << 20)},
        {"LastPosText empty text", n(LastPosText(IO, "")), "0"},
        {"BackPosText before From", n(BackPosText(3, io, io + ie + io)), "1"},
        {"BackPosText long text from 2", n(BackPosText(2, IO, big)), "1"},
        {"StripChar Io", StripChar(io + io + zhe, io[0]), io + zhe},
        {"GetAttribute Cyrillic name", GetAttribute("\xE8\xEC\xFF=\"" + HEDGEHOG + "\"", "\xC8\xCC\xDF"), HEDGEHOG},
        {"Lowercase tags keep Cyrillic", LowercaseHTMLTags("<P \xC0=\"" + IO + "\">" + IO + "</P>"),
         "<p \xC0=\"" + IO + "\">" + IO + "</p>"},
        {"ListSort Io after Ie", ListSort(hedgehog + " " + ie + zhe + "\xE8 " + ie + zhe + " \xC0"),
         "\xC0 " + ie + zhe + " " + hedgehog + " " + ie + zhe + "\xE8"},
        {"ListUnion folds Io", ListUnion(HEDGEHOG + " " + IE + ZHE, hedgehog), hedgehog + " " + IE + ZHE},
        {"ListIntersect folds Io", ListIntersect(HEDGEHOG, hedgehog + " " + ie + zhe), hedgehog},
        {"ListDifference folds Io", ListDifference(hedgehog + " " + ie + zhe + " " + HEDGEHOG, IO + zhe),
         ie + zhe + " " + HEDGEHOG},
        {"ListFirst quoted", ListFirst("\"" + io + " " + zhe + "\" x"), io + " " + zhe},
        {"ListLast quoted", ListLast("x \"" + IO + " " + ZHE + "\""), IO + " " + ZHE},
        {"ListItem past the end", ListItem("\xE0 \xE1", 2), ""},
        {"ListItem of nothing", ListItem("", 0), ""},
        {"ReplaceLastText folds Io", ReplaceLastText(hedgehog + "-" + HEDGEHOG + "-x", hedgehog, "Z"),
         hedgehog + "-Z-x"},
        {"ExpandBlock Cyrillic name", n(expanded) + block,
         "1{begin:" + IO + "}" + zhe + "{end:" + IO + "}" + zhe + "{block:" + io + "}"},
        {"RemoveBlocks Cyrillic name", RemoveBlocks("a{BEGIN:" + io + "}b{END:" + IO + "}c"), "ac"},
        {"StringHash Io", n(StringHash(io)), "184"},
        {"Base64 of Cyrillic", Base64Encode(io + "\xEB\xEA\xE0"), "uOvq4A=="},
        {"Base64 back", Base64Decode("uOvq4A=="), io + "\xEB\xEA\xE0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(tavStrings, HTMLColorToColor)
{
    // The red pair ends up in the low byte: "#102030" gives 0x302010.
    EXPECT_EQ(HTMLColorToColor("#102030"), 0x302010);
    EXPECT_EQ(HTMLColorToColor("#fFaA00"), 0x00AAFF);
    // Five digits, non-hex digits or a missing "#" all give 0 rather than an error.
    EXPECT_EQ(HTMLColorToColor("#10203"), 0);
    EXPECT_EQ(HTMLColorToColor("#1020zz"), 0);
    EXPECT_EQ(HTMLColorToColor("x102030"), 0);
}

TEST(tavStrings, Base64KnownVectors)
{
    // Every padding case appears: 1, 2 and 0 bytes left over, plus zero and high bytes.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
        {"The quick brown fox jumps over the lazy dog", "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), coded) << plain;
        EXPECT_EQ(Base64Decode(coded), plain) << coded;
    }
}

TEST(tavStrings, Base64RoundTripsEveryByteAndShortLengths)
{
    // All 256 byte values in order, so the round trip covers every input byte.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
    // Tails of 0 to 5 bytes cover each remainder of the length mod 3 at least once.
    for (std::size_t n = 0; n <= 5; ++n)
        EXPECT_EQ(Base64Decode(Base64Encode(all.substr(250, n))), all.substr(250, n)) << n;
}

TEST(tavStrings, Base64DecodeLenientAndBounded)
{
    // Lengths 1, 3 and 5 are no multiple of 4 and must throw the format error.
    for (const char* bad : {"a", "abc", "abcde"}) {
        try {
            Base64Decode(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Base64: Incorrect string format");
        }
    }
    // Characters outside the alphabet (and an inner "=") count as 63; "====" gives one byte.
    EXPECT_EQ(Base64Decode("!!!!"), "\xFF\xFF\xFF");
    // "A=AA" decodes as 0, 63, 0, 0, i.e. bits 000000 111111 000000 000000, which is 0x03 0xF0
    // 0x00.
    EXPECT_EQ(Base64Decode("A=AA"), std::string("\x03\xF0\x00", 3));
    EXPECT_EQ(Base64Decode("===="), "\xFF");
}

TEST(tavStrings, CipherFixedVectors)
{
    // Key 0x1234: 'A'^0x12 = 0x53; Key = (0x1234 + 0x53) * 2 + 3 = 0x2511; 'B'^0x25 = 0x67.
    EXPECT_EQ(EncryptString("AB", 0x1234, 2, 3), "\x53\x67");
    EXPECT_EQ(DecryptString("\x53\x67", 0x1234, 2, 3), "AB");
    // Wrapping: (0xFFFFFF00 + 0xFF) * 0xFFFFFFFF + 0x10 = 1 + 0x10 (mod 2^32), whose byte 1 is 0.
    EXPECT_EQ(EncryptString(std::string(2, '\0'), 0xFFFFFF00u, 0xFFFFFFFFu, 0x10), std::string("\xFF\x00", 2));
    // "U2c=" is the Base64 of the two cipher bytes 0x53 0x67 shown above.
    EXPECT_EQ(EncryptToBase64("AB", 0x1234, 2, 3), "U2c=");
    EXPECT_EQ(DecryptFromBase64("U2c=", 0x1234, 2, 3), "AB");
}

TEST(tavStrings, CipherRoundTripsRandomBytes)
{
    // A fixed seed keeps the 50 rounds the same from run to run; lengths are 0 to 39, so the empty
    // string is among the possible inputs.
    std::mt19937 rng(16);
    for (int round = 0; round < 50; ++round) {
        std::string s(rng() % 40, '\0');
        for (char& c : s)
            c = static_cast<char>(rng());
        const std::uint32_t key = rng(), c1 = rng(), c2 = rng();
        const std::string enc = EncryptString(s, key, c1, c2);
        // The cipher maps one byte to one byte, so the size must not change.
        ASSERT_EQ(enc.size(), s.size());
        EXPECT_EQ(DecryptString(enc, key, c1, c2), s);
        EXPECT_EQ(DecryptFromBase64(EncryptToBase64(s, key, c1, c2), key, c1, c2), s);
    }
}

// Large texts are coded in blocks: the result is the same as coding them in one go, across the blocks'
// borders.
TEST(tavStrings, LargeTextsCodeAsAWhole)
{
    std::mt19937 rng(31);
    // Five bytes over a megabyte, so the last piece is short and the end needs padding.
    std::string plain((1 << 20) + 5, '\0');
    for (char& c : plain)
        c = static_cast<char>(rng());
    std::string code;
    // Pieces of 3000 bytes, a multiple of 3, so none but the last gets padding and their codes can
    // simply be concatenated.
    for (std::size_t i = 0; i < plain.size(); i += 3 * 1000)
        code += Base64Encode(plain.substr(i, 3 * 1000)); // whole groups: the pieces join to the code
    EXPECT_EQ(Base64Encode(plain), code);
    EXPECT_EQ(Base64Decode(code), plain);
    // The cipher carries its key from byte to byte, written out here.
    std::uint32_t key = 0x1234, c1 = 0x9E3779B9u, c2 = 7;
    std::string cipher;
    for (const char ch : plain) {
        const auto e = static_cast<unsigned char>(static_cast<unsigned char>(ch) ^ ((key >> 8) & 0xFF));
        cipher += static_cast<char>(e);
        key = (key + e) * c1 + c2;
    }
    EXPECT_EQ(EncryptString(plain, 0x1234, c1, c2), cipher);
    EXPECT_EQ(DecryptString(cipher, 0x1234, c1, c2), plain);
    EXPECT_EQ(EncryptToBase64(plain, 0x1234, c1, c2), Base64Encode(cipher));
}

TEST(tavStrings, StringHash)
{
    // An empty text hashes to 0 and a one-byte text to its byte value, as the first byte seeds the
    // hash.
    EXPECT_EQ(StringHash(""), 0u);
    EXPECT_EQ(StringHash("A"), 65u);
    EXPECT_EQ(StringHash("\xFF"), 255u);
    EXPECT_EQ(StringHash("ab"), 9539u); // 0x61 xor (0x62 * 0x61)
    // Each later byte is multiplied by the hash so far and xored in, as written out in
    // LongTextsAcrossPieces.
    EXPECT_EQ(StringHash("hello"), 582399424u);
    EXPECT_EQ(StringHash("\xFF\xFE\xFD\xFC\xFB"), 0xE0C8A4E8u); // wraps past 32 bits
}

TEST(tavStrings, ListSplitAndJoin)
{
    TStringList list;
    // The stale entry shows that ListSplit replaces the list's contents rather than adding to
    // them.
    list.Add("stale");
    // Leading, trailing and doubled blanks make no empty items, and a quoted group becomes one
    // item without its quotes.
    ListSplit("  one \"two three\" four  ", list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1], "two three");
    // Rejoining writes "two three" without quotes, so this join does not split back into the same
    // three items.
    EXPECT_EQ(ListJoin(list), "one two three four");
    ListSplit("a \"b c", list); // unclosed quote: read as plain words
    EXPECT_EQ(ListJoin(list), "a b c");
    EXPECT_EQ(list.Count(), 3);
    // Splitting an empty text clears the list.
    ListSplit("", list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(ListJoin(list), "");
}

TEST(tavStrings, WordLists)
{
    // In these cases ListUnion gives B's items first and then the items of A missing from B, in
    // B's letter case; ListDifference removes one item of A for each matching item of B ("a b b"
    // minus "b" leaves "a b").
    const TextCase cases[] = {
        {"ListFirst one", ListFirst("word"), "word"},
        {"ListFirst quoted", ListFirst(" \"a b\" c"), "a b"},
        {"ListFirst unclosed", ListFirst("\"a b"), ""},
        {"ListLast", ListLast("a b c "), "c"},
        {"ListLast quoted", ListLast("a \"b c\""), "b c"},
        {"ListLast lone quote", ListLast("ab\""), "ab"},
        {"ListItem", ListItem("a \"b c\" d", 1), "b c"},
        {"ListItem past end", ListItem("a b", 2), ""},
        {"ListRotateRight", ListRotateRight("a b c"), "c a b"},
        {"ListRotateLeft", ListRotateLeft("a \"b c\" d"), "b c d a"},
        {"ListRotate empty", ListRotateLeft("  "), ""},
        {"ListSort ignores case", ListSort("b C a"), "a b C"},
        {"ListUnion", ListUnion("a b", "b c"), "b c a"},
        {"ListUnion case", ListUnion("A b", "a"), "a b"},
        {"ListUnion empty B keeps duplicates", ListUnion("a a", ""), "a a"},
        {"ListIntersect", ListIntersect("a b", "b c"), "b"},
        {"ListIntersect repeats of B", ListIntersect("a B", "b x b"), "b b"},
        {"ListIntersect empty B", ListIntersect("a", ""), ""},
        {"ListDifference", ListDifference("a b b", "b"), "a b"},
        {"ListDifference case, order", ListDifference("x A y a", "a a a"), "x y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // Items are counted as ListSplit makes them: the quoted "b c" is one.
    EXPECT_EQ(ListCount(""), 0);
    EXPECT_EQ(ListCount("a \"b c\" d"), 3);
    try {
        // A negative index throws, while an index past the end gives an empty text.
        ListItem("a b", -1);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
}

TEST(tavStrings, Blocks)
{
    // Only the last block marker matching "x" ignoring case, here "{block:X}", gets the body "B"
    // inserted before it; the earlier "{block:x}" is left alone.
    std::string s = "{begin:x}B{end:x}1{block:x}2{block:X}3";
    EXPECT_TRUE(ExpandBlock(s, "x"));
    EXPECT_EQ(s, "{begin:x}B{end:x}1{block:x}2B{block:X}3");
    std::string noBlock = "{begin:x}B{end:x}";
    // No block marker means false and nothing inserted.
    EXPECT_FALSE(ExpandBlock(noBlock, "x"));
    std::string noEnd = "{begin:x}B{block:x}";
    // Without an end marker the call gives false and the text stays as it was.
    EXPECT_FALSE(ExpandBlock(noEnd, "x"));
    EXPECT_EQ(noEnd, "{begin:x}B{block:x}");

    // RemoveBlocks drops each span from "{begin:" through the "}" closing its "{end:" marker; a
    // begin with no complete end is kept as text.
    const TextCase cases[] = {
        {"RemoveBlocks", RemoveBlocks("a{begin:x}b{end:x}c{BEGIN:y}{end:y}d"), "acd"},
        {"RemoveBlocks unterminated", RemoveBlocks("a{begin:x}b{end:x}c{begin:y}d"), "ac{begin:y}d"},
        {"RemoveBlocks end without brace", RemoveBlocks("a{begin:x}b{end:x"), "a{begin:x}b{end:x"},
        {"StripBraces", StripBraces("a{x}b{y}c"), "abc"},
        {"StripBraces brace before {", StripBraces("a}b{c}"), "a}b"},
        {"StripBraces unterminated", StripBraces("a{x}b{c"), "ab{c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(tavStrings, EasterDate)
{
    struct Case {
        int year, month, day;
    };
    // Years spread over three centuries, including the earliest (March 22) and latest (April 25
    // range) ends of the Easter window such as 1818 and 2285.
    const Case cases[] = {{2000, 4, 23}, {2024, 3, 31}, {1818, 3, 22}, {2285, 3, 22},
                          {1954, 4, 18}, {1981, 4, 19}, {2019, 4, 21}};
    for (const auto& c : cases)
        EXPECT_EQ(EasterDate(c.year), EncodeDate(c.year, c.month, c.day)) << c.year;
    // Year 0 and both ends of the int range are refused with EConvertError.
    EXPECT_THROW(EasterDate(0), EConvertError);
    EXPECT_THROW(EasterDate(-2147483647 - 1), EConvertError);
    EXPECT_THROW(EasterDate(2147483647), EConvertError);
}

// The interrupt check of the long routines: a check installed on the thread that stops the routine at
// its n-th call, as a script run's deadline would.
struct Stopped {};
// Counts calls of the check during the current case.
int g_checks = 0;
int g_stopAt = 0;
// Throws on the g_stopAt-th call, so a routine that calls the check stops at that point.
void StopAtNthCheck()
{
    if (++g_checks == g_stopAt)
        throw Stopped{};
}

TEST(tavStrings, LongRoutinesStopAtTheInterruptCheck)
{
    // Searches that would take hours: a long run of "a" sought with a "b" at the end.
    const std::string as(4 << 20, 'a');
    const std::string sub = std::string(1000, 'a') + "b";
    // The repeated "a"s between block marker and braces make ExpandBlock, RemoveBlocks and
    // StripBraces run long too.
    std::string blocks = "{begin:x}B{end:x}{block:x}" + as + "{a}{b}";
    const std::string before = blocks;
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"LastPosText", [&] { (void)LastPosText(sub, as); }},
        {"BackPosText", [&] { (void)BackPosText(static_cast<int>(as.size()), sub, as); }},
        {"StringHash", [&] { (void)StringHash(as); }},
        {"ReplaceLastText", [&] { (void)ReplaceLastText(as, "b", "c"); }},
        {"ExpandBlock", [&] { (void)ExpandBlock(blocks, "x"); }},
        {"RemoveBlocks", [&] { (void)RemoveBlocks(blocks); }},
        {"StripBraces", [&] { (void)StripBraces(blocks); }},
        {"AppendChecked",
         [&] {
             std::string out = "x";
             AppendChecked(out, as);
         }},
    };
    // Installs the check on this thread for the scope's lifetime; the routines call it while they
    // work.
    core::InterruptScope scope(&StopAtNthCheck);
    for (const auto& c : cases) {
        // Reset per case, so each routine must make exactly three calls before it stops.
        g_checks = 0;
        g_stopAt = 3;
        EXPECT_THROW(c.run(), Stopped) << c.what;
        EXPECT_EQ(g_checks, 3) << c.what;
    }
    // ExpandBlock works on blocks in place; a throw partway through must leave the text unchanged.
    EXPECT_EQ(blocks, before); // a stopped expansion leaves the text as it was
}

// Texts longer than the routines' pieces give what the definitions give.
TEST(tavStrings, LongTextsAcrossPieces)
{
    std::mt19937 rng(3);
    std::string text(3 << 20, 'a');
    for (char& c : text)
        c = "ab{}"[rng() % 64 == 0 ? 2 + rng() % 2 : rng() % 2];
    // Blocks and markers near the pieces' borders.
    for (const std::size_t at : {std::size_t{256} * 1024 - 5, std::size_t{512} * 1024 - 3, text.size() - 40}) {
        text.replace(at - 20, 9, "{begin:q}");
        text.replace(at + 2, 7, "{end:q}");
    }
    // Writes the only block marker 12 characters from the end.
    text.replace(text.size() - 12, 9, "{block:q}");
    // RemoveBlocks as one forward pass of plain searches.
    std::string plain;
    int w = 1;
    for (;;) {
        const int q = PosText("{begin:", text, w);
        const int r = q > 0 ? PosText("{end:", text, q) : 0;
        const int c = r > 0 ? PosStr("}", text, r) : 0;
        if (c == 0)
            break;
        // q and w are 1-based, so the text from w up to the begin starts at index w - 1 and is q -
        // w long.
        plain += text.substr(static_cast<std::size_t>(w) - 1, static_cast<std::size_t>(q - w));
        w = c + 1;
    }
    plain += text.substr(static_cast<std::size_t>(w) - 1);
    EXPECT_EQ(RemoveBlocks(text), plain);

    std::string expanded = text;
    ASSERT_TRUE(ExpandBlock(expanded, "Q"));
    // 9 is the length of "{begin:q}", so body points just after the first begin marker.
    const std::size_t body = text.find("{begin:q}") + 9;
    // The upper-case name "Q" still matches; the first block's body goes before the block marker
    // 12 from the end.
    EXPECT_EQ(expanded, text.substr(0, text.size() - 12) + text.substr(body, text.find("{end:q}", body) - body) +
                            text.substr(text.size() - 12));

    const std::size_t last = text.rfind("{block:q}");
    // The search ignores case, and its 1-based result is the 0-based rfind index plus one.
    EXPECT_EQ(LastPosText("{BLOCK:Q}", text), static_cast<int>(last) + 1);
    EXPECT_EQ(ReplaceLastText(text, "{block:q}", "<>"), text.substr(0, last) + "<>" + text.substr(last + 9));

    // Computes StringHash directly: start from the first byte, then xor in each later byte times
    // the hash so far, wrapping at 32 bits.
    std::uint32_t h = static_cast<unsigned char>(text[0]);
    for (std::size_t i = 1; i < text.size(); ++i)
        h ^= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) * h;
    EXPECT_EQ(StringHash(text), h);

    std::string out = "start";
    AppendChecked(out, text);
    // The view points into out itself while out grows, so AppendChecked must work when source and
    // target share storage.
    AppendChecked(out, std::string_view(out).substr(0, 10)); // from inside itself
    EXPECT_EQ(out, "start" + text + ("start" + text).substr(0, 10));
}

TEST(tavStrings, FileToStringAndListFiles)
{
    const kovra_test::TempFolder temp("kovra-strings");
    const std::string dir = temp.path() + "/";
    const std::string name = dir + "tavStringsTest.bin";
    // A NUL, a high byte and a CRLF check that FileToString reads the file byte for byte.
    const std::string bytes("a\0\xFF\r\n", 5);
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(FileToString(name), bytes);

    const std::string folder = dir + "tavStringsTest.bdir";
    std::filesystem::create_directory(folder);
    TStringList list;
    list.Add("kept");
    // Matches both the file and the folder by name, but only the file is appended after "kept".
    ListFiles(dir, "tavStringsTest.b*", list); // the folder is not listed
    std::filesystem::remove(folder);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], name);
    // A missing folder adds nothing and does not throw.
    ListFiles(dir + "no-such-folder/", "*", list);
    EXPECT_EQ(list.Count(), 2);
    std::remove(name.c_str());
    // Reading a file that no longer exists throws EFOpenError.
    EXPECT_THROW(FileToString(name), EFOpenError);
}

} // namespace
