// Script loops run by TtavScript beside the same loops in lua5.4, and Base64 of 50 MB through the string
// library beside coreutils' base64, printed side by side in one run.
//
// Lua figures are Lua's own os.clock() around the loop (process start-up excluded), reported as manual
// time. base64 figures are the wall time of the child process on a file in the temporary folder with its
// output sent to /dev/null (start-up and file reading included). Our figures are in-process wall time.
//
// This program keeps freed memory in the process (mallopt below): the C library otherwise gives every
// block above 32 MB back to the system on free, and on a virtual machine the first touch of each fresh
// page can cost more than the Base64 work itself (about 1 s for the 67 MB result here). The streaming
// base64 tool never holds its whole output, so without this the comparison measures page faults.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <fstream>
#include <random>
#include <string>

#include "app/strings/tavStrings.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"

namespace {

constexpr int kCountSteps = 10'000'000;
constexpr int kStringSteps = 1'000'000;
constexpr std::size_t kBase64Bytes = 50u << 20;

const std::string kTavCount =
    "0 :i.set repeat :i.1+ :i.get " + std::to_string(kCountSteps) + " >= until :i.get";
const std::string kLuaCount = "local i=0 repeat i=i+1 until i>=" + std::to_string(kCountSteps);
// Appends "ab" a million times. Lua builds its text the fast idiomatic way (a table of pieces joined
// once), since "s = s .. x" in a loop copies the whole text on every step.
const std::string kTavString =
    "'' :s.set 0 :i.set repeat 'ab' :s.+ :i.1+ :i.get " + std::to_string(kStringSteps) + " >= until :s.get";
const std::string kLuaString = "local t={} local i=0 repeat t[#t+1]='ab' i=i+1 until i>=" +
                               std::to_string(kStringSteps) + " local s=table.concat(t)";

const bool kMemoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

void RunTav(benchmark::State& state, const std::string& text)
{
    TtavScript s;
    script::SandboxServices sandbox;
    s.SetServices(&sandbox);
    s.SetScript(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Execute());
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
void BM_TavStringLoop(benchmark::State& state) { RunTav(state, kTavString); }
void BM_LuaStringLoop(benchmark::State& state) { RunLua(state, kLuaString); }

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
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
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

BENCHMARK(BM_TavCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavStringLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LuaStringLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavBase64Encode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoreutilsBase64Encode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_TavBase64Decode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoreutilsBase64Decode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
