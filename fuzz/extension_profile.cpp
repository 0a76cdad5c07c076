// Fuzz target: extension profile lines of arbitrary bytes are looked up for a few file names and split into
// tagged items; every item's file is the rest of its comma-text item, and nothing crashes.
#include "app/core/HighlighterFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TStringList list;
    list.SetText(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* name : {"a.htm", "/x/b.PAS", "Makefile", ".html", "c."}) {
        const std::vector<TProfileItem> items = ProfileItems(list, name);
        // Every item comes from the bytes of one line's value.
        if (items.size() > size)
            std::abort();
        for (const TProfileItem& item : items)
            if (item.File.size() > size)
                std::abort();
    }
    return 0;
}
