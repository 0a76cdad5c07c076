// Variant conversions, arithmetic and comparison rules.
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The kind and text of a value, for compact expectations: "Integer 3", "Null", "String ab".
std::string Show(const Variant& v)
{
    // A date shows its day number through FloatToStr, so expectations read "Date 101" rather than
    // date text.
    if (v.IsNull() || v.IsEmpty())
        return VarTypeAsText(v.VarType());
    return VarTypeAsText(v.VarType()) + " " + (v.VarType() == varDate ? FloatToStr(v.AsDouble()) : v.AsString());
}

// The message of the exception that F raises, or "" when none.
template <class F>
std::string ErrorOf(F f)
{
    // Only errors derived from Exception are caught; any other throw passes on to the test.
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

} // namespace

TEST(Variant, Conversions)
{
    // AsInteger rounds halves to even, so 2.5 gives 2, 3.5 gives 4 and the date 39145.5 gives
    // 39146. True converts to -1 and to the text "True". Text may carry surrounding spaces and an
    // exponent, so " 1.5e1 " gives 15, and "0" is false.
    struct Case {
        Variant v;
        const char* asString;
        int asInteger;
        double asDouble;
        bool asBoolean;
    } cases[] = {
        {Variant(), "", 0, 0, false},
        {Variant(42), "42", 42, 42, true},
        {Variant(2.5), "2.5", 2, 2.5, true}, // halves round to even
        {Variant(3.5), "3.5", 4, 3.5, true},
        {Variant(-2.5), "-2.5", -2, -2.5, true},
        {Variant(true), "True", -1, -1, true},
        {Variant(false), "False", 0, 0, false},
        {Variant("17"), "17", 17, 17, true},
        {Variant(" 1.5e1 "), " 1.5e1 ", 15, 15, true},
        {Variant("0"), "0", 0, 0, false},
        {Variant::FromDate(39145.5), "2007-03-04 12:00:00", 39146, 39145.5, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.AsString(), c.asString) << Show(c.v);
        EXPECT_EQ(c.v.AsInteger(), c.asInteger) << Show(c.v);
        EXPECT_EQ(c.v.AsDouble(), c.asDouble) << Show(c.v);
        EXPECT_EQ(c.v.AsBoolean(), c.asBoolean) << Show(c.v);
    }
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("false").AsBoolean());
    // A date string converts to a whole day number with no fraction.
    EXPECT_EQ(Variant("2007-03-04").AsDate(), 39145);

    // Null fails every conversion, while an unassigned value gives zeros and false. 3e9 is beyond
    // the 32-bit range, and text that is not a number fails, "$10" included.
    struct Failure {
        std::function<void()> f;
        const char* message;
    } failures[] = {
        {[] { Variant::Null().AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)"},
        {[] { Variant::Null().AsString(); }, "Could not convert variant of type (Null) into type (String)"},
        {[] { Variant("abc").AsInteger(); }, "Could not convert variant of type (String) into type (Integer)"},
        {[] { Variant("abc").AsDouble(); }, "Could not convert variant of type (String) into type (Double)"},
        {[] { Variant("yes").AsBoolean(); }, "Could not convert variant of type (String) into type (Boolean)"},
        {[] { Variant(3e9).AsInteger(); }, "Could not convert variant of type (Double) into type (Integer)"},
        {[] { Variant("$10").AsInteger(); }, "Could not convert variant of type (String) into type (Integer)"},
    };
    for (const auto& c : failures)
        EXPECT_EQ(ErrorOf(c.f), c.message);
    EXPECT_THROW(Variant::Null().AsBoolean(), EVariantTypeCastError);
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_TRUE(VarIsNull(Variant::Null()));
    EXPECT_TRUE(VarIsEmpty(Variant()));
    EXPECT_EQ(VarType(Variant("x")), varString);
}

TEST(Variant, Arithmetic)
{
    // A result beyond 32 bits becomes a Double, as in 2147483647 + 1 and 65536 * 65536. Two
    // strings concatenate, while a string with a number is read as a number, Integer or Double by
    // its text. true + 1 is -1 + 1 = 0.
    const Variant null = Variant::Null();
    const Variant date = Variant::FromDate(100);
    // Null spreads through any operation. A date plus or minus a number stays a Date, but date
    // minus date is a Double: 100 - 40 = 60. VarDiv always yields a Double. VarIntDiv truncates
    // toward zero, so -7 div 2 is -3 and the remainder is -1. INT_MIN div -1 overflows into a
    // Double, and 7.6 is rounded to 8 before dividing.
    struct Case {
        Variant result;
        const char* expected;
    } cases[] = {
        {VarAdd(1, 2), "Integer 3"},
        {VarAdd(2147483647, 1), "Double 2147483648"},
        {VarMul(65536, 65536), "Double 4294967296"},
        {VarSub(-2147483647, 2), "Double -2147483649"},
        {VarAdd(1, 0.5), "Double 1.5"},
        {VarAdd("ab", "cd"), "String abcd"},
        {VarAdd("2", 3), "Integer 5"},
        {VarAdd(3, "2.5"), "Double 5.5"},
        {VarSub("10", "4"), "Integer 6"},
        {VarAdd(true, 1), "Integer 0"},
        {VarAdd(null, 1), "Null"},
        {VarAdd("x", null), "Null"},
        {VarMul(null, null), "Null"},
        {VarAdd(date, 1), "Date 101"},
        {VarAdd(1.5, date), "Date 101.5"},
        {VarSub(date, 1), "Date 99"},
        {VarSub(date, Variant::FromDate(40)), "Double 60"},
        {VarDiv(7, 2), "Double 3.5"},
        {VarDiv(6, 3), "Double 2"},
        {VarIntDiv(7, 2), "Integer 3"},
        {VarIntDiv(-7, 2), "Integer -3"},
        {VarMod(-7, 2), "Integer -1"},
        {VarIntDiv(-2147483647 - 1, -1), "Double 2147483648"},
        {VarMod(-2147483647 - 1, -1), "Integer 0"},
        {VarIntDiv(7.6, 2), "Integer 4"},
        {VarNeg(5), "Integer -5"},
        {VarNeg(-2147483647 - 1), "Double 2147483648"},
        {VarNeg(null), "Null"},
        {VarNeg("2.5"), "Double -2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(c.result), c.expected);

    // An unassigned operand is an invalid operation, unlike Null. "abc" is tried as a Double.
    // Integer division and remainder by zero fail even when the zero comes as the text "0".
    struct Failure {
        std::function<void()> f;
        const char* message;
    } failures[] = {
        {[] { VarAdd(Variant(), 1); }, "Invalid variant operation"},
        {[] { VarCompare(1, Variant()); }, "Invalid variant operation"},
        {[] { VarNot(Variant()); }, "Invalid variant operation"},
        {[] { VarAdd("abc", 1); }, "Could not convert variant of type (String) into type (Double)"},
        {[] { VarDiv(1, 0); }, "Floating point division by zero"},
        {[] { VarDiv(0, 0.0); }, "Invalid floating point operation"},
        {[] { VarMul(1e300, 1e300); }, "Floating point overflow"},
        {[] { VarIntDiv(1, 0); }, "Division by zero"},
        {[] { VarMod(1, "0"); }, "Division by zero"},
    };
    for (const auto& c : failures)
        EXPECT_EQ(ErrorOf(c.f), c.message);
    EXPECT_THROW(VarDiv(1, 0), EZeroDivide);
    EXPECT_THROW(VarIntDiv(1, 0), EDivByZero);
    EXPECT_THROW(VarAdd(Variant(), Variant()), EVariantInvalidOpError);
}

TEST(Variant, Logic)
{
    // Boolean operands, and strings reading true or false, give a Boolean. Integers work bitwise:
    // 12 and 10 give 8, 12 or 3 gives 15, and 6 xor 3 gives 5. VarNot complements, so 0 gives -1
    // and "5" gives -6.
    struct Case {
        Variant result;
        const char* expected;
    } cases[] = {
        {VarAnd(true, false), "Boolean False"},
        {VarOr(true, false), "Boolean True"},
        {VarXor(true, true), "Boolean False"},
        {VarAnd(true, "true"), "Boolean True"},
        {VarOr("false", false), "Boolean False"},
        {VarAnd(12, 10), "Integer 8"},
        {VarOr(12, 3), "Integer 15"},
        {VarXor(6, 3), "Integer 5"},
        {VarAnd(true, 6), "Integer 6"}, // a Boolean with an integer works bitwise (true is -1)
        {VarAnd(Variant::Null(), true), "Null"},
        {VarNot(true), "Boolean False"},
        {VarNot(0), "Integer -1"},
        {VarNot(Variant::Null()), "Null"},
        {VarNot("true"), "Boolean False"},
        {VarNot("5"), "Integer -6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(c.result), c.expected);
}

TEST(Variant, Comparison)
{
    const Variant null = Variant::Null();
    // Null sorts before everything, -1000 and the empty string included. false sorts after true
    // because false is 0 and true is -1. The date 5 sorts after 4.5.
    struct Case {
        Variant a, b;
        int order;
    } cases[] = {
        {null, null, 0},   {null, -1000, -1},
        {"", null, 1},     {"abc", "abd", -1},
        {"B", "a", -1},    // byte order: letter case counts
        {"ab", "abc", -1}, // a proper prefix first
        {"\xE0", "z", 1},  // bytes compare unsigned
        {"10", 9, 1},      // a string against a number compares numbers
        {"10", "9", -1},   // two strings compare as text
        {2, 2.0, 0},       {true, -1, 0},
        {false, true, 1},  {Variant::FromDate(5), 4.5, 1},
        {"true", true, 0}, {2147483647, 2147483647.5, -1},
    };
    // Each pair is checked both ways, so swapping the operands must negate the order.
    for (const auto& c : cases) {
        EXPECT_EQ(VarCompare(c.a, c.b), c.order) << Show(c.a) << " vs " << Show(c.b);
        EXPECT_EQ(VarCompare(c.b, c.a), -c.order) << Show(c.b) << " vs " << Show(c.a);
    }
    // "x" cannot be read as a number to compare with 1.
    EXPECT_THROW(VarCompare("x", 1), EVariantTypeCastError);
}
