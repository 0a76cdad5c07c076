// Mathematical words and random numbers. Floating-point faults raise instead of yielding NaN or INF.
#include <chrono>
#include <cmath>
#include <numbers>

#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"

namespace script {
namespace {

constexpr const char* kInvalidOp = "Invalid floating point operation";
constexpr const char* kZeroDivide = "Floating point division by zero";
constexpr const char* kOverflow = "Floating point overflow";

// The result of a real function of finite arguments: NaN is an invalid operation, an infinity an
// overflow (or a division by zero where the function has a pole at the argument).
double Checked(double r, bool pole = false)
{
    if (std::isnan(r))
        throw EInvalidOp(kInvalidOp);
    if (std::isinf(r)) {
        if (pole)
            throw EZeroDivide(kZeroDivide);
        throw EOverflow(kOverflow);
    }
    return r;
}

// Above this magnitude the processor's range reduction gives up; sin and cos answer 0 there.
constexpr double kTrigLimit = 9223372036854775808.0; // 2^63

double Uniform(std::mt19937& g)
{
    const double r = std::generate_canonical<double, 53>(g);
    return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

} // namespace

void MathWord(ScriptState& s, Op op)
{
    switch (op) {
    case Op::Pi: s.Push(Variant(std::numbers::pi)); return;
    case Op::Randomize: {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 86400000;
        s.random.seed(static_cast<std::uint32_t>(ms));
        return;
    }
    case Op::Random: {
        const int n = s.Pop().AsInteger();
        if (n < 0)
            throw EtavScriptError("random range must not be negative: " + std::to_string(n));
        if (n == 0)
            s.Push(Variant(Uniform(s.random)));
        else
            s.Push(Variant(static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(s.random))));
        return;
    }
    case Op::RandG: {
        const double dev = s.Pop().AsDouble();
        const double mean = s.Pop().AsDouble();
        const double u1 = 1.0 - Uniform(s.random); // (0, 1]
        const double u2 = Uniform(s.random);
        s.Push(Variant(Checked(mean + dev * std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2))));
        return;
    }
    case Op::ArcTan2: {
        const double x = s.Pop().AsDouble();
        const double y = s.Pop().AsDouble();
        s.Push(Variant(Checked(std::atan2(y, x))));
        return;
    }
    case Op::Round:
    case Op::Trunc: {
        const double x = s.Pop().AsDouble();
        // The value runtime's conversion rounds halves to even and refuses what leaves 32 bits.
        s.Push(Variant(Variant(op == Op::Round ? x : std::trunc(x)).AsInteger()));
        return;
    }
    default: break;
    }
    const double x = s.Pop().AsDouble();
    double r = 0;
    switch (op) {
    case Op::Abs: r = std::fabs(x); break;
    case Op::Sqr: r = Checked(x * x); break;
    case Op::Sqrt: r = Checked(std::sqrt(x)); break;
    case Op::Exp: r = Checked(std::exp(x)); break;
    case Op::Ln: r = Checked(std::log(x), x == 0); break;
    case Op::Log10: r = Checked(std::log10(x), x == 0); break;
    case Op::Log2: r = Checked(std::log2(x), x == 0); break;
    case Op::Frac: r = x - std::trunc(x); break;
    case Op::Int: r = std::trunc(x); break;
    case Op::Sin: r = std::fabs(x) >= kTrigLimit ? 0.0 : std::sin(x); break;
    case Op::Cos: r = std::fabs(x) >= kTrigLimit ? 0.0 : std::cos(x); break;
    case Op::Tan: r = Checked(std::tan(x)); break;
    case Op::ArcSin: r = Checked(std::asin(x)); break;
    case Op::ArcCos: r = Checked(std::acos(x)); break;
    case Op::ArcTan: r = std::atan(x); break;
    default: break;
    }
    s.Push(Variant(r));
}

} // namespace script
