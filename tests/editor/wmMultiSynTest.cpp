// The multi highlighter: tables of (schemes, lines in order -> tokens with position, text, attribute and
// kind, and the range after each line), with a small test highlighter and with general highlighters; the
// scheme checks; a seeded property test that tokens tile every line, scanning ends and a line scans the
// same from its stored range as in one pass.
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Cuts a line into runs of letters and digits (kind 0) and single other characters (kind 3); "{" and "}"
// (kind 1) open and close a state carried in the range, which adds 10 to the kinds inside. A "#" at the
// start of the text it is given makes the rest one token of kind 2, so each fresh scan shows.
class PieceHighlighter : public TybCustomHighLighter {
public:
    // Creates an attribute named after the instance and registers it with AddAttribute; every
    // token before the end of the line carries it, so a recorded token's attribute name ("D", "S"
    // or "T") tells which highlighter coloured it.
    explicit PieceHighlighter(const std::string& Name)
    {
        attr_ = new TybHighLightAttributes(Name);
        AddAttribute(attr_);
    }
    std::string GetLanguageName() override { return "Piece"; }
    TybHighLightAttributes* GetDefaultAttribute(int) override { return nullptr; }
    // The end is reached once the current token would start at or past the text's size, so an
    // empty line is at its end straight after SetLine.
    bool GetEol() override { return start_ >= text_.size(); }
    TybRange GetRange() override { return range_; }
    // The token is the half-open span from start_ to run_ that the last Next measured; at the end
    // both equal the size and the token is empty.
    std::string GetToken() override { return text_.substr(start_, run_ - start_); }
    TybHighLightAttributes* GetTokenAttribute() override { return GetEol() ? nullptr : attr_; }
    int GetTokenKind() override { return kind_; }
    int GetTokenPos() override { return static_cast<int>(start_); }
    void SetRange(TybRange Value) override { range_ = Value; }
    // Range 0 is the neutral state, outside any braces.
    void ResetRange() override { range_ = 0; }
    // Rewinds to the start and scans the first token at once, so GetToken is ready without a Next;
    // range_ is left alone, so a state given by SetRange just before carries into the line.
    void SetLine(const std::string& Text, int) override
    {
        text_ = Text;
        run_ = 0;
        Next();
    }
    void Next() override
    {
        // The new token starts where the last one ended; once that is the text's size nothing is
        // scanned and kind_ keeps its old value.
        start_ = run_;
        if (run_ >= text_.size())
            return;
        // The state is read before this token changes it, so an opening "{" is still kind 1 and a
        // closing "}" is kind 11: "{a}" from range 0 gives kinds 1, 10, 11.
        const int inside = range_ == 1 ? 10 : 0;
        const char c = text_[run_];
        // The cast to unsigned char keeps bytes above 127 in the range std::isalnum accepts.
        const auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; };
        // A "#" anywhere but the first position falls through to the single-character branch with
        // kind 3.
        if (c == '#' && run_ == 0) {
            kind_ = 2 + inside;
            run_ = text_.size();
        } else if (c == '{' || c == '}') {
            kind_ = 1 + inside;
            // Only the range changes here; the kind was fixed above, so the new state shows from
            // the next token.
            range_ = c == '{' ? 1 : 0;
            ++run_;
        } else if (word(c)) {
            kind_ = inside;
            while (run_ < text_.size() && word(text_[run_]))
                ++run_;
        } else {
            // Spaces, punctuation and NUL bytes each become a one-character token.
            kind_ = 3 + inside;
            ++run_;
        }
    }

private:
    TybHighLightAttributes* attr_;
    std::string text_;
    std::size_t start_ = 0, run_ = 0;
    int kind_ = 0;
    TybRange range_ = 0;
};

// One token as recorded for comparison; the defaulted operator== compares all four fields.
struct Tok {
    int pos;
    std::string text;
    std::string attr; // the attribute's name, "-" for none
    int kind;         // not compared for markers (-1)
    bool operator==(const Tok&) const = default;
};
// Lets gtest print a mismatched token as {pos,"text",attr,kind}.
std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.pos << ",\"" << t.text << "\"," << t.attr << "," << t.kind << "}";
}

// Scans the current line to its end, checking that the tokens tile it and that the scan ends within
// (line length + markers + 1) steps.
std::vector<Tok> ScanRest(TwmMultiSyn& m, const std::string& Line)
{
    std::vector<Tok> toks;
    std::size_t covered = 0;
    // Zero-length marker tokens consume no text, so the bound allows one step per character, one
    // per marker and one more: "bbb" with one empty marker scans in 2 steps against a limit of 5.
    const std::size_t limit = Line.size() + m.Markers().size() + 1;
    std::size_t steps = 0;
    while (!m.GetEol()) {
        EXPECT_LE(++steps, limit) << Line;
        // EXPECT does not stop the test, so this break is what ends a scan that never reaches its
        // end.
        if (steps > limit)
            break;
        const std::string t = m.GetToken();
        // Each token must start where the previous one ended, so gaps and overlaps both fail here.
        EXPECT_EQ(static_cast<std::size_t>(m.GetTokenPos()), covered) << Line;
        EXPECT_EQ(static_cast<std::size_t>(m.GetTokenLen()), t.size()) << Line;
        // The token's text must also be the line's own text at that place.
        EXPECT_EQ(Line.compare(covered, t.size(), t), 0) << Line;
        covered += t.size();
        TybHighLightAttributes* a = m.GetTokenAttribute();
        // A marker's kind is the active highlighter's, which varies, so it is stored as -1 and
        // only its position, text and attribute are compared.
        const bool marker = m.CurrentMarker() != nullptr;
        toks.push_back({m.GetTokenPos(), t, a != nullptr ? a->Name() : "-", marker ? -1 : m.GetTokenKind()});
        m.Next();
    }
    // Together with the checks above this shows the tokens tile the whole line.
    EXPECT_EQ(covered, Line.size()) << Line;
    return toks;
}

// Sets the range before the line, as the editor does when it rescans a line from the range stored
// for its start.
std::vector<Tok> Scan(TwmMultiSyn& m, TybRange In, const std::string& Line)
{
    m.SetRange(In);
    m.SetLine(Line, 0);
    return ScanRest(m, Line);
}

// The scheme index plus one sits from bit 16 up, so 0 there means the default highlighter, and Low
// is the scheme highlighter's own range: S(0, 1) is 65537 and S(5) is 393216.
constexpr TybRange S(int Scheme, int Low = 0) { return ((Scheme + 1) << 16) | Low; }

struct SchemeDef {
    const char* start;
    const char* end;
    int highlighter; // index into the fixture's highlighters, -1 none
};
struct LineCase {
    std::string line;
    std::vector<Tok> tokens;
    // The range GetRange gives after the line; the table test feeds it into the next line.
    TybRange rangeAfter;
};
struct Row {
    const char* name;
    std::vector<SchemeDef> schemes;
    TybRange rangeIn;
    std::vector<LineCase> lines;
};

// The marker attribute's name, as it appears in a recorded token.
const char* const M = "Marker";

// D is the default highlighter, S and T scheme highlighters.
const std::vector<Row> kRows = {
    {"a region opens and closes across two lines",
     {{"L:L", "X;X", 1}},
     0,
     {{"aL:Lb", {{0, "a", "D", 0}, {1, "L:L", M, -1}, {4, "b", "S", 0}}, S(0)},
      {"cX;Xd", {{0, "c", "S", 0}, {1, "X;X", M, -1}, {4, "d", "D", 0}}, 0}}},
    {"an end marker of a scheme that is not open is ordinary text",
     {{"L:L", "X;X", 1}},
     0,
     {{"aX;Xb", {{0, "aX", "D", 0}, {2, ";", "D", 3}, {3, "Xb", "D", 0}}, 0}}},
    {"a start marker of the open scheme does not switch",
     {{"L:L", "X;X", 1}},
     S(0),
     {{"aL:Lb", {{0, "aL", "S", 0}, {2, ":", "S", 3}, {3, "Lb", "S", 0}}, S(0)}}},
    {"the search resumes one character after a match: abab has one marker",
     {{"ab", "X", 1}},
     0,
     {{"abab", {{0, "ab", M, -1}, {2, "ab", "S", 0}}, S(0)}}},
    {"adjacent matches: the second of each pair is missed",
     {{"L", "X", 1}},
     0,
     {{"LLXX", {{0, "L", M, -1}, {1, "L", "S", 0}, {2, "X", M, -1}, {3, "X", "D", 0}}, 0}}},
    {"zero-length markers switch once and the scan goes on",
     {{"a?", "Y", 1}},
     0,
     {{"bbb", {{0, "", M, -1}, {0, "bbb", "S", 0}}, S(0)}}},
    {"a region over three lines",
     {{"L:L", "X;X", 1}},
     0,
     {{"x L:L y", {{0, "x", "D", 0}, {1, " ", "D", 3}, {2, "L:L", M, -1}, {5, " ", "S", 3}, {6, "y", "S", 0}}, S(0)},
      {"middle", {{0, "middle", "S", 0}}, S(0)},
      {"z X;X w", {{0, "z", "S", 0}, {1, " ", "S", 3}, {2, "X;X", M, -1}, {5, " ", "D", 3}, {6, "w", "D", 0}}, 0}}},
    {"two schemes, and a start marker switches from another open scheme",
     {{"<%", "%>", 1}, {"<s>", "</s>", 2}},
     0,
     {{"a<%b%>c<s>d",
       {{0, "a", "D", 0},
        {1, "<%", M, -1},
        {3, "b", "S", 0},
        {4, "%>", M, -1},
        {6, "c", "D", 0},
        {7, "<s>", M, -1},
        {10, "d", "T", 0}},
       S(1)},
      {"e<%f", {{0, "e", "T", 0}, {1, "<%", M, -1}, {3, "f", "S", 0}}, S(0)}}},
    {"a marker that does not switch before one that does ends no piece",
     {{"L:L", "X;X", 1}},
     0,
     {{"aX;XbL:Lc",
       {{0, "aX", "D", 0}, {2, ";", "D", 3}, {3, "Xb", "D", 0}, {5, "L:L", M, -1}, {8, "c", "S", 0}},
       S(0)}}},
    {"a scheme without a highlighter makes no markers",
     {{"L:L", "X;X", -1}},
     0,
     {{"aL:Lb", {{0, "aL", "D", 0}, {2, ":", "D", 3}, {3, "Lb", "D", 0}}, 0}}},
    {"a stored range naming a missing scheme means the default highlighter",
     {{"L:L", "X;X", 1}},
     S(5),
     {{"ab", {{0, "ab", "D", 0}}, 0}}},
    {"a broken expression finds nothing and raises nothing",
     {{"(a", "X;X", 1}, {"L:L", "[z-a]", 2}},
     0,
     {{"(aL:Lb", {{0, "(", "D", 3}, {1, "a", "D", 0}, {2, "L:L", M, -1}, {5, "b", "T", 0}}, S(1)}}},
    {"an empty end expression finds nothing",
     {{"L:L", "", 1}},
     0,
     {{"aL:Lb", {{0, "a", "D", 0}, {1, "L:L", M, -1}, {4, "b", "S", 0}}, S(0)}}},
    {"each token of a piece is a fresh scan of the rest of the piece",
     {{"L:L", "X;X", 1}},
     0,
     {{"a#bL:Lc#d",
       {{0, "a", "D", 0}, {1, "#b", "D", 2}, {3, "L:L", M, -1}, {6, "c", "S", 0}, {7, "#d", "S", 2}},
       S(0)}}},
    {"the scheme highlighter's state travels in the low bits",
     {{"L:L", "X;X", 1}},
     0,
     {{"L:L{a", {{0, "L:L", M, -1}, {3, "{", "S", 1}, {4, "a", "S", 10}}, S(0, 1)},
      {"b}X;X{", {{0, "b", "S", 10}, {1, "}", "S", 11}, {2, "X;X", M, -1}, {5, "{", "D", 1}}, 1}}},
    {"a NUL ends what one search sees: no match before it ends the search",
     {{"ab", "X", 1}},
     0,
     {{std::string("xa\0ab", 5), {{0, "xa", "D", 0}, {2, std::string(1, '\0'), "D", 3}, {3, "ab", "D", 0}}, 0}}},
    {"a NUL ends what one search sees: a match before it lets the search go on past it",
     {{"ab", "X", 1}},
     0,
     {{std::string("ab\0ab", 5), {{0, "ab", M, -1}, {2, std::string(1, '\0'), "S", 3}, {3, "ab", "S", 0}}, S(0)}}},
};

// Each row of kRows runs as its own test case.
class MultiSynTable : public ::testing::TestWithParam<Row> {};

TEST_P(MultiSynTable, TokensAndRanges)
{
    const Row& row = GetParam();
    PieceHighlighter d("D"), s("S"), t("T");
    TybCustomHighLighter* hls[] = {&d, &s, &t};
    TwmMultiSyn m;
    m.SetDefaultHighlighter(&d);
    for (const SchemeDef& def : row.schemes) {
        TgmScheme* scheme = m.Schemes().Add();
        scheme->SetStartExpr(def.start);
        scheme->SetEndExpr(def.end);
        // Index 0 is D, so the rows use 1 for S and 2 for T.
        scheme->SetHighlighter(def.highlighter >= 0 ? hls[def.highlighter] : nullptr);
    }
    // The first line starts from the row's stored range; each later line starts from what the line
    // before left, as one pass over the text would.
    TybRange range = row.rangeIn;
    for (const LineCase& lc : row.lines) {
        EXPECT_EQ(Scan(m, range, lc.line), lc.tokens) << row.name << ": " << lc.line;
        range = m.GetRange();
        EXPECT_EQ(range, lc.rangeAfter) << row.name << ": " << lc.line;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MultiSynTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// One scheme entered at "L:L" and left at "X;X", scanned by S, with D for the rest; each test gets
// fresh objects.
struct MultiSyn : ::testing::Test {
    PieceHighlighter d{"D"}, s{"S"};
    TwmMultiSyn m;
    void SetUp() override
    {
        m.SetDefaultHighlighter(&d);
        TgmScheme* scheme = m.Schemes().Add();
        scheme->SetStartExpr("L:L");
        scheme->SetEndExpr("X;X");
        scheme->SetHighlighter(&s);
    }
};

TEST_F(MultiSyn, MarkersAreFoundStartsThenEndsAndSortedByPosition)
{
    // Marker positions are one-based while token positions are zero-based: "X;X" at index 0
    // reports 1, and the two "L:L" at indices 3 and 8 report 4 and 9. The end marker's Target is
    // -1 and the start marker's is the scheme it enters.
    m.SetLine("X;XL:LabL:L", 3);
    ASSERT_EQ(m.Markers().size(), 3u);
    const TgmMarker& end = m.Markers()[0];
    EXPECT_EQ(end.Scheme, 0);
    EXPECT_EQ(end.Target, -1);
    EXPECT_EQ(end.Position, 1);
    EXPECT_EQ(end.Length, 3);
    EXPECT_EQ(end.Text, "X;X");
    EXPECT_EQ(m.Markers()[1].Target, 0);
    EXPECT_EQ(m.Markers()[1].Position, 4);
    EXPECT_EQ(m.Markers()[2].Position, 9);
}

TEST_F(MultiSyn, AMarkerTakesTheActiveHighlightersKindAndTheMarkerAttribute)
{
    m.ResetRange();
    m.SetLine("aL:Lb", 0);
    // After "a", the current token is the marker "L:L".
    m.Next();
    ASSERT_NE(m.CurrentMarker(), nullptr);
    EXPECT_EQ(m.GetTokenAttribute(), m.MarkerAttri);
    EXPECT_EQ(m.GetTokenKind(), s.GetTokenKind());
    EXPECT_EQ(m.MarkerAttri->Background(), clYellow);
    EXPECT_EQ(m.MarkerAttri->Foreground(), clWindowText);
    EXPECT_EQ(m.MarkerAttri->Style(), static_cast<TFontStyles>(fsBold));
    // Changing the marker's colours notifies nobody.
    struct Counter : TObject {
        int calls = 0;
        void Handler(TObject*) { ++calls; }
    } counter;
    m.HookAttrChangeEvent(TybMethod(&counter, &Counter::Handler));
    m.MarkerAttri->SetBackground(clRed);
    EXPECT_EQ(counter.calls, 0);
    m.UnhookAttrChangeEvent(TybMethod(&counter, &Counter::Handler));
    // The marker attribute is the only one the multi highlighter lists, and it has no default
    // attributes.
    EXPECT_EQ(m.GetAttribCount(), 1);
    EXPECT_EQ(m.GetAttribute(0), m.MarkerAttri);
    EXPECT_EQ(m.GetDefaultAttribute(0), nullptr);
    EXPECT_EQ(m.GetLanguageName(), "General Multi-Highlighter");
    // Both export calls raise EAbstractError.
    EXPECT_THROW(m.ExportLine("a"), EAbstractError);
    EXPECT_THROW(m.ExportNext(), EAbstractError);
}

// A highlighter entered at a marker starts from its neutral state, so what was scanned before (here a
// region left inside braces) does not colour the line.
TEST_F(MultiSyn, AHighlighterEnteredAtAMarkerStartsNeutral)
{
    // From range 0 the line ends in S with range S(0), low bits 0.
    const auto fresh = Scan(m, 0, "aL:Lb");
    // This leaves S inside braces, range 1.
    Scan(m, 0, "L:L{{");
    EXPECT_EQ(s.GetRange(), 1);
    // The same line scanned again gives the same tokens, so entering at the marker reset S; had it
    // kept range 1, "b" would have kind 10.
    EXPECT_EQ(Scan(m, 0, "aL:Lb"), fresh);
    EXPECT_EQ(m.GetRange(), S(0));
}

TEST_F(MultiSyn, SetRangeKeepsTheLowBitsForTheActiveHighlighterAndSetLineKeepsTheScheme)
{
    // The low bit goes to S, the scheme's highlighter, not to D.
    m.SetRange(S(0, 1));
    EXPECT_EQ(m.CurrentScheme(), 0);
    EXPECT_EQ(s.GetRange(), 1);
    // SetLine resets neither the scheme nor S's state, so "b" comes out as kind 10, inside braces.
    m.SetLine("b", 0);
    EXPECT_EQ(m.CurrentScheme(), 0);
    EXPECT_EQ(m.GetTokenKind(), 10);
    // With no scheme bits set the low bits go to D instead.
    m.SetRange(1);
    EXPECT_EQ(m.CurrentScheme(), -1);
    EXPECT_EQ(d.GetRange(), 1);
}

TEST_F(MultiSyn, WithoutADefaultHighlighterTheLineIsOneTokenWithoutAttribute)
{
    TwmMultiSyn bare;
    TgmScheme* scheme = bare.Schemes().Add();
    scheme->SetStartExpr("L:L");
    scheme->SetHighlighter(&s);
    bare.SetRange(0);
    bare.SetLine("aL:Lb", 0);
    // Markers are still found, yet the line comes out as one token of the whole text with no
    // attribute; GetEol is already true so a scan loop takes no token, and the range stays 0
    // though a start marker was seen.
    EXPECT_EQ(bare.Markers().size(), 1u);
    EXPECT_TRUE(bare.GetEol());
    EXPECT_EQ(bare.GetToken(), "aL:Lb");
    EXPECT_EQ(bare.GetTokenAttribute(), nullptr);
    EXPECT_EQ(bare.GetTokenKind(), 0);
    EXPECT_EQ(bare.GetRange(), 0);
    bare.Next();
    EXPECT_TRUE(bare.GetEol());
}

TEST_F(MultiSyn, ChangedExpressionsTakeEffectOnTheNextLine)
{
    Scan(m, 0, "aL:Lb");
    EXPECT_EQ(m.Markers().size(), 1u);
    // "b" matches only the final "b" of the line, and the marker's text is what matched.
    m.Schemes()[0]->SetStartExpr("b");
    Scan(m, 0, "aL:Lb");
    ASSERT_EQ(m.Markers().size(), 1u);
    EXPECT_EQ(m.Markers()[0].Text, "b");
    // A broken expression gives no markers and no exception.
    m.Schemes()[0]->SetStartExpr("(");
    Scan(m, 0, "aL:Lb");
    EXPECT_TRUE(m.Markers().empty());
}

TEST_F(MultiSyn, AFreedHighlighterIsForgotten)
{
    auto* gone = new PieceHighlighter("G");
    m.Schemes()[0]->SetHighlighter(gone);
    // Deleting the highlighter clears the scheme's pointer to it.
    delete gone;
    EXPECT_EQ(m.Schemes()[0]->Highlighter(), nullptr);
    EXPECT_EQ(Scan(m, S(0), "aL:Lb").size(), 3u); // the default's text, no markers
}

TEST_F(MultiSyn, CheckSchemesNamesTheFirstBrokenExpression)
{
    EXPECT_NO_THROW(m.CheckSchemes());
    TgmScheme* second = m.Schemes().Add();
    second->SetStartExpr("<%");
    second->SetEndExpr("%>[");
    // A third scheme with the broken start "(", after the broken end of scheme 1.
    m.Schemes().Add()->SetStartExpr("(");
    try {
        m.CheckSchemes();
        FAIL() << "no error";
    } catch (const Exception& e) {
        // Scheme 1's end is named rather than scheme 2's start, the first broken one in order;
        // schemes are counted from 0 and the text after the colon is the expression engine's
        // message.
        EXPECT_EQ(e.Message(), "Scheme 1, end expression \"%>[\": Unmatched []");
    }
    // Empty expressions are not errors; scanning still raises nothing.
    second->SetEndExpr("");
    m.Schemes()[0]->SetEndExpr("");
    // Scheme 2's "(" is still broken.
    EXPECT_THROW(m.CheckSchemes(), Exception);
    EXPECT_NO_THROW(Scan(m, 0, "a(<%b"));
}

// Each search here backtracks through every way of taking the run of "a" before it finds the "c", within
// its own bound; all of them together would take minutes on this line, so the line's bound ends them.
TEST_F(MultiSyn, HostileExpressionsStopWithinTheLinesBound)
{
    m.Schemes()[0]->SetStartExpr("(a|a)*b|c");
    std::string line;
    // Each unit is 16 "a", a space and a "c", 18 characters, so the line is 54000 long and the
    // first "c" sits at index 17, Position 18.
    const int units = 3000;
    for (int i = 0; i < units; ++i)
        line += std::string(16, 'a') + " c";
    m.SetLine(line, 0);
    EXPECT_GE(m.Markers().size(), 1u);
    // Fewer markers than the 3000 "c" shows the line's bound stopped the searches before the end.
    EXPECT_LT(m.Markers().size(), static_cast<std::size_t>(units));
    EXPECT_EQ(m.Markers()[0].Position, 18);
    Scan(m, 0, line.substr(0, 400));
}

TEST_F(MultiSyn, SchemesCopyAndIndex)
{
    // other holds two schemes; the second's highlighter is D.
    TgmSchemes other;
    other.Add()->SetStartExpr("x");
    other.Add()->SetEndExpr("y");
    other[1]->SetHighlighter(&d);
    // SetSchemes copies the expressions and the highlighter pointer into m's own list.
    m.SetSchemes(other);
    ASSERT_EQ(m.Schemes().Count(), 2);
    EXPECT_EQ(m.Schemes()[0]->StartExpr(), "x");
    EXPECT_EQ(m.Schemes()[1]->EndExpr(), "y");
    EXPECT_EQ(m.Schemes()[1]->Highlighter(), &d);
    EXPECT_EQ(m.Schemes()[1]->Index(), 1);
    // Index 2 is past the two schemes.
    EXPECT_THROW(m.Schemes().Items(2), EListError);
    m.Schemes().Delete(0);
    // After deleting scheme 0 the old scheme 1 moves to index 0.
    EXPECT_EQ(m.Schemes()[0]->EndExpr(), "y");
}

// Over two general highlighters: a comment opened in a region goes on in the next line, and the neutral
// range is the general highlighter's whatever the last line left open.
TEST(MultiSynGeneral, RegionsOverTwoGeneralHighlighters)
{
    TtavGeneralSyn plain, script;
    script.SetComments(CommentBit(csCStyle));
    TwmMultiSyn m;
    m.SetDefaultHighlighter(&plain);
    TgmScheme* scheme = m.Schemes().Add();
    scheme->SetStartExpr("<script>");
    scheme->SetEndExpr("</script>");
    scheme->SetHighlighter(&script);
    m.ResetRange();
    EXPECT_EQ(Scan(m, m.GetRange(), "a/*b<script>c/*d"), (std::vector<Tok>{{0, "a", "Identifier", tkIdentifier},
                                                                           {1, "/", "Symbol", tkSymbol},
                                                                           {2, "*", "Symbol", tkUnknown},
                                                                           {3, "b", "Identifier", tkIdentifier},
                                                                           {4, "<script>", M, -1},
                                                                           {12, "c", "Identifier", tkIdentifier},
                                                                           {13, "/*d", "Comment", tkComment}}));
    // The open comment is script's state, kept in the low bits under scheme 0.
    EXPECT_EQ(m.GetRange(), S(0, rsC));
    EXPECT_EQ(Scan(m, m.GetRange(), "e*/f</script>g"), (std::vector<Tok>{{0, "e*/", "Comment", tkComment},
                                                                         {3, "f", "Identifier", tkIdentifier},
                                                                         {4, "</script>", M, -1},
                                                                         {13, "g", "Identifier", tkIdentifier}}));
    // After the end marker the range is plain's neutral range, not a scheme range.
    EXPECT_EQ(m.GetRange(), rsUnknown);
    // This leaves script inside a comment.
    Scan(m, S(0), "/* open");
    m.ResetRange();
    // ResetRange gives 4 even though script was left inside a comment.
    EXPECT_EQ(m.GetRange(), 4);
}

// In the editor, opening a region rescans the stored ranges of the lines after it, and closing it again
// brings them back.
TEST(MultiSynEditor, RegionsCarryTheirSchemeThroughTheStoredRanges)
{
    TtavGeneralSyn plain, script;
    TwmMultiSyn m;
    m.SetDefaultHighlighter(&plain);
    TgmScheme* scheme = m.Schemes().Add();
    scheme->SetStartExpr("L:L");
    scheme->SetEndExpr("X;X");
    scheme->SetHighlighter(&script);
    TybEditModel e;
    // Five lines separated by CRLF.
    e.SetAllText("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    e.SetHighLighter(&m);
    // Collects the range stored for the start of each line.
    const auto ranges = [&] {
        std::vector<TybRange> r;
        for (int i = 0; i < e.LineCount(); ++i)
            r.push_back(e.LineStartRange(i));
        return r;
    };
    const std::vector<TybRange> plainRanges(5, rsUnknown);
    EXPECT_EQ(ranges(), plainRanges);
    e.Lines().SetStrings(1, "twoL:L");
    EXPECT_EQ(ranges(), (std::vector<TybRange>{rsUnknown, rsUnknown, S(0, 4), S(0, 4), S(0, 4)}));
    e.Lines().SetStrings(3, "X;Xfour");
    EXPECT_EQ(ranges(), (std::vector<TybRange>{rsUnknown, rsUnknown, S(0, 4), S(0, 4), rsUnknown}));
    // Taking the marker away again restores the plain ranges on every line.
    e.Lines().SetStrings(1, "two");
    EXPECT_EQ(ranges(), plainRanges);
    e.SetHighLighter(nullptr);
}

// Seeded random schemes and lines: every line's tokens tile it, the scan ends within (length + markers + 1)
// steps, and a line scanned alone from its stored range gives the tokens it gave in one pass over the text.
TEST(MultiSynProperty, TokensTileAndALineScansAloneAsInOnePass)
{
    // A fixed seed makes a failure repeat with the same round number.
    std::mt19937 rng(24);
    // The alphabet holds the markers' characters, the test highlighter's "{", "}" and "#", and
    // expression syntax, so random expressions are often broken, empty or zero-length.
    const std::string alphabet = "abLX:;<%>{}#( )*?.[]\\";
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto randomText = [&](std::size_t maxLen) {
        std::string t;
        for (std::size_t n = pick(maxLen + 1); n > 0; --n)
            t += alphabet[pick(alphabet.size())];
        return t;
    };
    // Includes an empty, a broken and two zero-length expressions.
    const char* const typical[] = {"L:L", "X;X", "<%", "%>", "a?", "b*", "", "(a", "{", "}", "a|b", "#"};
    for (int round = 0; round < 300; ++round) {
        PieceHighlighter d("D"), s("S"), t("T");
        TtavGeneralSyn g;
        g.SetComments(CommentBit(csCStyle) | CommentBit(csPasStyle));
        // The nullptr entry gives some schemes no highlighter.
        TybCustomHighLighter* hls[] = {&d, &s, &t, &g, nullptr};
        TwmMultiSyn m;
        // Every third round the default is the general highlighter.
        m.SetDefaultHighlighter(round % 3 == 0 ? static_cast<TybCustomHighLighter*>(&g) : &d);
        for (std::size_t n = 1 + pick(3); n > 0; --n) {
            TgmScheme* scheme = m.Schemes().Add();
            // One time in three an expression is random text, else a typical one.
            scheme->SetStartExpr(pick(3) == 0 ? randomText(4) : typical[pick(std::size(typical))]);
            scheme->SetEndExpr(pick(3) == 0 ? randomText(4) : typical[pick(std::size(typical))]);
            scheme->SetHighlighter(hls[pick(std::size(hls))]);
        }
        std::vector<std::string> lines;
        for (std::size_t n = 1 + pick(6); n > 0; --n)
            lines.push_back(randomText(30));
        // One pass, the way a rescan goes: SetRange only before the first line.
        std::vector<TybRange> starts;
        std::vector<std::vector<Tok>> pass;
        m.ResetRange();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The range before each line is what the editor would store for it.
            starts.push_back(m.GetRange());
            // Only the first line gets SetRange; later lines start from whatever state m and its
            // highlighters hold after the previous line.
            if (i == 0)
                m.SetRange(starts[0]);
            m.SetLine(lines[i], static_cast<int>(i));
            pass.push_back(ScanRest(m, lines[i]));
        }
        // Each line again, last first, from its stored range.
        for (std::size_t i = lines.size(); i-- > 0;)
            ASSERT_EQ(Scan(m, starts[i], lines[i]), pass[i]) << "round " << round << " line " << i;
    }
}

} // namespace

namespace {

// The in-place forms the multi highlighter uses answer exactly as their copying forms.
TEST(MultiSynInPlace, EngineAndGeneralHighlighterAnswerAsOnACopy)
{
    std::mt19937 rng(7);
    const std::string alphabet = "ab&;[] x<>/*";
    TtavGeneralSyn viewed, copied;
    // Both highlighters are set up alike: entity- and C-style comments, active set on.
    for (TtavGeneralSyn* g : {&viewed, &copied}) {
        g->SetComments(CommentBit(csEntityStyle) | CommentBit(csCStyle));
        g->SetActiveSet(true);
    }
    TSmallRegex inPlace, copy;
    inPlace.SetExpression("&[ab]*;");
    copy.SetExpression("&[ab]*;");
    for (int round = 0; round < 200; ++round) {
        std::string line;
        for (std::size_t n = rng() % 40; n > 0; --n)
            line += alphabet[rng() % alphabet.size()];
        // Every suffix, including the empty one, is searched in place and on a copy, and the match
        // position and length must agree too.
        for (std::size_t from = 0; from <= line.size(); ++from) {
            const std::string_view rest = std::string_view(line).substr(from);
            ASSERT_EQ(inPlace.ExecInPlace(rest), copy.Exec(std::string(rest))) << line;
            EXPECT_EQ(inPlace.MatchPos(0), copy.MatchPos(0));
            EXPECT_EQ(inPlace.MatchLen(0), copy.MatchLen(0));
        }
        // Token by token, each a fresh scan of the rest: in place, carrying what was found, and on copies.
        viewed.ResetRange();
        copied.ResetRange();
        std::size_t at = 0;
        bool rest = false;
        while (true) {
            // The first view is of the whole line; later ones pass true so the highlighter goes on
            // from what it found, while copied starts each rest as a fresh line.
            viewed.SetLineView(std::string_view(line).substr(at), 0, rest);
            copied.SetLine(line.substr(at), 0);
            ASSERT_EQ(viewed.GetEol(), copied.GetEol()) << line;
            if (viewed.GetEol())
                break;
            ASSERT_EQ(viewed.GetToken(), copied.GetToken()) << line << " at " << at;
            ASSERT_EQ(viewed.GetTokenKind(), copied.GetTokenKind()) << line << " at " << at;
            // The next view starts right after this token.
            at += viewed.GetToken().size();
            rest = true;
        }
        // After the last token both highlighters must end in the same state.
        EXPECT_EQ(viewed.GetRange(), copied.GetRange());
    }
}

} // namespace
