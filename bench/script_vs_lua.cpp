// The script interpreter beside lua5.4 on the same loop shapes, whole processes in the same run: each
// iteration runs "tavrun FILE.tav" and then "lua5.4 FILE.lua", each from start to exit, and takes the
// processor time (user and system) the process used, so that a busy shared machine slows neither side's
// figure. The reported time is tavrun's; the counters give Lua's time and the ratio. Both programs must
// print the same result, else the shape is skipped with an error.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Shape {
    const char* name;
    std::string tav;
    std::string lua;
};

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
    };
    return shapes;
}

std::string TempFile(const std::string& name, const std::string& content)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// Runs argv to its exit; the processor seconds it used and what it printed.
double RunProcess(const std::vector<std::string>& args, std::string& output)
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
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Shape(benchmark::State& state)
{
    const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
    state.SetLabel(shape.name);
    const std::string tav = TempFile("kovra-shape-" + std::to_string(state.range(0)) + ".tav", shape.tav);
    const std::string lua = TempFile("kovra-shape-" + std::to_string(state.range(0)) + ".lua", shape.lua);
    double tavTotal = 0, luaTotal = 0;
    for (auto _ : state) {
        std::string tavOut, luaOut;
        const double tavSeconds = RunProcess({KOVRA_TAVRUN, tav}, tavOut);
        const double luaSeconds = RunProcess({"lua5.4", lua}, luaOut);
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
    }
}

} // namespace

BENCHMARK(BM_Shape)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
