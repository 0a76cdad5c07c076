// Where laid-out blocks stand, worked out as the painter does: a block in the plain flow stands at its
// list's content x, and its content at that plus its ContentLeftOffset.
#pragma once

#include <climits>

#include "html/DocBlocks.h"

namespace kovra_test {

// The content x of Target, a block in the plain flow under List (whose content starts at X); INT_MIN
// when Target is not there.
inline int ContentXOf(const TCellBasic& List, const TBlock& Target, int X = 0)
{
    for (const auto& item : List)
        if (const TBlock* b = item->AsBlock()) {
            const int cx = X + b->ContentLeftOffset;
            if (b == &Target)
                return cx;
            if (const int r = ContentXOf(*b->MyCell(), Target, cx); r != INT_MIN)
                return r;
        }
    return INT_MIN;
}

} // namespace kovra_test
