// The script's data words as whole processes, each beside a peer doing the same work on the same files
// in the same run: XML load, whole text and save through tavrun beside xmllint (libxml2-utils);
// "regreplaceall" beside sed -E; record-list sets and gets by key beside a lua5.4 table loop. Every
// figure is the wall time of the child process (start-up and file reading included on both sides).
// Each is measured at several sizes: the time should grow linearly with the size.
#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

#ifndef KOVRA_TAVRUN
#define KOVRA_TAVRUN "tavrun"
#endif

std::string Temp(const std::string& name) { return kovra_bench::RunFile(name); }

void Write(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Runs command (output to /dev/null unless it redirects itself) and reports its wall time.
void RunProcess(benchmark::State& state, const std::string& command, std::int64_t bytes)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// A script file that runs text; tavrun prints its result.
std::string Script(const std::string& name, const std::string& text)
{
    const std::string path = Temp(name);
    Write(path, text);
    return std::string(KOVRA_TAVRUN) + " --timeout 600 " + path;
}

// --- XML: a generated document of about mb megabytes ---

// Wide: records side by side under one root. Deep: chains of 40 nested elements, one after another.
const std::string& XmlFile(bool deep, int mb)
{
    static std::string paths[2][64];
    std::string& path = paths[deep][mb];
    if (!path.empty())
        return path;
    path = Temp(std::string("kovra-bench-") + (deep ? "deep" : "wide") + std::to_string(mb) + ".xml");
    const std::size_t target = static_cast<std::size_t>(mb) << 20;
    std::string doc = "<?xml version=\"1.0\"?>\r\n<catalog>\r\n";
    for (int i = 0; doc.size() < target; ++i) {
        if (deep) {
            for (int d = 0; d < 40; ++d)
                doc += "<level n=\"" + std::to_string(d) + "\"><name>node " + std::to_string(i) + "</name>";
            doc += "<leaf/>";
            for (int d = 0; d < 40; ++d)
                doc += "</level>";
            doc += "\r\n";
        } else {
            doc += "  <book id=\"" + std::to_string(i) + "\" lang=\"en\">\r\n    <title>Title &amp; subtitle " +
                   std::to_string(i) + "</title>\r\n    <price>12.50</price>\r\n    <note/>\r\n  </book>\r\n";
        }
    }
    doc += "</catalog>\r\n";
    Write(path, doc);
    return path;
}

void BM_TavXmlLoadSave(benchmark::State& state, bool deep)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& file = XmlFile(deep, mb);
    RunProcess(state,
               Script("kovra-bench-xml.tav", "'" + file + "' ?t.load '" + Temp("kovra-bench-out.xml") + "' ?t.save"),
               std::int64_t{mb} << 20);
}
void BM_TavXmlLoadAsText(benchmark::State& state, bool deep)
{
    const int mb = static_cast<int>(state.range(0));
    const std::string& file = XmlFile(deep, mb);
    RunProcess(state, Script("kovra-bench-xml.tav", "'" + file + "' ?t.load ?t.astext drop"), std::int64_t{mb} << 20);
}
void BM_XmllintNoout(benchmark::State& state, bool deep)
{
    const int mb = static_cast<int>(state.range(0));
    RunProcess(state, "xmllint --huge --noout " + XmlFile(deep, mb), std::int64_t{mb} << 20);
}
void BM_XmllintFormat(benchmark::State& state, bool deep)
{
    const int mb = static_cast<int>(state.range(0));
    RunProcess(state, "xmllint --huge --format " + XmlFile(deep, mb) + " -o " + Temp("kovra-bench-lint.xml"),
               std::int64_t{mb} << 20);
}

// --- Pattern replace: n matches of "<b>digits</b>" in 10-byte pieces, and a text where every attempt
// fails late ---

const std::string& MatchText(int kilo)
{
    static std::string paths[4096];
    std::string& path = paths[kilo];
    if (path.empty()) {
        path = Temp("kovra-bench-match" + std::to_string(kilo) + ".txt");
        std::string text;
        for (int i = 0; i < kilo * 1000; ++i)
            text += "a<b>" + std::to_string(i % 10) + "</b>";
        Write(path, text);
    }
    return path;
}

// Runs of "a" each ended by a letter, and one "z" at the very end: every "a" starts an attempt that
// finds the "z" and then fails on the class.
const std::string& MissText(int kilo)
{
    static std::string paths[4096];
    std::string& path = paths[kilo];
    if (path.empty()) {
        path = Temp("kovra-bench-miss" + std::to_string(kilo) + ".txt");
        std::string text;
        while (text.size() < static_cast<std::size_t>(kilo) * 10000)
            text += "aaaaaaaaab";
        Write(path, text + "z");
    }
    return path;
}

void BM_TavRegReplaceAll(benchmark::State& state)
{
    const int kilo = static_cast<int>(state.range(0));
    RunProcess(
        state,
        Script("kovra-bench-re.tav", "'" + MatchText(kilo) + "' set.load '<b>[N0:</b>]' '[0:]' true regreplaceall '" +
                                         Temp("kovra-bench-re.out") + "' set.save"),
        std::int64_t{kilo} * 10000);
}
void BM_SedReplaceAll(benchmark::State& state)
{
    const int kilo = static_cast<int>(state.range(0));
    RunProcess(state, "sed -E 's/<b>([0-9]*)<\\/b>/\\1/g' " + MatchText(kilo) + " > " + Temp("kovra-bench-sed.out"),
               std::int64_t{kilo} * 10000);
}
void BM_TavRegReplaceMiss(benchmark::State& state)
{
    const int kilo = static_cast<int>(state.range(0));
    RunProcess(state,
               Script("kovra-bench-re.tav", "'" + MissText(kilo) + "' set.load 'a[N0:z]' '[0:]' true regreplaceall '" +
                                                Temp("kovra-bench-re.out") + "' set.save"),
               std::int64_t{kilo} * 10000);
}
void BM_SedReplaceMiss(benchmark::State& state)
{
    const int kilo = static_cast<int>(state.range(0));
    RunProcess(state, "sed -E 's/a([0-9]*)z/\\1/g' " + MissText(kilo) + " > " + Temp("kovra-bench-sed.out"),
               std::int64_t{kilo} * 10000);
}

// --- Record lists: n sets, then n gets, by key ---

void BM_TavRecordList(benchmark::State& state)
{
    const std::string n = std::to_string(state.range(0));
    RunProcess(
        state,
        Script("kovra-bench-dso.tav", "0 :i.set repeat 'v' 'f' 'k' :i.get cstr + _L.set :i.1+ :i.get " + n +
                                          " >= until 0 :i.set repeat 'f' 'k' :i.get cstr + _L.get drop :i.1+ :i.get " +
                                          n + " >= until _L.count"),
        state.range(0));
}
void BM_LuaTable(benchmark::State& state)
{
    const std::string n = std::to_string(state.range(0) - 1);
    const std::string path = Temp("kovra-bench-dso.lua");
    Write(path, "local t={} for i=0," + n +
                    " do local k='k'..i local r=t[k] if not r then r={} t[k]=r end r.f='v' end "
                    "for i=0," +
                    n + " do local x=t['k'..i].f end print(#t)");
    RunProcess(state, "lua5.4 " + path, state.range(0));
}

void XmlSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(5)->Arg(10)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
}
void TextSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond); // thousands of 10-byte pieces
}
void ListSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(12500)->Arg(25000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_TavXmlLoadSave, wide, false)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_TavXmlLoadAsText, wide, false)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_XmllintNoout, wide, false)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_XmllintFormat, wide, false)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_TavXmlLoadSave, deep, true)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_TavXmlLoadAsText, deep, true)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_XmllintNoout, deep, true)->Apply(XmlSizes);
BENCHMARK_CAPTURE(BM_XmllintFormat, deep, true)->Apply(XmlSizes);
BENCHMARK(BM_TavRegReplaceAll)->Apply(TextSizes);
BENCHMARK(BM_SedReplaceAll)->Apply(TextSizes);
BENCHMARK(BM_TavRegReplaceMiss)->Apply(TextSizes);
BENCHMARK(BM_SedReplaceMiss)->Apply(TextSizes);
BENCHMARK(BM_TavRecordList)->Apply(ListSizes);
BENCHMARK(BM_LuaTable)->Apply(ListSizes);
