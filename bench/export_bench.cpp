// HTML and RTF export of large files by kexport beside source-highlight making HTML of the same file (both
// colouring it as C), whole processes in the same run, one after another in each iteration. Three shapes of
// file: C source, HTML pages, and text in lines of about 20 KB; 10 MB of each, and the C source at 40 and
// 100 MB. The reported time is kexport's HTML export; the counters give every program's time from start to
// end (peer_s, html_s, rtf_s), our ratios to the peer by that time (html_ratio, rtf_ratio) and by processor
// time (html_cpu_ratio, rtf_cpu_ratio: user and system time, which leaves out waiting for the disk and for
// a processor on a busy machine).
#include "BenchProcess.h"
#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

enum Shape { kC, kHtml, kLongLines };
const char* const kShapeNames[] = {"C", "HTML", "long lines"};

// One piece of a file of the shape, numbered n.
std::string Chunk(Shape shape, int i, std::mt19937& rng)
{
    const std::string n = std::to_string(i);
    switch (shape) {
    case kC:
        return "/* Function " + n +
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
    case kHtml:
        return "<tr class=\"row\"><td><a href=\"page" + n + ".html\">Page " + n +
               "</a></td>\r\n  <td align=right>&nbsp;" + n +
               " &amp; more</td><td><b>bold</b> text &copy; <i>2024</i></td></tr>\r\n"
               "<p>A paragraph of words, with \"quotes\" and [brackets], number " +
               n + ".</p>\r\n";
    case kLongLines: {
        // About 20 KB of words, numbers and strings, then a line break.
        static const char* const words[] = {"value", "return", "index", "data", "while", "if", "count",  "the",
                                            "0x1F",  "42",     "3.14",  "+",    "=",     ";",  "(a, b)", "\"text\""};
        std::string line;
        while (line.size() < 20000) {
            line += words[rng() % std::size(words)];
            line += ' ';
        }
        return line + "\r\n";
    }
    }
    return {};
}

// A file of the shape of about Megabytes MB.
const std::string& File(Shape shape, int Megabytes)
{
    static std::string paths[3][128];
    std::string& path = paths[shape][Megabytes % 128];
    if (!path.empty())
        return path;
    static const char* const suffixes[] = {"c", "html.c", "long.c"};
    path = kovra_bench::RunFile("kovra-export-" + std::to_string(Megabytes) + "mb." + suffixes[shape]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(12);
    const std::size_t target = static_cast<std::size_t>(Megabytes) << 20;
    std::size_t written = 0;
    for (int i = 0; written < target; ++i) {
        const std::string chunk = Chunk(shape, i, rng);
        out << chunk;
        written += chunk.size();
    }
    return path;
}

void BM_Export(benchmark::State& State)
{
    const auto shape = static_cast<Shape>(State.range(0));
    const int mb = static_cast<int>(State.range(1));
    const std::string in = File(shape, mb);
    const std::string html = in + ".kexport.html", rtf = in + ".kexport.rtf", peer = in + ".peer.html";
    double peerTotal = 0, htmlTotal = 0, rtfTotal = 0, peerCpu = 0, htmlCpu = 0, rtfCpu = 0;
    for (auto _ : State) {
        const kovra_bench::ProcessRun a = kovra_bench::RunProcess({KOVRA_KEXPORT, in, html});
        const kovra_bench::ProcessRun b = kovra_bench::RunProcess(
            {kovra_bench::OnPath("source-highlight"), "--src-lang=c", "--out-format=html", "-i", in, "-o", peer});
        const kovra_bench::ProcessRun c = kovra_bench::RunProcess({KOVRA_KEXPORT, "--rtf", in, rtf});
        if (!a.ok || !b.ok || !c.ok) {
            State.SkipWithError("kexport or source-highlight failed");
            break;
        }
        State.SetIterationTime(a.seconds);
        htmlTotal += a.seconds;
        peerTotal += b.seconds;
        rtfTotal += c.seconds;
        htmlCpu += a.cpuSeconds;
        peerCpu += b.cpuSeconds;
        rtfCpu += c.cpuSeconds;
    }
    State.SetLabel(std::to_string(mb) + " MB " + kShapeNames[shape] + ", HTML and RTF vs source-highlight HTML");
    const auto average = [&State](double Total) {
        return benchmark::Counter(Total, benchmark::Counter::kAvgIterations);
    };
    State.counters["peer_s"] = average(peerTotal);
    State.counters["html_s"] = average(htmlTotal);
    State.counters["rtf_s"] = average(rtfTotal);
    State.counters["html_ratio"] = peerTotal > 0 ? htmlTotal / peerTotal : 0;
    State.counters["rtf_ratio"] = peerTotal > 0 ? rtfTotal / peerTotal : 0;
    State.counters["html_cpu_ratio"] = peerCpu > 0 ? htmlCpu / peerCpu : 0;
    State.counters["rtf_cpu_ratio"] = peerCpu > 0 ? rtfCpu / peerCpu : 0;
    std::filesystem::remove(html);
    std::filesystem::remove(rtf);
    std::filesystem::remove(peer);
}

// C source and HTML pages at 10 MB three times; the long lines and the C source at 40 and 100 MB once (the
// peer takes minutes there: about five for the long lines).
BENCHMARK(BM_Export)
    ->Args({kC, 10})
    ->Args({kHtml, 10})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)
    ->Args({kLongLines, 10})
    ->Args({kC, 40})
    ->Args({kC, 100})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
