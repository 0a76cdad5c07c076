// File and folder routines on POSIX paths: names, existence, folders, enumeration, program arguments.
#pragma once

#include <string>

// The system's text for an error number (errno), in English whatever the user's locale.
std::string SysErrorMessage(int ErrorCode);
