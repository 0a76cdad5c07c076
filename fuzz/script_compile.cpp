// Fuzz target: arbitrary bytes as script text, compiled and run briefly in a sandbox.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/ScriptServices.h"
#include "script/tavScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static script::SandboxServices sandbox;
    TtavScript s;
    s.SetServices(&sandbox);
    s.Limits().timeLimit = std::chrono::milliseconds(50);
    s.Limits().maxStringLength = 64 * 1024;
    s.Limits().maxArraySize = 4096;
    // Every host family answers, so that their paths run too; includes nest a little.
    s.onInclude = [](TObject*, const std::string& name, std::string& value, bool& handled, std::string&) {
        value = name.size() % 2 ? "1 $$x; 2" : "'inc'";
        handled = name.size() % 3 != 0;
    };
    s.onGetVariable = [](TObject*, const std::string& n, Variant& v, bool& handled, std::string&) {
        v = Variant(n);
        handled = !n.empty() && n[0] != 'z';
    };
    s.onSetVariable = [](TObject*, const std::string& n, const Variant&, bool& handled, std::string&) {
        handled = !n.empty() && n[0] != 'z';
    };
    s.onGetSystem = [](TObject*, const std::string&, const std::string& prompt, Variant& v, bool& handled,
                       std::string&) {
        v = Variant(prompt);
        handled = true;
    };
    s.onGetObject = [](TObject*, const std::string&, const std::string&, Variant& v, bool& handled,
                       std::string&) {
        v = Variant(3);
        handled = true;
    };
    s.Params().Add("p=1");
    try {
        s.SetScript(std::string(reinterpret_cast<const char*>(data), size));
        s.Execute();
    } catch (const Exception&) {
        // Script errors, conversion errors and refused services are expected outcomes.
    }
    return 0;
}
