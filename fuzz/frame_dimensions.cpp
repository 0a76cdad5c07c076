// Fuzz target: frame set ROWS and COLS values through the dimension list and the sizes it gives, on a
// side taken from the first bytes.
#include "html/FrameSizes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int total = 0;
    if (size >= 2)
        total = static_cast<int16_t>(data[0] | (data[1] << 8));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = ParseDimensionList(text);
    if (entries.empty() || entries.size() > MaxFrameEntries)
        __builtin_trap();
    const auto sizes = CalcFrameSizes(entries, total);
    const auto shares = FitFrameShares(sizes, total);
    std::vector<int> borders(sizes.size() + 1, 0);
    for (std::size_t k = 0; k < shares.size(); ++k)
        borders[k + 1] = borders[k] + shares[k];
    SizesFromBorders(borders, sizes);
    return 0;
}
