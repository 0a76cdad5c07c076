// The compiled form of a script: opcodes, atoms, the keyword table and a readable listing for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Variant.h"

namespace script {

// One opcode per keyword, in the order of the keyword table (ORDER KEYWORDS: kKeywords in
// ScriptAtoms.cpp), followed by the atoms made by the other binding rules.
enum class Op : std::uint8_t {
    // Stack and control
    Dup,
    Drop,
    Swap,
    If,
    Else,
    Endif,
    Repeat,
    Until,
    Return,
    // Arithmetic, comparison, logic
    Add,
    Sub,
    Mul,
    Div,
    Power,
    Negate,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Xor,
    Not,
    In,
    Like,
    Unlike,
    True,
    False,
    // Conversions and mathematics
    CStr,
    CDbl,
    CInt,
    Abs,
    Sqr,
    Sqrt,
    Exp,
    Ln,
    Log10,
    Log2,
    Frac,
    Int,
    Round,
    Trunc,
    Sin,
    Cos,
    Tan,
    ArcSin,
    ArcCos,
    ArcTan,
    ArcTan2,
    Pi,
    Random,
    Randomize,
    RandG,
    // Strings
    Left,
    Right,
    Mid,
    Find,
    FindLast,
    Replace,
    ReplaceAll,
    RegReplace,
    RegReplaceAll,
    UCase,
    LCase,
    Trim,
    TrimLeft,
    TrimRight,
    CompareStr,
    CompareText,
    Quote,
    Crlf,
    EncodeB64,
    DecodeB64,
    EncryptB64,
    DecryptB64,
    Hash,
    HtmlToColor,
    // Dates and formatting
    Now,
    DateStr,
    TimeStr,
    Easter,
    Fix,
    // Dialogs and clipboard
    Say,
    Ask,
    Confirm,
    DlgOpen,
    DlgSave,
    DlgColor,
    SelDir,
    DsoBase,
    CopyText,
    PasteText,
    // Files and programs
    Files,
    ChDir,
    CreateDir,
    RemoveDir,
    DeleteFile,
    RenameFile,
    DirectoryExists,
    FileExists,
    ChangeFileExt,
    ExtractFileDir,
    ExtractFileDrive,
    ExtractFileExt,
    ExtractFileName,
    ExtractFilePath,
    ShellExecute,
    // Atoms of the other binding rules
    Push,        // literal: pushes value
    Define,      // procedure head: skips to target (after the body's ";")
    Call,        // procedure call: target is the body start
    SetFamily,   // "set.method"
    HtmlFamily,  // "html.method"
    PagedFamily, // "&name.method"
    XmlFamily,   // "?name.method"
    DsoFamily,   // "_name.method"
    SystemVar,   // ")name.method"
    ExternalVar, // ">name.method"
    InternalVar, // ":name.method"
    ObjectVar,   // "^name.method"
    Param,       // "%name"
};

inline constexpr int kKeywordCount = static_cast<int>(Op::ShellExecute) + 1;

// Methods of the internal variable family, classified once by the compiler (exact text).
enum class VarMethod : std::uint8_t {
    Set,
    Get,
    Inc,
    Dec,
    Add,
    Sub,
    Mul,
    Div,
    Negate,
    DecIsZero,
    IncIndex,
    Load,
    Save,
    SetSize,
    GetSize,
    GetItem,
    SetItem,
    Split,
    Unknown,
};

// The keyword's opcode for an exact (case-sensitive) token, or nothing.
std::optional<Op> FindKeyword(std::string_view token);
// The keyword text of an opcode below kKeywordCount, else a short name of the atom kind.
std::string_view OpName(Op op);
VarMethod ClassifyVarMethod(std::string_view method);

// Jump target meaning "past the end of the program" (an opener that was never closed).
inline constexpr std::int32_t kEndOfProgram = INT32_MAX;

// Runs of atoms the interpreter may take in one step when their values allow it; otherwise the head
// atom runs alone as usual. Made after compiling (FuseAtoms); never shown in listings.
enum class Fused : std::uint8_t {
    None,
    CompareBranch,         // comparison, "if"/"until"
    CompareNot,            // comparison, "not": the opposite comparison
    CompareNotBranch,      // comparison, "not", "if"/"until"
    GetConstCompareBranch, // ":x.get", integer literal, comparison, "if"/"until"
};

// One compiled token. For family atoms name is the object's name and method the method text;
// slot indexes the program's internal variable names.
struct TAtom {
    Op op = Op::Push;
    VarMethod varMethod = VarMethod::Unknown;
    Fused fused = Fused::None;
    std::int32_t target = 0; // jump target or procedure body start
    std::int32_t slot = -1;  // internal variable slot
    // Where a taken jump really continues: target past any "repeat"/"endif" atoms (which do nothing)
    // and never beyond the program's end. Set by FuseAtoms.
    std::int32_t jump = 0;
    std::string name;
    std::string method;
    Variant value;
};

using TAtomList = std::vector<TAtom>;

// The form the interpreter runs: one compact step per atom (same index), plus an End step after the last.
// Common atoms have codes of their own with their operand in arg; every other atom is a Library step
// that runs the atom's word.
enum class StepCode : std::uint8_t {
    End,
    Library,     // arg: atom index
    PushInt,     // arg: the integer
    PushValue,   // arg: atom index of the literal
    PushBoolean, // arg: 0 or 1
    Dup,
    Drop,
    Swap,
    Branch, // "if", "until": pops; arg: where to continue when false
    Jump,   // "else", a definition: arg: where to continue
    Nop,    // "endif", "repeat"
    Return,
    Call, // arg: body start
    Add,
    Sub,
    Mul,
    Eq, // the comparisons in Op's order; aux: the atoms they stand for (2 with a "not" after)
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Not,
    VarGet, // aux: slot
    VarSet,
    VarInc,
    VarDec,
    CompareBranch,         // Fused::CompareBranch and CompareNotBranch; aux: where the branch is (1 or 2)
    GetConstCompareBranch, // Fused::GetConstCompareBranch; aux: slot
    And,                   // "and", "or", "xor" of two integers or two Booleans
    Or,
    Xor,
    VarAdd, // ":x.+", ":x.-", ":x.*" of numbers, ":x.+" of short strings; aux: slot
    VarSub,
    VarMul,
    VarGetItem, // ":x.get[]", ":x.set[]" with an index inside the array; aux: slot
    VarSetItem,
    Mid,  // "mid" of a short string by integers
    Find, // "find" in a short string from an integer start
    CStr, // "cstr" of an integer or a string
};

struct Step {
    StepCode code = StepCode::End;
    std::uint8_t compare = 0; // a comparison's CompareMask
    std::int32_t arg = 0;
    std::int32_t aux = 0;
};

// A compiled script: the atoms, the procedure list and the distinct internal variable names (each
// name's slot is its index here; names are kept as first written).
struct Program {
    TAtomList atoms;
    std::vector<std::pair<std::string, std::int32_t>> procedures; // name, body start (first wins)
    std::vector<std::string> variableNames;
    std::vector<Step> steps; // made from the atoms by BuildSteps

    void Clear();
};

// Marks the fused runs of a finished program, sets each atom's jump and builds the steps.
void FuseAtoms(Program& program);
// The outcomes of an order c (-1, 0, 1) that satisfy a comparison word, as the bits 1 << (c + 1).
std::uint8_t CompareMask(Op op);
// Builds the steps from the atoms as they are (their jumps and fused marks).
void BuildSteps(Program& program);

// A value as the listing shows it: "null", "unassigned", "int 3", "real 2.5", "date 36526", "true",
// "'text'".
std::string ValueText(const Variant& v);

// One line per atom: "index: opname [name] [method] [value] [-> target]". For tests and debugging.
std::string listing(const Program& program);

} // namespace script
