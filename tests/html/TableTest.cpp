// Tables on fixed metrics (each byte 8 pixels, text height 16 at 12 points): attribute limits, the
// grid of spans and its column limit, the width variants and distributions, row heights, vertical
// alignment, captions, layouts that do not depend on the one before, and work that grows linearly.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "tests/html/TableBuilder.h"

using namespace tabletest;

namespace {

struct Doc {
    TFixedLayoutCanvas canvas;
    TSectionList doc{&canvas};
};

// Lays a built table out alone at Width; the table block's item is the table.
int Lay(Doc& D, TTableBuilder& B, int Width)
{
    int mw = 0;
    return LayoutAlone(D.canvas, *B.Block, Width, mw);
}

std::vector<int> RowHeights(const ThtmlTable& T)
{
    std::vector<int> r;
    for (const auto& row : T.Rows)
        r.push_back(row->RowHeight);
    return r;
}

} // namespace

TEST(Tables, SpacingAndPaddingLimits)
{
    struct Case {
        const char* attrs;
        int spacing, padding;
    } cases[] = {
        {"", 2, 1},
        {"BORDER=1", 4, 1},
        {"BORDER=1 CELLSPACING=0", 2, 1},
        {"CELLSPACING=100", 40, 1},
        {"CELLPADDING=80", 2, 50},
        {"CELLPADDING=-3 CELLSPACING=-1", 2, 1},
        {"BORDER=0", 2, 1},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        ThtmlTable t(&doc, Attrs(c.attrs).get(), nullptr, &doc);
        EXPECT_EQ(t.CellSpacing, c.spacing) << c.attrs;
        EXPECT_EQ(t.CellPadding, c.padding) << c.attrs;
    }
}

TEST(Tables, CellAttributes)
{
    struct Case {
        const char* attrs;
        int specWd;
        bool percent;
        int specHt, colSpan, rowSpan;
    } cases[] = {
        {"WIDTH=50%", 500, true, 0, 1, 1},
        {"WIDTH=100%", 1000, true, 0, 1, 1},
        {"WIDTH=101%", 0, false, 0, 1, 1},
        {"WIDTH=0%", 0, false, 0, 1, 1},
        {"WIDTH=200", 200, false, 0, 1, 1},
        {"WIDTH=-5 HEIGHT=x", 0, false, 0, 1, 1},
        {"HEIGHT=40 COLSPAN=3", 0, false, 40, 3, 1},
        {"ROWSPAN=0 COLSPAN=-2", 0, false, 0, 1, 1},
        {"ROWSPAN=1000000000", 0, false, 0, 1, TCellObj::MaxRowSpan},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TCellObj cell(&doc, 2, Attrs(c.attrs).get(), nullptr);
        EXPECT_EQ(cell.SpecWd(), c.specWd) << c.attrs;
        EXPECT_EQ(cell.SpecWdPercent(), c.percent) << c.attrs;
        EXPECT_EQ(cell.SpecHt(), c.specHt) << c.attrs;
        EXPECT_EQ(cell.ColSpan(), c.colSpan) << c.attrs;
        EXPECT_EQ(cell.RowSpan(), c.rowSpan) << c.attrs;
        // Given sizes go into the record of what few cells have, which then holds the document.
        EXPECT_EQ(cell.Cell->OwnerList(), &doc) << c.attrs;
        cell.Cell->OwnIndent();
        EXPECT_EQ(cell.Cell->OwnerList(), &doc) << c.attrs;
        EXPECT_EQ(cell.SpecWd(), c.specWd) << c.attrs;
    }
}

TEST(Tables, ACellsGridFieldsHoldApartInItsContentsSpareWords)
{
    // The spans, alignment, background and places' number share the content's words and bits: each
    // keeps its value at its extremes whatever the others are set to.
    struct Case {
        const char* attrs;
        int vAlign, colSpan, rowSpan;
        bool bkGnd;
    } cases[] = {
        {"", 2, 1, 1, false},
        {"ROWSPAN=65534 COLSPAN=201 BGCOLOR=#FFFFFF", 4, 201, TCellObj::MaxRowSpan, true},
        {"COLSPAN=1000 BGCOLOR=#123456", 1, MaxTableColumns + 1, 1, true},
        {"ROWSPAN=70000", 3, 1, TCellObj::MaxRowSpan, false},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TCellObj cell(&doc, c.vAlign, Attrs(c.attrs).get(), nullptr);
        const TColor color = cell.Cell->BkColor();
        EXPECT_EQ(color != 0, c.bkGnd) << c.attrs;
        for (const uint32_t place : {0u, 1u, TCellObj::MaxPlace}) {
            cell.SetPlace(place);
            EXPECT_EQ(cell.Place(), place) << c.attrs;
            EXPECT_EQ(cell.Cell->BkColor(), color) << c.attrs;
            EXPECT_EQ(cell.VAlign(), c.vAlign) << c.attrs;
            EXPECT_EQ(cell.ColSpan(), c.colSpan) << c.attrs;
            EXPECT_EQ(cell.RowSpan(), c.rowSpan) << c.attrs;
            EXPECT_EQ(cell.Cell->BkGnd, c.bkGnd) << c.attrs;
            EXPECT_TRUE(cell.Cell->DropFailingItems) << c.attrs;
            EXPECT_EQ(cell.Cell->OwnerTag(), "default") << c.attrs;
        }
        cell.SetRowSpan(1);
        cell.SetColSpan(0);
        cell.SetVAlign(1);
        EXPECT_EQ(cell.Place(), TCellObj::MaxPlace) << c.attrs;
        EXPECT_EQ(cell.Cell->BkGnd, c.bkGnd) << c.attrs;
        EXPECT_EQ(cell.Cell->BkColor(), color) << c.attrs;
        EXPECT_TRUE(cell.IsPlaceholder()) << c.attrs;
    }
    // A laid-out cell keeps its places while its items change, and its clone takes them.
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "");
    b.Tr();
    TCellObj& first = b.Td("one two", "COLSPAN=2 ROWSPAN=2", 4);
    b.Td("three");
    Lay(d, b, 300);
    const uint32_t place = first.Place();
    ASSERT_NE(place, 0u);
    const TCellPlaces laid = b.Table->Places(first);
    first.Cell->AddItem(std::make_unique<TFixedItem>(&d.doc, 10, 20, 5));
    first.Cell->RemoveItem(first.Cell->Items(first.Cell->Count() - 1));
    EXPECT_EQ(first.Place(), place);
    EXPECT_EQ(b.Table->Places(first).Wd, laid.Wd);
    const auto clone = first.CreateClone(&d.doc);
    EXPECT_EQ(clone->Place(), place);
    EXPECT_EQ(clone->ColSpan(), 2);
    EXPECT_EQ(clone->RowSpan(), 1); // held to the table's rows by the grid
    EXPECT_EQ(clone->VAlign(), 4);
}

// A document numbers the first colours its cells take and the cells keep the number; a cell keeps any
// colour beyond them, or any colour when it has no document, itself. Each reads back its colour, and so
// does its print copy in a document of its own.
TEST(Tables, CellBackgroundColoursReadBackHoweverTheyAreKept)
{
    TSectionList doc, print;
    print.PrintTableBackground = true;
    std::vector<std::unique_ptr<TCellObj>> cells;
    std::vector<TColor> colors;
    for (int i = 0; i < 100; ++i) {
        // 80 colours, some taken by two cells, the last ones beyond what the document numbers
        const TColor color = (i % 80) * 0x030507 + 1;
        cells.push_back(std::make_unique<TCellObj>(i == 99 ? nullptr : &doc, 2, nullptr, nullptr));
        cells.back()->Cell->SetBkColor(color);
        cells.back()->SetPlace(TCellObj::MaxPlace - static_cast<uint32_t>(i));
        colors.push_back(color);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TCell& cell = *cells[i]->Cell;
        ASSERT_TRUE(cell.BkGnd) << i;
        EXPECT_EQ(cell.BkColor(), colors[i]) << i;
        ASSERT_NE(cell.CellBackground(), nullptr) << i;
        EXPECT_EQ(*cell.CellBackground(), colors[i]) << i;
        EXPECT_EQ(cells[i]->Place(), TCellObj::MaxPlace - i) << i;
        EXPECT_EQ(cells[i]->CreateClone(&print)->Cell->BkColor(), colors[i]) << i;
        EXPECT_FALSE(cells[i]->CreateClone(&doc)->Cell->BkGnd) << i; // a copy that prints no backgrounds
    }
    const TCellObj plain(&doc, 2, nullptr, nullptr);
    EXPECT_FALSE(plain.Cell->BkGnd);
    EXPECT_EQ(plain.Cell->BkColor(), 0);
    EXPECT_EQ(plain.Cell->CellBackground(), nullptr);
}

TEST(Tables, GridShapes)
{
    Doc d;
    {
        TTableBuilder b(d.doc, &d.canvas, "CELLPADDING=3");
        b.Tr();
        TCellObj& wide = b.Td("a", "COLSPAN=3");
        b.Td("b");
        b.Table->BuildGrid();
        EXPECT_EQ(b.Table->NumCols, 4);
        EXPECT_EQ(wide.Pads(b.Table->CellPadding).Left, 3); // unset paddings take the table's
        EXPECT_EQ(b.Table->Rows[0]->Cells[1], nullptr);
    }
    {
        TTableBuilder b(d.doc, &d.canvas, "");
        b.Tr();
        b.Td("x");
        TCellObj& tall = b.Td("a", "ROWSPAN=5");
        b.Tr();
        b.Td("c");
        b.Tr();
        b.Td("d");
        b.Td("e");
        b.Table->BuildGrid();
        EXPECT_EQ(tall.RowSpan(), 3);
        ASSERT_EQ(b.Table->Rows[1]->Count(), 2);
        EXPECT_TRUE(b.Table->Rows[1]->Cells[1]->IsPlaceholder()); // at the spanning cell's column
        ASSERT_EQ(b.Table->Rows[2]->Count(), 3);
        EXPECT_TRUE(b.Table->Rows[2]->Cells[1]->IsPlaceholder());
        EXPECT_FALSE(b.Table->Rows[2]->Cells[2]->IsPlaceholder());
        EXPECT_EQ(b.Table->NumCols, 3);
    }
    {
        // A span from the right begun above a span from the left: each covers its own column, and a
        // row without spans keeps its list.
        TTableBuilder b(d.doc, &d.canvas, "");
        b.Tr();
        b.Td("a");
        b.Td("b");
        b.Td("c", "ROWSPAN=3");
        b.Tr();
        b.Td("d", "ROWSPAN=2");
        b.Td("e");
        b.Tr();
        TCellObj& f = b.Td("f");
        b.Tr();
        b.Td("g");
        const auto* plain = b.Table->Rows[3]->Cells.data();
        b.Table->BuildGrid();
        const auto& below = b.Table->Rows[2]->Cells;
        ASSERT_EQ(below.size(), 3u);
        EXPECT_TRUE(below[0]->IsPlaceholder());
        EXPECT_EQ(below[1].get(), &f);
        EXPECT_TRUE(below[2]->IsPlaceholder());
        EXPECT_EQ(b.Table->Rows[1]->Count(), 3);
        EXPECT_EQ(b.Table->Rows[3]->Cells.data(), plain);
        EXPECT_TRUE(b.Table->HasRowSpans);
    }
}

TEST(Tables, ColumnLimit)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows; // cell attributes per row
        bool fails;
    };
    const std::vector<std::string> c200(200, ""), c201(201, ""), c199(199, "");
    std::vector<std::string> spanThenMore{"COLSPAN=199", "", ""};
    const Case cases[] = {
        {"200 columns", {c200}, false},
        {"201 columns", {c201}, true},
        {"a span passing 200", {spanThenMore}, true},
        {"a huge span", {{"COLSPAN=2000000000"}}, true},
        {"a row span pushing a row past 200", {{"ROWSPAN=2"}, c200}, true},
        {"a row span keeping 200", {{"ROWSPAN=2"}, c199}, false},
    };
    Doc d;
    for (const Case& c : cases) {
        TTableBuilder b(d.doc, &d.canvas, "");
        for (const auto& row : c.rows) {
            b.Tr();
            for (const auto& a : row)
                b.Td("", a);
        }
        if (c.fails) {
            try {
                b.Table->BuildGrid();
                ADD_FAILURE() << c.name;
            } catch (const EProcessError& e) {
                EXPECT_EQ(e.Message(), "Table has too many Columns") << c.name;
            }
        } else {
            EXPECT_NO_THROW(b.Table->BuildGrid()) << c.name;
            EXPECT_EQ(b.Table->NumCols, 200) << c.name;
        }
    }
}

TEST(Tables, TooManyColumnsDropsOnlyThatTable)
{
    Doc d;
    // In the body and nested in a cell of another table: each failing table goes, the rest stays.
    TTableBuilder inner(d.doc, &d.canvas, "");
    inner.Tr();
    for (int i = 0; i < 201; ++i)
        inner.Td("");
    TTableBuilder outer(d.doc, &d.canvas, "");
    outer.Tr();
    TCellObj& holder = outer.Td("before");
    holder.Cell->AddItem(inner.Take());
    TTableBuilder body(d.doc, &d.canvas, "");
    body.Tr();
    for (int i = 0; i < 201; ++i)
        body.Td("");
    d.doc.AddItem(outer.Take());
    d.doc.AddItem(body.Take());
    int mw = 0, curs = 0;
    d.doc.Layout(d.canvas, 0, 600, 600, mw, curs);
    EXPECT_EQ(d.doc.Count(), 1);
    EXPECT_EQ(holder.Cell->Count(), 1); // the text stays
    EXPECT_EQ(d.doc.LayoutMessages, std::vector<std::string>{"Table has too many Columns"});
    EXPECT_GT(outer.Table->Places(holder).VSize, 0);
}

TEST(Tables, Widths)
{
    // A cell holds text, or a fixed item of a width range when the text is empty.
    struct Cell {
        std::string text, attrs;
        int min = 0, max = 0;
    };
    struct Case {
        const char* name;
        const char* blockAttrs;
        std::vector<Cell> cells;
        int width;
        std::vector<int> want;
    };
    std::string spaced;
    for (int i = 0; i < 100; ++i)
        spaced += "a ";
    const Case cases[] = {
        {"the max when it fits", "", {{"aa", ""}, {"bbbb", ""}}, 600, {20, 36}},
        {"the minima", "", {{"aaaa bbbb", ""}, {"cccc dddd", ""}}, 40, {36, 36}},
        {"50% of 600", "WIDTH=50%", {{"aa", ""}}, 600, {298}},
        {"30% and 70%", "", {{"", "WIDTH=30%", 10, 60}, {"", "WIDTH=70%", 10, 60}}, 600, {38, 90}},
        {"a minimum above its share", "", {{"", "WIDTH=30%", 200, 300}, {"", "WIDTH=70%", 8, 100}}, 302, {204, 96}},
        {"a 200-pixel cell", "", {{"a", "WIDTH=200"}, {spaced, ""}}, 600, {204, 394}},
        {"30% and 70% in a table of 400", "WIDTH=400", {{"a", "WIDTH=30%"}, {"b", "WIDTH=70%"}}, 600, {119, 279}},
        {"percent beside free columns", "WIDTH=600", {{"a", "WIDTH=50%"}, {"b", ""}, {"c", ""}}, 800, {300, 149, 149}},
    };
    for (const Case& c : cases) {
        Doc d;
        TTableBuilder b(d.doc, &d.canvas, "", c.blockAttrs);
        b.Tr();
        for (const Cell& cell : c.cells) {
            if (cell.text.empty())
                b.TdFixed(cell.min, cell.max, 16, cell.attrs);
            else
                b.Td(cell.text, cell.attrs);
        }
        Lay(d, b, c.width);
        EXPECT_EQ(b.Table->Widths(), c.want) << c.name;
        EXPECT_EQ(b.Table->Laid().TableWidth, b.Table->CellSpacing + std::accumulate(c.want.begin(), c.want.end(), 0))
            << c.name;
    }
}

TEST(Tables, AColumnLosesItsPercentageWhenItsMinimumDoesNotFit)
{
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "");
    b.Tr();
    b.TdFixed(200, 300, 16, "WIDTH=30%");
    b.TdFixed(8, 100, 16, "WIDTH=70%");
    Lay(d, b, 302);
    EXPECT_EQ(b.Table->Percents()[0], 0);
    EXPECT_GT(b.Table->Percents()[1], 0);
}

TEST(Tables, RowHeightsShareSpansWithTheRemainderToTheLastRow)
{
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "");
    b.Tr();
    TCellObj& tall = b.TdFixed(10, 10, 100, "ROWSPAN=3");
    b.TdFixed(10, 10, 16);
    b.Tr();
    b.TdFixed(10, 10, 16);
    b.Tr();
    b.TdFixed(10, 10, 16);
    Lay(d, b, 600);
    // Rows of 16 + 2 padding + 2 spacing; the span needs 104, 44 more: 14, 14 and 16.
    EXPECT_EQ(RowHeights(*b.Table), (std::vector<int>{34, 34, 36}));
    EXPECT_EQ(b.Table->Places(tall).Ht, 104);
    EXPECT_EQ(b.Table->Laid().RowsHeight, 106);
    EXPECT_EQ(b.Table->Rows[0]->SpanHeight, 104);
}

TEST(Tables, VerticalAlignmentInARow)
{
    struct Case {
        int valign, want;
    } cases[] = {{1, 3}, {2, 21}, {4, 39}};
    for (const Case& c : cases) {
        Doc d;
        TTableBuilder b(d.doc, &d.canvas, "");
        b.Tr();
        TCellObj& cell = b.TdFixed(10, 10, 20, "", c.valign);
        b.Td("", "HEIGHT=58"); // makes the row 60 high
        Lay(d, b, 600);
        EXPECT_EQ(b.Table->Rows[0]->RowHeight, 60);
        EXPECT_EQ(cell.Cell->Items(0)->TopY(), c.want) << c.valign;
    }
}

TEST(Tables, SpecifiedHeightGrowsTheRows)
{
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "", "HEIGHT=201");
    for (int i = 0; i < 3; ++i) {
        b.Tr();
        b.TdFixed(10, 10, 16);
    }
    EXPECT_EQ(Lay(d, b, 600), 201);
    EXPECT_EQ(RowHeights(*b.Table), (std::vector<int>{66, 66, 67}));

    TTableBuilder empty(d.doc, &d.canvas, "", "HEIGHT=200");
    Lay(d, empty, 600);
    EXPECT_EQ(empty.Table->FlowHeight(), 2); // no rows: only the spacing
}

TEST(Tables, CaptionsAndTheirIndent)
{
    struct Case {
        const char* name;
        std::string cell, caption;
        bool top;
        int indent, captionTop;
    } cases[] = {
        {"a caption wider than the rows", "aa", std::string(16, 'c'), true, 53, 0},
        {"rows wider than the caption", std::string(20, 'a'), "cc", true, 0, 0},
        {"a bottom caption", "aa", "cc", false, 0, 22},
    };
    for (const Case& c : cases) {
        Doc d;
        TTableBuilder b(d.doc, &d.canvas, "");
        b.Tr();
        b.Td(c.cell);
        b.Caption(c.caption, c.top);
        const int h = Lay(d, b, 600);
        EXPECT_EQ(b.Table->Laid().TableIndent, c.indent) << c.name;
        EXPECT_EQ(b.Table->Caption->Cell->Items(0)->TopY(), c.captionTop) << c.name;
        EXPECT_EQ(b.Table->Laid().CaptionHeight, 16) << c.name;
        EXPECT_EQ(h, 16 + 22) << c.name;
    }
}

namespace {

// The first table of a parsed page.
ThtmlTable* FirstTable(const TCellBasic& Cell)
{
    for (const auto& item : Cell) {
        if (auto* tb = dynamic_cast<TTableBlock*>(item.get()))
            return TableOf(*tb);
        if (TBlock* b = item->AsBlock())
            if (ThtmlTable* t = FirstTable(*b->MyCell()))
                return t;
    }
    return nullptr;
}

} // namespace

TEST(Tables, BackgroundPicturesComeFromTheCellElseItsRow)
{
    TSectionList doc;
    THtmlParser p;
    p.ParseHTMLText(doc,
                    "<table><tr background=r.gif><td background=c.gif>a<td>b"
                    "<td style=\"background-image: url(s.gif)\">c<td background=c.gif style=\"background-image: "
                    "none\">d<tr><td>e</table>");
    ThtmlTable* t = FirstTable(doc);
    ASSERT_NE(t, nullptr);
    t->BuildGrid();
    EXPECT_EQ(t->Caption, nullptr); // no caption element, no caption record
    const char* want[] = {"c.gif", "r.gif", "s.gif", "r.gif", ""};
    std::vector<const TCellObj*> cells;
    t->ForEachCell([&](const TCellObj& c) { cells.push_back(&c); });
    ASSERT_EQ(cells.size(), std::size(want));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TCellObj& c = *cells[i];
        if (!*want[i]) {
            EXPECT_EQ(c.Background(), nullptr) << i;
            continue;
        }
        ASSERT_NE(c.Background(), nullptr) << i;
        EXPECT_EQ(c.Background()->Image, want[i]) << i;
        ASSERT_NE(c.Background()->Picture, nullptr) << i;
        EXPECT_EQ(c.Background()->Picture->Source, want[i]) << i;
    }
    for (const bool backgrounds : {false, true}) {
        TSectionList copy;
        copy.PrintTableBackground = backgrounds;
        auto clone = t->CreateClone(&copy);
        const auto& first = *static_cast<ThtmlTable&>(*clone).Rows[0]->Cells[0];
        ASSERT_EQ(first.Background() != nullptr, backgrounds);
        if (backgrounds) {
            EXPECT_EQ(first.Background()->Image, "c.gif");
            ASSERT_NE(first.Background()->Picture, nullptr);
            EXPECT_EQ(first.Background()->Picture->Document, &copy);
        }
    }
}

TEST(Tables, FirstBaselineIsTheTableBottom)
{
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "");
    b.Tr();
    b.Td("aa");
    int baseline = 0;
    d.doc.FirstBaseline = &baseline;
    Lay(d, b, 600);
    d.doc.FirstBaseline = nullptr;
    EXPECT_EQ(baseline, b.Table->FlowBottomY());
}

TEST(Tables, LayoutDoesNotDependOnTheOneBefore)
{
    auto build = [](Doc& d) {
        auto b = std::make_unique<TTableBuilder>(d.doc, &d.canvas, "BORDER=1", "WIDTH=90%");
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "word ";
        b->Tr();
        b->Td(text, "WIDTH=30%");
        b->Td("x", "ROWSPAN=2");
        b->Td(text);
        b->Tr();
        b->Td(text, "COLSPAN=2");
        return b;
    };
    auto shape = [](const TTableBuilder& b) {
        std::vector<int> s = b.Table->Widths();
        for (int h : RowHeights(*b.Table))
            s.push_back(h);
        s.push_back(b.Table->FlowHeight());
        return s;
    };
    Doc fresh800, fresh400, again;
    auto a = build(fresh800), c = build(fresh400), b = build(again);
    Lay(fresh800, *a, 800);
    Lay(fresh400, *c, 400);
    Lay(again, *b, 800);
    Lay(again, *b, 400);
    EXPECT_EQ(shape(*b), shape(*c));
    Lay(again, *b, 800);
    EXPECT_EQ(shape(*b), shape(*a));
}

TEST(Tables, WidthDistributionProperty)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 400; ++round) {
        Doc d;
        const bool tableWidth = round % 2 == 0;
        const int width = 20 + static_cast<int>(rng() % 900);
        TTableBuilder b(d.doc, &d.canvas, "CELLSPACING=" + std::to_string(rng() % 5));
        const int rows = 1 + static_cast<int>(rng() % 3);
        for (int r = 0; r < rows; ++r) {
            b.Tr();
            const int cells = 1 + static_cast<int>(rng() % 5);
            for (int k = 0; k < cells; ++k) {
                std::string a;
                if (rng() % 2)
                    a += "WIDTH=" + std::to_string(1 + rng() % 100) + "%";
                if (rng() % 4 == 0)
                    a += " COLSPAN=" + std::to_string(2 + rng() % 2);
                const int mn = static_cast<int>(rng() % 200);
                b.TdFixed(mn, mn + static_cast<int>(rng() % 400), 16, a);
            }
        }
        ThtmlTable& t = *b.Table;
        t.BuildGrid();
        int tmin = 0, tmax = 0;
        t.WidthRange(d.canvas, tmin, tmax);
        const int totalMin = tmin - t.CellSpacing;
        if (tableWidth)
            t.SpecWidth = width;
        IndentManager mgr;
        mgr.Reset(0, width);
        mgr.Width = width;
        mgr.AddLeft(0, 0);
        mgr.AddRight(width, 0);
        int mw = 0, curs = 0;
        t.Layout(d.canvas, 0, 0, 0, 0, width, 0, mgr, mw, curs);
        const int newWidth = std::max(width - t.CellSpacing, 20);
        const int sum = std::accumulate(t.Widths().begin(), t.Widths().end(), 0);
        for (int w : t.Widths())
            ASSERT_GE(w, 0) << round;
        if (totalMin < newWidth) {
            if (tableWidth)
                EXPECT_EQ(sum, newWidth) << round;
            else
                EXPECT_LE(sum, newWidth + t.NumCols) << round;
        }
    }
}

// The geometry a layout gives a table: column widths, row heights, and per grid entry its spans, box,
// content height, alignment indent and characters, and its items' tops and first characters.
std::vector<int> Geometry(const ThtmlTable& T)
{
    std::vector<int> g = T.Widths();
    g.insert(g.end(), {T.NumCols, T.Laid().TableWidth, T.Laid().RowsHeight, T.FlowHeight(), T.CharCount()});
    for (const auto& row : T.Rows) {
        g.insert(g.end(), {-1, row->RowHeight, row->SpanHeight});
        for (const auto& c : row->Cells) {
            if (!c || c->IsPlaceholder()) {
                g.push_back(c ? -2 : -3);
                continue;
            }
            const TCellPlaces& p = T.Places(*c);
            g.insert(g.end(), {c->RowSpan(), c->ColSpan(), p.Wd, p.Ht, p.VSize, T.YIndent(*c), c->Cell->ItemChars()});
            for (const auto& item : *c->Cell)
                g.insert(g.end(), {item.Item->TopY(), item.Item->FirstChar()});
        }
    }
    return g;
}

// Random tables of text and fixed items: spans of rows and columns (RowSpans false: none of rows),
// widths in pixels and percentages, vertical alignments; cells join their row after it joined the table.
void RandomTable(std::mt19937& Rng, TTableBuilder& B, bool RowSpans)
{
    auto r = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
    static const char* const texts[] = {"a", "two words", "a few more words that wrap", "x<br>y<br>z", "<p>p</p>q"};
    for (int row = 1 + r(6); row > 0; --row) {
        B.Tr();
        for (int k = 1 + r(4); k > 0; --k) {
            std::string a;
            if (RowSpans && r(4) == 0)
                a += " ROWSPAN=" + std::to_string(r(5));
            if (r(4) == 0)
                a += " COLSPAN=" + std::to_string(2 + r(3));
            if (r(4) == 0)
                a += " WIDTH=" + std::to_string(1 + r(200)) + (r(2) ? "%" : "");
            if (r(6) == 0)
                a += " HEIGHT=" + std::to_string(r(90));
            const int valign = 1 + r(4);
            if (r(3) == 0)
                B.TdFixed(r(60), 60 + r(200), 8 + r(40), a, valign);
            else
                B.Td(texts[r(5)], a, valign);
        }
    }
}

// The row heights come from one of two passes: each row placed as it is measured, or every row
// measured before any is placed (a table with a height, or with cells spanning rows). A height of 1,
// which no row sum stays below, takes the second pass: both give the same geometry.
TEST(Tables, BothRowPassesGiveTheSameGeometry)
{
    for (int round = 0; round < 300; ++round) {
        std::vector<int> shapes[2];
        for (int pass = 0; pass < 2; ++pass) {
            std::mt19937 rng(static_cast<unsigned>(round));
            Doc d;
            TTableBuilder b(d.doc, &d.canvas, "BORDER=" + std::to_string(round % 2), pass ? "HEIGHT=1" : "");
            RandomTable(rng, b, false);
            b.Caption("cap", round % 3 != 0);
            for (int width : {80 + round % 400, 700}) {
                Lay(d, b, width);
                const std::vector<int> g = Geometry(*b.Table);
                shapes[pass].insert(shapes[pass].end(), g.begin(), g.end());
            }
        }
        ASSERT_EQ(shapes[0], shapes[1]) << round;
    }
}

// The first measure of the columns builds the grid as it goes: a table laid out so gives what it gives
// when its grid was built beforehand, spans of rows and columns and cells of pixel width included.
TEST(Tables, TheGridBuiltWhileMeasuringIsTheGridBuiltBefore)
{
    for (int round = 0; round < 300; ++round) {
        std::vector<int> shapes[2];
        for (int pass = 0; pass < 2; ++pass) {
            std::mt19937 rng(static_cast<unsigned>(round));
            Doc d;
            TTableBuilder b(d.doc, &d.canvas, "CELLSPACING=" + std::to_string(round % 4),
                            round % 5 == 0 ? "WIDTH=300" : "");
            RandomTable(rng, b, true);
            if (pass)
                b.Table->BuildGrid();
            for (int width : {60 + round % 500, 800}) {
                Lay(d, b, width);
                const std::vector<int> g = Geometry(*b.Table);
                shapes[pass].insert(shapes[pass].end(), g.begin(), g.end());
            }
        }
        ASSERT_EQ(shapes[0], shapes[1]) << round;
    }
}

// ---------------------------------------------------------------------------------------------
// Work counters

TEST(TableWork, NestedTablesLayOutEachCellOnce)
{
    auto work = [](int Depth) {
        Doc d;
        std::unique_ptr<TTableBlock> inner;
        for (int level = 0; level < Depth; ++level) {
            TTableBuilder b(d.doc, &d.canvas, "BORDER=1");
            b.Tr();
            TCellObj& c = b.Td("x y");
            if (inner)
                c.Cell->AddItem(std::move(inner));
            b.Td("z");
            inner = b.Take();
        }
        d.doc.AddItem(std::move(inner));
        int mw = 0, curs = 0;
        d.doc.Layout(d.canvas, 0, 800, 800, mw, curs);
        return static_cast<int64_t>(d.doc.CellLayoutWork);
    };
    const int64_t step = work(2) - work(1);
    EXPECT_LE(step, 2); // two cells a level
    for (int depth = 2; depth <= 12; ++depth)
        EXPECT_EQ(work(depth), work(1) + (depth - 1) * step) << depth;
}

TEST(TableWork, RowsAndARowSpanOverEveryRowGrowLinearly)
{
    auto work = [](int Rows, bool Spanning) {
        Doc d;
        TTableBuilder b(d.doc, &d.canvas, "");
        for (int r = 0; r < Rows; ++r) {
            b.Tr();
            if (r == 0 && Spanning)
                b.TdFixed(8, 8, 16, "ROWSPAN=" + std::to_string(Rows));
            for (int k = 0; k < 5; ++k)
                b.TdFixed(8, 8, 16);
        }
        d.doc.AddItem(b.Take());
        int mw = 0, curs = 0;
        d.doc.Layout(d.canvas, 0, 800, 800, mw, curs);
        return static_cast<int64_t>(d.doc.CellLayoutWork + d.doc.WidthRangeWork);
    };
    for (bool spanning : {false, true})
        for (int rows = 1000; rows <= 4000; rows *= 2)
            EXPECT_LE(work(2 * rows, spanning), 2 * work(rows, spanning) + 4) << rows << " " << spanning;
}

// A document holding one table of Rows rows of two cells, A and B.
struct TwoColumnTable {
    Doc d;
    ThtmlTable* t = nullptr;
    TwoColumnTable(const char* Attrs, int Rows, const char* A, const char* B)
    {
        TTableBuilder b(d.doc, &d.canvas, Attrs);
        for (int r = 0; r < Rows; ++r) {
            b.Tr();
            b.Td(A);
            b.Td(B);
        }
        t = b.Table;
        d.doc.AddItem(b.Take());
    }
    void Layout(int Width)
    {
        int mw = 0, curs = 0;
        d.doc.Layout(d.canvas, 0, Width, 800, mw, curs);
    }
    // The cells that kept an indent manager after their layout.
    int KeptIndents() const
    {
        int n = 0;
        t->ForEachCell([&](const TCellObj& c) { n += c.Cell->KeptIndent() != nullptr; });
        return n;
    }
};

// Laying a table out again re-uses the width ranges its cells measured: the second layout of a long
// table measures no range, so its cost stays below that of the work counted above. Cells whose blocks
// made indent records keep none of them: they lay out on the manager the document lends.
TEST(TableWork, ALayoutAgainMeasuresNoRangeAndKeepsNoIndentRecords)
{
    TwoColumnTable table("BORDER=1", 300, "one two", "<p>three</p><div>four</div>");
    table.Layout(800);
    const uint64_t ranges = table.d.doc.WidthRangeWork;
    EXPECT_EQ(table.KeptIndents(), 0);
    for (int width : {400, 800}) {
        table.Layout(width);
        EXPECT_EQ(table.KeptIndents(), 0) << width;
        EXPECT_EQ(table.d.doc.WidthRangeWork, ranges) << width;
    }
}

// A table keeps its cells' width ranges for the measures of its columns after the first: a table of a
// share of the width with cells of pixel width measures its columns at every width, and its cells only
// once, but for a cell holding a picture, whose range holds for one pass: measured once in each.
TEST(TableWork, ColumnsMeasuredAgainTakeTheCellsKeptRanges)
{
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "", "WIDTH=90%");
    const int rows = 40;
    for (int r = 0; r < rows; ++r) {
        b.Tr();
        b.Td("one two", "WIDTH=50");
        b.Td(r % 10 == 0 ? "<img src=x.gif width=30 height=20> pic" : "three");
    }
    d.doc.AddItem(b.Take());
    const auto layout = [&](int Width) {
        int mw = 0, curs = 0;
        d.doc.Layout(d.canvas, 0, Width, 800, mw, curs);
        return d.doc.WidthRangeWork;
    };
    const uint64_t first = layout(800);
    EXPECT_EQ(first, uint64_t(2 * rows)); // every cell once
    for (const int width : {400, 600}) {
        const uint64_t before = d.doc.WidthRangeWork;
        EXPECT_EQ(layout(width) - before, uint64_t(rows / 10)) << width;
    }
}

// The text of a table's cells lays its lines out in slots the table holds: a cell of one line takes no
// block of its own; a cell whose text breaks moves its lines into one and keeps it.
TEST(Tables, OneLineCellsKeepTheirLinesInTheTablesSlots)
{
    TwoColumnTable table("CELLSPACING=0 CELLPADDING=0", 50, "aaaa bbbb cccc", "dd");
    const auto inSlots = [&](int Column, bool OneLine) {
        int n = 0;
        for (const auto& row : table.t->Rows) {
            const auto* s = dynamic_cast<const TSection*>(row->Cells[static_cast<std::size_t>(Column)]->Cell->Items(0));
            EXPECT_TRUE(s && (s->Lines.size() == 1) == OneLine);
            n += s && s->Lines.InSlot();
        }
        return n;
    };
    table.Layout(800);
    EXPECT_EQ(inSlots(0, true), 50);
    EXPECT_EQ(inSlots(1, true), 50);
    table.Layout(100);
    EXPECT_EQ(inSlots(0, false), 0);
    EXPECT_EQ(inSlots(1, true), 50);
    table.Layout(800);
    EXPECT_EQ(inSlots(0, true), 0);
}

// A cell's own edges take no memory, and a cell of text alone keeps no indent manager once laid out: a
// long table of text cells holds none, laid out once or again, and the edges still hold the cell's text
// to its room.
TEST(TableWork, TextCellsKeepNoIndentManager)
{
    TwoColumnTable table("CELLSPACING=0 CELLPADDING=0", 200, "aaaa bbbb cccc", "dd");
    for (const int width : {100, 120}) {
        table.Layout(width);
        int kept = 0;
        table.t->ForEachCell([&](const TCellObj& c) { kept += c.Cell->KeptIndent() != nullptr; });
        EXPECT_EQ(kept, 0) << width;
    }
    table.Layout(100);
    const TCellObj& first = *table.t->Rows[0]->Cells[0];
    // The first column is narrower than its text: the lines break inside it.
    const auto* s = dynamic_cast<const TSection*>(first.Cell->Items(0));
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->Lines.size(), 1u);
    for (const LineRec& l : s->Lines)
        EXPECT_EQ(l.Width, table.t->Places(first).MeasuredWidth);
}

// The per-column arrays a table keeps after its first layout are sized to its columns: a page of many
// small tables would otherwise keep room for the most columns a row may take in each. A table only
// parsed holds none; a print copy takes them with the layout's places.
TEST(Tables, KeptColumnArraysHoldTheTablesColumns)
{
    Doc d;
    TTableBuilder b(d.doc, &d.canvas, "");
    b.Tr();
    b.Td("a");
    b.Td("b", "WIDTH=20%");
    const ThtmlTable& parsed = *b.Table;
    EXPECT_TRUE(parsed.Widths().empty());
    EXPECT_TRUE(parsed.Percents().empty());
    Lay(d, b, 400);
    ASSERT_EQ(b.Table->NumCols, 2);
    EXPECT_EQ(b.Table->Percents().size(), 2u);
    EXPECT_EQ(b.Table->Percents().capacity(), 2u);
    EXPECT_EQ(b.Table->Widths().capacity(), 2u);
    const auto copy = b.Table->CreateClone(&d.doc);
    const auto& printed = dynamic_cast<const ThtmlTable&>(*copy);
    EXPECT_EQ(printed.Widths(), b.Table->Widths());
    EXPECT_EQ(printed.Percents(), b.Table->Percents());
}
