// Colour names, the "$" hexadecimal form and system colour values.
#include "platform/core/Colors.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

// Each case checks both directions: ColorToString gives the name for a named constant and
// otherwise "$" with eight upper-case hexadecimal digits, and StringToColor reads that text back
// to the same value. RGB(0, 0x80, 0xFF) puts red in the low byte and blue in the third, giving
// $00FF8000.
TEST(Colors, NamesAndHexRoundTrip)
{
    struct Case {
        TColor value;
        const char* text;
    };
    const Case cases[] = {
        {clBlack, "clBlack"},      {clSilver, "clSilver"},
        {clWhite, "clWhite"},      {clWindow, "clWindow"},
        {clInfoBk, "clInfoBk"},    {cl3DDkShadow, "cl3DDkShadow"},
        {clNone, "clNone"},        {RGB(0, 0x80, 0xFF), "$00FF8000"},
        {0x0200FF00, "$0200FF00"}, {static_cast<TColor>(0x8000001A), "$8000001A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.value), c.text);
        EXPECT_EQ(StringToColor(c.text), c.value) << c.text;
    }
}

TEST(Colors, StringToColorAcceptsCaseAndNumbers)
{
    EXPECT_EQ(StringToColor("CLRED"), clRed);
    EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
    EXPECT_EQ(StringToColor("255"), clRed);
    // -2147483643 is $80000005 read as a signed 32-bit number (2147483653 - 4294967296), so a
    // negative decimal lands on the same system colour as the hex form.
    EXPECT_EQ(StringToColor("-2147483643"), clWindow);
    EXPECT_EQ(StringToColor("$80000005"), clWindow);
    EXPECT_EQ(StringToColor("0xff"), clRed);
    // "$1FFFFFFFF" needs more than 32 bits and "2147483648" is one past the largest signed 32-bit
    // value, so both throw just as malformed texts do.
    for (const char* bad : {"", "clNoSuchColour", "$", "12a", "$1FFFFFFFF", "2147483648"})
        EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

TEST(Colors, SystemColorsResolveThroughTable)
{
    EXPECT_EQ(clWindow, static_cast<TColor>(0x80000000 | COLOR_WINDOW));
    // The table is shared state, so the window entry is saved here and put back below.
    TColor saved = GetSysColor(COLOR_WINDOW);
    SetSysColor(COLOR_WINDOW, RGB(1, 2, 3));
    // Only a system colour is looked up in the table; a plain RGB value and clNone come back
    // unchanged.
    EXPECT_EQ(ColorToRGB(clWindow), RGB(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    SetSysColor(COLOR_WINDOW, saved);
    // An index with no entry, such as 99, reads as 0 instead of throwing.
    EXPECT_EQ(GetSysColor(99), 0);
    EXPECT_EQ(GetRValue(RGB(10, 20, 30)), 10);
    EXPECT_EQ(GetGValue(RGB(10, 20, 30)), 20);
    EXPECT_EQ(GetBValue(RGB(10, 20, 30)), 30);
}
