// Undo and redo of changes over many lines: cuts, block indents and unindents, pastes and replacements over
// random selections in every mode, replayed far from where they were made; and what the history keeps for
// them (one block per change, whatever the number of lines).
#include "ModelEditor.h"
#include "editor/model/ybEditModel.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Every allocation of the test program is counted, so that a test can tell how many a step made.
namespace {
std::atomic<long> gAllocations{0};
} // namespace

void* operator new(std::size_t Size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(Size != 0 ? Size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(Size != 0 ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void* operator new(std::size_t Size, std::align_val_t Alignment)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(Alignment);
    if (void* p = std::aligned_alloc(align, (Size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return operator new(Size, Alignment); }
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }

namespace {

using editortest::Editor;
using kovra_test::SeededRandom;

// What a user sees of the editor after a step.
struct Seen {
    std::string Text;
    TPoint Caret;
    TPoint BlockBegin;
    TPoint BlockEnd;
};

Seen SeenIn(const Editor& E) { return Seen{E.GetAllText(), E.GetCaretPosition(), E.BlockBegin(), E.BlockEnd()}; }

std::string Describe(const Seen& S)
{
    const auto point = [](TPoint P) { return std::to_string(P.X) + "," + std::to_string(P.Y); };
    return "caret " + point(S.Caret) + " block " + point(S.BlockBegin) + " to " + point(S.BlockEnd) + "\n" + S.Text;
}

// A text of empty lines, indented lines and lines longer than a short string's own room, with CR LF, LF or
// CR between them and a line break after the last line or not.
std::string RandomText(SeededRandom& Next)
{
    static const char* const kBreaks[] = {"\r\n", "\r\n", "\n", "\r"};
    static const char kChars[] = "ab cd  x{};";
    const int lines = 1 + Next(40);
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (Next(5) != 0) {
            text.append(static_cast<std::size_t>(Next(4) == 0 ? Next(9) : 0), ' ');
            const int length = Next(3) == 0 ? 16 + Next(40) : Next(12);
            for (int k = 0; k < length; ++k)
                text += kChars[Next(sizeof kChars - 1)];
        }
        if (i + 1 < lines || Next(2) == 0)
            text += kBreaks[Next(4)];
    }
    return text;
}

// One seeded session: every step that leaves an undo step is undone and redone at once, and what the editor
// showed then is what undoing and redoing the whole session later must show at that step. Returns what
// differed, empty when all was the same.
std::string Session(unsigned Seed)
{
    SeededRandom next(Seed * 2654435761u + 7u);
    Editor e(RandomText(next));
    if (next(2) == 0)
        e.SetOptions(e.Options() & static_cast<TybEditorOptions>(~OptionBit(ybeoScrollPastEol)));
    e.SetMaxUndo(100000);
    TSelectionMode clipMode = smNormal;
    std::string clip = "p\r\n  q\r\nr";
    std::vector<Seen> before, undone, redone;
    for (int step = 0; step < 30; ++step) {
        const auto somewhere = [&] { return TPoint{1 + next(30), 1 + next(e.LineCount() + 1)}; };
        e.SetSelectionMode(static_cast<TSelectionMode>(next(3)));
        const TPoint a = somewhere(), b = somewhere();
        e.SetCaretPosition(a);
        e.SetSelectionBegin(a);
        e.SetSelectionEnd(b);
        e.SetCaretPosition(b);
        const Seen was = SeenIn(e);
        const int records = e.UndoList().GetCount();
        switch (next(5)) {
        case 0: // cut
            if (e.HasSelection()) {
                clipMode = e.SelectionMode();
                clip = e.GetSelectedText();
                e.DeleteSelectedText(urBackDelete);
            }
            break;
        case 1: e.ExecuteEditorCommand(ecBlockIndent, '\0', nullptr); break;
        case 2: e.ExecuteEditorCommand(ecBlockUnindent, '\0', nullptr); break;
        case 3: // an empty block too: it replaces the selection by nothing
            e.PasteBlock(next(3) == 0 ? smNormal : clipMode, next(4) == 0 ? std::string() : clip);
            break;
        case 4: {
            static const char* const kTexts[] = {"", "x", "a\r\n\r\nb  ", "\r\n", "one\ntwo\rthree\r\n  four"};
            e.ReplaceSelection(kTexts[next(5)]);
            break;
        }
        }
        if (e.UndoList().GetCount() == records)
            continue;
        const Seen made = SeenIn(e);
        e.SetSelectionMode(smNormal);
        e.Undo();
        undone.push_back(SeenIn(e));
        if (undone.back().Text != was.Text)
            return "step " + std::to_string(step) + " undone at once gave\n" + undone.back().Text + "\ninstead of\n" +
                   was.Text;
        e.SetSelectionMode(smNormal);
        e.Redo();
        redone.push_back(SeenIn(e));
        if (redone.back().Text != made.Text)
            return "step " + std::to_string(step) + " redone at once gave\n" + redone.back().Text + "\ninstead of\n" +
                   made.Text;
    }
    const auto same = [](const Seen& x, const Seen& y) {
        return x.Text == y.Text && x.Caret == y.Caret && x.BlockBegin == y.BlockBegin && x.BlockEnd == y.BlockEnd;
    };
    for (std::size_t i = undone.size(); i-- > 0;) {
        e.SetSelectionMode(smNormal);
        e.Undo();
        if (!same(SeenIn(e), undone[i]))
            return "undo " + std::to_string(i) + " gave\n" + Describe(SeenIn(e)) + "\ninstead of\n" +
                   Describe(undone[i]);
    }
    if (e.CanUndo())
        return "records left after undoing every step";
    for (std::size_t i = 0; i < redone.size(); ++i) {
        e.SetSelectionMode(smNormal);
        e.Redo();
        if (!same(SeenIn(e), redone[i]))
            return "redo " + std::to_string(i) + " gave\n" + Describe(SeenIn(e)) + "\ninstead of\n" +
                   Describe(redone[i]);
    }
    return e.CanRedo() ? "records left after redoing every step" : std::string();
}

TEST(TybEditModelUndo, ChangesOverManyLinesReplayAsTheyWereMade)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        const std::string fault = Session(seed);
        EXPECT_TRUE(fault.empty()) << "seed " << seed << ": " << fault.substr(0, 600);
    }
}

// The allocations Step makes.
template <class F>
long AllocationsOf(F&& Step)
{
    const long was = gAllocations.load(std::memory_order_relaxed);
    Step();
    return gAllocations.load(std::memory_order_relaxed) - was;
}

// A cut, an indent and an unindent of every line keep what they replaced in one block: the allocations of
// their undo and redo do not grow with the number of lines, nor do those of the cut. (The indents copy each
// line they change once, as a string of its own.)
TEST(TybEditModelUndo, ChangesOfManyLinesAllocateAsForFew)
{
    struct Counts {
        long Change, Undo, Redo;
    };
    const auto counts = [](int Lines, TybEditorCommand Command) {
        std::string text;
        for (int i = 0; i < Lines; ++i)
            text += i % 3 == 0 ? "\r\n" : "    a line longer than a short string\r\n";
        Editor e(text);
        e.SetSelectionBegin(TPoint{1, 1});
        e.SetSelectionEnd(TPoint{1, e.LineCount()});
        Counts c{};
        c.Change = AllocationsOf([&] {
            if (Command == ecCut)
                e.DeleteSelectedText(urBackDelete);
            else
                e.ExecuteEditorCommand(Command, '\0', nullptr);
        });
        c.Undo = AllocationsOf([&] { e.Undo(); });
        c.Redo = AllocationsOf([&] { e.Redo(); });
        return c;
    };
    const struct {
        TybEditorCommand Command;
        long PerLine; // allocations of the change itself for each line
    } kCases[] = {{ecCut, 0}, {ecBlockIndent, 1}, {ecBlockUnindent, 1}};
    for (const auto& c : kCases) {
        const TybEditorCommand command = c.Command;
        const Counts few = counts(300, command), many = counts(6000, command);
        EXPECT_LE(many.Change, few.Change + 16 + c.PerLine * (6000 - 300)) << command;
        EXPECT_LE(many.Undo, few.Undo + 16) << command;
        EXPECT_LE(many.Redo, few.Redo + 16) << command;
    }
}

// A paste of many lines copies them from the pasted text straight into the store: its allocations do not
// grow with the number of lines, in a stream and as whole lines.
TEST(TybEditModelUndo, PastesOfManyLinesAllocateAsForFew)
{
    const auto allocations = [](int Lines, TSelectionMode Mode) {
        std::string block;
        for (int i = 0; i < Lines; ++i)
            block += i % 3 == 0 ? "\r\n" : "    a line longer than a short string\r\n";
        Editor e("first line\r\nsecond line");
        e.SetCaretPosition(TPoint{3, 1});
        return AllocationsOf([&] { e.PasteBlock(Mode, block); });
    };
    for (const TSelectionMode mode : {smNormal, smLine})
        EXPECT_LE(allocations(6000, mode), allocations(300, mode) + 16) << mode;
}

} // namespace
