// Tests of the editing model: caret and selection modes, offsets, the replacement routine, undo and
// redo, bookmarks and marks.
#include "ModelEditor.h"
#include "ToyHighlighter.h"
#include "editor/model/ybEditModel.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using editortest::Editor;
using kovra_test::SeededRandom;

constexpr TybEditorOptions kNoPastEol = kDefaultEditorOptions & ~OptionBit(ybeoScrollPastEol);

TPoint P(int x, int y) { return TPoint{x, y}; }

void Select(TybEditModel& e, TPoint a, TPoint b)
{
    e.SetSelectionBegin(a);
    e.SetSelectionEnd(b);
    e.SetCaretPosition(b);
}

TEST(TybEditModelCaret, SetCaretPositionClamps)
{
    const struct {
        TybEditorOptions options;
        TPoint in, out;
    } cases[] = {
        {kDefaultEditorOptions, P(2, 9), P(2, 2)}, // beyond the text: last line
        {kDefaultEditorOptions, P(0, 1), P(1, 1)}, // column 0 or less: 1
        {kDefaultEditorOptions, P(-4, -4), P(1, 1)},
        {kDefaultEditorOptions, P(50, 1), P(50, 1)}, // virtual space past the end
        {kDefaultEditorOptions, P(5000, 1), P(1025, 1)},
        {kNoPastEol, P(50, 1), P(4, 1)},
        {kNoPastEol, P(50, 2), P(50, 2)},
        {kNoPastEol, P(3000, 2), P(2001, 2)},
        {kDefaultEditorOptions, P(5000, 2), P(2001, 2)}, // a long line is reachable to its end
    };
    for (const auto& c : cases) {
        Editor e("abc\r\n" + std::string(2000, 'x'));
        e.SetOptions(c.options);
        e.SetCaretPosition(c.in);
        EXPECT_EQ(e.GetCaretPosition(), c.out) << c.in.X << "," << c.in.Y;
    }
}

TEST(TybEditModelCaret, HorizontalStepsWrapOnlyWithoutPastEol)
{
    const struct {
        TybEditorOptions options;
        TPoint from;
        int delta;
        TPoint to;
    } cases[] = {
        {kNoPastEol, P(3, 1), 1, P(1, 2)},
        {kNoPastEol, P(1, 2), -1, P(3, 1)},
        {kNoPastEol, P(1, 1), -1, P(1, 1)},
        {kNoPastEol, P(2, 2), 1, P(2, 2)}, // end of the last line
        {kDefaultEditorOptions, P(3, 1), 1, P(4, 1)},
        {kDefaultEditorOptions, P(1, 2), -1, P(1, 2)},
        {kDefaultEditorOptions, P(1025, 1), 1, P(1025, 1)},
    };
    for (const auto& c : cases) {
        Editor e("ab\r\nc");
        e.SetCaretPosition(c.from);
        e.SetOptions(c.options);
        e.SetCaretPosition(c.from);
        e.StepCaretHorizontally(c.delta, false);
        EXPECT_EQ(e.GetCaretPosition(), c.to) << c.from.X << "," << c.from.Y << " " << c.delta;
    }
    Editor e("ab\r\nc");
    e.SetOptions(kNoPastEol);
    e.SetCaretPosition(P(2, 1));
    e.StepCaretVertically(1, true);
    EXPECT_EQ(e.GetCaretPosition(), P(2, 2));
    EXPECT_EQ(e.GetSelectedText(), "b\r\nc");
}

// Offsets in a loaded text of 40000 lines with every kind of line end, the last without one, before and
// after edits: each line's first character, its end and the LF of its break, both ways, as a walk over
// the lines counts them. An offset costs the lines of the stretch of a few thousand that holds it, which
// the store sums, not the lines before it.
TEST(TybEditModelCaret, OffsetsFarDownCostWhatTheirStretchOfLinesCosts)
{
    std::string text;
    std::vector<int> lengths;
    for (int i = 0; i < 40000; ++i) {
        lengths.push_back(i % 5);
        text += std::string(static_cast<std::size_t>(i % 5), static_cast<char>('a' + i % 26));
        text += i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n"; // a lone CR never before an LF
    }
    text += "last";
    lengths.push_back(4);
    Editor e;
    TStringStream stream(text);
    e.Lines().LoadFromStream(stream);
    ASSERT_EQ(e.LineCount(), 40001);
    const auto check = [&e, &lengths](const char* when) {
        SCOPED_TRACE(when);
        std::vector<int> before{0};
        for (const int length : lengths)
            before.push_back(before.back() + length + 2);
        std::vector<int> lines{4095, 4096, 20000, 36000, 36001, 39999, 40000};
        for (int i = 0; i < 40000; i += 997)
            lines.push_back(i);
        for (const int i : lines) {
            const int first = before[static_cast<std::size_t>(i)] + 1;
            const int length = lengths[static_cast<std::size_t>(i)];
            for (const int column : {1, length + 1, length + 2}) {
                e.SetSelStart(first + column - 1);
                e.SetSelEnd(first + column - 1);
                ASSERT_EQ(e.GetCaretPosition(), (TPoint{column, i + 1})) << "line " << i + 1;
                if (column <= length + 1) {
                    EXPECT_EQ(e.GetSelStart(), first + column - 1) << "line " << i + 1;
                }
            }
        }
        try {
            e.SetSelStart(before.back() + 1);
            ADD_FAILURE() << "no exception";
        } catch (const EListError& err) {
            EXPECT_EQ(err.Message(), "List index out of bounds (40001)");
        }
    };
    check("loaded");
    const auto caretTo = [&e](int Line) {
        e.SetCaretPosition(TPoint{1, Line});
        e.SetSelectionBegin(e.GetCaretPosition());
        e.SetSelectionEnd(e.GetCaretPosition());
    };
    const auto summedFor = [&e, &caretTo](int Line) {
        const std::size_t summed = e.Lines().LinesSummed();
        caretTo(Line);
        const int offset = e.GetSelStart();
        e.SetSelStart(offset + 7);
        e.SetSelEnd(offset + 7);
        return e.Lines().LinesSummed() - summed;
    };
    EXPECT_LE(summedFor(36001), 3 * 4096u); // three offsets, each within its stretch
    caretTo(36001);
    e.ExecuteEditorCommand(ecChar, 'x', nullptr);
    lengths[36000] += 1;
    EXPECT_LE(summedFor(36003), 4 * 4096u); // and the edited stretch summed again
    caretTo(20001);
    e.ExecuteEditorCommand(ecLineBreak, 0, nullptr);
    lengths.insert(lengths.begin() + 20000, 0);
    caretTo(2);
    e.ExecuteEditorCommand(ecDeleteLine, 0, nullptr);
    lengths.erase(lengths.begin() + 1);
    ASSERT_EQ(e.LineCount(), 40001);
    check("edited");
}

TEST(TybEditModelCaret, OffsetsCountALineBreakAsTwo)
{
    Editor e("ab\r\nc");
    e.SetSelectionBegin(P(1, 2));
    EXPECT_EQ(e.GetSelStart(), 5);
    e.SetSelectionBegin(P(3, 1));
    EXPECT_EQ(e.GetSelStart(), 3);

    e.SetSelStart(4);
    EXPECT_EQ(e.GetCaretPosition(), P(4, 1));
    e.SetOptions(kNoPastEol);
    e.SetSelStart(4);
    EXPECT_EQ(e.GetCaretPosition(), P(3, 1));
    e.SetSelStart(5);
    EXPECT_EQ(e.GetCaretPosition(), P(1, 2));
    // The line and the column are set together: from line 2 ("c") offset 3 is column 3 of line 1.
    e.SetSelStart(3);
    EXPECT_EQ(e.GetCaretPosition(), P(3, 1));
    e.SetSelEnd(6);
    EXPECT_EQ(e.GetSelectedText(), "\r\nc");
    try {
        e.SetSelStart(8);
        ADD_FAILURE() << "no exception";
    } catch (const EListError& err) {
        EXPECT_EQ(err.Message(), "List index out of bounds (2)");
    }
    EXPECT_EQ(e.GetAllText(), "ab\r\nc\r\n");
}

TEST(TybEditModelSelection, SelectedTextInEachMode)
{
    const struct {
        TSelectionMode mode;
        TPoint a, b;
        std::string text;
    } cases[] = {
        {smNormal, P(2, 1), P(3, 1), "b"},
        {smNormal, P(2, 1), P(2, 3), "bcd\r\nef\r\ng"},
        {smNormal, P(2, 3), P(2, 1), "bcd\r\nef\r\ng"}, // backwards gives the same text
        {smColumn, P(2, 1), P(4, 3), "bc\r\nf \r\nhi"}, // short lines are padded, no final break
        {smColumn, P(4, 3), P(2, 1), "bc\r\nf \r\nhi"},
        {smColumn, P(3, 1), P(3, 3), ""}, // equal columns: no selection
        {smLine, P(3, 1), P(1, 2), "abcd\r\nef\r\n"},
        {smLine, P(3, 2), P(1, 3), "ef\r\nghij"}, // ends on the last line: no final break
    };
    for (const auto& c : cases) {
        Editor e("abcd\r\nef\r\nghij");
        e.SetSelectionMode(c.mode);
        Select(e, c.a, c.b);
        EXPECT_EQ(e.GetSelectedText(), c.text) << c.mode << " " << c.a.X << "," << c.a.Y;
        EXPECT_EQ(e.HasSelection(), !c.text.empty());
    }
}

TEST(TybEditModelSelection, IsInSelectionAtTheBoundaries)
{
    const struct {
        TSelectionMode mode;
        TPoint p;
        bool in;
    } cases[] = {
        {smNormal, P(2, 1), true},  {smNormal, P(1, 1), false}, {smNormal, P(9, 2), true}, {smNormal, P(2, 3), false},
        {smNormal, P(1, 3), false}, {smNormal, P(1, 4), false}, {smColumn, P(1, 2), true}, {smColumn, P(2, 2), false},
        {smColumn, P(1, 3), true},  {smColumn, P(2, 1), false}, {smLine, P(9, 3), true},   {smLine, P(1, 4), false},
    };
    for (const auto& c : cases) {
        Editor e("abcd\r\nef\r\nghij\r\nk");
        e.SetSelectionMode(c.mode);
        Select(e, P(2, 1), P(1, 3)); // columns 1..2, lines 1..3
        EXPECT_EQ(e.IsInSelection(c.p), c.in) << c.mode << " " << c.p.X << "," << c.p.Y;
    }
}

TEST(TybEditModelSelection, SelectAllCoversLinesLongerThanTheScrollWidth)
{
    const std::string longLine(3000, 'q');
    Editor e("a\r\n" + longLine);
    e.SelectAll();
    EXPECT_EQ(e.GetSelectedText(), "a\r\n" + longLine);
    e.SetOptions(kNoPastEol);
    e.SetCaretPosition(P(1, 2));
    e.SetSelectionBegin(P(1, 2));
    e.MoveCaretSelecting(e.GetCaretPosition(), P(3001, 2), true); // Shift+End
    EXPECT_EQ(e.GetSelectedText(), longLine);
}

TEST(TybEditModelSelection, EndsPastTheLineEndSelectTheTextAndShowTheCaretsColumn)
{
    Editor e("ab\r\nabcdef");
    e.SetCaretPosition(P(8, 1)); // past the end of "ab"
    e.StepCaretVertically(1, true);
    EXPECT_EQ(e.GetSelectedText(), "\r\nabcdef");
    EXPECT_EQ(e.GetSelectionBegin(), P(3, 1));
    EXPECT_EQ(e.GetShownSelectionBegin(), P(8, 1));
    EXPECT_EQ(e.GetShownSelectionEnd(), P(8, 2));
    // Further right the shown end follows the caret while the selected text stays.
    e.StepCaretHorizontally(1, true);
    EXPECT_EQ(e.GetShownSelectionEnd(), P(9, 2));
    EXPECT_EQ(e.GetSelectedText(), "\r\nabcdef");
    // Backwards: the anchor past the end is the later end.
    e.SetCaretPosition(P(9, 2));
    e.StepCaretVertically(-1, false);
    e.StepCaretHorizontally(-1, true);
    EXPECT_FALSE(e.HasSelection()); // both ends at the end of "ab": nothing selected, nothing shown
    e.SetSelectionBegin(P(6, 1));
    e.SetSelectionEnd(P(2, 1));
    EXPECT_EQ(e.GetSelectedText(), "b");
    EXPECT_EQ(e.GetShownSelectionBegin(), P(2, 1));
    EXPECT_EQ(e.GetShownSelectionEnd(), P(6, 1));
    // A column block is shown where its ends are stored, as it is copied.
    e.SetSelectionMode(smColumn);
    e.SetSelectionEnd(P(4, 2));
    EXPECT_EQ(e.GetShownSelectionBegin(), P(3, 1));
    EXPECT_EQ(e.GetSelectedText(), " \r\nc");
}

// The display columns painting marks as selected, from the shown ends of the selection, in each mode over
// tab lines and past line ends. Line 1 "ab<tab>cd" shows the tab in columns 3-4; line 3 "<tab>x" shows x in 5.
TEST(TybEditModelSelection, SelectedDisplayColumnsInEachMode)
{
    struct Row {
        TSelectionMode Mode;
        TPoint Begin, End;
        int Line, FirstCol, LastCol;
        int Start, Stop;
        bool Partial;
    };
    const Row rows[] = {
        {smNormal, P(2, 1), P(4, 1), 1, 1, 20, 2, 5, true},   // "b" and the tab
        {smNormal, P(4, 1), P(3, 3), 1, 1, 20, 5, 21, true},  // first line: cut at its start only
        {smNormal, P(4, 1), P(3, 3), 2, 1, 20, 1, 21, false}, // a middle line: all that is painted
        {smNormal, P(4, 1), P(3, 3), 3, 1, 20, 1, 6, true},   // last line: up to x's end
        {smNormal, P(2, 2), P(14, 2), 2, 1, 20, 2, 14, true}, // an end past the line's end shows there
        {smNormal, P(4, 1), P(3, 3), 1, 8, 20, 8, 21, false}, // start left of the painted columns
        {smNormal, P(4, 1), P(3, 3), 1, 1, 4, 0, 0, false},   // start right of them
        {smNormal, P(4, 1), P(3, 3), 3, 8, 20, 0, 0, false},  // end left of them
        {smNormal, P(1, 1), P(3, 2), 3, 1, 20, 0, 0, false},  // a line outside the selection
        {smColumn, P(4, 1), P(2, 3), 1, 1, 20, 2, 5, true},   // ends' columns swapped on every line
        {smColumn, P(4, 1), P(2, 3), 2, 1, 20, 2, 4, true},
        {smColumn, P(4, 1), P(2, 3), 3, 1, 20, 5, 7, true},  // reaches past the end of "<tab>x"
        {smColumn, P(4, 1), P(2, 3), 2, 3, 3, 3, 4, false},  // a painted column inside the block
        {smColumn, P(4, 1), P(2, 3), 2, 5, 20, 0, 0, false}, // painted columns right of the block
        {smLine, P(3, 1), P(2, 2), 1, 1, 20, 1, 21, false},  // whole lines, the ends' columns ignored
        {smLine, P(3, 1), P(2, 2), 2, 1, 20, 1, 21, false},
        {smLine, P(3, 1), P(2, 2), 3, 1, 20, 0, 0, false},
    };
    for (const Row& row : rows) {
        Editor e("ab\tcd\r\nabcdefghij\r\n\tx");
        e.SetTabWidth(4);
        e.SetSelectionMode(row.Mode);
        e.SetSelectionBegin(row.Begin);
        e.SetSelectionEnd(row.End);
        const TybEditModel::TSelectedColumns got = e.SelectedDisplayColumns(
            row.Line, e.GetShownSelectionBegin(), e.GetShownSelectionEnd(), row.FirstCol, row.LastCol);
        EXPECT_EQ(got.Start, row.Start) << "mode " << int(row.Mode) << " line " << row.Line << " from " << row.FirstCol;
        EXPECT_EQ(got.End, row.Stop) << "mode " << int(row.Mode) << " line " << row.Line << " from " << row.FirstCol;
        EXPECT_EQ(got.Partial, row.Partial)
            << "mode " << int(row.Mode) << " line " << row.Line << " from " << row.FirstCol;
    }
}

TEST(TybEditModelStatus, CompoundOperationReportsOnceAndPendingChangesWait)
{
    Editor e("ab\r\ncd");
    std::vector<TybStatusChanges> reports;
    e.SelectAll(); // no handler yet: the changes accumulate
    e.OnStatusChange = [&](TObject*, TybStatusChanges c) { reports.push_back(c); };
    e.AddStatusChange(0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], ybscCaretX | ybscCaretY | ybscModified | ybscSelection);

    reports.clear();
    e.LockPainting();
    e.SetCaretPosition(P(1, 1));
    e.SetInsertMode(false);
    e.SetSelectionEnd(P(2, 2));
    EXPECT_TRUE(reports.empty());
    e.UnlockPainting();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], ybscCaretX | ybscCaretY | ybscInsertMode | ybscSelection);
}

TEST(TybEditModelReplace, InsertionModes)
{
    const struct {
        TSelectionMode mode;
        TPoint caret;
        std::string text;
        std::string result;
        TPoint caretAfter;
    } cases[] = {
        {smNormal, P(2, 1), "X\r\nY", "aX\r\nYbc\r\nde\r\n", P(2, 2)},
        {smNormal, P(6, 2), "!", "abc\r\nde   !\r\n", P(7, 2)},                      // past the end: padded
        {smColumn, P(2, 1), "X\nY", "aXbc\r\ndYe\r\n", P(3, 2)},                     // a lone LF breaks the line
        {smColumn, P(3, 2), "1\r\n2\r\n3", "abc\r\nde1\r\n  2\r\n  3\r\n", P(4, 4)}, // below the end
        {smLine, P(2, 2), "L1\r\nL2\r\n", "abc\r\nL1\r\nL2\r\nde\r\n", P(1, 4)},
        {smLine, P(2, 2), "L1\r\nL2", "abc\r\nL1\r\nL2de\r\n", P(3, 3)},
    };
    for (const auto& c : cases) {
        Editor e("abc\r\nde");
        e.SetCaretPosition(c.caret);
        e.SetSelectionBegin(c.caret);
        e.ReplaceSelectionInMode(c.mode, c.text);
        EXPECT_EQ(e.GetAllText(), c.result) << c.mode << " " << c.text;
        EXPECT_EQ(e.GetCaretPosition(), c.caretAfter) << c.mode << " " << c.text;
    }
}

TEST(TybEditModelReplace, DeletionModesAndMarks)
{
    const struct {
        TSelectionMode mode;
        TPoint a, b;
        std::string result;
        std::vector<int> markLines; // marks start on lines 1..5
    } cases[] = {
        {smNormal, P(2, 2), P(2, 4), "1\r\n2\r\n5\r\n", {1, 2, 2, 2, 3}},
        {smNormal, P(2, 2), P(1, 4), "1\r\n2d\r\n5\r\n", {1, 2, 2, 2, 3}},
        {smColumn, P(1, 2), P(2, 4), "1\r\nb\r\nc\r\n\r\n5\r\n", {1, 2, 3, 4, 5}},
        {smLine, P(2, 2), P(1, 3), "1\r\nd\r\n5\r\n", {1, 2, 1, 2, 3}},
        {smLine, P(1, 4), P(1, 5), "1\r\n2b\r\n3c\r\n\r\n", {1, 2, 3, 4, 3}}, // the last line is emptied
    };
    for (const auto& c : cases) {
        Editor e("1\r\n2b\r\n3c\r\nd\r\n5");
        for (int line = 1; line <= 5; ++line) {
            auto* m = new TMark(&e);
            m->SetLine(line);
            e.Marks().Add(m);
        }
        e.SetSelectionMode(c.mode);
        Select(e, c.a, c.b);
        e.ReplaceSelectionRaw("");
        EXPECT_EQ(e.GetAllText(), c.result) << c.mode;
        std::vector<int> lines;
        for (int i = 0; i < e.Marks().Count(); ++i)
            lines.push_back(e.Marks().GetItem(i)->Line());
        EXPECT_EQ(lines, c.markLines) << c.mode;
    }
    Editor e("1\r\n2\r\n3");
    auto* m = new TMark(&e);
    m->SetLine(2);
    e.Marks().Add(m);
    e.SetCaretPosition(P(1, 2));
    e.ReplaceSelectionRaw("x\r\ny\r\n");
    EXPECT_EQ(m->Line(), 4);
    e.SetCaretPosition(P(1, 4));
    e.ReplaceSelectionRaw("in the line");
    EXPECT_EQ(m->Line(), 4); // changes inside a line do not move marks
}

TEST(TybEditModelUndo, ReplaceOverABackwardSelectionUndoesInOneStep)
{
    Editor e("hello world\r\nsecond");
    const std::string original = e.GetAllText();
    Select(e, P(3, 2), P(7, 1)); // anchor after the moving end
    e.ReplaceSelection("X\r\nY");
    EXPECT_EQ(e.GetAllText(), "hello X\r\nYcond\r\n");
    EXPECT_TRUE(e.Modified());
    e.Undo();
    EXPECT_EQ(e.GetAllText(), original);
    EXPECT_FALSE(e.CanUndo()); // insert and replace-delete went together
    e.Redo();
    EXPECT_EQ(e.GetAllText(), "hello X\r\nYcond\r\n");
    EXPECT_FALSE(e.CanRedo());
    e.Undo();
    EXPECT_EQ(e.GetAllText(), original);
    EXPECT_EQ(e.GetSelectedText(), "world\r\nse"); // the deleted text is selected again
}

TEST(TybEditModelUndo, ANewChangeEmptiesTheRedoList)
{
    Editor e("abc");
    e.SetCaretPosition(P(4, 1));
    e.ReplaceSelection("d");
    e.Undo();
    EXPECT_TRUE(e.CanRedo());
    e.SetCaretPosition(P(1, 1));
    e.ReplaceSelection("z");
    EXPECT_FALSE(e.CanRedo());
    e.Redo();
    EXPECT_EQ(e.GetAllText(), "zabc\r\n");
}

TEST(TybEditModelUndo, LimitsEventsAndModified)
{
    Editor e("");
    int changes = 0;
    e.OnChange = [&](TObject*) { ++changes; };
    e.SetMaxUndo(3);
    for (int i = 0; i < 5; ++i)
        e.ReplaceSelection(std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(e.UndoList().GetCount(), 3);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(e.UndoList().Record(0).Start, P(3, 1)); // the three newest remain

    Editor f("");
    for (int i = 0; i < 5; ++i)
        f.ReplaceSelection("x");
    f.SetMaxUndo(4);
    EXPECT_EQ(f.UndoList().GetCount(), 4);
    f.SetMaxUndo(-1);
    EXPECT_EQ(f.MaxUndo(), 4);
    f.SetMaxUndo(0);
    f.ReplaceSelection("y");
    EXPECT_EQ(f.UndoList().GetCount(), 1);

    f.SetModified(false);
    f.ClearUndoHistory();
    EXPECT_FALSE(f.Modified());
    f.Undo(); // nothing to undo
    EXPECT_FALSE(f.Modified());
}

TEST(TybEditModelUndo, ColumnAndLineBlocksRoundTrip)
{
    const struct {
        TSelectionMode mode;
        TPoint a, b;
        std::string text;
    } cases[] = {
        {smColumn, P(2, 1), P(9, 3), "Q\r\nR"}, // a block reaching past the line ends
        {smLine, P(1, 2), P(1, 3), "new"},      // line block at the end of the text
        {smLine, P(1, 1), P(1, 1), "x\r\n"},
        {smNormal, P(1, 1), P(3, 3), ""},
    };
    for (const auto& c : cases) {
        Editor e("abcdef\r\ngh\r\nijklm");
        const std::string original = e.GetAllText();
        e.SetSelectionMode(c.mode);
        Select(e, c.a, c.b);
        e.ReplaceSelection(c.text);
        const std::string changed = e.GetAllText();
        e.Undo();
        EXPECT_EQ(e.GetAllText(), original) << c.mode;
        e.Redo();
        EXPECT_EQ(e.GetAllText(), changed) << c.mode;
        e.Undo();
        EXPECT_EQ(e.GetAllText(), original) << c.mode;
    }
}

TEST(TybEditModelUndo, LineBreakUndoRejoinsTheLines)
{
    const struct {
        TybEditorOptions options;
        std::string text;
        TPoint caret;
        std::string broken;
        std::string rejoined;
        std::string redone;
    } cases[] = {
        {kDefaultEditorOptions, "    ab cd", P(8, 1), "    ab\r\n    cd\r\n", "    ab cd\r\n", "    ab\r\n    cd\r\n"},
        {kDefaultEditorOptions, "ab", P(1, 1), "\r\nab\r\n", "ab\r\n", "\r\nab\r\n"},
        {kDefaultEditorOptions, "ab  ", P(5, 1), "ab  \r\n\r\n", "ab  \r\n", "ab  \r\n\r\n"}, // blanks stay
        // Between two blanks with auto indent: the blank the break trimmed comes back.
        {kDefaultEditorOptions, "ab  cd", P(4, 1), "ab\r\n cd\r\n", "ab  cd\r\n", "ab\r\n cd\r\n"},
        {kNoPastEol, "  ab", P(5, 1), "  ab\r\n  \r\n", "  ab\r\n", "  ab\r\n  \r\n"},
    };
    for (const auto& c : cases) {
        Editor e(c.text);
        e.SetOptions(c.options);
        e.SetCaretPosition(c.caret);
        e.LineBreak();
        EXPECT_EQ(e.GetAllText(), c.broken) << c.text;
        e.Undo();
        EXPECT_EQ(e.GetAllText(), c.rejoined) << c.text;
        e.Redo();
        EXPECT_EQ(e.GetAllText(), c.redone) << c.text;
    }
}

TEST(TybEditModelUndo, RandomEditsUndoToTheOriginalAndRedoToTheEnd)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Editor e("first line\r\n\tsecond\r\nthird one here\r\n\r\nfifth");
        e.SetMaxUndo(1000);
        SeededRandom next(seed);
        const std::string original = e.GetAllText();
        const char* texts[] = {"", "x", "yz", "\r\n", "a\r\nb", "q\nr\rs", "  "};
        for (int step = 0; step < 25; ++step) {
            e.SetSelectionMode(static_cast<TSelectionMode>(next(3)));
            const int lines = e.LineCount();
            Select(e, P(1 + next(14), 1 + next(lines + 1)), P(1 + next(14), 1 + next(lines + 1)));
            e.ReplaceSelection(texts[next(7)]);
        }
        const std::string edited = e.GetAllText();
        while (e.CanUndo())
            e.Undo();
        ASSERT_EQ(e.GetAllText(), original) << "seed " << seed;
        while (e.CanRedo())
            e.Redo();
        ASSERT_EQ(e.GetAllText(), edited) << "seed " << seed;
    }
}

TEST(TybEditModelBookmarks, PlacementMovingAndGoto)
{
    Editor e("1\r\n2\r\n3\r\n4");
    e.SetBookmark(5, 1, 2);
    e.SetBookmark(2, 1, 2); // same line: bookmark 5 goes
    EXPECT_EQ(e.Bookmark(5), nullptr);
    ASSERT_NE(e.Bookmark(2), nullptr);
    e.SetBookmark(2, 1, 3); // moves
    EXPECT_EQ(e.Bookmark(2)->Line(), 3);
    EXPECT_EQ(e.Marks().Count(), 1);
    for (int n : {-1, 10}) {
        e.SetBookmark(n, 1, 1);
        e.ClearBookmark(n);
        e.GotoBookmark(n);
    }
    e.SetBookmark(3, 1, 9); // outside the text
    EXPECT_EQ(e.Marks().Count(), 1);

    e.SetSelectionBegin(P(1, 1));
    e.SetSelectionEnd(P(2, 1));
    e.GotoBookmark(2);
    EXPECT_EQ(e.GetCaretPosition(), P(1, 3));
    EXPECT_EQ(e.GetSelectedText(), "1"); // the selection is left as it was

    e.SetCaretPosition(P(1, 1));
    e.ReplaceSelectionRaw("0\r\n");
    EXPECT_EQ(e.Bookmark(2)->Line(), 4); // marks follow inserted lines
    e.SetAllText("1");
    e.GotoBookmark(2); // the line no longer exists
    EXPECT_EQ(e.GetCaretPosition(), P(1, 1));

    e.OnPlaceBookmark = [](TObject*, TMark*& mark) { mark = nullptr; };
    e.SetBookmark(7, 1, 1);
    EXPECT_EQ(e.Bookmark(7), nullptr);
}

TEST(TybEditModelBookmarks, GutterClickFindsTheMarkUnderThePointer)
{
    Editor e("1\r\n2");
    std::vector<TMark*> reported;
    e.HandleGutterClick(15, 0); // no handler: nothing
    e.OnGutterClick = [&](TObject*, int, int, int, TMark* m) { reported.push_back(m); };
    e.SetBookmark(1, 1, 1);
    e.SetBookmark(4, 1, 2);
    auto* second = new TMark(&e);
    second->SetLine(1);
    e.Marks().Add(second);
    e.HandleGutterClick(15, 0);
    e.HandleGutterClick(30, 0);
    e.HandleGutterClick(15, 16 * 5); // beyond the text
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], second);
    EXPECT_EQ(reported[1], nullptr);
}

} // namespace

namespace {

TEST(TybEditModelCaret, PixelConversionsAndScrolling)
{
    Editor e("0123456789\r\n1\r\n2\r\n3\r\n4\r\n5");
    // Gutter 30 px, cell 8 x 16: column 1 starts at x = 32.
    EXPECT_EQ(e.TextPosToClient(P(1, 1)), P(32, 1));
    EXPECT_EQ(e.TextPosToClient(P(3, 2)), P(48, 17));
    EXPECT_EQ(e.ClientToTextPos(32, 0), P(1, 1));
    EXPECT_EQ(e.ClientToTextPos(35, 17), P(1, 2)); // nearest character boundary
    EXPECT_EQ(e.ClientToTextPos(36, 17), P(2, 2)); // halfway rounds away from zero
    e.SetLinesInWindow(3);
    e.SetCaretPosition(P(1, 6));
    EXPECT_EQ(e.TopLine(), 4);
    e.SetCaretPosition(P(1, 2));
    EXPECT_EQ(e.TopLine(), 2);
    EXPECT_EQ(e.TextPosToClient(P(1, 2)).Y, 1);
}

TEST(TybEditModelCaret, OptionsAndSettings)
{
    Editor e("abc");
    EXPECT_EQ(e.Options(), 963);
    e.SetCaretPosition(P(9, 1));
    e.SetOptions(kNoPastEol); // pulls the caret back to the end of its line
    EXPECT_EQ(e.GetCaretPosition(), P(4, 1));
    e.SetTabWidth(300);
    EXPECT_EQ(e.TabWidth(), 256);
    e.SetTabWidth(-1);
    EXPECT_EQ(e.TabWidth(), 0);
    EXPECT_EQ(e.MaxUndo(), 10);
    EXPECT_EQ(e.GutterWidth(), 30);
    e.Gutter().SetShowLineNumbers(true); // the gutter takes its width from the digits
    EXPECT_EQ(e.GutterWidth(), 16 + 2 + 4 * 8 + 2);
}

TEST(TybEditModelUndo, CutUndoReinsertsAndReselects)
{
    Editor e("one two three");
    Select(e, P(5, 1), P(8, 1));
    e.DeleteSelectedText(urBackDelete); // as a cut records it
    EXPECT_EQ(e.GetAllText(), "one  three\r\n");
    EXPECT_EQ(e.UndoList().GetCount(), 1);
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "one two three\r\n");
    EXPECT_EQ(e.GetSelectedText(), "two");
}

TEST(TybEditModelUndo, AnUnrecordedLineChangeEndsTheHistory)
{
    Editor e("one\r\ntwo");
    e.SetCaretPosition(P(4, 1));
    e.ReplaceSelection("x");
    e.ReplaceSelection("y");
    e.Undo();
    ASSERT_TRUE(e.CanRedo());
    e.SetCaretPosition(P(1, 2));
    e.SetCurrentLine("changed");
    // Neither step could be replayed exactly over the changed line any more.
    EXPECT_FALSE(e.CanRedo());
    EXPECT_FALSE(e.CanUndo());
    e.Redo();
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "onex\r\nchanged\r\n");
}

TEST(TybEditModelUndo, StepsOverChangedTextEndTheHistoryInsteadOfGuessing)
{
    Editor e("abc\r\ndef");
    e.SetCaretPosition(P(2, 1));
    e.ReplaceSelection("XY");
    e.Lines().SetStrings(0, "aXzz"); // the store changes behind the history's back
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "aXzz\r\ndef\r\n");
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.CanRedo());
}

TEST(TybEditModelUndo, TabStopThatTrimsTheLineIsUndone)
{
    Editor e("ab  \r\nc");
    e.SetCaretPosition(P(3, 1));
    e.ExecuteEditorCommand(ecTab, '\0', nullptr);
    ASSERT_EQ(e.GetAllText(), "ab\r\nc\r\n"); // the padding went, and the line's own blanks with it
    ASSERT_TRUE(e.CanUndo());
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "ab  \r\nc\r\n");
    e.Redo();
    EXPECT_EQ(e.GetAllText(), "ab\r\nc\r\n");
}

TEST(TybEditModelUndo, DropMovesAndCopiesUndoInOneStep)
{
    const struct {
        bool copy;
        const char* moved;
    } cases[] = {{false, "one  threetwo\r\n"}, {true, "one two threetwo\r\n"}};
    for (const auto& c : cases) {
        Editor e("one two three");
        Select(e, P(5, 1), P(8, 1));
        e.DropSelection(P(14, 1), c.copy);
        EXPECT_EQ(e.GetAllText(), c.moved) << c.copy;
        e.Undo();
        EXPECT_EQ(e.GetAllText(), "one two three\r\n") << c.copy;
        EXPECT_FALSE(e.CanUndo()) << c.copy;
        e.Redo();
        EXPECT_EQ(e.GetAllText(), c.moved) << c.copy;
    }
}

TEST(TybEditModelUndo, StaleRecordsAreClampedNotRaised)
{
    Editor e("a\r\nb\r\nc\r\nd");
    Select(e, P(1, 3), P(2, 4));
    e.ReplaceSelection("x\r\ny");
    e.Lines().Delete(3); // the store shrinks behind the records' back
    e.Lines().Delete(2);
    EXPECT_NO_THROW(e.Undo());
    EXPECT_NO_THROW(e.Redo());
    EXPECT_GE(e.LineCount(), 1);
}

// A highlighter that fails on demand while a line is scanned.
class FailingHighlighter : public TybCustomHighLighter {
public:
    bool fail = false;
    bool GetEol() override { return true; }
    TybRange GetRange() override { return 1; }
    void Next() override {}
    void SetLine(const std::string&, int) override
    {
        if (fail)
            throw Exception("scan failed");
    }
    void SetRange(TybRange) override {}
    void ResetRange() override {}
};

TEST(TybEditModelUndo, PaintLockAndUpdateEndWhenAnExceptionPasses)
{
    Editor e("ab\r\ncd");
    FailingHighlighter h;
    e.SetHighLighter(&h);
    e.EnsureRanges(1); // the edit rescans from its line on
    h.fail = true;
    e.SetCaretPosition(P(2, 1));
    EXPECT_THROW(e.ReplaceSelection("x"), Exception);
    EXPECT_EQ(e.PaintLock(), 0);
    EXPECT_EQ(e.Lines().UpdateCount(), 0);
    EXPECT_FALSE(e.LinesChanging());
    h.fail = false;
    e.ReplaceSelection("y"); // still works afterwards
    EXPECT_NE(e.GetAllText().find('y'), std::string::npos);
}

TEST(TybEditModelUndo, WholeTextAndHighlighterChangesScanNothingAndAFailedReadIsTriedAgain)
{
    Editor e("ab\r\ncd");
    FailingHighlighter h;
    h.fail = true;
    e.SetHighLighter(&h);
    e.SetAllText("x\r\ny");
    EXPECT_EQ(e.Lines().BulkUpdateCount(), 0);
    EXPECT_EQ(e.Lines().UpdateCount(), 0);
    EXPECT_FALSE(e.LinesChanging());
    EXPECT_THROW(e.LineStartRange(1), Exception);
    EXPECT_EQ(e.RangesKnown(), 1);
    h.fail = false;
    e.LineStartRange(1);
    EXPECT_EQ(e.RangesKnown(), 2);
    e.SetAllText("z");
    EXPECT_EQ(e.GetAllText(), "z\r\n");
}

} // namespace

namespace {

TEST(TybEditModelUndo, BlockIndentRoundTrips)
{
    Editor e("alpha\r\nbeta\r\ngamma\r\ndelta");
    e.SetTabWidth(2);
    Select(e, P(2, 1), P(1, 3)); // the last line is the one before the end (column 1)
    e.IndentBlock();
    const std::string indented = e.GetAllText();
    EXPECT_EQ(indented, "  alpha\r\n  beta\r\ngamma\r\ndelta\r\n");
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "alpha\r\nbeta\r\ngamma\r\ndelta\r\n");
    e.Redo();
    EXPECT_EQ(e.GetAllText(), indented);
    EXPECT_EQ(e.GetSelectionBegin(), P(4, 1));
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "alpha\r\nbeta\r\ngamma\r\ndelta\r\n");
}

TEST(TybEditModelUndo, BlockUnindentRoundTrips)
{
    Editor e("  alpha\r\nbeta\r\n  gamma");
    e.SetTabWidth(4);
    // Two blanks off lines 1 and 3, none off line 2.
    Select(e, P(5, 1), P(5, 3));
    e.UnindentBlock();
    EXPECT_EQ(e.GetAllText(), "alpha\r\nbeta\r\ngamma\r\n");
    EXPECT_EQ(e.UndoList().GetCount(), 1);
    EXPECT_EQ(e.UndoList().Record(0).Text, "  \r\n\r\n  ");
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "  alpha\r\nbeta\r\n  gamma\r\n");
    e.Redo();
    EXPECT_EQ(e.GetAllText(), "alpha\r\nbeta\r\ngamma\r\n");
    e.Undo();
    EXPECT_EQ(e.GetAllText(), "  alpha\r\nbeta\r\n  gamma\r\n");
}

} // namespace

namespace {

TEST(TybEditModelCaret, CaretShapes)
{
    // Cell 8 x 16: sizes and offsets of the four shapes.
    const struct {
        TCaretType type;
        TRect shape;
    } cases[] = {
        {ctVerticalLine, TRect{-1, 0, 1, 14}},
        {ctHorizontalLine, TRect{0, 14, 8, 16}},
        {ctHalfBlock, TRect{0, 7, 8, 14}},
        {ctBlock, TRect{0, 0, 8, 14}},
    };
    for (const auto& c : cases) {
        Editor e;
        e.SetInsertCaret(c.type);
        EXPECT_EQ(e.CaretShape(), c.shape) << c.type;
        e.SetInsertMode(false);
        e.SetOverwriteCaret(c.type);
        EXPECT_EQ(e.CaretShape(), c.shape) << c.type;
    }
    Editor e;
    EXPECT_EQ(e.InsertCaret(), ctVerticalLine);
    EXPECT_EQ(e.OverwriteCaret(), ctBlock);
}

} // namespace

namespace {

TEST(TybEditModelReplace, HostilePositionsNeverCorruptTheStore)
{
    Editor e("alpha\r\n\tbeta\r\n\r\ngamma delta");
    e.SetMaxUndo(1000);
    SeededRandom next(99);
    const int wild[] = {-100000, -1, 0, 1, 2, 3, 7, 1024, 1025, 1026, 100000, 2147483647};
    const std::string texts[] = {"", "x", "\r\n", "a\nb\rc", "  ", std::string("n\0l", 3)};
    for (int step = 0; step < 2000; ++step) {
        const TPoint a{wild[next(12)], wild[next(12)]};
        const TPoint b{wild[next(12)], wild[next(12)]};
        switch (next(8)) {
        case 0: e.SetCaretPosition(a); break;
        case 1:
            e.SetSelectionBegin(a);
            e.SetSelectionEnd(b);
            break;
        case 2: e.SetSelectionMode(static_cast<TSelectionMode>(next(3))); break;
        case 3: e.ReplaceSelectionInMode(static_cast<TSelectionMode>(next(3)), texts[next(6)]); break;
        case 4: e.ReplaceSelection(texts[next(6)]); break;
        case 5: e.Undo(); break;
        case 6: e.Redo(); break;
        default:
            if (e.LineCount() > 1)
                e.Lines().Delete(next(e.LineCount())); // the store changes behind the records' back
            break;
        }
        ASSERT_GE(e.LineCount(), 1) << step;
        ASSERT_GE(e.GetCaretY(), 1) << step;
        ASSERT_GE(e.GetCaretX(), 1) << step;
    }
}

} // namespace

namespace {

TEST(TybEditModelLinesChanged, CollapsesTheSelectionAndFitsTheGutter)
{
    Editor e("a\r\nb");
    e.Gutter().SetShowLineNumbers(true);
    e.Gutter().SetAutoSize(true);
    const int narrow = e.GutterWidth();
    Select(e, P(1, 1), P(2, 2));
    ASSERT_TRUE(e.HasSelection());
    std::string many;
    for (int i = 0; i < 12345; ++i)
        many += "x\r\n";
    e.Lines().Add("c"); // any change of the lines collapses the selection at the caret
    EXPECT_FALSE(e.HasSelection());
    EXPECT_EQ(e.GetSelectionBegin(), e.GetCaretPosition());
    e.SetAllText(many);
    EXPECT_EQ(e.Gutter().EffectiveDigitCount(), 5);
    EXPECT_EQ(e.GutterWidth(), narrow + e.CharWidth());
}

} // namespace

namespace {

// Seeded random edits, selections, undos and redos checked step by step against a reference model: the
// list of texts the editor went through and the place in it that undo and redo move.
TEST(TybEditModelUndo, RandomUndoAndRedoFollowAReferenceModel)
{
    for (unsigned seed = 1; seed <= 500; ++seed) {
        Editor e("<p>first line</p>\r\n\tsecond\r\nthird one here\r\n\r\nfifth");
        e.SetMaxUndo(1000);
        SeededRandom next(seed);
        std::vector<std::string> states{e.GetAllText()};
        std::size_t at = 0;
        const char* texts[] = {"", "x", "yz", "\r\n", "a\r\nb", "q\nr\rs", " t "};
        for (int step = 0; step < 40; ++step) {
            const int action = next(10);
            if (action < 2) {
                e.Undo();
                if (at > 0)
                    --at;
            } else if (action < 4) {
                e.Redo();
                if (at + 1 < states.size())
                    ++at;
            } else {
                e.SetSelectionMode(static_cast<TSelectionMode>(next(3)));
                const int lines = e.LineCount();
                Select(e, P(1 + next(14), 1 + next(lines + 1)), P(1 + next(14), 1 + next(lines + 1)));
                if (action < 8) {
                    e.ReplaceSelection(texts[next(7)]);
                } else if (e.HasSelection()) { // a deletion as the delete keys and cut record it
                    e.DeleteSelectedText(action == 8 ? urBackDelete : urForwardDelete);
                } else {
                    continue;
                }
                states.resize(at + 1);
                states.push_back(e.GetAllText());
                ++at;
                ASSERT_FALSE(e.CanRedo()) << "seed " << seed << " step " << step;
            }
            ASSERT_EQ(e.GetAllText(), states[at]) << "seed " << seed << " step " << step;
            ASSERT_EQ(e.CanUndo(), at > 0) << "seed " << seed << " step " << step;
            ASSERT_EQ(e.CanRedo(), at + 1 < states.size()) << "seed " << seed << " step " << step;
        }
        while (e.CanUndo())
            e.Undo();
        ASSERT_EQ(e.GetAllText(), states[0]) << "seed " << seed;
    }
}

} // namespace

namespace {

// Every kind of change of the text moves the store's change count, and reading the text or computing its
// line states does not: a search that kept a copy of the text learns from it whether the copy still holds.
TEST(TybEditModelChangeCount, EveryKindOfEditMovesItAndReadingDoesNot)
{
    struct Case {
        const char* name;
        void (*edit)(Editor& e);
        bool undoFirst = false;
    } cases[] = {
        {"typing", [](Editor& e) { e.ExecuteEditorCommand(ecChar, 'x', nullptr); }},
        {"delete key", [](Editor& e) { e.ExecuteEditorCommand(ecDeleteChar, '\0', nullptr); }},
        {"line break", [](Editor& e) { e.ExecuteEditorCommand(ecLineBreak, '\0', nullptr); }},
        {"replace the selection",
         [](Editor& e) {
             Select(e, P(1, 1), P(3, 2));
             e.ReplaceSelection("z");
         }},
        {"block indent",
         [](Editor& e) {
             Select(e, P(1, 1), P(2, 2));
             e.ExecuteEditorCommand(ecBlockIndent, '\0', nullptr);
         }},
        {"undo", [](Editor& e) { e.Undo(); }},
        {"redo", [](Editor& e) { e.Redo(); }, true},
        {"replace-all", [](Editor& e) { e.FindAndReplace("b", "B", ybsoEntireScope | ybsoReplaceAll); }},
        {"replace-all with line breaks",
         [](Editor& e) { e.FindAndReplace("c", "\r\n", ybsoEntireScope | ybsoReplaceAll); }},
        {"current line set", [](Editor& e) { e.SetCurrentLine("line"); }},
        {"whole text set", [](Editor& e) { e.SetAllText("other\r\n"); }},
        {"lines cleared", [](Editor& e) { e.ClearAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("abc\r\nbcd\r\ncab");
        ToyHighlighter h;
        e.SetHighLighter(&h);
        e.SetCaretPosition(P(2, 1));
        e.ExecuteEditorCommand(ecChar, 'q', nullptr); // a change to undo
        if (c.undoFirst)
            e.Undo();
        const std::uint64_t before = e.Lines().ChangeCount();
        const std::string text = e.GetAllText();
        c.edit(e);
        ASSERT_NE(e.GetAllText(), text);
        EXPECT_GT(e.Lines().ChangeCount(), before);
        // Reading the text and its line states and moving the selection leave the count.
        const std::uint64_t count = e.Lines().ChangeCount();
        e.RescanAllRanges();
        e.EnsureRanges(e.LineCount() - 1);
        Select(e, P(1, 1), P(2, e.LineCount()));
        (void)e.GetSelectedText();
        EXPECT_EQ(e.Lines().ChangeCount(), count);
    }
}

} // namespace
