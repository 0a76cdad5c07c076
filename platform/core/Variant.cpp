// Variant conversions, arithmetic and comparison.
#include "platform/core/Variant.h"

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <cmath>
#include <limits>

// Gives the kind names that CastError puts into its messages; a code outside the seven listed
// kinds gives "Unknown".
std::string VarTypeAsText(TVarType Type)
{
    switch (Type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varInteger: return "Integer";
    case varDouble: return "Double";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varString: return "String";
    }
    return "Unknown";
}

namespace {

// Declared [[noreturn]] so that switches whose default ends in a call to it need no return after
// it.
[[noreturn]] void CastError(TVarType From, TVarType To)
{
    throw EVariantTypeCastError(
        Format("Could not convert variant of type (%s) into type (%s)", VarTypeAsText(From), VarTypeAsText(To)));
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }

// A number read from a text: an integer when the text is a plain decimal integer that fits 32 bits.
struct Number {
    // Only one of Int and Real is set, chosen by IsInt; AsReal reads the one that was set.
    bool IsInt = false;
    int64_t Int = 0;
    double Real = 0;
    double AsReal() const { return IsInt ? static_cast<double>(Int) : Real; }
};

// Succeeds only when TryStrToFloat accepts the text. The digit test then runs on the trimmed text,
// after at most one leading sign. For example, "42" and "-7" give integers, "1e3" gives the real
// 1000, and "3000000000" is all digits but above INT32_MAX, so it stays a real.
bool TextToNumber(std::string_view s, Number& n)
{
    double d = 0;
    if (!TryStrToFloat(s, d))
        return false;
    const std::string t = Trim(s);
    const size_t digits = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    const bool plain = t.find_first_not_of("0123456789", digits) == std::string::npos;
    if (plain && d >= INT32_MIN && d <= INT32_MAX) {
        n.IsInt = true;
        n.Int = static_cast<int64_t>(d);
    } else {
        n.IsInt = false;
        n.Real = d;
    }
    return true;
}

// Rounds to the nearest integer, halves to even; false outside 32 bits.
bool RoundToInt(double d, int& out)
{
    // std::nearbyint rounds in the current rounding mode, which by default is to nearest with
    // halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    const double r = std::nearbyint(d);
    // The negated test also rejects NaN, because every comparison with NaN is false.
    if (!(r >= INT32_MIN && r <= INT32_MAX))
        return false;
    out = static_cast<int>(r);
    return true;
}

// Returns r unchanged when it is finite, so callers can test and use the value in one expression.
double CheckReal(double r)
{
    if (std::isnan(r))
        throw EInvalidOp("Invalid floating point operation");
    if (std::isinf(r))
        throw EOverflow("Floating point overflow");
    return r;
}

// The int64 sum, difference or product of two 32-bit operands cannot overflow. For example,
// 2147483647 + 1 gives 2147483648, which is returned as a Double.
Variant FromInt64(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(static_cast<int>(v));
    return Variant(static_cast<double>(v));
}

// An operand of arithmetic reduced to a number: integer-like (Integer, Boolean, integer text) or real
// (Double, Date, other numeric text).
struct Operand {
    // A Boolean lands here as an integer, so True counts as -1. IsDate is set only for the Date
    // kind.
    bool IsInt = false;
    bool IsDate = false;
    int64_t Int = 0;
    double Real = 0;
    double AsReal() const { return IsInt ? static_cast<double>(Int) : Real; }
};

// A string that is no number raises a conversion error to Double. Null and Unassigned reach the
// default, which is an invalid operation.
Operand ToOperand(const Variant& v)
{
    Operand o;
    switch (v.VarType()) {
    case varInteger:
    case varBoolean:
        o.IsInt = true;
        o.Int = v.AsInteger();
        break;
    case varDouble: o.Real = v.AsDouble(); break;
    case varDate:
        o.Real = v.AsDouble();
        o.IsDate = true;
        break;
    case varString: {
        Number n;
        if (!TextToNumber(v.StringRef(), n))
            CastError(varString, varDouble);
        o.IsInt = n.IsInt;
        o.Int = n.Int;
        o.Real = n.Real;
        break;
    }
    default: InvalidOp();
    }
    return o;
}

enum class Arith { Add, Sub, Mul };

// Null propagates; Unassigned is an error. True when the result is decided (Null).
bool NullOrInvalid(const Variant& A, const Variant& B, Variant& result)
{
    // Null is tested before Unassigned, so Null + Unassigned gives Null rather than an error.
    if (A.IsNull() || B.IsNull()) {
        result = Variant::Null();
        return true;
    }
    if (A.IsEmpty() || B.IsEmpty())
        InvalidOp();
    return false;
}

Variant Arithmetic(Arith op, const Variant& A, const Variant& B)
{
    Variant result;
    if (NullOrInvalid(A, B, result))
        return result;
    // Only "+" of two strings concatenates, so "2" + "3" is "23", while "2" + 3 is 5 and "2" * "3"
    // is 6.
    if (op == Arith::Add && A.VarType() == varString && B.VarType() == varString)
        return Variant(A.StringRef() + B.StringRef());
    const Operand a = ToOperand(A), b = ToOperand(B);
    // Both operands are integer-like, so the result is exact in int64 and FromInt64 chooses
    // Integer or Double.
    if (a.IsInt && b.IsInt) {
        switch (op) {
        case Arith::Add: return FromInt64(a.Int + b.Int);
        case Arith::Sub: return FromInt64(a.Int - b.Int);
        case Arith::Mul: return FromInt64(a.Int * b.Int);
        }
    }
    double r = 0;
    switch (op) {
    case Arith::Add: r = a.AsReal() + b.AsReal(); break;
    case Arith::Sub: r = a.AsReal() - b.AsReal(); break;
    case Arith::Mul: r = a.AsReal() * b.AsReal(); break;
    }
    CheckReal(r);
    // A date moved by a number stays a date; the distance of two dates is a number of days.
    const bool dateResult = (op == Arith::Add && (a.IsDate != b.IsDate)) || (op == Arith::Sub && a.IsDate && !b.IsDate);
    return dateResult ? Variant::FromDate(r) : Variant(r);
}

bool BooleanLike(const Variant& v) { return v.VarType() == varBoolean || v.VarType() == varString; }

enum class Logic { And, Or, Xor };

Variant Logical(Logic op, const Variant& A, const Variant& B)
{
    Variant result;
    if (NullOrInvalid(A, B, result))
        return result;
    // The Boolean rule needs at least one real Boolean. Two strings, or a Boolean and a number,
    // fall through to the bitwise path. For example, True and 6 gives 6, because True is -1.
    if ((A.VarType() == varBoolean || B.VarType() == varBoolean) && BooleanLike(A) && BooleanLike(B)) {
        const bool a = A.AsBoolean(), b = B.AsBoolean();
        return Variant(op == Logic::And ? (a && b) : op == Logic::Or ? (a || b) : (a != b));
    }
    // Strings and reals go through AsInteger, so "12" and "10" gives 8, and 2.5 is rounded to 2
    // first.
    const int a = A.AsInteger(), b = B.AsInteger();
    return Variant(op == Logic::And ? (a & b) : op == Logic::Or ? (a | b) : (a ^ b));
}

} // namespace

// --- Conversions ---

const std::string& Variant::EmptyText() noexcept
{
    // A static object, so that the reference StringRef returns stays valid after the call.
    static const std::string empty;
    return empty;
}

// A real is rounded half to even, and one outside 32 bits raises a conversion error. Integer text
// converts exactly; other numeric text is rounded, so "2.5" gives 2. Null reaches the default and
// raises.
int Variant::OtherAsInteger() const
{
    switch (type_) {
    case varEmpty: return 0;
    case varInteger:
    case varBoolean: return num_.i;
    case varDouble:
    case varDate: {
        int r = 0;
        if (!RoundToInt(num_.r, r))
            CastError(type_, varInteger);
        return r;
    }
    case varString: {
        Number n;
        int r = 0;
        if (TextToNumber(text_, n)) {
            if (n.IsInt)
                return static_cast<int>(n.Int);
            if (RoundToInt(n.Real, r))
                return r;
        }
        CastError(varString, varInteger);
    }
    default: CastError(type_, varInteger);
    }
}

double Variant::AsDouble() const
{
    switch (type_) {
    case varEmpty: return 0;
    case varInteger:
    case varBoolean: return num_.i;
    case varDouble:
    case varDate: return num_.r;
    case varString: {
        double d = 0;
        if (!TryStrToFloat(text_, d))
            CastError(varString, varDouble);
        return d;
    }
    default: CastError(type_, varDouble);
    }
}

TDateTime Variant::AsDate() const
{
    // Date text is tried first and plain numeric text second, so a string holding a number of days
    // also converts.
    if (type_ == varString) {
        TDateTime d = 0;
        if (TryStrToDateTime(text_, d) || TryStrToFloat(text_, d))
            return d;
        CastError(varString, varDate);
    }
    // Null is rejected here so that the error names Date; AsDouble would name Double.
    if (type_ == varNull)
        CastError(varNull, varDate);
    return AsDouble();
}

std::string Variant::AsString() &&
{
    if (type_ == varString)
        return std::move(text_);
    // The cast selects the const lvalue overload for every kind other than a string.
    return static_cast<const Variant&>(*this).AsString();
}

std::string Variant::AsString() const&
{
    switch (type_) {
    case varEmpty: return {};
    case varInteger: return IntToStr(num_.i);
    case varDouble: return FloatToStr(num_.r);
    case varDate: return DateTimeToStr(num_.r);
    case varBoolean: return num_.i ? "True" : "False";
    case varString: return text_;
    default: CastError(type_, varString);
    }
}

bool Variant::OtherAsBoolean() const
{
    switch (type_) {
    case varEmpty: return false;
    case varInteger:
    case varBoolean: return num_.i != 0;
    case varDouble:
    case varDate: return num_.r != 0;
    case varString: {
        // The text is trimmed and compared without regard to case: " TRUE " is true, "0.0" is
        // false, and "abc" raises a conversion error.
        if (SameText(Trim(text_), "true"))
            return true;
        if (SameText(Trim(text_), "false"))
            return false;
        double d = 0;
        if (TryStrToFloat(text_, d))
            return d != 0;
        CastError(varString, varBoolean);
    }
    default: CastError(type_, varBoolean);
    }
}

// AsString raises on Null, so Null is handled before the call.
std::string VarToStr(const Variant& V) { return V.IsNull() ? std::string() : V.AsString(); }

// --- Operations ---

Variant VarAdd(const Variant& A, const Variant& B) { return Arithmetic(Arith::Add, A, B); }

Variant VarSub(const Variant& A, const Variant& B) { return Arithmetic(Arith::Sub, A, B); }

Variant VarMul(const Variant& A, const Variant& B) { return Arithmetic(Arith::Mul, A, B); }

Variant VarDiv(const Variant& A, const Variant& B)
{
    Variant result;
    if (NullOrInvalid(A, B, result))
        return result;
    // Both operands become reals even when they are integers or dates: 7 / 2 is 3.5, and a date
    // divided by a number is a plain Double.
    const double a = ToOperand(A).AsReal(), b = ToOperand(B).AsReal();
    if (b == 0) {
        // 0/0 and NaN/0 count as invalid operations, while any other value over 0 is a division by
        // zero.
        if (a == 0 || std::isnan(a))
            throw EInvalidOp("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
    }
    return Variant(CheckReal(a / b));
}

namespace {

// The quotient of two integers, or with Remainder what is left of it; a zero divisor is refused.
Variant IntegerDivision(const Variant& A, const Variant& B, bool Remainder)
{
    Variant result;
    if (NullOrInvalid(A, B, result))
        return result;
    const int64_t a = A.AsInteger(), b = B.AsInteger();
    if (b == 0)
        throw EDivByZero("Division by zero");
    return FromInt64(Remainder ? a % b : a / b);
}

} // namespace

Variant VarIntDiv(const Variant& A, const Variant& B) { return IntegerDivision(A, B, false); }

Variant VarMod(const Variant& A, const Variant& B) { return IntegerDivision(A, B, true); }

Variant VarAnd(const Variant& A, const Variant& B) { return Logical(Logic::And, A, B); }

Variant VarOr(const Variant& A, const Variant& B) { return Logical(Logic::Or, A, B); }

Variant VarXor(const Variant& A, const Variant& B) { return Logical(Logic::Xor, A, B); }

Variant VarNot(const Variant& A)
{
    if (A.IsNull())
        return A;
    if (A.IsEmpty())
        InvalidOp();
    // A Boolean is negated logically: not True is False.
    if (A.VarType() == varBoolean)
        return Variant(!A.AsBoolean());
    // Text that is no number is read as a Boolean, so "true" gives False, and text that is neither
    // raises a conversion error. Numeric text falls through to the complement.
    if (A.VarType() == varString) {
        Number n;
        if (!TextToNumber(A.StringRef(), n))
            return Variant(!A.AsBoolean());
    }
    // Bitwise complement: ~0 is -1, ~5 is -6, and 2.5 is rounded to 2 and gives -3.
    return Variant(~A.AsInteger());
}

Variant VarNeg(const Variant& A)
{
    if (A.IsNull())
        return A;
    if (A.IsEmpty())
        InvalidOp();
    const Operand a = ToOperand(A);
    // -INT32_MIN does not fit 32 bits and becomes the Double 2147483648. True (-1) negates to the
    // Integer 1.
    if (a.IsInt)
        return FromInt64(-a.Int);
    return a.IsDate ? Variant::FromDate(-a.Real) : Variant(-a.Real);
}

int VarCompare(const Variant& A, const Variant& B)
{
    // Unassigned is tested before Null here, so Unassigned against Null raises, unlike in
    // arithmetic.
    if (A.IsEmpty() || B.IsEmpty())
        InvalidOp();
    // With A Null and B not, this gives 0 - 1 = -1; two Nulls give 0.
    if (A.IsNull() || B.IsNull())
        return (A.IsNull() ? 0 : 1) - (B.IsNull() ? 0 : 1);
    if (A.VarType() == varString && B.VarType() == varString) {
        const int c = CompareStr(A.StringRef(), B.StringRef());
        // The sign of CompareStr is reduced to -1, 0 or 1.
        return (c > 0) - (c < 0);
    }
    // A string against a Boolean may be the text "true" or "false".
    auto operand = [](const Variant& v, const Variant& other) {
        // A non-numeric string facing a Boolean is read through AsBoolean, so "true" against True
        // compares -1 with -1 and gives 0. Numeric text keeps its number.
        if (v.VarType() == varString && other.VarType() == varBoolean) {
            Number n;
            if (!TextToNumber(v.StringRef(), n))
                return ToOperand(Variant(v.AsBoolean()));
        }
        return ToOperand(v);
    };
    const Operand a = operand(A, B), b = operand(B, A);
    // Two integer-like operands compare exactly in int64. Any real or date makes both doubles, and
    // a NaN then compares equal to anything.
    if (a.IsInt && b.IsInt)
        return (a.Int > b.Int) - (a.Int < b.Int);
    const double x = a.AsReal(), y = b.AsReal();
    return (x > y) - (x < y);
}
