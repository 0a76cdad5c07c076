// Frame set dimension lists and sizes.
#include "html/FrameSizes.h"

#include <algorithm>
#include <numeric>

#include "platform/core/Geometry.h"

namespace {
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
} // namespace

std::vector<int16_t> ParseDimensionList(std::string_view Text)
{
    std::vector<int16_t> entries;
    std::size_t i = 0;
    const std::size_t n = Text.size();
    auto at = [&](std::size_t k) { return k < n ? Text[k] : '\r'; }; // the end counts as a line end
    while (true) {
        while (i < n && at(i) != '*' && at(i) != ',' && !IsDigit(at(i)))
            ++i;
        if (IsDigit(at(i))) {
            // Up to 20 digits, saturating above every cap.
            int value = 0;
            for (int digits = 0; digits < 20 && IsDigit(at(i)); ++digits, ++i)
                value = std::min(100000, value * 10 + (at(i) - '0'));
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
            entries.push_back(-1);
            if (at(i) == '*')
                ++i;
        }
        while (i < n && at(i) != ',')
            ++i;
        if (i >= n || entries.size() >= MaxFrameEntries)
            break;
        ++i; // the comma
    }
    return entries;
}

std::vector<int> CalcFrameSizes(const std::vector<int16_t>& Entries, int Total)
{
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
        const int percentPixels = percents > 0 ? std::min(remaining, MulDiv(Total, percents, 100)) : 0;
        const int unit = weights > 0 ? (remaining - percentPixels) / weights : 0;
        for (std::size_t k = 0; k < Entries.size(); ++k) {
            const int e = Entries[k];
            sizes[k] = e >= 0 ? e : e >= -MaxFrameWeight ? -e * unit : MulDiv(-e - 100, percentPixels, percents);
        }
    } else if (pixels > 0 && Total > 0) {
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
    if (total <= 0 || total > 2147483647LL || Extent <= 0)
        return shares;
    for (std::size_t k = 0; k < Sizes.size(); ++k)
        shares[k] = std::max(0, MulDiv(Sizes[k], Extent, static_cast<int>(total)));
    return shares;
}

std::vector<int> SizesFromBorders(const std::vector<int>& Borders, const std::vector<int>& Sizes)
{
    const std::size_t count = Sizes.size();
    if (count == 0 || Borders.size() < count + 1 || Borders[count] <= 0)
        return Sizes;
    const long long total = std::accumulate(Sizes.begin(), Sizes.end(), 0LL);
    if (total > 2147483647LL)
        return Sizes;
    std::vector<int> sizes(count, 0);
    for (std::size_t k = 1; k <= count; ++k)
        sizes[k - 1] = std::max(0, MulDiv(Borders[k] - Borders[k - 1], static_cast<int>(total), Borders[count]));
    return sizes;
}
