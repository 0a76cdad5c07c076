// The editing commands a user runs over the whole of a large file, in the main window's editor on a shown
// form with the main window's highlighters, each followed by the paint it causes: Select All and Copy,
// Cut, Paste of the whole text from the clipboard into an empty editor, Undo and Redo of that paste and of a replace-all,
// block indent and unindent of the whole text, a column selection over every line copied, Find Next
// from the top to a word at the end and Find Previous back, and Go to Line near the end; and the main
// window's search steps from the middle of the text to a match a few lines on: smart Find Next, Jump to
// Next and Previous of a selected word, and the regular-expression Find Next, without and after an edit
// since the step before; and the same smart and Jump steps to a match at the other end of the text, which
// read what lies between. Two sizes of C and HTML text show how each grows. Every iteration opens the file
// afresh (untimed).
#include "OffscreenWindows.h"
#include "app/core/SearchSteps.h"
#include "editor/model/ybEditModel.h"
#include "editor/model/ybEditSearch.h"

#include "BenchFiles.h"
#include "EditorWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

enum Kind { kC = 0, kHtml = 1 };

const char kHtmlBlock[] =
    "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> &amp; more.</p>\r\n"
    "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; } /* note */</script>\r\n"
    "<tr><td>cell</td><td>value 42</td></tr>\r\n"
    "  <div id=\"main\"><a href=\"page.html\">a link</a></div>\r\n"
    "plain text line without any tags at all, just words and more words\r\n";

// A first and a last line each holding a word found nowhere else, Megabytes of the kind's block between.
const std::string& FileOf(int K, int Megabytes)
{
    static std::map<std::pair<int, int>, std::string> files;
    std::string& path = files[{K, Megabytes}];
    if (path.empty()) {
        path = kovra_bench::RunFile((K == kC ? "c-" : "html-") + std::to_string(Megabytes) + ".txt");
        std::string chunk;
        while (chunk.size() < (1u << 20))
            chunk += K == kC ? kovra_bench::kCBlock : kHtmlBlock;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "the first line holds quagga once\r\n";
        for (std::size_t written = 0; written < static_cast<std::size_t>(Megabytes) << 20; written += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        out << "the last line holds zanzibar once\r\n";
    }
    return path;
}

struct Window : kovra_bench::EditorWindow {
    Window(int K, const std::string& Path) : EditorWindow(K == kC ? "file.c" : "file.html", Path) {}
};

enum Step {
    kSelectAllCopy,
    kCut,
    kPaste,
    kUndoPaste,
    kRedoPaste,
    kUndoReplaceAll,
    kRedoReplaceAll,
    kIndent,
    kUnindent,
    kColumnCopy,
    kFindNext,
    kFindPrevious,
    kGotoLine,
    kCopy,
    kSmartFindNext,
    kJumpToNext,
    kJumpToPrevious,
    kRegexFindNext,
    kRegexFindNextAfterEdit,
    kSmartFindNextFar,
    kJumpToNextFar,
    kJumpToPreviousFar,
    kSteps
};

const char* const kStepNames[] = {"Select All + Copy",
                                  "Cut of all",
                                  "Paste of all from the clipboard into an empty editor",
                                  "Undo of the paste",
                                  "Redo of the paste",
                                  "Undo of a replace-all",
                                  "Redo of a replace-all",
                                  "block indent of all",
                                  "block unindent of all",
                                  "column selection over every line, copied",
                                  "Find Next from the top to the end",
                                  "Find Previous from the end to the top",
                                  "Go to Line near the end",
                                  "Copy of all, selected before",
                                  "smart Find Next from the middle",
                                  "Jump to Next from a word in the middle",
                                  "Jump to Previous from a word in the middle",
                                  "regExpr Find Next",
                                  "regExpr Find Next after a key typed",
                                  "smart Find Next from the middle to the last line",
                                  "Jump to Next from the first line to the last",
                                  "Jump to Previous from the last line to the first"};

// What the search steps look for in each kind of text: a smart pattern, a word, an expression.
const char* const kSmartPattern[] = {"return [*1:;]", "<b>[*1:</b>]"};
const char* const kWord[] = {"while", "cell"};
const char* const kExpression[] = {"values\\[[a-z]+\\]", "<td>[a-z]+"};

TtavReplace smartEngine;
TRegex2 regexEngine;
TRegexWalk regexWalk;

// Selects Word where it stands on Line (1-based) or first after it, the caret at its end, as a
// double-click there leaves it.
void SelectWord(TybCustomEdit& E, const std::string& Word, int Line)
{
    for (int line = Line - 1; line < E.LineCount(); ++line) {
        const std::size_t at = E.Lines().LineText(line).find(Word);
        if (at != std::string_view::npos) {
            const TPoint end{static_cast<int>(at + Word.size()) + 1, line + 1};
            E.SetCaretPosition(end);
            E.SetSelectionBegin(TPoint{static_cast<int>(at) + 1, line + 1});
            E.SetSelectionEnd(end);
            return;
        }
    }
}

// Whatever is untimed before the step.
void Prepare(Window& W, int K, int S, std::string& Text)
{
    TybCustomEdit& e = *W.edit;
    switch (S) {
    case kSmartFindNext:
    case kSmartFindNextFar:
        e.SetCaretPosition(TPoint{1, e.LineCount() / 2});
        e.SetSelectionBegin(e.GetCaretPosition());
        W.Paint();
        break;
    case kJumpToNext:
    case kJumpToPrevious:
        SelectWord(e, kWord[K], e.LineCount() / 2 + 1);
        W.Paint();
        break;
    case kJumpToNextFar:
    case kJumpToPreviousFar:
        // "holds" stands on the first and the last line only.
        SelectWord(e, "holds", S == kJumpToNextFar ? 1 : e.LineCount());
        W.Paint();
        break;
    case kRegexFindNext:
    case kRegexFindNextAfterEdit:
        regexWalk.Start(e, regexEngine, kExpression[K]);
        regexWalk.Next(e, regexEngine);
        W.Paint();
        if (S == kRegexFindNextAfterEdit) {
            e.SetCaretPosition(TPoint{1, 1});
            e.SetSelectionBegin(TPoint{1, 1});
            e.ExecuteEditorCommand(ecChar, 'x', nullptr);
            W.Paint();
        }
        break;
    case kPaste:
    case kUndoPaste:
    case kRedoPaste:
        Text = e.GetAllText();
        if (S == kPaste) {
            W.Command(ecSelectAll);
            W.Command(ecCopy);
        }
        e.ClearAll();
        e.ClearUndoHistory();
        W.Paint();
        if (S == kPaste)
            break;
        e.PasteBlock(smNormal, Text);
        W.Paint();
        if (S == kRedoPaste) {
            W.Command(ecUndo);
            W.Paint();
        }
        break;
    case kUndoReplaceAll:
    case kRedoReplaceAll:
        e.FindAndReplace("in", "IN", ybsoReplace | ybsoReplaceAll | ybsoEntireScope | ybsoMatchCase);
        W.Paint();
        if (S == kRedoReplaceAll) {
            W.Command(ecUndo);
            W.Paint();
        }
        break;
    case kUnindent:
        W.Command(ecSelectAll);
        W.Command(ecBlockIndent);
        W.Paint();
        break;
    case kCopy:
        W.Command(ecSelectAll);
        W.Paint();
        break;
    case kFindPrevious:
        W.Command(ecEditorBottom);
        W.Paint();
        break;
    default: break;
    }
}

void Run(Window& W, int K, int S, const std::string& Text)
{
    TybCustomEdit& e = *W.edit;
    switch (S) {
    case kSmartFindNext:
        if (!SmartFindNext(e, smartEngine, kSmartPattern[K], true))
            std::abort();
        break;
    case kSmartFindNextFar:
        if (!SmartFindNext(e, smartEngine, "zanzibar [*1:e]", true))
            std::abort();
        break;
    case kJumpToNext:
    case kJumpToNextFar: JumpToNext(e); break;
    case kJumpToPrevious:
    case kJumpToPreviousFar: JumpToPrevious(e); break;
    case kRegexFindNext:
    case kRegexFindNextAfterEdit:
        if (!regexWalk.Next(e, regexEngine))
            std::abort();
        break;
    case kSelectAllCopy:
        W.Command(ecSelectAll);
        W.Command(ecCopy);
        break;
    case kCopy: W.Command(ecCopy); break;
    case kCut:
        W.Command(ecSelectAll);
        W.Command(ecCut);
        break;
    case kPaste: W.Command(ecPaste); break;
    case kUndoPaste:
    case kUndoReplaceAll: W.Command(ecUndo); break;
    case kRedoPaste:
    case kRedoReplaceAll: W.Command(ecRedo); break;
    case kIndent:
    case kUnindent:
        W.Command(ecSelectAll);
        W.Command(S == kIndent ? ecBlockIndent : ecBlockUnindent);
        break;
    case kColumnCopy:
        e.SetSelectionMode(smColumn);
        e.SetSelectionBegin(TPoint{3, 1});
        e.SetSelectionEnd(TPoint{12, e.LineCount()});
        W.Command(ecCopy);
        break;
    case kFindNext: e.FindAndReplace("zanzibar", std::string(), 0); break;
    case kFindPrevious: e.FindAndReplace("quagga", std::string(), ybsoBackwards); break;
    case kGotoLine:
        e.SetCaretPosition(TPoint{1, e.LineCount() - 10});
        e.ScrollCaretIntoView();
        break;
    }
    W.Paint();
}

void BM_Command(benchmark::State& state)
{
    kovra_bench::OffscreenApp("edit_commands_bench");
    const int kind = static_cast<int>(state.range(0));
    const int megabytes = static_cast<int>(state.range(1));
    const int step = static_cast<int>(state.range(2));
    const std::string& path = FileOf(kind, megabytes);
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(kind, path);
        Prepare(*window, kind, step, text);
        state.ResumeTiming();
        Run(*window, kind, step, text);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(kind == kC ? "C, " : "HTML, ") + std::to_string(megabytes) + " MB, " + kStepNames[step]);
}

void Register()
{
    for (int mb : {10, 40})
        for (int kind : {kC, kHtml})
            for (int step = 0; step < kSteps; ++step)
                benchmark::RegisterBenchmark("BM_Command", BM_Command)
                    ->Args({kind, mb, step})
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
}

const int registered = (Register(), 0);

} // namespace
