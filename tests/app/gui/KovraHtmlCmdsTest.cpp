// The main window's HTML and Pascal commands in the editor: insertions, the table dialog, document types,
// tag case, preformatted selections, fragments from lines, Match Tag, file-list links and images, WrapText
// and its column setting, the component skeleton and class completion. Whole-text commands are one Undo.
#include "app/KovraU.h"

#include "app/HTMLTableF1.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/Dialogs.h"

#include "ScratchProgram.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture that builds a fresh main window after the scratch program is set up and scripts every
// dialog the commands open, so each test drives the window's handlers directly.
class HtmlCmdsTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
    }
    // Input prompts are logged in asked as "caption / prompt / default" and take the next queued
    // answer. With the queue empty the result is 0, which the commands treat as Cancel and so
    // leave the text alone. The colour dialog's value is the one the tests expect written as
    // #FF0000. The font dialog answers Arial, and any other dialog gets IDOK.
    void Answer(TDialogRequest& r) override
    {
        if (r.kind == TDialogRequest::Kind::Input) {
            asked.push_back(r.caption + " / " + r.text + " / " + r.value);
            // The result is decided before the value is replaced, so a cancelled prompt keeps the
            // command's default in r.value.
            r.result = inputs.empty() ? 0 : 1;
            if (!inputs.empty()) {
                r.value = inputs.front();
                inputs.pop_front();
            }
        } else if (auto* colour = dynamic_cast<TColorDialog*>(r.dialog)) {
            colour->Color = static_cast<TColor>(0x0000FF); // pure red
            r.result = 1;
        } else if (auto* font = dynamic_cast<TFontDialog*>(r.dialog)) {
            font->Font()->SetName("Arial");
            r.result = 1;
        } else
            r.result = IDOK;
    }
    TybCustomEdit& Ed() { return *form->Editor; }
    // Clearing the modified flag lets ExpectOneChange's Modified check see only what the command
    // itself did.
    void SetText(const std::string& text)
    {
        Ed().SetAllText(text);
        Ed().SetModified(false);
    }
    std::string Text() { return Ed().GetAllText(); }
    std::string Line(int index) { return std::string(Ed().Lines().LineText(index)); }
    // Positions are 1-based with an exclusive end: in "xSELy", Select(2, 5) covers "SEL".
    void Select(int from, int to)
    {
        Ed().SetSelStart(from);
        Ed().SetSelEnd(to);
    }
    // Runs a whole-text command and checks that it changed the text to After as one undoable change.
    void ExpectOneChange(const std::function<void()>& command, const std::string& after)
    {
        const std::string before = Text();
        command();
        EXPECT_EQ(Text(), after);
        EXPECT_TRUE(Ed().Modified());
        // A single Undo must bring back the whole previous text; a command built from several
        // edits would leave part of itself behind.
        form->Undo1Click(form);
        EXPECT_EQ(Text(), before);
        form->Redo1Click(form);
        EXPECT_EQ(Text(), after);
    }

    // Every input prompt in the order it was asked.
    std::vector<std::string> asked;
    // Consumed front to back, one answer per input prompt.
    std::deque<std::string> inputs;
};

TEST_F(HtmlCmdsTest, WholeTextCommandsAreOneUndoableChange)
{
    SetText("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\r\n<P Class=x>Hi</P>\r\n");
    // DoctypeClick picks the doctype from its sender's caption and puts it above the old one,
    // which stays.
    TMenuItem item(nullptr);
    item.SetCaption("HTML 4.01 Strict");
    ExpectOneChange([&] { form->DoctypeClick(&item); },
                    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
                    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\r\n<P Class=x>Hi</P>\r\n");
    SetText("<P Class=x>Hi</P>\r\n");
    ExpectOneChange([&] { form->Lowercase1Click(form); }, "<p class=x>Hi</p>\r\n");
    ExpectOneChange([&] { form->Uppercase1Click(form); }, "<P CLASS=X>Hi</P>\r\n");
    SetText("old\r\n");
    inputs = {"Title"};
    ExpectOneChange([&] { form->NewDocument1Click(form); },
                    "<html><head><title>Title</title></head>\r\n<body>\r\n\r\n</body></html>\r\n");
    // The title prompt offers an empty default.
    EXPECT_EQ(asked.back(), "html Document / Enter Title: / ");
    // No queued answer, so the prompt is cancelled and the text is unchanged.
    form->NewDocument1Click(form); // cancelled
    EXPECT_EQ(Text(), "<html><head><title>Title</title></head>\r\n<body>\r\n\r\n</body></html>\r\n");
    SetText("aaa bbb ccc\r\n");
    // "aaa bbb" is exactly 7 characters, so it stays on one line and only "ccc" wraps.
    form->WrapTextCols = 7;
    ExpectOneChange([&] { form->WrapText1Click(form); }, "aaa bbb\r\nccc\r\n");
}

TEST_F(HtmlCmdsTest, WrapTextColumnsRefusesWidthsBelowOne)
{
    // 72 and 1 are taken. 0, -5 and the non-number "x" keep the previous width, which by then is
    // 72.
    for (auto [answer, cols] :
         std::vector<std::pair<const char*, int>>{{"72", 72}, {"0", 72}, {"-5", 72}, {"x", 72}, {"1", 1}}) {
        inputs = {answer};
        form->WrapTextColumns1Click(form);
        EXPECT_EQ(form->WrapTextCols, cols) << answer;
    }
    // The first prompt's default shows the starting width of 60.
    EXPECT_EQ(asked.front(), "WrapText / Enter number of columns: / 60");
}

TEST_F(HtmlCmdsTest, InsertionsReplaceTheSelection)
{
    SetText("xSELy\r\n");
    Select(2, 5);
    // An empty answer still inserts the anchor, and the selected "SEL" is dropped.
    inputs = {""};
    form->Anchor1Click(form);
    EXPECT_EQ(Text(), "x<a name=\"\"></a>y\r\n");
    SetText("x\r\n");
    Select(2, 2);
    // The answer becomes the link text; the href is left empty.
    inputs = {"go"};
    form->Link1Click(form);
    EXPECT_EQ(Text(), "x<a href=\"\">go</a>\r\n");
    SetText("<font>\r\n");
    // The caret sits before '>', so the face attribute goes inside the tag. The colour attribute
    // then goes at position 1, before '<'.
    Select(6, 6);
    form->FontFace1Click(form);
    Select(1, 1);
    form->Color1Click(form);
    EXPECT_EQ(Text(), "color=\"#FF0000\"<font face=\"Arial\">\r\n");
    SetText("<a<b>\r\n");
    Select(1, 6);
    form->preSelection1Click(form);
    // The selection's '<' and '>' become entities, wrapped in pre tags with a blank line on each
    // side.
    EXPECT_EQ(Text(), "\r\n<pre>\r\n&lt;a&lt;b&gt;\r\n</pre>\r\n\r\n");
    // The file list's selected entry, a quote in its name written as an entity.
    form->files->Items()->Add("say\"hi\".gif");
    form->files->SetItemIndex(0);
    SetText("\r\n");
    form->InsertImage1Click(form);
    EXPECT_EQ(Text(), "<img src=\"say&quot;hi&quot;.gif\" border=\"0\">\r\n");
    form->files->Items()->Clear();
    form->files->Items()->Add("page.htm");
    form->files->SetItemIndex(0);
    SetText("\r\n");
    form->InsertLink1Click(form);
    // The link text is the file name without its extension.
    EXPECT_EQ(Text(), "<a href=\"page.htm\">page</a>\r\n");
}

TEST_F(HtmlCmdsTest, TheTableDialogWritesItsTable)
{
    auto* dialog = kovra_test::KeepDialog<THTMLTableF1>(HTMLTableF1);
    // The table dialog starts at 3 columns, 4 rows and white.
    EXPECT_EQ(dialog->columns->Value(), 3);
    EXPECT_EQ(dialog->rows->Value(), 4);
    EXPECT_EQ(dialog->TableColor->SelectionColor(), clWhite);
    SetText("\r\n");
    // Table1Click shows the dialog modally, so the settings run from a zero-delay timer inside the
    // modal loop and then close it with OK. The result is 2 columns by 1 row, each cell "*".
    QTimer::singleShot(0, [&] {
        dialog->columns->SetValue(2);
        dialog->rows->SetValue(1);
        dialog->ckBorder->SetChecked(true);
        dialog->SetModalResult(mrOk);
    });
    form->Table1Click(form);
    EXPECT_EQ(Text(),
              "<table bgcolor=\"#FFFFFF\" border=\"1\">\r\n  <tr>\r\n    <td>*</td>\r\n    <td>*</td>\r\n"
              "  </tr>\r\n</table>\r\n\r\n");
    // The values stay for the next use; Cancel inserts nothing.
    QTimer::singleShot(0, [&] { dialog->SetModalResult(mrCancel); });
    form->Table1Click(form);
    EXPECT_EQ(dialog->columns->Value(), 2);
    EXPECT_EQ(Text(),
              "<table bgcolor=\"#FFFFFF\" border=\"1\">\r\n  <tr>\r\n    <td>*</td>\r\n    <td>*</td>\r\n"
              "  </tr>\r\n</table>\r\n\r\n");
}

TEST_F(HtmlCmdsTest, MakeFromLinesInsertsTheExportedCode)
{
    SetText("one\r\ntwo\r\nthree\r\n");
    // "one\r\n" takes positions 1 to 5, so the selection is the 't' of "two". The fragment
    // replaces just that character, leaving "wo" after it.
    Select(6, 7); // inside line 2: the whole line is exported
    form->MakefromLines1Click(form);
    const std::string text = Text();
    EXPECT_EQ(text.substr(0, 11), "one\r\n<code>");
    EXPECT_NE(text.find("two"), std::string::npos);
    EXPECT_NE(text.find("</code>\r\nwo\r\nthree"), std::string::npos) << text;
}

TEST_F(HtmlCmdsTest, MatchTagAndSelectToMatch)
{
    SetText("<div><div></div></div>\r\n");
    Select(1, 5);
    form->MatchTag1Click(form);
    // "<div" at position 1 opens the outer pair. Its "</div>" starts at 17, after <div> (1–5),
    // <div> (6–10) and </div> (11–16), so the inner pair is skipped.
    EXPECT_EQ(Ed().GetSelStart(), 17);
    EXPECT_EQ(Ed().GetSelectedText(), "</div>");
    form->MatchTag1Click(form);
    // Match Tag on the closing tag goes back to the opening one.
    EXPECT_EQ(Ed().GetSelStart(), 1);
    EXPECT_EQ(Ed().GetSelectedText(), "<div");
    Select(6, 10);
    // The inner "<div" (6–10) is extended through its own closing tag.
    form->SelectToMatch1Click(form);
    EXPECT_EQ(Ed().GetSelectedText(), "<div></div>");
    // A selection not starting with '<' is left as it is.
    Select(2, 5); // not starting with "<"
    form->MatchTag1Click(form);
    EXPECT_EQ(Ed().GetSelectedText(), "div");
    // With only a caret, the command ends with nothing selected.
    Select(3, 3);
    form->MatchTag1Click(form);
    EXPECT_FALSE(Ed().HasSelection());
}

TEST_F(HtmlCmdsTest, ComponentSkeletonAndClassCompletion)
{
    SetText("old\r\n");
    inputs = {"TMyComp", "TComponent"};
    form->NewComponent1Click(form);
    // The name prompt offers "T" and the base class prompt offers TComponent; the separator after
    // "Enter Name" is a semicolon.
    EXPECT_EQ(asked[0], "Delphi Component / Enter Name; / T");
    EXPECT_EQ(asked[1], "Delphi Component / Enter Base Class / TComponent");
    EXPECT_EQ(Ed().LineCount(), 29);
    EXPECT_EQ(Line(25), "  RegisterComponents('Brem', [TMyComp]);");
    // A bare "T" as the name leaves the skeleton untouched.
    inputs = {"T", "TComponent"};
    const std::string skeleton = Text();
    form->NewComponent1Click(form);
    EXPECT_EQ(Text(), skeleton);

    // A property typed into the published section, completed with the caret on it.
    Ed().SetCaretPosition(TPoint{31, 17});
    Ed().ReplaceSelection("\r\n    property Size: Integer;");
    Ed().SetModified(false);
    const std::string typed = Text();
    Ed().SetCaretPosition(TPoint{5, 18});
    form->AutoComplete1Click(form);
    EXPECT_TRUE(Ed().Modified());
    // The field lands at index 10 and the setter declaration at 12. Those two new lines move the
    // property from index 17 to 19.
    EXPECT_EQ(Line(10), "  FSize: Integer;");
    EXPECT_EQ(Line(12), "  procedure SetSize(const Value:Integer);");
    EXPECT_EQ(Line(19), "    property Size : Integer read FSize write SetSize;");
    // The setter's body is written near the end of the unit, before its closing lines.
    EXPECT_EQ(Line(Ed().LineCount() - 4), "  FSize := Value;");
    form->Undo1Click(form);
    EXPECT_EQ(Text(), typed);
}

// Class completion on the unit New Component writes, checked byte for byte: a method's body goes before
// "end." and a property's setter body likewise, wherever the caret stands on the declaration's line (a body
// put in at the caret would land inside the class). The caret stays on the declaration, in its column.
TEST_F(HtmlCmdsTest, ClassCompletionIsTheSameWhereverTheCaretStands)
{
    // The unit as New Component writes it (its 29 lines are checked where it is made).
    inputs = {"TMyComp", "TComponent"};
    form->NewComponent1Click(form);
    std::vector<std::string> unit;
    for (int i = 0; i < Ed().LineCount(); ++i)
        unit.push_back(Line(i));
    ASSERT_EQ(unit.size(), 29u);
    // An index into the unit with the declaration already inserted. Applying the inserts bottom up
    // keeps each later (higher) index from being shifted by an earlier one.
    struct Insert {
        int at;
        std::vector<std::string> lines;
    };
    const struct {
        int line; // 0-based index the declaration is typed at
        std::string text;
        std::string completed;       // the line afterwards
        std::vector<Insert> inserts; // into the unit with the declaration, from the bottom up
    } cases[] = {
        {13,
         "    procedure Paint; override;",
         "    procedure Paint; override;",
         {{29, {"  ", "procedure TMyComp.Paint;", "begin", "  inherited;", " ", "end;", "  "}}}},
        {17,
         "    property Size: Integer;",
         "    property Size : Integer read FSize write SetSize;",
         {{29, {"  ", "procedure TMyComp.SetSize(const Value:Integer);", "begin", "  FSize := Value;", "end;", "  "}},
          {11, {"  procedure SetSize(const Value:Integer);"}},
          {10, {"  FSize: Integer;"}}}},
    };
    auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\r\n";
        return text;
    };
    for (const auto& c : cases) {
        std::vector<std::string> typed = unit;
        // The declaration becomes its own line at c.line, pushing the rest of the unit down.
        typed.insert(typed.begin() + c.line, c.text);
        std::vector<std::string> expected = typed;
        expected[static_cast<std::size_t>(c.line)] = c.completed;
        for (const Insert& insert : c.inserts)
            expected.insert(expected.begin() + insert.at, insert.lines.begin(), insert.lines.end());
        const int length = static_cast<int>(c.text.size());
        // Column 1, column 5, the middle, and one past the end. For the Paint line of 30
        // characters these are 1, 5, 15 and 31.
        for (int column : {1, 5, length / 2, length + 1}) {
            SCOPED_TRACE(c.text + " at column " + std::to_string(column));
            SetText(joined(typed));
            // c.line is 0-based, while caret lines are 1-based.
            Ed().SetCaretPosition(TPoint{column, c.line + 1});
            form->AutoComplete1Click(form);
            EXPECT_EQ(Text(), joined(expected));
            const auto declaration = std::find(expected.begin(), expected.end(), c.completed) - expected.begin();
            EXPECT_EQ(Ed().GetCaretY(), declaration + 1);
            EXPECT_EQ(Ed().GetCaretX(), column);
            EXPECT_FALSE(Ed().HasSelection());
        }
    }
}

} // namespace
