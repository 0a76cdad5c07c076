// Fuzz target: Match Tag over a random text and a selection cut from it (start and length from the first
// two bytes), and WrapText over the same text at a width from the third byte. Both must end quickly and
// read only inside the text; a match lies inside it, and wrapping keeps every character but break characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/HtmlTools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::size_t start = text.empty() ? 0 : data[0] % text.size();
    const std::string selection = text.substr(start, data[1] % 16);
    int from = 0, to = 0;
    if (htmltools::MatchTag(text, static_cast<int>(start) + 1, selection, from, to) &&
        (from < 1 || to < from || to > static_cast<int>(text.size()) + 1))
        __builtin_trap();
    // Wrapping only drops break characters and adds line breaks.
    const std::string wrapped = htmltools::WrapText(text, static_cast<int>(data[2]) - 8);
    const auto kept = [](const std::string& s) {
        std::size_t n = 0;
        for (char c : s)
            n += c != ' ' && c != '-' && c != '\t' && c != '\r' && c != '\n';
        return n;
    };
    if (kept(wrapped) != kept(text))
        __builtin_trap();
    return 0;
}
