// The chooser: its list in both modes, the section result, the pop-up's size, the lookup list's own
// type-ahead, and the real modal pop-up closed by keys posted before it opens.
#include "app/tavAutoDialog.h"

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// TearDown clears the static Responder, because its lambda captures this fixture by reference and
// must not outlive it.
struct Chooser : ::testing::Test {
    TtavAutoDialog dialog{nullptr};
    void TearDown() override { TtavAutoDialog::Responder = nullptr; }
    void SetItems(const std::string& text)
    {
        TStringList list;
        list.SetText(text);
        dialog.SetItems(list);
    }
    // Runs Execute answering with the line whose text is Choice ("" cancels); the lines shown are kept.
    std::string Run(const std::string& choice, int width = 0)
    {
        // The Responder takes the place of the modal show: it gets the dialog and returns the
        // index of the chosen line, or -1 to cancel.
        TtavAutoDialog::Responder = [&](TtavAutoDialog& d) {
            shown = d.Lines();
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (shown[i] == choice)
                    return static_cast<int>(i);
            return -1;
        };
        shown.clear();
        // Preset so the checks prove Execute writes the result even on cancel.
        std::string result = "untouched";
        dialog.Execute(TPoint{100, 100}, width, result);
        return result;
    }
    std::vector<std::string> shown;
};

TEST_F(Chooser, SectionModeOffersNamesAndReturnsTheSection)
{
    EXPECT_TRUE(dialog.Lines().empty()); // no pop-up made yet: nothing shown
    // Headers in brackets and lines starting with '=' make sections; choosing "head" gives its two
    // lines without the '=', joined by CRLF with none after the last.
    SetItems("[head]\r\n=<head>\r\n=</head>\r\n[table]\r\n[next]\r\n=n\r\n");
    EXPECT_EQ(Run("head"), "<head>\r\n</head>");
    EXPECT_EQ(shown, (std::vector<std::string>{"head", "table", "next"}));
    // "table" is followed at once by the next header, so its section is empty.
    EXPECT_EQ(Run("table"), ""); // a header followed by another header
    EXPECT_EQ(Run(""), "");      // cancelled
}

TEST_F(Chooser, SimpleModeReturnsTheLineAndShowSectionFillsIt)
{
    dialog.Simple = true;
    SetItems("[form]\r\n=Caption\r\n=Show\r\n[other]\r\n=x\r\n");
    // "FORM" finds the "[form]" header regardless of case, and the list shows that section's lines
    // without their '='.
    dialog.ShowSection("FORM");
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{"Caption", "Show"}));
    dialog.ShowSection("missing"); // the list stays
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{"Caption", "Show"}));
    EXPECT_EQ(Run("Show"), "Show");
    // In simple mode Rebuild lists all five lines of Items, headers included.
    dialog.Rebuild();
    EXPECT_EQ(dialog.Lines().size(), 5u); // every line of Items
}

TEST_F(Chooser, TheHeightFollowsTheLinesUpToTenAndAnEmptyListShowsNothing)
{
    // Each line is 16 high, up to ten lines: 7 lines give 112, while both 10 and 25 give 160.
    for (int n : {1, 7, 10, 25}) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "[s" + std::to_string(i) + "]\r\n";
        SetItems(text);
        Run("s0");
        EXPECT_EQ(dialog.Form()->Height(), 16 * std::min(n, 10)) << n;
    }
    // An empty list never asks the Responder and sets the result to "".
    SetItems("");
    bool asked = false;
    TtavAutoDialog::Responder = [&](TtavAutoDialog&) {
        asked = true;
        return 0;
    };
    std::string result = "x";
    dialog.Execute(TPoint{0, 0}, 0, result);
    EXPECT_FALSE(asked);
    EXPECT_EQ(result, "");
}

TEST_F(Chooser, TheWidthFitsTheWidestLineOrTheGivenWidth)
{
    SetItems("[a]\r\n");
    Run("a");
    const int narrow = dialog.Form()->Width();
    // A one-letter line gives 50 plus the vertical scroll bar's width plus 5.
    EXPECT_EQ(narrow, 50 + GetSystemMetrics(SM_CXVSCROLL) + 5);
    SetItems("[a]\r\n[" + std::string(80, 'W') + "]\r\n");
    Run("a");
    EXPECT_GT(dialog.Form()->Width(), narrow + 100);
    Run("a", 77);
    EXPECT_EQ(dialog.Form()->Width(), 77);
}

TEST_F(Chooser, TheLookupListTypesAheadAndKeepsNoControlCharacters)
{
    dialog.Simple = true;
    SetItems("Caption\r\nCanvas\r\nColor\r\n");
    dialog.Rebuild();
    TtavLookupListBox* list = dialog.Form()->listbox;
    // The cast keeps characters above 127 from becoming negative message values.
    auto type = [&](char c) { list->Perform(WM_CHAR, static_cast<unsigned char>(c), 0); };
    type('c');
    type('a');
    // "ca" first matches Caption at 0; adding 'n' moves to Canvas at 1.
    EXPECT_EQ(list->ItemIndex(), 0);
    type('n');
    EXPECT_EQ(list->ItemIndex(), 1);
    // A letter that extends no match starts the search again with that letter alone, and with
    // nothing matching "x" no line is selected.
    type('x');
    EXPECT_EQ(list->SearchText, "x");
    EXPECT_EQ(list->ItemIndex(), -1);
    // Backspace empties the search, and Esc adds nothing to it.
    type(8);
    EXPECT_EQ(list->SearchText, "");
    type(27);
    EXPECT_EQ(list->SearchText, "");
}

TEST_F(Chooser, ThePopUpClosesOnEnterWithTheSelectionAndOnEscWithNothing)
{
    dialog.Simple = true;
    SetItems("Caption\r\nCanvas\r\n");
    dialog.Rebuild();
    TtavLookupListBox* list = dialog.Form()->listbox;
    // The keys wait in the queue and arrive once the pop-up's loop runs.
    PostMessage(list->Handle(), WM_CHAR, 'c', 0);
    PostMessage(list->Handle(), WM_CHAR, 'a', 0);
    PostMessage(list->Handle(), WM_CHAR, 'n', 0);
    PostMessage(list->Handle(), WM_KEYUP, VK_RETURN, 0);
    std::string result;
    dialog.Execute(TPoint{10, 10}, 0, result);
    EXPECT_EQ(result, "Canvas");
    // Esc empties the search and the pop-up closes with an empty result.
    PostMessage(list->Handle(), WM_CHAR, 'c', 0);
    PostMessage(list->Handle(), WM_CHAR, 27, 0);
    PostMessage(list->Handle(), WM_KEYUP, VK_ESCAPE, 0);
    dialog.Execute(TPoint{10, 10}, 0, result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(list->SearchText, "");
}

} // namespace
