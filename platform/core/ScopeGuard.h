// Restoring state on the way out of a scope, whether it is left normally or by an exception.
#pragma once

#include <exception>
#include <utility>

// Runs its action once when it goes out of scope. Left normally, an exception of the action passes on;
// left by an exception, that exception goes on and one of the action is dropped.
template <class F>
class TScopeGuard {
public:
    explicit TScopeGuard(F Action) noexcept : action_(std::move(Action)), unwinding_(std::uncaught_exceptions()) {}
    ~TScopeGuard() noexcept(false)
    {
        if (std::uncaught_exceptions() <= unwinding_) {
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
};

// `const auto restore = OnScopeExit([&] { ... });`
template <class F>
[[nodiscard]] TScopeGuard<F> OnScopeExit(F Action) noexcept
{
    return TScopeGuard<F>(std::move(Action));
}
