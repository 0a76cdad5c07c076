// Small routines the editor's units share: integer helpers, tab expansion, character-set scans, line breaks.
#include "editor/store/ybSupportProcs.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool HasTab(std::string_view Text, int& Before) noexcept
{
    const auto p = Text.find('\t');
    Before = static_cast<int>(p == std::string_view::npos ? Text.size() : p);
    return p != std::string_view::npos;
}

// TabWidth is ignored. The text is changed in place and keeps its length.
std::string TabsToSingleSpaces(std::string Text, int /*TabWidth*/)
{
    for (char& c : Text)
        if (c == '\t')
            c = ' ';
    return Text;
}

namespace {

// Expands with a column advance rule: Next(col) is the column after a tab standing at col.
template <class NextStop>
std::string ExpandWith(std::string Text, NextStop next)
{
    // The first pass only measures. It finds the final length and whether any tab occurs, so the
    // result can be allocated once. For "a\tb" with a width of 4, the 'a' takes column 0, the tab
    // moves to column 4, and the 'b' makes the length 5.
    bool tab = false;
    std::size_t length = 0;
    for (char c : Text) {
        if (c == '\t') {
            tab = true;
            length = next(length);
        } else {
            ++length;
        }
    }
    if (!tab)
        return Text;
    // The output starts as all blanks, so a tab only moves col and writes nothing. With the "a\tb"
    // example, out[0] becomes 'a' and out[4] becomes 'b'.
    std::string out(length, ' ');
    std::size_t col = 0;
    for (char c : Text) {
        if (c == '\t') {
            col = next(col); // the blanks are already there
        } else {
            out[col++] = c;
        }
    }
    return out;
}

} // namespace

std::string ExpandTabsPow2(std::string Text, int TabWidth)
{
    // (col | mask) + 1 rounds up to the next multiple strictly above col. With a width of 8,
    // column 5 goes to 8 and column 8 goes to 16. For a width that is not a power of two the mask
    // gives wrong stops.
    const std::size_t mask = static_cast<std::size_t>(TabWidth) - 1;
    return ExpandWith(std::move(Text), [mask](std::size_t col) { return (col | mask) + 1; });
}

std::string ExpandTabs(std::string Text, int TabWidth)
{
    if (TabWidth < 1)
        return TabsToSingleSpaces(std::move(Text), TabWidth);
    const std::size_t w = static_cast<std::size_t>(TabWidth);
    // Division gives the same stops for any width. With a width of 3, column 4 goes to (1 + 1) * 3
    // = 6.
    return ExpandWith(std::move(Text), [w](std::size_t col) { return (col / w + 1) * w; });
}

bool IsPowerOfTwo(int n) noexcept
{
    // The loop tests at most sixteen values, so any n above 65536 is false.
    for (int p = 2; p <= 65536; p <<= 1)
        if (n == p)
            return true;
    return false;
}

TybTabExpander PickTabExpander(int TabWidth) noexcept
{
    // A width of 1 also lands here; its stops are every column, so each tab gives one blank either
    // way.
    if (TabWidth < 2)
        return &TabsToSingleSpaces;
    if (IsPowerOfTwo(TabWidth))
        return &ExpandTabsPow2;
    return &ExpandTabs;
}

int ScanForCharSet(std::string_view Line, int Start, const TybCharSet& Set) noexcept
{
    if (Start < 1 || Start > static_cast<int>(Line.size()))
        return 0;
    // The 1-based i reads Line[i - 1]. The cast to unsigned char makes bytes of 128 and above
    // index 128..255 instead of going negative.
    for (int i = Start; i <= static_cast<int>(Line.size()); ++i)
        if (Set[static_cast<unsigned char>(Line[i - 1])])
            return i;
    return 0;
}

int ScanBackForCharSet(std::string_view Line, int Start, const TybCharSet& Set) noexcept
{
    if (Start < 1 || Start > static_cast<int>(Line.size()))
        return 0;
    for (int i = Start; i >= 1; --i)
        if (Set[static_cast<unsigned char>(Line[i - 1])])
            return i;
    return 0;
}

std::size_t FindLineBreak(std::string_view Text, std::size_t From) noexcept
{
    // A From beyond the text skips every loop and gives Text.size().
    std::size_t i = From;
#if defined(__SSE2__)
    // Both bytes looked for at once, 16 at a time: one pass over the line whatever its length. Long
    // stretches without either go 64 bytes a step, with one test for the four pieces; the step that
    // holds a break tells where the first one is from the same four pieces.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto hit = [&](std::size_t At) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + At));
        return _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    };
    const auto bits = [](__m128i Hits) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(Hits)));
    };
    // Each 16-byte mask fills its own 16 bits of one 64-bit word, and countr_zero picks the
    // earliest hit. For example, if the first hit is byte 3 of b, that is bit 19, so the result is
    // i + 19.
    for (; i + 64 <= Text.size(); i += 64) {
        const __m128i a = hit(i), b = hit(i + 16), c = hit(i + 32), d = hit(i + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0)
            return i +
                   static_cast<std::size_t>(std::countr_zero(bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48));
    }
    // This handles what remains below 64 bytes, 16 at a time.
    for (; i + 16 <= Text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i));
        const auto hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        if (hits != 0)
            return i + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    // This handles the last bytes under 16, or the whole text when SSE2 is absent.
    for (; i < Text.size(); ++i)
        if (Text[i] == '\r' || Text[i] == '\n')
            return i;
    return Text.size();
}

std::size_t FindBytePair(const unsigned char* Data, std::size_t From, std::size_t To, unsigned char A, unsigned char B,
                         std::size_t Distance) noexcept
{
    std::size_t p = From;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(static_cast<char>(A));
    const __m128i b = _mm_set1_epi8(static_cast<char>(B));
    const auto both = [&](std::size_t At) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At + Distance));
        return _mm_and_si128(_mm_cmpeq_epi8(first, a), _mm_cmpeq_epi8(second, b));
    };
    // The To >= 32 test keeps To - 32 from wrapping around below zero. Each step tests positions p
    // to p + 31, all below To, and reads second bytes up to p + 31 + Distance.
    for (; To >= 32 && p <= To - 32; p += 32) {
        const __m128i low = both(p);
        const __m128i high = both(p + 16);
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
            const unsigned mask =
                static_cast<unsigned>(_mm_movemask_epi8(low)) | static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
            return p + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
    // A remainder of 16 to 31 positions gets one more 16-wide test; the scalar loop takes the
    // rest.
    if (p + 16 <= To) {
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(both(p)));
        if (mask != 0)
            return p + static_cast<std::size_t>(std::countr_zero(mask));
        p += 16;
    }
#endif
    for (; p < To; ++p)
        if (Data[p] == A && Data[p + Distance] == B)
            return p;
    return To;
}

std::size_t FindBytes(std::string_view Text, std::string_view Word, std::size_t From) noexcept
{
    const std::size_t size = Text.size(), length = Word.size();
    // Testing length against size - From avoids overflowing From + length.
    if (From > size || length > size - From)
        return size;
    if (length == 0)
        return From;
    const auto* data = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* word = reinterpret_cast<const unsigned char*>(Word.data());
    // Word's inner bytes, compared once both ends agree (short ones without a call).
    const auto same = [&](std::size_t At) {
        // Both end bytes already match, so only the length - 2 inner bytes are compared. With a
        // length of 1 or 2 the loop runs zero times and the match stands.
        const unsigned char* a = data + At + 1;
        const unsigned char* b = word + 1;
        if (length > 10)
            return std::memcmp(a, b, length - 2) == 0;
        for (std::size_t k = 0; k + 2 < length; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    };
    // For a size of 10 and a length of 3, end is 8; the last start is 7, which covers bytes 7 to
    // 9.
    const std::size_t end = size - length + 1; // the first place Word cannot start
    for (std::size_t i = From; i < end; ++i) {
        // With Distance length - 1, the farthest byte read is end - 1 + length - 1, which is size
        // - 1. When the inner bytes differ, ++i resumes the search just after this place.
        i = FindBytePair(data, i, end, word[0], word[length - 1], length - 1);
        if (i < end && same(i))
            return i;
    }
    return size;
}

std::string ExpandTabsSlice(std::string_view Text, int TabWidth, std::size_t First, std::size_t Count)
{
    std::string out;
    // A width below 2 advances a tab by one column, as TabsToSingleSpaces does.
    const std::size_t width = TabWidth < 2 ? 1 : static_cast<std::size_t>(TabWidth);
    const std::size_t end = First + Count;
    // A byte's column is never below its index, so no byte at or past end can reach the window.
    const std::size_t bytes = std::min(Text.size(), end);
    std::size_t column = 0; // output column of Text[i]
    std::size_t i = 0;
    while (i < bytes && column < end) {
        const void* tab = std::memchr(Text.data() + i, '\t', bytes - i);
        const std::size_t runEnd =
            tab != nullptr ? static_cast<std::size_t>(static_cast<const char*>(tab) - Text.data()) : bytes;
        const std::size_t run = runEnd - i;
        // The run fills columns column to column + run - 1. Take First 5, Count 4 (so end is 9),
        // column 3 and a run of 4: from is 2 and to is 4, so the run's bytes 2 and 3 give columns
        // 5 and 6.
        if (column + run > First) {
            const std::size_t from = First > column ? First - column : 0;
            const std::size_t to = std::min(run, end - column);
            if (to > from)
                out.append(Text.substr(i + from, to - from));
        }
        column += run;
        i = runEnd;
        if (i < bytes && column < end) { // a tab
            const std::size_t next = (column / width + 1) * width;
            // Only the tab's blanks inside [First, end) are kept. With a width of 4 at column 6,
            // next is 8, a is 6 and b is 8, which gives two blanks.
            const std::size_t a = std::max(column, First), b = std::min(next, end);
            if (b > a)
                out.append(b - a, ' ');
            column = next;
            ++i;
        }
    }
    return out;
}
