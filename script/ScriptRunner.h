// Runs a script file from disk: the code path of the tavrun command-line runner.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Variant.h"
#include "script/tavScript.h"

namespace script {

// The folder, with its trailing separator, where include files are looked up after the script's own
// folder: "user/" beside the executable.
std::string DefaultUserFolder();

// An engine holding FileName's bytes, compiled, with a limit of TimeOutSeconds (the component's default
// when 0 or less). "$$name;" includes are read from the script's own folder, else from UserFolder.
// Errors of reading and compiling propagate as raised.
std::unique_ptr<TtavScript> LoadScriptFile(const std::string& FileName, const std::string& UserFolder,
                                           int TimeOutSeconds = 0);

// Loads FileName as LoadScriptFile does and runs it; errors of running propagate as raised too.
Variant RunScriptFile(const std::string& FileName, const std::string& UserFolder, int TimeOutSeconds = 0);

// A result as the runner prints it: the value's text, or nothing at all (false) for Null.
bool ResultText(const Variant& Value, std::string& Text);

} // namespace script
