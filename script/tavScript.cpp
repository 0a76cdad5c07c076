// TtavScript: compile on assignment, the run's set-up and clean-up, re-entrancy and nesting guards.
#include "script/tavScript.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/core/FileUtils.h"
#include "script/ScriptCompiler.h"
#include "script/ScriptDeadline.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"
#include "script/tavPatternReplace.h"

namespace {

// Runs of any TtavScript in progress on this thread: scripts started from a running script's words
// nest on the native stack, so their depth is bounded.
thread_local int g_runDepth = 0;

// Marks the component as running and counts one more nesting level for as long as the guard lives.
// The destructor undoes both, so a run that ends in an exception still leaves the component
// runnable and the thread's depth balanced.
class RunGuard {
public:
    RunGuard(bool& running) : running_(running)
    {
        running_ = true;
        ++g_runDepth;
    }
    ~RunGuard()
    {
        running_ = false;
        --g_runDepth;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    bool& running_;
};

// A positive limit wins over the time-out in seconds. With seconds 30 and limit 0 the deadline is
// now plus 30 s; with a limit of 500 ms it is now plus 500 ms.
std::chrono::steady_clock::time_point DeadlineAfter(int seconds, std::chrono::milliseconds limit)
{
    const auto now = script::DeadlineNow();
    return limit.count() > 0 ? now + limit : now + std::chrono::seconds(seconds);
}

} // namespace

namespace script {

void ScriptState::RaiseTimeOut() const
{
    throw EtavScriptError("Script timed out after " + std::to_string(expired_.load(std::memory_order_relaxed)) +
                          " seconds");
}

std::string ScriptState::ExpandFolder(std::string name) const
{
    // Only the first "%" is replaced by the program folder; a name without one comes back
    // unchanged.
    const size_t p = name.find('%');
    if (p != std::string::npos)
        name.replace(p, 1, programFolder);
    return name;
}

} // namespace script

TtavScript::TtavScript(TComponent* AOwner) : TComponent(AOwner), state_(*this)
{
    // The default services are set before the folders; dsoFolder is the program folder without its
    // trailing separator.
    state_.services = &script::PlatformServices::Default();
    SetProgramFolder(::ProgramFolder());
    state_.dsoFolder = ExcludeTrailingPathDelimiter(state_.programFolder);
}

void TtavScript::SetProgramFolder(const std::string& DiskFolder)
{
    state_.programFolder = script::ScriptFileName(DiskFolder);
}

TtavScript::~TtavScript() = default;

void TtavScript::SetServices(script::ScriptServices* Services)
{
    state_.services = Services ? Services : &script::PlatformServices::Default();
}

void TtavScript::SetScript(const std::string& Value)
{
    if (running_)
        throw EtavScriptError("the script can not be changed while it runs");
    // Assigning the same text again does not compile it, so a failed compile is retried only
    // through Compile.
    if (Value == script_)
        return;
    script_ = Value;
    Compile();
}

void TtavScript::Compile()
{
    if (running_)
        throw EtavScriptError("the script can not be compiled while it runs");
    // Stacks are emptied and the flags set to the not-compiled state before compiling, so a
    // compile that throws leaves Execute raising compileError_ instead of running program_.
    state_.ClearStacks();
    compiled_ = false;
    variablesMapped_ = false;
    compileError_ = "the script has not been compiled";
    script::IncludeFn include;
    if (onInclude)
        include = [this](const std::string& file, std::string& value, bool& handled, std::string& error) {
            onInclude(this, file, value, handled, error);
        };
    script::PrepareOptions options;
    // options holds a pointer to the local wrapper, which passes this component as the sender, so
    // it is valid only within the CompileScript call below.
    options.include = onInclude ? &include : nullptr;
    options.timeOutSeconds = timeOut_;
    options.deadline = DeadlineAfter(timeOut_, state_.limits.timeLimit);
    try {
        script::CompileScript(script_, options, includes_, program_);
    } catch (const Exception& e) {
        compileError_ = e.Message();
        throw;
    }
    compiled_ = true;
}

void TtavScript::ClearRunObjects() noexcept
{
    state_.variables.Clear();
    script::ClearRunData(state_);
}

Variant TtavScript::Execute()
{
    if (running_)
        throw EtavScriptError("the script is already running");
    // Each check comes before RunGuard, so a refused run changes neither running_ nor the nesting
    // depth.
    if (g_runDepth >= kMaxScriptNesting)
        throw EtavScriptError("scripts nested too deeply (" + std::to_string(g_runDepth) + ")");
    if (!compiled_)
        throw EtavScriptError(compileError_);
    RunGuard guard(running_);
    state_.ClearStacks();
    script::ClearRunData(state_);
    // The first run after a compile lays the variable slots out from the program's names; later
    // runs only empty them.
    if (variablesMapped_) {
        state_.variables.Clear();
    } else {
        state_.variables.Reset(program_.variableNames);
        variablesMapped_ = true;
    }
    // An empty program returns Null after the stacks and run data are cleared, and the guard still
    // resets running_.
    if (program_.atoms.empty())
        return Variant::Null();
    // The run ends no later than deadlineCap, however large the time-out or limit.
    state_.deadline = std::min(DeadlineAfter(timeOut_, state_.limits.timeLimit), state_.deadlineCap);
    try {
        script::Interpret(state_, program_, state_.deadline, timeOut_);
    } catch (const std::bad_alloc&) {
        // A script that asks for more memory than there is ends like any other failed run.
        throw EtavScriptError("out of memory");
    } catch (const std::length_error&) {
        throw EtavScriptError("out of memory");
    }
    // The top of the stack is taken before the stacks and run objects are cleared. A run that
    // throws skips this clearing, which the next Execute does at its start.
    Variant result = state_.Depth() > 0 ? state_.Pop() : Variant::Null();
    state_.ClearStacks();
    ClearRunObjects();
    return result;
}

std::string TtavScript::PatternReplace(const std::string& Text, const std::string& Pattern,
                                       const std::string& Replacement, bool ReplaceAll, bool MatchCase) const
{
    // The component's string length limit becomes maxLength; no check callback is given.
    return script::PatternReplace(Text, Pattern, Replacement, ReplaceAll, MatchCase, state_.limits.maxStringLength);
}
