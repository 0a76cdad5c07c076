// Test support: a file's bytes read whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kovra_test {

// Every byte of the file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

#ifdef KOVRA_TEST_DATA
// A file of tests/data, named by its path below that folder.
inline std::string ReadTestData(const std::string& name) { return ReadFile(std::string(KOVRA_TEST_DATA) + "/" + name); }
#endif

} // namespace kovra_test
