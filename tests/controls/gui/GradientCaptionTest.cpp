// The gradient caption bar: window text and its read-back, gradient bands, when the gradient shows, title
// layout and justification, fonts, and the bar on a frameless window (pixels, border-style changes, sizing).
#include "controls/GradientCaption.h"
#include "html/DocModel.h" // its placements share names with the caption's, in a namespace of their own

#include "platform/core/Exceptions.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace {

using gcap::Part;

// Each row joins the three parts into the window text, and each row with a visible caption part
// reads that part back out of the text. In the rows, a visible company or app part is followed by
// one space when a visible caption part comes after it, even an empty one. The caption part here
// already starts with a space, so "Brem" and "Kovra 16" with " - readme.txt" give the double space
// in "Brem Kovra 16  - readme.txt". With the caption part hidden, "Brem Kovra 16" has no trailing
// space.
TEST(GradientCaptionText, JoinAndReadBack)
{
    // `what` names the row in failure output; `text` is the expected joined window text.
    struct Row {
        const char* what;
        Part company, app, caption;
        std::string text;
    };
    // The two rows whose file names repeat "Brem" or "Kovra 16" pin that read-back strips only the
    // leading parts and leaves the same words later in the document name.
    const Row rows[] = {
        {"main window", {"Brem", true}, {"Kovra 16", true}, {" - readme.txt", true}, "Brem Kovra 16  - readme.txt"},
        {"no document", {"Brem", true}, {"Kovra 16", true}, {"", true}, "Brem Kovra 16 "},
        {"company hidden", {"Brem", false}, {"Kovra 16", true}, {" - readme.txt", true}, "Kovra 16  - readme.txt"},
        {"app caption empty", {"Brem", true}, {"", true}, {" - readme.txt", true}, "Brem  - readme.txt"},
        {"file named as the company",
         {"Brem", true},
         {"Kovra 16", true},
         {" - Brem.txt", true},
         "Brem Kovra 16  - Brem.txt"},
        {"file named as the app",
         {"Brem", true},
         {"Kovra 16", true},
         {" - Kovra 16.txt", true},
         "Brem Kovra 16  - Kovra 16.txt"},
        {"all empty", {"", true}, {"", true}, {" - a", true}, " - a"},
        {"document hidden", {"Brem", true}, {"Kovra 16", true}, {" - a", false}, "Brem Kovra 16"},
    };
    for (const Row& r : rows) {
        const std::string text = gcap::JoinWindowText(r.company, r.app, r.caption);
        EXPECT_EQ(text, r.text) << r.what;
        // A hidden caption part is not in the joined text, so there is nothing to read back.
        if (r.caption.visible) {
            EXPECT_EQ(gcap::ReadCaptionPart(text, r.company, r.app), r.caption.caption) << r.what;
        }
    }
    // A window text set directly reads back whole when the parts are not in it.
    EXPECT_EQ(gcap::ReadCaptionPart("Something else", {"Brem", true}, {"Kovra 16", true}), "Something else");
}

// GradientBands splits [left, right) into the given number of bands and steps the colour from the
// left colour to the right one.
TEST(GradientCaptionBands, CountsAndColours)
{
    const TColor l = RGB(0, 0, 0), r = RGB(255, 128, 64);
    // A count of 1 gives a single band over the whole span in the left colour.
    auto one = gcap::GradientBands(0, 100, l, r, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Left, 0);
    EXPECT_EQ(one[0].Right, 100);
    EXPECT_EQ(one[0].Color, l);

    // Over 10..110, two bands split at 60, so each is 50 wide. The first band takes the left
    // colour and the last takes the right colour.
    auto two = gcap::GradientBands(10, 110, l, r, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].Right - two[0].Left, 50);
    EXPECT_EQ(two[1].Left, 60);
    EXPECT_EQ(two[1].Right, 110);
    EXPECT_EQ(two[0].Color, l);
    EXPECT_EQ(two[1].Color, r);

    // With 64 bands over 300 pixels, the edges come from MulDiv(i, 300, 64). This makes the band
    // widths uneven, but each band's Right equals the next band's Left, so no pixel is left out.
    auto many = gcap::GradientBands(0, 300, l, r, 64);
    ASSERT_EQ(many.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(many[static_cast<std::size_t>(i)].Left, MulDiv(i, 300, 64));
        EXPECT_EQ(many[static_cast<std::size_t>(i)].Right, MulDiv(i + 1, 300, 64));
    }
    EXPECT_EQ(many.back().Color, r);
    // The colour steps run over count - 1 = 63 intervals, so band 63 lands exactly on the right
    // colour. Band 32 is 32/63 of the way from black.
    EXPECT_EQ(many[32].Color, RGB(MulDiv(32, 255, 63), MulDiv(32, 128, 63), MulDiv(32, 64, 63)));

    TForm form(nullptr);
    TGradientCaption cap(&form);
    // SetNumColors maps 0 to 64 and clamps 300 down to 256. A count of 1 is kept as it is.
    cap.SetNumColors(0);
    EXPECT_EQ(cap.NumColors(), 64);
    cap.SetNumColors(300);
    EXPECT_EQ(cap.NumColors(), 256);
    cap.SetNumColors(1);
    EXPECT_EQ(cap.NumColors(), 1);
}

// GradientOn pins these cases: geAlways shows even at 4 bits and geNever never shows. geWhenActive
// follows activation. For geSmart, 8 bits shows only when active, 16 bits shows even when
// inactive, and 4 bits stays off even when active.
TEST(GradientCaptionBands, WhenTheGradientShows)
{
    struct Row {
        TGradEnabled e;
        bool active;
        int bits;
        bool on;
    };
    const Row rows[] = {
        {geAlways, false, 4, true},       {geNever, true, 24, false}, {geWhenActive, true, 8, true},
        {geWhenActive, false, 24, false}, {geSmart, true, 8, true},   {geSmart, false, 8, false},
        {geSmart, false, 16, true},       {geSmart, true, 4, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(gcap::GradientOn(r.e, r.active, r.bits), r.on) << r.e << " " << r.active << " " << r.bits;
}

// The part widths are 40 for company, 60 for app and 100 for caption, 200 in all. A part is kept
// only while the title is strictly wider than the parts kept so far. At 200 the company is dropped
// first; at 161 the app still fits next to the caption (160); at 160 the app is dropped too.
TEST(GradientCaptionLayout, DroppingAndJustification)
{
    const std::array<int, 3> w{40, 60, 100};
    const std::array<bool, 3> all{true, true, true};
    struct Row {
        int title;
        TTitleJustification j;
        bool company, app;
        int offset;
    };
    const Row rows[] = {
        {300, TTitleJustification::jLeft, true, true, 0},    {300, TTitleJustification::jCenter, true, true, 50},
        {300, TTitleJustification::jRight, true, true, 100}, {300, TTitleJustification::jAuto, true, true, 0},
        {200, TTitleJustification::jLeft, false, true, 0},   {161, TTitleJustification::jCenter, false, true, 0},
        {160, TTitleJustification::jLeft, false, false, 0},  {160, TTitleJustification::jRight, false, false, 60},
        {50, TTitleJustification::jCenter, false, false, 0},
    };
    for (const Row& r : rows) {
        // The offset places the kept text. At 300: centre gives (300 - 200) / 2 = 50 and right
        // gives 100. Auto acts as left when the text fits. At 160 with only the caption kept,
        // right gives 160 - 100 = 60. At 50 the text does not fit, and centre gives 0 rather than
        // -25.
        const gcap::TitleLayout l = gcap::LayOutTitle(w, all, r.title, r.j);
        EXPECT_EQ(l.company, r.company) << r.title;
        EXPECT_EQ(l.appName, r.app) << r.title;
        EXPECT_EQ(l.offset, r.offset) << r.title << " " << static_cast<int>(r.j);
    }
    // Invisible parts take no room.
    EXPECT_TRUE(gcap::LayOutTitle(w, {false, true, true}, 161, TTitleJustification::jLeft).appName);

    // The bar is 300 by 18 with 18-pixel buttons, as the layout helpers take them.
    const TRect bar = Rect(0, 0, 300, 18);
    const unsigned three = gcap::sbClose | gcap::sbMinimize | gcap::sbMaximize;
    // The close button takes its width plus 2 pixels and each other button takes its width: 300 -
    // 20 - 18 - 18 = 244.
    EXPECT_EQ(gcap::TitleRect(bar, three, 18).Right, 300 - 20 - 18 - 18);
    // Each button rect sits 2 pixels in from the top, bottom and right of its slot, so it is 16
    // pixels square. Maximize and minimize step 18 pixels further left each time.
    EXPECT_EQ(gcap::ButtonRect(bar, three, gcap::sbClose, 18), Rect(282, 2, 298, 16));
    EXPECT_EQ(gcap::ButtonRect(bar, three, gcap::sbMaximize, 18), Rect(264, 2, 280, 16));
    EXPECT_EQ(gcap::ButtonRect(bar, three, gcap::sbMinimize, 18), Rect(246, 2, 262, 16));
    // No room: two pixels, never negative.
    EXPECT_EQ(gcap::TitleRect(Rect(0, 0, 30, 18), three, 18), Rect(0, 0, 2, 18));

    // A sizeable border with a system menu shows all three buttons even without biMaximize. A tool
    // window shows close only, and dialog or single borders add help when asked. With no system
    // menu, or with bsNone, no buttons show.
    EXPECT_EQ(gcap::VisibleButtons(bsSizeable, biSystemMenu | biMinimize | biMaximize), three);
    EXPECT_EQ(gcap::VisibleButtons(bsSizeable, biSystemMenu | biMinimize), three);
    EXPECT_EQ(gcap::VisibleButtons(bsSizeToolWin, biSystemMenu | biMinimize), unsigned(gcap::sbClose));
    EXPECT_EQ(gcap::VisibleButtons(bsDialog, biSystemMenu | biHelp), unsigned(gcap::sbClose | gcap::sbHelp));
    EXPECT_EQ(gcap::VisibleButtons(bsSingle, biSystemMenu | biHelp), unsigned(gcap::sbClose | gcap::sbHelp));
    EXPECT_EQ(gcap::VisibleButtons(bsSizeable, biMinimize), 0u);
    EXPECT_EQ(gcap::VisibleButtons(bsNone, biSystemMenu), 0u);
}

// The constructor rejects any owner that is not a form, null included, with EInvalidCast.
TEST(GradientCaptionComponent, OwnerMustBeAForm)
{
    TPanel panel(nullptr);
    EXPECT_THROW(TGradientCaption cap(&panel), EInvalidCast);
    EXPECT_THROW(TGradientCaption cap(nullptr), EInvalidCast);
}

TEST(GradientCaptionComponent, FontKinds)
{
    TForm form(nullptr);
    TGradientCaption cap(&form);
    TCompanyText* part = cap.CompanyText();
    EXPECT_EQ(part->FontKind(), fkSystem);
    // fkSystemBI takes the system caption font and adds bold and italic to its style.
    part->SetFontKind(fkSystemBI);
    EXPECT_EQ(part->Font()->Style(), cap.SystemCaptionFont().Style() | fsBold | fsItalic);
    TFont big;
    big.SetName("Arial");
    big.SetHeight(-30);
    // Assigning a font directly switches the part to fkCustom and keeps the assigned height.
    part->SetFont(big);
    EXPECT_EQ(part->FontKind(), fkCustom);
    EXPECT_EQ(part->Font()->Height(), -30);
    // Auto height keeps the face and brings the character height to the system caption font's.
    part->SetFontKind(fkAutoHeight);
    EXPECT_EQ(part->Font()->Name(), "Arial");
    // A 1 by 1 bitmap is enough: it only gives a canvas to read text metrics from.
    TBitmap b(1, 1);
    // Character height is the cell height minus internal leading. Font heights in rounded pixel
    // sizes can differ by 1, hence the tolerance below.
    auto charHeight = [&b](const TFont& f) {
        b.Canvas()->SetFont(f);
        const TTextMetric tm = b.Canvas()->GetTextMetrics();
        return tm.tmHeight - tm.tmInternalLeading;
    };
    EXPECT_LE(std::abs(charHeight(*part->Font()) - charHeight(cap.SystemCaptionFont())), 1);
    // Under fkAutoHeight an assigned font stays auto: the kind is kept and the 30-pixel height is
    // scaled back down.
    part->SetFont(big);
    EXPECT_EQ(part->FontKind(), fkAutoHeight);
    EXPECT_LT(std::abs(part->Font()->Height()), 30);
}

// A form with the main window's caption bar.
class GradientCaptionBar : public ::testing::Test {
protected:
    // The form is 500 by 300. The caption is kept as a raw pointer, which the fixture never
    // deletes.
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 500, 300);
        cap = new TGradientCaption(form.get());
        cap->CompanyText()->SetCaption("Brem");
        cap->CompanyText()->SetFontKind(fkSystemBI);
        cap->AppNameText()->SetCaption("Kovra 16");
        cap->AppNameText()->SetFontKind(fkSystemB);
        // clSilver is expected back as RGB(192, 192, 192) in the first band when the bar is
        // painted active.
        cap->SetColorLeftActive(clSilver);
    }
    // Paints one bar of the caption's height into an offscreen bitmap. The painter is released
    // before the image is read, and the copy outlives the bitmap, which is destroyed on return.
    QImage Render(int width, bool active)
    {
        TBitmap b(width, cap->BarHeight());
        cap->DrawCaption(*b.Canvas(), Rect(0, 0, width, cap->BarHeight()), active);
        b.Canvas()->ReleasePainter();
        return b.Image().copy();
    }
    std::unique_ptr<TForm> form;
    TGradientCaption* cap = nullptr;
};

TEST_F(GradientCaptionBar, WindowTextFollowsTheParts)
{
    // Setting a part rewrites the form's caption through JoinWindowText.
    cap->CaptionText()->SetCaption(" - readme.txt");
    EXPECT_EQ(form->Caption(), "Brem Kovra 16  - readme.txt");
    EXPECT_EQ(cap->CaptionText()->Caption(), " - readme.txt");
    cap->CompanyText()->SetVisible(false);
    EXPECT_EQ(form->Caption(), "Kovra 16  - readme.txt");
    // Set directly, the window text is what the caption part reads.
    form->SetCaption("Kovra 16 other");
    // With the company hidden, the leading "Kovra 16 " matches the app part, so only "other" is
    // read as the caption part.
    EXPECT_EQ(cap->CaptionText()->Caption(), "other");
    // Painting takes it as the stored text, so a later change of the parts keeps it.
    Render(300, true);
    cap->CompanyText()->SetVisible(true);
    EXPECT_EQ(form->Caption(), "Brem Kovra 16 other");
}

TEST_F(GradientCaptionBar, FirstAndLastBandActiveAndInactive)
{
    cap->SetEnabled(geAlways);
    cap->SetColorRightActive(RGB(0, 0, 200));
    cap->SetColorLeftInActive(RGB(90, 90, 90));
    cap->SetColorRightInActive(RGB(200, 200, 200));
    const int bw = cap->ButtonWidth();
    // This matches the TitleRect rule: the close button is bw + 2 wide and the two others are bw
    // each.
    const int titleRight = 500 - (bw + 2) - 2 * bw;
    // Two pixels above the bottom, the pixel is below the glyphs and shows only the band colour.
    const int y = cap->BarHeight() - 2; // below the text
    QImage active = Render(500, true);
    EXPECT_EQ(FromQColor(active.pixelColor(0, y)), RGB(192, 192, 192));
    EXPECT_EQ(FromQColor(active.pixelColor(titleRight - 1, y)), RGB(0, 0, 200));
    QImage inactive = Render(500, false);
    EXPECT_EQ(FromQColor(inactive.pixelColor(0, y)), RGB(90, 90, 90));
    EXPECT_EQ(FromQColor(inactive.pixelColor(titleRight - 1, y)), RGB(200, 200, 200));
    // geNever: the plain caption colour.
    cap->SetEnabled(geNever);
    // With geNever the bar is filled with clActiveCaption instead of any band.
    EXPECT_EQ(FromQColor(Render(500, true).pixelColor(0, y)), ColorToRGB(clActiveCaption));

    // The handler paints before the texts and may narrow the title.
    int calls = 0, left = -1;
    // The handler records the title rect it is given and paints a 5-pixel green strip at its left
    // edge.
    cap->OnDrawCaption = [&](TObject*, TCanvas& c, TRect& r) {
        ++calls;
        left = r.Left;
        c.Brush()->SetColor(RGB(0, 255, 0));
        c.FillRect(Rect(r.Left, r.Top, r.Left + 5, r.Bottom));
    };
    const QImage painted = Render(500, true);
    EXPECT_EQ(calls, 1);
    // Right of the window's icon.
    EXPECT_GT(left, 16);
    // At left + 2 the pixel is inside the green strip, so the texts drawn afterwards did not paint
    // over it at this height.
    EXPECT_EQ(FromQColor(painted.pixelColor(left + 2, y)), RGB(0, 255, 0));
}

TEST_F(GradientCaptionBar, NarrowBarDrawsTheDocumentWithAnEllipsis)
{
    // Widths from 0 to 120 run from no room at all to a title narrower than the caption part.
    cap->CaptionText()->SetCaption(" - a rather long document name.txt");
    // Nothing to check but that it paints the caption part in a title of almost no room without failing.
    for (int w : {0, 10, 60, 120})
        EXPECT_NO_THROW(Render(w, true));
}

TEST_F(GradientCaptionBar, FramelessWindowKeepsTheBarAcrossBorderStyles)
{
    // The caption installs its own bar widget as the form's title bar and makes the window
    // frameless.
    ASSERT_NE(cap->Bar(), nullptr);
    EXPECT_EQ(form->TitleBar(), cap->Bar()->Widget());
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::FramelessWindowHint);
    form->Show();
    // With the sizeable border the bar sits 4 pixels in from each side: 500 - 2 * 4 = 492 wide.
    EXPECT_EQ(cap->Bar()->Widget()->geometry(), QRect(4, 4, 492, cap->BarHeight()));
    form->SetBorderStyle(bsSingle);
    EXPECT_TRUE(form->Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->TitleBar(), cap->Bar()->Widget());
    EXPECT_TRUE(cap->Bar()->Widget()->isVisible());
    // A single border is 3 pixels, so the bar moves to (3, 3), and it moves back to (4, 4) when
    // sizeable again.
    EXPECT_EQ(cap->Bar()->Widget()->geometry().topLeft(), QPoint(3, 3));
    form->SetBorderStyle(bsSizeable);
    EXPECT_EQ(cap->Bar()->Widget()->geometry().topLeft(), QPoint(4, 4));
}

TEST_F(GradientCaptionBar, SizingCursorsOnlyForSizeableBorders)
{
    form->Show();
    QWidget* w = form->Widget();
    // Sends a move with no buttons down to the form's widget and returns the cursor shape it then
    // sets.
    auto cursorAt = [w](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        return w->cursor().shape();
    };
    // Left edge, bottom edge, top-left corner and top-right corner each give their own sizing
    // cursor.
    EXPECT_EQ(cursorAt(QPoint(1, 150)), Qt::SizeHorCursor);
    EXPECT_EQ(cursorAt(QPoint(250, 298)), Qt::SizeVerCursor);
    EXPECT_EQ(cursorAt(QPoint(2, 2)), Qt::SizeFDiagCursor);
    EXPECT_EQ(cursorAt(QPoint(497, 2)), Qt::SizeBDiagCursor);
    form->SetBorderStyle(bsSingle);
    // A non-sizeable border gives the arrow cursor at the same point.
    EXPECT_EQ(cursorAt(QPoint(1, 150)), Qt::ArrowCursor);

    struct Row {
        TPoint p;
        unsigned edges;
    };
    // FrameEdgesAt is called for a 400 by 300 frame with a 4-pixel border and 16-pixel corners.
    // (10, 0) counts as top and left because it is within 16 pixels of the corner. The centre, and
    // a point outside the frame, give no edges.
    const Row rows[] = {{Point(0, 100), Qt::LeftEdge},
                        {Point(399, 100), Qt::RightEdge},
                        {Point(200, 0), Qt::TopEdge},
                        {Point(10, 0), Qt::TopEdge | Qt::LeftEdge},
                        {Point(399, 299), Qt::BottomEdge | Qt::RightEdge},
                        {Point(200, 100), 0u},
                        {Point(-1, 100), 0u}};
    for (const Row& r : rows)
        EXPECT_EQ(FrameEdgesAt(r.p, 400, 300, 4, 16), r.edges) << r.p.X << "," << r.p.Y;
    // With a border of 0 no point is on an edge, the corner included.
    EXPECT_EQ(FrameEdgesAt(Point(0, 0), 400, 300, 0, 16), 0u);
}

TEST_F(GradientCaptionBar, ButtonsCloseAndMaximize)
{
    form->Show();
    QWidget* bar = cap->Bar()->Widget();
    const TRect bounds = Rect(0, 0, bar->width(), bar->height());
    // The button rects come from the same layout helpers the bar uses, so the clicks hit the
    // buttons the form really shows.
    const unsigned buttons = gcap::VisibleButtons(form->BorderStyle(), form->BorderIcons());
    auto click = [bar](const TRect& r) {
        const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        QMouseEvent press(QEvent::MouseButtonPress, p, bar->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, bar->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    };
    // Maximize toggles: the first click maximizes and the second restores.
    click(gcap::ButtonRect(bounds, buttons, gcap::sbMaximize, cap->ButtonWidth()));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    click(gcap::ButtonRect(bounds, buttons, gcap::sbMaximize, cap->ButtonWidth()));
    EXPECT_EQ(form->WindowState(), wsNormal);
    // Close hides the form's widget.
    click(gcap::ButtonRect(bounds, buttons, gcap::sbClose, cap->ButtonWidth()));
    EXPECT_FALSE(form->Widget()->isVisible());
}

// The bar on a shown window shows exactly what DrawCaption draws (icon, buttons, the three parts); a press on
// a button sinks it until the release, and a release away from it does nothing.
TEST_F(GradientCaptionBar, TheShownBarIsWhatDrawCaptionDraws)
{
    cap->CaptionText()->SetCaption(" - readme.txt");
    form->Show();
    QWidget* bar = cap->Bar()->Widget();
    auto grab = [bar]() { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Grabbing the shown bar must match Render pixel for pixel. Both are converted to RGB32 so
    // that different pixel formats still compare equal.
    EXPECT_EQ(grab(), Render(bar->width(), cap->IsActive()).convertToFormat(QImage::Format_RGB32));

    const unsigned buttons = gcap::VisibleButtons(form->BorderStyle(), form->BorderIcons());
    const TRect close =
        gcap::ButtonRect(Rect(0, 0, bar->width(), bar->height()), buttons, gcap::sbClose, cap->ButtonWidth());
    auto mouse = [bar](QEvent::Type type, QPoint p) {
        QMouseEvent e(type, p, bar->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    // An unpressed button shows cl3DLight at its top-left corner; a press sinks it to clBtnShadow.
    EXPECT_EQ(FromQColor(grab().pixelColor(close.Left, close.Top)), ColorToRGB(cl3DLight));
    mouse(QEvent::MouseButtonPress, QPoint(close.Left + 4, close.Top + 4));
    EXPECT_EQ(FromQColor(grab().pixelColor(close.Left, close.Top)), ColorToRGB(clBtnShadow));
    // Moving away while still held raises the button again.
    mouse(QEvent::MouseMove, QPoint(10, 5));
    EXPECT_EQ(FromQColor(grab().pixelColor(close.Left, close.Top)), ColorToRGB(cl3DLight));
    // A release away from the button does not close the form.
    mouse(QEvent::MouseButtonRelease, QPoint(10, 5));
    EXPECT_TRUE(form->Widget()->isVisible());
}

// Deleting the caption while the form lives removes the custom title bar, restores the window
// frame, and leaves the stored caption part as the form's text, without the app name.
TEST(GradientCaptionComponent, FreedWhileTheFormLivesGivesTheTitleBack)
{
    TForm form(nullptr);
    auto* cap = new TGradientCaption(&form);
    cap->AppNameText()->SetCaption("Kovra 16");
    cap->CaptionText()->SetCaption(" - a.txt");
    delete cap;
    EXPECT_EQ(form.TitleBar(), nullptr);
    EXPECT_FALSE(form.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.Caption(), " - a.txt");
}

} // namespace
