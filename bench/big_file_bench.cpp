// A file of many ordinary lines in the main window's editor, its multi highlighter attached as the main
// window sets it up for C, HTML with script blocks and without, and Pascal (and C in long lines): the line
// states of the whole text (what the last screen needs), Ctrl+End to the painted last screen, and the first
// key typed at the top, in the middle and at the end (C and HTML), each with the paint it causes. Every
// iteration opens the file afresh (untimed), so each timed step is the first of its kind after an open, as a
// user meets it.
//
// Beside the state scan stand, on the same text in the same run, the token scan the editor used before
// (every line cut into its tokens) and two floors: every byte of every line read once by memchr, and a
// state stored for every line without looking at its bytes. Counter s_per_GB: seconds of processor time per GB.
//
// The 100 MB rows always run; the 1 GB rows only with KOVRA_BENCH_BIG=1 (they hold about 2.5 GB; run one
// such benchmark at a time on a shared machine).
#include "OffscreenWindows.h"
#include "editor/model/ybEditModel.h"

#include "BenchFiles.h"
#include "EditorWindow.h"
#include "MainHighlighters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum Kind { kC = 0, kHtml = 1, kPascal = 2, kCLong = 3, kHtmlPlain = 4 };

const char* KindName(int K)
{
    static const char* const names[] = {"C", "HTML with scripts", "Pascal", "C, long lines", "HTML without scripts"};
    return names[K];
}

// HTML with tags, entities and script blocks, some of them over several lines.
const char kHtmlBlock[] =
    "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> &amp; more.</p>\r\n"
    "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; } /* note */</script>\r\n"
    "<tr><td>cell</td><td>value 42</td></tr>\r\n"
    "  <div id=\"main\"><a href=\"page.html\">a link</a></div>\r\n"
    "<SCRIPT>\r\n"
    "  function f(a, b) { return a + b; } /* sum */\r\n"
    "  /* a comment over\r\n"
    "     two lines */ var s = \"text\";\r\n"
    "</SCRIPT>\r\n"
    "plain text line without any tags at all, just words and more words\r\n";

// HTML with tags, entities and a comment, no script block: no region the multi highlighter opens is ever
// closed in it.
const char kHtmlPlainBlock[] =
    "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> &amp; more.</p>\r\n"
    "<tr><td>cell</td><td>value 42</td></tr>\r\n"
    "  <div id=\"main\"><a href=\"page.html\">a link</a></div> <!-- a note -->\r\n"
    "<ul><li>an item of a list</li><li>another <em>item</em></li></ul>\r\n"
    "plain text line without any tags at all, just words and more words\r\n";

// Pascal with both kinds of block comment, strings that hold comment marks, and line comments.
const char kPascalBlock[] =
    "{ A comment over\r\n  two lines } program Demo;\r\n"
    "var i, total: Integer; (* a note *)\r\n"
    "begin\r\n"
    "  for i := 1 to 10 do WriteLn('Line ', i, ' { not a comment }');\r\n"
    "  total := total + i * 2; // sum\r\n"
    "end.\r\n\r\n";

// C in lines of 150 to 250 bytes, as generated or dense code has them.
const char kCLongBlock[] =
    "static const struct entry table_of_entries[] = { { \"first\", 1, 0x10 }, { \"second\", 2, 0x20 }, { "
    "\"third\", 3, 0x30 }, { \"fourth\", 4, 0x40 }, { \"fifth\", 5, 0x50 } }; /* table */\r\n"
    "    result = compute_the_value(first_argument, second_argument + offset_of_the_item * 4, third_argument - 1, "
    "flags | FLAG_ONE | FLAG_TWO, &context->state, NULL); if (result < 0) return result;\r\n"
    "    for (index = 0; index < count_of_items_in_the_list; ++index) total_of_all_values += values[index] * "
    "weights[index] + bias_of_the_model;\r\n";

const std::string& FileOf(int K, int Megabytes)
{
    static std::map<std::pair<int, int>, std::string> files;
    std::string& path = files[{K, Megabytes}];
    if (path.empty()) {
        static const char* const prefixes[] = {"c-", "html-", "pascal-", "clong-", "htmlplain-"};
        path = kovra_bench::RunFile(prefixes[K] + std::to_string(Megabytes) + ".txt");
        static const char* const blocks[] = {kovra_bench::kCBlock, kHtmlBlock, kPascalBlock, kCLongBlock,
                                             kHtmlPlainBlock};
        const std::string block = blocks[K];
        std::string chunk;
        while (chunk.size() < (1u << 20))
            chunk += block;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (std::size_t written = 0; written < static_cast<std::size_t>(Megabytes) << 20; written += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    return path;
}

// The main window's highlighters for the kind, as the program sets them up for such a file.
struct MainHighlighters : kovra_bench::MainHighlighters {
    explicit MainHighlighters(int K) : kovra_bench::MainHighlighters(FileNameOf(K)) {}
    static const char* FileNameOf(int K)
    {
        static const char* const names[] = {"file.c", "file.html", "file.pas", "file.c", "file.html"};
        return names[K];
    }
};

bool BigRowsWanted()
{
    const char* v = std::getenv("KOVRA_BENCH_BIG");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// s_per_GB: seconds of processor time per GB of the file.
void SetPerGigabyte(benchmark::State& state, const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary | std::ios::ate);
    const double gb = static_cast<double>(in.tellg()) / (1u << 30);
    state.counters["s_per_GB"] =
        benchmark::Counter(gb, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The line states of the whole text: 0 the state scan through the model (what Ctrl+End and the idle
// slices run), 1 the token scan of every line, 2 every byte read once, 3 a state stored for every line
// without a scan, 4 the same many lines at a time as the state scan reads and stores them.
void BM_LineStates(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int megabytes = static_cast<int>(state.range(1));
    const int how = static_cast<int>(state.range(2));
    const std::string& path = FileOf(kind, megabytes);
    MainHighlighters h(kind);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TybEditModel>();
        model->Lines().LoadFromFile(path);
        model->SetHighLighter(&h.multi);
        state.ResumeTiming();
        TybEditList& lines = model->Lines();
        const int count = lines.Count();
        if (how == 0) {
            model->EnsureRanges(count - 1);
        } else if (how == 1) {
            h.multi.ResetRange();
            TybRange range = h.multi.GetRange();
            for (int i = 0; i < count; ++i) {
                lines.SetLineRange(i, range);
                h.multi.SetRange(range);
                h.multi.SetLineView(lines.LineText(i), i, false);
                h.multi.NextToEol();
                range = h.multi.GetRange();
            }
        } else if (how == 3) {
            for (int i = 0; i < count; ++i)
                lines.SetLineRange(i, static_cast<TybRange>(4 + (lines.LineText(i).size() & 1)));
        } else if (how == 4) {
            std::vector<std::string_view> texts(1024);
            std::vector<TybRange> ranges(1024);
            for (int i = 0; i < count;) {
                const std::size_t n = lines.LineTexts(i, texts.size(), texts.data());
                for (std::size_t k = 0; k < n; ++k)
                    ranges[k] = static_cast<TybRange>(4 + (texts[k].size() & 1));
                lines.SetLineRanges(i, ranges.data(), n);
                i += static_cast<int>(n);
            }
        } else {
            std::size_t found = 0;
            for (int i = 0; i < count; ++i) {
                const std::string_view line = lines.LineText(i);
                found += std::memchr(line.data(), '\x01', line.size()) != nullptr;
            }
            benchmark::DoNotOptimize(found);
        }
        benchmark::DoNotOptimize(lines.LineRange(count - 1));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    static const char* const hows[] = {"state scan", "token scan (before)", "floor: every byte read once",
                                       "floor: every line's state stored", "floor: states stored by the chunk"};
    state.SetLabel(std::string(KindName(kind)) + ", " + std::to_string(megabytes) + " MB, " + hows[how]);
    SetPerGigabyte(state, path);
}

// The main window's editor on a shown form, the file opened in it and painted at the top.
struct Window : kovra_bench::EditorWindow {
    Window(int K, const std::string& Path) : EditorWindow(MainHighlighters::FileNameOf(K), Path) {}
};

// Ctrl+End right after the open, to the painted last screen.
void BM_CtrlEndPainted(benchmark::State& state)
{
    kovra_bench::OffscreenApp("big_file_bench");
    const int kind = static_cast<int>(state.range(0));
    const std::string& path = FileOf(kind, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(kind, path);
        state.ResumeTiming();
        window->edit->ExecuteEditorCommand(ecEditorBottom, '\0', nullptr);
        window->Paint();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(KindName(kind)) + ", " + std::to_string(state.range(1)) + " MB");
}

// The first key after the open, at the top (0), in the middle (1) or at the end (2), the screen there
// painted before (untimed): the key and the paint it causes.
void BM_FirstKey(benchmark::State& state)
{
    kovra_bench::OffscreenApp("big_file_bench");
    const int kind = static_cast<int>(state.range(0));
    const std::string& path = FileOf(kind, static_cast<int>(state.range(1)));
    const int where = static_cast<int>(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(kind, path);
        TybCustomEdit& e = *window->edit;
        const int line = where == 0 ? 1 : where == 1 ? e.LineCount() / 2 : e.LineCount();
        e.SetTopLine(std::max(1, line - e.LinesInWindow() / 2));
        e.SetCaretPosition(TPoint{1, line});
        window->Paint();
        state.ResumeTiming();
        e.ExecuteEditorCommand(ecChar, 'x', nullptr);
        window->Paint();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    static const char* const places[] = {"top", "middle", "end"};
    state.SetLabel(std::string(KindName(kind)) + ", " + std::to_string(state.range(1)) + " MB, " + places[where]);
}

void Register()
{
    std::vector<int> sizes = {100};
    if (BigRowsWanted())
        sizes.push_back(1024);
    for (int mb : sizes) {
        for (int kind : {kC, kHtml, kPascal, kCLong, kHtmlPlain}) {
            const bool main = kind == kC || kind == kHtml;
            for (int how : {0, 1, 2, 3, 4})
                if (main || how != 1 || mb <= 100)
                    benchmark::RegisterBenchmark("BM_LineStates", BM_LineStates)
                        ->Args({kind, mb, how})
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(mb > 100 ? 1 : 3);
            benchmark::RegisterBenchmark("BM_CtrlEndPainted", BM_CtrlEndPainted)
                ->Args({kind, mb})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(mb > 100 ? 1 : 3);
            if (!main)
                continue;
            for (int where : {0, 1, 2})
                benchmark::RegisterBenchmark("BM_FirstKey", BM_FirstKey)
                    ->Args({kind, mb, where})
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(mb > 100 ? 1 : 3);
        }
    }
}

const int registered = (Register(), 0);

} // namespace
