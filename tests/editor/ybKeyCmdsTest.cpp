// Command names, the default bindings, duplicate checks and two-key sequences.
#include "editor/model/ybEditModel.h"
#include "editor/model/ybKeyCmds.h"

#include <gtest/gtest.h>

// Checks that each entry in the command-name table maps both ways: from command to identifier,
// then from that identifier back to the same command.
TEST(EditorCommandNames, TableAndRoundTrip)
{
    const auto& names = EditorCommandNames();
    ASSERT_EQ(names.size(), 89u);
    for (const auto& [command, name] : names) {
        std::string back;
        TybEditorCommand again = 0;
        ASSERT_TRUE(EditorCommandToIdent(command, back));
        EXPECT_EQ(back, name);
        ASSERT_TRUE(IdentToEditorCommand(name, again));
        EXPECT_EQ(again, command);
    }
    TybEditorCommand c = 0;
    ASSERT_TRUE(IdentToEditorCommand("ecMatchBracket", c));
    EXPECT_EQ(c, 620);
    // Codes 701 through 710 name the ten goto-marker commands, so 701 gives ecGotoMarker0 and 710
    // gives ecGotoMarker9.
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(EditorCommandToCodeString(static_cast<TybEditorCommand>(701 + i)),
                  "ecGotoMarker" + std::to_string(i));
    EXPECT_EQ(names[62].second, "ecTab"); // 614 is followed by 618, 619, 620, then 615
    EXPECT_EQ(names[65].second, "ecNormalSelect");
    // A code with no name comes back as its decimal digits, so 1234 gives "1234", while
    // EditorCommandToIdent reports false for such a code (18 here).
    EXPECT_EQ(EditorCommandToCodeString(1234), "1234");
    EXPECT_FALSE(IdentToEditorCommand("ecNoSuchCommand", c));
    std::string name;
    EXPECT_FALSE(EditorCommandToIdent(18, name));
}

TEST(KeyStrokes, DefaultsInOrder)
{
    TybKeyStrokes k;
    k.ResetDefaults();
    ASSERT_EQ(k.Count(), 79);
    // FindKey returns the binding's index in the default order: Alt+Backspace is item 37 and
    // Ctrl+Shift+B, the last of the 79, is item 78.
    EXPECT_EQ(k.FindKey(VK_BACK, ssAlt), 37);
    EXPECT_EQ(k.Items(37)->Command(), ecUndo);
    EXPECT_EQ(k.FindKey('B', ssShift | ssCtrl), 78);
    EXPECT_EQ(k.Items(78)->Command(), ecMatchBracket);
    EXPECT_EQ(k.Items(0)->Command(), ecUp);
    EXPECT_EQ(k.Items(k.FindKey('Y', ssCtrl))->Command(), ecDeleteLine);
    EXPECT_EQ(k.Items(k.FindKey(VK_INSERT, TShiftState()))->Command(), ecToggleMode);
    EXPECT_EQ(k.Items(k.FindKey('7', ssShift | ssCtrl))->Command(), ecSetMarker7);
    // The display name is the identifier, " - ", the key text and a trailing space.
    EXPECT_EQ(k.Items(0)->GetDisplayName(), "ecUp - Up ");
}

TEST(KeyStrokes, DuplicatesRaiseAndKeepTheOldKeys)
{
    TybKeyStrokes k;
    k.ResetDefaults();
    TybKeyStroke* added = k.Add();
    // Clearing a shortcut to 0 never clashes, but Ctrl+C is already bound by the defaults, so
    // assigning it throws and leaves the stroke at 0.
    EXPECT_NO_THROW(added->SetShortCut(0));
    try {
        added->SetShortCut(ShortCut('C', ssCtrl));
        FAIL() << "no error";
    } catch (const EybKeyError& e) {
        EXPECT_EQ(e.Message(), "Shortcut already exists");
    }
    EXPECT_EQ(added->ShortCut(), 0);
    added->SetShortCut(ShortCut('K', ssCtrl));
    added->SetShortCut2(ShortCut('C', ssCtrl)); // Ctrl+K, Ctrl+C is a different pair
    TybKeyStroke* other = k.Add();
    other->SetShortCut2(ShortCut('C', ssCtrl));
    // other already holds Ctrl+C as its second key, so setting Ctrl+K as its first would repeat
    // the pair that added holds, and the check throws.
    EXPECT_THROW(other->SetShortCut(ShortCut('K', ssCtrl)), EybKeyError);
    // Both keys at once are checked as the complete pair.
    TybKeyStroke* sequence = k.Add();
    EXPECT_NO_THROW(sequence->SetShortCuts(ShortCut('K', ssCtrl), ShortCut('B', ssCtrl)));
    EXPECT_EQ(k.FindShortcuts(ShortCut('K', ssCtrl), ShortCut('B', ssCtrl)), sequence->Index());
}

TEST(KeyStrokes, TwoKeySequencesAndRememberedKeys)
{
    TybEditModel m;
    m.Keystrokes().Add(ecMatchBracket, 'K', ssCtrl, 'B', ssCtrl);
    void* data = nullptr;
    // Ctrl+K is the first key of a bound sequence, so it gives no command and is remembered for
    // the next key.
    EXPECT_EQ(m.KeyToCommand('K', ssCtrl, data), ecNone);
    EXPECT_EQ(m.RememberedKey(), 'K');
    EXPECT_EQ(m.KeyToCommand('B', ssCtrl, data), ecMatchBracket);
    // Completing the sequence runs its command and clears the remembered key.
    EXPECT_EQ(m.RememberedKey(), 0);
    // Another bound key after the first key runs its own command.
    EXPECT_EQ(m.KeyToCommand('K', ssCtrl, data), ecNone);
    EXPECT_EQ(m.KeyToCommand('C', ssCtrl, data), ecCopy);
    // Unbound letters are remembered but give no command, so they are typed.
    EXPECT_EQ(m.KeyToCommand('A', TShiftState(), data), ecNone);
    EXPECT_EQ(m.KeyToCommand('S', TShiftState(), data), ecNone);
    EXPECT_EQ(m.RememberedKey(), 'S');
    // Keys below 30 and above 145 are never remembered.
    EXPECT_EQ(m.KeyToCommand(VK_ESCAPE, TShiftState(), data), ecNone);
    EXPECT_EQ(m.RememberedKey(), 0);
    EXPECT_EQ(m.KeyToCommand(VK_OEM_1, TShiftState(), data), ecNone);
    EXPECT_EQ(m.RememberedKey(), 0);
    EXPECT_EQ(m.KeyToCommand(145, TShiftState(), data), ecNone);
    // VK_ESCAPE (27) is below 30 and VK_OEM_1 (186) is above 145, so neither is remembered; 145
    // itself is still inside the range.
    EXPECT_EQ(m.RememberedKey(), 145);
}

TEST(KeyStrokes, AssignAndSetKeystrokes)
{
    TybKeyStrokes source;
    source.Add(ecUserFirst + 1, VK_F5, TShiftState());
    TybEditModel m;
    EXPECT_EQ(m.Keystrokes().Count(), 79);
    // The source's single binding replaces the 79 defaults, and a null source leaves the list
    // empty.
    m.SetKeystrokes(&source);
    ASSERT_EQ(m.Keystrokes().Count(), 1);
    EXPECT_EQ(m.Keystrokes().Items(0)->Command(), ecUserFirst + 1);
    m.SetKeystrokes(nullptr);
    EXPECT_EQ(m.Keystrokes().Count(), 0);
}
