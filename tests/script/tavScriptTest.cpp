// TtavScript runs: value rules, control words, stacks, time-out, core words and run isolation.
#include <gtest/gtest.h>

#include <chrono>

#include "ScriptTestSupport.h"

namespace {

using scripttest::Check;

// Pairs a script with the text expected from a run: the value on top of the stack ("1 2" gives int
// 2), "null" when the stack ends empty, or "error: " and the message.
TEST(tavScript, StacksAndControlWords)
{
    // Edge cases here: an if with no endif still runs its branch, a lone ";" underflows the return
    // stack, and a word that only calls itself ends in return stack overflow instead of running
    // forever.
    Check({
        {"", "null"},
        {"(* nothing *)", "null"},
        {"1 2", "int 2"},
        {"1 drop", "null"},
        {"drop", "error: stack underflow"},
        {"1 =", "error: stack underflow"},
        {"1 2 swap", "int 1"},
        {"3 dup *", "int 9"},
        {";", "error: return stack underflow"},
        {"true if 'a' else 'b' endif", "'a'"},
        {"false if 'a' else 'b' endif", "'b'"},
        {"0 if 'a' endif", "null"},
        {"1 if 'a' endif", "'a'"},
        // Nested loops: 3 x 4 inner steps.
        {"0 :n.set 0 :i.set repeat 0 :j.set repeat :n.1+ :j.1+ :j.get 4 = until :i.1+ :i.get 3 = until :n.get",
         "int 12"},
        // Early exit from a procedure through a flag tested at the loop's end.
        {"find7= 0 :i.set repeat :i.1+ :i.get 7 = if true else false endif until :i.get ; find7", "int 7"},
        {"sq= dup * ; 5 sq sq", "int 625"},
        {"fact= dup 1 <= if drop 1 else dup 1 - fact * endif ; 10 fact", "int 3628800"},
        {"fib= dup 2 < if else dup 1 - fib swap 2 - fib + endif ; 15 fib", "int 610"},
        {"body= 'inside' ; 'outside'", "'outside'"}, // a body in the main flow is skipped
        {"loop= loop ; loop", "error: return stack overflow"},
        {"true if 1", "int 1"},
        {"false if 1", "null"},
    });
}

TEST(tavScript, StackDepthIsExactlyAThousand)
{
    std::string ok;
    // 1000 pushes fill the stack exactly and the run returns the top value; one more push ("2") is
    // refused with stack overflow.
    for (int i = 0; i < 1000; ++i)
        ok += "1 ";
    EXPECT_EQ(scripttest::Run(ok), "int 1");
    EXPECT_EQ(scripttest::Run(ok + "2"), "error: stack overflow");
}

TEST(tavScript, EndlessLoopTimesOut)
{
    TtavScript s;
    // The time-out is given in seconds; RunToDeadline gets the same one second, so the endless
    // loop is expected to end with the time-out message.
    s.SetScriptTimeOut(1);
    EXPECT_EQ(scripttest::RunToDeadline(s, "repeat false until", std::chrono::seconds(1)),
              "error: Script timed out after 1 seconds");
}

TEST(tavScript, FailedCompileNeverRunsAPartialProgram)
{
    TtavScript s;
    int sets = 0;
    // Counts every variable write that reaches the host; a ">x.set" that ran would raise it.
    s.onSetVariable = [&sets](TObject*, const std::string&, const Variant&, bool& handled, std::string&) {
        ++sets;
        handled = true;
    };
    const std::string bad = "1 >x.set nosuchword";
    // The undefined word is found while the whole text is compiled, so the ">x.set" before it
    // never runs, on the first try or the second.
    EXPECT_EQ(scripttest::Run(s, bad), "error: undefined word \"nosuchword\" near ");
    EXPECT_EQ(scripttest::Run(s, bad), "error: undefined word \"nosuchword\" near "); // same text again
    EXPECT_EQ(sets, 0);
    // After two failed compiles the same instance still compiles and runs a valid script, whose
    // one ">x.set" reaches the host.
    EXPECT_EQ(scripttest::Run(s, "2 >x.set 5"), "int 5");
    EXPECT_EQ(sets, 1);
}

TEST(tavScript, RunsAreIsolatedAndRepeatable)
{
    TtavScript s;
    s.SetScript("1 :x.set :x.1+ :x.get");
    EXPECT_EQ(script::ValueText(s.Execute()), "int 2");
    // A second Execute starts again from 1 and gives 2, not 3: ":x" belongs to the run and does
    // not carry over.
    EXPECT_EQ(script::ValueText(s.Execute()), "int 2");
    // A new script on the same instance no longer sees x.
    EXPECT_EQ(scripttest::Run(s, ":x.get"), "error: variable x not defined");
}

TEST(tavScript, ReentryIsRefused)
{
    TtavScript s;
    std::string inner;
    // Runs while the outer ">v.get" is in progress; both calls made from here must throw, and the
    // handler still supplies 7 as the outer result.
    s.onGetVariable = [&](TObject*, const std::string&, Variant& value, bool& handled, std::string&) {
        try {
            s.Execute();
        } catch (const EtavScriptError& e) {
            inner = e.Message();
        }
        try {
            s.SetScript("2");
        } catch (const EtavScriptError& e) {
            inner += " / " + e.Message();
        }
        value = Variant(7);
        handled = true;
    };
    EXPECT_EQ(scripttest::Run(s, ">v.get"), "int 7");
    EXPECT_EQ(inner, "the script is already running / the script can not be changed while it runs");
}

TEST(tavScript, NestedInstancesAreBounded)
{
    // Each run starts another instance from its host event, without end.
    struct Chain {
        // Owns the instances so they stay alive while their runs are still on the call stack.
        std::vector<std::unique_ptr<TtavScript>> scripts;
        void Start()
        {
            auto s = std::make_unique<TtavScript>();
            // The pointer is taken before the move; moving the unique_ptr into the vector does not
            // move the object.
            TtavScript* raw = s.get();
            scripts.push_back(std::move(s));
            // Each ">x.get" of a new instance calls Start again, so every run opens one more
            // nested run.
            raw->onGetVariable = [this](TObject*, const std::string&, Variant& value, bool& handled, std::string&) {
                Start();
                value = Variant(1);
                handled = true;
            };
            raw->SetScript(">x.get");
            raw->Execute();
        }
    } chain;
    try {
        // The chain ends only when an Execute throws; the message names the limit of 32.
        chain.Start();
        FAIL() << "no error";
    } catch (const EtavScriptError& e) {
        EXPECT_EQ(e.Message(), "scripts nested too deeply (32)");
    }
}

} // namespace
