// Generated pages and the fixed-metrics canvas and host shared by the HTML benchmarks and the
// instruction-count gate: the same job measured in the same way wherever it runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "html/DocObjects.h"
#include "html/LayoutCanvas.h"

namespace bench_pages {

// A mixed page of about the given size: entities, attributes, comments, tables, lists, pictures.
inline std::string MixedPage(std::size_t Bytes)
{
    // The chunk is only appended whole, so the page overshoots Bytes by up to one chunk plus the
    // closing tags.
    static const char* const chunk =
        "<!-- section -->\r\n<H2 ALIGN=center CLASS=title>Heading &amp; more</H2>\r\n"
        "<P STYLE=\"color: #336699; margin: 1em 2em\">Some text with &nbsp;entities&#233; and "
        "<A HREF=\"page.html#x\" TARGET=main>a link</A>, <B>bold</B> and <I>italic</I> words.</P>\r\n"
        "<TABLE BORDER=1 WIDTH=\"100%\"><TR><TD WIDTH=50%>cell one</TD><TD>cell two</TD></TR></TABLE>\r\n"
        "<UL><LI>item<LI>item two</UL><IMG SRC=\"pic.gif\" WIDTH=20 HEIGHT=20 ALT=\"a picture\">\r\n";
    std::string page = "<HTML><HEAD><TITLE>Bench</TITLE></HEAD><BODY>\r\n";
    while (page.size() < Bytes)
        page += chunk;
    return page + "</BODY></HTML>\r\n";
}

// The mixed page of the given number of megabytes, made once.
inline const std::string& PageOf(int64_t Megabytes)
{
    // Pages are cached by size in megabytes. An empty string marks a size not made yet, since
    // MixedPage never returns an empty page. References stay valid as other sizes are added to the
    // map.
    static std::map<int64_t, std::string> pages;
    std::string& page = pages[Megabytes];
    if (page.empty())
        page = MixedPage(static_cast<std::size_t>(Megabytes) << 20);
    return page;
}

// A page of about the given size of tables nested three deep (captions, header cells, implicit rows),
// numbered and bulleted lists nested in their items and in cells, and forms with select lists and text
// areas.
inline std::string StructuresPage(std::size_t Bytes)
{
    std::string page = "<html><head><title>Structures</title></head><body>\n";
    // The extra 4096 bytes leaves room for the last block's overshoot and the closing tags, so
    // appending does not reallocate.
    page.reserve(Bytes + 4096);
    for (int n = 0; page.size() < Bytes; ++n) {
        const std::string k = std::to_string(n);
        page += "<table border=1 cellpadding=2 width=\"90%\"><caption>Table " + k +
                "</caption>\n<tr><th>Name</th><th align=left>Value</th><th>Notes</th></tr>\n";
        // Each of the four rows nests a table in a cell, and a second table inside that one's
        // cell: three deep with the outer table. The first inner table has no <tr>, so its rows
        // are implied. The list cell puts an ordered list inside a bulleted item.
        for (int r = 0; r < 4; ++r)
            page += "<tr valign=top><td nowrap>row " + std::to_string(r) + "</td><td><table><td>inner " + k +
                    "<td><table cellspacing=0><tr><td>deep<td>cell</table></table></td><td><ul><li>one<li>two "
                    "<ol start=3 type=a><li>three<li>four</ol></ul></td></tr>\n";
        page +=
            "</table>\n<ol><li>First step<li>Second step<ul><li>detail<li>more detail</ul><li>Third</ol>\n"
            "<form action=x><select name=s" +
            k +
            "><option value=1>One<option value=2 selected>Two<option>Three &amp; four</select>\n"
            "<textarea name=t rows=3 cols=40>Line one &lt;b&gt;\nline two</textarea></form>\n"
            "<dl><dt>Term<dd>Definition of the term</dl>\n";
    }
    return page + "</body></html>\n";
}

// Pages generated to the shapes of real ones, in plain ASCII (characters beyond it as references), so
// that every parser reads the same bytes in the same encoding without converting them.
enum class TPageShape : int { Manual, ApiReference, SourceListing, NestedLists, InlineStyles, Count };

inline const char* ShapeName(TPageShape Shape)
{
    // These names label a shape. Count and anything else gets "?".
    switch (Shape) {
    case TPageShape::Manual: return "manual";
    case TPageShape::ApiReference: return "api-reference";
    case TPageShape::SourceListing: return "source-listing";
    case TPageShape::NestedLists: return "nested-lists";
    case TPageShape::InlineStyles: return "inline-styles";
    default: return "?";
    }
}

// A page of the given shape of about the given size.
inline std::string ShapedPage(TPageShape Shape, std::size_t Bytes)
{
    std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
        "Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Shaped page</title>\n"
        "<style type=\"text/css\">\nh2 { color: #204a87 }\n.note { font-style: italic }\n"
        "pre.programlisting { background-color: #eeeeee }\n</style></head>\n<body>\n";
    page.reserve(Bytes + 4096);
    for (int n = 0; page.size() < Bytes; ++n) {
        const std::string k = std::to_string(n);
        switch (Shape) {
        case TPageShape::Manual:
            // The link takes only the first digit of the section number. For example, n = 37 links
            // to ch03.html.
            page += "<div class=\"section\"><h2 class=\"title\"><a name=\"s" + k + "\"></a>" + k +
                    ". Configuring the widget</h2>\n<p>The <code class=\"function\">widget_configure</code>() call "
                    "sets the options of a widget &#8212; see <a href=\"ch0" +
                    k.substr(0, 1) +
                    ".html#opts\">"
                    "Options</a> for the list. Options that are not given keep their values; an unknown option "
                    "is an error (<em>EINVAL</em>).</p>\n<pre class=\"programlisting\">\n"
                    "struct widget_options opts = { 0 };\nopts.width = 640;\nopts.height = 480;\n"
                    "if (widget_configure(w, &amp;opts) &lt; 0)\n    perror(&quot;widget_configure&quot;);\n"
                    "for (int i = 0; i &lt; count; ++i)\n    widget_add(w, items[i]);\n</pre>\n"
                    "<dl><dt><span class=\"term\">width</span></dt><dd><p>The width in pixels.</p></dd>"
                    "<dt><span class=\"term\">height</span></dt><dd><p>The height in pixels.</p></dd></dl>\n"
                    "<div class=\"note\"><p><b>Note:</b> sizes below 16 are rounded up.</p></div></div>\n";
            break;
        case TPageShape::ApiReference:
            // These are bare table rows. The surrounding table is added after the loop.
            page +=
                "<tr class=\"memitem\"><td class=\"memItemLeft\" align=\"right\" valign=\"top\">"
                "<a class=\"el\" href=\"classWidget.html#a" +
                k +
                "f3e2\">Widget</a> &amp;&#160;</td>"
                "<td class=\"memItemRight\" valign=\"bottom\"><a class=\"el\" href=\"classWidget.html#a" +
                k +
                "b91c\">resize</a> (int&#160;w, int&#160;h)</td></tr>\n<tr class=\"memdesc\"><td "
                "class=\"mdescLeft\">&#160;</td><td class=\"mdescRight\">Resizes the widget &#x2014; "
                "<a href=\"man.cgi?query=resize&#x26;sektion=3\">resize(3)</a> &#x3C;T&#x3E;. "
                "<a href=\"#details\">More...</a><br /></td></tr>\n";
            break;
        case TPageShape::SourceListing:
            // Every 400th block closes the running pre and opens a new one, with no close at n =
            // 0. Each block adds two lines, so one pre holds 800 lines.
            if (n % 400 == 0)
                page += n ? "</pre>\n<pre class=\"code\">" : "<pre class=\"code\">";
            page += "<a name=\"l" + k + "\"></a><span class=\"lineno\">" + k +
                    "</span>    <span class=\"keyword\">if</span> (count &gt; limit &amp;&amp; !done) "
                    "<span class=\"comment\">/* stop at the limit */</span>\n" +
                    "<span class=\"lineno\">" + k +
                    "</span>        total += <a href=\"ident.html#value\">value</a>[i] * 2;   // &quot;sum&quot;\n";
            break;
        case TPageShape::NestedLists:
            page += "<ul class=\"toc\">\n<li><a href=\"part" + k + ".html\">Part " + k +
                    "</a>\n  <ul>\n  <li><a href=\"part" + k +
                    ".html#a\">Introduction</a></li>\n"
                    "  <li><a href=\"part" +
                    k +
                    ".html#b\">Installing</a>\n    <ol>\n"
                    "    <li>Download the archive</li>\n    <li>Unpack it &ndash; <tt>tar xf</tt></li>\n"
                    "    <li>Run <code>make install</code></li>\n    </ol></li>\n"
                    "  <li><a href=\"part" +
                    k + ".html#c\">Questions &amp; answers</a></li>\n  </ul></li>\n</ul>\n";
            break;
        case TPageShape::InlineStyles:
            page +=
                "<div style=\"margin: 4px 8px; padding: 2px; border: 1px solid #cccccc\">"
                "<span style=\"font-weight: bold; color: #336699\">Item " +
                k +
                "</span> "
                "<span style=\"font-size: 10pt; font-style: italic\">updated</span> "
                "<p style=\"text-align: justify; margin-top: 2px\">A short paragraph of text with a "
                "<a href=\"item" +
                k +
                ".html\" style=\"text-decoration: none\">link</a> and "
                "<font color=\"#aa0000\" size=\"2\">some coloured words</font>.</p></div>\n";
            break;
        // Count, or any other value, returns at once, before the closing tags are added.
        default: return page;
        }
    }
    if (Shape == TPageShape::SourceListing)
        page += "</pre>\n";
    // find("<body>\n") + 7 is the position just past that seven-character tag. The member rows are
    // split there and wrapped in one memberdecls table that closes before </body>.
    if (Shape == TPageShape::ApiReference)
        page = page.substr(0, page.find("<body>\n") + 7) + "<table class=\"memberdecls\">\n" +
               page.substr(page.find("<body>\n") + 7) + "</table>\n";
    return page + "</body></html>\n";
}

// An index: Links lines of a link and a line break, all in one text section.
inline std::string LinkIndex(int Links)
{
    // Links = 0 gives an empty paragraph. Otherwise, each link is followed by a line break, so no
    // line wraps into the next.
    std::string page = "<html><body><p>\n";
    for (int i = 0; i < Links; ++i)
        page += "<a href=\"chapter" + std::to_string(i) + ".html\">Chapter " + std::to_string(i) + "</a><br>\n";
    return page + "</p></body></html>\n";
}

// Table-dense pages of about the given size: rows of ten short cells without end tags, rows of 150
// cells of a word, and rows whose cells each hold a small table of their own.
enum class TDenseTable : int { ShortCells, LongRows, Nested, Count };

inline const char* DenseTableName(TDenseTable Shape)
{
    // The order of these names follows the enum.
    static const char* const names[] = {"table cells", "table rows", "nested tables"};
    return names[static_cast<int>(Shape)];
}

inline std::string DenseTablePage(TDenseTable Shape, std::size_t Bytes)
{
    std::string page = "<html><body><table border=1>\n";
    page.reserve(Bytes + 4096);
    // Each pass adds one row, and the loop stops once the page reaches Bytes.
    for (int n = 0; page.size() < Bytes; ++n) {
        page += "<tr>";
        switch (Shape) {
        case TDenseTable::ShortCells:
            // The cells have no end tags, so each one is closed by the next <td> or row. The value
            // (n + c) % 100 keeps each number to at most two digits.
            for (int c = 0; c < 10; ++c)
                page += "<td>" + std::to_string((n + c) % 100);
            break;
        case TDenseTable::LongRows:
            for (int c = 0; c < 150; ++c)
                page += "<td>w" + std::to_string(c) + "</td>";
            break;
        // This branch serves Nested. Each of the four cells holds a one-row, two-cell table whose
        // row and second cell are never closed.
        default:
            for (int c = 0; c < 4; ++c)
                page += "<td><table><tr><td>" + std::to_string(n) + "<td>in</table>";
            break;
        }
        page += "\n";
    }
    return page + "</table></body></html>\n";
}

// Pictures take their WIDTH and HEIGHT.
class TBenchCanvas : public TFixedLayoutCanvas {
public:
    // Only pictures are sized, straight from their WIDTH and HEIGHT. The available width is
    // ignored, and other floating objects are left as they are.
    void SizeObject(TFloatingObj& Obj, int /*AvailWidth*/, TFontObj* /*Run*/) override
    {
        if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
            Obj.ObjWidth = img->SpecWidth;
            Obj.ObjHeight = img->SpecHeight;
        }
    }
};

// Controls of a fixed size (a window control's place in the text).
class TBenchControl : public TFormControlObj {
public:
    using TFormControlObj::TFormControlObj;
    // Style properties are ignored, so every control measures 125 by 24, whatever its kind or
    // style.
    void ApplyStyle(const TProperties&) override {}
    int Width() const override { return 125; }
    int Height() const override { return 24; }
};

class TBenchHost : public TDocumentHost {
public:
    std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind Kind,
                                                       const TAttributeList& Attributes, const TProperties*,
                                                       TCellBasic*) override
    {
        return std::make_unique<TBenchControl>(Document, Pos, Attributes, Kind);
    }
    // Panels get no window, and cloning copies nothing.
    void CreatePanel(TPanelObj&) override {}
    void ClonePanel(TPanelObj&, const TPanelObj&, TSectionList*) override {}
};

inline std::string Paragraph(std::size_t Bytes)
{
    std::string page = "<html><body><p>";
    // The word numbers cycle through 0 to 999, so a long paragraph repeats its words. The loop
    // stops once the page reaches Bytes.
    for (int i = 0; page.size() < Bytes; ++i)
        page += "word" + std::to_string(i % 1000) + " text ";
    return page + "</p></body></html>";
}

inline std::string Paragraphs(int Count)
{
    std::string page = "<html><body>";
    for (int i = 0; i < Count; ++i) {
        page += "<p>";
        // Every tenth paragraph (i = 0, 10, 20, …) starts with a left-floated 40 by 60 picture,
        // which TBenchCanvas sizes from its attributes. The text then wraps beside it.
        if (i % 10 == 0)
            page += "<img src=\"pic.gif\" width=40 height=60 align=left>";
        page +=
            "A paragraph of some words that wraps onto a second line at this width, with more "
            "words after the break so that it does.</p>";
    }
    return page + "</body></html>";
}

inline std::string Controls(int Count)
{
    std::string page = "<html><body><form>";
    // All inputs sit in one form, named f0, f1 and so on, each after its own label text.
    for (int i = 0; i < Count; ++i)
        page += "Field " + std::to_string(i) + " <input name=f" + std::to_string(i) + "> ";
    return page + "</form></body></html>";
}

inline std::string Nested(int Depth)
{
    std::string page = "<html><body>";
    // Each div opens with its text before the next one, so Depth = 3 nests "Level 2" innermost.
    // Depth 0 puts "innermost" straight in the body.
    for (int i = 0; i < Depth; ++i)
        page += "<div>Level " + std::to_string(i) + " text ";
    page += "innermost";
    for (int i = 0; i < Depth; ++i)
        page += "</div>";
    return page + "</body></html>";
}

// Table shapes (the benchmarks give the peer the same HTML): Rows rows of 5 cells of two words; 100 rows (or Rows) of Cols cells; one
// cell nesting the next table Depth deep beside a cell of text; Rows rows whose first cell spans every
// row, with a cell spanning three columns in every fourth row.
inline std::string TableRowsHtml(int Rows)
{
    std::string r = "<table>";
    for (int i = 0; i < Rows; ++i)
        r += "<tr><td>cell one</td><td>cell two</td><td>cell three</td><td>cell four</td><td>cell five</td></tr>";
    return r + "</table>";
}
// Rows defaults to 100. Cols = 0 gives empty rows.
inline std::string TableColumnsHtml(int Cols, int Rows = 100)
{
    std::string r = "<table border=1>";
    for (int i = 0; i < Rows; ++i) {
        r += "<tr>";
        for (int c = 0; c < Cols; ++c)
            r += "<td>c" + std::to_string(c) + "</td>";
        r += "</tr>";
    }
    return r + "</table>";
}
inline std::string NestedTablesHtml(int Depth)
{
    // This recurses once per level. Depth 2 gives an outer table whose first cell holds a table
    // with "x y", and Depth of 1 or less gives one table.
    const std::string inner = Depth > 1 ? NestedTablesHtml(Depth - 1) : "x y";
    return "<table border=1><tr><td>" + inner + "</td><td>cell text</td></tr></table>";
}
inline std::string SpannedTableHtml(int Rows)
{
    // The first row is opened here with the cell spanning all Rows rows, so the loop adds <tr>
    // only from i = 1 on. Rows 0, 4, 8, … put a three-column span and one cell beside it, four
    // columns like the plain rows.
    std::string r = "<table border=1><tr><td rowspan=" + std::to_string(Rows) + ">all rows</td>";
    for (int i = 0; i < Rows; ++i) {
        if (i > 0)
            r += "<tr>";
        if (i % 4 == 0)
            r += "<td colspan=3>three columns</td><td>one</td></tr>";
        else
            r += "<td>a</td><td>b</td><td>c</td><td>d</td></tr>";
    }
    return r + "</table>";
}
enum TTableShape { tsRows, tsColumns, tsNested, tsSpans };
inline std::string TableHtml(TTableShape Shape, int N)
{
    // The default branch serves tsSpans.
    switch (Shape) {
    case tsRows: return TableRowsHtml(N);
    case tsColumns: return TableColumnsHtml(N);
    case tsNested: return NestedTablesHtml(N);
    default: return SpannedTableHtml(N);
    }
}

} // namespace bench_pages
