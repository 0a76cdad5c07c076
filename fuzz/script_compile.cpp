// Fuzz target: arbitrary bytes as script text, compiled and run briefly in a sandbox. A program that
// compiles is run a second time atom by atom (its fused runs taken apart): both runs must end alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"

namespace {

script::SandboxServices sandbox;

void Configure(TtavScript& s)
{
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
    s.onGetObject = [](TObject*, const std::string&, const std::string&, Variant& v, bool& handled, std::string&) {
        v = Variant(3);
        handled = true;
    };
    s.Params().Add("p=1");
}

// The error (empty when none), the stack and the variables a run left, as text.
std::string Outcome(script::ScriptState& st, const script::Program& program, const std::string& error)
{
    std::string out = error + "|";
    while (st.Depth() > 0)
        out += script::ValueText(st.Pop()) + ",";
    out += "|";
    for (size_t slot = 0; slot < program.variableNames.size(); ++slot) {
        const TVariantObject* v = st.variables.Find(static_cast<int>(slot));
        out += v ? script::ValueText(v->Ref(0)) + "," : "none,";
    }
    return out;
}

std::string Run(TtavScript& s, const script::Program& program)
{
    script::ScriptState& st = s.State();
    st.ClearStacks();
    st.variables.Reset(program.variableNames);
    std::string error;
    try {
        script::Interpret(st, program, std::chrono::steady_clock::now() + s.Limits().timeLimit, 1);
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception&) {
        error = "out of memory"; // as Execute reports it
    }
    return Outcome(st, program, error);
}

// Words whose result depends on the clock.
bool UsesTheClock(const script::Program& program)
{
    for (const auto& a : program.atoms)
        if (a.op == script::Op::Now || a.op == script::Op::Randomize)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TtavScript s;
    Configure(s);
    try {
        s.SetScript(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0; // compile errors are expected outcomes
    }
    try {
        s.Execute();
    } catch (const Exception&) {
        // Script errors, conversion errors and refused services are expected outcomes.
    }

    script::Program fused = s.CompiledProgram();
    bool hasFused = false;
    for (const auto& a : fused.atoms)
        hasFused |= a.fused != script::Fused::None;
    if (!hasFused || UsesTheClock(fused))
        return 0;
    script::Program unfused = fused;
    for (auto& a : unfused.atoms)
        a.fused = script::Fused::None;
    script::BuildSteps(unfused);
    TtavScript one, other;
    Configure(one);
    Configure(other);
    const std::string a = Run(one, fused);
    const std::string b = Run(other, unfused);
    if (a.starts_with("Script timed out") || b.starts_with("Script timed out"))
        return 0; // where a run stops at its deadline depends on the clock
    if (a != b)
        __builtin_trap();
    return 0;
}
