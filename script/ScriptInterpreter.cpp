// The execute loop: runs atoms from the program counter, with the control words and calls inline.
#include "platform/core/Variant.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"

namespace script {
namespace {

// The clock is read once per this many atoms: cheap enough not to matter next to the words, frequent
// enough that a time-out is seen within microseconds of the deadline.
constexpr int kClockStride = 64;

} // namespace

void Interpret(ScriptState& s, const Program& program, std::chrono::steady_clock::time_point deadline,
               int timeOutSeconds)
{
    const auto count = static_cast<std::int32_t>(program.atoms.size());
    const TAtom* const atoms = program.atoms.data();
    int untilClock = 0;
    s.pc = 0;
    while (s.pc < count) {
        if (--untilClock <= 0) {
            untilClock = kClockStride;
            if (std::chrono::steady_clock::now() > deadline)
                throw EtavScriptError("Script timed out after " + std::to_string(timeOutSeconds) + " seconds");
        }
        const TAtom& a = atoms[s.pc++];
        s.atom = &a;
        switch (a.op) {
        case Op::Push:
            s.Push(a.value);
            break;
        case Op::Dup: {
            Variant v = s.Top();
            s.Push(std::move(v));
            break;
        }
        case Op::Drop:
            s.Pop();
            break;
        case Op::Swap: {
            Variant b = s.Pop();
            Variant x = s.Pop();
            s.Push(std::move(b));
            s.Push(std::move(x));
            break;
        }
        case Op::If:
            if (!s.Pop().AsBoolean())
                s.pc = a.target;
            break;
        case Op::Else:
            s.pc = a.target;
            break;
        case Op::Until:
            if (!s.Pop().AsBoolean())
                s.pc = a.target;
            break;
        case Op::Endif:
        case Op::Repeat:
            break;
        case Op::Return:
            s.pc = s.RPop();
            break;
        case Op::Define:
            s.pc = a.target;
            break;
        case Op::Call:
            s.RPush(s.pc);
            s.pc = a.target;
            break;
        case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Power: case Op::Negate:
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
        case Op::And: case Op::Or: case Op::Xor: case Op::Not: case Op::In: case Op::Like: case Op::Unlike:
        case Op::True: case Op::False: case Op::CStr: case Op::CDbl: case Op::CInt:
            ValueWord(s, a.op);
            break;
        case Op::Abs: case Op::Sqr: case Op::Sqrt: case Op::Exp: case Op::Ln: case Op::Log10: case Op::Log2:
        case Op::Frac: case Op::Int: case Op::Round: case Op::Trunc: case Op::Sin: case Op::Cos: case Op::Tan:
        case Op::ArcSin: case Op::ArcCos: case Op::ArcTan: case Op::ArcTan2: case Op::Pi: case Op::Random:
        case Op::Randomize: case Op::RandG:
            MathWord(s, a.op);
            break;
        case Op::Left: case Op::Right: case Op::Mid: case Op::Find: case Op::FindLast: case Op::Replace:
        case Op::ReplaceAll: case Op::UCase: case Op::LCase: case Op::Trim: case Op::TrimLeft:
        case Op::TrimRight: case Op::CompareStr: case Op::CompareText: case Op::Quote: case Op::Crlf:
        case Op::EncodeB64: case Op::DecodeB64: case Op::EncryptB64: case Op::DecryptB64: case Op::Hash:
        case Op::HtmlToColor:
            StringWord(s, a.op);
            break;
        case Op::Now: case Op::DateStr: case Op::TimeStr: case Op::Easter: case Op::Fix:
            DateWord(s, a.op);
            break;
        case Op::Say: case Op::Ask: case Op::Confirm: case Op::DlgOpen: case Op::DlgSave: case Op::DlgColor:
        case Op::SelDir: case Op::DsoBase: case Op::CopyText: case Op::PasteText:
            UiWord(s, a.op);
            break;
        case Op::Files: case Op::ChDir: case Op::CreateDir: case Op::RemoveDir: case Op::DeleteFile:
        case Op::RenameFile: case Op::DirectoryExists: case Op::FileExists: case Op::ChangeFileExt:
        case Op::ExtractFileDir: case Op::ExtractFileDrive: case Op::ExtractFileExt: case Op::ExtractFileName:
        case Op::ExtractFilePath: case Op::ShellExecute:
            FileWord(s, a.op);
            break;
        case Op::InternalVar:
            InternalVariable(s, a);
            break;
        case Op::ExternalVar: case Op::SystemVar: case Op::ObjectVar: case Op::Param:
            HostFamily(s, a);
            break;
        case Op::RegReplace: case Op::RegReplaceAll: case Op::SetFamily: case Op::HtmlFamily:
        case Op::PagedFamily: case Op::XmlFamily: case Op::DsoFamily:
            UnavailableWord(s, a);
        }
    }
}

} // namespace script
