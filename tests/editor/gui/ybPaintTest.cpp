// Painting of the editing control: runs of equal look, the selection in each mode, special line colours,
// the right edge, the gutter's edge and tab lines whose caret, selection and clicks match what is shown.
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <tuple>

namespace {

// One part drawn through the drawer, with the look it was drawn in.
struct TDrawnPart {
    TRect Rect;
    int X, Y;
    std::string Text;
    TFontStyles Style;
    TColor Fg, Bg;
};

// An editor that records what it draws.
class RecordingEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    std::vector<TDrawnPart> Parts;

protected:
    void DrawTextPart(const TRect& Rect, int X, int Y, std::string_view Text) override
    {
        Parts.push_back(TDrawnPart{Rect, X, Y, std::string(Text), TextDrawer().Stock().Style(),
                                   TextDrawer().ForeColor(), TextDrawer().BackColor()});
        TybCustomEdit::DrawTextPart(Rect, X, Y, Text);
    }
};

constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF, kWhite = 0xFFFFFF,
                 kBlack = 0x000000;

struct PaintFixture : kovra_test::EditOnFormTest<RecordingEdit> {
    TtavGeneralSyn syn;
    void SetUp() override
    {
        EditOnFormTest::SetUp();
        TStringList keys;
        keys.Add("key");
        syn.SetKeyWords(keys);
        syn.KeyAttri->SetForeground(kRed);
        syn.KeyAttri->SetStyle(0);
        syn.KeyAttri->SetBackground(clNone);
        syn.IdentifierAttri->SetBackground(clNone);
        syn.IdentifierAttri->SetForeground(clNone);
        syn.IdentifierAttri->SetStyle(0);
        syn.SpaceAttri->SetForeground(clNone);
        syn.SpaceAttri->SetBackground(clNone);
        syn.SpaceAttri->SetStyle(0);
        edit->SelectedColor().SetBackground(kBlue);
        edit->SelectedColor().SetForeground(kWhite);
        edit->SetColor(kWhite);
        edit->GetFont()->SetColor(kBlack);
        form.Show();
        QApplication::setActiveWindow(form.Widget());
    }
    void TearDown() override { edit->SetHighLighter(nullptr); }
    QWidget* Client() { return static_cast<QAbstractScrollArea*>(edit->Widget())->viewport(); }
    // Paints the whole client area (or Area) now, recording the parts.
    void PaintNow(const QRect& Area = QRect())
    {
        QApplication::processEvents();
        edit->Parts.clear();
        if (Area.isNull())
            Client()->repaint();
        else
            Client()->repaint(Area);
    }
    QColor Pixel(int X, int Y) { return Client()->grab().toImage().pixelColor(X, Y); }
    // The top left pixel of display column Column (1-based) of window row Row (0-based).
    QColor Cell(int Column, int Row)
    {
        return Pixel(edit->TextOffset() + (Column - 1) * edit->CharWidth(), Row * edit->LineHeight());
    }
    std::vector<std::string> Texts(int Y) const
    {
        std::vector<std::string> texts;
        for (const TDrawnPart& p : edit->Parts)
            if (p.Y == Y)
                texts.push_back(p.Text);
        return texts;
    }
};

using Strings = std::vector<std::string>;

TEST_F(PaintFixture, TokensOfEqualLookAreDrawnAsOneRun)
{
    edit->SetAllText("ab cd key  x");
    edit->SetHighLighter(&syn);
    PaintNow();
    // Identifiers and blanks share a look; the keyword has its own colour, and the blanks after it join it.
    EXPECT_EQ(Texts(0), (Strings{"ab cd ", "key  ", "x"}));
    ASSERT_EQ(edit->Parts.size(), 3u);
    EXPECT_EQ(edit->Parts[1].Fg, kRed);
    EXPECT_EQ(edit->Parts[0].Fg, kBlack); // clNone draws in the font colour
    EXPECT_EQ(edit->Parts[0].Bg, kWhite); // and on the default background

    // A blank token joins the run before it whatever its colour or style, on an equal background.
    syn.SpaceAttri->SetForeground(kGreen);
    syn.SpaceAttri->SetStyle(fsBold);
    PaintNow();
    EXPECT_EQ(Texts(0), (Strings{"ab cd ", "key  ", "x"}));
    // A blank on another background does not.
    syn.IdentifierAttri->SetBackground(kYellow);
    PaintNow();
    EXPECT_EQ(Texts(0), (Strings{"ab", " ", "cd", " ", "key  ", "x"}));
}

TEST_F(PaintFixture, OnlyTheClipsLinesAndColumnsAreDrawn)
{
    edit->SetAllText("one key\r\ntwo key\r\nthree key");
    edit->SetHighLighter(&syn);
    const int h = edit->LineHeight();
    PaintNow(QRect(0, h, edit->ClientWidth(), h));
    ASSERT_FALSE(edit->Parts.empty());
    for (const TDrawnPart& p : edit->Parts)
        EXPECT_EQ(p.Y, h) << p.Text;
    EXPECT_EQ(Texts(h), (Strings{"two ", "key"}));

    // Tokens left of the first painted column are skipped, and a token is cut where the view starts.
    edit->SetLeftColumn(3);
    PaintNow();
    EXPECT_EQ(Texts(2 * h), (Strings{"ree ", "key"}));
    EXPECT_EQ(edit->Parts.back().X, edit->TextOffset() + 6 * edit->CharWidth());
}

TEST_F(PaintFixture, TabsShowExpandedAndTheCaretSelectionAndClicksFollowThem)
{
    edit->SetTabWidth(4);
    edit->SetAllText("a\tb\r\n\tx");
    PaintNow();
    EXPECT_EQ(Texts(0), (Strings{"a   b"})); // b in display column 5
    const int cw = edit->CharWidth();
    // After the tab the caret stands at logical column 3 and shows before the b.
    edit->SetCaretPosition(TPoint{3, 1});
    EXPECT_EQ(edit->GetCaretXPix(), edit->TextOffset() + 4 * cw);
    // Clicks: before the b is column 3; inside the tab's blanks the nearer side of the tab.
    EXPECT_EQ(edit->ClientToTextPos(edit->TextOffset() + 4 * cw, 0), (TPoint{3, 1}));
    EXPECT_EQ(edit->ClientToTextPos(edit->TextOffset() + 2 * cw, 0), (TPoint{2, 1}));
    EXPECT_EQ(edit->ClientToTextPos(edit->TextOffset() + 3 * cw, 0), (TPoint{3, 1}));
    // Just after "x" on the second line (display column 6) is column 3, not virtual space.
    EXPECT_EQ(edit->ClientToTextPos(edit->TextOffset() + 5 * cw, edit->LineHeight()), (TPoint{3, 2}));
    // Beyond the end every display column is one column.
    EXPECT_EQ(edit->ClientToTextPos(edit->TextOffset() + 8 * cw, edit->LineHeight()), (TPoint{6, 2}));

    // Selecting the tab alone colours its four display columns and not the b.
    edit->SetSelectionBegin(TPoint{2, 1});
    edit->SetSelectionEnd(TPoint{3, 1});
    PaintNow();
    EXPECT_EQ(Texts(0), (Strings{"a", "   ", "b"}));
    EXPECT_EQ(Cell(2, 0), QColor(0, 0, 255));
    EXPECT_EQ(Cell(4, 0), QColor(0, 0, 255));
    EXPECT_EQ(Cell(6, 0), QColor(255, 255, 255));
}

TEST_F(PaintFixture, SelectionInEachMode)
{
    edit->SetAllText("abcdef\r\nab\r\nabcdef\r\n");
    const int w = edit->ClientWidth();
    const int h = edit->LineHeight();
    const QColor blue(0, 0, 255), white(255, 255, 255);
    // Normal: the middle line is selected across the whole width; the last line up to the end.
    edit->SetSelectionBegin(TPoint{3, 1});
    edit->SetSelectionEnd(TPoint{2, 3});
    PaintNow();
    EXPECT_EQ(Pixel(w - 3, h + 1), blue);
    EXPECT_EQ(Pixel(w - 3, 1), blue); // the first line from its start column on
    EXPECT_EQ(Cell(2, 0), white);
    EXPECT_EQ(Cell(1, 2), blue);
    EXPECT_EQ(Cell(2, 2), white);
    EXPECT_EQ(Pixel(w - 3, 2 * h + 1), white);
    // Column: the empty space after a short line shows the selected colour.
    edit->SetSelectionMode(smColumn);
    edit->SetSelectionBegin(TPoint{2, 1});
    edit->SetSelectionEnd(TPoint{5, 3});
    PaintNow();
    EXPECT_EQ(Texts(h), (Strings{"a", "b"}));
    EXPECT_EQ(Cell(4, 1), blue);
    EXPECT_EQ(Cell(5, 1), white);
    EXPECT_EQ(Cell(1, 1), white);
    // Line: every selected line across the width.
    edit->SetSelectionMode(smLine);
    edit->SetSelectionBegin(TPoint{4, 2});
    edit->SetSelectionEnd(TPoint{1, 3});
    PaintNow();
    EXPECT_EQ(Cell(1, 0), white);
    EXPECT_EQ(Pixel(w - 3, h + 1), blue);
    EXPECT_EQ(Pixel(w - 3, 2 * h + 1), blue);
}

TEST_F(PaintFixture, ShiftDownFromPastTheLineEndIsDrawnFromTheCaretsColumn)
{
    edit->SetAllText("ab\r\nabcdef");
    edit->SetCaretPosition(TPoint{8, 1});
    edit->ExecuteEditorCommand(ecSelDown, '\0', nullptr);
    ASSERT_EQ(edit->GetSelectedText(), "\r\nabcdef");
    PaintNow();
    const QColor blue(0, 0, 255), white(255, 255, 255);
    EXPECT_EQ(Cell(3, 0), white); // the line's end, left of the caret's column
    EXPECT_EQ(Cell(7, 0), white);
    EXPECT_EQ(Cell(8, 0), blue);
    EXPECT_EQ(Cell(7, 1), blue); // up to the caret, past the end of "abcdef"
    EXPECT_EQ(Cell(8, 1), white);
}

TEST_F(PaintFixture, HideSelectionFollowsTheFocus)
{
    edit->SetAllText("abcdef");
    edit->SetHideSelection(true);
    auto* other = kovra_test::PlaceEdit(form, 0, 220, 100, 60);
    edit->SetFocus();
    edit->SetSelectionBegin(TPoint{1, 1});
    edit->SetSelectionEnd(TPoint{4, 1});
    PaintNow();
    EXPECT_EQ(Cell(2, 0), QColor(0, 0, 255));
    other->SetFocus();
    PaintNow();
    EXPECT_EQ(Cell(2, 0), QColor(255, 255, 255));
    edit->SetFocus();
    PaintNow();
    EXPECT_EQ(Cell(2, 0), QColor(0, 0, 255));
}

TEST_F(PaintFixture, SpecialLinesSwapTheirColoursForTheSelection)
{
    edit->SetAllText("one\r\ntwo key");
    edit->SetHighLighter(&syn);
    edit->OnSpecialLineColors = [](TObject*, int Line, bool& Special, TColor& FG, TColor& BG) {
        if (Line == 2) {
            Special = true;
            FG = kYellow;
            BG = kGreen;
        }
    };
    edit->SetSelectionBegin(TPoint{1, 2});
    edit->SetSelectionEnd(TPoint{3, 2});
    PaintNow();
    const int h = edit->LineHeight();
    EXPECT_EQ(Cell(1, 1), QColor(255, 255, 0)); // selected: the special background becomes the text colour
    EXPECT_EQ(Cell(5, 1), QColor(0, 255, 0));   // the keyword shows the special colours too
    EXPECT_EQ(Pixel(edit->ClientWidth() - 3, h + 1), QColor(0, 255, 0));
    EXPECT_EQ(Cell(1, 0), QColor(255, 255, 255)); // an ordinary line
    for (const TDrawnPart& p : edit->Parts)
        if (p.Y == h && p.Text == "key") {
            EXPECT_EQ(p.Fg, kYellow);
        }
    edit->OnSpecialLineColors = nullptr;
}

TEST_F(PaintFixture, RightEdgeAndGutterEdge)
{
    edit->SetAllText("x");
    edit->SetRightEdgeColor(kRed);
    edit->SetRightEdge(10);
    PaintNow();
    const int x = 10 * edit->CharWidth() + edit->TextOffset();
    const int y = 3 * edit->LineHeight(); // below the text
    EXPECT_EQ(Pixel(x, y), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(x, 1), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(x + 1, y), QColor(255, 255, 255));
    edit->SetRightEdge(0);
    PaintNow();
    EXPECT_EQ(Pixel(x, y), QColor(255, 255, 255));
    // Scrolled left of the text area, the edge is not drawn over the gutter.
    edit->SetRightEdge(2);
    edit->SetLeftColumn(5);
    PaintNow();
    for (int px = 0; px < edit->GutterWidth() + 2; ++px)
        EXPECT_NE(Pixel(px, y), QColor(255, 0, 0)) << px;
    // The gutter's edge: a light and a dark pixel column.
    const int g = edit->GutterWidth();
    ASSERT_GT(g, 2);
    EXPECT_EQ(Pixel(g - 2, y), ToQColor(clBtnHighlight));
    EXPECT_EQ(Pixel(g - 1, y), ToQColor(clBtnShadow));
}

TEST_F(PaintFixture, BackgroundIsTheWhitespaceAttributeOrTheColour)
{
    edit->SetAllText("ab");
    PaintNow();
    EXPECT_EQ(Cell(5, 0), QColor(255, 255, 255));
    syn.SpaceAttri->SetBackground(kGreen);
    edit->SetHighLighter(&syn);
    PaintNow();
    EXPECT_EQ(Cell(5, 0), QColor(0, 255, 0));
    EXPECT_EQ(Pixel(edit->GutterWidth(), 3 * edit->LineHeight()), QColor(0, 255, 0)); // below the text
}

TEST_F(PaintFixture, HostileLinesPaint)
{
    // A NUL byte, an unterminated comment and a very long line paint without harm.
    syn.SetComments(CommentBit(csCStyle));
    std::string text = std::string("a\0b /* open", 11) + "\r\n" + std::string(1000000, 'x') + "\r\nend";
    edit->SetAllText(text);
    edit->SetHighLighter(&syn);
    PaintNow();
    EXPECT_FALSE(Texts(0).empty());
    edit->SetCaretPosition(TPoint{999990, 2});
    edit->ScrollCaretIntoView();
    PaintNow();
    EXPECT_FALSE(Texts(edit->LineHeight()).empty());
}

} // namespace

namespace {

// A long line is scanned from remembered places near the view: the colours are those of a scan from the
// line's start, wherever the view goes and in whatever order.
TEST_F(PaintFixture, LongLinesPaintAsIfScannedFromTheirStart)
{
    syn.SetComments(CommentBit(csCStyle));
    syn.CommentAttri->SetForeground(kGreen);
    syn.CommentAttri->SetBackground(clNone);
    std::string line;
    for (int i = 0; i < 15000; ++i)
        line += "key x\t";
    const std::size_t open = line.size(); // display columns: every "key x\t" fills 8 with TabWidth 8
    line += "/* ";
    for (int i = 0; i < 3000; ++i)
        line += "key x ";
    edit->SetAllText(line);
    edit->SetHighLighter(&syn);
    const int openColumn = static_cast<int>(open / 6 * 8) + 1;
    const auto colours = [&](int LeftColumn) {
        edit->SetLeftColumn(LeftColumn);
        PaintNow();
        std::set<TColor> seen;
        for (const TDrawnPart& p : edit->Parts)
            if (p.Y == 0 && p.Text.find("key") != std::string::npos)
                seen.insert(p.Fg);
        return seen;
    };
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(colours(openColumn + 100), std::set<TColor>{kGreen});
        EXPECT_EQ(colours(openColumn - 400), std::set<TColor>{kRed});
        EXPECT_EQ(colours(openColumn + 17000), std::set<TColor>{kGreen});
        EXPECT_EQ(colours(9), std::set<TColor>{kRed});
        EXPECT_EQ(colours(60001), std::set<TColor>{kRed});
    }
    // A change to the text is seen at once.
    edit->SetCaretPosition(TPoint{static_cast<int>(open) + 1, 1});
    edit->ExecuteEditorCommand(ecDeleteChar, '\0', nullptr);
    EXPECT_EQ(colours(openColumn + 100), std::set<TColor>{kRed});
}

} // namespace

namespace {

// A general highlighter that counts the bytes its tokens cover.
class CountingSyn : public TtavGeneralSyn {
public:
    std::uint64_t Scanned = 0;
    void Next() override
    {
        TtavGeneralSyn::Next();
        Scanned += static_cast<std::uint64_t>(std::max(GetTokenLen(), 0));
    }
};

// Random words, blanks, tabs, strings and comments of C, Size bytes in one line.
std::string RandomLongLine(std::mt19937& Rng, std::size_t Size)
{
    // No "//": a line comment would make the rest of the line one token.
    static const char* const pieces[] = {"key", "x", "\t", " ", " /*", "*/ ", "\"", "12", "y;", "\t\t"};
    std::string line;
    while (line.size() < Size)
        line += pieces[Rng() % std::size(pieces)];
    return line;
}

// Keys typed and deleted anywhere in a long line with tabs: every view paints what a paint that scans the
// line from its start paints.
TEST_F(PaintFixture, LongLineAfterKeysPaintsAsAScanFromItsStart)
{
    syn.SetComments(CommentBit(csCStyle));
    syn.SetStringDelim(sdDoubleQuote);
    syn.CommentAttri->SetForeground(kGreen);
    syn.StringAttri->SetForeground(kYellow);
    std::mt19937 rng(11);
    edit->SetAllText(RandomLongLine(rng, 200000));
    edit->SetHighLighter(&syn);
    const auto paint = [&](int LeftColumn, bool Fresh) {
        edit->SetLeftColumn(LeftColumn);
        if (Fresh)
            edit->InvalidateAll(); // forgets the remembered places
        PaintNow();
        std::vector<std::tuple<int, std::string, TColor>> parts;
        for (const TDrawnPart& p : edit->Parts)
            if (p.Y == 0)
                parts.emplace_back(p.X, p.Text, p.Fg);
        return parts;
    };
    for (int step = 0; step < 40; ++step) {
        const int length = static_cast<int>(edit->Lines().LineText(0).size());
        const int at = 1 + static_cast<int>(rng() % static_cast<unsigned>(length));
        edit->SetCaretPosition(TPoint{at, 1});
        static const char keys[] = {'*', '/', '"', 'k', '\t', ' '};
        if (rng() % 3 == 0)
            edit->ExecuteEditorCommand(ecDeleteChar, '\0', nullptr);
        else
            edit->ExecuteEditorCommand(ecChar, keys[rng() % std::size(keys)], nullptr);
        // The view at the key, then somewhere else in the line, both from the remembered places; then each
        // of them again from the line's start.
        const int shown = edit->LogicalToDisplayColumn(1, at);
        const int width = edit->LogicalToDisplayColumn(1, length);
        const int views[] = {std::max(1, shown - 20), 1 + static_cast<int>(rng() % static_cast<unsigned>(width))};
        const auto nearKey = paint(views[0], false), elsewhere = paint(views[1], false);
        EXPECT_EQ(nearKey, paint(views[0], true)) << "step " << step << ", column " << views[0];
        EXPECT_EQ(elsewhere, paint(views[1], true)) << "step " << step << ", column " << views[1];
    }
}

// A long line without tabs under the multi highlighter, with lines after it: a paint after keys starts at the
// model's kept point before the view and paints what a paint that scans the line from its start paints.
TEST_F(PaintFixture, LongLineFromKeptPointsPaintsAsAScanFromItsStart)
{
    TtavGeneralSyn script;
    script.SetComments(CommentBit(csCStyle));
    script.CommentAttri->SetForeground(kGreen);
    script.KeyAttri->SetForeground(kYellow);
    TStringList keys;
    keys.Add("key");
    script.SetKeyWords(keys);
    syn.SetTagSwitch(true);
    syn.SetStringDelim(sdDoubleQuote);
    syn.StringAttri->SetForeground(kYellow);
    TwmMultiSyn multi;
    multi.SetDefaultHighlighter(&syn);
    TgmScheme* scheme = multi.Schemes().Add();
    scheme->SetStartExpr("<[Ss]>");
    scheme->SetEndExpr("</[Ss]>");
    scheme->SetHighlighter(&script);
    multi.MarkerAttri->SetForeground(kBlue);
    static const char* const pieces[] = {"key", " x ", "<s>", "</s>", "/*", "*/", "\"", "<", ">", "<S>", "  "};
    std::mt19937 rng(17);
    std::string line;
    while (line.size() < 300000)
        line += pieces[rng() % std::size(pieces)];
    edit->SetAllText(line + "\r\nkey after\r\n<s>key</s>");
    edit->SetHighLighter(&multi);
    const auto paint = [&](int LeftColumn, bool Fresh) {
        edit->SetLeftColumn(LeftColumn);
        if (Fresh)
            edit->RescanAllRanges(); // forgets the kept points: the line is scanned from its start
        edit->InvalidateAll();
        PaintNow();
        std::vector<std::tuple<int, std::string, TColor>> parts;
        for (const TDrawnPart& p : edit->Parts)
            if (p.Y == 0)
                parts.emplace_back(p.X, p.Text, p.Fg);
        return parts;
    };
    int fromKept = 0;
    for (int step = 0; step < 30; ++step) {
        const int length = static_cast<int>(edit->Lines().LineText(0).size());
        const int at = step % 3 == 0 ? length + 1 : 1 + static_cast<int>(rng() % static_cast<unsigned>(length));
        edit->SetCaretPosition(TPoint{at, 1});
        static const char typed[] = {'<', '>', '/', '*', '"', 's', 'k'};
        if (rng() % 3 == 0)
            edit->ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        else
            edit->ExecuteEditorCommand(ecChar, typed[rng() % std::size(typed)], nullptr);
        const int view = std::max(1, at - 20);
        const bool kept = edit->KeptLine(0) != nullptr;
        fromKept += kept;
        const auto shown = paint(view, false);
        EXPECT_EQ(shown, paint(view, true)) << "step " << step << ", column " << view << (kept ? ", kept" : "");
    }
    EXPECT_GT(fromKept, 20);
    edit->SetHighLighter(nullptr);
}

// A key at the end or in the middle of a long line costs its paint the scan of a part near the view: the
// same bytes in a line ten times as long.
TEST_F(PaintFixture, AKeyInALongLineScansThePartNearTheView)
{
    CountingSyn counting;
    counting.SetComments(CommentBit(csCStyle));
    std::vector<std::uint64_t> perKey;
    for (const std::size_t size : {std::size_t{300000}, std::size_t{3000000}}) {
        std::mt19937 rng(5);
        edit->SetHighLighter(nullptr);
        edit->SetAllText(RandomLongLine(rng, size));
        edit->SetHighLighter(&counting);
        for (const bool middle : {false, true}) {
            const int length = static_cast<int>(edit->Lines().LineText(0).size());
            edit->SetCaretPosition(TPoint{middle ? length / 2 : length + 1, 1});
            edit->ScrollCaretIntoView();
            PaintNow(); // the first paint of this view scans up to it once
            std::uint64_t most = 0;
            for (int key = 0; key < 5; ++key) {
                edit->ExecuteEditorCommand(ecChar, 'k', nullptr);
                counting.Scanned = 0;
                PaintNow();
                most = std::max(most, counting.Scanned);
            }
            perKey.push_back(most);
        }
    }
    edit->SetHighLighter(nullptr);
    ASSERT_EQ(perKey.size(), 4u);
    for (const std::uint64_t bytes : perKey)
        EXPECT_LT(bytes, 64u * 1024u);
}

} // namespace
