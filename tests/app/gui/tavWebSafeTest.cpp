// The web-safe colour window: the painted palette, the hover preview, releases routed to the checked
// swatch (and ignored outside the palette), Execute's colour and text, and the main window's tool button.
#include "app/tavWebSafe.h"

#include "app/KovraU.h"
#include "app/core/WebSafe.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Bitmap.h"

#include "ScratchProgram.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The fixture builds the main window with no owner and reaches the web-safe window through its
// picker field, so every test drives the same window that the main window's tool button opens.
class WebSafeTest : public kovra_test::ScratchProgramTest {
protected:
    void SetUp() override
    {
        ScratchProgramTest::SetUp();
        form = new TKovraF(nullptr);
        picker = form->tavWebSafe1;
        ASSERT_NE(picker, nullptr);
        w = picker->Form();
    }
    // Any dialog request raised during a test is answered with IDOK, so no modal question waits
    // for a user.
    void Answer(TDialogRequest& r) override { r.result = IDOK; }
    // Only the left-button release is sent, with no shift keys; in this window a release alone
    // makes the choice.
    void Press(int x, int y) { w->Image1MouseUp(w->Image1, mbLeft, TShiftState{}, x, y); }
    // Closes the window (OK or Cancel) once it shows.
    void CloseWith(TModalResult result)
    {
        // The zero-delay timer runs the click only once the event loop turns, which happens inside
        // the modal loop of the Execute that follows; so CloseWith must be called before Execute,
        // not after it.
        QTimer::singleShot(0, [this, result] {
            if (result == mrOk)
                w->Button1Click(w);
            else
                w->Button2Click(w);
        });
    }
    TtavWebSafe* picker = nullptr;
    TwebsafeF* w = nullptr;
};

TEST_F(WebSafeTest, ThePaletteIsPaintedCellByCell)
{
    EXPECT_EQ(w->Caption(), "Websafe Colors");
    TBitmap* b = w->Image1->Picture();
    ASSERT_EQ(b->Width(), 256);
    ASSERT_EQ(b->Height(), 256);
    // The cells are 16 pixels square, 16 to a row, and each is sampled at its centre: cell 36 is
    // column 4, row 2, so the pixel sampled is (72, 40).
    for (int i : {0, 1, 15, 16, 36, 100, 214, 215})
        EXPECT_EQ(b->Canvas()->Pixel(i % 16 * 16 + 8, i / 16 * 16 + 8), websafe::CellColor(i)) << i;
    // The 216 cells fill 13 rows (208 cells) and 8 cells of row 13, so column 8 of that row is the
    // first unpainted one.
    EXPECT_EQ(b->Canvas()->Pixel(8 * 16 + 8, 13 * 16 + 8), clWhite); // after cell 215
    EXPECT_EQ(b->Canvas()->Pixel(100, 240), clWhite);
}

TEST_F(WebSafeTest, HoverShowsAndReleasesFillTheCheckedSwatch)
{
    // The point (67, 35) is in column 4, row 2, which is cell 36.
    w->Image1MouseMove(w->Image1, TShiftState{}, 4 * 16 + 3, 2 * 16 + 3);
    EXPECT_EQ(w->Label1->Caption(), "#330000");
    EXPECT_EQ(w->Shape4->Color(), websafe::CellColor(36));
    w->RadioButton2->SetChecked(true);
    // (16, 0) is cell 1, and it goes to the second swatch because that radio button is checked;
    // the first swatch keeps #000000.
    Press(16, 0);
    EXPECT_EQ(w->Edit2->Text(), "#000033");
    EXPECT_EQ(w->Shape2->Color(), websafe::CellColor(1));
    EXPECT_EQ(w->Edit1->Text(), "#000000");
    w->RadioButton3->SetChecked(true);
    // (255, 223) is still inside the palette band, which is 224 pixels high, and it fills the
    // third swatch with cell 215's colour.
    Press(255, 223);
    EXPECT_EQ(w->Edit3->Text(), "#FFFFFF");
    // Releases after a drag out of the palette change nothing.
    for (auto [x, y] : {std::pair{-1, 10}, {10, -20}, {256, 0}, {0, 224}, {5000, 5000}})
        Press(x, y);
    EXPECT_EQ(w->Edit3->Text(), "#FFFFFF");
    EXPECT_EQ(w->Shape3->Color(), websafe::CellColor(215));
    EXPECT_EQ(w->ColorAt(-30, -30), "#000000");
}

TEST_F(WebSafeTest, ExecuteGivesTheCheckedSwatchAndItsTypedText)
{
    w->RadioButton2->SetChecked(true);
    // (64, 32) picks cell 36. The typed text then replaces the edit's text, and Execute hands that
    // text back verbatim, while Color stays the cell's colour.
    Press(4 * 16, 2 * 16);
    w->Edit2->SetTextProp("#abcdef typed");
    CloseWith(mrOk);
    ASSERT_TRUE(picker->Execute());
    EXPECT_EQ(picker->ColorText, "#abcdef typed");
    EXPECT_EQ(picker->Color, websafe::CellColor(36));
    // Cell 0 is picked before the Cancel, yet both results keep the values from the last OK.
    Press(0, 0);
    CloseWith(mrCancel);
    EXPECT_FALSE(picker->Execute());
    EXPECT_EQ(picker->ColorText, "#abcdef typed");
    EXPECT_EQ(picker->Color, websafe::CellColor(36));
}

TEST_F(WebSafeTest, TheToolButtonInsertsTheText)
{
    form->Editor->SetAllText("ab\r\n");
    // The result shows that this point puts the caret between "a" and "b".
    form->Editor->SetCaretPosition(TPoint{2, 1});
    Press(16, 0);
    CloseWith(mrOk);
    form->WebSafeColorClick(form);
    EXPECT_EQ(form->Editor->GetAllText(), "a#000033b\r\n");
    // A cancelled window inserts nothing.
    CloseWith(mrCancel);
    form->WebSafeColorClick(form);
    EXPECT_EQ(form->Editor->GetAllText(), "a#000033b\r\n");
}

} // namespace
