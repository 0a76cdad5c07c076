// Variant: a dynamically typed value (Unassigned, Null, 32-bit integer, double, date, Boolean or string)
// with the conversions, arithmetic and comparison rules of the script engine.
#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

// Kind codes, as the class library numbers them.
enum TVarType : uint16_t {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varInteger = 0x0003,
    varDouble = 0x0005,
    varDate = 0x0007,
    varBoolean = 0x000B,
    varString = 0x0100,
};

// The value kinds' names in conversion errors: "Empty", "Null", "Integer", "Double", "Date", "Boolean",
// "String".
std::string VarTypeAsText(TVarType Type);

class Variant {
public:
    Variant() noexcept = default; // Unassigned
    Variant(int Value) noexcept : type_(varInteger), int_(Value) {}
    Variant(double Value) noexcept : type_(varDouble), real_(Value) {}
    Variant(bool Value) noexcept : type_(varBoolean), int_(Value ? -1 : 0) {}
    Variant(std::string Value) noexcept : type_(varString), text_(std::move(Value)) {}
    Variant(std::string_view Value) : type_(varString), text_(Value) {}
    Variant(const char* Value) : type_(varString), text_(Value ? Value : "") {}

    static Variant Null() noexcept
    {
        Variant v;
        v.type_ = varNull;
        return v;
    }
    static Variant Unassigned() noexcept { return Variant(); }
    static Variant FromDate(TDateTime Value) noexcept
    {
        Variant v;
        v.type_ = varDate;
        v.real_ = Value;
        return v;
    }

    TVarType VarType() const noexcept { return type_; }
    bool IsEmpty() const noexcept { return type_ == varEmpty; }
    bool IsNull() const noexcept { return type_ == varNull; }

    // Conversions. Unassigned gives 0, "" or false; Null and texts that are no number raise
    // EVariantTypeCastError "Could not convert variant of type (%s) into type (%s)".
    // AsInteger rounds reals to the nearest integer, halves to even; Booleans are -1 and 0.
    int AsInteger() const;
    double AsDouble() const;
    TDateTime AsDate() const;
    // Numbers as FloatToStr and IntToStr write them, dates as DateTimeToStr, Booleans "True"/"False".
    std::string AsString() const;
    // Numbers are true when not 0; texts "true"/"false" (any case) or a number.
    bool AsBoolean() const;

    // The stored text of a string value ("" for other kinds), without conversion or copy.
    const std::string& StringRef() const noexcept { return text_; }

private:
    TVarType type_ = varEmpty;
    int32_t int_ = 0;   // varInteger, varBoolean (-1 true, 0 false)
    double real_ = 0;   // varDouble, varDate
    std::string text_;  // varString
};

inline TVarType VarType(const Variant& V) noexcept
{
    return V.VarType();
}
inline bool VarIsNull(const Variant& V) noexcept
{
    return V.IsNull();
}
inline bool VarIsEmpty(const Variant& V) noexcept
{
    return V.IsEmpty();
}
// As AsString, but Null gives "".
std::string VarToStr(const Variant& V);

// Arithmetic. Null in any operand gives Null; Unassigned raises EVariantInvalidOpError "Invalid variant
// operation". "+" of two strings concatenates; a string with a number is converted to a number. Integer
// (and Boolean) "+", "-", "*" give an integer, or a double when the result leaves 32 bits. A date plus or
// minus a number stays a date; date minus date is a double. Floating-point faults raise EZeroDivide,
// EInvalidOp or EOverflow.
Variant VarAdd(const Variant& A, const Variant& B);
Variant VarSub(const Variant& A, const Variant& B);
Variant VarMul(const Variant& A, const Variant& B);
// Always a double.
Variant VarDiv(const Variant& A, const Variant& B);
// Integer division and remainder of the operands as integers; EDivByZero "Division by zero" for 0.
Variant VarIntDiv(const Variant& A, const Variant& B);
Variant VarMod(const Variant& A, const Variant& B);
// Two Booleans, or a Boolean and a string, give a Boolean; otherwise the bitwise result of integers.
Variant VarAnd(const Variant& A, const Variant& B);
Variant VarOr(const Variant& A, const Variant& B);
Variant VarXor(const Variant& A, const Variant& B);
// Boolean negation or integer complement; Null stays Null.
Variant VarNot(const Variant& A);
// 0 - A.
Variant VarNeg(const Variant& A);

// Order of A and B: < 0, 0, > 0. Unassigned raises EVariantInvalidOpError. Null equals Null and sorts below
// every other value. Two strings compare byte by byte; a string against a number or date is converted to a
// number. Integers and Booleans compare as integers, reals and dates as reals.
int VarCompare(const Variant& A, const Variant& B);
