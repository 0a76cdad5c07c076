// Short-cut codes and their texts, as menus and key bindings store and show them.
#include "platform/core/ShortCut.h"

#include <gtest/gtest.h>

namespace {

// One short-cut in its four forms (key, shift state, stored code, shown text), each of which must
// turn into the others.
struct Case {
    std::uint16_t key;
    TShiftState shift;
    TShortCut code;
    const char* text;
};

// The low byte of a code is the key and the shift states set high bits: Shift 0x2000, Ctrl 0x4000,
// Alt 0x8000. For example, Ctrl with 'N' (0x4E) gives 0x404E, which is 16462.
const Case kCases[] = {
    {'N', ssCtrl, 16462, "Ctrl+N"},
    {VK_F9, {}, 120, "F9"},
    {'C', ssCtrl | ssShift, 0x6043, "Ctrl+Shift+C"},
    {VK_SPACE, ssShift, 8224, "Shift+Space"},
    {'G', ssCtrl | ssAlt, 0xC047, "Ctrl+Alt+G"},
    {VK_BACK, ssShift | ssAlt, 0xA008, "Shift+Alt+BkSp"},
    {VK_OEM_PERIOD, ssCtrl, 0x40BE, "Ctrl+."},
    {VK_DELETE, {}, VK_DELETE, "Del"},
    {VK_RETURN, ssCtrl, 0x400D, "Ctrl+Enter"},
    {VK_F1, ssShift, 0x2070, "Shift+F1"},
};

TEST(ShortCut, CodesAndTextsAgree)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortCut(c.key, c.shift), c.code);
        EXPECT_EQ(ShortCutToText(c.code), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.code);
        std::uint16_t key;
        TShiftState shift;
        // Splitting the code must give back the key and shift state it was built from.
        ShortCutToKey(c.code, key, shift);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(shift, c.shift);
    }
}

TEST(ShortCut, ReadsOtherSpellings)
{
    // Modifiers may come in any order.
    EXPECT_EQ(TextToShortCut("Shift+Ctrl+C"), 0x6043);
    EXPECT_EQ(TextToShortCut("ctrl+n"), 16462);
    // Backspace is read like BkSp, so Alt gives 0x8000 | 0x08.
    EXPECT_EQ(TextToShortCut("Alt+Backspace"), 0x8008);
    EXPECT_EQ(TextToShortCut("Ctrl+-"), 0x40BD);
}

TEST(ShortCut, UnknownTextsGiveNone)
{
    // Each of these texts yields code 0.
    for (const char* text : {"", "Ctrl+", "Ctrl+Foo", "F25", "Hyper+A", "AB"})
        EXPECT_EQ(TextToShortCut(text), 0) << text;
    EXPECT_EQ(ShortCutToText(0), "");
    // Mouse buttons and double clicks are no part of a short-cut.
    EXPECT_EQ(ShortCut('A', ssCtrl | ssLeft | ssDouble), 0x4041);
}

} // namespace
