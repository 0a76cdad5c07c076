// The script compiler: binds each token of a prepared source to an atom and resolves jumps and calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/ScriptAtoms.h"
#include "script/ScriptLexer.h"

namespace script {

// Open control words allowed at once (the nesting shares the return stack's depth).
inline constexpr int kMaxNesting = 1000;

// Replaces program with the compiled text. Raises EtavScriptError at the first failure; the atoms
// made before it stay in program. includes receives the include files expanded.
void CompileScript(std::string_view text, const PrepareOptions& options, std::vector<std::string>& includes,
                   Program& program);

} // namespace script
