// One full screen of the editing control painted offscreen with the general highlighter: at the top, the
// middle and the end of a 100-line file, a 1.5-million-line file and a 10 MB file of one line, so that the
// large files are timed beside the same screen of the small one. Also the rescan after typing in a line
// that opens no comment, and after typing "/*" at the top of a million lines (the whole text changes
// colour) and "*/" back.
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <string>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "paint_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

const char* const kChunk[] = {"/* A block comment that explains the function below",
                              "   over two lines. */",
                              "static int compute_total(const struct item *items, int count, double scale)",
                              "{",
                              "\tint total = 0; // running sum",
                              "\tfor (int i = 0; i < count; ++i) {",
                              "\t\tif (items[i].flags & 0x40 && items[i].value > 1.5e3)",
                              "\t\t\ttotal += (int)(items[i].value * scale) + 'x';",
                              "\t\telse",
                              "\t\t\tprintf(\"item %d is small: %s\\n\", i, items[i].name);",
                              "\t}",
                              "\treturn total;",
                              "}",
                              ""};

enum FileKind { kSmall = 0, kManyLines = 1, kOneLine = 2, kOneLine1 = 3, kOneLine50 = 4 };

bool IsOneLine(FileKind Kind) noexcept { return Kind == kOneLine || Kind == kOneLine1 || Kind == kOneLine50; }

const char* KindName(FileKind Kind)
{
    static const char* const kinds[] = {"100 lines", "1.5M lines", "10 MB one line", "1 MB one line", "50 MB one line"};
    return kinds[Kind];
}

std::string MakeText(FileKind Kind)
{
    std::string text;
    if (IsOneLine(Kind)) {
        const std::size_t mb = Kind == kOneLine1 ? 1 : Kind == kOneLine50 ? 50 : 10;
        while (text.size() < mb * 1024 * 1024)
            for (const char* l : kChunk)
                (text += l) += ' ';
        return text;
    }
    const int lines = Kind == kSmall ? 100 : 1500000;
    for (int i = 0; i < lines; ++i)
        (text += kChunk[i % std::size(kChunk)]) += "\r\n";
    return text;
}

// An editor on a form, filled once per file kind and kept for the whole run.
struct Screen {
    TForm form{nullptr};
    TybCustomEdit* edit = nullptr;
    TtavGeneralSyn syn;
    explicit Screen(FileKind Kind)
    {
        form.SetBounds(0, 0, 1000, 800);
        edit = new TybCustomEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(0, 0, 1000, 800);
        TStringList keys;
        for (const char* k : {"static", "int", "const", "struct", "double", "for", "if", "else", "return"})
            keys.Add(k);
        syn.SetKeyWords(keys);
        syn.SetComments(CommentBit(csCStyle));
        syn.SetStringDelim(sdDoubleQuote);
        edit->Gutter().SetShowLineNumbers(true);
        edit->SetAllText(MakeText(Kind));
        edit->SetHighLighter(&syn);
        form.Show();
        QApplication::processEvents();
    }
    QWidget* Client() const { return static_cast<QAbstractScrollArea*>(edit->Widget())->viewport(); }
};

Screen& ScreenOf(FileKind Kind)
{
    // Kept until the process ends: the windows must not outlive the window system's own static objects.
    static auto* screens = new std::map<FileKind, std::unique_ptr<Screen>>;
    auto& screen = (*screens)[Kind];
    if (!screen)
        screen = std::make_unique<Screen>(Kind);
    return *screen;
}

// Moves the view to the top (0), middle (1) or end (2) of the file: lines, or columns of the one line.
void Place(Screen& S, FileKind Kind, int Where)
{
    TybCustomEdit& e = *S.edit;
    if (IsOneLine(Kind)) {
        const int length = static_cast<int>(e.Lines().LineText(0).size());
        const int column = Where == 0 ? 1 : Where == 1 ? length / 2 : length - e.CharsInWindow() + 1;
        e.SetCaretPosition(TPoint{column, 1});
        e.SetLeftColumn(e.LogicalToDisplayColumn(1, column));
    } else {
        const int line = Where == 0 ? 1 : Where == 1 ? e.LineCount() / 2 : e.LineCount() - e.LinesInWindow() + 1;
        e.SetTopLine(line);
        e.SetCaretPosition(TPoint{1, line});
    }
    QApplication::processEvents();
}

void BM_PaintScreen(benchmark::State& state)
{
    App();
    const auto kind = static_cast<FileKind>(state.range(0));
    Screen& screen = ScreenOf(kind);
    Place(screen, kind, static_cast<int>(state.range(1)));
    QWidget* client = screen.Client();
    QImage image(client->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        client->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    static const char* const places[] = {"top", "middle", "end"};
    state.SetLabel(std::string(KindName(kind)) + ", " + places[state.range(1)]);
}
BENCHMARK(BM_PaintScreen)
    ->ArgsProduct({{kSmall, kManyLines, kOneLine}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

// The files every edit benchmark runs on: small, many lines, and one long line of three sizes.
void EditShapes(benchmark::internal::Benchmark* B)
{
    for (FileKind kind : {kSmall, kManyLines, kOneLine1, kOneLine, kOneLine50})
        B->Arg(kind);
    B->Unit(benchmark::kMicrosecond);
}

// A character typed and taken back in the middle of a line that opens no comment: only that line is
// rescanned, whatever the size of the text.
void BM_TypeInALine(benchmark::State& state)
{
    App();
    const auto kind = static_cast<FileKind>(state.range(0));
    Screen& screen = ScreenOf(kind);
    TybCustomEdit& e = *screen.edit;
    const int line = IsOneLine(kind) ? 1 : e.LineCount() / 2 + 2; // "static int compute_total(...)"
    for (auto _ : state) {
        e.SetCaretPosition(TPoint{10, line});
        e.ExecuteEditorCommand(ecChar, 'q', nullptr);
        e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
    }
    e.ClearUndoHistory();
    state.SetLabel(KindName(kind));
}
BENCHMARK(BM_TypeInALine)->Apply(EditShapes);

// A character typed, undone and redone, then deleted: the undo records replay only the bytes they hold.
void BM_TypeUndoRedo(benchmark::State& state)
{
    App();
    const auto kind = static_cast<FileKind>(state.range(0));
    Screen& screen = ScreenOf(kind);
    TybCustomEdit& e = *screen.edit;
    const int line = IsOneLine(kind) ? 1 : e.LineCount() / 2 + 2;
    for (auto _ : state) {
        e.SetCaretPosition(TPoint{10, line});
        e.ExecuteEditorCommand(ecChar, 'q', nullptr);
        e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
        e.ExecuteEditorCommand(ecRedo, '\0', nullptr);
        e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
    }
    e.ClearUndoHistory();
    state.SetLabel(KindName(kind));
}
BENCHMARK(BM_TypeUndoRedo)->Apply(EditShapes);

// Where a line is broken and joined again: ten bytes before the end of the one long line (only those
// bytes must move), or in a line of the middle of the text.
TPoint BreakPoint(TybCustomEdit& e, FileKind Kind)
{
    if (IsOneLine(Kind))
        return TPoint{static_cast<int>(e.Lines().LineText(0).size()) - 9, 1};
    return TPoint{10, e.LineCount() / 2 + 2};
}

// Enter in a line, then undone: the cost follows the bytes moved to the new line, not the line's length.
void BM_EnterUndo(benchmark::State& state)
{
    App();
    const auto kind = static_cast<FileKind>(state.range(0));
    TybCustomEdit& e = *ScreenOf(kind).edit;
    const TPoint at = BreakPoint(e, kind);
    for (auto _ : state) {
        e.SetCaretPosition(at);
        e.ExecuteEditorCommand(ecLineBreak, '\0', nullptr);
        e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
    }
    e.ClearUndoHistory();
    state.SetLabel(KindName(kind));
}
BENCHMARK(BM_EnterUndo)->Apply(EditShapes);

// A line joined to the one above (Backspace at its start), then undone; the line was broken once before.
void BM_JoinUndo(benchmark::State& state)
{
    App();
    const auto kind = static_cast<FileKind>(state.range(0));
    TybCustomEdit& e = *ScreenOf(kind).edit;
    const TPoint at = BreakPoint(e, kind);
    e.SetCaretPosition(at);
    e.ExecuteEditorCommand(ecLineBreak, '\0', nullptr);
    for (auto _ : state) {
        e.SetCaretPosition(TPoint{1, at.Y + 1});
        e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        e.ExecuteEditorCommand(ecUndo, '\0', nullptr);
    }
    e.ClearUndoHistory();
    e.SetCaretPosition(TPoint{1, at.Y + 1});
    e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
    e.ClearUndoHistory();
    state.SetLabel(KindName(kind));
}
BENCHMARK(BM_JoinUndo)->Apply(EditShapes);

// "/*" typed at the top turns the whole text into a comment: every known line's state changes, up to a
// megabyte of them scanned, the rest forgotten; taking it back stops where the states agree again.
void BM_OpenAndCloseACommentAtTheTop(benchmark::State& state)
{
    App();
    Screen& screen = ScreenOf(kManyLines);
    TybCustomEdit& e = *screen.edit;
    for (auto _ : state) {
        e.SetCaretPosition(TPoint{1, 3});
        e.ExecuteEditorCommand(ecChar, '/', nullptr);
        e.ExecuteEditorCommand(ecChar, '*', nullptr);
        e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        e.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
    }
    e.ClearUndoHistory();
}
BENCHMARK(BM_OpenAndCloseACommentAtTheTop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
