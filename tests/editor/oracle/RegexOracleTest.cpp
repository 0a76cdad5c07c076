// The two regular-expression engines against PCRE2 on the syntax all three share: random expressions of
// literals (upper case too), classes, escapes, groups, alternatives, repeats, counts, anchors and, for the
// extended engine, spaces and switches of letter case, searched in random short texts.
// The engines attempt a match only where a character that can start one stands, so PCRE2 decides each
// attempt (an anchored match at the position), and the first position it matches at must be where the
// engine matched, with the same groups (every slot of the engine: those of no group never take part).
// Texts where PCRE2 would match empty first are left out: the engines skip positions where no character
// can start a match.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/regex/Regex2.h"
#include "editor/regex/SmallRegex.h"
#include "platform/core/Cp1251.h"
#include "support/SeededRandom.h"

namespace {

using kovra_test::SeededRandom;

// An expression written twice: as the engine reads it and as PCRE2 reads the same language.
struct Expression {
    std::string ours, oracle;
    int groups = 0;
};

class ExpressionMaker {
public:
    ExpressionMaker(SeededRandom& random, bool small) : r_(random), small_(small) {}

    Expression Make()
    {
        e_ = {};
        Alternatives(0);
        return e_;
    }

private:
    void Add(const std::string& ours, const std::string& oracle)
    {
        e_.ours += ours;
        e_.oracle += oracle;
    }
    void Add(const std::string& both) { Add(both, both); }

    // What an item matches: one character (only those can be counted with braces), a position (an
    // anchor, which PCRE2 refuses to repeat) or anything else.
    enum class Kind { Single, Anchor, Other };

    Kind Item(int depth)
    {
        static const char* const kClasses[] = {"[ab]",   "[^a]",   "[a-c]", "[^bc]", "[\\d]",
                                               "[^1\n]", "[^\\n]", "[b-]",  "[]a]"};
        switch (r_(depth > 2 ? 9 : 11)) {
        case 0:
        case 1:
        case 2: Add(std::string(1, "abc1B"[r_(5)])); return Kind::Single;
        case 3: Add("."); return Kind::Single;
        case 4: Add(kClasses[r_(static_cast<int>(std::size(kClasses)))]); return Kind::Single;
        case 5:
            switch (r_(small_ ? 4 : 5)) {
            case 0: Add("\\d"); break;
            case 1: Add("\\D"); break;
            case 2: Add("\\w", "[A-Za-z_]"); break; // no digits in the engines' word characters
            case 3: Add("\\W", "[^A-Za-z_]"); break;
            default: Add("\\s"); break; // the small engine reads "\\s" as "s"
            }
            return Kind::Single;
        case 6:
            if (r_(3) == 0) {
                Add(r_(2) ? "^" : "$");
                return Kind::Anchor;
            }
            static const char* const kEscapes[] = {"\\.", "\\x62", "\\x61"};
            Add(kEscapes[r_(3)]);
            return Kind::Single;
        case 7: Add("b"); return Kind::Single;
        case 8:
            // Letter case switched to the end of the group: the small engine has no switches.
            if (!small_) {
                Add(r_(2) ? "(?i)" : "(?-i)");
                return Kind::Anchor;
            }
            Add("a");
            return Kind::Single;
        default:
            if (e_.groups == (small_ ? 9 : 14)) {
                Add("a");
                return Kind::Single;
            }
            ++e_.groups;
            Add("(");
            Alternatives(depth + 1);
            Add(")");
            return Kind::Other;
        }
    }

    void Piece(int depth)
    {
        const Kind kind = Item(depth);
        if (kind == Kind::Anchor)
            return;
        switch (r_(8)) {
        case 0: Add("*"); break;
        case 1: Add("+"); break;
        case 2: Add("?"); break;
        case 3:
            if (kind == Kind::Single && !small_) { // the small engine reads braces as literals
                const int n = r_(3), m = n + r_(4);
                const std::string counts[] = {std::to_string(n), std::to_string(n) + ",",
                                              std::to_string(n) + "," + std::to_string(m)};
                Add("{" + counts[r_(3)] + "}");
            }
            break;
        default: break;
        }
    }

    void Alternatives(int depth)
    {
        for (;;) {
            for (int n = 1 + r_(3); n > 0; --n)
                Piece(depth);
            if (r_(4) != 0)
                return;
            Add("|");
        }
    }

    SeededRandom& r_;
    bool small_;
    Expression e_;
};

struct Code {
    pcre2_code* p = nullptr;
    ~Code() { pcre2_code_free(p); }
};

// "pos:len" of the whole match and every group ("-1:-1" for a group that took no part); empty when there
// is no match; "?" when PCRE2 matches empty first.
std::string OracleSearch(const pcre2_code* code, const std::string& text, int groups)
{
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
    for (std::size_t at = 0; at <= text.size(); ++at) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, PCRE2_ANCHORED,
                                   data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            continue;
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
        if (rc < 0 || v[0] == v[1])
            return "?";
        std::string r;
        for (int g = 0; g <= groups; ++g) {
            const bool took = g < rc && v[2 * g] != PCRE2_UNSET;
            r += (g ? " " : "") + (took ? std::to_string(v[2 * g] + 1) + ":" + std::to_string(v[2 * g + 1] - v[2 * g])
                                        : std::string("-1:-1"));
        }
        return r;
    }
    return "";
}

template <class TEngine>
std::string EngineSearch(TEngine& engine, const std::string& text, int groups)
{
    if (!engine.Exec(text))
        return "";
    std::string r;
    for (int g = 0; g <= groups; ++g)
        r += (g ? " " : "") + std::to_string(engine.MatchPos(g)) + ":" + std::to_string(engine.MatchLen(g));
    return r;
}

// Rounds of one expression and eight texts each; more than least searches are compared.
template <class TEngine>
void CompareWithOracle(bool small, unsigned seed, int rounds, int least)
{
    constexpr int slots = TEngine::SubExpressionCount - 1;
    SeededRandom random(seed);
    ExpressionMaker maker(random, small);
    int compared = 0;
    for (int round = 0; round < rounds; ++round) {
        const Expression e = maker.Make();
        TEngine engine;
        try {
            engine.SetExpression(e.ours);
        } catch (const std::exception&) {
            continue; // a repeat of what can match empty, or another form the engine refuses
        }
        int error = 0;
        PCRE2_SIZE offset = 0;
        Code code{pcre2_compile(reinterpret_cast<PCRE2_SPTR>(e.oracle.data()), e.oracle.size(),
                                PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr)};
        ASSERT_NE(code.p, nullptr) << e.oracle;
        for (int t = 0; t < 8; ++t) {
            std::string text;
            for (int n = random(13); n > 0; --n)
                text += "abcAB1 \n."[random(9)];
            const std::string want = OracleSearch(code.p, text, slots);
            if (want == "?")
                continue;
            ASSERT_EQ(EngineSearch(engine, text, slots), want) << "/" << e.ours << "/ on \"" << text << "\"";
            ++compared;
        }
    }
    EXPECT_GT(compared, least); // the generator keeps making searches worth comparing
}

// The extended engine on Cyrillic text against PCRE2 reading the same text in UTF-8: letters of both
// cases, the code page's Cyrillic ranges (with the letters IO outside them), other ranges, escapes of
// code-page characters, letter-case switches, and texts with CR LF, where "^" and "$" stand only at the
// ends of the whole text. Replace is compared with PCRE2's matches replaced one after the other.
class CyrillicMaker {
public:
    explicit CyrillicMaker(SeededRandom& random) : r_(random) {}

    Expression Make()
    {
        e_ = {};
        ranges_ = true;
        Alternatives(0);
        e_.oracle = cp1251::ToUtf8(e_.oracle);
        return e_;
    }

private:
    void Add(const std::string& ours, const std::string& oracle)
    {
        e_.ours += ours;
        e_.oracle += oracle;
    }
    void Add(const std::string& both) { Add(both, both); }

    // False for an anchor or a switch, which are not repeated.
    bool Item(int depth)
    {
        // The expression as the engine reads it, and the same set written out for PCRE2 (in the code page,
        // turned into UTF-8 with the rest). The code page's ranges of Cyrillic letters take in the letters IO while "r" is on; a range that
        // is special only then is refused without it.
        static const char* const kClasses[][3] = {
            {"[\xE0-\xFF]", "[\xE0-\xFF\xB8]", "[\xE0-\xFF]"},
            {"[\xC0-\xDF]", "[\xC0-\xDF\xA8]", "[\xC0-\xDF]"},
            {"[\xE0-\xDF]", "[\xC0-\xFF\xA8\xB8]", nullptr},
            {"[^\xE0-\xFF]", "[^\xE0-\xFF\xB8]", "[^\xE0-\xFF]"},
            {"[\xE1-\xE3"
             "a]",
             "[\xE1-\xE3"
             "a]",
             "[\xE1-\xE3"
             "a]"},
            {"[\xDE-\xE1]", "[\xDE-\xE1]", "[\xDE-\xE1]"},
            {"[\xB8\xA8]", "[\xB8\xA8]", "[\xB8\xA8]"},
            {"[^\xC0\xB3]", "[^\xC0\xB3]", "[^\xC0\xB3]"},
            {"[\\xE0-\\xE2]", "[\xE0-\xE2]", "[\xE0-\xE2]"},
            {"[\\w\xE0]", "[A-Za-z_\xE0]", "[A-Za-z_\xE0]"},
            {"[^\\s\xFF]", "[^ \\t\\n\\r\\f\xFF]", "[^ \\t\\n\\r\\f\xFF]"},
            {"[\xC0-\xFF]", "[\xC0-\xFF]", "[\xC0-\xFF]"},
        };
        // Switches of letter case, of "." and of the Cyrillic ranges, the last unknown to PCRE2.
        static const struct {
            const char *ours, *oracle;
            int ranges; // 1 on, 0 off, -1 unchanged
        } kSwitches[] = {
            {"(?i)", "(?i)", -1},  {"(?-i)", "(?-i)", -1}, {"(?s)", "(?s)", -1},   {"(?-s)", "(?-s)", -1},
            {"(?-r)", "", 0},      {"(?r)", "", 1},        {"(?Is)", "(?is)", -1}, {"(?R-S)", "(?-s)", 1},
            {"(?i-r)", "(?i)", 0}, {"(?-Ri)", "(?-i)", 0},
        };
        switch (r_(depth > 2 ? 8 : 10)) {
        case 0:
        case 1:
        case 2:
            Add(std::string(1,
                            "\xE0\xC0\xFF\xDF\xB8\xA8\xB3\xB2"
                            "aA1 "[r_(12)]));
            return true;
        case 3: {
            const auto& c = kClasses[r_(static_cast<int>(std::size(kClasses)))];
            Add(c[0], ranges_ || c[2] == nullptr ? c[1] : c[2]); // refused by the engine without "r"
            return true;
        }
        case 4:
            switch (r_(8)) {
            case 0: Add("."); break;
            case 1: Add("\\s", "[ \\t\\n\\r\\f]"); break;
            case 2: Add("\\S", "[^ \\t\\n\\r\\f]"); break;
            case 3: Add("\\w", "[A-Za-z_]"); break;
            case 4: Add("\\W", "[^A-Za-z_]"); break;
            case 5: Add("\\xE0", "\xE0"); break;
            case 6: Add("\\xA8", "\xA8"); break;
            default: Add(r_(2) ? "\\r" : "\\n"); break;
            }
            return true;
        case 5: Add(r_(2) ? "^" : "$"); return false;
        case 6:
        case 7: {
            const auto& w = kSwitches[r_(static_cast<int>(std::size(kSwitches)))];
            Add(w.ours, w.oracle);
            if (w.ranges >= 0)
                ranges_ = w.ranges == 1;
            return false;
        }
        default:
            if (e_.groups == 14) {
                Add("\xE0");
                return true;
            }
            ++e_.groups;
            Add("(");
            const bool ranges = ranges_;
            Alternatives(depth + 1);
            ranges_ = ranges; // a switch lasts to the end of its group
            Add(")");
            return true;
        }
    }

    void Piece(int depth)
    {
        const std::size_t at = e_.ours.size();
        const int groupsBefore = e_.groups;
        if (!Item(depth))
            return;
        // Counts only after one character: a group or more than one byte of the expression is something else.
        const bool single = e_.groups == groupsBefore && e_.ours[at] != '(';
        switch (r_(7)) {
        case 0: Add("*"); break;
        case 1: Add("+"); break;
        case 2: Add("?"); break;
        case 3:
            if (single) {
                const int n = r_(3), m = n + r_(3);
                Add("{" + std::to_string(n) + "," + std::to_string(m) + "}");
            }
            break;
        default: break;
        }
    }

    void Alternatives(int depth)
    {
        for (;;) {
            for (int n = 1 + r_(3); n > 0; --n)
                Piece(depth);
            if (r_(4) != 0)
                return;
            Add("|");
        }
    }

    SeededRandom& r_;
    Expression e_;
    bool ranges_ = true; // "r" in force
};

// A code-page text in UTF-8 with the character index of every byte offset that starts a character.
struct Utf8Text {
    explicit Utf8Text(const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            index.resize(utf8.size() + 1, -1);
            index[utf8.size()] = static_cast<int>(i);
            utf8 += cp1251::ToUtf8(text.substr(i, 1));
        }
        index.resize(utf8.size() + 1, -1);
        index[utf8.size()] = static_cast<int>(text.size());
    }
    std::string utf8;
    std::vector<int> index;
};

// The first match at or after the character from, as OracleSearch gives it (character positions); "?"
// when PCRE2 matches empty first.
std::string OracleSearchUtf8(const pcre2_code* code, const Utf8Text& text, std::size_t from, int groups)
{
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
    for (std::size_t at = 0; at <= text.utf8.size(); ++at) {
        if (text.index[at] < 0 || static_cast<std::size_t>(text.index[at]) < from)
            continue;
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.utf8.data()), text.utf8.size(), at,
                                   PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            continue;
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
        if (rc < 0 || v[0] == v[1])
            return "?";
        std::string r;
        for (int g = 0; g <= groups; ++g) {
            const bool took = g < rc && v[2 * g] != PCRE2_UNSET;
            const int start = took ? text.index[v[2 * g]] : -1, end = took ? text.index[v[2 * g + 1]] : -1;
            r += (g ? " " : "") +
                 (took ? std::to_string(start + 1) + ":" + std::to_string(end - start) : std::string("-1:-1"));
        }
        return r;
    }
    return "";
}

// Every match replaced by what, from the left, as PCRE2 finds them one after another; "?" when one of the
// searches meets an empty match first.
std::string OracleReplace(const pcre2_code* code, const std::string& text, const std::string& what)
{
    const Utf8Text utf8(text);
    std::string r;
    std::size_t from = 0;
    for (;;) {
        const std::string found = OracleSearchUtf8(code, utf8, from, 0);
        if (found == "?")
            return found;
        if (found.empty())
            return r + text.substr(from);
        const std::size_t colon = found.find(':');
        const std::size_t pos = std::stoul(found.substr(0, colon)) - 1, len = std::stoul(found.substr(colon + 1));
        r += text.substr(from, pos - from) + what;
        from = pos + len;
    }
}

TEST(RegexOracle, ExtendedEngineAgreesWithPcre2OnCyrillicText)
{
    constexpr int slots = TRegex2::SubExpressionCount - 1;
    SeededRandom random(3);
    CyrillicMaker maker(random);
    int compared = 0, replaced = 0;
    for (int round = 0; round < 8000; ++round) {
        const Expression e = maker.Make();
        TRegex2 engine;
        try {
            engine.SetExpression(e.ours);
        } catch (const std::exception&) {
            continue; // a repeat of what can match empty
        }
        int error = 0;
        PCRE2_SIZE offset = 0;
        Code code{pcre2_compile(reinterpret_cast<PCRE2_SPTR>(e.oracle.data()), e.oracle.size(),
                                PCRE2_UTF | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr)};
        ASSERT_NE(code.p, nullptr) << e.oracle;
        for (int t = 0; t < 8; ++t) {
            std::string text;
            for (int n = random(13); n > 0; --n)
                text +=
                    "\xE0\xC0\xFF\xDF\xB8\xA8\xB3\xB2\xE1\xC1"
                    "aA1 \r\n"[random(16)];
            const std::string want = OracleSearchUtf8(code.p, Utf8Text(text), 0, slots);
            if (want == "?")
                continue;
            ASSERT_EQ(EngineSearch(engine, text, slots), want) << "/" << e.ours << "/ on \"" << text << "\"";
            ++compared;
            const std::string what = std::string(1, "-$\\&\xE0"[random(5)]) + (random(2) ? "\\1" : "");
            const std::string all = OracleReplace(code.p, text, what);
            if (all == "?")
                continue;
            ASSERT_EQ(engine.Replace(text, what), all) << "/" << e.ours << "/ on \"" << text << "\"";
            ++replaced;
        }
    }
    EXPECT_GT(compared, 30000); // the generator keeps making searches worth comparing
    EXPECT_GT(replaced, 30000);
}

TEST(RegexOracle, ExtendedEngineAgreesWithPcre2) { CompareWithOracle<TRegex2>(false, 1, 8000, 40000); }

TEST(RegexOracle, SmallEngineAgreesWithPcre2) { CompareWithOracle<TSmallRegex>(true, 2, 3000, 16000); }

} // namespace
