// Reading a folder of 100,000 files into the file panel's list (icons on, folders first, sorted) beside
// "ls -1 --group-directories-first" of the same folder in the same run. Target: within three times "ls".
#include "controls/VnFilSys.h"

#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// In the run's own folder, which goes when the run ends.
const std::string kFolder = kovra_bench::RunFile("file_list");

// 100,000 empty files with mixed names and a dozen extensions, and 100 folders; made once per run.
const std::string& BenchFolder()
{
    static const std::string& name = []() -> const std::string& {
        std::error_code ec;
        std::filesystem::remove_all(kFolder, ec);
        std::filesystem::create_directories(kFolder);
        const char* exts[] = {".txt", ".html", ".htm", ".css", ".js", ".cpp", ".h", ".png", ".gif", ".xml", "", ".exe"};
        const char* stems[] = {"index", "Report", "style", "main", "notes", "Photo", "data", "readme"};
        for (int i = 0; i < 100000; ++i) {
            const std::string file =
                kFolder + "/" + stems[i % 8] + "_" + std::to_string((i * 7919) % 100003) + exts[i % 12];
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        for (int i = 0; i < 100; ++i)
            std::filesystem::create_directory(kFolder + "/Folder " + std::to_string(i), ec);
        return kFolder;
    }();
    return name;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "file_list_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// What the file panel does on entering the folder: read by mask, the icons (the default provider, cached
// by extension), folders first and the names sorted, into the list.
void BM_FileListRead(benchmark::State& state)
{
    const std::string& folder = BenchFolder();
    App();
    TVnFileListBox list(nullptr);
    list.SetFileType(ftNormal | ftDirectory);
    list.SetMask("*.*");
    list.HandleNeeded();
    list.SetDirectory(folder);
    for (auto _ : state) {
        icon_cache::Clear(); // every read starts as the first one of the process
        const auto start = std::chrono::steady_clock::now();
        list.Update();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (list.Items()->Count() != 100100) {
            state.SkipWithError("the list does not hold the folder");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100100);
}
BENCHMARK(BM_FileListRead)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same folder listed by "ls" in a fresh process, its output thrown away.
void BM_LsGroupDirectoriesFirst(benchmark::State& state)
{
    const std::string& folder = BenchFolder();
    const std::string ls = kovra_bench::OnPath("ls");
    std::vector<std::string> args = {ls, "-1", "--group-directories-first", folder};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        const bool ok = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
        if (!ok) {
            state.SkipWithError("ls failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100100);
}
BENCHMARK(BM_LsGroupDirectoriesFirst)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
