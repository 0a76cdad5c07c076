// Smart find and replace: patterns, classes, repeated wildcards, references and slots, the restarts of a
// match, matches at the first character, the "*" refusal, malformed patterns and the work a search does.
#include "app/core/tavReplace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SmartReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TtavReplace::ClearSlots();
        engine.OnMessage = [this](const std::string& m) { messages.push_back(m); };
    }
    std::string Replace(const std::string& text, const std::string& pattern, const std::string& replacement,
                        bool all = true, bool matchCase = false)
    {
        std::string result;
        engine.Replace(text, pattern, replacement, all, matchCase, result);
        return result;
    }
    TtavReplace engine;
    std::vector<std::string> messages;
};

struct ReplaceCase {
    const char* text;
    const char* pattern;
    const char* replacement;
    bool all;
    const char* result;
    int slot;          // the slot to check, -1 for none
    const char* value; // its content
};

TEST_F(SmartReplaceTest, PatternsReplaceAsTheTableSays)
{
    const ReplaceCase cases[] = {
        // Every bold run becomes a strong one, the one at the very start included.
        {"<b>a</b> and <b>bc</b>.", "<b>[*1:</b>]", "<strong>[1:]</strong>", true,
         "<strong>a</strong> and <strong>bc</strong>.", 1, "bc||"},
        {"<b>a</b> and <b>bc</b>.", "<b>[*1:</b>]", "<strong>[1:]</strong>", false, "<strong>a</strong> and <b>bc</b>.",
         1, "a||"},
        // A repeated wildcard takes pieces up to the until text.
        {"a,b,c,;d,", "[A1:,|;]", "[1:-]", false, "a-b-c-;d,", 1, "a||b||c||"},
        // A character outside the class between the scan position and the next stop ends the repetition.
        {"a,b,c;d,", "[A1:,|;]", "[1:-]", false, "a-b-c;d,", 1, "a||b||"},
        // The first abc fails on the x; the match restarts after it and takes the second.
        {"abcx12.abc34.", "abc[N2:.]", "<[2:]>", true, "abcx12.<34>", 2, "34||"},
        // A separator joins the pieces; an empty replacement deletes the match.
        {"k=1;2;3;.", "k=[N3:;|.]", "[3:+]", true, "1+2+3+.", 3, "1||2||3||"},
        {"x<i>y</i>z", "<i>[*0:</i>]", "", true, "xz", 0, "y||"},
        // "~~" is a line break in both texts.
        {"a\r\nb\r\nc", "a~~[A4:~~]", "[4:]~~", true, "b\r\nc", 4, "b||"},
        {"one\r\ntwo", "one~~", "1~~", true, "1\r\ntwo", -1, ""},
        // A leading wildcard's match begins with what it takes, not one character before.
        {"ab. cd.", "[A1:.]", "<[1:]>", true, "<ab> <cd>", 1, "cd||"},
        // A literal is found anywhere after the scan position: text between the parts is skipped.
        {"1 a 2 b 3", "a[*5: ]b", "X", true, "1 X 3", 5, "||"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        TtavReplace::ClearSlots();
        EXPECT_EQ(Replace(c.text, c.pattern, c.replacement, c.all), c.result);
        if (c.slot >= 0) {
            EXPECT_EQ(TtavReplace::Slot(c.slot), c.value);
        }
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SmartReplaceTest, ClassLettersInEitherCaseAndUnknownOnes)
{
    struct Case {
        const char* cls;
        const char* taken; // what the class takes before the stop "#"
        const char* refused;
    } cases[] = {
        {"*", "a 1\r\n\t<", ""},  {"A", "abcXYZ", "a1"},  {"S", "   ", " a"},       {"N", "0123456789", "1a"},
        {"C", "\r\n\n\r", "\r "}, {"W", " \t\r\n", " a"}, {"T", "</h1>a6", "<h7>"},
    };
    for (const Case& c : cases) {
        for (std::string letter : {std::string(c.cls), std::string(1, static_cast<char>(std::tolower(c.cls[0])))}) {
            SCOPED_TRACE(letter);
            int s = 0, e = 0;
            const std::string pattern = "=[" + letter + "1:#]";
            const std::string good = std::string("=") + c.taken + "#";
            ASSERT_TRUE(engine.Find(good, pattern, 0, true, s, e));
            EXPECT_EQ(s, 1);
            EXPECT_EQ(e, static_cast<int>(good.size()) + 1);
            EXPECT_EQ(TtavReplace::Slot(1), std::string(c.taken) + "||");
            if (*c.refused) {
                EXPECT_FALSE(engine.Find(std::string("=") + c.refused + "#", pattern, 0, true, s, e));
            }
        }
    }
    int s = 0, e = 0;
    EXPECT_FALSE(engine.Find("=a#", "=[Q1:#]", 0, true, s, e)); // unknown class
    EXPECT_FALSE(engine.Find("=a#", "=[*1:#", 0, true, s, e));  // no "]"
}

TEST_F(SmartReplaceTest, FindSelectsTheMatchAndLooksAfterItsStart)
{
    int s = 0, e = 0;
    ASSERT_TRUE(engine.Find("abcx12.abc34.", "abc[N2:.]", 0, true, s, e));
    EXPECT_EQ(s, 8);
    EXPECT_EQ(e, 14); // just after the last matched character
    EXPECT_EQ(TtavReplace::MatchStart(), 8);
    EXPECT_EQ(TtavReplace::MatchEnd(), 13);
    // A match at the start position itself is found from the position before it only.
    ASSERT_TRUE(engine.Find("abc abc", "abc", 0, true, s, e));
    EXPECT_EQ(s, 1);
    ASSERT_TRUE(engine.Find("abc abc", "abc", 1, true, s, e));
    EXPECT_EQ(s, 5);
    EXPECT_FALSE(engine.Find("abc abc", "abc", 5, true, s, e));
}

TEST_F(SmartReplaceTest, CaseFoldsAsciiLettersOnly)
{
    int s = 0, e = 0;
    EXPECT_TRUE(engine.Find("xABC", "abc", 0, false, s, e));
    EXPECT_FALSE(engine.Find("xABC", "abc", 0, true, s, e));
    // Windows-1251 accented letters compare exactly: \xE9 and \xC9 differ.
    EXPECT_FALSE(engine.Find("x\xC9", "\xE9", 0, false, s, e));
    EXPECT_TRUE(engine.Find("x\xE9", "\xE9", 0, false, s, e));
}

TEST_F(SmartReplaceTest, BadReferencesAndEmptySlotsLeaveTheTextAlone)
{
    for (const char* replacement : {"[7:]", "[1:x", "[1x]", "[32:x]", "[x:y]", "[:y]", "a[1:]b[9:]"}) {
        SCOPED_TRACE(replacement);
        TtavReplace::ClearSlots();
        std::string result;
        EXPECT_FALSE(engine.Replace("<b>a</b>", "<b>[*1:</b>]", replacement, true, false, result));
        EXPECT_EQ(result, "<b>a</b>");
    }
}

TEST_F(SmartReplaceTest, SlotsOutliveTheRunAndTheInstance)
{
    Replace("<b>kept</b>", "<b>[*3:</b>]", "[3:]");
    TtavReplace other;
    std::string result;
    // Slot 3 was filled by the other instance's run; this pattern fills only slot 4.
    EXPECT_TRUE(other.Replace("x=1.", "x=[N4:.]", "[3:][4:]", true, false, result));
    EXPECT_EQ(result, "kept1");
}

TEST_F(SmartReplaceTest, StarAtEitherEndIsRefusedWithTheMessage)
{
    for (auto [pattern, replacement] :
         std::vector<std::pair<const char*, const char*>>{{"*a", "b"}, {"a*", "b"}, {"a", "*b"}, {"a", "b*"}}) {
        std::string result;
        EXPECT_FALSE(engine.Replace("a*a", pattern, replacement, true, false, result));
        EXPECT_EQ(result, "a*a");
    }
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "\"*\" not allowed at beginning or end of");
    EXPECT_EQ(Replace("a*a", "a", ""), "*"); // an empty replacement is not checked
}

TEST_F(SmartReplaceTest, MalformedPatternsMatchNothing)
{
    const std::string many = [] {
        std::string p;
        for (int i = 0; i < 10000; ++i)
            p += "[*1:x]";
        return p;
    }();
    for (const std::string& pattern :
         {std::string("["), std::string("[*"), std::string("[*99:x]"), std::string("[*1:]"), std::string("[*1:x|]"),
          std::string("[*:x]"), std::string("[]"), std::string("a[*1:x]b["), many}) {
        SCOPED_TRACE(pattern.substr(0, 20));
        int s = 0, e = 0;
        EXPECT_FALSE(engine.Find("ax x x b", pattern, 0, false, s, e));
        EXPECT_EQ(Replace("ax x x b", pattern, "r"), "ax x x b");
    }
}

TEST_F(SmartReplaceTest, LeadingWildcardReplaceAllEndsAndMovesOn)
{
    // Every run of the leading wildcard fails except where letters end in a stop; replace-all steps on
    // after each and ends at the text's end.
    EXPECT_EQ(Replace("1a.2b.", "[A1:.]", "[1:]!"), "1a!2b!");
    // An abandoned replacement (its slot reference names an empty slot) still moves forward.
    EXPECT_EQ(Replace("a.b.c.", "[A1:.]", "[2:]"), "a.b.c.");
}

TEST_F(SmartReplaceTest, RestartsReadTheTextAboutOnce)
{
    // 100,000 occurrences of the first literal, each failing on its wildcard: every restart goes on
    // after the last failed literal, and the searches remember their answers.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<b>x1</b>";
    const unsigned long long before = TtavReplace::ScanCount();
    int s = 0, e = 0;
    EXPECT_FALSE(engine.Find(text, "<b>[N1:</b>]", 0, true, s, e));
    EXPECT_LT(TtavReplace::ScanCount() - before, 4 * text.size());
    // A stop that never comes and a leading wildcard: the same.
    const unsigned long long mid = TtavReplace::ScanCount();
    EXPECT_FALSE(engine.Find(std::string(200000, 'a'), "[A1:.]", 0, true, s, e));
    EXPECT_LT(TtavReplace::ScanCount() - mid, 4 * 200000ull);
    // Replace-all of 100,000 matches builds its result in one pass.
    const unsigned long long last = TtavReplace::ScanCount();
    std::string bold;
    for (int i = 0; i < 100000; ++i)
        bold += "<b>x</b> ";
    const std::string result = Replace(bold, "<b>[*1:</b>]", "<i>[1:]</i>");
    EXPECT_EQ(result.substr(0, 18), "<i>x</i> <i>x</i> ");
    EXPECT_EQ(result.size(), bold.size());
    EXPECT_LT(TtavReplace::ScanCount() - last, 4 * bold.size());
}

} // namespace
