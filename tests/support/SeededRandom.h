// Test support: a small generator that gives the same numbers for the same seed on every platform, so that
// a failing seed can be run again.
#pragma once

namespace kovra_test {

class SeededRandom {
public:
    explicit SeededRandom(unsigned seed) : s_(seed) {}
    // 0 to n - 1.
    int operator()(int n)
    {
        s_ = s_ * 1103515245u + 12345u;
        return static_cast<int>((s_ >> 16) % static_cast<unsigned>(n));
    }

private:
    unsigned s_;
};

} // namespace kovra_test
