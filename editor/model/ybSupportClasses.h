// The editor's option objects (selection colours, gutter) and the method chain that broadcasts changes.
#pragma once

#include "platform/core/Colors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The method chain's error.
class EybMethodChain : public Exception {
public:
    using Exception::Exception;
};

// A method: an object and one of its member functions, comparable by both like a method pointer.
class TybMethod {
public:
    TybMethod() = default;
    template <class T>
    TybMethod(T* Object, void (T::*Member)(TObject*))
        : data_(Object), call_([Object, Member](TObject* Sender) { (Object->*Member)(Sender); })
    {
        static_assert(sizeof(Member) <= sizeof(code_), "member function pointer too large");
        if (Member != nullptr) {
            std::memcpy(code_.data(), &Member, sizeof(Member));
            hasCode_ = true;
        }
    }

    // False for an empty method (no code).
    explicit operator bool() const noexcept { return hasCode_; }
    bool operator==(const TybMethod& Other) const noexcept
    {
        return hasCode_ == Other.hasCode_ && data_ == Other.data_ && code_ == Other.code_;
    }
    void operator()(TObject* Sender) const { call_(Sender); }

private:
    const void* data_ = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> code_{};
    bool hasCode_ = false;
    std::function<void(TObject*)> call_;
};

// Called when a chained method raises; DoContinue (preset true) says whether the rest are called.
using TybExceptionEvent = std::function<void(TObject* Sender, Exception& E, bool& DoContinue)>;

// An ordered list of methods called one after the other by Fire.
class TybMethodChain : public TObject {
public:
    TybMethodChain() = default;
    TybMethodChain(const TybMethodChain&) = delete;
    TybMethodChain& operator=(const TybMethodChain&) = delete;

    // Appends AEvent; an empty method raises EybMethodChain.
    void Entry(const TybMethod& AEvent);
    // Removes every entry equal to AEvent; an empty method raises EybMethodChain.
    void Remove(const TybMethod& AEvent);
    // Calls every entry in order. An entry that a handler adds is first called by the next Fire; an entry
    // that a handler removes is never called again, not even later in the same Fire.
    void Fire();
    int Count() const noexcept { return static_cast<int>(methods_.size()); }

    TybExceptionEvent ExceptionHandler;

protected:
    virtual void CallEvent(const TybMethod& Event);
    // Without a handler the exception is raised again; with one its DoContinue is the answer.
    virtual bool DoHandleException(Exception& E);
    virtual std::string ClassName() const { return "TybMethodChain"; }

private:
    struct Link {
        TybMethod Method;
        bool Removed = false;
    };
    std::vector<std::shared_ptr<Link>> methods_;
};

// A method chain of notify events with one fixed sender.
class TybNotifyEventChain : public TybMethodChain {
public:
    explicit TybNotifyEventChain(TObject* Sender) : sender_(Sender) {}
    void Add(const TybMethod& AEvent) { Entry(AEvent); }
    void RemoveEvent(const TybMethod& AEvent) { Remove(AEvent); }
    TObject* Sender() const noexcept { return sender_; }

protected:
    void CallEvent(const TybMethod& Event) override { Event(sender_); }
    std::string ClassName() const override { return "TybNotifyEventChain"; }

private:
    TObject* sender_;
};
