// Fuzz target: a highlighter file of arbitrary bytes is read whole, with and without the region expressions;
// it is either refused with the highlighter untouched or applied, and never crashes or hangs.
#include "app/core/HighlighterFiles.h"
#include "platform/core/IniFiles32.h"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/kovra-fuzz-hl-" + std::to_string(::getpid()) + ".ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    TIniFile32 ini(path);
    for (bool multi : {false, true}) {
        TtavGeneralSyn h;
        h.KeyAttri->SetForeground(clLime);
        THighlighterSettings settings;
        try {
            ReadHighlighterSettings(ini, h, multi, settings);
        } catch (const EHighlighterFileError&) {
            if (h.KeyAttri->Foreground() != clLime)
                std::abort(); // a refused file changed the highlighter
            continue;
        }
        ApplyHighlighterSettings(settings, h);
        h.SetLine("int x = 0x1F; // \"s\" <b>&amp;", 0);
        while (!h.GetEol())
            h.Next();
    }
    ::unlink(path.c_str());
    return 0;
}
