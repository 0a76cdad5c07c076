// Names on disk (UTF-8 bytes) in the order and the comparison a file list shows them in.
#pragma once

#include <string>
#include <string_view>

// The key names are ordered by, case-insensitive and with accented letters beside their base letters
// ("é" sorts with "e"); equal keys are ordered by the names' bytes.
std::string NameSortKey(std::string_view diskName);
// Names equal apart from the case of their letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
