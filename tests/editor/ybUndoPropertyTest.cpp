// Seeded random editing sessions: whatever the keys, the clipboard and the replacement routine did, undoing
// everything gives back the original text byte for byte, and redoing everything the final text.
#include "ModelEditor.h"
#include "editor/model/ybEditHistory.h"
#include "editor/model/ybEditModel.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using editortest::Editor;
using kovra_test::SeededRandom;

struct Clip {
    TSelectionMode mode = smNormal;
    std::string text;
};

const char* const kTexts[] = {
    "ab  cd\r\n  x y  \r\n\r\n\tlast",
    "    indented\r\n        deeper  \r\nshort\r\n\r\n  \r\nend  ",
    "a\r\nbb\r\nccc\r\ndddd\r\n",
    "",
};

// Blocks as other editors and earlier copies leave them: ragged column blocks, empty pieces, line breaks
// of every kind.
const Clip kBlocks[] = {
    {smColumn, "ab\r\nc\r\ndefg"},
    {smColumn, "x\r\n\r\nyy"},
    {smColumn, "  \r\nq "},
    {smLine, "one\r\ntwo\r\n"},
    {smLine, "tail"},
    {smNormal, "p\r\n  q"},
    {smNormal, " "},
    {smColumn, "z"},
    {smNormal, "a\nb\rc"},
};

const char* const kReplacements[] = {"", "x", " ", "  ", "\r\n", "a\r\nb", " c \r\n d", "q\nr\rs"};

// One random session of Steps operations; returns what differed, empty when undo and redo were exact. Log,
// when given, receives every operation with the text it left.
// Lines longer than a tab block of the editor, broken and joined at random places.
std::string LongLines()
{
    std::string line;
    for (int i = 0; line.size() < 70000; ++i)
        line += i % 7 == 0 ? "  " : "word ";
    return line + "\r\n  x\r\n" + line.substr(0, 66000) + "  ";
}

std::string Session(unsigned seed, std::vector<std::string>* log, int steps = 40, bool longLines = false)
{
    SeededRandom next(seed * 2654435761u + 1u); // neighbouring seeds start far apart
    Editor e;
    TybEditorOptions options = kDefaultEditorOptions;
    if (next(2) == 0)
        options &= static_cast<TybEditorOptions>(~OptionBit(ybeoAutoIndent));
    if (next(3) == 0)
        options &= static_cast<TybEditorOptions>(~OptionBit(ybeoScrollPastEol));
    e.SetOptions(options);
    e.SetAllText(longLines ? LongLines() : std::string(kTexts[next(4)]));
    e.SetMaxUndo(100000);
    std::string original = e.GetAllText();
    Clip clip = kBlocks[next(9)];
    const auto somewhere = [&] {
        if (longLines && next(2) == 0) { // a line's start or end, where Backspace and Delete join lines
            const int y = 1 + next(e.LineCount());
            return TPoint{next(2) == 0 ? 1 : static_cast<int>(e.Lines().LineText(y - 1).size()) + 1, y};
        }
        int width = 0;
        for (int i = 1; i <= e.LineCount(); ++i)
            width = std::max(width, static_cast<int>(e.Lines().LineText(i - 1).size()));
        return TPoint{1 + next(width + 4), 1 + next(e.LineCount() + 1)};
    };
    const auto note = [&](const std::string& what) {
        if (log != nullptr)
            log->push_back(what + " -> " + e.GetAllText());
    };
    std::vector<std::string> texts{original};
    for (int step = 0; step < steps; ++step) {
        if (e.GetAllText() != texts.back())
            texts.push_back(e.GetAllText());
        switch (next(19)) {
        case 0: { // a click
            const TPoint p = somewhere();
            e.SetCaretPosition(p);
            e.SetSelectionBegin(e.GetCaretPosition());
            note("click " + std::to_string(p.X) + "," + std::to_string(p.Y));
            break;
        }
        case 1:
        case 2: { // a selection in any mode
            e.SetSelectionMode(static_cast<TSelectionMode>(next(3)));
            const TPoint a = somewhere(), b = somewhere();
            e.SetCaretPosition(a);
            e.SetSelectionBegin(a);
            e.SetSelectionEnd(b);
            e.SetCaretPosition(b);
            note("select mode " + std::to_string(e.SelectionMode()) + " " + std::to_string(a.X) + "," +
                 std::to_string(a.Y) + " to " + std::to_string(b.X) + "," + std::to_string(b.Y));
            break;
        }
        case 3: // typing
            e.ReplaceSelection(next(3) == 0 ? " " : "k");
            note("type");
            break;
        case 4: // a selection goes first, as a step of its own
            if (e.HasSelection()) {
                e.DeleteSelectedText(urBackDelete);
                texts.push_back(e.GetAllText());
            }
            e.LineBreak();
            note("enter");
            break;
        case 5:
            e.DeleteLastChar();
            note("backspace");
            break;
        case 6:
            e.DeleteChar();
            note("delete");
            break;
        case 7: // copy, or cut
            if (e.HasSelection()) {
                clip = Clip{e.SelectionMode(), e.GetSelectedText()};
                if (next(2) == 0) {
                    e.DeleteSelectedText(urBackDelete);
                    note("cut");
                }
            }
            break;
        case 8: // a block from elsewhere
            clip = kBlocks[next(9)];
            break;
        case 9:
        case 10: // paste of the private block, or of the plain text
            if (next(3) == 0) {
                e.PasteBlock(smNormal, clip.text);
                note("paste plain");
            } else {
                e.PasteBlock(clip.mode, clip.text);
                note("paste block " + std::to_string(clip.mode));
            }
            break;
        case 11:
        case 12:
            e.ReplaceSelection(kReplacements[next(8)]);
            note("replace");
            break;
        case 13: e.SetSelectionMode(static_cast<TSelectionMode>(next(3))); break;
        case 14: // a key typed in insert or overwrite mode, edited in place in its line
            e.SetInsertMode(next(3) != 0);
            e.ExecuteEditorCommand(ecChar, next(3) == 0 ? ' ' : 'z', nullptr);
            note(e.InsertMode() ? "key" : "key over");
            break;
        case 15: { // the other editing commands: words, line ends, whole lines, tab stops, block indents
            static const TybEditorCommand kCommands[] = {ecDeleteWord, ecDeleteLastWord, ecDeleteBOL,
                                                         ecDeleteEOL,  ecDeleteLine,     ecInsertLine,
                                                         ecTab,        ecBlockIndent,    ecBlockUnindent};
            const TybEditorCommand command = kCommands[next(9)];
            if ((command == ecInsertLine || command == ecTab) && e.HasSelection()) {
                e.DeleteSelectedText(urBackDelete); // these take the selection away as a step of its own
                texts.push_back(e.GetAllText());
            }
            e.ExecuteEditorCommand(command, '\0', nullptr);
            note("command " + std::to_string(command));
            break;
        }
        case 16: // the caret line replaced by its owner: not recorded, so the history ends there
            if (next(2) == 0) {
                static const char* const kLines[] = {"", "  set", "\tset  ", "set line"};
                e.SetCurrentLine(kLines[next(4)]);
                if (e.CanUndo() || e.CanRedo())
                    return "the history outlived an unrecorded change";
                texts.assign(1, e.GetAllText());
                original = texts.front();
                note("set line");
            } else if (e.CanUndo()) { // an undo in the middle of the session, then an edit ends the redo list
                e.Undo();
                const std::string now = e.GetAllText();
                std::size_t at = texts.size();
                while (at > 0 && texts[at - 1] != now)
                    --at;
                if (at == 0)
                    return "an undo step gave a text the session never had\n" + now;
                texts.resize(at);
                e.ReplaceSelection("u");
                if (e.CanRedo())
                    return "a change after an undo left the redo list";
                note("undo, type");
            }
            break;
        case 18: { // replace-all in any direction and scope, letters' case kept or ignored: one step
            static const char* const kSearches[] = {"a", "D", " ", "k", "ee", "x y", "ord"};
            static const TybSearchOptions kOptions[] = {ybsoEntireScope, ybsoEntireScope | ybsoMatchCase,
                                                        ybsoEntireScope | ybsoWholeWord | ybsoBackwards,
                                                        ybsoSelectedOnly, ybsoBackwards};
            const char* const search = kSearches[next(7)];
            static const char* const kReplaces[] = {"", "x", "  ", "yz", "ord word"};
            const char* const replace = kReplaces[next(5)];
            const TybSearchOptions options = kOptions[next(5)];
            if (e.SelectionMode() == smColumn) // a column block's matches are replaced one by one, each a step
                e.SetSelectionMode(smNormal);
            e.FindAndReplace(search, replace, options | ybsoReplaceAll);
            note(std::string("replace all ") + search + " by " + replace + " options " + std::to_string(options));
            break;
        }
        case 17: // undo then redo in the middle of the session comes back to the same text
            if (e.CanUndo()) {
                const std::string before = e.GetAllText();
                e.Undo();
                e.Redo();
                if (e.GetAllText() != before)
                    return "undo and redo in the middle gave\n" + e.GetAllText() + "\ninstead of\n" + before;
            }
            break;
        }
    }
    const std::string final = e.GetAllText();
    if (final != texts.back())
        texts.push_back(final);
    // Every undo step goes back to a text the session went through, in reverse order.
    std::size_t at = texts.size() - 1;
    while (e.CanUndo()) {
        e.Undo();
        const std::string now = e.GetAllText();
        while (at > 0 && texts[at] != now)
            --at;
        if (texts[at] != now)
            return "an undo step gave a text the session never had\n" + now;
    }
    if (e.GetAllText() != original)
        return "undo gave\n" + e.GetAllText() + "\ninstead of\n" + original;
    while (e.CanRedo())
        e.Redo();
    if (e.GetAllText() != final)
        return "redo gave\n" + e.GetAllText() + "\ninstead of\n" + final;
    return std::string();
}

// The number of seeded sessions: KOVRA_UNDO_SEEDS when set (a long run by hand), a modest number otherwise.
unsigned SeedCount(unsigned Default)
{
    const char* value = std::getenv("KOVRA_UNDO_SEEDS");
    const long n = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
    return n > 0 ? static_cast<unsigned>(n) : Default;
}

TEST(TybEditModelUndo, AnyEditingSessionUndoesAndRedoesByteForByte)
{
    int failures = 0;
    const unsigned seeds = SeedCount(2000);
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const std::string fault = Session(seed, nullptr);
        if (fault.empty())
            continue;
        if (++failures <= 3) { // the shortest run of the seed that fails, step by step
            int shortest = 1;
            while (Session(seed, nullptr, shortest).empty())
                ++shortest;
            std::vector<std::string> log;
            const std::string first = Session(seed, &log, shortest);
            std::ostringstream steps;
            for (const std::string& s : log)
                steps << "  " << s << "\n";
            ADD_FAILURE() << "seed " << seed << " after " << shortest << " steps: " << first << "\nsteps:\n"
                          << steps.str();
        }
    }
    EXPECT_EQ(failures, 0) << "of " << seeds << " seeds";
}

TEST(TybEditModelUndo, BreaksAndJoinsOfLongLinesUndoByteForByte)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string fault = Session(seed, nullptr, 30, true);
        EXPECT_TRUE(fault.empty()) << "seed " << seed << ": " << fault.substr(0, 300);
    }
}

} // namespace

// A change of a few bytes in long lines keeps those bytes, not the lines' room: the cut ends of the lines
// captured whole are made their own size.
TEST(TybEditHistory, AChangeInLongLinesKeepsOnlyItsBytes)
{
    const std::size_t size = std::size_t{1} << 20;
    for (int lines : {1, 2}) {
        TybEditList list;
        for (int i = 0; i < lines; ++i)
            list.Add(std::string(size, 'a'));
        TybEditHistory history(list, [](bool) {});
        history.Begin();
        history.Touch(0, lines);
        for (int i = 0; i < lines; ++i) {
            std::string changed(size, 'a');
            changed[size / 2] = 'x';
            list.SetStrings(i, changed);
        }
        const auto image = history.End(TPoint{1, 1});
        std::size_t bytes = 0;
        for (const std::string_view piece : image->Old)
            bytes += piece.size();
        EXPECT_EQ(bytes, lines == 1 ? 1 : size + 1) << lines; // from the first 'x' to the last
        EXPECT_LT(image->Old.Capacity(), bytes + 64) << lines;
    }
}
