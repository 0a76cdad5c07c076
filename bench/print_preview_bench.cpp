// The print preview's preparation of a 100,000-line C source: the HTML export coloured by the general
// highlighter, read back into lines and rewritten for the viewer (markers, "<br>", indentation), in this
// process; beside source-highlight making HTML of the same file as a whole process. Wall-clock medians of
// five runs; the counters give source-highlight's time and our share of it.
#include "BenchProcess.h"
#include "app/core/PrintRewrite.h"
#include "bench/BenchFiles.h"
#include "editor/export/ybHtmlExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Lines of a C file: functions with comments, strings, numbers, indentation by blanks and by tabs.
const std::string& CSource(int Lines)
{
    // Caches the path, so the file is written only on the first call; later calls return that file
    // whatever Lines they pass.
    static std::string path;
    if (!path.empty())
        return path;
    path = kovra_bench::RunFile("kovra-print-" + std::to_string(Lines) + ".c");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A block of 12 lines repeats. Each '%' not followed by 'u' or 's' becomes the function number
    // i / 12, while "%u" and "%s" stay as printf conversions. For example, i = 25 uses body[1] and
    // yields "static int sum_2(...".
    const char* body[] = {
        "/* Function %: sums the items of a list <and> reports & warns. */",
        "static int sum_%(const struct item *list, unsigned count)",
        "{",
        "    int total = 0; // running total",
        "    for (unsigned k = 0; k < count; ++k) {",
        "\t\tif (list[k].value > 0x7F)",
        "\t\t\tprintf(\"item %u of %s is large\\n\", k, \"list_%\");",
        "        total += list[k].value * 3 - 1;",
        "    }",
        "    return total;",
        "}",
        "",
    };
    for (int i = 0; i < Lines; ++i) {
        std::string line = body[i % 12];
        // Searching resumes after the replaced position, and the inserted digits never contain
        // '%', so each '%' is handled once.
        for (std::size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1))
            if (at + 1 >= line.size() || (line[at + 1] != 'u' && line[at + 1] != 's'))
                line.replace(at, 1, std::to_string(i / 12));
        out << line << "\r\n";
    }
    return path;
}

void ConfigureC(TtavGeneralSyn& Highlighter)
{
    TStringList words;
    for (const char* w : {"static", "int", "unsigned", "struct", "for", "if", "return", "const"})
        words.Add(w);
    Highlighter.SetKeyWords(words);
    Highlighter.SetComments(csCStyle);
    Highlighter.SetStringDelim(sdDoubleQuote);
}

void BM_PrintPreviewText(benchmark::State& State)
{
    const int lines = static_cast<int>(State.range(0));
    const std::string in = CSource(lines);
    const std::string peer = in + ".peer.html";
    TybEditModel model;
    model.Lines().LoadFromFile(in);
    TtavGeneralSyn highlighter;
    ConfigureC(highlighter);
    double peerTotal = 0, oursTotal = 0;
    std::size_t bytes = 0;
    // Only the export, the read-back and the rewrite fall inside "ours"; source-highlight is
    // started after that time is taken.
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        TybHtmlExport exporter;
        exporter.ExportRange(1, model.LineCount(), &model, &highlighter);
        TMemoryStream stream;
        exporter.SaveToStream(stream);
        stream.SetPosition(0);
        TStringList L;
        L.LoadFromStream(stream);
        printprep::RewriteForPrint(L, 4);
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Holds the HTML size of the latest iteration, which html_MB reports.
        bytes = static_cast<std::size_t>(stream.Size());
        benchmark::DoNotOptimize(L.Count());
        const kovra_bench::ProcessRun b = kovra_bench::RunProcess(
            {kovra_bench::OnPath("source-highlight"), "--src-lang=c", "--out-format=html", "-i", in, "-o", peer});
        // If source-highlight fails, the run is marked as an error and the loop stops, so no time
        // for that iteration is recorded.
        if (!b.ok) {
            State.SkipWithError("source-highlight failed");
            break;
        }
        // With UseManualTime, the reported time is our part alone; the process time goes only to
        // the counters.
        State.SetIterationTime(ours);
        oursTotal += ours;
        peerTotal += b.seconds;
    }
    State.SetLabel(std::to_string(lines) + " lines of C, export and rewrite vs source-highlight HTML");
    // kAvgIterations divides the summed process time by the iteration count. ratio compares the
    // two totals: for example, 0.5 s ours against 2 s for the peer gives 0.25.
    State.counters["peer_s"] = benchmark::Counter(peerTotal, benchmark::Counter::kAvgIterations);
    State.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    State.counters["html_MB"] = static_cast<double>(bytes) / (1 << 20);
    std::filesystem::remove(peer);
}

// One iteration per repetition over five repetitions, with only the aggregates reported, gives the
// median of five separate runs.
BENCHMARK(BM_PrintPreviewText)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
