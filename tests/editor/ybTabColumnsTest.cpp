// Display columns of tab lines: a position maps to the column it shows at and back, in short lines and in
// long ones, where the model remembers the columns of block starts.
#include "editor/ybEditModel.h"

#include <gtest/gtest.h>

#include <random>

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

} // namespace
