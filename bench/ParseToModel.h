// The timed loops the HTML benchmarks share: the whole parse of one page into the document model
// (property stack, cascade, sections, runs) once per iteration, and its peer, libxml2's HTML parser
// building its tree from the same bytes, told the encoding that needs no conversion (the pages are
// ASCII: characters beyond it are references).
#pragma once

#include <benchmark/benchmark.h>

#ifdef KOVRA_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#endif

#include <cstdint>
#include <string>

#include "html/HtmlBuilder.h"

namespace bench_pages {

inline void ParseToModel(benchmark::State& state, const std::string& Page)
{
    THtmlParser parser;
    for (auto _ : state) {
        TSectionList doc;
        parser.ParseHTMLBuffer(doc, Page.data(), Page.size());
        benchmark::DoNotOptimize(doc.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page.size()));
}

#ifdef KOVRA_BENCH_LIBXML2
inline htmlDocPtr LibXml2Read(const std::string& Page)
{
    constexpr int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NODEFDTD | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    return htmlReadMemory(Page.data(), static_cast<int>(Page.size()), "bench.html", "UTF-8", options);
}

inline void LibXml2ParseToTree(benchmark::State& state, const std::string& Page)
{
    for (auto _ : state) {
        htmlDocPtr doc = LibXml2Read(Page);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page.size()));
}
#endif

} // namespace bench_pages
