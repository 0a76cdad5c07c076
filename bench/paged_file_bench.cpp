// Paged record files beside sqlite3 (the command-line program), printed side by side in one run: appending
// N records one by one, selecting them all, and selecting with a filter that reads a field, for 1,000,
// 10,000 and 50,000 records of 1 and of 3 pages (page size 128).
//
// Both sides keep the same texts and commit each record on its own: our append writes, under the writer
// lock, an undo journal, the pages, and removes the journal; sqlite3 runs each INSERT as its own
// transaction with its rollback journal. Neither side flushes to the disk (sqlite3 with
// "PRAGMA synchronous=OFF"), as our journal promises survival of a killed process, not of a power loss.
// Our figures are in-process wall time; sqlite3's are the wall time of its process (start-up included;
// "sqlite3 start" shows that share). The filter is our script ">n.get 500 <" (records 0 to 499 pass) and,
// for sqlite3, the same test on a column of its own, so each side reads a field the way it would.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "script/tavPagedFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPageSize = 128;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("kovra-paged-bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// Record i: 1 page (about 60 bytes) or 3 pages (about 250 bytes) once enciphered and encoded.
std::string Text(int i, int pages)
{
    std::string v = pages == 1 ? std::string(40, 'a') : std::string(230, 'a');
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = static_cast<char>('a' + (i * 7 + static_cast<int>(k)) % 26);
    return "n=\"" + std::to_string(i) + "\" v=\"" + v + "\"";
}

std::string PagedName(int count, int pages)
{
    return (Folder() / ("p" + std::to_string(count) + "-" + std::to_string(pages) + ".xpf")).string();
}

void MakePaged(const std::string& name, int count, int pages)
{
    TtavPagedFile().New(name, kPageSize, "alice", "secret1");
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    for (int i = 0; i < count; ++i)
        f.AppendRecord(Text(i, pages));
}

// The sqlite3 program run on Db with the commands of Script; its output goes to /dev/null.
double RunSqlite(const std::string& db, const std::string& script, bool& ok)
{
    const std::string scriptName = db + ".sql";
    std::ofstream(scriptName, std::ios::binary | std::ios::trunc) << script;
    const std::string sqlite = kovra_bench::OnPath("sqlite3");
    std::vector<std::string> args{sqlite, "-batch", db, ".output /dev/null", ".read " + scriptName};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (ok)
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string SqliteInserts(int count, int pages)
{
    std::string s = "PRAGMA synchronous=OFF;\nCREATE TABLE r(n INTEGER, t TEXT);\n";
    for (int i = 0; i < count; ++i) {
        std::string t = Text(i, pages), quoted;
        for (const char c : t)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        s += "INSERT INTO r VALUES(" + std::to_string(i) + ",'" + quoted + "');\n";
    }
    return s;
}

std::string SqliteName(int count, int pages)
{
    return (Folder() / ("s" + std::to_string(count) + "-" + std::to_string(pages) + ".db")).string();
}

void Report(benchmark::State& state, double seconds, int count)
{
    state.SetIterationTime(seconds);
    state.counters["records/s"] = count / seconds;
}

void BM_PagedAppend(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0)), pages = static_cast<int>(state.range(1));
    const std::string name = PagedName(count, pages);
    for (auto _ : state) {
        TtavPagedFile().New(name, kPageSize, "alice", "secret1");
        TtavPagedFile f;
        f.Open(name, "alice", "secret1");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            f.AppendRecord(Text(i, pages));
        Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), count);
    }
}

void BM_SqliteInsert(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0)), pages = static_cast<int>(state.range(1));
    const std::string db = SqliteName(count, pages);
    const std::string script = SqliteInserts(count, pages);
    for (auto _ : state) {
        fs::remove(db);
        bool ok = false;
        const double seconds = RunSqlite(db, script, ok);
        if (!ok) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            return;
        }
        Report(state, seconds, count);
    }
}

void PagedSelect(benchmark::State& state, const std::string& filter)
{
    const int count = static_cast<int>(state.range(0)), pages = static_cast<int>(state.range(1));
    const std::string name = PagedName(count, pages);
    MakePaged(name, count, pages);
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.Select(filter, false);
        benchmark::DoNotOptimize(f.Count());
        Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), count);
    }
    state.counters["selected"] = f.Count();
}

void SqliteSelect(benchmark::State& state, const std::string& query)
{
    const int count = static_cast<int>(state.range(0)), pages = static_cast<int>(state.range(1));
    const std::string db = SqliteName(count, pages);
    fs::remove(db);
    bool ok = false;
    RunSqlite(db, SqliteInserts(count, pages), ok);
    for (auto _ : state) {
        const double seconds = RunSqlite(db, query, ok);
        if (!ok) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            return;
        }
        Report(state, seconds, count);
    }
}

void BM_PagedSelectAll(benchmark::State& state) { PagedSelect(state, ""); }
void BM_PagedSelectFiltered(benchmark::State& state) { PagedSelect(state, ">n.get 500 <"); }
void BM_SqliteSelectAll(benchmark::State& state) { SqliteSelect(state, "SELECT t FROM r;\n"); }
void BM_SqliteSelectFiltered(benchmark::State& state) { SqliteSelect(state, "SELECT t FROM r WHERE n < 500;\n"); }

// The share of sqlite3's figures that is its start-up.
void BM_SqliteStart(benchmark::State& state)
{
    const std::string db = (Folder() / "empty.db").string();
    for (auto _ : state) {
        bool ok = false;
        const double seconds = RunSqlite(db, "SELECT 1;\n", ok);
        if (!ok) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (const int pages : {1, 3}) {
        for (const int count : {1000, 10000, 50000})
            b->Args({count, pages});
    }
    b->ArgNames({"records", "pages"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(BM_SqliteStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PagedAppend)->Apply(Sizes);
BENCHMARK(BM_SqliteInsert)->Apply(Sizes);
BENCHMARK(BM_PagedSelectAll)->Apply(Sizes);
BENCHMARK(BM_SqliteSelectAll)->Apply(Sizes);
BENCHMARK(BM_PagedSelectFiltered)->Apply(Sizes);
BENCHMARK(BM_SqliteSelectFiltered)->Apply(Sizes);

const bool kCleanUp = [] {
    Folder(); // made before the clean-up is registered, so it is still there when that runs
    std::atexit([] { fs::remove_all(Folder()); });
    return true;
}();

} // namespace
