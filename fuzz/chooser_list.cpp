// Fuzz target: a chooser list of arbitrary bytes: its section names, each section's text, the auto-dot word
// of each line and a run of type-ahead characters; no control character ever enters the typed letters.
#include "app/core/UserListFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    TStringList lines;
    lines.SetText(input);
    const std::vector<std::string> names = ChooserSectionNames(lines);
    for (std::size_t i = 0; i < names.size() && i < 32; ++i)
        (void)ChooserSectionText(lines, names[i]);
    for (int i = 0; i < lines.Count() && i < 32; ++i) {
        const std::string line = lines[i];
        for (int x = 0; x <= static_cast<int>(line.size()) + 2; x += 1 + static_cast<int>(line.size()) / 8)
            if (const auto word = DotWord(line, x); word && word->size() > line.size())
                std::abort();
        (void)TabBlanks(static_cast<int>(line.size()), static_cast<int>(i) - 1);
    }
    std::string search;
    int index = -1;
    for (std::size_t i = 0; i < size && i < 256; ++i) {
        (void)LookupTypeChar(search, input[i], names, index);
        for (char c : search)
            if (static_cast<unsigned char>(c) < 32)
                std::abort();
        if (index >= static_cast<int>(names.size()))
            std::abort();
    }
    return 0;
}
