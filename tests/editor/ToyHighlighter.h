// A tiny instrumented highlighter for the editor tests: "/*" opens a comment, "*/" closes it; every
// SetLine is counted and the scanned line indexes are recorded.
#pragma once

#include "editor/highlight/ybHighlighter.h"

#include <string>
#include <vector>

class ToyHighlighter : public TybCustomHighLighter {
public:
    static constexpr TybRange kComment = 7;
    // The neutral range; 0 makes it equal to the nil slot of a fresh line.
    explicit ToyHighlighter(TybRange neutral = 1) : neutral_(neutral), range_(neutral) {}

    bool GetEol() override { return pos_ >= text_.size(); }
    TybRange GetRange() override { return range_; }
    void Next() override
    {
        if (pos_ >= text_.size())
            return;
        if (text_.compare(pos_, 2, range_ == kComment ? "*/" : "/*") == 0) {
            range_ = range_ == kComment ? neutral_ : kComment;
            pos_ += 2;
        } else {
            ++pos_;
        }
    }
    void SetLine(const std::string& Text, int LineIndex) override
    {
        text_ = Text;
        pos_ = 0;
        scanned.push_back(LineIndex);
    }
    void SetRange(TybRange Value) override { range_ = Value; }
    void ResetRange() override { range_ = neutral_; }

    std::vector<int> scanned;

private:
    TybRange neutral_;
    TybRange range_;
    std::string text_;
    std::size_t pos_ = 0;
};
