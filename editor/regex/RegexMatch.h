// Where the parts of a regular-expression match lie, as both engines record and report them.
#pragma once

#include <algorithm>
#include <iterator>

// Subexpression 0 is the whole match, 1..Count-1 the groups. Offsets into the subject; -1 where a part
// was not recorded.
template <int Count>
struct TRegexMatch {
    int start[Count];
    int end[Count];

    TRegexMatch() noexcept { Clear(); }

    void Clear() noexcept
    {
        std::fill(std::begin(start), std::end(start), -1);
        std::fill(std::begin(end), std::end(end), -1);
    }
    bool Has(int I) const noexcept { return I >= 0 && I < Count && start[I] >= 0 && end[I] >= 0; }
    // 1-based position and length of part I, or -1 when it has none.
    int Pos(int I) const noexcept { return Has(I) ? start[I] + 1 : -1; }
    int Len(int I) const noexcept { return Has(I) ? end[I] - start[I] : -1; }
    // The number of leading parts, from 0 up, that have both a start and an end.
    int LeadingCount() const noexcept
    {
        int n = 0;
        while (Has(n))
            ++n;
        return n;
    }
};
