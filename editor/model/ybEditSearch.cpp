// The plain search engine: shift table, LookAt distance, whole words; case and delimiter tables follow
// the Windows-1251 code page.
#include "editor/model/ybEditSearch.h"

#include "platform/core/Cp1251.h"

namespace {

// Delimiters: every byte that is not a letter or digit of the code page (the byte 0 included).
const std::array<bool, 256>& DelimiterTable()
{
    // Built once, on first call; the zero-initialised array gets true for each byte the code page
    // does not count as a letter or digit.
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<std::size_t>(c)] = !cp1251::IsAlphaNumeric(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

} // namespace

// Only the flag is stored; fold_ and shift_ are rebuilt from it by the next SetPattern.
void TybEditSearch::SetSensitive(bool Value) { sensitive_ = Value; }

void TybEditSearch::SetPattern(std::string_view Text)
{
    // Throws before any state changes, so the previous pattern and its tables stay in use.
    if (Text.empty())
        throw Exception("Pattern is empty");
    for (int c = 0; c < 256; ++c)
        fold_[static_cast<std::size_t>(c)] =
            sensitive_ ? static_cast<unsigned char>(c) : cp1251::Lower(static_cast<unsigned char>(c));
    pattern_.assign(Text);
    patLen_ = static_cast<int>(pattern_.size());
    shift_.fill(patLen_ + 1);
    // Later occurrences overwrite earlier ones, so each pattern byte gets its distance from the
    // pattern's end plus one: "abca" gives 1 for 'a', 2 for 'c', 3 for 'b' and 5 for every other
    // byte.
    for (int i = 1; i <= patLen_; ++i)
        shift_[fold_[static_cast<unsigned char>(pattern_[static_cast<std::size_t>(i - 1)])]] = patLen_ + 1 - i;
    const auto at = [&](int i) { return fold_[static_cast<unsigned char>(pattern_[static_cast<std::size_t>(i)])]; };
    // lookAt_ becomes the distance from the last byte back to its previous occurrence, or patLen_
    // when there is none: "abca" gives 3.
    lookAt_ = 1;
    while (lookAt_ < patLen_ && at(patLen_ - 1) != at(patLen_ - 1 - lookAt_))
        ++lookAt_;
}

unsigned char TybEditSearch::Byte(long long Index) const noexcept
{
    return Index >= 0 && Index < static_cast<long long>(line_.size())
               ? static_cast<unsigned char>(line_[static_cast<std::size_t>(Index)])
               : 0;
}

int TybEditSearch::FindFirst(std::string_view Line)
{
    if (patLen_ == 0 || static_cast<long long>(Line.size()) < patLen_)
        return 0;
    line_ = Line;
    // With run_ at -1, FindNext's first step lands on index patLen_ - 1, the last byte of the
    // first window.
    run_ = -1;
    return FindNext();
}

int TybEditSearch::FindNext()
{
    if (patLen_ == 0)
        return 0;
    const long long len = static_cast<long long>(line_.size());
    const unsigned char last = fold_[static_cast<unsigned char>(pattern_.back())];
    // run_ is the index of the window's last byte; after a match it moves a whole pattern length.
    run_ += patLen_;
    while (run_ < len) {
        if (fold_[Byte(run_)] != last) {
            // The byte just past the window picks the jump; a byte absent from the pattern moves
            // the window past it.
            run_ += shift_[fold_[Byte(run_ + 1)]];
            continue;
        }
        const long long start = run_ - patLen_ + 1;
        int i = 0;
        while (i < patLen_ &&
               fold_[static_cast<unsigned char>(pattern_[static_cast<std::size_t>(i)])] == fold_[Byte(start + i)])
            ++i;
        if (i == patLen_ && (!whole_ || IsWholeWord()))
            return static_cast<int>(start + 1);
        if (run_ + lookAt_ > len)
            return 0;
        run_ += shift_[fold_[Byte(run_ + lookAt_)]] + lookAt_ - 1;
    }
    return 0;
}

bool TybEditSearch::IsWholeWord() const
{
    const auto& delimiter = DelimiterTable();
    const long long start = run_ - patLen_ + 1;
    if (start > 0 && !delimiter[Byte(start - 1)])
        return false;
    if (run_ + 1 >= static_cast<long long>(line_.size()))
        return true;
    return delimiter[Byte(run_ + 1)];
}

int TybEditSearch::FindAll(std::string_view Line)
{
    results_.clear();
    for (int c = FindFirst(Line); c > 0; c = FindNext())
        results_.push_back(c);
    return static_cast<int>(results_.size());
}

int TybEditSearch::GetResult(int Index) const noexcept
{
    return Index >= 0 && Index < static_cast<int>(results_.size()) ? results_[static_cast<std::size_t>(Index)] : 0;
}

void TybEditSearch::FixResults(int Column, int Delta)
{
    if (Delta == 0)
        return;
    // Results 3, 10, 20 with Column 5 and Delta 2 become 3, 8, 18; the walk from the back stops at
    // the first result not beyond Column, which relies on the ascending order FindAll gives.
    for (auto it = results_.rbegin(); it != results_.rend() && *it > Column; ++it)
        *it -= Delta;
}
