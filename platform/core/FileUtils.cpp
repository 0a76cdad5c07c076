// File and folder routines on POSIX paths.
#include "platform/core/FileUtils.h"

#include <cstring>
#include <locale.h>

std::string SysErrorMessage(int ErrorCode)
{
    // The "C" locale keeps the text English even after the toolkit has set the user's locale.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? std::string(::strerror_l(ErrorCode, c)) : std::string(std::strerror(ErrorCode));
}
