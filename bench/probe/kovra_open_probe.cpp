// A fresh process for the benchmarks, doing one thing with a file the way a user's session starts:
//   kovra_open_probe store FILE    the editor's line store reads the file
//   kovra_open_probe open FILE     File > Open: the editor reads the file, forgets the undo steps, clears the flag
//   kovra_open_probe getline FILE  the peer: a plain getline read into a vector of strings
// The benchmark that starts it measures its time and its peak resident memory.
#include "editor/ybEditModel.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1], file = argv[2];
    std::size_t lines = 0;
    if (mode == "store") {
        auto* store = new TybEditList();
        store->LoadFromFile(file);
        lines = static_cast<std::size_t>(store->Count());
        // The text stays until the process ends, as an opened file does.
        std::_Exit(lines > 0 ? 0 : 1);
    } else if (mode == "open") {
        auto* editor = new TybEditModel();
        editor->Lines().LoadFromFile(file);
        editor->ClearUndoHistory();
        editor->SetModified(false);
        lines = static_cast<std::size_t>(editor->LineCount());
        std::_Exit(lines > 0 ? 0 : 1);
    } else if (mode == "getline") {
        auto* text = new std::vector<std::string>();
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            text->push_back(line);
        lines = text->size();
        std::_Exit(lines > 0 ? 0 : 1);
    }
    return 2;
}
