// Template completion: the word before the caret expanded on Shift+Space, the caret mark, indentation with
// auto-indent on and off, undo, read-only editors, and the chaining and unchaining of the editor's handlers.
#include "editor/gui/ybAutoComplete.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/Forms.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>

namespace {

// Shift+Space, the completion key of these tests.
class CompletionEdit : public kovra_test::KeyEdit {
public:
    using KeyEdit::KeyEdit;
    void ShiftSpace() { Press(VK_SPACE, ssShift, ' '); }
};

struct AutoComplete : kovra_test::EditOnFormTest<CompletionEdit> {
    TybAutoComplete complete{nullptr};
    void SetUp() override
    {
        EditOnFormTest::SetUp();
        TStringList list;
        list.SetText(
            "appldir\r\n=appldir:=extractfilepath(paramstr(0));\r\n"
            "be\r\n=begin |end\r\n"
            "two\r\n=a|b|c\r\n"
            "blk\r\n=begin\r\n=  x;|\r\n=end\r\n"
            "other\r\n=appl\r\n");
        complete.SetAutoCompleteList(list);
        complete.AddEditor(edit);
    }
    void Text(const std::string& text, int line, int column)
    {
        edit->SetAllText(text);
        edit->SetCaretPosition(TPoint{column, line});
    }
};

TEST_F(AutoComplete, ExpansionTable)
{
    struct Case {
        const char* text; // one line, the caret at its end
        const char* after;
        int caretX;
    } cases[] = {
        {"x := appldir", "x := appldir:=extractfilepath(paramstr(0));\r\n", 44},
        {"(appldir", "(appldir:=extractfilepath(paramstr(0));\r\n", 40},
        {"a.appldir", "a.appldir:=extractfilepath(paramstr(0));\r\n", 41},
        {"x APPLDIR", "x appldir:=extractfilepath(paramstr(0));\r\n", 41}, // the name is found in any case
        {"unknown", "unknown\r\n", 8},                                     // nothing, not even the blank
        {"be", "begin end\r\n", 7},                                        // the caret at the "|", removed
        {"two", "a|bc\r\n", 4},                                            // only the last "|" goes
        {"x =appl", "x =appl\r\n", 8},                                     // never a template's own line
        {"", "\r\n", 1},
    };
    for (const Case& c : cases) {
        Text(c.text, 1, static_cast<int>(std::string(c.text).size()) + 1);
        edit->ShiftSpace();
        EXPECT_EQ(edit->GetAllText(), c.after) << c.text;
        EXPECT_EQ(edit->GetCaretX(), c.caretX) << c.text;
    }
}

TEST_F(AutoComplete, AHandlerFailingMidwayLeavesPaintingUnlocked)
{
    Text("blk", 1, 4);
    int changes = 0;
    edit->OnChange = [&](TObject*) {
        if (++changes == 3)
            throw Exception("stop");
    };
    EXPECT_THROW(complete.Execute("blk", *edit), Exception);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(edit->PaintLock(), 0);
}

TEST_F(AutoComplete, AnIndentedMiddleLineKeepsTheTextAboveWithAutoIndentOnAndOff)
{
    for (bool autoIndent : {true, false}) {
        edit->SetOptions(autoIndent ? (edit->Options() | OptionBit(ybeoAutoIndent))
                                    : (edit->Options() & ~OptionBit(ybeoAutoIndent)));
        Text("  blk", 1, 6);
        edit->ShiftSpace();
        if (autoIndent)
            EXPECT_EQ(edit->GetAllText(), "  begin\r\n    x;\r\n  end\r\n");
        else
            EXPECT_EQ(edit->GetAllText(), "  begin\r\n  x;\r\nend\r\n");
        EXPECT_EQ(edit->GetCaretPosition(), (TPoint{autoIndent ? 7 : 5, 2})) << autoIndent;
    }
}

TEST_F(AutoComplete, UndoTakesTheWholeExpansionBackStepByStep)
{
    edit->SetMaxUndo(1000);
    Text("x be", 1, 5);
    edit->ShiftSpace();
    ASSERT_EQ(edit->GetAllText(), "x begin end\r\n");
    int steps = 0;
    while (edit->CanUndo() && steps < 100) {
        edit->Undo();
        ++steps;
    }
    EXPECT_EQ(edit->GetAllText(), "x be\r\n");
    EXPECT_GT(steps, 1); // every command of the expansion is its own undo step
}

TEST_F(AutoComplete, AReadOnlyEditorGetsTheKeyAndItsCharacter)
{
    Text("appldir", 1, 8);
    edit->SetReadOnly(true);
    WORD key = VK_SPACE;
    edit->OnKeyDown(edit, key, ssShift);
    EXPECT_EQ(key, VK_SPACE);
    char c = ' ';
    edit->OnKeyPress(edit, c);
    EXPECT_EQ(c, ' ');
    EXPECT_EQ(edit->GetAllText(), "appldir\r\n");
}

TEST_F(AutoComplete, HandlersChainInAFixedOrderAndComeBack)
{
    complete.RemoveEditor(edit);
    std::vector<std::string> calls;
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { calls.push_back("down " + std::to_string(key)); };
    edit->OnKeyPress = [&](TObject*, char& c) { calls.push_back(std::string("press ") + (c ? c : '0')); };
    complete.AddEditor(edit);
    complete.AddEditor(edit); // twice is once
    EXPECT_EQ(complete.EditorCount(), 1);
    Text("be", 1, 3);
    edit->ShiftSpace();
    edit->Press('A', {}, 'a');
    // The editor's own handler sees the consumed short-cut (key 0) and no character for it.
    EXPECT_EQ(calls, (std::vector<std::string>{"down 0", "press 0", "down 65", "press a"}));
    EXPECT_EQ(edit->GetAllText(), "begin aend\r\n");

    // A component destroyed while its editor lives gives the editor its own handlers back.
    auto* second = kovra_test::PlaceEdit<CompletionEdit>(form, 0, 0);
    int own = 0;
    second->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++own; };
    {
        TybAutoComplete other(nullptr);
        other.AddEditor(second);
    }
    second->SetAllText("be");
    second->SetCaretPosition(TPoint{3, 1});
    second->ShiftSpace();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(second->GetAllText(), "be\r\n"); // no template: Shift+Space is the editor's own again
    EXPECT_TRUE(complete.RemoveEditor(edit));
    EXPECT_FALSE(complete.RemoveEditor(edit));
}

TEST_F(AutoComplete, AnEditorDestroyedFirstIsForgotten)
{
    auto* second = kovra_test::PlaceEdit<CompletionEdit>(form, 0, 0);
    complete.AddEditor(second);
    EXPECT_EQ(complete.GetEditorByIndex(1), second);
    delete second;
    EXPECT_EQ(complete.EditorCount(), 1);
    EXPECT_EQ(complete.Editor(), edit);
}

} // namespace
