// Restoring state on the way out of a scope, whether it is left normally or by an exception.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

// Runs its action once when it goes out of scope (with OnlyOnFailure, only when it is left by an exception).
// Left normally, an exception of the action passes on; left by an exception, that exception goes on and one
// of the action is dropped.
template <class F>
class TScopeGuard {
public:
    explicit TScopeGuard(F Action, bool OnlyOnFailure = false) noexcept
        : action_(std::move(Action)), unwinding_(std::uncaught_exceptions()), onlyOnFailure_(OnlyOnFailure)
    {}
    ~TScopeGuard() noexcept(false)
    {
        if (std::uncaught_exceptions() <= unwinding_) {
            if (!onlyOnFailure_)
                action_();
            return;
        }
        try {
            action_();
        } catch (...) {}
    }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

private:
    F action_;
    int unwinding_;
    bool onlyOnFailure_;
};

// `const auto restore = OnScopeExit([&] { ... });`
template <class F>
[[nodiscard]] TScopeGuard<F> OnScopeExit(F Action) noexcept
{
    return TScopeGuard<F>(std::move(Action));
}

// `const auto undo = OnScopeFailure([&] { ... });`: the action undoes a step only when an exception leaves
// the scope.
template <class F>
[[nodiscard]] TScopeGuard<F> OnScopeFailure(F Action) noexcept
{
    return TScopeGuard<F>(std::move(Action), true);
}

// The function forms, for a restore that runs handlers whose faults must be reported: an exception of the
// restore goes on in place of the one that set it off, where a guard drops it.

// Runs Body and hands back what it returns; when Body throws, runs Restore and passes the exception on.
template <class Body, class Restore>
decltype(auto) RestoreOnFailure(Body&& body, Restore&& restore)
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        restore();
        throw;
    }
}

// Runs Body and then Finish, also when Body throws; hands back what Body returns.
template <class Body, class Finish>
decltype(auto) FinishAfter(Body&& body, Finish&& finish)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
        RestoreOnFailure(std::forward<Body>(body), finish);
        finish();
    } else {
        auto result = RestoreOnFailure(std::forward<Body>(body), finish);
        finish();
        return result;
    }
}
