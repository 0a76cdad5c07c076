// Turning the links of a page into loadable addresses: the base of a URL, joining a relative reference
// to a base, and the test for an absolute URL.
#pragma once

#include <string>
#include <string_view>

// The URL up to and including its last '/' after the host, without a query.
std::string BaseOfURL(std::string_view URL);
// Rel resolved against Base, with "/../" and "/./" steps removed. Rel is not tested for being absolute.
std::string JoinURL(std::string_view Base, std::string_view Rel);
// True when URL contains "://", or "mailto:" in any letter case.
bool IsAbsoluteURL(std::string_view URL);
// A page's BASE address as its links are expanded against it: a relative one (no scheme, no root, no
// drive, not "DosPath") put after PageFolder, the folder of the page that gives it; the others as given.
std::string CompleteBase(std::string_view Base, std::string_view PageFolder);
