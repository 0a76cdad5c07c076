// Files the benchmarks read: made once per run, the same bytes in every benchmark that uses them.
#pragma once

#include <fstream>
#include <string>

namespace kovra_bench {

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
