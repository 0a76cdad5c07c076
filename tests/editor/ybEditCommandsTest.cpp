// The editor commands from the default key bindings: text, caret, selection and undo records per command
// and selection mode, then undo back to the original text.
#include "editor/model/ybEditModel.h"
#include "editor/model/ybKeyCmds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The option set almost every case uses: auto-indent plus scrolling past the line end. The
// expected texts and carets in the table depend on both bits, for example the backspace that
// unindents to column 5.
constexpr TybEditorOptions kAutoIndent = OptionBit(ybeoAutoIndent) | OptionBit(ybeoScrollPastEol);
// The same as kAutoIndent but without auto-indent, so a case can isolate what auto-indent changes:
// backspace at column 9 then removes one blank, landing on column 8, instead of unindenting to
// column 5.
constexpr TybEditorOptions kPlain = OptionBit(ybeoScrollPastEol);

// A model with a fixed view and with its text already loaded and marked unmodified, so that each
// test starts from a known state and only the keys it presses add undo records.
class CommandEditor : public TybEditModel {
public:
    // The editor starts with a window of 10 lines by 40 characters, which are the two arguments
    // SetWindow changes. The tab width defaults to 4, which is why a plain tab typed at column 2
    // pads the text out to column 5.
    explicit CommandEditor(const std::string& text, TybEditorOptions options = kAutoIndent, int tabWidth = 4)
    {
        SetViewMetrics(8, 16, 10, 40);
        SetOptions(options);
        SetTabWidth(tabWidth);
        // The options and the tab width are set before the text is loaded, so the text is loaded
        // with the settings of the case.
        SetAllText(text);
        SetModified(false);
    }
    // Changes only the window's size in lines and characters, and keeps the first two metrics the
    // constructor uses.
    void SetWindow(int lines, int chars) { SetViewMetrics(8, 16, lines, chars); }
    std::string Text() const
    {
        // GetAllText ends the text with a two-character line break that the tests' texts leave
        // out. Dropping the last two characters lets a text compare exactly as written, as "ab"
        // rather than "ab\r\n".
        std::string s = GetAllText();
        return s.substr(0, s.size() - 2);
    }
    // Collects the reason of each undo record from index 0 upward. A case's kinds list therefore
    // checks both the number of records its keys left and their order.
    std::vector<TybUndoReason> Kinds()
    {
        std::vector<TybUndoReason> kinds;
        for (int i = 0; i < UndoList().GetCount(); ++i)
            kinds.push_back(UndoList().Record(i).Reason);
        return kinds;
    }
};

// One key as the control sees it: a key-down that may run a bound command, else the key's character.
struct Key {
    // The virtual-key code that is looked up in the key bindings.
    std::uint16_t vk;
    TShiftState shift = TShiftState();
    // Zero means the key types nothing when no command is bound to it.
    char ch = 0;
};
// A key with no character: if nothing is bound to it, Press ignores it.
Key K(std::uint16_t vk, TShiftState shift = TShiftState()) { return Key{vk, shift, 0}; }
// A lowercase letter is sent with its uppercase virtual-key code by subtracting 32. For example,
// 'x' (120) becomes 88, the code of 'X', so the key is looked up like a real key press. Any other
// character keeps its own value as the code.
Key Ch(char ch) { return Key{static_cast<std::uint16_t>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch), TShiftState(), ch}; }
// The shift states used by the cases; kShiftCtrl combines two flags, for the bindings such as
// Shift+Ctrl+C that pick a selection mode.
const TShiftState kCtrl(ssCtrl), kShift(ssShift), kShiftCtrl = ssShift | ssCtrl, kAlt(ssAlt);

void Press(TybEditModel& m, const std::vector<Key>& keys)
{
    for (const Key& k : keys) {
        void* data = nullptr;
        // KeyToCommand may fill data for the command it returns, and the command is run with that
        // same pointer.
        const TybEditorCommand command = m.KeyToCommand(k.vk, k.shift, data);
        // A bound command takes priority over the key's character. For example, 'B' with
        // Shift+Ctrl matches brackets and types nothing; the character is typed only when the
        // lookup gives ecNone.
        if (command != ecNone)
            m.ExecuteEditorCommand(command, '\0', data);
        else if (k.ch != 0)
            m.ExecuteEditorCommand(ecChar, k.ch, nullptr);
    }
}

// One table row: the start text and position, the keys to press, and the text, caret and undo
// reasons expected afterwards.
struct CommandCase {
    const char* name;
    std::string text;
    // Column and line, both counting from 1, so {1, 1} is the start of the text.
    TPoint caret;
    TPoint selBegin; // selection from selBegin to the caret when selBegin.X > 0
    TybEditorOptions options;
    std::vector<Key> keys;
    std::string expected;
    TPoint caretAfter;
    // The undo reasons in record order. The list is empty for pure movement and for keys that end
    // up changing nothing.
    std::vector<TybUndoReason> kinds;
};

// Makes a failing parameter print as its name in gtest messages.
std::ostream& operator<<(std::ostream& os, const CommandCase& c) { return os << c.name; }

class EditorCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EditorCommands, TextCaretRecordsAndUndo)
{
    const CommandCase& c = GetParam();
    CommandEditor m(c.text, c.options);
    // The caret is placed on selBegin before the selection is set. It is moved to c.caret only
    // afterwards, so the selection runs from selBegin to the caret.
    if (c.selBegin.X > 0) {
        m.SetCaretPosition(c.selBegin);
        m.SetSelectionBegin(c.selBegin);
        m.SetSelectionEnd(c.caret);
    }
    m.SetCaretPosition(c.caret);
    Press(m, c.keys);
    EXPECT_EQ(m.Text(), c.expected);
    EXPECT_EQ(m.GetCaretPosition(), c.caretAfter);
    EXPECT_EQ(m.Kinds(), c.kinds);
    // This undoes every record. The final check therefore also proves that the recorded undo steps
    // are enough to restore the start text exactly.
    while (m.CanUndo())
        m.Undo();
    EXPECT_EQ(m.Text(), c.text) << "undo restores the text";
}

// An X of 0 marks a case with no selection, because real columns start at 1.
const TPoint kNone{0, 0};

// The name lambda turns each case's name into its test name, so every name must be a unique
// identifier. As a worked case, ColumnSelectionDelete selects from {2, 1} to {3, 2} in column
// mode. That removes b and f from the first two lines and leaves the caret at {2, 2}.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorCommands,
    ::testing::Values(
        // movement
        CommandCase{
            "CtrlRightToNextWord", "ab cd", {1, 1}, kNone, kAutoIndent, {K(VK_RIGHT, kCtrl)}, "ab cd", {4, 1}, {}},
        CommandCase{"CtrlRightCrossesLines",
                    "ab\r\n  cd",
                    {2, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_RIGHT, kCtrl)},
                    "ab\r\n  cd",
                    {3, 2},
                    {}},
        CommandCase{
            "CtrlLeftToWordStart", "ab cd", {5, 1}, kNone, kAutoIndent, {K(VK_LEFT, kCtrl)}, "ab cd", {4, 1}, {}},
        CommandCase{"CtrlLeftCrossesLines",
                    "ab\r\ncd",
                    {1, 2},
                    kNone,
                    kAutoIndent,
                    {K(VK_LEFT, kCtrl)},
                    "ab\r\ncd",
                    {3, 1},
                    {}},
        CommandCase{"HomeEndCtrlEnd",
                    "abc\r\nde",
                    {2, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_END), K(VK_HOME), K(VK_END, kCtrl)},
                    "abc\r\nde",
                    {3, 2},
                    {}},
        CommandCase{"CtrlHomeAndDown",
                    "abc\r\nde",
                    {3, 2},
                    kNone,
                    kAutoIndent,
                    {K(VK_HOME, kCtrl), K(VK_DOWN)},
                    "abc\r\nde",
                    {1, 2},
                    {}},
        CommandCase{"MatchBracket", "(a(b)c)", {1, 1}, kNone, kAutoIndent, {K('B', kShiftCtrl)}, "(a(b)c)", {7, 1}, {}},
        CommandCase{"MatchBracketBackAcrossLines",
                    "{\r\n[x]}",
                    {4, 2},
                    kNone,
                    kAutoIndent,
                    {K('B', kShiftCtrl)},
                    "{\r\n[x]}",
                    {1, 1},
                    {}},
        CommandCase{
            "UnmatchedBracketStays", "(a(b", {1, 1}, kNone, kAutoIndent, {K('B', kShiftCtrl)}, "(a(b", {1, 1}, {}},
        // selection in each mode, then deletion
        CommandCase{"ShiftEndThenDelete",
                    "abcd\r\nef",
                    {2, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_END, kShift), K(VK_DELETE)},
                    "a\r\nef",
                    {2, 1},
                    {urForwardDelete}},
        CommandCase{"ColumnSelectionDelete",
                    "abcd\r\nefgh\r\nij",
                    {2, 1},
                    kNone,
                    kAutoIndent,
                    {K('C', kShiftCtrl), K(VK_RIGHT, kShift), K(VK_DOWN, kShift), K(VK_DELETE)},
                    "acd\r\negh\r\nij",
                    {2, 2},
                    {urForwardDelete}},
        CommandCase{"ColumnSelectionBackspace",
                    "abcd\r\nefgh",
                    {2, 1},
                    kNone,
                    kAutoIndent,
                    {K('C', kShiftCtrl), K(VK_RIGHT, kShift), K(VK_RIGHT, kShift), K(VK_DOWN, kShift), K(VK_BACK)},
                    "ad\r\neh",
                    {2, 2},
                    {urBackDelete}},
        CommandCase{"LineSelectionBackspace",
                    "a\r\nb\r\nc",
                    {1, 1},
                    kNone,
                    kAutoIndent,
                    {K('L', kShiftCtrl), K(VK_DOWN, kShift), K(VK_BACK)},
                    "c",
                    {1, 1},
                    {urBackDelete}},
        CommandCase{"LineModeBackspaceWithoutSelection",
                    "ab",
                    {3, 1},
                    kNone,
                    kAutoIndent,
                    {K('L', kShiftCtrl), K(VK_BACK)},
                    "a",
                    {2, 1},
                    {urBackDelete}},
        CommandCase{"ColumnModeDeleteAtLineEndJoins",
                    "ab\r\ncd",
                    {3, 1},
                    kNone,
                    kAutoIndent,
                    {K('C', kShiftCtrl), K(VK_DELETE)},
                    "abcd",
                    {3, 1},
                    {urForwardDelete}},
        // deletion
        CommandCase{"BackspaceSmartUnindent",
                    "    a\r\n        b",
                    {9, 2},
                    kNone,
                    kAutoIndent,
                    {K(VK_BACK)},
                    "    a\r\n    b",
                    {5, 2},
                    {urBackDelete}},
        CommandCase{"BackspaceWithoutAutoIndent",
                    "    a\r\n        b",
                    {9, 2},
                    kNone,
                    kPlain,
                    {K(VK_BACK)},
                    "    a\r\n       b",
                    {8, 2},
                    {urBackDelete}},
        CommandCase{"BackspaceJoinsLines",
                    "ab\r\ncd",
                    {1, 2},
                    kNone,
                    kAutoIndent,
                    {K(VK_BACK)},
                    "abcd",
                    {3, 1},
                    {urBackDelete}},
        CommandCase{"BackspaceAtTheStartDoesNothing", "ab", {1, 1}, kNone, kAutoIndent, {K(VK_BACK)}, "ab", {1, 1}, {}},
        CommandCase{"BackspaceBeyondTheEndMovesOnly", "ab", {5, 1}, kNone, kAutoIndent, {K(VK_BACK)}, "ab", {4, 1}, {}},
        CommandCase{"DeleteAtTheEndJoins",
                    "ab\r\ncd",
                    {3, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_DELETE)},
                    "abcd",
                    {3, 1},
                    {urForwardDelete}},
        CommandCase{
            "DeleteOnTheLastLineEndDoesNothing", "ab", {3, 1}, kNone, kAutoIndent, {K(VK_DELETE)}, "ab", {3, 1}, {}},
        CommandCase{"CtrlTDeletesToTheNextWord",
                    "ab cd",
                    {1, 1},
                    kNone,
                    kAutoIndent,
                    {K('T', kCtrl)},
                    "cd",
                    {1, 1},
                    {urForwardDelete}},
        CommandCase{"CtrlBackspaceDeletesTheWordBefore",
                    "ab cd",
                    {6, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_BACK, kCtrl)},
                    "ab",
                    {4, 1},
                    {urForwardDelete}},
        CommandCase{"CtrlYDeletesTheLine",
                    "ab\r\ncd\r\nef",
                    {2, 2},
                    kNone,
                    kAutoIndent,
                    {K('Y', kCtrl)},
                    "ab\r\nef",
                    {1, 2},
                    {urForwardDelete}},
        CommandCase{"CtrlYDeletesTheLastLine",
                    "ab\r\ncd",
                    {2, 2},
                    kNone,
                    kAutoIndent,
                    {K('Y', kCtrl)},
                    "ab",
                    {1, 1},
                    {urForwardDelete}},
        CommandCase{"ShiftCtrlYDeletesToTheEnd",
                    "abcd",
                    {3, 1},
                    kNone,
                    kAutoIndent,
                    {K('Y', kShiftCtrl)},
                    "ab",
                    {3, 1},
                    {urForwardDelete}},
        // typing and line breaks
        CommandCase{
            "TypeInsert", "ab", {2, 1}, kNone, kAutoIndent, {Ch('x'), Ch('y')}, "axyb", {4, 1}, {urInsert, urInsert}},
        CommandCase{"TypePastTheEndPads", "ab", {5, 1}, kNone, kAutoIndent, {Ch('x')}, "ab  x", {6, 1}, {urInsert}},
        CommandCase{"TypeOverwrite",
                    "abc",
                    {1, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_INSERT), Ch('x'), Ch('y')},
                    "xyc",
                    {3, 1},
                    {urInsert, urInsert}},
        CommandCase{"TypeOverASelection",
                    "abcd",
                    {4, 1},
                    {2, 1},
                    kAutoIndent,
                    {Ch('x')},
                    "axd",
                    {3, 1},
                    {urReplaceDelete, urInsert}},
        CommandCase{"TypeOverAColumnSelection",
                    "abcd\r\nefgh",
                    {3, 2},
                    {2, 1},
                    kAutoIndent,
                    {K('C', kShiftCtrl), Ch('x')},
                    "acd\r\nexgh",
                    {3, 2},
                    {urReplaceDelete, urInsert}},
        CommandCase{"EnterSplitsWithIndent",
                    "    word1 word2",
                    {11, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_RETURN)},
                    "    word1\r\n    word2",
                    {5, 2},
                    {urLineBreak}},
        CommandCase{"EnterOnAnEmptyLine",
                    "  a\r\n\r\nb",
                    {1, 2},
                    kNone,
                    kAutoIndent,
                    {K(VK_RETURN)},
                    "  a\r\n\r\n\r\nb",
                    {3, 3},
                    {urLineBreak}},
        CommandCase{
            "EnterAtColumnOne", "ab", {1, 1}, kNone, kAutoIndent, {K(VK_RETURN)}, "\r\nab", {1, 2}, {urLineBreak}},
        CommandCase{"EnterInsideTheIndentation",
                    "    ab",
                    {3, 1},
                    kNone,
                    kAutoIndent,
                    {K(VK_RETURN)},
                    "\r\n    ab",
                    {3, 2},
                    {urLineBreak}},
        CommandCase{
            "EnterAtTheEnd", "  ab", {5, 1}, kNone, kAutoIndent, {K(VK_RETURN)}, "  ab\r\n", {3, 2}, {urLineBreak}},
        CommandCase{"EnterAtTheEndWithoutPastEol",
                    "  ab",
                    {5, 1},
                    kNone,
                    OptionBit(ybeoAutoIndent),
                    {K(VK_RETURN)},
                    "  ab\r\n  ",
                    {3, 2},
                    {urLineBreak}},
        CommandCase{"CtrlNInsertsALineAndStays",
                    "ab",
                    {2, 1},
                    kNone,
                    kAutoIndent,
                    {K('N', kCtrl)},
                    "a\r\nb",
                    {2, 1},
                    {urLineBreak}},
        // tabs and blocks
        CommandCase{"PlainTab", "ab", {2, 1}, kNone, kAutoIndent, {K(VK_TAB)}, "a   b", {5, 1}, {urInsert}},
        CommandCase{"SmartTab",
                    "foo bar\r\nx",
                    {1, 2},
                    kNone,
                    kAutoIndent | OptionBit(ybeoSmartTabs),
                    {K(VK_TAB)},
                    "foo bar\r\n    x",
                    {5, 2},
                    {urInsert}},
        CommandCase{"TabAtTheEndRecordsNothing", "ab", {3, 1}, kNone, kAutoIndent, {K(VK_TAB)}, "ab", {5, 1}, {}},
        CommandCase{"BlockIndent",
                    "a\r\nb\r\nc",
                    {1, 3},
                    {1, 1},
                    kAutoIndent,
                    {K('I', kShiftCtrl)},
                    "    a\r\n    b\r\nc",
                    {1, 3},
                    {urBlockIndent}},
        CommandCase{"BlockUnindent",
                    "  a\r\nb",
                    {2, 2},
                    {3, 1},
                    kAutoIndent,
                    {K('U', kShiftCtrl)},
                    "a\r\nb",
                    {2, 2},
                    {urBlockUnindent}},
        // undo and redo from the keys
        CommandCase{"CtrlZUndoes", "ab", {3, 1}, kNone, kAutoIndent, {Ch('x'), K('Z', kCtrl)}, "ab", {3, 1}, {}},
        CommandCase{"AltBackspaceUndoesShiftCtrlZRedoes",
                    "ab",
                    {3, 1},
                    kNone,
                    kAutoIndent,
                    {Ch('x'), K(VK_BACK, kAlt), K('Z', kShiftCtrl)},
                    "abx",
                    {4, 1},
                    {urInsert}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorCommandsSelection, BlockCommandsSetTheSelection)
{
    CommandEditor m("  a\r\nb", kAutoIndent);
    m.SetCaretPosition({2, 2});
    m.SetSelectionBegin({3, 1});
    m.SetSelectionEnd({2, 2});
    m.ExecuteEditorCommand(ecBlockUnindent, 0, nullptr);
    EXPECT_EQ(m.GetSelectionBegin(), (TPoint{1, 1})); // moved left by the 2 blanks its line lost
    EXPECT_EQ(m.GetSelectionEnd(), (TPoint{2, 2}));   // its line lost nothing
    CommandEditor n("a\r\nb\r\nc", kAutoIndent);
    n.SetSelectionBegin({1, 1});
    n.SetSelectionEnd({1, 3});
    n.ExecuteEditorCommand(ecBlockIndent, 0, nullptr);
    EXPECT_EQ(n.GetSelectionBegin(), (TPoint{5, 1}));
    EXPECT_EQ(n.GetSelectionEnd(), (TPoint{1, 3})); // a block ending at column 1 leaves that line out
}

TEST(EditorCommandsTyping, ControlCharactersAndTheRightEdge)
{
    CommandEditor m("ab", kAutoIndent);
    m.SetCaretPosition({3, 1});
    // Tab, 0x1F, 0x7F and carriage return given through ecChar each leave the text unchanged and
    // add no undo record.
    for (char c : {'\t', '\x1F', '\x7F', '\r'})
        m.ExecuteEditorCommand(ecChar, c, nullptr);
    EXPECT_EQ(m.Text(), "ab");
    EXPECT_FALSE(m.CanUndo());
    // A 10-character window, so typing at column 10 reaches the right edge.
    m.SetWindow(10, 10);
    m.SetAllText("123456789");
    m.SetCaretPosition({10, 1});
    m.ExecuteEditorCommand(ecChar, 'x', nullptr);
    EXPECT_EQ(m.LeftColumn(), 10); // jumps by CharsInWindow - 1 = 9
    m.SetWindow(10, 40);
    // This resets the scroll of the step above, where the left column became 10.
    m.SetLeftColumn(1);
    m.SetAllText(std::string(40, 'a'));
    // The caret is at column 41, past the 40 visible columns. Here CharsInWindow - 1 would be 39,
    // but the jump is capped, so the left column goes from 1 to 26.
    m.SetCaretPosition({41, 1});
    m.ExecuteEditorCommand(ecChar, 'x', nullptr);
    EXPECT_EQ(m.LeftColumn(), 26); // at most 25
}

TEST(EditorCommandsTyping, TypedSpacesWithoutPastEolKeepTheirColumn)
{
    CommandEditor m("a", OptionBit(ybeoAutoIndent));
    m.SetCaretPosition({2, 1});
    for (char c : {' ', ' ', 'b'})
        m.ExecuteEditorCommand(ecChar, c, nullptr);
    EXPECT_EQ(m.Text(), "a  b");
    // Confirms that the case really ran without scroll-past-end, because the constructor's default
    // options include it.
    EXPECT_FALSE(m.HasOption(ybeoScrollPastEol));
}

TEST(EditorCommandsTyping, InputMethodStringOverASelectionUndoesToTheReplacedText)
{
    CommandEditor m("hello world", kAutoIndent);
    m.SetSelectionBegin({1, 1});
    m.SetSelectionEnd({6, 1});
    m.SetCaretPosition({6, 1});
    // Three bytes, each with the high bit set, handed over as the command's data pointer rather
    // than as its character.
    char text[] = "\xCF\xF0\xE8";
    // The string replaces the selected "hello" and leaves a delete record followed by an insert
    // record.
    m.ExecuteEditorCommand(ecImeStr, 0, text);
    EXPECT_EQ(m.Text(), "\xCF\xF0\xE8 world");
    EXPECT_EQ(m.Kinds(), (std::vector<TybUndoReason>{urReplaceDelete, urInsert}));
    // A single Undo takes back both records of the replacement.
    m.Undo();
    EXPECT_EQ(m.Text(), "hello world");
    // In overwrite mode the string covers existing characters instead of pushing them right.
    m.SetInsertMode(false);
    m.SetCaretPosition({1, 1});
    // Begin equals the caret, so the selection is empty and nothing is deleted first. The three
    // bytes overwrite "hel", which leaves "lo world".
    m.SetSelectionBegin({1, 1});
    m.ExecuteEditorCommand(ecImeStr, 0, text);
    EXPECT_EQ(m.Text(), "\xCF\xF0\xE8lo world");
    // Undo also brings back the three characters that were overwritten, not only removes the new
    // ones.
    m.Undo();
    EXPECT_EQ(m.Text(), "hello world");
}

TEST(EditorCommandsTabs, ATabWidthOfZeroStepsOneColumn)
{
    CommandEditor m("ab", kAutoIndent, 0);
    m.SetCaretPosition({2, 1});
    // With a width of 0 the tab pads only one blank, moving the caret from column 2 to column 3.
    m.ExecuteEditorCommand(ecTab, 0, nullptr);
    EXPECT_EQ(m.Text(), "a b");
    EXPECT_EQ(m.GetCaretPosition(), (TPoint{3, 1}));
}

TEST(EditorCommandsTabs, UndoOfATabInLineModeKeepsTheLine)
{
    CommandEditor m("ab\r\ncd", kAutoIndent);
    m.SetSelectionMode(smLine);
    m.SetCaretPosition({2, 1});
    m.ExecuteEditorCommand(ecTab, 0, nullptr);
    EXPECT_EQ(m.Text(), "a   b\r\ncd");
    m.Undo();
    EXPECT_EQ(m.Text(), "ab\r\ncd");
}

TEST(EditorCommandsMarks, SetMarkerTogglesMovesAndObeysEnableKeys)
{
    CommandEditor m("a\r\nb\r\nc", kAutoIndent);
    // Marker commands only act while the marker keys are enabled, as the last step with
    // ecSetMarker4 shows.
    m.BookMarkOptions().SetEnableKeys(true);
    m.SetCaretPosition({1, 2});
    m.ExecuteEditorCommand(ecSetMarker3, 0, nullptr);
    ASSERT_NE(m.Bookmark(3), nullptr);
    EXPECT_EQ(m.Bookmark(3)->Line(), 2);
    m.SetCaretPosition({1, 3});
    m.ExecuteEditorCommand(ecSetMarker3, 0, nullptr);
    ASSERT_NE(m.Bookmark(3), nullptr);
    EXPECT_EQ(m.Bookmark(3)->Line(), 3);
    m.SetCaretPosition({1, 1});
    m.ExecuteEditorCommand(ecGotoMarker3, 0, nullptr);
    EXPECT_EQ(m.GetCaretY(), 3);
    m.ExecuteEditorCommand(ecSetMarker3, 0, nullptr);
    EXPECT_EQ(m.Bookmark(3), nullptr);
    m.BookMarkOptions().SetEnableKeys(false);
    m.ExecuteEditorCommand(ecSetMarker4, 0, nullptr);
    EXPECT_EQ(m.Bookmark(4), nullptr);
}

TEST(EditorCommandsMarks, LineBreaksAndJoinsMoveTheMarksBelow)
{
    CommandEditor m("a\r\nb\r\nc", kAutoIndent);
    m.BookMarkOptions().SetEnableKeys(true);
    m.SetCaretPosition({1, 3});
    m.ExecuteEditorCommand(ecSetMarker1, 0, nullptr);
    m.SetCaretPosition({2, 1});
    m.ExecuteEditorCommand(ecLineBreak, 0, nullptr);
    EXPECT_EQ(m.Bookmark(1)->Line(), 4);
    m.SetCaretPosition({2, 3});
    m.ExecuteEditorCommand(ecDeleteChar, 0, nullptr); // joins lines 3 and 4
    EXPECT_EQ(m.Bookmark(1)->Line(), 3);
    EXPECT_EQ(m.Text(), "a\r\n\r\nbc");
}

TEST(EditorCommandsScroll, ScrollKeepsTheCaretInView)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line\r\n";
    // Thirty lines, so the five-line window set below can scroll in both directions.
    CommandEditor m(text, kAutoIndent);
    m.SetWindow(5, 40);
    m.SetCaretPosition({1, 1});
    m.ExecuteEditorCommand(ecScrollDown, 0, nullptr);
    EXPECT_EQ(m.TopLine(), 2);
    EXPECT_EQ(m.GetCaretY(), 2);
    m.SetCaretPosition({1, 6});
    m.ExecuteEditorCommand(ecScrollUp, 0, nullptr);
    EXPECT_EQ(m.TopLine(), 1);
    EXPECT_EQ(m.GetCaretY(), 5);
    m.ExecuteEditorCommand(ecPageDown, 0, nullptr);
    EXPECT_EQ(m.GetCaretY(), 10);
    m.SetOptions(kAutoIndent | OptionBit(ybeoHalfPageScroll));
    // With half-page scroll the caret moves up two lines, from 10 to 8, half of five rounded down.
    m.ExecuteEditorCommand(ecPageUp, 0, nullptr);
    EXPECT_EQ(m.GetCaretY(), 8);
}

TEST(EditorCommandsDispatch, ReadOnlyBlocksEditsButNotMovement)
{
    CommandEditor m("ab cd\r\nef", kAutoIndent);
    m.SetReadOnly(true);
    m.SetCaretPosition({1, 1});
    int done = 0;
    m.OnCommandDone = [&](TObject*) { ++done; };
    // There are eighteen edit commands here, and read-only mode blocks each one.
    for (TybEditorCommand c : {ecDeleteLastChar, ecDeleteChar, ecDeleteWord, ecDeleteLastWord, ecDeleteBOL, ecDeleteEOL,
                               ecDeleteLine, ecClearAll, ecLineBreak, ecInsertLine, ecChar, ecTab, ecBlockIndent,
                               ecBlockUnindent, ecUndo, ecRedo, ecCut, ecPaste})
        m.ExecuteEditorCommand(c, 'x', nullptr);
    EXPECT_EQ(m.Text(), "ab cd\r\nef");
    EXPECT_FALSE(m.CanUndo());
    m.ExecuteEditorCommand(ecWordRight, 0, nullptr);
    EXPECT_EQ(m.GetCaretPosition(), (TPoint{4, 1}));
    // 19 is the 18 blocked edits plus the word move, so command-done is reported even for the
    // commands read-only blocked.
    EXPECT_EQ(done, 19);
}

TEST(EditorCommandsDispatch, HandlersCanChangeOrSuppressCommands)
{
    CommandEditor m("ab", kAutoIndent);
    m.SetCaretPosition({1, 1});
    int done = 0, user = 0;
    m.OnCommandDone = [&](TObject*) { ++done; };
    // The handler gets the command and the character by reference. Setting the command to ecNone
    // suppresses it, and changing the character alters what is typed.
    m.OnProcessCommand = [&](TObject*, TybEditorCommand& c, char& ch, void*) {
        if (c == ecRight)
            c = ecNone;
        if (c == ecChar)
            ch = 'Z';
    };
    m.OnProcessUserCommand = [&](TObject*, TybEditorCommand& c, char&, void*) {
        EXPECT_EQ(c, ecUserFirst + 5);
        ++user;
    };
    m.ExecuteEditorCommand(ecRight, 0, nullptr);
    EXPECT_EQ(m.GetCaretX(), 1);
    // A suppressed command moves nothing and reports no command done.
    EXPECT_EQ(done, 0);
    // A command at ecUserFirst or above goes to OnProcessUserCommand with its number unchanged,
    // and reports no command done either.
    m.ExecuteEditorCommand(ecUserFirst + 5, 0, nullptr);
    EXPECT_EQ(user, 1);
    EXPECT_EQ(done, 0);
    // The handler turns 'q' into 'Z', which is inserted at column 1.
    m.ExecuteEditorCommand(ecChar, 'q', nullptr);
    EXPECT_EQ(m.Text(), "Zab");
    EXPECT_EQ(done, 1);
    // Deleting a selection reports nothing done.
    m.SetSelectionBegin({1, 1});
    m.SetSelectionEnd({2, 1});
    // The one-character selection is the 'Z', so deleting it restores "ab".
    m.ExecuteEditorCommand(ecDeleteChar, 0, nullptr);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(m.Text(), "ab");
}

TEST(EditorCommandsDispatch, ACommandRunsInOnePaintLock)
{
    CommandEditor m("ab\r\ncd", kAutoIndent);
    int reports = 0;
    m.OnStatusChange = [&](TObject*, TybStatusChanges) { ++reports; };
    m.SetCaretPosition({3, 1});
    // Reset here because setting the caret can itself report a status change.
    reports = 0;
    m.ExecuteEditorCommand(ecDeleteChar, 0, nullptr);
    EXPECT_EQ(reports, 1);
}

} // namespace

TEST(EditorCommandsUndo, DeleteBeyondTheLineEndUndoesThePaddingToo)
{
    CommandEditor m("ab\r\ncd", kAutoIndent);
    m.SetCaretPosition({6, 1});
    m.ExecuteEditorCommand(ecDeleteChar, 0, nullptr);
    EXPECT_EQ(m.Text(), "ab   cd");
    // The single Undo removes the padding blanks as well as the join.
    m.Undo();
    EXPECT_EQ(m.Text(), "ab\r\ncd");
}
