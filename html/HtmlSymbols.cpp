// The symbols of the HTML tokenizer: one byte-sized value space holding the tag start symbols, the end
// symbols of the first 51 tags, the attribute symbols and the special symbols, plus sets of symbols.
#include "html/HtmlSymbols.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

struct NameSym {
    std::string_view Name;
    Symb Sym;
};

#define KOVRA_ROW(name, text) NameSym{text, Symb::name},
constexpr NameSym kTags[] = {KOVRA_HTML_TAGS_WITH_END(KOVRA_ROW) KOVRA_HTML_TAGS_START_ONLY(KOVRA_ROW)};
constexpr NameSym kAttrs[] = {KOVRA_HTML_ATTRIBUTES(KOVRA_ROW) NameSym{"LINK", Symb::Link},
                              NameSym{"STYLE", Symb::Style}, NameSym{"SELECTED", Symb::Selected},
                              NameSym{"WRAP", Symb::Wrap}};
#undef KOVRA_ROW
static_assert(std::size(kTags) == 71);
static_assert(std::size(kAttrs) == 67);

constexpr int kWithEnd = 51;
constexpr int kFirstEnd = static_cast<int>(Symb::HtmlEnd);

// Tables sorted by name for binary search, built once.
template <std::size_t N>
std::array<NameSym, N> Sorted(const NameSym (&rows)[N])
{
    std::array<NameSym, N> a;
    std::copy(std::begin(rows), std::end(rows), a.begin());
    std::sort(a.begin(), a.end(), [](const NameSym& x, const NameSym& y) { return x.Name < y.Name; });
    return a;
}

template <std::size_t N>
Symb Lookup(const std::array<NameSym, N>& table, std::string_view name, Symb none) noexcept
{
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const NameSym& x, std::string_view n) { return x.Name < n; });
    return it != table.end() && it->Name == name ? it->Sym : none;
}

// Lower-case tag names by start symbol.
const std::array<std::string, 71>& LowerNames()
{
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
    return i < 71 ? std::string_view(LowerNames()[static_cast<std::size_t>(i)]) : std::string_view();
}

std::string_view TagNameOfEndSymbol(Symb S) noexcept
{
    const int i = static_cast<int>(S) - kFirstEnd;
    return i >= 0 && i < kWithEnd ? std::string_view(LowerNames()[static_cast<std::size_t>(i)]) : std::string_view();
}

Symb EndSymbolOf(Symb S) noexcept
{
    const int i = static_cast<int>(S);
    return i < kWithEnd ? static_cast<Symb>(kFirstEnd + i) : Symb::None;
}

Symb TagSymbolOf(std::string_view UpperName) noexcept
{
    static const auto table = Sorted(kTags);
    return Lookup(table, UpperName, Symb::UnknownTag);
}

Symb AttributeSymbolOf(std::string_view UpperName) noexcept
{
    static const auto table = Sorted(kAttrs);
    return Lookup(table, UpperName, Symb::UnknownAttr);
}

std::string_view SymbolName(Symb S) noexcept
{
    const int i = static_cast<int>(S);
    if (i < 71)
        return kTags[i].Name;
    if (i < kFirstEnd + kWithEnd)
        return kTags[i - kFirstEnd].Name;
    for (const NameSym& a : kAttrs)
        if (a.Sym == S)
            return a.Name;
    return {};
}
