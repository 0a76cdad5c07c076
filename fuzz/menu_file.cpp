// Fuzz target: a menu file of arbitrary bytes is read into menu entries; every entry's parent is a submenu
// made before it, command items carry their line's number, and snippets of its lines expand without
// reading outside them.
#include "app/core/UserListFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TStringList lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<TUserMenuEntry> entries = ParseMenuLines(lines);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TUserMenuEntry& e = entries[i];
        if (e.Parent >= static_cast<int>(i) || (e.Parent >= 0 && !entries[static_cast<std::size_t>(e.Parent)].Submenu))
            std::abort();
        if (!e.Submenu && (e.Tag < 1 || e.Tag > lines.Count()))
            std::abort();
    }
    for (int i = 0; i < lines.Count() && i < 64; ++i) {
        const std::string command = EntryCommand(lines[i]);
        const TSnippet s = ExpandSnippet(command, "sel|/\\~~");
        if (s.Caret > static_cast<int>(s.Text.size()))
            std::abort();
    }
    return 0;
}
