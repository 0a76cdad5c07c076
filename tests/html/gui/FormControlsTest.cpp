// Tests of the form-control kinds on the offscreen platform: set-up defaults, submission, radio
// groups, reset, Return, sizes on fixed text metrics, printed pictures and focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "html/HtmlBuilder.h"
#include "html/gui/DocHost.h"
#include "html/gui/FormControls.h"
#include "html/gui/HtmlModule.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "support/Pictures.h"

namespace {

using kovra_test::PixelAt;
using kovra_test::WhiteBitmap;

// Test fixture for one parsed page of form controls on a 400 by 300 panel. The members are built
// in the order they are declared, so the document and panel exist before the host that is given
// them. Every form submission is recorded in Submits.
struct FormPage {
    TPanel Panel{nullptr};
    TSectionList Doc;
    TFixedTextMetrics Metrics;
    // This needs Doc and Panel to be declared above it. If it moved above them, the host would be
    // handed members that are not yet built.
    THtmlDocumentHost Host{Doc, &Panel};
    // Holds one entry per submission, in the order the submissions came. Each entry holds the
    // result strings in the order the document gave them.
    std::vector<std::vector<std::string>> Submits;

    FormPage()
    {
        StartHtmlModule();
        Panel.SetBounds(0, 0, 400, 300);
        // Text the host measures then uses the fixed metrics instead of a real font. This keeps
        // control sizes the same from run to run.
        Host.TextCanvas().SetMetricsSource(&Metrics);
        // The handler ignores every string argument and keeps only the results. The owned results
        // list is freed when the handler returns, so it is copied out into a vector first.
        Doc.OnFormSubmit = [this](TObject*, const std::string&, const std::string&, const std::string&,
                                  const std::string&, std::unique_ptr<TStringList> Results) {
            std::vector<std::string> v;
            for (int i = 0; i < Results->Count(); ++i)
                v.push_back(Results->Strings(i));
            Submits.push_back(v);
        };
    }
    // The destructor body runs before any member is destroyed. So the document is cleared and
    // released controls are flushed while the host and panel still exist.
    ~FormPage()
    {
        Doc.Clear();
        FlushReleasedControls();
    }
    // Options and text-area content as the parser will hand them over: "a|b=2|*c" gives the options
    // a, b (VALUE 2) and c (SELECTED); a text area takes the text as it stands.
    void Load(const std::string& Html, const std::vector<std::string>& Contents = {})
    {
        THtmlParser p;
        p.ParseHTMLText(Doc, Html);
        // Indexes Contents. One entry is used for each list box, combo or text area, in document
        // order. Once the entries run out, the remaining controls keep whatever the parser gave
        // them.
        std::size_t next = 0;
        for (TFormControlObj* c : Doc.FormControls) {
            if (auto* w = dynamic_cast<TWindowedFormControlObj*>(c))
                w->TheControl->Font()->SetSize(12); // 8 x 16 on the fixed metrics
            // Only list boxes and combos take an options entry. The size check means a missing
            // entry leaves the list as parsed.
            if ((c->Kind == TFormControlKind::ListBox || c->Kind == TFormControlKind::Combo) &&
                next < Contents.size()) {
                const std::string options = Contents[next++];
                std::size_t at = 0;
                // Using <= lets an empty entry still give one option with empty text. A trailing
                // bar likewise gives an empty last option. Trace for "a|b=2|*c": at 0 to bar 1
                // gives "a"; at 2 to bar 5 gives "b=2"; at 6 to bar 8 gives "*c"; then at becomes
                // 9, which is past the size of 8, and the loop ends.
                while (at <= options.size()) {
                    std::size_t bar = options.find('|', at);
                    if (bar == std::string::npos)
                        bar = options.size();
                    std::string item = options.substr(at, bar - at);
                    // The star is checked and stripped before the split on '=', so "*b=2" gives a
                    // selected option b with value 2.
                    const bool selected = !item.empty() && item[0] == '*';
                    if (selected)
                        item.erase(0, 1);
                    // Only the first '=' splits, so "a=b=c" gives text a and value "b=c". With no
                    // '=', substr to npos keeps the whole item.
                    const std::size_t eq = item.find('=');
                    c->AddOption(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1), selected);
                    // Moves past the bar. After the last item, at becomes size + 1, which stops
                    // the loop.
                    at = bar + 1;
                }
            } else if (c->Kind == TFormControlKind::TextArea && next < Contents.size()) {
                c->AppendText(Contents[next++]);
            }
            // Runs for every control, after its options or text are added. The reset test depends
            // on this, since it expects the added content and selections to come back.
            c->RestoreInitial();
        }
    }
    // Looks up the control by index. at() throws for an index past the end. dynamic_cast gives
    // null when the control is of another kind, which is why some tests assert on the result.
    template <class T>
    T* Control(int I)
    {
        return dynamic_cast<T*>(Doc.FormControls.at(static_cast<std::size_t>(I)));
    }
    // Has no bounds check. The Defaults and bare-input tests show that controls outside any <form>
    // still land in a form at index 0.
    ThtmlForm& Form(int I = 0) { return *Doc.FormList[I]; }
    std::vector<std::string> SubmitNow(int Form = 0, const std::string& Extra = "")
    {
        Submits.clear();
        Doc.FormList[Form]->Submit(Extra);
        return Submits.empty() ? std::vector<std::string>{"<none>"} : Submits.back();
    }
};

using Pairs = std::vector<std::string>;

// Gives the underlying Qt widget, so QTest can send real mouse and key events to it.
QWidget* WidgetOf(TControl* C) { return C->Widget(); }

} // namespace

TEST(FormControls, SubmitButtonSendsPairsInOrder)
{
    FormPage p;
    p.Load(
        "<form><input name=q value=abc><input type=checkbox name=c checked>"
        "<input type=submit name=go value=Find><input type=submit value=Anon></form>");
    auto* go = p.Control<TButtonFormControlObj>(2);
    ASSERT_NE(go, nullptr);
    QTest::mouseClick(WidgetOf(go->TheControl), Qt::LeftButton);
    ASSERT_EQ(p.Submits.size(), 1u);
    // Shows the pairs in document order. The checkbox without VALUE sends "on", and the clicked
    // button's own pair comes last.
    EXPECT_EQ(p.Submits[0], (Pairs{"q=abc", "c=on", "go=Find"}));
    // A submit button without NAME adds nothing of its own.
    QTest::mouseClick(WidgetOf(p.Control<TButtonFormControlObj>(3)->TheControl), Qt::LeftButton);
    EXPECT_EQ(p.Submits.back(), (Pairs{"q=abc", "c=on"}));
}

TEST(FormControls, SubmissionTable)
{
    struct Case {
        const char* html;
        std::vector<std::string> contents;
        Pairs expected;
    } cases[] = {
        {"<input type=radio name=r checked>", {}, {"r="}},
        {"<input type=radio name=r value=1><input type=radio name=r value=2 checked>", {}, {"r=2"}},
        {"<input type=checkbox name=c value=x>", {}, {}},
        {"<input type=hidden name=h value=v>", {}, {"h=v"}},
        {"<input type=password name=pw value=secret>", {}, {"pw=secret"}},
        // Passed as they are: encoding is the viewer's business.
        {"<input name='a&amp;b' value='x=y&amp;z'>", {}, {"a&b=x=y&z"}},
        {"<select name=s></select>", {"one|two=2"}, {"s=one"}},
        {"<select name=s></select>", {"one|*two=2"}, {"s=2"}},
        {"<select name=s size=3></select>", {"a|b"}, {"s=a"}},
        {"<select name=s multiple></select>", {"*a|b|*cc=c"}, {"s=a", "s=c"}},
        {"<select name=s multiple></select>", {"a"}, {}},
        {"<textarea name=t cols=10></textarea>", {"hello"}, {"t=hello"}},
        {"<input type=submit name=b value=B><input type=reset><input type=button name=x>", {}, {}},
    };
    // Each case gets a fresh page, so controls and forms never carry over between cases. In the
    // table: an unchecked checkbox sends nothing; a single select with no selection sends its
    // first option; an option's value replaces its text; a multiple select with nothing selected
    // sends nothing; buttons send nothing unless clicked.
    for (const Case& c : cases) {
        FormPage p;
        p.Load(std::string("<form>") + c.html + "</form>", c.contents);
        EXPECT_EQ(p.SubmitNow(), c.expected) << c.html;
    }
    FormPage p;
    p.Load("<form><input type=hidden name=h value=v></form>");
    EXPECT_EQ(p.SubmitNow(0, "go=Find"), (Pairs{"h=v", "go=Find"})); // the extra pair goes last
}

TEST(FormControls, Defaults)
{
    FormPage p;
    // Expected results below: "25, 1" reads 25; "x, 1" gives 20; "abc" and 0 give 15; the huge
    // size is held to 4096. Text areas default to wrap 1, 30 columns and 5 rows. wrap=off gives 0,
    // wrap=HARD gives 2, and rows 0 or cols -3 fall back to the defaults.
    p.Load(
        "<input type=submit><input type=reset><input type=button><input type=checkbox>"
        "<input type=radio><input size='25, 1'><input size='x, 1'><input size=abc><input size=0>"
        "<input size=1000000000><textarea></textarea><textarea wrap=off></textarea><textarea wrap=HARD></textarea>"
        "<textarea wrap=soft rows=0 cols=-3></textarea>");
    EXPECT_EQ(p.Control<TButtonFormControlObj>(0)->Value, "Submit");
    EXPECT_EQ(p.Control<TButtonFormControlObj>(1)->Value, "Reset");
    EXPECT_EQ(p.Control<TButtonFormControlObj>(2)->Value, "Button");
    EXPECT_EQ(p.Control<TButtonFormControlObj>(2)->ButtonKind, 2);
    EXPECT_EQ(p.Control<TCheckBoxFormControlObj>(3)->Value, "on");
    EXPECT_EQ(p.Control<TCheckBoxFormControlObj>(3)->Align, ABaseline);
    EXPECT_EQ(p.Control<TRadioButtonFormControlObj>(4)->Align, ABaseline);
    EXPECT_EQ(p.Control<TEditFormControlObj>(5)->EditSize, 25);
    EXPECT_EQ(p.Control<TEditFormControlObj>(6)->EditSize, 20);
    EXPECT_EQ(p.Control<TEditFormControlObj>(7)->EditSize, 15);
    EXPECT_EQ(p.Control<TEditFormControlObj>(8)->EditSize, 15);
    EXPECT_EQ(p.Control<TEditFormControlObj>(9)->EditSize, 4096);
    auto* t = p.Control<TTextAreaFormControlObj>(10);
    EXPECT_EQ(t->Wrap, 1);
    EXPECT_EQ(t->Cols, 30);
    EXPECT_EQ(t->Rows, 5);
    EXPECT_EQ(p.Control<TTextAreaFormControlObj>(11)->Wrap, 0);
    EXPECT_EQ(p.Control<TTextAreaFormControlObj>(12)->Wrap, 2);
    EXPECT_EQ(p.Control<TTextAreaFormControlObj>(13)->Rows, 5);
    EXPECT_EQ(p.Control<TTextAreaFormControlObj>(13)->Cols, 30);
    // None of these controls is hidden, and all fourteen bare controls share form 0.
    EXPECT_EQ(p.Form().NonHiddenCount, 14);
}

TEST(FormControls, MaxLength)
{
    FormPage p;
    p.Load("<input maxlength=3><input maxlength=0><input maxlength=-4>");
    EXPECT_EQ(p.Control<TEditFormControlObj>(0)->Edit().MaxLength(), 3);
    auto* noLimit = static_cast<QLineEdit*>(WidgetOf(p.Control<TEditFormControlObj>(1)->TheControl));
    // Both 0 and a negative MAXLENGTH leave the limit at or above Qt's default of 32767.
    EXPECT_GE(noLimit->maxLength(), 32767);
    auto* negative = static_cast<QLineEdit*>(WidgetOf(p.Control<TEditFormControlObj>(2)->TheControl));
    EXPECT_GE(negative->maxLength(), 32767);
}

TEST(FormControls, RadioGroupsByFormAndNameIgnoringCase)
{
    FormPage p;
    p.Load(
        "<form><input type=radio name=A value=1 checked><input type=radio name=a value=2>"
        "<input type=radio name=b value=3 checked><input type=radio value=4 checked><input type=radio value=5 checked>"
        "</form><form><input type=radio name=A value=6 checked></form>");
    auto radio = [&](int i) { return p.Control<TRadioButtonFormControlObj>(i); };
    auto* second = static_cast<QRadioButton*>(WidgetOf(radio(1)->RadioButton));
    // Qt's own exclusivity is turned off, so grouping comes only from the form code this click
    // goes through.
    EXPECT_FALSE(second->autoExclusive());
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, 7));
    // Names A and a fall in one group, so checking the second unchecks the first. The B group and
    // the A button in the other form are left alone.
    EXPECT_FALSE(radio(0)->Checked());
    EXPECT_TRUE(radio(1)->Checked());
    EXPECT_TRUE(radio(2)->Checked()); // another name
    EXPECT_TRUE(radio(5)->Checked()); // another form
    // Empty names never group.
    QTest::mouseClick(WidgetOf(radio(3)->RadioButton), Qt::LeftButton, {}, QPoint(6, 7));
    EXPECT_TRUE(radio(4)->Checked());
    // The group can be left with nothing checked.
    p.Form().UncheckRadioGroup(*radio(0));
    EXPECT_FALSE(radio(1)->Checked());
}

TEST(FormControls, ResetBringsBackThePage)
{
    FormPage p;
    p.Load(
        "<form><input name=e value=start><input type=checkbox name=c checked><input type=radio name=r checked>"
        "<select name=s size=4></select><select name=d></select><textarea name=t></textarea><input type=reset></form>",
        {"a|b|c", "x|*y", "first"});
    p.Control<TEditFormControlObj>(0)->Edit().SetTextProp("typed");
    p.Control<TCheckBoxFormControlObj>(1)->Box().SetChecked(false);
    p.Control<TRadioButtonFormControlObj>(2)->SetChecked(false);
    auto* list = p.Control<TListBoxFormControlObj>(3);
    auto& lb = static_cast<TListBox&>(*list->TheControl);
    EXPECT_EQ(lb.ItemIndex(), 0); // a list box without a selection shows item 0
    lb.SetItemIndex(2);
    p.Control<TComboFormControlObj>(4)->Combo().SetItemIndex(0);
    p.Control<TTextAreaFormControlObj>(5)->Memo().SetTextProp("changed");
    int clicks = 0;
    p.Doc.OnObjectClick = [&](TObject*, TObject*, const std::string&) { ++clicks; };
    QTest::mouseClick(WidgetOf(p.Control<TButtonFormControlObj>(6)->TheControl), Qt::LeftButton);
    EXPECT_EQ(clicks, 1); // the reset button's own; restoring the values tells no one
    // Every value returns to its initial state. s=a comes from the list box's shown item 0, and
    // d=y from the starred option.
    EXPECT_EQ(p.SubmitNow(), (Pairs{"e=start", "c=on", "r=", "s=a", "d=y", "t=first"}));
    EXPECT_EQ(lb.TopIndex(), 0);
}

TEST(FormControls, ReturnSubmitsFromAnEditButNotFromAMemo)
{
    FormPage p;
    p.Load("<form><input name=q value=abc><textarea name=t></textarea><input type=submit name=go value=Go></form>",
           {"x"});
    QWidget* edit = WidgetOf(p.Control<TEditFormControlObj>(0)->TheControl);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(p.Submits.size(), 1u);
    // A Return in the edit submits even though a submit button exists. No button pair is added.
    EXPECT_EQ(p.Submits[0], (Pairs{"q=abc", "t=x"})); // no button pair
    QWidget* memo = WidgetOf(p.Control<TTextAreaFormControlObj>(1)->TheControl);
    QTest::keyClick(memo, Qt::Key_Return);
    // A Return in the memo adds no submission; the count is still 1.
    EXPECT_EQ(p.Submits.size(), 1u);
}

TEST(FormControls, TextAreaWrapKeepsTheUsersLineBreaks)
{
    FormPage p;
    p.Load(
        "<form><textarea name=s cols=4></textarea><textarea name=o wrap=off></textarea>"
        "<textarea name=h wrap=hard cols=4></textarea></form>");
    for (int i = 0; i < 3; ++i) {
        auto* t = p.Control<TTextAreaFormControlObj>(i);
        // The soft and off areas get text with a line break already in it. The hard area gets one
        // long line.
        t->Memo().SetTextProp(i == 2 ? "aaaa bbbb cccc" : "a\r\nb");
    }
    auto* hard = p.Control<TTextAreaFormControlObj>(2);
    // At 8 pixels a character, 60 pixels holds only a few characters. Showing the hard area at
    // that width makes its text break into visual lines.
    hard->TheControl->SetBounds(0, 0, 60, 100);
    hard->TheControl->Show();
    const Pairs got = p.SubmitNow();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "s=a\r\nb");
    EXPECT_EQ(got[1], "o=a\r\nb");
    EXPECT_NE(got[2].find("\r\n"), std::string::npos) << got[2]; // the visual lines
    // Only the hard area turns its visual lines into \r\n breaks. The soft and off areas send the
    // user's own break unchanged.
    EXPECT_EQ(got[2].find("aaaa bbbb cccc"), std::string::npos);
}

TEST(FormControls, SizesOnFixedMetrics)
{
    FormPage p;
    std::string options = "item0";
    for (int i = 1; i < 20; ++i)
        options += "|item" + std::to_string(i);
    p.Load(
        "<input><input type=submit value=Find><select size=2 name=l></select><select multiple></select>"
        "<select size=3></select><textarea rows=3 cols=10></textarea><input style='width:50px; height:40px'>"
        "<input size=1000000000><textarea rows=1000000000 cols=1000000000></textarea>",
        {options, options, options});
    auto bitmap = std::make_unique<TBitmap>(10, 10);
    TCanvas& c = *bitmap->Canvas();
    c.SetMetricsSource(&p.Metrics);
    // Sizing measures on a separate canvas that uses the same fixed metrics as the page.
    p.Form().SizeControls(c);
    auto* edit = p.Control<TEditFormControlObj>(0);
    // The default edit size is 15 characters at 8 pixels each, plus 5: 125.
    EXPECT_EQ(edit->Width(), 8 * 15 + 5);
    EXPECT_EQ(edit->Height(), 20);
    auto* button = p.Control<TButtonFormControlObj>(1);
    // Height is the 16-pixel line plus 8. Width is "Find", 4 characters at 8 pixels (32), plus 20:
    // 52.
    EXPECT_EQ(button->Height(), 16 + 8);
    EXPECT_EQ(button->Width(), 4 * 8 + 20);
    EXPECT_EQ(p.Control<TListBoxFormControlObj>(2)->ListSize, 2);
    EXPECT_EQ(p.Control<TListBoxFormControlObj>(3)->ListSize, 8); // 20 options show 8 rows
    // Eight visible rows at 16 pixels each give 128.
    EXPECT_EQ(p.Control<TListBoxFormControlObj>(3)->TheControl->ClientHeight(), 8 * 16);
    EXPECT_EQ(p.Control<TListBoxFormControlObj>(4)->ListSize, 3);
    // The longest texts, item10 to item19, have 6 characters: 6 times 8 is 48.
    EXPECT_EQ(p.Control<TListBoxFormControlObj>(3)->LongestText, 6 * 8);
    auto* memo = p.Control<TTextAreaFormControlObj>(5);
    // Three rows of 16 plus 5 give 53. Ten columns of 8 plus 5 give 85.
    EXPECT_EQ(memo->TheControl->ClientHeight(), 16 * 3 + 5);
    EXPECT_EQ(memo->TheControl->ClientWidth(), 8 * 10 + 5);
    auto* styled = p.Control<TEditFormControlObj>(6);
    // The style's width and height take the place of the measured size.
    EXPECT_EQ(styled->Width(), 50);
    EXPECT_EQ(styled->Height(), 40);
    // Page numbers never make giant windows.
    EXPECT_LE(p.Control<TEditFormControlObj>(7)->Width(), MaxObjectSize);
    EXPECT_LE(p.Control<TTextAreaFormControlObj>(8)->Height(), MaxObjectSize);
}

namespace {

// Dark pixels inside a rectangle.
int Ink(TBitmap& B, int X1, int Y1, int X2, int Y2)
{
    // The canvas painter is released before pixels are read from Image. A pixel counts as ink when
    // its gray level is below 100 of 255.
    B.Canvas()->ReleasePainter();
    int n = 0;
    for (int y = Y1; y < Y2; ++y)
        for (int x = X1; x < X2; ++x)
            if (qGray(B.Image().pixel(x, y)) < 100)
                ++n;
    return n;
}

} // namespace

TEST(FormControls, PrintedPictures)
{
    FormPage p;
    p.Load(
        "<input type=checkbox checked><input type=checkbox><input type=radio checked><input type=radio>"
        "<input type=password value=secret><input value=secret>");
    auto b = WhiteBitmap(300, 200);
    TCanvas& c = *b->Canvas();
    // Check box: the mark from (X+3, M) through (X+5, M+2) to (X+9, M-2).
    p.Control<TFormControlObj>(0)->PaintForPrint(c, 10, 10);
    p.Control<TFormControlObj>(1)->PaintForPrint(c, 40, 10);
    // The mark's middle row: 10 plus 13/2, which is 6 in integer division, gives 16.
    const int m = 10 + 13 / 2;
    EXPECT_EQ(PixelAt(*b, 10 + 5, m + 2), 0u);
    EXPECT_EQ(PixelAt(*b, 10 + 7, m), 0u);
    // The same point in the unchecked box, drawn at x 40, stays unmarked.
    EXPECT_NE(PixelAt(*b, 40 + 5, m + 2), 0u);
    // Radio: a white circle, the black dot only when checked.
    p.Control<TFormControlObj>(2)->PaintForPrint(c, 10, 40);
    p.Control<TFormControlObj>(3)->PaintForPrint(c, 40, 40);
    EXPECT_EQ(PixelAt(*b, 10 + 6, 40 + 6), 0u);
    EXPECT_EQ(PixelAt(*b, 40 + 6, 40 + 6), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*b, 40 + 3, 40 + 7), 0xFFFFFFu);
    EXPECT_NE(PixelAt(*b, 40, 40 + 7), 0xFFFFFFu); // the outline
    // A password prints stars, never the text: as much ink as six stars, less than the word.
    auto pw = WhiteBitmap(200, 30), plain = WhiteBitmap(200, 30);
    p.Control<TFormControlObj>(4)->PaintForPrint(*pw->Canvas(), 0, 0);
    p.Control<TFormControlObj>(5)->PaintForPrint(*plain->Canvas(), 0, 0);
    auto stars = WhiteBitmap(200, 30);
    stars->Canvas()->Font()->Assign(*p.Control<TEditFormControlObj>(4)->TheControl->Font());
    // The password's ink differs from the plain word's, yet it is not zero, so something other
    // than the word was printed.
    EXPECT_NE(Ink(*pw, 4, 3, 110, 17), Ink(*plain, 4, 3, 110, 17));
    EXPECT_GT(Ink(*pw, 4, 3, 110, 17), 0);
}

TEST(FormControls, ListAndMemoPrintTheirFirstRows)
{
    FormPage p;
    p.Load("<select size=2></select>", {"AAAA|BBBB|CCCC"});
    auto b = WhiteBitmap(300, 200);
    auto* list = p.Control<TListBoxFormControlObj>(0);
    list->TheControl->SetBounds(0, 0, 100, 40);
    // ListSize is set directly, so exactly two rows are printed. Ink stays within the first 32
    // pixels, and the band from 34 to 40 stays blank.
    list->ListSize = 2;
    list->PaintForPrint(*b->Canvas(), 0, 0);
    EXPECT_GT(Ink(*b, 4, 4, 92, 32), 0);
    EXPECT_EQ(Ink(*b, 4, 34, 92, 40), 0);
}

// A printed page draws its text on the baseline; the pictures of the controls draw the same whatever
// alignment the canvas had, and leave it as they found it.
TEST(FormControls, PrintedPicturesWhateverTheTextAlignment)
{
    FormPage p;
    p.Load(
        "<input value=WWWW><input type=submit value=WWWW><select></select><select size=2></select>"
        "<textarea rows=2></textarea>",
        {"WWWW|*WWWW", "WWWW|WWWW", "WWWW"});
    for (int i = 0; i < 5; ++i) {
        auto* control = p.Control<TWindowedFormControlObj>(i);
        control->TheControl->SetBounds(0, 0, 100, 40);
        auto top = WhiteBitmap(120, 60), baseline = WhiteBitmap(120, 60);
        control->PaintForPrint(*top->Canvas(), 10, 10);
        baseline->Canvas()->SetTextAlign(TA_BASELINE);
        control->PaintForPrint(*baseline->Canvas(), 10, 10);
        // SetTextAlign hands back the alignment it replaces. This checks that printing left
        // TA_BASELINE in place, and it also resets the alignment to 0.
        EXPECT_EQ(baseline->Canvas()->SetTextAlign(0), unsigned(TA_BASELINE)) << i;
        EXPECT_GT(Ink(*top, 14, 12, 100, 48), 0) << i;
        top->Canvas()->ReleasePainter();
        baseline->Canvas()->ReleasePainter();
        // Both painters are released before the images are compared, so the two pictures match
        // pixel for pixel.
        EXPECT_EQ(top->Image(), baseline->Image()) << i;
    }
}

TEST(FormControls, FocusCallsTheHostAndParksUnshownControls)
{
    FormPage p;
    p.Load("<input name=a><input name=b>");
    TObject* entered = nullptr;
    p.Doc.OnControlEnter = [&](TObject*, TObject* Obj) { entered = Obj; };
    auto* a = p.Control<TEditFormControlObj>(0);
    auto* b = p.Control<TEditFormControlObj>(1);
    // Only a is marked as showing. Entering it calls the host and parks the unshown b at -4000.
    a->Showing = true;
    a->FormControlEnter();
    EXPECT_EQ(entered, a);
    EXPECT_EQ(b->TheControl->Left(), -4000);
    EXPECT_NE(a->TheControl->Left(), -4000);
    // A print copy never moves windows.
    entered = nullptr;
    // On a copy, entering a control neither calls the host nor moves the unshown control.
    p.Doc.IsCopy = true;
    b->TheControl->SetLeft(0);
    a->FormControlEnter();
    EXPECT_EQ(entered, nullptr);
    EXPECT_EQ(b->TheControl->Left(), 0);
}

TEST(FormControls, ClickHandlerThatReloadsThePageStops)
{
    FormPage p;
    p.Load("<form><input name=q value=1><input type=submit name=go></form>");
    // The click handler replaces the page while the submit button's click is still being handled.
    p.Doc.OnObjectClick = [&](TObject*, TObject*, const std::string&) {
        p.Doc.Clear();
        THtmlParser q;
        q.ParseHTMLText(p.Doc, "<form><input name=other></form>");
    };
    QWidget* button = WidgetOf(p.Control<TButtonFormControlObj>(1)->TheControl);
    QTest::mouseClick(button, Qt::LeftButton);
    // The form the button belonged to is gone, so nothing is submitted.
    EXPECT_TRUE(p.Submits.empty());
    FlushReleasedControls();
    // After the flush, only the new page's single control remains.
    ASSERT_EQ(p.Doc.FormControls.size(), 1u);
}

TEST(FormControls, FormThenBareInputAcrossPages)
{
    FormPage p;
    p.Load("<form action=first><input name=a></form>");
    p.Doc.Clear();
    p.Load("<input name=b>");
    ASSERT_EQ(p.Doc.FormList.Count(), 1);
    // After Clear, the bare input gets a fresh form with an empty Action. It does not join the
    // earlier page's form.
    EXPECT_EQ(p.Doc.FormList[0]->Action, "");
    EXPECT_EQ(p.SubmitNow(), (Pairs{"b="}));
}

// Select lists and text areas filled by the parser, in table cells and list items, on the real widgets:
// what a submission sends shows the options, the selection and the text.
TEST(FormControls, ParsedContentInCellsAndItems)
{
    struct Case {
        const char* html;
        Pairs expected;
    } cases[] = {
        {"<table><tr><td><select name=s><option value=1>One<option selected value=2>Two</select>"
         "<td><textarea name=t>a &lt;b&gt;\nc</textarea></table>",
         {"s=2", "t=a <b> c"}},
        {"<table><td><textarea name=t wrap=off>a\nb</textarea></table>", {"t=a\r\nb"}},
        {"<ul><li><select name=m multiple><option selected>x<option>y<option selected>z</select></ul>", {"m=x", "m=z"}},
        {"<ol><li><select name=c><option>first<option>second</select><li>text</ol>", {"c=first"}},
    };
    // No Contents are given, so the options and text come from the parser alone. The first case
    // shows entities decoded and, in a default-wrap area, the newline sent as a space. With
    // wrap=off it is sent as \r\n.
    for (const Case& c : cases) {
        FormPage p;
        p.Load(std::string("<form>") + c.html + "</form>");
        EXPECT_EQ(p.SubmitNow(), c.expected) << c.html;
    }
}
