// The editor's option objects (selection colours, gutter).
#include "editor/model/ybSupportClasses.h"

#include "editor/store/ybSupportProcs.h"

#include <algorithm>

void TybSelectedColor::SetBackground(TColor Value)
{
    // OnChange fires only for a real change, so setting the same colour twice repaints nothing.
    if (background_ != Value) {
        background_ = Value;
        if (OnChange)
            OnChange(this);
    }
}

void TybSelectedColor::SetForeground(TColor Value)
{
    if (foreground_ != Value) {
        foreground_ = Value;
        if (OnChange)
            OnChange(this);
    }
}

void TybGutter::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TybGutter::SetAutoSize(bool Value) { Store(autoSize_, Value); }
void TybGutter::SetColor(TColor Value) { Store(color_, Value); }
void TybGutter::SetLeadingZeros(bool Value) { Store(leadingZeros_, Value); }
// Clamping happens before the comparison, so setting -5 when the value is already 0 fires nothing.
void TybGutter::SetLeftOffset(int Value) { Store(leftOffset_, Max(Value, 0)); }
void TybGutter::SetRightOffset(int Value) { Store(rightOffset_, Max(Value, 0)); }
void TybGutter::SetShowLineNumbers(bool Value) { Store(showLineNumbers_, Value); }
void TybGutter::SetUseFontStyle(bool Value) { Store(useFontStyle_, Value); }
void TybGutter::SetVisible(bool Value) { Store(visible_, Value); }
void TybGutter::SetWidth(int Value) { Store(width_, Max(Value, 0)); }
void TybGutter::SetZeroStart(bool Value) { Store(zeroStart_, Value); }

void TybGutter::SetDigitCount(int Value)
{
    // For example, 20 becomes 12 and 1 becomes 2.
    Value = ClampInt(Value, 2, 12);
    if (digitCount_ != Value) {
        digitCount_ = Value;
        // The widened count from AutoSize is dropped here; the next FitDigitsToLineCount widens it
        // again.
        effectiveDigits_ = Value;
        Changed();
    }
}

void TybGutter::Assign(const TybGutter& Source)
{
    // The fields are written directly, not through the setters, so no clamping is done and
    // OnChange fires once, not per field.
    color_ = Source.color_;
    visible_ = Source.visible_;
    width_ = Source.width_;
    showLineNumbers_ = Source.showLineNumbers_;
    leadingZeros_ = Source.leadingZeros_;
    zeroStart_ = Source.zeroStart_;
    leftOffset_ = Source.leftOffset_;
    digitCount_ = Source.digitCount_;
    rightOffset_ = Source.rightOffset_;
    autoSize_ = Source.autoSize_;
    effectiveDigits_ = Source.effectiveDigits_;
    Changed();
}

void TybGutter::FitDigitsToLineCount(int LineCount)
{
    if (visible_ && autoSize_ && showLineNumbers_) {
        // With ZeroStart the highest number shown is LineCount-1: 1000 lines need 3 digits, and
        // DigitCount 4 still wins, while 12345 lines without ZeroStart give 5.
        const int last = zeroStart_ ? LineCount - 1 : LineCount;
        const int digits = Max(static_cast<int>(std::to_string(last).size()), digitCount_);
        if (digits != effectiveDigits_) {
            effectiveDigits_ = digits;
            Changed();
        }
    } else {
        // No OnChange fires here, even if the count shrinks back.
        effectiveDigits_ = digitCount_;
    }
}

std::string TybGutter::FormatLineNumber(int Line) const
{
    std::string s = std::to_string(zeroStart_ ? Line - 1 : Line);
    if (static_cast<int>(s.size()) < effectiveDigits_)
        s.insert(0, static_cast<std::size_t>(effectiveDigits_) - s.size(), ' ');
    if (leadingZeros_)
        for (int i = 0; i < effectiveDigits_ - 1 && i < static_cast<int>(s.size()); ++i)
            if (s[static_cast<std::size_t>(i)] == ' ')
                s[static_cast<std::size_t>(i)] = '0';
    return s;
}

int TybGutter::EffectiveWidth(int CharWidth) const noexcept
{
    if (!visible_)
        return 0;
    if (showLineNumbers_)
        return leftOffset_ + rightOffset_ + effectiveDigits_ * CharWidth + 2;
    // Without line numbers, the fixed Width is used.
    return width_;
}
