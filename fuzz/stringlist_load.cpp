// Fuzz target: loading arbitrary bytes into a string list (line breaks of every kind, NULs), then checking
// that the lines hold every byte but the breaks and that the text survives a save and reload.
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    TStringStream stream(input);
    TStringList list;
    list.LoadFromStream(stream);

    // Every byte other than CR and LF is kept, in order.
    std::string kept;
    for (char c : input)
        if (c != '\r' && c != '\n')
            kept += c;
    std::string joined;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string line = list[i];
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        joined += line;
    }
    if (joined != kept)
        std::abort();

    // Saving gives the breaks the first one in the input decides (bare LF, else CR LF); loading that again
    // gives the same lines.
    if (list.LfLineEnds() != FirstLineEndIsLf(input))
        std::abort();
    TStringStream saved;
    list.SaveToStream(saved);
    TStringList again;
    again.SetText(saved.DataString());
    if (again.Count() != list.Count() || again.Text() != list.Text())
        std::abort();
    if (list.LfLineEnds() ? saved.DataString().find('\r') != std::string::npos : saved.DataString() != list.Text())
        std::abort();

    // The sorted and name-value paths on the same lines.
    again.SetSorted(true);
    int index = 0;
    if (list.Count() > 0 && !again.Find(list[0], index))
        std::abort();
    (void)list.Values(list.Count() > 0 ? list.Names(0) : std::string());
    TStringList comma;
    comma.SetCommaText(input);
    TStringList back;
    back.SetCommaText(comma.CommaText());
    if (back.Count() != comma.Count())
        std::abort();
    for (int i = 0; i < back.Count(); ++i)
        if (back[i] != comma[i])
            std::abort();
    return 0;
}
