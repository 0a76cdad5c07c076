// The colour picker's geometry without windows: the colour table, the pop-up's cell layout and hit tests,
// the keyboard walk, the colour comb and grey row, colour matching, the pop-up's placement and the button's
// glyph and caption placement.
#pragma once

#include "platform/core/Colors.h"
#include "platform/core/Geometry.h"

#include <array>
#include <cstddef>
#include <vector>

namespace cpk {

constexpr int kColumns = 8;
constexpr int kNamedCount = 40;
constexpr int kSystemCount = 25;
constexpr int kBoxSize = 18;
constexpr int kLevels = 7;
// Cell indices besides 0..64.
constexpr int kNoCell = -1;
constexpr int kCustomCell = -2;
constexpr int kDefaultCell = -3;

struct ColorEntry {
    const char* name;
    TColor color;
};
// The 65 entries: 40 named colours, then the system colours 0..24.
const std::array<ColorEntry, 65>& ColorTable();

// What the pop-up shows.
struct PopupSettings {
    int margin = 2;  // the 3D edge width
    int spacing = 8; // horizontal inset of the grid
    TSize text;      // measured text size (larger of both texts); 0 by 0 without texts
    bool defaultCell = false;
    bool customCell = false;
    bool systemColors = false;
};

// The rectangles of the pop-up (window coordinates).
struct PopupLayout {
    TRect window; // the normal size, without the comb
    TRect defaultRect, customRect, preview, comb, grey, slider;
    TSize textSize;     // tw, th
    int combSize = 0;   // C
    int radius = 0;     // R
    int combHeight = 0; // the window's height while the comb shows
};
// The text size the layout uses from a measured size: 2m wider and 4m + 2 higher.
TSize TextBox(TSize measured, int margin);
PopupLayout LayOut(const PopupSettings& s);
// The rectangle of table cell Index (0..64).
TRect CellRect(const PopupSettings& s, const PopupLayout& l, int Index);
// The cell under a point: -2 custom, -3 default, 0..64 (system colours only when shown), else -1. Uses the
// same rectangles as painting.
int CellAtPos(const PopupSettings& s, const PopupLayout& l, TPoint P);
// Row and column of cells, and back (-2 and -3 map to themselves when present).
int RowColToIndex(const PopupSettings& s, int Row, int Column);
TPoint IndexToRowCol(int Index); // X = column, Y = row

enum class Key { Left, Right, Up, Down };
// The cell an arrow key moves to from Current.
int Walk(const PopupSettings& s, int Current, Key K);

// A cell of the comb or the grey row: its centre (relative to its area) and colour.
struct HexCell {
    int x = 0;
    int y = 0;
    TColor color = clBlack;
};
// Rounding to the nearest integer, ties to even.
int RoundEven(double v);
// The 127 comb cells around a centre colour (channels 0..1), comb size C.
std::vector<HexCell> CombCells(int C, double Red, double Green, double Blue);
// The 17 grey cells of radius R.
std::vector<HexCell> GreyCells(int R);
// The six corners of a hexagon of size s around (cx, cy).
std::vector<TPoint> Hexagon(int cx, int cy, int s);
// The first comb cell within R div 2 of P (relative to the comb's centre), or -1.
int CombCellAt(const std::vector<HexCell>& cells, TPoint P, int R);
// The first grey cell within R (the first and last) or R div 2 of P (relative to the grey area), or -1.
int GreyCellAt(const std::vector<HexCell>& cells, TPoint P, int R);

// The cell that shows Color: Cell is -1, -3 or a table index; or -2 with CustomIndex (k > 0 comb cell k - 1,
// k < 0 grey cell -k - 1). Comb colours count only with a custom cell.
struct Match {
    int cell = kNoCell;
    int customIndex = 0;
};
Match CellOfColor(const PopupSettings& s, TColor Color, const std::vector<HexCell>& comb,
                  const std::vector<HexCell>& grey);

// The pop-up's top-left on the screen: below the button (Button in screen coordinates), above it when there
// is no room below, moved left to end at the screen's right, never left of the screen.
TPoint Place(const TRect& Button, TSize Size, const TRect& Screen);

// The button's glyph and caption placement in an area Width by Height.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
struct FacePlacement {
    TPoint glyph;
    TRect text;
};
FacePlacement PlaceFace(int Width, int Height, TSize Glyph, TSize Text, TButtonLayout Layout, int Margin, int Spacing);

} // namespace cpk
