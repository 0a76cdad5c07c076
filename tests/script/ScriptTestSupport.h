// Helpers for the script tests: compile or run a text and describe the result or the error.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/core/ScopeGuard.h"
#include "script/ScriptAtoms.h"
#include "script/ScriptDeadline.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"

namespace scripttest {

// The listing of the compiled text, or "error: " + the message.
inline std::string Listing(const std::string& text)
{
    TtavScript s;
    try {
        s.SetScript(text);
    } catch (const Exception& e) {
        return "error: " + e.Message();
    }
    return script::listing(s.CompiledProgram());
}

// Compiles and runs s's text; the result as ValueText, or "error: " + the message.
inline std::string Run(TtavScript& s, const std::string& text)
{
    try {
        s.SetScript(text);
        return script::ValueText(s.Execute());
    } catch (const Exception& e) {
        return "error: " + e.Message();
    }
}

inline std::string Run(const std::string& text)
{
    TtavScript s;
    script::SandboxServices sandbox;
    s.SetServices(&sandbox);
    return Run(s, text);
}

// A script text and what it must give: a result as ValueText, a listing, or "error: " + the message.
struct Case {
    std::string text;
    std::string result;
};

// Runs each case's text on its own in the sandbox.
inline void Check(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
}

// Calls run with the deadlines on a test clock, which another thread moves on once `runs` runs are in
// progress: to just before limit, when every run must still be waiting, and then to limit. What run
// returned. Runs that never time out leave the clock where it stood.
inline std::string RunToDeadline(const std::function<std::string()>& run, std::chrono::milliseconds limit,
                                 std::size_t runs = 1)
{
    using namespace std::chrono_literals;
    script::TestClock clock;
    std::atomic<bool> done{false};
    std::thread mover([&] {
        while (!done.load() && script::TestClock::RunsWaiting() < runs)
            std::this_thread::sleep_for(1ms); // polls; bounds nothing
        if (done.load())
            return;
        clock.Advance(limit - 1ms);
        EXPECT_EQ(script::TestClock::RunsWaiting(), runs) << "a run timed out before its deadline";
        clock.Advance(1ms);
    });
    const auto stop = OnScopeExit([&] {
        done.store(true);
        mover.join();
    });
    return run();
}

inline std::string RunToDeadline(TtavScript& s, const std::string& text, std::chrono::milliseconds limit,
                                 std::size_t runs = 1)
{
    return RunToDeadline([&] { return Run(s, text); }, limit, runs);
}

} // namespace scripttest
