// Colour names, system colour table and the text forms of colour values.
#include "platform/core/Colors.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <array>
#include <cstdio>

namespace {

// Pairs a colour value with its clXxx name; both ColorToIdent and IdentToColor search the table
// below in order.
struct ColorIdent {
    TColor value;
    const char* name;
};

// Order matters: ColorToIdent answers the first entry with a value (clSilver, not a later alias).
constexpr ColorIdent kColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// A classic light desktop scheme until the visual layer loads the real one.
std::array<TColor, COLOR_ENDCOLORS + 1> sysColors = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
};

// Integer text as the class library reads it: leading blanks, optional sign, decimal or "$"/"0x" hex.
// Hexadecimal may fill all 32 bits (so "$80000005" is a system colour); decimal must fit a signed int.
bool ParseColorNumber(std::string_view s, TColor& out)
{
    // Only spaces are skipped, and only in front: a trailing blank or a tab makes the text
    // invalid.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    // A "$", or "0x"/"0X", after the sign switches to base 16. A lone "0x" leaves nothing after
    // the prefix and fails below, while "0" alone is decimal zero.
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // At least one digit must follow the sign and the prefix, so "", "-" and "$" are rejected.
    if (i >= s.size())
        return false;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        int d = hex ? HexDigitValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // The limit is checked after every digit, so the 64-bit accumulator cannot wrap before the
        // 32-bit limit is seen.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    // Decimal stops at 2147483647, or at 2147483648 with a minus sign, which becomes INT32_MIN
    // after negation.
    if (!hex && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Two's complement negation in unsigned arithmetic: "-1" gives 0xFFFFFFFF, and "-$1" is
    // accepted the same way.
    if (negative)
        bits = 0u - bits;
    out = static_cast<TColor>(bits);
    return true;
}

} // namespace

// Indexes outside 0..COLOR_ENDCOLORS answer 0, which is black.
TColor GetSysColor(int index) noexcept
{
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    return sysColors[static_cast<size_t>(index)];
}

void SetSysColor(int index, TColor rgb) noexcept
{
    // The top byte is masked off, so a stored value is never negative and ColorToRGB cannot hand
    // back another system colour.
    if (index >= 0 && index <= COLOR_ENDCOLORS)
        sysColors[static_cast<size_t>(index)] = rgb & 0xFFFFFF;
}

TColor ColorToRGB(TColor color) noexcept
{
    // The low byte of a system colour is its index: clBtnFace (0x8000000F) reads entry 15. A
    // negative value whose index is past COLOR_ENDCOLORS, such as 0x800000FF, yields 0.
    if (color < 0)
        return GetSysColor(color & 0xFF);
    return color;
}

// A linear scan that returns the first match, so clLtGray and clDkGray, which are not in the
// table, come back as clSilver and clGray.
bool ColorToIdent(TColor color, std::string& ident)
{
    for (const ColorIdent& entry : kColorIdents)
        if (entry.value == color) {
            ident = entry.name;
            return true;
        }
    return false;
}

bool IdentToColor(std::string_view ident, TColor& color)
{
    // Letter case is ignored, so "CLRED" and "clred" both give clRed.
    for (const ColorIdent& entry : kColorIdents)
        if (AnsiSameText(ident, entry.name)) {
            color = entry.value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor color)
{
    std::string ident;
    if (ColorToIdent(color, ident))
        return ident;
    char buf[16];
    // Unnamed values print all 32 bits: RGB(0, 128, 255) gives "$00FF8000", and an unnamed
    // negative value keeps its top bit.
    std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(color));
    return buf;
}

TColor StringToColor(std::string_view text)
{
    TColor color = 0;
    // Names are tried before numbers, so "clRed" and "255" both give 0x0000FF, and every
    // ColorToString result reads back to the same value.
    if (IdentToColor(text, color) || ParseColorNumber(text, color))
        return color;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}
