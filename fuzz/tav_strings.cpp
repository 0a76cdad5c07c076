// Fuzz target of the string library: arbitrary bytes through the routines that parse their input
// (searches with hostile starts, attributes, tags, Base64, word lists, block templates).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "strings/tavStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: a start position (signed); byte 1: the length of the second operand.
    const int start = static_cast<std::int8_t>(data[0]);
    std::size_t subLength = data[1];
    data += 2;
    size -= 2;
    if (subLength > size)
        subLength = size;
    const std::string sub(reinterpret_cast<const char*>(data), subLength);
    const std::string s(reinterpret_cast<const char*>(data + subLength), size - subLength);

    (void)PosStr(sub, s, start);
    (void)PosText(sub, s, start);
    (void)PosTextUnescaped(start, s, sub, '\\');
    (void)BackPosText(start, sub, s);
    (void)LastPosText(sub, s);
    (void)ReplaceLastText(s, sub, "x");
    (void)StripChar(s, '\\');
    (void)GetAttribute(s, sub);
    std::string attributes = s;
    SetAttribute(attributes, sub, "v");
    (void)UppercaseHTMLTags(s);
    (void)LowercaseHTMLTags(s);
    (void)HTMLColorToColor(s);
    try {
        (void)Base64Decode(s);
    } catch (const Exception&) {}
    if (Base64Decode(Base64Encode(s)) != s)
        __builtin_trap();
    if (DecryptString(EncryptString(s, 0x1234, 52845, 22719), 0x1234, 52845, 22719) != s)
        __builtin_trap();
    (void)StringHash(s);
    TStringList list;
    ListSplit(s, list);
    (void)ListJoin(list);
    (void)ListFirst(s);
    (void)ListLast(s);
    (void)ListItem(s, start < 0 ? 0 : start);
    (void)ListRotateLeft(s);
    (void)ListRotateRight(s);
    (void)ListSort(s);
    (void)ListUnion(s, sub);
    (void)ListIntersect(s, sub);
    (void)ListDifference(s, sub);
    std::string blocks = s;
    (void)ExpandBlock(blocks, sub);
    (void)RemoveBlocks(s);
    (void)StripBraces(s);
    return 0;
}
