// Tests of the shared viewer types: image maps, anchors, links, memory blocks and Trim.
#include <gtest/gtest.h>

#include "html/HtmlParse.h"
#include "html/HtmlSupport.h"
#include "html/ImageMaps.h"

namespace {

// The attributes of one tag, read by the tokenizer.
void ReadTag(THtmlTokenizer& t, const std::string& tag)
{
    // The tokenizer is reused across tags; after NextHtmlSymbol, its Attributes hold the
    // attributes of the tag just read, which AddArea then takes.
    t.SetInputText(tag);
    t.NextChar();
    t.NextHtmlSymbol();
}

TEST(HtmlSupport, ReadCoords)
{
    using V = std::vector<int>;
    EXPECT_EQ(TMapItem::ReadCoords("1 2, 3 ,4"), (V{1, 2, 3, 4}));
    EXPECT_EQ(TMapItem::ReadCoords(" 10,10,5 "), (V{10, 10, 5}));
    EXPECT_EQ(TMapItem::ReadCoords("1,,x,99999999999,-3"), (V{1, 0, 0, -3})); // unreadable numbers are 0
    EXPECT_EQ(TMapItem::ReadCoords("123456789012345678901"), (V{0}));
    // 2147483647 and -2147483648 are the int limits and are kept, 2147483648 is one past the
    // maximum and reads as 0, and a leading plus sign is accepted.
    EXPECT_EQ(TMapItem::ReadCoords("2147483647,-2147483648,2147483648,+7"), (V{2147483647, -2147483648, 0, 7}));
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "1,";
    // A thousand fields are cut to at most MaxCoords numbers.
    EXPECT_EQ(TMapItem::ReadCoords(many).size(), size_t(TMapItem::MaxCoords));
}

TEST(HtmlSupport, MapAreasAndHitTest)
{
    THtmlTokenizer t;
    TMapItem map;
    const char* areas[] = {
        "<AREA SHAPE=circle COORDS=\"10,10,5\" HREF=circle.html TARGET=main>",
        "<AREA SHAPE=rect COORDS=\"0,0,100\" HREF=dropped.html>", // a rect needs 4 numbers
        "<AREA SHAPE=poly COORDS=\"0,0,10\" HREF=dropped.html>",  // a polygon needs 6
        "<AREA SHAPE=RECT COORDS=\"0,0,20,20\" NOHREF>",          // blocks what lies below it
        "<AREA SHAPE=polygon COORDS=\"30,0,60,0,30,30,7\" HREF=tri.html>",
        "<AREA COORDS=\"0,0,2147483647,2147483647\" HREF=all.html>",
    };
    for (const char* a : areas) {
        ReadTag(t, a);
        map.AddArea(t.Attributes);
    }
    // Of the six tags, the rect with three numbers and the poly with three numbers are dropped,
    // leaving the circle, the NOHREF rect, the triangle and the area with no SHAPE.
    ASSERT_EQ(map.Areas.size(), 4u);
    std::unique_ptr<TUrlTarget> link;
    ASSERT_TRUE(map.HitTest(10, 10, link)); // the first area added wins over the NOHREF one
    EXPECT_EQ(link->Url, "circle.html");
    EXPECT_EQ(link->Target, "main");
    // (16, 10) is 6 from the circle's centre, past its radius of 5, and falls on the NOHREF rect
    // (0..20), which gives no link.
    EXPECT_FALSE(map.HitTest(16, 10, link)); // outside the circle: the NOHREF area
    EXPECT_TRUE(map.HitTest(35, 5, link));
    EXPECT_EQ(link->Url, "tri.html");
    // (58, 28) lies outside the triangle because 58 + 28 exceeds 60 on its edge from (30, 0) to
    // (60, 0) to (30, 30), so any hit there comes from another area, such as the whole-range one.
    EXPECT_FALSE(map.HitTest(58, 28, link) && link->Url == "tri.html");
    // Only the area without a SHAPE reaches this far; its rectangle runs to the int maximum.
    EXPECT_TRUE(map.HitTest(2000000, 2000000, link));
    EXPECT_EQ(link->Url, "all.html");
    EXPECT_EQ(map.Areas[0].Region.Kind(), TMapRegion::Shape::Ellipse);

    TMapItem circ;
    // "circ" is taken as a circle, and unquoted COORDS still read.
    ReadTag(t, "<AREA SHAPE=circ COORDS=10,10,5 HREF=x>");
    circ.AddArea(t.Attributes);
    ASSERT_EQ(circ.Areas.size(), 1u);
    EXPECT_EQ(circ.Areas[0].Region.Kind(), TMapRegion::Shape::Ellipse);
}

TEST(HtmlSupport, PolygonWindingRule)
{
    // A five-pointed star drawn in one stroke: its centre has winding number 2 and is inside.
    const auto star = TMapRegion::Polygon({{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}});
    // (50, 10) lies in the top point, while (5, 80) lies left of the lower-left point.
    EXPECT_TRUE(star.Contains(50, 50));
    EXPECT_TRUE(star.Contains(50, 10));
    EXPECT_FALSE(star.Contains(5, 80));
    const auto square = TMapRegion::Rect(0, 0, 10, 10);
    EXPECT_TRUE(square.Contains(9, 9));
    // The right edge x = 10 is outside: a 10-wide rect from 0 covers 0..9.
    EXPECT_FALSE(square.Contains(10, 5));
}

class CountingAnchor : public TIDObject {
public:
    int AnchorY() override { return 77; }
};

class FakeDocument : public TAnchorDocument {
public:
    bool SourcePosToY(int32_t pos, int& y) override
    {
        // Places each source position at twice its value and fails for negative ones.
        y = pos * 2;
        return pos >= 0;
    }
};

TEST(HtmlSupport, IDNameListLastAnchorWins)
{
    FakeDocument doc;
    TIDNameList ids(&doc);
    CountingAnchor section;
    ids.AddChPosObject("top", 5);
    // Names match without regard to case.
    ids.AddChPosObject("TOP", 9); // replaces (and frees) the first
    EXPECT_EQ(ids.Count(), 1);
    // Position 9 becomes y 18 through FakeDocument.
    EXPECT_EQ(ids.Find("Top")->AnchorY(), 18);
    ids.AddObject("top", &section); // a document object: not owned
    EXPECT_EQ(ids.Find("top")->AnchorY(), 77);
    ids.AddChPosObject("top", -1);
    // A negative position makes SourcePosToY fail, and AnchorY is then 0.
    EXPECT_EQ(ids.Find("top")->AnchorY(), 0); // the document cannot place it
    ids.Clear();
    EXPECT_EQ(ids.Find("top"), nullptr);
}

TEST(HtmlSupport, UrlTargetIDs)
{
    TUrlTarget a, b, c;
    a.Assign("x.html", "main");
    b.Assign("y.html", "");
    // Assign hands out IDs in sequence, starting at 10 or above.
    EXPECT_EQ(b.ID, a.ID + 1);
    EXPECT_GE(a.ID, 10);
    c.Copy(a);
    EXPECT_EQ(c.ID, a.ID);
    EXPECT_EQ(c.Target, "main");
    c.Clear();
    EXPECT_EQ(c.ID, 0);
    EXPECT_EQ(c.Url, "");
}

TEST(HtmlSupport, AllocRecThreshold)
{
    // 65280 bytes or more are marked Global; one byte fewer is not.
    auto big = MakeAllocRec(65280);
    auto small = MakeAllocRec(65279);
    EXPECT_TRUE(big->Global);
    EXPECT_FALSE(small->Global);
    // Writing the last byte checks that the block really has its full Size.
    static_cast<char*>(big->Ptr)[65279] = 1;
    EXPECT_EQ(big->Size, 65280u);
}

TEST(HtmlSupport, TrimKeepsHighBytes)
{
    // Blanks and control bytes go from both ends, but bytes from 0x80 up, 0xA0 included, stay.
    EXPECT_EQ(Trim("\x01 \t\xA0x\xFF \r\n"), "\xA0x\xFF");
    for (int c = 0x80; c <= 0xFF; ++c) {
        const std::string s(1, static_cast<char>(c));
        EXPECT_EQ(Trim(" " + s + " "), s) << c;
    }
    std::string sink;
    WriteTextLine(sink, "abcdef", 3);
    WriteTextLine(sink, "xy", 99);
    // Each call writes at most the given count of characters and then CR LF; a count past the
    // text's end writes all of it.
    EXPECT_EQ(sink, "abc\r\nxy\r\n");
}

} // namespace
