// Cursors: the program's cursor pictures, the numbered cursor table and the screen cursor.
#include "platform/gui/Cursors.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

TEST(Cursors, ProgramCursorsLoadByName)
{
    // Each name, including the lower-case one, must give a 16-pixel-wide bitmap cursor.
    for (const char* name :
         {"1003", "1006", "UPDOWNCURSOR", "uponlycursor", "DOWNONLYCURSOR", "ZOOM_CURSOR", "HAND_CURSOR"}) {
        QCursor c;
        EXPECT_TRUE(LoadCursorResource(name, c)) << name;
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << name;
        EXPECT_EQ(c.pixmap().width(), 16) << name;
    }
    QCursor c;
    // An unknown name returns false and leaves the cursor at its default arrow shape.
    EXPECT_FALSE(LoadCursorResource("NO_SUCH_CURSOR", c));
    EXPECT_EQ(c.shape(), Qt::ArrowCursor);
}

TEST(Cursors, NumberedTableAndScreenCursor)
{
    EXPECT_EQ(CursorToQCursor(crIBeam).shape(), Qt::IBeamCursor);
    EXPECT_EQ(CursorToQCursor(crHourGlass).shape(), Qt::WaitCursor);
    EXPECT_EQ(CursorToQCursor(crHSplit).shape(), Qt::SplitHCursor);
    // A number with no registered cursor, here 5, falls back to the arrow.
    EXPECT_EQ(CursorToQCursor(5).shape(), Qt::ArrowCursor); // not registered yet
    QCursor zoom;
    LoadCursorResource("ZOOM_CURSOR", zoom);
    // After SetCursors stores the cursor under number 40, CursorToQCursor(40) gives a bitmap
    // cursor with the same hot spot.
    Screen().SetCursors(40, zoom);
    EXPECT_EQ(CursorToQCursor(40).shape(), Qt::BitmapCursor);
    EXPECT_EQ(Screen().Cursors(40).hotSpot(), zoom.hotSpot());

    // SetCursor sets the application's override cursor, and crDefault removes it, leaving
    // overrideCursor null.
    Screen().SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen().SetCursor(crDrag);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
