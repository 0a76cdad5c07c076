// The state of a script run: data and return stacks, program counter, variables, limits and errors.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/core/Variant.h"
#include "script/ScriptAtoms.h"
#include "script/ScriptDeadline.h"
#include "script/ScriptError.h"
#include "script/ScriptVariables.h"

class TtavScript;

namespace script {

class ScriptServices;

// The record lists, XML trees and XML selection of a run (ScriptData.h), made on first use.
struct DataObjects;
struct DataObjectsDeleter {
    void operator()(DataObjects* data) const noexcept;
};

inline constexpr int kStackSize = 1000;
inline constexpr int kReturnStackSize = 1000;

// Bounds that keep a hostile script from exhausting memory. The defaults suit ordinary use; a
// sandbox lowers them.
struct Limits {
    std::size_t maxStringLength = std::size_t{1} << 30; // longest string a word may build
    int maxArraySize = 16 * 1024 * 1024;                // most elements of one variable
    // When non-zero, the run and include deadlines use this instead of ScriptTimeOut (messages still
    // name ScriptTimeOut): a sandbox can give a script a fraction of a second.
    std::chrono::milliseconds timeLimit{0};
};

// Everything a word reads or changes while a script runs. Words receive it explicitly.
class ScriptState {
public:
    explicit ScriptState(TtavScript& owner) : owner(owner) {}
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    void Push(Variant v)
    {
        if (sp_ >= kStackSize)
            throw EtavScriptError("stack overflow");
        stack_[static_cast<size_t>(sp_++)] = std::move(v);
    }
    Variant Pop()
    {
        if (sp_ <= 0)
            throw EtavScriptError("stack underflow");
        return std::move(stack_[static_cast<size_t>(--sp_)]);
    }
    // The top value, left on the stack.
    Variant& Top()
    {
        if (sp_ <= 0)
            throw EtavScriptError("stack underflow");
        return stack_[static_cast<size_t>(sp_ - 1)];
    }
    int Depth() const noexcept { return sp_; }

    void RPush(std::int32_t index)
    {
        if (rsp_ >= kReturnStackSize)
            throw EtavScriptError("return stack overflow");
        rstack_[static_cast<size_t>(rsp_++)] = index;
    }
    std::int32_t RPop()
    {
        if (rsp_ <= 0)
            throw EtavScriptError("return stack underflow");
        return rstack_[static_cast<size_t>(--rsp_)];
    }

    void ClearStacks() noexcept
    {
        for (int i = 0; i < sp_; ++i)
            stack_[static_cast<size_t>(i)] = Variant();
        sp_ = 0;
        rsp_ = 0;
    }

    // Raises EtavScriptError when s is longer than the limit allows.
    void CheckLength(std::size_t length) const
    {
        if (length > limits.maxStringLength)
            throw EtavScriptError("string too long (" + std::to_string(length) + " characters)");
    }

    // Pushes text after CheckLength.
    void PushText(std::string text)
    {
        CheckLength(text.size());
        Push(Variant(std::move(text)));
    }

    // Raises the time-out error when the run's time is up. Cheap enough for every step of a long word;
    // words whose work grows with their operands (copies, searches, conversions of large values) call
    // it as they go, at least every few milliseconds of work.
    void CheckTime() const
    {
        core::CheckInterrupt();
        if (expired_.load(std::memory_order_relaxed) != kRunning) [[unlikely]]
            RaiseTimeOut();
    }
    bool TimeUp() const noexcept { return expired_.load(std::memory_order_relaxed) != kRunning; }
    [[noreturn]] void RaiseTimeOut() const;

    // Replaces the first "%" of a file name by the program folder.
    std::string ExpandFolder(std::string name) const;

    TtavScript& owner;
    ScriptServices* services = nullptr;
    TVariantList variables;
    std::string programFolder; // with its trailing separator; script text, as every name a script holds
    std::string dsoFolder;     // record-list folder, without one
    Limits limits;
    std::mt19937 random; // the generator of "random" and "randg"; "randomize" seeds it
    std::int32_t pc = 0;
    const TAtom* atom = nullptr; // the atom being run
    std::unique_ptr<DataObjects, DataObjectsDeleter> data;
    // When the current run times out; a run started by one of its words ends by then too.
    std::chrono::steady_clock::time_point deadline{};
    std::chrono::steady_clock::time_point deadlineCap = std::chrono::steady_clock::time_point::max();

private:
    // The execute loop keeps the stack pointer in a local while it runs its own words.
    friend void Interpret(ScriptState& state, const Program& program, std::chrono::steady_clock::time_point deadline,
                          int timeOutSeconds);

    std::array<Variant, kStackSize> stack_;
    std::array<std::int32_t, kReturnStackSize> rstack_{};
    int sp_ = 0;
    int rsp_ = 0;
    // kRunning, or the seconds the time-out message names once the run's time is up (set by the watch
    // thread, see RunDeadline).
    std::atomic<int> expired_{kRunning};
};

// Texts are copied and joined in pieces of this size with a time check between them, so that a word on
// a large text ends soon after the run's time is up.
inline constexpr std::size_t kTimedPiece = std::size_t{1} << 20;

// to += from, checking the time between pieces.
void AppendTimed(const ScriptState& s, std::string& to, std::string_view from);
// Every occurrence of old in text replaced by with, left to right (inserted text is not searched again),
// searched and joined in timed pieces; the result's length is checked before it is built.
std::string ReplaceAllTimed(const ScriptState& s, const std::string& text, const std::string& old,
                            const std::string& with);
// A copy of text, checking the time between pieces.
std::string CopyTimed(const ScriptState& s, std::string_view text);
// The searches of the words, in windows with the time checked between them; each window costs about
// kTimedPiece comparisons at worst whatever the sought text's length. The same results as PosText,
// LastPosText and std::string_view::find.
int PosTextTimed(const ScriptState& s, std::string_view sub, std::string_view text, int start = 1);
int LastPosTextTimed(const ScriptState& s, std::string_view sub, std::string_view text);
std::size_t FindTimed(const ScriptState& s, std::string_view text, std::string_view sub, std::size_t from = 0);
// compare (CompareStr or CompareText) of a and b, piece by piece with the time checked between pieces.
int CompareTimed(const ScriptState& s, std::string_view a, std::string_view b,
                 int (*compare)(std::string_view, std::string_view) noexcept);
// map (a character-by-character conversion) applied to text piece by piece, checking the time between.
std::string MapTimed(const ScriptState& s, std::string_view text, std::string (*map)(std::string_view));
// A copy of a value: a large text is copied by CopyTimed, anything else as it is.
inline Variant CopyValue(const ScriptState& s, const Variant& v)
{
    if (v.VarType() == varString && v.StringRef().size() > kTimedPiece)
        return Variant(CopyTimed(s, std::string_view(v.StringRef())));
    return v;
}

// Runs the program from its first atom until its end or the deadline ("Script timed out after "
// + timeOutSeconds + " seconds").
void Interpret(ScriptState& state, const Program& program, std::chrono::steady_clock::time_point deadline,
               int timeOutSeconds);

} // namespace script
