// Case-insensitive substring search: the one place that decides which letters match regardless of case.
#pragma once

#include <string_view>

// The 1-based position of the first occurrence of SubStr in S that begins at or after position Start,
// with letters compared through the Windows-1251 upper-case table; 0 when there is none, when either
// string is empty, or when SubStr does not fit between Start and the end of S. A Start below 1 searches
// from the beginning.
int PosText(std::string_view SubStr, std::string_view S, int Start = 1) noexcept;
