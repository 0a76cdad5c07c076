// Line-start states computed as far as they are read: random texts, random edits through the store and
// the editing commands, random reads of any line's state and idle slices in between, each read compared
// with one fresh scan of the whole text; the work a read or an edit costs, counted in scanned lines; and
// the state scans without tokens against the token scans over random lines and settings.
#include "BraceHighlighter.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Streams.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kovra_test::SeededRandom;

// The C-like general highlighter under a multi highlighter with one script scheme, as the main window
// has it, and the brace highlighter for a state that every other line changes.
struct Highlighters {
    TtavGeneralSyn c;
    TtavGeneralSyn script;
    TwmMultiSyn multi;
    BraceHighlighter brace;
    Highlighters()
    {
        c.SetComments(CommentBit(csCStyle) | CommentBit(csAnsiStyle));
        c.SetStringDelim(sdDoubleQuote);
        TStringList keys;
        for (const char* k : {"int", "if", "return", "while"})
            keys.Add(k);
        c.SetKeyWords(keys);
        script.SetComments(CommentBit(csPasStyle));
        script.SetStringDelim(sdSingleQuote);
        multi.SetDefaultHighlighter(&c);
        TgmScheme* scheme = multi.Schemes().Add();
        scheme->SetStartExpr("<s>");
        scheme->SetEndExpr("</s>");
        scheme->SetHighlighter(&script);
    }
};

// Short lines of pieces that open and close comments, strings and script regions.
std::string RandomLine(SeededRandom& rnd)
{
    static const char* const pieces[] = {"int x", " = 1;", "/*",  "*/",   "\"", "{",  "}",  "(*",
                                         "*)",    "'",     "<s>", "</s>", "if", "//", "  ", "w"};
    std::string line;
    for (int n = rnd(7); n > 0; --n)
        line += pieces[rnd(static_cast<int>(std::size(pieces)))];
    return line;
}

// Every line-start state as one scan from the first line gives it.
std::vector<TybRange> FullScan(TybCustomHighLighter& h, const TybEditList& lines)
{
    std::vector<TybRange> states;
    h.ResetRange();
    for (int i = 0; i < lines.Count(); ++i) {
        states.push_back(h.GetRange());
        h.SetLine(std::string(lines.LineText(i)), i);
        h.NextToEol();
    }
    return states;
}

class LineStates : public ::testing::TestWithParam<int> {};

TEST_P(LineStates, EveryReadEqualsAFullScanWhateverWasEditedAndScannedBefore)
{
    Highlighters hl;
    TybCustomHighLighter* const pick[] = {&hl.multi, &hl.c, &hl.brace};
    TybCustomHighLighter& h = *pick[GetParam()];
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SeededRandom rnd(seed * 7919u + static_cast<unsigned>(GetParam()));
        TybEditModel m;
        std::string text;
        for (int n = 1 + rnd(60); n > 0; --n)
            text += RandomLine(rnd) + "\r\n";
        m.SetAllText(text);
        m.SetHighLighter(&h);
        for (int step = 0; step < 150; ++step) {
            TybEditList& lines = m.Lines();
            const int count = lines.Count();
            const int at = rnd(count);
            switch (rnd(9)) {
            case 0: { // a splice inside a line
                const std::size_t size = lines.LineText(at).size();
                const std::size_t pos = size == 0 ? 0 : static_cast<std::size_t>(rnd(static_cast<int>(size) + 1));
                const std::size_t erase =
                    pos == size ? 0 : static_cast<std::size_t>(rnd(static_cast<int>(size - pos) + 1));
                lines.Splice(at, pos, erase, RandomLine(rnd));
                break;
            }
            case 1: lines.Insert(at, RandomLine(rnd)); break;
            case 2: lines.Delete(at); break;
            case 3: {
                std::vector<std::string> fresh;
                for (int n = 1 + rnd(4); n > 0; --n)
                    fresh.push_back(RandomLine(rnd));
                lines.InsertLines(at, std::move(fresh));
                break;
            }
            case 4: lines.DeleteLines(at, 1 + rnd(std::min(4, count - at))); break;
            case 5: { // typed and deleted through the editing commands: lines split and joined
                m.SetCaretPosition(TPoint{1 + rnd(static_cast<int>(lines.LineText(at).size()) + 1), at + 1});
                m.SetSelectionEnd(TPoint{1, std::min(count, at + 1 + rnd(3))});
                m.ReplaceSelection(rnd(2) == 0 ? "*/\r\nx" : RandomLine(rnd));
                break;
            }
            case 6: m.ScanRangesAhead(static_cast<std::size_t>(rnd(200))); break;
            case 7: lines.Add(RandomLine(rnd)); break;
            default: lines.SetStrings(at, RandomLine(rnd)); break;
            }
            // A few reads anywhere, then sometimes every line.
            const std::vector<TybRange> truth = FullScan(h, m.Lines());
            for (int r = rnd(3); r >= 0; --r) {
                const int line = rnd(m.LineCount());
                ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)])
                    << "seed " << seed << " step " << step << " line " << line;
            }
            if (rnd(10) == 0) {
                for (int line = 0; line < m.LineCount(); ++line) {
                    ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)])
                        << "seed " << seed << " step " << step << " line " << line;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Highlighters, LineStates, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Multi" : info.param == 1 ? "General" : "Brace");
});

std::string Lines(int Count, const std::string& Line)
{
    std::string text;
    for (int i = 0; i < Count; ++i)
        text += Line + "\r\n";
    return text;
}

TEST(LineStatesWork, LoadingScansNothingAndAReadScansOnlyUpToTheLineRead)
{
    BraceHighlighter h;
    TybEditModel m;
    m.SetHighLighter(&h);
    m.SetAllText(Lines(10000, "a { b } c"));
    EXPECT_EQ(h.lineScans, 0);
    EXPECT_EQ(m.LineStartRange(40), BraceHighlighter::kNeutral);
    EXPECT_EQ(h.lineScans, 40);
    EXPECT_EQ(m.RangesKnown(), 41);
    // Idle slices go on by bytes, not by lines: 10 bytes per line here.
    h.lineScans = 0;
    EXPECT_TRUE(m.ScanRangesAhead(1000));
    EXPECT_EQ(h.lineScans, 100);
    while (m.ScanRangesAhead(1 << 20)) {}
    EXPECT_FALSE(m.RangesPending());
}

TEST(LineStatesWork, AnEditScansOnlyUntilTheStatesAgreeAndKeepsTheStatesAfterIt)
{
    BraceHighlighter h;
    TybEditModel m;
    m.SetAllText(Lines(5, "a b c") + "a { b\r\n" + Lines(2, "a b c") + "c } d\r\n" + Lines(9991, "a b c"));
    m.SetHighLighter(&h);
    m.EnsureRanges(9999);
    // Typing inside the comment changes no state: the edited line only.
    h.lineScans = 0;
    m.Lines().Splice(6, 1, 0, "x");
    EXPECT_EQ(h.lineScans, 1);
    EXPECT_FALSE(m.RangesPending());
    // Closing it early changes the states of two lines; the third agrees with its old state.
    h.lineScans = 0;
    m.Lines().Splice(6, 1, 0, "}");
    EXPECT_EQ(h.lineScans, 3);
    EXPECT_EQ(m.LineStartRange(8), BraceHighlighter::kNeutral);
    EXPECT_EQ(m.LineStartRange(9999), BraceHighlighter::kNeutral);
    EXPECT_EQ(h.lineScans, 3);
    // Opening one that nothing closes changes every state after it.
    h.lineScans = 0;
    m.Lines().Splice(9, 0, 0, "{");
    EXPECT_EQ(h.lineScans, 9991);
    EXPECT_EQ(m.LineStartRange(9999), BraceHighlighter::kComment);
    // Lines removed and put in keep the states after them once a state agrees.
    h.lineScans = 0;
    m.Lines().DeleteLines(100, 50);
    m.Lines().InsertLines(100, {"p", "q"});
    EXPECT_LE(h.lineScans, 8);
    EXPECT_FALSE(m.RangesPending());
    EXPECT_EQ(m.LineStartRange(9951), BraceHighlighter::kComment);
}

TEST(LineStatesWork, AnEditChangingEveryStateAfterItScansABoundedStretchAndForgetsTheRest)
{
    BraceHighlighter h;
    TybEditModel m;
    constexpr int kLines = 400000; // 6 bytes a line: more than twice the rescan's bytes
    m.SetAllText(Lines(kLines, "a b c"));
    m.SetHighLighter(&h);
    m.EnsureRanges(kLines - 1);
    const auto bounded = [&h] { return h.lineScans <= static_cast<int>(TybEditModel::kRescanBytes / 6) + 2; };
    // A comment opened that nothing closes: the edit scans its stretch, the states after it are read anew.
    h.lineScans = 0;
    m.Lines().Splice(9, 0, 0, "{");
    EXPECT_TRUE(bounded()) << h.lineScans;
    EXPECT_TRUE(m.RangesPending());
    EXPECT_EQ(m.LineStartRange(kLines - 1), BraceHighlighter::kComment);
    // Closed again, the same.
    h.lineScans = 0;
    m.Lines().Splice(9, 0, 1, "");
    EXPECT_TRUE(bounded()) << h.lineScans;
    EXPECT_EQ(m.LineStartRange(kLines - 1), BraceHighlighter::kNeutral);
    EXPECT_EQ(m.LineStartRange(kLines / 2), BraceHighlighter::kNeutral);
}

TEST(LineStatesWork, TheIdleSliceStopsAtALineTooLongForIt)
{
    BraceHighlighter h;
    TybEditModel m;
    m.SetAllText("a\r\n" + std::string(TybEditModel::kIdleLineLimit + 1, 'x') + "\r\n{\r\nb\r\n");
    m.SetHighLighter(&h);
    EXPECT_FALSE(m.ScanRangesAhead(1 << 30));
    EXPECT_EQ(m.RangesKnown(), 2);
    EXPECT_TRUE(m.RangesPending());
    // A reader beyond it scans it.
    EXPECT_EQ(m.LineStartRange(3), BraceHighlighter::kComment);
}

// The end state by tokens, as the editor computed it before the state scans.
// C, Pascal and HTML with script blocks, set up as the main window sets them up.
struct Languages {
    TtavGeneralSyn c;
    TtavGeneralSyn pascal;
    TtavGeneralSyn html;
    TtavGeneralSyn script;
    TwmMultiSyn multi;
    Languages()
    {
        c.SetComments(CommentBit(csCStyle));
        c.SetStringDelim(sdDoubleQuote);
        pascal.SetComments(CommentBit(csAnsiStyle) | CommentBit(csPasStyle));
        pascal.SetStringDelim(sdSingleQuote);
        html.SetComments(CommentBit(csEntityStyle));
        html.SetStringDelim(sdDoubleQuote);
        html.SetTagSwitch(true);
        script.SetComments(CommentBit(csCStyle));
        script.SetStringDelim(sdDoubleQuote);
        multi.SetDefaultHighlighter(&html);
        TgmScheme* scheme = multi.Schemes().Add();
        scheme->SetStartExpr("<[Ss][Cc][Rr][Ii][Pp][Tt][^>]*>");
        scheme->SetEndExpr("</[Ss][Cc][Rr][Ii][Pp][Tt]>");
        scheme->SetHighlighter(&script);
    }
    TybCustomHighLighter& Pick(int K)
    {
        TybCustomHighLighter* const all[] = {&c, &pascal, &multi};
        return *all[K];
    }
};

// Pieces of every language's comments, strings, tags and script blocks; now and then a line long enough
// to be kept.
std::string MixedLine(SeededRandom& rnd, bool Long = false)
{
    static const char* const pieces[] = {"int x", " = 1;", "/*",       "*/",        "\"",           "{", "}", "(*",
                                         "*)",    "'",     "<script>", "</script>", "<SCRIPT a=1>", "<", ">", "&amp;",
                                         "//",    "  ",    "w"};
    std::string line;
    const std::size_t size = Long ? TybEditModel::kKeepLine + static_cast<std::size_t>(rnd(3000)) : 0;
    for (int n = rnd(8); n > 0 || line.size() < size; --n)
        line += pieces[rnd(static_cast<int>(std::size(pieces)))];
    return line;
}

// Every line-start state as one scan from the first line gives it, line by line through the state scan
// (which the StateScan tests hold to the token scan).
std::vector<TybRange> ChainedScan(TybCustomHighLighter& h, const TybEditList& lines)
{
    auto& scan = dynamic_cast<TybLineStateScan&>(h);
    std::vector<TybRange> states;
    h.ResetRange();
    TybRange state = h.GetRange();
    for (int i = 0; i < lines.Count(); ++i) {
        states.push_back(state);
        state = scan.ScanLineState(state, lines.LineText(i), i);
    }
    return states;
}

// Every state scan from MinBytes 0 on, cut into segments of a byte or more.
void SplitScans(TybEditModel& m, unsigned Threads, unsigned Segments)
{
    TybEditModel::TRangeThreads how;
    how.MinBytes = 0;
    how.SegmentBytes = 1;
    how.Threads = Threads;
    how.Segments = Segments;
    m.SetRangeThreads(how);
}

class SplitScan : public ::testing::TestWithParam<int> {};

TEST_P(SplitScan, EveryStateEqualsOneScanFromTheTopBeforeAndAfterEdits)
{
    Languages languages;
    TybCustomHighLighter& h = languages.Pick(GetParam());
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SeededRandom rnd(seed * 131u + static_cast<unsigned>(GetParam()));
        const int count = 5000 + rnd(6000);
        const int longs[] = {rnd(count), rnd(count)};
        std::string text;
        for (int i = 0; i < count; ++i)
            text += MixedLine(rnd, i == longs[0] || i == longs[1]) + "\r\n";
        // Loaded (chunks not cut yet) or assigned; beside it, a model that scans on one thread.
        TybEditModel m;
        TybEditModel one;
        if (seed % 2 == 0) {
            TStringStream stream(text);
            m.Lines().LoadFromStream(stream);
        } else {
            m.SetAllText(text);
        }
        one.SetAllText(text);
        m.SetHighLighter(&h);
        one.SetHighLighter(&h);
        SplitScans(m, 2 + seed % 4, 3 + static_cast<unsigned>(rnd(30)));
        const int first = rnd(count / 4);
        for (TybEditModel* model : {&m, &one}) {
            model->EnsureRanges(first);
            model->EnsureRanges(count - 1);
        }
        std::vector<TybRange> truth = ChainedScan(h, m.Lines());
        for (int line = 0; line < count; ++line)
            ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)])
                << "seed " << seed << " line " << line;
        // The long line kept is the one a scan on one thread keeps.
        for (int line : longs)
            EXPECT_EQ(m.KeptLine(line) != nullptr, one.KeptLine(line) != nullptr) << "seed " << seed;

        for (int step = 0; step < 24; ++step) {
            TybEditList& lines = m.Lines();
            const int at = rnd(lines.Count());
            switch (rnd(6)) {
            case 0: {
                const std::size_t size = lines.LineText(at).size();
                lines.Splice(at, static_cast<std::size_t>(rnd(static_cast<int>(size) + 1)), 0, MixedLine(rnd));
                break;
            }
            case 1: lines.InsertLines(at, {MixedLine(rnd), MixedLine(rnd)}); break;
            case 2: lines.DeleteLines(at, 1 + rnd(std::min(40, lines.Count() - at))); break;
            case 3: lines.SetStrings(at, MixedLine(rnd)); break;
            case 4: lines.Delete(0); break; // every state from the first line on
            default: m.RescanAllRanges(); break;
            }
            const int read = rnd(lines.Count());
            truth = ChainedScan(h, lines);
            ASSERT_EQ(m.LineStartRange(read), truth[static_cast<std::size_t>(read)])
                << "seed " << seed << " step " << step << " line " << read;
            if (step % 8 != 7)
                continue;
            for (int line = 0; line < lines.Count(); ++line)
                ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)])
                    << "seed " << seed << " step " << step << " line " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SplitScan, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "C" : info.param == 1 ? "Pascal" : "HtmlWithScripts");
});

TEST(SplitScan, ASegmentStartedInAnOpenRegionIsScannedAgainOnlyUntilTheStatesMeet)
{
    // 20000 lines of 11 bytes on two threads: the second segment starts near line 10000. A region opens at
    // line 9000 and closes at line Close (-1: never).
    struct Case {
        int language;
        const char* open;
        const char* close;
        int closeAt;
        std::size_t least, most; // bytes scanned again
    };
    const Case cases[] = {
        {0, "/* open", "closed */", 11000, 10000, 33000}, // about 1000 lines of 11 bytes, batches doubled
        {2, "<script>", "</script>", 11000, 10000, 33000},
        {0, "/* open", "closed */", 9001, 0, 0}, // closed before the segment: nothing again
        {0, "/* open", "", -1, 100000, 115000},  // never closed: the whole second segment again
    };
    Languages languages;
    for (const Case& c : cases) {
        TybCustomHighLighter& h = languages.Pick(c.language);
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += std::string(i == 9000 ? c.open : i == c.closeAt ? c.close : "x = 1; y ") + "\r\n";
        TybEditModel m;
        TStringStream stream(text);
        m.Lines().LoadFromStream(stream);
        m.SetHighLighter(&h);
        SplitScans(m, 2, 2);
        m.EnsureRanges(19999);
        EXPECT_GE(m.RangesRescanned(), c.least) << c.open << " " << c.closeAt;
        EXPECT_LE(m.RangesRescanned(), c.most) << c.open << " " << c.closeAt;
        const std::vector<TybRange> truth = FullScan(h, m.Lines());
        for (int line = 0; line < 20000; ++line)
            ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)]) << c.open << " line " << line;
    }
}

// The brace highlighter with a state scan and copies of itself, which runs out of memory at a line "!".
struct CopiedBrace : BraceHighlighter, TybLineStateScan {
    TybRange ScanLineState(TybRange Start, std::string_view Text, int LineIndex) override
    {
        if (Text == "!")
            throw std::bad_alloc();
        SetRange(Start);
        SetLine(std::string(Text), LineIndex);
        NextToEol();
        return GetRange();
    }
    std::unique_ptr<TybCustomHighLighter> ScanCopy() override { return std::make_unique<CopiedBrace>(); }
};

TEST(SplitScan, AnErrorOnAnyThreadReachesTheCallerAndLeavesNoStateKnown)
{
    CopiedBrace h;
    TybEditModel m;
    m.SetAllText(Lines(700, "a { b") + "!\r\n" + Lines(799, "c } d") + "!\r\n" + Lines(499, "a { b"));
    m.SetHighLighter(&h);
    SplitScans(m, 4, 8);
    m.EnsureRanges(10);
    EXPECT_THROW(m.EnsureRanges(1999), std::bad_alloc);
    EXPECT_EQ(m.RangesKnown(), 11);
    m.Lines().SetStrings(700, "x");
    m.Lines().SetStrings(1500, "y");
    EXPECT_EQ(m.LineStartRange(1999), BraceHighlighter::kComment);
    EXPECT_EQ(m.LineStartRange(701), BraceHighlighter::kComment);
    EXPECT_EQ(m.LineStartRange(1000), BraceHighlighter::kNeutral);
    EXPECT_EQ(m.LineStartRange(1501), BraceHighlighter::kNeutral);
}

// A state scan whose state counts the braces still open: a text nested deep has more line states than
// the store has codes for.
struct DepthScan : BraceHighlighter, TybLineStateScan {
    TybRange ScanLineState(TybRange Start, std::string_view Text, int) override
    {
        for (const char c : Text)
            Start += c == '{' ? 1 : c == '}' ? -1 : 0;
        return Start;
    }
    std::unique_ptr<TybCustomHighLighter> ScanCopy() override { return std::make_unique<DepthScan>(); }
};

TEST(SplitScan, StatesBeyondTheStoresCodesEqualOneScanBeforeAndAfterAnEdit)
{
    const std::string text = Lines(900, "a {") + Lines(1200, "} b") + Lines(900, "{ {");
    for (const unsigned threads : {1u, 2u, 4u}) {
        DepthScan h;
        TybEditModel m;
        TStringStream stream(text);
        m.Lines().LoadFromStream(stream);
        m.SetHighLighter(&h);
        if (threads > 1)
            SplitScans(m, threads, 4 * threads);
        m.EnsureRanges(m.LineCount() - 1);
        std::vector<TybRange> truth = ChainedScan(h, m.Lines());
        for (int line = 0; line < m.LineCount(); ++line)
            ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)]) << threads << " line " << line;
        m.Lines().SetStrings(1000, "{ { {");
        truth = ChainedScan(h, m.Lines());
        for (int line = 0; line < m.LineCount(); ++line)
            ASSERT_EQ(m.LineStartRange(line), truth[static_cast<std::size_t>(line)]) << threads << " edited " << line;
    }
}

TybRange TokenEndState(TybCustomHighLighter& h, TybRange Start, std::string_view Line)
{
    h.SetRange(Start);
    h.SetLineView(Line, 0, false);
    h.NextToEol();
    return h.GetRange();
}

// Lines of fragments that open, close and hide one another, with bytes of every kind between them.
std::string StateLine(SeededRandom& rnd)
{
    static const std::string_view pieces[] = {"/*",
                                              "*/",
                                              "/*/",
                                              "//",
                                              "(*",
                                              "*)",
                                              "(.",
                                              "{",
                                              "}",
                                              "\"",
                                              "'",
                                              "'''",
                                              "\"\"\"",
                                              "&amp;",
                                              "&x y;",
                                              "&",
                                              ";",
                                              "<",
                                              ">",
                                              "[",
                                              "]",
                                              "[a]",
                                              "<s>",
                                              "</s>",
                                              "<S x>",
                                              "\r",
                                              "\n",
                                              "\r\n",
                                              std::string_view("\0", 1),
                                              "int",
                                              "1.5e3",
                                              "$x",
                                              "#12",
                                              ".ab",
                                              " ",
                                              "\t",
                                              "\xE0\xFF",
                                              "*",
                                              "/",
                                              "(",
                                              ")",
                                              "[[",
                                              "]]"};
    std::string line;
    for (int n = rnd(12); n > 0; --n) {
        const int k = rnd(static_cast<int>(std::size(pieces)) + 1);
        if (k == static_cast<int>(std::size(pieces)))
            line += std::string(static_cast<std::size_t>(1 + rnd(40)), "ab/ *x"[rnd(6)]);
        else
            line += pieces[k];
    }
    return line;
}

// Settings drawn at random: comment styles, delimiter and switches.
void RandomSettings(TtavGeneralSyn& h, SeededRandom& rnd)
{
    h.SetComments(static_cast<TCommentStyles>(rnd(128)));
    h.SetStringDelim(rnd(2) == 0 ? sdSingleQuote : sdDoubleQuote);
    h.SetTagSwitch(rnd(2) == 0);
    h.SetActiveSet(rnd(2) == 0);
    h.SetActiveDot(rnd(2) == 0);
    h.SetDollarVariables(rnd(2) == 0);
}

// Any low byte now and then; mostly the neutral state and the open comments, in a tag or not.
TybRange RandomState(SeededRandom& rnd)
{
    if (rnd(3) == 0)
        return static_cast<TybRange>(rnd(256));
    return static_cast<TybRange>(1 + rnd(4)) | static_cast<TybRange>(rnd(2) * 0x10);
}

// Lines laid out as a loaded text lays them out, one after another in one buffer, with zero to two bytes
// between them (bytes that would change a state were they read as part of a line), and now and then a line
// of its own elsewhere or an empty one: the shapes of runs a many-lines call searches as one text.
struct LaidOutLines {
    std::string buffer;
    std::vector<std::string> apart;
    std::vector<std::string_view> lines;
    LaidOutLines(const std::vector<std::string>& Lines, SeededRandom& rnd)
    {
        static const char* const gaps[] = {"",  "\n", "\r\n", "*/", "*)", "<s", "}", "\"",
                                           "'", "/",  "[",    "]",  "&;", ";",  " "};
        std::vector<std::size_t> at;
        apart.reserve(Lines.size());
        for (const std::string& line : Lines) {
            if (rnd(8) == 0) {
                apart.push_back(line);
                at.push_back(std::string::npos);
                continue;
            }
            buffer += gaps[rnd(static_cast<int>(std::size(gaps)))];
            at.push_back(buffer.size());
            buffer += line;
        }
        buffer += gaps[rnd(static_cast<int>(std::size(gaps)))];
        std::size_t next = 0;
        for (std::size_t k = 0; k < Lines.size(); ++k)
            lines.push_back(at[k] == std::string::npos ? std::string_view(apart[next++])
                                                       : std::string_view(buffer).substr(at[k], Lines[k].size()));
    }
};

// Every end state of a many-lines call against the token scan from the same start, line by line.
void ExpectLinesEndAsTokensGive(TybLineStateScan& States, TybCustomHighLighter& Tokens, TybRange Start,
                                const std::vector<std::string>& Lines, SeededRandom& rnd, unsigned Seed)
{
    const LaidOutLines laid(Lines, rnd);
    std::vector<TybRange> ends(Lines.size());
    States.ScanLineStates(Start, laid.lines.data(), laid.lines.size(), 0, ends.data());
    TybRange state = Start;
    for (std::size_t k = 0; k < Lines.size(); ++k) {
        state = TokenEndState(Tokens, state, Lines[k]);
        ASSERT_EQ(ends[k], state) << "seed " << Seed << " line " << k << " \"" << Lines[k] << "\"";
    }
}

// A line's tokens as (position, kind, foreground colour).
std::vector<std::array<int, 3>> Tokens(TybCustomHighLighter& h, TybRange Start, const std::string& Line)
{
    std::vector<std::array<int, 3>> tokens;
    h.SetRange(Start);
    for (h.SetLine(Line, 0); !h.GetEol(); h.Next())
        tokens.push_back({h.GetTokenPos(), h.GetTokenKind(), static_cast<int>(h.GetTokenAttribute()->Foreground())});
    return tokens;
}

TEST(StateScan, ACopyScansAsItsOriginalAndKeepsItsSettingsWhenTheOriginalChanges)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SeededRandom rnd(seed);
        TtavGeneralSyn text;
        TtavGeneralSyn script;
        RandomSettings(text, rnd);
        RandomSettings(script, rnd);
        TStringList words;
        words.Add("int");
        text.SetKeyWords(words);
        text.KeyAttri->SetForeground(clRed);
        TwmMultiSyn multi;
        multi.SetDefaultHighlighter(&text);
        TgmScheme* first = multi.Schemes().Add();
        first->SetStartExpr("<[Ss][^>]*>");
        first->SetEndExpr("</s>");
        first->SetHighlighter(&script);
        TgmScheme* second = multi.Schemes().Add();
        second->SetStartExpr("\\[\\[");
        second->SetEndExpr("]]");
        second->SetHighlighter(&text);

        const std::unique_ptr<TybCustomHighLighter> copy = multi.ScanCopy();
        ASSERT_NE(copy, nullptr);
        auto& copied = dynamic_cast<TwmMultiSyn&>(*copy);
        // Highlighters of its own, shared where the original shares them.
        EXPECT_NE(copied.DefaultHighlighter(), &text);
        EXPECT_NE(copied.Schemes()[0]->Highlighter(), &script);
        EXPECT_EQ(copied.Schemes()[1]->Highlighter(), copied.DefaultHighlighter());
        std::vector<std::string> lines;
        for (int n = 100; n > 0; --n)
            lines.push_back(StateLine(rnd));
        const TybRange start = static_cast<TybRange>(rnd(3)) << 16 | RandomState(rnd);
        ExpectLinesEndAsTokensGive(copied, multi, start, lines, rnd, seed);
        const std::unique_ptr<TybCustomHighLighter> textCopy = text.ScanCopy();
        for (const std::string& line : lines)
            ASSERT_EQ(Tokens(*textCopy, rsUnknown, line), Tokens(text, rsUnknown, line)) << "seed " << seed;

        // The original changed: the copy scans as the original did.
        std::vector<TybRange> before(lines.size());
        const LaidOutLines laid(lines, rnd);
        multi.ScanLineStates(start, laid.lines.data(), lines.size(), 0, before.data());
        text.SetComments(static_cast<TCommentStyles>(~text.Comments()));
        script.SetStringDelim(script.StringDelim() == sdSingleQuote ? sdDoubleQuote : sdSingleQuote);
        first->SetStartExpr("\\*");
        std::vector<TybRange> after(lines.size());
        copied.ScanLineStates(start, laid.lines.data(), lines.size(), 0, after.data());
        ASSERT_EQ(after, before) << "seed " << seed;
    }
    // A highlighter that cannot be copied leaves its multi highlighter without a copy.
    BraceHighlighter brace;
    TtavGeneralSyn text;
    TwmMultiSyn multi;
    multi.SetDefaultHighlighter(&text);
    multi.Schemes().Add()->SetHighlighter(&brace);
    EXPECT_EQ(multi.ScanCopy(), nullptr);
}

TEST(StateScan, TheGeneralHighlighterEndsEveryLineInTheStateItsTokensGive)
{
    TtavGeneralSyn tokens;
    TtavGeneralSyn states;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SeededRandom rnd(seed);
        SeededRandom same(seed);
        RandomSettings(tokens, rnd);
        RandomSettings(states, same);
        for (int n = 0; n < 60; ++n) {
            const std::string line = StateLine(rnd);
            const TybRange start = RandomState(rnd);
            ASSERT_EQ(states.ScanLineState(start, line, n), TokenEndState(tokens, start, line))
                << "seed " << seed << " line \"" << line << "\" from " << start;
        }
        // Many lines per call, most of them without a byte that changes a state.
        std::vector<std::string> lines;
        for (int n = rnd(200); n > 0; --n)
            lines.push_back(rnd(3) == 0 ? StateLine(rnd) : std::string(static_cast<std::size_t>(rnd(50)), 'x'));
        ExpectLinesEndAsTokensGive(states, tokens, RandomState(rnd), lines, rnd, seed);
        // Every line with several such bytes, each stepped over in place with the search going on after it.
        lines.clear();
        for (int n = rnd(100); n > 0; --n)
            lines.push_back(StateLine(rnd) + StateLine(rnd));
        ExpectLinesEndAsTokensGive(states, tokens, RandomState(rnd), lines, rnd, seed);
    }
}

// Markup with only tag marks and slashes between its strings and entities: the marks that only toggle the
// in-tag state are passed as runs, up to the next other stop, a line's end or the end of the blocks in hand,
// so the runs and a "//" or "/*" right after them fall at every place of a block.
TEST(StateScan, RunsOfTagMarksEndWhereTheTokensSay)
{
    static const char* const pieces[] = {"<", ">", "/", "</a>", "<b>", "//", "/*", "*/", "*", "x", "\"", "&amp;"};
    TtavGeneralSyn tokens;
    TtavGeneralSyn states;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SeededRandom rnd(seed);
        for (TtavGeneralSyn* h : {&tokens, &states}) {
            h->SetComments(CommentBit(csEntityStyle) | (seed % 2 == 0 ? CommentBit(csCStyle) : 0));
            h->SetStringDelim(sdDoubleQuote);
            h->SetTagSwitch(true);
        }
        std::vector<std::string> lines;
        for (int n = 20 + rnd(40); n > 0; --n) {
            std::string line;
            for (int length = rnd(160); static_cast<int>(line.size()) < length;)
                line += pieces[rnd(rnd(4) == 0 ? static_cast<int>(std::size(pieces)) : 5)];
            lines.push_back(line);
        }
        ExpectLinesEndAsTokensGive(states, tokens, RandomState(rnd), lines, rnd, seed);
    }
}

// Lines one after another at most a line break apart make one run, however many empty lines lie in the
// gaps; an empty line further away carries the run nowhere, and a line further away starts the next run.
TEST(StateScan, ARunGoesOnOverTheEmptyLinesInItsGaps)
{
    const std::string_view text = "ab\r\n\r\n\r\ncd\r\n\r\nef   gh";
    const std::string_view elsewhere = std::string_view("xy").substr(1, 0);
    const std::string_view ab = text.substr(0, 2), cd = text.substr(8, 2), ef = text.substr(14, 2);
    const std::string_view gh = text.substr(19, 2);
    const struct {
        std::vector<std::string_view> lines;
        std::size_t last;
        const char* end;
    } cases[] = {
        {{ab, text.substr(4, 0), text.substr(6, 0), cd, text.substr(12, 0), ef, gh}, 6, ef.data() + 2},
        {{ab, elsewhere, text.substr(4, 0), text.substr(6, 0), cd}, 5, cd.data() + 2},
        {{ab, text.substr(8, 0), ef}, 2, ab.data() + 2},
        {{ab, text.substr(6, 0), cd}, 2, ab.data() + 2},
    };
    for (const auto& c : cases) {
        const TybLineRun run = ybLineRunFrom(c.lines.data(), 0, c.lines.size());
        EXPECT_EQ(run.Begin, text.data());
        EXPECT_EQ(run.End, c.end);
        EXPECT_EQ(run.Last, c.last);
    }
}

// Lines of "[" and "&" that nothing ends, searched as one text with and without bytes between them: the
// searches ahead, which go on past a line's end, pass over each byte about once, however many of their
// tokens the lines hold.
TEST(StateScan, TheSearchesAheadPassOverEachByteAboutOnce)
{
    TtavGeneralSyn h;
    h.SetComments(CommentBit(csEntityStyle));
    h.SetActiveSet(true);
    for (const std::string_view gap : {"", "\r\n"}) {
        std::string text;
        for (int k = 0; k < 300; ++k)
            text += std::string(500, "[&"[k % 2]) + (k % 3 == 0 ? "[&" : "") + std::string(gap);
        std::vector<std::string_view> lines;
        for (std::size_t at = 0; at < text.size(); at += lines.back().size() + gap.size())
            lines.push_back(std::string_view(text).substr(at, lines.size() % 3 == 0 ? 502 : 500));
        std::vector<TybRange> ends(lines.size());
        const std::uint64_t before = h.LookAheadWork;
        h.ScanLineStates(rsUnknown, lines.data(), lines.size(), 0, ends.data());
        EXPECT_LE(h.LookAheadWork - before, 2 * text.size()) << gap.size();
        EXPECT_EQ(ends.back(), rsUnknown);
    }
}

TEST(StateScan, TheMultiHighlighterEndsEveryLineInTheStateItsTokensGive)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SeededRandom rnd(seed);
        // Two sets of highlighters made alike: one scans tokens, the other states. The second scheme uses
        // the default highlighter now and then, and its end expression may match at any byte (no line is
        // then passed over unsearched) and may match nothing. Without the second scheme, every match
        // starts with bytes of small sets: a many-lines call searches for such places. The first scheme's
        // expressions: a tag; an anchored start (searched for line by line, at the line's start and after
        // each match); a start whose searches may spend more steps than the attempts at single places
        // do before the searches decide; an end that matches where a start does; matches that touch (a
        // search goes on one byte after the match before).
        static const char* const firstExprs[][2] = {
            {"<[Ss][^>]*>", "</s>"}, {"^<[Ss]", "</s>"}, {"<(a|aa)*[Ss]", "</s>"}, {"<[Ss]", "<"}, {"ss", "s"}};
        const auto* const exprs = firstExprs[seed % std::size(firstExprs)];
        TtavGeneralSyn text[2];
        TtavGeneralSyn script[2];
        TwmMultiSyn multi[2];
        const bool shared = rnd(4) == 0;
        const char* const secondEnd = rnd(2) == 0 ? "]]|x*" : "]]";
        const auto settingsSeed = static_cast<unsigned>(rnd(1000));
        const bool withSecond = rnd(3) != 0;
        for (int k = 0; k < 2; ++k) {
            SeededRandom settings(settingsSeed);
            RandomSettings(text[k], settings);
            RandomSettings(script[k], settings);
            multi[k].SetDefaultHighlighter(&text[k]);
            TgmScheme* first = multi[k].Schemes().Add();
            first->SetStartExpr(exprs[0]);
            first->SetEndExpr(exprs[1]);
            first->SetHighlighter(&script[k]);
            if (!withSecond)
                continue;
            TgmScheme* second = multi[k].Schemes().Add();
            second->SetStartExpr("\\[\\[");
            second->SetEndExpr(secondEnd);
            second->SetHighlighter(shared ? &text[k] : &script[k]);
        }
        // Lines of state-changing bytes, or of markers and bytes a marker starts with that start none; now
        // and then a start after twenty-four "a" and a "b", searched for longer than a search may (the
        // search ends there and finds none after it).
        static const char* const plain[] = {"abc", "<b>", "<S", "</x>", "*S", "[", "L", "", "s", "ss"};
        const auto randomLine = [&] {
            if (rnd(3) == 0)
                return StateLine(rnd);
            std::string line;
            for (int p = rnd(6); p > 0; --p)
                line += rnd(200) == 0 ? "<aaaaaaaaaaaaaaaaaaaaaaaab" : plain[rnd(static_cast<int>(std::size(plain)))];
            return line;
        };
        for (int n = 0; n < 60; ++n) {
            if (n == 30 || n == 45) // an expression changed between two lines is searched for from then on
                for (TwmMultiSyn& m : multi)
                    m.Schemes()[0]->SetStartExpr(n == 30 ? "\\*[Ss]*/" : exprs[0]);
            const std::string line = randomLine();
            const TybRange start = static_cast<TybRange>(rnd(4)) << 16 | RandomState(rnd);
            ASSERT_EQ(multi[1].ScanLineState(start, line, n), TokenEndState(multi[0], start, line))
                << "seed " << seed << " line \"" << line << "\" from " << start;
        }
        // Many lines per call.
        std::vector<std::string> lines;
        for (int n = rnd(200); n > 0; --n)
            lines.push_back(randomLine());
        ExpectLinesEndAsTokensGive(multi[1], multi[0], static_cast<TybRange>(rnd(4)) << 16 | RandomState(rnd), lines,
                                   rnd, seed);
        // The general highlighters held the multi highlighter's text only while it scanned: alone, on
        // other lines laid out elsewhere, they scan as before.
        lines.clear();
        for (int n = rnd(60); n > 0; --n)
            lines.push_back(StateLine(rnd) + StateLine(rnd));
        ExpectLinesEndAsTokensGive(text[1], text[0], RandomState(rnd), lines, rnd, seed);
        ExpectLinesEndAsTokensGive(script[1], script[0], RandomState(rnd), lines, rnd, seed);
    }
}

// Markers of several schemes that may start at one place, their expressions knowing leading sets of
// different lengths: at one place a scheme's start is taken before a later scheme's and before the ends,
// and a search goes on one byte past its last match, as the token walk takes them.
TEST(StateScan, MarkersAtOnePlaceAreTakenInTheTokenWalksOrder)
{
    static const char* const exprs[][2] = {{"<s[^>]*>", "</s>"}, {"<[Ss]c", "</[Ss]c>"}, {"<", "c>"}};
    static const char* const pieces[] = {"<sc>", "<Sc", "</sc>", "</s>", "<s a>", "x", ">", "<", "c", "/*", "\""};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SeededRandom rnd(seed);
        TtavGeneralSyn general[2][3];
        TwmMultiSyn multi[2];
        const int schemes = 2 + rnd(2);
        for (int k = 0; k < 2; ++k) {
            SeededRandom settings(seed);
            for (TtavGeneralSyn& g : general[k])
                RandomSettings(g, settings);
            multi[k].SetDefaultHighlighter(&general[k][0]);
            for (int i = 0; i < schemes; ++i) {
                TgmScheme* scheme = multi[k].Schemes().Add();
                scheme->SetStartExpr(exprs[(static_cast<int>(seed) + i) % 3][0]);
                scheme->SetEndExpr(exprs[(static_cast<int>(seed) + i) % 3][1]);
                scheme->SetHighlighter(&general[k][1 + i % 2]);
            }
        }
        std::vector<std::string> lines;
        for (int n = 1 + rnd(150); n > 0; --n) {
            // Now and then a line of many markers: the walk over its pieces keeps more states.
            std::string line;
            for (int p = rnd(8) + (rnd(4) == 0 ? 12 : 0); p > 0; --p)
                line += pieces[rnd(static_cast<int>(std::size(pieces)))];
            lines.push_back(line);
        }
        ExpectLinesEndAsTokensGive(multi[1], multi[0], static_cast<TybRange>(rnd(schemes + 1)) << 16 | RandomState(rnd),
                                   lines, rnd, seed);
    }
}

// Islands: a read far ahead proves its lines' states from a short stretch before them.

TybEditModel::TRangeIslands SmallIslands()
{
    TybEditModel::TRangeIslands how;
    how.FarBytes = 3000;
    how.Stretch = 200;
    how.MaxBytes = 30000;
    how.Share = 1;
    return how;
}

// Every state the model holds as known, in the run from the top and in the island, against one scan.
void ExpectKnownStatesExact(TybEditModel& m, TybCustomHighLighter& h, unsigned Seed, int Step)
{
    const std::vector<TybRange> truth = ChainedScan(h, m.Lines());
    if (m.IslandEnd() > m.IslandBegin()) {
        ASSERT_LT(m.RangesKnown(), m.IslandBegin()) << "seed " << Seed << " step " << Step;
        ASSERT_LE(m.IslandProof(), m.IslandBegin()) << "seed " << Seed << " step " << Step;
        ASSERT_LE(m.IslandEnd(), m.LineCount()) << "seed " << Seed << " step " << Step;
    }
    for (int line = 0; line < m.LineCount(); ++line) {
        if (m.RangeKnown(line)) {
            ASSERT_EQ(m.Lines().LineRange(line), truth[static_cast<std::size_t>(line)])
                << "seed " << Seed << " step " << Step << " line " << line << " island " << m.IslandProof() << " "
                << m.IslandBegin() << " " << m.IslandEnd() << " run " << m.RangesKnown();
        }
    }
}

// Mostly plain lines, now and then one of every language's marks: stretches that agree soon or late.
std::string IslandLine(SeededRandom& rnd)
{
    static const char* const plain[] = {"int x = 1;", "  return y;", "<b>text</b> and", "w w w", ""};
    return rnd(3) == 0 ? MixedLine(rnd) : plain[rnd(static_cast<int>(std::size(plain)))];
}

class Islands : public ::testing::TestWithParam<int> {};

TEST_P(Islands, EveryKnownStateEqualsOneScanWhateverIsReadAndEditedAroundTheIsland)
{
    Languages languages;
    TybCustomHighLighter& h = languages.Pick(GetParam());
    int proved = 0;
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SeededRandom rnd(seed * 4099u + static_cast<unsigned>(GetParam()));
        std::string text;
        for (int n = 2000 + rnd(2000); n > 0; --n)
            text += IslandLine(rnd) + "\r\n";
        TybEditModel m;
        m.SetAllText(text);
        m.SetHighLighter(&h);
        m.SetRangeIslands(SmallIslands());
        for (int step = 0; step < 160; ++step) {
            TybEditList& lines = m.Lines();
            const int count = lines.Count();
            // Half the edits at the island's edges: before its stretch, in it, at its first line, inside it,
            // at and past its end.
            int at = rnd(count);
            if (m.IslandEnd() > m.IslandBegin() && rnd(2) == 0) {
                const int marks[] = {m.IslandProof() - 1 - rnd(3),
                                     m.IslandProof(),
                                     (m.IslandProof() + m.IslandBegin()) / 2,
                                     m.IslandBegin(),
                                     m.IslandBegin() + rnd(m.IslandEnd() - m.IslandBegin()),
                                     m.IslandEnd() - 1,
                                     m.IslandEnd()};
                at = std::clamp(marks[rnd(static_cast<int>(std::size(marks)))], 0, count - 1);
            }
            switch (rnd(13)) {
            case 0:
            case 1: { // a read far ahead or about the island, as a paint reads its screen
                int first = count / 2 + rnd(count - count / 2);
                if (rnd(2) == 0 && m.IslandEnd() > m.IslandBegin())
                    first = std::clamp(rnd(2) == 0 ? m.IslandEnd() + rnd(60) : m.IslandBegin() - rnd(60), 0, count - 1);
                m.EnsureRanges(first, first + rnd(40));
                break;
            }
            case 2: {
                const std::size_t size = lines.LineText(at).size();
                lines.Splice(at, static_cast<std::size_t>(rnd(static_cast<int>(size) + 1)), 0, MixedLine(rnd));
                break;
            }
            case 3: lines.Insert(at, MixedLine(rnd)); break;
            case 4: lines.Delete(at); break;
            case 5: lines.InsertLines(at, {MixedLine(rnd), IslandLine(rnd), MixedLine(rnd)}); break;
            case 6: lines.DeleteLines(at, 1 + rnd(std::min(30, count - at))); break;
            case 7: lines.SetStrings(at, rnd(2) == 0 ? "*/ </script> }" : MixedLine(rnd)); break;
            case 8: { // typed through the editing commands: lines split and joined
                m.SetCaretPosition(TPoint{1 + rnd(static_cast<int>(lines.LineText(at).size()) + 1), at + 1});
                m.SetSelectionEnd(TPoint{1, std::min(count, at + 1 + rnd(3))});
                m.ReplaceSelection(rnd(2) == 0 ? "/*\r\n<script>" : MixedLine(rnd));
                break;
            }
            case 9: m.ScanRangesAhead(static_cast<std::size_t>(rnd(3000))); break;
            case 10: m.LineStartRange(rnd(count)); break;
            case 11: m.RescanAllRanges(); break;
            default: lines.Add(IslandLine(rnd)); break;
            }
            if (m.IslandEnd() > m.IslandBegin())
                ++proved;
            ExpectKnownStatesExact(m, h, seed, step);
            if (HasFatalFailure())
                return;
        }
        // The idle slices carry the run from the top through the island to the end.
        while (m.ScanRangesAhead(1 << 16)) {}
        EXPECT_EQ(m.RangesKnown(), m.LineCount());
        EXPECT_EQ(m.IslandEnd(), m.IslandBegin());
        ExpectKnownStatesExact(m, h, seed, -1);
    }
    EXPECT_GT(proved, 60); // the islands were there to be read and edited
}

INSTANTIATE_TEST_SUITE_P(Languages, Islands, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "C" : info.param == 1 ? "Pascal" : "HtmlWithScripts");
});

TEST(Islands, TextsWhoseScansNeverAgreeAreScannedFromTheTop)
{
    Languages languages;
    const struct {
        int language;
        const char* line;
        bool agrees;
    } cases[] = {
        {0, "int x = 1; // a line comment, no block comment anywhere", false},
        {2, "<p class=\"a\">text &amp; <b>more</b></p>", false}, // no script: none leaves one
        {0, "int x = 1; /* closed */", true},
        {2, "<p>a</p><script>var a; /* c */</script>", true},
    };
    for (const auto& c : cases) {
        TybCustomHighLighter& h = languages.Pick(c.language);
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += std::string(c.line) + "\r\n";
        TybEditModel m;
        m.SetAllText(text);
        m.SetHighLighter(&h);
        m.SetRangeIslands(SmallIslands());
        const int count = m.LineCount();
        m.EnsureRanges(count - 30, count - 1);
        EXPECT_EQ(m.IslandEnd() > m.IslandBegin(), c.agrees) << c.line;
        EXPECT_EQ(m.RangesKnown() == count, !c.agrees) << c.line;
        EXPECT_LE(m.RangesProved(), SmallIslands().MaxBytes) << c.line;
        ExpectKnownStatesExact(m, h, 0, 0);
    }
}

// A highlighter that counts the bytes of the lines the model hands to its state scans.
template <class H>
struct Counted : H {
    std::uint64_t bytes = 0;
    int depth = 0;
    TybRange ScanLineState(TybRange Start, std::string_view Text, int LineIndex) override
    {
        if (depth == 0)
            bytes += Text.size() + 1;
        ++depth;
        const TybRange end = H::ScanLineState(Start, Text, LineIndex);
        --depth;
        return end;
    }
    void ScanLineStates(TybRange Start, const std::string_view* Lines, std::size_t Count, int FirstIndex,
                        TybRange* Ends) override
    {
        if (depth == 0)
            for (std::size_t k = 0; k < Count; ++k)
                bytes += Lines[k].size() + 1;
        ++depth;
        H::ScanLineStates(Start, Lines, Count, FirstIndex, Ends);
        --depth;
    }
};

TEST(Islands, CtrlEndInALargeTextScansOnlyAStretchBeforeTheLastScreen)
{
    Languages languages;
    Counted<TtavGeneralSyn> c;
    c.SetComments(CommentBit(csCStyle));
    c.SetStringDelim(sdDoubleQuote);
    Counted<TwmMultiSyn> multi;
    multi.SetDefaultHighlighter(&languages.html);
    TgmScheme* scheme = multi.Schemes().Add();
    scheme->SetStartExpr("<[Ss][Cc][Rr][Ii][Pp][Tt][^>]*>");
    scheme->SetEndExpr("</[Ss][Cc][Rr][Ii][Pp][Tt]>");
    scheme->SetHighlighter(&languages.script);
    const struct {
        TybCustomHighLighter* h;
        std::uint64_t* bytes;
        const char* line;
        const char* every100;
    } cases[] = {
        {&c, &c.bytes, "x = y + 1; /* a step */ s = \"/*\";", "/* a comment\r\n over lines */"},
        {&multi, &multi.bytes, "<p>text <b>bold</b> &amp; more</p>", "<script>\r\nvar a = 1; /* c */\r\n</script>"},
    };
    for (const auto& k : cases) {
        std::string text;
        for (int i = 0; text.size() < (std::size_t{6} << 20); ++i)
            text += std::string(i % 100 == 99 ? k.every100 : k.line) + "\r\n";
        TybEditModel m;
        m.SetAllText(text);
        m.SetHighLighter(k.h);
        const int count = m.LineCount();
        *k.bytes = 0;
        m.EnsureRanges(count - 40, count - 1); // the last screen painted
        std::vector<TybRange> states;
        ASSERT_TRUE(dynamic_cast<TybLineStateScan*>(k.h)->StartStates(states));
        EXPECT_LE(*k.bytes, states.size() * (std::size_t{64} << 10) + 8192) << k.line;
        EXPECT_LE(m.RangesKnown(), 1) << k.line;
        EXPECT_LE(m.IslandBegin(), count - 40) << k.line;
        EXPECT_EQ(m.IslandEnd(), count) << k.line;
        ExpectKnownStatesExact(m, *k.h, 0, 0);
    }
}

// Whether State is among States.
bool Listed(const std::vector<TybRange>& States, TybRange State)
{
    return std::find(States.begin(), States.end(), State) != States.end();
}

TEST(StartStates, HoldTheNeutralStateAndEveryStateTheTokensReachFromThem)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SeededRandom rnd(seed * 6151u);
        TtavGeneralSyn h;
        RandomSettings(h, rnd);
        std::vector<TybRange> states;
        ASSERT_TRUE(h.StartStates(states));
        h.ResetRange();
        EXPECT_TRUE(Listed(states, h.GetRange())) << "seed " << seed;
        for (int n = 0; n < 40; ++n) {
            const std::string line = StateLine(rnd);
            for (const TybRange start : states)
                ASSERT_TRUE(Listed(states, TokenEndState(h, start, line)))
                    << "seed " << seed << " from " << start << " \"" << line << "\"";
        }
    }
}

TEST(StartStates, TheMultiHighlightersAreItsHighlightersStatesUnderEachSchemeAndClosed)
{
    Languages languages;
    std::vector<TybRange> states;
    ASSERT_TRUE(languages.multi.StartStates(states));
    std::sort(states.begin(), states.end());
    const std::vector<TybRange> expected{rsUnknown, rsUnknown | TtavGeneralSyn::kInTagBit, 0x10000 | rsC,
                                         0x10000 | rsUnknown};
    EXPECT_EQ(states, expected);
    // Over lines of every language's marks, from each listed state the tokens end in a listed state.
    Highlighters two;
    std::vector<TybRange> twoStates;
    ASSERT_TRUE(two.multi.StartStates(twoStates));
    SeededRandom rnd(77);
    for (int n = 0; n < 400; ++n) {
        const std::string line = MixedLine(rnd) + StateLine(rnd);
        for (const TybRange start : states)
            ASSERT_TRUE(Listed(states, TokenEndState(languages.multi, start, line))) << start << " \"" << line << "\"";
        for (const TybRange start : twoStates)
            ASSERT_TRUE(Listed(twoStates, TokenEndState(two.multi, start, line))) << start << " \"" << line << "\"";
    }
}

TEST(StartStates, NoneWhereAHighlighterCannotListItsOwn)
{
    BraceHighlighter brace;
    std::vector<TybRange> states;
    TwmMultiSyn none;
    EXPECT_FALSE(none.StartStates(states)); // no default highlighter
    Languages languages;
    TgmScheme* scheme = languages.multi.Schemes().Add();
    scheme->SetStartExpr("\\{");
    scheme->SetEndExpr("\\}");
    EXPECT_TRUE(languages.multi.StartStates(states)); // a scheme without a highlighter opens nothing
    scheme->SetHighlighter(&brace);
    EXPECT_FALSE(languages.multi.StartStates(states));
}

} // namespace
