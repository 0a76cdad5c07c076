// Fuzz target: a record list read from arbitrary bytes (content, field, value and row cut at 0 bytes), its
// fields read from every line and through the index, set where the row, names and value allow it, and the
// list's text read back to the same number of lines.
#include "fuzz/FuzzInput.h"
#include "platform/core/Exceptions.h"
#include "script/tavDSO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<std::string> parts = SplitAtZeros(data, size, 4);
    parts.resize(4);
    const std::string &content = parts[0], &field = parts[1], &value = parts[2], &row = parts[3];
    script::TtavDSO list;
    list.SetLines(content);
    const int count = list.Count();
    for (int i = 0; i < count && i < 64; ++i)
        (void)script::RecordGet(list[i], field);
    script::TtavDSO again;
    again.SetLines(list.TextChecked());
    if (again.Count() != count)
        std::abort();
    (void)list.IndexOfKey(row);
    // A row that is neither a position in the list nor a key, and names or a value the format cannot hold,
    // are errors the script is told of (a negative position is the list's index error).
    try {
        (void)list.GetField(field, row);
    } catch (const Exception&) {}
    try {
        list.SetField(value, field, row); // an unknown key is added
        (void)list.GetField(field, row);
    } catch (const Exception&) {}
    (void)list.TextChecked();
    return 0;
}
