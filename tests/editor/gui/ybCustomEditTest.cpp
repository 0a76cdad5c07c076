// Tests of the editing control on a window: defaults, keyboard editing, repaint bands.
#include "editor/gui/ybCustomEdit.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

namespace {

// Opens the protected key handler so that tests can give Shift and Ctrl without a keyboard.
class TestEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    void Key(WORD key, TShiftState shift = {}) { KeyDown(key, shift); }
    void Type(const std::string& text)
    {
        for (char c : text)
            Perform(WM_CHAR, static_cast<unsigned char>(c));
    }
};

struct EditorFixture : ::testing::Test {
    TForm form{nullptr};
    TestEdit* edit = nullptr;
    void SetUp() override
    {
        form.SetBounds(0, 0, 400, 300);
        edit = new TestEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(0, 0, 300, 200);
    }
};

TEST_F(EditorFixture, NewEditorDefaults)
{
    EXPECT_EQ(edit->LineCount(), 1);
    EXPECT_EQ(edit->GetAllText(), "\r\n");
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{1, 1}));
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(edit->Options(), 963);
    EXPECT_EQ(edit->TabWidth(), 8);
    EXPECT_EQ(edit->RightEdge(), 80);
    EXPECT_EQ(edit->MaxUndo(), 10);
    EXPECT_EQ(edit->GutterWidth(), 30);
    EXPECT_EQ(edit->GetFont()->Name(), "Courier New");
    EXPECT_EQ(edit->GetFont()->Size(), 10);
    EXPECT_GT(edit->LinesInWindow(), 0);
}

TEST_F(EditorFixture, TypingArrowsSelectionAndUndo)
{
    edit->Type("hello");
    edit->Key(VK_RETURN);
    edit->Type("world");
    EXPECT_EQ(edit->GetAllText(), "hello\r\nworld\r\n");
    EXPECT_TRUE(edit->Modified());

    edit->Key(VK_HOME);
    edit->Key(VK_RIGHT, ssShift);
    edit->Key(VK_RIGHT, ssShift);
    EXPECT_EQ(edit->GetSelectedText(), "wo");
    edit->Type("W");
    EXPECT_EQ(edit->GetAllText(), "hello\r\nWrld\r\n");
    edit->Key('Z', ssCtrl); // typing over a selection undoes in one step
    EXPECT_EQ(edit->GetAllText(), "hello\r\nworld\r\n");
    edit->Key('Z', ssCtrl | ssShift);
    EXPECT_EQ(edit->GetAllText(), "hello\r\nWrld\r\n");

    edit->Key(VK_UP);
    edit->Key(VK_END);
    edit->Key(VK_BACK);
    edit->Key(VK_HOME, ssCtrl);
    edit->Key(VK_DELETE);
    EXPECT_EQ(edit->GetAllText(), "ell\r\nWrld\r\n");
    edit->Key('A', ssCtrl);
    EXPECT_EQ(edit->GetSelectedText(), "ell\r\nWrld");

    edit->SetReadOnly(true);
    edit->Type("x");
    edit->Key(VK_BACK);
    EXPECT_EQ(edit->GetAllText(), "ell\r\nWrld\r\n");
}

TEST_F(EditorFixture, ChangesInsideOneUpdateAreRepaintedOnce)
{
    edit->SetAllText("a\r\nb\r\nc\r\nd");
    const int h = edit->LineHeight();
    edit->Lines().BeginUpdate();
    edit->Lines().SetStrings(1, "B");
    const TRect band = edit->PendingInvalidRect();
    EXPECT_EQ(band.Top, h);
    EXPECT_EQ(band.Bottom, 2 * h);
    EXPECT_EQ(band.Left, edit->GutterWidth());
    edit->Lines().SetStrings(3, "D");
    EXPECT_EQ(edit->PendingInvalidRect().Top, h);
    EXPECT_EQ(edit->PendingInvalidRect().Bottom, 4 * h);
    edit->Lines().EndUpdate();
    EXPECT_TRUE(IsRectEmpty(edit->PendingInvalidRect()));
}

TEST_F(EditorFixture, LinesAssignedBeforeTheWindowIsShownAreKept)
{
    TStringList source;
    source.Add("first");
    source.Add("second");
    edit->SetLines(source);
    form.Show();
    EXPECT_EQ(edit->GetAllText(), "first\r\nsecond\r\n");
    edit->SetCaretPosition(TPoint{3, 2});
    EXPECT_EQ(edit->GetCurrentLine(), "second");
}

} // namespace

#include "../ToyHighlighter.h"

namespace {

TEST_F(EditorFixture, ADestroyedHighlighterIsForgotten)
{
    edit->SetAllText("/*\r\na\r\nb");
    auto* highlighter = new ToyHighlighter;
    edit->SetHighLighter(highlighter);
    EXPECT_EQ(edit->Lines().LineRange(2), ToyHighlighter::kComment);
    highlighter->scanned.clear();
    edit->SetHighLighter(highlighter); // the same one again: nothing
    EXPECT_TRUE(highlighter->scanned.empty());
    delete highlighter;
    EXPECT_EQ(edit->HighLighter(), nullptr);
    edit->Type("x"); // still edits, without highlighting
    EXPECT_EQ(edit->GetCurrentLine(), "x/*");
}

} // namespace
