// Random table pages (spans, widths, paddings, backgrounds, links, pictures, nested tables, captions,
// floating and spaced tables) parsed, laid out, painted and hit at four widths, laid out again, and
// copied for printing; everything that comes out (the model, every item's places and lines, every
// cell's places and given sizes, the painted pixels' digest, the hit tests on a grid, caret places,
// source offsets, searches and the selection) is written to OUT. Run it before and after a change to
// the model that should change nothing and compare the two files byte for byte.
//   table_layout_dump OUT [PAGES]   (PAGES: 300 by default)
#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "html/DocBlocks.h"
#include "html/DocTables.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "platform/gui/Bitmap.h"
#include "tests/html/gui/PaintedPage.h"

namespace {

// Declared ahead because tables put cell text in their cells, and cell text can hold a table
// again.
std::string RandomCellText(std::mt19937& Rng, int Depth);

std::string RandomTableHtml(std::mt19937& Rng, int Depth)
{
    // r(N) gives 0 to N-1. Every draw comes from Rng in a fixed order, so one seed always gives
    // the same HTML.
    auto r = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
    std::string t = "<table";
    if (r(2))
        t += " border=" + std::to_string(r(4));
    if (r(3) == 0)
        t += " cellpadding=" + std::to_string(r(6));
    if (r(3) == 0)
        t += " cellspacing=" + std::to_string(r(6));
    if (r(4) == 0)
        t += " width=" + std::to_string(50 + r(500)) + (r(2) ? "%" : "");
    if (r(5) == 0)
        t += " bgcolor=#" + std::string(r(2) ? "ffcc00" : "00aaff");
    if (r(5) == 0)
        t += " align=" + std::string(r(3) == 0 ? "center" : r(2) ? "left" : "right");
    // r(60) - 5 ranges from -5 to 54, so some hspace values are negative.
    if (r(6) == 0)
        t += " hspace=" + std::to_string(r(60) - 5) + " vspace=" + std::to_string(r(30));
    if (r(7) == 0)
        t += " height=" + std::to_string(r(300)) + (r(2) ? "%" : "");
    if (r(7) == 0)
        t += " bordercolor=#0000ff";
    if (r(8) == 0)
        t += " style=\"margin:" + std::to_string(r(12)) + "px\"";
    t += ">";
    if (r(5) == 0)
        t += "<caption>cap " + std::to_string(r(100)) + "</caption>";
    // A top-level table has 1 to 7 rows; a nested one has 1 to 3.
    const int rows = 1 + r(Depth ? 3 : 7);
    for (int row = 0; row < rows; ++row) {
        t += "<tr";
        if (r(5) == 0)
            t += " bgcolor=#33ff33";
        if (r(6) == 0)
            t += " valign=" + std::string(r(2) ? "top" : "bottom");
        t += ">";
        const int cells = 1 + r(6);
        for (int c = 0; c < cells; ++c) {
            t += r(6) ? "<td" : "<th";
            if (r(6) == 0)
                t += " colspan=" + std::to_string(1 + r(3));
            // r(4) can be 0, so some cells get rowspan=0.
            if (r(7) == 0)
                t += " rowspan=" + std::to_string(r(4));
            if (r(5) == 0)
                t += " width=" + std::to_string(1 + r(200)) + (r(2) ? "%" : "");
            if (r(7) == 0)
                t += " height=" + std::to_string(r(80));
            if (r(6) == 0)
                t += " bgcolor=#ff00ff";
            if (r(6) == 0)
                t += " valign=" + std::string(r(3) == 0 ? "middle" : r(2) ? "top" : "bottom");
            if (r(8) == 0)
                t += " align=" + std::string(r(2) ? "center" : "right");
            if (r(8) == 0)
                t += " nowrap";
            if (r(8) == 0)
                t += " style=\"padding:" + std::to_string(r(9)) + "px\"";
            t += ">";
            t += RandomCellText(Rng, Depth);
            // Roughly a third of the cell end tags, and half of the row end tags, are left out, so
            // the parser must close them itself.
            if (r(3))
                t += r(2) ? "</td>" : "</th>";
        }
        if (r(2))
            t += "</tr>";
        t += "\n";
    }
    return t + "</table>";
}

std::string RandomCellText(std::mt19937& Rng, int Depth)
{
    auto r = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
    static const char* const words[] = {"a",   "bc",     "12",         "word", "two words",
                                        "x y", "&nbsp;", "longerword", "9",    "several words that may wrap here"};
    // Cases 0 to 10 each build one kind of content; 11 to 13 fall to the default plain word, which
    // makes that the likeliest case at 4 in 14.
    switch (r(14)) {
    case 0: return "";
    case 1: return "<a href=\"u" + std::to_string(r(5)) + ".htm\">" + words[r(10)] + "</a>";
    case 2: return std::string(words[r(10)]) + " <b>" + words[r(10)] + "</b>";
    case 3: return std::string(words[r(10)]) + "<br>" + words[r(10)];
    // Nesting stops at depth 2: the top table is depth 0, and at depth 2 the text "deep" stands in
    // place of another table.
    case 4: return Depth < 2 ? RandomTableHtml(Rng, Depth + 1) : "deep";
    case 5: return "<p>" + std::string(words[r(10)]) + "</p>" + words[r(10)];
    case 6:
        return "<img src=\"none.gif\" width=" + std::to_string(r(60)) + " height=" + std::to_string(r(40)) + ">" +
               words[r(10)];
    case 7: return "<ul><li>" + std::string(words[r(10)]) + "<li>" + words[r(10)] + "</ul>";
    case 8: return "<font color=red>" + std::string(words[r(10)]) + "</font> " + words[r(10)];
    case 9: return "<a name=\"n" + std::to_string(r(100)) + "\">" + words[r(10)] + "</a> <i>" + words[r(10)] + "</i>";
    case 10: return "<div>" + std::string(words[r(10)]) + "</div>";
    default: return words[r(10)];
    }
}

// Writes each value followed by a space, then ends the line.
void Put(std::string& Out, std::initializer_list<int64_t> V)
{
    for (int64_t v : V)
        Out += std::to_string(v) + ' ';
    Out += '\n';
}

void DumpCell(const TCellBasic& Cell, std::string& Out);

// Where a caption's characters start, as its first item tells (0 before it was laid out).
int CaptionFirstChar(const TCellObj& Caption)
{
    return Caption.Cell->Count() > 0 ? Caption.Cell->Items(0)->FirstChar() : 0;
}

// Where each cell's content stood as the table laid it out: its top and first character. Cells with
// items tell by their first item; an empty cell stands where the row stood when the cells were measured
// (the rows' heights before spans and the table's height made them taller), at the characters of the
// cells before it.
std::map<const TCellObj*, std::pair<int, int>> ContentPlaces(const ThtmlTable& T)
{
    std::map<const TCellObj*, std::pair<int, int>> places;
    const ThtmlTable::TLaid& laid = T.Laid();
    // Starts below a top caption and past its characters, because a top caption comes before the
    // rows in both height and text.
    int64_t y = T.TopY() + (T.TopCaption ? laid.CaptionHeight : 0);
    int chars = T.FirstChar() + (T.Caption && T.TopCaption ? T.Caption->Cell->ItemChars() : 0);
    for (const auto& row : T.Rows) {
        int h = 0;
        for (const auto& c : row->Cells) {
            // Skips missing cells, placeholders, and cells with a column span below 1.
            if (!c || c->IsPlaceholder() || c->ColSpan() < 1)
                continue;
            const TCellObj::TPads pads = c->Pads(T.CellPadding);
            // A cell whose Place() is 0 is recorded as {0, 0}.
            if (c->Place() == 0)
                places[c.get()] = {0, 0};
            else if (c->Empty())
                places[c.get()] = {ClampY(y + T.CellSpacing + pads.Top), chars};
            else
                places[c.get()] = {c->Cell->Items(0)->TopY(), c->Cell->Items(0)->FirstChar()};
            chars += c->Cell->ItemChars();
            // Only cells spanning one row (a span of 0 counts as 1) set the row's height. Each
            // gives the larger of its padded measured height and its specified height, plus the
            // cell spacing. For example, VSize 20, pads of 2 and 2, SpecHt 0 and spacing 3 give
            // 27.
            if (std::max(1, c->RowSpan()) == 1)
                h = std::max(
                    h, ClampY(std::max<int64_t>(int64_t(T.Places(*c).VSize) + pads.Top + pads.Bottom, c->SpecHt()) +
                              T.CellSpacing));
        }
        // The next row's top moves down by the tallest single-row cell of this row.
        y = ClampY(y + h);
    }
    return places;
}

void DumpItem(const TSectionBase& It, std::string& Out)
{
    // Every item writes its common places on one line. A section then adds "S" with its lines and
    // fonts, a block adds "B" and recurses into its cell, and a table adds "T" with its columns
    // and cells.
    Put(Out, {It.TopY(), It.FlowHeight(), It.PaintHeight(), It.FirstChar(), It.CharCount(), It.PaintTopY(),
              It.PaintBottomY(), It.FlowBottomY()});
    if (auto* s = dynamic_cast<const TSection*>(&It)) {
        Out += "S " + std::to_string(s->PaintX()) + " ";
        for (const LineRec& l : s->Lines)
            Put(Out, {l.Start, l.Count, l.TextHeight, l.Descent, l.SpaceBefore, l.SpaceAfter, l.PaintHeight, l.Indent,
                      l.Width});
        for (TFontObj* f : s->Fonts)
            Out += std::to_string(f->Pos) + ":" + f->LinkUrl() + ":" + std::to_string(f->LinkID()) + ":" +
                   std::to_string(f->FontHeight()) + "," + std::to_string(f->Descent()) + " ";
        Out += "\n";
    } else if (auto* b = dynamic_cast<const TBlock*>(&It)) {
        Out += "B\n";
        DumpCell(*b->MyCell(), Out);
    } else if (auto* t = dynamic_cast<const ThtmlTable*>(&It)) {
        Out += "T ";
        for (int w : t->Widths())
            Out += std::to_string(w) + " ";
        Put(Out, {t->NumCols, t->Laid().TableWidth, t->Laid().RowsHeight, t->Laid().CaptionHeight});
        // Worked out once per table, before any of its cells are written.
        const auto places = ContentPlaces(*t);
        auto cell = [&](const TCellObj& c) {
            const TCellPlaces& p = t->Places(c);
            const auto at = places.find(&c);
            const std::pair<int, int> content = at != places.end() ? at->second : std::pair{0, 0};
            // The caption and placeholders take no paddings: the given ones stand.
            const TCellSizes& gs = c.Cell->GivenSizes();
            const TCellObj::TPads pd = &c == t->Caption.get() || c.IsPlaceholder()
                                           ? TCellObj::TPads{gs.PadTop, gs.PadRight, gs.PadBottom, gs.PadLeft}
                                           : c.Pads(t->CellPadding);
            const bool caption = &c == t->Caption.get();
            const ThtmlTable::TLaid& laid = t->Laid();
            // The caption takes its top from the laid caption top and its first character from its
            // first item. Other cells take theirs from ContentPlaces, or {0, 0} when they are not
            // there.
            Put(Out, {c.RowSpan(), c.ColSpan(), p.Wd, p.Ht, p.VSize, p.MeasuredWidth, t->YIndent(c),
                      caption ? laid.CaptionTop : content.first, caption ? CaptionFirstChar(c) : content.second,
                      c.Cell->ItemChars(), c.Cell->BkGnd, static_cast<int64_t>(c.Cell->BkColor()), c.VAlign(),
                      c.SpecWd(), c.SpecHt(), pd.Top, pd.Left, pd.Right, pd.Bottom});
            if (!c.IsPlaceholder())
                DumpCell(*c.Cell, Out);
        };
        // The caption comes first, then each row's heights followed by its cells. A null slot is
        // written as "nil" so cells keep their positions within the row.
        if (t->Caption)
            cell(*t->Caption);
        for (const auto& row : t->Rows) {
            Put(Out, {row->RowHeight, row->SpanHeight});
            for (const auto& c : row->Cells)
                if (c)
                    cell(*c);
                else
                    Out += "nil\n";
        }
    }
}

void DumpCell(const TCellBasic& Cell, std::string& Out)
{
    for (const auto& item : Cell)
        DumpItem(*item.Item, Out);
    // The "." marks the end of each cell, so nested cells can be told apart in the output.
    Out += ".\n";
}

uint64_t Fnv(const uchar* P, std::size_t N, uint64_t H = 1469598103934665603ull)
{
    // Each byte is xored into H, and H is then multiplied. Passing H back in lets the hash
    // continue across scan lines.
    for (std::size_t i = 0; i < N; ++i)
        H = (H ^ P[i]) * 1099511628211ull;
    return H;
}

std::string ProbePage(const std::string& Html, int Width)
{
    std::string out;
    painted_page::Page pg(Width, 1600);
    pg.Load(Html);
    // The model is dumped once before layout, and items are dumped after it.
    out += DumpDocument(*pg.doc);
    pg.Layout();
    Put(out, {pg.height, pg.maxWidth, pg.chars});
    DumpCell(*pg.doc, out);
    TSectionList& d = *pg.doc;
    // Scrolls, clears the canvas to white, paints, and then hashes width × 3 bytes of each scan
    // line in order. It also records the number of characters the painter measured.
    auto paint = [&](int ScrollY) {
        d.SetScrollY(ScrollY);
        pg.bmp.Canvas()->Brush()->SetColor(clWhite);
        pg.bmp.Canvas()->FillRect(TRect{0, 0, Width, 1600});
        TDocPainter painter(*pg.bmp.Canvas(), d);
        PaintDocument(painter, TRect{0, 0, Width, 1600}, Width, 0, ScrollY);
        painter.ApplyPlacements();
        pg.bmp.Canvas()->ReleasePainter();
        const QImage& img = pg.bmp.Image();
        uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < img.height(); ++y)
            h = Fnv(img.constScanLine(y), static_cast<std::size_t>(img.width()) * 3, h);
        out += "paint " + std::to_string(ScrollY) + " " + std::to_string(h) + " " +
               std::to_string(painter.MeasuredChars) + "\n";
    };
    paint(0);
    // A page taller than the canvas is also painted scrolled to its bottom: a height of 2000 gives
    // a scroll of 400.
    if (pg.height > 1600)
        paint(pg.height - 1600);
    // Scrolling goes back to 0 so the grid below tests unscrolled positions.
    d.SetScrollY(0);
    // Hit tests on a grid.
    for (int y = 0; y < std::min(pg.height, 1600); y += 5)
        for (int x = 0; x < Width; x += 7) {
            // Points are taken every 5 pixels down and every 7 across. Each point adds one
            // ";"-ended entry with the caret, link and object results.
            int cx = 0, cy = 0, ch = 0;
            bool in = false;
            const int c = d.CaretAtPoint(*pg.measure, x, y, cx, cy, ch, in);
            std::unique_ptr<TUrlTarget> link;
            TFormControlObj* fc = nullptr;
            const bool l = d.LinkAtPoint(*pg.measure, x, y, link, fc);
            TFloatingObj* obj = nullptr;
            int ox = 0, oy = 0;
            const bool o = d.ObjectAtPoint(x, y, obj, ox, oy);
            out += std::to_string(c) + "," + std::to_string(cx) + "," + std::to_string(cy) + "," + std::to_string(ch) +
                   "," + std::to_string(in) + "," + std::to_string(l) + (l && link ? link->Url : "") + "," +
                   std::to_string(o) + "," + std::to_string(ox) + "," + std::to_string(oy) + ";";
        }
    out += "\n";
    // Hover the first link found, paint again.
    for (int y = 0; y < std::min(pg.height, 1600); y += 5) {
        // The scan runs top to bottom, then left to right, and stops at the first point where
        // hovering finds a link; done breaks the outer loop too.
        bool done = false;
        for (int x = 0; x < Width; x += 7) {
            std::unique_ptr<TUrlTarget> link;
            TFormControlObj* fc = nullptr;
            bool changed = false;
            if (d.HoverLinkAtPoint(*pg.measure, x, y, link, fc, changed) && link) {
                out += "hover " + std::to_string(x) + " " + std::to_string(y) + " " + link->Url + "\n";
                done = true;
                break;
            }
        }
        if (done)
            break;
    }
    // Links are made active and the page repainted, so the link state reaches the pixel hash.
    d.LinksActive = true;
    paint(0);
    // Goes up to and including pg.chars, so the caret position after the last character is tested
    // as well.
    for (int i = 0; i <= pg.chars; ++i) {
        int x = 0, y = 0;
        const bool b = d.CaretToPoint(pg.measure.get(), i, x, y);
        char ch = 0;
        TSectionBase* item = nullptr;
        const bool cc = d.CharAtCaret(i, ch, item);
        out += std::to_string(b) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(d.DocToSource(i)) + " " + std::to_string(cc) + std::to_string(int(ch)) + ";";
    }
    out += "\n";
    // Every source offset up to and including Html.size() is mapped with both values of the second
    // argument.
    for (int s = 0; s <= static_cast<int>(Html.size()); ++s)
        out += std::to_string(d.SourceToDoc(s, false)) + "," + std::to_string(d.SourceToDoc(s, true)) + ";";
    out += "\n";
    // Each query is searched up to 50 times, each time starting one past the last hit and flipping
    // the third argument. The loop stops at the first negative result.
    for (const char* q : {"a", "word", "x y", "9", "W"})
        for (int from = 0, n = 0; n < 50; ++n) {
            const int f = d.SearchText(from, q, n % 2 == 0);
            out += std::to_string(f) + " ";
            if (f < 0)
                break;
            from = f + 1;
        }
    out += "\n";
    // Selects from a third of the text to the end: with 100 characters, that is 33 to 100.
    d.SelStart = pg.chars / 3;
    d.SelEnd = pg.chars;
    std::string sel;
    d.AppendSelection(sel);
    out += sel + "\n";
    paint(0);
    // Laid out again at another width, then at this one.
    int mw2 = 0, c2 = 0;
    // The page is laid out narrower (Width 90 gives 75) and then at Width again, so the dump shows
    // whether a second layout matches the first.
    LayoutDocument(*pg.bmp.Canvas(), d, 0, Width / 2 + 30, 1600, mw2, c2);
    int c3 = 0;
    const int h3 = LayoutDocument(*pg.bmp.Canvas(), d, 0, Width, 1600, mw2, c3);
    Put(out, {h3, mw2, c3});
    DumpCell(d, out);
    paint(0);
    // A print copy laid out on its own.
    d.PrintTableBackground = Width % 2 == 0;
    // The clone is laid out on its own at the page width, then its model and items are dumped.
    std::unique_ptr<TSectionList> copy = TSectionList::CreateClone(d);
    int mw4 = 0, c4 = 0;
    const int h4 = LayoutDocument(*pg.bmp.Canvas(), *copy, 0, Width, 1600, mw4, c4);
    Put(out, {h4, mw4, c4});
    out += DumpDocument(*copy);
    DumpCell(*copy, out);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: table_layout_dump OUT [PAGES]\n");
        return 2;
    }
    // Uses the offscreen platform when none is set, so the tool runs without a display. A value
    // that is already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // atoi returns 0 for text that is not a number, which gives zero pages.
    const int pages = argc > 2 ? std::atoi(argv[2]) : 300;
    // The file is opened in binary mode so two runs can be compared byte for byte.
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    for (int n = 0; n < pages; ++n) {
        // The seed depends only on n, so page n gets the same HTML in every run.
        std::mt19937 rng(static_cast<unsigned>(n * 7919 + 13));
        std::string html = "<html><body>";
        // Every third page starts with a paragraph holding a link. Odd pages add a second table,
        // built as if nested, so it has 1 to 3 rows and one fewer level of nesting.
        if (n % 3 == 0)
            html += "<p>before <a href=\"x.htm\">link</a></p>";
        html += RandomTableHtml(rng, 0);
        if (n % 2)
            html += "after " + RandomTableHtml(rng, 1);
        html += "</body></html>";
        // Each page is probed at four widths, and each probe gets its own header line.
        for (int w : {90, 260, 640, 1100})
            std::fprintf(f, "=== page %d width %d\n%s\n", n, w, ProbePage(html, w).c_str());
    }
    // The exit status is 1 if closing fails, for example when a buffered write fails at close.
    return std::fclose(f) == 0 ? 0 : 1;
}
