// The fused compare-and-branch runs against the same program run atom by atom: the same result, error,
// stack and variables, the same time-out, and the fallback to the general rules when the values are not
// plain integers.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "ScriptTestSupport.h"
#include "script/ScriptCompiler.h"
#include "script/ScriptDeadline.h"
#include "script/ScriptRuntime.h"

namespace {

using namespace std::chrono_literals;

// What a run leaves behind: its error (empty when none), the stack from the bottom, each program
// variable's value and where the program counter stopped.
struct Outcome {
    std::string error;
    std::vector<std::string> stack;
    std::vector<std::string> variables;
    std::int32_t pc = 0;

    bool operator==(const Outcome&) const = default;
};

std::string Describe(const Outcome& o)
{
    std::string s = "error '" + o.error + "' pc " + std::to_string(o.pc) + " stack [";
    for (const auto& v : o.stack)
        s += v + ", ";
    s += "] vars [";
    for (const auto& v : o.variables)
        s += v + ", ";
    return s + "]";
}

script::Program Compiled(const std::string& text)
{
    script::Program program;
    std::vector<std::string> includes;
    script::CompileScript(text, script::PrepareOptions{nullptr, 1, std::chrono::steady_clock::now() + 10s}, includes,
                          program);
    return program;
}

script::Program WithoutFusion(script::Program program)
{
    for (auto& a : program.atoms)
        a.fused = script::Fused::None;
    script::BuildSteps(program);
    return program;
}

int FusedCount(const script::Program& program)
{
    int n = 0;
    for (const auto& a : program.atoms)
        n += a.fused != script::Fused::None;
    return n;
}

// Runs program on a fresh component's state with a time limit, as Execute would.
Outcome RunProgram(const script::Program& program, std::chrono::milliseconds limit, int prefill = 0)
{
    TtavScript host; // the platform services: a colour dialog answers "cancelled" (Null)
    script::ScriptState& st = host.State();
    st.ClearStacks();
    st.variables.Reset(program.variableNames);
    for (int i = 0; i < prefill; ++i)
        st.Push(Variant(0));
    Outcome out;
    try {
        script::Interpret(st, program, script::DeadlineNow() + limit, 1);
    } catch (const Exception& e) {
        out.error = e.Message();
    }
    out.pc = st.pc;
    std::vector<std::string> stack;
    while (st.Depth() > 0)
        stack.push_back(script::ValueText(st.Pop()));
    out.stack.assign(stack.rbegin(), stack.rend());
    for (size_t slot = 0; slot < program.variableNames.size(); ++slot) {
        const TVariantObject* v = st.variables.Find(static_cast<int>(slot));
        out.variables.push_back(v ? script::ValueText(v->Ref(0)) : "none");
    }
    return out;
}

struct FusionCase {
    const char* text;
    int prefill; // values already on the stack
    const char* error;
};

TEST(ScriptFusion, FusedRunsMatchTheAtomByAtomRun)
{
    const FusionCase cases[] = {
        // The plain integer cases, taken in one step.
        {"0 :i.set repeat :i.1+ :i.get 10 >= until :i.get", 0, ""},
        {"0 :i.set repeat :i.1+ :i.get 10 < if 'less' drop endif :i.get 10 = until", 0, ""},
        {"5 :n.set :n.get 5 = if 'eq' else 'ne' endif :n.get 6 <> if 'ne' endif", 0, ""},
        {"1 2 < if 'a' endif 2 1 <= if 'b' else 'c' endif 3 3 >= if 'd' endif 4 3 > if 'e' endif", 0, ""},
        {"-2147483648 2147483647 < if 1 endif 2147483647 -2147483648 > if 2 endif", 0, ""},
        {"-2147483640 :i.set repeat :i.1- :i.get -2147483648 = until", 0, ""},
        {"3 :x.set 'keep' :x.get 3 = if 'yes' endif", 0, ""},
        // "not" after a comparison: the opposite comparison, with or without a branch after it.
        {"0 :i.set repeat :i.1+ :i.get 10 < not until :i.get", 0, ""},
        {"1 2 < not 2 2 = not 3 2 > not 'a' 'b' < not 2.5 2 >= not dlgcolor 1 < not", 0, ""},
        {"5 :n.set :n.get 5 <> not if 'eq' endif '10' 9 <= not if 'str>int' endif", 0, ""},
        {"'x' 1 = not", 0, "Could not convert variant of type (String) into type (Double)"},
        {"1 < not", 0, "stack underflow"},
        // Values that are not plain integers take the general rules.
        {"'10' 9 > if 'str>int' endif '10' '9' > if 'str>str' else 'no' endif", 0, ""},
        {"2.5 2 > if 'real' endif true -1 = if 'bool' endif", 0, ""},
        {"'7' :x.set :x.get 7 = if 'converted' endif", 0, ""},
        {"1.5 :x.set :x.get 1 > if 'real var' endif", 0, ""},
        {"dlgcolor :x.set :x.get 1 < if 'null' endif", 0, "variable x not defined"},
        {"'a' :x.set :x.get 1 < if 'no' endif", 0, "Could not convert variant of type (String) into type (Double)"},
        {"'x' 1 = if 1 endif", 0, "Could not convert variant of type (String) into type (Double)"},
        {":u.get 1 = if 1 endif", 0, "variable u not defined"},
        {"1 = if 1 endif", 0, "stack underflow"},
        {"= if 1 endif", 0, "stack underflow"},
        {"1 :x.set :x.get 1 = if 'no room' endif", 999, "stack overflow"},
        {"1 :x.set :x.get 1 = if 'room' endif", 998, ""},
        {"1 :x.set 0 :x.get 1 = if 'one' endif", 998, "stack overflow"},
        // Branch targets that were never closed or skip no-op atoms.
        {"1 2 > if 'never'", 0, ""},
        {"2 1 > if repeat endif 'x' endif 'y'", 0, ""},
        {"0 :i.set repeat repeat :i.1+ :i.get 3 >= until", 0, ""},
        {"f= :i.get 3 < if :i.1+ f endif ; 0 :i.set f :i.get", 0, ""},
        // "until" after "if" pairs the two; the run must agree on the underflow it meets.
        {"0 :n.set true if :n.1+ :n.get 3 >= until :n.get", 0, "stack underflow"},
    };
    for (const FusionCase& c : cases) {
        const script::Program fused = Compiled(c.text);
        const Outcome a = RunProgram(fused, 10s, c.prefill);
        const Outcome b = RunProgram(WithoutFusion(fused), 10s, c.prefill);
        EXPECT_EQ(a, b) << c.text << "\nfused:   " << Describe(a) << "\nunfused: " << Describe(b);
        EXPECT_EQ(a.error, c.error) << c.text;
    }
    // The cases above do exercise the fused path.
    EXPECT_EQ(FusedCount(Compiled("0 :i.set repeat :i.1+ :i.get 10 >= until")), 2);
    EXPECT_EQ(FusedCount(Compiled("1 2 < if endif")), 1);
    EXPECT_EQ(FusedCount(Compiled(":x.get 1.5 < if endif")), 1); // a real literal: compare-branch only
    EXPECT_EQ(FusedCount(Compiled("1 2 + if endif")), 0);
    EXPECT_EQ(FusedCount(Compiled("1 2 < not if endif 1 2 < not drop")), 2);
}

TEST(ScriptFusion, FusedLoopsStillTimeOut)
{
    for (const char* text : {"0 :i.set repeat :i.get 0 < until", "repeat 1 2 > until",
                             "0 :i.set repeat :i.get 0 >= if else 'x' endif :i.get 1 > until"}) {
        ASSERT_GT(FusedCount(Compiled(text)), 0) << text;
        TtavScript s;
        s.SetScriptTimeOut(1);
        s.Limits().timeLimit = 200ms;
        EXPECT_EQ(scripttest::RunToDeadline(s, text, 200ms), "error: Script timed out after 1 seconds") << text;
        EXPECT_EQ(s.State().Depth(), 0) << text; // the fused steps left nothing behind
    }
}

// The jump budget of the runs on this thread while it lives.
class JumpBudget {
public:
    explicit JumpBudget(std::uint64_t Jumps) : before_(script::SetJumpBudgetForTests(Jumps)) {}
    ~JumpBudget() { script::SetJumpBudgetForTests(before_); }
    JumpBudget(const JumpBudget&) = delete;
    JumpBudget& operator=(const JumpBudget&) = delete;

private:
    std::uint64_t before_;
};

// Random programs over the words the fusion touches, with their control words balanced, run both ways.
TEST(ScriptFusion, RandomProgramsAgree)
{
    const char* const operands[] = {
        "0", "1", "2", "-1", "3", "2147483647", "-2147483648", "1.5", "'2'", "'a'", "true", ":x.get", ":y.get",
    };
    const char* const words[] = {
        "=",    "<>",   "<",      "<=",    ">",     ">=",     "+",         "-",   "dup",
        "drop", "swap", ":x.set", ":x.1+", ":x.1-", ":y.set", "'' :y.set", "not",
    };
    const char* const comparisons[] = {"=", "<>", "<", "<=", ">", ">="};
    std::mt19937 rng(5);
    const auto pick = [&rng](const auto& list) { return std::string(list[rng() % std::size(list)]) + " "; };
    // The clock stands still and every run stops at its 100,000th jump: an endless program stops by its
    // steps alone, and one that ends (every loop counts :x up to a small bound) ends long before that.
    const script::TestClock clock;
    const JumpBudget budget(100000);
    int compared = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string text = "0 :x.set ";
        std::vector<char> open; // 'i' an "if", 'e' its "else", 'r' a "repeat"
        const int length = 3 + static_cast<int>(rng() % 16);
        for (int k = 0; k < length; ++k) {
            switch (rng() % 9) {
            case 0:
            case 1: text += pick(operands); break;
            case 2: text += pick(words); break;
            case 3:
                text += pick(operands) + pick(operands) + pick(comparisons) + (rng() % 2 ? "not " : "") + "if ";
                open.push_back('i');
                break;
            case 4:
                text += "repeat ";
                open.push_back('r');
                break;
            case 5:
                if (!open.empty() && open.back() == 'i') {
                    text += "else ";
                    open.back() = 'e';
                }
                break;
            case 6:
                if (!open.empty() && open.back() != 'r') {
                    text += "endif ";
                    open.pop_back();
                }
                break;
            default:
                if (!open.empty() && open.back() == 'r') {
                    text += ":x.1+ " + pick(operands) + pick(operands) + pick(comparisons) + (rng() % 2 ? "not " : "") +
                            "until ";
                    open.pop_back();
                }
                break;
            }
        }
        for (; !open.empty(); open.pop_back())
            text += open.back() == 'r' ? ":x.1+ :x.get 3 > until " : "endif ";
        const script::Program fused = Compiled(text);
        if (FusedCount(fused) == 0)
            continue;
        const Outcome a = RunProgram(fused, 1s);
        const Outcome b = RunProgram(WithoutFusion(fused), 1s);
        const bool timedA = a.error.starts_with("Script timed out"), timedB = b.error.starts_with("Script timed out");
        if (timedA && timedB)
            continue; // endless either way; a fused step jumps where the atoms may run on, so they stop apart
        ++compared;
        ASSERT_EQ(a, b) << text << "\nfused:   " << Describe(a) << "\nunfused: " << Describe(b);
    }
    EXPECT_GT(compared, 500);
}

} // namespace

namespace {

// The program with every step of the common words run by its library word instead.
script::Program AllThroughLibraries(script::Program program)
{
    using script::StepCode;
    program = WithoutFusion(std::move(program));
    for (size_t i = 0; i + 1 < program.steps.size(); ++i) {
        script::Step& st = program.steps[i];
        const bool common = (st.code >= StepCode::Eq && st.code <= StepCode::Ge) ||
                            (st.code >= StepCode::And && st.code <= StepCode::CStr);
        if (common) {
            st.code = StepCode::Library;
            st.arg = static_cast<std::int32_t>(i);
        }
    }
    return program;
}

// The fast steps of the common words (logic, variable arithmetic and arrays, "mid", "find", "cstr",
// string comparisons) leave what their words leave, and hand every other case to the words.
TEST(ScriptFusion, FastStepsMatchTheWords)
{
    const char* const cases[] = {
        "12 10 and 12 10 or 12 10 xor true false and true false or true true xor",
        "true 1 and 1 true or 'a' 1 and",
        "1 and",
        "5 :s.set 3 :s.+ 2 :s.- 4 :s.* :s.get",
        "2147483647 :s.set 1 :s.+ :s.get -2147483648 :t.set 1 :t.- :t.get 65536 :u.set 65536 :u.* :u.get",
        "1.5 :s.set 2 :s.+ :s.get 'ab' :t.set 'cd' :t.+ :t.get 'x' :u.set 5 :u.+ :u.get",
        "'5' :s.set 1 :s.+ :s.get 1 :t.set 'x' :t.+",
        "3 :s.+",
        "1 :s.set :s.+",
        "dlgcolor :s.set 1 :s.+ :s.get",
        "3 :a.setsize[] 7 1 :a.set[] 'x' 2 :a.set[] 0 :a.get[] 1 :a.get[] 2 :a.get[]",
        "3 :a.setsize[] 1 3 :a.set[]",
        "3 :a.setsize[] -1 :a.get[]",
        "3 :a.setsize[] 7 '1' :a.set[] '2' :a.get[] 1.4 :a.get[]",
        "0 :b.get[]",
        "1 :a.set 1 :a.set[]",
        "'abcdef' 2 3 mid 'abc' 0 2 mid 'abc' 3 9 mid 'abc' 9 1 mid 'abc' 2 0 mid 'abc' 2 -1 mid",
        "123 2 1 mid 'abc' '2' 1 mid 'abc' 2",
        "'abc' 2 mid",
        "'CD' 'abcdcd' 1 find 'cd' 'abcdcd' 4 find 'x' 'abc' 1 find '' 'abc' 1 find 'a' 'abc' -5 find",
        "'b' 'abc' '2' find 5 'a5' 1 find",
        "'abc' 1 find",
        "42 cstr -7 cstr 'x' cstr 1.5 cstr true cstr dlgcolor cstr",
        "cstr",
        "'a' 'b' < 'b' 'a' < 'ab' 'a' > 'a' 'a' = 'A' 'a' = 'a' 'a' <> 'ab' 'abc' <= 'b' 'abc' >=",
        "'10' 9 > '10' '9' > '' '' = '\xE0' 'a' >",
        "'a' 'b' < not 'a' 'a' = not if 'x' endif",
    };
    for (const char* text : cases) {
        const script::Program program = Compiled(text);
        const Outcome fast = RunProgram(program, 10s);
        const Outcome words = RunProgram(AllThroughLibraries(program), 10s);
        EXPECT_EQ(fast, words) << text << "\nsteps: " << Describe(fast) << "\nwords: " << Describe(words);
    }
}

} // namespace
