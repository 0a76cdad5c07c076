// Benchmarks of the HTML tokenizer and of the whole parse into the document model on a 5 MB page beside
// libxml2's HTML parser building its tree on the same page, the
// CSS reader on a 1 MB style sheet, and the cascade over a large rule list.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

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

// libxml2's HTML parser, loaded at run time so the build needs no extra library.
struct LibXml {
    using ReadMemory = void* (*)(const char*, int, const char*, const char*, int);
    using FreeDoc = void (*)(void*);
    ReadMemory read = nullptr;
    FreeDoc free = nullptr;
    LibXml()
    {
        void* lib = dlopen("libxml2.so.2", RTLD_NOW);
        if (!lib)
            return;
        read = reinterpret_cast<ReadMemory>(dlsym(lib, "htmlReadMemory"));
        free = reinterpret_cast<FreeDoc>(dlsym(lib, "xmlFreeDoc"));
    }
};

void BM_LibXml2HtmlParse(benchmark::State& state)
{
    static const LibXml xml;
    if (!xml.read || !xml.free) {
        state.SkipWithError("libxml2.so.2 not found");
        return;
    }
    const std::string& page = Page();
    // Recover, no default DTD, no errors, no warnings, no network.
    const int options = 1 | 4 | 32 | 64 | 2048;
    for (auto _ : state) {
        void* doc = xml.read(page.data(), static_cast<int>(page.size()), "bench.html", "windows-1251", options);
        benchmark::DoNotOptimize(doc);
        xml.free(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LibXml2HtmlParse)->Unit(benchmark::kMillisecond);

// The whole parse of the same page into the document model (property stack, cascade, sections, runs),
// beside libxml2 building its tree above.
void BM_ParseToModel(benchmark::State& state)
{
    const std::string& page = Page();
    THtmlParser parser;
    for (auto _ : state) {
        TSectionList doc;
        parser.ParseHTMLBuffer(doc, page.data(), page.size());
        benchmark::DoNotOptimize(doc.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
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
