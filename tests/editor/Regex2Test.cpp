// Tests of the extended regular-expression engine: syntax, modifiers, hints, search, replace, errors.
#include "editor/regex/Regex2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kDefault = TRegex2::DefaultModifiers;
constexpr int kI = TRegex2::ModifierI;
constexpr int kR = TRegex2::ModifierR;
constexpr int kS = TRegex2::ModifierS;

void SetModifiers(TRegex2& re, int mods)
{
    re.SetModifier(1, (mods & kI) != 0);
    re.SetModifier(2, (mods & kR) != 0);
    re.SetModifier(3, (mods & kS) != 0);
}

struct Span {
    int pos, len;
};

struct MatchCase {
    std::string pattern;
    std::string subject;
    int pos; // of the whole match; -1 = no match
    int len;
    std::vector<Span> groups = {}; // groups 1.. ({-1, -1} = took no part)
    int mods = kDefault;
};

const MatchCase kMatchCases[] = {
    // Literals, "." and the whole-input anchors.
    {"b", "abcb", 2, 1},
    {"abc", "xxabcx", 3, 3},
    {"abc", "ABC", -1, -1},
    {"a.c", "a\nc", 1, 3},
    {"a.c", "a\nc", -1, -1, {}, kR},
    {"a.c", "abc", 1, 3, {}, kR},
    {"^abc", "abc", 1, 3},
    {"^abc", "xabc", -1, -1},
    {"c$", "abc", 3, 1},
    {"c$", "abc\n", -1, -1},
    {"^b", "a\r\nb", -1, -1},
    {"a$", "a\r\nb", -1, -1},
    {"b$", "a\r\nb", 4, 1},
    {"^a\r\n", "a\r\nb", 1, 3},
    {"\r\n.", "a\r\nb", 2, 3},
    {"$", "abc", -1, -1},
    {"^", "", 1, 0},
    {"x*", "abc", -1, -1},
    {"x*", "axb", 2, 1},
    {"b", std::string("a\0b", 3), -1, -1},
    // The text ends at its first NUL, also where it lies beyond what a search reads at first.
    {"b$", std::string("ab\0b", 4), 2, 1},
    {"a.*", std::string("ab\0cd", 5), 1, 2},
    {"[^x]+", std::string("ab\0cd", 5), 1, 2},
    {"a+$", std::string(300, 'a') + '\0' + "a", 1, 300},
    {"a{290,400}b?", std::string(300, 'a') + '\0' + "ab", 1, 300},
    {"b", std::string(600, 'a') + '\0' + "b", -1, -1},
    {"\\x00", std::string("a\0", 2), -1, -1},
    // Classes.
    {"[abc]+", "xxbcay", 3, 3},
    {"[^abc]+", "abxyc", 3, 2},
    {"[a-c]+", "dabcd", 2, 3},
    {"[]a]+", "x]a]", 2, 3},
    {"[a-]+", "x-a-", 2, 3},
    {"[-a]+", "x-a-", 2, 3},
    {"[\\d]+", "ab12c", 3, 2},
    {"[\\s]+", "a \t\nb", 2, 3},
    {"[\\w]+", "1ab_2", 2, 3},
    {"[\\x41-\\x43]+", "xABCD", 2, 3},
    {"[\\t\\]]+", "a\t]b", 2, 2},
    {"[\\D]", "aD", 2, 1},
    {"[^\\n]+", "\nab\n", 2, 2},
    {"[a-z0-9_]+", "--ab_9--", 3, 4},
    // Cyrillic ranges under r, and their absence without it.
    {"[\xE0-\xFF]+", "ABC\xE0\xFF\xB8z", 4, 3},
    {"[\xC0-\xDF]+", "\xC0\xDF\xA8\xE0", 1, 3},
    {"[\xE0-\xDF]+", "x\xC0\xE0\xA8\xB8x", 2, 4},
    {"[\xE0-\xFF]+", "\xB8\xE0", 2, 1, {}, kS},
    {"(?r)[\xE0-\xFF]+", "\xB8\xE0", 1, 2, {}, kS},
    // Case-insensitive matching, with the upper half of the code page.
    {"(?i)abc", "xABC", 2, 3},
    {"[a-c]", "B", 1, 1, {}, kDefault | kI},
    {"(?i)\xE0\xE1", "\xC0\xC1", 1, 2},
    {"(?i)[\xE0-\xFF]+", "\xC0\xA8", 1, 2},
    {"(?i)\xB8", "\xA8", 1, 1},
    {"(?i)[\xE0]", "\xC0", 1, 1},
    {"(?i)[^a]", "A", -1, -1},
    {"(?i)[\xBA]", "\xAA", 1, 1},
    {"(?i)[\xBA\xB3\xBF]+", "\xAA\xB2\xAF", 1, 3},
    {"(?i)[^\xE0-\xFF]", "\xC0\xA8x", 3, 1},
    {"[^\xE0-\xFF]", "\xE0\xC0", 2, 1},
    {"(?-i)abc", "ABC", -1, -1, {}, kDefault | kI},
    {"((?i)a)b", "AB", -1, -1},
    {"((?i)a)b", "Ab", 1, 2, {{1, 1}}},
    {"a(?i)b|c", "C", 1, 1},
    {"(?#note)x", "x", 1, 1},
    {"(?s-s)a.b", "a\nb", -1, -1},
    {"(?S)a.b", "a\nb", 1, 3, {}, kR},
    // Escapes: classes, control characters, hex, and literals for everything else.
    {"\\d+", "ab123c", 3, 3},
    {"\\D+", "12ab3", 3, 2},
    {"\\s+", "a \t\r\n\fb", 2, 5},
    {"\\s", "\v", -1, -1},
    {"\\S+", "  ab ", 3, 2},
    {"\\w+", "12ab_3", 3, 3},
    {"\\w", "5", -1, -1},
    {"\\W+", "ab12c", 3, 2},
    {"\\t\\n\\r\\f\\a\\e", "x\t\n\r\f\a\x1B", 2, 6},
    {"\\x41\\x62", "zAb", 2, 2},
    {"\\b\\1\\A\\.", "b1A.", 1, 4},
    // Groups and alternation (leftmost first, not longest).
    {"(a)(b)", "xab", 2, 2, {{2, 1}, {3, 1}}},
    {"(a)|b", "b", 1, 1, {{-1, -1}}},
    {"(a|b)+", "ab", 1, 2, {{2, 1}}},
    {"a|ab", "ab", 1, 1},
    {"ab|a", "ab", 1, 2},
    {"(a|ab)(c|bcd)(d*)", "abcd", 1, 4, {{1, 1}, {2, 3}, {5, 0}}},
    {"(ab)*c", "ababc", 1, 5, {{3, 2}}},
    {"(a(b)?)+", "aba", 1, 3, {{3, 1}, {2, 1}}},
    // Repeats.
    {"ab*", "abbb", 1, 4},
    {"ab*", "a", 1, 1},
    {"a+b", "caaab", 2, 4},
    {"a?b", "ab", 1, 2},
    {"a*ab", "aaab", 1, 4},
    {".*x", "a\nbx\ny", 1, 4},
    {"colou?r", "color", 1, 5},
    {"a{2,3}", "aa", 1, 2},
    {"a{2,3}", "aaaa", 1, 3},
    {"a{2,3}", "a", -1, -1},
    {"a{2}", "aaa", 1, 2},
    {"a{2,}", "aaaa", 1, 4},
    // Runs of a class longer than a block, and ending in one, at a NUL or at the end.
    {"[a-z]+", "ABCdefghijklmnopqrstuvwxyzabcdefgh1", 4, 31},
    {"[^>]+>", std::string("<abcdefghijklmnopqrstuvwxyz\0>", 29), -1, -1},
    {"x[a-z]*", std::string("xabcdefghijklmnopqrstu\0vw", 25), 1, 22},
    {"\\d+", std::string(40, '7'), 1, 40},
    {"[^\n]+\n", "abcdefghijklmnopqrstuvwxyz\n", 1, 27},
    {"(?i)[\xE0-\xE5]+", "\xC0\xE1\xC2\xE3\xC4\xE5\xC0\xE1\xC2\xE3\xC4\xE5\xC0\xE1\xC2\xE3\xC4x", 1, 17},
    {"(?i)\xE0+", "\xB8\xC0\xE0", 2, 2},
    {"<([a-z]+)>", "x<ab>", 2, 4, {{3, 2}}},
    {"^[a-z]+$", "abc", 1, 3},
    {"^[a-z]+$", "abc1", -1, -1},
    {"[a-z]+$", "ab1cd", 4, 2},
    // Alternatives picked by their first characters, overlapping ones and ones that may match empty.
    {"(cat|dog)s?", "a dogs", 3, 4, {{3, 3}}},
    {"(ab|a)c", "ac", 1, 2, {{1, 1}}},
    {"(a|b|ab)c", "abc", 1, 3, {{1, 2}}},
    {"(a|)b", "b", 1, 1, {{1, 0}}},
    {"a(b|$)", "a", 1, 1, {{2, 0}}},
    {"(^a|b)c", "bc", 1, 2, {{1, 1}}},
    {"(?i)(\xE0|b)c",
     "\xC0"
     "C",
     1,
     2,
     {{1, 1}}},
    {"x(a|b)*y", "xababy", 1, 6, {{5, 1}}},
    {"(a|b)", std::string("\0a", 2), -1, -1},
    {"a(bc|de)f?g", "xadeg", 2, 4, {{3, 2}}},
    {"ab?b", "ab", 1, 2},
    {"x(ab|cd)?y", "xy", 1, 2, {{-1, -1}}},
    {"(?i)(ab|cd)E?", "CDe", 1, 3, {{1, 2}}},
    {"xa{0,2}y", "xy", 1, 2},
    {"[ab]{2}c", "abbc", 2, 3},
    {"a{,3}", "a{,3}", 1, 5},
    {"a{x}", "a{x}", 1, 4},
    {"a{3", "a{3", 1, 3},
    {"{x}", "{x}", 1, 3},
    {"a{1,2", "a{1,2", 1, 5},
    // "^" inside groups and alternatives: every possible match is found, leftmost first.
    {"^a|^b", "b", 1, 1},
    {"(^a)", "a", 1, 1, {{1, 1}}},
    {"^a|b", "ab", 1, 1},
    {"^a|b", "cb", 2, 1},
};

TEST(Regex2, MatchTable)
{
    for (const auto& c : kMatchCases) {
        TRegex2 re;
        SetModifiers(re, c.mods);
        re.SetExpression(c.pattern);
        const bool found = re.Exec(c.subject);
        EXPECT_EQ(found, c.pos >= 0) << c.pattern << " on " << c.subject;
        EXPECT_EQ(re.MatchPos(0), c.pos) << c.pattern << " on " << c.subject;
        EXPECT_EQ(re.MatchLen(0), c.len) << c.pattern << " on " << c.subject;
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(re.MatchPos(static_cast<int>(g) + 1), c.groups[g].pos) << c.pattern << " group " << g + 1;
            EXPECT_EQ(re.MatchLen(static_cast<int>(g) + 1), c.groups[g].len) << c.pattern << " group " << g + 1;
        }
    }
}

struct ErrorCase {
    std::string pattern;
    int code;
    int pos;
    int mods = kDefault;
};

const ErrorCase kErrorCases[] = {
    {"a)", 104, 1},
    {"(a", 103, 2},
    {"(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)", 102, 43},
    {"(a*)*", 106, 4},
    {"(a?)+", 106, 4},
    {"(a{0,2})*", 106, 8},
    {"(a{0,})+x", 106, 7},
    {"(?i)*", 106, 4},
    {"a**", 107, 2},
    {"a*?", 107, 2},
    {"a??", 107, 2},
    {"a{2}*", 107, 4},
    {"a+{2}", 107, 2},
    {"\\xG1", 108, 2},
    {"\\x4G", 108, 3},
    {"[\\x4G]", 108, 4},
    {"[z-a]", 109, 4},
    {"[\xE0-\xDF]", 109, 4, kS},
    {"(?-r)[\xE0-\xDF]", 109, 9},
    {"[a\\", 110, 3},
    {"\\x", 111, 2},
    {"\\x4", 112, 3},
    {"[abc", 113, 4},
    {"*a", 115, 0},
    {"a|+b", 115, 2},
    {"(?a)", 127, 2},
    {"({2})", 115, 1},
    {"a\\", 116, 2},
    {"a{123456789}", 122, 1},
    {"a{1,123456789}", 122, 1},
    {"a{3,2}", 124, 1},
    {"(?#note", 125, 7},
    {"(ab){2}", 126, 4},
    {"(?q)", 127, 2},
    {"(?:a)", 127, 2},
    {"(?i", 127, 3},
};

TEST(Regex2, ErrorTable)
{
    for (const auto& c : kErrorCases) {
        TRegex2 re;
        SetModifiers(re, c.mods);
        try {
            re.SetExpression(c.pattern);
            ADD_FAILURE() << c.pattern << " compiled";
        } catch (const ERegexError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.pattern;
            EXPECT_EQ(e.CompilerErrorPos, c.pos) << c.pattern;
            EXPECT_EQ(e.Message(), re.ErrorMsg(c.code) + " (pos " + std::to_string(c.pos) + ")") << c.pattern;
            EXPECT_EQ(re.LastError(), c.code) << c.pattern;
            EXPECT_EQ(re.CompilerErrorPos(), 0) << c.pattern;
        }
    }
}

int CodeOf(const std::function<void()>& f, std::string* message = nullptr)
{
    try {
        f();
    } catch (const ERegexError& e) {
        if (message)
            *message = e.Message();
        return e.ErrorCode;
    }
    return 0;
}

TEST(Regex2, ErrorMessages)
{
    TRegex2 re;
    std::string msg;
    EXPECT_EQ(CodeOf([&] { re.SetExpression("a)"); }, &msg), 104);
    EXPECT_EQ(msg, "TRegex2(comp): ParseReg Unmatched () (pos 1)");
    EXPECT_EQ(CodeOf([&] { re.Exec("a"); }, &msg), 1012);
    EXPECT_EQ(msg, "TRegex2(exec): Exec After Compilation Error");
    EXPECT_EQ(re.LastError(), 1012);

    TRegex2 fresh;
    EXPECT_EQ(CodeOf([&] { fresh.Exec("a"); }, &msg), 1003);
    EXPECT_EQ(CodeOf([&] { fresh.Compile(); }, &msg), 100);
    EXPECT_EQ(msg, "TRegex2(comp): Null Argument (pos 0)");
    EXPECT_EQ(CodeOf([&] { fresh.SetModifier(4, true); }, &msg), 1013);
    EXPECT_EQ(msg, "Unknown error");
    EXPECT_EQ(fresh.LastError(), 1013);

    TRegex2 noInput;
    noInput.SetExpression("a");
    EXPECT_EQ(CodeOf([&] { noInput.ExecPos(1); }, &msg), 1005);
    EXPECT_EQ(msg, "TRegex2(exec): No Inpit String Specified");
    noInput.SetInputString("abc");
    EXPECT_EQ(CodeOf([&] { noInput.ExecNext(); }, &msg), 1007);
    EXPECT_EQ(msg, "TRegex2(exec): ExecNext Without Exec[Pos]");
    EXPECT_EQ(CodeOf([&] { noInput.ExecPos(0); }, &msg), 1006);
    EXPECT_EQ(msg, "TRegex2(exec): Offset Must Be Greater Then 0");
    EXPECT_FALSE(noInput.ExecPos(5));
    EXPECT_EQ(noInput.LastError(), 1006);

    // A good expression after a bad one makes the engine usable again.
    re.SetExpression("a");
    EXPECT_TRUE(re.Exec("ba"));
    EXPECT_EQ(re.MatchPos(0), 2);
}

TEST(Regex2, ErrorTexts)
{
    const std::pair<int, const char*> texts[] = {
        {0, "No errors"},
        {100, "TRegex2(comp): Null Argument"},
        {101, "TRegex2(comp): Regexp Too Big"},
        {102, "TRegex2(comp): ParseReg Too Many ()"},
        {103, "TRegex2(comp): ParseReg Unmatched ()"},
        {104, "TRegex2(comp): ParseReg Unmatched ()"},
        {105, "TRegex2(comp): ParseReg Junk On End"},
        {106, "TRegex2(comp): *+ Operand Could Be Empty"},
        {107, "TRegex2(comp): Nested *?+"},
        {108, "TRegex2(comp): Bad Hex Digit"},
        {109, "TRegex2(comp): Invalid [] Range"},
        {110, "TRegex2(comp): Parse Atom Trailing \\"},
        {111, "TRegex2(comp): No Hex Code After \\x"},
        {112, "TRegex2(comp): No Hex Code After \\x"},
        {113, "TRegex2(comp): Unmatched []"},
        {114, "TRegex2(comp): Internal Urp"},
        {115, "TRegex2(comp): ?+*{ Follows Nothing"},
        {116, "TRegex2(comp): Trailing \\"},
        {119, "TRegex2(comp): RarseAtom Internal Disaster"},
        {122, "TRegex2(comp): BRACES Argument Too Big"},
        {124, "TRegex2(comp): BRACE Min Param Greater then Max"},
        {125, "TRegex2(comp): Unclosed (?#Comment)"},
        {126,
         "TRegex2(comp): If you want take part in beta-testing BRACES '{min,max}' for complex cases - "
         "remove '.' from {.$DEFINE ComplexBraces}"},
        {127, "TRegex2(comp): Urecognized Modifier"},
        {1000, "TRegex2(exec): RegRepeat Called Inappropriately"},
        {1001, "TRegex2(exec): MatchPrim Memory Corruption"},
        {1002, "TRegex2(exec): MatchPrim Corrupted Pointers"},
        {1003, "TRegex2(exec): Not Assigned Expression Property"},
        {1004, "TRegex2(exec): Corrupted Program"},
        {1005, "TRegex2(exec): No Inpit String Specified"},
        {1006, "TRegex2(exec): Offset Must Be Greater Then 0"},
        {1007, "TRegex2(exec): ExecNext Without Exec[Pos]"},
        {1008, "TRegex2(exec): GetInputString Without InputString"},
        {1011, "TRegex2(dump): Corrupted Opcode"},
        {1012, "TRegex2(exec): Exec After Compilation Error"},
        {1013, "Unknown error"},
        {1014, "TRegex2(exec): Loop Stack Exceeded"},
        {1015, "TRegex2(exec): Loop Without LoopEntry !"},
        {117, "Unknown error"},
    };
    TRegex2 re;
    for (const auto& [code, text] : texts)
        EXPECT_EQ(re.ErrorMsg(code), text) << code;
}

TEST(Regex2, SearchOperations)
{
    TRegex2 re;
    re.SetExpression("b");
    ASSERT_TRUE(re.Exec("abcb"));
    EXPECT_EQ(re.MatchPos(0), 2);
    EXPECT_EQ(re.MatchLen(0), 1);
    ASSERT_TRUE(re.ExecNext());
    EXPECT_EQ(re.MatchPos(0), 4);
    EXPECT_FALSE(re.ExecNext());
    EXPECT_EQ(re.MatchPos(0), -1);
    EXPECT_EQ(re.MatchPos(15), -1);
    EXPECT_EQ(re.MatchLen(-1), -1);
    EXPECT_TRUE(re.ExecPos(3));
    EXPECT_EQ(re.MatchPos(0), 4);

    re.SetExpression("^a");
    re.SetInputString("aa");
    EXPECT_FALSE(re.ExecPos(2));
    EXPECT_TRUE(re.ExecPos(1));

    // A new input forgets the previous match.
    re.SetInputString("xa");
    EXPECT_EQ(re.MatchPos(0), -1);
}

TEST(Regex2, ModifiersRecompile)
{
    TRegex2 re;
    EXPECT_FALSE(re.Modifier(1));
    EXPECT_TRUE(re.Modifier(2));
    EXPECT_TRUE(re.Modifier(3));
    re.SetExpression("abc");
    EXPECT_FALSE(re.Exec("ABC"));
    re.SetModifier(1, true);
    EXPECT_TRUE(re.Exec("ABC"));
}

TEST(Regex2, ConfigurableCharacterSets)
{
    TRegex2 re;
    re.SetWordChars("abc0123456789");
    re.SetSpaceChars("-");
    re.SetExpression("\\w+\\s");
    ASSERT_TRUE(re.Exec("xx12ab- "));
    EXPECT_EQ(re.MatchPos(0), 3);
    EXPECT_EQ(re.MatchLen(0), 5);

    // InvertCase is replaceable: here only 'q' and 'Q' fold.
    re.SetInvertCase([](char c) -> char { return c == 'q' ? 'Q' : c == 'Q' ? 'q' : c; });
    re.SetModifier(1, true);
    re.SetExpression("qa");
    EXPECT_TRUE(re.Exec("Qa"));
    EXPECT_FALSE(re.Exec("QA"));
}

TEST(Regex2, ReplaceIsLiteral)
{
    TRegex2 re;
    re.SetExpression("\\d+");
    EXPECT_EQ(re.Replace("a1b22c", "#"), "a#b#c");
    EXPECT_EQ(re.Replace("a1b22c", "$1\\1&"), "a$1\\1&b$1\\1&c");
    EXPECT_EQ(re.Replace("none", "#"), "none");
    // Text after a NUL is never searched, but it is kept.
    EXPECT_EQ(re.Replace(std::string("a1\0b2", 5), "#"), std::string("a#\0b2", 5));
    re.SetExpression("^");
    EXPECT_EQ(re.Replace("abc", "#"), "#abc");
    re.SetExpression("x?y?z");
    EXPECT_EQ(re.Replace("xyzz", "-"), "--");
    // Texts that view the engine's own copy of the input survive the search that replaces that copy.
    re.SetExpression("b");
    ASSERT_TRUE(re.Exec("abc"));
    EXPECT_EQ(re.Replace(re.InputString(), re.InputString()), "aabcc");
    re.SetInputString("xyz");
    EXPECT_EQ(re.Replace("abab", re.InputString()), "axyzaxyz");
}

// Matches that may be empty: an attempt is made only where a character that can start a match stands, and
// the search after an empty match goes on one character further.
TEST(Regex2, ReplaceOfEmptyMatches)
{
    const struct {
        const char *expression, *input, *result;
    } rows[] = {
        {"(|a)", "aa", "XaXa"}, // empty at each "a", the "a" itself kept
        {"a?", "baab", "bXXb"}, {"(a|)b*", "abab", "XX"}, {"^", "", "X"}, {"$", "abc", "abc"},
    };
    for (const auto& row : rows) {
        TRegex2 re;
        re.SetExpression(row.expression);
        EXPECT_EQ(re.Replace(row.input, "X"), row.result) << row.expression << " on " << row.input;
    }
}

TEST(Regex2, ExecSearchesTheTextWhereItStands)
{
    TRegex2 re;
    re.SetExpression("a");
    const std::string text = "xaya";
    ASSERT_TRUE(re.Exec(text));
    EXPECT_EQ(re.InputString().data(), text.data());
    EXPECT_EQ(re.MatchPos(0), 2);
    ASSERT_TRUE(re.ExecNext());
    EXPECT_EQ(re.MatchPos(0), 4);
    EXPECT_FALSE(re.ExecNext());
    // Offsets beyond the first NUL find nothing, as beyond the end.
    const std::string withNul("a\0a", 3);
    ASSERT_TRUE(re.Exec(withNul));
    EXPECT_FALSE(re.ExecPos(3));
    // Replace searches its own input and leaves the subject set before in place.
    re.SetInputString("bab");
    EXPECT_EQ(re.Replace(std::string("aa"), "-"), "--");
    EXPECT_EQ(re.InputString(), "bab");
    ASSERT_TRUE(re.ExecPos(1));
    EXPECT_EQ(re.MatchPos(0), 2);
}

TEST(Regex2, ProgramListing)
{
    TRegex2 re;
    re.SetExpression("ab*");
    EXPECT_EQ(re.Dump(),
              "1: BRANCH -> 31\n"
              "6: EXACTLY \"a\" -> 16\n"
              "16: STAR -> 31\n"
              "21: EXACTLY \"b\"\n"
              "31: END\n"
              "start \"a\"\n"
              "first [a]\n");
    re.SetExpression("x*a{2,}|[^a]");
    EXPECT_EQ(re.Dump(),
              "1: BRANCH -> 44\n"
              "6: STAR -> 21\n"
              "11: EXACTLY \"x\"\n"
              "21: BRACES {2,} -> 57\n"
              "34: EXACTLY \"a\"\n"
              "44: BRANCH -> 57\n"
              "49: ANYBUTTINY \"aaa\" -> 57\n"
              "57: END\n"
              "first [\\x00-\\xFF]\n");
    re.SetExpression("(?i)a+b");
    EXPECT_EQ(re.Dump(),
              "1: BRANCH -> 36\n"
              "6: COMMENT -> 11\n"
              "11: PLUS -> 26\n"
              "16: EXACTLYCI \"a\"\n"
              "26: EXACTLYCI \"b\" -> 36\n"
              "36: END\n"
              "first [Aa]\n");
    // A loop, a group and the must-contain string of a program that starts with an optional item.
    re.SetExpression("(ab)*cd");
    EXPECT_EQ(re.Dump(),
              "1: BRANCH -> 63\n"
              "6: BRANCH -> 42\n"
              "11: OPEN 1 -> 16\n"
              "16: BRANCH -> 32\n"
              "21: EXACTLY \"ab\" -> 32\n"
              "32: CLOSE 1 -> 37\n"
              "37: BACK -> 6\n"
              "42: BRANCH -> 47\n"
              "47: NOTHING -> 52\n"
              "52: EXACTLY \"cd\" -> 63\n"
              "63: END\n"
              "must \"cd\"\n"
              "first [ac]\n"
              "pair [ac] +1 [bd]\n");
}

TEST(Regex2, HostileInputsEndWithAnErrorOrAResult)
{
    // Deep loop on a long input: the backtrack stack is bounded (error 1014), the process survives.
    std::string big;
    for (int i = 0; i < 5 * 1024 * 1024; ++i)
        big += "ab";
    TRegex2 re;
    re.SetExpression("(a|b)*c");
    const int code = CodeOf([&] { re.Exec(big); });
    EXPECT_TRUE(code == 0 || code == 1014) << code;
    // Nothing that must occur lets this one end early: the loop runs into the stack's memory bound.
    re.SetExpression("(a|b)*$");
    std::string bound;
    EXPECT_EQ(CodeOf([&] { re.Exec(big); }, &bound), 1014);
    EXPECT_EQ(re.LastError(), 1014);
    EXPECT_EQ(bound,
              re.ErrorMsg(1014) + " (backtrack memory over " + std::to_string(TRegex2::kBacktrackMemoryMB) + " MB)");

    // A long loop that fits matches as a whole, with the last iteration captured.
    re.SetExpression("(ab)+");
    ASSERT_TRUE(re.Exec(big.substr(0, 1 << 20)));
    EXPECT_EQ(re.MatchLen(0), 1 << 20);
    EXPECT_EQ(re.MatchPos(1), (1 << 20) - 1);

    // Runaway backtracking stops at the step bound, which by default scales with the text: exponential
    // (alternatives of different lengths), quadratic (a repeat retried from every letter of a long run),
    // and counting that fails late at every position.
    re.SetExpression("(a|aa)+b");
    EXPECT_EQ(CodeOf([&] { re.Exec(std::string(40, 'a') + "cb"); }), 1014);
    // Without the text it needs ("b") the search ends at once.
    EXPECT_FALSE(re.Exec(std::string(40, 'a')));
    // Nested repeats over a long run that is not followed by what they need.
    for (const char* nested : {"(a+)+b", "(a+)*b", "(a|a+)+b"}) {
        re.SetExpression(nested);
        EXPECT_EQ(CodeOf([&] { re.Exec(std::string(100000, 'a') + "cb"); }), 1014) << nested;
    }
    re.SetExpression("[a-z]{1,300000}[0-9]");
    EXPECT_EQ(CodeOf([&] { re.Exec(std::string(200000, 'a') + "!1"); }), 1014);
    EXPECT_FALSE(re.Exec(std::string(1000, 'a') + "!1"));
    // Without an upper bound the search passes over the run once an attempt failed in it: no retries.
    re.SetExpression("[a-z]+[0-9]");
    EXPECT_FALSE(re.Exec(std::string(200000, 'a') + "!1"));
    re.SetExpression("[a-z]{100000}[x]");
    EXPECT_EQ(CodeOf([&] { re.Exec(std::string(150000, 'a') + "!x"); }), 1014);
    // An explicit bound replaces the default one; the message names the bound that was met.
    re.SetStepLimit(1000);
    re.SetExpression("[a-z]+[0-9]");
    std::string message;
    EXPECT_EQ(CodeOf([&] { re.Exec(std::string(1000, 'a') + "!1"); }, &message), 1014);
    EXPECT_EQ(message, re.ErrorMsg(1014) + " (more than 1000 steps)");
    re.SetStepLimit(0);

    // The searches of one replace share the bound: a block costs a search many steps, far fewer than
    // the bound, and the text holds enough blocks to pass it many times over.
    re.SetExpression("a*a*a*b|c");
    std::string blocks, small, replaced;
    for (int i = 0; i < 100; ++i)
        blocks += std::string(100, 'a') + "c";
    ASSERT_TRUE(re.Exec(blocks));
    EXPECT_EQ(re.MatchPos(0), 101);
    EXPECT_EQ(CodeOf([&] { re.Replace(blocks, "-"); }), 1014);
    // Short blocks cost little: a hundred thousand matches stay within the bound.
    for (int i = 0; i < 100000; ++i) {
        small += "aac";
        replaced += "aa-";
    }
    EXPECT_EQ(re.Replace(small, "-"), replaced);

    // A miss that would rescan the rest of the text from every "e" ends at once: "q" is needed.
    re.SetExpression("e.*q");
    EXPECT_FALSE(re.Exec(std::string(1 << 20, 'e')));

    // A nested possibly-empty loop is refused at once.
    EXPECT_EQ(CodeOf([&] { re.SetExpression("(a*)*b"); }), 106);
}

// A search that cannot succeed ends at once instead of running into the step bound: no character of
// a set every match needs occurs, or a repeat would only give back what the rest cannot take.
TEST(Regex2, HopelessSearchesEndEarlyWithTheSameResults)
{
    std::string text(4 << 20, 'a');
    for (std::size_t i = 0; i < text.size(); i += 61)
        text[i] = static_cast<char>('b' + i % 20); // b..u: never x, y or z
    const int lastMark = static_cast<int>((text.size() - 1) / 61 * 61);
    struct Case {
        const char* pattern;
        const char* tail; // appended to the text
        bool found;       // a match from just after the last b..u to the end
    } cases[] = {
        {".*[xy]", "", false},  {"a*[xy]", "", false},   {"[a-u]+[xy]", "", false}, {"(?i)a*X", "", false},
        {"a+[xy]", "!", false}, {"a*[xy]", "aax", true}, {"a+y?z", "aaz", true},
    };
    for (const Case& c : cases) {
        TRegex2 re;
        re.SetExpression(c.pattern);
        const std::string subject = text + c.tail;
        bool found = false;
        EXPECT_EQ(0, CodeOf([&] { found = re.Exec(subject); })) << c.pattern;
        EXPECT_EQ(c.found, found) << c.pattern;
        if (found) {
            EXPECT_EQ(lastMark + 2, re.MatchPos(0)) << c.pattern;
            EXPECT_EQ(static_cast<int>(subject.size()) - lastMark - 1, re.MatchLen(0)) << c.pattern;
        }
    }
}

// A group loop over more than a million characters matches: the backtrack stack grows with the text.
TEST(Regex2, LongGroupLoopsMatch)
{
    const std::string text = std::string(1'100'000, 'a') + "c";
    for (const char* pattern : {"(a|b)+c", "(a|b)*c", "(aa|a)+c"}) {
        TRegex2 re;
        re.SetExpression(pattern);
        bool found = false;
        EXPECT_EQ(0, CodeOf([&] { found = re.Exec(text); })) << pattern;
        ASSERT_TRUE(found) << pattern;
        EXPECT_EQ(1, re.MatchPos(0)) << pattern;
        EXPECT_EQ(static_cast<int>(text.size()), re.MatchLen(0)) << pattern;
    }
}

// With the prefilters off every position is attempted; on patterns whose matches are never empty,
// the must-contain, required-character and first-character hints must not change any result.
class TRegex2NoPrefilter : public TRegex2 {
public:
    TRegex2NoPrefilter() { usePrefilters_ = false; }
};

TEST(Regex2, PrefiltersNeverChangeResults)
{
    const char* atoms[] = {"a",      "b", "ab", "ba",     "[ab]", "[^a]", ".",     "\\d", "(a|b)",
                           "(ab|a)", "^", "$",  "(^a|b)", "(a)",  "x",    "(?i)A", "(b+)"};
    const char* ops[] = {"", "", "", "*", "+", "?", "{1,2}", "{0,2}", "{2}"};
    const char subjectChars[] = "ab1xA\n";
    std::mt19937 rng(1139);
    int compared = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string pattern;
        const int pieces = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < pieces; ++i) {
            pattern += atoms[rng() % std::size(atoms)];
            pattern += ops[rng() % std::size(ops)];
            if (rng() % 8 == 0)
                pattern += '|';
        }
        TRegex2 fast;
        TRegex2NoPrefilter slow;
        try {
            fast.SetExpression(pattern);
            slow.SetExpression(pattern);
        } catch (const ERegexError&) {
            continue;
        }
        for (int s = 0; s < 6; ++s) {
            std::string subject;
            const int n = static_cast<int>(rng() % 9);
            for (int i = 0; i < n; ++i)
                subject += subjectChars[rng() % (sizeof subjectChars - 1)];
            const bool slowFound = slow.Exec(subject);
            if (slowFound && slow.MatchLen(0) == 0)
                continue; // an empty match: the hints deliberately skip those
            const bool fastFound = fast.Exec(subject);
            ++compared;
            ASSERT_EQ(fastFound, slowFound) << pattern << " on " << subject;
            for (int g = 0; g < TRegex2::SubExpressionCount; ++g) {
                ASSERT_EQ(fast.MatchPos(g), slow.MatchPos(g)) << pattern << " on " << subject << " group " << g;
                ASSERT_EQ(fast.MatchLen(g), slow.MatchLen(g)) << pattern << " on " << subject << " group " << g;
            }
        }
    }
    EXPECT_GT(compared, 10000);
}

// Every match in subject, one after another by ExecNext, as "position+length " each.
std::string AllMatches(TRegex2& re, const std::string& subject)
{
    std::string found;
    if (re.Exec(subject))
        do
            found += std::to_string(re.MatchPos(0)) + "+" + std::to_string(re.MatchLen(0)) + " ";
        while (re.ExecNext());
    return found;
}

// Every later match too (ExecNext): plain strings found whole, string prefixes and anchored programs
// give the matches an attempt at every position gives.
TEST(Regex2, PrefiltersNeverChangeLaterMatches)
{
    const char* patterns[] = {"a",         "ab",      "abc",    "abab",     "ba+",        "ab(c|a)",       "aab*",
                              "^ab",       "^a",      "b$",     "ab|c",     "(ab)+",      "[ab]+",         "b+",
                              "[bc]a+",    "(a|b)c",  "(?i)AB", "ab|ba|ca", "(abc|ab)",   "(?i)(ab|BC)a?", "bc|(?i)AB",
                              "(ab|ca)b?", "(a|ab)c", "[ab]+c", "a[^c]+",   "(?i)[AB]+c", "(b|c)(a|b)*",   "(?i)ab+",
                              "[ab]c",     ".b",      "(?i)Ac"};
    std::mt19937 rng(2024);
    for (const char* pattern : patterns) {
        TRegex2 fast;
        TRegex2NoPrefilter slow;
        fast.SetExpression(pattern);
        slow.SetExpression(pattern);
        for (int s = 0; s < 300; ++s) {
            std::string subject;
            const int n = static_cast<int>(rng() % 24);
            for (int i = 0; i < n; ++i)
                subject += "abc"[rng() % 3];
            ASSERT_EQ(AllMatches(fast, subject), AllMatches(slow, subject)) << pattern << " on " << subject;
        }
    }
}

// A program that starts with a repeat of one character without an upper bound, followed by a suffix: the
// search goes on after the run where an attempt failed. Every match, its groups included, is the one an
// attempt at every position gives, in texts of words that end and do not end with the suffixes, some of
// them cut short by a NUL.
TEST(Regex2, LeadingRepeatsSkipTheirRunWithTheSameMatches)
{
    const char* patterns[] = {"[a-z]+ing",     "[a-z]+ed",     "\\w+tion",         "[A-Za-z]+ly[^A-Za-z]",
                              "[a-z]*ing",     "[a-z]{2,}ed",  "([a-z]+)(ing|ed)", "[a-z]+ing$",
                              "(?i)[a-z]+ING", "([a-z]+i)+ng", "[^ ]+ ",           "[a-z]+[0-9]",
                              ".*g",           "[a-z]+\\d*s",  "(?i)X*tion",       "[a-z]+(ly|ing)?d"};
    const char* pieces[] = {"ing", "ed", "tion", "ly", "i", "n", "g", "e", "d", "t", "s", "x", "X", "L", " ", "1"};
    std::mt19937 rng(541);
    const auto matches = [](TRegex2& re, const std::string& subject) {
        std::string found;
        if (re.Exec(subject))
            do
                for (int g = 0; g < 3; ++g)
                    found +=
                        std::to_string(re.MatchPos(g)) + "+" + std::to_string(re.MatchLen(g)) + (g < 2 ? "," : " ");
            while (re.ExecNext());
        return found;
    };
    for (const char* pattern : patterns) {
        TRegex2 fast;
        TRegex2NoPrefilter slow;
        fast.SetExpression(pattern);
        slow.SetExpression(pattern);
        for (int s = 0; s < 400; ++s) {
            std::string subject;
            const int n = static_cast<int>(rng() % 16);
            for (int i = 0; i < n; ++i)
                subject += pieces[rng() % std::size(pieces)];
            if (s % 8 == 0)
                subject += std::string(1, '\0') + "going"; // the search ends at the NUL
            ASSERT_EQ(matches(fast, subject), matches(slow, subject)) << pattern << " on " << subject;
        }
    }
}

// Strings every match starts with, case ignored or not, alone or among alternatives or with more to
// match after them, are looked for by two of their characters at once (the listing's "pair"): every match
// found so is the match an attempt at every position gives, across blocks of the scan and at the end of
// the text.
TEST(Regex2, StartStringsAreFoundByTwoCharacters)
{
    struct Case {
        const char* pattern;
        const char* pair;   // the listing's pair line
        const char* sample; // a match, put into some subjects in letters of either case
    };
    const Case cases[] = {
        {"(?i)hello", "pair [Hh] +4 [Oo]", "hello"},
        {"(?i)ab", "pair [Aa] +1 [Bb]", "ab"},
        {"(?i)abcabcabcabcabcabcab", "pair [Aa] +19 [Bb]", "abcabcabcabcabcabcab"},
        {"(?i)\xE0\xB8", "pair [\\xC0\\xE0] +1 [\\xA8\\xB8]", "\xE0\xB8"},
        {"(?i)(cat|dog)s?", "pair [C-Dc-d] +2 [GTgt]", "dogs"},
        {"(?i)a-c", "pair [Aa] +1 [-]", "a-c"},
        {"(?i)ab\\d+", "pair [Aa] +1 [Bb]", "ab12"},
        {"(?i)abc|cab", "pair [ACac] +2 [B-Cb-c]", "cab"},
    };
    const char chars[] = "aAbBcChHoOlLdDgGsStT-1\xE0\xC0\xB8\xA8 ";
    std::mt19937 rng(2026);
    for (const Case& c : cases) {
        TRegex2 fast;
        TRegex2NoPrefilter slow;
        fast.SetExpression(c.pattern);
        slow.SetExpression(c.pattern);
        EXPECT_NE(fast.Dump().find(std::string(c.pair) + "\n"), std::string::npos) << c.pattern << "\n" << fast.Dump();
        for (int s = 0; s < 300; ++s) {
            std::string subject;
            const int n = static_cast<int>(rng() % 70);
            for (int i = 0; i < n; ++i)
                subject += chars[rng() % (sizeof chars - 1)];
            if (rng() % 2 == 0) {
                std::string sample = c.sample;
                for (char& ch : sample)
                    if (rng() % 2 == 0)
                        ch = TRegex2::InvertCaseDefault(ch);
                subject.insert(rng() % (subject.size() + 1), sample);
            }
            ASSERT_EQ(AllMatches(fast, subject), AllMatches(slow, subject)) << c.pattern << " on " << subject;
        }
        // A long subject where the first characters are common, so that the pair scan takes over.
        std::string subject;
        while (subject.size() < 20000) {
            subject += chars[rng() % (sizeof chars - 1)];
            if (rng() % 64 == 0)
                subject += c.sample;
        }
        bool more = slow.Exec(subject);
        ASSERT_EQ(fast.Exec(subject), more) << c.pattern;
        int found = 0;
        while (more) {
            ASSERT_EQ(fast.MatchPos(0), slow.MatchPos(0)) << c.pattern << " match " << found;
            ASSERT_EQ(fast.MatchLen(0), slow.MatchLen(0)) << c.pattern << " match " << found;
            ++found;
            more = slow.ExecNext();
            ASSERT_EQ(fast.ExecNext(), more) << c.pattern << " after match " << found;
        }
        EXPECT_GT(found, 100) << c.pattern;
    }
}

// A plain string, or one a pattern starts with, in a long text where its first character is common (so
// that the scan for its first and last characters takes over): every match is the one an attempt at
// every position gives, up to the last bytes of the text.
TEST(Regex2, StringPrefixesInLongTexts)
{
    const char* patterns[] = {"foo",
                              "ab",
                              "aab",
                              "foo\\d+",
                              ("\xE0"
                               "b\xE0"),
                              "abcdefghijklmnopqrstuvwxyz0123456789ab"};
    const char chars[] = "aabffoo1 \xE0";
    std::mt19937 rng(2027);
    for (const char* pattern : patterns) {
        TRegex2 fast;
        TRegex2NoPrefilter slow;
        fast.SetExpression(pattern);
        slow.SetExpression(pattern);
        const std::string sample = std::string(pattern).substr(0, std::string(pattern).find('\\')) + "12";
        for (int s = 0; s < 3; ++s) {
            std::string subject;
            while (subject.size() < 5000) {
                subject += chars[rng() % (sizeof chars - 1)];
                if (rng() % 100 == 0)
                    subject += sample;
            }
            if (s == 1)
                subject += sample.substr(0, sample.size() - 2); // a match that ends the text
            const std::string expected = AllMatches(slow, subject);
            ASSERT_GT(expected.size(), 100u) << pattern;
            ASSERT_EQ(AllMatches(fast, subject), expected) << pattern;
        }
    }
}

} // namespace
