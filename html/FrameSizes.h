// The sizes of a frame set's rows or columns: the ROWS/COLS dimension list, the sizes it gives a side
// of a length, the pixels each child gets of the space there is, and sizes taken back from the borders
// after a drag. Pure functions; nothing here divides by zero.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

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

// Sizes that keep their total, taken from the border positions after a drag (Borders[k] is the end of
// child k, Borders[0] is 0); the old sizes stay when the last border is at 0.
std::vector<int> SizesFromBorders(const std::vector<int>& Borders, const std::vector<int>& Sizes);
