// Pattern replace ("regreplace", "regreplaceall"): literals, bracket elements, captures and the rules
// that keep every search finite.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "script/ScriptError.h"
#include "script/tavPatternReplace.h"

namespace {

struct ReplaceCase {
    const char* text;
    const char* pattern;
    const char* replacement;
    bool all;
    bool matchCase;
    const char* result;
};

TEST(PatternReplace, Table)
{
    const ReplaceCase cases[] = {
        // Literals: the first match, or every match left to right, never inside inserted text.
        {"a-b-c", "-", "+", false, true, "a+b-c"},
        {"a-b-c", "-", "+", true, true, "a+b+c"},
        {"aaa", "a", "aa", true, true, "aaaaaa"},
        {"abc", "", "x", true, true, "abc"},
        {"abc", "zz", "x", true, true, "abc"},
        // Bold text without its tags.
        {"x <b>bold</b> y <b>two</b>", "<b>[*0:</b>]", "[0:]", false, true, "x bold y <b>two</b>"},
        {"x <b>bold</b> y <b>two</b>", "<b>[*0:</b>]", "[0:]", true, true, "x bold y two"},
        // Class N: a letter in the run fails the element and the search moves on.
        {"n=1a; n=22;", "n=[N0:;]", "<[0:]>", false, true, "n=1a; <22>"},
        {"id:x9 id:42!", "id:[n3:!]", "#[3:]", true, true, "id:x9 #42"},
        // Case: false finds capitals in small letters; the text and the captures keep their own letters.
        {"xx abc yy", "ABC", "Z", false, false, "xx Z yy"},
        {"xx abc yy", "ABC", "Z", false, true, "xx abc yy"},
        {"<B>Hi</B>", "<b>[*0:</b>]", "[0:]", false, false, "Hi"},
        // "~~" is a line break in both.
        {"a~b", "~", "~~", false, true, "a\r\nb"},
        {"a\r\nb", "~~", "+", false, true, "a+b"},
        // Several runs before a terminator, with the separator expansion.
        {"ab,cd,ef;gh", "[A0:,|;]", "<[0:-]>", false, true, "<ab-cd->ef;gh"},
        {"k=ab,cd,;", "k=[A1:,|;]", "[1:+]", false, true, "ab+cd+;"},
        // A bracket-first match covers its runs from their first character.
        {"12x34x", "[N0:x]", "<[0:]>", true, true, "<12><34>"},
        {"ab12x", "[N0:x]", "<[0:]>", false, true, "ab<12>"},
        // An empty replacement removes every match, the one at the start too.
        {"-a-b-", "-", "", true, true, "ab"},
        {"<i>x</i><i>y</i>", "<i>[*0:</i>]", "", true, true, ""},
        // An empty slot, a bad index or a malformed reference leaves the match; replace-all goes on.
        {"<b>1</b>", "<b>[*0:</b>]", "[1:]", true, true, "<b>1</b>"},
        {"<b>1</b>", "<b>[*0:</b>]", "[32:]", true, true, "<b>1</b>"},
        {"<b>1</b>", "<b>[*0:</b>]", "[0]", true, true, "<b>1</b>"},
        {"<b>1</b>", "<b>[*0:</b>]", "[0:", true, true, "<b>1</b>"},
        {"a1 b2", "[A0:1]", "[5:]x", true, true, "a1 b2"},
        // "||" in captured text survives.
        {"<b>a||b</b>", "<b>[*0:</b>]", "[0:]", false, true, "a||b"},
        // Malformed patterns find nothing.
        {"abc", "a[N0:", "x", true, true, "abc"},
        {"abc", "a[Q0:b]", "x", true, true, "abc"},
        {"abc", "a[N32:b]", "x", true, true, "abc"},
        {"abc", "a[Nx:b]", "x", true, true, "abc"},
        {"abc", "a[N0:]", "x", true, true, "abc"},
        {"abc", "a[N0b]", "x", true, true, "abc"},
        // The other classes: blanks only, white space, line ends only, tag letters.
        {"a   xb", "a[S0:x]", "<[0:]>", false, true, "<   >b"},
        {"a \tx", "a[S0:x]", "<[0:]>", false, true, "a \tx"},
        {"a\t\r\n x", "a[W0:x]", "<[0:]>", false, true, "<\t\r\n >"},
        {"a\r\nx a \r\nx", "a[C0:x]", "[0:]", true, true, "\r\n a \r\nx"},
        {"<h6>/</h1>!", "[T0:!]", "([0:])", false, true, "(<h6>/</h1>)"},
        {"<h7>!", "[T0:!]", "([0:])", false, true, "<h7(>)"}, // 7 is no tag character
        // A terminator that never comes fails the element; runs stop at it.
        {"ab,cd", "[A0:,|;]", "[0:]", false, true, "ab,cd"},
        {"ab,cd;ef,", "[A0:,|;]", "[0:+]", false, true, "ab+cd;ef,"},
        // Only a to z are letters to class A and to the case flag.
        {"\xE8\xEC\xFF=\xC2\xE0\xF1\xFF;", "=[A0:;]", "", false, true, "\xE8\xEC\xFF=\xC2\xE0\xF1\xFF;"},
        {"\xEF\xF0\xE8\xE2\xE5\xF2", "\xCF\xD0\xC8", "x", false, false, "\xEF\xF0\xE8\xE2\xE5\xF2"},
        {"\xEF\xF0\xE8\xE2\xE5\xF2", "\xEF\xF0\xE8", "x", false, false, "x\xE2\xE5\xF2"},
        // A literal that never occurs after the first one ends the search.
        {"aaaa", "a[*0:zz]", "x", true, true, "aaaa"},
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(script::PatternReplace(c.text, c.pattern, c.replacement, c.all, c.matchCase), c.result)
            << c.text << " | " << c.pattern << " | " << c.replacement;
}

TEST(PatternReplace, StarAtEitherEnd)
{
    const char* const message = "\"*\" not allowed at beginning or end of";
    for (const auto& [pattern, replacement] : {std::pair{"*a", "x"}, {"a*", "x"}, {"a", "*x"}, {"a", "x*"}}) {
        try {
            script::PatternReplace("abc", pattern, replacement, true, true);
            ADD_FAILURE() << pattern << " " << replacement;
        } catch (const EtavScriptError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    EXPECT_EQ(script::PatternReplace("a*", "a", "", true, true), "*"); // an empty replacement is allowed
}

TEST(PatternReplace, Words)
{
    EXPECT_EQ(scripttest::Run("'a-b-c' '-' '+' true regreplace"), "'a+b-c'");
    EXPECT_EQ(scripttest::Run("'a-b-c' '-' '+' true regreplaceall"), "'a+b+c'");
    EXPECT_EQ(scripttest::Run("'abc' 'B' 'x' false regreplaceall"), "'axc'");
    EXPECT_EQ(scripttest::Run("'abc' '*b' 'x' true regreplaceall"), "error: \"*\" not allowed at beginning or end of");
    TtavScript s;
    EXPECT_EQ(s.PatternReplace("a1b22", "[N0:b]", "<[0:]>", true, true), "a<1>22");
}

TEST(PatternReplace, ResultLengthIsBounded)
{
    EXPECT_THROW(script::PatternReplace(std::string(100, 'a'), "a", "bbbb", true, true, 200), EtavScriptError);
}

} // namespace
