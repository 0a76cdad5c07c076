// Variant: a dynamically typed value (Unassigned, Null, 32-bit integer, double, date, Boolean or string)
// with the conversions, arithmetic and comparison rules of the script engine.
#pragma once

#include "platform/core/DateTime.h"

#include <bit>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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
    Variant() noexcept : num_{} {} // Unassigned
    Variant(int Value) noexcept : type_(varInteger), num_{} { num_.bits = Bits(Value); }
    Variant(double Value) noexcept : type_(varDouble), num_{} { num_.r = Value; }
    Variant(bool Value) noexcept : type_(varBoolean), num_{} { num_.bits = Bits(Value ? -1 : 0); }
    Variant(std::string Value) noexcept : type_(varString) { new (&text_) std::string(std::move(Value)); }
    Variant(std::string_view Value) : type_(varString) { new (&text_) std::string(Value); }
    Variant(const char* Value) : type_(varString) { new (&text_) std::string(Value ? Value : ""); }

    // Values other than strings are copied, moved and destroyed as plain bytes.
    Variant(const Variant& Other) : type_(Other.type_)
    {
        if (type_ == varString)
            new (&text_) std::string(Other.text_);
        else
            num_ = Other.num_;
    }
    // A moved-from string value stays a string, empty.
    Variant(Variant&& Other) noexcept : type_(Other.type_)
    {
        if (type_ == varString)
            new (&text_) std::string(std::move(Other.text_));
        else
            num_ = Other.num_;
    }
    Variant& operator=(const Variant& Other) { return Assign(Other); }
    Variant& operator=(Variant&& Other) noexcept { return Assign(std::move(Other)); }
    ~Variant()
    {
        if (type_ == varString)
            text_.~basic_string();
    }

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
        v.num_.r = Value;
        return v;
    }

    // Turn this value into an integer or a Boolean in place. Faster than assigning a temporary in the
    // script engine's hot loop, whose separate 4-byte stores a following 8-byte copy cannot forward.
    void SetInteger(int Value) noexcept
    {
        if (type_ == varString)
            text_.~basic_string();
        type_ = varInteger;
        num_.bits = Bits(Value);
    }
    void SetBoolean(bool Value) noexcept
    {
        if (type_ == varString)
            text_.~basic_string();
        type_ = varBoolean;
        num_.bits = Bits(Value ? -1 : 0);
    }

    void SetDouble(double Value) noexcept
    {
        if (type_ == varString)
            text_.~basic_string();
        type_ = varDouble;
        num_.r = Value;
    }
    // This value becomes a copy of Other, which is no string (a plain copy of its bytes).
    void AssignScalar(const Variant& Other) noexcept
    {
        if (type_ == varString)
            text_.~basic_string();
        type_ = Other.type_;
        num_ = Other.num_;
    }
    // The stored number without conversion: IntValue of an integer or Boolean, RealValue of a double or
    // date (for the script engine's hot loop, which has tested the kind already).
    int IntValue() const noexcept { return num_.i; }
    double RealValue() const noexcept { return num_.r; }

    TVarType VarType() const noexcept { return type_; }
    bool IsEmpty() const noexcept { return type_ == varEmpty; }
    bool IsNull() const noexcept { return type_ == varNull; }

    // Conversions. Unassigned gives 0, "" or false; Null and texts that are no number raise
    // EVariantTypeCastError "Could not convert variant of type (%s) into type (%s)".
    // AsInteger rounds reals to the nearest integer, halves to even; Booleans are -1 and 0.
    int AsInteger() const
    {
        if (type_ == varInteger || type_ == varBoolean)
            return num_.i;
        return OtherAsInteger();
    }
    double AsDouble() const;
    TDateTime AsDate() const;
    // Numbers as FloatToStr and IntToStr write them, dates as DateTimeToStr, Booleans "True"/"False".
    std::string AsString() const&;
    // A string value's text is moved out (the value stays a string, empty); other kinds as above.
    std::string AsString() &&;
    // Numbers are true when not 0; texts "true"/"false" (any case) or a number.
    bool AsBoolean() const
    {
        if (type_ == varInteger || type_ == varBoolean)
            return num_.i != 0;
        return OtherAsBoolean();
    }

    // The stored text of a string value ("" for other kinds), without conversion or copy.
    const std::string& StringRef() const noexcept { return type_ == varString ? text_ : EmptyText(); }

private:
    // The copy and the move assignment: Other's string copied or moved, as Other is an lvalue or not.
    template <class TVariant>
    Variant& Assign(TVariant&& Other)
    {
        if (this == &Other)
            return *this;
        if (Other.type_ != varString) {
            if (type_ == varString)
                text_.~basic_string();
            type_ = Other.type_;
            num_ = Other.num_;
        } else if (type_ == varString) {
            text_ = std::forward<TVariant>(Other).text_;
        } else {
            new (&text_) std::string(std::forward<TVariant>(Other).text_);
            type_ = varString;
        }
        return *this;
    }

    union Scalar {
        double r;  // varDouble, varDate (first, so that {} clears all its bytes)
        int32_t i; // varInteger, varBoolean (-1 true, 0 false)
        // All eight bytes at once: integers are stored through it, so that a following copy of the whole
        // scalar reads what one store wrote (the processor forwards it instead of waiting).
        uint64_t bits;
    };
    static_assert(std::endian::native == std::endian::little, "i is the low half of bits");
    static constexpr uint64_t Bits(int32_t Value) noexcept { return static_cast<uint32_t>(Value); }

    TVarType type_ = varEmpty;
    union {
        Scalar num_;
        std::string text_; // varString
    };

    int OtherAsInteger() const;
    bool OtherAsBoolean() const;
    static const std::string& EmptyText() noexcept;
};

inline TVarType VarType(const Variant& V) noexcept { return V.VarType(); }
inline bool VarIsNull(const Variant& V) noexcept { return V.IsNull(); }
inline bool VarIsEmpty(const Variant& V) noexcept { return V.IsEmpty(); }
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
