// Fuzz target: a language file of arbitrary bytes is read for one window's translations, and template
// entries are written into it; the translations never hold "~~" or an empty text, a component name never
// holds ".", and every key written reads back as its value while the keys not written keep theirs.
#include "app/core/LanguageFile.h"

#include "platform/core/PasString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    TPrivateProfile file = TPrivateProfile::FromText(input);
    for (const char* form : {"KovraF", ""}) {
        for (const language::TEntry& e : language::FormEntries(file, form)) {
            if (e.value.empty() || e.value.find("~~") != std::string::npos ||
                e.component.find('.') != std::string::npos)
                std::abort();
        }
    }
    const auto before = file.ReadSection(language::kReadSection);
    // Template entries built from the input's first bytes as texts.
    const std::string text = input.substr(0, 24);
    std::pair<std::string, std::string> entry;
    std::vector<std::pair<std::string, std::string>> entries;
    if (language::TemplateEntry("KovraF", "Open1", "Caption", text, entry))
        entries.push_back(entry);
    if (language::TemplateEntry("KovraF", "Open1", "Hint", text + "\r\nsecond", entry))
        entries.push_back(entry);
    file.SetStrings(language::kWriteSection, entries);
    const TPrivateProfile again = TPrivateProfile::FromText(file.Text());
    for (const auto& [key, value] : entries) {
        // A private profile drops blanks and one pair of quotes around a value; compare what it keeps.
        const std::string expected = TPrivateProfile::FromText("[s]\r\nk=" + value).ReadString("s", "k", "");
        const std::string read = again.ReadString(language::kReadSection, key, "\x01");
        if (read != expected && !(read == "\x01" && expected.empty()))
            std::abort();
    }
    for (const auto& [key, value] : before) {
        bool written = false;
        for (const auto& e : entries)
            written = written || AnsiUpperCase(e.first) == AnsiUpperCase(key);
        if (!written && again.ReadString(language::kReadSection, key, "\x01") != value)
            std::abort();
    }
    return 0;
}
