// Keys through the editing control: key-down to bound commands, the consumed character, two-key
// sequences, the clipboard keys, and key bindings read from a form description.
#include "editor/gui/ybCustomEdit.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"

#include "../../platform/gui/GuiEvents.h"
#include "EditOnForm.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kovra_test::KeyEdit;

struct KeyPath : kovra_test::EditOnFormTest<KeyEdit> {};

TEST_F(KeyPath, ABoundKeySwallowsItsCharacterAndTheNextKeyTypesAgain)
{
    edit->Type("ab");
    edit->Press(VK_RETURN, {}, '\r');
    edit->Press(VK_BACK, {}, '\b');
    edit->Type("c");
    EXPECT_EQ(edit->GetAllText(), "abc\r\n");
    // Ctrl+Y deletes the line (it does not redo) and its control character is not typed.
    edit->Press('Y', ssCtrl, '\x19');
    EXPECT_EQ(edit->GetAllText(), "\r\n");
    // Alt+Backspace undoes; no character arrives.
    edit->Press(VK_BACK, ssAlt);
    EXPECT_EQ(edit->GetAllText(), "abc\r\n");
}

TEST_F(KeyPath, InsertTogglesOverwriteAndCtrlArrowsMoveByWords)
{
    edit->Type("one two");
    edit->Press(VK_LEFT, ssCtrl);
    EXPECT_EQ(edit->GetCaretX(), 5);
    edit->Press(VK_INSERT);
    EXPECT_FALSE(edit->InsertMode());
    edit->Type("T");
    EXPECT_EQ(edit->GetAllText(), "one Two\r\n");
    edit->Press(VK_RIGHT, ssCtrl);
    EXPECT_EQ(edit->GetCaretX(), 8);
}

TEST_F(KeyPath, OnKeyDownThatClearsTheKeyStopsTheCommand)
{
    edit->Type("ab");
    edit->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        if (key == VK_BACK)
            key = 0;
    };
    edit->Press(VK_BACK);
    EXPECT_EQ(edit->GetAllText(), "ab\r\n");
}

TEST_F(KeyPath, TwoKeySequences)
{
    edit->Keystrokes().Add(ecLineStart, 'K', ssCtrl, 'H', ssCtrl);
    edit->Type("abc");
    edit->Press('K', ssCtrl, '\x0B');
    edit->Press('H', ssCtrl, '\x08');
    EXPECT_EQ(edit->GetCaretX(), 1);
    // A first key followed by an ordinary letter: the letter is typed.
    edit->Press('K', ssCtrl, '\x0B');
    edit->Type("x");
    EXPECT_EQ(edit->GetAllText(), "xabc\r\n");
}

// Letters of a non-Latin layout have no virtual key of their own; each still types whatever key came before.
TEST_F(KeyPath, LettersOfAnotherLayoutTypeAfterEveryCommandKey)
{
    edit->Type("x");
    QWidget* w = edit->Widget();
    const auto letter = [&](char16_t ch) {
        guitest::Key(w, QChar(ch).toUpper().unicode(), Qt::NoModifier, QString(QChar(ch)));
    };
    const int commandKeys[] = {Qt::Key_End,  Qt::Key_Home,   Qt::Key_Left,     Qt::Key_Right, Qt::Key_Up,
                               Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Delete};
    for (int key : commandKeys) {
        guitest::Key(w, key);
        letter(u'\u0438'); // "и", wherever the key left the caret
    }
    const std::string text = edit->GetAllText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xE8'), 9) << text;
    guitest::Key(w, Qt::Key_End);
    guitest::Key(w, Qt::Key_Insert);
    letter(u'\u0442'); // "т": overwrites nothing at the line end
    guitest::Key(w, Qt::Key_Insert);
    letter(u'\u044C'); // "ь"
    EXPECT_EQ(edit->GetAllText(), text.substr(0, text.size() - 2) + "\xF2\xFC\r\n");
}

TEST_F(KeyPath, ClipboardKeys)
{
    edit->Type("hello");
    edit->Press(VK_HOME, ssShift);
    edit->Press('C', ssCtrl, '\x03');
    EXPECT_EQ(Clipboard().AsText(), "hello");
    edit->Press(VK_END);
    edit->Press(VK_INSERT, ssShift);
    EXPECT_EQ(edit->GetAllText(), "hellohello\r\n");
    edit->Press(VK_HOME, ssShift);
    edit->Press(VK_DELETE, ssShift);
    EXPECT_EQ(edit->GetAllText(), "\r\n");
    edit->Press('V', ssCtrl, '\x16');
    edit->Press('V', ssCtrl, '\x16');
    EXPECT_EQ(edit->GetAllText(), "hellohellohellohello\r\n");
    edit->Press(VK_HOME, ssShift);
    edit->Press('X', ssCtrl, '\x18');
    EXPECT_EQ(edit->GetAllText(), "\r\n");
    edit->Press(VK_INSERT, ssCtrl); // nothing selected: the clipboard keeps its text
    EXPECT_EQ(Clipboard().AsText(), "hellohellohellohello");
}

TEST_F(KeyPath, EditActionsRunTheCommands)
{
    edit->Type("ab");
    int done = 0;
    edit->OnCommandDone = [&](TObject*) { ++done; };
    edit->ExecuteAction(eaEditSelectAll);
    edit->ExecuteAction(eaEditCopy);
    edit->ExecuteAction(eaEditUndo);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(edit->GetAllText(), "a\r\n");
}

// A form holding an editor with stored bindings.
class BindingsForm : public TForm {
public:
    BindingsForm() : TForm(nullptr) {}
};

void ReadForm(TForm& form, const std::string& bindings)
{
    TFormReader reader(form, "bindings.form");
    reader.ReadText("F: TForm {\n  E: TybCustomEdit {\n    Keystrokes {\n" + bindings + "    }\n  }\n}\n");
}

TEST(StoredKeystrokes, ReplaceTheDefaultsAndAreCheckedAsWholePairs)
{
    BindingsForm form;
    ReadForm(form,
             "      item { ShortCut = 16459; Command = ecCopy }\n"
             "      item { ShortCut = \"Ctrl+K\"; ShortCut2 = \"Ctrl+B\"; Command = ecMatchBracket }\n"
             "      item { ShortCut = 16605; Command = 1005 }\n");
    auto* e = dynamic_cast<TybCustomEdit*>(form.FindComponent("E"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Keystrokes().Count(), 3);
    EXPECT_EQ(e->Keystrokes().Items(1)->ShortCut2(), ShortCut('B', ssCtrl));
    EXPECT_EQ(e->Keystrokes().Items(1)->Command(), ecMatchBracket);
    EXPECT_EQ(e->Keystrokes().Items(2)->Key(), VK_OEM_6);
    EXPECT_EQ(e->Keystrokes().Items(2)->Command(), 1005);
}

TEST(StoredKeystrokes, BadNamesKeysAndDuplicatesAreReadingErrors)
{
    for (const char* bad :
         {"      item { ShortCut = 38; Command = ecNoSuchCommand }\n",
          "      item { ShortCut = \"Ctrl+Nothing\"; Command = ecUp }\n",
          "      item { ShortCut = 38; Command = ecUp }\n      item { ShortCut = 38; Command = ecDown }\n"}) {
        BindingsForm form;
        EXPECT_THROW(ReadForm(form, bad), EFormError) << bad;
    }
}

} // namespace
