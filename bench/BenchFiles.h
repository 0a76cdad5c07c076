// Files the benchmarks read: made once per run, the same bytes in every benchmark that uses them, in a
// folder of the run's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kovra_bench {

// A fresh folder under the system's temporary folder, made when first asked for and removed with all it
// holds when the run ends: two runs at once never share a file.
inline const std::string& RunFolder()
{
    static const struct Folder {
        std::string path;
        Folder()
        {
            std::string name = (std::filesystem::temp_directory_path() / "kovra-bench-XXXXXX").string();
            if (::mkdtemp(name.data()) == nullptr)
                throw std::runtime_error("cannot make a temporary folder for the benchmark's files");
            path = name;
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

// The path of a file named Name in the run's folder.
inline std::string RunFile(const std::string& Name) { return RunFolder() + "/" + Name; }

// Lines of 58 bytes and CR LF, each a row of an HTML table: 1,000,000 lines make 60 MB, 17,895,697 lines
// 1 GB.
inline void WriteTableFile(const std::string& path, int lines = 1000000)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string line;
    for (int i = 0; i < lines; ++i) {
        line = "    <td class=\"cell\">" + std::to_string(i) + "</td> <!-- row text of the table -->";
        line.resize(58, '.');
        out << line << "\r\n";
    }
}

} // namespace kovra_bench
