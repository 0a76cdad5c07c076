// The colour picker's geometry: pure functions of the settings and the measured text.
#include "controls/ColorPickerLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace cpk {

const std::array<ColorEntry, 65>& ColorTable()
{
    // There are 40 fixed colours followed by 25 system colours. The functions below treat indexes
    // below kNamedCount as named cells and the following kSystemCount indexes as system cells.
    // Built once, on first use.
    static const std::array<ColorEntry, 65> table = {{
        {"Black", 0x000000},
        {"Brown", 0x003399},
        {"Olive Green", 0x003333},
        {"Dark Green", 0x003300},
        {"Dark Teal", 0x663300},
        {"Dark blue", 0x800000},
        {"Indigo", 0x993333},
        {"Gray-80%", 0x333333},
        {"Dark Red", 0x000080},
        {"Orange", 0x0066FF},
        {"Dark Yellow", 0x008080},
        {"Green", 0x008000},
        {"Teal", 0x808000},
        {"Blue", 0xFF0000},
        {"Blue-Gray", 0x996666},
        {"Gray-50%", 0x808080},
        {"Red", 0x0000FF},
        {"Light Orange", 0x0099FF},
        {"Lime", 0x00CC99},
        {"Sea Green", 0x669933},
        {"Aqua", 0xCCCC33},
        {"Light Blue", 0xFF6633},
        {"Violet", 0x800080},
        {"Grey-40%", 0x969696},
        {"Pink", 0xFF00FF},
        {"Gold", 0x00CCFF},
        {"Yellow", 0x00FFFF},
        {"Bright Green", 0x00FF00},
        {"Turquoise", 0xFFFF00},
        {"Sky Blue", 0xFFCC00},
        {"Plum", 0x663399},
        {"Gray-25%", 0xC0C0C0},
        {"Rose", 0xCC99FF},
        {"Tan", 0x99CCFF},
        {"Light Yellow", 0x99FFFF},
        {"Light Green", 0xCCFFCC},
        {"Light Turquoise", 0xFFFFCC},
        {"Pale Blue", 0xFFCC99},
        {"Lavender", 0xFF99CC},
        {"White", 0xFFFFFF},
        {"system color: scroll bar", SysColor(0)},
        {"system color: background", SysColor(1)},
        {"system color: active caption", SysColor(2)},
        {"system color: inactive caption", SysColor(3)},
        {"system color: menu", SysColor(4)},
        {"system color: window", SysColor(5)},
        {"system color: window frame", SysColor(6)},
        {"system color: menu text", SysColor(7)},
        {"system color: window text", SysColor(8)},
        {"system color: caption text", SysColor(9)},
        {"system color: active border", SysColor(10)},
        {"system color: inactive border", SysColor(11)},
        {"system color: application workspace", SysColor(12)},
        {"system color: highlight", SysColor(13)},
        {"system color: highlight text", SysColor(14)},
        {"system color: button face", SysColor(15)},
        {"system color: button shadow", SysColor(16)},
        {"system color: gray text", SysColor(17)},
        {"system color: button text", SysColor(18)},
        {"system color: inactive caption text", SysColor(19)},
        {"system color: button highlight", SysColor(20)},
        {"system color: 3D dark shadow", SysColor(21)},
        {"system color: 3D light", SysColor(22)},
        {"system color: info text", SysColor(23)},
        {"system color: info background", SysColor(24)},
    }};
    return table;
}

// With the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

namespace {
constexpr double kCos30 = 0.86602540378443864676;
constexpr double kSin30 = 0.5;
// These are ceiling divisions, so a last row that is only partly filled still counts. For
// instance, 41 cells in 8 columns would give 6 rows.
constexpr int kRows = (kNamedCount + kColumns - 1) / kColumns;
constexpr int kSystemRows = (kSystemCount + kColumns - 1) / kColumns;

// (0.5 cos a, 0.5 sin a) for a = 90, 30, -30, -90, -150, -210 degrees.
const std::array<std::pair<double, double>, 6>& Corners()
{
    // Built once on first use. Hexagon uses each pair as (x, y), while CombCells uses the two
    // values swapped.
    static const std::array<std::pair<double, double>, 6> corners = [] {
        std::array<std::pair<double, double>, 6> c{};
        const double angles[] = {90, 30, -30, -90, -150, -210};
        for (int i = 0; i < 6; ++i) {
            const double a = angles[i] * 3.14159265358979323846 / 180.0;
            c[static_cast<std::size_t>(i)] = {0.5 * std::cos(a), 0.5 * std::sin(a)};
        }
        return c;
    }();
    return corners;
}
} // namespace

// For example, a measured size of 60 by 13 with margin 2 gives a box of 64 by 23.
TSize TextBox(TSize measured, int margin) { return TSize{measured.cx + 2 * margin, measured.cy + 4 * margin + 2}; }

PopupLayout LayOut(const PopupSettings& s)
{
    PopupLayout l;
    const int m = s.margin, sp = s.spacing, B = kBoxSize;
    const int tw = s.text.cx, th = s.text.cy;
    l.textSize = s.text;
    // The window starts as the named grid plus margins and spacing. Each optional part below then
    // grows it downward, and the text rows can also make it wider.
    l.window = Rect(0, 0, kColumns * B + 2 * m + 2 * sp, kRows * B + 4 * m);
    // The comb's half-size is 7/16 of the grid width, truncated, and the radius of each hex cell
    // comes from dividing it by the number of rings.
    l.combSize = static_cast<int>(kColumns * B * 7 / 16.0);
    l.radius = RoundEven(l.combSize / double(kLevels - 1) + 0.5);
    const int R = l.radius, C = l.combSize;
    if (s.defaultCell) {
        l.window.Right = std::max(l.window.Right, tw);
        // The default row sits above the grid. Note that CellRect moves the grid down by the text
        // height only, not by the 2m added to the window here.
        l.defaultRect = Rect(m + sp, 2 * m, l.window.Right - m - sp, 2 * m + th);
        l.window.Bottom += th + 2 * m;
    }
    if (s.systemColors)
        l.window.Bottom += kSystemRows * B + 2 * m;
    if (s.customCell) {
        l.window.Right = std::max(l.window.Right, tw);
        l.customRect = Rect(m + sp, l.window.Bottom, l.window.Right - m - sp, l.window.Bottom + th);
        TRect p = Rect(0, 0, B, B);
        // The preview is a box inset by m + 1 on each side, placed at the right end of the custom
        // row and centred roughly in its height.
        InflateRect(p, -(m + 1), -(m + 1));
        OffsetRect(p, l.customRect.Right - B - m, l.customRect.Top + (th - p.Bottom - m - 1) / 2);
        l.preview = p;
        l.window.Bottom += th + 2 * m;
    }
    l.comb = Rect(m + sp, l.window.Bottom, m + sp + 2 * C, l.window.Bottom + 2 * C);
    // The grey strip overlaps the comb's bottom by 4 pixels. The 20-pixel slider runs beside the
    // comb, inset by R at the top and at the bottom.
    l.grey = Rect(l.comb.Left, l.comb.Bottom - 4, l.comb.Left + RoundEven(kCos30 * 17 * R / 2) + 6 * R,
                  l.comb.Bottom + 2 * R);
    l.slider = Rect(l.comb.Right, l.comb.Top + R, l.comb.Right + 20, l.comb.Bottom - R);
    l.combHeight = 2 * m + l.grey.Bottom;
    return l;
}

TRect CellRect(const PopupSettings& s, const PopupLayout& l, int Index)
{
    const int m = s.margin, B = kBoxSize;
    const int r = Index / kColumns, c = Index % kColumns;
    // Column c is Index % kColumns. The default text pushes every row down, and the system cells
    // get an extra 3m gap below the named ones.
    int top = r * B + 2 * m;
    if (s.defaultCell)
        top += l.textSize.cy;
    if (Index >= kNamedCount)
        top += 3 * m;
    const int left = c * B + m + s.spacing;
    return Rect(left, top, left + B, top + B);
}

int CellAtPos(const PopupSettings& s, const PopupLayout& l, TPoint P)
{
    // The custom and default rows are tested before the grid. Without a hit, the result is
    // kNoCell.
    if (s.customCell && PtInRect(l.customRect, P))
        return kCustomCell;
    if (s.defaultCell && PtInRect(l.defaultRect, P))
        return kDefaultCell;
    const int last = s.systemColors ? kNamedCount + kSystemCount : kNamedCount;
    for (int i = 0; i < last; ++i)
        if (PtInRect(CellRect(s, l, i), P))
            return i;
    return kNoCell;
}

int RowColToIndex(const PopupSettings& s, int Row, int Column)
{
    // The custom and default sentinels pass through only when that cell is shown. Otherwise they
    // give kNoCell.
    if (Row == kCustomCell || Column == kCustomCell)
        return s.customCell ? kCustomCell : kNoCell;
    if (Row == kDefaultCell || Column == kDefaultCell)
        return s.defaultCell ? kDefaultCell : kNoCell;
    if (Column < 0 || Column >= kColumns || Row < 0)
        return kNoCell;
    if (Row < kRows) {
        const int i = Row * kColumns + Column;
        // A position past the end of a partly filled last row gives kNoCell rather than a cell of
        // the next section.
        return i < kNamedCount ? i : kNoCell;
    }
    if (s.systemColors && Row - kRows < kSystemRows) {
        const int i = kNamedCount + (Row - kRows) * kColumns + Column;
        return i < kNamedCount + kSystemCount ? i : kNoCell;
    }
    return kNoCell;
}

TPoint IndexToRowCol(int Index)
{
    // X is the column and Y the row. The two special cells map to themselves on both axes.
    if (Index == kCustomCell || Index == kDefaultCell)
        return Point(Index, Index);
    return Point(Index % kColumns, Index / kColumns);
}

int Walk(const PopupSettings& s, int Current, Key K)
{
    const int last = s.systemColors ? kNamedCount + kSystemCount - 1 : kNamedCount - 1;
    const int custom = s.customCell ? kCustomCell : kNoCell;
    const int def = s.defaultCell ? kDefaultCell : kNoCell;
    // Gives the first candidate whose cell is shown, else cell 0.
    auto firstOf = [](std::initializer_list<int> cells) {
        for (int c : cells)
            if (c != kNoCell)
                return c;
        return 0;
    };
    // Values below kDefaultCell, kNoCell, or a cell past the last one shown all restart at cell 0.
    if (Current < kDefaultCell || Current == kNoCell || Current > last)
        return 0;
    switch (K) {
    case Key::Left:
    case Key::Up: {
        // Moving left and right forms one cycle: last cell, custom, default, cell 0 and on through
        // the grid. Each hidden special cell is skipped.
        if (Current == kDefaultCell)
            return firstOf({custom, last});
        if (Current == kCustomCell)
            return last;
        const int r = Current / kColumns, c = Current % kColumns;
        if (K == Key::Left) {
            // Left wraps from the start of a row to the end of the row above. Up stays in its
            // column.
            if (c > 0)
                return RowColToIndex(s, r, c - 1);
            if (r > 0)
                return RowColToIndex(s, r - 1, kColumns - 1);
        } else if (r > 0) {
            return RowColToIndex(s, r - 1, c);
        }
        return firstOf({def, custom, last});
    }
    case Key::Right: {
        if (Current == kDefaultCell)
            return 0;
        if (Current == kCustomCell)
            return firstOf({def, 0});
        const int r = Current / kColumns, c = Current % kColumns;
        // Right wraps from the end of a row to the start of the next. Down stays in its column.
        // Falling off the last shown cell continues to the custom cell, then the default cell,
        // then 0.
        const int next = c + 1 < kColumns ? RowColToIndex(s, r, c + 1) : RowColToIndex(s, r + 1, 0);
        return next != kNoCell ? next : firstOf({custom, def, 0});
    }
    case Key::Down: {
        if (Current == kCustomCell)
            return firstOf({def, 0});
        if (Current == kDefaultCell)
            return 0;
        const int r = Current / kColumns, c = Current % kColumns;
        const int next = RowColToIndex(s, r + 1, c);
        return next != kNoCell ? next : firstOf({custom, def, 0});
    }
    }
    return 0;
}

std::vector<HexCell> CombCells(int C, double Red, double Green, double Blue)
{
    struct Rgb {
        double r, g, b;
    };
    static constexpr Rgb kCornerColors[6] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
    const Rgb centre{Red, Green, Blue};
    // d is the distance from the centre to the outer ring, based on the comb half-size C.
    const double d = kCos30 * 2 * C;
    const auto& corners = Corners();
    auto color = [](const Rgb& c) { return RGB(RoundEven(255 * c.r), RoundEven(255 * c.g), RoundEven(255 * c.b)); };
    auto mix = [](const Rgb& a, const Rgb& b, double t) {
        return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    std::vector<HexCell> cells;
    // Ring j holds 6j cells, so there are 1 + 3 * kLevels * (kLevels - 1) cells in total. The
    // centre is index 0, then the cells go wedge by wedge and ring by ring.
    cells.reserve(static_cast<std::size_t>(6 * kLevels * (kLevels - 1) / 2 + 1));
    cells.push_back({0, 0, color(centre)});
    for (int k = 0; k < 6; ++k) {
        const int k1 = (k + 1) % 6;
        const double ax = d * corners[static_cast<std::size_t>(k)].second,
                     ay = d * corners[static_cast<std::size_t>(k)].first;
        const double bx = d * corners[static_cast<std::size_t>(k1)].second,
                     by = d * corners[static_cast<std::size_t>(k1)].first;
        for (int j = 1; j < kLevels; ++j) {
            const double f = double(j) / (kLevels - 1);
            const double px = ax * f, py = ay * f, qx = bx * f, qy = by * f;
            // Along each wedge, the colour mixes from the centre colour toward the two corner
            // colours by the ring fraction f. Across the ring, it mixes between those two colours
            // by u.
            const Rgb pc = mix(centre, kCornerColors[k], f), qc = mix(centre, kCornerColors[k1], f);
            for (int t = 0; t < j; ++t) {
                const double u = double(t) / j;
                cells.push_back({RoundEven(px + (qx - px) * u), RoundEven(py + (qy - py) * u), color(mix(pc, qc, u))});
            }
        }
    }
    return cells;
}

std::vector<HexCell> GreyCells(int R)
{
    const int dx = RoundEven(kCos30 * R / 2), dy = RoundEven((kSin30 + 1) * R / 2);
    std::vector<HexCell> cells;
    cells.push_back({R, R, RGB(255, 255, 255)});
    for (int i = 1; i <= 15; ++i) {
        // The levels go from 225 for i = 1 down to 15 for i = 15. Every second cell is moved down
        // by dy, so the strip zigzags.
        const int level = (16 - i) * 15;
        const int y = 3 * (R / 4) + (((i - 1) % 2 == 1) ? dy : 0);
        cells.push_back({3 * R + (i - 1) * dx, y, RGB(level, level, level)});
    }
    // The strip holds 17 cells, with white first and black last. GreyCellAt gives those two the
    // full radius.
    cells.push_back({16 * dx + 3 * R + R, R, RGB(0, 0, 0)});
    return cells;
}

std::vector<TPoint> Hexagon(int cx, int cy, int s)
{
    std::vector<TPoint> points;
    for (const auto& [x, y] : Corners())
        points.push_back(Point(RoundEven(cx + s * x), RoundEven(cy + s * y)));
    return points;
}

namespace {
bool Within(const HexCell& c, TPoint p, int r)
{
    // The arithmetic is done in long long so that squaring large offsets cannot overflow int.
    const long long dx = p.X - c.x, dy = p.Y - c.y;
    return dx * dx + dy * dy <= static_cast<long long>(r) * r;
}
} // namespace

int CombCellAt(const std::vector<HexCell>& cells, TPoint P, int R)
{
    // The first cell in vector order whose circle of radius R/2 holds the point wins. The result
    // is -1 when no cell does.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (Within(cells[i], P, R / 2))
            return static_cast<int>(i);
    return -1;
}

int GreyCellAt(const std::vector<HexCell>& cells, TPoint P, int R)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool big = i == 0 || i + 1 == cells.size();
        if (Within(cells[i], P, big ? R : R / 2))
            return static_cast<int>(i);
    }
    return -1;
}

Match CellOfColor(const PopupSettings& s, TColor Color, const std::vector<HexCell>& comb,
                  const std::vector<HexCell>& grey)
{
    const auto& table = ColorTable();
    // clNone and unmatched colours both return a default Match.
    if (Color == clNone)
        return {};
    if (Color == clDefault)
        return {s.defaultCell ? kDefaultCell : kNoCell, 0};
    // The code treats a colour with the top bit set as a system colour. A system colour matches a
    // system cell by identity, and by its RGB value a named cell.
    const bool system = (static_cast<std::uint32_t>(Color) & 0x80000000u) != 0;
    if (system && s.systemColors) {
        for (int i = kNamedCount; i < kNamedCount + kSystemCount; ++i)
            if (table[static_cast<std::size_t>(i)].color == Color)
                return {i, 0};
    }
    const TColor rgb = ColorToRGB(Color);
    for (int i = 0; i < kNamedCount; ++i)
        if (table[static_cast<std::size_t>(i)].color == rgb)
            return {i, 0};
    // A plain RGB colour can also match a system cell whose current RGB value is equal.
    if (s.systemColors && !system) {
        for (int i = kNamedCount; i < kNamedCount + kSystemCount; ++i)
            if (ColorToRGB(table[static_cast<std::size_t>(i)].color) == rgb)
                return {i, 0};
    }
    if (s.customCell) {
        for (std::size_t i = 0; i < grey.size(); ++i)
            if (grey[i].color == rgb)
                return {kCustomCell, -static_cast<int>(i) - 1};
        for (std::size_t i = 0; i < comb.size(); ++i)
            if (comb[i].color == rgb)
                return {kCustomCell, static_cast<int>(i) + 1};
    }
    return {};
}

TPoint Place(const TRect& Button, TSize Size, const TRect& Screen)
{
    // The pop-up opens below the button, starting one pixel further left.
    int left = Button.Left - 1, top = Button.Bottom;
    if (top + Size.cy > Screen.Bottom) {
        // If the pop-up would run past the screen bottom, it is pulled up to fit. If that would
        // cover the button, it opens above it instead. For example, with the button at 700 to 722,
        // a height of 200 and a screen bottom of 768: 568 is above 700, so top is 500.
        top = Screen.Bottom - Size.cy;
        if (top < Button.Top)
            top = Button.Top - Size.cy;
    }
    if (left + Size.cx > Screen.Right)
        left = Screen.Right - Size.cx;
    // The left clamp runs last, so the left screen edge wins when the pop-up is wider than the
    // screen.
    left = std::max(left, Screen.Left);
    return Point(left, top);
}

FacePlacement PlaceFace(int Width, int Height, TSize Glyph, TSize Text, TButtonLayout Layout, int Margin, int Spacing)
{
    FacePlacement f;
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    if (horizontal) {
        // On the cross axis, both parts are centred, with halves rounded up: a height of 22 and a
        // glyph of 16 give (22 - 16 + 1) / 2 = 3.
        f.glyph.Y = (Height - Glyph.cy + 1) / 2;
        f.text.Top = (Height - Text.cy + 1) / 2;
    } else {
        f.glyph.X = (Width - Glyph.cx + 1) / 2;
        f.text.Left = (Width - Text.cx + 1) / 2;
    }
    if (Glyph.cx == 0 || Glyph.cy == 0 || Text.cx == 0 || Text.cy == 0)
        Spacing = 0;
    const int room = horizontal ? Width : Height;
    const int g = horizontal ? Glyph.cx : Glyph.cy;
    const int t = horizontal ? Text.cx : Text.cy;
    int margin = Margin, spacing = Spacing;
    if (margin == -1) {
        // Margin -1 with spacing -1 splits the free room into thirds. Margin -1 alone centres the
        // pair. For example, room 40 with a 16-pixel glyph and no text gives a margin of (40 - 16
        // + 1) / 2 = 12.
        if (spacing == -1)
            margin = spacing = (room - g - t) / 3;
        else
            margin = (room - (g + spacing + t) + 1) / 2;
    } else if (spacing == -1) {
        // Spacing -1 with a fixed margin puts half the remaining room between the glyph and the
        // text.
        spacing = (room - margin - g - t) / 2;
    }
    int gp = 0, tp = 0;
    switch (Layout) {
    case blGlyphLeft:
    case blGlyphTop:
        gp = margin;
        tp = gp + g + spacing;
        break;
    case blGlyphRight:
    case blGlyphBottom:
        // Right and bottom layouts measure the margin from the far edge and place the text before
        // the glyph.
        gp = room - margin - g;
        tp = gp - spacing - t;
        break;
    }
    if (horizontal) {
        f.glyph.X = gp;
        f.text.Left = tp;
    } else {
        f.glyph.Y = gp;
        f.text.Top = tp;
    }
    f.text.Right = f.text.Left + Text.cx;
    f.text.Bottom = f.text.Top + Text.cy;
    return f;
}

} // namespace cpk
