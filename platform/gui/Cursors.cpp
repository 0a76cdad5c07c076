// Stock and program cursors, and the Screen object that holds the application-wide cursor.
#include "platform/gui/Cursors.h"

#include "platform/core/Cp1251.h"
#include "platform/gui/Graphics.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <string>

namespace {

// The program's cursor pictures, 16x16: '#' black, '.' white, ' ' transparent; hot spot given.
struct CursorArt {
    // The name that LoadCursorResource compares against. The lookup upper-cases the requested name
    // first, so names here are written in upper case.
    const char* name;
    int hotX;
    int hotY;
    // Each row is read left to right for at most 16 characters. A shorter row stops at its
    // terminating zero, and the rest of that row stays transparent.
    const char* rows[16];
};

// LoadCursorResource searches these entries in order, and the first entry whose name matches wins.
const CursorArt kCursorArt[] = {
    {"1003",
     5,
     0, // pointing hand over links
     {"     ##         ", "    #..#        ", "    #..#        ", "    #..#        ", "    #..###      ",
      "    #..#..###   ", "    #..#..#..## ", " ## #..#..#..#.#", "#..##........#.#", "#...#..........#",
      " #.............#", "  #............#", "  #...........# ", "   #..........# ", "    #........#  ",
      "    ##########  "}},
    {"1006",
     7,
     8, // text beam
     {"                ", "   #### ####    ", "       #        ", "       #        ", "       #        ",
      "       #        ", "       #        ", "       #        ", "       #        ", "       #        ",
      "       #        ", "       #        ", "       #        ", "       #        ", "   #### ####    ",
      "                "}},
    {"UPDOWNCURSOR",
     7,
     7,
     {"       #        ", "      #.#       ", "     #...#      ", "    #.....#     ", "   ####.####    ",
      "      #.#       ", "      ###       ", "      #.#       ", "      ###       ", "      #.#       ",
      "   ####.####    ", "    #.....#     ", "     #...#      ", "      #.#       ", "       #        ",
      "                "}},
    {"UPONLYCURSOR",
     7,
     7,
     {"       #        ", "      #.#       ", "     #...#      ", "    #.....#     ", "   ####.####    ",
      "      #.#       ", "      #.#       ", "      ###       ", "      #.#       ", "      ###       ",
      "                ", "                ", "                ", "                ", "                ",
      "                "}},
    {"DOWNONLYCURSOR",
     7,
     7,
     {"                ", "                ", "                ", "                ", "                ",
      "      ###       ", "      #.#       ", "      ###       ", "      #.#       ", "      #.#       ",
      "   ####.####    ", "    #.....#     ", "     #...#      ", "      #.#       ", "       #        ",
      "                "}},
    {"ZOOM_CURSOR",
     6,
     6, // magnifier
     {"    #####       ", "  ##.....##     ", " #.........#    ", " #....#....#    ", "#.....#.....#   ",
      "#...#####...#   ", "#.....#.....#   ", " #....#....#    ", " #.........#    ", "  ##.....####   ",
      "    #####.###   ", "          ###   ", "           ###  ", "            ### ", "             ## ",
      "                "}},
    {"HAND_CURSOR",
     8,
     8, // open hand for dragging the page
     {"      ##        ", "   ## #..###    ", "  #..##..#..#   ", "  #..##..#..# # ", "   #..#..#..##.#",
      "   #..#..#..#..#", " ## #.......#..#", "#..##..........#", "#...#.........# ", " #............# ",
      "  #...........# ", "  #..........#  ", "   #.........#  ", "    #.......#   ", "     #......#   ",
      "     #......#   "}},
};

// Builds a fresh 16x16 ARGB image from the art. The image starts fully transparent, so spaces and
// any character other than '#' or '.' stay see-through. The picture is then wrapped in a QCursor
// with the art's hot spot.
QCursor MakeCursor(const CursorArt& art)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 && art.rows[y][x]; ++x) {
            char c = art.rows[y][x];
            if (c == '#')
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            else if (c == '.')
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    // The hot spot is the click point within the picture. For example, the text beam's (7, 8) puts
    // it at column 7, row 8.
    return QCursor(QPixmap::fromImage(image), art.hotX, art.hotY);
}

} // namespace

// Matches the name regardless of case, after cp1251 upper-casing. On a match, the cursor is built
// from its art and true is returned. An unknown name still sets cursor, to the arrow, and returns
// false, so callers get a usable cursor either way.
bool LoadCursorResource(std::string_view name, QCursor& cursor)
{
    std::string key = cp1251::ToUpper(name);
    for (const CursorArt& art : kCursorArt)
        if (key == art.name) {
            cursor = MakeCursor(art);
            return true;
        }
    cursor = QCursor(Qt::ArrowCursor);
    return false;
}

// Stock values map straight to Qt shapes, and several share one shape: crHourGlass and crSQLWait
// both give the wait cursor. Any other value goes to Screen().Cursors, which holds the cursors
// registered through SetCursors.
QCursor CursorToQCursor(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crDefault:
    case crArrow: return Qt::ArrowCursor;
    default: return Screen().Cursors(cursor);
    }
}

TScreen::TScreen() : custom_(std::make_unique<std::map<TCursor, QCursor>>()) {}
TScreen::~TScreen() = default;

// Keeps at most one override cursor pushed on Qt's stack. The first non-default cursor pushes an
// override, later ones change it in place, and crDefault pops it. For example, crHourGlass, then
// crCross, then crDefault gives one set, one change and one restore.
void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    bool hadOverride = cursor_ != crDefault;
    cursor_ = cursor;
    // cursor_ is already updated at this point, so without a QGuiApplication the value is
    // remembered but nothing is applied to the screen.
    if (!qGuiApp)
        return;
    if (cursor == crDefault) {
        if (hadOverride)
            QGuiApplication::restoreOverrideCursor();
    } else if (hadOverride) {
        QGuiApplication::changeOverrideCursor(CursorToQCursor(cursor));
    } else {
        QGuiApplication::setOverrideCursor(CursorToQCursor(cursor));
    }
}

// Positive indexes are the program's registered cursors, and an index with nothing registered
// gives the arrow.
QCursor TScreen::Cursors(TCursor index) const
{
    if (index <= 0)
        return CursorToQCursor(index);
    auto it = custom_->find(index);
    return it != custom_->end() ? it->second : QCursor(Qt::ArrowCursor);
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor)
{
    // Only positive indexes can be registered, matching the split in Cursors, so a stock index is
    // ignored.
    if (index <= 0)
        return;
    // The clean-up routine is registered once, on the first registration made while a
    // QGuiApplication exists.
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && qGuiApp) {
        // Cursor pictures must go before the application does; the Screen object outlives it.
        qAddPostRoutine([] { Screen().custom_->clear(); });
        cleanupRegistered = true;
    }
    (*custom_)[index] = cursor;
}

// Registers even when the name is unknown. The index then gets the arrow that LoadCursorResource
// fell back to, and the false result tells the caller.
bool RegisterCursorResource(TCursor index, std::string_view name)
{
    QCursor cursor;
    const bool found = LoadCursorResource(name, cursor);
    Screen().SetCursors(index, cursor);
    return found;
}

// Gives the primary screen's width in pixels. Without an application or a primary screen it
// reports 1024, and Height likewise reports 768.
int TScreen::Width() const
{
    QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().height() : 768;
}

int TScreen::PixelsPerInch() const { return ScreenPixelsPerInch(); }

// A function-local static, made on the first call and shared by every caller. It is destroyed at
// program exit, after the application, which is why SetCursors clears the cursor pictures in a
// post routine.
TScreen& Screen()
{
    static TScreen screen;
    return screen;
}
