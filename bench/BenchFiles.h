// Files the benchmarks read: made once per run, the same bytes in every benchmark that uses them, in a
// folder of the run's own.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kovra_bench {

// C source whose comments span lines, strings that hold comment marks, and blank lines: the editor benches
// repeat it to make C files of any size.
inline constexpr char kCBlock[] =
    "/* A comment over\r\n   two lines */ int count = 0;\r\n"
    "static int add(int a, int b) { return a + b; } // sum\r\n"
    "    char *s = \"a string with /* no comment */ inside\";\r\n"
    "    while (i-- > 0) total += values[i] * 3;\r\n\r\n";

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

// Lines of about 16 KB of words and LF, Bytes in all.
inline void WriteLongLineFile(const std::string& path, std::size_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string words = "the quick brown fox jumps over a lazy dog while well-known words wait ";
    std::string line;
    while (line.size() < 16 * 1024)
        line += words;
    line.back() = '\n';
    for (std::size_t written = 0; written < bytes; written += line.size()) {
        const std::size_t n = std::min(line.size(), bytes - written);
        out.write(line.data(), static_cast<std::streamsize>(n));
    }
}

} // namespace kovra_bench
