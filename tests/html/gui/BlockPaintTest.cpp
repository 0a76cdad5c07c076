// A block's box painted into a bitmap: background colour inside the padding box, the border ring in
// the text colour when no border colour is set, a tiled background picture; the tile positions of each
// background position kind.
#include <gtest/gtest.h>

#include "html/DocBlocks.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"
#include "html/gui/BlockPaint.h"
#include "platform/gui/Bitmap.h"

namespace {

TBlock* FindBlock(TCellBasic& Cell, const std::string& Tag)
{
    for (const auto& item : Cell)
        if (auto* b = dynamic_cast<TBlock*>(item.get())) {
            if (b->MyCell->OwnerTag == Tag)
                return b;
            if (TBlock* r = FindBlock(*b->MyCell, Tag))
                return r;
        }
    return nullptr;
}

std::unique_ptr<TBitmap> White(int W, int H)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(clWhite);
    b->Canvas()->FillRect(TRect{0, 0, W, H});
    return b;
}

} // namespace

TEST(BlockPaint, BackgroundTileStarts)
{
    struct Case {
        TBgPosRec pos;
        int box, image;
        std::vector<int> starts;
    } cases[] = {
        {{bpLeft, 0, false}, 100, 30, {0}},
        {{bpCenter, 0, false}, 100, 30, {35}},
        {{bpRight, 0, false}, 100, 30, {70}},
        {{bpPercent, 50, false}, 100, 30, {35}},
        {{bpPixels, 500, false}, 100, 30, {100}}, // limited to the box
        {{bpPixels, -90, false}, 100, 30, {-30}},
        {{bpLeft, 0, true}, 100, 30, {0, 30, 60, 90}},
        {{bpCenter, 0, true}, 100, 30, {-25, 5, 35, 65, 95}},
        {{bpPixels, 10, true}, 50, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundTileStarts(c.pos, c.box, c.image), c.starts) << c.pos.PosType << " " << c.pos.Value;
}

TEST(BlockPaint, BackgroundBorderAndTiles)
{
    TFixedLayoutCanvas canvas;
    TSectionList doc(&canvas);
    THtmlParser p;
    p.ParseHTMLText(doc,
                    "<div style=\"background-color:#ff0000; border-style:solid; border-width:3px; "
                    "padding:5px; color:#0000ff; width:40px; margin:0\">x</div>");
    int mw = 0, curs = 0;
    doc.Layout(canvas, 0, 200, 200, mw, curs);
    TBlock* div = FindBlock(doc, "div");
    ASSERT_NE(div, nullptr);
    const int bx = div->ContentX - div->ContentLeftOffset;
    TRect border, padding;
    div->PaintBoxes(bx, div->TopY, 0, border, padding);
    EXPECT_EQ(border.Width(), 40 + 2 * 5 + 2 * 3);
    EXPECT_EQ(padding.Left, border.Left + 3);

    auto bmp = White(200, 200);
    PaintBlockBox(*bmp->Canvas(), *div, bx, div->TopY, 0, false, false, nullptr);
    TCanvas& c = *bmp->Canvas();
    EXPECT_EQ(c.Pixel(border.Left + 1, border.Top + 10), TColor(0xFF0000));  // the ring: text colour (BGR)
    EXPECT_EQ(c.Pixel(padding.Left + 2, padding.Top + 2), TColor(0x0000FF)); // red background
    EXPECT_EQ(c.Pixel(border.Right + 2, border.Top + 2), clWhite);
    // Printing leaves the colour out; a hidden block paints nothing.
    auto printed = White(200, 200);
    PaintBlockBox(*printed->Canvas(), *div, bx, div->TopY, 0, true, false, nullptr);
    EXPECT_EQ(printed->Canvas()->Pixel(padding.Left + 2, padding.Top + 2), clWhite);
    div->Hidden = true;
    auto hidden = White(200, 200);
    PaintBlockBox(*hidden->Canvas(), *div, bx, div->TopY, 0, false, false, nullptr);
    EXPECT_EQ(hidden->Canvas()->Pixel(border.Left + 1, border.Top + 10), clWhite);
    div->Hidden = false;

    // A 4 x 4 green picture tiles the padding box and stays inside it.
    auto tile = White(4, 4);
    tile->Canvas()->Brush()->SetColor(TColor(0x00FF00));
    tile->Canvas()->FillRect(TRect{0, 0, 4, 4});
    auto tiled = White(200, 200);
    div->BoxInts[piBackgroundColor] = NoColor;
    div->BackgroundPos.X = {bpLeft, 0, true};
    div->BackgroundPos.Y = {bpTop, 0, true};
    PaintBlockBox(*tiled->Canvas(), *div, bx, div->TopY, 0, false, false, tile.get());
    EXPECT_EQ(tiled->Canvas()->Pixel(padding.Right - 1, padding.Bottom - 1), TColor(0x00FF00));
    EXPECT_EQ(tiled->Canvas()->Pixel(border.Left + 1, border.Top + 1), TColor(0xFF0000));
    EXPECT_EQ(tiled->Canvas()->Pixel(border.Right, padding.Top + 1), clWhite);
}
