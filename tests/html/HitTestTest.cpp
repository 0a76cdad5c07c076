// Character positions of the document model without a window: the text search within a section, the
// mapping between document characters and source offsets, and copying the selection.
#include <gtest/gtest.h>

#include <functional>

#include "html/DocBlocks.h"
#include "html/DocTables.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"

namespace {

struct Page {
    TFixedLayoutCanvas canvas;
    TSectionList doc{&canvas};
    int chars = 0;
    explicit Page(const std::string& Html, int Width = 800)
    {
        THtmlParser p;
        p.ParseHTMLText(doc, Html);
        int mw = 0;
        doc.Layout(canvas, 0, Width, 600, mw, chars);
    }
    std::string Copy(int S, int E)
    {
        doc.SelStart = S;
        doc.SelEnd = E;
        std::string sink;
        doc.AppendSelection(sink);
        return sink;
    }
};

} // namespace

TEST(DocSearch, FindsWithinOneSection)
{
    Page pg("<p>Hello W\xCE\xF0ld hello</p><p>second part</p><p>" + std::string(255, 'y') + "zz</p>");
    const std::string long300 = std::string(255, 'Y') + std::string(45, 'q');
    struct Case {
        const char* name;
        int from;
        std::string text;
        bool matchCase;
        int want;
    } cases[] = {
        {"exact bytes", 0, "hello", true, 12},
        {"without case, Cyrillic too", 0, "w\xEE\xd0LD", false, 6},
        {"from past the first hit", 1, "HELLO", false, 12},
        {"only the first 255 characters count", 0, long300, false, 28},
        {"an empty text, exact", 0, "", true, -1},
        {"an empty text, without case", 0, "", false, -1},
        {"across two sections", 0, "hello second", false, -1},
        {"past the end", 1000, "part", false, -1},
    };
    for (const Case& c : cases) {
        const int r = pg.doc.SearchText(c.from, c.text, c.matchCase);
        if (c.want < 0)
            EXPECT_EQ(r, -1) << c.name;
        else
            EXPECT_EQ(r, pg.doc.SearchText(0, "H", true) + c.want) << c.name;
    }
}

TEST(DocSource, OffsetsInsideATagGoToTheNeighbouringCharacters)
{
    const std::string html = "<p>ab<b>cd</b>ef</p>";
    Page pg(html);
    const int a = pg.doc.SearchText(0, "a", true);
    ASSERT_GE(a, 0);
    const int srcA = pg.doc.DocToSource(a);
    EXPECT_EQ(srcA, static_cast<int>(html.find("ab")));
    EXPECT_EQ(pg.doc.DocToSource(a + 2), static_cast<int>(html.find("cd")));
    const int inTag = static_cast<int>(html.find("<b>")) + 1;
    EXPECT_EQ(pg.doc.SourceToDoc(inTag, false), a + 2); // the first character after the tag
    EXPECT_EQ(pg.doc.SourceToDoc(inTag, true), a + 1);  // the last before it
    EXPECT_EQ(pg.doc.SourceToDoc(srcA + 1, false), a + 1);
    EXPECT_EQ(pg.doc.SourceToDoc(static_cast<int>(html.size()) + 50, false), -1);
    EXPECT_EQ(pg.doc.SourceToDoc(static_cast<int>(html.size()) + 50, true), a + 5);
}

TEST(DocCopy, CopiedTextHoldsNoInternalCodes)
{
    struct Case {
        const char* name;
        std::string html;
        std::string find; // the selection starts at it
        int length;
        std::string want;
    } cases[] = {
        {"a line break ends the line", "<p>one<br>two</p>", "one", 7, "one\r\ntwo"},
        {"a no-break space is a blank", "<p>a&nbsp;b</p>", "a", 3, "a b"},
        {"images and controls leave nothing", "<p>x<img src=a.gif>y<input>z</p>", "x", 5, "xyz"},
        {"past the line's end", "<p>ab</p><p>cd</p>", "ab", 4, "ab\r\ncd"},
        {"from the middle of a line", "<p>abcdef</p>", "cd", 2, "cd"},
    };
    for (const Case& c : cases) {
        Page pg(c.html);
        const int s = pg.doc.SearchText(0, c.find, true);
        ASSERT_GE(s, 0) << c.name;
        std::string got = pg.Copy(s, s + c.length);
        EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.name;
        for (char ch : got)
            EXPECT_TRUE(ch != 2 && ch != 4 && ch != 6 && ch != 7 && ch != 8 && ch != '\xA0') << c.name;
    }
}

TEST(DocCopy, IndentedLinesGetBlanksUnlessTheSelectionStartsInside)
{
    // Centred lines 32 wide in a column of 172 stand 70 right of the column's start.
    Page pg("<p align=center>aaaa<br>bbbb</p>", 172 + 2 * 10);
    const int b = pg.doc.SearchText(0, "bbbb", true);
    ASSERT_GE(b, 0);
    struct Case {
        int from, to;
        const char* want;
    } cases[] = {
        {b, b + 4, "\r\n      bbbb\r\n"}, // the line before ends at the selection start
        {b + 1, b + 4, "bbb\r\n"},
        {b - 1, b + 2, "\r\n      bb"},
        {b + 2, b, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pg.Copy(c.from, c.to), c.want) << c.from - b << " " << c.to - b;
}

// Short cells keep their one run and its source index in the section itself: the search, the copy and
// the source mapping read them as they read any other text.
TEST(DocSearch, ShortCellsAreFoundCopiedAndMappedToTheSource)
{
    const std::string html = "<table><tr><td>ab<td><a href=u>cd</a><td>ef<tr><td>gh<td>ij</table>";
    Page pg(html);
    const int c = pg.doc.SearchText(0, "cd", true);
    const int g = pg.doc.SearchText(0, "GH", false);
    ASSERT_GE(c, 0);
    ASSERT_GT(g, c);
    EXPECT_EQ(pg.doc.SearchText(c + 1, "cd", true), -1);
    EXPECT_EQ(pg.Copy(c, g + 2), "cd\r\nef\r\ngh\r\n");
    for (const char* text : {"ab", "cd", "ef", "gh", "ij"}) {
        const int at = pg.doc.SearchText(0, text, true);
        ASSERT_GE(at, 0) << text;
        const int source = pg.doc.DocToSource(at + 1);
        ASSERT_GE(source, 0) << text;
        EXPECT_EQ(html[static_cast<std::size_t>(source)], text[1]) << text;
        EXPECT_EQ(pg.doc.SourceToDoc(source, false), at + 1) << text;
    }
}

// Cells laid out where their row starts and moved afterwards (below text, inside a cell that moves, in
// rows spanned by a centred cell, under a bottom caption) still answer for their characters: each
// two-letter cell text is found, read back character by character and copied, in the document, in the
// document laid out again at the other width and back, and in its print copy laid out at another width.
TEST(DocChars, MovedCellsAnswerForTheirCharacters)
{
    struct Case {
        const char* html;
        std::vector<std::string> words;
        const char* copied; // the whole document's selection
    } cases[] = {
        {"<p>top</p><table><tr><td>ab<td><table><tr><td>cd<td>ef</table><tr><td colspan=2>gh</table>",
         {"ab", "cd", "ef", "gh"},
         "top\r\nab\r\ncd\r\nef\r\ngh\r\n"},
        {"<table border=1><tr><td rowspan=2 valign=middle>ij<td>kl<tr><td><table><caption align=bottom>mn"
         "</caption><tr><td>op<td>qr</table></table><p>end</p>",
         {"ij", "kl", "mn", "op", "qr", "end"},
         "ij\r\nkl\r\nop\r\nqr\r\nmn\r\nend\r\n"},
        {"<table height=200><tr><td rowspan=3>st uv<td><table><tr><td>wx<td>yz</table></table>",
         {"st", "uv", "wx", "yz"},
         "st uv\r\nwx\r\nyz\r\n"},
    };
    const auto check = [](TSectionList& Doc, const Case& C, int Chars, const std::string& Where) {
        for (const std::string& w : C.words) {
            const int at = Doc.SearchText(0, w, true);
            ASSERT_GE(at, 0) << Where << w;
            for (std::size_t i = 0; i < w.size(); ++i) {
                char ch = 0;
                TSectionBase* item = nullptr;
                ASSERT_TRUE(Doc.CharAtCaret(at + static_cast<int>(i), ch, item)) << Where << w;
                EXPECT_EQ(ch, w[i]) << Where << w;
            }
        }
        // Each cell's text stands inside its table, its characters among the table's.
        const std::function<void(const TCellBasic&)> walk = [&](const TCellBasic& List) {
            for (const TOwnedItem& it : List) {
                const auto* block = dynamic_cast<const TBlock*>(it.Item);
                if (!block)
                    continue;
                walk(*block->MyCell());
                const auto* tb = dynamic_cast<const TTableBlock*>(block);
                if (const ThtmlTable* t = tb ? TableOf(*tb) : nullptr)
                    t->ForEachCell([&](const TCellObj& c) {
                        walk(*c.Cell);
                        const auto* text =
                            c.Cell->Count() > 0 ? dynamic_cast<const TSection*>(c.Cell->Items(0)) : nullptr;
                        if (!text)
                            return;
                        EXPECT_GE(text->TopY(), t->TopY()) << Where << text->Chars;
                        EXPECT_LE(text->FlowBottomY(), t->FlowBottomY()) << Where << text->Chars;
                        EXPECT_GE(text->FirstChar(), t->FirstChar()) << Where << text->Chars;
                        EXPECT_LE(text->FirstChar() + text->CharCount(), t->FirstChar() + t->CharCount())
                            << Where << text->Chars;
                    });
            }
        };
        walk(Doc);
        Doc.SelStart = 0;
        Doc.SelEnd = Chars;
        std::string sink;
        Doc.AppendSelection(sink);
        EXPECT_EQ(sink, C.copied) << Where;
    };
    for (const Case& c : cases) {
        for (const int width : {800, 120}) {
            Page pg(c.html, width);
            check(pg.doc, c, pg.chars, std::to_string(width) + " ");
            for (const int again : {width == 800 ? 120 : 800, width}) {
                int mw = 0, chars = 0;
                pg.doc.Layout(pg.canvas, 0, again, 600, mw, chars);
                EXPECT_EQ(chars, pg.chars);
                check(pg.doc, c, chars, std::to_string(width) + " again " + std::to_string(again) + " ");
            }
            const auto copy = TSectionList::CreateClone(pg.doc);
            int mw = 0, chars = 0;
            copy->Layout(pg.canvas, 0, width == 800 ? 300 : 700, 600, mw, chars);
            EXPECT_EQ(chars, pg.chars);
            check(*copy, c, chars, "copy " + std::to_string(width) + " ");
        }
    }
}

// A cell's text laid out into one line keeps its line and place in its table's slot; laid out again
// into three lines it moves them into a block of its own, and back into one line it stays there. Its
// first character and top follow every layout: the caret finds each line below the one before, the
// source offsets hold, and the top comes back where it was.
TEST(DocChars, ACellTextKeepsItsPlaceFromOneLineToManyAndBack)
{
    const std::string html = "<p>top</p><table><tr><td>ab cd ef<td>gh</table><p>end</p>";
    Page pg(html, 800);
    const struct {
        int width;
        std::size_t lines;
        bool inSlot;
    } steps[] = {{800, 1, true}, {30, 3, false}, {800, 1, false}};
    int firstTop = -1;
    for (const auto& s : steps) {
        const std::string where = std::to_string(s.width) + " ";
        int mw = 0, chars = 0;
        pg.doc.Layout(pg.canvas, 0, s.width, 600, mw, chars);
        ASSERT_EQ(chars, pg.chars) << where;
        const int at = pg.doc.SearchText(0, "ab", true);
        char ch = 0;
        TSectionBase* item = nullptr;
        ASSERT_TRUE(pg.doc.CharAtCaret(at, ch, item)) << where;
        const auto* text = dynamic_cast<const TSection*>(item);
        ASSERT_NE(text, nullptr) << where;
        EXPECT_EQ(text->Lines.size(), s.lines) << where;
        EXPECT_EQ(text->Lines.InSlot(), s.inSlot) << where;
        EXPECT_EQ(text->FirstChar(), at) << where;
        EXPECT_GT(text->TopY(), 0) << where; // below "top"
        if (firstTop < 0)
            firstTop = text->TopY();
        if (s.width == 800) {
            EXPECT_EQ(text->TopY(), firstTop) << where;
        }
        int lastY = -1;
        for (int i = 0; i < text->Len(); i += 3) { // "ab", "cd", "ef"
            int x = 0, y = 0;
            ASSERT_TRUE(pg.doc.CaretToPoint(nullptr, at + i, x, y)) << where << i;
            EXPECT_TRUE(i == 0 || s.lines == 1 ? y == text->TopY() : y > lastY) << where << i;
            lastY = y;
            EXPECT_EQ(html.substr(static_cast<std::size_t>(pg.doc.DocToSource(at + i)), 2), text->Chars.substr(i, 2))
                << where << i;
        }
        EXPECT_EQ(pg.Copy(at, at + text->Len()), s.lines == 1 ? "ab cd ef\r\n" : "ab \r\ncd \r\nef\r\n") << where;
    }
}
