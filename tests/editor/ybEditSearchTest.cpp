// The plain search engine against a plain scan, and FindAndReplace over scopes, directions and prompts.
#include "ModelEditor.h"
#include "editor/model/ybEditModel.h"
#include "editor/model/ybEditSearch.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs FindAll over the line and copies the results out in order. Positions are 1-based columns,
// the same numbering Plain produces, so the two vectors can be compared directly.
std::vector<int> All(TybEditSearch& s, const std::string& line)
{
    s.FindAll(line);
    std::vector<int> out;
    for (int i = 0; i < s.GetResultCount(); ++i)
        out.push_back(s.GetResult(i));
    return out;
}

// Builds a configured engine for one table row or random round. The case and whole-word options
// are applied before SetPattern, and the engine is returned by value so each case gets its own.
TybEditSearch Engine(const std::string& pattern, bool sensitive, bool whole)
{
    TybEditSearch s;
    s.SetSensitive(sensitive);
    s.SetWhole(whole);
    s.SetPattern(pattern);
    return s;
}

// Non-overlapping matches from the left, the obvious way.
std::vector<int> Plain(const std::string& pattern, const std::string& line, bool sensitive, bool whole)
{
    // When matching ignores case, both the line byte and the pattern byte are lowered through the
    // code page, so high-byte letters fold as well as ASCII ones.
    const auto fold = [&](char c) { return sensitive ? c : cp1251::Lower(c); };
    // The cast to unsigned char makes bytes above 0x7F reach IsAlphaNumeric as code-page
    // characters rather than as negative values.
    const auto word = [](char c) { return cp1251::IsAlphaNumeric(static_cast<unsigned char>(c)); };
    std::vector<int> out;
    std::size_t i = 0;
    // A pattern longer than the line never enters the loop. For example, "longer" in "long" fails
    // the test 0 + 6 <= 4 and gives an empty result.
    while (i + pattern.size() <= line.size()) {
        bool eq = true;
        for (std::size_t j = 0; j < pattern.size() && eq; ++j)
            eq = fold(line[i + j]) == fold(pattern[j]);
        const std::size_t e = i + pattern.size();
        // A whole-word hit is dropped if a word character touches either side. For "ab" in "abc
        // ab1 xab ab": the hits at 0, 4 and 9 fail on 'c', '1' and 'x'. The hit at 12 ends at the
        // line's end with a space before it, so only column 13 is kept.
        if (eq && whole && ((i > 0 && word(line[i - 1])) || (e < line.size() && word(line[e]))))
            eq = false;
        if (eq) {
            // Jumping past the match makes the results non-overlapping. "aa" in "aaaa" gives
            // columns 1 and 3, and "abab" in "ababab" gives only column 1.
            out.push_back(static_cast<int>(i) + 1);
            i = e;
        } else {
            // A miss, including a whole-word rejection, advances by one byte. A rejected hit
            // therefore cannot hide a later hit that overlaps it.
            ++i;
        }
    }
    return out;
}

} // namespace

TEST(EditSearchEngine, Table)
{
    struct Case {
        std::string pattern, line;
        bool sensitive, whole;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"aa", "aaaa", false, false, {1, 3}},
        {"ab", "ab_ab", false, true, {1, 4}},
        {"ab", "abc ab1 xab ab", false, true, {13}},
        {"ab", "xxAB", false, false, {3}},
        {"ab", "xxAB", true, false, {}},
        {"\xE0\xE1", "\xC0\xC1 \xE0\xE1", false, false, {1, 4}}, // Cyrillic letters fold in the code page
        {"\xE0\xE1", "\xE0\xE1\xE2", false, true, {}},           // and are word characters
        {"longer", "long", false, false, {}},
        {"d", "abcd", false, false, {4}},
        {"abab", "ababab", false, false, {1}},
    };
    for (const Case& c : cases) {
        TybEditSearch s = Engine(c.pattern, c.sensitive, c.whole);
        EXPECT_EQ(All(s, c.line), c.expected) << c.pattern << " in " << c.line;
    }
    // A fresh engine must refuse an empty pattern. The first check only needs some Exception; the
    // try block then checks its message.
    TybEditSearch s;
    EXPECT_THROW(s.SetPattern(""), Exception);
    try {
        s.SetPattern("");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Pattern is empty");
    }
}

TEST(EditSearchEngine, AgreesWithAPlainScanOnRandomLines)
{
    // A fixed seed makes every failing round reproducible.
    std::mt19937 random(17);
    // The small alphabet mixes both letter cases, an underscore, a space and one high byte. Random
    // lines therefore hit case folding, word boundaries and code-page letters often.
    const std::string alphabet = "abAB_ \xE0";
    for (int round = 0; round < 4000; ++round) {
        std::string pattern, line;
        // The pattern has 1 to 4 bytes, so it is never empty and SetPattern cannot throw. The line
        // has 0 to 23 bytes, so some lines are empty or shorter than the pattern.
        const int pl = 1 + static_cast<int>(random() % 4), ll = static_cast<int>(random() % 24);
        for (int i = 0; i < pl; ++i)
            pattern += alphabet[random() % alphabet.size()];
        for (int i = 0; i < ll; ++i)
            line += alphabet[random() % alphabet.size()];
        const bool sensitive = random() % 2 == 0, whole = random() % 2 == 0;
        TybEditSearch s = Engine(pattern, sensitive, whole);
        // ASSERT stops at the first disagreement and prints the inputs that caused it.
        ASSERT_EQ(All(s, line), Plain(pattern, line, sensitive, whole))
            << "'" << pattern << "' in '" << line << "' sensitive " << sensitive << " whole " << whole;
    }
}

TEST(EditSearchEngine, FixResultsMovesOnlyLaterMatches)
{
    TybEditSearch s = Engine("a", false, false);
    s.FindAll("a a a");
    // The matches of "a a a" sit at columns 1, 3 and 5. After the call, only the first keeps its
    // column and the later two read 4 and 6. Index 3 lies past the three results and reads 0.
    s.FixResults(1, -1);
    EXPECT_EQ(s.GetResult(0), 1);
    EXPECT_EQ(s.GetResult(1), 4);
    EXPECT_EQ(s.GetResult(2), 6);
    EXPECT_EQ(s.GetResult(3), 0);
}

namespace {

using editortest::Editor;

} // namespace

TEST(FindAndReplace, Table)
{
    struct Case {
        const char* name;
        std::string text;
        TPoint caret;
        TybSearchOptions options;
        std::string search, replace;
        int result;
        std::string expected;
        TPoint selBegin, selEnd;
    };
    // Points are {column, line}, both 1-based. A backward search takes the match that ends at the
    // caret. Replace-all leaves the caret just after the last replacement it made, or the first
    // one when going backwards. A replacement that contains the pattern is not searched again, so
    // "aa a" gives 3 replacements and not an endless loop. Without ybsoEntireScope the scope runs
    // from the caret on and grows as replacements lengthen the text: "xyz xyz xyz" still gets all
    // three, ending at column 12.
    const std::vector<Case> cases = {
        {"ForwardFromTheCaretFindsAMatchStartingThere", "ab ab", {4, 1}, 0, "ab", "", 1, "ab ab", {4, 1}, {6, 1}},
        {"BackwardFindsAMatchEndingAtTheCaret", "ab ab", {3, 1}, ybsoBackwards, "ab", "", 1, "ab ab", {1, 1}, {3, 1}},
        {"BackwardSkipsAMatchEndingAfterTheCaret",
         "ab ab",
         {2, 1},
         ybsoBackwards,
         "ab",
         "",
         0,
         "ab ab",
         {2, 1},
         {2, 1}},
        {"ReplaceAllForwards",
         "a a a",
         {1, 1},
         ybsoEntireScope | ybsoReplaceAll,
         "a",
         "xy",
         3,
         "xy xy xy",
         {9, 1},
         {9, 1}},
        {"ReplaceAllBackwards",
         "a a a",
         {1, 1},
         ybsoEntireScope | ybsoReplaceAll | ybsoBackwards,
         "a",
         "xy",
         3,
         "xy xy xy",
         {3, 1},
         {3, 1}},
        {"ReplaceAloneReplacesTheFirst", "a b a", {1, 1}, ybsoReplace, "a", "xy", 1, "xy b a", {3, 1}, {3, 1}},
        {"MatchesAtLineEndsAcrossLines",
         "xa\r\na\r\nba",
         {1, 1},
         ybsoEntireScope | ybsoReplaceAll,
         "a",
         "Q",
         3,
         "xQ\r\nQ\r\nbQ",
         {3, 3},
         {3, 3}},
        {"CaseSensitiveMisses", "AB", {1, 1}, ybsoMatchCase | ybsoEntireScope, "ab", "", 0, "AB", {1, 1}, {1, 1}},
        {"ReplacementContainingThePattern",
         "aa a",
         {1, 1},
         ybsoEntireScope | ybsoReplaceAll,
         "a",
         "aa",
         3,
         "aaaa aa",
         {8, 1},
         {8, 1}},
        {"PatternLongerThanEveryLine",
         "ab\r\ncd",
         {1, 1},
         ybsoEntireScope,
         "abcdef",
         "",
         0,
         "ab\r\ncd",
         {1, 1},
         {1, 1}},
        {"MultiLineReplacementKeepsWalking",
         "a a\r\na",
         {1, 1},
         ybsoEntireScope | ybsoReplaceAll,
         "a",
         "1\r\n2",
         3,
         "1\r\n2 1\r\n2\r\n1\r\n2",
         {2, 5},
         {2, 5}},
        {"LengtheningKeepsTheScopeEnd",
         "a a a",
         {1, 1},
         ybsoReplaceAll,
         "a",
         "xyz",
         3,
         "xyz xyz xyz",
         {12, 1},
         {12, 1}},
    };
    for (const Case& c : cases) {
        Editor m(c.text);
        // The starting point is set as both the caret and the selection anchor, so each case
        // starts from one known position.
        m.SetCaretPosition(c.caret);
        m.SetSelectionBegin(c.caret);
        EXPECT_EQ(m.FindAndReplace(c.search, c.replace, c.options), c.result) << c.name;
        EXPECT_EQ(m.Text(), c.expected) << c.name;
        EXPECT_EQ(m.GetSelectionBegin(), c.selBegin) << c.name;
        EXPECT_EQ(m.GetSelectionEnd(), c.selEnd) << c.name;
    }
}

TEST(FindAndReplace, RepeatedSearchesWalkMatchToMatch)
{
    for (bool backwards : {false, true}) {
        Editor m("ab x ab\r\nab");
        // Backwards starts at {3, 2}, just after the last "ab", so every match ends at or before
        // the caret.
        m.SetCaretPosition(backwards ? TPoint{3, 2} : TPoint{1, 1});
        std::vector<TPoint> found;
        const TybSearchOptions options = backwards ? ybsoBackwards : 0;
        // Each found match becomes the selection, and the next call continues from it. The loop
        // ends on the first call that finds nothing more.
        while (m.FindAndReplace("ab", "", options) == 1)
            found.push_back(m.GetSelectionBegin());
        const std::vector<TPoint> forwards = {{1, 1}, {6, 1}, {1, 2}};
        EXPECT_EQ(found, backwards ? std::vector<TPoint>(forwards.rbegin(), forwards.rend()) : forwards);
        // At the end the last match stays selected.
        EXPECT_EQ(m.GetSelectedText(), "ab");
    }
}

TEST(FindAndReplace, PromptsSkipReplaceCancelAndReplaceAll)
{
    const auto run = [](std::vector<TybReplaceAction> answers, TybSearchOptions options, int& prompts) {
        Editor m("a a a");
        prompts = 0;
        m.OnReplaceText = [&](TObject*, const std::string& s, const std::string& r, int line, int column,
                              TybReplaceAction& action) {
            EXPECT_EQ(s, "a");
            EXPECT_EQ(r, "b");
            EXPECT_EQ(line, 1);
            EXPECT_EQ(action, ybraCancel);
            EXPECT_EQ(column, 1 + 2 * prompts);
            if (prompts < static_cast<int>(answers.size()))
                action = answers[static_cast<std::size_t>(prompts)];
            ++prompts;
        };
        // Every run adds ybsoPrompt and ybsoEntireScope, so prompting starts at the first "a"
        // whatever the caret.
        const int result = m.FindAndReplace("a", "b", options | ybsoPrompt | ybsoEntireScope);
        return std::make_pair(result, m.Text());
    };
    int prompts = 0;
    // Skip, then Replace twice, changes only the last two matches. The count of 3 includes the
    // skipped match.
    EXPECT_EQ(run({ybraSkip, ybraReplace, ybraReplace}, ybsoReplaceAll, prompts),
              std::make_pair(3, std::string("a b b")));
    // Cancelling at the first prompt changes nothing, but the call still reports 1.
    EXPECT_EQ(run({ybraCancel}, ybsoReplaceAll, prompts), std::make_pair(1, std::string("a a a")));
    EXPECT_EQ(run({}, ybsoReplaceAll, prompts), std::make_pair(1, std::string("a a a"))); // untouched answer cancels
    // Under plain ybsoReplace, answering ReplaceAll replaces all three matches without asking
    // again, so the handler runs once.
    EXPECT_EQ(run({ybraReplaceAll}, ybsoReplace, prompts), std::make_pair(3, std::string("b b b")));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(run({ybraSkip}, ybsoReplace, prompts), std::make_pair(1, std::string("a a a")));
}

TEST(FindAndReplace, CancelLeavesTheMatchSelected)
{
    Editor m("x a a");
    // The handler leaves the action at its preset cancel, so the search stops at the first match.
    m.OnReplaceText = [](TObject*, const std::string&, const std::string&, int, int, TybReplaceAction&) {};
    EXPECT_EQ(m.FindAndReplace("a", "b", ybsoReplaceAll | ybsoPrompt | ybsoEntireScope), 1);
    // In "x a a" the first "a" is at column 3, and it remains selected after the cancel.
    EXPECT_EQ(m.GetSelectionBegin(), (TPoint{3, 1}));
    EXPECT_EQ(m.GetSelectionEnd(), (TPoint{4, 1}));
}

TEST(FindAndReplace, ColumnSelectionFindsOnlyMatchesInsideTheBlock)
{
    Editor m("ab ab ab\r\nab ab ab\r\nab ab ab");
    m.SetSelectionMode(smColumn);
    m.SetSelectionBegin({6, 3});
    m.SetSelectionEnd({3, 1});
    EXPECT_EQ(m.FindAndReplace("ab", "X", ybsoSelectedOnly | ybsoReplaceAll), 3);
    EXPECT_EQ(m.Text(), "ab X ab\r\nab X ab\r\nab X ab");
    EXPECT_EQ(m.SelectionMode(), smColumn);
}

TEST(FindAndReplace, LineSelectionAndModesOutsideTheSelection)
{
    Editor m("ab\r\nxab\r\nab");
    m.SetSelectionMode(smLine);
    m.SetSelectionBegin({2, 2});
    m.SetSelectionEnd({2, 2});
    // Not limited to the selection: the same in every mode, and only the match is replaced.
    EXPECT_EQ(m.FindAndReplace("ab", "Z", ybsoReplace | ybsoEntireScope), 1);
    EXPECT_EQ(m.Text(), "Z\r\nxab\r\nab");
    m.SetSelectionBegin({1, 2});
    m.SetSelectionEnd({1, 3});
    EXPECT_EQ(m.FindAndReplace("ab", "Y", ybsoSelectedOnly | ybsoReplaceAll), 2);
    EXPECT_EQ(m.Text(), "Z\r\nxY\r\nY");
}

TEST(FindAndReplace, EmptySearchAndExceptionsFromThePrompt)
{
    Editor m("a a");
    // An empty search string returns 0 here instead of throwing as the engine's SetPattern does.
    EXPECT_EQ(m.FindAndReplace("", "x", ybsoEntireScope | ybsoReplaceAll), 0);
    m.OnReplaceText = [](TObject*, const std::string&, const std::string&, int, int, TybReplaceAction&) {
        throw Exception("stop");
    };
    m.SetSelectionMode(smLine);
    // The exception from the handler leaves FindAndReplace. The checks that follow show that the
    // paint lock is released, line selection mode is restored, and no replacement was made.
    EXPECT_THROW(m.FindAndReplace("a", "x", ybsoEntireScope | ybsoReplaceAll | ybsoPrompt), Exception);
    EXPECT_EQ(m.PaintLock(), 0);
    EXPECT_EQ(m.SelectionMode(), smLine); // matches were selected as streams meanwhile
    EXPECT_EQ(m.Text(), "a a");
}

TEST(FindAndReplace, ReplaceAllUndoesInOneStep)
{
    Editor m("a a\r\na");
    EXPECT_EQ(m.FindAndReplace("a", "bc", ybsoEntireScope | ybsoReplaceAll), 3);
    // Three replacements across two lines leave one undo record, and undoing it leaves nothing
    // more to undo.
    EXPECT_EQ(m.UndoList().GetCount(), 1);
    m.Undo();
    EXPECT_EQ(m.Text(), "a a\r\na");
    EXPECT_FALSE(m.CanUndo());
}

TEST(FindAndReplace, ReplaceAllIsOneUndoStepThatRestoresEveryByte)
{
    struct Case {
        const char* name;
        TybSearchOptions options;
        std::string search, replace, expected;
    };
    const std::string text = "The the THE\r\nno match\r\nthe end\r\n\r\nthere the";
    const std::vector<Case> cases = {
        {"case ignored: each match's own letters come back", ybsoEntireScope | ybsoReplaceAll, "the", "a",
         "a a a\r\nno match\r\na end\r\n\r\nare a"},
        {"case kept, whole words", ybsoEntireScope | ybsoReplaceAll | ybsoMatchCase | ybsoWholeWord, "the", "",
         "The  THE\r\nno match\r\n end\r\n\r\nthere "},
        {"backwards, longer", ybsoEntireScope | ybsoReplaceAll | ybsoBackwards | ybsoMatchCase, "the", "one more",
         "The one more THE\r\nno match\r\none more end\r\n\r\none morere one more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor m(text);
        // The undo count is read after setup, so the check measures only what FindAndReplace adds.
        m.SetMaxUndo(5);
        m.SetModified(false);
        const int records = m.UndoList().GetCount();
        EXPECT_GT(m.FindAndReplace(c.search, c.replace, c.options), 0);
        EXPECT_EQ(m.Text(), c.expected);
        EXPECT_TRUE(m.Modified());
        EXPECT_EQ(m.UndoList().GetCount(), records + 1);
        m.Undo();
        EXPECT_EQ(m.Text(), text);
        EXPECT_TRUE(m.CanRedo());
        m.Redo();
        EXPECT_EQ(m.Text(), c.expected);
        m.Undo();
        EXPECT_EQ(m.Text(), text);
    }
}

// A selection that starts and ends inside lines bounds the replace-all; lines outside keep their bytes.
TEST(FindAndReplace, ReplaceAllInsideASelectionAndFromTheCaret)
{
    Editor m("aXa aXa\r\naXa\r\naXa aXa");
    m.SetSelectionBegin(TPoint{3, 1});
    m.SetSelectionEnd(TPoint{4, 3});
    EXPECT_EQ(m.FindAndReplace("a", "bb", ybsoSelectedOnly | ybsoReplaceAll), 7);
    EXPECT_EQ(m.Text(), "aXbb bbXbb\r\nbbXbb\r\nbbXbb aXa");
    m.Undo();
    EXPECT_EQ(m.Text(), "aXa aXa\r\naXa\r\naXa aXa");
    m.SetCaretPosition(TPoint{3, 2});
    m.SetSelectionBegin(m.GetCaretPosition());
    EXPECT_EQ(m.FindAndReplace("a", "", ybsoReplaceAll), 5);
    EXPECT_EQ(m.Text(), "aXa aXa\r\naX\r\nX X");
    m.Undo();
    EXPECT_EQ(m.Text(), "aXa aXa\r\naXa\r\naXa aXa");
}

// Replacements far apart (thousands of lines between changed lines, hundreds of bytes into a line, hundreds
// on one line) are kept as numbers of several bytes: each comes back where it stood, and redo makes it again.
TEST(FindAndReplace, ReplaceAllOfFarApartMatchesUndoesAndRedoesByteForByte)
{
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        if (i == 3 || i == 20003)
            text += std::string(300, 'x') + "ab" + std::string(200, 'y');
        else if (i == 39999)
            for (int k = 0; k < 300; ++k)
                text += "ab ";
        else
            text += "a b";
        text += "\r\n";
    }
    text += "ab";
    Editor m(text);
    EXPECT_EQ(m.FindAndReplace("ab", "Q", ybsoMatchCase | ybsoEntireScope | ybsoReplaceAll), 303);
    std::string replaced = text;
    // The search resumes at the inserted "Q". Since that "Q" cannot start a match, the next find
    // moves on.
    for (std::size_t at = replaced.find("ab"); at != std::string::npos; at = replaced.find("ab", at))
        replaced.replace(at, 2, "Q");
    EXPECT_EQ(m.Text(), replaced);
    m.Undo();
    EXPECT_EQ(m.Text(), text);
    m.Redo();
    EXPECT_EQ(m.Text(), replaced);
}

// Every line of a text read from a file grows: afterwards the store holds the new text and its line
// records, not the old text beside it; undoing it gives the old text back the same way.
TEST(FindAndReplace, ReplaceAllThatGrowsEveryLineKeepsNoOldText)
{
    constexpr int kLines = 200000;
    std::string text;
    text.reserve(static_cast<std::size_t>(kLines) * 60);
    for (int i = 0; i < kLines; ++i) {
        // Each line holds "the" once, inside "of the table". The numbers add 1 to 6 digits, so
        // every line is at least 58 bytes before resize truncates it. The last line loses its tail
        // and ends in "tabl".
        std::string line = "    <td class=\"cell\">" + std::to_string(i) + "</td> <!-- row text of the table -->";
        line.resize(58, '.');
        text += line + "\r\n";
    }
    TybEditModel m;
    TStringStream stream(text);
    m.Lines().LoadFromStream(stream);
    // The limit is 2 MiB.
    constexpr std::size_t kHugePage = std::size_t{2} << 20; // the granularity the blocks may be backed in
    const std::size_t records = static_cast<std::size_t>(kLines) * sizeof(TybLineRec);
    EXPECT_EQ(m.FindAndReplace("the", "the big table of", ybsoMatchCase | ybsoEntireScope | ybsoReplaceAll), kLines);
    EXPECT_TRUE(m.Lines().LineText(kLines - 1).ends_with("row text of the big table of tabl"));
    // The replacement is 13 bytes longer than "the", so each line grows from 58 to 71 bytes. The
    // bound allows the new text, the line records and two pages of slack, with no room left for
    // the old text.
    EXPECT_LE(m.Lines().ResidentBytes(), static_cast<std::size_t>(kLines) * 71 + records + 2 * kHugePage);
    std::string grown;
    // The expected text is built piecewise. Each step copies up to the next "the", appends the
    // replacement and skips 3 bytes. When no "the" remains, next becomes the text size, and the
    // loop ends.
    for (std::size_t at = 0, next; at < text.size(); at = next + 3) {
        next = std::min(text.find("the", at), text.size());
        grown.append(text, at, next - at);
        if (next < text.size())
            grown += "the big table of";
    }
    EXPECT_EQ(m.GetAllText(), grown);
    m.Undo();
    EXPECT_EQ(m.GetAllText(), text);
    EXPECT_LE(m.Lines().ResidentBytes(), static_cast<std::size_t>(kLines) * 58 + records + 2 * kHugePage);
    m.Redo();
    EXPECT_EQ(m.GetAllText(), grown);
}
