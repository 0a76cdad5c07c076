// Turning the links of a page into loadable addresses: the base of a URL, joining a relative reference
// to a base, and the test for an absolute URL.
#include "html/UrlRoutines.h"

#include "html/HtmlSupport.h"
#include "platform/core/PasString.h"

std::string BaseOfURL(std::string_view URL)
{
    std::string s = Trim(URL);
    const std::size_t q = s.find('?');
    if (q != std::string::npos)
        s.resize(q);
    // The search for the last '/' starts after the "//" of the scheme, or at the second character.
    const std::size_t dslash = s.find("//");
    const std::size_t start = dslash == std::string::npos ? 1 : dslash + 2;
    const std::size_t last = s.rfind('/');
    if (last != std::string::npos && last >= start)
        return s.substr(0, last + 1);
    return s + '/';
}

// R below is the 0-based index of the '/' that ends the root part of the base.
std::string JoinURL(std::string_view ABase, std::string_view ARel)
{
    std::string base(ABase);
    std::size_t r;
    bool found;
    const std::size_t scheme = base.find("://");
    r = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    found = r != std::string::npos;
    if (!found) {
        base += '/';
        r = base.size() - 1;
    } else if (base.back() != '/') {
        base += '/';
    }

    const std::string rel = Trim(ARel);
    std::string result;
    if (!rel.empty() && rel[0] == '/')
        result = base.substr(0, r + 1) + rel.substr(1);
    else
        result = base + rel;

    // Each step removes characters or ends the loop, so it terminates.
    for (;;) {
        const std::size_t i = result.find("/../");
        if (i == std::string::npos)
            break;
        if (i > r) {
            std::size_t j = i;
            while (j > 0 && result[j - 1] != '/')
                --j;
            if (j < 1)
                break; // no segment to remove: stop removing steps
            result.erase(j, i - j + 4);
        } else {
            result.erase(i + 1, 3); // a step at or before the root is dropped
        }
    }
    for (;;) {
        const std::size_t i = result.find("/./");
        if (i == std::string::npos)
            break;
        result.erase(i + 1, 2);
    }
    return result;
}

bool IsAbsoluteURL(std::string_view URL)
{
    if (URL.find("://") != std::string_view::npos)
        return true;
    return LowerCase(URL).find("mailto:") != std::string::npos;
}

std::string CompleteBase(std::string_view Base, std::string_view PageFolder)
{
    if (Base.empty() || PageFolder.empty() || IsAbsoluteURL(Base) || SameText(Base, "DosPath"))
        return std::string(Base);
    const std::string local = HTMLPathToLocal(Base);
    if (IsCompleteLocalPath(local) || local.find(':') != std::string::npos)
        return std::string(Base);
    std::string r(PageFolder);
    if (r.back() != '/')
        r += '/';
    return r += Base;
}
