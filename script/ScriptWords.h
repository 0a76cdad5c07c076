// Entry points of the word libraries, one per area; the interpreter dispatches to them by opcode.
#pragma once

#include <string_view>

#include "platform/core/Variant.h"
#include "script/ScriptAtoms.h"

class TtavScript;

namespace script {

class ScriptState;

// Arithmetic, comparison, logic and conversion words (WordsValue.cpp).
void ValueWord(ScriptState& s, Op op);
// a op b for Add, Sub, Mul, Div, And, Or, Xor by the value rules (integer overflow becomes a real).
Variant Arithmetic(Op op, const Variant& a, const Variant& b);
// < 0, 0, > 0 by the comparison rule; raises on Unassigned and on strings that are no numbers.
int CompareValues(const Variant& a, const Variant& b);
// The set test of "in": false for a value of another kind and for items that do not convert.
bool InSet(const Variant& value, std::string_view set);
// Mathematics and random numbers (WordsMath.cpp).
void MathWord(ScriptState& s, Op op);
// String words (WordsString.cpp).
void StringWord(ScriptState& s, Op op);
// Dates and number formatting (WordsDate.cpp).
void DateWord(ScriptState& s, Op op);
// Dialogs and the clipboard, through the host services (WordsUi.cpp).
void UiWord(ScriptState& s, Op op);
// Files, folders and the shell, through the host services (WordsFile.cpp).
void FileWord(ScriptState& s, Op op);
// ":name.method" (WordsVariables.cpp).
void InternalVariable(ScriptState& s, const TAtom& atom);
// ">name.method", ")name.method", "^name.verb.property" and "%name" (WordsHost.cpp).
void HostFamily(ScriptState& s, const TAtom& atom);
// "_name.method" record lists and "?name.method" XML trees (WordsData.cpp).
void DataFamily(ScriptState& s, const TAtom& atom);
// "&name.method": the paged record files.
void PagedFamily(ScriptState& s, const TAtom& atom);
// Empties the run's record lists, XML trees and XML selection.
void ClearRunData(ScriptState& s) noexcept;
// Gives a private script made by a word of this run (a nested run, a paged file's filter) the run's
// services and limits and no later deadline than the run's (whose time-out its message then names).
void SetUpNested(const ScriptState& s, TtavScript& nested);
// "set.method", "html.method", "regreplace" and "regreplaceall" (WordsSet.cpp).
void SetFamily(ScriptState& s, const TAtom& atom);
// Families and words whose libraries are not part of the engine core yet (paged files): raise
// EtavScriptError naming the token.
[[noreturn]] void UnavailableWord(ScriptState& s, const TAtom& atom);

} // namespace script
