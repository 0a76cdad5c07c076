// Display columns of tab lines: a position maps to the column it shows at and back, in short lines and in
// long ones, where the model remembers the columns of block starts.
#include "editor/model/ybEditModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The display column (1-based) of Column by walking the line.
int Walk(const std::string& Line, int Column, int TabWidth)
{
    long long display = 0;
    for (int i = 0; i < Column - 1; ++i)
        display += i < static_cast<int>(Line.size()) && Line[static_cast<std::size_t>(i)] == '\t'
                       ? (TabWidth < 2 ? 1 : TabWidth - display % TabWidth)
                       : 1;
    return static_cast<int>(display) + 1;
}

TEST(TabColumns, PositionsMapToTheColumnsTheyShowAtAndBack)
{
    std::mt19937 random(7);
    std::string longLine;
    while (longLine.size() < 300000)
        longLine += random() % 5 == 0 ? '\t' : 'a' + static_cast<char>(random() % 26);
    for (const std::string& line : {std::string("a\tb\t\tcd"), longLine})
        for (int tabWidth : {1, 4, 8}) {
            TybEditModel e;
            e.SetTabWidth(tabWidth);
            e.SetAllText(line + "\r\nnext");
            std::vector<int> columns = {
                1, 2, 3, 7, static_cast<int>(line.size()) + 1, static_cast<int>(line.size()) + 5};
            for (int i = 0; i < 200; ++i)
                columns.push_back(1 + static_cast<int>(random() % (line.size() + 1)));
            for (int column : columns) {
                const int display = e.LogicalToDisplayColumn(1, column);
                ASSERT_EQ(display, Walk(line, column, tabWidth)) << column << " tab width " << tabWidth;
                ASSERT_EQ(e.DisplayToLogicalColumn(1, display), column) << column << " tab width " << tabWidth;
            }
            // An edit is seen at once: a tab put in front moves every column after it.
            e.SetCaretPosition(TPoint{1, 1});
            e.ExecuteEditorCommand(ecChar, '\t', nullptr);
            const std::string changed = std::string(e.Lines().LineText(0));
            const int last = static_cast<int>(changed.size()) + 1;
            EXPECT_EQ(e.LogicalToDisplayColumn(1, last), Walk(changed, last, tabWidth));
        }
}

// Typing, deleting, undo and redo in a long line move the remembered block columns with the text: every
// position still maps to the column a walk of the line gives, and back.
TEST(TabColumns, EditsInALongLineKeepTheColumnsRight)
{
    std::mt19937 random(11);
    for (int tabsEvery : {3, 40, 0})
        for (int tabWidth : {1, 4, 8}) {
            std::string line;
            while (line.size() < 200000)
                line += tabsEvery != 0 && random() % tabsEvery == 0 ? '\t' : 'a' + static_cast<char>(random() % 26);
            TybEditModel e;
            e.SetTabWidth(tabWidth);
            e.SetAllText(line + "\r\nnext");
            for (int step = 0; step < 40; ++step) {
                const std::string now(e.Lines().LineText(0));
                // Columns are asked for first, so that the blocks are known before the edit.
                ASSERT_EQ(e.LogicalToDisplayColumn(1, static_cast<int>(now.size()) + 1),
                          Walk(now, static_cast<int>(now.size()) + 1, tabWidth));
                const int at = 1 + static_cast<int>(random() % (now.size() + 1));
                e.SetCaretPosition(TPoint{at, 1});
                switch (random() % 6) {
                case 0: e.ExecuteEditorCommand(ecChar, '\t', nullptr); break;
                case 1:
                case 2: e.ExecuteEditorCommand(ecChar, 'x', nullptr); break;
                case 3: e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr); break;
                case 4: e.ExecuteEditorCommand(ecDeleteChar, '\0', nullptr); break;
                case 5:
                    e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
                    if (random() % 2 == 0)
                        e.ExecuteEditorCommand(ecRedo, '\0', nullptr);
                    break;
                }
                const std::string changed(e.Lines().LineText(0));
                std::vector<long long> display(changed.size() + 1, 0);
                for (std::size_t i = 0; i < changed.size(); ++i)
                    display[i + 1] =
                        display[i] + (changed[i] == '\t' ? (tabWidth < 2 ? 1 : tabWidth - display[i] % tabWidth) : 1);
                std::vector<int> columns = {1, at, at + 1, static_cast<int>(changed.size()) + 1};
                for (int i = 0; i < 20; ++i)
                    columns.push_back(1 + static_cast<int>(random() % (changed.size() + 1)));
                for (int column : columns) {
                    column = std::min(column, static_cast<int>(changed.size()) + 1);
                    const int want = static_cast<int>(display[static_cast<std::size_t>(column - 1)]) + 1;
                    ASSERT_EQ(e.LogicalToDisplayColumn(1, column), want)
                        << "step " << step << " column " << column << " tab width " << tabWidth;
                    ASSERT_EQ(e.DisplayToLogicalColumn(1, want), column)
                        << "step " << step << " column " << column << " tab width " << tabWidth;
                }
            }
        }
}

// Lines going in or out above, below or inside long lines: their columns stay right at their new numbers
// (two long lines, so that the columns of one are never taken for the other).
TEST(TabColumns, LinesAroundALongLineKeepItsColumnsRight)
{
    std::mt19937 random(13);
    std::string lines[2];
    for (int k = 0; k < 2; ++k)
        while (lines[k].size() < 200000)
            lines[k] += random() % (k == 0 ? 9 : 3) == 0 ? '\t' : 'a' + static_cast<char>(random() % 26);
    TybEditModel e;
    e.SetTabWidth(4);
    e.SetAllText("top\r\n" + lines[0] + "\r\n" + lines[1] + "\r\nbottom\r\nend");
    const auto check = [&](int at) {
        for (int y = 1; y <= e.LineCount(); ++y) {
            const std::string now(e.Lines().LineText(y - 1));
            if (now.size() < 100000)
                continue;
            for (int column : {1, 70001, 150001, static_cast<int>(now.size()) + 1})
                ASSERT_EQ(e.LogicalToDisplayColumn(y, column), Walk(now, column, 4))
                    << "at " << at << " line " << y << " column " << column;
        }
    };
    check(0);
    const TPoint places[] = {{1, 1}, {4, 1}, {1, 4}, {7, 4}, {100001, 2}, {100001, 3}};
    for (int i = 0; i < 6; ++i) {
        e.SetCaretPosition(places[i]);
        e.ExecuteEditorCommand(ecLineBreak, '\0', nullptr); // a line in above, below, or the long line broken
        check(i * 10 + 1);
        e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
        check(i * 10 + 2);
        e.ExecuteEditorCommand(ecRedo, '\0', nullptr);
        check(i * 10 + 3);
        e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
        check(i * 10 + 4);
    }
    e.SetCaretPosition(TPoint{1, 2});
    e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr); // the long line joined to the one above
    check(70);
    e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
    check(71);
    e.SetCaretPosition(TPoint{1, 4});
    e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr); // the line below joined to it
    check(72);
    e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
    check(73);
}

} // namespace

// Up, Down and the page keys keep the column the caret shows at, not its place in the line: over a tab the two
// differ.
TEST(TabColumns, VerticalMovesKeepTheShownColumn)
{
    struct TwoLineView : TybEditModel {
        TwoLineView() { SetViewMetrics(8, 16, 2, 40); }
    } e;
    e.SetTabWidth(4);
    e.SetAllText("\tabc\r\nabcdefgh\r\n\t\tz\r\nab\tcd\r\nabcdef");
    struct Step {
        TybEditorCommand command;
        TPoint caret;
    };
    e.SetCaretPosition(TPoint{2, 1}); // after the tab: shown in column 5
    const Step steps[] = {{ecDown, {5, 2}},   {ecDown, {2, 3}},     {ecSelDown, {4, 4}},    {ecUp, {2, 3}},
                          {ecPageUp, {2, 1}}, {ecPageDown, {2, 3}}, {ecPageBottom, {2, 3}}, {ecPageTop, {5, 2}},
                          {ecDown, {2, 3}},   {ecDown, {4, 4}},     {ecDown, {5, 5}},       {ecUp, {4, 4}}};
    for (const Step& step : steps) {
        e.ExecuteEditorCommand(step.command, 0, nullptr);
        EXPECT_EQ(e.GetCaretPosition(), step.caret) << "command " << step.command;
    }
    // Inside a tab's cells the nearer edge is taken.
    e.SetCaretPosition(TPoint{3, 2});
    e.ExecuteEditorCommand(ecUp, 0, nullptr);
    EXPECT_EQ(e.GetCaretPosition(), (TPoint{1, 1}));
    e.SetCaretPosition(TPoint{4, 2});
    e.ExecuteEditorCommand(ecUp, 0, nullptr);
    EXPECT_EQ(e.GetCaretPosition(), (TPoint{2, 1}));
}
