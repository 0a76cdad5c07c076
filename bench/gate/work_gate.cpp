// One fixed job per case, run once, for counting instructions under callgrind (tools/callgrind-gate.sh):
// unlike times, the counts repeat from run to run, so a rise beyond the allowance shows a real regression.
//   work_gate CASE     with CASE one of the names below
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/HtmlPages.h"
#include "html/HtmlBuilder.h"

namespace {

using namespace bench_pages;

int Layout(const std::string& Page)
{
    TBenchCanvas canvas;
    TBenchHost host;
    TSectionList doc(&canvas);
    doc.Host = &host;
    THtmlParser parser;
    parser.ParseHTMLText(doc, Page);
    int maxWidth = 0, curs = 0;
    return doc.Layout(canvas, 0, 600, 800, maxWidth, curs);
}

int Parse(const std::string& Page)
{
    TSectionList doc;
    THtmlParser parser;
    parser.ParseHTMLBuffer(doc, Page.data(), Page.size());
    return doc.Count();
}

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
    {"html_layout_paragraph", [] { return Layout(Paragraph(256 << 10)); }},
    {"html_layout_floats", [] { return Layout(Paragraphs(1000)); }},
    {"html_layout_controls", [] { return Layout(Controls(1000)); }},
    {"html_layout_nested", [] { return Layout(Nested(128)); }},
    {"html_layout_table_rows", [] { return Layout(TableRowsHtml(1000)); }},
    {"html_layout_table_columns", [] { return Layout(TableColumnsHtml(200, 25)); }},
    {"html_layout_tables_nested", [] { return Layout(NestedTablesHtml(10)); }},
    {"html_layout_table_spans", [] { return Layout(SpannedTableHtml(1000)); }},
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
