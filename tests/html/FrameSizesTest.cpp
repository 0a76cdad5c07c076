// Frame set dimension lists and the sizes they give: the parse table with its caps, the size table,
// shares of a set laid out at size 0, sizes taken back from the borders after a drag.
#include <gtest/gtest.h>

#include "html/FrameSizes.h"

#include <memory>
#include <tuple>

#include "html/HtmlParse.h"

TEST(FrameSizes, ParseDimensionList)
{
    using V = std::vector<int16_t>;
    struct Case {
        const char* Text;
        V Expected;
    };
    const Case cases[] = {
        {"100,*,2*", {100, -1, -2}},
        {"25%,75%", {-125, -175}},
        {"0", {1}},
        {"6000", {5000}},
        {"150*", {-99}},
        {"950%", {-1000}},
        {"", {-1}},
        {"abc", {-1}},
        {" 30% , * ", {-130, -1}},
        {"1,,2", {1, -1, 2}},
        {"*,", {-1, -1}},
        {"99999999999999999999999", {5000}},
        {"99999999999999999999999*", {-99}},
        {"99999999999999999999999%", {-1000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDimensionList(c.Text), c.Expected) << c.Text;
    std::string many;
    for (int i = 1; i <= 21; ++i)
        many += std::to_string(i) + ",";
    const V first20 = ParseDimensionList(many);
    ASSERT_EQ(first20.size(), 20u);
    EXPECT_EQ(first20.back(), 20);
}

TEST(FrameSizes, CalcFrameSizes)
{
    struct Case {
        const char* Text;
        int Total;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {"100,*,2*", 400, {100, 100, 200}},
        {"25%,75%", 800, {200, 600}},
        {"30%,*", 800, {240, 560}},
        {"300,300", 400, {200, 200}},
        {"300,300,*", 400, {200, 200, 0}},
        {"*,*,*", 100, {33, 33, 33}},
        {"100,*", 0, {0, 0}},
        {"*,2*", 0, {0, 0}},
        {"50%,50%", -5, {0, 0}},
        {"100,90%", 400, {100, 300}}, // percentages get at most what the pixels leave
        {"100,60%,40%", 400, {100, 180, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcFrameSizes(ParseDimensionList(c.Text), c.Total), c.Expected) << c.Text << " on " << c.Total;
}

TEST(FrameSizes, SharesAndDraggedBorders)
{
    EXPECT_EQ(FitFrameShares({100, 100, 200}, 800), (std::vector<int>{200, 200, 400}));
    EXPECT_EQ(FitFrameShares({0, 0}, 800), (std::vector<int>{0, 0})); // laid out at size 0: no division
    EXPECT_EQ(FitFrameShares({100, 300}, 0), (std::vector<int>{0, 0}));
    // A border dragged from 100 to 150 of 400: the total stays, the proportions follow the borders.
    EXPECT_EQ(SizesFromBorders({0, 150, 200, 400}, {100, 100, 200}), (std::vector<int>{150, 50, 200}));
    // Resizing later keeps the dragged proportions.
    EXPECT_EQ(FitFrameShares({150, 50, 200}, 800), (std::vector<int>{300, 100, 400}));
    // Every child dragged to 0: the old sizes stay.
    EXPECT_EQ(SizesFromBorders({0, 0, 0}, {100, 300}), (std::vector<int>{100, 300}));
}

TEST(FrameSizes, DraggedSizesKeepTheirTotal)
{
    // Sizes that do not fill the set ("*,*,*" on 100 leaves a pixel): the parts of a 100-pixel set are
    // scaled to 99 without the rounding of each part adding up to more or less.
    const std::vector<int> sizes = SizesFromBorders({0, 50, 75, 100}, {33, 33, 33});
    EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], 99);
    const std::vector<int> thirds = SizesFromBorders({0, 33, 67, 100}, {1, 1, 1});
    EXPECT_EQ(thirds[0] + thirds[1] + thirds[2], 3);
    // A child dragged to nothing keeps 0 and the others share the total.
    EXPECT_EQ(SizesFromBorders({0, 0, 300}, {100, 200}), (std::vector<int>{0, 300}));
}

namespace {
using TAttrs = std::vector<std::tuple<Symb, int, const char*>>;
void Fill(TAttributeList& List, const TAttrs& Items)
{
    for (const auto& [which, value, text] : Items)
        List.Add(std::make_unique<TAttribute>(which, value, text));
}
} // namespace

TEST(FrameSizes, FrameSetAttributes)
{
    struct Case {
        const char* Name;
        TAttrs List;
        bool BorderAttributes;
        bool Rows;
        std::vector<int16_t> Entries;
        int BorderSize, OuterBorder;
    };
    const Case cases[] = {
        {"rows", TAttrs({{Symb::RowsAttr, 0, "100,*"}}), true, true, {100, -1}, 2, 0},
        {"cols", TAttrs({{Symb::ColsAttr, 0, "25%,75%"}}), true, false, {-125, -175}, 2, 0},
        {"one row gives way to cols",
         TAttrs({{Symb::RowsAttr, 0, "*"}, {Symb::ColsAttr, 0, "1,2"}}),
         true,
         false,
         {1, 2},
         2,
         0},
        {"two rows keep", TAttrs({{Symb::RowsAttr, 0, "1,2"}, {Symb::ColsAttr, 0, "3,4,5"}}), true, true, {1, 2}, 2, 0},
        {"border 0", TAttrs({{Symb::BorderAttr, 0, "0"}}), true, false, {}, 0, 2},
        {"border 1", TAttrs({{Symb::BorderAttr, 1, "1"}}), true, false, {}, 1, 1},
        {"border 5", TAttrs({{Symb::FrameBorderAttr, 5, "5"}}), true, false, {}, 5, 0},
        {"first found", TAttrs({{Symb::FrameBorderAttr, 1, "1"}, {Symb::BorderAttr, 0, "0"}}), true, false, {}, 1, 1},
        {"negative", TAttrs({{Symb::BorderAttr, -7, "-7"}}), true, false, {}, 0, 2},
        {"huge", TAttrs({{Symb::BorderAttr, 2000000000, "2000000000"}}), true, false, {}, MaxFrameBorder, 0},
        {"not the top set", TAttrs({{Symb::BorderAttr, 0, "0"}}), false, false, {}, 7, 0},
    };
    for (const Case& c : cases) {
        TFrameSetGeometry g;
        g.BorderSize = 7; // what the set had
        g.OuterBorder = 0;
        TAttributeList list;
        Fill(list, c.List);
        ReadFrameSetAttributes(list, c.BorderAttributes, g);
        EXPECT_EQ(g.Rows, c.Rows) << c.Name;
        EXPECT_EQ(g.Entries, c.Entries) << c.Name;
        EXPECT_EQ(g.BorderSize, c.BorderSize) << c.Name;
        EXPECT_EQ(g.OuterBorder, c.OuterBorder) << c.Name;
    }
}

TEST(FrameSizes, BorderUnderThePointer)
{
    const std::vector<int> borders{0, 100, 200, 400};
    const std::vector<bool> none;
    struct Case {
        int Pos, Nearest, Draggable;
    };
    const Case cases[] = {
        {100, 1, 1},  {96, 1, 1}, {104, 1, 1},  {95, 1, -1},  {105, 1, -1}, {150, 1, -1},
        {149, 1, -1}, {2, 0, -1}, {398, 3, -1}, {-10, 0, -1}, {500, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestFrameBorder(borders, c.Pos), c.Nearest) << c.Pos;
        EXPECT_EQ(DraggableFrameBorder(borders, none, c.Pos), c.Draggable) << c.Pos;
    }
    // A child dragged to nothing: past the shared position the later border is taken, so the child
    // can be pulled open again; before it the earlier one.
    const std::vector<int> closed{0, 100, 100, 400};
    EXPECT_EQ(DraggableFrameBorder(closed, none, 102), 2);
    EXPECT_EQ(DraggableFrameBorder(closed, none, 98), 1);
    // A locked border shows no split and cannot be taken.
    EXPECT_EQ(DraggableFrameBorder(borders, {false, true, false, false}, 100), -1);
    EXPECT_EQ(DraggableFrameBorder(borders, {false, true, false, false}, 200), 2);
    EXPECT_EQ(NearestFrameBorder({}, 5), -1);
    EXPECT_EQ(DraggableFrameBorder({0}, none, 0), -1);
}

TEST(FrameSizes, DragStaysInItsBand)
{
    const std::vector<int> borders{0, 100, 200, 400};
    struct Case {
        int K, Pos, Expected;
    };
    const Case cases[] = {
        {1, 150, 150}, {1, -50, 1},   {1, 0, 1},     {1, 199, 199},  {1, 250, 199},
        {2, 150, 150}, {2, 100, 101}, {2, 399, 399}, {2, 1000, 399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampFrameDrag(borders, c.K, c.Pos), c.Expected) << c.K << " to " << c.Pos;
    // Neighbours with no room between them: the border stays.
    EXPECT_EQ(ClampFrameDrag({0, 100, 100, 101}, 2, 50), 100);
}

TEST(FrameSizes, NearTheEdgesOfANestedSet)
{
    EXPECT_TRUE(NearFrameSetEdge(3, 50, 200, 100));
    EXPECT_TRUE(NearFrameSetEdge(196, 50, 200, 100));
    EXPECT_TRUE(NearFrameSetEdge(50, 0, 200, 100));
    EXPECT_TRUE(NearFrameSetEdge(50, 96, 200, 100));
    EXPECT_FALSE(NearFrameSetEdge(4, 4, 200, 100));
    EXPECT_FALSE(NearFrameSetEdge(195, 95, 200, 100));
}

TEST(FrameSizes, NoResizeLocksBothSides)
{
    const TNoResize yes{true, true, true}, no;
    std::vector<bool> locked;
    TNoResize r = CombineNoResize({no, yes, no}, locked);
    EXPECT_EQ(locked, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(r.Any);
    EXPECT_FALSE(r.Lower);
    EXPECT_FALSE(r.Upper);
    // Lower and Upper only from the first and the last child.
    r = CombineNoResize({yes, no, yes}, locked);
    EXPECT_EQ(locked, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(r.Lower);
    EXPECT_TRUE(r.Upper);
    // A nested set that answers without its edges: its borders still lock, the edges do not pass on.
    r = CombineNoResize({TNoResize{true, false, false}, no}, locked);
    EXPECT_EQ(locked, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(r.Lower);
    r = CombineNoResize({no, no}, locked);
    EXPECT_FALSE(r.Any);
    EXPECT_EQ(locked, (std::vector<bool>(3, false)));
}
