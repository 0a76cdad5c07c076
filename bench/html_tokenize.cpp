// Benchmarks on a 5 MB page: the HTML tokenizer beside libxml2 doing the same job (its push parser with
// empty SAX callbacks: no tree), with the ratio of the two; the whole parse into the document model
// beside libxml2's HTML parser building its tree. Then the CSS reader on a 1 MB style sheet and the
// cascade over a large rule list.
#include <benchmark/benchmark.h>

#ifdef KOVRA_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#endif

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/ParseToModel.h"
#include "html/CssParse.h"
#include "html/HtmlBuilder.h"
#include "html/HtmlParse.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"

namespace {

std::string MakePage(std::size_t bytes)
{
    static const char* const chunk =
        "<!-- section -->\r\n<H2 ALIGN=center CLASS=title>Heading &amp; more</H2>\r\n"
        "<P STYLE=\"color: #336699; margin: 1em 2em\">Some text with &nbsp;entities&#8364; and "
        "<A HREF=\"page.html#x\" TARGET=main>a link</A>, <B>bold</B> and <I>italic</I> words that run on "
        "for a while so that the text runs are long enough to matter.</P>\r\n"
        "<TABLE BORDER=1 WIDTH=\"100%\" CELLPADDING=3><TR><TD WIDTH=50%>cell one</TD><TD>cell two</TD></TR>"
        "</TABLE>\r\n<UL><LI>item<LI>item two</UL><IMG SRC=\"pic.gif\" WIDTH=20 HEIGHT=20 ALT=\"a picture\">\r\n";
    std::string page = "<HTML><HEAD><TITLE>Bench</TITLE></HEAD><BODY>\r\n";
    while (page.size() < bytes)
        page += chunk;
    page += "</BODY></HTML>\r\n";
    return page;
}

std::string MakeSheet(std::size_t bytes)
{
    std::string sheet;
    for (int i = 0; sheet.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        sheet += "/* rule " + n + " */\r\ndiv.c" + n + " p, h" + std::to_string(i % 6 + 1) + " { color: #" +
                 std::to_string(100000 + i % 899999) +
                 "; margin: 1em 2px 3% 4pt; font: bold 12pt/14pt Arial, "
                 "sans-serif; border-top: 2px dashed rgb(1,2,3); background: url(bg" +
                 n + ".gif) no-repeat left top }\r\n";
    }
    return sheet;
}

const std::string& Page()
{
    static const std::string page = MakePage(5 << 20);
    return page;
}

void BM_Tokenize(benchmark::State& state)
{
    const std::string& page = Page();
    THtmlTokenizer t;
    std::size_t symbols = 0;
    for (auto _ : state) {
        t.SetInputBuffer(page.data(), page.size());
        t.NextChar();
        for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol())
            ++symbols;
        benchmark::DoNotOptimize(symbols);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

#ifdef KOVRA_BENCH_LIBXML2
// The same job in libxml2: its HTML push parser reading the page with empty SAX callbacks (elements,
// attributes and text are parsed and handed over; no document tree is built).
void NoElement(void*, const xmlChar*, const xmlChar**) {}
void NoEndElement(void*, const xmlChar*) {}
void NoText(void*, const xmlChar*, int) {}

void LibXml2Tokenize(const std::string& page)
{
    htmlSAXHandler sax{};
    sax.startElement = NoElement;
    sax.endElement = NoEndElement;
    sax.characters = NoText;
    sax.ignorableWhitespace = NoText;
    sax.comment = [](void*, const xmlChar*) {};
    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, "bench.html", XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(
        ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NODEFDTD | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    htmlParseChunk(ctxt, page.data(), static_cast<int>(page.size()), 1);
    htmlFreeParserCtxt(ctxt);
}

void BM_LibXml2Sax(benchmark::State& state)
{
    const std::string& page = Page();
    for (auto _ : state)
        LibXml2Tokenize(page);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LibXml2Sax)->Unit(benchmark::kMillisecond);

// Both on the 5 MB page in one run, alternating, the better of several rounds each: the ratio ours /
// libxml2 is reported (the target is at most 1.0).
void BM_TokenizeRatio(benchmark::State& state)
{
    const std::string& page = Page();
    // CPU time of this thread: the machine's other load does not count.
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double ours = 1e30, peer = 1e30;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            const double t0 = now();
            THtmlTokenizer t;
            t.SetInputBuffer(page.data(), page.size());
            t.NextChar();
            std::size_t symbols = 0;
            for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol())
                ++symbols;
            benchmark::DoNotOptimize(symbols);
            const double t1 = now();
            LibXml2Tokenize(page);
            const double t2 = now();
            ours = std::min(ours, t1 - t0);
            peer = std::min(peer, t2 - t1);
        }
    }
    state.counters["ours_ms"] = ours;
    state.counters["libxml2_ms"] = peer;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_TokenizeRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// libxml2's HTML parser building its document tree, the peer of the parse into the document model.
void BM_LibXml2HtmlParse(benchmark::State& state) { bench_pages::LibXml2ParseToTree(state, Page()); }
BENCHMARK(BM_LibXml2HtmlParse)->Unit(benchmark::kMillisecond);
#endif

// The whole parse of the same page into the document model (property stack, cascade, sections, runs),
// beside libxml2 building its tree above.
void BM_ParseToModel(benchmark::State& state) { bench_pages::ParseToModel(state, Page()); }
BENCHMARK(BM_ParseToModel)->Unit(benchmark::kMillisecond);

void BM_ReadStyleSheet(benchmark::State& state)
{
    static const std::string sheet = MakeSheet(1 << 20);
    for (auto _ : state) {
        TStyleList styles;
        ParseStyleSheetText(styles, sheet, "http://host/css/");
        benchmark::DoNotOptimize(styles.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ReadStyleSheet)->Unit(benchmark::kMillisecond);

// The cascade for one element six levels deep, with R rules in the list.
void BM_Cascade(benchmark::State& state)
{
    TStyleList styles;
    styles.Initialize("Arial", "Courier New", 10, 15, 0, true, 0xFF, 0x800080, 0xFF0000, 0, 12);
    std::string sheet;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i);
        sheet += "a" + n + " { color: red } div.c" + n + " a { color: blue } .k" + n + " p { margin: 1px }\n";
    }
    ParseStyleSheetText(styles, sheet, "");
    std::vector<std::unique_ptr<TProperties>> stack;
    stack.push_back(std::make_unique<TProperties>());
    stack.back()->CopyDefaults(*styles.DefaultProp);
    for (const char* tag : {"body", "div", "table", "tr", "td"}) {
        auto p = std::make_unique<TProperties>();
        p->InheritFrom(*stack.back());
        p->ApplyStyleRules(styles, tag, "c1", "", "", nullptr, {});
        stack.push_back(std::move(p));
    }
    std::vector<const TProperties*> ancestors;
    for (auto& p : stack)
        ancestors.push_back(p.get());
    for (auto _ : state) {
        TProperties p;
        p.InheritFrom(*stack.back());
        p.ApplyStyleRules(styles, "a", "note", "x", "link", nullptr, ancestors);
        benchmark::DoNotOptimize(p.Props[piColor]);
    }
}
BENCHMARK(BM_Cascade)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
