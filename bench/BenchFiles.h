// Files the benchmarks read: made once per run, the same bytes in every benchmark that uses them.
#pragma once

#include <fstream>
#include <string>

namespace kovra_bench {

// 1,000,000 lines of 58 bytes and CR LF (60 MB), each a row of an HTML table.
inline void WriteTableFile(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string line;
    for (int i = 0; i < 1000000; ++i) {
        line = "    <td class=\"cell\">" + std::to_string(i) + "</td> <!-- row text of the table -->";
        line.resize(58, '.');
        out << line << "\r\n";
    }
}

} // namespace kovra_bench
