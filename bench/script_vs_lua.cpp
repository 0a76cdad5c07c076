// The script interpreter beside lua5.4 on the same loop shapes, whole processes in the same run: each
// iteration runs "tavrun FILE.tav" and then "lua5.4 FILE.lua", each from start to exit, and takes the
// processor time (user and system) the process used, so that a busy shared machine slows neither side's
// figure. The reported time is tavrun's; the counters give Lua's time and the ratio. Both programs must
// print the same result, else the shape is skipped with an error.
#include "bench/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Shape {
    const char* name;
    std::string tav;
    std::string lua;
};

// Two lists of 3,000,000 words each (a shared vocabulary in mixed case), as files; their names. Written
// word by word: a child's peak memory counts the peak of the process it was started from.
std::pair<std::string, std::string> WordFiles()
{
    static const std::pair<std::string, std::string> files = [] {
        std::mt19937 rng(3);
        const auto write = [&rng](const std::string& name) {
            const std::string path = kovra_bench::RunFile(name);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < 3000000; ++i) {
                char w[9] = "w";
                for (int k = 1; k <= 6; ++k)
                    w[k] = "aBcDeFgHiJ"[rng() % 10];
                w[7] = ' ';
                out.write(w, 8);
            }
            return path;
        };
        return std::pair{write("kovra-words-a.txt"), write("kovra-words-b.txt")};
    }();
    return files;
}

std::string ManyVariables()
{
    std::string text;
    for (int i = 1; i <= 1000; ++i)
        text += std::to_string(i) + " :other" + std::to_string(i) + ".set ";
    return text;
}

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        {"counting loop", "0 :i.set repeat :i.1+ :i.get 10000000 >= until :i.get",
         "local i=0 repeat i=i+1 until i>=10000000 print(i)"},
        {"limit in a variable", "10000000 :n.set 0 :i.set repeat :i.1+ :i.get :n.get >= until :i.get",
         "local n=10000000 local i=0 repeat i=i+1 until i>=n print(i)"},
        {"< not until", "10000000 :n.set 0 :i.set repeat :i.1+ :i.get :n.get < not until :i.get",
         "local n=10000000 local i=0 repeat i=i+1 until not (i<n) print(i)"},
        {"accumulator", "0 :s.set 0 :i.set repeat :i.1+ :s.get :i.get + :s.set :i.get 10000000 >= until :s.get",
         "local s=0 local i=0 repeat i=i+1 s=s+i until i>=10000000 print(s)"},
        {"nested loops 3000x3000",
         "0 :s.set 0 :i.set repeat 0 :j.set repeat :s.1+ :j.1+ :j.get 3000 >= until :i.1+ :i.get 3000 >= until :s.get",
         "local s=0 local i=0 repeat local j=0 repeat s=s+1 j=j+1 until j>=3000 i=i+1 until i>=3000 print(s)"},
        // Lua builds its text the fast idiomatic way (pieces joined once): "s = s .. x" in a loop copies
        // the whole text on every step. Both print the text.
        {"string building 1M", "'' :s.set 0 :i.set repeat 'a' :s.+ :i.1+ :i.get 1000000 >= until :s.get",
         "local t={} local i=0 repeat t[#t+1]='a' i=i+1 until i>=1000000 print(table.concat(t))"},
        {"recursive fib(30)", "fib= dup 2 < if else dup 1 - fib swap 2 - fib + endif ; 30 fib",
         "local function fib(n) if n<2 then return n end return fib(n-1)+fib(n-2) end print(fib(30))"},
        // Lua keeps named variables in its globals table.
        {"1,000 other variables", ManyVariables() + "0 :i.set repeat :i.1+ :i.get 10000000 >= until :i.get",
         "for k=1,1000 do _G['other'..k]=k end i=0 repeat i=i+1 until i>=10000000 print(i)"},
        // The common words besides the fast-path forms above.
        {"accumulator :i.get :s.+", "0 :s.set 0 :i.set repeat :i.1+ :i.get :s.+ :i.get 10000000 >= until :s.get",
         "local s=0 local i=0 repeat i=i+1 s=s+i until i>=10000000 print(s)"},
        {"accumulator with and",
         "0 :s.set 0 :i.set repeat :i.1+ :s.get :i.get 255 and + :s.set :i.get 10000000 >= until :s.get",
         "local s=0 local i=0 repeat i=i+1 s=s+(i&255) until i>=10000000 print(s)"},
        {"if on 1 and 0 =",
         "0 :s.set 0 :i.set repeat :i.1+ :i.get 1 and 0 = if :s.1+ endif :i.get 10000000 >= until :s.get",
         "local s=0 local i=0 repeat i=i+1 if i&1==0 then s=s+1 end until i>=10000000 print(s)"},
        {"array of 1M set[] get[]",
         "1000000 :a.setsize[] 0 :i.set repeat :i.get :i.get :a.set[] :i.1+ :i.get 1000000 >= until "
         "0 :s.set 0 :i.set repeat :i.get :a.get[] :s.+ :i.1+ :i.get 1000000 >= until :s.get",
         "local a={} local i=0 repeat a[i+1]=i i=i+1 until i>=1000000 "
         "local s=0 i=0 repeat s=s+a[i+1] i=i+1 until i>=1000000 print(s)"},
        // Insertion sort of 3,000 numbers (i * 7919 and 4095) in an array; prints the first and last.
        {"insertion sort of 3,000",
         "3000 :a.setsize[] 0 :i.set repeat :i.get 7919 * 4095 and :i.get :a.set[] :i.1+ :i.get 3000 >= until "
         "1 :i.set repeat :i.get :a.get[] :k.set :i.get 1 - :j.set "
         "repeat :j.get 0 < if true else :j.get :a.get[] :k.get <= endif "
         "dup not if :j.get :a.get[] :j.get 1 + :a.set[] :j.1- endif until "
         ":k.get :j.get 1 + :a.set[] :i.1+ :i.get 3000 >= until "
         "0 :a.get[] 100000 * 2999 :a.get[] +",
         "local a={} local i=0 repeat a[i]=(i*7919)&4095 i=i+1 until i>=3000 "
         "i=1 repeat local k=a[i] local j=i-1 "
         "repeat local done if j<0 then done=true else done=a[j]<=k end "
         "if not done then a[j+1]=a[j] j=j-1 end until done "
         "a[j+1]=k i=i+1 until i>=3000 print(a[0]*100000+a[2999])"},
        {"mid and string =",
         "'abcdefghij' :t.set 0 :s.set 0 :i.set repeat :t.get 3 2 mid 'cd' = if :s.1+ endif "
         ":i.1+ :i.get 3000000 >= until :s.get",
         "local t='abcdefghij' local s=0 local i=0 repeat if string.sub(t,3,4)=='cd' then s=s+1 end "
         "i=i+1 until i>=3000000 print(s)"},
        {"find",
         "'abcdefghij' :t.set 0 :s.set 0 :i.set repeat 'fg' :t.get 1 find :s.+ :i.1+ :i.get 3000000 >= until :s.get",
         "local t='abcdefghij' local s=0 local i=0 repeat s=s+string.find(t,'fg',1,true) i=i+1 until i>=3000000 "
         "print(s)"},
        {"cstr and string <",
         "0 :s.set 0 :i.set repeat :i.get cstr '5' < if :s.1+ endif :i.1+ :i.get 3000000 >= until :s.get",
         "local s=0 local i=0 repeat if tostring(i)<'5' then s=s+1 end i=i+1 until i>=3000000 print(s)"},
        // Both read two files of 3,000,000 words and take the second's words out of the first, ignoring
        // case; Lua with a table of counts. Both print the number of words left.
        {"set.exclude of 3M words",
         "'' :a.set '" + WordFiles().first + "' :a.load '' :b.set '" + WordFiles().second +
             "' :b.load :a.get :b.get set.exclude set.count",
         "local f=io.open('" + WordFiles().first + "') local a=f:read('a') f:close() f=io.open('" + WordFiles().second +
             "') local b=f:read('a') f:close() local n={} for w in b:gmatch('%S+') do local k=w:upper() "
             "n[k]=(n[k] or 0)+1 end local c=0 for w in a:gmatch('%S+') do local k=w:upper() local m=n[k] "
             "if m and m>0 then n[k]=m-1 else c=c+1 end end print(c)"},
    };
    return shapes;
}

std::string TempFile(const std::string& name, const std::string& content)
{
    const std::string path = kovra_bench::RunFile(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// Runs argv to its exit; the processor seconds it used, what it printed and its peak memory.
double RunProcess(const std::vector<std::string>& args, std::string& output, double& peakMegabytes)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    output.clear();
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Shape(benchmark::State& state)
{
    const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
    state.SetLabel(shape.name);
    const std::string tav = TempFile("kovra-shape-" + std::to_string(state.range(0)) + ".tav", shape.tav);
    const std::string lua = TempFile("kovra-shape-" + std::to_string(state.range(0)) + ".lua", shape.lua);
    double tavTotal = 0, luaTotal = 0, tavPeak = 0, luaPeak = 0;
    for (auto _ : state) {
        std::string tavOut, luaOut;
        double tavMegabytes = 0, luaMegabytes = 0;
        const double tavSeconds = RunProcess({KOVRA_TAVRUN, tav}, tavOut, tavMegabytes);
        const double luaSeconds = RunProcess({"lua5.4", lua}, luaOut, luaMegabytes);
        tavPeak = std::max(tavPeak, tavMegabytes);
        luaPeak = std::max(luaPeak, luaMegabytes);
        if (tavSeconds < 0 || luaSeconds < 0) {
            state.SkipWithError("tavrun or lua5.4 failed");
            break;
        }
        if (tavOut != luaOut) {
            state.SkipWithError(("different results: " + tavOut + " / " + luaOut).c_str());
            break;
        }
        state.SetIterationTime(tavSeconds);
        tavTotal += tavSeconds;
        luaTotal += luaSeconds;
    }
    std::filesystem::remove(tav);
    std::filesystem::remove(lua);
    if (luaTotal > 0) {
        const double n = static_cast<double>(state.iterations());
        state.counters["lua_ms"] = luaTotal / n * 1000;
        state.counters["x_lua"] = tavTotal / luaTotal;
        state.counters["tav_MB"] = tavPeak;
        state.counters["lua_MB"] = luaPeak;
    }
}

} // namespace

BENCHMARK(BM_Shape)
    ->DenseRange(0, static_cast<int>(Shapes().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
