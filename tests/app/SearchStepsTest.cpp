// The main window's search steps over the editor's lines where they stand: the same finds as searches of
// the whole text as GetAllText gives it (random texts, needles across line breaks), what a step copies
// whatever the text's size, and the regular-expression walk across every kind of edit between its steps.
#include "app/core/SearchSteps.h"

#include "editor/ModelEditor.h"
#include "strings/tavStrings.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editortest::Editor;
using kovra_test::SeededRandom;

// Lines of letters of both cases, blanks, brackets and Cyrillic letters, some of them empty.
std::string RandomStepsText(SeededRandom& r, int lines)
{
    static const std::string bytes = "aAbB cC<>/[]\xE0\xC0\xE1\xC1";
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const int n = r(3) == 0 ? 0 : r(12);
        for (int k = 0; k < n; ++k)
            text += bytes[static_cast<std::size_t>(r(static_cast<int>(bytes.size())))];
        text += "\r\n";
    }
    return text;
}

TEST(SearchSteps, SearchesOverTheLinesFindWhatSearchesOfTheWholeTextFind)
{
    SeededRandom r(52);
    TtavReplace engine;
    const char* patterns[] = {"b", "ab", "<[*1:>]", "a[A2:c]", "[S3:b]", "c\r\na", "b[C4:a]", "]"};
    for (int round = 0; round < 30; ++round) {
        Editor e;
        e.SetAllText(RandomStepsText(r, 1 + r(40)));
        const std::string all = e.GetAllText();
        const int size = static_cast<int>(all.size());
        TybTextView view(e.Lines());
        ASSERT_EQ(view.Size(), all.size());
        for (int k = 0; k < 40; ++k) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " step " << k);
            const int at = r(size + 3);
            if (at < size) {
                EXPECT_EQ(view.At(static_cast<std::size_t>(at)), all[static_cast<std::size_t>(at)]);
            }
            EXPECT_EQ(view.Has(static_cast<std::size_t>(at)), at < size);
            const std::size_t length = static_cast<std::size_t>(r(30));
            EXPECT_EQ(view.Piece(static_cast<std::size_t>(at), length),
                      at < size ? all.substr(static_cast<std::size_t>(at), length) : std::string());
            // A needle from the text (often across a line break), or a short random one.
            std::string sub = all.substr(static_cast<std::size_t>(r(size)), static_cast<std::size_t>(1 + r(6)));
            if (r(3) == 0)
                sub = RandomStepsText(r, 1).substr(0, 2);
            if (sub.empty())
                sub = "a";
            EXPECT_EQ(view.Find(sub, static_cast<std::size_t>(at)), all.find(sub, static_cast<std::size_t>(at)));
            const int from = r(size + 3) - 1;
            EXPECT_EQ(PosTextIn(view, sub, from), PosText(sub, all, from));
            EXPECT_EQ(BackPosTextIn(view, from, sub), BackPosText(from, sub, all));
            const char* pattern = patterns[r(8)];
            const bool matchCase = r(2) == 0;
            int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
            TtavReplace::ClearSlots();
            const bool found = engine.Find(all, pattern, from, matchCase, s1, e1);
            const std::string slot = TtavReplace::Slot(1) + TtavReplace::Slot(2) + TtavReplace::Slot(3);
            TtavReplace::ClearSlots();
            ASSERT_EQ(engine.Find(view, pattern, from, matchCase, s2, e2), found) << pattern;
            if (found) {
                EXPECT_EQ(std::make_pair(s1, e1), std::make_pair(s2, e2)) << pattern;
                EXPECT_EQ(TtavReplace::Slot(1) + TtavReplace::Slot(2) + TtavReplace::Slot(3), slot);
            }
        }
    }
}

// A step that finds a match a few lines on copies the same few bytes in a text four times as long: the
// copy of the whole text at every step was the fault.
TEST(SearchSteps, AStepCopiesWhatItReadsNotTheText)
{
    std::vector<std::size_t> copied;
    std::vector<unsigned long long> scanned;
    for (int lines : {20000, 80000}) {
        // The search starts at the same place of the lines' pattern in both texts.
        std::string text;
        int middle = 0;
        for (int i = 0; i < lines; ++i) {
            if (i == lines / 14 * 7 + 1)
                middle = static_cast<int>(text.size()) + 1;
            text += i % 7 == 0 ? "<b>bold</b> words of the line\r\n" : "plain words of a line\r\n";
        }
        Editor e;
        e.SetAllText(text);
        TybTextView view(e.Lines());
        const int next = PosTextIn(view, "BOLD", middle);
        ASSERT_EQ(next, PosText("BOLD", text, middle));
        const int previous = BackPosTextIn(view, middle, "bold");
        ASSERT_EQ(previous, BackPosText(middle, "bold", text));
        TtavReplace engine;
        int start = 0, end = 0;
        const unsigned long long before = TtavReplace::ScanCount();
        ASSERT_TRUE(engine.Find(view, "<b>[*1:</b>]", middle, true, start, end));
        scanned.push_back(TtavReplace::ScanCount() - before);
        EXPECT_EQ(text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(end - start)),
                  "<b>bold</b>");
        copied.push_back(view.BytesCopied());
    }
    EXPECT_EQ(copied[0], copied[1]);
    EXPECT_EQ(scanned[0], scanned[1]);
}

// The walk learns of every kind of edit between two steps and goes on after the selection in the new
// text; without an edit it copies nothing.
TEST(SearchSteps, RegexWalkFindsInTheTextAsEveryKindOfEditLeftIt)
{
    struct Case {
        const char* name;
        void (*edit)(Editor& e);
    } cases[] = {
        {"typing",
         [](Editor& e) {
             e.SetCaretPosition(TPoint{4, 1});
             e.ExecuteEditorCommand(ecChar, 'b', nullptr);
         }},
        {"undo", [](Editor& e) { e.Undo(); }},
        {"replace-all", [](Editor& e) { e.FindAndReplace("a2", "x2", ybsoEntireScope | ybsoReplaceAll); }},
        {"a script's whole text", [](Editor& e) { e.SetAllText("q a7 a8\r\n"); }},
        {"a script's selection",
         [](Editor& e) {
             e.SetSelStart(1);
             e.SetSelEnd(4);
             e.ReplaceSelection("a5 a6");
         }},
        {"a script's line", [](Editor& e) { e.SetCurrentLine("zz a4 a9"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("a1 a2 a3 a4");
        e.SetCaretPosition(TPoint{12, 1});
        e.ExecuteEditorCommand(ecChar, '!', nullptr); // an edit to undo
        TRegex2 engine;
        TRegexWalk walk;
        walk.Start(e, engine, "a[0-9]");
        ASSERT_TRUE(walk.Next(e, engine));
        ASSERT_TRUE(walk.Next(e, engine));
        EXPECT_EQ(e.GetSelectedText(), "a2");
        EXPECT_EQ(walk.Copies(), 1);
        const std::string before = e.GetAllText();
        c.edit(e);
        ASSERT_NE(e.GetAllText(), before);
        // What a search of the new text after the selection finds.
        const std::string now = e.GetAllText();
        TRegex2 oracle;
        oracle.SetExpression("a[0-9]");
        oracle.SetInputString(now);
        const int from = e.GetSelStart() + static_cast<int>(e.GetSelectedText().size());
        const bool expected = oracle.ExecPos(from);
        ASSERT_EQ(walk.Next(e, engine), expected);
        EXPECT_EQ(walk.Copies(), 2);
        if (expected) {
            EXPECT_EQ(e.GetSelStart(), oracle.MatchPos(0));
            EXPECT_EQ(e.GetSelectedText(), now.substr(static_cast<std::size_t>(oracle.MatchPos(0)) - 1, 2));
        }
        while (walk.Next(e, engine)) {}
        EXPECT_EQ(walk.Copies(), 2);
    }
}

// An edit undone between two steps, or text put back as it was, leaves the text the walk searches as it
// was: the walk goes on after the match it selected last, wherever the edit left the caret, and takes no
// copy.
TEST(SearchSteps, RegexWalkGoesOnWhereItStoodInATextEditedBackAsItWas)
{
    struct Case {
        const char* name;
        void (*edit)(Editor& e);
    } cases[] = {
        {"typing undone",
         [](Editor& e) {
             e.SetCaretPosition(TPoint{3, 2});
             e.ExecuteEditorCommand(ecChar, 'q', nullptr);
             e.Undo();
         }},
        {"a line break undone",
         [](Editor& e) {
             e.SetCaretPosition(TPoint{1, 2});
             e.SetSelectionBegin(e.GetCaretPosition());
             e.ExecuteEditorCommand(ecLineBreak, 0, nullptr);
             e.Undo();
         }},
        {"a match replaced by itself",
         [](Editor& e) { e.FindAndReplace("a1", "a1", ybsoEntireScope | ybsoReplaceAll); }},
        {"a script's line put back",
         [](Editor& e) { e.SetCurrentLine(std::string(e.Lines().LineText(e.GetCaretPosition().Y - 1))); }},
        {"nothing", [](Editor&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("a1 a2\r\nb a3 a4");
        TRegex2 engine;
        TRegexWalk walk;
        walk.Start(e, engine, "a[0-9]");
        ASSERT_TRUE(walk.Next(e, engine));
        ASSERT_TRUE(walk.Next(e, engine));
        EXPECT_EQ(e.GetSelStart(), 4);
        const std::string before = e.GetAllText();
        c.edit(e);
        ASSERT_EQ(e.GetAllText(), before);
        ASSERT_TRUE(walk.Next(e, engine));
        EXPECT_EQ(e.GetSelStart(), 10);
        EXPECT_EQ(e.GetSelectedText(), "a3");
        ASSERT_TRUE(walk.Next(e, engine));
        EXPECT_EQ(e.GetSelectedText(), "a4");
        EXPECT_FALSE(walk.Next(e, engine));
        EXPECT_EQ(walk.Copies(), 1);
    }
}

} // namespace
