// A fresh process for the benchmarks, doing one thing with a file the way a user's session starts:
//   kovra_open_probe store FILE          the editor's line store reads the file
//   kovra_open_probe open FILE           File > Open: the editor reads the file, forgets the undo steps,
//                                        clears the flag
//   kovra_open_probe getline FILE        the peer: a plain getline read into a vector of strings
//   kovra_open_probe read FILE           the peer: the file read into a fresh buffer of its size
//   kovra_open_probe read-large FILE     the same into fresh memory asked to be backed by large pages, as
//                                        the line store's blocks are
//   kovra_open_probe enter FILE WHERE    File > Open, then Enter at the start of the first, middle or last
//                                        line (WHERE: first, middle, last); prints the edit's time and the
//                                        resident memory before and after it
//   kovra_open_probe replace FILE OLD NEW   File > Open, replace-all of OLD by NEW, File > Save; prints the
//                                        replace-all's time, the number of matches, the resident memory
//                                        after it and the save's time (and processor time)
//   kovra_open_probe key FILE WHERE      File > Open with the main window's multi highlighter attached (C
//                                        profile), one key typed at the end or in the middle of the first
//                                        line (WHERE: end, middle), File > Save; prints the open's, the
//                                        key's and the save's time (and processor time) and the resident
//                                        memory after the key
// The benchmark that starts it measures its time and its peak resident memory.
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The process's resident memory now, in bytes.
long long ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

TybEditModel* Open(const std::string& File)
{
    auto* editor = new TybEditModel();
    editor->Lines().LoadFromFile(File);
    editor->ClearUndoHistory();
    editor->SetModified(false);
    return editor;
}

// The processor time of the process so far, all its threads, in milliseconds.
double ProcessorMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MillisecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1], file = argv[2];
    std::size_t lines = 0;
    if (mode == "store") {
        auto* store = new TybEditList();
        store->LoadFromFile(file);
        lines = static_cast<std::size_t>(store->Count());
        // The text stays until the process ends, as an opened file does.
        std::_Exit(lines > 0 ? 0 : 1);
    } else if (mode == "open") {
        TybEditModel* editor = Open(file);
        lines = static_cast<std::size_t>(editor->LineCount());
        std::_Exit(lines > 0 ? 0 : 1);
    } else if (mode == "getline") {
        auto* text = new std::vector<std::string>();
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            text->push_back(line);
        lines = text->size();
        std::_Exit(lines > 0 ? 0 : 1);
    } else if (mode == "read" || mode == "read-large") {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0)
            return 1;
        const auto size = static_cast<std::size_t>(st.st_size);
        char* buffer = nullptr;
        if (mode == "read") {
            buffer = new char[size];
        } else {
            void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                return 1;
            ::madvise(p, size, MADV_HUGEPAGE);
            buffer = static_cast<char*>(p);
        }
        std::size_t done = 0;
        for (ssize_t n; done < size && (n = ::read(fd, buffer + done, size - done)) > 0;)
            done += static_cast<std::size_t>(n);
        std::_Exit(done == size ? 0 : 1);
    } else if (mode == "enter" && argc == 4) {
        TybEditModel* editor = Open(file);
        const std::string where = argv[3];
        const int n = editor->LineCount();
        const int line = where == "first" ? 1 : where == "middle" ? (n + 1) / 2 : n;
        const long long before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        editor->SetCaretPosition(TPoint{1, line});
        editor->LineBreak();
        const double ms = MillisecondsSince(start);
        std::printf("edit_ms=%.3f\nresident_before=%lld\nresident_after=%lld\n", ms, before, ResidentBytes());
        std::fflush(stdout);
        std::_Exit(editor->LineCount() == n + 1 ? 0 : 1);
    } else if (mode == "key" && argc == 4) {
        auto* text = new TtavGeneralSyn();
        auto* script = new TtavGeneralSyn();
        auto* multi = new TwmMultiSyn();
        text->SetComments(CommentBit(csCStyle));
        text->SetStringDelim(sdDoubleQuote);
        multi->SetDefaultHighlighter(text);
        TgmScheme* scheme = multi->Schemes().Add();
        scheme->SetStartExpr("L:L");
        scheme->SetEndExpr("X;X");
        scheme->SetHighlighter(script);
        const auto opening = std::chrono::steady_clock::now();
        TybEditModel* editor = Open(file);
        const double openMs = MillisecondsSince(opening);
        editor->SetHighLighter(multi);
        const int length = static_cast<int>(editor->Lines().LineText(0).size());
        const auto start = std::chrono::steady_clock::now();
        editor->SetCaretPosition(TPoint{std::string(argv[3]) == "end" ? length + 1 : length / 2, 1});
        editor->ExecuteEditorCommand(ecChar, 'q', nullptr);
        editor->LineStartRange(editor->LineCount() - 1);
        const double ms = MillisecondsSince(start);
        const long long after = ResidentBytes();
        const auto saving = std::chrono::steady_clock::now();
        const double cpu = ProcessorMs();
        editor->Lines().SaveToFile(file);
        std::printf("open_ms=%.3f\nkey_ms=%.3f\nresident_after=%lld\nsave_ms=%.3f\nsave_cpu_ms=%.3f\n", openMs, ms,
                    after, MillisecondsSince(saving), ProcessorMs() - cpu);
        std::fflush(stdout);
        std::_Exit(static_cast<int>(editor->Lines().LineText(0).size()) == length + 1 ? 0 : 1);
    } else if (mode == "replace" && argc == 5) {
        TybEditModel* editor = Open(file);
        const auto start = std::chrono::steady_clock::now();
        const int count = editor->FindAndReplace(argv[3], argv[4], ybsoMatchCase | ybsoEntireScope | ybsoReplaceAll);
        const double ms = MillisecondsSince(start);
        const long long after = ResidentBytes();
        const auto saving = std::chrono::steady_clock::now();
        const double cpu = ProcessorMs();
        editor->Lines().SaveToFile(file);
        std::printf("replace_ms=%.3f\nreplaced=%d\nresident_after=%lld\nsave_ms=%.3f\nsave_cpu_ms=%.3f\n", ms, count,
                    after, MillisecondsSince(saving), ProcessorMs() - cpu);
        std::fflush(stdout);
        std::_Exit(count > 0 ? 0 : 1);
    }
    return 2;
}
