// Runs a script file from disk: the code path of the tavrun command-line runner.
#pragma once

#include <string>

#include "platform/core/Variant.h"

namespace script {

// The folder, with its trailing separator, where include files are looked up after the script's own
// folder: "user/" beside the executable.
std::string DefaultUserFolder();

// Reads FileName's bytes, compiles and runs them with a limit of TimeOutSeconds (the component's default
// when 0 or less). "$$name;" includes are read from the script's own folder, else from UserFolder.
// Errors of reading, compiling and running propagate as raised.
Variant RunScriptFile(const std::string& FileName, const std::string& UserFolder, int TimeOutSeconds = 0);

// A result as the runner prints it: the value's text, or nothing at all (false) for Null.
bool ResultText(const Variant& Value, std::string& Text);

} // namespace script
