// Frame set dimension lists and sizes.
#include "html/FrameSizes.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "html/HtmlParse.h"
#include "platform/core/Geometry.h"
#include "platform/core/PasString.h"

namespace {} // namespace

std::vector<int16_t> ParseDimensionList(std::string_view Text)
{
    std::vector<int16_t> entries;
    std::size_t i = 0;
    const std::size_t n = Text.size();
    // Reading past the end yields a line end rather than an out-of-range access, so every scan
    // below stops there without its own bound check.
    auto at = [&](std::size_t k) { return k < n ? Text[k] : '\r'; }; // the end counts as a line end
    while (true) {
        while (i < n && at(i) != '*' && at(i) != ',' && !IsDigit(at(i)))
            ++i;
        // Example: "30%,*,100" gives -130 (30 + 100, negated), then -1 (a bare star), then 100
        // pixels.
        if (IsDigit(at(i))) {
            // Up to 20 digits, saturating above every cap.
            int value = 0;
            for (int digits = 0; digits < 20 && IsDigit(at(i)); ++digits, ++i)
                value = std::min(100000, value * 10 + (at(i) - '0'));
            // A zero would be indistinguishable from an empty entry's weight, so every number
            // counts as at least 1.
            value = std::max(1, value);
            while (i < n && at(i) != '%' && at(i) != '*' && at(i) != ',')
                ++i;
            if (at(i) == '*') {
                entries.push_back(static_cast<int16_t>(-std::min(value, MaxFrameWeight)));
                ++i;
            } else if (at(i) == '%') {
                entries.push_back(static_cast<int16_t>(-std::min(value + 100, MaxFramePercentEntry)));
                ++i;
            } else {
                entries.push_back(static_cast<int16_t>(std::min(value, MaxFramePixels)));
            }
        } else {
            // No digits before a comma, a star or the end, as in ",", "*" or "abc", is taken as
            // the weight 1.
            entries.push_back(-1);
            if (at(i) == '*')
                ++i;
        }
        while (i < n && at(i) != ',')
            ++i;
        // The 20-entry cap drops everything after the twentieth entry, commas included.
        if (i >= n || entries.size() >= MaxFrameEntries)
            break;
        ++i; // the comma
    }
    return entries;
}

std::vector<int> CalcFrameSizes(const std::vector<int16_t>& Entries, int Total)
{
    // Percent entries are stored as -(n + 100), so subtracting 100 recovers n.
    int pixels = 0, weights = 0, percents = 0;
    for (const int e : Entries) {
        if (e >= 0)
            pixels += e;
        else if (e >= -MaxFrameWeight)
            weights += -e;
        else
            percents += -e - 100;
    }
    std::vector<int> sizes(Entries.size(), 0);
    const int remaining = Total - pixels;
    if (remaining > 0) {
        // Example: {100, 30%, 1*, 3*} on 500 pixels gives remaining 400 and 150 pixels for
        // percentages (30 of 500). The unit is 250 / 4 = 62, so the sizes are 100, 150, 62 and
        // 186; 2 pixels stay unassigned.
        const int percentPixels = percents > 0 ? std::min(remaining, MulDiv(Total, percents, 100)) : 0;
        const int unit = weights > 0 ? (remaining - percentPixels) / weights : 0;
        for (std::size_t k = 0; k < Entries.size(); ++k) {
            const int e = Entries[k];
            sizes[k] = e >= 0 ? e : e >= -MaxFrameWeight ? -e * unit : MulDiv(-e - 100, percentPixels, percents);
        }
    } else if (pixels > 0 && Total > 0) {
        // Example: pixel entries {300, 300} on 400 pixels become 200 each.
        for (std::size_t k = 0; k < Entries.size(); ++k)
            if (Entries[k] >= 0)
                sizes[k] = MulDiv(Entries[k], Total, pixels);
    }
    return sizes;
}

std::vector<int> FitFrameShares(const std::vector<int>& Sizes, int Extent)
{
    const long long total = std::accumulate(Sizes.begin(), Sizes.end(), 0LL);
    std::vector<int> shares(Sizes.size(), 0);
    // The sizes are passed to MulDiv as an int total, so a sum beyond the int range gives all
    // zeros, like an empty one.
    if (total <= 0 || total > 2147483647LL || Extent <= 0)
        return shares;
    for (std::size_t k = 0; k < Sizes.size(); ++k)
        shares[k] = std::max(0, MulDiv(Sizes[k], Extent, static_cast<int>(total)));
    return shares;
}

std::vector<int> SizesFromBorders(const std::vector<int>& Borders, const std::vector<int>& Sizes)
{
    const std::size_t count = Sizes.size();
    // Borders must hold count + 1 positions; a shorter list leaves the sizes as they were.
    if (count == 0 || Borders.size() < count + 1 || Borders[count] <= 0)
        return Sizes;
    const long long total = std::accumulate(Sizes.begin(), Sizes.end(), 0LL);
    if (total < 0 || total > 2147483647LL)
        return Sizes;
    // Scaling the running positions, not each part, so the rounding never changes the total.
    const long long last = Borders[count];
    auto scaled = [&](std::size_t k) {
        // Clamping keeps each position inside 0..last, so a border dragged out of range cannot
        // give a negative difference.
        const long long b = std::clamp<long long>(Borders[k], 0, last);
        // Example: borders {0, 50, 150} and sizes {100, 300} scale to 133 and 400, giving the
        // sizes 133 and 267, which add up to 400 again.
        return (b * total + last / 2) / last;
    };
    std::vector<int> sizes(count, 0);
    for (std::size_t k = 1; k <= count; ++k)
        sizes[k - 1] = static_cast<int>(std::max(0LL, scaled(k) - scaled(k - 1)));
    return sizes;
}

void FrameBorderFromValue(int Value, int& BorderSize, int& OuterBorder) noexcept
{
    const int v = std::clamp(Value, 0, MaxFrameBorder);
    BorderSize = v;
    // Example: value 1 gives a bevel of 1 and an outer border of 1; any value of 2 or more gives
    // an outer border of 0.
    OuterBorder = std::max(DefFrameBorder - v, 0);
}

void ReadFrameSetAttributes(const TAttributeList& Attributes, bool BorderAttributes, TFrameSetGeometry& Geometry)
{
    if (const TAttribute* rows = Attributes.Find(Symb::RowsAttr)) {
        Geometry.Rows = true;
        Geometry.Entries = ParseDimensionList(rows->Text);
    }
    // Example: ROWS="*" and COLS="1*,2*" make a set of two columns.
    if (const TAttribute* cols = Attributes.Find(Symb::ColsAttr); cols && Geometry.Entries.size() <= 1) {
        Geometry.Rows = false;
        Geometry.Entries = ParseDimensionList(cols->Text);
    }
    if (!BorderAttributes)
        return;
    for (int k = 0; k < Attributes.Count(); ++k) {
        const TAttribute& a = *Attributes[k];
        if (a.Which == Symb::BorderAttr || a.Which == Symb::FrameBorderAttr) {
            FrameBorderFromValue(a.Value, Geometry.BorderSize, Geometry.OuterBorder);
            // Only the first border attribute counts; later ones are ignored.
            return;
        }
    }
    // Without a border attribute, OuterBorder keeps whatever Geometry already held.
    Geometry.BorderSize = DefFrameBorder;
}

int NearestFrameBorder(const std::vector<int>& Borders, int Pos)
{
    int best = -1;
    long long bestDistance = 0;
    for (std::size_t k = 0; k < Borders.size(); ++k) {
        const long long d = std::llabs(static_cast<long long>(Pos) - Borders[k]);
        // Example: borders {0, 100, 100, 200} with Pos 102 picks index 2 (the later of the equal
        // pair); Pos 98 keeps index 1.
        if (best < 0 || d < bestDistance || (d == bestDistance && Pos >= Borders[k])) {
            best = static_cast<int>(k);
            bestDistance = d;
        }
    }
    return best;
}

int DraggableFrameBorder(const std::vector<int>& Borders, const std::vector<bool>& Locked, int Pos)
{
    const int k = NearestFrameBorder(Borders, Pos);
    // Index 0 and the last index are the set's outer edges and are never dragged.
    if (k <= 0 || k >= static_cast<int>(Borders.size()) - 1)
        return -1;
    if (std::llabs(static_cast<long long>(Pos) - Borders[k]) >= FrameBorderReach)
        return -1;
    if (static_cast<std::size_t>(k) < Locked.size() && Locked[k])
        return -1;
    return k;
}

int ClampFrameDrag(const std::vector<int>& Borders, int K, int Pos)
{
    if (K <= 0 || K >= static_cast<int>(Borders.size()) - 1)
        return Pos;
    const int low = Borders[K - 1] + 1, high = Borders[K + 1] - 1;
    // Example: borders {0, 100, 100, 100} with K = 2 give the band 101..99, so the border stays at
    // 100.
    if (low > high)
        return Borders[K];
    return std::clamp(Pos, low, high);
}

bool NearFrameSetEdge(int X, int Y, int Width, int Height) noexcept
{
    // Example: with Width 200, X 196 counts as near the right edge and X 195 does not.
    return X < FrameEdgeReach || Y < FrameEdgeReach || X >= Width - FrameEdgeReach || Y >= Height - FrameEdgeReach;
}

TNoResize CombineNoResize(const std::vector<TNoResize>& Children, std::vector<bool>& Locked)
{
    const std::size_t count = Children.size();
    Locked.assign(count + 1, false);
    TNoResize r;
    for (std::size_t k = 0; k < count; ++k) {
        const TNoResize& c = Children[k];
        if (!c.Any)
            continue;
        r.Any = true;
        // Child k lies between borders k and k + 1. Example: three children, of which only index 1
        // answered, give Locked {false, true, true, false}.
        Locked[k] = Locked[k + 1] = true; // the borders on both sides of child k + 1
        if (k == 0 && c.Lower)
            r.Lower = true;
        if (k + 1 == count && c.Upper)
            r.Upper = true;
    }
    return r;
}
