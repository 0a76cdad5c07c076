// A new whole text put into the editor: the text afterwards, one undo step back to the old text exactly and
// redo to the new, and an undo record that holds the lines that changed, not the whole text.
#include "app/core/WholeText.h"

#include "editor/ModelEditor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using editortest::Editor;

// The bytes the undo list's records hold.
std::size_t UndoBytes(TybEditModel& e)
{
    std::size_t bytes = 0;
    for (int i = 0; i < e.UndoList().GetCount(); ++i) {
        const TUndoRecord& r = e.UndoList().Record(i);
        bytes += r.Text.size();
        // Image records are counted by the capacity of their old and new line stores, so space
        // reserved but unused also counts against the bound.
        if (r.Image != nullptr)
            bytes += r.Image->Old.Capacity() + r.Image->New.Capacity() +
                     (r.Image->Replaced ? r.Image->Replaced->Old.size() + r.Image->Replaced->New.size() : 0);
    }
    return bytes;
}

TEST(WholeText, OnlyTheLinesThatDifferChangeAndUndoGivesTheOldTextBack)
{
    struct Case {
        const char* name;
        const char* old;
        const char* now;   // the new text handed in
        const char* after; // the editor's text afterwards; nullptr when nothing changes
    } cases[] = {
        {"top", "a\r\nb\r\nc\r\n", "x\r\nb\r\nc\r\n", "x\r\nb\r\nc\r\n"},
        {"middle, one line to two", "a\r\nb\r\nc\r\n", "a\r\nx\r\ny\r\nc\r\n", "a\r\nx\r\ny\r\nc\r\n"},
        {"end", "a\r\nb\r\nc\r\n", "a\r\nb\r\nz\r\n", "a\r\nb\r\nz\r\n"},
        {"lines inserted in the middle", "a\r\nb\r\n", "a\r\nx\r\ny\r\nb\r\n", "a\r\nx\r\ny\r\nb\r\n"},
        {"lines removed from the middle", "a\r\nx\r\ny\r\nb\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"last line without a line break", "a\r\nb\r\nc", "a\r\nb\r\nd", "a\r\nb\r\nd\r\n"},
        {"only the last line break differs", "a\r\nb", "a\r\nb\r\n", nullptr},
        {"an empty last line more", "a\r\nb\r\n", "a\r\nb\r\n\r\n", "a\r\nb\r\n\r\n"},
        {"a line break of one byte ends it", "a\r\nb\r\n", "a\r\nb\n", "a\r\nb\r\n\r\n"},
        {"other line breaks, the same lines", "a\r\nb\r\nc\r\n", "a\nb\rc", nullptr},
        {"prefix", "a\r\nb\r\nc\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"suffix", "a\r\nb\r\nc\r\n", "b\r\nc\r\n", "b\r\nc\r\n"},
        {"old text a prefix", "a\r\nb\r\n", "a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
        {"old text a suffix", "c\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
        {"repeated lines, one fewer", "a\r\na\r\na\r\n", "a\r\na\r\n", "a\r\na\r\n"},
        {"repeated lines, one more", "a\r\na\r\n", "a\r\na\r\na\r\n", "a\r\na\r\na\r\n"},
        {"within a line", "ab cd\r\n", "ab xcd\r\n", "ab xcd\r\n"},
        {"equal", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n", nullptr},
        {"new text empty", "a\r\nb\r\n", "", "\r\n"},
        {"old text empty", "", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"both empty", "", "", nullptr},
    };
    // Each case checks that the return value and Modified agree. A case that changes nothing must
    // leave no undo step. A case that changes the text must go back to the old text in exactly one
    // undo step, with nothing left to undo, and Redo must bring the new text again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.old);
        const std::string old = e.GetAllText();
        const bool changed = ReplaceWholeText(e, c.now);
        EXPECT_EQ(changed, c.after != nullptr);
        EXPECT_EQ(e.Modified(), changed);
        if (!changed) {
            EXPECT_EQ(e.GetAllText(), old);
            EXPECT_FALSE(e.CanUndo());
            continue;
        }
        EXPECT_EQ(e.GetAllText(), c.after);
        e.Undo();
        EXPECT_EQ(e.GetAllText(), old);
        EXPECT_FALSE(e.CanUndo());
        e.Redo();
        EXPECT_EQ(e.GetAllText(), c.after);
    }
}

TEST(WholeText, ALineChangedInALargeTextKeepsThatLineForUndo)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " of the text, some words to fill it out\r\n";
    const std::string was = "line 12345 of the text, some words to fill it out";
    const std::string now = "line 12345 of the text, a few words to fill it out";
    std::string changed = text;
    changed.replace(changed.find(was), was.size(), now);
    Editor e(text);
    e.SetCaretPosition(TPoint{7, 15000});
    e.SetTopLine(14990);
    ASSERT_TRUE(ReplaceWholeText(e, changed));
    EXPECT_EQ(e.GetAllText(), changed);
    // "was" is 49 bytes and "now" is 50, so the undo records may hold at most 198 bytes, against
    // more than a megabyte for the whole text.
    EXPECT_LE(UndoBytes(e), 2 * (was.size() + now.size()));
    EXPECT_EQ(e.GetCaretPosition(), (TPoint{7, 15000}));
    EXPECT_EQ(e.TopLine(), 14990);
    e.Undo();
    EXPECT_EQ(e.GetAllText(), text);
}

} // namespace
