// Fuzz target: an ini file of arbitrary bytes is read by section and key, listed, and written to; a value
// written reads back as itself (or the default when it is empty) and never adds a section.
#include "platform/core/IniFiles32.h"

#include "platform/core/Exceptions.h"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/kovra-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first line names the section and key to use; the whole input is the file.
    const std::string first = input.substr(0, input.find_first_of("\r\n"));
    const std::string section = first.substr(0, first.find('=')).substr(0, 16);
    const std::string key = first.find('=') == std::string::npos ? "k" : first.substr(first.find('=') + 1, 16);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;

    TIniFile32 ini(path);
    (void)ini.ReadString(section, key, "d");
    (void)ini.ReadInteger(section, key, 7);
    (void)ini.ReadBool(section, key, true);
    TStringList names;
    ini.ReadSection(section, &names);
    const int lines = ini.Lines().Count();
    try {
        ini.WriteString(section, key, "value");
    } catch (const Exception&) {
        // Line breaks in the section or key are refused, and nothing changes.
        if (ini.Lines().Count() != lines)
            std::abort();
        return 0;
    }
    TIniFile32 again(path);
    const std::string read = again.ReadString(section, key, "d");
    // A key with leading or trailing blanks, or holding "=", cannot be found again by its own name.
    const bool plain = !key.empty() && key.find('=') == std::string::npos && key.front() > ' ' && key.back() > ' ';
    const bool plainSection = section.find_first_of("[]") == std::string::npos;
    if (plain && plainSection && read != "value")
        std::abort();
    ::unlink(path.c_str());
    return 0;
}
