// Small routines the editor's units share: integer helpers, tab expansion, character-set scans, line breaks.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

// A set of 8-bit characters (identifier characters, separators).
using TybCharSet = std::bitset<256>;

inline int Max(int a, int b) noexcept { return a > b ? a : b; }
inline int Min(int a, int b) noexcept { return a < b ? a : b; }
// lo when v < lo, else hi when v > hi, else v.
inline int ClampInt(int v, int lo, int hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
inline void SwapInt(int& a, int& b) noexcept
{
    const int t = a;
    a = b;
    b = t;
}

// True when Text holds a tab; Before receives the number of characters ahead of the first tab (all of
// them when there is none). False, with Before 0, for an empty text.
bool HasTab(std::string_view Text, int& Before) noexcept;

// Tab expanders. Each returns Text itself (moved, not copied) when it holds no tab; otherwise a new text
// sized in advance and filled in one pass. Output columns count from 0.
using TybTabExpander = std::string (*)(std::string Text, int TabWidth);
// Every tab becomes one blank.
std::string TabsToSingleSpaces(std::string Text, int TabWidth);
// Tabs advance to the next multiple of TabWidth, which must be a power of two (masking).
std::string ExpandTabsPow2(std::string Text, int TabWidth);
// Tabs advance to the next multiple of any positive TabWidth (division); below 1 a tab is one blank.
std::string ExpandTabs(std::string Text, int TabWidth);
// True for 2, 4, 8, ... 65536; false for everything else, 0 and 1 included.
bool IsPowerOfTwo(int n) noexcept;
// The expander that suits TabWidth: single blanks below 2, masking for powers of two, else division.
TybTabExpander PickTabExpander(int TabWidth) noexcept;

// The first 1-based position from Start onward whose character is in Set; 0 when there is none or when
// Start lies outside 1..length of Line.
int ScanForCharSet(std::string_view Line, int Start, const TybCharSet& Set) noexcept;
// The last 1-based position from Start back to 1 whose character is in Set; 0 as above.
int ScanBackForCharSet(std::string_view Line, int Start, const TybCharSet& Set) noexcept;

// The 0-based index of the first CR or LF at or after From, or Text.size() when there is none.
// NUL bytes are ordinary characters: text may hold them.
std::size_t FindLineBreak(std::string_view Text, std::size_t From = 0) noexcept;

// The 0-based index of the first occurrence of Word in Text at or after From, or Text.size() when there is
// none (an empty Word is found at From). The bytes themselves, as string_view::find compares them; places
// where Word's first and last bytes both stand are found by FindBytePair.
std::size_t FindBytes(std::string_view Text, std::string_view Word, std::size_t From = 0) noexcept;

// The first position P in [From, To) where Data[P] is A and Data[P + Distance] is B, or To (From <= To):
// thirty-two positions a step. Bytes up to To - 1 + Distance are read.
std::size_t FindBytePair(const unsigned char* Data, std::size_t From, std::size_t To, unsigned char A, unsigned char B,
                         std::size_t Distance) noexcept;

// Output columns First to First + Count - 1 of Text with its tabs expanded as PickTabExpander(TabWidth)
// would expand them, cut short where the text ends. Reads no byte at or beyond First + Count (every byte
// takes at least one column), so the cost follows the columns asked for, not the length of the line.
std::string ExpandTabsSlice(std::string_view Text, int TabWidth, std::size_t First, std::size_t Count);
