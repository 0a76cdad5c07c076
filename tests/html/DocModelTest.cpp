// Tests of the document model: white-space collapsing in text sections, preformatted lines, inline
// objects and form controls, rules, empty sections, source runs, font runs and margin collapsing.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "html/DocBlocks.h"
#include "html/DocModel.h"
#include "html/DocTables.h"
#include "html/HtmlBuilder.h"
#include "html/HtmlParse.h"
#include "html/LayoutCanvas.h"

namespace {

// Appends pieces; "|" separates tokens, "^" is a line break (8), "~" a NOBR blank (5).
std::string Collapse(const std::vector<std::string>& tokens, bool noBreak)
{
    TSectionList doc;
    TProperties props;
    doc.NoBreak = noBreak;
    TSection s(&doc, nullptr, props, nullptr, &doc);
    int pos = 0;
    for (const std::string& piece : tokens) {
        TokenObj t;
        for (char c : piece)
            t.AddChar(c == '^' ? DocChar::LineBreak : c == '~' ? DocChar::NoBrBlank : c, pos++);
        s.AppendRun(t);
    }
    std::string out;
    for (char c : s.Chars)
        out += c == DocChar::LineBreak ? '^' : c == DocChar::NoBreakSpace ? '_' : c;
    return out;
}

TEST(DocModel, WhiteSpaceCollapsing)
{
    struct Case {
        std::vector<std::string> tokens;
        bool noBreak;
        const char* want;
    } cases[] = {
        {{"a", " ", " ", "b"}, false, "a b"},
        {{" a"}, false, "a"},
        {{"a", "^", " b"}, false, "a^b"},
        {{"a", " ", "^", " ", "b"}, false, "a^b"},
        {{"a", "~", "~", "b"}, true, "a_b"},
        {{"~a"}, true, "a"},
        {{"a~ b"}, true, "a b"},
        {{"a ~b"}, true, "a b"},
        {{"a", "~", "^"}, true, "a^"},
        {{""}, false, ""},
        {{"\xE0", " ", "\xFF"}, false, "\xE0 \xFF"}, // bytes over 127 stay text
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collapse(c.tokens, c.noBreak), c.want) << c.want;
}

TEST(DocModel, PreformattedLineKeepsTokensUpTo20000)
{
    TSectionList doc;
    TProperties props;
    TPreFormated s(&doc, nullptr, props, nullptr, &doc);
    TokenObj t;
    for (int i = 0; i < 100; ++i)
        t.AddChar(' ', i);
    for (int i = 0; i < 202; ++i)
        s.AppendRun(t);
    EXPECT_EQ(s.Len(), 20100); // appended while the line held exactly 20000
}

TEST(DocModel, FloatingImageDropsFollowingBlank)
{
    TSectionList doc;
    TProperties props;
    TSection s(&doc, nullptr, props, nullptr, &doc);
    TAttributeList a;
    a.Add(std::make_unique<TAttribute>(Symb::AlignAttr, 0, "LEFT"));
    s.InsertImage(a, &doc, 0);
    TokenObj t;
    t.AddChar(' ', 1);
    t.AddChar('w', 2);
    s.AppendRun(t);
    EXPECT_EQ(s.Chars, std::string("\x04w"));
}

TEST(DocModel, FormControlKinds)
{
    struct Case {
        Symb which;
        const char* type;
        const char* size;
        bool multiple;
        TFormControlKind kind;
        const char* chars;
    } cases[] = {
        {Symb::Input, nullptr, nullptr, false, TFormControlKind::Edit, "\x02"},
        {Symb::Input, "Password", nullptr, false, TFormControlKind::Edit, "\x02"},
        {Symb::Input, "file", nullptr, false, TFormControlKind::Edit, "\x02"},
        {Symb::Input, "SUBMIT", nullptr, false, TFormControlKind::Button, "\x02"},
        {Symb::Input, "hidden", nullptr, false, TFormControlKind::Hidden, ""},
        {Symb::Input, "image", nullptr, false, TFormControlKind::Image, "\x04"},
        {Symb::Select, nullptr, "2", false, TFormControlKind::ListBox, "\x02"},
        {Symb::Select, nullptr, "1", false, TFormControlKind::Combo, "\x02"},
        {Symb::Select, nullptr, "1", true, TFormControlKind::ListBox, "\x02"},
        {Symb::TextArea, nullptr, nullptr, false, TFormControlKind::TextArea, "\x02"},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TProperties props;
        TSection s(&doc, nullptr, props, nullptr, &doc);
        TAttributeList a;
        if (c.type)
            a.Add(std::make_unique<TAttribute>(Symb::TypeAttr, 0, c.type));
        if (c.size)
            a.Add(std::make_unique<TAttribute>(Symb::SizeAttr, AttributeNumber(c.size), c.size));
        if (c.multiple)
            a.Add(std::make_unique<TAttribute>(Symb::MultipleAttr, 0, ""));
        TFormControlObj* fc = s.InsertFormControl(c.which, a, &doc, 0);
        ASSERT_NE(fc, nullptr);
        EXPECT_EQ(fc->Kind, c.kind) << (c.type ? c.type : "");
        EXPECT_EQ(s.Chars, c.chars);
    }
}

TEST(DocModel, EmptySectionIsDroppedAndLeavesTheLinkList)
{
    TSectionList doc;
    TProperties props;
    TUrlTarget link;
    link.Assign("a.html", "");
    auto s = std::make_unique<TSection>(&doc, nullptr, props, &link, &doc);
    EXPECT_EQ(doc.LinkList.size(), 1u);
    doc.AddItem(std::move(s));
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_TRUE(doc.LinkList.empty());
    doc.AddItem(nullptr);
    EXPECT_EQ(doc.Count(), 0);
}

TEST(DocModel, SourceRunsCompressPositions)
{
    TSectionList doc;
    TProperties props;
    auto s = std::make_unique<TSection>(&doc, nullptr, props, nullptr, &doc);
    TokenObj t;
    for (int p : {10, 11, 12, 20, 21, 5})
        t.AddChar('x', p);
    s->AppendRun(t);
    TSection* raw = s.get();
    doc.AddItem(std::move(s));
    ASSERT_EQ(raw->SourceRuns().size(), 3u);
    EXPECT_EQ(raw->SourceRuns()[1].CharPos, 3);
    EXPECT_EQ(raw->SourceRuns()[1].SourcePos, 20);
    EXPECT_EQ(raw->Fonts.SourceIndexRoom(), raw->SourceRuns().size()); // kept at its size
}

// The runs are made as the text comes in: a piece that goes on from the offset where the last one ended
// joins its run, anything else starts one.
TEST(DocModel, SourceRunsJoinAcrossAppendedPieces)
{
    struct Case {
        std::vector<std::vector<int>> pieces;
        std::vector<std::pair<int, int>> runs; // (character, source offset)
    };
    const Case cases[] = {
        {{{10, 11, 12}, {13, 14}}, {{0, 10}}},
        {{{10, 11}, {20, 21}, {22}}, {{0, 10}, {2, 20}}},
        {{{5}, {5}}, {{0, 5}, {1, 5}}},
        {{{7, 8}, {3}, {4, 9}}, {{0, 7}, {2, 3}, {4, 9}}},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TProperties props;
        auto s = std::make_unique<TSection>(&doc, nullptr, props, nullptr, &doc);
        for (const auto& piece : c.pieces) {
            TokenObj t;
            for (int p : piece)
                t.AddChar('x', p);
            s->AppendRun(t);
        }
        TSection* raw = s.get();
        doc.AddItem(std::move(s));
        std::vector<std::pair<int, int>> runs;
        for (const IndexObj& r : raw->SourceRuns())
            runs.emplace_back(r.CharPos, r.SourcePos);
        EXPECT_EQ(runs, c.runs) << c.pieces.size() << " pieces, first at " << c.pieces[0][0];
    }
}

TEST(DocModel, PreformattedLineKeepsNoSourceIndex)
{
    TSectionList doc;
    TProperties props;
    auto s = std::make_unique<TPreFormated>(&doc, nullptr, props, nullptr, &doc);
    TokenObj t;
    for (int p : {10, 11, 30})
        t.AddChar('x', p);
    s->AppendRun(t);
    TPreFormated* raw = s.get();
    doc.AddItem(std::move(s));
    EXPECT_EQ(raw->Chars, "xxx");
    EXPECT_TRUE(raw->SourceRuns().empty());
    EXPECT_EQ(raw->Fonts.SourceIndexRoom(), 0u); // no index part in the runs' block
    raw->SetFirstChar(0);
    EXPECT_EQ(raw->DocToSource(1), -1);
}

// Every font run of the text sections under Cell, in document order, with the length of its section's
// text when Lens is given.
void CollectRuns(const TCellBasic& Cell, std::vector<const TFontObj*>& Runs, std::vector<int>* Lens = nullptr)
{
    for (const auto& item : Cell) {
        if (const auto* s = dynamic_cast<const TSection*>(item.get())) {
            for (const auto& f : s->Fonts) {
                Runs.push_back(f);
                if (Lens)
                    Lens->push_back(s->Len());
            }
        } else if (const auto* b = dynamic_cast<const TBlock*>(item.get())) {
            CollectRuns(*b->MyCell(), Runs, Lens);
        }
    }
}

// The first text section under Cell, in document order (nil: none).
const TSection* FirstText(const TCellBasic& Cell)
{
    for (const auto& item : Cell) {
        if (const auto* s = dynamic_cast<const TSection*>(item.get()))
            return s;
        if (const auto* b = dynamic_cast<const TBlock*>(item.get()))
            if (const TSection* s = FirstText(*b->MyCell()))
                return s;
    }
    return nullptr;
}

// The runs and the source index grow in turn in one block: each growth moves both. Every character
// still maps back to itself in the source, every listed link is a run kept, and the complete section's
// block holds no spare room for index entries.
TEST(DocModel, SourceIndexAndRunsGrowInOneBlock)
{
    std::string html = "<p>";
    for (int i = 0; i < 40; ++i)
        html += i % 3 == 0   ? "<a href=u" + std::to_string(i) + ">L" + std::to_string(i) + "</a> "
                : i % 3 == 1 ? "<b>B" + std::to_string(i) + "</b>&amp; "
                             : "t" + std::to_string(i) + " <!-- -->";
    html += "</p>";
    TSectionList doc;
    THtmlParser parser;
    parser.ParseHTMLText(doc, html);
    const TSection* s = FirstText(doc);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->Fonts.Count(), 30);
    EXPECT_GT(s->SourceRuns().size(), 60u);
    EXPECT_EQ(s->Fonts.SourceIndexRoom(), s->SourceRuns().size());
    const TSourceIndex index = s->SourceRuns();
    std::size_t at = 0;
    for (int c = 0; c < s->Len(); ++c) {
        while (at + 1 < index.size() && index[at + 1].CharPos <= c)
            ++at;
        const std::size_t source = static_cast<std::size_t>(index[at].SourcePos + c - index[at].CharPos);
        const char ch = s->Chars[static_cast<std::size_t>(c)];
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            ASSERT_EQ(html.at(source), ch) << "character " << c;
        }
    }
    std::vector<const TFontObj*> runs;
    CollectRuns(doc, runs);
    EXPECT_EQ(doc.LinkList.size(), 14u);
    for (const TFontObj* link : doc.LinkList)
        EXPECT_NE(std::find(runs.begin(), runs.end(), link), runs.end());
}

// A text's pictures and controls are kept in front of its runs' block: they stay as the runs and the
// source index grow after them, and a copy of the text has its own.
TEST(DocModel, ObjectsStayWithTheRunsAsTheyGrow)
{
    TSectionList doc;
    THtmlParser parser;
    parser.ParseHTMLText(doc,
                         "<p>a<img src=x.gif> <input name=q> <b>b</b> <i>c</i> <a href=u>d</a> e <b>f</b>"
                         " <i>g</i> h</p>");
    const TSection* s = FirstText(doc);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->Fonts.Count(), 4);
    for (const TSection* t : {s, static_cast<const TSection*>(nullptr)}) {
        std::unique_ptr<TSectionBase> copy;
        if (!t) {
            copy = s->CreateClone(&doc);
            t = dynamic_cast<const TSection*>(copy.get());
            ASSERT_NE(t, nullptr);
            EXPECT_NE(&t->Floats(), &s->Floats());
        }
        ASSERT_EQ(t->Floats().Count(), 1);
        EXPECT_EQ(t->Floats().Items(0)->Pos, 1);
        ASSERT_EQ(t->Controls().size(), 1u);
        EXPECT_EQ(t->Chars[static_cast<std::size_t>(t->Controls()[0]->Pos)], DocChar::FormControl);
        EXPECT_EQ(t->Fonts.Count(), s->Fonts.Count());
    }
}

TEST(DocModel, RunsShareOneRecordPerFontOfTheDocument)
{
    auto doc = std::make_unique<TSectionList>();
    THtmlParser parser;
    parser.ParseHTMLText(*doc, "<p><b>a</b> b <b>c</b> <a href=x>d</a> <a href=y>e</a></p><p><b>f</b> g</p>");
    std::vector<const TFontObj*> runs;
    CollectRuns(*doc, runs);
    std::vector<const TFontObj*> bold, plain;
    for (const TFontObj* r : runs)
        if (r->LinkUrl().empty())
            (r->NormalFont().Bold ? bold : plain).push_back(r);
    ASSERT_EQ(bold.size(), 3u);
    ASSERT_GE(plain.size(), 2u);
    for (const TFontObj* r : bold)
        EXPECT_EQ(&r->NormalFont(), &bold[0]->NormalFont());
    EXPECT_NE(&plain[0]->NormalFont(), &bold[0]->NormalFont());
    ASSERT_EQ(doc->LinkList.size(), 2u);
    const TFontObj& x = *doc->LinkList[0];
    const TFontObj& y = *doc->LinkList[1];
    ASSERT_NE(x.HoverFont(), nullptr);
    EXPECT_EQ(x.HoverFont(), y.HoverFont());
    EXPECT_EQ(x.VisitedFont(), y.VisitedFont());
    EXPECT_EQ(&x.NormalFont(), &y.NormalFont());
    EXPECT_FALSE(*x.HoverFont() == x.NormalFont());

    // A print copy holds records of its own: it keeps its fonts when the page it came from goes.
    auto copy = TSectionList::CreateClone(*doc);
    doc.reset();
    runs.clear();
    CollectRuns(*copy, runs);
    int copiedBold = 0;
    for (const TFontObj* r : runs)
        copiedBold += r->NormalFont().Bold && r->LinkUrl().empty();
    EXPECT_EQ(copiedBold, 3);
}

// A link broken into runs by a bold part: every run keeps the link and its own normal font, the bold
// run hovers and shows visited in bold, the others in the link's plain fonts; a run after the link has
// no link fonts. A print copy keeps each run's link and normal font.
TEST(DocModel, RunsOfOneLinkKeepTheirOwnHoverAndVisitedFonts)
{
    TSectionList doc;
    THtmlParser parser;
    parser.ParseHTMLText(doc, "<p><a href=x>a<b>b</b>c</a>d</p>");
    std::vector<const TFontObj*> runs;
    CollectRuns(doc, runs);
    ASSERT_EQ(runs.size(), 4u);
    {
        const auto copy = TSectionList::CreateClone(doc);
        std::vector<const TFontObj*> copied;
        CollectRuns(*copy, copied);
        ASSERT_EQ(copied.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(copied[i]->LinkUrl(), i < 3 ? "x" : "");
            EXPECT_EQ(copied[i]->NormalFont().Bold, i == 1);
            EXPECT_NE(copied[i]->NormalRecord(), runs[i]->NormalRecord());
        }
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i]->NormalFont().Bold, i == 1);
        EXPECT_EQ(runs[i]->LinkUrl(), "x");
        EXPECT_EQ(runs[i]->UrlTarget().ID, runs[0]->UrlTarget().ID);
        ASSERT_NE(runs[i]->HoverFont(), nullptr);
        ASSERT_NE(runs[i]->VisitedFont(), nullptr);
        EXPECT_EQ(runs[i]->HoverFont()->Bold, i == 1);
        EXPECT_EQ(runs[i]->VisitedFont()->Bold, i == 1);
    }
    EXPECT_EQ(runs[0]->HoverFont(), runs[2]->HoverFont());
    EXPECT_TRUE(runs[3]->LinkUrl().empty());
    EXPECT_EQ(runs[3]->HoverFont(), nullptr);
    EXPECT_EQ(runs[3]->VisitedFont(), nullptr);

    // Visiting and hovering show those fonts.
    auto* bold = const_cast<TFontObj*>(runs[1]);
    bold->MarkVisited(true);
    EXPECT_EQ(&bold->TheFont(), bold->VisitedFont());
    bold->MarkHover(true);
    EXPECT_EQ(&bold->TheFont(), bold->HoverFont());
    bold->MarkHover(false);
    EXPECT_EQ(&bold->TheFont(), bold->VisitedFont());
}

// Metrics by point size: height 2 per point, leading 1, overhang the size, descent a quarter.
class TSizeMeasurer : public TFontMeasurer {
public:
    TFontMetrics Measure(const TFontInfo& Font) override
    {
        ++Calls;
        return {2 * Font.Size, 1, Font.Size, Font.Size / 4};
    }
    int Calls = 0;
};

// A link's target stays with every run of it, with the records made for other fonts and those made
// again when a run joins a document; each target is held once however many links name it, and goes
// when the last of them does.
TEST(DocModel, RunsKeepTheTargetsOfTheirLinks)
{
    const std::size_t before = TRunLink::HeldTargetCount();
    {
        TSectionList doc;
        THtmlParser parser;
        parser.ParseHTMLText(doc,
                             "<p><a href=x target=main>a<b>b</b></a> <a href=y target=main>c</a> "
                             "<a href=z target=side>d</a> <a href=w>e</a></p>");
        std::vector<const TFontObj*> runs;
        CollectRuns(doc, runs);
        std::vector<std::string> targets;
        for (const TFontObj* r : runs)
            if (r->HasLink())
                targets.push_back(r->LinkUrl() + ":" + r->UrlTarget().Target);
        EXPECT_EQ(targets, (std::vector<std::string>{"x:main", "x:main", "y:main", "z:side", "w:"}));
        EXPECT_EQ(TRunLink::HeldTargetCount(), before + 2);

        // A run made without a document takes the document's font records when it joins one.
        TSizeMeasurer measurer;
        TSectionList other(&measurer);
        TProperties props;
        TSection loose(nullptr, nullptr, props, nullptr, nullptr);
        TFontObj* run = loose.Fonts.Items(0);
        TUrlTarget link;
        link.Assign("v", "side");
        run->SetLinkFonts(link, run->NormalFont(), run->NormalFont());
        loose.OwnerList = &other;
        run->UpdateMetrics(&other);
        EXPECT_EQ(run->HoverFont(), &other.InternFont(run->NormalFont())->Font);
        EXPECT_EQ(run->UrlTarget().Target, "side");
        EXPECT_EQ(run->LinkID(), link.ID);
        loose.OwnerList = nullptr;
    }
    EXPECT_EQ(TRunLink::HeldTargetCount(), before);
}

// A run takes the metrics of the font it shows when they are read (made, a new font, visiting); a
// hover changes the font shown but keeps the metrics. Each font is measured once per document.
TEST(DocModel, RunsReadTheMetricsOfTheFontShownWhenTheyAreTaken)
{
    TSizeMeasurer measurer;
    TSectionList doc(&measurer);
    TProperties props;
    TSection s(&doc, nullptr, props, nullptr, &doc);
    TFontObj* run = s.Fonts.Items(0);
    TFontInfo normal = run->NormalFont(), hover = normal, visited = normal;
    normal.Size = 10;
    hover.Size = 20;
    visited.Size = 30;
    run->ReplaceFont(normal);
    TUrlTarget link;
    link.Assign("x", "");
    run->SetLinkFonts(link, hover, visited);

    struct Step {
        const char* What;
        std::function<void()> Do;
        int Shown, Measured; // point sizes of the font shown and of the metrics
    };
    const Step steps[] = {
        {"hover", [&] { run->MarkHover(true); }, 20, 10},
        {"visit while hovered", [&] { run->MarkVisited(true); }, 20, 20},
        {"leave", [&] { run->MarkHover(false); }, 30, 20},
        {"visit again", [&] { run->MarkVisited(true); }, 30, 30},
        {"unvisit", [&] { run->MarkVisited(false); }, 10, 10},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.What);
        st.Do();
        EXPECT_EQ(run->TheFont().Size, st.Shown);
        int descent = -1;
        EXPECT_EQ(run->GetHeight(descent), 2 * st.Measured + 1);
        EXPECT_EQ(descent, st.Measured / 4);
        EXPECT_EQ(run->CharHeight(), 2 * st.Measured);
        EXPECT_EQ(run->Overhang(), st.Measured);
    }
    const int calls = measurer.Calls;
    TSection other(&doc, nullptr, props, nullptr, &doc);
    other.Fonts.Items(0)->ReplaceFont(visited);
    EXPECT_EQ(other.Fonts.Items(0)->FontHeight(), 61);
    EXPECT_EQ(measurer.Calls, calls);

    // Without a document nothing is measured; once the section belongs to one, its fonts are.
    TSection loose(nullptr, nullptr, props, nullptr, nullptr);
    TFontObj* looseRun = loose.Fonts.Items(0);
    looseRun->ReplaceFont(hover);
    EXPECT_EQ(looseRun->FontHeight(), 0);
    loose.OwnerList = &doc;
    looseRun->UpdateMetrics(&doc);
    EXPECT_EQ(looseRun->FontHeight(), 41);
    EXPECT_EQ(looseRun->Descent(), 5);
    EXPECT_EQ(measurer.Calls, calls);
    loose.OwnerList = nullptr; // not in the document's lists
}

// The arrays behind the sections' lines: values survive growth, copies are
// their own, clearing keeps the block, and fitting an empty array lets the block go.
TEST(PackedArray, KeepsItsValuesThroughGrowthCopiesAndFitting)
{
    TPackedArray<IndexObj> a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
    for (int i = 0; i < 1000; ++i)
        a.push_back({i, -i});
    for (std::size_t i = 0; i < 1000; ++i)
        a.push_back(a[i]); // a value of the array itself, also when the block grows (at 1024)
    ASSERT_EQ(a.size(), 2000u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].CharPos, static_cast<int>(i % 1000));
        ASSERT_EQ(a[i].SourcePos, -static_cast<int>(i % 1000));
    }
    TPackedArray<IndexObj> b = a;
    b[0].CharPos = 77;
    EXPECT_EQ(a[0].CharPos, 0);
    EXPECT_EQ(b.back().SourcePos, a.back().SourcePos);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), a.size());
    a.pop_back();
    EXPECT_EQ(a.size(), 1999u);
    const std::size_t kept = a.capacity();
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), kept);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 0u);
    TPackedArray<IndexObj> c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c[0].CharPos, 77);
    c = a;
    EXPECT_TRUE(c.empty());
}

// An array may put its first value into a slot someone else holds: it reads it there, moves into a
// block of its own as it grows, and never frees the slot (which here lies on the stack).
TEST(PackedArray, TakesASlotForItsFirstValueAndLeavesIt)
{
    TPackedArray<IndexObj, int>::TSlot slot;
    TPackedArray<IndexObj, int> a;
    EXPECT_TRUE(a.UseSlot(slot, {1, 2}));
    EXPECT_TRUE(a.InSlot());
    EXPECT_FALSE(a.UseSlot(slot, {3, 4})); // it has one
    EXPECT_EQ(static_cast<const void*>(a.data()),
              static_cast<const void*>(slot.Bytes + sizeof(slot) - sizeof(IndexObj)));
    *a.Extra() = 9;
    TPackedArray<IndexObj, int> copy = a;
    EXPECT_FALSE(copy.InSlot());
    a.push_back({5, 6});
    EXPECT_FALSE(a.InSlot());
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].SourcePos, 2);
    EXPECT_EQ(a[1].CharPos, 5);
    EXPECT_EQ(*a.Extra(), 9);
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(*copy.Extra(), 9);
    TPackedArray<IndexObj, int> b;
    b.UseSlot(slot, {7, 8});
    TPackedArray<IndexObj, int> moved = std::move(b);
    EXPECT_TRUE(moved.InSlot());
    moved = std::move(copy); // lets the slot go without freeing it
    EXPECT_FALSE(moved.InSlot());
    EXPECT_EQ(moved[0].CharPos, 1);
    b.UseSlot(slot, {7, 8});
    b.shrink_to_fit();
    EXPECT_EQ(b.size(), 1u);
    // Emptied, the slot takes a value again, its head value kept; a second value moves the two out.
    *b.Extra() = 4;
    for (int round = 0; round < 2; ++round) {
        round == 0 ? b.clear() : b.pop_back();
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(b.capacity(), 1u);
        b.push_back({10 + round, 11});
        EXPECT_TRUE(b.InSlot());
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b.back().CharPos, 10 + round);
        EXPECT_EQ(*b.Extra(), 4);
    }
    b.push_back({12, 13});
    EXPECT_FALSE(b.InSlot());
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].CharPos, 11);
    EXPECT_EQ(b[1].CharPos, 12);
    EXPECT_EQ(*b.Extra(), 4);
    TPackedArray<IndexObj, int> empty;
    empty.UseSlot(slot, {1, 1});
    empty.clear();
    const TPackedArray<IndexObj, int> copied = empty; // nothing to copy: no block
    EXPECT_EQ(copied.capacity(), 0u);
}

// A head value set before any value (a text's place, laid out into no lines) takes a block of no room;
// the slot taken for the first value carries it on and the block goes, and growing carries it out again.
TEST(PackedArray, CarriesAHeadValueMadeFirstIntoItsSlot)
{
    TPackedArray<IndexObj, int>::TSlot slot;
    TPackedArray<IndexObj, int> a;
    a.MakeExtra() = 3;
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.MakeExtra(), 3); // made once
    EXPECT_TRUE(a.UseSlot(slot, {1, 2}));
    EXPECT_TRUE(a.InSlot());
    EXPECT_EQ(*a.Extra(), 3);
    EXPECT_EQ(a[0].SourcePos, 2);
    a.push_back({4, 5});
    EXPECT_FALSE(a.InSlot());
    EXPECT_EQ(*a.Extra(), 3);
    EXPECT_EQ(a[1].SourcePos, 5);
}

// The value in the head of a block (a section keeps its paint x with its lines): none without a block,
// kept through growth, fitting, clearing and copies.
TEST(PackedArray, KeepsItsHeadValueWithItsBlock)
{
    TPackedArray<LineRec, int> a;
    EXPECT_EQ(a.Extra(), nullptr);
    a.push_back({});
    *a.Extra() = -5;
    for (int i = 0; i < 100; ++i)
        a.push_back({});
    a.shrink_to_fit();
    a.clear();
    ASSERT_NE(a.Extra(), nullptr);
    EXPECT_EQ(*a.Extra(), -5);
    a.push_back({});
    const TPackedArray<LineRec, int> b = a;
    EXPECT_EQ(*b.Extra(), -5);
    a.clear();
    a.shrink_to_fit();
    EXPECT_EQ(a.Extra(), nullptr);
}

// A cell's item list: a single item lives in the list's pointer (room for one, no block), the second
// brings a block; the items keep their order through growth, removal at the front, middle and end and
// fitting, and a list back to one item lets its block go.
TEST(ItemList, KeepsItsItemsInOrderFromOneToManyAndBack)
{
    std::vector<std::unique_ptr<TSectionBase>> owned;
    std::vector<TSectionBase*> want;
    for (int i = 0; i < 9; ++i) {
        owned.push_back(std::make_unique<TPage>(nullptr));
        want.push_back(owned.back().get());
    }
    TItemList list;
    const auto listed = [&list] {
        std::vector<TSectionBase*> v;
        for (const TOwnedItem& o : list)
            v.push_back(o.get());
        EXPECT_EQ(v.size(), list.size());
        return v;
    };
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    list.push_back({want[0]});
    EXPECT_EQ(listed(), std::vector<TSectionBase*>(want.begin(), want.begin() + 1));
    EXPECT_EQ(list.capacity(), 1u);
    for (std::size_t i = 1; i < want.size(); ++i)
        list.push_back({want[i]});
    EXPECT_EQ(listed(), want);
    EXPECT_EQ(list.capacity(), 16u);
    list.shrink_to_fit();
    EXPECT_EQ(list.capacity(), 9u);
    EXPECT_EQ(listed(), want);

    // Removed from the front, the middle and the end, down to one item and none, then filled again.
    for (const std::size_t at : {0u, 3u, 6u, 2u, 0u, 1u, 2u, 0u}) {
        list.erase(at);
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(listed(), want);
    }
    EXPECT_EQ(list.capacity(), 1u); // the block went with the second item
    EXPECT_EQ(list[0].get(), owned[6].get());
    list.erase(0);
    EXPECT_TRUE(list.empty());
    list.push_back({owned[1].get()});
    list.push_back({owned[2].get()});
    EXPECT_EQ(listed(), (std::vector<TSectionBase*>{owned[1].get(), owned[2].get()}));
    EXPECT_EQ(list.capacity(), 2u);
}

// Runs begun by an end tag that no text followed are dropped when the section ends, and leave the
// document's link list with them: every run holds a character, and every listed link is a run kept.
TEST(DocModel, RunsThatStartAtTheEndOfTheirTextAreDropped)
{
    struct Row {
        const char* Html;
        std::vector<int> Starts; // the positions of the runs kept, section after section
        std::size_t Links;
    };
    const Row rows[] = {
        {"<p>a <b>b</b></p>", {0, 2}, 0},
        {"<p>a <a href=x>b</a></p>", {0, 2}, 1},
        {"<p>a <a href=x></a></p>", {0}, 0},
        {"<p>a <a href=x>b</p>", {0, 2}, 1},
        {"<p><b>a</b></p><p>b</p>", {0, 0}, 0},
        {"<pre>a <b>b</b>\nc <a href=x>d</a>\n</pre>", {0, 2, 0, 2, 0}, 1},
        // Runs that move as their section grows take the link list with them.
        {"<p><a href=a>1</a> <a href=b>2</a> <a href=c>3</a> <a href=d>4</a> <a href=e>5</a></p>",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Html);
        TSectionList doc;
        THtmlParser parser;
        parser.ParseHTMLText(doc, row.Html);
        std::vector<const TFontObj*> runs;
        std::vector<int> lens;
        CollectRuns(doc, runs, &lens);
        std::vector<int> starts;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            starts.push_back(runs[i]->Pos);
            EXPECT_TRUE(runs[i]->Pos == 0 || runs[i]->Pos < lens[i]);
        }
        EXPECT_EQ(starts, row.Starts);
        ASSERT_EQ(doc.LinkList.size(), row.Links);
        for (const TFontObj* link : doc.LinkList)
            EXPECT_NE(std::find(runs.begin(), runs.end(), link), runs.end());
    }
}

// An index of links in one text section: each time its runs move, the link list follows them in one
// walk over the section's own links, so the work grows with the links, not with their square, also
// behind a paragraph of other links.
TEST(DocModel, LinkListFollowsMovedRunsInLinearWork)
{
    double previous = 0;
    for (const int links : {2000, 4000, 8000}) {
        SCOPED_TRACE(links);
        std::string page = "<p><a href=a>first</a> <a href=b>second</a></p><p>";
        for (int i = 0; i < links; ++i)
            page += "<a href=\"p" + std::to_string(i) + ".html\">Page " + std::to_string(i) + "</a><br>\n";
        TSectionList doc;
        THtmlParser parser;
        parser.ParseHTMLText(doc, page);
        std::vector<const TFontObj*> runs, linked;
        CollectRuns(doc, runs);
        for (const TFontObj* run : runs)
            if (run->Listed)
                linked.push_back(run);
        ASSERT_EQ(doc.LinkList.size(), std::size_t(links) + 2);
        EXPECT_TRUE(std::equal(linked.begin(), linked.end(), doc.LinkList.begin(), doc.LinkList.end()));
        const double perLink = double(doc.LinkMoveWork) / links;
        EXPECT_LE(perLink, 4.0);
        if (previous > 0) {
            EXPECT_LE(perLink, previous * 1.1);
        }
        previous = perLink;
    }
}

// Link fonts are kept for the few link styles a page uses: with more styles than are kept, each
// coming back after others pushed it out, and a style inside bold text, every run shows the fonts
// its own style gives.
TEST(DocModel, LinksShowTheFontsOfTheirOwnStyle)
{
    constexpr int styles = 12;
    // Red equal to blue (either byte order reads alike); styles share their link or hover colours in part.
    const auto color = [](int Style, int Kind) {
        const int shade = Kind == 0 ? Style / 3 : Kind == 1 ? Style / 2 : Style;
        return 0x10001 * (shade + 1) + 0x100 * Kind;
    };
    const auto hex = [](int C) {
        char b[8];
        std::snprintf(b, sizeof b, "%06x", C);
        return std::string(b);
    };
    std::string page = "<style>";
    for (int k = 0; k < styles; ++k)
        page += "a.c" + std::to_string(k) + ":link { color: #" + hex(color(k, 0)) + " } a.c" + std::to_string(k) +
                ":hover { color: #" + hex(color(k, 1)) + " } a.c" + std::to_string(k) + ":visited { color: #" +
                hex(color(k, 2)) + " }\n";
    page += "</style><p>";
    std::vector<std::pair<int, bool>> want; // style, bold
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < styles; ++k) {
            const bool bold = k % 5 == round;
            const std::string a = "<a class=c" + std::to_string(k) + " href=x" + std::to_string(k) + ">l</a> ";
            page += bold ? "<b>" + a + "</b>" : a;
            want.emplace_back(k, bold);
        }
    TSectionList doc;
    THtmlParser parser;
    parser.ParseHTMLText(doc, page);
    ASSERT_EQ(doc.LinkList.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const TFontObj& run = *doc.LinkList[i];
        const auto [k, bold] = want[i];
        ASSERT_NE(run.HoverFont(), nullptr);
        ASSERT_NE(run.VisitedFont(), nullptr);
        const TFontInfo* fonts[] = {&run.NormalFont(), run.HoverFont(), run.VisitedFont()};
        for (int kind = 0; kind < 3; ++kind) {
            EXPECT_EQ(static_cast<int>(fonts[kind]->Color & 0xFFFFFF), color(k, kind)) << kind;
            EXPECT_EQ(fonts[kind]->Bold, bold) << kind;
        }
    }
}

TEST(DocModel, RuleAttributes)
{
    struct Case {
        const char* size;
        const char* width;
        int height;
        const char* widthProp;
    } cases[] = {
        {"0", "150%", 2, ""},
        {"25", "50%", 2, "50%"},
        {"5", "300", 5, ""},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TProperties props;
        TAttributeList a;
        a.Add(std::make_unique<TAttribute>(Symb::SizeAttr, AttributeNumber(c.size), c.size));
        a.Add(std::make_unique<TAttribute>(Symb::WidthAttr, AttributeNumber(c.width), c.width));
        THorzLine line(&doc, &a, props);
        EXPECT_EQ(line.RuleHeight, c.height);
        EXPECT_EQ(props.Props[piWidth].AsText(), c.widthProp);
    }
}

TEST(DocModel, MarginCollapsing)
{
    struct Case {
        int bottom, top, want;
    } cases[] = {{10, 20, 20}, {-5, 20, 15}, {-5, -8, -8}};
    for (const Case& c : cases) {
        TSectionList doc;
        TProperties p1, p2;
        p1.Props[piMarginBottom] = int32_t(c.bottom);
        p2.Props[piMarginTop] = int32_t(c.top);
        auto first = std::make_unique<TBlock>(&doc, p1, &doc);
        TBlock* f = first.get();
        doc.AddItem(std::move(first));
        TBlock second(&doc, p2, &doc);
        EXPECT_EQ(second.BoxValues[piMarginTop].AsInt(), c.want);
        EXPECT_EQ(f->BoxValues[piMarginBottom].AsInt(), 0);
    }
}

// Blocks with the same box values share one record; collapsing a margin of one block leaves the
// record of the others alone.
TEST(DocModel, BlocksShareBoxValuesUntilOneChanges)
{
    TSectionList doc;
    TProperties p;
    p.Props[piMarginBottom] = int32_t(10);
    p.Props[piPaddingLeft] = int32_t(3);
    TBlock a(&doc, p, nullptr), b(&doc, p, nullptr);
    const TBoxVariants& shared = a.BoxValues;
    EXPECT_EQ(&shared, &static_cast<const TBoxVariants&>(b.BoxValues));
    a.ZeroBottomMargin();
    EXPECT_EQ(a.BoxValues[piMarginBottom].AsInt(), 0);
    EXPECT_EQ(b.BoxValues[piMarginBottom].AsInt(), 10);
    EXPECT_EQ(b.BoxValues[piPaddingLeft].AsInt(), 3);
    TBlock c(&doc, p, nullptr);
    c.ZeroBottomMargin(); // the same values as a's now: a's record
    EXPECT_EQ(&static_cast<const TBoxVariants&>(a.BoxValues), &static_cast<const TBoxVariants&>(c.BoxValues));
    // Without a document each block keeps its own.
    TBlock d(nullptr, p, nullptr), e(nullptr, p, nullptr);
    d.ZeroBottomMargin();
    EXPECT_EQ(e.BoxValues[piMarginBottom].AsInt(), 10);
    // A copy keeps its record after the document and every other holder are gone (a print copy).
    std::unique_ptr<TSectionBase> copy;
    {
        TSectionList source;
        TBlock f(&source, p, nullptr);
        copy = f.CreateClone(nullptr);
    }
    EXPECT_EQ(copy->AsBlock()->BoxValues[piPaddingLeft].AsInt(), 3);
}

// Blocks resolved alike share one record, a slot changed on one leaves the others as they were, and
// layouts at many widths do not pile up records that no block holds.
TEST(DocModel, ResolvedBoxesAreSharedAndDoNotPileUp)
{
    TSectionList doc;
    TProperties p;
    p.Props[piWidth] = "50%";
    p.Props[piPaddingLeft] = int32_t(3);
    TBlock a(&doc, p, nullptr), b(&doc, p, nullptr);
    a.ConvertBox(600, 400);
    b.ConvertBox(600, 400);
    EXPECT_EQ(&a.BoxInts().Slots, &b.BoxInts().Slots);
    a.SetBoxInt(piMarginLeft, 7);
    EXPECT_EQ(a.BoxInt(piMarginLeft), 7);
    EXPECT_EQ(b.BoxInt(piMarginLeft), 0);
    EXPECT_EQ(b.BoxInt(piWidth), 300);
    for (int w = 100; w < 5100; ++w) {
        a.ConvertBox(w, 400);
        b.ConvertBox(w, 400);
    }
    EXPECT_EQ(a.BoxInt(piWidth), 2550);
    EXPECT_EQ(b.BoxInt(piPaddingLeft), 3);
    EXPECT_LE(doc.ResolvedBoxCount(), 512u);
}

TEST(DocModel, CentredAndRightAlignedWidths)
{
    TFixedLayoutCanvas canvas;
    TSectionList doc;
    TProperties p;
    p.Props[piWidth] = int32_t(200);
    p.Props[piMarginLeft] = "auto";
    p.Props[piMarginRight] = "auto";
    TBlock b(&doc, p, &doc);
    EXPECT_EQ(b.ResolveWidths(canvas, 600, 400, b.ConvertBox(600, 400)), 200);
    EXPECT_EQ(b.BoxInt(piMarginLeft), 200);
    p.Props[piMarginRight] = int32_t(0);
    TBlock r(&doc, p, &doc);
    r.ResolveWidths(canvas, 600, 400, r.ConvertBox(600, 400));
    EXPECT_EQ(r.BoxInt(piMarginLeft), 400);
}

TEST(DocModel, ResolvedBoxReadsBackEverySlotAsStored)
{
    const int values[] = {0,     1,       -1,         INT16_MAX,      -INT16_MAX, INT16_MIN, INT16_MAX + 1,
                          40000, -100000, AutoMarker, AutoMarker + 1, INT_MAX,    INT_MIN,   int(NoColor)};
    // The colours and border styles come from the box values, whatever the resolved box was given.
    TBoxVariants styled;
    styled[piBackgroundColor] = int32_t(0x123456);
    styled[piBorderColor] = "inherit";
    for (int i = piBorderTopStyle; i <= piBorderLeftStyle; ++i)
        styled[i] = int32_t(i - piBorderTopStyle);
    TBoxValues fromStyle{};
    ConvertBoxColoursAndStyles(styled, fromStyle);
    EXPECT_EQ(fromStyle[piBorderColor], int(NoColor));
    TBoxValues narrow{};
    for (int i = TBoxValues::First; i <= TBoxValues::Last; ++i)
        narrow[i] = i * 3 - 40;
    TSectionList doc;
    const TProperties plain;
    for (int slot = TBoxValues::First; slot <= TBoxValues::Last; ++slot) {
        for (int v : values) {
            TBoxValues box = narrow;
            box[slot] = v;
            TBlock r(&doc, plain, nullptr);
            TBoxVariants own = styled;
            r.BoxValues.Assign(std::move(own), nullptr);
            r.SetBoxInts(box);
            const TBlock copy(&doc, r); // a clone keeps the box, wide or not
            TBoxValues want = box;
            ConvertBoxColoursAndStyles(styled, want);
            for (int i = TBoxValues::First; i <= TBoxValues::Last; ++i) {
                if (!TResolvedBox::IsResolved(i))
                    continue;
                ASSERT_EQ(r.BoxInt(i), box[i]) << "slot " << slot << " value " << v << " read at " << i;
                ASSERT_EQ(copy.BoxInt(i), box[i]) << "slot " << slot << " value " << v << " copy at " << i;
            }
            EXPECT_EQ(r.Resolved().Slots, want.Slots);
            EXPECT_EQ(copy.Resolved().Slots, want.Slots);
            r.SetBoxInts(narrow); // a box that fits again after one that did not
            want = narrow;
            ConvertBoxColoursAndStyles(styled, want);
            EXPECT_EQ(r.Resolved().Slots, want.Slots) << "slot " << slot << " value " << v;
            if (!TResolvedBox::IsResolved(slot))
                continue;
            r.SetBoxInt(slot, v); // one slot changed, the others kept
            for (int i = TBoxValues::First; i <= TBoxValues::Last; ++i) {
                if (TResolvedBox::IsResolved(i)) {
                    ASSERT_EQ(r.BoxInt(i), i == slot ? v : narrow[i])
                        << "slot " << slot << " set to " << v << " at " << i;
                }
            }
        }
    }
}

TEST(DocModel, BlocksWithBoxesBeyondSixteenBitsLayOutAsGiven)
{
    TFixedLayoutCanvas canvas;
    TSectionList doc;
    TProperties p;
    p.Props[piMarginLeft] = int32_t(40000);
    p.Props[piPaddingLeft] = int32_t(-33000);
    p.Props[piWidth] = int32_t(70000);
    TBlock b(&doc, p, &doc);
    EXPECT_EQ(b.ResolveWidths(canvas, 600, 400, b.ConvertBox(600, 400)), 70000);
    EXPECT_EQ(b.BoxInt(piMarginLeft), 40000);
    EXPECT_EQ(b.BoxInt(piPaddingLeft), -33000);
}

// A fixed-width item standing in for a table.
class TFixedItem : public TPlacedItem {
public:
    TFixedItem(TSectionList* Document, int Min, int Max) : TPlacedItem(Document), Min(Min), Max(Max) {}
    void WidthRange(TLayoutCanvas& /*Canvas*/, int& MinWidth, int& MaxWidth) override
    {
        MinWidth = Min;
        MaxWidth = Max;
    }
    int Min, Max;
};

TEST(DocModel, TableBlocks)
{
    struct Case {
        const char* align;
        const char* width;
        int want, marginLeft, floatKind;
    } cases[] = {
        {"center", nullptr, 300, 150, 0},                              // the table's widest fits: centred
        {"left", nullptr, 300, 3, 5},                                  // floats with 3 pixels spacing
        {nullptr, "50%", 300, 0, 0},      {nullptr, "10%", 100, 0, 0}, // never below the table's minimum
        {nullptr, "450", 450, 0, 0},
    };
    TFixedLayoutCanvas canvas;
    for (const Case& c : cases) {
        TSectionList doc;
        TProperties p;
        TAttributeList a;
        if (c.align)
            a.Add(std::make_unique<TAttribute>(Symb::AlignAttr, 0, c.align));
        if (c.width)
            a.Add(std::make_unique<TAttribute>(Symb::WidthAttr, AttributeNumber(c.width), c.width));
        auto item = std::make_unique<TFixedItem>(&doc, 100, 300);
        TTableBlock b(&doc, p, &doc, item.get(), a);
        b.MyCell()->AddItem(std::move(item));
        EXPECT_EQ(b.ResolveWidths(canvas, 600, 400, b.ConvertBox(600, 400)), c.want) << (c.align ? c.align : c.width);
        EXPECT_EQ(b.BoxInt(piMarginLeft), c.marginLeft) << (c.align ? c.align : c.width);
        EXPECT_EQ(b.FloatKind, c.floatKind);
    }
}

TEST(DocModel, ListMarkers)
{
    struct Case {
        Symb list;
        char type;
        int number;
        const char* want;
    } cases[] = {
        {Symb::OL, 'i', 3, "iii."},
        {Symb::OL, 'i', 25, "xx."},
        {Symb::OL, 'a', 30, "z."},
        {Symb::OL, 'A', 2, "B."},
        {Symb::OL, '1', 12, "12."},
        {Symb::UL, 0, 1, ""},
        // Numbers beyond what the item's word holds are kept whole, in a print copy too.
        {Symb::OL, '1', 8388607, "8388607."},
        {Symb::OL, '1', 8388608, "8388608."},
        {Symb::OL, '1', 2000000000, "2000000000."},
        {Symb::OL, '1', -2000000000, "-2000000000."},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TProperties p;
        TBlockLI li(&doc, p, &doc, c.list, false, c.type, c.number);
        EXPECT_EQ(li.MarkerText(), c.want);
        EXPECT_EQ(TBlockLI(nullptr, li).MarkerText(), c.want);
    }
    TSectionList doc;
    TProperties p;
    TBlockLI loose(&doc, p, &doc, Symb::None, false, 0, 1);
    EXPECT_EQ(loose.ListStyle, 3);
    EXPECT_EQ(loose.BoxValues[piMarginLeft].AsInt(), 16);
}

// A block holds its em in 16 bits: a larger one is held at the largest, not wrapped to a small one.
TEST(DocModel, BlockEmHeldAtItsLargest)
{
    for (const auto& [em, want] : {std::pair{1333, 1333}, std::pair{65535, 65535}, std::pair{100000, 65535}}) {
        TSectionList doc;
        TProperties p;
        p.EmSize = em;
        TBlock b(&doc, p, &doc);
        EXPECT_EQ(b.EmSize, want) << em;
        EXPECT_EQ(b.ExSize(), want / 2) << em;
    }
}

} // namespace

// A section's text keeps six characters in its word and a longer text in a block whose room is known
// from the length: appends across each limit, a fitted text that grows again and a piece of the text
// appended to itself read as a std::string would, with a NUL after the last character.
TEST(DocModel, SectionTextReadsAsAString)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool fitAfterFirst;
    };
    const Case cases[] = {
        {"in the word", {"ab", "cdef"}, false},
        {"word to block", {"abcdef", "g"}, false},
        {"fitted word grows", {"abc", "defghij"}, true},
        {"fitted block grows", {"abcdefghij", "k"}, true},
        {"one-byte length to four", {std::string(250, 'x'), std::string(10, 'y'), std::string(300, 'z')}, false},
        {"fitted long block grows", {std::string(700, 'q'), "r"}, true},
    };
    for (const Case& c : cases) {
        TSectionText text;
        std::string want;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            text += c.pieces[i];
            want += c.pieces[i];
            if (i == 0 && c.fitAfterFirst) {
                text.shrink_to_fit();
                EXPECT_EQ(text.capacity(), std::max(want.size(), TSectionText::InWord)) << c.name;
            }
            ASSERT_EQ(text.view(), want) << c.name;
            ASSERT_EQ(text.data()[text.size()], '\0') << c.name;
            ASSERT_GE(text.capacity(), text.size()) << c.name;
        }
        text.append(text.view().substr(1, 3)); // from the text itself, which may move as it grows
        want += want.substr(1, 3);
        EXPECT_EQ(text.view(), want) << c.name;
        const TSectionText copy = text;
        EXPECT_EQ(copy, want) << c.name;
        text.shrink_to_fit();
        EXPECT_EQ(text.view(), want) << c.name;
        EXPECT_EQ(text.capacity(), std::max(want.size(), TSectionText::InWord)) << c.name;
    }
}

// A complete section of one run keeps the run and its index entry in itself: the link list points there,
// and a run or an index entry added afterwards (a script or an edit growing the text) moves them into a
// block again with the link list following.
TEST(DocModel, OneRunKeptInTheSectionGrowsIntoABlock)
{
    TSectionList doc;
    THtmlParser parser;
    const std::string html = "<table><tr><td><a href=u>12</a></table>";
    parser.ParseHTMLText(doc, html);
    const TTableBlock* block = nullptr;
    std::function<void(const TCellBasic&)> find = [&](const TCellBasic& Cell) {
        for (const auto& item : Cell)
            if (const auto* b = dynamic_cast<const TBlock*>(item.get()); b && !block) {
                block = dynamic_cast<const TTableBlock*>(b);
                find(*b->MyCell());
            }
    };
    find(doc);
    ASSERT_NE(block, nullptr);
    const ThtmlTable* table = TableOf(*block);
    ASSERT_TRUE(table && table->Rows.size() == 1 && table->Rows[0]->Count() == 1);
    auto* s = dynamic_cast<TSection*>(table->Rows[0]->Cells[0]->Cell->Items(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Fonts.Count(), 1);
    EXPECT_TRUE(s->Fonts.Inline());
    ASSERT_EQ(doc.LinkList.size(), 1u);
    EXPECT_EQ(doc.LinkList[0], s->Fonts.Items(0));
    ASSERT_EQ(s->SourceRuns().size(), 1u);
    EXPECT_EQ(html.substr(static_cast<std::size_t>(s->SourceRuns()[0].SourcePos), 2), "12");

    TProperties props;
    s->StartFontRun(props); // a run of its own for what comes next
    s->AppendChar('3', 900);
    EXPECT_FALSE(s->Fonts.Inline());
    ASSERT_EQ(s->Fonts.Count(), 2);
    EXPECT_EQ(doc.LinkList[0], s->Fonts.Items(0));
    EXPECT_EQ(s->Chars, "123");
    ASSERT_EQ(s->SourceRuns().size(), 2u);
    EXPECT_EQ(s->SourceRuns()[1].CharPos, 2);
    EXPECT_EQ(s->DocToSource(s->FirstChar() + 2), 900);
    EXPECT_EQ(html.substr(static_cast<std::size_t>(s->DocToSource(s->FirstChar())), 2), "12");
    s->Trim();
    EXPECT_FALSE(s->Fonts.Inline());
    EXPECT_EQ(doc.LinkList[0], s->Fonts.Items(0));

    // The last run dropped from a section whose one run is kept in it: the index stays.
    TSection t(&doc, nullptr, props, nullptr, &doc);
    TokenObj tok;
    tok.AddChar('a', 7);
    t.AppendRun(tok);
    t.Trim();
    ASSERT_TRUE(t.Fonts.Inline());
    t.Fonts.Add(&doc, 1, t.Fonts.Items(0)->NormalRecord());
    t.Fonts.RemoveLast();
    EXPECT_EQ(t.Fonts.Count(), 1);
    ASSERT_EQ(t.SourceRuns().size(), 1u);
    EXPECT_EQ(t.SourceRuns()[0].SourcePos, 7);
}
