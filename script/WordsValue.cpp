// Arithmetic, comparison, logic, conversion, "like" and the "in" set test, on the Variant rules.
#include "platform/core/DateTime.h"
#include "platform/core/PasString.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"

#include <cmath>

namespace script {
namespace {

// This is a case-insensitive "contains": it is true when b's lowered text occurs in a's lowered
// text, so "Hello" like "ELL" is true.
bool Like(const ScriptState& s, const Variant& a, const Variant& b)
{
    const std::string sub = AnsiLowerCase(VarToStr(b));
    // An empty pattern never matches, so Like gives false for it and Unlike gives true.
    if (sub.empty())
        return false;
    return FindTimed(s, MapTimed(s, VarToStr(a), AnsiLowerCase), sub) != std::string::npos;
}

// Compares value with one item's text by the value's kind; false in ok when the text does not convert.
int CompareItem(const Variant& value, std::string_view text, bool& ok)
{
    // Gives the sign of value against the parsed item; for a string value it gives CompareStr's
    // order, and only the sign of that order matters to the caller.
    ok = true;
    switch (value.VarType()) {
    case varInteger: {
        int n = 0;
        // Text that does not parse still falls through to a comparison with n; the caller drops
        // that result when ok is false.
        ok = TryStrToInt(text, n);
        const int v = value.AsInteger();
        return v < n ? -1 : v > n ? 1 : 0;
    }
    case varDouble:
    case varDate: {
        double d = 0;
        if (value.VarType() == varDouble)
            ok = TryStrToFloat(text, d);
        else
            ok = TryStrToDate(text, d);
        const double v = value.AsDouble();
        return v < d ? -1 : v > d ? 1 : 0;
    }
    case varString: return CompareStr(value.StringRef(), text);
    // Kinds other than integer, double, date and string cannot be compared with an item.
    default: ok = false; return 0;
    }
}

bool InSetImpl(const Variant& value, std::string_view set)
{
    // Only the four kinds that CompareItem knows take part; any other value is in no set.
    switch (value.VarType()) {
    case varInteger:
    case varDouble:
    case varDate:
    case varString: break;
    default: return false;
    }
    size_t i = 0;
    while (i < set.size()) {
        // Items are separated by spaces only, so an unquoted range such as "3 .. 7" breaks into
        // three items; quotes keep blanks inside one item.
        while (i < set.size() && set[i] == ' ')
            ++i;
        if (i >= set.size())
            break;
        std::string_view item;
        if (set[i] == '"') {
            const size_t close = set.find('"', i + 1);
            // A quote with no closing quote makes the whole test false.
            if (close == std::string_view::npos)
                return false;
            item = set.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const size_t end = std::min(set.find(' ', i), set.size());
            item = set.substr(i, end - i);
            i = end;
        }
        bool ok = true;
        const size_t range = item.find("..");
        if (range == std::string_view::npos) {
            const int c = CompareItem(value, Trim(item), ok);
            // One item that does not convert ends the test with false, even when a later item
            // would match.
            if (!ok)
                return false;
            if (c == 0)
                return true;
        } else {
            const int low = CompareItem(value, Trim(item.substr(0, range)), ok);
            if (!ok)
                return false;
            const int high = CompareItem(value, Trim(item.substr(range + 2)), ok);
            if (!ok)
                return false;
            // Ranges are inclusive: value 5 against "3..7" gives low 1 and high -1, so it is in.
            // Against "1 3..7" the first item gives 1, and then the range matches.
            if (low >= 0 && high <= 0)
                return true;
        }
    }
    return false;
}

} // namespace

bool InSet(const Variant& value, std::string_view set) { return InSetImpl(value, set); }

Variant Arithmetic(Op op, const Variant& a, const Variant& b)
{
    switch (op) {
    case Op::Add: return VarAdd(a, b);
    case Op::Sub: return VarSub(a, b);
    case Op::Mul: return VarMul(a, b);
    case Op::Div: return VarDiv(a, b);
    case Op::And: return VarAnd(a, b);
    case Op::Or: return VarOr(a, b);
    case Op::Xor: return VarXor(a, b);
    // Operators other than the seven listed give Null.
    default: return Variant::Null();
    }
}

int CompareValues(const Variant& a, const Variant& b) { return VarCompare(a, b); }

void ValueWord(ScriptState& s, Op op)
{
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::And:
    case Op::Or:
    case Op::Xor: {
        // The right operand is on top, so it comes off first.
        const Variant b = s.Pop();
        Variant a = s.Pop();
        // When Add joins two texts, the length is checked and the text is appended piece by piece
        // under the time check, rather than going through VarAdd.
        if (op == Op::Add && a.VarType() == varString && b.VarType() == varString) {
            s.CheckLength(a.StringRef().size() + b.StringRef().size());
            std::string text = std::move(a).AsString();
            AppendTimed(s, text, b.StringRef());
            s.Push(Variant(std::move(text)));
            break;
        }
        s.Push(Arithmetic(op, a, b));
        break;
    }
    case Op::Power: {
        const double b = s.Pop().AsDouble();
        const double a = s.Pop().AsDouble();
        const double r = std::pow(a, b);
        // A failed result becomes one of the script's floating point errors: (-8) ^ 0.5 is NaN, 0
        // ^ -1 is infinite with a zero base, and 10 ^ 400 overflows.
        if (std::isnan(r))
            throw EInvalidOp("Invalid floating point operation");
        if (std::isinf(r) && a == 0)
            throw EZeroDivide("Floating point division by zero");
        if (std::isinf(r))
            throw EOverflow("Floating point overflow");
        s.Push(Variant(r));
        break;
    }
    case Op::Negate: s.Push(VarNeg(s.Pop())); break;
    case Op::Not: s.Push(VarNot(s.Pop())); break;
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        const Variant b = s.Pop();
        const Variant a = s.Pop();
        int c = 0;
        // Two integers, or two texts, are ordered directly, and CompareTimed's result is folded to
        // -1, 0 or 1. Every other pair follows VarCompare.
        if (a.VarType() == varInteger && b.VarType() == varInteger) {
            const int x = a.AsInteger(), y = b.AsInteger();
            c = x < y ? -1 : x > y ? 1 : 0;
        } else if (a.VarType() == varString && b.VarType() == varString) {
            const int order = CompareTimed(s, a.StringRef(), b.StringRef(), CompareStr);
            c = (order > 0) - (order < 0);
        } else {
            c = VarCompare(a, b);
        }
        bool r = false;
        switch (op) {
        case Op::Eq: r = c == 0; break;
        case Op::Ne: r = c != 0; break;
        case Op::Lt: r = c < 0; break;
        case Op::Le: r = c <= 0; break;
        case Op::Gt: r = c > 0; break;
        default: r = c >= 0; break;
        }
        s.Push(Variant(r));
        break;
    }
    case Op::In: {
        const Variant set = s.Pop();
        const Variant value = s.Pop();
        // The set is taken as its text, whatever kind it holds, and parsed by InSetImpl.
        s.Push(Variant(InSet(value, VarToStr(set))));
        break;
    }
    case Op::Like:
    case Op::Unlike: {
        const Variant b = s.Pop();
        const Variant a = s.Pop();
        // Unlike is the exact negation of Like.
        s.Push(Variant(Like(s, a, b) == (op == Op::Like)));
        break;
    }
    case Op::True: s.Push(Variant(true)); break;
    case Op::False: s.Push(Variant(false)); break;
    case Op::CStr: s.Push(Variant(s.Pop().AsString())); break;
    case Op::CDbl: s.Push(Variant(s.Pop().AsDouble())); break;
    case Op::CInt: s.Push(Variant(s.Pop().AsInteger())); break;
    default: break;
    }
}

} // namespace script
