// The symbols of the HTML tokenizer: one byte-sized value space holding the tag start symbols, the end
// symbols of the first 51 tags, the attribute symbols and the special symbols, plus sets of symbols.
#include "html/HtmlSymbols.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct NameSym {
    std::string_view Name;
    Symb Sym;
};

#define KOVRA_ROW(name, text) NameSym{text, Symb::name},
// Rows follow the enum's order, with the tags that have an end symbol first, so a tag's row index
// equals its start symbol's value: Html is row 0 and TD is row 27.
constexpr NameSym kTags[] = {KOVRA_HTML_TAGS_WITH_END(KOVRA_ROW) KOVRA_HTML_TAGS_START_ONLY(KOVRA_ROW)};
// The last four rows map attribute names onto the symbol of the tag with the same name, so
// AttributeSymbolOf("STYLE") yields Symb::Style.
constexpr NameSym kAttrs[] = {KOVRA_HTML_ATTRIBUTES(KOVRA_ROW) NameSym{"LINK", Symb::Link},
                              NameSym{"STYLE", Symb::Style}, NameSym{"SELECTED", Symb::Selected},
                              NameSym{"WRAP", Symb::Wrap}};
#undef KOVRA_ROW
// LowerNames and SymbolName index by these counts, so the tables must keep 71 tag rows and 67
// attribute rows.
static_assert(std::size(kTags) == 71);
static_assert(std::size(kAttrs) == 67);

constexpr int kWithEnd = 51;
// End symbols follow the 71 start symbols, so row i's end symbol is kFirstEnd + i, that is 71 + i;
// TD's end symbol is 98.
constexpr int kFirstEnd = static_cast<int>(Symb::HtmlEnd);

// Names indexed by their first letter and their length: a lookup compares only the few names of that
// shape. Built once.
class TNameIndex {
public:
    template <std::size_t N>
    explicit TNameIndex(const NameSym (&rows)[N])
    {
        // Sorting a copy by key makes the names of one key contiguous, so one first index and one
        // count describe each bucket.
        std::array<NameSym, N> sorted;
        std::copy(std::begin(rows), std::end(rows), sorted.begin());
        std::sort(sorted.begin(), sorted.end(),
                  [](const NameSym& x, const NameSym& y) { return Key(x.Name) < Key(y.Name); });
        FNames.assign(sorted.begin(), sorted.end());
        // Walking from the back leaves the lowest index of each key in FFirst. A key with no names
        // keeps first 0 and count 0, so Find's loop does not run for it. Indices are bytes, so a
        // table can hold at most 256 rows.
        for (std::size_t i = FNames.size(); i-- > 0;)
            FFirst[Key(FNames[i].Name)] = static_cast<uint8_t>(i);
        for (const NameSym& n : FNames)
            ++FCount[Key(n.Name)];
    }
    // "TD" has key 19 * 16 + 2 = 306 and is compared only with TD, TH, TR and TT. The match is
    // exact and case-sensitive, and no match gives None.
    Symb Find(std::string_view Name, Symb None) const noexcept
    {
        const std::size_t k = Key(Name);
        for (std::size_t i = FFirst[k], end = i + FCount[k]; i < end; ++i)
            if (FNames[i].Name == Name)
                return FNames[i].Sym;
        return None;
    }

private:
    static constexpr std::size_t kLengths = 16;
    static std::size_t Key(std::string_view Name) noexcept
    {
        const char c = Name.empty() ? 0 : Name[0];
        // Every stored name begins with an upper-case letter, so a name starting with anything
        // else lands in the empty bucket 26 and is not found.
        const std::size_t letter = c >= 'A' && c <= 'Z' ? static_cast<std::size_t>(c - 'A') : 26;
        // Lengths of 15 and more share the last length slot; the largest key is 26 * 16 + 15 =
        // 431, within the 432 entries.
        return letter * kLengths + std::min(Name.size(), kLengths - 1);
    }
    std::vector<NameSym> FNames;
    std::array<uint8_t, 27 * kLengths> FFirst{};
    std::array<uint8_t, 27 * kLengths> FCount{};
};

// Lower-case tag names by start symbol.
const std::array<std::string, 71>& LowerNames()
{
    // Built on the first call. Entry i is row i with A-Z moved to a-z; other characters are kept
    // as they are.
    static const std::array<std::string, 71> names = [] {
        std::array<std::string, 71> a;
        for (std::size_t i = 0; i < 71; ++i) {
            std::string s(kTags[i].Name);
            for (char& c : s)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            a[i] = s;
        }
        return a;
    }();
    return names;
}

} // namespace

std::string_view TagNameOfSymbol(Symb S) noexcept
{
    const int i = static_cast<int>(S);
    // Values 0 to 70 are the start symbols; end, attribute and special symbols give an empty view.
    return i < 71 ? std::string_view(LowerNames()[static_cast<std::size_t>(i)]) : std::string_view();
}

std::string_view TagNameOfEndSymbol(Symb S) noexcept
{
    const int i = static_cast<int>(S) - kFirstEnd;
    // TDEnd (98) gives row 27, "td". Values below HtmlEnd give a negative row and, like values
    // past the 51 end symbols, yield an empty view.
    return i >= 0 && i < kWithEnd ? std::string_view(LowerNames()[static_cast<std::size_t>(i)]) : std::string_view();
}

Symb EndSymbolOf(Symb S) noexcept
{
    const int i = static_cast<int>(S);
    // Only the first 51 rows have end symbols: Table (26) gives 97, while LI (51) and every later
    // value give None.
    return i < kWithEnd ? static_cast<Symb>(kFirstEnd + i) : Symb::None;
}

Symb TagSymbolOf(std::string_view UpperName) noexcept
{
    // Built on the first call and then shared; the name must already be upper case.
    static const TNameIndex index(kTags);
    return index.Find(UpperName, Symb::UnknownTag);
}

Symb AttributeSymbolOf(std::string_view UpperName) noexcept
{
    static const TNameIndex index(kAttrs);
    return index.Find(UpperName, Symb::UnknownAttr);
}

std::string_view SymbolName(Symb S) noexcept
{
    const int i = static_cast<int>(S);
    if (i < 71)
        return kTags[i].Name;
    // An end symbol yields its start tag's upper-case name, so HtmlEnd gives "HTML".
    if (i < kFirstEnd + kWithEnd)
        return kTags[i - kFirstEnd].Name;
    // Attributes are found by a linear search; special symbols such as Text or Eof match nothing
    // and give an empty view.
    for (const NameSym& a : kAttrs)
        if (a.Sym == S)
            return a.Name;
    return {};
}
