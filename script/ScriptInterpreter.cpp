// The execute loop: runs atoms from the program counter, with the control words, calls and the common
// integer cases inline, and every other word through its library.
#include "platform/core/Variant.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"

namespace script {
namespace {

// Marks the local stack pointer while a word library runs on the state's own.
constexpr int kInWord = -1;

[[noreturn]] void StackOverflow() { throw EtavScriptError("stack overflow"); }

[[noreturn]] void StackUnderflow() { throw EtavScriptError("stack underflow"); }

// A slot leaving the stack gives its text's memory back at once.
inline void Release(Variant& v) noexcept
{
    if (v.VarType() == varString)
        v = Variant();
}

// to = from; a large text is copied in timed pieces.
inline void CopyInto(const ScriptState& s, Variant& to, const Variant& from)
{
    if (from.VarType() == varString && from.StringRef().size() > kTimedPiece)
        to = CopyTimed(s, std::string_view(from.StringRef()));
    else
        to = from;
}

inline bool BothIntegers(const Variant& a, const Variant& b) noexcept
{
    return a.VarType() == varInteger && b.VarType() == varInteger;
}

// x op y for two integers; false when the result leaves 32 bits (the general rule makes it a real).
inline bool IntegerArithmetic(Op op, int x, int y, int& r) noexcept
{
    switch (op) {
    case Op::Add: return !__builtin_add_overflow(x, y, &r);
    case Op::Sub: return !__builtin_sub_overflow(x, y, &r);
    default: return !__builtin_mul_overflow(x, y, &r);
    }
}

inline bool Compared(Op op, int c) noexcept
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    default: return c >= 0;
    }
}

// Runs one atom's word from its library: everything the loop does not handle inline.
void LibraryWord(ScriptState& s, const TAtom& a)
{
    switch (a.op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Power:
    case Op::Negate:
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Not:
    case Op::In:
    case Op::Like:
    case Op::Unlike:
    case Op::True:
    case Op::False:
    case Op::CStr:
    case Op::CDbl:
    case Op::CInt: ValueWord(s, a.op); break;
    case Op::Abs:
    case Op::Sqr:
    case Op::Sqrt:
    case Op::Exp:
    case Op::Ln:
    case Op::Log10:
    case Op::Log2:
    case Op::Frac:
    case Op::Int:
    case Op::Round:
    case Op::Trunc:
    case Op::Sin:
    case Op::Cos:
    case Op::Tan:
    case Op::ArcSin:
    case Op::ArcCos:
    case Op::ArcTan:
    case Op::ArcTan2:
    case Op::Pi:
    case Op::Random:
    case Op::Randomize:
    case Op::RandG: MathWord(s, a.op); break;
    case Op::Left:
    case Op::Right:
    case Op::Mid:
    case Op::Find:
    case Op::FindLast:
    case Op::Replace:
    case Op::ReplaceAll:
    case Op::UCase:
    case Op::LCase:
    case Op::Trim:
    case Op::TrimLeft:
    case Op::TrimRight:
    case Op::CompareStr:
    case Op::CompareText:
    case Op::Quote:
    case Op::Crlf:
    case Op::EncodeB64:
    case Op::DecodeB64:
    case Op::EncryptB64:
    case Op::DecryptB64:
    case Op::Hash:
    case Op::HtmlToColor: StringWord(s, a.op); break;
    case Op::Now:
    case Op::DateStr:
    case Op::TimeStr:
    case Op::Easter:
    case Op::Fix: DateWord(s, a.op); break;
    case Op::Say:
    case Op::Ask:
    case Op::Confirm:
    case Op::DlgOpen:
    case Op::DlgSave:
    case Op::DlgColor:
    case Op::SelDir:
    case Op::DsoBase:
    case Op::CopyText:
    case Op::PasteText: UiWord(s, a.op); break;
    case Op::Files:
    case Op::ChDir:
    case Op::CreateDir:
    case Op::RemoveDir:
    case Op::DeleteFile:
    case Op::RenameFile:
    case Op::DirectoryExists:
    case Op::FileExists:
    case Op::ChangeFileExt:
    case Op::ExtractFileDir:
    case Op::ExtractFileDrive:
    case Op::ExtractFileExt:
    case Op::ExtractFileName:
    case Op::ExtractFilePath:
    case Op::ShellExecute: FileWord(s, a.op); break;
    case Op::InternalVar: InternalVariable(s, a); break;
    case Op::ExternalVar:
    case Op::SystemVar:
    case Op::ObjectVar:
    case Op::Param: HostFamily(s, a); break;
    case Op::RegReplace:
    case Op::RegReplaceAll:
    case Op::SetFamily:
    case Op::HtmlFamily:
    case Op::PagedFamily:
    case Op::XmlFamily:
    case Op::DsoFamily: UnavailableWord(s, a);
    default: break; // the stack and control words run in the loop itself
    }
}

} // namespace

void Interpret(ScriptState& s, const Program& program, std::chrono::steady_clock::time_point deadline,
               int timeOutSeconds)
{
    const auto count = static_cast<std::int32_t>(program.atoms.size());
    const TAtom* const atoms = program.atoms.data();
    Variant* const stack = s.stack_.data();
    std::int32_t* const rstack = s.rstack_.data();
    // The stack pointers live in locals while the loop runs and go back to the state around every
    // library word (which may push, pop and call host events) and when the run ends or fails.
    int sp = s.sp_;
    int rsp = s.rsp_;
    const TAtom* const end = atoms + count;
    const TAtom* ip = atoms; // the next atom
    // The watch thread raises the flag when the time is up; it is tested before every atom.
    RunDeadline deadlineWatch(s.expired_, deadline, timeOutSeconds);
    const std::atomic<int>& expired = s.expired_;
// Written out at each use (not a lambda) so that the stack pointers stay in registers.
#define RUN_LIBRARY_WORD(word)                        \
    do {                                              \
        s.sp_ = sp;                                   \
        s.rsp_ = rsp;                                 \
        s.pc = static_cast<std::int32_t>(ip - atoms); \
        s.atom = &(word);                             \
        sp = kInWord;                                 \
        LibraryWord(s, word);                         \
        sp = s.sp_;                                   \
        rsp = s.rsp_;                                 \
    } while (false)
    try {
        while (ip < end) {
            if (expired.load(std::memory_order_relaxed) != kRunning) [[unlikely]]
                s.RaiseTimeOut();
            const TAtom& a = *ip++;
            if (a.fused != Fused::None) {
                // The run's atoms in one step, when the values are the plain integer case; the stack
                // ends as the atoms one by one would leave it.
                if (a.fused == Fused::CompareBranch) {
                    if (sp >= 2 && BothIntegers(stack[sp - 2], stack[sp - 1])) {
                        const int x = stack[sp - 2].AsInteger(), y = stack[sp - 1].AsInteger();
                        sp -= 2;
                        ip = Compared(a.op, (x > y) - (x < y)) ? ip + 1 : atoms + ip->jump;
                        continue;
                    }
                } else {
                    const TVariantObject* v = s.variables.Find(a.slot);
                    if (v != nullptr && v->Ref(0).VarType() == varInteger && sp + 2 <= kStackSize) {
                        const int x = v->Ref(0).AsInteger(), y = ip->value.AsInteger();
                        ip = Compared(ip[1].op, (x > y) - (x < y)) ? ip + 3 : atoms + ip[2].jump;
                        continue;
                    }
                }
            }
            switch (a.op) {
            case Op::Push:
                if (sp >= kStackSize)
                    StackOverflow();
                stack[sp++] = a.value;
                break;
            case Op::Dup:
                if (sp <= 0)
                    StackUnderflow();
                if (sp >= kStackSize)
                    StackOverflow();
                CopyInto(s, stack[sp], stack[sp - 1]);
                ++sp;
                break;
            case Op::Drop:
                if (sp <= 0)
                    StackUnderflow();
                Release(stack[--sp]);
                break;
            case Op::Swap:
                if (sp < 2) { // the top value is taken before the second is missed
                    if (sp == 1)
                        Release(stack[--sp]);
                    StackUnderflow();
                }
                std::swap(stack[sp - 1], stack[sp - 2]);
                break;
            case Op::If:
            case Op::Until: {
                if (sp <= 0)
                    StackUnderflow();
                Variant& top = stack[--sp];
                const bool go = top.AsBoolean();
                Release(top);
                if (!go)
                    ip = atoms + a.jump;
                break;
            }
            case Op::Else:
            case Op::Define: ip = atoms + a.jump; break;
            case Op::Endif:
            case Op::Repeat: break;
            case Op::Return:
                if (rsp <= 0)
                    throw EtavScriptError("return stack underflow");
                {
                    // An index a host pushed that is no atom ends the run.
                    const std::int32_t r = rstack[--rsp];
                    ip = r >= 0 && r < count ? atoms + r : end;
                }
                break;
            case Op::Call:
                if (rsp >= kReturnStackSize)
                    throw EtavScriptError("return stack overflow");
                rstack[rsp++] = static_cast<std::int32_t>(ip - atoms);
                ip = atoms + a.jump;
                break;
            case Op::Add:
            case Op::Sub:
            case Op::Mul: {
                int r = 0;
                if (sp >= 2 && BothIntegers(stack[sp - 2], stack[sp - 1]) &&
                    IntegerArithmetic(a.op, stack[sp - 2].AsInteger(), stack[sp - 1].AsInteger(), r)) {
                    stack[sp - 2].SetInteger(r);
                    --sp;
                } else {
                    RUN_LIBRARY_WORD(a);
                }
                break;
            }
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
                if (sp >= 2 && BothIntegers(stack[sp - 2], stack[sp - 1])) {
                    const int x = stack[sp - 2].AsInteger(), y = stack[sp - 1].AsInteger();
                    stack[sp - 2].SetBoolean(Compared(a.op, (x > y) - (x < y)));
                    --sp;
                } else {
                    RUN_LIBRARY_WORD(a);
                }
                break;
            case Op::InternalVar: {
                TVariantObject* v = a.slot >= 0 ? s.variables.Find(a.slot) : nullptr;
                if (v == nullptr) {
                    RUN_LIBRARY_WORD(a);
                    break;
                }
                Variant& value = v->Ref(0);
                if (a.varMethod == VarMethod::Get && !value.IsNull() && !value.IsEmpty() && sp < kStackSize) {
                    CopyInto(s, stack[sp], value);
                    ++sp;
                } else if (a.varMethod == VarMethod::Set && sp > 0) {
                    value = std::move(stack[--sp]);
                } else if ((a.varMethod == VarMethod::Inc || a.varMethod == VarMethod::Dec) &&
                           value.VarType() == varInteger) {
                    int r = 0;
                    if (IntegerArithmetic(a.varMethod == VarMethod::Inc ? Op::Add : Op::Sub, value.AsInteger(), 1, r))
                        value.SetInteger(r);
                    else
                        RUN_LIBRARY_WORD(a);
                } else {
                    RUN_LIBRARY_WORD(a);
                }
                break;
            }
            default: RUN_LIBRARY_WORD(a); break;
            }
        }
    } catch (...) {
        if (sp != kInWord) {
            s.sp_ = sp;
            s.rsp_ = rsp;
        }
        s.pc = static_cast<std::int32_t>(ip - atoms);
        throw;
    }
#undef RUN_LIBRARY_WORD
    s.sp_ = sp;
    s.rsp_ = rsp;
    s.pc = static_cast<std::int32_t>(ip - atoms);
}

} // namespace script
