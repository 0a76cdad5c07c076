// The colour picker: the pop-up's layout, comb and grey cells, hit tests, keyboard walk, colour matching and
// placement; the button's zones, veto, groups and indicator; the pop-up's mouse paths and keys.
#include "controls/ColorPicker.h"

#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace {

using namespace cpk;

// The table dialog's settings with a text height th.
PopupSettings TableDialog(int th)
{
    // These are the table dialog's settings. Margin 2 and spacing 8 feed every offset checked
    // below, and customCell adds the custom row; only the text height changes from test to test.
    PopupSettings s;
    s.margin = 2;
    s.spacing = 8;
    s.customCell = true;
    s.text = TSize{60, th};
    return s;
}

TEST(ColorPopupLayout, TableDialogSettings)
{
    const int th = 24;
    // With th = 24, cells are 18 pixels square, 8 to a row, starting at x = 10. The 40 named cells
    // fill five rows from y = 4 to y = 94, so the custom row starts 4 lower, at 98, and is th
    // high.
    const PopupLayout l = LayOut(TableDialog(th));
    // combSize is half the comb's 126-pixel width (x = 10 to 136), and the hexagon radius is 11.
    EXPECT_EQ(l.combSize, 63);
    EXPECT_EQ(l.radius, 11);
    EXPECT_EQ(l.window, Rect(0, 0, 164, 102 + th));
    EXPECT_EQ(l.customRect, Rect(10, 98, 154, 98 + th));
    // The comb begins 4 below the custom row's bottom and is a 126-pixel square.
    EXPECT_EQ(l.comb, Rect(10, 102 + th, 136, 228 + th));
    // The slider sits right of the comb and is inset by the radius 11 from the comb's top and
    // bottom: 102 + 11 = 113 and 228 − 11 = 217.
    EXPECT_EQ(l.slider, Rect(136, 113 + th, 156, 217 + th));
    // The grey strip starts 4 above the comb's bottom (224 against 228), so the two overlap.
    EXPECT_EQ(l.grey, Rect(10, 224 + th, 157, 250 + th));
    // combHeight is the grey strip's bottom plus 4. It is the window height once the comb is open,
    // which PopupMousePaths checks.
    EXPECT_EQ(l.combHeight, 254 + th);
    // The measured text grows by 2m across and 4m + 2 down.
    EXPECT_EQ(TextBox(TSize{50, 14}, 2), (TSize{54, 24}));

    PopupSettings s = TableDialog(th);
    s.defaultCell = true;
    s.systemColors = true;
    s.text.cx = 200; // wider than the grid: the window widens
    const PopupLayout d = LayOut(s);
    // The right edge follows text.cx, which is 200, instead of the grid's 164.
    EXPECT_EQ(d.window.Right, 200);
    // The default row spans from the margin 10 to 200 − 10 and starts at y = 4.
    EXPECT_EQ(d.defaultRect, Rect(10, 4, 190, 4 + th));
    // The default row (th plus its gap) and four rows of 18-pixel system cells push the custom row
    // down. There are 25 system cells, 8 to a row, so they take four rows.
    EXPECT_EQ(d.customRect.Top, 98 + th + 4 + 4 * 18 + 4);
    // Cells under the default cell; system colours 3m further down.
    EXPECT_EQ(CellRect(s, d, 0), Rect(10, 4 + th, 28, 22 + th));
    // Cell 40 is the first system cell: five grid rows of 18 (90 pixels) below cell 0, plus 6
    // pixels, which is 3m with m = 2.
    EXPECT_EQ(CellRect(s, d, 40), Rect(10, 90 + 4 + th + 6, 28, 108 + 4 + th + 6));
    s.systemColors = false;
    s.defaultCell = false;
    s.customCell = false;
    // With no optional rows, the window ends just under the grid.
    EXPECT_EQ(LayOut(s).window, Rect(0, 0, 164, 98));
}

TEST(ColorPopupLayout, HitTestsMatchTheDrawnCells)
{
    PopupSettings s = TableDialog(24);
    s.systemColors = true;
    const PopupLayout l = LayOut(s);
    struct Row {
        TPoint p;
        int cell;
    };
    // Cells are half-open, so (27, 21) stays in cell 0 and (28, 4) falls in cell 1. (153, 85) is
    // column 7, row 4, which is cell 39. (10, 100) is column 0 of the first system row, cell 40.
    // (10, 160) is column 0 of system row 3, so 40 + 24 = 64, and (28, 160) would be cell 65, past
    // the last system cell.
    const Row rows[] = {
        {Point(10, 4), 0},          {Point(27, 21), 0}, // the last pixels of cell 0 stay in cell 0
        {Point(28, 4), 1},          {Point(9, 10), kNoCell},
        {Point(153, 85), 39},       {Point(10, 96), kNoCell}, // the gap
        {Point(10, 100), 40},       {Point(10, 160), 64},
        {Point(28, 160), kNoCell},  {Point(20, l.customRect.Top + 1), kCustomCell},
        {Point(-50, -50), kNoCell},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CellAtPos(s, l, r.p), r.cell) << r.p.X << "," << r.p.Y;
    s.systemColors = false;
    s.customCell = false;
    // Without the system colours, the point that was cell 40 hits nothing.
    EXPECT_EQ(CellAtPos(s, LayOut(s), Point(10, 100)), kNoCell);
}

TEST(ColorPopupComb, CellsCornersAndGreys)
{
    // There are 1 + 6 × 21 = 127 cells: the centre, then six sectors that each hold rings of 1 to
    // 6 cells.
    const auto comb = CombCells(63, 1, 1, 1);
    ASSERT_EQ(comb.size(), 127u);
    EXPECT_EQ(comb[0].x, 0);
    EXPECT_EQ(comb[0].y, 0);
    EXPECT_EQ(comb[0].color, RGB(255, 255, 255));
    // The outermost ring of sector k starts at corner k: right, lower right, lower left, left, upper left, upper right.
    const TColor pure[6] = {RGB(255, 0, 255), RGB(255, 0, 0),   RGB(255, 255, 0),
                            RGB(0, 255, 0),   RGB(0, 255, 255), RGB(0, 0, 255)};
    // Within a sector, the outermost ring starts after 1 + 2 + 3 + 4 + 5 = 15 cells, and the first
    // 1 skips the centre.
    auto corner = [](int k) { return static_cast<std::size_t>(1 + 21 * k + 15); };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(comb[corner(k)].color, pure[k]) << k;
    EXPECT_EQ(comb[corner(0)].x, 55); // cos 30 * 126 / 2 = 54.56
    EXPECT_EQ(comb[corner(0)].y, 0);
    EXPECT_EQ(comb[corner(3)].x, -55);
    EXPECT_GT(comb[corner(1)].y, 0); // y grows downwards

    // At half intensity, only the inner cells darken. The corners stay pure and the centre becomes
    // 127.5, which rounds half-to-even to 128.
    const auto half = CombCells(63, 0.5, 0.5, 0.5);
    EXPECT_EQ(half[0].color, RGB(128, 128, 128)); // 127.5 to even
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(half[corner(k)].color, pure[k]);
    // 126.5 is a tie and rounds to the even neighbour, 126.
    EXPECT_EQ(RoundEven(126.5), 126);

    // There are 17 grey cells: white, then greys falling by 15 from 225 to 15, then black.
    const auto grey = GreyCells(11);
    ASSERT_EQ(grey.size(), 17u);
    EXPECT_EQ(grey[0].color, RGB(255, 255, 255));
    EXPECT_EQ(grey[0].x, 11);
    EXPECT_EQ(grey[1].color, RGB(225, 225, 225));
    EXPECT_EQ(grey[1].x, 33);
    EXPECT_EQ(grey[1].y, 6);
    EXPECT_EQ(grey[2].y, 6 + 8);
    EXPECT_EQ(grey[15].color, RGB(15, 15, 15));
    EXPECT_EQ(grey[16].color, RGB(0, 0, 0));
    EXPECT_EQ(grey[16].x, 16 * 5 + 44);

    // With radius 11, a point 3 pixels from the centre lands in cell 0, and a point far outside
    // the comb gives −1.
    EXPECT_EQ(CombCellAt(comb, Point(2, 3), 11), 0);
    EXPECT_EQ(CombCellAt(comb, Point(1000, 0), 11), -1);
    EXPECT_EQ(GreyCellAt(grey, Point(11 + 10, 11), 11), 0); // the big white one takes R
    EXPECT_EQ(GreyCellAt(grey, Point(33 + 5, 6), 11), 1);

    // The size 22 puts the vertices 11 from the centre: vertex 0 at the bottom, vertex 3 at the
    // top.
    const auto hex = Hexagon(100, 100, 22);
    ASSERT_EQ(hex.size(), 6u);
    EXPECT_EQ(hex[0], Point(100, 111)); // the bottom vertex
    EXPECT_EQ(hex[3], Point(100, 89));
}

TEST(ColorPopupMatch, ColourToCell)
{
    PopupSettings s = TableDialog(24);
    s.defaultCell = true;
    const auto comb = CombCells(63, 1, 1, 1);
    const auto grey = GreyCells(11);
    // White is the last named cell, 39.
    EXPECT_EQ(CellOfColor(s, clWhite, comb, grey).cell, 39);
    EXPECT_EQ(CellOfColor(s, 0xFF99CC, comb, grey).cell, 38);
    EXPECT_STREQ(ColorTable()[38].name, "Lavender");
    EXPECT_EQ(CellOfColor(s, clNone, comb, grey).cell, kNoCell);
    EXPECT_EQ(CellOfColor(s, clDefault, comb, grey).cell, kDefaultCell);
    // A grey cell comes back as a custom match with a negative index (grey cell 1 gives −2);
    // comb[5] gives 6 below.
    const Match g = CellOfColor(s, RGB(225, 225, 225), comb, grey);
    EXPECT_EQ(g.cell, kCustomCell);
    EXPECT_EQ(g.customIndex, -2);
    const Match c = CellOfColor(s, comb[5].color, comb, grey);
    EXPECT_EQ(c.cell, kCustomCell);
    EXPECT_EQ(c.customIndex, 6);
    // A colour found in no table, comb or grey strip matches nothing.
    EXPECT_EQ(CellOfColor(s, RGB(1, 2, 3), comb, grey).cell, kNoCell);

    // System colours: by value when shown; an equal RGB only when shown.
    const TColor saved = GetSysColor(COLOR_INFOBK);
    SetSysColor(COLOR_INFOBK, RGB(1, 2, 3));
    EXPECT_EQ(CellOfColor(s, clInfoBk, comb, grey).cell, kNoCell);
    s.systemColors = true;
    EXPECT_EQ(CellOfColor(s, clInfoBk, comb, grey).cell, 64);
    EXPECT_EQ(CellOfColor(s, RGB(1, 2, 3), comb, grey).cell, 64);
    s.systemColors = false;
    EXPECT_EQ(CellOfColor(s, RGB(1, 2, 3), comb, grey).cell, kNoCell);
    SetSysColor(COLOR_INFOBK, saved);
    s.customCell = false;
    // Without the custom cell, comb colours match nothing. The conditional avoids a comb colour
    // equal to white, which would match cell 39.
    EXPECT_EQ(CellOfColor(s, comb[5].color == clWhite ? comb[6].color : comb[5].color, comb, grey).cell, kNoCell);
}

TEST(ColorPopupKeys, WalkFromEveryKindOfCell)
{
    PopupSettings none = TableDialog(24);
    none.customCell = false;
    PopupSettings both = none;
    both.customCell = both.defaultCell = true;
    PopupSettings sys = both;
    sys.systemColors = true;
    struct Row {
        const PopupSettings* s;
        int from;
        Key key;
        int to;
    };
    // Left or Up from the first cell wraps to the last one in the walk (custom, then the default
    // cell), and Right or Down from the last wraps forward. Down moves 8 cells, so 39 goes to 47
    // and 56 to 64. Right from 39 enters the system colours when they are shown, and the custom
    // cell otherwise. Up from the top row keeps the column, so 7 goes to 39.
    const Row rows[] = {
        {&both, kDefaultCell, Key::Left, kCustomCell},
        {&both, kDefaultCell, Key::Up, kCustomCell},
        {&none, 0, Key::Left, 39},
        {&both, kCustomCell, Key::Left, 39},
        {&sys, kCustomCell, Key::Up, 64},
        {&both, kDefaultCell, Key::Right, 0},
        {&both, kCustomCell, Key::Right, kDefaultCell},
        {&both, kCustomCell, Key::Down, kDefaultCell},
        {&both, kDefaultCell, Key::Down, 0},
        {&both, 0, Key::Left, kDefaultCell},
        {&both, 0, Key::Up, kDefaultCell},
        {&both, 8, Key::Left, 7},
        {&both, 7, Key::Right, 8},
        {&both, 39, Key::Right, kCustomCell},
        {&sys, 39, Key::Right, 40},
        {&sys, 64, Key::Right, kCustomCell},
        {&both, 39, Key::Down, kCustomCell},
        {&sys, 39, Key::Down, 47},
        {&sys, 63, Key::Down, kCustomCell},
        {&sys, 56, Key::Down, 64},
        {&sys, 40, Key::Left, 39},
        {&none, 39, Key::Right, 0},
        {&none, 32, Key::Down, 0},
        {&both, 32, Key::Up, 24},
        {&none, 7, Key::Up, 39},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Walk(*r.s, r.from, r.key), r.to) << r.from << " key " << static_cast<int>(r.key);
}

TEST(ColorPopupPlacement, FlipsAndClamps)
{
    const TRect screen = Rect(0, 0, 1000, 700);
    // The pop-up opens under the button's bottom edge, 122, one pixel left of its left edge.
    EXPECT_EQ(Place(Rect(100, 100, 145, 122), TSize{164, 130}, screen), Point(99, 122));
    // Near the bottom: above the button.
    EXPECT_EQ(Place(Rect(100, 650, 145, 672), TSize{164, 130}, screen), Point(99, 520));
    // Near the right: ends at the screen's right; never left of the screen.
    EXPECT_EQ(Place(Rect(950, 100, 995, 122), TSize{164, 130}, screen), Point(836, 122));
    // A pop-up 2000 wide cannot fit, so it is pinned to the screen's left edge, −50.
    EXPECT_EQ(Place(Rect(0, 100, 45, 122), TSize{2000, 130}, Rect(-50, 0, 1000, 700)), Point(-50, 122));
}

TEST(ColorPickerFace, GlyphAndTextPlacement)
{
    // With a margin and spacing of −1, the 64 free pixels (100 − 16 − 20) are split into three
    // gaps of 21. The glyph is centred down: (30 − 16) / 2 = 7.
    const FacePlacement even = PlaceFace(100, 30, TSize{16, 16}, TSize{20, 10}, blGlyphLeft, -1, -1);
    EXPECT_EQ(even.glyph, Point(21, 7));
    EXPECT_EQ(even.text.Left, 21 + 16 + 21);
    const FacePlacement centred = PlaceFace(100, 30, TSize{16, 16}, TSize{20, 10}, blGlyphLeft, -1, 4);
    // With spacing 4, glyph, gap and text make 40 pixels, centred with rounding up.
    EXPECT_EQ(centred.glyph.X, (100 - 40 + 1) / 2);
    const FacePlacement right = PlaceFace(100, 30, TSize{16, 16}, TSize{20, 10}, blGlyphRight, 5, 4);
    // A right glyph with margin 5 ends 5 from the edge: 100 − 5 − 16 = 79. The text sits left of
    // it, a spacing of 4 away.
    EXPECT_EQ(right.glyph.X, 79);
    EXPECT_EQ(right.text.Left, 79 - 4 - 20);
    const FacePlacement top = PlaceFace(40, 60, TSize{16, 16}, TSize{20, 10}, blGlyphTop, 3, -1);
    EXPECT_EQ(top.glyph, Point(12, 3));
    // A top glyph is centred across, (40 − 16) / 2 = 12. The free height, 60 − 3 − 26 = 31, is
    // halved under it.
    EXPECT_EQ(top.text.Top, 3 + 16 + (60 - 3 - 26) / 2);
}

// The table dialog's button on a form.
class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(100, 100, 300, 200);
        // The button is created with the form as owner and is never deleted by the fixture.
        button = new TColorPickerButton(form.get());
        button->SetParent(form.get());
        // 45 by 22 is the size the face and arrow coordinates in these tests assume. The arrow
        // zone starts after x = 30.
        button->SetBounds(20, 20, 45, 22);
        button->SetCustomText("More...");
        button->SetFlat(true);
        button->SetTransparent(false);
        // With white selected, the pop-up opens on cell 39.
        button->SetSelectionColor(clWhite);
        button->OnChange = [this](TObject*) { ++changes; };
        button->OnDropChanged = [this](TObject*) { ++dropChanges; };
        form->Show();
        QApplication::processEvents();
    }
    // This closes any pop-up a test left open before the form goes away.
    void TearDown() override { button->SetDroppedDown(false); }
    static void Mouse(QWidget* w, QEvent::Type type, QPoint p)
    {
        // Press and move events carry the left button in their buttons state; a release carries
        // none, as Qt reports a released button.
        QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void Click(QWidget* w, QPoint p)
    {
        Mouse(w, QEvent::MouseButtonPress, p);
        Mouse(w, QEvent::MouseButtonRelease, p);
    }
    // The alpha is dropped so pixels compare as RGB colours.
    static TColor At(const QImage& image, int x, int y)
    {
        const QColor c = image.pixelColor(x, y);
        return RGB(c.red(), c.green(), c.blue());
    }
    std::unique_ptr<TForm> form;
    TColorPickerButton* button = nullptr;
    int changes = 0;
    int dropChanges = 0;
};

TEST_F(ColorPickerTest, ZonesOpenOrClick)
{
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    // x = 30 is still the face, so the press only sinks the button; the release fires the click.
    Mouse(button->Widget(), QEvent::MouseButtonPress, QPoint(30, 10));
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->State(), TColorPickerButton::bsDown);
    Mouse(button->Widget(), QEvent::MouseButtonRelease, QPoint(30, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->State(), TColorPickerButton::bsUp);

    // x = 31 is in the arrow zone, so the press itself opens the pop-up, and the matching release
    // is not a click.
    Mouse(button->Widget(), QEvent::MouseButtonPress, QPoint(31, 10));
    EXPECT_TRUE(button->DroppedDown());
    EXPECT_EQ(dropChanges, 1);
    EXPECT_TRUE(button->Popup()->Widget()->isVisible());
    EXPECT_EQ(button->Popup()->SelectedIndex(), 39); // clWhite
    Mouse(button->Widget(), QEvent::MouseButtonRelease, QPoint(31, 10));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ColorPickerTest, VetoAndUnchangedColour)
{
    // The veto keeps the pop-up closed, and OnDropChanged never fires.
    button->OnDropChanging = [](TObject*, bool& allowed) { allowed = false; };
    button->SetDroppedDown(true);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(dropChanges, 0);
    // Setting the colour already selected fires no OnChange.
    button->SetSelectionColor(clWhite);
    EXPECT_EQ(changes, 0);
    button->SetSelectionColor(clRed);
    EXPECT_EQ(changes, 1);

    // Out-of-range values are clamped: 5 glyphs to 4, margin −2 to −1, spacing −3 to 0.
    button->SetNumGlyphs(5);
    EXPECT_EQ(button->NumGlyphs(), 4);
    button->SetMargin(-2);
    EXPECT_EQ(button->Margin(), -1);
    button->SetPopupSpacing(-3);
    EXPECT_EQ(button->PopupSpacing(), 0);
}

TEST_F(ColorPickerTest, Groups)
{
    button->SetDown(true);
    // With group index 0, SetDown(true) is ignored.
    EXPECT_FALSE(button->Down()); // no group
    auto* other = new TColorPickerButton(form.get());
    other->SetParent(form.get());
    button->SetGroupIndex(1);
    other->SetGroupIndex(1);
    button->SetDown(true);
    EXPECT_TRUE(button->Down());
    // Buttons in one group act like radio buttons: pressing one releases the other.
    other->SetDown(true);
    EXPECT_TRUE(other->Down());
    EXPECT_FALSE(button->Down());
    other->SetDown(false); // stays down without AllowAllUp
    EXPECT_TRUE(other->Down());
    other->SetAllowAllUp(true);
    // AllowAllUp set on one member is copied to every button in the group, so the last down button
    // may then go up.
    EXPECT_TRUE(button->AllowAllUp()); // the group takes it over
    other->SetDown(false);
    EXPECT_FALSE(other->Down());
}

TEST_F(ColorPickerTest, IndicatorOfTheTableDialogsButton)
{
    button->SetSelectionColor(RGB(200, 0, 0));
    const QImage image = button->Widget()->grab().toImage();
    // Inset by 2 plus the frame, left of the drop-down part and 2 more pixels; a button-shadow frame.
    EXPECT_EQ(button->IndicatorRect(), Rect(3, 3, 25, 19));
    // x = 3 and x = 24 are the frame's two sides, x = 10 is the fill, and x = 2 is already the
    // face.
    EXPECT_EQ(At(image, 3, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(image, 24, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(image, 10, 10), RGB(200, 0, 0));
    EXPECT_EQ(At(image, 2, 10), ColorToRGB(clBtnFace));
    // The arrow: black at its top row's middle.
    const int ax = 45 - 15 + (15 + 5) / 2 - 6;
    EXPECT_EQ(At(image, ax + 3, 11), clBlack);
}

TEST_F(ColorPickerTest, PopupMousePaths)
{
    button->SetDroppedDown(true);
    TColorPopup* p = button->Popup();
    QWidget* w = p->Widget();
    const PopupLayout l = p->Layout();
    // The custom cell opens the comb and keeps the window open.
    Click(w, QPoint(20, l.customRect.Top + 2));
    EXPECT_TRUE(button->DroppedDown());
    EXPECT_EQ(p->SelectedIndex(), kCustomCell);
    // Opening the comb grows the window to combHeight.
    EXPECT_EQ(w->height(), l.combHeight);

    // A slider drag changes the intensity and stays open.
    const QPoint s0(l.slider.Left + 3, l.slider.Top + 10), s1(l.slider.Left + 3, (l.slider.Top + l.slider.Bottom) / 2);
    Mouse(w, QEvent::MouseButtonPress, s0);
    Mouse(w, QEvent::MouseMove, s1);
    Mouse(w, QEvent::MouseButtonRelease, s1);
    EXPECT_TRUE(button->DroppedDown());
    EXPECT_NEAR(p->Intensity(), 0.5, 0.02);
    const TColor centre = p->CombCells()[0].color;
    EXPECT_NE(centre, clWhite);

    // A release in the comb after choosing a hexagon confirms it.
    const QPoint c(l.comb.Left + l.combSize, l.comb.Top + l.combSize);
    Mouse(w, QEvent::MouseButtonPress, c);
    EXPECT_EQ(p->CustomIndex(), 1);
    Mouse(w, QEvent::MouseButtonRelease, c);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), centre);
}

TEST_F(ColorPickerTest, GridOutsideAndEscape)
{
    button->SetDroppedDown(true);
    TColorPopup* p = button->Popup();
    QWidget* w = p->Widget();
    // An outside press closes without a change.
    Mouse(w, QEvent::MouseButtonPress, QPoint(-20, -20));
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), clWhite);
    EXPECT_FALSE(w->isVisible());

    // Switching to another application too.
    button->SetDroppedDown(true);
    // Losing application focus also closes the pop-up.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_FALSE(w->isVisible());

    // Escape too.
    button->SetDroppedDown(true);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(changes, 0);

    // A grid cell sets the colour: the last pixel of cell 16 ("Red") is still red.
    button->SetDroppedDown(true);
    const TRect red = CellRect(p->Settings(), p->Layout(), 16);
    // The pixel one short of Right and Bottom is still cell 16, since cells are half-open.
    Click(w, QPoint(red.Right - 1, red.Bottom - 1));
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), RGB(255, 0, 0));
    EXPECT_EQ(changes, 1);

    // Arrows walk and Enter confirms.
    button->SetDroppedDown(true);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Reopened, the pop-up starts on cell 16, so Right hovers 17 and Return takes 17's table
    // colour.
    QApplication::sendEvent(w, &right);
    EXPECT_EQ(p->HoverIndex(), 17);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), ColorTable()[17].color);
}

TEST_F(ColorPickerTest, ArrowPressedOpenAndDisabled)
{
    const int ax = 45 - 15 + (15 + 5) / 2 - 6, ay = 22 / 2;
    const QImage up = button->Widget()->grab().toImage();
    // At rest, the arrow's top row starts at (ax, ay), and the row below is narrower.
    EXPECT_EQ(At(up, ax, ay), clBlack);
    EXPECT_NE(At(up, ax + 6, ay + 1), clBlack);
    Mouse(button->Widget(), QEvent::MouseButtonPress, QPoint(40, 10));
    ASSERT_TRUE(button->DroppedDown());
    // Pressed open: moved by (1, 1).
    const QImage open = button->Widget()->grab().toImage();
    // While pressed open, the arrow is drawn one pixel right and one down.
    EXPECT_NE(At(open, ax, ay), clBlack);
    EXPECT_EQ(At(open, ax + 1, ay + 1), clBlack);
    button->SetDroppedDown(false);
    // Disabled: a shadow arrow without the black outline, and the glyph embossed in the 3D colours.
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(Rect(0, 0, 4, 4));
    glyph.Canvas()->SetPixel(1, 1, clRed);
    button->SetGlyph(&glyph);
    button->SetIndicatorBorder(ibNone);
    const QImage on = button->Widget()->grab().toImage();
    button->SetEnabled(false);
    const QImage off = button->Widget()->grab().toImage();
    // A disabled button draws the arrow in the button shadow colour, with no black.
    EXPECT_EQ(At(off, ax + 3, ay + 1), ColorToRGB(clBtnShadow));
    EXPECT_NE(At(off, ax, ay), clBlack);
    int red = 0, shadow = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 30; ++x) {
            red += At(on, x, y) == clRed;
            shadow += At(off, x, y) == ColorToRGB(clBtnShadow) && At(on, x, y) == clRed;
        }
    // Enabled, exactly one red pixel shows. Disabled, that same pixel becomes button shadow.
    EXPECT_EQ(red, 1);
    EXPECT_EQ(shadow, 1);
}

TEST_F(ColorPickerTest, DefaultCellAndAccelerators)
{
    button->SetDefaultText("&Automatic");
    button->SetCustomText("&More...");
    int defaults = 0;
    button->OnDefaultSelect = [&defaults](TObject*) { ++defaults; };
    button->SetDroppedDown(true);
    TColorPopup* p = button->Popup();
    QWidget* w = p->Widget();
    // Alt+M opens the comb; Alt+A chooses the default cell.
    QKeyEvent altM(QEvent::KeyPress, Qt::Key_M, Qt::AltModifier, "m");
    QApplication::sendEvent(w, &altM);
    EXPECT_EQ(p->SelectedIndex(), kCustomCell);
    EXPECT_TRUE(button->DroppedDown());
    QKeyEvent altA(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, "a");
    // Alt+A picks the default cell: OnDefaultSelect fires, the pop-up closes, and the colour stays
    // white.
    QApplication::sendEvent(w, &altA);
    EXPECT_EQ(defaults, 1);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(button->SelectionColor(), clWhite);
    // A click on the default cell chooses it too.
    button->SetDroppedDown(true);
    const TRect d = p->Layout().defaultRect;
    Click(w, QPoint(d.Left + 5, d.Top + 3));
    EXPECT_EQ(defaults, 2);
    EXPECT_FALSE(button->DroppedDown());
    // Clearing the custom text while the custom cell is selected leaves nothing selected.
    button->SetDroppedDown(true);
    Click(w, QPoint(20, p->Layout().customRect.Top + 2));
    EXPECT_EQ(p->SelectedIndex(), kCustomCell);
    // With the custom text cleared, the custom cell is gone, so nothing is selected.
    button->SetCustomText("");
    EXPECT_EQ(p->SelectedIndex(), kNoCell);
}

TEST(ColorPickerLife, FreedWhileOpen)
{
    TForm form(nullptr);
    auto* b = new TColorPickerButton(&form);
    b->SetParent(&form);
    form.Show();
    b->SetDroppedDown(true);
    EXPECT_TRUE(b->Popup()->Widget()->isVisible());
    // The test passes if deleting the button while its pop-up is visible returns normally.
    delete b;
}

TEST_F(ColorPickerTest, HintsOnlyWithShowHint)
{
    button->SetDroppedDown(true);
    TColorPopup* p = button->Popup();
    const TRect cell = CellRect(p->Settings(), p->Layout(), 38);
    p->MouseMove(Point(cell.Left + 3, cell.Top + 3), false);
    // Without ShowHint, no hint is set.
    EXPECT_EQ(p->LastHint(), "");
    button->SetShowHint(true);
    p->MouseMove(Point(cell.Left + 3, cell.Top + 3), false);
    EXPECT_EQ(p->LastHint(), "Lavender");
    int asked = 0;
    // OnHint gets the cell index and may replace the hint; here it does so only for the custom
    // cell.
    button->OnHint = [&asked](TObject*, int c, std::string& hint) {
        ++asked;
        if (c == kCustomCell)
            hint = "custom";
    };
    p->MouseMove(Point(20, p->Layout().customRect.Top + 2), false);
    EXPECT_EQ(p->LastHint(), "custom");
    // The release on the custom cell opens the comb, so the slider and comb hints can be checked
    // next.
    p->MouseUp(Point(20, p->Layout().customRect.Top + 2));
    p->MouseMove(Point(p->Layout().slider.Left + 2, p->Layout().slider.Top + 1), false);
    // At intensity 1, the slider hint reads 100%.
    EXPECT_EQ(p->LastHint(), "Intensity: 100%");
    const PopupLayout l = p->Layout();
    p->MouseMove(Point(l.comb.Left + l.combSize, l.comb.Top + l.combSize), false);
    EXPECT_EQ(p->LastHint(), "red: 255, green: 255, blue: 255");
}

} // namespace

namespace {

TEST(ColorPickerForm, TheTableDialogsButtonFromADescription)
{
    // The class is registered before ReadText reads text that names TColorPickerButton.
    RegisterColorPicker();
    TForm form(nullptr);
    TFormReader reader(form, "picker.form");
    reader.ReadText(R"(Picker: TForm {
    TableColor: TColorPickerButton {
        Left = 8; Top = 8; Width = 45; Height = 22
        CustomText = "More..."; Flat = true; PopupSpacing = 8; SelectionColor = clWhite
        ShowSystemColors = false; Transparent = false; NumGlyphs = 9
    }
})");
    auto* b = dynamic_cast<TColorPickerButton*>(form.FindComponent("TableColor"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->CustomText(), "More...");
    EXPECT_TRUE(b->Flat());
    EXPECT_FALSE(b->Transparent());
    EXPECT_EQ(b->SelectionColor(), clWhite);
    // The described NumGlyphs of 9 is clamped to 4, as through the setter.
    EXPECT_EQ(b->NumGlyphs(), 4);
    EXPECT_TRUE(b->Popup()->Settings().customCell);
}

} // namespace

TEST_F(ColorPickerTest, DialogAcceleratorOfTheCaptionClicks)
{
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(100, 20, 80, 22);
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    // Alt keys go to the edit, so the button's accelerator works from another control on the form.
    auto altKey = [&](Qt::Key key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::AltModifier, text);
        QApplication::sendEvent(edit->Widget(), &e);
    };
    // "\xd6" is a capital Cyrillic letter; its accelerator is typed in either case.
    const struct {
        const char* caption;
        Qt::Key key;
        const char* text;
        bool enabled;
        int clicks;
    } rows[] = {
        {"&Fill", Qt::Key_F, "f", true, 1},  {"&Fill", Qt::Key_I, "i", true, 0},
        {"Fi&ll", Qt::Key_L, "L", true, 1},  {"&&Fill", Qt::Key_F, "f", true, 0},
        {"&Fill", Qt::Key_F, "f", false, 0}, {"&\xd6\xe2\xe5\xf2", Qt::Key_unknown, "\xd1\x86", true, 1},
    };
    for (const auto& r : rows) {
        clicks = 0;
        button->SetCaption(r.caption);
        button->SetEnabled(r.enabled);
        altKey(r.key, QString::fromUtf8(r.text));
        EXPECT_EQ(clicks, r.clicks) << r.caption << " " << r.text;
    }
    // The button is enabled again, since the last row left it as it was set.
    button->SetEnabled(true);
}

namespace {

// How the open pop-up looks with the comb shown: every swatch in its table colour, every comb and grey
// hexagon in its own colour at its centre, the slider white at the top and black at the bottom with its
// marker at full intensity, the raised frame; and the button's face after the choice.
TEST_F(ColorPickerTest, PopupWithTheCombAndTheButtonAsTheyLook)
{
    button->SetDroppedDown(true);
    TColorPopup* p = button->Popup();
    QWidget* w = p->Widget();
    const PopupLayout l = p->Layout();
    Click(w, QPoint(20, l.customRect.Top + 2));
    ASSERT_EQ(p->SelectedIndex(), kCustomCell);
    const QImage image = w->grab().toImage();
    ASSERT_EQ(image.height(), l.combHeight);
    // Each named swatch shows its table colour at its centre and a gray frame 3 pixels in from its
    // corner.
    for (int i = 0; i < kNamedCount; ++i) {
        const TRect r = CellRect(p->Settings(), l, i);
        EXPECT_EQ(At(image, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2),
                  ColorTable()[static_cast<std::size_t>(i)].color)
            << i;
        EXPECT_EQ(At(image, r.Left + 3, r.Top + 3), ColorToRGB(clGray)) << i; // the swatch's frame
    }
    const std::vector<HexCell> comb = p->CombCells();
    // Comb cells are placed relative to the comb's centre; grey cells relative to the strip's
    // top-left corner.
    for (std::size_t i = 0; i < comb.size(); ++i)
        EXPECT_EQ(At(image, l.comb.Left + l.combSize + comb[i].x, l.comb.Top + l.combSize + comb[i].y), comb[i].color)
            << i;
    for (std::size_t i = 0; i < p->GreyCells().size(); ++i) {
        const HexCell& g = p->GreyCells()[i];
        EXPECT_EQ(At(image, l.grey.Left + g.x, l.grey.Top + g.y), g.color) << i;
    }
    EXPECT_EQ(At(image, l.slider.Left + 5, l.slider.Top), clWhite);
    EXPECT_EQ(At(image, l.slider.Left + 5, l.slider.Bottom - 1), clBlack);
    // At intensity 1, the slider marker is at the top; 8 pixels lower is plain face.
    EXPECT_EQ(At(image, l.slider.Left + 14, l.slider.Top), clBlack); // the marker at intensity 1
    EXPECT_EQ(At(image, l.slider.Left + 14, l.slider.Top + 8), ColorToRGB(clBtnFace));
    // The raised frame is highlight at the top-left and dark shadow at the bottom-right corner.
    EXPECT_EQ(At(image, 1, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(image, image.width() - 1, image.height() - 1), ColorToRGB(cl3DDkShadow));

    // Hovered, a cell is raised; pressed, sunken.
    const TRect red = CellRect(p->Settings(), l, 16);
    Mouse(w, QEvent::MouseMove, QPoint(red.Left + 5, red.Top + 5));
    // A hovered cell's top-left pixel is the 3D light colour; pressed, it is the button shadow.
    EXPECT_EQ(At(w->grab().toImage(), red.Left, red.Top), ColorToRGB(cl3DLight));
    Mouse(w, QEvent::MouseButtonPress, QPoint(red.Left + 5, red.Top + 5));
    EXPECT_EQ(At(w->grab().toImage(), red.Left, red.Top), ColorToRGB(clBtnShadow));
    Mouse(w, QEvent::MouseButtonRelease, QPoint(red.Left + 5, red.Top + 5));
    ASSERT_FALSE(button->DroppedDown());
    const QImage face = button->Widget()->grab().toImage();
    // The chosen red now fills the button's indicator.
    EXPECT_EQ(At(face, 10, 10), RGB(255, 0, 0));
}

} // namespace
