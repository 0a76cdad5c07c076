// The execute loop: runs atoms from the program counter, with the control words, calls and the common
// integer cases inline, and every other word through its library.
#include <cmath>
#include <iterator>

#include "platform/core/Variant.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"

namespace script {
namespace {

[[noreturn]] void StackOverflow() { throw EtavScriptError("stack overflow"); }

[[noreturn]] void StackUnderflow() { throw EtavScriptError("stack underflow"); }

// A slot leaving the stack gives its text's memory back at once.
inline void Release(Variant& v) noexcept
{
    if (v.VarType() == varString)
        v = Variant();
}

// to = from; a large text is copied in timed pieces.
[[gnu::noinline]] void CopyText(const ScriptState& s, Variant& to, const Variant& from)
{
    if (from.StringRef().size() > kTimedPiece)
        to = CopyTimed(s, std::string_view(from.StringRef()));
    else
        to = from;
}

[[gnu::always_inline]] inline void CopyInto(const ScriptState& s, Variant& to, const Variant& from)
{
    if (from.VarType() == varString) [[unlikely]]
        CopyText(s, to, from);
    else
        to.AssignScalar(from);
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

// Whether an order c (-1, 0, 1) satisfies a comparison given by its outcome mask (CompareMask).
inline bool Compared(unsigned mask, int c) noexcept { return (mask >> (c + 1)) & 1u; }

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
    case Op::HtmlFamily: SetFamily(s, a); break;
    case Op::XmlFamily:
    case Op::DsoFamily: DataFamily(s, a); break;
    case Op::PagedFamily: PagedFamily(s, a); break;
    default: break; // the stack and control words run in the loop itself
    }
}

// x op y for two integer-like operands by the comparison rule.
inline bool CompareNumbers(unsigned mask, const Variant& a, const Variant& b, bool& result) noexcept
{
    const TVarType ta = a.VarType(), tb = b.VarType();
    const bool intA = ta == varInteger || ta == varBoolean, intB = tb == varInteger || tb == varBoolean;
    int c = 0;
    if (intA && intB) {
        const int x = a.IntValue(), y = b.IntValue();
        c = (x > y) - (x < y);
    } else if ((intA || ta == varDouble) && (intB || tb == varDouble)) {
        const double x = intA ? a.IntValue() : a.RealValue(), y = intB ? b.IntValue() : b.RealValue();
        c = (x > y) - (x < y);
    } else {
        return false;
    }
    result = Compared(mask, c);
    return true;
}

// The comparison of two strings (byte by byte, a proper prefix first) when both are short enough to
// compare at once; false leaves the case to the word.
inline bool CompareShortTexts(unsigned mask, const Variant& a, const Variant& b, bool& result) noexcept
{
    if (a.VarType() != varString || b.VarType() != varString)
        return false;
    const std::string &x = a.StringRef(), &y = b.StringRef();
    if (x.size() > kTimedPiece && y.size() > kTimedPiece)
        return false;
    const int c = x.compare(y);
    result = Compared(mask, (c > 0) - (c < 0));
    return true;
}

// to += what when both are strings and the result stays short; false leaves the case to the word.
inline bool AppendShortText(Variant& to, const Variant& what, std::size_t maxLength)
{
    if (to.VarType() != varString || what.VarType() != varString)
        return false;
    auto& text = const_cast<std::string&>(to.StringRef()); // only the accessor is const
    const std::size_t total = text.size() + what.StringRef().size();
    if (total > kTimedPiece || total > maxLength)
        return false;
    text += what.StringRef();
    return true;
}

// a op b for Add, Sub, Mul when both are integers or doubles and the general rule gives the same: an
// integer result within 32 bits, else a finite real. False leaves the case to the general rule.
inline bool NumberArithmetic(Op op, Variant& a, const Variant& b) noexcept
{
    const TVarType ta = a.VarType(), tb = b.VarType();
    if (ta == varInteger && tb == varInteger) {
        int r = 0;
        if (IntegerArithmetic(op, a.IntValue(), b.IntValue(), r)) {
            a.SetInteger(r);
            return true;
        }
        const std::int64_t x = a.IntValue(), y = b.IntValue();
        a.SetDouble(static_cast<double>(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y));
        return true;
    }
    if ((ta != varInteger && ta != varDouble) || (tb != varInteger && tb != varDouble))
        return false;
    const double x = ta == varInteger ? a.IntValue() : a.RealValue();
    const double y = tb == varInteger ? b.IntValue() : b.RealValue();
    const double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    if (!std::isfinite(r))
        return false; // the general rule raises the overflow
    a.SetDouble(r);
    return true;
}

} // namespace

void Interpret(ScriptState& s, const Program& program, std::chrono::steady_clock::time_point deadline,
               int timeOutSeconds)
{
    const auto count = static_cast<std::int32_t>(program.atoms.size());
    if (program.steps.size() != program.atoms.size() + 1)
        throw EtavScriptError("the program has not been prepared to run");
    const TAtom* const atoms = program.atoms.data();
    const Step* const steps = program.steps.data();
    Variant* const stack = s.stack_.data();
    std::int32_t* const rstack = s.rstack_.data();
    // The stack pointers live in locals while the loop runs and go back to the state around every
    // library word (which may push, pop and call host events) and when the run ends or fails.
    Variant* const stackEnd = stack + kStackSize;
    Variant* sp = stack + s.sp_; // one past the top value
    int rsp = s.rsp_;
    const Step* ip = steps; // the step running
    int ranStep = 1;        // 1 when a failure comes from the step at ip, 0 when it was not run
    // The program's variables by slot; a word may add variables, so it is taken again after each.
    const std::unique_ptr<TVariantObject>* slots = s.variables.Slots();
    // The watch thread raises the flag when the time is up; it is tested before every step.
    RunDeadline deadlineWatch(s.expired_, deadline, timeOutSeconds);
    const std::atomic<int>& expired = s.expired_;
    // The jumps left before the run stops as if its time were up: no bound but a test's.
    std::uint64_t jumpsLeft = JumpBudget();

    // ORDER STEPCODE: one label per StepCode.
    static const void* const kLabels[] = {
        &&L_End,
        &&L_Library,
        &&L_PushInt,
        &&L_PushValue,
        &&L_PushBoolean,
        &&L_Dup,
        &&L_Drop,
        &&L_Swap,
        &&L_Branch,
        &&L_Jump,
        &&L_Nop,
        &&L_Return,
        &&L_Call,
        &&L_Add,
        &&L_Sub,
        &&L_Mul,
        &&L_Compare,
        &&L_Compare,
        &&L_Compare,
        &&L_Compare,
        &&L_Compare,
        &&L_Compare,
        &&L_Not,
        &&L_VarGet,
        &&L_VarSet,
        &&L_VarInc,
        &&L_VarDec,
        &&L_CompareBranch,
        &&L_GetConstCompareBranch,
        &&L_Logic,
        &&L_Logic,
        &&L_Logic,
        &&L_VarArithmetic,
        &&L_VarArithmetic,
        &&L_VarArithmetic,
        &&L_VarGetItem,
        &&L_VarSetItem,
        &&L_Mid,
        &&L_Find,
        &&L_CStr,
    };
    static_assert(std::size(kLabels) == static_cast<size_t>(StepCode::CStr) + 1);

// Each step ends by going straight to the next step's code. The time is tested wherever the run can
// go back or on (jumps, calls, returns, words of the libraries): a run without any of them passes each
// step at most once, and each of those steps takes a bounded time.
#define DISPATCH() goto* kLabels[static_cast<size_t>(ip->code)]
#define CHECKED_DISPATCH()                                                    \
    do {                                                                      \
        if (expired.load(std::memory_order_relaxed) != kRunning) [[unlikely]] \
            goto L_TimedOut;                                                  \
        DISPATCH();                                                           \
    } while (false)
#define NEXT()      \
    do {            \
        ++ip;       \
        DISPATCH(); \
    } while (false)
#define JUMP_TO(index)                     \
    do {                                   \
        ip = steps + (index);              \
        if (--jumpsLeft == 0) [[unlikely]] \
            goto L_OutOfJumps;             \
        CHECKED_DISPATCH();                \
    } while (false)
// The atom of the running step, run by its library with the state's own stack pointers.
#define RUN_LIBRARY_WORD()                                             \
    do {                                                               \
        const TAtom& word = atoms[ip - steps];                         \
        s.sp_ = static_cast<int>(sp - stack);                          \
        s.rsp_ = rsp;                                                  \
        s.pc = static_cast<std::int32_t>(ip - steps) + 1;              \
        s.atom = &word;                                                \
        sp = nullptr;                                                  \
        LibraryWord(s, word);                                          \
        sp = stack + s.sp_;                                            \
        rsp = s.rsp_;                                                  \
        ip = s.pc >= 0 && s.pc < count ? steps + s.pc : steps + count; \
        slots = s.variables.Slots();                                   \
    } while (false)

    try {
        CHECKED_DISPATCH();

    L_Library:
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_PushInt:
        if (sp >= stackEnd)
            StackOverflow();
        (*sp++).SetInteger(ip->arg);
        NEXT();

    L_PushValue:
        if (sp >= stackEnd)
            StackOverflow();
        CopyInto(s, sp[0], atoms[ip - steps].value);
        ++sp;
        NEXT();

    L_PushBoolean:
        if (sp >= stackEnd)
            StackOverflow();
        (*sp++).SetBoolean(ip->arg != 0);
        NEXT();

    L_Dup:
        if (sp <= stack)
            StackUnderflow();
        if (sp >= stackEnd)
            StackOverflow();
        CopyInto(s, sp[0], sp[-1]);
        ++sp;
        NEXT();

    L_Drop:
        if (sp <= stack)
            StackUnderflow();
        Release((*--sp));
        NEXT();

    L_Swap:
        if (sp - stack < 2) { // the top value is taken before the second is missed
            if (sp - stack == 1)
                Release((*--sp));
            StackUnderflow();
        }
        std::swap(sp[-1], sp[-2]);
        NEXT();

    L_Branch : {
        if (sp <= stack)
            StackUnderflow();
        Variant& cond = *--sp;
        const TVarType t = cond.VarType();
        bool go;
        if (t == varBoolean || t == varInteger) {
            go = cond.IntValue() != 0;
        } else {
            go = cond.AsBoolean();
            Release(cond);
        }
        if (!go)
            JUMP_TO(ip->arg);
        NEXT();
    }

    L_Jump:
        JUMP_TO(ip->arg);

    L_Nop:
        NEXT();

    L_Return:
        if (rsp <= 0)
            throw EtavScriptError("return stack underflow");
        {
            // An index a host pushed that is no atom ends the run.
            const std::int32_t r = rstack[--rsp];
            JUMP_TO(r >= 0 && r < count ? r : count);
        }

    L_Call:
        if (rsp >= kReturnStackSize)
            throw EtavScriptError("return stack overflow");
        rstack[rsp++] = static_cast<std::int32_t>(ip - steps) + 1;
        JUMP_TO(ip->arg);

    L_Add:
        if (sp - stack >= 2 && NumberArithmetic(Op::Add, sp[-2], sp[-1])) {
            --sp;
            NEXT();
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_Sub:
        if (sp - stack >= 2 && NumberArithmetic(Op::Sub, sp[-2], sp[-1])) {
            --sp;
            NEXT();
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_Mul:
        if (sp - stack >= 2 && NumberArithmetic(Op::Mul, sp[-2], sp[-1])) {
            --sp;
            NEXT();
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_Compare : {
        bool r = false;
        if (sp - stack >= 2 &&
            (CompareNumbers(ip->compare, sp[-2], sp[-1], r) || CompareShortTexts(ip->compare, sp[-2], sp[-1], r))) {
            sp[-2].SetBoolean(r);
            --sp;
            ip += ip->aux; // past a "not" this step has taken in
            DISPATCH();
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_Logic:
        if (sp - stack >= 2) {
            Variant &a = sp[-2], &b = sp[-1];
            const TVarType ta = a.VarType(), tb = b.VarType();
            if (ta == tb && (ta == varInteger || ta == varBoolean)) {
                const int x = a.IntValue(), y = b.IntValue();
                const int r = ip->code == StepCode::And ? x & y : ip->code == StepCode::Or ? x | y : x ^ y;
                if (ta == varInteger)
                    a.SetInteger(r);
                else
                    a.SetBoolean(r != 0);
                --sp;
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_VarArithmetic : {
        TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr && sp > stack) {
            static constexpr Op kOps[] = {Op::Add, Op::Sub, Op::Mul};
            const Op op = kOps[static_cast<int>(ip->code) - static_cast<int>(StepCode::VarAdd)];
            Variant& value = v->Value();
            if (NumberArithmetic(op, value, sp[-1]) ||
                (op == Op::Add && AppendShortText(value, sp[-1], s.limits.maxStringLength))) {
                Release((*--sp));
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_VarGetItem : {
        const TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr && sp > stack && sp[-1].VarType() == varInteger) {
            const int i = sp[-1].IntValue();
            if (i >= 0 && i < v->Count()) {
                const Variant& item = v->Ref(i);
                if (item.IsEmpty())
                    sp[-1] = Variant::Null(); // an element never set reads as Null
                else
                    CopyInto(s, sp[-1], item);
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_VarSetItem : {
        TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr && sp - stack >= 2 && sp[-1].VarType() == varInteger) {
            const int i = sp[-1].IntValue();
            if (i >= 0 && i < v->Count()) {
                v->Ref(i) = std::move(sp[-2]);
                sp -= 2;
                Release(sp[0]);
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_Mid:
        // text, start, count: the part of a text up to a timed piece long, in place of the text.
        if (sp - stack >= 3 && sp[-3].VarType() == varString && sp[-2].VarType() == varInteger &&
            sp[-1].VarType() == varInteger) {
            const std::string& t = sp[-3].StringRef();
            const int i = sp[-2].IntValue(), n = sp[-1].IntValue();
            const std::size_t from = static_cast<std::size_t>(i < 1 ? 1 : i) - 1;
            const std::string_view part = n <= 0 || from >= t.size()
                                              ? std::string_view()
                                              : std::string_view(t).substr(from, static_cast<std::size_t>(n));
            if (part.size() <= kTimedPiece) {
                sp[-3] = Variant(std::string(part));
                sp -= 2;
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_Find:
        // sought, text, start: the position, in place of the sought text.
        if (sp - stack >= 3 && sp[-3].VarType() == varString && sp[-2].VarType() == varString &&
            sp[-1].VarType() == varInteger) {
            const int p = PosTextTimed(s, sp[-3].StringRef(), sp[-2].StringRef(), sp[-1].IntValue());
            sp[-3].SetInteger(p);
            Release(sp[-2]);
            sp -= 2;
            NEXT();
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_CStr:
        if (sp > stack) {
            if (sp[-1].VarType() == varString)
                NEXT();
            if (sp[-1].VarType() == varInteger) {
                sp[-1] = Variant(std::to_string(sp[-1].IntValue()));
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_Not:
        if (sp > stack) {
            Variant& value = sp[-1];
            if (value.VarType() == varBoolean) {
                value.SetBoolean(value.IntValue() == 0);
                NEXT();
            }
            if (value.VarType() == varInteger) {
                value.SetInteger(~value.IntValue());
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();

    L_VarGet : {
        const TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr && sp < stackEnd) {
            const Variant& value = v->Value();
            if (!value.IsNull() && !value.IsEmpty()) {
                CopyInto(s, sp[0], value);
                ++sp;
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_VarSet : {
        TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr && sp > stack) {
            v->Value() = std::move((*--sp));
            Release(sp[0]);
            NEXT();
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_VarInc:
    L_VarDec : {
        TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr) {
            Variant& value = v->Value();
            int r = 0;
            if (value.VarType() == varInteger &&
                IntegerArithmetic(ip->code == StepCode::VarInc ? Op::Add : Op::Sub, value.IntValue(), 1, r)) {
                value.SetInteger(r);
                NEXT();
            }
        }
        RUN_LIBRARY_WORD();
        CHECKED_DISPATCH();
    }

    L_CompareBranch:
        // The comparison (and a "not") and the branch after it in one step, when both operands are
        // plain integers; the stack ends as the atoms one by one would leave it.
        if (sp - stack >= 2 && BothIntegers(sp[-2], sp[-1])) {
            const int x = sp[-2].IntValue(), y = sp[-1].IntValue();
            sp -= 2;
            if (Compared(ip->compare, (x > y) - (x < y)))
                JUMP_TO(ip - steps + ip->aux + 1);
            JUMP_TO(ip[ip->aux].arg);
        }
        goto L_Compare;

    L_GetConstCompareBranch : {
        // ":x.get", an integer literal, a comparison and a branch in one step, when the variable holds a
        // plain integer.
        const TVariantObject* v = slots[ip->aux].get();
        if (v != nullptr && v->Value().VarType() == varInteger && stackEnd - sp >= 2) {
            const int x = v->Value().IntValue(), y = ip->arg;
            if (Compared(ip->compare, (x > y) - (x < y)))
                JUMP_TO(ip - steps + 4);
            JUMP_TO(ip[3].arg);
        }
        goto L_VarGet;
    }

    L_OutOfJumps:
        s.expired_.store(timeOutSeconds, std::memory_order_relaxed);
    L_TimedOut:
        ranStep = 0; // the step not run yet is where the run stopped
        s.RaiseTimeOut();

    L_End:;
    } catch (...) {
        // A catch, not a scope guard: a guard's references to sp, rsp and ip would keep them in memory
        // rather than registers all through the loop (a tenth more instructions for a recursive run).
        if (sp != nullptr) {
            s.sp_ = static_cast<int>(sp - stack);
            s.rsp_ = rsp;
        }
        // As after every atom, the counter points past the one that failed.
        s.pc = static_cast<std::int32_t>(ip - steps) + ranStep;
        throw;
    }
#undef RUN_LIBRARY_WORD
#undef JUMP_TO
#undef NEXT
#undef CHECKED_DISPATCH
#undef DISPATCH
    s.sp_ = static_cast<int>(sp - stack);
    s.rsp_ = rsp;
    s.pc = count;
}

} // namespace script
