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

TEST(RegexOracle, ExtendedEngineAgreesWithPcre2) { CompareWithOracle<TRegex2>(false, 1, 8000, 40000); }

TEST(RegexOracle, SmallEngineAgreesWithPcre2) { CompareWithOracle<TSmallRegex>(true, 2, 3000, 16000); }

} // namespace
