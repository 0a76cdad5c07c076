// Long and short forms of paths.
//
// On this platform every name is already its long name and there are no short (8.3) names, so the three
// routines are the identity on absolute paths: LongNameOf returns its argument, ExpandLongPath returns the
// absolute path with "." and ".." resolved by text and without a trailing "/" (symbolic links are not
// followed), and ShortPathOf returns its argument, at any length (a path is never truncated).
#pragma once

#include <string>
#include <string_view>

std::string LongNameOf(std::string_view path);
std::string ExpandLongPath(std::string_view path);
std::string ShortPathOf(std::string_view path);
