// Frame drawing in pixels, the flat look, the string routines and the long-name routines.
#include "controls/VnCommon.h"

#include "controls/VnDirCtrls.h"
#include "controls/VnFilSys.h"
#include "controls/VnLFName.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Graphics.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>

namespace {

constexpr TColor kBack = 0x00FFFFFF;  // white
constexpr TColor kFrame = 0x000000FF; // red
constexpr TColor kPaper = 0x00808000; // what was there before

// A canvas on an image filled with kPaper.
struct Surface {
    QImage image;
    TCanvas canvas;
    // The fill colour QColor(0, 128, 128) packs to 0x00808000 in TColor byte order, so untouched
    // pixels compare equal to kPaper.
    Surface(int w, int h) : image(w, h, QImage::Format_RGB32), canvas(&image) { image.fill(QColor(0, 128, 128)); }
    TColor At(int x, int y)
    {
        // Ends the canvas's painting first so the pixels read back include everything drawn so
        // far.
        canvas.ReleasePainter();
        const QRgb p = image.pixel(x, y);
        // Packs red into the low byte and blue into the third, the TColor order the constants use;
        // kFrame 0x000000FF is pure red.
        return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
    }
};

// System colours such as clBtnShadow are not pixel values; they are turned into plain RGB before
// being compared with read-back pixels.
TColor Rgb(TColor c) { return ColorToRGB(c); }

TEST(FrameDrawing, FlatFrameOnAHundredByTwenty)
{
    Surface s(100, 20);
    // The flat frame draws two one-pixel rings: kFrame on the outermost pixels and kBack one pixel
    // in, leaving everything from two pixels in untouched; on the right edge x=99 is frame, 98
    // back and 97 paper.
    DrawFrame(s.canvas, 100, 20, fsFlat, kBack, kFrame, kAllSides);
    struct Probe {
        int x, y;
        TColor color;
    } probes[] = {
        {0, 0, kFrame},   {0, 10, kFrame}, {50, 0, kFrame},  {99, 10, kFrame}, {50, 19, kFrame},
        {99, 19, kFrame}, {1, 10, kBack},  {50, 1, kBack},   {98, 10, kBack},  {50, 18, kBack},
        {2, 10, kPaper},  {50, 2, kPaper}, {97, 10, kPaper}, {50, 17, kPaper},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(s.At(p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST(FrameDrawing, LoweredDrawsTwoRingsAndShrinksByTwo)
{
    Surface s(20, 20);
    // Lowered draws two rings, so each side shrinks by two: Rect(0,0,20,20) becomes (2,2,18,18).
    // The outer ring is shadow at top and left and highlight at right and bottom; the inner ring
    // is text colour at top and left and 3D light at right and bottom.
    const TRect inner = DrawBorderSides(s.canvas, Rect(0, 0, 20, 20), fsLowered, kAllSides);
    EXPECT_EQ(inner, Rect(2, 2, 18, 18));
    struct Probe {
        int x, y;
        TColor color;
    } probes[] = {
        {0, 5, clBtnShadow}, {5, 0, clBtnShadow}, {19, 5, clBtnHighlight}, {5, 19, clBtnHighlight}, {1, 5, clBtnText},
        {5, 1, clBtnText},   {18, 5, cl3DLight},  {5, 18, cl3DLight},      {2, 5, kPaper},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(s.At(p.x, p.y), Rgb(p.color)) << p.x << "," << p.y;
}

TEST(FrameDrawing, SidesAreDrawnAndShrunkOnlyWhereAsked)
{
    struct Case {
        TSides sides;
        TRect result;
    } cases[] = {
        {kAllSides, Rect(1, 1, 9, 9)}, {sdLeft, Rect(1, 0, 10, 10)}, {sdTop | sdBottom, Rect(0, 1, 10, 9)},
        {sdRight, Rect(0, 0, 9, 10)},  {0, Rect(0, 0, 10, 10)},
    };
    // Each requested side costs one pixel on that side only; left and top take the first colour
    // (kFrame), right and bottom the second (kBack), and no sides leaves the rectangle as it was.
    for (const Case& c : cases) {
        Surface s(10, 10);
        EXPECT_EQ(DrawSides(s.canvas, Rect(0, 0, 10, 10), kFrame, kBack, c.sides), c.result) << c.sides;
        EXPECT_EQ(s.At(0, 5), (c.sides & sdLeft) ? kFrame : kPaper) << c.sides;
        EXPECT_EQ(s.At(9, 5), (c.sides & sdRight) ? kBack : kPaper) << c.sides;
        EXPECT_EQ(s.At(5, 9), (c.sides & sdBottom) ? kBack : kPaper) << c.sides;
    }
}

TEST(FrameDrawing, GrooveWithPartialSidesFinishesItsCorners)
{
    Surface s(10, 10);
    const TRect inner = DrawBorderSides(s.canvas, Rect(0, 0, 10, 10), fsGroove, sdLeft | sdTop);
    EXPECT_EQ(inner, Rect(2, 2, 10, 10));
    EXPECT_EQ(s.At(0, 5), Rgb(clBtnShadow));    // outer left
    EXPECT_EQ(s.At(1, 5), Rgb(clBtnHighlight)); // inner left
    EXPECT_EQ(s.At(5, 0), Rgb(clBtnShadow));
    EXPECT_EQ(s.At(5, 1), Rgb(clBtnHighlight));
    EXPECT_EQ(s.At(9, 0), Rgb(clBtnShadow)); // top drawn without right: the end in the first colour
    EXPECT_EQ(s.At(0, 9), Rgb(clBtnShadow)); // left drawn without bottom
    EXPECT_EQ(s.At(9, 5), kPaper);

    Surface b(10, 10);
    // Bump is groove with the rings swapped: highlight outside and shadow inside on the left, and
    // the reverse on the right.
    EXPECT_EQ(DrawBorderSides(b.canvas, Rect(0, 0, 10, 10), fsBump, kAllSides), Rect(2, 2, 8, 8));
    EXPECT_EQ(b.At(0, 5), Rgb(clBtnHighlight));
    EXPECT_EQ(b.At(1, 5), Rgb(clBtnShadow));
    EXPECT_EQ(b.At(9, 5), Rgb(clBtnShadow));
    EXPECT_EQ(b.At(8, 5), Rgb(clBtnHighlight));
}

TEST(FrameDrawing, TinyAndNegativeRectanglesStayInside)
{
    // Widths down to -5 must draw nothing outside the rectangle or frame area; a negative width
    // counts as zero pixels wide.
    for (int w : {-5, 0, 1, 2, 3}) {
        Surface s(12, 12);
        for (TFrameStyle style : {fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus})
            DrawBorderSides(s.canvas, Rect(4, 4, 4 + w, 8), style, kAllSides);
        DrawFrame(s.canvas, w, w, fsGroove, kBack, kFrame, kAllSides);
        const int inside = std::max(w, 0);
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 12; ++y) {
                const bool inRect = x >= 4 && x < 4 + inside && y >= 4 && y < 8;
                const bool inFrame = x < inside && y < inside;
                if (!inRect && !inFrame) {
                    ASSERT_EQ(s.At(x, y), kPaper) << "width " << w << " at " << x << "," << y;
                }
            }
    }
}

TEST(FramedControl, FlatLookFollowsHoverAndFocus)
{
    TVnFileListBox list(nullptr);
    TVnFrame& f = list.Frame();
    EXPECT_FALSE(f.Visible());
    f.SetSides(sdLeft);
    // Turning the flat look on shows the frame, replaces the sdLeft just set with all sides, and
    // switches to the status style.
    f.SetFlat(true);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.Sides(), kAllSides);
    EXPECT_EQ(f.Style(), fsStatus);
    std::vector<TFrameStyle> seen;
    list.OnMouseEnter = [&](TObject*) { seen.push_back(f.Style()); };
    list.OnMouseLeave = [&](TObject*) { seen.push_back(f.Style()); };
    list.Perform(CM_MOUSEENTER);
    list.Perform(CM_MOUSELEAVE);
    EXPECT_EQ(seen, (std::vector<TFrameStyle>{fsLowered, fsStatus})); // the events see the new style
    // With focus the style stays lowered, so a mouse leave does not bring back the status look;
    // losing focus does.
    list.UpdateFrame(false, true);                                    // focus
    list.Perform(CM_MOUSEENTER);
    list.Perform(CM_MOUSELEAVE);
    EXPECT_EQ(f.Style(), fsLowered); // still focused
    list.UpdateFrame(false, false);
    EXPECT_EQ(f.Style(), fsStatus);
}

// A visible frame takes a two-pixel margin round the view of each framed control and paints there, over
// what the widget drew.
TEST(FramedControl, VisibleFrameReservesTwoPixelsAndPaintsThere)
{
    TVnFileListBox files(nullptr);
    TVnDirectoryListBox folders(nullptr);
    TVnDirectoryTree tree(nullptr);
    struct Case {
        const char* name;
        TWinControl& control;
        TVnFrame& frame;
    } cases[] = {{"file list", files, files.Frame()},
                 {"folder list", folders, folders.Frame()},
                 {"folder tree", tree, tree.Frame()}};
    for (const Case& c : cases) {
        // A 120x80 control with a two-pixel frame leaves the viewport at (2,2) with size 116x76.
        c.control.SetBounds(0, 0, 120, 80);
        auto* area = qobject_cast<QAbstractScrollArea*>(c.control.Widget());
        ASSERT_NE(area, nullptr) << c.name;
        c.frame.SetFlat(true);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QImage image = area->grab().toImage();
        EXPECT_EQ(area->viewport()->geometry(), QRect(2, 2, 116, 76)) << c.name;
        auto at = [&image](int x, int y) {
            const QRgb p = image.pixel(x, y);
            return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
        };
        EXPECT_EQ(at(0, 40), Rgb(clBtnShadow)) << c.name; // the status look: shadow left and top
        EXPECT_EQ(at(60, 0), Rgb(clBtnShadow)) << c.name;
        EXPECT_EQ(at(119, 40), Rgb(clBtnHighlight)) << c.name; // highlight right and bottom
        EXPECT_EQ(at(60, 79), Rgb(clBtnHighlight)) << c.name;
        // The inner ring of the status look is painted in the control's own colour, not a button
        // colour.
        EXPECT_EQ(at(1, 40), Rgb(c.control.Color())) << c.name;
        c.frame.SetVisible(false);
        area->grab();
        // With the frame hidden, the viewport gets the widget's own frame margins back instead of
        // the two-pixel ones.
        EXPECT_NE(area->viewport()->geometry(), QRect(2, 2, 116, 76)) << c.name; // the widget's own frame again
    }
}

TEST(SmallStrings, LastCountAndPrefix)
{
    EXPECT_EQ(LastChar("abc"), 'c');
    EXPECT_EQ(LastChar(""), '\0');
    EXPECT_EQ(CountChar('/', "/a/b/c"), 3);
    EXPECT_EQ(CountChar('/', ""), 0);
    struct Case {
        std::string s;
        int n, start;
        std::string prefix;
    } cases[] = {
        {"/a/b/c", 2, 1, "/a/"}, {"/a/b/c", 1, 2, "/a/"}, {"/a/b/c", 9, 1, "/a/b/c"}, {"", 1, 1, ""}, {"/a", 1, 1, "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefixToNthChar(c.s, '/', c.n, c.start), c.prefix) << c.s << " " << c.n;
}

TEST(LongNames, IdentityOnAbsoluteCleanedPaths)
{
    EXPECT_EQ(LongNameOf("/usr/Local"), "/usr/Local");
    // Long names are left alone: an existing case is kept and a 300-character path comes back in
    // full.
    EXPECT_EQ(ShortPathOf("/a/" + std::string(300, 'x')), "/a/" + std::string(300, 'x')); // never cut
    EXPECT_EQ(ExpandLongPath("/"), "/");
    // ".." steps back one folder and the trailing separator is dropped, except for the root
    // itself.
    EXPECT_EQ(ExpandLongPath("/a/b/../C/"), "/a/C");
    const std::string cwd = GetCurrentDir();
    // A relative path is resolved against the current folder, so "x/../y" becomes that folder plus
    // "y".
    EXPECT_EQ(ExpandLongPath("x/../y"), IncludeTrailingPathDelimiter(cwd) + "y");
}

} // namespace
