// Fuzz target of the small regular-expression engine: expression and input from the bytes, compiled and
// searched; errors are fine, crashes, hangs and positions outside the input are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/regex/SmallRegex.h"
#include "platform/core/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0: expression length; then the expression and the input.
    std::size_t exprLength = data[0];
    ++data;
    --size;
    if (exprLength > size)
        exprLength = size;
    const std::string expr(reinterpret_cast<const char*>(data), exprLength);
    const std::string input(reinterpret_cast<const char*>(data + exprLength), size - exprLength);

    TSmallRegex re;
    try {
        re.SetExpression(expr);
        if (!re.HasProgram())
            return 0;
        if (re.Exec(input)) {
            const int length = static_cast<int>(input.size());
            for (int g = 0; g < TSmallRegex::SubExpressionCount; ++g) {
                const int pos = re.MatchPos(g);
                const int len = re.MatchLen(g);
                if (pos != -1 && (pos < 1 || len < 0 || pos - 1 + len > length))
                    __builtin_trap();
            }
        }
    } catch (const Exception&) {}
    return 0;
}
