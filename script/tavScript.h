// TtavScript: the script component. Compiles its text on assignment and runs it with Execute.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "script/ScriptAtoms.h"
#include "script/ScriptError.h"
#include "script/ScriptRuntime.h"

namespace script {
class ScriptServices;
}

using TonGetVariable = std::function<void(TObject* Sender, const std::string& Symbol, Variant& value, bool& handled,
                                          std::string& ErrorStr)>;
using TonSetVariable = std::function<void(TObject* Sender, const std::string& Symbol, const Variant& value,
                                          bool& handled, std::string& ErrorStr)>;
using TonGetSystem = std::function<void(TObject* Sender, const std::string& Symbol, const std::string& Prompt,
                                        Variant& value, bool& handled, std::string& ErrorStr)>;
using TonSetSystem = std::function<void(TObject* Sender, const std::string& Symbol, const Variant& value, bool& handled,
                                        std::string& ErrorStr)>;
using TonInclude = std::function<void(TObject* Sender, const std::string& includefile, std::string& value,
                                      bool& handled, std::string& ErrorStr)>;
using TonGetObject = std::function<void(TObject* Sender, const std::string& Symbol, const std::string& Method,
                                        Variant& value, bool& handled, std::string& ErrorStr)>;
using TonSetObject = std::function<void(TObject* Sender, const std::string& Symbol, const std::string& Method,
                                        const Variant& value, bool& handled, std::string& ErrorStr)>;

class TtavScript : public TComponent {
public:
    explicit TtavScript(TComponent* AOwner = nullptr);
    ~TtavScript() override;

    // Compiles when the text differs from the stored one. A failed compile keeps the text and raises
    // EtavScriptError; Execute then raises the same error again instead of running a partial program.
    const std::string& Script() const noexcept { return script_; }
    void SetScript(const std::string& Value);
    void Compile();

    // Runs the program from its first atom; the value on top of the stack, or Null when it is empty.
    // Refused (EtavScriptError) while this component is already running.
    Variant Execute();

    TStringList& Params() noexcept { return params_; }
    void SetParams(const TStrings& Value) { params_.Assign(Value); } // copies the lines
    int ScriptTimeOut() const noexcept { return timeOut_; }
    void SetScriptTimeOut(int Value) noexcept { timeOut_ = Value; }

    // The folder of the program (with its trailing separator) that "%" in file names stands for, as the
    // script's text; it is set from the folder's name on disk.
    const std::string& ProgramFolder() const noexcept { return state_.programFolder; }
    void SetProgramFolder(const std::string& DiskFolder);
    const std::string& DsoFolder() const noexcept { return state_.dsoFolder; }

    // Dialogs, clipboard and files go through these services (not owned; the shared platform
    // services by default). Private instances made during a run should take their maker's.
    script::ScriptServices& Services() const noexcept { return *state_.services; }
    void SetServices(script::ScriptServices* Services);
    script::Limits& Limits() noexcept { return state_.limits; }

    void Push(Variant v) { state_.Push(std::move(v)); }
    Variant Pop() { return state_.Pop(); }
    void RPush(std::int32_t Index) { state_.RPush(Index); }
    std::int32_t RPop() { return state_.RPop(); }

    // The replacement of "regreplace" (first match) and "regreplaceall" (every match) by the small
    // pattern language (tavPatternReplace.h).
    std::string PatternReplace(const std::string& Text, const std::string& Pattern, const std::string& Replacement,
                               bool ReplaceAll, bool MatchCase) const;

    bool Running() const noexcept { return running_; }
    const script::Program& CompiledProgram() const noexcept { return program_; }
    script::ScriptState& State() noexcept { return state_; }

    // Host events.
    TonGetVariable onGetVariable;
    TonSetVariable onSetVariable;
    TonGetSystem onGetSystem;
    TonSetSystem onSetSystem;
    TonInclude onInclude;
    TonGetObject onGetObject;
    TonSetObject onSetObject;

private:
    std::string script_;
    std::vector<std::string> includes_;
    script::Program program_;
    bool compiled_ = true;         // false after a failed compile
    bool variablesMapped_ = false; // the variable slots follow the compiled program
    std::string compileError_;     // the failure's message
    TStringList params_;
    int timeOut_ = 30;
    bool running_ = false;
    script::ScriptState state_;

    void ClearRunObjects() noexcept;
};

// Nested runs (scripts started by a running script's words) allowed on one thread.
inline constexpr int kMaxScriptNesting = 32;
