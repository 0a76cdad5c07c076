// The style of one HTML element (TProperties: 51 property slots with their set flags), the colour parser
// with its named-colour table, length and font-size units, box conversions and font construction.
#include "html/StyleProps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "html/HtmlSupport.h"
#include "platform/core/PasString.h"

namespace {

using html::RoundToInt;

// ORDER: TPropIndex 0-41.
constexpr const char* kPropNames[CssPropCount] = {
    "font-family",
    "font-size",
    "font-style",
    "font-weight",
    "text-align",
    "text-decoration",
    "border-style",
    "color",
    "background-color",
    "border-color",
    "margin-top",
    "margin-right",
    "margin-bottom",
    "margin-left",
    "padding-top",
    "padding-right",
    "padding-bottom",
    "padding-left",
    "border-top-width",
    "border-right-width",
    "border-bottom-width",
    "border-left-width",
    "border-top-style",
    "border-right-style",
    "border-bottom-style",
    "border-left-style",
    "width",
    "height",
    "top",
    "left",
    "visibility",
    "line-height",
    "background-image",
    "background-position",
    "background-repeat",
    "vertical-align",
    "position",
    "z-index",
    "list-style-type",
    "list-style-image",
    "float",
    "clear",
};

// The CSS names with their indexes, sorted by name (byte order) once, at compile time.
struct TPropName {
    std::string_view Name;
    // The slot index, which is the name's position in kPropNames.
    int Index;
};
// Pairs every name with its slot index and sorts the pairs with the ordinary string_view
// comparison, so PropertyIndex can binary-search them; running std::sort in a constant expression
// needs C++20.
constexpr std::array<TPropName, CssPropCount> SortedPropNames()
{
    std::array<TPropName, CssPropCount> rows{};
    for (int i = 0; i < CssPropCount; ++i)
        rows[static_cast<std::size_t>(i)] = {kPropNames[i], i};
    std::sort(rows.begin(), rows.end(), [](const TPropName& a, const TPropName& b) { return a.Name < b.Name; });
    return rows;
}
constexpr std::array<TPropName, CssPropCount> kPropsByName = SortedPropNames();

// Turns a colour written as 0xRRGGBB into the TColor layout, with red in the low byte and blue in
// bits 16-23: Rgb(0x123456) gives 0x563412. The tables below are written in the familiar order and
// stored swapped by this.
constexpr TColor Rgb(uint32_t RRGGBB) noexcept
{
    return static_cast<TColor>(((RRGGBB & 0xFF) << 16) | (RRGGBB & 0xFF00) | ((RRGGBB >> 16) & 0xFF));
}

// The named colours, 141 entries (crimson is DC143C).
constexpr TNamedColor kColors[] = {
    {"transparent", NoColor},
    {"black", Rgb(0x000000)},
    {"maroon", Rgb(0x800000)},
    {"green", Rgb(0x008000)},
    {"olive", Rgb(0x808000)},
    {"navy", Rgb(0x000080)},
    {"purple", Rgb(0x800080)},
    {"teal", Rgb(0x008080)},
    {"gray", Rgb(0x808080)},
    {"silver", Rgb(0xC0C0C0)},
    {"red", Rgb(0xFF0000)},
    {"lime", Rgb(0x00FF00)},
    {"yellow", Rgb(0xFFFF00)},
    {"blue", Rgb(0x0000FF)},
    {"fuchsia", Rgb(0xFF00FF)},
    {"aqua", Rgb(0x00FFFF)},
    {"white", Rgb(0xFFFFFF)},
    {"aliceblue", Rgb(0xF0F8FF)},
    {"antiquewhite", Rgb(0xFAEBD7)},
    {"aquamarine", Rgb(0x7FFFD4)},
    {"azure", Rgb(0xF0FFFF)},
    {"beige", Rgb(0xF5F5DC)},
    {"bisque", Rgb(0xFFE4C4)},
    {"blanchedalmond", Rgb(0xFFEBCD)},
    {"blueviolet", Rgb(0x8A2BE2)},
    {"brown", Rgb(0xA52A2A)},
    {"burlywood", Rgb(0xDEB887)},
    {"cadetblue", Rgb(0x5F9EA0)},
    {"chartreuse", Rgb(0x7FFF00)},
    {"chocolate", Rgb(0xD2691E)},
    {"coral", Rgb(0xFF7F50)},
    {"cornflowerblue", Rgb(0x6495ED)},
    {"cornsilk", Rgb(0xFFF8DC)},
    {"crimson", Rgb(0xDC143C)},
    {"cyan", Rgb(0x00FFFF)},
    {"darkblue", Rgb(0x00008B)},
    {"darkcyan", Rgb(0x008B8B)},
    {"darkgoldenrod", Rgb(0xB8860B)},
    {"darkgray", Rgb(0xA9A9A9)},
    {"darkgreen", Rgb(0x006400)},
    {"darkkhaki", Rgb(0xBDB76B)},
    {"darkmagenta", Rgb(0x8B008B)},
    {"darkolivegreen", Rgb(0x556B2F)},
    {"darkorange", Rgb(0xFF8C00)},
    {"darkorchid", Rgb(0x9932CC)},
    {"darkred", Rgb(0x8B0000)},
    {"darksalmon", Rgb(0xE9967A)},
    {"darkseagreen", Rgb(0x8FBC8F)},
    {"darkslateblue", Rgb(0x483D8B)},
    {"darkslategray", Rgb(0x2F4F4F)},
    {"darkturquoise", Rgb(0x00CED1)},
    {"darkviolet", Rgb(0x9400D3)},
    {"deeppink", Rgb(0xFF1493)},
    {"deepskyblue", Rgb(0x00BFFF)},
    {"dimgray", Rgb(0x696969)},
    {"dodgerblue", Rgb(0x1E90FF)},
    {"firebrick", Rgb(0xB22222)},
    {"floralwhite", Rgb(0xFFFAF0)},
    {"forestgreen", Rgb(0x228B22)},
    {"gainsboro", Rgb(0xDCDCDC)},
    {"ghostwhite", Rgb(0xF8F8FF)},
    {"gold", Rgb(0xFFD700)},
    {"goldenrod", Rgb(0xDAA520)},
    {"greenyellow", Rgb(0xADFF2F)},
    {"honeydew", Rgb(0xF0FFF0)},
    {"hotpink", Rgb(0xFF69B4)},
    {"indianred", Rgb(0xCD5C5C)},
    {"indigo", Rgb(0x4B0082)},
    {"ivory", Rgb(0xFFFFF0)},
    {"khaki", Rgb(0xF0E68C)},
    {"lavender", Rgb(0xE6E6FA)},
    {"lavenderblush", Rgb(0xFFF0F5)},
    {"lawngreen", Rgb(0x7CFC00)},
    {"lemonchiffon", Rgb(0xFFFACD)},
    {"lightblue", Rgb(0xADD8E6)},
    {"lightcoral", Rgb(0xF08080)},
    {"lightcyan", Rgb(0xE0FFFF)},
    {"lightgoldenrodyellow", Rgb(0xFAFAD2)},
    {"lightgreen", Rgb(0x90EE90)},
    {"lightgrey", Rgb(0xD3D3D3)},
    {"lightpink", Rgb(0xFFB6C1)},
    {"lightsalmon", Rgb(0xFFA07A)},
    {"lightseagreen", Rgb(0x20B2AA)},
    {"lightskyblue", Rgb(0x87CEFA)},
    {"lightslategray", Rgb(0x778899)},
    {"lightsteelblue", Rgb(0xB0C4DE)},
    {"lightyellow", Rgb(0xFFFFE0)},
    {"limegreen", Rgb(0x32CD32)},
    {"linen", Rgb(0xFAF0E6)},
    {"magenta", Rgb(0xFF00FF)},
    {"mediumaquamarine", Rgb(0x66CDAA)},
    {"mediumblue", Rgb(0x0000CD)},
    {"mediumorchid", Rgb(0xBA55D3)},
    {"mediumpurple", Rgb(0x9370DB)},
    {"mediumseagreen", Rgb(0x3CB371)},
    {"mediumslateblue", Rgb(0x7B68EE)},
    {"mediumspringgreen", Rgb(0x00FA9A)},
    {"mediumturquoise", Rgb(0x48D1CC)},
    {"mediumvioletred", Rgb(0xC71585)},
    {"midnightblue", Rgb(0x191970)},
    {"mintcream", Rgb(0xF5FFFA)},
    {"mistyrose", Rgb(0xFFE4E1)},
    {"moccasin", Rgb(0xFFE4B5)},
    {"navajowhite", Rgb(0xFFDEAD)},
    {"oldlace", Rgb(0xFDF5E6)},
    {"olivedrab", Rgb(0x6B8E23)},
    {"orange", Rgb(0xFFA500)},
    {"orangered", Rgb(0xFF4500)},
    {"orchid", Rgb(0xDA70D6)},
    {"palegoldenrod", Rgb(0xEEE8AA)},
    {"palegreen", Rgb(0x98FB98)},
    {"paleturquoise", Rgb(0xAFEEEE)},
    {"palevioletred", Rgb(0xDB7093)},
    {"papayawhip", Rgb(0xFFEFD5)},
    {"peachpuff", Rgb(0xFFDAB9)},
    {"peru", Rgb(0xCD853F)},
    {"pink", Rgb(0xFFC0CB)},
    {"plum", Rgb(0xDDA0DD)},
    {"powderblue", Rgb(0xB0E0E6)},
    {"rosybrown", Rgb(0xBC8F8F)},
    {"royalblue", Rgb(0x4169E1)},
    {"saddlebrown", Rgb(0x8B4513)},
    {"salmon", Rgb(0xFA8072)},
    {"sandybrown", Rgb(0xF4A460)},
    {"seagreen", Rgb(0x2E8B57)},
    {"seashell", Rgb(0xFFF5EE)},
    {"sienna", Rgb(0xA0522D)},
    {"skyblue", Rgb(0x87CEEB)},
    {"slateblue", Rgb(0x6A5ACD)},
    {"slategray", Rgb(0x708090)},
    {"snow", Rgb(0xFFFAFA)},
    {"springgreen", Rgb(0x00FF7F)},
    {"steelblue", Rgb(0x4682B4)},
    {"tan", Rgb(0xD2B48C)},
    {"thistle", Rgb(0xD8BFD8)},
    {"tomato", Rgb(0xFF6347)},
    {"turquoise", Rgb(0x40E0D0)},
    {"violet", Rgb(0xEE82EE)},
    {"wheat", Rgb(0xF5DEB3)},
    {"whitesmoke", Rgb(0xF5F5F5)},
    {"yellowgreen", Rgb(0x9ACD32)},
};

// The named colours sorted by name (byte order) once, at compile time, for a binary search.
struct TColorName {
    std::string_view Name;
    TColor Value;
};
// Copies kColors into name/value pairs and sorts them so ParseHtmlColor can use lower_bound;
// kColors itself keeps its declared order, which NamedColors hands out.
constexpr std::array<TColorName, std::size(kColors)> SortedColorNames()
{
    std::array<TColorName, std::size(kColors)> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {kColors[i].Name, kColors[i].Value};
    std::sort(rows.begin(), rows.end(), [](const TColorName& a, const TColorName& b) { return a.Name < b.Name; });
    return rows;
}
constexpr std::array<TColorName, std::size(kColors)> kColorsByName = SortedColorNames();
// The count is checked at compile time, so adding or removing a name without changing this number
// fails the build.
static_assert(std::size(kColors) == 141);

// One rgb() component: an integer, or a real followed by '%' (x 2.55); clamped to 0..255.
int RgbComponent(std::string_view Text)
{
    // Surrounding blanks are trimmed first, so "rgb( 10 , 20 , 30 )" reads the same as without
    // them.
    const std::string s = Trim(Text);
    double v = 0;
    // A text that fails to parse, in either branch, leaves v at 0, so a bad component becomes 0
    // instead of rejecting the colour.
    if (!s.empty() && s.back() == '%') {
        double pct = 0;
        if (html::TextToReal(std::string_view(s).substr(0, s.size() - 1), pct))
            v = pct * 255 / 100; // exact for whole percentages: 50% gives 127.5, rounded to 128
    } else {
        int64_t i = 0;
        if (html::TextToInteger(s, i))
            v = static_cast<double>(i);
    }
    // Rounding comes before clamping: "120%" gives 306, stored as 255, and "-5" gives 0.
    return std::clamp(RoundToInt(v), 0, 255);
}

// The last text ParseHtmlColor accepted, already trimmed and lowercased, with the colour it
// produced; Valid stays false until the first success.
struct ColorCache {
    bool Valid = false;
    std::string Text;
    TColor Color = 0;
};
// A single function-local instance, shared by every ParseHtmlColor call.
ColorCache& TheColorCache()
{
    static ColorCache cache;
    return cache;
}

// Splits a length into its number and its unit: the number stops at the first character it cannot use,
// an 'e' included.
struct NumberAndUnit {
    double N = 0;
    std::string_view Unit;
};
// ReadDecimal returns how many characters it consumed, and everything after them is the unit:
// "2em" gives the number 2 and the unit "em".
NumberAndUnit SplitNumber(std::string_view Text) noexcept
{
    NumberAndUnit r;
    const std::size_t used = html::ReadDecimal(Text, false, r.N);
    r.Unit = Text.substr(used);
    return r;
}

// Used when a TStyleContext has no Fonts: it reports the requested name as the selected face, so
// BuildFont keeps the first family of a list, and it derives the em height from the point size
// alone.
class DefaultFontResolver final : public TFontResolver {
public:
    std::string SelectedFace(const TFontInfo& Font) override { return Font.Name; }
    int EmHeight(const TFontInfo& Font) override
    {
        // Points to pixels at the screen resolution, at least 1: 12 pt at 96 PPI gives 16.
        return std::max(1, RoundToInt(Font.Size * HtmlModule().ScreenPPI / 72.0));
    }
};

DefaultFontResolver theDefaultResolver;
const TStyleContext theDefaultContext;

// True only for a text value equal to S; integers and unassigned values never match.
bool IsText(const TPropValue& V, std::string_view S) { return V.IsText() && V.AsText() == S; }

} // namespace

// ---------------------------------------------------------------------------------------------

const std::string& TPropValue::AsText() const noexcept
{
    // Returned for non-text values, so readers can compare AsText() against a keyword without
    // first checking the kind of value.
    static const std::string empty;
    return IsText() ? FData.Text->Value : empty;
}

TFontResolver& TStyleContext::Resolver() const noexcept { return Fonts ? *Fonts : theDefaultResolver; }
const TStyleContext& DefaultStyleContext() noexcept { return theDefaultContext; }

// Returns the table in its declared order, not the sorted copy.
std::span<const TNamedColor> NamedColors() noexcept { return kColors; }

bool ParseHtmlColor(std::string_view Text, bool NeedHash, TColor& Color)
{
    // Cleared first so every failing path leaves Color at 0.
    Color = 0;
    // Lowercasing makes names and hex digits case-insensitive: "Red" and "#FF0000" are both
    // accepted.
    const std::string s = LowerCase(Trim(Text));
    ColorCache& cache = TheColorCache();
    // A one-entry cache of the last success; it does not look at NeedHash.
    if (cache.Valid && s == cache.Text) {
        Color = cache.Color;
        return true;
    }
    bool found = false;
    TColor c = 0;
    // Name lookup is skipped for text starting with '#' or holding "rgb(", which go to the parsers
    // below.
    if (!s.empty() && s[0] != '#' && s.find("rgb(") == std::string::npos) {
        const auto it = std::lower_bound(kColorsByName.begin(), kColorsByName.end(), std::string_view(s),
                                         [](const TColorName& row, std::string_view name) { return row.Name < name; });
        // lower_bound finds the first name not less than s; the match must be exact, so a prefix
        // such as "dark" is rejected.
        if (it != kColorsByName.end() && it->Name == s) {
            // Named colours are stored without PalRelative, while the rgb() and hex results below
            // carry it; "transparent" yields NoColor.
            c = it->Value;
            found = true;
        }
    }
    if (!found) {
        // Any "rgb" in the text selects this path, and the components are read between the first
        // '(' after it and the next ')'.
        const std::size_t rgb = s.find("rgb");
        if (rgb != std::string::npos) {
            const std::string_view rest = std::string_view(s).substr(rgb + 3);
            const std::size_t open = rest.find('(');
            const std::size_t close = open == std::string_view::npos ? open : rest.find(')', open);
            // Also reached when '(' is missing, because close is then npos as well.
            if (close == std::string_view::npos)
                return false;
            std::string_view inside = rest.substr(open + 1, close - open - 1);
            int comp[3] = {0, 0, 0};
            // Up to three comma-separated pieces are read; missing ones stay 0 and a fourth or
            // later piece is ignored, so "rgb(255)" is pure red.
            for (int k = 0; k < 3 && !inside.empty(); ++k) {
                const std::size_t comma = inside.find(',');
                comp[k] = RgbComponent(inside.substr(0, comma));
                inside = comma == std::string_view::npos ? std::string_view() : inside.substr(comma + 1);
            }
            // Red goes to the low byte, as in Rgb: "rgb(255,0,0)" gives 0x0000FF with PalRelative
            // added.
            c = (comp[2] << 16 | comp[1] << 8 | comp[0]) | PalRelative;
        } else {
            // The last '#' counts, and whatever precedes it is dropped.
            const std::size_t hash = s.rfind('#');
            // Without a '#', bare hex digits are accepted only when NeedHash is false, which is
            // how StoreProperty calls it, so "ff0000" parses there.
            if (hash == std::string::npos && NeedHash)
                return false;
            std::string hex =
                Trim(hash == std::string::npos ? std::string_view(s) : std::string_view(s).substr(hash + 1));
            if (hex.empty())
                return false;
            // Texts of one to three digits have each digit doubled: "f00" becomes "ff0000" and
            // "ab" becomes "aabb", read as 0x00AABB.
            if (hex.size() < 4) {
                std::string doubled;
                for (char ch : hex)
                    doubled.append(2, ch);
                hex = doubled;
            }
            // Unsigned accumulation keeping the low 24 bits, so long texts cannot overflow.
            uint32_t v = 0;
            for (char ch : hex) {
                const int d = HexDigitValue(ch);
                if (d < 0)
                    return false;
                // Only the last six digits survive the mask: "#11223344" gives 0x223344. Any
                // non-hex character, an inner blank included, fails the whole parse.
                v = ((v << 4) | static_cast<uint32_t>(d)) & 0xFFFFFF;
            }
            c = Rgb(v) | PalRelative;
        }
    }
    // The cache is refreshed only on success, so a rejected text is parsed again on every call.
    cache.Valid = true;
    cache.Text = s;
    cache.Color = c;
    Color = c;
    return true;
}

// Returns pixels. Absolute units go through the screen PPI (12pt at 96 PPI is 16), em and ex use
// the caller's sizes, and % takes a share of Base ("50%" of 400 is 200). A bare number is pixels,
// or with Relative a multiple of Base ("1.5" with Base 16 gives 24). Any other unit returns
// Default as given.
int ConvertLength(std::string_view Text, bool Relative, int Base, int Default, int ExSize, int EmSize)
{
    const NumberAndUnit nu = SplitNumber(Text);
    const double n = nu.N;
    const double ppi = HtmlModule().ScreenPPI;
    const std::string_view u = nu.Unit;
    double v;
    if (u == "in")
        v = ppi * n;
    else if (u == "cm")
        v = ppi * n / 2.54;
    else if (u == "mm")
        v = ppi * n / 25.4;
    else if (u == "pt")
        v = n * ppi / 72;
    else if (u == "px")
        v = n;
    else if (u == "pc")
        v = n * ppi / 6;
    else if (u == "em")
        v = EmSize * n;
    else if (u == "ex")
        v = ExSize * n;
    else if (u == "%")
        v = Base * n / 100;
    else if (!u.empty())
        return Default;
    else
        v = Relative ? Base * n : n;
    return RoundToInt(v);
}

// Returns points. Absolute units use 72 points per inch; em, ex and % scale Base, ex as half an
// em; a bare number or px is converted from pixels at the screen PPI (16 at 96 PPI gives 12).
// Keywords have no digits, so the whole text reaches u: smaller and larger scale Base, the
// absolute sizes scale DefSize with "small" equal to it ("medium" with 10 gives 12). Any other
// text returns DefSize.
double ConvertFontSize(std::string_view Text, double Base, double DefSize)
{
    const NumberAndUnit nu = SplitNumber(Text);
    const double n = nu.N;
    const double def = DefSize;
    const std::string_view u = nu.Unit;
    if (u == "in")
        return 72 * n;
    if (u == "cm")
        return 72 * n / 2.54;
    if (u == "mm")
        return 72 * n / 25.4;
    if (u == "pt")
        return n;
    if (u == "pc")
        return 12 * n;
    if (u == "em")
        return n * Base;
    if (u == "ex")
        return n * Base / 2;
    if (u == "%")
        return n * Base / 100;
    if (u == "smaller")
        return 0.75 * Base;
    if (u == "larger")
        return 1.25 * Base;
    if (u == "xx-small")
        return def / 1.5;
    if (u == "x-small")
        return def / 1.2;
    if (u == "small")
        return def;
    if (u == "medium")
        return 1.2 * def;
    if (u == "large")
        return 1.5 * def;
    if (u == "x-large")
        return 2 * def;
    if (u == "xx-large")
        return 3 * def;
    if (u.empty() || u == "px")
        return 72 * n / HtmlModule().ScreenPPI;
    return def;
}

// Skips the first four characters as the "url(" prefix, cuts at the first ')', then strips one
// pair of matching quotes: "url('a.png')" gives "a.png". Texts of four characters or fewer, such
// as "none", give an empty string.
std::string UrlOfValue(std::string_view Value)
{
    std::string_view s = Value.size() > 4 ? Value.substr(4) : std::string_view();
    const std::size_t close = s.find(')');
    if (close != std::string_view::npos)
        s = s.substr(0, close);
    if (s.size() > 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// ---------------------------------------------------------------------------------------------

TProperties::TProperties()
{
    // Box slots from margin-top through left start as IntNull, the marker the box converters read
    // as not set; z-index starts at 0. TRuleValues::Fresh takes its defaults from this
    // constructor.
    for (int i = piMarginTop; i <= piLeft; ++i)
        Props[i] = IntNull;
    Props[piZIndex] = int32_t(0);
}

void TProperties::InheritFrom(const TProperties& Parent)
{
    // Slots that already hold their value are left alone: a reused entry mostly held a sibling, with
    // the same inherited texts and unset boxes.
    static constexpr int others[] = {piBorderStyle, piBackgroundColor, piBorderColor, 32, 33, 34, 35, 36, piFloat,
                                     piClear};
    // The three groups must add up to PropCount, so a new slot placed in none of them fails to
    // compile.
    static_assert(InheritedProps.size() + std::size(others) + (piLeft - piMarginTop + 1) == PropCount);
    for (int i : InheritedProps)
        if (!Props[i].IsSameAs(Parent.Props[i]))
            Props[i] = Parent.Props[i];
    static const TPropValue unset(IntNull);
    // Box slots go back to unset: margins, paddings, borders, sizes and offsets are not inherited.
    for (int i = piMarginTop; i <= piLeft; ++i)
        if (!Props[i].IsSameAs(unset))
            Props[i] = unset;
    for (int i : others)
        if (!Props[i].IsUnassigned())
            Props[i].Clear();
    // Nothing counts as set by this element until its own rules run, which AssignIfUnset,
    // Reinherit and the colour getters rely on.
    PropSet.fill(false);
    PropTag.clear();
    PropClass.clear();
    PropID.clear();
    PropPseudo.clear();
    RunBackground = Parent.RunBackground;
    Charset = Parent.Charset;
    // Context must be assigned before the em size below, because both Resolver() and BuildFont
    // read it.
    Context = Parent.Context;
    // A zero height would make later divisions by the em size fail: at least one pixel. The font is the
    // parent's: every value it is built from was just copied.
    EmSize = std::max(1, Context->Resolver().EmHeight(Parent.KeepFont ? Parent.KeptFont() : BuildFont()));
    // Integer half of the em height: 16 gives 8, and an em of 1 gives an ex of 0.
    ExSize = EmSize / 2;
}

// Fills every slot this element did not set itself from Other; PropSet is not touched, so the
// copied values still count as not set.
void TProperties::Reinherit(const TProperties& Other)
{
    for (int i = 0; i < PropCount; ++i)
        if (!PropSet[i])
            Props[i] = Other.Props[i];
}

// Copies the slot values only; PropSet, the selector texts, Charset and Context are left alone.
void TProperties::CopyProperties(const TProperties& Other) { Props = Other.Props; }

void TProperties::CopyProperties(const TStyleRule& Rule)
{
    // Every slot first returns to the constructor's default, so slots the rule does not name keep
    // nothing from an earlier use of this entry.
    for (int i = 0; i < PropCount; ++i)
        Props[i] = TRuleValues::Fresh(i);
    for (const TRuleValues::TEntry& e : Rule.Props.Entries())
        Props[e.Index] = e.Value;
}

void TProperties::CopyDefaults(const TProperties& Other)
{
    CopyProperties(Other);
    Charset = Other.Charset;
    Context = Other.Context;
    // Marks the entry as built from defaults instead of a tag.
    PropTag = "default";
}

void TProperties::CopyDefaults(const TStyleRule& Defaults)
{
    CopyProperties(Defaults);
    Charset = Defaults.Charset;
    Context = Defaults.Context;
    PropTag = "default";
}

const TPropValue& TRuleValues::Fresh(int Index) noexcept
{
    // A static default-constructed TProperties supplies the defaults, so they match the
    // constructor: IntNull for the box slots and 0 for z-index.
    static const TProperties fresh;
    return fresh.Props[static_cast<std::size_t>(Index)];
}

const TPropValue& TRuleValues::operator[](int Index) const noexcept
{
    // Entries are kept sorted by Index for this binary search; a slot the rule never named reads
    // as the fresh default, so a rule behaves like a full property set while storing only what it
    // names.
    auto it =
        std::lower_bound(FEntries.begin(), FEntries.end(), Index, [](const TEntry& E, int I) { return E.Index < I; });
    return it != FEntries.end() && it->Index == Index ? it->Value : Fresh(Index);
}

TPropValue& TRuleValues::operator[](int Index)
{
    auto it =
        std::lower_bound(FEntries.begin(), FEntries.end(), Index, [](const TEntry& E, int I) { return E.Index < I; });
    if (it == FEntries.end() || it->Index != Index)
        it = FEntries.insert(it, TEntry{static_cast<uint8_t>(Index), Fresh(Index)});
    return it->Value;
}

void TProperties::AssignIfUnset(int Index, const TPropValue& Value)
{
    // The first assignment wins: a slot already set, or an index outside 0..PropCount-1, is left
    // as it is.
    if (Index < 0 || Index >= PropCount || PropSet[Index])
        return;
    Props[Index] = Value;
    PropSet[Index] = true;
}

namespace {

// Stores Text into slot Index of Props (the slots of an entry or of a rule).
template <class TSlots>
void StoreProperty(TSlots& Props, int Index, std::string_view Text)
{
    // Indexes outside the slot range are ignored.
    if (Index < 0 || Index >= PropCount)
        return;
    TColor c = 0;
    switch (Index) {
    case piBorderStyle:
        // The shorthand also writes all four sides.
        Props[piBorderStyle] = Text;
        for (int i = piBorderTopStyle; i <= piBorderLeftStyle; ++i)
            Props[i] = Text;
        return;
    case piBorderTopStyle:
    case piBorderRightStyle:
    case piBorderBottomStyle:
    case piBorderLeftStyle:
        Props[Index] = Text;
        // A side's style also overwrites the shorthand slot, so the last side written decides what
        // HasBorderStyle sees.
        Props[piBorderStyle] = Text;
        return;
    // An unreadable colour becomes 0, while the background and border colours below fall back to
    // NoColor.
    case piColor: Props[Index] = ParseHtmlColor(Text, false, c) ? c : TColor(0); return;
    case piBackgroundColor:
    case piBorderColor: Props[Index] = ParseHtmlColor(Text, false, c) ? c : NoColor; return;
    case piVisibility:
        // Only these two words are stored, 2 for visible and 1 for hidden; any other text leaves
        // the slot untouched.
        if (Text == "visible")
            Props[Index] = int32_t(2);
        else if (Text == "hidden")
            Props[Index] = int32_t(1);
        return;
    default: Props[Index] = Text;
    }
}

} // namespace

void TProperties::SetProperty(int Index, std::string_view Text) { StoreProperty(Props, Index, Text); }

// Returns the slot bits an !important declaration on Index covers, mirroring StoreProperty's
// coupling of the border-style shorthand with its sides: piBorderTopStyle gives its own bit plus
// the shorthand's. Indexes outside the CSS names give 0.
uint64_t TProperties::ImportantSlots(int Index) noexcept
{
    if (Index < 0 || Index >= CssPropCount)
        return 0;
    constexpr uint64_t sides = uint64_t{1} << piBorderTopStyle | uint64_t{1} << piBorderRightStyle |
                               uint64_t{1} << piBorderBottomStyle | uint64_t{1} << piBorderLeftStyle;
    const uint64_t slot = uint64_t{1} << Index;
    if (Index == piBorderStyle)
        return slot | sides;
    if ((slot & sides) != 0)
        return slot | uint64_t{1} << piBorderStyle;
    return slot;
}

void TStyleRule::SetProperty(int Index, std::string_view Text) { StoreProperty(Props, Index, Text); }

void TProperties::SetPropertyByName(std::string_view Name, std::string_view Text)
{
    const int i = PropertyIndex(Name);
    if (i >= 0)
        SetProperty(i, Text);
}

int TProperties::PropertyIndex(std::string_view Name) noexcept
{
    // Binary search over the sorted names; the match is exact and case-sensitive, so "Color" gives
    // -1 and SetPropertyByName then ignores it.
    const auto it = std::lower_bound(kPropsByName.begin(), kPropsByName.end(), Name,
                                     [](const TPropName& row, std::string_view n) { return row.Name < n; });
    return it != kPropsByName.end() && it->Name == Name ? it->Index : -1;
}

const char* TProperties::PropertyName(int Index) noexcept
{
    // Negative indexes and slots past the CSS names give an empty string.
    return Index >= 0 && Index < CssPropCount ? kPropNames[Index] : "";
}

// ---------------------------------------------------------------------------------------------
// Readers

bool TProperties::GetBackgroundImage(std::string& URL) const
{
    const TPropValue& v = Props[piBackgroundImage];
    // A slot without text means no background-image was given, reported as false.
    if (!v.IsText())
        return false;
    // "none" is an explicit answer: true with an empty URL.
    if (v.AsText() == "none") {
        URL.clear();
        return true;
    }
    URL = UrlOfValue(v.AsText());
    // True only when url() yielded something.
    return !URL.empty();
}

void TProperties::GetBackgroundPos(int, int, TBackgroundPos& Pos) const
{
    // The two int parameters are not used.
    Pos = TBackgroundPos{};
    const TPropValue& v = Props[piBackgroundPosition];
    if (v.IsText()) {
        const std::string s = Trim(v.AsText());
        std::string words[2];
        int count = 1;
        // Only the first blank splits; the second word is everything after it, trimmed.
        const std::size_t blank = s.find(' ');
        if (blank == std::string::npos) {
            words[0] = s;
        } else {
            words[0] = s.substr(0, blank);
            words[1] = Trim(std::string_view(s).substr(blank + 1));
            count = 2;
        }
        int slot = 0; // 0: the word sets the horizontal record, 1: the vertical one
        bool vertWord = false;
        for (int k = 0; k < count; ++k) {
            const std::string& w = words[k];
            // rec is chosen before the word is examined; the keyword branches write Pos.X or Pos.Y
            // directly instead.
            TBgPosRec& rec = slot == 0 ? Pos.X : Pos.Y;
            vertWord = false;
            // Vertical keywords always set Pos.Y. "top left": top sets Y and leaves slot at 0,
            // then left sets X. "left top": left sets X and moves to slot 1, then top sets Y.
            if (w == "top" || w == "bottom") {
                Pos.Y.PosType = w == "top" ? bpTop : bpBottom;
                vertWord = true;
                if (slot != 0)
                    ++slot; // as the first word, the next word is taken as the first again
            } else if (w == "left" || w == "right") {
                // A horizontal keyword as the second word means the first word was vertical: in
                // "30% left", 30% first goes to X, then that record moves to Y and X becomes left.
                if (slot == 1)
                    Pos.Y = Pos.X;
                Pos.X.PosType = w == "left" ? bpLeft : bpRight;
                ++slot;
            } else if (w == "center") {
                rec.PosType = bpCenter;
                ++slot;
            } else {
                rec.PosType = w.find('%') != std::string::npos ? bpPercent : bpPixels;
                // With Base 100 a percentage keeps its number, "50%" giving 50, while other
                // lengths become pixels, "20px" giving 20; PosType tells the two apart.
                rec.Value = ConvertLength(w, false, 100, 0, ExSize, EmSize);
                ++slot;
            }
        }
        // A single word centres the other axis: "top" centres horizontally, "20px" vertically.
        if (count == 1) {
            if (vertWord)
                Pos.X.PosType = bpCenter;
            else
                Pos.Y.PosType = bpCenter;
        }
    }
    const TPropValue& r = Props[piBackgroundRepeat];
    // no-repeat turns off both directions, repeat-x the vertical one and repeat-y the horizontal
    // one; any other text leaves both as TBackgroundPos{} set them.
    if (IsText(r, "no-repeat")) {
        Pos.X.RepeatD = false;
        Pos.Y.RepeatD = false;
    } else if (IsText(r, "repeat-x")) {
        Pos.Y.RepeatD = false;
    } else if (IsText(r, "repeat-y")) {
        Pos.X.RepeatD = false;
    }
}

bool TProperties::GetVertAlign(TAlignmentType& Align) const
{
    const std::string& s = Props[piVerticalAlign].AsText();
    // text-top is treated as top; an unknown or missing value returns false and leaves Align
    // unchanged.
    if (s == "top" || s == "text-top")
        Align = ATop;
    else if (s == "middle")
        Align = AMiddle;
    else if (s == "baseline")
        Align = ABaseline;
    else if (s == "bottom")
        Align = ABottom;
    else
        return false;
    return true;
}

bool TProperties::GetFloat(TAlignmentType& Align) const
{
    const std::string& s = Props[piFloat].AsText();
    if (s == "left")
        Align = ALeft;
    else if (s == "right")
        Align = ARight;
    else if (s == "none")
        Align = ANone;
    else
        return false;
    return true;
}

bool TProperties::GetClear(int& Clear) const
{
    const std::string& s = Props[piClear].AsText();
    // Codes: 0 none, 1 left, 2 right, 3 both.
    if (s == "left")
        Clear = 1;
    else if (s == "right")
        Clear = 2;
    else if (s == "both")
        Clear = 3;
    else if (s == "none")
        Clear = 0;
    else
        return false;
    return true;
}

int TProperties::GetListStyleType() const
{
    static constexpr const char* names[] = {"blank",       "circle", "decimal", "disc",        "lower-alpha",
                                            "lower-roman", "none",   "square",  "upper-alpha", "upper-roman"};
    // The result is the word's position in this alphabetical list; unknown or missing values also
    // give 0, the same as "blank".
    const std::string& s = Props[piListStyleType].AsText();
    for (int i = 0; i < 10; ++i)
        if (s == names[i])
            return i;
    return 0;
}

// Missing values and "none" both give an empty string, since UrlOfValue needs more than four
// characters.
std::string TProperties::GetListStyleImage() const { return UrlOfValue(Props[piListStyleImage].AsText()); }

int TProperties::GetPosition() const
{
    const std::string& s = Props[piPosition].AsText();
    return s == "absolute" ? 1 : s == "relative" ? 2 : 0;
}

int TProperties::GetVisibility() const
{
    // Only the integer 1 stored for "hidden" gives 1; anything else, an unset slot included, reads
    // as visible (2).
    return Props[piVisibility].IsInt() && Props[piVisibility].AsInt() == 1 ? 1 : 2;
}

int TProperties::GetZIndex() const
{
    const TPropValue& v = Props[piZIndex];
    if (v.IsInt())
        return v.AsInt();
    if (v.IsText())
        return StrToIntDef(Trim(v.AsText()), 0);
    return 0;
}

int TProperties::GetLineHeight(int NormalHeight) const
{
    const TPropValue& v = Props[piLineHeight];
    if (v.IsText()) {
        double factor = 0;
        // A plain number is a multiple of the normal height: "1.5" with 20 gives 30.
        if (html::TextToReal(v.AsText(), factor))
            return RoundToInt(factor * NormalHeight);
        // Other text is a length relative to the em size, with an unknown unit giving
        // NormalHeight: with EmSize 16, "2em" gives 32 and "150%" gives 24.
        return ConvertLength(v.AsText(), true, EmSize, NormalHeight, ExSize, EmSize);
    }
    // A numeric value is a multiplier too; an unassigned slot gives 0.
    if (v.IsInt() || v.IsReal())
        return RoundToInt(v.AsReal() * NormalHeight);
    return 0;
}

TColor TProperties::GetBackgroundColor() const
{
    // Only a colour this element set itself counts; values copied by InheritFrom or Reinherit
    // leave PropSet false and give NoColor.
    return Props[piBackgroundColor].IsInt() && PropSet[piBackgroundColor] ? Props[piBackgroundColor].AsInt() : NoColor;
}

TColor TProperties::GetStyledColor() const
{
    return Props[piColor].IsInt() && PropSet[piColor] ? Props[piColor].AsInt() : NoColor;
}

bool TProperties::HasBorderStyle() const
{
    // Reads the shorthand slot, which StoreProperty also writes from any single side's style.
    return Props[piBorderStyle].IsText() && Props[piBorderStyle].AsText() != "none";
}

void TProperties::TakeRunBackground()
{
    // The element's own background becomes the run background that InheritFrom hands to children
    // and BuildFont puts into BGColor.
    if (Props[piBackgroundColor].IsInt() && PropSet[piBackgroundColor])
        RunBackground = Props[piBackgroundColor].AsInt();
}

void TProperties::GetBoxVariants(TBoxVariants& V) const
{
    for (int i = piBackgroundColor; i <= piLeft; ++i)
        V[i] = Props[i];
    for (int i = piBorderTopStyle; i <= piBorderLeftStyle; ++i)
        V[i] = int32_t(Props[i].IsText() && Props[i].AsText() != "none" ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Fonts

namespace {

// The names a font-family list tries in turn: each item trimmed, its quotes taken off, the generic
// families named. Read once per distinct list (a page has few, and every run asks).
const std::vector<std::string>& FamilyNames(const std::string& Family)
{
    // Each thread keeps its own cache, keyed by the full family text.
    thread_local std::unordered_map<std::string, std::vector<std::string>> lists;
    thread_local std::string lastFamily;
    thread_local const std::vector<std::string>* last = nullptr;
    // Fast path for the same text as the last call; last points into lists, whose elements stay
    // where they are when an unordered_map rehashes.
    if (last && Family == lastFamily)
        return *last;
    auto it = lists.find(Family);
    if (it == lists.end()) {
        // At 256 distinct lists the cache starts over; last is cleared too because it would point
        // into the emptied map.
        if (lists.size() >= 256) {
            last = nullptr;
            lists.clear();
        }
        std::vector<std::string> names;
        std::string_view rest = Family;
        // An empty text gives an empty list, and BuildFont then leaves f.Name as TFontInfo
        // constructs it.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string item = Trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            // Quotes come off only when both ends hold the same quote character.
            if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'') && item.back() == item.front())
                item = Trim(std::string_view(item).substr(1, item.size() - 2));
            // Generic names are matched case-insensitively and replaced by concrete fonts; an
            // empty item, as in "a,,b", is kept as an empty name.
            if (SameText(item, "serif"))
                item = "Times New Roman";
            else if (SameText(item, "monospace"))
                item = "Courier New";
            else if (SameText(item, "sans-serif"))
                item = "Arial";
            else if (SameText(item, "cursive"))
                item = "Lucida Handwriting";
            names.push_back(std::move(item));
        }
        it = lists.emplace(Family, std::move(names)).first;
    }
    lastFamily = Family;
    last = &it->second;
    return it->second;
}

} // namespace

const TFontInfo& TProperties::KeptFont() const
{
    static constexpr int from[6] = {piFontFamily, piFontSize, piFontStyle, piFontWeight, piTextDecoration, piColor};
    TFontMemo& m = FFontMemo;
    // The memo is reused only when every input BuildFont reads is unchanged: the run background,
    // charset, context with its Fonts and DefSize here, and the six property slots compared below.
    bool same = m.Valid && m.RunBackground == RunBackground && m.Charset == Charset && m.Context == Context &&
                m.Fonts == Context->Fonts && m.DefSize == Context->DefSize;
    for (int k = 0; k < 6 && same; ++k)
        same = m.From[static_cast<std::size_t>(k)].IsSameAs(Props[from[k]]);
    if (!same) {
        // The returned reference points into the memo, so a later call that rebuilds replaces the
        // font it refers to.
        m.Font = BuildFont();
        for (int k = 0; k < 6; ++k)
            m.From[static_cast<std::size_t>(k)] = Props[from[k]];
        m.RunBackground = RunBackground;
        m.Charset = Charset;
        m.Context = Context;
        m.Fonts = Context->Fonts;
        m.DefSize = Context->DefSize;
        m.Valid = true;
    }
    return m.Font;
}

TFontInfo TProperties::BuildFont() const
{
    TFontInfo f;
    // The run background, not the element's own background-color, fills BGColor.
    f.BGColor = RunBackground;
    f.Color = Props[piColor].AsInt();
    const TPropValue& weight = Props[piFontWeight];
    if (weight.IsText()) {
        double n = 0;
        // Any text containing "bold", "bolder" included, or numeric text of 600 or more makes the
        // font bold; "normal" does not.
        f.Bold =
            weight.AsText().find("bold") != std::string::npos || (html::TextToReal(weight.AsText(), n) && n >= 600);
    } else if (weight.IsInt() || weight.IsReal()) {
        f.Bold = weight.AsReal() >= 600;
    }
    const std::string& style = Props[piFontStyle].AsText();
    f.Italic = style == "italic" || style == "oblique";
    const std::string& deco = Props[piTextDecoration].AsText();
    // Only an exact "underline" or "line-through" is applied, so "underline line-through" sets
    // neither.
    if (deco == "underline")
        f.Underline = true;
    else if (deco == "line-through")
        f.StrikeOut = true;
    const TPropValue& size = Props[piFontSize];
    // A size that is not numeric falls back to the context's DefSize; sizes are points and are
    // rounded before clamping.
    const double points = size.IsInt() || size.IsReal() ? size.AsReal() : Context->DefSize;
    // Sizes the platform cannot draw are kept within 1 .. MaxFontPoints.
    f.Size = std::clamp(RoundToInt(points), 1, MaxFontPoints);
    f.Charset = Charset;

    // Each family is tried in turn: the resolver reports the face it would select, cut to 32
    // characters, and the loop stops at the first whose face matches the requested name ignoring
    // case. When none matches, f.Name keeps the last family: with "Foo, serif" and no Foo, the
    // result is "Times New Roman".
    for (const std::string& item : FamilyNames(Props[piFontFamily].AsText())) {
        f.Name = item;
        std::string face = Context->Resolver().SelectedFace(f);
        if (face.size() > 32)
            face.resize(32);
        if (face == item || SameText(face, item))
            break;
    }
    return f;
}

TFontInfo TProperties::ApplyLinkEntries(TFontInfo Font, int ColorIndex) const
{
    // Uses three consecutive slots from ColorIndex: a colour, a background and a decoration.
    // Colours count only as integers other than NoColor; "underline" sets underlining, "none"
    // clears it, anything else keeps what Font had.
    const TPropValue& c = Props[ColorIndex];
    if (c.IsInt() && c.AsInt() != NoColor)
        Font.Color = c.AsInt();
    const TPropValue& bg = Props[ColorIndex + 1];
    if (bg.IsInt() && bg.AsInt() != NoColor)
        Font.BGColor = bg.AsInt();
    const std::string& deco = Props[ColorIndex + 2].AsText();
    if (deco == "underline")
        Font.Underline = true;
    else if (deco == "none")
        Font.Underline = false;
    return Font;
}

// The link font starts from GetFont, while the visited and hover variants take their base from the
// caller, so they can be layered on the link font.
TFontInfo TProperties::GetLinkFont() const { return ApplyLinkEntries(GetFont(), piLinkColor); }
TFontInfo TProperties::GetVisitedFont(const TFontInfo& Base) const { return ApplyLinkEntries(Base, piVisitedColor); }
TFontInfo TProperties::GetHoverFont(const TFontInfo& Base) const { return ApplyLinkEntries(Base, piHoverColor); }

// ---------------------------------------------------------------------------------------------
// Box conversions

void CollapseMarginValues(const TBoxVariants& V, int Base, int ExSize, int EmSize, bool& TopIsPara, bool& BottomIsPara,
                          TBoxValues& M)
{
    auto one = [&](int i, bool& isPara) {
        // Only margin-top and margin-bottom are handled here, and each flag is reset before its
        // conversion.
        isPara = false;
        const TPropValue& v = V[i];
        if (v.IsText()) {
            // Text is converted against Base, with an unknown unit giving 0.
            M[i] = ConvertLength(v.AsText(), false, Base, 0, ExSize, EmSize);
        } else if (v.IsInt()) {
            if (v.AsInt() == IntNull) {
                M[i] = 0;
            } else if (v.AsInt() == ParaMarker) {
                // The paragraph marker becomes ParaMarginPixels and raises the flag.
                M[i] = ParaMarginPixels;
                isPara = true;
            } else {
                M[i] = v.AsInt();
            }
        } else {
            M[i] = 0;
        }
    };
    one(piMarginTop, TopIsPara);
    one(piMarginBottom, BottomIsPara);
}

void ConvertBoxColoursAndStyles(const TBoxVariants& V, TBoxValues& M)
{
    for (int i = piBackgroundColor; i <= piBorderColor; ++i)
        M[i] = V[i].IsInt() ? V[i].AsInt() : NoColor;
    for (int i = piBorderTopStyle; i <= piBorderLeftStyle; ++i)
        M[i] = V[i].AsInt();
}

namespace {

// One slot of a box in pixels, as ConvertBoxValues gives it.
int MarginSlot(const TPropValue& V, int Base, int ExSize, int EmSize, int& AutoCount)
{
    if (V.IsText()) {
        // "auto" is counted and becomes AutoMarker; other text becomes pixels with an unknown unit
        // giving 0, and IntNull or a non-integer gives 0.
        if (V.AsText() == "auto") {
            ++AutoCount;
            return AutoMarker;
        }
        return ConvertLength(V.AsText(), false, Base, 0, ExSize, EmSize);
    }
    return V.IsInt() && V.AsInt() != IntNull ? V.AsInt() : 0;
}

int PaddingSlot(const TPropValue& V, int Base, int ExSize, int EmSize)
{
    if (V.IsText())
        return ConvertLength(V.AsText(), false, Base, 0, ExSize, EmSize);
    return V.IsInt() && V.AsInt() != IntNull ? V.AsInt() : 0;
}

// A border's width: none without a style.
int BorderWidthSlot(const TPropValue& V, int Style, int Base, int ExSize, int EmSize)
{
    // A side without a visible style has no width, whatever its width slot says.
    if (Style == 0)
        return 0;
    if (V.IsText()) {
        const std::string& s = V.AsText();
        // thin, medium and thick are 2, 4 and 6 pixels; an unknown unit or an unset slot gives the
        // medium width 4.
        return s == "thin"     ? 2
               : s == "medium" ? 4
               : s == "thick"  ? 6
                               : ConvertLength(s, false, Base, 4, ExSize, EmSize);
    }
    return V.IsInt() && V.AsInt() != IntNull ? V.AsInt() : 4;
}

// Width, top and left: automatic when not set.
int PlaceSlot(const TPropValue& V, int Base, int ExSize, int EmSize)
{
    // An unknown unit or an unset slot gives AutoMarker; "auto" has no digits, so its whole text
    // is the unit and it ends up here as well.
    if (V.IsText())
        return ConvertLength(V.AsText(), false, Base, AutoMarker, ExSize, EmSize);
    return V.IsInt() && V.AsInt() != IntNull ? V.AsInt() : AutoMarker;
}

} // namespace

void ConvertBoxValues(const TBoxVariants& V, int BaseWidth, int BaseHeight, int ExSize, int EmSize, TBoxValues& M,
                      int& AutoCount)
{
    AutoCount = 0;
    // Colours and style flags come first because the border-width loop reads the converted style
    // flags from M.
    ConvertBoxColoursAndStyles(V, M);
    // Only the horizontal margins are converted here, and they are the only margins that may count
    // as auto.
    for (int i : {int(piMarginRight), int(piMarginLeft)})
        M[i] = MarginSlot(V[i], BaseWidth, ExSize, EmSize, AutoCount);
    for (int i : {int(piPaddingTop), int(piPaddingRight), int(piPaddingBottom), int(piPaddingLeft), int(piHeight)})
        M[i] = PaddingSlot(V[i], i == piHeight ? BaseHeight : BaseWidth, ExSize, EmSize);
    for (int i = piBorderTopWidth; i <= piBorderLeftWidth; ++i)
        M[i] = BorderWidthSlot(V[i], M[i - piBorderTopWidth + piBorderTopStyle], BaseWidth, ExSize, EmSize);
    for (int i : {int(piWidth), int(piTop), int(piLeft)})
        M[i] = PlaceSlot(V[i], BaseWidth, ExSize, EmSize);
    // An automatic width counts as well, so AutoCount ends between 0 and 3.
    if (M[piWidth] == AutoMarker)
        ++AutoCount;
}

TBoxWidths ConvertBoxWidths(const TBoxVariants& V, int BaseWidth, int ExSize, int EmSize)
{
    int autoCount = 0;
    TBoxWidths r;
    r.Width = PlaceSlot(V[piWidth], BaseWidth, ExSize, EmSize);
    // The horizontal extras are summed starting from an int64_t: both margins after AutoZero, both
    // paddings and, below, both border widths; the auto count is not reported.
    r.Sides = int64_t(AutoZero(MarginSlot(V[piMarginLeft], BaseWidth, ExSize, EmSize, autoCount))) +
              AutoZero(MarginSlot(V[piMarginRight], BaseWidth, ExSize, EmSize, autoCount)) +
              PaddingSlot(V[piPaddingLeft], BaseWidth, ExSize, EmSize) +
              PaddingSlot(V[piPaddingRight], BaseWidth, ExSize, EmSize);
    for (int i : {int(piBorderLeftWidth), int(piBorderRightWidth)})
        r.Sides += BorderWidthSlot(V[i], V[i - piBorderTopWidth + piBorderTopStyle].AsInt(), BaseWidth, ExSize, EmSize);
    return r;
}

void ConvertPaddings(const TBoxVariants& V, int ExSize, int EmSize, TBoxValues& M)
{
    for (int i = piPaddingTop; i <= piPaddingLeft; ++i) {
        const TPropValue& v = V[i];
        if (v.IsText())
            M[i] = ConvertLength(v.AsText(), false, -100, -1, ExSize, EmSize);
        else if (v.IsInt() && v.AsInt() != IntNull)
            M[i] = v.AsInt();
        else
            M[i] = -1;
    }
}

void ConvertImageBox(const TBoxVariants& V, int Base, int ExSize, int EmSize, TBoxValues& M)
{
    for (int i :
         {int(piMarginTop), int(piMarginRight), int(piMarginBottom), int(piMarginLeft), int(piWidth), int(piHeight)}) {
        const TPropValue& v = V[i];
        // The margins come first in the list and have lower indexes than width and height, so this
        // test tells them apart.
        const bool isMargin = i <= piMarginLeft;
        if (v.IsText())
            M[i] = ConvertLength(v.AsText(), false, Base, isMargin ? 0 : AutoMarker, ExSize, EmSize);
        else if (v.IsInt())
            M[i] = v.AsInt();
        else
            M[i] = IntNull;
    }
}
