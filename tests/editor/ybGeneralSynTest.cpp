// The general highlighter: token tables (settings + line + range in -> tokens + range out), keyword
// lookup, settings and their notifications, export flags and registry storage of the keyword list.
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Registry.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One expected token. The defaulted comparison lets token vectors be compared with EXPECT_EQ.
struct SynTok {
    int kind;
    std::string text;
    bool operator==(const SynTok&) const = default;
};

// Failures print tokens as kind and text instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SynTok& t) { return os << "(" << t.kind << " '" << t.text << "')"; }

// The list is returned in a unique_ptr. In calls such as SetKeyWords(*List(...)), the temporary
// lives until the full expression ends.
std::unique_ptr<TStringList> List(std::initializer_list<const char*> Words)
{
    auto l = std::make_unique<TStringList>();
    for (const char* w : Words)
        l->Add(w);
    return l;
}

// Scans Line from range In; checks that the tokens tile the line; returns the tokens and the end range.
std::pair<std::vector<SynTok>, TybRange> Scan(TtavGeneralSyn& h, TybRange In, const std::string& Line)
{
    h.SetRange(In);
    h.SetLine(Line, 0);
    std::vector<SynTok> toks;
    std::size_t covered = 0;
    while (!h.GetEol()) {
        // Each token must start where the previous one ended, so the tokens leave no gaps and do
        // not overlap. An empty token would make no progress and is reported too.
        EXPECT_EQ(static_cast<std::size_t>(h.GetTokenPos()), covered) << Line;
        const std::string t = h.GetToken();
        EXPECT_FALSE(t.empty()) << Line;
        covered += t.size();
        toks.push_back({h.GetTokenKind(), t});
        h.Next();
    }
    // After the loop, the tokens together must have covered the whole line, and the kind at the
    // end of the line is tkNull.
    EXPECT_EQ(covered, Line.size()) << Line;
    EXPECT_EQ(h.GetTokenKind(), tkNull);
    return {toks, h.GetRange()};
}

using Setup = std::function<void(TtavGeneralSyn&)>;

// One table row: setup configures the highlighter, in is the range the line starts in, and out is
// the range expected after its last token.
struct SynRow {
    const char* name;
    Setup setup;
    TybRange in;
    std::string line;
    std::vector<SynTok> tokens;
    TybRange out;
};

void Styles(TtavGeneralSyn& h, std::initializer_list<TCommentStyle> S)
{
    // The styles are ORed into one mask and given in a single call, so the row's styles replace
    // the whole set rather than adding to it.
    TCommentStyles bits = 0;
    for (TCommentStyle s : S)
        bits |= CommentBit(s);
    h.SetComments(bits);
}

// Rows that need no configuration use the default highlighter.
const Setup kNoSetup = [](TtavGeneralSyn&) {};
constexpr TybRange U = rsUnknown;
// The in-tag bit is ORed onto a comment range, as in U | Tag or rsC | Tag, so one range value
// carries both states.
constexpr TybRange Tag = TtavGeneralSyn::kInTagBit;

} // namespace

class GeneralSynTable : public ::testing::TestWithParam<SynRow> {};

TEST_P(GeneralSynTable, TokensAndEndRange)
{
    const SynRow& r = GetParam();
    // Each row gets a fresh highlighter, so settings from one row never reach another.
    TtavGeneralSyn h;
    r.setup(h);
    const auto [toks, out] = Scan(h, r.in, r.line);
    EXPECT_EQ(toks, r.tokens);
    EXPECT_EQ(out, r.out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, GeneralSynTable, ::testing::Values(
    SynRow{"Empty", kNoSetup, U, "", {}, U},
    SynRow{"Words", kNoSetup, U, "ab_1 9x", {{tkIdentifier, "ab_1"}, {tkSpace, " "}, {tkNumber, "9"}, {tkIdentifier, "x"}}, U},
    SynRow{"BlanksAndControls", kNoSetup, U, " \t\x01\x1F" "a", {{tkSpace, " \t\x01\x1F"}, {tkIdentifier, "a"}}, U},
    SynRow{"LineBreaks", kNoSetup, U, "a\r\nb\nc\rd", {{tkIdentifier, "a"}, {tkSpace, "\r\n"}, {tkIdentifier, "b"}, {tkSpace, "\n"}, {tkIdentifier, "c"}, {tkSpace, "\r"}, {tkIdentifier, "d"}}, U},
    // An embedded NUL is one unknown character; the text after it is still scanned.
    SynRow{"EmbeddedNul", kNoSetup, U, std::string("a\0b", 3), {{tkIdentifier, "a"}, {tkUnknown, std::string(1, '\0')}, {tkIdentifier, "b"}}, U},
    SynRow{"HighBytesAreUnknown", kNoSetup, U, "\xC0\xE1", {{tkUnknown, "\xC0"}, {tkUnknown, "\xE1"}}, U},
    SynRow{"PasOpens", [](TtavGeneralSyn& h) { Styles(h, {csPasStyle}); }, U, "a { b", {{tkIdentifier, "a"}, {tkSpace, " "}, {tkComment, "{ b"}}, rsPas},
    SynRow{"PasCloses", [](TtavGeneralSyn& h) { Styles(h, {csPasStyle}); }, rsPas, "c } d", {{tkComment, "c }"}, {tkSpace, " "}, {tkIdentifier, "d"}}, U},
    SynRow{"PasWithoutStyle", kNoSetup, U, "{a}", {{tkSymbol, "{"}, {tkIdentifier, "a"}, {tkUnknown, "}"}}, U},
    SynRow{"OpenCommentLineBreakIsSpace", [](TtavGeneralSyn& h) { Styles(h, {csCStyle}); }, rsC, "\r\nx", {{tkSpace, "\r\n"}, {tkComment, "x"}}, rsC},
    SynRow{"AnsiWhole", [](TtavGeneralSyn& h) { Styles(h, {csAnsiStyle}); }, U, "(*x*)", {{tkComment, "(*x*)"}}, U},
    SynRow{"AnsiWithoutStyle", kNoSetup, U, "(*x*)", {{tkSymbol, "("}, {tkUnknown, "*"}, {tkIdentifier, "x"}, {tkUnknown, "*"}, {tkUnknown, ")"}}, U},
    SynRow{"AnsiParenStarParenStaysOpen", [](TtavGeneralSyn& h) { Styles(h, {csAnsiStyle}); }, U, "(*)", {{tkComment, "(*)"}}, rsAnsi},
    SynRow{"AnsiParenDot", [](TtavGeneralSyn& h) { Styles(h, {csAnsiStyle}); }, U, "(.a", {{tkSymbol, "(."}, {tkIdentifier, "a"}}, U},
    SynRow{"AnsiContinues", [](TtavGeneralSyn& h) { Styles(h, {csAnsiStyle}); }, rsAnsi, "a*)b", {{tkComment, "a*)"}, {tkIdentifier, "b"}}, U},
    SynRow{"CSlashStarSlashIsWhole", [](TtavGeneralSyn& h) { Styles(h, {csCStyle}); }, U, "/*/a", {{tkComment, "/*/"}, {tkIdentifier, "a"}}, U},
    SynRow{"COpens", [](TtavGeneralSyn& h) { Styles(h, {csCStyle}); }, U, "x /* y", {{tkIdentifier, "x"}, {tkSpace, " "}, {tkComment, "/* y"}}, rsC},
    SynRow{"CWithoutStyle", kNoSetup, U, "/*", {{tkSymbol, "/"}, {tkUnknown, "*"}}, U},
    SynRow{"SlashSlashAlways", kNoSetup, U, "a//b { c", {{tkIdentifier, "a"}, {tkComment, "//b { c"}}, U},
    SynRow{"SlashSlashStopsAtLineBreak", kNoSetup, U, "//b\r\nc", {{tkComment, "//b"}, {tkSpace, "\r\n"}, {tkIdentifier, "c"}}, U},
    // Kept: "//" outside a string comments out the rest of the line, also inside a web address.
    SynRow{"SlashSlashInAddress", kNoSetup, U, "http://x", {{tkIdentifier, "http"}, {tkUnknown, ":"}, {tkComment, "//x"}}, U},
    SynRow{"AsmSemicolon", [](TtavGeneralSyn& h) { Styles(h, {csAsmStyle}); }, U, "a;b\r\nc", {{tkIdentifier, "a"}, {tkComment, ";b\r\nc"}}, U},
    SynRow{"BasSemicolon", [](TtavGeneralSyn& h) { Styles(h, {csBasStyle}); }, U, ";b", {{tkComment, ";b"}}, U},
    SynRow{"SemicolonSymbol", kNoSetup, U, ";", {{tkSymbol, ";"}}, U},
    SynRow{"VbApostrophe", [](TtavGeneralSyn& h) { Styles(h, {csVB}); }, U, "a 'b", {{tkIdentifier, "a"}, {tkSpace, " "}, {tkComment, "'b"}}, U},
    SynRow{"DoubledApostrophes", kNoSetup, U, "'it''s'", {{tkString, "'it'"}, {tkString, "'s'"}}, U},
    SynRow{"EmptyStringThenText", kNoSetup, U, "''ab", {{tkString, "''"}, {tkIdentifier, "ab"}}, U},
    SynRow{"ThreeApostrophes", kNoSetup, U, "'''x'", {{tkString, "'''x'"}}, U},
    SynRow{"DoubleQuoteIsSymbolUnderApostrophe", kNoSetup, U, "\"a\"", {{tkSymbol, "\""}, {tkIdentifier, "a"}, {tkSymbol, "\""}}, U},
    SynRow{"DoubleQuoteDelimiter", [](TtavGeneralSyn& h) { h.SetStringDelim(sdDoubleQuote); }, U, "\"a'b\"'", {{tkString, "\"a'b\""}, {tkSymbol, "'"}}, U},
    SynRow{"OpenStringEndsWithLine", kNoSetup, U, "'abc", {{tkString, "'abc"}}, U},
    SynRow{"OpenStringTakesLineBreak", kNoSetup, U, "'a\r\nb", {{tkString, "'a\r"}, {tkSpace, "\n"}, {tkIdentifier, "b"}}, U},
    SynRow{"Hash", kNoSetup, U, "#13#10x", {{tkString, "#13"}, {tkString, "#10"}, {tkIdentifier, "x"}}, U},
    SynRow{"DollarHex", kNoSetup, U, "$FFg $", {{tkNumber, "$FF"}, {tkIdentifier, "g"}, {tkSpace, " "}, {tkNumber, "$"}}, U},
    SynRow{"DollarVariable", [](TtavGeneralSyn& h) { h.SetDollarVariables(true); }, U, "$FF_1 $1", {{tkVariable, "$FF_1"}, {tkSpace, " "}, {tkSymbol, "$"}, {tkNumber, "1"}}, U},
    SynRow{"Entity", [](TtavGeneralSyn& h) { Styles(h, {csEntityStyle}); }, U, "&amp; x", {{tkEntity, "&amp;"}, {tkSpace, " "}, {tkIdentifier, "x"}}, U},
    SynRow{"EntityFailsAtBlank", [](TtavGeneralSyn& h) { Styles(h, {csEntityStyle}); }, U, "& x;", {{tkSymbol, "&"}, {tkSpace, " "}, {tkIdentifier, "x"}, {tkSymbol, ";"}}, U},
    SynRow{"EntityWithoutStyle", kNoSetup, U, "&a;", {{tkSymbol, "&"}, {tkIdentifier, "a"}, {tkSymbol, ";"}}, U},
    SynRow{"ActiveSet", [](TtavGeneralSyn& h) { h.SetActiveSet(true); }, U, "[a]b]", {{tkSet, "[a]"}, {tkIdentifier, "b"}, {tkUnknown, "]"}}, U},
    SynRow{"ActiveSetUnclosed", [](TtavGeneralSyn& h) { h.SetActiveSet(true); }, U, "[a", {{tkSymbol, "["}, {tkIdentifier, "a"}}, U},
    SynRow{"SetWithoutSwitch", kNoSetup, U, "[a]", {{tkSymbol, "["}, {tkIdentifier, "a"}, {tkUnknown, "]"}}, U},
    SynRow{"ActiveDot", [](TtavGeneralSyn& h) { h.SetActiveDot(true); }, U, "a.Bc1.2", {{tkIdentifier, "a"}, {tkDot, ".Bc"}, {tkNumber, "1.2"}}, U},
    SynRow{"DotWithoutLetters", [](TtavGeneralSyn& h) { h.SetActiveDot(true); }, U, "._", {{tkSymbol, "."}, {tkIdentifier, "_"}}, U},
    SynRow{"NumberRange", kNoSetup, U, "1..9", {{tkNumber, "1"}, {tkSymbol, "."}, {tkSymbol, "."}, {tkNumber, "9"}}, U},
    SynRow{"NumberExponent", kNoSetup, U, "1.5e3x", {{tkNumber, "1.5e3"}, {tkIdentifier, "x"}}, U},
    SynRow{"Keywords", [](TtavGeneralSyn& h) { h.SetKeyWords(*List({"Begin", "end"})); h.SetConstants(*List({"nil", "END"})); }, U, "BEGIN nil End x",
        {{tkKey, "BEGIN"}, {tkSpace, " "}, {tkConstant, "nil"}, {tkSpace, " "}, {tkKey, "End"}, {tkSpace, " "}, {tkIdentifier, "x"}}, U},
    SynRow{"KeyCase", [](TtavGeneralSyn& h) { h.SetKeyWords(*List({"Begin"})); h.SetKeyCase(true); }, U, "BEGIN Begin", {{tkIdentifier, "BEGIN"}, {tkSpace, " "}, {tkKey, "Begin"}}, U},
    SynRow{"ConstCase", [](TtavGeneralSyn& h) { h.SetConstants(*List({"Nil"})); h.SetConstCase(true); }, U, "nil Nil", {{tkIdentifier, "nil"}, {tkSpace, " "}, {tkConstant, "Nil"}}, U},
    // Under TagSwitch words are looked up only between "<" and ">"; the in-tag state is part of the range.
    SynRow{"TagSwitch", [](TtavGeneralSyn& h) { h.SetKeyWords(*List({"if"})); h.SetTagSwitch(true); }, U, "if <if>if",
        {{tkIdentifier, "if"}, {tkSpace, " "}, {tkSymbol, "<"}, {tkKey, "if"}, {tkSymbol, ">"}, {tkIdentifier, "if"}}, U},
    SynRow{"TagOpenAtLineEnd", [](TtavGeneralSyn& h) { h.SetKeyWords(*List({"if"})); h.SetTagSwitch(true); }, U, "if <a", {{tkIdentifier, "if"}, {tkSpace, " "}, {tkSymbol, "<"}, {tkIdentifier, "a"}}, U | Tag},
    SynRow{"TagContinues", [](TtavGeneralSyn& h) { h.SetKeyWords(*List({"if"})); h.SetTagSwitch(true); }, U | Tag, "if>if", {{tkKey, "if"}, {tkSymbol, ">"}, {tkIdentifier, "if"}}, U},
    SynRow{"CommentInsideTagKeepsTag", [](TtavGeneralSyn& h) { Styles(h, {csCStyle}); h.SetTagSwitch(true); }, U | Tag, "/*x", {{tkComment, "/*x"}}, rsC | Tag},
    SynRow{"NoTagSwitchAngleBrackets", [](TtavGeneralSyn& h) { h.SetKeyWords(*List({"if"})); }, U, ">if<", {{tkSymbol, ">"}, {tkKey, "if"}, {tkSymbol, "<"}}, U},
    SynRow{"OtherRangeMeansNoComment", [](TtavGeneralSyn& h) { Styles(h, {csCStyle}); }, 7, "a*/", {{tkIdentifier, "a"}, {tkUnknown, "*"}, {tkSymbol, "/"}}, 7}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(GeneralSyn, DefaultsNamesAndAttributes)
{
    TtavGeneralSyn h;
    EXPECT_EQ(h.GetLanguageName(), "General");
    EXPECT_EQ(h.GetCapabilities(), 6);
    EXPECT_EQ(h.GetRange(), rsUnknown);
    // The twelve attributes come back sorted by name. Default attributes 0 to 2 are space, comment
    // and reserved word, and index 3 has none.
    ASSERT_EQ(h.GetAttribCount(), 12);
    std::vector<std::string> names;
    for (int i = 0; i < h.GetAttribCount(); ++i)
        names.push_back(h.GetAttribute(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Comment", "Constant", "Dot", "Entity", "Identifier", "Number",
                                               "Reserved word", "Set", "Space", "String", "Symbol", "Variable"}));
    EXPECT_EQ(h.CommentAttri->Style(), fsItalic);
    EXPECT_EQ(h.KeyAttri->Style(), fsBold);
    EXPECT_EQ(h.StringAttri->Style(), 0u);
    EXPECT_EQ(h.GetDefaultAttribute(0), h.SpaceAttri);
    EXPECT_EQ(h.GetDefaultAttribute(1), h.CommentAttri);
    EXPECT_EQ(h.GetDefaultAttribute(2), h.KeyAttri);
    EXPECT_EQ(h.GetDefaultAttribute(3), nullptr);
    EXPECT_EQ(h.StringDelim(), sdSingleQuote);
    EXPECT_EQ(h.GetIdentChars().count(), 223u);
}

TEST(GeneralSyn, TokenAttributesByKind)
{
    TtavGeneralSyn h;
    h.SetComments(CommentBit(csCStyle) | CommentBit(csEntityStyle));
    h.SetKeyWords(*List({"k"}));
    h.SetConstants(*List({"c"}));
    h.SetDollarVariables(true);
    h.SetActiveDot(true);
    h.SetActiveSet(true);
    // The line yields 15 tokens in order: comment, constant, entity, identifier, and then keyword,
    // number and string separated by spaces. These are followed by "+", the high byte, "$v", ".d"
    // and "[s]". The wanted list shows that the unknown high byte is drawn with the symbol
    // attribute, the same as "+".
    h.SetLine("/**/c&a;x k 1 'S'+\xFF$v.d[s]", 0);
    const std::vector<TybHighLightAttributes*> want = {
        h.CommentAttri, h.ConstantAttri, h.EntityAttri,   h.IdentifierAttri, h.SpaceAttri,
        h.KeyAttri,     h.SpaceAttri,    h.NumberAttri,   h.SpaceAttri,      h.StringAttri,
        h.SymbolAttri,  h.SymbolAttri,   h.VariableAttri, h.DotAttri,        h.SetAttri};
    std::vector<TybHighLightAttributes*> got;
    for (; !h.GetEol(); h.Next())
        got.push_back(h.GetTokenAttribute());
    EXPECT_EQ(got, want);
    // Once the end of the line is reached, no attribute is returned.
    EXPECT_EQ(h.GetTokenAttribute(), nullptr);
}

TEST(GeneralSyn, KeywordLookupFoldsWithTheCodePageAndKeywordsBeatConstants)
{
    TtavGeneralSyn h;
    // Keywords and constants are matched after folding in the code page, so the upper-case
    // spelling finds the lower-case keyword. A word in both lists, such as "both", is reported as
    // a keyword.
    h.SetKeyWords(*List({"\xE1\xE5\xE3\xE8\xED", "both"})); // "бегин"
    h.SetConstants(*List({"Both", "\xC0"}));
    EXPECT_EQ(h.WordKind("\xC1\xC5\xC3\xC8\xCD"), tkKey); // "БЕГИН"
    EXPECT_EQ(h.WordKind("\xE1\xE5\xE3\xE8\xED"), tkKey);
    EXPECT_EQ(h.WordKind("BOTH"), tkKey);
    EXPECT_EQ(h.WordKind("\xE0"), tkConstant);
    EXPECT_EQ(h.WordKind("bot"), tkIdentifier);
    h.SetKeyCase(true);
    // Once keywords need exact case, "BOTH" no longer matches the keyword "both". Constants still
    // ignore case, so it falls through to the constant "Both".
    EXPECT_EQ(h.WordKind("BOTH"), tkConstant);
    // Setting an empty list removes every keyword, and the same word becomes a plain identifier.
    h.SetKeyWords(TStringList());
    EXPECT_EQ(h.KeyWords().Count(), 0);
    EXPECT_EQ(h.WordKind("\xE1\xE5\xE3\xE8\xED"), tkIdentifier);
}

TEST(GeneralSyn, ListsAreSortedCopiesWithoutDuplicates)
{
    TtavGeneralSyn h;
    const auto words = List({"b", "a", "b"});
    h.SetKeyWords(*words);
    // Clearing the source list after the call leaves the highlighter's list intact. "b" given
    // twice is stored once, in sorted order.
    words->Clear();
    EXPECT_EQ(h.KeyWords().CommaText(), "a,b");
    EXPECT_EQ(h.WordKind("b"), tkKey);
}

TEST(GeneralSyn, OnlyScanningSettingsNotify)
{
    TtavGeneralSyn h;
    int fired = 0;
    // The counter derives from TObject so that TybMethod can bind its member function as the
    // change handler.
    struct Counter : TObject {
        int* n;
        void Handler(TObject*) { ++*n; }
    } counter;
    counter.n = &fired;
    h.HookAttrChangeEvent(TybMethod(&counter, &Counter::Handler));
    h.SetComments(CommentBit(csPasStyle));
    h.SetKeyWords(*List({"a"}));
    h.SetConstants(*List({"b"}));
    h.SetTagSwitch(true);
    h.SetDollarVariables(true);
    // Comments, keywords, constants, tag switch and dollar variables each notify once, which gives
    // five.
    EXPECT_EQ(fired, 5);
    h.SetActiveDot(true);
    h.SetActiveSet(true);
    h.SetStringDelim(sdDoubleQuote);
    h.SetKeyCase(true);
    h.SetConstCase(true);
    h.SetIdentifierChars("abc");
    // Active dot, active set, delimiter, the two case settings and identifier characters notify
    // nothing, so the count stays at five.
    EXPECT_EQ(fired, 5);
    // A colour change on an attribute reaches the same hooked handler.
    h.KeyAttri->SetForeground(0x0000FF);
    EXPECT_EQ(fired, 6);
}

TEST(GeneralSyn, IdentifierCharsAndDelimiter)
{
    TtavGeneralSyn h;
    // The characters are stored sorted, "cab" followed by the high byte becoming "abc" followed by
    // it. They replace the default set, so exactly 4 remain.
    h.SetIdentifierChars("cab\xE0");
    EXPECT_EQ(h.IdentifierChars(), "abc\xE0");
    EXPECT_EQ(h.GetIdentChars().count(), 4u);
    h.SetStringDelim(sdDoubleQuote);
    EXPECT_EQ(h.StringDelim(), sdDoubleQuote);
    // An out-of-range delimiter value falls back to the single quote.
    h.SetStringDelim(static_cast<TStringDelim>(7));
    EXPECT_EQ(h.StringDelim(), sdSingleQuote);
}

TEST(GeneralSyn, SetRangeKeepsTheLowByteAndResetIsNeutral)
{
    TtavGeneralSyn h;
    // Bits above the low byte are dropped by SetRange.
    h.SetRange(0x1203);
    EXPECT_EQ(h.GetRange(), rsC);
    // After the reset, the range reads rsUnknown, the same as a fresh highlighter.
    h.ResetRange();
    EXPECT_EQ(h.GetRange(), rsUnknown);
}

// Under TagSwitch a line scans the same whichever line was scanned before it: the tag state comes from the
// range stored for the line.
TEST(GeneralSyn, TagStateComesFromTheStoredRangeNotTheScanOrder)
{
    TybEditModel m;
    TtavGeneralSyn h;
    h.SetKeyWords(*List({"href"}));
    h.SetTagSwitch(true);
    m.SetAllText("<a\r\nhref>\r\nhref\r\n");
    m.SetHighLighter(&h);
    const auto kinds = [&](int line) {
        // Each scan starts from the range the model stores for the start of that line, not from
        // whatever the previous scan left behind.
        h.SetRange(m.LineStartRange(line));
        h.SetLine(m.Lines()[line], line);
        std::vector<int> k;
        for (; !h.GetEol(); h.Next())
            k.push_back(h.GetTokenKind());
        return k;
    };
    const std::vector<int> line1 = {tkKey, tkSymbol};
    const std::vector<int> line2 = {tkIdentifier};
    EXPECT_EQ(kinds(2), line2);
    EXPECT_EQ(kinds(1), line1);
    EXPECT_EQ(kinds(2), line2);
    EXPECT_EQ(kinds(0), (std::vector<int>{tkSymbol, tkIdentifier}));
    EXPECT_EQ(kinds(1), line1);
}

TEST(GeneralSyn, ExportFlagsEscapeEntities)
{
    struct Want {
        int kind;
        bool whitespace;
        bool escape;
    };
    // Only space tokens are whitespace. Comments, entities, strings, symbols, unknown bytes,
    // variables, dots and sets are escaped; constants, identifiers, keywords, numbers and the null
    // kind are not.
    const std::vector<Want> table = {
        {tkComment, false, true}, {tkConstant, false, false}, {tkEntity, false, true},  {tkIdentifier, false, false},
        {tkKey, false, false},    {tkNull, false, false},     {tkNumber, false, false}, {tkSpace, true, false},
        {tkString, false, true},  {tkSymbol, false, true},    {tkUnknown, false, true}, {tkVariable, false, true},
        {tkDot, false, true},     {tkSet, false, true}};
    for (const Want& w : table) {
        const TGeneralExportFlags f = TtavGeneralSyn::ExportFlags(w.kind);
        EXPECT_EQ(f.whitespace, w.whitespace) << w.kind;
        EXPECT_EQ(f.escape, w.escape) << w.kind;
    }
}

TEST(GeneralSyn, ExportLineScansFromTheStart)
{
    TtavGeneralSyn h;
    h.SetLine("zz", 3);
    // ExportLine starts scanning "a b" from its first token.
    h.ExportLine("a b");
    EXPECT_EQ(h.GetToken(), "a");
    h.ExportNext();
    EXPECT_EQ(h.GetTokenKind(), tkSpace);
    h.ExportNext();
    h.ExportNext();
    EXPECT_TRUE(h.GetEol());
    // The line index given by the earlier SetLine, 3, is still reported after the export.
    EXPECT_EQ(h.LineIndex(), 3);
}

// Long lines and unterminated constructs scan in one pass: the scan reads each byte once, and the searches
// ahead of it (for the "]" of a set, the end of an entity) pass over each byte at most about once more,
// whatever the length (a search made again at every "[" or "&" would pass over the line once per token).
TEST(GeneralSyn, LongLinesScanLinearly)
{
    TtavGeneralSyn h;
    h.SetComments(CommentBit(csCStyle) | CommentBit(csEntityStyle));
    h.SetActiveSet(true);
    for (const std::size_t n : {500000, 1000000}) {
        std::string sets;
        // Each "&[x]" scans as a "&" symbol followed by the set "[x]".
        for (std::size_t i = 0; i < n / 4; ++i)
            sets += "&[x]";
        // A line of unmatched "[" or of "&" gives one token per byte. The mixed line gives n / 2
        // tokens from the n / 4 groups, then 1 for the lone "&", then n for the brackets; for n =
        // 500000 that is 750001. An unclosed comment or string is one token, and NUL bytes are one
        // token each.
        const std::vector<std::pair<std::string, std::size_t>> lines = {
            {std::string(n, '['), n},
            {std::string(n, '&'), n},
            {sets + "&" + std::string(n, '['), n / 2 + 1 + n},
            {"/*" + std::string(n, 'x'), 1},
            {"'" + std::string(n, 'a'), 1},
            {std::string(n, '\0'), n}};
        for (const auto& [line, tokens] : lines) {
            h.ResetRange();
            h.SetLine(line, 0);
            // LookAheadWork counts the bytes passed over by searches ahead of the scan. Its growth
            // over one line must stay within three times the line length.
            const std::uint64_t before = h.LookAheadWork;
            std::size_t count = 0, end = 0;
            for (; !h.GetEol(); h.Next()) {
                ++count;
                end = static_cast<std::size_t>(h.GetTokenPos());
            }
            EXPECT_EQ(count, tokens) << n;
            // The last token must start inside the line, so the scan did not stop early or run
            // past the end.
            EXPECT_LT(end, line.size()) << n;
            EXPECT_LE(h.LookAheadWork - before, 3 * line.size()) << n;
        }
    }
}

class GeneralSynRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registry storage is pointed at a file inside a temporary folder that each test gets for
        // itself.
        file_ = folder_ / "registry.ini";
        SetRegistryFileName(file_);
    }
    // Once a test ends, SetRegistryFileName is called again, so later tests do not write to this
    // file.
    void TearDown() override { SetRegistryFileName(""); }
    kovra_test::TempFolder folder_;
    std::string file_;
};

TEST_F(GeneralSynRegistry, KeywordsTravelWithTheAttributes)
{
    TtavGeneralSyn saved;
    saved.SetKeyWords(*List({"begin", "end"}));
    saved.NumberAttri->SetForeground(0x008000);
    // Saving writes the keyword list together with the attribute settings under the key.
    ASSERT_TRUE(saved.SaveToRegistry(HKEY_CURRENT_USER, "Software\\Kovra\\General"));
    TtavGeneralSyn loaded;
    ASSERT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Kovra\\General"));
    EXPECT_EQ(loaded.KeyWords().CommaText(), "begin,end");
    // The loaded list is matched without case, as the saved one was, so "END" is a keyword.
    EXPECT_EQ(loaded.WordKind("END"), tkKey);
    EXPECT_EQ(loaded.NumberAttri->Foreground(), 0x008000);
    // Loading from a key that was never saved reports failure.
    EXPECT_FALSE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Kovra\\Missing"));
}
