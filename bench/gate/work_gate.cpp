// One fixed job per case, run once, for counting instructions under callgrind (tools/callgrind-gate.sh):
// unlike times, the counts repeat from run to run, so a rise beyond the allowance shows a real regression.
//   work_gate CASE     with CASE one of the names below
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/HtmlPages.h"
#include "bench/RegexText.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "editor/regex/Regex2.h"
#include "html/HtmlBuilder.h"

namespace {

using namespace bench_pages;

// Parses Page and lays it out at 600 pixels, then Again times more, at 400 and 600 pixels in turn.
int Layout(const std::string& Page, int Again = 0)
{
    TBenchCanvas canvas;
    TBenchHost host;
    TSectionList doc(&canvas);
    doc.Host = &host;
    THtmlParser parser;
    parser.ParseHTMLText(doc, Page);
    int maxWidth = 0, curs = 0;
    int h = doc.Layout(canvas, 0, 600, 800, maxWidth, curs);
    for (int i = 1; i <= Again; ++i)
        h += doc.Layout(canvas, 0, i % 2 ? 400 : 600, 800, maxWidth, curs);
    return h;
}

int Parse(const std::string& Page)
{
    TSectionList doc;
    THtmlParser parser;
    parser.ParseHTMLBuffer(doc, Page.data(), Page.size());
    return doc.Count();
}

// Every match of Pattern in the first megabyte of the regular-expression benchmarks' text, counted Passes
// times over (so that the search, not making the text, is most of the count).
int CountMatches(const char* Pattern, int Passes)
{
    static const std::string text = kovra_bench::RegexText(1'000'000);
    TRegex2 re;
    re.SetExpression(Pattern);
    int found = 0;
    for (int pass = 0; pass < Passes; ++pass)
        if (re.Exec(text))
            do
                ++found;
            while (re.ExecNext());
    return found;
}

int ReplaceBlanks(int Passes)
{
    const std::string text = kovra_bench::RegexText(1'000'000);
    TRegex2 re;
    re.SetExpression(" +");
    std::size_t size = 0;
    for (int pass = 0; pass < Passes; ++pass)
        size += re.Replace(text, "_").size();
    return static_cast<int>(size / 1000);
}

// Replace-all of "the" in 50,000 lines of an HTML table, every line growing by 13 bytes, and its undo.
int ReplaceAllAndUndo()
{
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        std::string line = "    <td class=\"cell\">" + std::to_string(i) + "</td> <!-- row text of the table -->";
        line.resize(58, '.');
        text += line + "\r\n";
    }
    TybEditModel editor;
    editor.SetAllText(text);
    const int replaced =
        editor.FindAndReplace("the", "the big table of", ybsoMatchCase | ybsoEntireScope | ybsoReplaceAll);
    editor.Undo();
    return editor.GetAllText() == text ? replaced : -1;
}

// The line states of Block repeated to 4 MB, the lines laid out as a loaded text lays them out (one
// buffer, CR LF between them), found by Scan, 1,024 lines per call; returns how many lines end in a state
// other than the neutral one.
int ScanLaidOut(const char* Block, TybLineStateScan& Scan)
{
    std::string text;
    while (text.size() < (4u << 20))
        text += Block;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 2;
    }
    std::vector<TybRange> ends(lines.size());
    TybRange range = rsUnknown;
    for (std::size_t k = 0; k < lines.size(); k += 1024) {
        const std::size_t n = std::min<std::size_t>(1024, lines.size() - k);
        Scan.ScanLineStates(range, lines.data() + k, n, static_cast<int>(k), ends.data() + k);
        range = ends[k + n - 1];
    }
    int open = 0;
    for (const TybRange end : ends)
        open += end != rsUnknown;
    return open;
}

// The general highlighter set up by Setup.
int LineStates(const char* Block, void (*Setup)(TtavGeneralSyn&))
{
    TtavGeneralSyn h;
    Setup(h);
    return ScanLaidOut(Block, h);
}

// The multi highlighter as the main window sets it up for HTML: the script expressions of the shipped
// highlighter files over two general highlighters.
int MultiLineStates(const char* Block)
{
    TtavGeneralSyn text, script;
    text.SetComments(CommentBit(csEntityStyle));
    text.SetStringDelim(sdDoubleQuote);
    text.SetTagSwitch(true);
    script.SetComments(CommentBit(csCStyle));
    script.SetStringDelim(sdDoubleQuote);
    TwmMultiSyn multi;
    multi.SetDefaultHighlighter(&text);
    TgmScheme* scheme = multi.Schemes().Add();
    scheme->SetStartExpr("<[Ss][Cc][Rr][Ii][Pp][Tt][^>]*>");
    scheme->SetEndExpr("</[Ss][Cc][Rr][Ii][Pp][Tt]>");
    scheme->SetHighlighter(&script);
    return ScanLaidOut(Block, multi);
}

// The state scans' texts: comments over lines, strings holding comment marks, line comments, tags,
// entities and sets, each with words between.
const char kCLines[] =
    "/* A comment over\r\n   two lines */ int count = 0;\r\n"
    "static int add(int a, int b) { return a + b; } // sum\r\n"
    "    char *s = \"a string with /* no comment */ inside\";\r\n"
    "    while (i-- > 0) total += values[i] * 3 / 2;\r\n\r\n";
const char kPascalLines[] =
    "{ A comment over\r\n  two lines } program Demo;\r\n"
    "var i, total: Integer; (* a note *)\r\n"
    "begin\r\n"
    "  for i := 1 to 10 do WriteLn('Line ', i, ' { not a comment }');\r\n"
    "  total := (total + i) * 2; // sum\r\n"
    "end.\r\n\r\n";
const char kHtmlLines[] =
    "<p class=\"text\">Some words of the page, <b>bold</b> &amp; <i>italic</i>.</p>\r\n"
    "<tr><td>cell</td><td>value 42 &lt; 43</td></tr>\r\n"
    "  <div id=\"main\"><a href=\"page.html\">a link</a></div>\r\n"
    "plain text line without any tags at all, just words & more words\r\n";
// HTML with script blocks, some of them over several lines.
const char kScriptLines[] =
    "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> &amp; more.</p>\r\n"
    "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; } /* note */</script>\r\n"
    "<tr><td>cell</td><td>value 42</td></tr>\r\n"
    "<SCRIPT>\r\n"
    "  function f(a, b) { return a + b; } /* a comment over\r\n"
    "     two lines */ var s = \"text\";\r\n"
    "</SCRIPT>\r\n"
    "plain text line without any tags at all, just words and more words\r\n";
const char kSetLines[] =
    "match [a-z] and [0-9] in a line; &amp; then &x y; end\r\n"
    "   an open [ set with no end & an open entity\r\n"
    "{ a comment } and words words words\r\n";

struct Case {
    const char* name;
    int (*run)();
};

const Case kCases[] = {
    {"html_parse", [] { return Parse(MixedPage(256 << 10)); }},
    {"html_parse_manual", [] { return Parse(ShapedPage(TPageShape::Manual, 256 << 10)); }},
    {"html_parse_api", [] { return Parse(ShapedPage(TPageShape::ApiReference, 256 << 10)); }},
    {"html_parse_source", [] { return Parse(ShapedPage(TPageShape::SourceListing, 256 << 10)); }},
    {"html_parse_lists", [] { return Parse(ShapedPage(TPageShape::NestedLists, 256 << 10)); }},
    {"html_parse_styles", [] { return Parse(ShapedPage(TPageShape::InlineStyles, 256 << 10)); }},
    {"html_parse_structures", [] { return Parse(StructuresPage(256 << 10)); }},
    {"html_parse_links_5k", [] { return Parse(LinkIndex(5000)); }},
    {"html_parse_links_10k", [] { return Parse(LinkIndex(10000)); }},
    {"html_layout_paragraph", [] { return Layout(Paragraph(256 << 10)); }},
    {"html_layout_floats", [] { return Layout(Paragraphs(1000)); }},
    {"html_layout_controls", [] { return Layout(Controls(1000)); }},
    {"html_layout_nested", [] { return Layout(Nested(128)); }},
    {"html_layout_table_rows", [] { return Layout(TableRowsHtml(1000)); }},
    {"html_layout_table_columns", [] { return Layout(TableColumnsHtml(200, 25)); }},
    {"html_layout_tables_nested", [] { return Layout(NestedTablesHtml(10)); }},
    {"html_layout_table_spans", [] { return Layout(SpannedTableHtml(1000)); }},
    {"html_relayout_table_rows", [] { return Layout(TableRowsHtml(1000), 4); }},
    {"regex_literal", [] { return CountMatches("foo", 40); }},
    {"regex_folded", [] { return CountMatches("(?i)hello", 20); }},
    {"regex_folded_choice", [] { return CountMatches("(?i)(cat|dog)s?", 10); }},
    {"regex_class_run", [] { return CountMatches("[A-Z][a-z]+", 4); }},
    {"regex_digits", [] { return CountMatches("\\d+", 10); }},
    {"regex_choice", [] { return CountMatches("(cat|dog)s?", 10); }},
    {"regex_counted", [] { return CountMatches("\\w{3,8}", 2); }},
    {"regex_tags", [] { return CountMatches("<[^>]+>", 10); }},
    {"regex_anchored", [] { return CountMatches("^<!DOCTYPE [a-z]+>", 1000); }},
    {"regex_suffix", [] { return CountMatches("[a-z]+ing", 40); }},
    {"regex_replace", [] { return ReplaceBlanks(2); }},
    {"editor_replace_all", ReplaceAllAndUndo},
    {"line_states_c",
     [] {
         return LineStates(kCLines, [](TtavGeneralSyn& h) {
             h.SetComments(CommentBit(csCStyle));
             h.SetStringDelim(sdDoubleQuote);
         });
     }},
    {"line_states_pascal",
     [] {
         return LineStates(kPascalLines, [](TtavGeneralSyn& h) {
             h.SetComments(CommentBit(csAnsiStyle) | CommentBit(csPasStyle));
             h.SetStringDelim(sdSingleQuote);
         });
     }},
    {"line_states_html",
     [] {
         return LineStates(kHtmlLines, [](TtavGeneralSyn& h) {
             h.SetComments(CommentBit(csEntityStyle));
             h.SetStringDelim(sdDoubleQuote);
             h.SetTagSwitch(true);
         });
     }},
    {"line_states_sets",
     [] {
         return LineStates(kSetLines, [](TtavGeneralSyn& h) {
             h.SetComments(CommentBit(csEntityStyle) | CommentBit(csPasStyle));
             h.SetActiveSet(true);
         });
     }},
    {"line_states_multi_html", [] { return MultiLineStates(kScriptLines); }},
};

} // namespace

int main(int argc, char** argv)
{
    for (const Case& c : kCases) {
        if (argc == 2 && std::strcmp(argv[1], c.name) == 0) {
            std::printf("%s %d\n", c.name, c.run());
            return 0;
        }
    }
    std::fprintf(stderr, "usage: work_gate CASE; cases:");
    for (const Case& c : kCases)
        std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}
