// Date words and the fixed-decimals formatting word.
#include "platform/core/DateTime.h"
#include "platform/core/PasString.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

// Days of 0001-01-01 and 9999-12-31 counted from the date origin.
constexpr double kMinDate = -693593.0;
constexpr double kMaxDate = 2958466.0;

// Decimals beyond this add nothing a double holds.
constexpr int kMaxDecimals = 18;

TDateTime CheckedDate(double d)
{
    if (!(d >= kMinDate && d < kMaxDate))
        throw EConvertError("Invalid date value: " + FloatToStr(d));
    return d;
}

} // namespace

void DateWord(ScriptState& s, Op op)
{
    switch (op) {
    case Op::Now: s.Push(Variant::FromDate(Now())); break;
    case Op::DateStr: s.Push(Variant(FormatDateTime("dd-mmm-yyyy", CheckedDate(s.Pop().AsDouble())))); break;
    case Op::TimeStr: s.Push(Variant(FormatDateTime("hh:nn:ss", CheckedDate(s.Pop().AsDouble())))); break;
    case Op::Easter: s.Push(Variant::FromDate(EasterDate(s.Pop().AsInteger()))); break;
    case Op::Fix: {
        const int n = s.Pop().AsInteger();
        const double x = s.Pop().AsDouble();
        if (n < 0)
            throw EtavScriptError("fix: negative number of decimals " + std::to_string(n));
        s.Push(Variant(Format("%2." + std::to_string(std::min(n, kMaxDecimals)) + "f", x)));
        break;
    }
    default: break;
    }
}

} // namespace script
