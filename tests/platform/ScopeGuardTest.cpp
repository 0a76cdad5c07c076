// Restoring on the way out: when each kind of guard runs its action, and which exception goes on.
#include "platform/core/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ScopeGuard, RunsWhenItShouldAndTheScopesExceptionWins)
{
    struct Row {
        bool OnlyOnFailure, BodyThrows, ActionThrows;
        bool Runs;
        const char* Escapes; // the message of the exception that leaves, or "" for none
    };
    const Row rows[] = {
        {false, false, false, true, ""},   {false, true, false, true, "body"}, {false, false, true, true, "action"},
        {false, true, true, true, "body"}, {true, false, false, false, ""},    {true, true, false, true, "body"},
        {true, true, true, true, "body"},
    };
    for (const Row& row : rows) {
        bool ran = false;
        std::string escaped;
        const auto action = [&] {
            ran = true;
            if (row.ActionThrows)
                throw std::runtime_error("action");
        };
        try {
            if (row.OnlyOnFailure) {
                const auto guard = OnScopeFailure(action);
                if (row.BodyThrows)
                    throw std::runtime_error("body");
            } else {
                const auto guard = OnScopeExit(action);
                if (row.BodyThrows)
                    throw std::runtime_error("body");
            }
        } catch (const std::runtime_error& e) {
            escaped = e.what();
        }
        EXPECT_EQ(ran, row.Runs) << row.OnlyOnFailure << row.BodyThrows << row.ActionThrows;
        EXPECT_EQ(escaped, row.Escapes) << row.OnlyOnFailure << row.BodyThrows << row.ActionThrows;
    }
}

// A guard made while an exception is already on its way (in a destructor during unwinding) still runs as on
// a normal exit of its own scope.
TEST(ScopeGuard, InsideAnUnwindingCountsItsOwnScopeOnly)
{
    bool exitRan = false, failureRan = true;
    struct Cleanup {
        bool& Exit;
        bool& Failure;
        ~Cleanup()
        {
            const auto a = OnScopeExit([this] { Exit = true; });
            const auto b = OnScopeFailure([this] { Failure = true; });
        }
    };
    try {
        failureRan = false;
        Cleanup c{exitRan, failureRan};
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {}
    EXPECT_TRUE(exitRan);
    EXPECT_FALSE(failureRan);
}

// The function forms: the restore runs as a guard's would, but its own exception goes on in place of the
// body's; what the body returns comes back.
TEST(ScopeGuard, FunctionFormsPassTheRestoresExceptionOn)
{
    struct Row {
        bool Finish, BodyThrows, ActionThrows;
        bool Runs;
        const char* Escapes; // the message of the exception that leaves, or "" for none
    };
    const Row rows[] = {
        {false, false, false, false, ""},   {false, true, false, true, "body"}, {false, true, true, true, "action"},
        {true, false, false, true, ""},     {true, true, false, true, "body"},  {true, false, true, true, "action"},
        {true, true, true, true, "action"},
    };
    for (const Row& row : rows) {
        int runs = 0;
        std::string escaped;
        const auto body = [&] {
            if (row.BodyThrows)
                throw std::runtime_error("body");
            return std::string("result");
        };
        const auto action = [&] {
            ++runs;
            if (row.ActionThrows)
                throw std::runtime_error("action");
        };
        std::string returned;
        try {
            returned = row.Finish ? FinishAfter(body, action) : RestoreOnFailure(body, action);
        } catch (const std::runtime_error& e) {
            escaped = e.what();
        }
        EXPECT_EQ(runs, row.Runs ? 1 : 0) << row.Finish << row.BodyThrows << row.ActionThrows;
        EXPECT_EQ(escaped, row.Escapes) << row.Finish << row.BodyThrows << row.ActionThrows;
        EXPECT_EQ(returned, escaped.empty() ? "result" : "") << row.Finish << row.BodyThrows << row.ActionThrows;
    }
    int finished = 0;
    FinishAfter([] {}, [&] { ++finished; }); // a body that returns nothing
    EXPECT_EQ(finished, 1);
}

} // namespace
