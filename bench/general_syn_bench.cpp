// The general highlighter scanning a 10 MB C-like source with 500 keywords, line by line as the editor
// does at load, beside source-highlight turning the same file into HTML in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "editor/ybGeneralSyn.h"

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
        const std::string p = (std::filesystem::temp_directory_path() / "kovra_general_syn_bench.c").string();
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

// Peer: source-highlight on the same file (a whole process, output to a scratch file).
void BM_SourceHighlight10MB(benchmark::State& state)
{
    const std::string tool = kovra_bench::OnPath("source-highlight");
    const std::string out = SourceFile() + ".html";
    for (auto _ : state) {
        const kovra_bench::ProcessRun run =
            kovra_bench::RunProcess({tool, "-s", "c", "-f", "html", "-i", SourceFile(), "-o", out});
        if (!run.ok) {
            state.SkipWithError("source-highlight is not installed or failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SourceBytes()));
}
BENCHMARK(BM_SourceHighlight10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace
