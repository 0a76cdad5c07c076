// HTML and RTF export of a large C file by kexport beside source-highlight making HTML of the same file,
// whole processes in the same run, wall-clock medians of five runs. The reported time is kexport's; the
// counters give source-highlight's time and kexport's share of it. The 20 MB input shows linear growth.
#include "BenchProcess.h"
#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A C file of about Megabytes MB: functions with comments, strings, numbers and preprocessor lines.
const std::string& CFile(int Megabytes)
{
    static std::string paths[64];
    std::string& path = paths[Megabytes % 64];
    if (!path.empty())
        return path;
    path = kovra_bench::RunFile("kovra-export-" + std::to_string(Megabytes) + "mb.c");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::size_t target = static_cast<std::size_t>(Megabytes) << 20;
    std::size_t written = 0;
    for (int i = 0; written < target; ++i) {
        const std::string n = std::to_string(i);
        const std::string chunk = "/* Function " + n +
                                  ": sums the items of a list\r\n   and reports <errors> & warnings. */\r\n"
                                  "#define LIMIT_" +
                                  n + " (" + n +
                                  " * 16)\r\n"
                                  "static int sum_" +
                                  n +
                                  "(const struct item *list, unsigned count)\r\n{\r\n"
                                  "    int total = 0; // running total\r\n"
                                  "    for (unsigned k = 0; k < count && k < LIMIT_" +
                                  n +
                                  "; ++k) {\r\n"
                                  "        if (list[k].value > 0x7F)\r\n"
                                  "            printf(\"item %u of %s is large: %d\\n\", k, \"list_" +
                                  n +
                                  "\", list[k].value);\r\n"
                                  "        total += list[k].value * 3 - 1;\r\n    }\r\n    return total;\r\n}\r\n\r\n";
        out << chunk;
        written += chunk.size();
    }
    return path;
}

void Run(benchmark::State& State, bool Rtf)
{
    const int mb = static_cast<int>(State.range(0));
    const std::string in = CFile(mb);
    const std::string ours = in + (Rtf ? ".kexport.rtf" : ".kexport.html");
    const std::string peer = in + ".peer.html";
    double peerTotal = 0, oursTotal = 0;
    for (auto _ : State) {
        std::vector<std::string> args = {KOVRA_KEXPORT};
        if (Rtf)
            args.push_back("--rtf");
        args.push_back(in);
        args.push_back(ours);
        const kovra_bench::ProcessRun a = kovra_bench::RunProcess(args);
        const kovra_bench::ProcessRun b = kovra_bench::RunProcess(
            {kovra_bench::OnPath("source-highlight"), "--src-lang=c", "--out-format=html", "-i", in, "-o", peer});
        if (!a.ok || !b.ok) {
            State.SkipWithError("kexport or source-highlight failed");
            break;
        }
        State.SetIterationTime(a.seconds);
        oursTotal += a.seconds;
        peerTotal += b.seconds;
    }
    State.SetLabel(std::to_string(mb) + " MB C, " + (Rtf ? "RTF" : "HTML") + " vs source-highlight HTML");
    State.counters["peer_s"] = benchmark::Counter(peerTotal, benchmark::Counter::kAvgIterations);
    State.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    State.counters["MB_per_s"] = benchmark::Counter(oursTotal > 0 ? mb * State.iterations() / oursTotal : 0);
    std::filesystem::remove(ours);
    std::filesystem::remove(peer);
}

void BM_HtmlExport(benchmark::State& State) { Run(State, false); }
void BM_RtfExport(benchmark::State& State) { Run(State, true); }

BENCHMARK(BM_HtmlExport)
    ->Arg(10)
    ->Arg(20)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfExport)
    ->Arg(10)
    ->Arg(20)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
