// The run's time limit holds whatever the atoms do: endless cheap loops, long words on large texts and
// scripts run from inside another script all end soon after the limit with the time-out message.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "ScriptTestSupport.h"
#include "platform/core/CaseSearch.h"
#include "platform/core/PasString.h"
#include "script/ScriptRunner.h"
#include "script/ScriptRuntime.h"
#include "strings/tavStrings.h"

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

const std::string kLongSearch =
    "'a' :t.set 0 :k.set repeat :t.get :t.+ :k.1+ :k.get 22 >= until "
    "'a' :u.set 0 :k.set repeat :u.get :u.+ :k.1+ :k.get 19 >= until ";

TEST(ScriptTimeOut, EndsWithinTheLimitWhateverTheAtomsDo)
{
    const std::string cases[] = {
        // Endless string doubling, on a variable and on the stack: each round copies and joins texts of
        // up to 128 MB, which takes far longer than an atom's usual microseconds.
        "'0123456789abcdef' :s.set repeat :s.get :s.+ :s.get 134217728 left :s.set false until",
        "'0123456789abcdef' repeat dup + 134217728 left false until",
        // Searches that would take hours: 4 MB of "a" searched for 512 K of "a" and a "b".
        kLongSearch + ":u.get 'b' + :t.get 1 find",
        kLongSearch + ":u.get 'b' + :t.get findlast",
        kLongSearch + ":u.get 'b' + :t.get 'x' replaceall",
        kLongSearch + ":t.get :u.get 'b' + like",
        // Endless cheap loops.
        "repeat false until",
        "0 :i.set repeat :i.1+ :i.get 0 < until",
        SixtyFourAtomRounds(),
    };
    const std::string rounds = SixtyFourAtomRounds();
    ASSERT_EQ(scripttest::Listing(rounds).find("64: "), std::string::npos);
    ASSERT_NE(scripttest::Listing(rounds).find("63: until"), std::string::npos);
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

namespace {

// The searches in timed windows find what the plain searches find, across window borders.
TEST(ScriptTimeOut, WindowedSearchesFindWhatPlainSearchesFind)
{
    TtavScript host;
    const script::ScriptState& s = host.State();
    std::mt19937 rng(7);
    std::string text(3 * script::kTimedPiece + 17, 'a');
    for (char& c : text)
        c = "ab"[rng() % 2];
    const size_t piece = script::kTimedPiece;
    // Short texts sought from several starts, with matches across the windows' borders.
    const std::string subs[] = {
        "b", text.substr(piece - 2, 5), UpperCase(text.substr(piece - 2, 5)), text.substr(2 * piece - 150, 300), "x",
    };
    for (const std::string& sub : subs) {
        for (const int start : {1, 2, static_cast<int>(piece), static_cast<int>(text.size() / 2)}) {
            EXPECT_EQ(script::PosTextTimed(s, sub, text, start), PosText(sub, text, start))
                << sub.size() << " " << start;
            EXPECT_EQ(script::FindTimed(s, text, sub, static_cast<size_t>(start)),
                      std::string_view(text).find(sub, static_cast<size_t>(start)))
                << sub.size() << " " << start;
        }
        EXPECT_EQ(script::LastPosTextTimed(s, sub, text), LastPosText(sub, text)) << sub.size();
    }
    // Comparisons piece by piece: a difference in a later piece, and a proper prefix.
    std::string other = text;
    other[2 * piece + 5] = other[2 * piece + 5] == 'a' ? 'B' : 'A';
    for (const auto& [a, b] : {std::pair{text, other}, std::pair{other, text},
                               std::pair{text, text.substr(0, 2 * piece + 1)}, std::pair{text, text}}) {
        EXPECT_EQ(script::CompareTimed(s, a, b, CompareStr), CompareStr(a, b));
        EXPECT_EQ(script::CompareTimed(s, a, b, CompareText), CompareText(a, b));
    }
    // A text longer than a window (one start a window), found near where each search begins.
    const size_t at = text.size() - piece - 20;
    const std::string longer = text.substr(at, piece + 3);
    EXPECT_EQ(script::PosTextTimed(s, longer, text, static_cast<int>(at) - 30),
              PosText(longer, text, static_cast<int>(at) - 30));
    EXPECT_EQ(script::FindTimed(s, text, longer, at - 30), text.find(longer, at - 30));
    EXPECT_EQ(script::LastPosTextTimed(s, longer, text), LastPosText(longer, text));
    EXPECT_EQ(script::LastPosTextTimed(s, longer, text), static_cast<int>(at) + 1);
}

} // namespace
