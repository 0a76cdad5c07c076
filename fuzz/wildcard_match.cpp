// Fuzz target of the file masks' wildcard matcher: a mask and a name from the bytes. Matching must never
// crash and must stay linear in mask times name, however many "*" the mask holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0: the mask's length; then the mask and the name.
    std::size_t maskLength = data[0];
    data += 1;
    size -= 1;
    if (maskLength > size)
        maskLength = size;
    const std::string_view mask(reinterpret_cast<const char*>(data), maskLength);
    const std::string_view name(reinterpret_cast<const char*>(data + maskLength), size - maskLength);
    // Each ";" part is matched as it stands, as the file list does.
    std::size_t start = 0;
    while (start <= mask.size()) {
        std::size_t semi = mask.find(';', start);
        if (semi == std::string_view::npos)
            semi = mask.size();
        volatile bool hit = MatchesWildcard(name, mask.substr(start, semi - start));
        (void)hit;
        start = semi + 1;
    }
    return 0;
}
