// Keyword table, variable-method names and the program listing.
#include "script/ScriptAtoms.h"

#include <algorithm>
#include <array>

#include "platform/core/PasString.h"

namespace script {
namespace {

// ORDER KEYWORDS: one entry per Op below kKeywordCount, in the enum's order.
constexpr std::array<std::string_view, kKeywordCount> kKeywords = {
    "dup",
    "drop",
    "swap",
    "if",
    "else",
    "endif",
    "repeat",
    "until",
    ";",
    "+",
    "-",
    "*",
    "/",
    "^",
    "--",
    "=",
    "<>",
    "<",
    "<=",
    ">",
    ">=",
    "and",
    "or",
    "xor",
    "not",
    "in",
    "like",
    "unlike",
    "true",
    "false",
    "cstr",
    "cdbl",
    "cint",
    "abs",
    "sqr",
    "sqrt",
    "exp",
    "ln",
    "log10",
    "log2",
    "frac",
    "int",
    "round",
    "trunc",
    "sin",
    "cos",
    "tan",
    "arcsin",
    "arccos",
    "arctan",
    "arctan2",
    "pi",
    "random",
    "randomize",
    "randg",
    "left",
    "right",
    "mid",
    "find",
    "findlast",
    "replace",
    "replaceall",
    "regreplace",
    "regreplaceall",
    "ucase",
    "lcase",
    "trim",
    "trimleft",
    "trimright",
    "comparestr",
    "comparetext",
    "quote",
    "crlf",
    "encodeb64",
    "decodeb64",
    "encryptb64",
    "decryptb64",
    "hash",
    "htmltocolor",
    "now",
    "datestr",
    "timestr",
    "easter",
    "fix",
    "say",
    "ask",
    "confirm",
    "dlgopen",
    "dlgsave",
    "dlgcolor",
    "seldir",
    "dsobase",
    "copytext",
    "pastetext",
    "files",
    "chdir",
    "createdir",
    "removedir",
    "deletefile",
    "renamefile",
    "directoryexists",
    "fileexists",
    "changefileext",
    "extractfiledir",
    "extractfiledrive",
    "extractfileext",
    "extractfilename",
    "extractfilepath",
    "shellexecute",
};
// Pins the keyword count at 109, so any change to kKeywordCount stops the build until this table
// and the assertion are updated together.
static_assert(kKeywordCount == 109);

// Names of the ops that follow the keywords in the enum, in enum order; OpName indexes here by op
// minus kKeywords.size(), so op 109 prints as push.
constexpr std::array<std::string_view, 13> kOtherNames = {
    "push", "define", "call", "set.", "html.", "&", "?", "_", ")", ">", ":", "^", "%",
};

// ORDER VARMETHOD: one entry per VarMethod before Unknown.
constexpr std::array<std::string_view, 18> kVarMethods = {
    "set",  "get",  "1+",   "1-",   "+",         "-",         "*",     "/",     "--",
    "1-?0", "[1+]", "load", "save", "setsize[]", "getsize[]", "get[]", "set[]", "split[]",
};

const std::unordered_map<std::string_view, Op>& KeywordMap()
{
    // Built once on first use from kKeywords, whose index is the Op value, so "dup" maps to Op 0;
    // the static local is initialised only once even with several threads.
    static const std::unordered_map<std::string_view, Op> map = [] {
        std::unordered_map<std::string_view, Op> m;
        for (int i = 0; i < kKeywordCount; ++i)
            m.emplace(kKeywords[static_cast<size_t>(i)], static_cast<Op>(i));
        return m;
    }();
    return map;
}

} // namespace

std::string ValueText(const Variant& v)
{
    // Strings are quoted and numbers carry their kind, e.g. integer 5 lists as int 5; any type not
    // handled lists as ?.
    switch (v.VarType()) {
    case varEmpty: return "unassigned";
    case varNull: return "null";
    case varString: return "'" + v.AsString() + "'";
    case varBoolean: return v.AsBoolean() ? "true" : "false";
    case varInteger: return "int " + v.AsString();
    case varDouble: return "real " + v.AsString();
    case varDate: return "date " + FloatToStr(v.AsDouble());
    default: return "?";
    }
}

// Exact, case-sensitive lookup of the whole token; anything that is not a keyword gives an empty
// optional.
std::optional<Op> FindKeyword(std::string_view token)
{
    const auto& map = KeywordMap();
    const auto it = map.find(token);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

std::string_view OpName(Op op)
{
    const auto i = static_cast<size_t>(op);
    if (i < kKeywords.size())
        return kKeywords[i];
    // Ops past the keywords continue in kOtherNames, so op kKeywordCount + 2 gives call.
    return kOtherNames[i - kKeywords.size()];
}

VarMethod ClassifyVarMethod(std::string_view method)
{
    // Linear search of the 18 names, whose position is the VarMethod value, e.g. "1+" is VarMethod
    // 2; no match gives Unknown.
    for (size_t i = 0; i < kVarMethods.size(); ++i)
        if (kVarMethods[i] == method)
            return static_cast<VarMethod>(i);
    return VarMethod::Unknown;
}

namespace {

bool IsComparison(Op op)
{
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
}

bool IsBranch(Op op) { return op == Op::If || op == Op::Until; }

} // namespace

void FuseAtoms(Program& program)
{
    // Works out, for each atom, its resolved jump and whether it starts a fused sequence, then
    // rebuilds the steps; steps read jump and fused, so they are only current after this has run.
    auto& atoms = program.atoms;
    const auto count = static_cast<std::int32_t>(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        TAtom& a = atoms[i];
        // Negative targets become 0 and targets past the end become count, the extra end step
        // BuildSteps adds; the jump then moves past Repeat and Endif atoms, which are only Nop
        // steps, e.g. a target at an Endif followed by a Repeat lands two atoms later.
        a.jump = a.target < 0 ? 0 : std::min(a.target, count);
        while (a.jump < count && (atoms[static_cast<size_t>(a.jump)].op == Op::Repeat ||
                                  atoms[static_cast<size_t>(a.jump)].op == Op::Endif))
            ++a.jump;
        // Reset on every pass, so a second run never keeps a stale fusion.
        a.fused = Fused::None;
        // "not" of a comparison's Boolean is the opposite comparison, whatever the operands.
        const bool notAfter = i + 1 < atoms.size() && IsComparison(a.op) && atoms[i + 1].op == Op::Not;
        // The three-atom form is tested before the two-atom one, so compare, not, if becomes
        // CompareNotBranch rather than CompareNot; a get of a slotted variable is fused only when
        // an integer push, a comparison and a branch follow it.
        if (notAfter && i + 2 < atoms.size() && IsBranch(atoms[i + 2].op))
            a.fused = Fused::CompareNotBranch;
        else if (notAfter)
            a.fused = Fused::CompareNot;
        else if (i + 1 < atoms.size() && IsComparison(a.op) && IsBranch(atoms[i + 1].op))
            a.fused = Fused::CompareBranch;
        else if (i + 3 < atoms.size() && a.op == Op::InternalVar && a.varMethod == VarMethod::Get && a.slot >= 0 &&
                 atoms[i + 1].op == Op::Push && atoms[i + 1].value.VarType() == varInteger &&
                 IsComparison(atoms[i + 2].op) && IsBranch(atoms[i + 3].op))
            a.fused = Fused::GetConstCompareBranch;
    }
    BuildSteps(program);
}

std::uint8_t CompareMask(Op op)
{
    // Encodes a comparison as the set of outcomes it accepts, 1 for less, 2 for equal and 4 for
    // greater, so Le is 0b011 and Ne 0b101; any op not listed falls to the Ge mask.
    switch (op) {
    case Op::Eq: return 0b010;
    case Op::Ne: return 0b101;
    case Op::Lt: return 0b001;
    case Op::Le: return 0b011;
    case Op::Gt: return 0b100;
    default: return 0b110; // Ge
    }
}

void BuildSteps(Program& program)
{
    const auto& atoms = program.atoms;
    auto& steps = program.steps;
    // One step per atom plus a final default step, so a jump clamped to the atom count still lands
    // on a step.
    steps.assign(atoms.size() + 1, Step{});
    for (size_t i = 0; i < atoms.size(); ++i) {
        const TAtom& a = atoms[i];
        Step& st = steps[i];
        // Every step starts as a library step carrying its atom's index; only the cases below
        // replace it.
        st.code = StepCode::Library;
        st.arg = static_cast<std::int32_t>(i);
        switch (a.fused) {
        case Fused::CompareBranch:
        case Fused::CompareNotBranch:
            st.code = StepCode::CompareBranch;
            st.compare = CompareMask(a.op);
            // aux is 1 for the comparison alone and 2 when a not is fused in; flipping all three
            // bits inverts the test, e.g. Lt 0b001 becomes 0b110, which is Ge.
            st.aux = 1;
            if (a.fused == Fused::CompareNotBranch) {
                st.compare ^= 0b111;
                st.aux = 2;
            }
            continue;
        case Fused::CompareNot:
            // The code is found by its offset from Eq, so the six comparison StepCodes must stand
            // in the same order as Op::Eq through Op::Ge; the fused not only inverts the mask.
            st.code = static_cast<StepCode>(static_cast<int>(StepCode::Eq) + static_cast<int>(a.op) -
                                            static_cast<int>(Op::Eq));
            st.compare = CompareMask(a.op) ^ 0b111;
            st.aux = 2;
            continue;
        case Fused::GetConstCompareBranch:
            st.code = StepCode::GetConstCompareBranch;
            // The fused get carries the comparison two atoms on, the integer pushed next in arg
            // and the variable slot in aux.
            st.compare = CompareMask(atoms[i + 2].op);
            st.arg = atoms[i + 1].value.IntValue();
            st.aux = a.slot;
            continue;
        case Fused::None: break;
        }
        switch (a.op) {
        case Op::Push:
            // Integer constants ride in arg; other values keep the atom index in arg.
            if (a.value.VarType() == varInteger) {
                st.code = StepCode::PushInt;
                st.arg = a.value.IntValue();
            } else {
                st.code = StepCode::PushValue;
            }
            break;
        case Op::True:
        case Op::False:
            st.code = StepCode::PushBoolean;
            st.arg = a.op == Op::True;
            break;
        case Op::Dup: st.code = StepCode::Dup; break;
        case Op::Drop: st.code = StepCode::Drop; break;
        case Op::Swap: st.code = StepCode::Swap; break;
        case Op::If:
        case Op::Until:
            st.code = StepCode::Branch;
            // Branch targets are the adjusted jumps from FuseAtoms, not the raw targets.
            st.arg = a.jump;
            break;
        case Op::Else:
        case Op::Define:
            st.code = StepCode::Jump;
            st.arg = a.jump;
            break;
        case Op::Endif:
        // Endif and Repeat do nothing when run, which is why FuseAtoms moves jumps past them.
        case Op::Repeat: st.code = StepCode::Nop; break;
        case Op::Return: st.code = StepCode::Return; break;
        case Op::Call:
            st.code = StepCode::Call;
            st.arg = a.jump;
            break;
        case Op::Add: st.code = StepCode::Add; break;
        case Op::Sub: st.code = StepCode::Sub; break;
        case Op::Mul: st.code = StepCode::Mul; break;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            st.code = static_cast<StepCode>(static_cast<int>(StepCode::Eq) + static_cast<int>(a.op) -
                                            static_cast<int>(Op::Eq));
            st.compare = CompareMask(a.op);
            st.aux = 1;
            break;
        case Op::Not: st.code = StepCode::Not; break;
        case Op::And: st.code = StepCode::And; break;
        case Op::Or: st.code = StepCode::Or; break;
        case Op::Xor: st.code = StepCode::Xor; break;
        case Op::Mid: st.code = StepCode::Mid; break;
        case Op::Find: st.code = StepCode::Find; break;
        case Op::CStr: st.code = StepCode::CStr; break;
        case Op::InternalVar:
            // A variable without a slot, or with a method not listed below, stays a library step.
            if (a.slot < 0)
                break;
            st.aux = a.slot;
            switch (a.varMethod) {
            case VarMethod::Get: st.code = StepCode::VarGet; break;
            case VarMethod::Set: st.code = StepCode::VarSet; break;
            case VarMethod::Inc: st.code = StepCode::VarInc; break;
            case VarMethod::Dec: st.code = StepCode::VarDec; break;
            case VarMethod::Add: st.code = StepCode::VarAdd; break;
            case VarMethod::Sub: st.code = StepCode::VarSub; break;
            case VarMethod::Mul: st.code = StepCode::VarMul; break;
            case VarMethod::GetItem: st.code = StepCode::VarGetItem; break;
            case VarMethod::SetItem: st.code = StepCode::VarSetItem; break;
            default: break;
            }
            break;
        default: break;
        }
    }
}

void Program::Clear()
{
    steps.clear();
    atoms.clear();
    procedures.clear();
    variableNames.clear();
}

std::string listing(const Program& program)
{
    // One line per atom: index, op name, then its operand, e.g. "3: push int 5" or "7: if -> 12";
    // a target equal to kEndOfProgram shows as end.
    std::string out;
    for (size_t i = 0; i < program.atoms.size(); ++i) {
        const TAtom& a = program.atoms[i];
        out += std::to_string(i) + ": " + std::string(OpName(a.op));
        switch (a.op) {
        case Op::Push: out += " " + ValueText(a.value); break;
        case Op::Define:
        case Op::Call:
        case Op::Param: out += " " + a.name; break;
        case Op::SetFamily:
        // The method is appended straight after the op name, with no space or dot added.
        case Op::HtmlFamily: out += a.method; break;
        case Op::PagedFamily:
        case Op::XmlFamily:
        case Op::DsoFamily:
        case Op::SystemVar:
        case Op::ExternalVar:
        case Op::InternalVar:
        case Op::ObjectVar: out += a.name + "." + a.method; break;
        default: break;
        }
        switch (a.op) {
        case Op::If:
        case Op::Else:
        case Op::Until:
        case Op::Define:
        case Op::Call:
            // The raw target is shown here, not the adjusted jump.
            out += " -> " + (a.target == kEndOfProgram ? std::string("end") : std::to_string(a.target));
            break;
        default: break;
        }
        out += "\n";
    }
    return out;
}

} // namespace script
