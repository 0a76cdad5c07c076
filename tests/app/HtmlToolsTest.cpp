// The HTML commands' texts and searches: colour texts, table markup, document types, the new document,
// preformatted selections, the exported fragment's cut, file-name tags, Match Tag both ways and WrapText.
#include "app/core/HtmlTools.h"

#include <gtest/gtest.h>

#include <string>

using namespace htmltools;

namespace {

TEST(HtmlTools, ColorTextReordersTheChannelsAndResolvesSystemColours)
{
    // ColorText writes the colour's low byte first, so 0x0000FF, which holds only the low byte,
    // gives "#FF0000", and 0x123456 gives the bytes 56, 34 and 12 in that order.
    EXPECT_EQ(ColorText(static_cast<TColor>(0x0000FF)), "#FF0000");
    EXPECT_EQ(ColorText(static_cast<TColor>(0x123456)), "#563412");
    EXPECT_EQ(ColorText(clWhite), "#FFFFFF");
    // clWindow is a system colour rather than an RGB value, so it has to match whatever ColorToRGB
    // resolves it to on the running system, with the same byte order applied afterwards.
    EXPECT_EQ(ColorText(clWindow), ColorText(ColorToRGB(clWindow)));
}

TEST(HtmlTools, TableMarkup)
{
    // Two columns and one row give one "<tr>" with two "<td>*</td>" cells. Each level is indented
    // two more blanks, and every line ends in CRLF. The first flag true writes border="1", and the
    // second flag false leaves the width out.
    EXPECT_EQ(TableHTML(2, 1, clWhite, true, false),
              "<table bgcolor=\"#FFFFFF\" border=\"1\">\r\n"
              "  <tr>\r\n"
              "    <td>*</td>\r\n"
              "    <td>*</td>\r\n"
              "  </tr>\r\n"
              "</table>\r\n");
    // The same byte swap turns 0xFF0000 into "#0000FF". The first flag false writes border="0",
    // the second flag true adds width="100%", and the two rows repeat the one-cell block.
    EXPECT_EQ(TableHTML(1, 2, static_cast<TColor>(0xFF0000), false, true),
              "<table bgcolor=\"#0000FF\" border=\"0\" width=\"100%\">\r\n"
              "  <tr>\r\n    <td>*</td>\r\n  </tr>\r\n"
              "  <tr>\r\n    <td>*</td>\r\n  </tr>\r\n"
              "</table>\r\n");
}

TEST(HtmlTools, DoctypeDeclarations)
{
    const char* expected[DoctypeCount] = {
        R"(<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML 2.0//EN">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2 Final//EN">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0//EN" "http://www.w3.org/TR/REC-html40/strict.dtd">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN" "http://www.w3.org/TR/REC-html40/loose.dtd">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Frameset//EN" "http://www.w3.org/TR/REC-html40/frameset.dtd">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">)",
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN" "http://www.w3.org/TR/html4/frameset.dtd">)",
    };
    // Each index from 0 to DoctypeCount - 1 must give exactly the declaration listed at that
    // index, in that order.
    for (int i = 0; i < DoctypeCount; ++i)
        EXPECT_EQ(Doctype(i), std::string(expected[i]));
    // An index past the listed declarations gives an empty string rather than failing.
    EXPECT_EQ(Doctype(8), std::string());
}

TEST(HtmlTools, DocumentPreAndFileTags)
{
    // The title goes inside the head, and the body holds one empty line between its CRLFs.
    EXPECT_EQ(NewDocument("T"), "<html><head><title>T</title></head>\r\n<body>\r\n\r\n</body></html>");
    // Only '<' and '>' are escaped inside the preformatted block, and '&' is left as it is. The
    // block starts and ends with a CRLF on both sides.
    EXPECT_EQ(PreSelection("a<b>&c"), "\r\n<pre>\r\na&lt;b&gt;&c\r\n</pre>\r\n");
    // The visible link text is the file name with its ".htm" extension removed.
    EXPECT_EQ(LinkTag("page.htm"), "<a href=\"page.htm\">page</a>");
    EXPECT_EQ(ImageTag("x.gif"), "<img src=\"x.gif\" border=\"0\">");
    // A quote inside the attribute value becomes &quot;. In LinkTag the visible text below keeps
    // the raw quote.
    EXPECT_EQ(ImageTag("say \"hi\".gif"), "<img src=\"say &quot;hi&quot;.gif\" border=\"0\">");
    EXPECT_EQ(LinkTag("a\"b.htm"), "<a href=\"a&quot;b.htm\">a\"b</a>");
}

TEST(HtmlTools, ExportedCodeNeedsBothMarkers)
{
    std::string code = "kept";
    // The cut starts at "<code>" and ends after "</code>". Here it also takes the '\r' that
    // follows, and the earlier value of code is replaced.
    EXPECT_TRUE(ExportedCode("<html><code><pre>x</pre></code>\r\n</html>", code));
    EXPECT_EQ(code, "<code><pre>x</pre></code>\r");
    EXPECT_TRUE(ExportedCode("<code>x</code>", code));
    EXPECT_EQ(code, "<code>x</code>");
    code = "kept";
    // With no opening "<code>", or with "</code>" placed before it, the call returns false and
    // leaves code as it was.
    EXPECT_FALSE(ExportedCode("<pre>x</pre></code>", code));
    EXPECT_FALSE(ExportedCode("</code><code>x", code));
    EXPECT_EQ(code, "kept");
}

TEST(HtmlTools, MatchTagWalksNestingBothWays)
{
    // Positions are 1-based: selStart 1 is the first '<'. When a match is found, "to" is "from"
    // plus the length of the matched text. For example, the outer "</div>" at 17 gives 17 + 6 =
    // 23, and the backward "<div" at 1 gives 1 + 4 = 5.
    struct Case {
        const char* text;
        int selStart;
        const char* selection;
        int from, to; // 0: nothing found
    } cases[] = {
        {"<div><div></div></div>", 1, "<div", 17, 23},
        {"<div><div></div></div>", 6, "<div", 11, 17},
        {"<div><div></div></div>", 17, "</div>", 1, 5},
        {"<div><div></div></div>", 11, "</div>", 6, 10},
        // Forward compares exactly, backward ignores case.
        {"<b><B></B></b>", 1, "<b", 11, 15},
        {"<B>x</b>", 5, "</b>", 1, 3},
        {"<p>x", 1, "<p", 0, 0},
        {"x<p></p>", 1, "x<p", 0, 0},
        {"<p></p>", 1, "", 0, 0},
        {"<</>", 1, "<", 2, 5},
        {"a</", 2, "</", 0, 0},
        {"</p>", 1, "</p>", 0, 0},
    };
    // A forward walk from "<x" looks for "</x>" and counts the nested "<x" tags it passes,
    // comparing with case. In "<</>" the empty name makes it look for "</>", found at 2. A
    // selection that does not start with '<', or an empty one, finds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.selStart) + " " + c.selection);
        int from = 0, to = 0;
        EXPECT_EQ(MatchTag(c.text, c.selStart, c.selection, from, to), c.from != 0);
        if (c.from != 0) {
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(to, c.to);
        }
    }
}

TEST(HtmlTools, MatchTagOverDeepNestingStaysLinear)
{
    // Both walks read the text about once each way: the bytes the searches pass over stay within a few
    // times the text's length as the nesting doubles (a walk that searched again from its start at every
    // level would pass over the text once per level).
    for (const int depth : {10000, 20000}) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<i>";
        text += std::string(5 * static_cast<std::size_t>(depth), 'x');
        for (int i = 0; i < depth; ++i)
            text += "</i>";
        // MatchTagWork is a running total of the bytes searched, so only the difference between
        // the two readings is counted.
        const std::uint64_t before = MatchTagWork();
        int from = 0, to = 0;
        ASSERT_TRUE(MatchTag(text, 1, "<i", from, to));
        // The outermost "<i" must pair with the last "</i>", whose end (one past '>') is the
        // text's length plus one.
        EXPECT_EQ(to - 1, static_cast<int>(text.size()));
        // Starting at the last "</i>" that the forward walk found, the backward walk must come
        // back to the first "<i" at 1.
        ASSERT_TRUE(MatchTag(text, from, "</i>", from, to));
        EXPECT_EQ(from, 1);
        const std::uint64_t work = MatchTagWork() - before;
        EXPECT_GE(work, text.size()) << depth;
        // At depth 10000 the text is 30000 + 50000 + 40000 = 120000 bytes, so the work must stay
        // between 120000 and 480000. A walk that rescanned at every level would cost about depth
        // times the length.
        EXPECT_LE(work, 4 * text.size()) << depth;
    }
}

TEST(HtmlTools, WrapTextBreaksAtTheLastFittingBreakCharacter)
{
    struct Case {
        const char* text;
        // Columns of 0 or less leave the text unchanged, and so does INT_MAX. For example, "aaa
        // bbb ccc" at 7 or 8 breaks after "aaa bbb" (7 characters), and the blank at the break is
        // dropped. A hyphen stays at the end of its line, and a tab counts as one character:
        // "aa\tbb" fits in 5, but "aa\tbbb" breaks at the tab.
        int columns;
        const char* wrapped;
    } cases[] = {
        {"aaa bbb ccc", 7, "aaa bbb\r\nccc"},
        {"aaa bbb ccc", 8, "aaa bbb\r\nccc"},
        {"aaa-bbb-ccc", 9, "aaa-bbb-\r\nccc"},
        {"aa\tbb cc", 5, "aa\tbb\r\ncc"},
        {"aa\tbbb cc", 5, "aa\r\nbbb\r\ncc"},
        // A word longer than the line breaks at the first break character after the limit.
        {"abcdefghij klm", 4, "abcdefghij\r\nklm"},
        {"abcdefghij", 4, "abcdefghij"},
        // Break characters after a break are dropped.
        {"aaa    - bbb", 4, "aaa\r\nbbb"},
        // Existing breaks stay and restart the count.
        {"aaa bbb\r\nccc ddd\r\n", 7, "aaa bbb\r\nccc ddd\r\n"},
        {"aa bb cc\r\ndd", 5, "aa bb\r\ncc\r\ndd"},
        // Nothing between quotes is broken.
        {"x \"a b c d\" y z", 5, "x\r\n\"a b c d\"\r\ny z"},
        {"x 'a b c' y", 3, "x\r\n'a b c'\r\ny"},
        // One apostrophe holds the rest of its line together, but not the next line.
        {"don't stop me now\r\nab cd ef", 5, "don't stop me now\r\nab cd\r\nef"},
        {"", 60, ""},
        {"a b", 0, "a b"},
        {"a b", -3, "a b"},
        {"a b c", 2147483647, "a b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.columns));
        EXPECT_EQ(WrapText(c.text, c.columns), c.wrapped);
    }
}

TEST(HtmlTools, WrapTextAtSixtyKeepsEveryWordAndFitsEveryLine)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += (i % 7 == 0 ? "longerword-" : "word ") + std::to_string(i) + " ";
    // Removes the blank after the last word, so the text ends with a number.
    text.pop_back();
    const std::string wrapped = WrapText(text, 60);
    std::size_t start = 0, lines = 0;
    std::string joined;
    for (;;) {
        const std::size_t eol = wrapped.find("\r\n", start);
        const std::string line = wrapped.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        EXPECT_LE(line.size(), 60u) << line;
        // A line that ends in a hyphen was broken after the hyphen, so it rejoins with nothing
        // between. Any other break dropped one blank, which is put back here.
        joined += line + (line.back() == '-' ? "" : " ");
        ++lines;
        if (eol == std::string::npos)
            break;
        start = eol + 2;
    }
    // The text is more than 3000 characters long, so at 60 columns it must wrap into many lines,
    // not come back whole.
    EXPECT_GT(lines, 20u);
    // The last line gets a blank appended as well, hence the extra " ".
    EXPECT_EQ(joined, text + " ");
}

} // namespace
