// Case-insensitive substring search through the Windows-1251 upper-case table.
#include "platform/core/CaseSearch.h"

#include "platform/core/Cp1251.h"

#include <cstddef>

int PosText(std::string_view SubStr, std::string_view S, int Start) noexcept
{
    if (SubStr.empty() || S.empty())
        return 0;
    // Positions before the first character do not exist; searching from them would read before S.
    const std::size_t first = Start < 1 ? 0 : static_cast<std::size_t>(Start) - 1;
    if (first >= S.size() || SubStr.size() > S.size() - first)
        return 0;
    const unsigned char* up = cp1251::kUpper;
    const auto head = up[static_cast<unsigned char>(SubStr[0])];
    const std::size_t last = S.size() - SubStr.size();
    for (std::size_t i = first; i <= last; ++i) {
        if (up[static_cast<unsigned char>(S[i])] != head)
            continue;
        std::size_t k = 1;
        while (k < SubStr.size() &&
               up[static_cast<unsigned char>(S[i + k])] == up[static_cast<unsigned char>(SubStr[k])])
            ++k;
        if (k == SubStr.size())
            return static_cast<int>(i + 1);
    }
    return 0;
}
