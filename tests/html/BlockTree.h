// Where laid-out blocks stand, worked out as the painter does: a block in the plain flow stands at its
// list's content x, and its content at that plus its ContentLeftOffset. And the items of a document's
// block tree, looked for in document order.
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

// The first item of type T under List in document order (an item before the items inside it, when it
// is a block) for which Wanted holds; nil when none.
template <class T, class TWanted>
T* FirstItemOf(const TCellBasic& List, const TWanted& Wanted)
{
    for (const auto& item : List) {
        if (auto* t = dynamic_cast<T*>(item.get()); t && Wanted(*t))
            return t;
        if (auto* b = dynamic_cast<TBlock*>(item.get()))
            if (T* inner = FirstItemOf<T>(*b->MyCell(), Wanted))
                return inner;
    }
    return nullptr;
}
template <class T>
T* FirstItemOf(const TCellBasic& List)
{
    return FirstItemOf<T>(List, [](const T&) { return true; });
}

} // namespace kovra_test
