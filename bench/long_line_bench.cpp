// A key typed in one very long line with the main window's highlighters set up as the program sets them
// up for a C file and for an HTML file (bench/MainHighlighters.h), the view painted after it, as a user
// meets it: at the end and in the middle of lines of 5 MB and 50 MB, of C text and of HTML text with
// script blocks. Short lines follow the long one, so that its end state matters. Each iteration types a
// character and paints, then takes it back and paints: the time per key is half the iteration's.
// BM_FirstKeyInALongLine times the first key after the text was set, with its paint.
#include "MainHighlighters.h"
#include "OffscreenWindows.h"

#include "editor/gui/ybCustomEdit.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <string>

namespace {

const char* const kC[] = {"static int compute_total(const struct item *items, int count, double scale) {",
                          "int total = 0; /* running sum */",
                          "for (int i = 0; i < count; ++i) {",
                          "if (items[i].flags & 0x40 && items[i].value > 1.5e3)",
                          "total += (int)(items[i].value * scale) + 'x';",
                          "else printf(\"item %d is small: %s\\n\", i, items[i].name); }",
                          "return total; }"};

const char* const kHtml[] = {
    "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> ones &amp; more.</p>",
    "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; } /* note */</script>",
    "<td>cell</td><td>value 42</td>",
    "<div id=\"main\"><a href=\"page.html\">a link</a></div>",
    "<script> function f(a, b) { return a + b; } /* a comment */ var s = 'text'; </script>",
    "plain text without any tags at all, just words and more words"};

enum Shape { kCText = 0, kHtmlText = 1 };

std::string LongLine(Shape S, std::size_t Megabytes)
{
    std::string line;
    const std::size_t size = Megabytes * 1024 * 1024;
    line.reserve(size + 200);
    while (line.size() < size) {
        if (S == kCText)
            for (const char* piece : kC)
                (line += piece) += ' ';
        else
            for (const char* piece : kHtml)
                (line += piece) += ' ';
    }
    return line;
}

struct Screen {
    QApplication& qt = kovra_bench::OffscreenApp("long_line_bench");
    TForm form{nullptr};
    TybCustomEdit* edit = nullptr;
    kovra_bench::MainHighlighters syn;
    Screen(Shape S, std::size_t Megabytes) : syn(S == kCText ? "file.c" : "file.html")
    {
        form.SetBounds(0, 0, 1000, 800);
        edit = new TybCustomEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(0, 0, 1000, 800);
        edit->Gutter().SetShowLineNumbers(true);
        std::string text = LongLine(S, Megabytes);
        for (int i = 0; i < 20; ++i)
            text += "\r\nint after = 1; /* a short line */";
        edit->SetAllText(text);
        edit->SetHighLighter(&syn.multi);
        form.Show();
        QApplication::processEvents();
    }
    QWidget* Client() const { return static_cast<QAbstractScrollArea*>(edit->Widget())->viewport(); }
};

// Kept until the process ends, one at a time (the 50 MB ones are large).
std::map<std::pair<int, std::size_t>, std::unique_ptr<Screen>>& Screens()
{
    static auto* screens = new std::map<std::pair<int, std::size_t>, std::unique_ptr<Screen>>;
    return *screens;
}

Screen& ScreenOf(Shape S, std::size_t Megabytes)
{
    const auto key = std::pair<int, std::size_t>{S, Megabytes};
    if (const auto found = Screens().find(key); found != Screens().end())
        return *found->second;
    Screens().clear();
    return *(Screens()[key] = std::make_unique<Screen>(S, Megabytes));
}

// Args: shape, megabytes, place (0 the end, 1 the middle).
void BM_KeyInALongLine(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    const auto megabytes = static_cast<std::size_t>(state.range(1));
    Screen& screen = ScreenOf(shape, megabytes);
    TybCustomEdit& e = *screen.edit;
    const int length = static_cast<int>(e.Lines().LineText(0).size());
    const int column = state.range(2) == 0 ? length + 1 : length / 2;
    e.SetCaretPosition(TPoint{column, 1});
    QWidget* client = screen.Client();
    QImage image(client->size(), QImage::Format_RGB32);
    const auto paint = [&] {
        QPainter painter(&image);
        client->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    };
    // The view and the line's states as they stand before the first key, and one key typed and taken
    // back: the first key of a line as read moves it to a block with room to grow (timed apart as
    // BM_FirstKeyInALongLine).
    paint();
    e.ExecuteEditorCommand(ecChar, 'q', nullptr);
    e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
    paint();
    for (auto _ : state) {
        e.ExecuteEditorCommand(ecChar, 'q', nullptr);
        paint();
        e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        paint();
    }
    e.ClearUndoHistory();
    static const char* const places[] = {"end", "middle"};
    state.SetLabel(std::string(shape == kCText ? "C" : "HTML") + ", " + std::to_string(megabytes) + " MB, " +
                   places[state.range(2)]);
}
BENCHMARK(BM_KeyInALongLine)
    ->ArgsProduct({{kCText, kHtmlText}, {5, 50}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// The first key typed at the end of the long line after the text was set, with its paint (a fresh editor
// per iteration; setting the text up is not timed).
void BM_FirstKeyInALongLine(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    const auto megabytes = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        Screens().clear();
        auto fresh = std::make_unique<Screen>(shape, megabytes);
        TybCustomEdit& e = *fresh->edit;
        e.SetCaretPosition(TPoint{static_cast<int>(e.Lines().LineText(0).size()) + 1, 1});
        QWidget* client = fresh->Client();
        QImage image(client->size(), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            client->render(&painter);
        }
        state.ResumeTiming();
        e.ExecuteEditorCommand(ecChar, 'q', nullptr);
        QPainter painter(&image);
        client->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(shape == kCText ? "C" : "HTML") + ", " + std::to_string(megabytes) + " MB, end");
}
BENCHMARK(BM_FirstKeyInALongLine)
    ->ArgsProduct({{kCText, kHtmlText}, {5, 50}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
