// The main window's search commands driven with prepared dialog state: plain find and replace with their
// option bits and messages, smart find and replace, regular-expression find-next sequences and replace,
// go to a line or a position, show the position, and jump to the next or previous occurrence.
#include "app/KovraU.h"

#include "app/core/tavReplace.h"
#include "app/reReplaceF.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Dialogs.h"

#include "ScratchProgram.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

class SearchCmdsTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
        TtavReplace::ClearSlots();
    }
    void Answer(TDialogRequest& r) override
    {
        if (r.kind == TDialogRequest::Kind::MessageBox) {
            messages.push_back(r.text);
            r.result = IDOK;
        } else if (r.kind == TDialogRequest::Kind::Input) {
            asked.push_back(r.caption + " / " + r.text + " / " + r.value);
            r.result = inputs.empty() ? 0 : 1;
            if (!inputs.empty()) {
                r.value = inputs.front();
                inputs.pop_front();
            }
        } else
            r.result = 1; // the modeless find boxes are not shown
    }
    TybCustomEdit& Ed() { return *form->Editor; }
    // regExpr Replace with the dialog answered by Find and Replace With (the dialog kept by the test).
    void RegexReplace(const std::string& find, const std::string& with)
    {
        QTimer::singleShot(0, [&] {
            reReplaceF->repFind->SetTextProp(find);
            reReplaceF->repReplace->SetTextProp(with);
            reReplaceF->SetModalResult(mrOk);
        });
        form->regExprReplace1Click(form);
    }
    void SetText(const std::string& text) { Ed().SetAllText(text); }
    std::string Text() { return Ed().GetAllText(); }
    // The selection as character positions: start and the position after its end.
    std::pair<int, int> Sel()
    {
        const int start = Ed().GetSelStart();
        return {start, start + static_cast<int>(Ed().GetSelectedText().size())};
    }
    void Select(int from, int to)
    {
        Ed().SetSelStart(from);
        Ed().SetSelEnd(to);
    }

    std::vector<std::string> messages;
    std::vector<std::string> asked;
    std::deque<std::string> inputs;
};

TEST_F(SearchCmdsTest, PlainFindTakesTheOptionBitsAndTellsWhatItMissed)
{
    SetText("ab Ab\r\nab\r\n");
    TFindDialog& d = *form->FindDialog1;
    d.FindText = "";
    form->TurboFind(&d);
    ASSERT_EQ(messages, std::vector<std::string>{"Can't search for empty text!"});
    // Down, ignoring case: the next "Ab" from the caret.
    Ed().SetCaretPosition(TPoint{2, 1});
    d.FindText = "ab";
    d.Options = frDown;
    form->TurboFind(&d);
    EXPECT_EQ(Sel(), std::make_pair(4, 6));
    // Match case skips "Ab"; up (down off) goes backwards from the end.
    Ed().SetCaretPosition(TPoint{3, 2});
    d.Options = frMatchCase;
    form->TurboFind(&d);
    EXPECT_EQ(Sel(), std::make_pair(8, 10));
    form->TurboFind(&d);
    EXPECT_EQ(Sel(), std::make_pair(1, 3));
    // Whole word: "a" is not a word of the text.
    d.FindText = "a";
    d.Options = frDown | frWholeWord;
    Ed().SetCaretPosition(TPoint{1, 1});
    form->TurboFind(&d);
    EXPECT_EQ(messages.back(), "SearchText 'a' not found!");
}

TEST_F(SearchCmdsTest, PlainReplaceGoesForwardAndReplacesAllWhenAsked)
{
    SetText("one two one two\r\n");
    TReplaceDialog& d = *form->ReplaceDialog1;
    d.FindText = "";
    form->TurboReplace(&d);
    EXPECT_EQ(messages.back(), "Can't replace an empty text!");
    d.FindText = "one";
    d.ReplaceText = "1";
    d.Options = frReplaceAll;
    Ed().SetCaretPosition(TPoint{1, 1});
    form->TurboReplace(&d);
    EXPECT_EQ(Text(), "1 two 1 two\r\n");
    EXPECT_TRUE(Ed().Modified());
    d.FindText = "three";
    form->TurboReplace(&d);
    EXPECT_EQ(messages.back(), "SearchText 'three' could not be replaced!");
}

TEST_F(SearchCmdsTest, SmartFindSelectsExactlyTheMatchAndMovesOn)
{
    SetText("<b>x</b>\r\n<b>yz</b>\r\n");
    TFindDialog& d = *form->SmartFind;
    d.FindText = "<b>[*1:</b>]";
    d.Options = frDown;
    // No selection: a match at the caret counts.
    Ed().SetCaretPosition(TPoint{1, 1});
    form->SmartFindFind(&d);
    EXPECT_EQ(Ed().GetSelectedText(), "<b>x</b>");
    form->SmartFindFind(&d);
    EXPECT_EQ(Ed().GetSelectedText(), "<b>yz</b>");
    EXPECT_EQ(Sel(), std::make_pair(11, 20));
    EXPECT_TRUE(messages.empty());
    form->SmartFindFind(&d);
    EXPECT_EQ(messages, std::vector<std::string>{"No occurances found"});
}

TEST_F(SearchCmdsTest, SmartReplaceIsOneUndoableChange)
{
    SetText("<b>a</b> <b>b</b>\r\nend\r\n");
    Ed().SetModified(false);
    TReplaceDialog& d = *form->SmartReplace;
    d.FindText = "";
    form->SmartReplaceReplace(&d);
    EXPECT_EQ(messages.back(), "No FindText given");
    d.FindText = "<b>[*1:</b>]";
    d.ReplaceText = "*[1:]";
    form->SmartReplaceReplace(&d);
    EXPECT_EQ(messages.back(), "\"*\" not allowed at beginning or end of");
    EXPECT_FALSE(Ed().Modified());
    // "~~" is a line break in both texts; the first match at the text's start is replaced too.
    d.FindText = "<b>[*1:</b>]";
    d.ReplaceText = "<[1:]>";
    d.Options = frReplaceAll;
    form->SmartReplaceReplace(&d);
    EXPECT_EQ(Text(), "<a> <b>\r\nend\r\n");
    d.FindText = ">~~end";
    d.ReplaceText = ">~~~~fin";
    form->SmartReplaceReplace(&d);
    EXPECT_EQ(Text(), "<a> <b>\r\n\r\nfin\r\n");
    EXPECT_TRUE(Ed().Modified());
    form->Undo1Click(form);
    EXPECT_EQ(Text(), "<a> <b>\r\nend\r\n");
    form->Undo1Click(form);
    EXPECT_EQ(Text(), "<b>a</b> <b>b</b>\r\nend\r\n");
    form->Redo1Click(form);
    EXPECT_EQ(Text(), "<a> <b>\r\nend\r\n");
}

TEST_F(SearchCmdsTest, WholeTextReplacementHoldsInEverySelectionMode)
{
    for (TSelectionMode mode : {smNormal, smColumn, smLine}) {
        SetText("ab\r\ncd\r\n\r\n");
        Ed().SetSelectionMode(mode);
        Select(2, 6);
        form->ReplaceWholeText("x\r\ny\r\n");
        EXPECT_EQ(Text(), "x\r\ny\r\n");
        EXPECT_EQ(Ed().SelectionMode(), mode);
        Ed().SetSelectionMode(smNormal);
        form->Undo1Click(form);
        EXPECT_EQ(Text(), "ab\r\ncd\r\n\r\n");
    }
}

TEST_F(SearchCmdsTest, RegexFindNextWalksTheMatchesAtTheirPositions)
{
    struct Case {
        const char* text;
        const char* expression;
        std::vector<std::pair<int, int>> selections; // each find-next's selection, until none is found
    } cases[] = {
        {"ab\r\nxab\r\nab\r\n", "ab", {{1, 3}, {6, 8}, {10, 12}}},
        // "^" is the text's start, not the start of what is left.
        {"ab ab\r\n", "^ab", {{1, 3}}},
        // An empty match moves on by one character.
        {"ba\r\n", "(^|a)", {{1, 1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        SetText(c.text);
        form->regfind->FindText = c.expression;
        form->regExprFind1Click(form);
        for (auto selection : c.selections) {
            form->regfindFind(form->regfind);
            if (selection.first == selection.second)
                EXPECT_EQ(Ed().GetSelStart(), selection.first);
            else
                EXPECT_EQ(Sel(), selection);
        }
        // After the last match the selection stays.
        const auto last = Sel();
        form->regfindFind(form->regfind);
        EXPECT_EQ(Sel(), last);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SearchCmdsTest, RegexFindTakesTheEditedTextAndRestartsFromTheMenu)
{
    SetText("a1 a2 a3\r\n");
    form->regfind->FindText = "a[0-9]";
    form->regExprFind1Click(form);
    form->regfindFind(form->regfind);
    EXPECT_EQ(Ed().GetSelectedText(), "a1");
    // An edit before the next match: the search goes on after the selection in the new text.
    Select(1, 1);
    Ed().ReplaceSelection("xx ");
    Select(1, 3);
    form->regfindFind(form->regfind);
    EXPECT_EQ(Sel(), std::make_pair(4, 6));
    form->regfindFind(form->regfind);
    EXPECT_EQ(Sel(), std::make_pair(7, 9));
    form->regExprFind1Click(form);
    form->regfindFind(form->regfind);
    EXPECT_EQ(Sel(), std::make_pair(4, 6));
    form->regfind->FindText = "a(";
    form->regExprFind1Click(form);
    form->regfindFind(form->regfind);
    EXPECT_EQ(messages, std::vector<std::string>{"error in regular expreassion"});
    // The corrected expression starts the search that the bad one did not.
    form->regfind->FindText = "a3";
    form->regfindFind(form->regfind);
    EXPECT_EQ(Sel(), std::make_pair(10, 12));
}

TEST_F(SearchCmdsTest, RegexReplaceWithABadExpressionLeavesTheText)
{
    SetText("cat hat\r\n");
    kovra_test::KeepDialog<TreReplaceF>(reReplaceF);
    RegexReplace("[ch]at", "dog");
    EXPECT_EQ(Text(), "dog dog\r\n");
    RegexReplace("(", "x");
    EXPECT_EQ(messages, std::vector<std::string>{"error in regular expression"});
    EXPECT_EQ(Text(), "dog dog\r\n");
    form->Undo1Click(form);
    EXPECT_EQ(Text(), "cat hat\r\n");
}

// The replace searches a copy of the text that goes when the command ends: the engine is left with no view
// of it, only with the text a search set before (read here, so that a view of freed memory shows).
TEST_F(SearchCmdsTest, RegexReplaceLeavesTheEngineNoViewOfItsText)
{
    SetText("cat hat\r\n");
    kovra_test::KeepDialog<TreReplaceF>(reReplaceF);
    RegexReplace("[ch]at", "dog");
    EXPECT_EQ(Text(), "dog dog\r\n");
    EXPECT_EQ(std::string(form->RegexEngine->InputString()), "");
    form->regfind->FindText = "d.g";
    form->regExprFind1Click(form);
    form->regfindFind(form->regfind);
    RegexReplace("o", "0");
    EXPECT_EQ(Text(), "d0g d0g\r\n");
    EXPECT_EQ(std::string(form->RegexEngine->InputString()), "dog dog\r\n");
}

// The dialog is kept between uses; each opens in the text to find, selected for typing over, wherever the
// focus was left.
TEST_F(SearchCmdsTest, RegexReplaceOpensInTheTextToFindSelected)
{
    kovra_test::KeepDialog<TreReplaceF>(reReplaceF);
    reReplaceF->repFind->SetTextProp("[ch]at");
    std::vector<QWidget*> focused;
    std::vector<std::string> selected;
    for (int use = 0; use < 2; ++use) {
        QTimer::singleShot(0, [&] {
            QApplication::processEvents();
            focused.push_back(reReplaceF->Widget()->focusWidget());
            selected.push_back(reReplaceF->repFind->SelText());
            reReplaceF->repReplace->SetFocus();
            reReplaceF->SetModalResult(mrCancel);
        });
        form->regExprReplace1Click(form);
    }
    QWidget* find = reReplaceF->repFind->Widget();
    EXPECT_EQ(focused, (std::vector<QWidget*>{find, find}));
    EXPECT_EQ(selected, (std::vector<std::string>{"[ch]at", "[ch]at"}));
}

TEST_F(SearchCmdsTest, GoToLineAndPosition)
{
    SetText("abc\r\ndefgh\r\nij\r\n");
    Ed().SetCaretPosition(TPoint{2, 1});
    inputs = {"abc", "10", "2"};
    form->GotoLine1Click(form);
    EXPECT_EQ(Ed().GetCaretPosition(), (TPoint{2, 1}));
    form->GotoLine1Click(form);
    EXPECT_EQ(Ed().GetCaretY(), 3);
    EXPECT_EQ(Ed().GetCaretX(), 2);
    form->GotoLine1Click(form);
    EXPECT_EQ(Ed().GetCaretY(), 2);
    EXPECT_EQ(asked.front(), "Kovra Search / Enter new line number: / 1");
    // Cancel gives the default.
    form->GotoLine1Click(form);
    EXPECT_EQ(Ed().GetCaretY(), 1);

    // A selected number is the position; anything else, or a place the text lacks, asks.
    SetText("12 x\r\nposition\r\n");
    Select(1, 3);
    form->GotoPosition1Click(form);
    EXPECT_EQ(Ed().GetSelStart(), 12);
    EXPECT_FALSE(Ed().HasSelection());
    asked.clear();
    inputs = {"5"};
    Select(4, 5);
    form->GotoPosition1Click(form);
    EXPECT_EQ(Ed().GetSelStart(), 5);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Kovra Positon / Enter new character position: / 1");
    SetText("999\r\n");
    Select(1, 4);
    inputs = {"x"};
    form->GotoPosition1Click(form);
    EXPECT_EQ(Ed().GetSelStart(), 1);
    EXPECT_EQ(asked.size(), 2u);

    Select(3, 3);
    form->ShowPosition1Click(form);
    EXPECT_EQ(messages.back(), "3");
}

TEST_F(SearchCmdsTest, JumpFindsTheSelectionAgainIgnoringCase)
{
    SetText("abc x ABC y aBc\r\n");
    form->JumptoNext1Click(form); // nothing selected: nothing happens
    EXPECT_FALSE(Ed().HasSelection());
    Select(7, 10);
    form->JumptoNext1Click(form);
    EXPECT_EQ(Sel(), std::make_pair(13, 16));
    form->JumptoNext1Click(form);
    EXPECT_EQ(Sel(), std::make_pair(13, 16));
    form->JumptoPrevious1Click(form);
    EXPECT_EQ(Sel(), std::make_pair(7, 10));
    form->JumptoPrevious1Click(form);
    EXPECT_EQ(Sel(), std::make_pair(1, 4));
}

} // namespace
