// Start-up: from starting the program to its main window on the screen, whole processes, beside geany in
// the same run.
//
// How it is measured. The benchmark starts its own virtual X display (Xvfb, 1280x800x24, no window
// manager) and runs both programs on it, as a user starts them: our program from a fresh copy of its
// program folder (no ini, no translation template, the default user files: its settings live there), geany with a fresh, empty
// settings folder (-c) as a new instance (-i). Both have the same environment (DISPLAY, XDG_RUNTIME_DIR
// of the run). They run in alternated pairs, each after the same preparation, warm (one after the other)
// and cold-ish (each after the machine stood idle, see kIdleBeforeColdRun; the page cache is not dropped).
// Times are those of the whole process: from posix_spawn to its end, and the processor time (user and
// system) the kernel counted for it.
// - Painted: our program runs with KOVRA_EXIT_AFTER_PAINT=1, which ends it (without writing anything) as
//   soon as its main window's first paint went to the screen. Geany has no such switch: the benchmark
//   watches the display for the first top-level window of geany's process to be mapped (what
//   "xdotool search --sync --onlyvisible --pid" waits for, without its polling), then kills geany. Geany's
//   first paint comes after its window is mapped, so geany is not charged for it: the ratio favours the
//   peer.
// - Shown: both programs measured the same way, to their first window mapped, then killed.
// - Blank window: the floor any program on the GUI toolkit starts from here (bench/probe/blank_window_probe:
//   a blank window of the main window's size, painted once), measured as "painted" is.
// Target: painted, ours at most 0.2 times geany in processor time and in wall time.
#include "bench/BenchFiles.h"
#include "bench/BenchProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <sys/select.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The virtual display of the run, started once, and a connection to it that hears every window mapped.
class Display {
public:
    Display()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("no pipe");
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{
            kovra_bench::OnPath("Xvfb"), "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&server_, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c;
        while (spawned == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not start");
        name_ = ":" + number;
        ::setenv("DISPLAY", name_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("XDG_RUNTIME_DIR", kovra_bench::RunFolder().c_str(), 1);
        dpy_ = XOpenDisplay(name_.c_str());
        if (dpy_ == nullptr)
            throw std::runtime_error("cannot open " + name_);
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        pidAtom_ = XInternAtom(dpy_, "_NET_WM_PID", False);
        XSync(dpy_, False);
    }
    ~Display()
    {
        XCloseDisplay(dpy_);
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }

    // Forgets the windows mapped so far (those of earlier runs).
    void Forget() { XSync(dpy_, True); }

    // Waits until a top-level window of process Pid is mapped: true then, false when the process ended or
    // 30 s went by first.
    bool WaitForWindow(pid_t Pid)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const int fd = ConnectionNumber(dpy_);
        while (std::chrono::steady_clock::now() < limit) {
            while (XPending(dpy_) > 0) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == MapNotify && !e.xmap.override_redirect && PidOf(e.xmap.window) == Pid)
                    return true;
            }
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == Pid)
                return false;
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{0, 20000};
            ::select(fd + 1, &read, nullptr, nullptr, &wait);
        }
        return false;
    }

private:
    pid_t server_ = 0;
    std::string name_;
    ::Display* dpy_ = nullptr;
    Atom pidAtom_ = None;

    long PidOf(Window W)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(dpy_, W, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr && count == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        if (data != nullptr)
            XFree(data);
        return pid;
    }
};

Display& TheDisplay()
{
    static Display display;
    return display;
}

// Our program in a fresh copy of its program folder (no ini, the default user files) before each run.
kovra_bench::PairSide Ours(bool Painted)
{
    const std::string copy = kovra_bench::RunFile("kovra");
    kovra_bench::PairSide side;
    side.Args = {copy + "/kovra"};
    side.Prepare = [copy] {
        fs::remove_all(copy);
        fs::copy(fs::path(KOVRA_PROGRAM).parent_path(), copy, fs::copy_options::recursive);
        // What runs left in the program folder: the ini and the translation template of the first start.
        for (const auto& entry : fs::directory_iterator(copy))
            if (entry.path().extension() == ".ini")
                fs::remove(entry.path());
        fs::remove(copy + "/user/Language.lng");
        TheDisplay().Forget();
    };
    if (Painted)
        ::setenv("KOVRA_EXIT_AFTER_PAINT", "1", 1);
    else {
        ::unsetenv("KOVRA_EXIT_AFTER_PAINT");
        side.Until = [](pid_t pid) { return TheDisplay().WaitForWindow(pid); };
    }
    return side;
}

// Geany with a fresh, empty settings folder before each run, killed once its window is mapped.
kovra_bench::PairSide Geany()
{
    const std::string settings = kovra_bench::RunFile("geany");
    kovra_bench::PairSide side;
    side.Args = {kovra_bench::OnPath("geany"), "-c", settings, "-i"};
    side.Prepare = [settings] {
        fs::remove_all(settings);
        fs::create_directory(settings);
        TheDisplay().Forget();
    };
    side.Until = [](pid_t pid) { return TheDisplay().WaitForWindow(pid); };
    return side;
}

// The toolkit's floor beside geany: a blank window of the same size, ended after its first paint.
kovra_bench::PairSide BlankWindow()
{
    kovra_bench::PairSide side;
    side.Args = {KOVRA_BLANK_WINDOW};
    side.Prepare = [] { TheDisplay().Forget(); };
    return side;
}

void Start(benchmark::State& State, bool Painted, bool Cold)
{
    TheDisplay();
    kovra_bench::RunAlternatedPair(State, Ours(Painted), Geany(), Cold);
}

void BM_StartToPaintedBesideGeanyWarm(benchmark::State& state) { Start(state, true, false); }
BENCHMARK(BM_StartToPaintedBesideGeanyWarm)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StartToPaintedBesideGeanyCold(benchmark::State& state) { Start(state, true, true); }
BENCHMARK(BM_StartToPaintedBesideGeanyCold)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StartToShownBesideGeanyWarm(benchmark::State& state) { Start(state, false, false); }
BENCHMARK(BM_StartToShownBesideGeanyWarm)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BlankWindowToPaintedBesideGeanyWarm(benchmark::State& state)
{
    TheDisplay();
    kovra_bench::RunAlternatedPair(state, BlankWindow(), Geany(), false);
}
BENCHMARK(BM_BlankWindowToPaintedBesideGeanyWarm)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
