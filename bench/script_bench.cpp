// Script loops and recursive calls run by TtavScript beside the same code in lua5.4, and Base64 of 50 MB
// through the string library beside coreutils' base64, printed side by side in one run; also the
// compiler on growing scripts and variable access with many variables defined.
//
// The loops are timed the same way on both sides: processor time around the run. Lua figures are Lua's
// own os.clock() around the loop (process start-up excluded); ours are this thread's processor time
// around Execute. Both are reported as manual time, so a busy machine slows neither side's figure.
// base64 figures are the wall time of the child process on a file in the temporary folder with its
// output sent to /dev/null (start-up and file reading included); our Base64 figures are in-process wall
// time.
//
// This program keeps freed memory in the process (mallopt below): the C library otherwise gives every
// block above 32 MB back to the system on free, and on a virtual machine the first touch of each fresh
// page can cost more than the Base64 work itself (about 1 s for the 67 MB result here). The streaming
// base64 tool never holds its whole output, so without this the comparison measures page faults.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/BenchFiles.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

namespace {

constexpr int kCountSteps = 10'000'000;
constexpr int kStringSteps = 1'000'000;
constexpr std::size_t kBase64Bytes = 50u << 20;

const std::string kTavCount = "0 :i.set repeat :i.1+ :i.get " + std::to_string(kCountSteps) + " >= until :i.get";
const std::string kLuaCount = "local i=0 repeat i=i+1 until i>=" + std::to_string(kCountSteps);
// Appends "ab" a million times. Lua builds its text the fast idiomatic way (a table of pieces joined
// once), since "s = s .. x" in a loop copies the whole text on every step.
const std::string kTavString =
    "'' :s.set 0 :i.set repeat 'ab' :s.+ :i.1+ :i.get " + std::to_string(kStringSteps) + " >= until :s.get";
// Procedure calls: the naive recursive Fibonacci number of 25 (242785 calls).
const std::string kTavFib = "fib= dup 2 < if else dup 1 - fib swap 2 - fib + endif ; 25 fib";
const std::string kLuaFib =
    "local function fib(n) if n<2 then return n end return fib(n-1)+fib(n-2) end local r=fib(25)";
const std::string kLuaString =
    "local t={} local i=0 repeat t[#t+1]='ab' i=i+1 until i>=" + std::to_string(kStringSteps) +
    " local s=table.concat(t)";

const bool kMemoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void RunTav(benchmark::State& state, const std::string& text)
{
    TtavScript s;
    script::SandboxServices sandbox;
    s.SetServices(&sandbox);
    s.SetScript(text);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(s.Execute());
        state.SetIterationTime(ThreadSeconds() - start);
    }
}

// Runs code in lua5.4 with os.clock() around it and reports the time Lua printed.
void RunLua(benchmark::State& state, const std::string& code)
{
    const std::string command =
        "lua5.4 -e \"local t0=os.clock() " + code + " io.write(string.format('%.9f', os.clock()-t0))\"";
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        double seconds = -1;
        if (p == nullptr || std::fscanf(p, "%lf", &seconds) != 1) {
            if (p)
                pclose(p);
            state.SkipWithError("lua5.4 did not run");
            return;
        }
        pclose(p);
        state.SetIterationTime(seconds);
    }
}

void BM_TavCountingLoop(benchmark::State& state) { RunTav(state, kTavCount); }
void BM_LuaCountingLoop(benchmark::State& state) { RunLua(state, kLuaCount); }
void BM_TavFib25(benchmark::State& state) { RunTav(state, kTavFib); }
void BM_LuaFib25(benchmark::State& state) { RunLua(state, kLuaFib); }
void BM_TavStringLoop(benchmark::State& state) { RunTav(state, kTavString); }
void BM_LuaStringLoop(benchmark::State& state) { RunLua(state, kLuaString); }

// Compiling a script of state.range(0) KB: tokens of every kind, a comment every tenth token and 50
// include files; the time should grow linearly with the size.
void BM_TavCompile(benchmark::State& state)
{
    const std::size_t target = static_cast<std::size_t>(state.range(0)) << 10;
    std::string text;
    const char* const tokens[] = {"1",   "'text'",  "dup",    "+",    ":v.set", ":v.get", "drop", "$1F",
                                  "2.5", "[block]", ">h.get", "swap", "<",      "if",     "endif"};
    for (int i = 0, include = 0; text.size() < target; ++i) {
        text += tokens[i % 15];
        text += i % 10 == 9 ? " (* a comment *) " : " ";
        if (i % 5000 == 4999 && include < 50)
            text += "$$lib" + std::to_string(include++) + "; ";
    }
    TtavScript s;
    s.onInclude = [](TObject*, const std::string&, std::string& value, bool& handled, std::string&) {
        value = "1 2 + drop (* from a library *) 'x' drop";
        handled = true;
    };
    for (auto _ : state) {
        s.SetScript("");
        s.SetScript(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A counting loop on one variable while state.range(0) - 1 others are defined: the cost of a variable
// must not depend on how many there are.
void BM_TavVariables(benchmark::State& state)
{
    std::string text;
    for (int i = 1; i < state.range(0); ++i)
        text += std::to_string(i) + " :other" + std::to_string(i) + ".set ";
    text += "0 :i.set repeat :i.get 1 + :i.set :i.get 1000000 >= until";
    RunTav(state, text);
}

const std::string& RandomBytes()
{
    static const std::string data = [] {
        std::mt19937_64 rng(2024);
        std::string d(kBase64Bytes, '\0');
        for (std::size_t i = 0; i + 8 <= d.size(); i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(d.data() + i, &v, 8);
        }
        return d;
    }();
    return data;
}

const std::string& Encoded()
{
    static const std::string text = Base64Encode(RandomBytes());
    return text;
}

std::string TempFile(const char* name, const std::string& content)
{
    const std::string path = kovra_bench::RunFile(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

void BM_TavBase64Encode(benchmark::State& state)
{
    const std::string& data = RandomBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Encode(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_TavBase64Decode(benchmark::State& state)
{
    const std::string& text = Encoded();
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RandomBytes().size()));
}

// Times "base64 ARGS FILE > /dev/null" as a child process.
void RunCoreutils(benchmark::State& state, const std::string& args, const std::string& file)
{
    const std::string command = "base64 " + args + " '" + file + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("base64 failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RandomBytes().size()));
}

void BM_CoreutilsBase64Encode(benchmark::State& state)
{
    RunCoreutils(state, "-w 0", TempFile("kovra-b64-plain.bin", RandomBytes()));
}

void BM_CoreutilsBase64Decode(benchmark::State& state)
{
    RunCoreutils(state, "-d", TempFile("kovra-b64-text.txt", Encoded()));
}

} // namespace

BENCHMARK(BM_TavCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavFib25)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_LuaFib25)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavStringLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_LuaStringLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavCompile)->Unit(benchmark::kMillisecond)->Arg(256)->Arg(1024);
BENCHMARK(BM_TavVariables)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime()->Arg(1)->Arg(1000);
BENCHMARK(BM_TavBase64Encode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoreutilsBase64Encode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavBase64Decode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoreutilsBase64Decode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
