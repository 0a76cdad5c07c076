#include "editor/regex/SmallRegex.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct MatchRow {
    std::string expr;
    std::string input;
    int pos; // 1-based, 0 = no match
    int len;
    std::vector<std::pair<int, int>> groups = {}; // (pos, len) of groups 1.. ; (-1, -1) when unmatched
};

// "\xF6" alone is a digit class and "\xD6" a non-digit; the Cyrillic letters of the code page are
// \xE0-\xFF (small, with \xB8) and \xC0-\xDF (capitals, with \xA8).
const MatchRow kMatches[] = {
    {"L:L", "xL:Ly", 2, 3},
    {"a*", "", 1, 0},
    {"x*$", "abc", 0, 0},
    {"c$", "abc", 3, 1},
    {"abc", "ABC", 0, 0},
    {"abc", "xxabcabc", 3, 3},
    {"ab*", "abbbc", 1, 4},
    {"ab*", "ac", 1, 1},
    {"ab+c", "ac abbc", 4, 4},
    {"ab?c", "ac", 1, 2},
    {"a.c", "a\nc", 1, 3},
    {"^ab", "xab", 0, 0},
    {"^ab", "abx", 1, 2},
    {"a|b|c", "xxc", 3, 1},
    {"(a|b)+c", "xabbac", 2, 5, {{5, 1}}},
    {"(a)(b)?", "ac", 1, 1, {{1, 1}, {-1, -1}}},
    {"(ab)*c", "ababc", 1, 5, {{3, 2}}},
    {"x(a*)y", "xy", 1, 2, {{2, 0}}},
    {"a*(bcd)?x", "aax", 1, 3},
    {"a]{}", "a]{}", 1, 4},
    {"\\d+", "ab123c", 3, 3},
    {"\\D+", "12ab3", 3, 2},
    {"\\w+", "1a_b2", 2, 3},
    {"\\W", "ab1", 3, 1},
    {"\xF6\xF6", "a12", 2, 2},
    {"\xD6", "12a", 3, 1},
    {"\\\xF6", "1\xF6", 2, 1},
    {"a\\nb\\r\\t\\e", "a\nb\r\t\x1B", 1, 6},
    {"\\x41\\x6a", "zAj", 2, 2},
    {"\\.\\*", "a.*", 2, 2},
    {"[]]", "a]", 2, 1},
    {"[a-]+", "x-a-", 2, 3},
    {"[-a]+", "x-a", 2, 2},
    {"[^abc]", "abcd", 4, 1},
    {"[^a]", "a", 0, 0},
    {"[a-c]+", "xbcad", 2, 3},
    {"[\\d]+", "x42", 2, 2},
    {"[\xF6]+", "x42", 2, 2},
    {"[\\w]+", "1ab_2", 2, 3},
    {"[\\n]", "a\n", 2, 1},
    {"[\\x41-\\x43]+", "ABCD", 1, 3},
    {"[\\]]", "]", 1, 1},
    {"[\xE0-\xFF]+", "\xC0\xE0\xB8\xFF\xA8", 2, 3},
    {"[\xC0-\xDF]+", "\xE0\xC0\xA8\xDF\xB8", 2, 3},
    {"[\xE0-\xDF]+", "a\xE0\xB8\xC0\xA8z", 2, 4},
    {"ab", std::string("a\0ab", 4), 0, 0},
    {"L:L|X;X", "aX;Xb", 2, 3},
    {"<script[^>]*>", "x<b><script type=js>", 5, 16},
    {"()", "abc", 1, 0, {{1, 0}}},
};

TEST(SmallRegex, MatchesTable)
{
    for (const auto& row : kMatches) {
        SCOPED_TRACE(row.expr + " on " + row.input);
        TSmallRegex re;
        re.SetExpression(row.expr);
        bool found = re.Exec(row.input);
        ASSERT_EQ(found, row.pos != 0);
        if (!found) {
            EXPECT_EQ(re.MatchPos(0), -1);
            EXPECT_EQ(re.SubExprMatchCount(), 0);
            continue;
        }
        EXPECT_EQ(re.MatchPos(0), row.pos);
        EXPECT_EQ(re.MatchLen(0), row.len);
        for (std::size_t g = 0; g < row.groups.size(); ++g) {
            EXPECT_EQ(re.MatchPos(static_cast<int>(g + 1)), row.groups[g].first) << "group " << g + 1;
            EXPECT_EQ(re.MatchLen(static_cast<int>(g + 1)), row.groups[g].second) << "group " << g + 1;
        }
    }
}

TEST(SmallRegex, ErrorsTable)
{
    const std::pair<std::string, std::string> rows[] = {
        {"[z-a]", "Invalid [] range"},
        {"[abc", "Unmatched []"},
        {"[", "Unmatched []"},
        {"[a\\", "Trailing \\"},
        {"ab\\", "Trailing \\"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
        {"(ab", "unmatched ()"},
        {"ab)", "unmatched ()"},
        {"a**", "nested *?+"},
        {"a+?", "nested *?+"},
        {"*a", "?+* follows nothing"},
        {"a|+", "?+* follows nothing"},
        {"(a*)*", "*+ operand could be empty"},
        {"(a?)+", "*+ operand could be empty"},
        {"()*", "*+ operand could be empty"},
        {"a\\x4", "No hex code after \\x"},
        {"\\x", "No hex code after \\x"},
        {"\\xG1", "Bad hex digit \"G\""},
        {"\\x1z", "Bad hex digit \"z\""},
        {"[\\x4", "No hex code after \\x"},
    };
    for (const auto& [expr, message] : rows) {
        SCOPED_TRACE(expr);
        TSmallRegex re;
        try {
            re.SetExpression(expr);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // A failed compilation leaves no program.
        EXPECT_FALSE(re.HasProgram());
    }
    // "?" of an item that can be empty is allowed.
    TSmallRegex ok;
    EXPECT_NO_THROW(ok.SetExpression("(a*)?b"));
    EXPECT_TRUE(ok.Exec("b"));
}

TEST(SmallRegex, ProgramFormat)
{
    TSmallRegex re;
    re.SetExpression("ab*");
    // magic, BRANCH(next 3+4+3=... to END), EXACTLY "a", STAR -> EXACTLY "b", END
    const std::vector<std::uint8_t> expected = {
        156,                // magic
        6,   0, 16,         // BRANCH, next -> END
        8,   0, 5,  'a', 0, // EXACTLY "a"
        10,  0, 8,          // STAR, next -> END
        8,   0, 0,  'b', 0, // EXACTLY "b" (operand of STAR)
        0,   0, 0,          // END
    };
    EXPECT_EQ(re.Program(), expected);
    EXPECT_EQ(re.RequiredFirst(), 'a');
    EXPECT_FALSE(re.Anchored());
}

TEST(SmallRegex, Hints)
{
    TSmallRegex re;
    re.SetExpression("^abc");
    EXPECT_TRUE(re.Anchored());
    EXPECT_EQ(re.RequiredFirst(), 0);
    EXPECT_FALSE(re.Exec("xabc")); // one attempt only

    re.SetExpression("a*xyz(bcd)?q");
    EXPECT_EQ(re.MustContain(), "xyz");
    EXPECT_FALSE(re.Exec("aaxybcdq"));
    EXPECT_TRUE(re.Exec("aaxyzq"));

    // Nothing inside an optional part may become the string every match holds.
    re.SetExpression("a*(bcd)?x");
    EXPECT_EQ(re.MustContain(), "x");
    ASSERT_TRUE(re.Exec("aax"));
    EXPECT_EQ(re.MatchLen(0), 3);

    re.SetExpression("a|b");
    EXPECT_EQ(re.RequiredFirst(), 0);
    EXPECT_TRUE(re.MustContain().empty());
}

TEST(SmallRegex, ExpressionAndInputRules)
{
    TSmallRegex re;
    EXPECT_EQ(re.SubExprMatchCount(), 0);
    EXPECT_EQ(re.MatchPos(0), -1);
    try {
        re.Exec("abc");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Not assigned expression property");
    }
    try {
        re.Compile();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "NULL argument");
    }

    re.SetExpression("b");
    // An empty text keeps the program compiled last.
    re.SetExpression("");
    EXPECT_TRUE(re.Exec("abc"));

    // A failed compilation drops the old program too.
    re.SetExpression("b");
    EXPECT_THROW(re.SetExpression("b("), Exception);
    EXPECT_THROW(re.Exec("abc"), Exception);

    re.SetExpression("(a)(b)(c)?");
    ASSERT_TRUE(re.Exec("zab"));
    EXPECT_EQ(re.SubExprMatchCount(), 3);
    EXPECT_EQ(re.MatchPos(10), -1);
    EXPECT_EQ(re.MatchLen(-1), -1);
    EXPECT_EQ(re.MatchPos(3), -1);
}

// A search in place sees its input only, whatever follows it in memory (a line of the editor is followed by
// its line break and the next line): every kind of node stops at the input's end as at a NUL.
TEST(SmallRegex, AnInPlaceSearchReadsNothingPastItsInput)
{
    struct Case {
        const char* expr;
        std::size_t cut; // the input is the text up to here
        bool matchesCut;
    };
    const std::string text = "ab<script\r\n>xyz99";
    const Case cases[] = {
        {"<s[^>]*>", 9, false}, {"<script\r", 9, false}, {"<script", 9, true},   {"t.", 9, false},
        {"t$", 9, true},        {"ipt.*$", 9, true},     {"[^x]+x", 9, false},   {"script[\r]*", 9, true},
        {"9$", 16, true},       {"y[z9]*$", 16, true},   {"z\\d\\d", 16, false}, {"\\d+", 16, true},
    };
    for (const Case& c : cases) {
        TSmallRegex re;
        re.SetExpression(c.expr);
        const std::string_view in(text.data(), c.cut);
        EXPECT_EQ(re.ExecInPlace(in), c.matchesCut) << c.expr;
        EXPECT_EQ(re.Exec(in), c.matchesCut) << c.expr;
        if (c.matchesCut) {
            EXPECT_LE(static_cast<std::size_t>(re.MatchPos(0) - 1 + re.MatchLen(0)), c.cut) << c.expr;
        }
    }
}

TEST(SmallRegex, SizeLimit)
{
    // Each "\\x41" is one 5-byte EXACTLY node (opcode, next offset, character, NUL): a program is the magic byte,
    // a BRANCH, the nodes and END.
    auto expr = [](std::size_t nodes) {
        std::string s;
        for (std::size_t i = 0; i < nodes; ++i)
            s += "\\x41";
        return s;
    };
    const std::size_t fits = (TSmallRegex::MaxProgramSize - 1 - 1 - 3 - 3) / 5;
    TSmallRegex re;
    EXPECT_NO_THROW(re.SetExpression(expr(fits)));
    EXPECT_LT(re.Program().size(), TSmallRegex::MaxProgramSize);
    try {
        re.SetExpression(expr(fits + 1));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "regexp too big");
    }
}

TEST(SmallRegex, PathologicalSearchesEndWithoutAMatch)
{
    // The "b" or "c" each expression needs is there, so only a bounded search ends these.
    const std::string shortRun = std::string(10000, 'a') + "xbc";
    const std::string longLine = std::string(1 << 20, 'a') + "xbc";
    for (const char* expr : {"(a|a)*b", "(a|aa)*c", "(a*)?(a*)?(a*)?b", "(a|b)*c"}) {
        for (const std::string* input : {&shortRun, &longLine}) {
            SCOPED_TRACE(std::string(expr) + " on " + std::to_string(input->size()));
            TSmallRegex re;
            re.SetExpression(expr);
            EXPECT_FALSE(re.Exec(*input));
            EXPECT_TRUE(re.BudgetExhausted());
        }
    }
}

// Group loops repeated many times match: backtracking keeps its choices on the heap, so neither a
// nesting bound nor the machine stack limits them.
TEST(SmallRegex, LongGroupLoopsMatch)
{
    auto times = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    const struct {
        std::string expr, input;
        int len;
        std::pair<int, int> group1;
    } rows[] = {
        {"x(a|b)*y", "x" + times("ab", 1000) + "y", 2002, {2001, 1}},
        {"(a|b)+c", std::string(1500, 'a') + "c", 1501, {1500, 1}},
        {"(ab)+", times("ab", 2000), 4000, {3999, 2}},
        {"(ab)+", times("ab", 100000), 200000, {199999, 2}},
        {"x(a|b)*y", "x" + times("ab", 1000) + "z", 0, {0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expr + " on " + std::to_string(row.input.size()));
        TSmallRegex re;
        re.SetExpression(row.expr);
        const bool found = re.Exec(row.input);
        EXPECT_FALSE(re.BudgetExhausted());
        ASSERT_EQ(found, row.len != 0);
        if (!found)
            continue;
        EXPECT_EQ(re.MatchPos(0), 1);
        EXPECT_EQ(re.MatchLen(0), row.len);
        EXPECT_EQ(re.MatchPos(1), row.group1.first);
        EXPECT_EQ(re.MatchLen(1), row.group1.second);
    }
}

// The machine stack does not grow with the input: a long loop matches on a thread with a small stack.
TEST(SmallRegex, LongLoopsNeedNoMachineStack)
{
    struct Job {
        std::string input;
        bool found = false;
    } job;
    for (int i = 0; i < 100000; ++i)
        job.input += "ab";
    job.input += "c";
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      auto* j = static_cast<Job*>(arg);
                      TSmallRegex re;
                      re.SetExpression("((a|b)(a|b))+c");
                      j->found = re.Exec(j->input) && re.MatchLen(0) == static_cast<int>(j->input.size());
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.found);
}

// Short texts over a small alphabet, the same in every run.
class TRandomTexts {
public:
    TRandomTexts(std::string_view Alphabet, unsigned Seed) : alphabet_(Alphabet), seed_(Seed) {}
    // A text of fewer than MaxLen characters.
    std::string Next(unsigned MaxLen)
    {
        std::string text;
        for (unsigned n = Pick(MaxLen); n > 0; --n)
            text += alphabet_[Pick(static_cast<unsigned>(alphabet_.size()))];
        return text;
    }

private:
    unsigned Pick(unsigned N)
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % N;
    }

    std::string_view alphabet_;
    unsigned seed_;
};

// A search passes over the starts whose first few characters cannot begin a match: it finds what trying
// every start finds (an expression anchored in a group, tried on every rest of the input, has no such hint).
TEST(SmallRegex, StartsPassedOverHideNoMatch)
{
    const char* const exprs[] = {"<[Ss][^>]*>", "</[Ss]", "</[Ss][Cc]>", "<([Ss])(x)a", "<a[^b]s/", "<[^a]b",
                                 "<a|<b",       "ab*c",   "<\\dx",       "<.x",         "<s?x"};
    TRandomTexts texts("<>/sSabx1 ", 12345);
    for (const char* expr : exprs) {
        TSmallRegex re;
        re.SetExpression(expr);
        TSmallRegex anchored;
        anchored.SetExpression(std::string("^(") + expr + ")");
        for (int round = 0; round < 400; ++round) {
            const std::string input = texts.Next(12);
            int pos = 0, len = 0;
            for (std::size_t at = 0; at <= input.size() && pos == 0; ++at)
                if (anchored.Exec(input.substr(at))) {
                    pos = static_cast<int>(at) + 1;
                    len = anchored.MatchLen(0);
                }
            ASSERT_EQ(re.Exec(input), pos != 0) << expr << " in \"" << input << "\"";
            if (pos != 0) {
                EXPECT_EQ(re.MatchPos(0), pos) << expr << " in \"" << input << "\"";
                EXPECT_EQ(re.MatchLen(0), len) << expr << " in \"" << input << "\"";
            }
        }
    }
}

// Attempts at single places, taken in order, find the search's match and spend its steps; one that would
// pass its budget ends without a match and says so.
TEST(SmallRegex, AttemptsAtEachPlaceFindWhatTheSearchFinds)
{
    const char* const exprs[] = {
        "<[Ss][^>]*>", "</[Ss][Cc]>", "<([Ss])(x)a", "<a|<b", "ab*c", "<s?x", "^<s", "a*", "(a|b)*x", "s$", "<(a|aa)*s",
        "<.[ab]b[^a]x\\d\\w\\W", "s.x\\D[^x]\\d", "aS.a",
        // Straight nodes of strings and sets checked byte by byte, and more of them than that takes.
        "</[Ss]ab<[xs]>", "<s[Ss]/<s[Ss]/<s[Ss]/<s[Ss]/<s"};
    TRandomTexts texts("<>/sSabx1 ", 777);
    for (const char* expr : exprs) {
        TSmallRegex re;
        re.SetExpression(expr);
        for (int round = 0; round < 300; ++round) {
            const std::string input = texts.Next(14);
            const bool found = re.ExecInPlace(input);
            const int pos = re.MatchPos(0), len = re.MatchLen(0);
            const long long searchSteps = re.StepsUsed();
            long long steps = 0;
            int at = 0, attempt = -1;
            for (; at <= static_cast<int>(input.size()) && attempt < 0; ++at)
                attempt = re.MatchAt(input, static_cast<std::size_t>(at), steps, 1'000'000);
            ASSERT_EQ(attempt >= 0, found) << expr << " in \"" << input << "\"";
            if (found) {
                EXPECT_EQ(at, pos) << expr << " in \"" << input << "\"";
                EXPECT_EQ(attempt, len) << expr << " in \"" << input << "\"";
                EXPECT_EQ(re.MatchLen(0), len) << expr << " in \"" << input << "\"";
            }
            // A search that finds no text every match holds tries no place.
            if (found || re.MustContain().empty() || input.find(re.MustContain()) != std::string::npos) {
                EXPECT_EQ(steps, searchSteps) << expr << " in \"" << input << "\"";
            }
        }
    }
    TSmallRegex re;
    re.SetExpression("<(a|aa)*s");
    long long steps = 0;
    EXPECT_EQ(re.MatchAt("<aaaaaaaaaaaaaaaaaaaaaaaab<s", 0, steps, 5000), -1);
    EXPECT_TRUE(re.BudgetExhausted());
    EXPECT_GT(steps, 5000);
    EXPECT_EQ(re.MatchAt("<s", 0, steps = 0, 5000), 2);
    EXPECT_FALSE(re.BudgetExhausted());
}

// A match of straight nodes alone (no repeat, no group) takes one step more for its end: an attempt
// given fewer steps than the whole match takes ends without a match and says so, one given enough finds it.
TEST(SmallRegex, StraightMatchesSpendTheirEndStep)
{
    const std::pair<const char*, const char*> cases[] = {
        {"</[Ss][Cc][Rr]>", "</ScR>"}, {"ab", "ab"}, {"<", "<"}, {"<[^>]x\\d", "<ax1"}};
    for (const auto& [expr, input] : cases) {
        TSmallRegex re;
        re.SetExpression(expr);
        long long full = 0;
        const int len = re.MatchAt(input, 0, full, 1'000'000);
        ASSERT_EQ(len, static_cast<int>(std::strlen(input))) << expr;
        ASSERT_TRUE(re.ExecInPlace(input)) << expr;
        EXPECT_EQ(full, re.StepsUsed()) << expr;
        for (long long budget = 0; budget <= full; ++budget) {
            long long steps = 0;
            const int attempt = re.MatchAt(input, 0, steps, budget);
            EXPECT_EQ(attempt, budget < full ? -1 : len) << expr << " with " << budget;
            EXPECT_EQ(re.BudgetExhausted(), budget < full) << expr << " with " << budget;
            EXPECT_EQ(re.MatchLen(0), budget < full ? -1 : len) << expr << " with " << budget;
            if (budget < full)
                EXPECT_GT(steps, budget) << expr << " with " << budget;
            else
                EXPECT_EQ(steps, full) << expr;
        }
    }
}

// A repeat of a set followed by a character outside it runs possessively; with the character in a group
// the repeat gives its counts back one by one. Both find the same matches, by search and by attempts.
TEST(SmallRegex, PossessiveRunsFindWhatGivingBackFinds)
{
    const std::pair<const char*, const char*> pairs[] = {{"<[^>]*>", "<[^>]*(>)"},
                                                         {"<[Ss][^>]+>", "<[Ss][^>]+(>)"},
                                                         {"a[^b]*bx", "a[^b]*(b)x"},
                                                         {"[^\\n]*\\n", "[^\\n]*(\\n)"},
                                                         {"x*y", "x*(y)"},
                                                         {"\\d*a", "\\d*(a)"},
                                                         {"<\\w+ ", "<\\w+( )"},
                                                         {"[ab]*>b", "[ab]*(>)b"},
                                                         {"(<[^>]*>)+s", "(<[^>]*(>))+s"},
                                                         {"<[^>]*>|b>", "<[^>]*(>)|b>"},
                                                         {"<[^>]*>>", "<[^>]*(>)>"},
                                                         {"\"[^\"]*\"", "\"[^\"]*(\")"}};
    TRandomTexts texts("<>/sSab\n\"x1 y", 4242);
    for (const auto& [expr, plainExpr] : pairs) {
        TSmallRegex re, plain;
        re.SetExpression(expr);
        plain.SetExpression(plainExpr);
        for (int round = 0; round < 400; ++round) {
            const std::string input = texts.Next(16);
            const bool found = plain.ExecInPlace(input);
            ASSERT_EQ(re.ExecInPlace(input), found) << expr << " in \"" << input << "\"";
            if (found) {
                EXPECT_EQ(re.MatchPos(0), plain.MatchPos(0)) << expr << " in \"" << input << "\"";
                EXPECT_EQ(re.MatchLen(0), plain.MatchLen(0)) << expr << " in \"" << input << "\"";
                if (re.MatchPos(1) >= 0) { // a group of the expression, the plain one's first too
                    EXPECT_EQ(re.MatchPos(1), plain.MatchPos(1)) << expr << " in \"" << input << "\"";
                    EXPECT_EQ(re.MatchLen(1), plain.MatchLen(1)) << expr << " in \"" << input << "\"";
                }
            }
            for (std::size_t at = 0; at <= input.size(); ++at) {
                long long steps = 0, plainSteps = 0;
                ASSERT_EQ(re.MatchAt(input, at, steps, 1'000'000), plain.MatchAt(input, at, plainSteps, 1'000'000))
                    << expr << " at " << at << " in \"" << input << "\"";
            }
        }
        // Runs of every length from none to well past the bytes looked at in place, ended and not.
        for (std::size_t run = 0; run < 100; ++run) {
            for (const char* end : {">b\"x\n", "\n\"", ""}) {
                const std::string input = "<s" + std::string(run, 'a') + end;
                for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
                    long long steps = 0, plainSteps = 0;
                    ASSERT_EQ(re.MatchAt(input, at, steps, 1'000'000), plain.MatchAt(input, at, plainSteps, 1'000'000))
                        << expr << " at " << at << " in \"" << input << "\"";
                }
            }
        }
    }
}

// A possessive run spends the steps giving back would: short of them an attempt ends without a match.
TEST(SmallRegex, PossessiveRunsSpendTheStepsOfGivingBack)
{
    TSmallRegex re;
    re.SetExpression("<[^>]*>x");
    const std::string input = "<" + std::string(40, 'a') + ">y";
    long long full = 0;
    ASSERT_EQ(re.MatchAt(input, 0, full, 1'000'000), -1);
    ASSERT_FALSE(re.BudgetExhausted());
    EXPECT_GE(full, 40); // each of the 40 counts given back costs a step
    for (long long budget = 1; budget < full; ++budget) {
        long long steps = 0;
        EXPECT_EQ(re.MatchAt(input, 0, steps, budget), -1);
        EXPECT_TRUE(re.BudgetExhausted()) << budget;
        EXPECT_GT(steps, budget) << budget;
    }
}

// An attempt that answers only the match's length gives MatchAtPlace's answer, steps and exhaustion at
// every place a search tries, whatever the budget left: bytes alone ended (fewer than eight, eight and
// more, of letters in either case and not), bytes and a run of all bytes but one or of a set, and
// expressions the matcher runs.
TEST(SmallRegex, LengthAttemptsAnswerAsFullAttempts)
{
    const char* const exprs[] = {"</[Ss][Cc]>",
                                 "</[Ss][Cc][Rr][Ii][Pp][Tt]>",
                                 "<[Ss][Cc][Rr][Ii][Pp][Tt][^>]*>",
                                 "<[Ss][Cc][^>]*>",
                                 "<[Ss]a*>",
                                 "<s[^>]+>",
                                 "ab\\d[^x]",
                                 "[<>]/[Ss][Cc]r[Ii][Pp]tx",
                                 "<[Ss][^>]*(>)",
                                 "<(a|aa)*s",
                                 "<s[Ss]/<s[Ss]/<s[Ss]/<s[Ss]/<s"};
    // Matches and near misses, inserted into random texts, whole and with each bit of each byte turned.
    const char* const inserts[] = {"</Sc>", "<sc a>", "</sCRipT>", "<SCRIPT x>", "</scrip>", "</sCrIpt", "/sCrIPtx"};
    std::vector<std::string> inputs;
    TRandomTexts texts("<>/sSacx1 ", 2027);
    for (int round = 0; round < 300; ++round) {
        inputs.push_back(texts.Next(24));
        if (round % 2 == 0)
            inputs.back().insert(inputs.back().size() / 2,
                                 inserts[static_cast<std::size_t>(round / 2) % std::size(inserts)]);
    }
    for (const std::string_view insert : inserts)
        for (std::size_t k = 0; k < insert.size(); ++k)
            for (int bit = 0; bit < 8; ++bit) {
                std::string input = "a<" + std::string(insert) + "x";
                input[2 + k] ^= static_cast<char>(1 << bit);
                inputs.push_back(input);
            }
    TSmallRegex quick; // one engine for all the expressions: each plans its attempts afresh
    for (const char* expr : exprs) {
        TSmallRegex full;
        full.SetExpression(expr);
        quick.SetExpression(expr);
        for (const std::string& input : inputs) {
            for (std::size_t at = 0; at < input.size(); ++at) {
                if (!full.MayMatchAt(input, at))
                    continue;
                long long whole = 0;
                full.MatchAtPlace(input, at, whole, 1'000'000);
                for (long long budget : {whole + 5, whole, whole - 1, whole / 2, 0LL}) {
                    long long steps = 3, quickSteps = 3;
                    ASSERT_EQ(quick.MatchLengthAtPlace(input, at, quickSteps, budget + 3),
                              full.MatchAtPlace(input, at, steps, budget + 3))
                        << expr << " at " << at << " in \"" << input << "\" with " << budget;
                    EXPECT_EQ(quickSteps, steps) << expr << " at " << at << " in \"" << input << "\"";
                    EXPECT_EQ(quick.BudgetExhausted(), full.BudgetExhausted()) << expr << " in \"" << input << "\"";
                }
            }
        }
    }
}

} // namespace
