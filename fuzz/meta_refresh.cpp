// Fuzz target: the content of a refresh META ("5; url=Next.htm") as pages write it. A content that is
// taken gives a delay of at least a second and a URL that is the tail of the content.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "html/ViewerRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    int delay = -1;
    std::string url;
    if (ParseMetaRefresh(content, delay, url)) {
        if (delay < 1 || url.size() > content.size() || content.substr(content.size() - url.size()) != url)
            __builtin_trap();
    }
    return 0;
}
