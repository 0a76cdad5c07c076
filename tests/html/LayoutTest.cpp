// Tests of layout on fixed metrics (each byte 8 pixels, text height 16, descent 4 at 12 points): the
// indent manager, line breaking, floats, vertical metrics, justification, width ranges, preformatted
// lines, item stacking with the table-error recovery, and work counters that show linear growth.
#include <gtest/gtest.h>

#include <functional>

#include "html/DocBlocks.h"
#include "html/DocObjects.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"
#include "tests/html/BlockTree.h"

namespace {

TSection* FirstSection(TCellBasic& cell)
{
    for (const auto& item : cell) {
        if (auto* s = dynamic_cast<TSection*>(item.get()))
            return s;
        if (auto* b = dynamic_cast<TBlock*>(item.get()))
            if (TSection* s = FirstSection(*b->MyCell()))
                return s;
    }
    return nullptr;
}

// A control of a fixed size standing in for a window control.
class TFixedControl : public TFormControlObj {
public:
    TFixedControl(TSectionList* Document, int Pos, const TAttributeList& Attributes, int W, int H, TAlignmentType A)
        : TFormControlObj(Document, Pos, Attributes, TFormControlKind::Edit), W(W), H(H)
    {
        Align = A;
    }
    void ApplyStyle(const TProperties&) override {}
    int Width() const override { return W; }
    int Height() const override { return H; }
    int W, H;
};

// Makes every control a TFixedControl of the given size and alignment.
class TFixedHost : public TDocumentHost {
public:
    TFixedHost(int W, int H, TAlignmentType A) : W(W), H(H), A(A) {}
    std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind,
                                                       const TAttributeList& Attributes, const TProperties*,
                                                       TCellBasic*) override
    {
        return std::make_unique<TFixedControl>(Document, Pos, Attributes, W, H, A);
    }
    void CreatePanel(TPanelObj&) override {}
    void ClonePanel(TPanelObj&, const TPanelObj&, TSectionList*) override {}
    int W, H;
    TAlignmentType A;
};

struct Fixture {
    TFixedLayoutCanvas canvas;
    TSectionList doc{&canvas};
    IndentManager mgr;
    TSection* section = nullptr;
    int maxWidth = 0;

    // Parses Html and takes its first text section.
    explicit Fixture(const std::string& Html, TDocumentHost* Host = nullptr)
    {
        doc.Host = Host;
        THtmlParser p;
        p.ParseHTMLText(doc, Html);
        section = FirstSection(doc);
    }
    // Lays the section out alone in a room of Width from y 0.
    int Layout(int Width)
    {
        mgr.Clear();
        mgr.Reset(0, Width);
        mgr.Width = Width;
        mgr.AddLeft(0, 0);
        mgr.AddRight(Width, 0);
        int curs = 0;
        return section->Layout(canvas, 0, 0, 0, 0, Width, 0, mgr, maxWidth, curs);
    }
    std::string Lines() const
    {
        std::string r;
        for (const LineRec& l : section->Lines) {
            if (!r.empty())
                r += '|';
            std::string t = section->Chars.substr(static_cast<std::size_t>(l.Start), static_cast<std::size_t>(l.Count));
            for (char& c : t)
                if (c == DocChar::LineBreak)
                    c = '^';
                else if (c == DocChar::Image)
                    c = '#';
                else if (c == DocChar::FormControl)
                    c = '@';
            r += t;
        }
        return r;
    }
};

// An item that fails as a table with too many columns does.
class TFailingItem : public TPlacedItem {
public:
    using TPlacedItem::TPlacedItem;
    int Layout(TLayoutCanvas&, int, int, int, int, int, int, IndentManager&, int&, int&) override
    {
        throw EProcessError("Table has too many Columns");
    }
    void WidthRange(TLayoutCanvas&, int&, int&) override { throw EProcessError("Table has too many Columns"); }
};

// Sets the box of an object, with no spacing around it.
void SizeObject(TFloatingObj& Obj, int W, int H)
{
    Obj.ObjWidth = W;
    Obj.ObjHeight = H;
    Obj.HSpaceL = Obj.HSpaceR = Obj.VSpaceT = Obj.VSpaceB = 0;
}

// A float made by hand.
class TTestFloat : public TFloatingObj {
public:
    std::unique_ptr<TFloatingObj> CreateClone(TSectionList*) const override { return nullptr; }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The indent manager

TEST(IndentManager, RecordsApplyByRangeAndOwner)
{
    IndentManager m;
    m.Reset(0, 500);
    int blockA = 0, blockB = 0;
    m.CurrentID = &blockA;
    const int l = m.AddLeft(20, 10);
    m.AddRight(300, 10);
    m.CloseLeft(l, 50); // applies for 10 <= y < 49
    struct Case {
        const void* current;
        int y, left, right;
    } cases[] = {
        {&blockA, 9, 0, 500},  {&blockA, 10, 20, 300}, {&blockA, 48, 20, 300},
        {&blockA, 49, 0, 300}, {&blockB, 20, 0, 500},  {nullptr, 20, 0, 500},
    };
    for (const Case& c : cases) {
        m.CurrentID = c.current;
        EXPECT_EQ(m.LeftEdge(c.y), c.left) << c.y;
        EXPECT_EQ(m.RightEdge(c.y), c.right) << c.y;
    }
    EXPECT_EQ(m.Records(true)[0].EndY, 49);
}

// A block's records interleaved with other blocks' records: each block sees all of its own and none of
// theirs, before and after a Clear that keeps a few blocks' room and one that lets many go.
TEST(IndentManager, EachBlockSeesItsOwnInterleavedRecords)
{
    IndentManager m;
    for (const int others : {1, 40}) {
        m.Clear();
        m.Reset(0, 500);
        int a = 0;
        std::vector<int> blocks(static_cast<std::size_t>(others));
        m.CurrentID = &a;
        const int first = m.AddLeft(20, 0);
        m.CloseLeft(first, 100); // 0 <= y < 99
        for (int& b : blocks) {
            m.CurrentID = &b;
            m.AddLeft(200, 0);
            m.AddRight(250, 0);
        }
        m.CurrentID = &a;
        m.AddLeft(30, 50); // from 50 on, with the first while it lasts
        m.AddRight(400, 0);
        struct Case {
            int y, left, right;
        } cases[] = {{10, 20, 400}, {60, 30, 400}, {120, 30, 400}};
        for (const Case& c : cases) {
            m.CurrentID = &a;
            EXPECT_EQ(m.LeftEdge(c.y), c.left) << others << " " << c.y;
            EXPECT_EQ(m.RightEdge(c.y), c.right) << others << " " << c.y;
            for (int& b : blocks) {
                m.CurrentID = &b;
                EXPECT_EQ(m.LeftEdge(c.y), 200);
                EXPECT_EQ(m.RightEdge(c.y), 250);
            }
        }
        m.Clear();
        m.CurrentID = &a;
        EXPECT_EQ(m.LeftEdge(60), 0) << others;
        EXPECT_EQ(m.RightEdge(60), 500) << others;
    }
}

TEST(IndentManager, FloatsPlacesBottomsAndChanges)
{
    IndentManager m;
    m.Reset(0, 400);
    int ly = -1, ry = -1;
    m.ClearYs(ly, ry);
    EXPECT_EQ(ly, 0);
    EXPECT_EQ(ry, 0);
    EXPECT_EQ(m.NextChangeY(35), 35);
    EXPECT_EQ(m.FloatsBottom(), 0);

    TTestFloat left, right;
    left.Align = ALeft;
    SizeObject(left, 50, 30);
    left.HSpaceL = left.HSpaceR = 3;
    right.Align = ARight;
    SizeObject(right, 60, 80);
    right.HSpaceL = 2;
    m.AddFloat(10, left);
    m.AddFloat(10, right);
    EXPECT_EQ(left.Indent, 3);             // L - LeftBase + HSpaceL
    EXPECT_EQ(right.Indent, 400 - 62 + 2); // R := RightFloatPlace - W; Indent R + HSpaceL
    EXPECT_EQ(m.LeftEdge(10), 56);
    EXPECT_EQ(m.RightEdge(39), 338);
    EXPECT_EQ(m.LeftEdge(40), 0); // the left float ended at 40
    m.ClearYs(ly, ry);
    EXPECT_EQ(ly, 41);
    EXPECT_EQ(ry, 91);
    EXPECT_EQ(m.FloatsBottom(), 90);
    EXPECT_EQ(m.NextChangeY(10), 40);
    EXPECT_EQ(m.NextChangeY(40), 90);
    EXPECT_EQ(m.NextChangeY(90), 90);
}

TEST(IndentManager, FloatPlacesStopAtFloatingBlocks)
{
    IndentManager m;
    m.Reset(0, 400);
    // A right floating block at 300, and a left float record lying right of it.
    m.AddBlockFloat(0, 300, 6, 50);
    TTestFloat far;
    far.Align = ALeft;
    SizeObject(far, 350, 10);
    m.AddFloat(0, far); // left record at 350
    int limit = 0;
    EXPECT_EQ(m.LeftFloatPlace(5, &limit), 0); // 350 lies at or right of the block's 300: ignored
    EXPECT_EQ(limit, 300);
    EXPECT_EQ(m.LeftEdge(5), 350);
    // The mirror: a left floating block and a right record left of it.
    IndentManager n;
    n.Reset(0, 400);
    n.AddBlockFloat(0, 200, 5, 50);
    TTestFloat near;
    near.Align = ARight;
    SizeObject(near, 250, 10);
    n.AddFloat(0, near); // right record at 150
    EXPECT_EQ(n.RightFloatPlace(5, &limit), 400);
    EXPECT_EQ(limit, 200);
}

TEST(IndentManager, OpenRecordsHoldBelowTenMillionPixels)
{
    IndentManager m;
    m.Reset(0, 500);
    int block = 0;
    m.CurrentID = &block;
    m.AddLeft(40, 0);
    m.AddRight(400, 0);
    EXPECT_EQ(m.LeftEdge(20'000'000), 40);
    EXPECT_EQ(m.RightEdge(500'000'000), 400);
}

TEST(IndentManager, LookUpsVisitOnlyOpenRecords)
{
    // Many closed block records and ended floats: a look-up visits a bounded number of them.
    for (const int n : {1000, 2000, 4000}) {
        IndentManager m;
        m.Reset(0, 600);
        std::vector<int> blocks(static_cast<std::size_t>(n));
        std::vector<TTestFloat> floats(static_cast<std::size_t>(n / 10));
        int y = 0;
        for (int i = 0; i < n; ++i, y += 20) {
            m.CurrentID = &blocks[static_cast<std::size_t>(i)];
            const int l = m.AddLeft(10, y), r = m.AddRight(590, y);
            if (i % 10 == 0) {
                TTestFloat& f = floats[static_cast<std::size_t>(i / 10)];
                f.Align = ALeft;
                SizeObject(f, 30, 15);
                m.AddFloat(y, f);
            }
            m.Visits = 0;
            EXPECT_EQ(m.LeftEdge(y + 5), i % 10 == 0 ? 40 : 10); // the float stands at the block's edge
            m.RightEdge(y + 5);
            m.LeftFloatPlace(y + 5);
            EXPECT_LE(m.Visits, 12) << n;
            m.CloseLeft(l, y + 20);
            m.CloseRight(r, y + 20);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Line breaking

TEST(LineLayout, BreaksAtBlanksAndLineBreaks)
{
    struct Case {
        const char* html;
        int room;
        const char* lines;
    } cases[] = {
        {"aaaa bbbb cccc", 80, "aaaa bbbb |cccc"},
        {"aaaa bbbb cccc", 72, "aaaa |bbbb cccc"},
        {"aaaa bbbb cccc", 64, "aaaa |bbbb |cccc"},
        {"aaaa   bbbb", 40, "aaaa |bbbb"}, // collapsed blanks stay with the line they follow
        {"aaaa<br>bbbb", 200, "aaaa^|bbbb"},
        {"aaaaaaaaa<br>bb", 72, "aaaaaaaaa^|bb"},                    // the break lies just past what fits
        {"aaaaaaaaaaaaaaaaaaaa bb", 80, "aaaaaaaaaaaaaaaaaaaa |bb"}, // one overlong word alone
        {"abc", 1, "abc"},                                           // every line holds at least one character
        {"a b", 1, "a |b"},
    };
    for (const Case& c : cases) {
        Fixture f(c.html);
        ASSERT_NE(f.section, nullptr) << c.html;
        f.Layout(c.room);
        EXPECT_EQ(f.Lines(), c.lines) << c.html << " in " << c.room;
    }
}

TEST(LineLayout, OverlongWordReportsItsWidth)
{
    Fixture f("aaaaaaaaaaaaaaaaaaaa bb");
    EXPECT_EQ(f.Layout(80), 32);
    EXPECT_EQ(f.maxWidth, 160);
}

TEST(LineLayout, OverlongWordMovesBelowAFloat)
{
    Fixture f("aaaaaaaaaaaa");
    f.mgr.Clear();
    f.mgr.Reset(0, 120);
    f.mgr.AddLeft(0, 0);
    f.mgr.AddRight(120, 0);
    TTestFloat fl;
    fl.Align = ALeft;
    SizeObject(fl, 40, 50);
    f.mgr.AddFloat(0, fl);
    int curs = 0;
    const int h = f.section->Layout(f.canvas, 0, 0, 0, 0, 120, 0, f.mgr, f.maxWidth, curs);
    ASSERT_EQ(f.section->Lines.size(), 2u);
    EXPECT_EQ(f.section->Lines[0].Count, 0);
    EXPECT_EQ(f.section->Lines[0].TextHeight, 50);
    EXPECT_EQ(f.section->LineTop(1), 50);
    EXPECT_EQ(f.section->Lines[1].Indent, 0);
    EXPECT_EQ(h, 66);
}

TEST(LineLayout, FloatFillingTheRoomIsPlacedOnce)
{
    // The float takes the whole room, or more, and the text moves below it, a short text too: the float
    // must not be placed again at every try (which never ends), and it stays on the line at whose top it
    // took its room, as the paint draws it at the top of its line (on the text's line it would cover it).
    const struct {
        int floatWidth;
        std::string text;
    } cases[] = {{50, "aaaaaaaaaa"}, {70, "aaaaaaaaaa"}, {50, "aa"}};
    for (const auto& c : cases) {
        Fixture f("<img align=left src=x.gif>" + c.text);
        SizeObject(*f.section->Floats().Items(0), c.floatWidth, 20);
        f.Layout(50);
        int floats = 0;
        for (const IndentRec& r : f.mgr.Records(true))
            floats += r.ID == nullptr ? 1 : 0;
        EXPECT_EQ(floats, 2) << c.text; // the cell's own open record (no owner at the outer level) and the float
        // The float alone (no height), an empty line down to the float's bottom, then the text.
        ASSERT_EQ(f.section->Lines.size(), 3u) << c.text;
        EXPECT_EQ(f.Lines(), "#||" + c.text) << c.floatWidth;
        EXPECT_EQ(f.section->LineTop(0), 0) << c.text;
        EXPECT_EQ(f.section->Lines[1].Count, 0) << c.text;
        EXPECT_EQ(f.section->Lines[1].TextHeight, 20) << c.text;
        EXPECT_EQ(f.section->LineTop(2), 20) << c.text;
    }
}

TEST(LineLayout, ObjectsBreakLines)
{
    // An image that does not fit goes to the next line; a line starting with an object that does not
    // fit holds that object alone.
    Fixture f("aaaa<img src=x.gif>bb<img src=y.gif>");
    for (const auto& o : f.section->Floats())
        SizeObject(*o, 50, 20);
    f.Layout(60);
    EXPECT_EQ(f.Lines(), "aaaa|#|bb|#");
}

TEST(LineLayout, LeftFloatAtTheStart)
{
    Fixture f("<img align=left src=x.gif>aaaa bbbb cccc dddd");
    SizeObject(*f.section->Floats().Items(0), 40, 40);
    f.Layout(120);
    // The float takes its room on the first line; lines start at its right until its bottom.
    std::vector<int> indents;
    for (const LineRec& l : f.section->Lines)
        indents.push_back(l.Indent);
    EXPECT_EQ(f.Lines(), "#aaaa bbbb |cccc dddd");
    EXPECT_EQ(f.section->Lines[0].Indent, 40);
    EXPECT_EQ(f.section->Lines[1].Indent, 40); // y 16 < 40
    Fixture g("<img align=left src=x.gif>aaaa bbbb cccc dddd eeee ffff");
    SizeObject(*g.section->Floats().Items(0), 40, 20);
    g.Layout(120);
    EXPECT_EQ(g.section->Lines[1].Indent, 40); // y 16
    EXPECT_EQ(g.section->Lines[2].Indent, 0);  // y 32: below the float
}

TEST(LineLayout, MidLineFloatIsPlacedBelowTheLine)
{
    Fixture f("aaaa <img align=right src=x.gif>bbbb cccc dddd");
    TFloatingObj& img = *f.section->Floats().Items(0);
    SizeObject(img, 30, 30);
    f.Layout(200);
    EXPECT_EQ(img.DrawY, 0);
    // The float's record starts below the first line.
    EXPECT_EQ(f.mgr.RightEdge(10), 200);
    EXPECT_EQ(f.mgr.RightEdge(16), 170);
    EXPECT_EQ(img.Indent, 170);
    EXPECT_EQ(f.section->Lines[0].PaintHeight, 46);
}

TEST(LineLayout, ClearBelowALeftFloat)
{
    Fixture f("<p clear=left>aaaa");
    f.section->ClearKind = 1;
    f.mgr.Clear();
    f.mgr.Reset(0, 200);
    TTestFloat fl;
    fl.Align = ALeft;
    SizeObject(fl, 40, 50);
    f.mgr.AddFloat(0, fl);
    int curs = 0;
    const int h = f.section->Layout(f.canvas, 0, 10, 0, 0, 200, 0, f.mgr, f.maxWidth, curs);
    ASSERT_EQ(f.section->Lines.size(), 2u);
    EXPECT_EQ(f.section->Lines[0].Count, 0);
    EXPECT_EQ(f.section->Lines[0].TextHeight, 40); // (50 + 1) - 10 - 1
    EXPECT_EQ(f.section->Lines[1].Indent, 0);
    EXPECT_EQ(h, 56);
}

// Line breaking over every kind of stretch, at many widths, beside a float made before the text and
// without: a fingerprint of every line, object place and height, recorded when the line builder was
// known good. A change that moves one line, float or control anywhere shows here.
TEST(LineLayout, MixedParagraphsKeepTheirLines)
{
    const char* pages[] = {
        "aaaa <b>bbbb</b> <font size=6>cccc dd</font> eeeeeeeeeeeeeeeeeeee f<br>gg<br><br>hh ii",
        ("<img align=left src=a.gif>aaaa bbbb <img align=right src=b.gif>cccc dddd eeee <img src=c.gif>ffff "
         "<img align=middle src=d.gif>gg <img align=top src=e.gif>h <img align=bottom src=f.gif>"),
        "<img align=left src=a.gif><img align=left src=b.gif>xx yy zzzzzzzzzzzz <img align=right src=c.gif>w",
        "<p align=center>aa <input name=q> bbbb <input name=r>cc dd <sub>ee</sub> <sup>ff</sup> gg</p>",
        "<p align=right>aaaa bbbbbbbbbbbbbb <img src=x.gif> c&nbsp;d e</p>",
        "aaaaaaaaaaaa<img align=left src=a.gif>bbbbbbbbbbbbbbbbb cc<br>dd <img align=right src=b.gif>",
    };
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            digest ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
            digest *= 1099511628211ull;
        }
    };
    TFixedHost host(30, 20, AMiddle);
    for (const char* page : pages)
        for (const bool outerFloat : {false, true})
            for (int width = 1; width <= 420; width += 13) {
                Fixture f(page, &host);
                ASSERT_NE(f.section, nullptr) << page;
                int k = 0;
                for (const auto& o : f.section->Floats()) {
                    SizeObject(*o, 12 + 29 * k % 90, 10 + 13 * k % 45);
                    o->HSpaceL = k % 3;
                    o->VSpaceB = k % 2;
                    ++k;
                }
                f.mgr.Clear();
                f.mgr.Reset(0, width);
                f.mgr.Width = width;
                TTestFloat fl;
                if (outerFloat) {
                    fl.Align = ALeft;
                    SizeObject(fl, 40, 50);
                    f.mgr.AddFloat(0, fl);
                }
                int curs = 0;
                mix(f.section->Layout(f.canvas, 0, 0, 0, 0, width, 0, f.mgr, f.maxWidth, curs));
                mix(f.maxWidth);
                mix(f.section->PaintHeight());
                for (std::size_t i = 0; i < f.section->Lines.size(); ++i) {
                    const LineRec& l = f.section->Lines[i];
                    for (const int v : {l.Start, l.Count, l.TextHeight, l.Descent, l.SpaceBefore, l.SpaceAfter,
                                        l.PaintHeight, l.Indent, l.Width, f.section->LineTop(i)})
                        mix(v);
                }
                for (const auto& o : f.section->Floats())
                    for (const int v : {o->DrawY, o->Indent, o->ObjWidth})
                        mix(v);
                // A float that starts its line, after floats only, is painted at the line's top: it
                // took its room there.
                for (std::size_t i = 0; i < f.section->Lines.size(); ++i) {
                    const LineRec& l = f.section->Lines[i];
                    for (int p = l.Start; p < l.Start + l.Count; ++p) {
                        const TFloatingObj* o = f.section->Floats().ObjectAt(p);
                        if (!o || !o->Floats())
                            break;
                        const int top = f.section->LineTop(i);
                        const int bottom = top + o->ObjHeight + o->VSpaceT + o->VSpaceB;
                        bool placed = false;
                        for (const IndentRec& r : f.mgr.Records(o->Align == ALeft))
                            placed = placed || (r.ID == nullptr && r.StartY == top && r.EndY == bottom);
                        EXPECT_TRUE(placed) << page << " width " << width << " line " << i;
                    }
                }
                for (const TFormControlObj* c : f.section->Controls())
                    mix(c->DrawY);
                for (const bool left : {true, false})
                    for (const IndentRec& r : f.mgr.Records(left))
                        for (const int v : {r.X, r.StartY, r.EndY})
                            mix(v);
            }
    EXPECT_EQ(digest, 6409435006380316062u);
}

// ---------------------------------------------------------------------------------------------
// Vertical metrics and justification

TEST(LineLayout, VerticalMetrics)
{
    struct Case {
        const char* html;
        TAlignmentType align;
        int h, before, after;
    } cases[] = {
        {"aa<img src=x.gif>bb", AMiddle, 30, 7, 7},  {"aa<img src=x.gif>bb", ABaseline, 40, 28, 0},
        {"aa<img src=x.gif>bb", ABottom, 40, 28, 0}, {"aa<img src=x.gif>bb", ATop, 40, 0, 24},
        {"<img src=x.gif>", ABaseline, 40, 40, 0}, // a line of objects only has no text height
    };
    for (const Case& c : cases) {
        Fixture f(c.html);
        TFloatingObj& img = *f.section->Floats().Items(0);
        SizeObject(img, 10, c.h);
        img.Align = c.align;
        f.Layout(300);
        ASSERT_EQ(f.section->Lines.size(), 1u) << c.html;
        EXPECT_EQ(f.section->Lines[0].SpaceBefore, c.before) << c.html << " " << c.align;
        EXPECT_EQ(f.section->Lines[0].SpaceAfter, c.after) << c.html << " " << c.align;
    }
}

TEST(LineLayout, LineHeightAndBreakOnlyLines)
{
    Fixture f("aaaa");
    f.section->LineHeight = 30;
    f.Layout(300);
    EXPECT_EQ(f.section->Lines[0].SpaceBefore, 7);
    EXPECT_EQ(f.section->Lines[0].SpaceAfter, 7);
    // A line holding one break is text high, not an objects-only line.
    Fixture g("aaaa<br><br>bb");
    g.Layout(300);
    ASSERT_EQ(g.Lines(), "aaaa^|^|bb");
    EXPECT_EQ(g.section->Lines[1].TextHeight, 16);
}

// The line height a style asks for is kept in 16 bits: a larger one stops at the most that fits, a
// negative one asks for nothing.
TEST(LineLayout, StyledLineHeightIsClampedTo16Bits)
{
    struct Case {
        const char* html;
        int lineHeight, before, after;
    } cases[] = {
        {"<p style=\"line-height: 30px\">aaaa</p>", 30, 7, 7},
        {"<p style=\"line-height: 100000px\">aaaa</p>", 32767, (32767 - 16) / 2, 32767 - 16 - (32767 - 16) / 2},
        {"<p style=\"line-height: -40px\">aaaa</p>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f(c.html);
        ASSERT_NE(f.section, nullptr) << c.html;
        EXPECT_EQ(f.section->LineHeight, c.lineHeight) << c.html;
        f.Layout(300);
        EXPECT_EQ(f.section->Lines[0].SpaceBefore, c.before) << c.html;
        EXPECT_EQ(f.section->Lines[0].SpaceAfter, c.after) << c.html;
    }
}

TEST(LineLayout, ControlAlignment)
{
    struct Case {
        TAlignmentType align;
        int before, after;
    } cases[] = {{ABottom, 14, 0}, {ABaseline, 18, 0}, {AMiddle, 7, 7}, {ATop, 0, 14}};
    for (const Case& c : cases) {
        TFixedHost host(50, 30, c.align);
        Fixture f("aa<input name=q>bb", &host);
        ASSERT_EQ(f.section->Controls().size(), 1u);
        f.Layout(300);
        EXPECT_EQ(f.section->Lines[0].SpaceBefore, c.before) << c.align;
        EXPECT_EQ(f.section->Lines[0].SpaceAfter, c.after) << c.align;
        EXPECT_EQ(f.maxWidth, 300);
        EXPECT_EQ(f.section->Controls()[0]->DrawY, 0);
    }
    // A control that does not fit goes to the next line.
    TFixedHost host(50, 16, ABottom);
    Fixture f("aaaa<input name=q>", &host);
    f.Layout(60);
    EXPECT_EQ(f.Lines(), "aaaa|@");
}

TEST(LineLayout, Justification)
{
    struct Case {
        const char* html;
        int indent;
    } cases[] = {
        {"<p align=center>aaaa  </p>", (0 + 200 - 32) / 2},
        {"<p align=right>aaaa </p>", 200 - 32},
        {"<p>aaaa</p>", 0},
    };
    for (const Case& c : cases) {
        Fixture f(c.html);
        f.Layout(200);
        EXPECT_EQ(f.section->Lines[0].Indent, c.indent) << c.html;
        EXPECT_EQ(f.section->Lines[0].Width, 200) << c.html;
    }
}

TEST(LineLayout, FirstBaselineIsReportedOnce)
{
    Fixture f("aaaa");
    f.section->LineHeight = 30;
    int baseline = 0;
    f.doc.FirstBaseline = &baseline;
    f.Layout(300);
    EXPECT_EQ(baseline, 0 + 16 - 4 + 7);
    baseline = 5;
    f.Layout(300);
    EXPECT_EQ(baseline, 5); // written only while 0
    f.doc.FirstBaseline = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Width ranges and preformatted lines

TEST(WidthRange, TextSections)
{
    struct Case {
        const char* html;
        int min, max;
    } cases[] = {
        {"aa bbbb c", 32, 72},
        {"aa bbbb<br>cccccccccc d", 80, 96},
        {"aa<img src=x.gif>bbb", 40, 40 + 40}, // the image separates words and raises the minimum
        {"<nobr>aa<img src=x.gif>bbb</nobr>", 80, 80},
        {"aa <img align=left src=x.gif> b", 46, 40 + 46},
    };
    for (const Case& c : cases) {
        Fixture f(c.html);
        for (const auto& o : f.section->Floats()) {
            SizeObject(*o, 40, 20);
            if (o->Floats())
                o->HSpaceL = o->HSpaceR = 3;
        }
        int mn = 0, mx = 0;
        f.section->WidthRange(f.canvas, mn, mx);
        EXPECT_EQ(mn, c.min) << c.html;
        EXPECT_EQ(mx, c.max) << c.html;
    }
}

// Metrics with an overhang and advances that differ from byte to byte and from font to font.
class TOverhangCanvas : public TFixedLayoutCanvas {
public:
    TFontMetrics Measure(const TFontInfo& Font) override
    {
        TFontMetrics m = TFixedLayoutCanvas::Measure(Font);
        m.Overhang = EmOf(Font) / 5;
        return m;
    }
    const TAdvances& Advances(const TFontInfo& Font) override
    {
        const int em = EmOf(Font) + (Font.Bold ? 1 : 0);
        for (const auto& [e, t] : FTables)
            if (e == em)
                return *t;
        auto t = std::make_unique<TAdvances>();
        for (int c = 0; c < 256; ++c)
            (*t)[static_cast<std::size_t>(c)] = em / 2 + c % 7;
        FTables.emplace_back(em, std::move(t));
        return *FTables.back().second;
    }

private:
    std::vector<std::pair<int, std::unique_ptr<TAdvances>>> FTables;
};

// A section's range is its widest line and its widest word, each measured alone: a font change
// inside a word or a line takes a second overhang off, images that may break end words, controls and
// images that may not stay inside them.
TEST(WidthRange, IsTheWidestLineAndWordMeasuredAlone)
{
    const char* cases[] = {
        "plain words of some length",
        "wo<b>rd</b>s in t<big>wo fo</big>nts and <b>bold</b>",
        "first line<br>a much longer se<b>cond li</b>ne<br><br>x",
        "aa<img src=x.gif>bbb <nobr>cc<img src=x.gif>dd</nobr> e<input name=q>f",
        "<img align=left src=x.gif>float  then   spaced    words<br>",
    };
    TFixedHost host(30, 10, ABaseline);
    for (const char* html : cases) {
        TOverhangCanvas canvas;
        TSectionList doc(&canvas);
        doc.Host = &host;
        THtmlParser p;
        p.ParseHTMLText(doc, html);
        TSection* s = FirstSection(doc);
        ASSERT_NE(s, nullptr) << html;
        for (const auto& o : s->Floats())
            SizeObject(*o, 40, 20);
        int wantMax = 0, wantMin = 0, floats = 0;
        for (const auto& o : s->Floats())
            if (o->Floats())
                floats += o->ObjWidth;
            else
                wantMin = std::max(wantMin, o->ObjWidth);
        const std::string& t = s->Chars;
        for (int i = 0, start = 0; i <= s->Len(); ++i)
            if (i == s->Len() || t[static_cast<std::size_t>(i)] == DocChar::LineBreak) {
                wantMax = std::max(wantMax, s->TextWidth(canvas, start, false, i - start));
                start = i + 1;
            }
        auto separates = [](char c) { return c == DocChar::Image || c == DocChar::LineBreak || c == ' '; };
        for (int i = 0, j = 0; i < s->Len(); i = j) {
            while (i < s->Len() && separates(t[static_cast<std::size_t>(i)]))
                ++i;
            for (j = i; j < s->Len() && !separates(t[static_cast<std::size_t>(j)]);)
                ++j;
            if (j > i)
                wantMin = std::max(wantMin, s->TextWidth(canvas, i, false, j - i));
        }
        int mn = 0, mx = 0;
        s->WidthRange(canvas, mn, mx);
        EXPECT_EQ(mx, wantMax + floats) << html;
        EXPECT_EQ(mn, std::max(wantMin, floats)) << html;
    }
}

// A block adds its width and its sides across to its content's range: margins (an automatic one none),
// paddings and border widths (none without a border style).
TEST(WidthRange, BlocksAddTheirSides)
{
    struct Case {
        const char* style;
        int min, max;
    } cases[] = {
        {"margin-left:10px;margin-right:auto;padding:3px;border:2px solid", 32 + 20, 56 + 20},
        {"border-left-width:5px;padding-left:4px", 32 + 4, 56 + 4},
        {"width:100px;border:thin solid", 100 + 4, 100 + 4},
        {"width:20px;margin-right:1px", 32 + 1, 32 + 1},
    };
    for (const Case& c : cases) {
        Fixture f(std::string("<div style=\"") + c.style + "\">aa bbbb</div>");
        TBlock* div = nullptr;
        std::function<void(TCellBasic&)> find = [&](TCellBasic& cell) {
            for (const auto& item : cell)
                if (auto* b = dynamic_cast<TBlock*>(item.get()))
                    b->MyCell()->OwnerTag() == "div" ? void(div = b) : find(*b->MyCell());
        };
        find(f.doc);
        ASSERT_NE(div, nullptr) << c.style;
        int mn = 0, mx = 0;
        div->WidthRange(f.canvas, mn, mx);
        EXPECT_EQ(mn, c.min) << c.style;
        EXPECT_EQ(mx, c.max) << c.style;
    }
}

TEST(WidthRange, ContentAsWideAsAWidthCanBeKeepsItsSides)
{
    // The table's range is the widest a width can be; the list's indent and the sides saturate on it.
    for (const char* html : {"<div style=\"padding:3px\"><table width=5000000000><tr><td>x</table></div>",
                             "<ul style=\"padding:3px\"><li><table width=5000000000><tr><td>x</table></ul>"}) {
        Fixture f(html);
        int mn = 0, mx = 0;
        f.doc.WidthRange(f.canvas, mn, mx);
        EXPECT_EQ(mn, MaxDocY) << html;
        EXPECT_EQ(mx, MaxDocY) << html;
    }
}

TEST(WidthRange, PreformattedLines)
{
    Fixture f("<pre>" + std::string(400, 'x') + " yy</pre>");
    auto* pre = dynamic_cast<TPreFormated*>(f.section);
    ASSERT_NE(pre, nullptr);
    const int w = f.canvas.Advances(f.section->Fonts.Items(0)->TheFont())['x'];
    int mn = 0, mx = 0;
    pre->WidthRange(f.canvas, mn, mx);
    EXPECT_EQ(mx, 403 * w);
    EXPECT_EQ(mn, std::min(2000, 403 * w));
    f.Layout(40); // never wraps in a narrow room
    EXPECT_EQ(f.section->Lines.size(), 1u);
    EXPECT_EQ(f.maxWidth, 403 * w);
    // Wider than 32000 pixels it does break at blanks.
    Fixture g("<pre>" + std::string(3000, 'x') + " " + std::string(3000, 'y') + "</pre>");
    g.Layout(40);
    EXPECT_EQ(g.section->Lines.size(), 2u);
}

TEST(WidthRange, EmptyPreformattedLineIsAsHighAsItsPointSize)
{
    Fixture f("<pre>\n\nx</pre>");
    TPreFormated* empty =
        kovra_test::FirstItemOf<TPreFormated>(f.doc, [](const TPreFormated& p) { return p.Len() == 0; });
    ASSERT_NE(empty, nullptr);
    int mw = 0, curs = 0;
    EXPECT_EQ(empty->Layout(f.canvas, 0, 0, 0, 0, 300, 0, f.mgr, mw, curs), empty->BaseFont().Size);
}

// ---------------------------------------------------------------------------------------------
// Item lists, cells and blocks

TEST(CellLayout, FloatsMakeTheCellTaller)
{
    Fixture f("<img align=left src=x.gif>aa");
    TCell cell(&f.doc);
    cell.AddItem(f.section->CreateClone(&f.doc));
    auto* s = dynamic_cast<TSection*>(cell.Items(0));
    ASSERT_NE(s, nullptr);
    SizeObject(*s->Floats().Items(0), 40, 300);
    int mw = 0, curs = 7;
    EXPECT_EQ(cell.Layout(f.canvas, 10, 600, 800, mw, curs), 300); // max(16, 310 - 10)
    EXPECT_EQ(curs, 7 + 3);
    EXPECT_EQ(s->FirstChar(), 7); // the text starts where the cell does
}

TEST(CellLayout, FailingTableIsDroppedAndReportedOnce)
{
    Fixture f("<p>before</p><div><p>inside</p></div><p>after</p>");
    auto* div = dynamic_cast<TBlock*>(f.doc.Items(0));
    ASSERT_NE(div, nullptr); // the body
    TBlockCell& body = *div->MyCell();
    const int before = body.Count();
    body.AddItem(std::make_unique<TFailingItem>(&f.doc));
    // One more inside a table's box inside the nested block: the whole box goes.
    TBlock* nested = nullptr;
    for (const auto& item : body)
        if (auto* b = dynamic_cast<TBlock*>(item.get()); b && b->MyCell()->OwnerTag() == "div")
            nested = b;
    ASSERT_NE(nested, nullptr);
    TProperties props;
    TAttributeList attrs;
    auto failing = std::make_unique<TFailingItem>(&f.doc);
    auto table = std::make_unique<TTableBlock>(&f.doc, props, nested->MyCell(), failing.get(), attrs);
    table->MyCell()->AddItem(std::move(failing));
    nested->MyCell()->AddItem(std::move(table));
    const int nestedBefore = nested->MyCell()->Count();

    int mw = 0, curs = 0;
    const int h = f.doc.Layout(f.canvas, 0, 600, 800, mw, curs);
    EXPECT_EQ(body.Count(), before);
    EXPECT_EQ(nested->MyCell()->Count(), nestedBefore - 1);
    EXPECT_EQ(f.doc.LayoutMessages, std::vector<std::string>{"Table has too many Columns"});
    EXPECT_GT(h, 3 * 16);
    // The width-range path drops a failing item too.
    body.AddItem(std::make_unique<TFailingItem>(&f.doc));
    int mn = 0, mx = 0;
    body.WidthRange(f.canvas, mn, mx);
    EXPECT_EQ(body.Count(), before);
    EXPECT_EQ(f.doc.LayoutMessages.size(), 1u);
}

TEST(CellLayout, BlocksNarrowTheLinesOfFollowingText)
{
    Fixture f("<div style=\"float:left; width:100px\">x</div><p>aaaa bbbb cccc dddd eeee ffff</p>");
    int mw = 0, curs = 0;
    f.doc.Layout(f.canvas, 0, 400, 800, mw, curs);
    TSection* para =
        kovra_test::FirstItemOf<TSection>(f.doc, [](const TSection& s) { return s.Chars.rfind("aaaa", 0) == 0; });
    ASSERT_NE(para, nullptr);
    // The paragraph's first line starts right of the floating block.
    EXPECT_GE(para->Lines[0].Indent, 100);
}

// Text beside a floating block in a block with margins keeps clear of the float's margin box, also when
// the float has a top margin, border or padding (above which its own content edges do not apply).
TEST(CellLayout, TextKeepsClearOfFloatingBlocks)
{
    struct Case {
        const char* style;
        bool right;
    } cases[] = {
        {"float:left", false},
        {"float:left; border:3px solid; padding:4px; margin-top:6px", false},
        {"float:right", true},
        {"float:right; border:3px solid; padding:4px", true},
        {"float:right; margin-top:6px; margin-left:5px", true},
    };
    for (const Case& c : cases) {
        Fixture f(std::string("<div style=\"margin:0 30px\"><div style=\"width:100px; ") + c.style +
                  "\">x</div><p>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll</p></div>");
        int mw = 0, curs = 0;
        f.doc.Layout(f.canvas, 0, 400, 800, mw, curs);
        const TBlock* div = kovra_test::FirstItemOf<TBlock>(f.doc, [](const TBlock& B) { return B.IsFloating(); });
        const TBlock* p =
            kovra_test::FirstItemOf<TBlock>(f.doc, [](const TBlock& B) { return B.MyCell()->OwnerTag() == "p"; });
        ASSERT_TRUE(div && p) << c.style;
        const TSection* para = kovra_test::FirstItemOf<TSection>(*p->MyCell());
        ASSERT_TRUE(para && !para->Lines.empty()) << c.style;
        const TBlock::TBoxInts m = div->BoxInts();
        const int fx = kovra_test::ContentXOf(f.doc, *div);
        const int boxLeft = fx - m[piPaddingLeft] - m[piBorderLeftWidth] - m[piMarginLeft];
        const int boxRight = fx + div->ContentWidth + m[piPaddingRight] + m[piBorderRightWidth] + m[piMarginRight];
        const LineRec& line = para->Lines[0];
        const int start = kovra_test::ContentXOf(f.doc, *p) + line.Indent;
        const std::string text =
            para->Chars.substr(static_cast<std::size_t>(line.Start), static_cast<std::size_t>(line.Count));
        const int end = start + 8 * static_cast<int>(text.find_last_not_of(' ') + 1);
        EXPECT_LT(line.Count, para->Len()) << c.style; // the first line stands beside the float
        if (c.right)
            EXPECT_LE(end, boxLeft) << c.style;
        else
            EXPECT_GE(start, boxRight) << c.style;
    }
}

// A floating box pulled by a negative margin over a float as wide as the page (a side bar beside the
// page's column) keeps its text between its own edges, from its top, as one beside no float does.
TEST(CellLayout, FloatPulledOverAFloatKeepsItsText)
{
    const char* cases[] = {
        "<body style=\"margin:0\"><div style=\"float:left; width:100%\">main</div>"
        "<div style=\"float:left; width:100px; margin-left:-100%\">aaaa bbbb cccc dddd</div>",
        "<body style=\"margin:8px\"><div style=\"float:left; width:100%\">main</div>"
        "<div style=\"float:left; width:100px; margin-left:-100%\">aaaa bbbb cccc dddd</div>",
        "<body style=\"margin:8px\"><div style=\"float:right; width:100%\">main</div>"
        "<div style=\"float:right; width:100px; margin-right:-100%\">aaaa bbbb cccc dddd</div>",
    };
    for (const char* html : cases) {
        Fixture f(html);
        int mw = 0, curs = 0;
        f.doc.Layout(f.canvas, 0, 400, 800, mw, curs);
        const TSection* s =
            kovra_test::FirstItemOf<TSection>(f.doc, [](const TSection& S) { return S.Chars.rfind("aaaa", 0) == 0; });
        const TBlock* bar = kovra_test::FirstItemOf<TBlock>(
            f.doc, [](const TBlock& B) { return B.IsFloating() && B.ContentWidth == 100; });
        ASSERT_TRUE(s && bar) << html;
        EXPECT_EQ(s->TopY(), bar->AnchorTop) << html;
        ASSERT_EQ(s->Lines.size(), 2u) << html; // "aaaa bbbb " and "cccc dddd" in 100 pixels
        for (const LineRec& line : s->Lines) {
            EXPECT_EQ(line.Indent, 0) << html;
            EXPECT_EQ(line.Width, 100) << html;
        }
    }
}

// An absolutely placed box right of the page's edge (a narrow window) keeps its text between its own
// edges, as one that fits the page does.
TEST(CellLayout, AbsoluteBoxRightOfThePageKeepsItsText)
{
    for (const int left : {200, 500}) {
        Fixture f("<div style=\"position:absolute; top:0; left:" + std::to_string(left) +
                  "px; width:100px\">aaaa bbbb cccc dddd</div>");
        int mw = 0, curs = 0;
        f.doc.Layout(f.canvas, 0, 400, 800, mw, curs);
        const TSection* s = kovra_test::FirstItemOf<TSection>(f.doc);
        ASSERT_NE(s, nullptr) << left;
        ASSERT_EQ(s->Lines.size(), 2u) << left; // "aaaa bbbb " and "cccc dddd" in 100 pixels
        for (const LineRec& line : s->Lines) {
            EXPECT_EQ(line.Indent, 0) << left;
            EXPECT_EQ(line.Width, 100) << left;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Work counters

TEST(LayoutWork, MeasuringGrowsWithTheText)
{
    for (const bool objects : {false, true}) {
        int64_t previous = 0;
        for (const int n : {20000, 40000, 80000}) {
            std::string html = "<p>";
            for (int i = 0; html.size() < static_cast<std::size_t>(n); ++i)
                html += "word" + std::to_string(i % 100) + " ";
            if (objects)
                html += "<img src=x.gif><input name=q>";
            Fixture f(html);
            f.canvas.MeasuredChars = 0;
            f.Layout(600);
            const int64_t measured = f.canvas.MeasuredChars;
            EXPECT_LE(measured, 3 * int64_t(f.section->Len())) << n;
            if (previous > 0) {
                EXPECT_LE(measured, 2 * previous + 1000) << n;
            }
            previous = measured;
        }
    }
}

TEST(LayoutWork, IndentVisitsStayBoundedAsParagraphsDouble)
{
    double previous = 0;
    for (const int n : {500, 1000, 2000}) {
        std::string html;
        for (int i = 0; i < n; ++i)
            html += i % 10 == 0 ? "<p><img align=left src=x.gif>para text here</p>" : "<p>para text here</p>";
        TFixedLayoutCanvas canvas;
        TSectionList doc(&canvas);
        THtmlParser p;
        p.ParseHTMLText(doc, html);
        int mw = 0, curs = 0;
        doc.OwnIndent().Visits = 0;
        doc.Layout(canvas, 0, 600, 800, mw, curs);
        const double perPara = double(doc.OwnIndent().Visits) / n;
        if (previous > 0) {
            EXPECT_LE(perPara, previous * 1.2 + 1) << n;
        }
        previous = perPara;
    }
}

TEST(LayoutWork, IndentVisitsStayBoundedAsNestingDoubles)
{
    // Each block's look-ups see its own records and the open floats, never one record per enclosing
    // block: the records visited per level stay the same as the nesting doubles.
    double previous = 0;
    for (const int depth : {64, 128, 256}) {
        std::string html;
        for (int i = 0; i < depth; ++i)
            html += "<div>Level " + std::to_string(i) + " text ";
        html += "innermost";
        TFixedLayoutCanvas canvas;
        TSectionList doc(&canvas);
        THtmlParser p;
        p.ParseHTMLText(doc, html);
        int mw = 0, curs = 0;
        doc.OwnIndent().Visits = 0;
        doc.Layout(canvas, 0, 600, 800, mw, curs);
        const double perLevel = double(doc.OwnIndent().Visits) / depth;
        EXPECT_GT(perLevel, 0) << depth;
        EXPECT_LE(perLevel, 16) << depth;
        if (previous > 0) {
            EXPECT_LE(perLevel, previous * 1.1 + 1) << depth;
        }
        previous = perLevel;
    }
}

TEST(LayoutWork, WidthRangesStayLinearInTheNestingDepth)
{
    // Every block measures its content before laying it out; nested blocks ask for the same ranges
    // again within the pass.
    for (const int depth : {60, 120, 240}) {
        std::string html;
        for (int i = 0; i < depth; ++i)
            html += "<div>word" + std::to_string(i) + " ";
        html += "innermost";
        TFixedLayoutCanvas canvas;
        TSectionList doc(&canvas);
        THtmlParser p;
        p.ParseHTMLText(doc, html);
        int mw = 0, curs = 0;
        doc.Layout(canvas, 0, 600, 800, mw, curs);
        const uint64_t first = doc.WidthRangeWork;
        EXPECT_LE(first, uint64_t(3 * depth + 20)) << depth;
        // Nothing changed: the next pass, at another width, measures nothing again.
        doc.Layout(canvas, 0, 300, 800, mw, curs);
        EXPECT_EQ(doc.WidthRangeWork, first) << depth;
        // Once the ranges no longer hold, it measures afresh, and no more than the first.
        doc.RangesChanged();
        doc.Layout(canvas, 0, 300, 800, mw, curs);
        EXPECT_EQ(doc.WidthRangeWork, 2 * first) << depth;
    }
}

TEST(LayoutWork, KeptWidthRangesStayWithTheirOwnList)
{
    // The document keeps the ranges of the lists it measured under numbers the lists hold. Once the
    // numbers are handed out afresh, a list must not take the range now kept under its old number.
    TFixedLayoutCanvas canvas;
    TSectionList doc(&canvas);
    THtmlParser p;
    p.ParseHTMLText(doc, "<div>a</div><div>a much longer line of words</div>");
    std::vector<TBlockCell*> lists;
    for (const auto& item : *doc.Items(0)->AsBlock()->MyCell())
        if (TBlock* b = item->AsBlock())
            lists.push_back(b->MyCell());
    ASSERT_EQ(lists.size(), 2u);
    doc.InLayout = true;
    int shortMin = 0, shortMax = 0, longMin = 0, longMax = 0, mn = 0, mx = 0;
    lists[0]->WidthRange(canvas, shortMin, shortMax);
    doc.RangesChanged();
    lists[1]->WidthRange(canvas, longMin, longMax);
    ASSERT_GT(longMax, shortMax);
    const uint64_t work = doc.WidthRangeWork;
    lists[0]->WidthRange(canvas, mn, mx);
    EXPECT_EQ(mn, shortMin);
    EXPECT_EQ(mx, shortMax);
    EXPECT_GT(doc.WidthRangeWork, work);
    // Both kept now: asked again, neither measures.
    const uint64_t kept = doc.WidthRangeWork;
    lists[1]->WidthRange(canvas, mn, mx);
    EXPECT_EQ(mx, longMax);
    lists[0]->WidthRange(canvas, mn, mx);
    EXPECT_EQ(mx, shortMax);
    EXPECT_EQ(doc.WidthRangeWork, kept);
    doc.InLayout = false;
}

TEST(LayoutWork, KeptWidthRangesFollowTheCanvas)
{
    // The same canvas measures wider between two layouts: the second pass must not reuse the ranges.
    class TWidening : public TFixedLayoutCanvas {
    public:
        const TAdvances& Advances(const TFontInfo& Font) override
        {
            if (!Wide)
                return TFixedLayoutCanvas::Advances(Font);
            FWide.fill(16);
            return FWide;
        }
        bool Wide = false;

    private:
        TAdvances FWide{};
    };
    TWidening canvas;
    TSectionList doc(&canvas);
    THtmlParser p;
    p.ParseHTMLText(doc, "<div><div>abcdefghij</div></div>");
    int mw = 0, curs = 0;
    std::vector<int> widths;
    for (const bool wide : {false, true}) {
        canvas.Wide = wide;
        doc.Layout(canvas, 0, 50, 800, mw, curs);
        TBlock* outer = dynamic_cast<TBlock*>(dynamic_cast<TBlock*>(doc.Items(0))->MyCell()->Items(0));
        ASSERT_NE(outer, nullptr);
        widths.push_back(outer->ContentWidth);
    }
    EXPECT_EQ(widths, (std::vector<int>{80, 160})); // the word is wider than the room
}

// A table's column widths follow its cells' width ranges. After each change below, a layout again
// with the ranges kept from the layout before gives the widths of a layout that measures every range
// afresh, and the change shows in them.
TEST(LayoutWork, KeptWidthRangesNeverOutliveWhatTheyMeasured)
{
    struct Page {
        TFixedHost host{40, 16, ABottom};
        TFixedLayoutCanvas canvas;
        TSectionList doc{&canvas};
        ThtmlTable* table = nullptr;
        TSection* text = nullptr; // the first cell's first text
        explicit Page(const std::string& Cell)
        {
            doc.Host = &host;
            THtmlParser p;
            p.ParseHTMLText(doc, "<table><tr><td>" + Cell + "</td><td>two words</td></tr></table>");
            std::function<void(TCellBasic&)> find = [&](TCellBasic& cell) {
                for (const auto& item : cell)
                    if (auto* tb = dynamic_cast<TTableBlock*>(item.get()); tb && !table)
                        table = TableOf(*tb);
                    else if (auto* b = dynamic_cast<TBlock*>(item.get()))
                        find(*b->MyCell());
            };
            find(doc);
            if (table)
                text = FirstSection(*table->Rows[0]->Cells[0]->Cell);
        }
        std::vector<int> Widths(TLayoutCanvas& Canvas)
        {
            int mw = 0, curs = 0;
            doc.Layout(Canvas, 0, 2000, 800, mw, curs);
            return table->Widths();
        }
    };
    // A canvas twice as wide as the fixed one.
    class TDoubled : public TFixedLayoutCanvas {
    public:
        const TAdvances& Advances(const TFontInfo& Font) override
        {
            FDoubled = TFixedLayoutCanvas::Advances(Font);
            for (int& a : FDoubled)
                a *= 2;
            return FDoubled;
        }

    private:
        TAdvances FDoubled{};
    };
    struct Case {
        const char* change;
        std::string cell;
        std::function<TLayoutCanvas*(Page&)> apply; // the canvas of the next layouts (nil: the page's)
        std::function<void(Page&)> prepare;         // before the first layout (may be empty)
    };
    TDoubled doubled;
    const Case cases[] = {
        {"a canvas that measures wider", "some text", [&](Page&) { return &doubled; }, nullptr},
        {"characters appended", "some text",
         [](Page& P) {
             TokenObj t;
             for (const char c : std::string(" and more"))
                 t.AddChar(c, 0);
             P.text->AppendRun(t);
             return nullptr;
         },
         nullptr},
        {"a visited link's larger font", "<a href=\"x\">a link</a>",
         [](Page& P) {
             P.text->Fonts.Items(0)->MarkVisited(true);
             return nullptr;
         },
         [](Page& P) {
             TFontObj& run = *P.text->Fonts.Items(0);
             TFontInfo big = run.NormalFont();
             big.Size = 24;
             run.SetLinkFonts(run.UrlTarget(), run.NormalFont(), big);
         }},
        {"a picture's size arriving", "text <img src=\"a.gif\"> text",
         [](Page& P) {
             SizeObject(*P.text->Floats().Items(0), 300, 20);
             return nullptr;
         },
         nullptr},
        {"a form control growing", "<input type=text>",
         [](Page& P) {
             static_cast<TFixedControl*>(P.text->Controls().at(0))->W = 250;
             return nullptr;
         },
         nullptr},
        {"an item added", "some text",
         [](Page& P) {
             // Made outside the document, so that only adding it tells.
             auto longer = P.text->CreateClone(nullptr);
             TokenObj t;
             for (const char c : std::string(" in a longer line"))
                 t.AddChar(c, 0);
             static_cast<TSection&>(*longer).AppendRun(t);
             P.table->Rows[0]->Cells[0]->Cell->AddItem(std::move(longer));
             return nullptr;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        Page page(c.cell);
        ASSERT_NE(page.text, nullptr) << c.change;
        if (c.prepare)
            c.prepare(page);
        const std::vector<int> before = page.Widths(page.canvas);
        TLayoutCanvas* canvas = c.apply(page);
        TLayoutCanvas& next = canvas ? *canvas : page.canvas;
        const std::vector<int> kept = page.Widths(next);
        page.doc.RangesChanged();
        EXPECT_EQ(kept, page.Widths(next)) << c.change;
        EXPECT_NE(kept, before) << c.change;
    }
}

// ---------------------------------------------------------------------------------------------
// Blocks

namespace {

struct BlockPage {
    TFixedLayoutCanvas canvas;
    TSectionList doc{&canvas};
    int height = 0, maxWidth = 0;
    explicit BlockPage(const std::string& Html, int Width = 600)
    {
        THtmlParser p;
        p.ParseHTMLText(doc, Html);
        int curs = 0;
        height = doc.Layout(canvas, 0, Width, 800, maxWidth, curs);
    }
    // The first block whose content list has Tag and (when given) holds text starting with Text.
    TBlock* Block(const std::string& Tag, const std::string& Text = "")
    {
        TBlock* found = nullptr;
        std::function<void(TCellBasic&)> walk = [&](TCellBasic& cell) {
            for (const auto& item : cell)
                if (auto* b = dynamic_cast<TBlock*>(item.get())) {
                    TSection* s = FirstSection(*b->MyCell());
                    if (!found && b->MyCell()->OwnerTag() == Tag &&
                        (Text.empty() || (s && s->Chars.rfind(Text, 0) == 0)))
                        found = b;
                    walk(*b->MyCell());
                }
        };
        walk(doc);
        return found;
    }
    TBlock* Body() { return dynamic_cast<TBodyBlock*>(doc.Items(0)); }
    int ContentX(const TBlock& B) const { return kovra_test::ContentXOf(doc, B); }
    TSection* Text(const std::string& Start)
    {
        TSection* found = nullptr;
        std::function<void(TCellBasic&)> walk = [&](TCellBasic& cell) {
            for (const auto& item : cell) {
                if (auto* s = dynamic_cast<TSection*>(item.get()); s && !found && s->Chars.rfind(Start, 0) == 0)
                    found = s;
                if (auto* b = dynamic_cast<TBlock*>(item.get()))
                    walk(*b->MyCell());
            }
        };
        walk(doc);
        return found;
    }
};

} // namespace

TEST(BlockLayout, AutoMarginsCentreAndRightAlign)
{
    BlockPage centred("<div style=\"width:200px; margin-left:auto; margin-right:auto\">x</div>");
    TBlock* div = centred.Block("div");
    ASSERT_NE(div, nullptr);
    const int body = centred.Body()->ContentWidth;
    EXPECT_EQ(div->ContentWidth, 200);
    EXPECT_EQ(centred.ContentX(*div) - centred.ContentX(*centred.Body()), (body - 200) / 2);
    BlockPage right("<div style=\"width:200px; margin-left:auto; margin-right:0\">x</div>");
    EXPECT_EQ(right.ContentX(*right.Block("div")) - right.ContentX(*right.Body()), body - 200);
}

TEST(BlockLayout, ListContentStartsWellRightOfTheEdge)
{
    BlockPage page("<ul style=\"margin-left:10px\"><li>item</li></ul>");
    TSection* item = page.Text("item");
    ASSERT_NE(item, nullptr);
    TBlock* list = page.Block("ul");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->ListIndent);
    // 35 right of the edge the floats leave (the page's edge here), not of the margins' 20.
    EXPECT_EQ(page.ContentX(*page.Body()) + 10, 20);
    EXPECT_EQ(page.ContentX(*list), 35);
    EXPECT_EQ(item->Lines[0].Indent, 0);
}

TEST(BlockLayout, PositionedBlocks)
{
    // An absolutely positioned block takes no room in the flow; a relative one keeps its room.
    BlockPage absolute("<div style=\"position:absolute; top:10px; left:20px\">abs</div><p>after</p>");
    BlockPage none("<p>after</p>");
    ASSERT_NE(absolute.Text("after"), nullptr);
    EXPECT_EQ(absolute.Text("after")->TopY(), none.Text("after")->TopY());
    EXPECT_EQ(absolute.Block("div")->ContentWidth, 3 * 8); // shrinks to its widest line

    BlockPage relative("<div style=\"position:relative; top:10px\">rel</div><p>after</p>");
    BlockPage plain("<div>rel</div><p>after</p>");
    EXPECT_EQ(relative.Text("rel")->TopY(), plain.Text("rel")->TopY() + 10);
    EXPECT_EQ(relative.Text("after")->TopY(), plain.Text("after")->TopY());
}

TEST(BlockLayout, HiddenBlocksKeepTheirRoom)
{
    BlockPage hidden("<div style=\"visibility:hidden\">one</div><p>after</p>");
    BlockPage shown("<div>one</div><p>after</p>");
    EXPECT_TRUE(hidden.Block("div")->Hidden);
    EXPECT_EQ(hidden.Text("after")->TopY(), shown.Text("after")->TopY());
}

TEST(BlockLayout, ClearedBlockStartsBelowTheFloat)
{
    BlockPage page("<img align=left src=x.gif><div style=\"clear:left\">below</div>");
    TSection* first = FirstSection(page.doc);
    ASSERT_NE(first, nullptr);
    // The picture has no size until it is fetched: give it one and lay out again.
    SizeObject(*first->Floats().Items(0), 40, 100);
    int mw = 0, curs = 0;
    page.doc.Layout(page.canvas, 0, 600, 800, mw, curs);
    TBlock* div = page.Block("div");
    ASSERT_NE(div, nullptr);
    EXPECT_GT(div->ClearAddon(), 0);
    EXPECT_GE(page.Text("below")->TopY(), first->Floats().Items(0)->DrawY + 100);
}
