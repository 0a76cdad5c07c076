// The plain search engine of the editor: one line at a time, with a shift table keyed by the case-folded
// byte after the search window, the last character tested first, and whole words bounded by delimiters.
#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Options of FindAndReplace, one byte.
enum TybSearchOption : std::uint8_t {
    ybsoMatchCase = 1,
    ybsoWholeWord = 2,
    ybsoBackwards = 4,
    ybsoEntireScope = 8,
    ybsoSelectedOnly = 16,
    ybsoReplace = 32,
    ybsoReplaceAll = 64,
    ybsoPrompt = 128
};
using TybSearchOptions = std::uint8_t;

// The answer of OnReplaceText.
enum TybReplaceAction : std::uint8_t { ybraCancel = 0, ybraSkip = 1, ybraReplace = 2, ybraReplaceAll = 3 };

// Finds a pattern in one line at a time. Case folding follows the Windows-1251 code page; only letters
// and digits are word characters, so "_" bounds a whole word.
class TybEditSearch : public TObject {
public:
    TybEditSearch() = default;

    // "Pattern is empty" for an empty text.
    void SetPattern(std::string_view Text);
    const std::string& Pattern() const noexcept { return pattern_; }
    // Case sensitivity; takes effect with the next SetPattern.
    void SetSensitive(bool Value);
    bool Sensitive() const noexcept { return sensitive_; }
    void SetWhole(bool Value) noexcept { whole_ = Value; }
    bool Whole() const noexcept { return whole_; }

    // The 1-based column of the first match in Line; 0 when there is none. Line must outlive FindNext.
    int FindFirst(std::string_view Line);
    // The next match after the previous one (matches never overlap); 0 when there is no more.
    int FindNext();
    // Every match of Line into the results; the count.
    int FindAll(std::string_view Line);
    // Column of result Index (0-based); 0 outside the list.
    int GetResult(int Index) const noexcept;
    int GetResultCount() const noexcept { return static_cast<int>(results_.size()); }
    // Moves every result after Column left by Delta (a replacement changed the line's length by -Delta).
    void FixResults(int Column, int Delta);
    // True when the current match is bounded by delimiters or the line's ends.
    virtual bool IsWholeWord() const;

private:
    unsigned char Byte(long long Index) const noexcept; // the line's byte, 0 at and beyond its end

    std::string pattern_;
    int patLen_ = 0;
    std::array<int, 256> shift_{};
    std::array<unsigned char, 256> fold_{};
    int lookAt_ = 1;
    bool sensitive_ = false;
    bool whole_ = false;
    std::vector<int> results_;
    std::string_view line_;
    long long run_ = 0;
};
