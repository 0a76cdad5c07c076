// A parsed page laid out and painted into a bitmap with fixed text metrics (each byte 8 pixels, text
// height 16, descent 4): the selection drawn inverted, the dummy caret, printing colours and page
// ends, text measured only within the clip, sub- and superscripts, floating pictures drawn last, tables
// with their border colour, raised and sunken frames and empty cells, light edges by the page's colour;
// and the hit tests the paint makes possible: the caret at a character's middle, a point in the indent,
// ISMAP links, image inputs inside links, points in a table's spacing.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <climits>

#include "html/DocBlocks.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "platform/gui/Bitmap.h"
#include "tests/html/TableBuilder.h"
#include "tests/html/gui/PaintedPage.h"

namespace {

using painted_page::Page;

// Where the paint put the text of a section's first line: the x of its start, the top of its text.
struct TPaintedLine {
    int X, Y;
};
TPaintedLine FirstLinePaint(const TSection& S) { return {S.LinePaintX(S.Lines[0]), S.LinePaintY(0)}; }

} // namespace

// Blocks paint in rising z-index, those of equal z-index in document order: where two positioned
// blocks overlap, the one painted last shows.
TEST(DocPaint, OverlappingBlocksPaintInRisingZIndex)
{
    struct Case {
        int firstZ, secondZ;
        QRgb shown;
    } cases[] = {{2, 1, 0xFF0000}, {1, 2, 0x0000FF}, {1, 1, 0x0000FF}, {0, -1, 0xFF0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstZ) + " " + std::to_string(c.secondZ));
        const auto box = [](int Z, const char* Colour) {
            return "<div style=\"position:absolute; top:20px; left:20px; width:50px; height:50px; z-index:" +
                   std::to_string(Z) + "; background-color:" + Colour + "\">&nbsp;</div>";
        };
        Page pg;
        pg.Load(box(c.firstZ, "#ff0000") + box(c.secondZ, "#0000ff") + "<p>text</p>");
        pg.Layout();
        pg.Paint();
        EXPECT_EQ(pg.Pixel(60, 60), c.shown);
    }
}

TEST(DocPaint, ASelectionIsDrawnInverted)
{
    Page pg;
    pg.Load("<p>x&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;y</p>");
    pg.Layout();
    TSection* s = pg.FirstSection();
    ASSERT_NE(s, nullptr);
    pg.doc->SelStart = s->FirstChar() + 1;
    pg.doc->SelEnd = s->FirstChar() + 6;
    pg.Paint();
    const TPaintedLine at = FirstLinePaint(*s);
    // The blanks in the middle of the selection: black box; the text colour of the run was black.
    EXPECT_EQ(pg.Pixel(at.X + 8 + 20, at.Y + 8), 0x000000u);
    EXPECT_EQ(pg.Pixel(at.X + 8 * 6 + 20, at.Y + 8), 0xFFFFFFu); // past the selection
    EXPECT_EQ(SelectedTextColor(TFontInfo{}), clWhite);
    TFontInfo withBack;
    withBack.BGColor = clYellow;
    EXPECT_EQ(SelectedTextColor(withBack), clYellow);
}

TEST(DocPaint, SelectedTextShowsInTheInvertedColourAfterAFontChange)
{
    // Each piece starts with a new font: the inverted text colour must survive the font being selected.
    Page pg;
    pg.Load("<p>ab<i>cdefgh</i><b>ijklmn</b></p>");
    pg.Layout();
    TSection* s = pg.FirstSection();
    ASSERT_NE(s, nullptr);
    pg.doc->SelStart = s->FirstChar();
    pg.doc->SelEnd = s->FirstChar() + 14;
    pg.Paint();
    const TPaintedLine at = FirstLinePaint(*s);
    for (const int first : {2, 8}) {
        int light = 0;
        for (int x = at.X + 8 * first; x < at.X + 8 * (first + 6); ++x)
            for (int y = at.Y; y < at.Y + 16; ++y)
                light += qGray(pg.Pixel(x, y)) > 128;
        EXPECT_GT(light, 20) << "the piece at " << first << " is drawn black on black";
    }
}

TEST(DocPaint, DummyCaretMarksAnEmptySelection)
{
    for (bool dummy : {true, false}) {
        Page pg;
        pg.Load("<p>aaaa&nbsp;&nbsp;&nbsp;</p>");
        pg.Layout();
        TSection* s = pg.FirstSection();
        pg.doc->ShowDummyCaret = dummy;
        pg.doc->SelStart = pg.doc->SelEnd = s->FirstChar() + 5; // in the blanks
        pg.Paint();
        const LineRec& l = s->Lines[0];
        const TPaintedLine at = FirstLinePaint(*s);
        int black = 0;
        for (int y = at.Y; y < at.Y + l.TextHeight; ++y)
            black += pg.Pixel(at.X + 5 * 8, y) == 0 ? 1 : 0;
        if (dummy)
            EXPECT_EQ(black, 16);
        else
            EXPECT_EQ(black, 0);
    }
}

TEST(DocPaint, PrintingColours)
{
    struct Case {
        TColor color;
        int colors;
        bool backgrounds;
        TColor want;
    } cases[] = {
        {clRed, 2, false, clBlack},
        {TColor(0xF0F0F0), 256, false, TColor(0x02A0A0A0)},
        {TColor(0xF0F0F0), 256, true, TColor(0xF0F0F0)},
        {TColor(0x00E0E0), 256, false, TColor(0x02A0A0A0)},
        {TColor(0x00D0E0), 256, false, TColor(0x00D0E0)},
        {clBlue, -1, false, clBlue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintedTextColor(c.color, c.colors, c.backgrounds), c.want) << std::hex << c.color;
}

TEST(DocPaint, APrintedPageEndsAboveTheLineThatDoesNotFit)
{
    Page pg;
    pg.Load("<p style='margin:0'>aaaa<br>bbbb<br>cccc<br>dddd</p>");
    pg.Layout();
    TSection* s = pg.FirstSection();
    pg.doc->Printing = true;
    pg.Paint(TRect{0, 0, 400, 40});
    // The third line (from y top + 32 to + 48) does not fit above 40.
    EXPECT_EQ(pg.doc->PageBottom, s->TopY() + 32);
}

TEST(DocPaint, TextIsMeasuredOnlyWithinTheClip)
{
    Page pg(400, 2000);
    std::string html;
    for (int i = 0; i < 1000; ++i)
        html += "line<br>";
    pg.Load("<p>" + html + "</p>");
    pg.Layout();
    const int64_t small = pg.Paint(TRect{0, 0, 400, 100});
    const int64_t big = pg.Paint(TRect{0, 0, 400, 200});
    EXPECT_GT(small, 0);
    EXPECT_LE(small, 8 * 5); // about six lines of "line" + a break
    EXPECT_LE(big, 2 * small + 10);
}

TEST(DocHit, CaretAtAndAfterACharactersMiddle)
{
    Page pg;
    pg.Load("<p>abcdef</p>");
    pg.Layout();
    pg.Paint();
    TSection* s = pg.FirstSection();
    const TPaintedLine at = FirstLinePaint(*s);
    int cx = 0, cy = 0, ch = 0;
    bool inText = false;
    const int y = at.Y + 4;
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, at.X + 2 * 8 + 4, y, cx, cy, ch, inText), s->FirstChar() + 2);
    EXPECT_EQ(cx, at.X + 16);
    EXPECT_TRUE(inText);
    EXPECT_EQ(ch, 16);
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, at.X + 2 * 8 + 5, y, cx, cy, ch, inText), s->FirstChar() + 3);
    EXPECT_EQ(cx, at.X + 24);
    // Past the text: the end, not in the text.
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, at.X + 60, y, cx, cy, ch, inText), s->FirstChar() + 6);
    EXPECT_FALSE(inText);
    int px = 0, py = 0;
    EXPECT_TRUE(pg.doc->CaretToPoint(pg.measure.get(), s->FirstChar() + 2, px, py));
    EXPECT_EQ(px, at.X + 16);
    EXPECT_TRUE(pg.doc->CaretToPoint(nullptr, s->FirstChar() + 2, px, py));
    EXPECT_EQ(px, at.X);
}

TEST(DocHit, APointInTheIndentGivesTheLinesFirstCharacter)
{
    Page pg;
    pg.Load("<p align=center>abcd</p>");
    pg.Layout();
    pg.Paint();
    TSection* s = pg.FirstSection();
    const TPaintedLine at = FirstLinePaint(*s);
    ASSERT_GT(at.X, s->PaintX() + 10);
    int cx = -7, cy = 0, ch = 0;
    bool inText = true;
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, s->PaintX() + 5, at.Y + 4, cx, cy, ch, inText), s->FirstChar());
    EXPECT_FALSE(inText);
    EXPECT_EQ(cx, -7); // left as it was
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, s->PaintX() - 1, at.Y + 4, cx, cy, ch, inText), -1);
}

TEST(DocHit, ImageMapsAndImageInputsInsideLinks)
{
    Page pg;
    pg.Load(
        "<p><a href=\"x.html\"><img src=none.gif ismap width=40 height=30></a> "
        "<a href=\"y.html\"><input type=image src=b.gif width=20 height=20></a></p>");
    pg.Layout();
    pg.Paint();
    TSection* s = pg.FirstSection();
    ASSERT_NE(s, nullptr);
    std::vector<TImageObj*> imgs;
    for (const auto& o : s->Floats())
        if (auto* i = dynamic_cast<TImageObj*>(o.get()))
            imgs.push_back(i);
    ASSERT_EQ(imgs.size(), 2u);
    std::unique_ptr<TUrlTarget> link;
    TFormControlObj* ctl = nullptr;
    ASSERT_TRUE(pg.doc->LinkAtPoint(*pg.measure, imgs[0]->DrawX + 12, imgs[0]->DrawY + 7, link, ctl));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Url, "x.html?12,7");
    EXPECT_EQ(pg.doc->HoverImage, imgs[0]);
    link.reset();
    ASSERT_TRUE(pg.doc->LinkAtPoint(*pg.measure, imgs[1]->DrawX + 3, imgs[1]->DrawY + 4, link, ctl));
    EXPECT_EQ(link, nullptr);
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl, imgs[1]->FormControl);
    TFloatingObj* obj = nullptr;
    int ox = 0, oy = 0;
    EXPECT_TRUE(pg.doc->ObjectAtPoint(imgs[0]->DrawX + 1, imgs[0]->DrawY + 2, obj, ox, oy));
    EXPECT_EQ(obj, imgs[0]);
    EXPECT_EQ(ox, 1);
    EXPECT_EQ(oy, 2);
}

TEST(DocPaint, TablesFillTheSpacingWithTheBorderColourAndFindNothingThere)
{
    Page pg;
    tabletest::TTableBuilder b(*pg.doc, pg.measure.get(), "BORDERCOLOR=#FF0000 CELLSPACING=6");
    b.Tr();
    b.Td("abcd", "BGCOLOR=#00FF00");
    b.Td("efgh");
    ThtmlTable* t = b.Table;
    pg.doc->AddItem(b.Take());
    pg.Layout();
    pg.Paint();
    const int y = t->TopY() + 3;                                                   // within the spacing above the cells
    EXPECT_EQ(pg.Pixel(t->Laid().PaintedX + 10, y), 0xFF0000u);                    // the border colour
    EXPECT_EQ(pg.Pixel(t->Laid().PaintedX + 6 + 2, t->TopY() + 6 + 2), 0x00FF00u); // the first cell's background
    // A point in the spacing holds nothing; one in a cell finds its text.
    int cx = 0, cy = 0, ch = 0;
    bool inText = false;
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, t->Laid().PaintedX + 2, t->TopY() + 10, cx, cy, ch, inText), -1);
    TSectionBase* item = nullptr;
    char c = 0;
    const int i =
        pg.doc->CaretAtPoint(*pg.measure, t->Laid().PaintedX + 6 + 1 + 4, t->TopY() + 6 + 1 + 8, cx, cy, ch, inText);
    ASSERT_GE(i, 0);
    ASSERT_TRUE(pg.doc->CharAtCaret(i, c, item));
    EXPECT_EQ(c, 'a');
}

// Printing: a table that starts in the bottom third of the page and fits on a page moves whole to the
// next page; a taller one breaks between its rows, half a spacing below the last row that fits.
TEST(DocPaint, PrintedTablesMoveWholeOrBreakBetweenRows)
{
    for (const int rows : {3, 20}) {
        Page pg(400, 600);
        std::string lines;
        for (int i = 0; i < 16; ++i)
            lines += "a<br>";
        pg.Load("<p style='margin:0'>" + lines + "</p>");
        tabletest::TTableBuilder b(*pg.doc, pg.measure.get(), "CELLSPACING=4");
        for (int r = 0; r < rows; ++r) {
            b.Tr();
            b.Td("row");
        }
        ThtmlTable* t = b.Table;
        pg.doc->AddItem(b.Take());
        pg.Layout();
        pg.doc->Printing = true;
        pg.Paint(TRect{0, 0, 400, 300});
        ASSERT_GT(t->TopY(), 200) << rows; // in the bottom third
        ASSERT_LT(t->TopY(), 300) << rows;
        ASSERT_GT(t->TopY() + t->FlowHeight(), 300) << rows;
        if (t->FlowHeight() < 300) {
            EXPECT_EQ(pg.doc->PageBottom, t->TopY()) << rows;
            continue;
        }
        int y = t->TopY();
        std::size_t k = 0;
        while (y + t->Rows[k]->SpanHeight <= 300)
            y += t->Rows[k++]->RowHeight;
        ASSERT_GT(k, 0u);
        EXPECT_EQ(pg.doc->PageBottom, y + 2) << rows;
    }
}

// Hover tracking reports a change only when the link or picture under the point changes: the runs of one
// link hover together, and moving within them or over plain text twice asks for no repaint.
TEST(DocHit, HoverChangesOnlyWhenTheLinkChanges)
{
    Page pg;
    pg.Load("<p><a href=a>one <b>two</b></a> plain <a href=b>other</a></p>");
    pg.doc->LinksActive = true;
    pg.Layout();
    pg.Paint();
    const TPaintedLine at = FirstLinePaint(*pg.FirstSection());
    struct Step {
        int ch;          // the character under the point
        bool changed;    // a repaint is asked for
        const char* url; // the link found ("" none)
    } steps[] = {
        {1, true, "a"}, {2, false, "a"}, {5, false, "a"}, // "two" is another run of the same link
        {10, true, ""}, {11, false, ""}, {16, true, "b"}, {1, true, "a"},
    };
    for (const Step& st : steps) {
        std::unique_ptr<TUrlTarget> link;
        TFormControlObj* control = nullptr;
        bool changed = false;
        pg.doc->HoverLinkAtPoint(*pg.measure, at.X + st.ch * 8 + 4, at.Y + 8, link, control, changed);
        EXPECT_EQ(changed, st.changed) << st.ch;
        EXPECT_EQ(link ? link->Url : std::string(), st.url) << st.ch;
    }
    EXPECT_TRUE(pg.doc->ClearHover());
    EXPECT_FALSE(pg.doc->ClearHover()); // nothing hovered any more
}

// A caption below the rows: points above the rows' bottom go to the cells, lower ones to the caption,
// and a caret in the caption stands on its line below the rows.
TEST(DocHit, ABottomCaptionSitsBelowTheRows)
{
    Page pg;
    pg.Load("<table><caption align=bottom>cap</caption><tr><td>abcdef</td></tr></table>");
    pg.Layout();
    pg.Paint();
    ThtmlTable* t = pg.First<ThtmlTable>();
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->TopCaption);
    ASSERT_EQ(t->Laid().CaptionHeight, 16);
    ASSERT_EQ(t->Laid().RowsHeight, 22); // spacing 2, padding 1 + 16 + 1, spacing 2
    const int rowsBottom = t->TopY() + t->Laid().RowsHeight;
    int cx = 0, cy = 0, ch = 0;
    bool inText = false;
    TSectionBase* item = nullptr;
    char c = 0;
    struct Probe {
        int dy;            // below the table top
        std::string chars; // what the character found may be
        int caretY;
    } probes[] = {
        {17, "d", 3},         // in the cell, lower than the caption is high
        {22 + 4, "cap", 22},  // in the caption (wherever its text is aligned)
        {22 + 15, "cap", 22}, // the caption's last pixel row
    };
    for (const Probe& p : probes) {
        const int i = pg.doc->CaretAtPoint(*pg.measure, t->Laid().PaintedX + 27, t->TopY() + p.dy, cx, cy, ch, inText);
        ASSERT_GE(i, 0) << p.dy;
        ASSERT_TRUE(pg.doc->CharAtCaret(i, c, item)) << p.dy;
        EXPECT_NE(p.chars.find(c), std::string::npos) << p.dy << " " << c;
        EXPECT_EQ(cy, t->TopY() + p.caretY) << p.dy;
    }
    EXPECT_EQ(pg.doc->CaretAtPoint(*pg.measure, t->Laid().PaintedX + 27, rowsBottom + 16, cx, cy, ch, inText), -1);
    // From the caption's characters back to their place.
    const int first = t->Caption->Cell->Items(0)->FirstChar();
    int x = 0, y = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(pg.doc->CaretToPoint(pg.measure.get(), first, x, y));
    EXPECT_EQ(y, rowsBottom);
    ASSERT_TRUE(pg.doc->CaretToPoint(pg.measure.get(), first + 2, x2, y2));
    EXPECT_EQ(y2, rowsBottom);
    EXPECT_EQ(x2, x + 16);
    ASSERT_TRUE(pg.doc->CaretToPoint(pg.measure.get(), t->FirstChar(), x, y)); // the cell's first character
    EXPECT_EQ(y, t->TopY() + 3);
}

// A coloured cell of a bordered table leaves no colour behind the text painted after it, in the next
// cell or below the table.
TEST(DocPaint, ACellsColourStaysInTheCell)
{
    Page p(400, 200);
    p.Load("<table border=1><tr><td bgcolor=#ffff00>a</td><td>bbbb</td></tr></table>cccc");
    p.Layout();
    p.Paint();
    int yellow = 0, yellowOutside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (p.Pixel(x, y) == 0xFFFF00) {
                ++yellow;
                if (x > 40)
                    ++yellowOutside;
            }
    EXPECT_GT(yellow, 0);
    EXPECT_EQ(yellowOutside, 0);
}

namespace {

// The lowest pixel row in which Is holds for some pixel; -1 when none.
template <class Pred>
int LowestRow(Page& P, Pred Is)
{
    for (int y = P.bmp.Height() - 1; y >= 0; --y)
        for (int x = 0; x < P.bmp.Width(); ++x)
            if (Is(P.Pixel(x, y)))
                return y;
    return -1;
}

} // namespace

// Subscripts are drawn Descent div 2 + 1 below the baseline and superscripts FontHeight div 3 above it,
// taken from their own (smaller) font: here 12 high with 3 below the baseline. A small run of the same
// size stays on the baseline.
TEST(DocPaint, SubscriptsAndSuperscriptsLeaveTheBaseline)
{
    Page pg;
    pg.Load(
        "<p>x<small><font color=#0000ff>xx</font></small><sub><font color=#ff0000>xx</font></sub>"
        "<sup><font color=#00ff00>xx</font></sup></p>");
    pg.Layout();
    TSection* s = pg.FirstSection();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < s->Fonts.Count(); ++i)
        if (s->Fonts.Items(i)->SScript) {
            ASSERT_EQ(s->Fonts.Items(i)->Descent(), 3);
            ASSERT_EQ(s->Fonts.Items(i)->FontHeight(), 12);
        }
    pg.Paint();
    const int blue = LowestRow(pg, [](QRgb c) { return qBlue(c) - qRed(c) > 60 && qBlue(c) - qGreen(c) > 60; });
    const int red = LowestRow(pg, [](QRgb c) { return qRed(c) - qGreen(c) > 60 && qRed(c) - qBlue(c) > 60; });
    const int green = LowestRow(pg, [](QRgb c) { return qGreen(c) - qRed(c) > 60 && qGreen(c) - qBlue(c) > 60; });
    ASSERT_GT(blue, 0);
    EXPECT_EQ(red - blue, 3 / 2 + 1);
    EXPECT_EQ(green - blue, -(12 / 3));
}

// A list item stands in from a paragraph by its margin (16 pixels outside any list, the list's 35 inside
// one) and its marker is drawn in that room, left of the first letter, never over it.
TEST(DocPaint, AListItemsMarkerStandsInItsMarginLeftOfTheText)
{
    struct Case {
        const char* html;
        int indent; // beyond a paragraph's text
    } cases[] = {
        {"<li>Text", 16},
        {"<li style=\"margin-left:0\">Text", 16},
        {"<li style=\"margin-left:0px\">Text", 16},
        {"<ul><li>Text</ul>", 35},
    };
    Page para;
    para.Load("<p>Text");
    para.Layout();
    para.Paint();
    ASSERT_NE(para.FirstSection(), nullptr);
    const int paraX = FirstLinePaint(*para.FirstSection()).X;
    for (const Case& c : cases) {
        Page pg;
        pg.Load(c.html);
        pg.Layout();
        pg.Paint();
        TSection* s = pg.FirstSection();
        ASSERT_NE(s, nullptr) << c.html;
        const int textX = FirstLinePaint(*s).X;
        EXPECT_EQ(textX, paraX + c.indent) << c.html;
        // The marker: the ink left of the text.
        int left = INT_MAX, right = -1;
        for (int y = 0; y < pg.bmp.Height(); ++y)
            for (int x = 0; x < textX; ++x)
                if (pg.Pixel(x, y) != 0xFFFFFFu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_EQ(right - left + 1, 5) << c.html; // a disc 5 across
        EXPECT_LT(right, textX) << c.html;
        EXPECT_GE(left, paraX) << c.html;
    }
}

// Floating pictures are drawn once all text is painted (not while their line is), hanging from the
// line's top when they come first on it and from the bottom of its text otherwise.
TEST(DocPaint, FloatsAreDrawnAfterTheTextFromTheLineTopOrTheTextBottom)
{
    struct Case {
        const char* html;
        bool first; // the picture comes first on its line
    } cases[] = {
        {"<p><img src=none.gif align=left width=30 height=30>abc def</p>", true},
        {"<p>abc<img src=none.gif align=left width=30 height=30> def</p>", false},
    };
    for (const Case& c : cases) {
        Page pg;
        pg.Load(c.html);
        pg.Layout();
        TSection* s = pg.FirstSection();
        ASSERT_NE(s, nullptr);
        TImageObj* img = nullptr;
        for (const auto& o : s->Floats())
            if (auto* i = dynamic_cast<TImageObj*>(o.get()))
                img = i;
        ASSERT_NE(img, nullptr);
        ASSERT_TRUE(img->Floats());
        TBitmap picture; // black; the object only points at its picture
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(30, 30);
        picture.Canvas()->Brush()->SetColor(clBlack);
        picture.Canvas()->FillRect(TRect{0, 0, 30, 30});
        img->Image = &picture;
        TDocPainter painter(*pg.bmp.Canvas(), *pg.doc);
        const TRect all{0, 0, pg.bmp.Width(), pg.bmp.Height()};
        pg.doc->PageBottom = all.Bottom;
        painter.PaintCell(*pg.doc, pg.doc->LaidWidth, all, pg.bmp.Width(), 0, 0, 0, 0);
        ASSERT_EQ(painter.DrawList.Items.size(), 1u) << c.html;
        const LineRec& line = s->Lines[0];
        const int textTop = FirstLinePaint(*s).Y;
        const int lineTop = textTop - line.SpaceBefore, textBottom = textTop + line.TextHeight;
        const int top = c.first ? lineTop : textBottom;
        const int x = painter.DrawList.Items[0].X;
        // Nothing of the picture yet; once the list is drawn, its top-left corner is there.
        EXPECT_EQ(pg.Pixel(x, top), 0xFFFFFFu) << c.html;
        painter.DrawImages();
        EXPECT_EQ(img->DrawY, top) << c.html;
        EXPECT_EQ(img->DrawX, x) << c.html;
        EXPECT_EQ(pg.Pixel(x, top), 0x000000u) << c.html;
        EXPECT_EQ(pg.Pixel(x, top - 1), 0xFFFFFFu) << c.html;
        img->Image = nullptr;
    }
}

// A bordered table's frame is raised (light above and left, shadow below and right) and every cell's
// frame is sunken (the other way round); a cell with nothing in it paints neither its background nor a
// frame.
TEST(DocPaint, RaisedTableFrameSunkenCellFramesAndEmptyCellsPaintNothing)
{
    Page pg;
    pg.Load(
        "<table border=1 cellspacing=4><tr><td bgcolor=#ff0000>abc</td><td bgcolor=#00ff00></td>"
        "<td>de</td></tr></table>");
    pg.Layout();
    pg.Paint();
    ThtmlTable* t = pg.First<ThtmlTable>();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Rows.size(), 1u);
    ASSERT_EQ(t->Widths().size(), 3u);
    const QRgb shadow = static_cast<QRgb>(ColorToRGB(clBtnShadow) & 0xFFFFFF);
    auto white = [](QRgb c) { return c == 0xFFFFFFu; };
    const int left = t->Laid().PaintedX, right = t->Laid().PaintedX + t->Laid().TableWidth - 1;
    const int top = t->TopY(), bottom = t->TopY() + t->Laid().RowsHeight - 1;
    // The first non-white pixel met going from a table edge inwards, then the next after white again.
    auto edges = [&](int x, int y, int dx, int dy) {
        std::vector<QRgb> found;
        bool inWhite = true;
        for (int i = 0; found.size() < 2 && i < 60; ++i, x += dx, y += dy) {
            const QRgb c = pg.Pixel(x, y);
            if (!white(c) && inWhite)
                found.push_back(c);
            inWhite = white(c);
        }
        return found;
    };
    const int midY = top + t->Laid().RowsHeight / 2, midX = left + t->Widths()[0] / 2;
    struct Probe {
        const char* where;
        std::vector<QRgb> got;
        bool tableShadow; // the table's edge in shadow (then the cell's is light)
    } probes[] = {
        {"left", edges(left - 2, midY, 1, 0), false},
        {"top", edges(midX, top - 2, 0, 1), false},
        {"right", edges(right + 2, midY, -1, 0), true},
        {"bottom", edges(midX, bottom + 2, 0, -1), true},
    };
    for (const Probe& p : probes) {
        ASSERT_EQ(p.got.size(), 2u) << p.where;
        EXPECT_EQ(p.got[0] == shadow, p.tableShadow) << p.where << std::hex << " " << p.got[0];
        EXPECT_EQ(p.got[1] == shadow, !p.tableShadow) << p.where << std::hex << " " << p.got[1];
        EXPECT_NE(p.got[0], p.got[1]) << p.where;
    }
    int red = 0, green = 0, inEmpty = 0;
    const int emptyLeft = left + t->Widths()[0] + t->CellSpacing, emptyRight = left + t->Widths()[0] + t->Widths()[1];
    for (int y = top + t->CellSpacing; y < bottom - 1; ++y)
        for (int x = left; x <= right; ++x) {
            const QRgb c = pg.Pixel(x, y);
            red += c == 0xFF0000u;
            green += c == 0x00FF00u;
            if (x >= emptyLeft - 1 && x <= emptyRight && !white(c))
                ++inEmpty;
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(inEmpty, 0);
}

// The light edges of table frames and rules are silver on a white page and the highlight colour on a
// page of any other colour, the page's own included.
TEST(DocPaint, LightEdgesFollowThePagesOwnColour)
{
    for (const bool white : {true, false}) {
        Page pg;
        pg.Load(std::string("<body bgcolor=") + (white ? "#ffffff" : "#336699") +
                "><table border=1><tr><td>ab</td></tr></table><hr>");
        pg.Layout();
        pg.Paint();
        int silver = 0;
        for (int y = 0; y < pg.height; ++y)
            for (int x = 0; x < 400; ++x)
                silver += pg.Pixel(x, y) == 0xC0C0C0u;
        if (white)
            EXPECT_GT(silver, 0);
        else
            EXPECT_EQ(silver, 0);
    }
}

// A table beside a float in a cell paints where its layout put it, right of the float, though the cell
// kept none of its indent records: the table keeps the float edge at its top. So at a narrower width.
TEST(DocPaint, ATableBesideAFloatInACellPaintsRightOfTheFloat)
{
    const auto innerTextX = [](bool Float, int Width) {
        Page pg(Width, 200);
        pg.Load(std::string("<table><tr><td>") + (Float ? "<img src=none.gif align=left width=60 height=40>" : "") +
                "<table><tr><td>xyz</td></tr></table></td></tr></table>");
        pg.Layout();
        pg.Paint();
        std::vector<TSection*> sections;
        int cells = 0, kept = 0;
        std::function<void(TCellBasic&)> find = [&](TCellBasic& cell) {
            for (const auto& item : cell) {
                if (auto* s = dynamic_cast<TSection*>(item.get()))
                    sections.push_back(s);
                auto* tb = dynamic_cast<TTableBlock*>(item.get());
                if (auto* t = tb ? dynamic_cast<ThtmlTable*>(tb->Table()) : nullptr)
                    t->ForEachCell([&](const TCellObj& c) {
                        ++cells;
                        kept += c.Cell->KeptIndent() != nullptr;
                        find(*c.Cell);
                    });
                else if (auto* b = dynamic_cast<TBlock*>(item.get()))
                    find(*b->MyCell());
            }
        };
        find(*pg.doc);
        EXPECT_EQ(cells, 2);
        EXPECT_EQ(kept, 0);
        return sections.empty() || sections.back()->Lines.empty() ? -1 : FirstLinePaint(*sections.back()).X;
    };
    for (const int width : {400, 200}) {
        const int plain = innerTextX(false, width), beside = innerTextX(true, width);
        ASSERT_GE(plain, 0) << width;
        EXPECT_GE(beside - plain, 60) << width;
    }
}
