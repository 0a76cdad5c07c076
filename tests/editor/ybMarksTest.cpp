// Marks repaint the gutter lines they leave and reach.
#include "editor/model/ybEditModel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Records the gutter lines the model asks to repaint.
class GutterLog : public TybEditModel {
public:
    std::vector<std::pair<int, int>> gutter;
    void InvalidateGutterLines(int First, int Last) override { gutter.emplace_back(First, Last); }
};

TEST(TMark, BookmarksRepaintTheirGutterLineWhenHiddenOrMoved)
{
    GutterLog e;
    e.SetAllText("1\r\n2\r\n3\r\n4");
    e.SetBookmark(4, 1, 2);
    TMark* mark = e.Bookmark(4);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetEdit(), &e);

    e.gutter.clear();
    mark->SetVisible(false);
    EXPECT_EQ(e.gutter, (std::vector<std::pair<int, int>>{{2, 2}}));
    mark->SetVisible(true);
    e.gutter.clear();
    mark->SetLine(3);
    EXPECT_EQ(e.gutter, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}}));

    // A mark outside the list has no editor to repaint, and finds it again once added.
    auto* loose = new TMark(&e);
    loose->SetLine(1);
    loose->SetVisible(true);
    EXPECT_EQ(loose->GetEdit(), nullptr);
    e.Marks().Add(loose);
    e.gutter.clear();
    loose->SetImage(3);
    EXPECT_EQ(e.gutter, (std::vector<std::pair<int, int>>{{1, 1}}));
}

} // namespace
