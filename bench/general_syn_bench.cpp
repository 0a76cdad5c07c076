// The general highlighter scanning a 10 MB C-like source with 500 keywords, line by line as the editor
// does at load (in process; no peer does only this). Beside source-highlight the job is the same on both
// sides: a whole process that reads the file and writes it as coloured HTML (ours is kexport, the general
// highlighter set up for C), in alternated pairs in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "bench/BenchFiles.h"
#include "editor/highlight/ybGeneralSyn.h"

#ifndef KOVRA_KEXPORT
#define KOVRA_KEXPORT "kexport"
#endif

namespace {

const std::vector<std::string>& SourceLines()
{
    static const std::vector<std::string> lines = [] {
        static const char* const chunk[] = {
            "/* A block comment that explains the function below",
            "   over two lines. */",
            "static int compute_total(const struct item *items, int count, double scale)",
            "{",
            "    int total = 0; // running sum",
            "    for (int i = 0; i < count; ++i) {",
            "        if (items[i].flags & 0x40 && items[i].value > 1.5e3)",
            "            total += (int)(items[i].value * scale) + 'x';",
            "        else",
            "            printf(\"item %d is small: %s\\n\", i, items[i].name);",
            "    }",
            "    return total;",
            "}",
            ""};
        std::vector<std::string> out;
        std::size_t bytes = 0;
        while (bytes < 10u * 1024 * 1024)
            for (const char* l : chunk) {
                out.emplace_back(l);
                bytes += out.back().size() + 2;
            }
        return out;
    }();
    return lines;
}

std::size_t SourceBytes()
{
    std::size_t n = 0;
    for (const std::string& l : SourceLines())
        n += l.size() + 2;
    return n;
}

const std::string& SourceFile()
{
    static const std::string path = [] {
        const std::string p = kovra_bench::RunFile("general_syn_bench.c");
        std::ofstream f(p, std::ios::binary);
        for (const std::string& l : SourceLines())
            f << l << "\r\n";
        return p;
    }();
    return path;
}

std::unique_ptr<TtavGeneralSyn> MakeHighlighter()
{
    auto h = std::make_unique<TtavGeneralSyn>();
    h->SetComments(CommentBit(csCStyle));
    h->SetStringDelim(sdDoubleQuote);
    TStringList keys;
    for (const char* k : {"static", "int", "const", "struct", "double", "for", "if", "else", "return"})
        keys.Add(k);
    for (int i = keys.Count(); i < 500; ++i)
        keys.Add("keyword" + std::to_string(i));
    h->SetKeyWords(keys);
    return h;
}

void BM_GeneralSynScan10MB(benchmark::State& state)
{
    const auto& lines = SourceLines();
    const auto h = MakeHighlighter();
    std::size_t tokens = 0;
    for (auto _ : state) {
        h->ResetRange();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            h->SetLine(lines[i], static_cast<int>(i));
            for (; !h->GetEol(); h->Next())
                ++tokens;
        }
        benchmark::DoNotOptimize(h->GetRange());
    }
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SourceBytes()));
}
BENCHMARK(BM_GeneralSynScan10MB)->Unit(benchmark::kMillisecond);

// Our whole process making HTML of the file beside source-highlight doing the same.
void BM_HtmlOfTheFileBesideSourceHighlight10MB(benchmark::State& state)
{
    const std::string ours = SourceFile() + ".kexport.html", theirs = SourceFile() + ".source-highlight.html";
    kovra_bench::RunAlternatedPair(
        state, {{KOVRA_KEXPORT, SourceFile(), ours}, nullptr},
        {{kovra_bench::OnPath("source-highlight"), "-s", "c", "-f", "html", "-i", SourceFile(), "-o", theirs}, nullptr},
        false);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SourceBytes()));
}
BENCHMARK(BM_HtmlOfTheFileBesideSourceHighlight10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

} // namespace
