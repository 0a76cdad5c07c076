// The run's time limit holds whatever the atoms do: endless cheap loops, long words on large texts and
// scripts run from inside another script all end soon after the limit with the time-out message.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "ScriptTestSupport.h"
#include "script/ScriptRunner.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sixty-four atoms a round: "repeat", 61 atoms of work, "false", "until".
std::string SixtyFourAtomRounds()
{
    std::string body;
    for (int i = 0; i < 28; ++i)
        body += "1 drop ";
    return "repeat " + body + "1 2 swap drop drop false until";
}

TEST(ScriptTimeOut, EndsWithinTheLimitWhateverTheAtomsDo)
{
    const std::string cases[] = {
        // Endless string doubling, on a variable and on the stack: each round copies and joins texts of
        // up to 128 MB, which takes far longer than an atom's usual microseconds.
        "'0123456789abcdef' :s.set repeat :s.get :s.+ :s.get 134217728 left :s.set false until",
        "'0123456789abcdef' repeat dup + 134217728 left false until",
        // Endless cheap loops.
        "repeat false until",
        "0 :i.set repeat :i.1+ :i.get 0 < until",
        SixtyFourAtomRounds(),
    };
    ASSERT_EQ(scripttest::Listing(cases[4]).find("64: "), std::string::npos);
    ASSERT_NE(scripttest::Listing(cases[4]).find("63: until"), std::string::npos);
    for (const std::string& text : cases) {
        TtavScript s;
        s.SetScriptTimeOut(1);
        const auto start = Clock::now();
        EXPECT_EQ(scripttest::Run(s, text), "error: Script timed out after 1 seconds") << text;
        const auto took = Clock::now() - start;
        EXPECT_GE(took, 1s) << text;
        EXPECT_LT(took, 1300ms) << text;
    }
}

TEST(ScriptTimeOut, ARunStartedInsideAnotherStopsAtTheOuterLimit)
{
    // The host answers a variable by running a script of its own with the default limit of 30 seconds.
    TtavScript inner;
    inner.SetScript("repeat false until");
    TtavScript outer;
    outer.SetScriptTimeOut(1);
    outer.onGetVariable = [&inner](TObject*, const std::string&, Variant& value, bool& handled, std::string&) {
        value = inner.Execute();
        handled = true;
    };
    const auto start = Clock::now();
    EXPECT_EQ(scripttest::Run(outer, ">x.get"), "error: Script timed out after 1 seconds");
    EXPECT_LT(Clock::now() - start, 1300ms);
    // Both can run again with their full time.
    inner.SetScript("1");
    EXPECT_EQ(scripttest::Run(outer, ">x.get 2 +"), "int 3");
}

TEST(ScriptTimeOut, TheRunnerTakesATimeOut)
{
    const auto file = std::filesystem::temp_directory_path() /
                      ("tavrun-timeout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".tav");
    std::ofstream(file) << "repeat false until";
    const auto start = Clock::now();
    try {
        script::RunScriptFile(file.string(), "", 1);
        ADD_FAILURE() << "no time-out";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Script timed out after 1 seconds");
    }
    EXPECT_LT(Clock::now() - start, 1300ms);
    std::filesystem::remove(file);
}

} // namespace
