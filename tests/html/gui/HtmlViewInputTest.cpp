// The viewer's input offscreen with QTest: link clicks against drags, word selection, auto-scroll steps
// with an injected clock, the wheel and the keys, hover leave, right clicks; following links and
// expanding their names; the visited list and the history; form submissions after the click.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "html/DocBlocks.h"
#include "html/DocObjects.h"
#include "html/ViewerRules.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/HtmlView.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Keyboard.h"
#include "tests/support/TempFolder.h"

namespace {

// The run's folder, with a subfolder "sub"; removed at the end of the run.
std::string Dir()
{
    // The folder is a function-local static, so it is created on the first call of Dir and then
    // shared by every test of the run.
    static const kovra_test::TempFolder folder("kovra-viewin");
    // The static bool makes "sub" get created once, right after the folder exists.
    // create_directory returns false when the folder is already there, so the result is ignored.
    static const bool made = std::filesystem::create_directory(folder / "sub");
    (void)made;
    return folder.path();
}

// Writes Text byte for byte, with no newline translation, to Name under the run's folder and
// returns the full path. Name may start with "sub/" because that folder always exists.
std::string Write(const std::string& Name, const std::string& Text)
{
    const std::string path = Dir() + "/" + Name;
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << Text;
    return path;
}

// Builds N paragraphs, each an anchor named s0..sN-1 with the text "para i". Tests use it to make
// pages tall enough to scroll and to give links anchors to reach.
std::string Paragraphs(int N)
{
    std::string s;
    for (int i = 0; i < N; ++i)
        s += "<p><a name=\"s" + std::to_string(i) + "\">para " + std::to_string(i) + "</a></p>";
    return s;
}

// Each test gets a 400 x 300 viewer on a form, with fixed text metrics and with the clock and the
// cursor read from fixture fields, so timers and hovering can be driven step by step without real
// time.
struct InputFixture : ::testing::Test {
    TForm Form{nullptr};
    THtmlView* V = nullptr;
    // The tests place points at 10 + column * 8: a left margin of 10 px plus 8 px for each
    // character under these metrics.
    TFixedTextMetrics Metrics{8, 16, 4};
    // Cursor and Now are read through the lambdas set up in SetUp, so a test moves the mouse or
    // advances the clock just by assigning to them before the next call.
    TPoint Cursor{0, 0};
    int64_t Now = 0;

    void SetUp() override
    {
        Form.SetBounds(0, 0, 420, 320);
        // The viewer is created with the form as its owner and is also given the form as its
        // parent, so it is shown inside the form.
        V = new THtmlView(&Form);
        V->SetParent(&Form);
        // The metrics are set before any load, so every layout in these tests uses the same fixed
        // character widths whatever fonts are installed.
        V->SetTextMetrics(&Metrics);
        V->SetBounds(0, 0, 400, 300);
        V->TickCount = [this] { return Now; };
        V->CursorPos = [this] { return Cursor; };
        // The form must be shown so that its Qt widgets exist, can take focus and events, and can
        // be grabbed.
        Form.Show();
    }
    // A test's dialog responder captures that test's locals, so it is removed here and cannot run
    // after the test has ended.
    void TearDown() override { SetDialogResponder(nullptr); }
    // Loads the page from memory and then paints it at once, so hit tests in the test body answer
    // from this page's places.
    void LoadHtml(const std::string& Html)
    {
        TStringList s;
        s.SetText(Html);
        V->LoadFromStrings(s);
        Paint();
    }
    // Hit tests answer from the places the last paint recorded.
    void Paint() { (void)V->PaintPanel().Widget()->grab(); }
    // Qt delivers mouse events for a scroll area to its viewport, so the QTest events are sent
    // there and not to the scroll area itself.
    QWidget* Panel() { return static_cast<QAbstractScrollArea*>(V->PaintPanel().Widget())->viewport(); }
    // The panel point of a document character (its caret place, one pixel into it).
    QPoint At(int Index)
    {
        // CaretToPoint gives document coordinates. The scroll position is subtracted below to turn
        // y into a panel coordinate.
        int x = 0, y = 0;
        EXPECT_TRUE(V->SectionList().CaretToPoint(nullptr, Index, x, y));
        return QPoint(x + 1 + Index * 0, y - V->VScrollPos() + 4);
    }
};

using ViewerInput = InputFixture;

// The text of the document's characters from Start to End.
std::string Chars(THtmlView& V, int Start, int End)
{
    std::string s;
    for (int i = Start; i < End; ++i) {
        char c = 0;
        TSectionBase* item = nullptr;
        if (V.SectionList().CharAtCaret(i, c, item))
            s += c;
    }
    return s;
}

} // namespace

TEST_F(ViewerInput, ClickFollowsALinkOnceAndADragSelects)
{
    // A link on the first line followed by 80 paragraphs, so that "#s1" names an anchor on a page
    // that can scroll.
    LoadHtml("<p><a href=\"#s1\">go there now</a></p>" + Paragraphs(80));
    int clicks = 0;
    // Setting Handled keeps the viewer from following the link itself (FollowLinkTable checks the
    // same), so the test only counts the calls.
    V->OnHotSpotClick = [&](TObject*, const std::string& Src, bool& Handled) {
        ++clicks;
        EXPECT_EQ(Src, "#s1");
        Handled = true;
    };
    // A point inside the link's text on the first line.
    const QPoint p(30, 24);
    // The move comes before the press, so the viewer already knows the link is under the mouse
    // when the click arrives.
    QTest::mouseMove(Panel(), p);
    QTest::mousePress(Panel(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(Panel(), Qt::LeftButton, {}, p);
    EXPECT_EQ(clicks, 1);
    // A drag that selects text ends without following the link.
    QTest::mousePress(Panel(), Qt::LeftButton, {}, QPoint(20, 24));
    QTest::mouseMove(Panel(), QPoint(90, 24));
    // A move event built by hand that has the left button in its buttons, so the viewer sees a
    // drag with the button held rather than a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 24), Panel()->mapToGlobal(QPointF(90, 24)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Panel(), &move);
    QTest::mouseRelease(Panel(), Qt::LeftButton, {}, QPoint(90, 24));
    EXPECT_EQ(clicks, 1);
    // The drag from x 20 to x 90 selected a range, and the release ended it without a second link
    // call.
    EXPECT_LT(V->SectionList().SelStart, V->SectionList().SelEnd);
}

TEST_F(ViewerInput, BackwardDragsGiveOrderedSelections)
{
    LoadHtml("<p>alpha beta gamma delta</p>");
    // The handlers are called directly, without Qt. The press at x 150 and the move back to x 20
    // make a drag from right to left.
    V->PanelMouseDown(V, mbLeft, TShiftState(ssLeft), 150, 24);
    V->PanelMouseMove(V, TShiftState(ssLeft), 20, 24);
    V->PanelMouseUp(V, mbLeft, TShiftState(), 20, 24);
    EXPECT_LT(V->SectionList().SelStart, V->SectionList().SelEnd);
    // With NoSelect no selection is made, and switching it on clears the selection.
    V->SetNoSelect(true);
    // Turning NoSelect on drops the selection from the drag above, so both ends read -1.
    EXPECT_EQ(V->SectionList().SelStart, -1);
    EXPECT_EQ(V->SectionList().SelEnd, -1);
    V->PanelMouseDown(V, mbLeft, TShiftState(ssLeft), 20, 24);
    V->PanelMouseMove(V, TShiftState(ssLeft), 150, 24);
    V->PanelMouseUp(V, mbLeft, TShiftState(), 150, 24);
    // The same drag from left to right now leaves the ends equal, which means nothing is selected.
    EXPECT_EQ(V->SectionList().SelStart, V->SectionList().SelEnd);
}

TEST_F(ViewerInput, DoubleClickSelectsTheWordUnderIt)
{
    // "foo_bar" (the underscore ends a word), a Cyrillic word, and a word at a section's end.
    LoadHtml("<p>foo_bar \xEF\xF0\xE8\xE2\xE5\xF2 end</p><p>next</p>");
    struct Case {
        int X;
        const char* Word;
    } cases[] = {{10 + 5 * 8, "bar"}, {10 + 9 * 8, "\xEF\xF0\xE8\xE2\xE5\xF2"}, {10 + 17 * 8, "end"}};
    for (const Case& c : cases) {
        // y 24 lies on the first line, where all three words are.
        V->PanelDoubleClick(TShiftState(), c.X, 24);
        // The expected word is streamed into the failure message so that a failure names its case.
        EXPECT_EQ(Chars(*V, V->SectionList().SelStart, V->SectionList().SelEnd), c.Word) << c.Word;
    }
    // A double click straight after a link click does nothing.
    LoadHtml("<p><a href=\"x.txt\">linked</a> plain</p>");
    // A click on "linked" immediately followed by a double click at the same point must leave the
    // ends equal, so no word is selected.
    V->PanelMouseDown(V, mbLeft, TShiftState(ssLeft), 20, 24);
    V->PanelMouseUp(V, mbLeft, TShiftState(), 20, 24);
    V->PanelDoubleClick(TShiftState(), 20, 24);
    EXPECT_EQ(V->SectionList().SelStart, V->SectionList().SelEnd);
}

TEST_F(ViewerInput, KeysScrollAfterADoubleClick)
{
    LoadHtml(Paragraphs(200));
    // The window is made active and the test asserts on it, because the key clicks below go to the
    // focused widget and would be lost in an inactive window.
    Form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    // A real double click through Qt selects the word under it and leaves the focus inside the
    // viewer.
    QTest::mouseDClick(Panel(), Qt::LeftButton, {}, QPoint(20, 24));
    ASSERT_NE(V->SectionList().SelStart, V->SectionList().SelEnd); // the word is selected
    // The keys go where the focus is, as a user's do.
    for (const auto& [key, want] : {std::pair{Qt::Key_Down, 16},
                                    {Qt::Key_PageDown, 16 + V->PaintPanel().Height() - 16},
                                    {Qt::Key_PageUp, 16},
                                    {Qt::Key_Up, 0}}) {
        // The key goes to whichever widget holds the focus after the double click, as a real key
        // press would.
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(V->VScrollPos(), want) << key;
    }
}

TEST_F(ViewerInput, WordsStopAtTheEndOfTheirSection)
{
    // The two paragraphs lie next to each other in the document, so the word found at x 12 must
    // stop at the end of the first one and not run on into "bbb".
    LoadHtml("<p>aaa</p><p>bbb</p>");
    int st = 0, en = 0;
    std::string word;
    ASSERT_TRUE(V->GetWordAt(12, 24, st, en, word));
    EXPECT_EQ(word, "aaa");
}

TEST(ViewerRulesInput, AutoScrollSteps)
{
    struct Sel {
        int Y, Step;
    } sel[] = {{-16, -128}, {-15, -16}, {0, -16}, {1, 16}, {315, 16}, {316, 128}};
    for (const Sel& c : sel)
        EXPECT_EQ(SelectionAutoScrollStep(c.Y, 300, 16), c.Step) << c.Y;
    struct Pan {
        int D, Step;
    } pan[] = {{-61, -32}, {-60, -8}, {-21, -8}, {-20, 0}, {20, 0}, {21, 8}, {60, 8}, {61, 32}};
    for (const Pan& c : pan)
        EXPECT_EQ(PanAutoScrollStep(c.D), c.Step) << c.D;
}

TEST_F(ViewerInput, AutoScrollStepsOncePer100msAndStopsAtRelease)
{
    LoadHtml(Paragraphs(200));
    // The left press at y 100 starts a selection. The move that follows, with the button held and
    // the cursor outside the panel, turns auto-scroll on.
    V->PanelMouseDown(V, mbLeft, TShiftState(ssLeft), 20, 100);
    Cursor = {20, 310}; // below the panel, within 15 px of it: one line per step
    V->PanelMouseMove(V, TShiftState(ssLeft), Cursor.X, Cursor.Y);
    ASSERT_TRUE(V->AutoScrolling());
    // The first tick scrolls at once, because 1000 ms have passed since the clock's start at 0.
    Now = 1000;
    V->AutoScrollTick();
    EXPECT_EQ(V->VScrollPos(), 16);
    Now = 1050;
    // At 1050 ms only 50 ms have passed since the last step, less than the 100 ms between steps,
    // so the position stays at 16.
    V->AutoScrollTick(); // too soon
    EXPECT_EQ(V->VScrollPos(), 16);
    Now = 1100;
    // The tick reads the cursor through CursorPos when it runs, so moving it to 100 px below the
    // panel raises the next step to 128.
    Cursor = {20, 400}; // far below: eight lines
    V->AutoScrollTick();
    EXPECT_EQ(V->VScrollPos(), 16 + 128);
    // Releasing the button ends auto-scroll, so the tick at 2000 ms moves nothing.
    V->PanelMouseUp(V, mbLeft, TShiftState(), Cursor.X, Cursor.Y);
    EXPECT_FALSE(V->AutoScrolling());
    Now = 2000;
    V->AutoScrollTick();
    EXPECT_EQ(V->VScrollPos(), 16 + 128);
}

TEST_F(ViewerInput, PanningStatesAndSpeeds)
{
    LoadHtml(Paragraphs(200));
    // A middle press and release at the same point leave the viewer in panning mode, with (50,
    // 100) as the point that distances are measured from.
    V->PanelMouseDown(V, mbMiddle, TShiftState(ssMiddle), 50, 100);
    V->PanelMouseUp(V, mbMiddle, TShiftState(), 50, 100);
    EXPECT_TRUE(V->Panning()); // a middle click without movement stays in panning
    // The cursor is 70 px below the starting point, more than 60, so the next tick steps 32 px
    // down and the cursor shows the downward direction.
    Cursor = {50, 170};
    V->PanelMouseMove(V, TShiftState(), Cursor.X, Cursor.Y);
    Now = 500;
    V->AutoScrollTick();
    EXPECT_EQ(V->VScrollPos(), 32);
    EXPECT_EQ(V->PaintPanel().Cursor(), DownOnlyCursor);
    // The cursor is now 40 px above the starting point, which gives a step of 8 up: from 32 to 24,
    // with the upward cursor.
    Cursor = {50, 60};
    Now = 600;
    V->AutoScrollTick();
    EXPECT_EQ(V->VScrollPos(), 24);
    EXPECT_EQ(V->PaintPanel().Cursor(), UpOnlyCursor);
    // Any key leaves panning; so does the next press.
    WORD key = VK_SHIFT;
    V->Perform(WM_KEYDOWN, key, 0);
    EXPECT_FALSE(V->Panning());
    // A new middle press, followed at once by a left press, ends up neither panning nor
    // auto-scrolling.
    V->PanelMouseDown(V, mbMiddle, TShiftState(ssMiddle), 50, 100);
    V->PanelMouseDown(V, mbLeft, TShiftState(ssLeft), 50, 100);
    EXPECT_FALSE(V->Panning());
    EXPECT_FALSE(V->AutoScrolling());
}

TEST_F(ViewerInput, WheelAndKeysScrollAndClamp)
{
    LoadHtml(Paragraphs(200));
    // The largest scroll position: the document's height less the panel's height.
    const int range = V->DocHeight() - V->PaintPanel().Height();
    V->SetFocus();
    // A wheel delta of -120 is one notch toward the reader, and the view moves down 60 px.
    QWheelEvent down(QPointF(10, 10), Panel()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Panel(), &down);
    EXPECT_EQ(V->VScrollPos(), 60);
    // +240 is two notches up, which would move 120 px. The view is only at 60, so the position
    // stops at 0.
    QWheelEvent up(QPointF(10, 10), Panel()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Panel(), &up);
    EXPECT_EQ(V->VScrollPos(), 0);
    struct Step {
        WORD Key;
        int Want;
    } steps[] = {{VK_DOWN, 16},   {VK_DOWN, 32},    {VK_UP, 16},  {VK_NEXT, 16 + V->PaintPanel().Height() - 16},
                 {VK_END, range}, {VK_DOWN, range}, {VK_HOME, 0}, {VK_UP, 0}};
    for (const Step& s : steps) {
        V->Perform(WM_KEYDOWN, s.Key, 0);
        EXPECT_EQ(V->VScrollPos(), s.Want) << s.Key;
    }
}

TEST_F(ViewerInput, HorizontalKeysMoveFifteenAndClamp)
{
    // 200 characters in a preformatted line, 1600 px wide, are more than the panel can show, so
    // the page scrolls sideways.
    LoadHtml("<pre>" + std::string(200, 'w') + "</pre>");
    V->Perform(WM_KEYDOWN, VK_RIGHT, 0);
    // A horizontal key step is 15 px. Two steps left from 15 stop at 0 instead of going to -15.
    EXPECT_EQ(V->HScrollPos(), 15);
    V->Perform(WM_KEYDOWN, VK_LEFT, 0);
    V->Perform(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(V->HScrollPos(), 0);
}

TEST_F(ViewerInput, HoverReportsChangesAndLeave)
{
    LoadHtml("<p><a href=\"one.htm\">one</a> gap <a href=\"two.htm\">two</a></p>");
    std::vector<std::string> covered;
    V->OnHotSpotCovered = [&](TObject*, const std::string& Src) { covered.push_back(Src); };
    // x 14 lies inside "one", which covers x 10 to 34. The move at x 16 below is still on the same
    // link.
    V->PanelMouseMove(V, TShiftState(), 14, 24);
    V->PanelMouseMove(V, TShiftState(), 16, 24); // the same link: no event
    // Column 9 is inside "two" in "one gap two", so the hovered link changes and the hover timer
    // runs.
    V->PanelMouseMove(V, TShiftState(), 10 + 9 * 8 + 2, 24);
    EXPECT_TRUE(V->HoverTimer().Enabled());
    bool over = true;
    // The timer asks CursorOverPanel on each tick. While it answers true nothing is reported. Once
    // it answers false the viewer reports an empty source, clears URL and stops the timer.
    V->CursorOverPanel = [&] { return over; };
    V->HoverTimerTick(V);
    over = false;
    V->HoverTimerTick(V);
    EXPECT_EQ(covered, (std::vector<std::string>{"one.htm", "two.htm", ""}));
    EXPECT_EQ(V->URL(), "");
    EXPECT_FALSE(V->HoverTimer().Enabled());
}

TEST_F(ViewerInput, RightClickFillsItsParameters)
{
    LoadHtml("<p><a href=\"dest.htm\" target=\"side\">words here</a></p>");
    TRightClickParameters got;
    int calls = 0;
    V->OnRightClick = [&](TObject*, TRightClickParameters& P) {
        ++calls;
        got.URL = P.URL;
        got.Target = P.Target;
        got.ClickWord = P.ClickWord;
        got.Image = P.Image;
    };
    // Column 7 is the first 'e' of "here" in "words here". A right-button release by itself
    // reports the link, its target and the clicked word, with no image.
    V->PanelMouseUp(V, mbRight, TShiftState(), 10 + 7 * 8 + 2, 24);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.URL, "dest.htm");
    EXPECT_EQ(got.Target, "side");
    EXPECT_EQ(got.ClickWord, "here");
    EXPECT_EQ(got.Image, nullptr);
}

TEST_F(ViewerInput, FollowLinkTable)
{
    // Two 150-paragraph pages, a text file and a 2 x 2 bitmap, all in the run's folder, which is
    // where the relative links below resolve.
    const std::string a = Write("a.htm", Paragraphs(150));
    const std::string b = Write("b.htm", Paragraphs(150));
    Write("n.txt", "text");
    TBitmap pic(2, 2);
    pic.SaveToFile(Dir() + "/p.bmp");
    // The history records only when its maximum is above 0, so a limit of 10 is set before the
    // first load.
    V->SetHistoryMaxCount(10);
    V->LoadFromFile(a);
    Paint();
    struct Case {
        const char* Url;
        std::string File, Visited, Top;
        int Type;
    } cases[] = {
        {"#s100", a, a + "#s100", "s100", 0},   {"b.htm#s90", b, b + "#s90", "s90", 0},
        {"a.htm#s50", a, a + "#s50", "s50", 0}, {"p.bmp", Dir() + "/p.bmp", "", "", 2},
        {"n.txt", Dir() + "/p.bmp", "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url);
        // a.htm is loaded again, so this link points into the file already shown. History is
        // counted after this load, so only the follow itself is measured.
        if (std::string(c.Url) == "a.htm#s50")
            V->LoadFromFile(a);
        const int history = V->History().Count();
        V->PanelMouseMove(V, TShiftState(), 0, 0);
        // FollowLink acts on the URL the viewer holds, and the test writes that URL directly.
        const_cast<std::string&>(V->URL()) = c.Url;
        V->FollowLink();
        EXPECT_EQ(V->CurrentFile(), c.File);
        EXPECT_EQ(V->CurrentFileType(), c.Type);
        if (!c.Visited.empty()) {
            EXPECT_EQ(V->Visited().Strings(0), c.Visited);
        }
        if (!c.Top.empty()) {
            TIDObject* anchor = V->SectionList().IDNameList.Find(c.Top);
            ASSERT_NE(anchor, nullptr);
            // The view stops at the anchor's y, capped at the last position the document can
            // scroll to, so an anchor near the end lies below the top of the view.
            EXPECT_EQ(V->VScrollPos(), std::min(anchor->AnchorY(), V->DocHeight() - V->PaintPanel().Height()));
        }
        // Each case adds one history entry except "n.txt", which leaves the viewer on the picture
        // and adds nothing.
        if (std::string(c.Url) != "n.txt")
            EXPECT_EQ(V->History().Count(), history + 1);
        else
            EXPECT_EQ(V->History().Count(), history);
    }
    // Handled stops the link.
    V->OnHotSpotClick = [](TObject*, const std::string&, bool& Handled) { Handled = true; };
    const_cast<std::string&>(V->URL()) = "b.htm";
    V->FollowLink();
    EXPECT_EQ(V->CurrentFile(), Dir() + "/p.bmp");
}

TEST_F(ViewerInput, LinksToElementIdsScrollToTheElement)
{
    // Ids on blocks, inline elements and empty anchors, each far down the page.
    const char* const ids[] = {"e_p", "e_div", "e_a", "e_span", "e_h2"};
    LoadHtml(Paragraphs(60) + "<p id=e_p>alpha</p>" + Paragraphs(20) + "<div id=e_div>bravo</div>" + Paragraphs(20) +
             "<p>x <a id=e_a></a>charlie</p>" + Paragraphs(20) + "<p>in <span id=e_span>delta</span></p>" +
             Paragraphs(20) + "<h2 id=e_h2>echo</h2>" + Paragraphs(60));
    std::string text; // the document's characters by index ('?' where none)
    char c = 0;
    // The loop's step resets c, so any index where CharAtCaret finds nothing becomes '?'. Because
    // of this, a position in text is the same as a document index.
    for (TSectionBase* item = nullptr; text.size() < 100000; c = 0) {
        V->SectionList().CharAtCaret(static_cast<int>(text.size()), c, item);
        text += c ? c : '?';
    }
    const char* const words[] = {"alpha", "bravo", "charlie", "delta", "echo"};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        SCOPED_TRACE(ids[i]);
        // The word's first index gives its document y through CaretToPoint. After following "#id",
        // the view's top must equal that y.
        const int index = static_cast<int>(text.find(words[i]));
        int x = 0, y = 0;
        ASSERT_TRUE(V->SectionList().CaretToPoint(nullptr, index, x, y));
        // The view is put back at the top before each link, so a move to the element can be seen.
        V->SetVScrollPos(0);
        const_cast<std::string&>(V->URL()) = std::string("#") + ids[i];
        V->FollowLink();
        EXPECT_GT(y, 0);
        EXPECT_EQ(V->VScrollPos(), y);
    }
}

TEST_F(ViewerInput, LinksToCyrillicNamesReachTheirFilesOnDisk)
{
    // Names on disk are UTF-8; the page's text is in the code page, or escaped as UTF-8.
    const std::string page = Write("\xD0\xBA.htm", "<p>x</p>");              // "к.htm"
    const std::string second = Write("\xD0\xB2\xD1\x82.htm", Paragraphs(3)); // "вт.htm"
    TBitmap pic(2, 2);
    pic.SaveToFile(Dir() + "/\xD1\x80.bmp"); // "р.bmp"
    V->LoadFromFile(page);
    Paint();
    const struct {
        const char* Url;
        std::string File;
        int Type;
    } cases[] = {
        {"\xE2\xF2.htm#s2", second, 0},
        {"./%D0%BA.htm", page, 0},
        {"\xF0.bmp", Dir() + "/\xD1\x80.bmp", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        // Each link writes a name in a different form from the UTF-8 on disk: in the code page,
        // percent-escaped, or as a picture name. Each must still reach the file.
        const_cast<std::string&>(V->URL()) = c.Url;
        V->FollowLink();
        EXPECT_EQ(V->CurrentFile(), c.File);
        EXPECT_EQ(V->CurrentFileType(), c.Type);
    }
    // The one-picture document found its picture by the name from the disk.
    bool loaded = false;
    // Walks the top-level blocks down into their cells' sections and floats. loaded ends up true
    // only if the last image found did not fail to load.
    for (const auto& item : V->SectionList())
        if (auto* b = dynamic_cast<TBlock*>(item.get()); b && b->MyCell())
            for (const auto& inner : *b->MyCell())
                if (auto* text = dynamic_cast<TSection*>(inner.get()))
                    for (const auto& f : text->Floats())
                        if (auto* img = dynamic_cast<TImageObj*>(f.get()))
                            loaded = !img->LoadFailed;
    EXPECT_TRUE(loaded);
}

TEST_F(ViewerInput, MissingLinkedFileReachesTheUserAsAMessage)
{
    const std::string a = Write("m.htm", "<p><a href=\"c.htm\">missing</a></p>");
    V->LoadFromFile(a);
    Paint();
    std::vector<std::string> shown;
    // The responder records each message and answers OK, so the test sees the message without a
    // real dialog.
    SetDialogResponder([&](TDialogRequest& R) {
        shown.push_back(R.text);
        R.result = IDOK;
        return true;
    });
    const QPoint p(20, 24);
    // A real click on the link to the missing c.htm.
    QTest::mousePress(Panel(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(Panel(), Qt::LeftButton, {}, p);
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 is a prefix test: the message must start with the text and the full
    // expanded path.
    EXPECT_EQ(shown[0].rfind("Can't locate file: " + Dir() + "/c.htm", 0), 0u) << shown[0];
    EXPECT_EQ(V->CurrentFile(), a);
    // %00 decodes to a NUL: a missing file, not the file named by the part before it.
    const_cast<std::string&>(V->URL()) = "m.htm%00.htm";
    // Called directly, FollowLink lets the error out as an exception, while the click above
    // reached the user as a message.
    EXPECT_THROW(V->FollowLink(), EInOutError);
}

TEST_F(ViewerInput, ExpandFileNameTable)
{
    V->LoadFromFile(Write("base.htm", "<p>x</p>"));
    struct Case {
        const char* Base;
        const char* Root;
        const char* Name;
        std::string Want;
    } cases[] = {
        {"", "", "c.htm", Dir() + "/c.htm"},
        {"", "", " sub/my%20page.htm ", Dir() + "/sub/my page.htm"},
        {"file:///srv/site/index.htm", "", "c.htm", "/srv/site/c.htm"},
        {"DosPath", "", "rel/c.htm", "rel/c.htm"},
        {"", "/var/www", "/pics/a.gif", "/var/www/pics/a.gif"},
        {"", "", "file:///tmp/x.htm", "/tmp/x.htm"},
    };
    for (const Case& c : cases) {
        V->SetBase(c.Base);
        V->SetServerRoot(c.Root);
        EXPECT_EQ(V->ExpandFileName(c.Name), c.Want) << c.Name;
    }
}

// A relative BASE is read against the folder of the page that gives it (the working folder is another),
// for the links and for the style sheets of the head; the next page, without one, links from its own.
TEST_F(ViewerInput, RelativeBaseIsReadAgainstItsPage)
{
    // The working folder must differ from the page's folder. Otherwise a base read against the
    // working folder would pass by chance.
    ASSERT_NE(std::filesystem::current_path().string(), Dir());
    Write("sub/s.css", "body { background-color: #102030 }");
    const std::string target = Write("sub/c.htm", Paragraphs(3));
    V->LoadFromFile(Write("based.htm", "<base href=\"sub/\"><link rel=stylesheet href=\"s.css\"><body><p>x</p>"));
    EXPECT_EQ(V->Base(), Dir() + "/sub/");
    EXPECT_EQ(V->ExpandFileName("c.htm"), target);
    EXPECT_EQ(V->ExpandFileName("../c.htm"), Dir() + "/c.htm");
    // #102030 is stored with red in the low byte: red 0x10, green 0x20 and blue 0x30 become
    // 0x302010, with the PalRelative flag set.
    EXPECT_EQ(V->SectionList().Background, TColor(0x302010 | PalRelative));
    const_cast<std::string&>(V->URL()) = "c.htm#s2";
    V->FollowLink();
    EXPECT_EQ(V->CurrentFile(), target);

    // A second s.css in the run's folder. plain.htm has no base, so its sheet must come from here
    // and give 0x605040, not the colour in sub/.
    Write("s.css", "body { background-color: #405060 }");
    V->LoadFromFile(Write("plain.htm", "<link rel=stylesheet href=\"s.css\"><body><p>x</p>"));
    EXPECT_EQ(V->Base(), "");
    EXPECT_EQ(V->SectionList().Background, TColor(0x605040 | PalRelative));
    // Bases with a scheme or a root stay as written.
    for (const std::string base : {"file:///srv/x/", "/srv/x/", "http://h/x/"}) {
        V->LoadFromFile(Write("abs.htm", "<base href=\"" + base + "\"><p>x</p>"));
        EXPECT_EQ(V->Base(), base);
    }
}

// A link to "#name" finds its anchor also with the name's letters escaped, as UTF-8 or as the code page.
TEST_F(ViewerInput, EscapedAnchorNamesFindTheirAnchors)
{
    // "Glava 2" (Cyrillic) and a name with a real percent sign in it.
    LoadHtml(Paragraphs(60) + "<p><a name=\"\xC3\xEB\xE0\xE2\xE0 2\">far</a></p>" + Paragraphs(60) +
             "<p><a name=\"50%\">half</a></p>" + Paragraphs(60));
    const int glava = V->SectionList().IDNameList.Find("\xC3\xEB\xE0\xE2\xE0 2")->AnchorY();
    const int half = V->SectionList().IDNameList.Find("50%")->AnchorY();
    const struct {
        const char* Url;
        int Y;
    } cases[] = {
        {"#%D0%93%D0%BB%D0%B0%D0%B2%D0%B0%202", glava},
        {"#%C3%EB%E0%E2%E0%202", glava},
        {"#%c3%eb%e0%e2%e0 2", glava},
        {"#50%", half},
        {"#50%25", half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        V->SetVScrollPos(0);
        const_cast<std::string&>(V->URL()) = c.Url;
        V->FollowLink();
        EXPECT_GT(c.Y, 0);
        EXPECT_EQ(V->VScrollPos(), c.Y);
    }
    // Escapes that name no anchor leave the view where it is.
    V->SetVScrollPos(0);
    // Only part of an escaped UTF-8 name, matching no anchor, so the view stays at 0.
    const_cast<std::string&>(V->URL()) = "#%D0%93%D0";
    V->FollowLink();
    EXPECT_EQ(V->VScrollPos(), 0);
}

TEST_F(ViewerInput, VisitedListKeepsTheNewestFirst)
{
    LoadHtml("<p><a href=\"#x\">x</a></p>");
    // With a limit of 3, five entries leave only the newest three, u5 first and u3 last.
    V->SetVisitedMaxCount(3);
    for (const char* u : {"/u1", "/u2", "/u3", "/u4", "/u5"})
        V->RememberVisited(u);
    ASSERT_EQ(V->Visited().Count(), 3);
    EXPECT_EQ(V->Visited().Strings(0), "/u5");
    EXPECT_EQ(V->Visited().Strings(2), "/u3");
    // An entry that is already in the list moves to the front instead of being added again, so the
    // count stays at 3.
    V->RememberVisited("/u3");
    EXPECT_EQ(V->Visited().Strings(0), "/u3");
    EXPECT_EQ(V->Visited().Count(), 3);
    // A link of the page is marked at once, ignoring case; 0 empties the list and un-marks it.
    V->RememberVisited("#X");
    ASSERT_FALSE(V->GetLinkList().empty());
    EXPECT_TRUE(V->GetLinkList().front()->Visited);
    V->SetVisitedMaxCount(0);
    EXPECT_EQ(V->Visited().Count(), 0);
    EXPECT_FALSE(V->GetLinkList().front()->Visited);
    // A frame's viewer keeps none.
    V->SetVisitedMaxCount(5);
    TObject frame;
    // Once FrameOwner is set, the viewer records nothing, even with a limit of 5.
    V->FrameOwner = &frame;
    V->RememberVisited("/u9");
    EXPECT_EQ(V->Visited().Count(), 0);
}

TEST_F(ViewerInput, HistoryLimitsAndPositions)
{
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(Write("h" + std::to_string(i) + ".htm", Paragraphs(100)));
    int changes = 0;
    V->OnHistoryChange = [&](TObject*) { ++changes; };
    // The maximum is still 0 here, so this load adds no entry and fires no change.
    V->LoadFromFile(files[0]);
    EXPECT_EQ(V->History().Count(), 0); // HistoryMaxCount 0 records nothing
    V->SetHistoryMaxCount(3);
    // Before each load the current page is scrolled to 100 * i, so the entry for h3 holds 400 (set
    // just before h4 loads) and the entry for h2 holds 300. The four loads fire four changes.
    for (int i = 1; i < 5; ++i) {
        V->ScrollToY(100 * i);
        V->LoadFromFile(files[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(V->History().Count(), 3);
    EXPECT_EQ(V->History().Strings(0), files[4]);
    EXPECT_EQ(V->History().Strings(1), files[3]);
    // Each older entry holds where its document was left (the pages are alike).
    V->SetPosition(V->PositionHistory()[1].Pos);
    EXPECT_EQ(V->VScrollPos(), 400);
    V->SetPosition(V->PositionHistory()[2].Pos);
    EXPECT_EQ(V->VScrollPos(), 300);
    EXPECT_EQ(changes, 4);
    // Reloading the same file adds no entry; lowering the maximum clears the history.
    V->LoadFromFile(files[4]);
    EXPECT_EQ(V->History().Count(), 3);
    EXPECT_EQ(changes, 4);
    // Lowering the maximum empties the history and fires one change. ClearHistory on an empty
    // history then fires none.
    V->SetHistoryMaxCount(2);
    EXPECT_EQ(V->History().Count(), 0);
    EXPECT_EQ(changes, 5);
    V->ClearHistory();
    EXPECT_EQ(changes, 5);
}

TEST_F(ViewerInput, FormSubmissionArrivesAfterTheClickReturned)
{
    LoadHtml("<form action=\"go.cgi\" method=\"post\"><input type=image name=pic src=\"none.gif\"></form>" +
             Paragraphs(3));
    bool inMouseUp = false;
    int submits = 0;
    std::string action;
    V->SetOnFormSubmit([&](TObject*, const std::string& Action, const std::string&, const std::string&,
                           const std::string& Method, std::unique_ptr<TStringList> Results) {
        // The submission must not be delivered while the mouse handlers below are still running.
        EXPECT_FALSE(inMouseUp);
        ++submits;
        action = Action + " " + Method;
        EXPECT_NE(Results, nullptr);
    });
    inMouseUp = true;
    // (14, 14) falls on the image input at the top of the form. Clicking it submits the form, and
    // the delivery is queued.
    V->PanelMouseDown(V, mbLeft, TShiftState(ssLeft), 14, 14);
    V->PanelMouseUp(V, mbLeft, TShiftState(), 14, 14);
    inMouseUp = false;
    EXPECT_EQ(submits, 0);
    // The page goes before the queued submission is delivered: it carries its own copies.
    LoadHtml("<p>other</p>");
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(action, "go.cgi post");
}

TEST_F(ViewerInput, ImageEventsGetThePointWithinTheImage)
{
    LoadHtml("<p>text</p><p><img src=\"none.gif\" width=80 height=60></p>");
    TImageObj* img = nullptr;
    TFloatingObj* obj = nullptr;
    int ox = 0, oy = 0;
    // Walks down the column x = 30 in 4 px steps until ObjectAtPoint finds the image.
    for (int y = 0; y < 200 && !img; y += 4)
        if (V->SectionList().ObjectAtPoint(30, y, obj, ox, oy))
            img = dynamic_cast<TImageObj*>(obj);
    ASSERT_NE(img, nullptr);
    std::vector<std::string> seen;
    V->OnImageOver = [&](TObject* S, TObject* Obj, TShiftState, int X, int Y) {
        EXPECT_EQ(S, V);
        EXPECT_EQ(Obj, img);
        seen.push_back("over " + std::to_string(X) + "," + std::to_string(Y));
    };
    V->OnImageClick = [&](TObject*, TObject* Obj, TMouseButton B, TShiftState, int X, int Y) {
        EXPECT_EQ(Obj, img);
        seen.push_back("click " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    // 7 px right and 9 px down inside the image, turned from document to panel coordinates by
    // subtracting the scroll position.
    const int x = img->DrawX + 7, y = img->DrawY - V->VScrollPos() + 9;
    V->PanelMouseMove(V, TShiftState(), x, y);
    V->PanelMouseDown(V, mbLeft, ssLeft, x, y);
    V->PanelMouseUp(V, mbLeft, TShiftState(), x, y);
    V->PanelMouseMove(V, TShiftState(), 300, 2); // away from the image: no event
    // Both events give coordinates inside the image (7, 9), not on the panel. mbLeft prints as 0.
    // The move away from the image adds nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"over 7,9", "click 0 7,9"}));
}
