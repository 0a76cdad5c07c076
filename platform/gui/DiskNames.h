// Names on disk (UTF-8 bytes) in the order and the comparison a file list shows them in.
#pragma once

#include <string>
#include <string_view>

// The key names are ordered by, case-insensitive and with accented letters beside their base letters
// ("é" sorts with "e"); equal keys are ordered by the names' bytes.
std::string NameSortKey(std::string_view diskName);
// Names equal apart from the case of their letters.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
// Name with each part of its path that does not exist as written replaced by the entry of its folder
// whose name differs from it only in case (the first such in byte order), or "" when some part has none.
// Pages written where file names ignore case still find their files here.
std::string NameOnDiskIgnoringCase(const std::string& name);
