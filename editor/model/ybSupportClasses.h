// The editor's option objects (selection colours, gutter); their changes travel through the method chain.
#pragma once

#include "editor/store/ybMethodChain.h"
#include "platform/core/Colors.h"
#include "platform/core/Object.h"

#include <string>

// The colours of selected text. Setters fire OnChange only when the value changes.
class TybSelectedColor : public TObject {
public:
    TColor Background() const noexcept { return background_; }
    TColor Foreground() const noexcept { return foreground_; }
    void SetBackground(TColor Value);
    void SetForeground(TColor Value);

    TNotifyEvent OnChange;

private:
    TColor background_ = clHighlight;
    TColor foreground_ = clHighlightText;
};

// The strip left of the text with line numbers and bookmark glyphs. Every setter but SetCursor stores a
// changed value and fires OnChange; unchanged values fire nothing.
class TybGutter : public TObject {
public:
    bool AutoSize() const noexcept { return autoSize_; }
    TColor Color() const noexcept { return color_; }
    int Cursor() const noexcept { return cursor_; }
    int DigitCount() const noexcept { return digitCount_; }
    bool LeadingZeros() const noexcept { return leadingZeros_; }
    int LeftOffset() const noexcept { return leftOffset_; }
    int RightOffset() const noexcept { return rightOffset_; }
    bool ShowLineNumbers() const noexcept { return showLineNumbers_; }
    bool UseFontStyle() const noexcept { return useFontStyle_; }
    bool Visible() const noexcept { return visible_; }
    int Width() const noexcept { return width_; }
    bool ZeroStart() const noexcept { return zeroStart_; }
    // The digit count that painting and the width use: DigitCount, or more with AutoSize.
    int EffectiveDigitCount() const noexcept { return effectiveDigits_; }

    void SetAutoSize(bool Value);
    void SetColor(TColor Value);
    void SetCursor(int Value) noexcept { cursor_ = Value; }
    // Clamped to 2..12; also resets the effective digit count.
    void SetDigitCount(int Value);
    void SetLeadingZeros(bool Value);
    void SetLeftOffset(int Value);  // negative values become 0
    void SetRightOffset(int Value); // negative values become 0
    void SetShowLineNumbers(bool Value);
    void SetUseFontStyle(bool Value);
    void SetVisible(bool Value);
    void SetWidth(int Value); // negative values become 0
    void SetZeroStart(bool Value);

    // Copies every setting but Cursor and UseFontStyle, then fires OnChange once.
    void Assign(const TybGutter& Source);
    // With Visible, AutoSize and ShowLineNumbers on, widens the effective digit count to the digits of the
    // last line number (reporting a change); otherwise resets it to DigitCount silently.
    void FitDigitsToLineCount(int LineCount);
    // Line (Line - 1 with ZeroStart) right-aligned to the effective digit count; LeadingZeros pads with "0".
    std::string FormatLineNumber(int Line) const;
    // The gutter's width in pixels for a character cell CharWidth pixels wide.
    int EffectiveWidth(int CharWidth) const noexcept;

    TNotifyEvent OnChange;

private:
    void Changed();
    template <class T>
    void Store(T& field, T value)
    {
        if (field != value) {
            field = value;
            Changed();
        }
    }

    bool autoSize_ = false;
    TColor color_ = clBtnFace;
    int cursor_ = 0; // crDefault
    int digitCount_ = 4;
    bool leadingZeros_ = false;
    int leftOffset_ = 16;
    int rightOffset_ = 2;
    bool showLineNumbers_ = false;
    bool useFontStyle_ = false;
    bool visible_ = true;
    int width_ = 30;
    bool zeroStart_ = false;
    int effectiveDigits_ = 4;
};
