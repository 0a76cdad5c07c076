// Layout measured through a platform canvas given fixed metrics: the same metrics and the same lines as
// the fixed layout canvas.
#include <gtest/gtest.h>

#include "html/DocBlocks.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "platform/gui/Bitmap.h"
#include "tests/html/BlockTree.h"

namespace {

// Parses Html into a section list measured by Canvas, lays it out at Width and returns the Count
// of every line of every section, walking into blocks in document order; two canvases give equal
// vectors only when they break every line alike.
std::vector<int> LineCounts(TLayoutCanvas& Canvas, const std::string& Html, int Width)
{
    TSectionList doc(&Canvas);
    THtmlParser p;
    p.ParseHTMLText(doc, Html);
    int mw = 0, curs = 0;
    doc.Layout(Canvas, 0, Width, 600, mw, curs);
    std::vector<int> r;
    // An item is checked both as a section and as a block, so lines come from sections and the
    // walk descends into each block's cell.
    std::function<void(TCellBasic&)> walk = [&](TCellBasic& cell) {
        for (const auto& item : cell) {
            if (auto* s = dynamic_cast<TSection*>(item.get()))
                for (const LineRec& l : s->Lines)
                    r.push_back(l.Count);
            if (auto* b = dynamic_cast<TBlock*>(item.get()))
                walk(*b->MyCell());
        }
    };
    walk(doc);
    return r;
}

} // namespace

TEST(CanvasLayout, CanvasWithFixedMetricsMeasuresAsTheFixedCanvas)
{
    TBitmap bmp;
    bmp.SetSize(4, 4);
    TFixedTextMetrics fixed;
    // The fixed metrics are installed on the bitmap's canvas before TCanvasLayout wraps it, so
    // every later measurement goes through them.
    bmp.Canvas()->SetMetricsSource(&fixed);
    TCanvasLayout m(*bmp.Canvas());
    TFontInfo font;
    font.Name = "Arial";
    font.Size = 12;
    const TFontMetrics fm = m.Measure(font);
    EXPECT_EQ(fm.Height, 16);
    EXPECT_EQ(fm.Descent, 4);
    EXPECT_EQ(m.Advances(font)['a'], 8);
    font.Size = 24;
    // Doubling the size to 24 doubles the advance, here for a byte above 127.
    EXPECT_EQ(m.Advances(font)[0xE9], 16);

    const std::string page =
        "<p>aaaa bbbb cccc dddd <b>eeee</b> <font size=6>ffff gggg</font><br>hh</p><pre>x y z</pre>";
    TFixedLayoutCanvas reference;
    // A narrow, middle and wide width make the page wrap differently; the width is printed on a
    // mismatch.
    for (const int width : {60, 120, 400})
        EXPECT_EQ(LineCounts(m, page, width), LineCounts(reference, page, width)) << width;
}

TEST(CanvasLayout, PlatformFontsMeasureProportionally)
{
    TBitmap bmp;
    bmp.SetSize(4, 4);
    TCanvasLayout m(*bmp.Canvas());
    TFontInfo font;
    font.Name = "Arial";
    EXPECT_LT(m.Advances(font)['i'], m.Advances(font)['W']);
    EXPECT_GT(m.Measure(font).Height, 0);
}

TEST(CanvasLayout, ImagesAreSizedBeforeTheyArePlaced)
{
    TBitmap bmp;
    bmp.SetSize(4, 4);
    TFixedTextMetrics fixed;
    bmp.Canvas()->SetMetricsSource(&fixed);
    TCanvasLayout m(*bmp.Canvas());
    TSectionList doc(&m);
    THtmlParser p;
    // The picture file does not exist, so its size can come only from the width and height
    // attributes.
    p.ParseHTMLText(doc, "<p><img src=\"missing.gif\" width=50 height=30 align=left hspace=0>aaaa</p>");
    int mw = 0, curs = 0;
    doc.Layout(m, 0, 400, 400, mw, curs);
    TSection* s = kovra_test::FirstItemOf<TSection>(doc);
    ASSERT_NE(s, nullptr);
    const TFloatingObj& img = *s->Floats().Items(0);
    // At least the requested size, since the layout may add to it.
    EXPECT_GE(img.ObjWidth, 50);
    EXPECT_GE(img.ObjHeight, 30);
    // The text starts right of the float.
    EXPECT_EQ(s->Lines[0].Indent, img.ObjWidth + img.HSpaceL + img.HSpaceR);
}
