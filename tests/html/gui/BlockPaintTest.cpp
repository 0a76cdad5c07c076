// A block's box painted into a bitmap: background colour inside the padding box, the border ring in
// the text colour when no border colour is set, a tiled background picture combined through its mask
// and printed; the tile positions of each background position kind; background and marker pictures
// fetched at layout through the document's cache; list markers.
#include <gtest/gtest.h>

#include "html/DocBlocks.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"
#include "html/gui/BlockPaint.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/ImageCache.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "support/Pictures.h"
#include "tests/html/BlockTree.h"

namespace {

using kovra_test::WhiteBitmap;

TBlock* FindBlock(TCellBasic& Cell, const std::string& Tag)
{
    for (const auto& item : Cell)
        if (auto* b = dynamic_cast<TBlock*>(item.get())) {
            if (b->MyCell()->OwnerTag() == Tag)
                return b;
            if (TBlock* r = FindBlock(*b->MyCell(), Tag))
                return r;
        }
    return nullptr;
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
    StartHtmlModule();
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
    const int bx = kovra_test::ContentXOf(doc, *div) - div->ContentLeftOffset;
    TRect border, padding;
    div->PaintBoxes(bx, div->TopY(), 0, border, padding);
    EXPECT_EQ(border.Width(), 40 + 2 * 5 + 2 * 3);
    EXPECT_EQ(padding.Left, border.Left + 3);

    auto bmp = WhiteBitmap(200, 200);
    PaintBlockBox(*bmp->Canvas(), *div, bx, div->TopY(), 0, false, false, true);
    TCanvas& c = *bmp->Canvas();
    EXPECT_EQ(c.Pixel(border.Left + 1, border.Top + 10), TColor(0xFF0000));  // the ring: text colour (BGR)
    EXPECT_EQ(c.Pixel(padding.Left + 2, padding.Top + 2), TColor(0x0000FF)); // red background
    EXPECT_EQ(c.Pixel(border.Right + 2, border.Top + 2), clWhite);
    // Printing leaves the colour out; a hidden block paints nothing.
    auto printed = WhiteBitmap(200, 200);
    PaintBlockBox(*printed->Canvas(), *div, bx, div->TopY(), 0, true, false, true);
    EXPECT_EQ(printed->Canvas()->Pixel(padding.Left + 2, padding.Top + 2), clWhite);
    div->Hidden = true;
    auto hidden = WhiteBitmap(200, 200);
    PaintBlockBox(*hidden->Canvas(), *div, bx, div->TopY(), 0, false, false, true);
    EXPECT_EQ(hidden->Canvas()->Pixel(border.Left + 1, border.Top + 10), clWhite);
    div->Hidden = false;

    // A 4 x 4 green picture tiles the padding box and stays inside it.
    auto tile = WhiteBitmap(4, 4);
    tile->Canvas()->Brush()->SetColor(TColor(0x00FF00));
    tile->Canvas()->FillRect(TRect{0, 0, 4, 4});
    auto tiled = WhiteBitmap(200, 200);
    div->SetBox(piBackgroundColor, int32_t(NoColor));
    div->SetBackground(std::make_unique<TBlockBackground>());
    div->Background()->Pos.X = {bpLeft, 0, true};
    div->Background()->Pos.Y = {bpTop, 0, true};
    div->Background()->Picture = std::make_unique<TImageObj>(&doc, "t.bmp");
    div->Background()->Picture->Image = tile.get();
    div->Background()->Pending = true;
    PaintBlockBox(*tiled->Canvas(), *div, bx, div->TopY(), 0, false, false, true);
    EXPECT_EQ(tiled->Canvas()->Pixel(padding.Right - 1, padding.Bottom - 1), TColor(0x00FF00));
    EXPECT_EQ(tiled->Canvas()->Pixel(border.Left + 1, border.Top + 1), TColor(0xFF0000));
    EXPECT_EQ(tiled->Canvas()->Pixel(border.Right, padding.Top + 1), clWhite);
}

namespace {

// A laid-out page with one DIV of content box 40 x 16 at (0, 0), no padding, margin or border.
struct DivPage {
    TFixedLayoutCanvas Canvas;
    TSectionList Doc{&Canvas};
    TBlock* Div = nullptr;
    TRect Padding;
    std::unique_ptr<TBitmap> Tile = WhiteBitmap(4, 4), TileMask = WhiteBitmap(4, 4);

    explicit DivPage(const std::string& Style)
    {
        StartHtmlModule();
        THtmlParser p;
        p.ParseHTMLText(Doc, "<body style=\"margin:0\"><div style=\"margin:0; width:40px; " + Style + "\">x</div>");
        int mw = 0, curs = 0;
        Doc.Layout(Canvas, 0, 200, 200, mw, curs);
        Div = FindBlock(Doc, "div");
        TRect border;
        Div->PaintBoxes(0, Div->TopY(), 0, border, Padding);
        // A green picture whose left half is transparent.
        Tile->Canvas()->Brush()->SetColor(TColor(0x00FF00));
        Tile->Canvas()->FillRect(TRect{0, 0, 4, 4});
        TileMask->Canvas()->Brush()->SetColor(clBlack);
        TileMask->Canvas()->FillRect(TRect{2, 0, 4, 4});
        Div->SetBackground(std::make_unique<TBlockBackground>());
        Div->Background()->Picture = std::make_unique<TImageObj>(&Doc, "t.bmp");
        Div->Background()->Picture->Image = Tile.get();
        Div->Background()->Picture->Mask = TileMask.get();
        Div->Background()->Pos.X = {bpLeft, 0, true};
        Div->Background()->Pos.Y = {bpTop, 0, true};
        Div->Background()->Pending = true;
    }
};

} // namespace

// On screen the tiles go through their mask: transparent columns keep what the
// canvas had (the background colour, or the page under a block without one).
TEST(BlockPaint, MaskedBackgroundOnScreen)
{
    struct Case {
        const char* style;
        TColor under; // what transparent columns show
    } cases[] = {
        {"", TColor(0xFF0000)},                         // the page (blue) shows through
        {"background-color:#ff0000", TColor(0x0000FF)}, // the block's red
    };
    for (const Case& c : cases) {
        DivPage page(c.style);
        ASSERT_EQ(page.Padding.Width(), 40);
        auto bmp = WhiteBitmap(100, 100);
        bmp->Canvas()->Brush()->SetColor(TColor(0xFF0000));
        bmp->Canvas()->FillRect(TRect{0, 0, 100, 100});
        const TRect& r = page.Padding;
        PaintBlockBox(*bmp->Canvas(), *page.Div, 0, page.Div->TopY(), 0, false, false, true);
        EXPECT_FALSE(page.Div->Background()->Pending);
        EXPECT_EQ(page.Div->Background()->Opaque, std::string(c.style).size() > 0) << c.style;
        TCanvas& k = *bmp->Canvas();
        EXPECT_EQ(k.Pixel(r.Left + 1, r.Top + 1), c.under) << c.style;
        EXPECT_EQ(k.Pixel(r.Left + 5, r.Top + 5), c.under) << c.style;
        EXPECT_EQ(k.Pixel(r.Left + 3, r.Top + 1), TColor(0x00FF00)) << c.style;
        EXPECT_EQ(k.Pixel(r.Right - 1, r.Top + 2), TColor(0x00FF00)) << c.style;
        EXPECT_EQ(k.Pixel(r.Right + 1, r.Top + 1), TColor(0xFF0000)) << c.style; // outside the box
        // A paint of part of the canvas puts that part of the tiles in their places.
        auto part = WhiteBitmap(100, 100);
        part->Canvas()->IntersectClipRect(r.Left + 2, r.Top + 1, r.Left + 9, r.Top + 5);
        PaintBlockBox(*part->Canvas(), *page.Div, 0, page.Div->TopY(), 0, false, false, true);
        part->Canvas()->SelectClipRgn(nullptr);
        for (const int x : {2, 3, 6, 7})
            EXPECT_EQ(part->Canvas()->Pixel(r.Left + x, r.Top + 2), TColor(0x00FF00)) << c.style << " " << x;
        EXPECT_NE(part->Canvas()->Pixel(r.Left + 5, r.Top + 2), TColor(0x00FF00)) << c.style;
        EXPECT_EQ(part->Canvas()->Pixel(r.Left + 1, r.Top + 2), clWhite) << c.style; // outside the part
        // Hidden pictures leave the colour alone.
        auto plain = WhiteBitmap(100, 100);
        PaintBlockBox(*plain->Canvas(), *page.Div, 0, page.Div->TopY(), 0, false, false, false);
        EXPECT_NE(plain->Canvas()->Pixel(r.Left + 3, r.Top + 1), TColor(0x00FF00)) << c.style;
    }
}

// Printing: with a printed colour the tiles and colour print as one bitmap; without one the
// transparent parts print white.
TEST(BlockPaint, BackgroundPrinted)
{
    struct Case {
        const char* style;
        bool printBackgrounds;
        TColor under;
    } cases[] = {
        {"background-color:#ff0000", true, TColor(0x0000FF)},
        {"background-color:#ff0000", false, clWhite},
        {"", true, clWhite},
    };
    for (const Case& c : cases) {
        DivPage page(c.style);
        auto bmp = WhiteBitmap(100, 100);
        bmp->Canvas()->Brush()->SetColor(TColor(0xFF0000));
        bmp->Canvas()->FillRect(TRect{0, 0, 100, 100});
        const TRect& r = page.Padding;
        PaintBlockBox(*bmp->Canvas(), *page.Div, 0, page.Div->TopY(), 0, true, c.printBackgrounds, true);
        TCanvas& k = *bmp->Canvas();
        EXPECT_EQ(k.Pixel(r.Left + 1, r.Top + 1), c.under) << c.style << c.printBackgrounds;
        EXPECT_EQ(k.Pixel(r.Left + 3, r.Top + 1), TColor(0x00FF00)) << c.style << c.printBackgrounds;
    }
}

namespace {

struct HostPage {
    TPanel Panel{nullptr};
    TSectionList Doc;
    THtmlDocumentHost Host{Doc, &Panel};
    std::unique_ptr<TBitmap> Bmp = WhiteBitmap(300, 300);
    std::vector<std::string> Loaded;

    HostPage()
    {
        StartHtmlModule();
        Host.LoadPicture = [this](const std::string& Name, bool& Pending) -> std::unique_ptr<TBitmapItem> {
            Loaded.push_back(Name);
            Pending = false;
            if (Name.find("missing") != std::string::npos)
                return nullptr;
            auto b = WhiteBitmap(6, 6);
            return std::make_unique<TBitmapItem>(std::move(b), nullptr, uint8_t{0});
        };
    }
    void Load(const std::string& Html)
    {
        THtmlParser p;
        if (!Html.empty())
            p.ParseHTMLText(Doc, Html);
        TCanvasLayout layout(*Bmp->Canvas());
        int mw = 0, curs = 0;
        Doc.Layout(layout, 0, 300, 300, mw, curs);
        Doc.Layout(layout, 0, 250, 300, mw, curs); // a second layout takes nothing more
    }
    int Users(const std::string& Key)
    {
        int i;
        return Host.Cache->Find(Key, i) ? Host.Cache->Item(i)->UsageCount : -1;
    }
};

} // namespace

// Background() and marker pictures are fetched at layout through the cache, one user each; a picture
// that fails is dropped; freeing the document gives every user back.
TEST(BlockPaint, PicturesFetchedAtLayout)
{
    HostPage page;
    THtmlParser parser;
    parser.ParseHTMLText(page.Doc,
                         "<div style=\"background-image:url(a.bmp)\">x</div>"
                         "<p style=\"background-image:url(missing.bmp)\">y</p><div id=list>z</div>");
    // List items come with the list parsing; here they are added to the model directly.
    TBlock* list = nullptr;
    for (const auto& it : page.Doc)
        if (auto* b = dynamic_cast<TBlock*>(it.get()))
            list = b;
    ASSERT_NE(list, nullptr);
    std::vector<TBlockLI*> items;
    for (const char* url : {"url(a.bmp)", "url(missing.bmp)"}) {
        TProperties props;
        props.Props[piListStyleImage] = url;
        auto li = std::make_unique<TBlockLI>(&page.Doc, props, list->MyCell(), Symb::UL, false, 0, 1);
        items.push_back(li.get());
        list->MyCell()->AddItem(std::move(li));
    }
    page.Load("");
    TBlock* div = FindBlock(page.Doc, "div");
    TBlock* p = FindBlock(page.Doc, "p");
    ASSERT_TRUE(div && p);
    ASSERT_TRUE(div->Background() && div->Background()->Picture);
    EXPECT_TRUE(div->Background()->Pending);
    EXPECT_EQ(div->Background()->Picture->ImageWidth, 6);
    ASSERT_NE(p->Background(), nullptr);
    EXPECT_EQ(p->Background()->Picture, nullptr); // failed to load: dropped
    EXPECT_NE(items[0]->MarkerPicture(), nullptr);
    EXPECT_EQ(items[1]->MarkerPicture(), nullptr);
    EXPECT_EQ(page.Users("A.BMP"), 2);
    // The marker picture stands left of the item, its bottom on the first baseline.
    items[0]->FirstLineY = 50;
    items[0]->MarkerPicture()->Image->Canvas()->Brush()->SetColor(clBlack);
    items[0]->MarkerPicture()->Image->Canvas()->FillRect(TRect{0, 0, 6, 6});
    auto out = WhiteBitmap(300, 300);
    PaintListMarker(*out->Canvas(), *items[0], 50, 0, true);
    EXPECT_EQ(out->Canvas()->Pixel(50 - 16, 49), clBlack);
    EXPECT_EQ(out->Canvas()->Pixel(50 - 16, 50), clWhite);
    EXPECT_EQ(out->Canvas()->Pixel(50 - 17, 49), clWhite);
    // A print copy takes the background picture only when it prints backgrounds; the marker always.
    for (const bool backgrounds : {false, true}) {
        TSectionList copy;
        copy.Host = &page.Host;
        copy.PrintTableBackground = backgrounds;
        for (const auto& item : page.Doc)
            copy.AddItem(item->CreateClone(&copy));
        EXPECT_EQ(page.Users("A.BMP"), backgrounds ? 4 : 3);
        EXPECT_EQ((FindBlock(copy, "div")->Background() != nullptr), backgrounds);
        copy.Clear();
        copy.Host = nullptr;
        EXPECT_EQ(page.Users("A.BMP"), 2);
    }
    page.Doc.Clear();
    EXPECT_EQ(page.Users("A.BMP"), 0);
}

TEST(BlockPaint, NoPicturesFetchedWhenImagesAreOff)
{
    HostPage page;
    page.Doc.ShowImages = false;
    page.Load("<div style=\"background-image:url(a.bmp)\">x</div><ul><li style=\"list-style-image:url(b.bmp)\">z</ul>");
    EXPECT_TRUE(page.Loaded.empty());
    EXPECT_FALSE(FindBlock(page.Doc, "div")->Background()->Pending);
}

namespace {

// Dark pixels (any channel below 128) in [X0, X1) x [Y0, Y1).
int Dark(TCanvas& C, int X0, int Y0, int X1, int Y1)
{
    int n = 0;
    for (int y = Y0; y < Y1; ++y)
        for (int x = X0; x < X1; ++x) {
            const TColor p = C.Pixel(x, y);
            if ((p & 0xFF) < 128 || ((p >> 8) & 0xFF) < 128 || ((p >> 16) & 0xFF) < 128)
                ++n;
        }
    return n;
}

} // namespace

// Markers drawn at X = 60 on a baseline at 50: probes of where each kind puts ink.
TEST(BlockPaint, ListMarkers)
{
    StartHtmlModule();
    struct Probe {
        int x, y;
        bool ink;
    };
    struct Case {
        Symb list;
        bool plain;
        char type;
        int style; // 0: the list's own
        std::vector<Probe> probes;
        int textInk; // minimum dark pixels left of X - 10 (numbers), -1: none anywhere
    } cases[] = {
        // circle: hollow, 7 across, left at X - 16, bottom at the baseline
        {Symb::UL, false, 0, 0, {{44, 46, true}, {48, 46, false}, {47, 50, false}}, 0},
        // disc: filled, 5 across, left at X - 15, bottom at the baseline - 1
        {Symb::UL, false, 0, 3, {{47, 46, true}, {44, 46, false}}, 0},
        // square from (X - 15, YB - 6) to (X - 10, YB - 1)
        {Symb::UL, false, 0, 7, {{45, 44, true}, {49, 48, true}, {50, 46, false}, {45, 49, false}}, 0},
        // outside a list: the same disc, in the item's own margin, never over its text at X
        {Symb::None, false, 0, 0, {{47, 46, true}, {44, 46, false}, {62, 46, false}}, 0},
        {Symb::UL, true, 0, 0, {}, -1},
        {Symb::UL, false, 0, 6, {}, -1},
        {Symb::DL, false, 0, 0, {}, -1},
        {Symb::OL, false, 'i', 0, {{50, 45, false}, {55, 45, false}}, 4},
        {Symb::OL, false, '1', 0, {{50, 45, false}}, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        TFixedLayoutCanvas canvas;
        TSectionList doc(&canvas);
        TProperties props;
        props.Props[piColor] = int32_t(clBlack);
        auto owned = std::make_unique<TBlockLI>(&doc, props, &doc, c.list, c.plain, c.type, 4);
        TBlockLI* li = owned.get();
        if (c.style)
            li->ListStyle = c.style;
        ASSERT_EQ(li->ListFont().Color, clBlack);
        li->FirstLineY = 50;
        auto bmp = WhiteBitmap(120, 80);
        TCanvas& k = *bmp->Canvas();
        PaintListMarker(k, *li, 60, 0, true);
        for (const Probe& pr : c.probes)
            EXPECT_EQ(Dark(k, pr.x, pr.y, pr.x + 1, pr.y + 1) > 0, pr.ink) << " at " << pr.x << "," << pr.y;
        if (c.textInk < 0) {
            EXPECT_EQ(Dark(k, 0, 0, 120, 80), 0);
        } else if (c.textInk > 0) {
            EXPECT_GE(Dark(k, 20, 30, 50, 52), c.textInk);
            EXPECT_EQ(Dark(k, 50, 0, 120, 80), 0); // ends 10 pixels left of X
        }
        // Scrolled: the marker moves up with the page; no baseline yet: nothing.
        auto scrolled = WhiteBitmap(120, 80);
        PaintListMarker(*scrolled->Canvas(), *li, 60, 20, true);
        if (c.textInk >= 0) {
            EXPECT_EQ(Dark(*scrolled->Canvas(), 0, 31, 120, 80), 0);
        }
        li->FirstLineY = 0;
        auto none = WhiteBitmap(120, 80);
        PaintListMarker(*none->Canvas(), *li, 60, 0, true);
        EXPECT_EQ(Dark(*none->Canvas(), 0, 0, 120, 80), 0);
    }
}
