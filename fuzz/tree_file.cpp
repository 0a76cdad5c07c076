// Fuzz target: a tree file of arbitrary bytes is read into nodes; depths never jump by more than one, the
// first node is at the top, and an error keeps only the nodes before it.
#include "app/core/UserListFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TStringList lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
    const TTreeFile file = ParseTreeLines(lines);
    int previous = -1;
    for (const TTreeLine& node : file.Nodes) {
        if (node.Level > previous + 1 || node.Caption.find("===") != std::string::npos)
            std::abort();
        previous = node.Level;
    }
    if (file.Nodes.size() > static_cast<std::size_t>(lines.Count()))
        std::abort();
    return 0;
}
