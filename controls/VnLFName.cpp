// Long and short path forms: the identity on absolute, cleaned paths.
#include "controls/VnLFName.h"

#include "platform/core/FileUtils.h"

std::string LongNameOf(std::string_view path) { return std::string(path); }

std::string ExpandLongPath(std::string_view path) { return ExcludeTrailingPathDelimiter(ExpandFileName(path)); }

std::string ShortPathOf(std::string_view path) { return std::string(path); }
