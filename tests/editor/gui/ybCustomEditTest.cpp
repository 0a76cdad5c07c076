// Tests of the editing control on a window: defaults, keyboard editing, repaint bands.
#include "editor/gui/ybCustomEdit.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/Forms.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QPixmap>
#include <QWidget>

namespace {

// Opens the protected key handler so that tests can give Shift and Ctrl without a keyboard.
class TypingEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    // Passes the key and shift state straight to KeyDown without a WM_CHAR, which suits commands
    // rather than text.
    void Key(WORD key, TShiftState shift = {}) { KeyDown(key, shift); }
    // Each character as the keyboard gives it: its key goes down first.
    void Type(const std::string& text)
    {
        for (char c : text) {
            // Lower-case letters map to their upper-case key code ('a' gives 'A'); other
            // characters are used as their own byte value.
            WORD key = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c));
            KeyDown(key, {});
            // The WM_CHAR that follows the key press is what inserts the character.
            Perform(WM_CHAR, static_cast<unsigned char>(c));
        }
    }
};

// No extra set-up: each test starts with an empty control.
struct EditorFixture : kovra_test::EditOnFormTest<TypingEdit> {};

TEST_F(EditorFixture, NewEditorDefaults)
{
    // A new control holds a single empty line, with the caret at its first column.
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
    // Return breaks the line at the caret, and "world" goes onto the new line.
    edit->Type("hello");
    edit->Key(VK_RETURN);
    edit->Type("world");
    EXPECT_EQ(edit->GetAllText(), "hello\r\nworld\r\n");
    EXPECT_TRUE(edit->Modified());

    // Home goes to column 1 of "world", and two Shift+Right presses stretch the selection over
    // "wo".
    edit->Key(VK_HOME);
    edit->Key(VK_RIGHT, ssShift);
    edit->Key(VK_RIGHT, ssShift);
    EXPECT_EQ(edit->GetSelectedText(), "wo");
    // Typed text replaces the selection, so "wo" becomes "W".
    edit->Type("W");
    EXPECT_EQ(edit->GetAllText(), "hello\r\nWrld\r\n");
    edit->Key('Z', ssCtrl); // typing over a selection undoes in one step
    EXPECT_EQ(edit->GetAllText(), "hello\r\nworld\r\n");
    // Ctrl+Shift+Z redoes the replacement that was just undone.
    edit->Key('Z', ssCtrl | ssShift);
    EXPECT_EQ(edit->GetAllText(), "hello\r\nWrld\r\n");

    // Up and End put the caret after "hello", where Backspace removes the "o"; Ctrl+Home and
    // Delete then remove the "h", leaving "ell".
    edit->Key(VK_UP);
    edit->Key(VK_END);
    edit->Key(VK_BACK);
    edit->Key(VK_HOME, ssCtrl);
    edit->Key(VK_DELETE);
    EXPECT_EQ(edit->GetAllText(), "ell\r\nWrld\r\n");
    // Ctrl+A selects everything except the break after the last line.
    edit->Key('A', ssCtrl);
    EXPECT_EQ(edit->GetSelectedText(), "ell\r\nWrld");

    // While read-only, neither typing nor Backspace changes the text.
    edit->SetReadOnly(true);
    edit->Type("x");
    edit->Key(VK_BACK);
    EXPECT_EQ(edit->GetAllText(), "ell\r\nWrld\r\n");
}

// Between BeginUpdate and EndUpdate, repaint areas are gathered into one pending rectangle instead
// of being painted.
TEST_F(EditorFixture, ChangesInsideOneUpdateAreRepaintedOnce)
{
    edit->SetAllText("a\r\nb\r\nc\r\nd");
    const int h = edit->LineHeight();
    edit->Lines().BeginUpdate();
    // Index 1 is zero-based, so this is the second line, whose band runs from h to 2h.
    edit->Lines().SetStrings(1, "B");
    const TRect band = edit->PendingInvalidRect();
    EXPECT_EQ(band.Top, h);
    EXPECT_EQ(band.Bottom, 2 * h);
    // The band starts where the text starts, to the right of the gutter.
    EXPECT_EQ(band.Left, edit->GutterWidth());
    // Index 3 is the fourth line; the pending rectangle grows to cover both bands and the line
    // between them, from h to 4h.
    edit->Lines().SetStrings(3, "D");
    EXPECT_EQ(edit->PendingInvalidRect().Top, h);
    EXPECT_EQ(edit->PendingInvalidRect().Bottom, 4 * h);
    edit->Lines().EndUpdate();
    // EndUpdate flushes the gathered area and leaves the pending rectangle empty.
    EXPECT_TRUE(IsRectEmpty(edit->PendingInvalidRect()));
}

TEST_F(EditorFixture, LinesAssignedBeforeTheWindowIsShownAreKept)
{
    TStringList source;
    source.Add("first");
    source.Add("second");
    // The lines are given before the window is shown and must survive its creation.
    edit->SetLines(source);
    form.Show();
    EXPECT_EQ(edit->GetAllText(), "first\r\nsecond\r\n");
    // GetCurrentLine returns the whole of the caret's line, whatever its column.
    edit->SetCaretPosition(TPoint{3, 2});
    EXPECT_EQ(edit->GetCurrentLine(), "second");
}

} // namespace

#include "../BraceHighlighter.h"
#include "../ToyHighlighter.h"

namespace {

TEST_F(EditorFixture, PaintingComputesTheShownLinesStatesAndIdleSlicesTheRest)
{
    std::string text = "{\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "some words of a line\r\n";
    edit->SetAllText(text + "} x");
    auto highlighter = std::make_unique<BraceHighlighter>();
    edit->SetHighLighter(highlighter.get());
    // Setting the highlighter scans no lines yet.
    EXPECT_EQ(highlighter->lineScans, 0);
    form.Show();
    // Grabbing the viewport paints at once, which computes line states for the lines that are
    // shown.
    static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab(); // paints now
    // At least the visible lines have known states, but not all 20000.
    EXPECT_GE(edit->RangesKnown(), edit->LinesInWindow());
    EXPECT_LT(edit->RangesKnown(), 20000);
    // The event loop is run in slices of up to 5 ms, capped at 1000 turns so that a scan that
    // never ends fails the test instead of hanging it.
    for (int turns = 0; edit->RangesPending() && turns < 1000; ++turns)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    EXPECT_FALSE(edit->RangesPending());
    EXPECT_EQ(edit->LineStartRange(20001), BraceHighlighter::kComment);
    // The highlighter is detached before its unique_ptr frees it.
    edit->SetHighLighter(nullptr);
}

TEST_F(EditorFixture, ADestroyedHighlighterIsForgotten)
{
    edit->SetAllText("/*\r\na\r\nb");
    auto* highlighter = new ToyHighlighter;
    edit->SetHighLighter(highlighter);
    EXPECT_EQ(edit->LineStartRange(2), ToyHighlighter::kComment);
    highlighter->scanned.clear();
    edit->SetHighLighter(highlighter); // the same one again: nothing
    EXPECT_TRUE(highlighter->scanned.empty());
    // Deleting the highlighter clears the control's reference to it.
    delete highlighter;
    EXPECT_EQ(edit->HighLighter(), nullptr);
    edit->Type("x"); // still edits, without highlighting
    EXPECT_EQ(edit->GetCurrentLine(), "x/*");
}

} // namespace

#include "editor/gui/ybInternalImage.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ImageList.h"

namespace {

// True when the pixel at (x, row) of a 32-bit picture is white.
bool White(TBitmap& b, int x, int row)
{
    // A 32-bit picture has four bytes per pixel; only the first three, the colour channels, are
    // compared.
    const auto* p = static_cast<const unsigned char*>(b.ScanLine(row)) + 4 * x;
    return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
}

TEST(TybInternalImage, GlyphsAreCutToLowLinesAndCentredInTallOnes)
{
    // The count follows the live TybInternalImage objects, so it is 0 before any exist.
    EXPECT_EQ(TybInternalImage::ReferenceCount(), 0);
    {
        TybInternalImage a, b;
        EXPECT_EQ(TybInternalImage::ReferenceCount(), 2);
        // Every glyph is 11 pixels wide.
        EXPECT_EQ(TybInternalImage::GlyphWidth(), 11);

        TBitmap low(20, 30);
        low.SetPixelFormat(pf32bit);
        a.DrawMark(*low.Canvas(), 3, 0, 0, 10); // the middle 10 of 14 rows
        low.Canvas()->ReleasePainter();
        // Rows 0 to 9 are inked at x 5; row 10 lies below the 10-row line and is left white.
        for (int row = 0; row < 10; ++row)
            EXPECT_FALSE(White(low, 5, row)) << row;
        EXPECT_TRUE(White(low, 5, 10));

        TBitmap tall(20, 30);
        tall.SetPixelFormat(pf32bit);
        b.DrawMark(*tall.Canvas(), 3, 0, 0, 20);  // 3 rows down; the glyph's own first row is white
        b.DrawMark(*tall.Canvas(), 10, 0, 0, 20); // no such glyph: nothing
        b.DrawMark(*tall.Canvas(), -1, 0, 0, 20);
        tall.Canvas()->ReleasePainter();
        // A 14-row glyph in a 20-row line is moved down (20 - 14) / 2 = 3 rows, so it spans rows 3
        // to 16; its first row is white, rows 4 to 15 are inked, and row 17 is below it.
        EXPECT_TRUE(White(tall, 5, 3));
        for (int row = 4; row < 16; ++row)
            EXPECT_FALSE(White(tall, 5, row)) << row;
        EXPECT_TRUE(White(tall, 5, 17));
    }
    // Both images are destroyed at the end of the scope, so the count is back to 0.
    EXPECT_EQ(TybInternalImage::ReferenceCount(), 0);
}

TEST_F(EditorFixture, MarksWithIndexesOutsideTheImagesAreSkipped)
{
    edit->SetAllText("a\r\nb");
    TImageList images;
    images.SetWidth(8);
    images.SetHeight(8);
    edit->BookMarkOptions().SetBookmarkImages(&images); // an empty list: every index is outside it
    edit->SetBookmark(0, 1, 1);
    auto* mark = new TMark(edit);
    mark->SetLine(2);
    // A negative image index is also outside any list.
    mark->SetImage(-3);
    mark->SetVisible(true);
    edit->Marks().Add(mark);
    form.Show();
    const QPixmap shot = edit->Widget()->grab(); // paints; must not read past the image list
    EXPECT_FALSE(shot.isNull());
    edit->BookMarkOptions().SetBookmarkImages(nullptr);
}

} // namespace

namespace {

TEST_F(EditorFixture, ProportionalFontsLendOnlySizeAndStyle)
{
    TFont proportional;
    proportional.SetName("Liberation Sans");
    proportional.SetSize(14);
    proportional.SetStyle(TFontStyles(fsBold));
    // A proportional face is not taken: the control keeps Courier New and fixed pitch, but uses
    // the new size and style.
    edit->SetEditorFont(proportional);
    EXPECT_EQ(edit->GetFont()->Name(), "Courier New");
    EXPECT_EQ(edit->GetFont()->Size(), 14);
    EXPECT_EQ(edit->GetFont()->Style(), TFontStyles(fsBold));
    EXPECT_EQ(edit->GetFont()->Pitch(), fpFixed);

    // Every installed fixed-pitch face is kept, whatever other scripts' glyphs it holds.
    for (const char* face : {"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono"}) {
        TFont fixed;
        fixed.SetName(face);
        fixed.SetSize(12);
        edit->SetEditorFont(fixed);
        EXPECT_EQ(edit->GetFont()->Name(), face);
        EXPECT_EQ(edit->GetFont()->Size(), 12);
    }

    // The plain font setters follow the same rule: the last fixed-pitch face stays.
    edit->SetFont(proportional);
    EXPECT_EQ(edit->GetFont()->Name(), "Noto Sans Mono");
    EXPECT_EQ(edit->GetFont()->Size(), 14);
    // Renaming the font object itself is held to the same rule: a proportional face is refused and
    // a fixed-pitch face is taken.
    edit->GetFont()->SetName("Liberation Serif");
    EXPECT_EQ(edit->GetFont()->Name(), "Noto Sans Mono");
    edit->GetFont()->SetName("DejaVu Sans Mono");
    EXPECT_EQ(edit->GetFont()->Name(), "DejaVu Sans Mono");
}

TEST_F(EditorFixture, DropFilesOptionSwitchesDropAcceptance)
{
    // Dropped files are refused by default.
    EXPECT_FALSE(edit->AcceptFiles());
    edit->SetOptions(edit->Options() | OptionBit(ybeoDropFiles));
    EXPECT_TRUE(edit->AcceptFiles());
    edit->SetOptions(edit->Options() & ~OptionBit(ybeoDropFiles));
    EXPECT_FALSE(edit->AcceptFiles());
}

} // namespace

namespace {

TEST_F(EditorFixture, AnEditorMayGoBeforeItsHighlighter)
{
    auto* highlighter = new ToyHighlighter;
    edit->SetHighLighter(highlighter);
    // edit is set to null after the delete so that the fixture keeps no pointer to the freed
    // control.
    delete edit;
    edit = nullptr;
    delete highlighter; // tells nobody that is gone
    SUCCEED();
}

} // namespace

namespace {

TEST_F(EditorFixture, LineBandsAreClampedToTheWindowAndSkippedWhenHidden)
{
    edit->SetAllText(
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n17\r\n18\r\n19\r\n20");
    const int h = edit->LineHeight();
    edit->Lines().BeginUpdate();     // collect instead of painting
    edit->InvalidateTextLines(3, 2); // reversed
    // The band runs from the gutter's right edge to the client width.
    EXPECT_EQ(edit->PendingInvalidRect(), (TRect{edit->GutterWidth(), h, edit->ClientWidth(), 3 * h}));
    edit->Lines().EndUpdate();

    edit->Lines().BeginUpdate();
    edit->InvalidateTextLines(5, 1000000); // down to the last line that can show
    // With 10 lines in the window the bottom is at 11h, so a partly shown last line is included.
    EXPECT_EQ(edit->PendingInvalidRect().Bottom, (edit->LinesInWindow() + 1) * h);
    edit->InvalidateGutterLines(-1, -1);
    // Adding the gutter band widens the pending rectangle to start at x 0.
    EXPECT_EQ(edit->PendingInvalidRect().Left, 0);
    edit->Lines().EndUpdate();

    // While the control is hidden, no band is collected at all.
    edit->SetVisible(false);
    edit->Lines().BeginUpdate();
    edit->InvalidateTextLines(1, 2);
    edit->InvalidateTextLine(1);
    EXPECT_TRUE(IsRectEmpty(edit->PendingInvalidRect()));
    edit->Lines().EndUpdate();
}

} // namespace

namespace {

TEST_F(EditorFixture, BackspaceBeyondTheLineEndOnlyMovesTheCaret)
{
    edit->SetAllText("abc");
    // The modified flag is cleared so that only the Backspace could set it.
    edit->SetModified(false);
    edit->SetCaretPosition(TPoint{7, 1}); // past the end: virtual space
    edit->Key(VK_BACK);
    // Backspace in virtual space moves the caret one column left without editing, so there is no
    // undo record and no modification.
    EXPECT_EQ(edit->GetCaretPosition(), (TPoint{6, 1}));
    EXPECT_EQ(edit->GetAllText(), "abc\r\n");
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_FALSE(edit->Modified());
    edit->SetCaretPosition(TPoint{4, 1}); // at the end: the last character goes
    edit->Key(VK_BACK);
    EXPECT_EQ(edit->GetAllText(), "ab\r\n");
    EXPECT_TRUE(edit->CanUndo());
}

} // namespace

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPaintEvent>

namespace {

// Collects the areas the editor's client area is asked to paint.
class PaintLog : public QObject {
public:
    // The union of every paint region the viewport received.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the viewport still handle its paint event.
        return false;
    }
};

// True when every painted pixel lies in Allowed; the painted area's bounds are shown otherwise.
::testing::AssertionResult Within(const QRegion& Painted, const QRegion& Allowed)
{
    // An empty Painted also passes, which is why the tests check separately that something was
    // painted.
    if ((Painted - Allowed).isEmpty())
        return ::testing::AssertionSuccess();
    const QRect r = Painted.boundingRect();
    return ::testing::AssertionFailure() << "painted " << r.x() << "," << r.y() << " " << r.width() << "x"
                                         << r.height();
}

TEST_F(EditorFixture, TypingAndClickingRepaintOnlyTheLinesTheyChange)
{
    edit->SetAllText("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    form.Show();
    edit->SetFocus();
    QApplication::processEvents();
    // The viewport is the client area that the text is painted in.
    QWidget* client = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport();
    PaintLog log;
    client->installEventFilter(&log);
    const int h = edit->LineHeight();
    const auto band = [&](int line) { // the full width of one line's band
        return QRegion(0, (line - 1) * h, edit->ClientWidth(), h);
    };

    // The caret move is repainted before the log is cleared, so only the repaint caused by typing
    // is counted.
    edit->SetCaretPosition(TPoint{2, 3});
    QApplication::processEvents();
    log.painted = QRegion();
    edit->Type("x");
    QApplication::processEvents();
    EXPECT_FALSE(log.painted.isEmpty());
    EXPECT_TRUE(Within(log.painted, band(3)));

    log.painted = QRegion();
    edit->Key(VK_RIGHT);
    QApplication::processEvents();
    EXPECT_TRUE(Within(log.painted, band(3)));

    log.painted = QRegion(); // a click on another line: the caret's old and new places
    edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(edit->GutterWidth() + 10, h + 2));
    edit->Perform(WM_LBUTTONUP, 0, MakeLParam(edit->GutterWidth() + 10, h + 2));
    QApplication::processEvents();
    EXPECT_FALSE(log.painted.isEmpty());
    EXPECT_TRUE(Within(log.painted, band(2) + band(3)));
    client->removeEventFilter(&log);
}

// Up, Down and Shift+Down that do not scroll repaint the lines of the caret's old and new places (and of the
// selection), not the whole text area.
TEST_F(EditorFixture, VerticalMovesRepaintOnlyTheLinesTheyChange)
{
    edit->SetAllText("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    form.Show();
    edit->SetFocus();
    QApplication::processEvents();
    QWidget* client = static_cast<QAbstractScrollArea*>(edit->Widget())->viewport();
    PaintLog log;
    client->installEventFilter(&log);
    const int h = edit->LineHeight();
    const auto bands = [&](int first, int last) {
        return QRegion(0, (first - 1) * h, edit->ClientWidth(), (last - first + 1) * h);
    };
    edit->SetCaretPosition(TPoint{2, 2});
    QApplication::processEvents();
    struct Step {
        WORD key;
        TShiftState shift;
        int first, last;
    } steps[] = {{VK_DOWN, {}, 2, 3}, {VK_UP, {}, 2, 3}, {VK_DOWN, ssShift, 2, 3}, {VK_DOWN, ssShift, 3, 4}};
    for (const Step& step : steps) {
        log.painted = QRegion();
        edit->Key(step.key, step.shift);
        QApplication::processEvents();
        EXPECT_FALSE(log.painted.isEmpty()) << step.key;
        EXPECT_TRUE(Within(log.painted, bands(step.first, step.last))) << step.key;
    }
    client->removeEventFilter(&log);
}

} // namespace
