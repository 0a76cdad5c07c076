// Mouse cursors: the stock cursor numbers, the program's own cursor pictures and the Screen object.
#pragma once

#include <map>
#include <memory>
#include <string_view>

class QCursor;

using TCursor = int;

enum : TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
    crSize = -22
};

// A cursor of the program's resources: "1003" (link), "1006" (text), "UPDOWNCURSOR",
// "UPONLYCURSOR", "DOWNONLYCURSOR", "ZOOM_CURSOR", "HAND_CURSOR" (letter case ignored). An
// unknown name gives the arrow and false.
bool LoadCursorResource(std::string_view name, QCursor& cursor);
// Registers the resource cursor name as Screen().Cursors(index); false (the arrow registered) for an
// unknown name.
bool RegisterCursorResource(TCursor index, std::string_view name);

// The screen: the application-wide cursor and the table of cursors by number.
class TScreen {
public:
    TScreen();
    ~TScreen();
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    // A cursor other than crDefault overrides every window's cursor until crDefault is set again.
    TCursor Cursor() const noexcept { return cursor_; }
    void SetCursor(TCursor cursor);
    // Stock cursors for the negative numbers; registered cursors for positive ones (the arrow
    // for a number without one).
    QCursor Cursors(TCursor index) const;
    void SetCursors(TCursor index, const QCursor& cursor);

    int Width() const;
    int Height() const;
    int PixelsPerInch() const;

private:
    TCursor cursor_ = crDefault;
    std::unique_ptr<std::map<TCursor, QCursor>> custom_;
};

TScreen& Screen();

// The Qt cursor for a cursor number (Screen().Cursors).
QCursor CursorToQCursor(TCursor cursor);
