// The geometry of a frame set: the ROWS/COLS dimension list and the FRAMESET border attributes, the
// sizes a list gives a side of a length, the pixels each child gets of the space there is, the border a
// point is over, where a dragged border may go, sizes taken back from the borders after a drag, and which
// borders NORESIZE frames lock. Pure functions; nothing here divides by zero.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TAttributeList;

// Entry encoding: 0 or more pixels (at most 5000); -1 to -99 a relative weight ("n*"); -101 to
// -1000 a percentage ("n%" is -(n + 100)).
constexpr int MaxFrameEntries = 20;
constexpr int MaxFramePixels = 5000, MaxFrameWeight = 99, MaxFramePercentEntry = 1000;

// The entries of a ROWS or COLS value: at most 20; a missing number gives -1 ("" and "abc" give one -1
// entry), "0" gives 1, numbers saturate at the caps however many digits they have.
std::vector<int16_t> ParseDimensionList(std::string_view Text);

// The sizes the entries give a side of Total pixels: pixel entries first, percentages of the total from
// what remains, weights share the rest (leftover pixels of the division stay unassigned). When the pixel
// entries do not fit, they are scaled down to the total and the others get 0.
std::vector<int> CalcFrameSizes(const std::vector<int16_t>& Entries, int Total);

// Each child's share of Extent pixels in proportion to its size; all 0 when the sizes add up to 0.
std::vector<int> FitFrameShares(const std::vector<int>& Sizes, int Extent);

// Sizes that keep their total exactly, taken from the border positions after a drag (Borders[k] is the
// end of child k, Borders[0] is 0): each child's part of the last border scaled to the total. The old
// sizes stay when the last border is at 0 (every child dragged to nothing, or a set of no size).
std::vector<int> SizesFromBorders(const std::vector<int>& Borders, const std::vector<int>& Sizes);

// What the FRAMESET attributes set. Border attributes count only on the top set and not when the
// viewer draws no borders; the bevel of the frames is BorderSize wide, the set's own OuterBorder.
struct TFrameSetGeometry {
    bool Rows = false;
    std::vector<int16_t> Entries;
    int BorderSize = 2;
    int OuterBorder = 0;
};
constexpr int DefFrameBorder = 2;
constexpr int MaxFrameBorder = 100; // a wider bevel would only hide the frames' content

// The border size and outer border a BORDER or FRAMEBORDER value gives: a negative value counts as 0,
// a huge one as MaxFrameBorder; the outer border is max(2 - value, 0).
void FrameBorderFromValue(int Value, int& BorderSize, int& OuterBorder) noexcept;

// Reads ROWS (rows), then COLS when ROWS gave at most one entry (columns), then, when BorderAttributes,
// the first BORDER or FRAMEBORDER (without either the border size is 2) into Geometry.
void ReadFrameSetAttributes(const TAttributeList& Attributes, bool BorderAttributes, TFrameSetGeometry& Geometry);

// Hover and drag along the dividing axis of a set (y with rows, x with columns); Borders[0..count].
constexpr int FrameBorderReach = 5; // a border is under the pointer nearer than this
constexpr int FrameEdgeReach = 4;   // a point nearer an edge of a nested set belongs to the set around it

// The border nearest to Pos: the first of equally near ones, or the later one when Pos is at or past it
// (so a child of size 0 can be pulled open from its far side). -1 when there are no borders.
int NearestFrameBorder(const std::vector<int>& Borders, int Pos);
// The border a press at Pos drags: the nearest one when it lies between two children (not an outer
// edge), nearer than FrameBorderReach and not locked (Locked may be shorter: missing flags are false).
// -1 for none.
int DraggableFrameBorder(const std::vector<int>& Borders, const std::vector<bool>& Locked, int Pos);
// Where border K may go when dragged to Pos: within the band from Borders[K - 1] + 1 to
// Borders[K + 1] - 1; where that band is empty the border stays.
int ClampFrameDrag(const std::vector<int>& Borders, int K, int Pos);
// True when (X, Y) lies within FrameEdgeReach of an edge of a Width x Height set.
bool NearFrameSetEdge(int X, int Y, int Width, int Height) noexcept;

// A child's answer to the no-resize check (a frame answers its NORESIZE flag in all three).
struct TNoResize {
    bool Any = false, Lower = false, Upper = false;
};
// Combines the children's answers: the borders on both sides of each child that answered are locked
// (Locked gets count + 1 flags); Lower comes from the first child, Upper from the last.
TNoResize CombineNoResize(const std::vector<TNoResize>& Children, std::vector<bool>& Locked);
