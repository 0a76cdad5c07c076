// Helpers for the script tests: compile or run a text and describe the result or the error.
#pragma once

#include <string>

#include "script/ScriptAtoms.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"

namespace scripttest {

// The listing of the compiled text, or "error: " + the message.
inline std::string Listing(const std::string& text)
{
    TtavScript s;
    try {
        s.SetScript(text);
    } catch (const Exception& e) {
        return "error: " + e.Message();
    }
    return script::listing(s.CompiledProgram());
}

// Compiles and runs s's text; the result as ValueText, or "error: " + the message.
inline std::string Run(TtavScript& s, const std::string& text)
{
    try {
        s.SetScript(text);
        return script::ValueText(s.Execute());
    } catch (const Exception& e) {
        return "error: " + e.Message();
    }
}

inline std::string Run(const std::string& text)
{
    TtavScript s;
    script::SandboxServices sandbox;
    s.SetServices(&sandbox);
    return Run(s, text);
}

} // namespace scripttest
