// Programs the benchmarks start as fresh processes (a cold heap, as a user's open is), measured from
// start to end, with their peak resident memory and what they print; our program and its peer run in
// alternated pairs, warm or cold.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kovra_bench {

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    // The processor time it took, in user and system mode: unlike the time from start to end, it leaves
    // out waiting (for the disk, or for a processor on a busy machine).
    double cpuSeconds = 0;
    std::int64_t peakResidentBytes = 0;
    // What the program wrote to its standard output.
    std::string output;

    // The number after "Key=" on a line of the output, 0 when there is none.
    double Value(const std::string& Key) const
    {
        const std::string tag = Key + "=";
        for (std::size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1))
            if (at == 0 || output[at - 1] == '\n')
                return std::strtod(output.c_str() + at + tag.size(), nullptr);
        return 0;
    }
};

// Waits for something a running program shows (its window, say), given its process id: true once it did,
// false when it never will.
using EndWhen = std::function<bool(pid_t)>;

// Starts Args[0] (a path) with Args, waits for it; ok when it exits with 0. With Until given, the program's
// output is dropped, and the program is killed (SIGKILL) as soon as Until returns: ok when it returned true.
inline ProcessRun RunProcess(const std::vector<std::string>& Args, const EndWhen& Until = {})
{
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (Until)
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    bool ended = false;
    if (spawned == 0 && Until) {
        ended = Until(pid);
        ::kill(pid, SIGKILL);
    } else if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = Until ? ended : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakResidentBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    const auto time = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpuSeconds = time(usage.ru_utime) + time(usage.ru_stime);
    return run;
}

// Cold runs start after the machine stood idle this long: the memory freed before has gone back to the
// system (and, on a virtual machine, to its host), so the run's fresh memory must be backed and zeroed
// again, as when a user opens a file after a pause.
inline constexpr std::chrono::seconds kIdleBeforeColdRun{8};

// One side of a pair: the program to run, and what to do (untimed) before each run of it.
struct PairSide {
    std::vector<std::string> Args;
    std::function<void()> Prepare;
    // When set, the run ends (the program is killed) as soon as this returns (see RunProcess).
    EndWhen Until = {};
};

// Runs Ours and Peer once each per iteration, the one that goes first taking turns, each after idling
// when Cold. The iteration's time is ours; the counters give both means, their ratio, both processor times
// and their ratio, and both peak resident memories (as a multiple of Size bytes when Size is given).
// Returns the runs of ours.
inline std::vector<ProcessRun> RunAlternatedPair(benchmark::State& State, const PairSide& Ours, const PairSide& Peer,
                                                 bool Cold, double Size = 0)
{
    std::vector<ProcessRun> ours;
    double oursSeconds = 0, peerSeconds = 0, oursCpu = 0, peerCpu = 0, oursPeak = 0, peerPeak = 0;
    int n = 0;
    const auto run = [&](const PairSide& Side) {
        if (Side.Prepare)
            Side.Prepare();
        if (Cold)
            std::this_thread::sleep_for(kIdleBeforeColdRun);
        return RunProcess(Side.Args, Side.Until);
    };
    for (auto _ : State) {
        const bool oursFirst = n % 2 == 0;
        ProcessRun first = run(oursFirst ? Ours : Peer);
        ProcessRun second = run(oursFirst ? Peer : Ours);
        ProcessRun& mine = oursFirst ? first : second;
        const ProcessRun& peer = oursFirst ? second : first;
        if (!mine.ok || !peer.ok) {
            State.SkipWithError(!mine.ok ? "our program failed" : "the peer failed");
            break;
        }
        State.SetIterationTime(mine.seconds);
        oursSeconds += mine.seconds;
        peerSeconds += peer.seconds;
        oursCpu += mine.cpuSeconds;
        peerCpu += peer.cpuSeconds;
        oursPeak = std::max(oursPeak, static_cast<double>(mine.peakResidentBytes));
        peerPeak = std::max(peerPeak, static_cast<double>(peer.peakResidentBytes));
        ours.push_back(std::move(mine));
        ++n;
    }
    if (n > 0) {
        State.counters["ours_ms"] = oursSeconds * 1e3 / n;
        State.counters["peer_ms"] = peerSeconds * 1e3 / n;
        State.counters["ours_x_peer"] = oursSeconds / peerSeconds;
        State.counters["ours_cpu_ms"] = oursCpu * 1e3 / n;
        State.counters["peer_cpu_ms"] = peerCpu * 1e3 / n;
        if (peerCpu > 0)
            State.counters["ours_x_peer_cpu"] = oursCpu / peerCpu;
        State.counters["ours_peak_MB"] = oursPeak / 1e6;
        State.counters["peer_peak_MB"] = peerPeak / 1e6;
        if (Size > 0) {
            State.counters["ours_peak_x_file"] = oursPeak / Size;
            State.counters["peer_peak_x_file"] = peerPeak / Size;
        }
    }
    return ours;
}

// Drops the pages of File from the system's cache (written back first), so that the next read of it comes
// from the disk, as when a user opens a file not read since the machine started.
inline void DropFromCache(const std::string& File)
{
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// One program among several run side by side, named for its counters.
struct NamedSide {
    std::string Name;
    PairSide Side;
};

// Runs every side once per iteration, the order turning by one place each iteration (each side's Prepare
// just before it runs). The iteration's time is the first side's. Counters for each side: <name>_ms and
// <name>_cpu_ms (medians), <name>_peak_MB; for every side after the first, x_<name> and x_<name>_cpu: the
// median over the iterations of the first side's time and processor time as a multiple of that side's in
// the same iteration (on a busy machine one slow run moves neither). Returns the runs of the first side.
inline std::vector<ProcessRun> RunAlternatedSides(benchmark::State& State, const std::vector<NamedSide>& Sides)
{
    const std::size_t n = Sides.size();
    std::vector<std::vector<double>> seconds(n), cpu(n), ratios(n), cpuRatios(n);
    std::vector<double> peak(n);
    std::vector<ProcessRun> first;
    int rounds = 0;
    for (auto _ : State) {
        std::vector<ProcessRun> runs(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(rounds)) % n;
            if (Sides[i].Side.Prepare)
                Sides[i].Side.Prepare();
            runs[i] = RunProcess(Sides[i].Side.Args);
            if (!runs[i].ok) {
                State.SkipWithError((Sides[i].Name + " failed").c_str());
                return first;
            }
        }
        State.SetIterationTime(runs[0].seconds);
        for (std::size_t i = 0; i < n; ++i) {
            seconds[i].push_back(runs[i].seconds);
            cpu[i].push_back(runs[i].cpuSeconds);
            ratios[i].push_back(runs[0].seconds / runs[i].seconds);
            cpuRatios[i].push_back(runs[i].cpuSeconds > 0 ? runs[0].cpuSeconds / runs[i].cpuSeconds : 0);
            peak[i] = std::max(peak[i], static_cast<double>(runs[i].peakResidentBytes));
        }
        first.push_back(std::move(runs[0]));
        ++rounds;
    }
    if (rounds == 0)
        return first;
    const auto median = [](std::vector<double> V) {
        std::sort(V.begin(), V.end());
        const std::size_t m = V.size() / 2;
        return V.size() % 2 == 1 ? V[m] : (V[m - 1] + V[m]) / 2;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = Sides[i].Name;
        State.counters[name + "_ms"] = median(seconds[i]) * 1e3;
        State.counters[name + "_cpu_ms"] = median(cpu[i]) * 1e3;
        State.counters[name + "_peak_MB"] = peak[i] / 1e6;
        if (i > 0) {
            State.counters["x_" + name] = median(ratios[i]);
            State.counters["x_" + name + "_cpu"] = median(cpuRatios[i]);
        }
    }
    return first;
}

// The path of a program found on PATH (cp), or the name itself.
inline std::string OnPath(const std::string& Name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + Name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return Name;
}

} // namespace kovra_bench
