// Tests of the style properties: colours, units, box conversions, background position and fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "html/CssParse.h"
#include "html/HtmlSupport.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"

namespace {

// Faces the fake platform has; any other face is replaced by "Arial".
class FakeResolver : public TFontResolver {
public:
    // Only the four listed faces are reported as available; any other name resolves to "Arial".
    std::string SelectedFace(const TFontInfo& F) override
    {
        for (const char* face : {"Arial", "Courier New", "Times New Roman", "Verdana"})
            if (F.Name == face)
                return F.Name;
        return "Arial";
    }
    // Em height is the point size times 4/3, truncated: 12 gives 16 and 10 gives 13.
    int EmHeight(const TFontInfo& F) override { return F.Size * 4 / 3; }
};

class StyleProps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Properties given this context measure their em and ex sizes through the fake resolver.
        HtmlModule().ScreenPPI = 96;
        context.Fonts = &resolver;
    }
    FakeResolver resolver;
    TStyleContext context; // the document the properties of a test belong to
};

// Texts are shared between copies of a value: equality still compares what the values hold.
TEST(PropValue, EqualityComparesContents)
{
    const TPropValue bold("bold");
    TPropValue copy = bold;
    EXPECT_EQ(copy.AsText(), "bold");
    // The copy refers to the same text object as the original. Assigning a new value to the copy
    // rebinds only the copy.
    EXPECT_EQ(&copy.AsText(), &bold.AsText()); // shared, not copied
    copy = TPropValue("italic");
    EXPECT_EQ(bold.AsText(), "bold"); // replacing a copy leaves the original alone
    // An empty text differs from an unset value. An int differs from a real of the same number,
    // and a text "2" differs from the int 2. Texts with equal contents are equal even when they
    // were made separately.
    const struct {
        TPropValue A, B;
        bool Equal;
    } cases[] = {
        {TPropValue("bold"), TPropValue(std::string("bold")), true}, // separately made texts
        {TPropValue("bold"), TPropValue("Bold"), false},
        {TPropValue(""), TPropValue(), false}, // an empty text is assigned
        {TPropValue(), TPropValue(), true},
        {TPropValue(int32_t(2)), TPropValue(2.0), false},
        {TPropValue(int32_t(2)), TPropValue(int32_t(2)), true},
        {TPropValue(2.5), TPropValue(2.5), true},
        {TPropValue("2"), TPropValue(int32_t(2)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.A == c.B, c.Equal) << c.A.AsText() << " / " << c.B.AsText();
}

// Colours are stored with red in the low byte. Hex and rgb forms carry the 0x2000000 bit, while
// names do not ("Red" gives 0x0000FF). When needHash is true, bare hex such as "ff0000" is
// rejected; when it is false, "00ff00" is accepted. Names ignore case and surrounding spaces. In
// rgb, 50% of 255 rounds to 128, out-of-range integers clamp to 0..255, and a non-integer or
// unreadable component gives 0. Over-long hex keeps its last six digits.
TEST_F(StyleProps, ParseHtmlColor)
{
    struct Case {
        const char* text;
        bool needHash;
        bool ok;
        TColor color;
    } cases[] = {
        {"#f00", true, true, 0x20000FF},
        {"Red", true, true, 0x0000FF},
        {"  NAVY ", false, true, 0x800000},
        {"rgb(255, 0, 50%)", true, true, 0x20000FF | (128 << 16)},
        {"rgb(99999999999, -5, 10.5)", true, true, 0x20000FF}, // saturates, then clamps; 10.5 is no integer
        {"rgb(1e400%, 0, 0)", true, true, 0x20000FF},
        {"rgb(x%, 1, 2)", true, true, 0x2000000 | (2 << 16) | (1 << 8)},
        {"rgb(1,2", true, false, 0},
        {"ff0000", true, false, 0},
        {"00ff00", false, true, 0x200FF00},
        {"#zzz", true, false, 0},
        {"#", true, false, 0},
        {"", false, false, 0},
        {"transparent", true, true, NoColor},
        {"#123456789abcdef0123", true, true, 0x2000000 | 0x2301EF}, // low 24 bits: ef0123
        {"crimson", true, true, 0x3C14DC},
        {"nosuchcolour", true, false, 0},
    };
    for (const auto& c : cases) {
        // got starts at -1 and is checked only on success; nothing is asserted about it after a
        // failure.
        TColor got = -1;
        EXPECT_EQ(ParseHtmlColor(c.text, c.needHash, got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.color) << c.text;
        }
    }
}

// The parser remembers only its most recent text and result, and the needHash flag is not part of
// the cache key. So "ff8000" parsed without a hash is accepted again when needHash is true. Once
// "blue" replaces the cached entry, the same call fails.
TEST_F(StyleProps, ColorCacheIgnoresNeedHash)
{
    TColor c = 0;
    ASSERT_TRUE(ParseHtmlColor("ff8000", false, c));
    EXPECT_TRUE(ParseHtmlColor("ff8000", true, c)); // the one-entry cache answers
    EXPECT_EQ(c, 0x20080FF);
    TColor other = 0;
    ASSERT_TRUE(ParseHtmlColor("blue", true, other));
    EXPECT_FALSE(ParseHtmlColor("ff8000", true, c));
}

TEST_F(StyleProps, NamedColorTable)
{
    // The table has 141 entries, from "transparent" to "yellowgreen". Values use the same low-red
    // order, so crimson (#DC143C) is stored as 0x3C14DC.
    auto colors = NamedColors();
    ASSERT_EQ(colors.size(), 141u);
    EXPECT_STREQ(colors.front().Name, "transparent");
    EXPECT_STREQ(colors.back().Name, "yellowgreen");
    struct {
        const char* name;
        TColor value;
    } rows[] = {{"crimson", 0x3C14DC},
                {"aliceblue", 0xFFF8F0},
                {"lightgoldenrodyellow", 0xD2FAFA},
                {"olivedrab", 0x238E6B},
                {"silver", 0xC0C0C0}};
    for (const auto& r : rows) {
        bool found = false;
        // The whole table is scanned, so every entry with a matching name has its value checked.
        for (const auto& nc : colors)
            if (std::string_view(nc.Name) == r.name) {
                found = true;
                EXPECT_EQ(nc.Value, r.value) << r.name;
            }
        EXPECT_TRUE(found) << r.name;
    }
}

// ReadDecimal returns the number of characters it consumed and writes a value only when that
// number is non-zero. An exponent is read only when the flag is set: "2e5px" consumes 1 character
// without the flag and 3 with it. A bare "e" with no digits is left unread. A lone sign or dot
// reads nothing, a number may start or end with a dot, and "1e400" overflows to infinity.
TEST_F(StyleProps, ReadDecimal)
{
    struct Case {
        const char* text;
        bool exponent;
        std::size_t used;
        double value;
    } cases[] = {
        {"2em", false, 1, 2},         {"2e5px", false, 1, 2}, {"2e5px", true, 3, 2e5}, {".5in", false, 2, 0.5},
        {"+3", false, 2, 3},          {"-0", false, 2, 0},    {"1.", false, 2, 1},     {"inf", true, 0, 0},
        {"0x10", true, 1, 0},         {"1,5", true, 1, 1},    {"-.", false, 0, 0},     {"1e", true, 1, 1},
        {"1e400", true, 5, INFINITY},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(html::ReadDecimal(c.text, c.exponent, v), c.used) << c.text;
        if (c.used) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Halfway values round to even, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Results saturate at
// the int32 limits, and NaN gives 0.
TEST_F(StyleProps, RoundToIntHalvesToEvenAndSaturates)
{
    EXPECT_EQ(html::RoundToInt(2.5), 2);
    EXPECT_EQ(html::RoundToInt(3.5), 4);
    EXPECT_EQ(html::RoundToInt(-2.5), -2);
    EXPECT_EQ(html::RoundToInt(1e30), 2147483647);
    EXPECT_EQ(html::RoundToInt(-1e30), -2147483647 - 1);
    EXPECT_EQ(html::RoundToInt(NAN), 0);
}

// Arguments are text, relative, base, def, then 8 and 16, which act as the ex and em sizes: 3ex
// gives 24 and 2em gives 32. A percentage takes that share of base, so 50% of 400 is 200. A bare
// number multiplies base only when relative is set: 10 × 15 is 150. At 96 PPI, 12pt, 2.54cm and
// 1pc become 16, 96 and 16 pixels. An exponent or "inf" makes the text unreadable, which gives
// def. Overflow saturates, and empty text gives 0 even with def 9.
TEST_F(StyleProps, ConvertLength)
{
    struct Case {
        const char* text;
        bool relative;
        int base;
        int def;
        int want;
    } cases[] = {
        {"2em", false, 0, 0, 32},
        {"50%", false, 400, 0, 200},
        {"1in", false, 0, 0, 96},
        {"auto", false, 0, AutoMarker, AutoMarker},
        {"10", true, 15, 0, 150},
        {"10", false, 15, 0, 10},
        {"2.5px", false, 0, 0, 2},
        {"3.5px", false, 0, 0, 4},
        {"-2.5px", false, 0, 0, -2},
        {"12pt", false, 0, 0, 16},
        {"2.54cm", false, 0, 0, 96},
        {"1pc", false, 0, 0, 16},
        {"3ex", false, 0, 0, 24},
        {"2e5px", false, 0, 7, 7},
        {"99999999999px", false, 0, 0, 2147483647},
        {"99999999in", false, 0, 0, 2147483647},
        {"", true, 5, 9, 0},
        {"inf", false, 0, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertLength(c.text, c.relative, c.base, c.def, 8, 16), c.want) << c.text;
}

// Arguments are text, base and the default size. 150% of 12 is 18, "larger" of 12 is 15, and
// "smaller" of 12 is 9. 16px becomes 12 points, 1in becomes 72, and 1pc becomes 12. 2em of 10 is
// 20, while 2ex of 10 is 10. Keywords such as x-large ignore base 30 and give 24 from the default
// 12.
TEST_F(StyleProps, ConvertFontSize)
{
    struct Case {
        const char* text;
        double base;
        double want;
    } cases[] = {
        {"150%", 12, 18},  {"larger", 12, 15}, {"smaller", 12, 9}, {"x-large", 30, 24},
        {"16px", 12, 12},  {"16", 12, 12},     {"2em", 10, 20},    {"1in", 0, 72},
        {"bogus", 30, 12}, {"xx-small", 0, 8}, {"1pc", 0, 12},     {"2ex", 10, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ConvertFontSize(c.text, c.base, 12), c.want) << c.text;
    // Keywords and unreadable sizes follow the document's default size.
    EXPECT_DOUBLE_EQ(ConvertFontSize("x-large", 30, 16), 32);
    // With a default of 16, "x-large" gives 32 and an unreadable size gives 16.
    EXPECT_DOUBLE_EQ(ConvertFontSize("bogus", 30, 16), 16);
}

TEST_F(StyleProps, SetPropertySpecialCases)
{
    TProperties p;
    // The border-style shorthand fills all four side styles, and setting one side style also
    // writes the shorthand slot. An unparsable colour stores 0, an unparsable background colour
    // stores NoColor, and unknown property names are ignored. "font" has no property index.
    p.SetPropertyByName("border-style", "solid");
    for (int i = piBorderTopStyle; i <= piBorderLeftStyle; ++i)
        EXPECT_EQ(p.Props[i].AsText(), "solid");
    p.SetPropertyByName("border-left-style", "dashed");
    EXPECT_EQ(p.Props[piBorderStyle].AsText(), "dashed");
    p.SetPropertyByName("color", "bogus");
    EXPECT_EQ(p.Props[piColor], TPropValue(int32_t(0)));
    p.SetPropertyByName("background-color", "bogus");
    EXPECT_EQ(p.Props[piBackgroundColor], TPropValue(NoColor));
    p.SetPropertyByName("visibility", "hidden");
    EXPECT_EQ(p.GetVisibility(), 1);
    p.SetPropertyByName("visibility", "collapse"); // ignored
    EXPECT_EQ(p.GetVisibility(), 1);
    p.SetPropertyByName("no-such-property", "1");
    p.SetPropertyByName("z-index", "7");
    EXPECT_EQ(p.GetZIndex(), 7);
    EXPECT_EQ(TProperties::PropertyIndex("clear"), piClear);
    EXPECT_EQ(TProperties::PropertyIndex("font"), -1);
}

TEST_F(StyleProps, InheritFromCopiesExactlyTheInheritedSlots)
{
    TProperties parent;
    parent.Context = &context;
    // Each slot gets a distinct value, 1000 plus its index, so any copied slot can be recognised.
    for (int i = 0; i < PropCount; ++i)
        parent.Props[i] = int32_t(1000 + i);
    parent.Props[piFontSize] = 12.0;
    parent.RunBackground = 0x123;
    parent.Charset = 204;
    TProperties child;
    child.InheritFrom(parent);
    // These slot indices are copied from the parent. Slots from piMarginTop through piLeft are
    // reset to IntNull, and every other slot must end up different from the parent's value.
    const std::set<int> inherited = {0, 1, 2, 3, 4, 5, 7, 30, 31, 37, 38, 39, 42, 43, 44, 45, 46, 47, 48, 49, 50};
    for (int i = 0; i < PropCount; ++i) {
        if (inherited.count(i)) {
            EXPECT_EQ(child.Props[i], parent.Props[i]) << i;
        } else if (i >= piMarginTop && i <= piLeft)
            EXPECT_EQ(child.Props[i], TPropValue(IntNull)) << i;
        else
            EXPECT_NE(child.Props[i], parent.Props[i]) << i;
    }
    EXPECT_EQ(child.RunBackground, 0x123);
    EXPECT_EQ(child.Charset, 204);
    EXPECT_EQ(child.Context, &context);
    // The parent's font size of 12 goes through the fake resolver: 12 × 4/3 gives an em of 16, and
    // the ex size is half that, 8.
    EXPECT_EQ(child.EmSize, 16); // through the fake resolver of the parent's document
    EXPECT_EQ(child.ExSize, 8);
}

// The parser reuses popped entries: an entry that held another element becomes the same child as a
// new one.
TEST_F(StyleProps, InheritFromGivesAReusedEntryTheStateOfANewOne)
{
    TProperties parent;
    parent.Context = &context;
    parent.Props[piFontFamily] = "Arial";
    parent.Props[piColor] = int32_t(0x112233);
    parent.Props[piFontSize] = 14.0;
    TStyleList styles;
    ParseStyleSheetText(styles, "p.note { color: red; margin: 3px; font-weight: bold }", "");
    // This entry first holds a whole other element: KeepFont, the P.note rules and a value in
    // every slot. InheritFrom must then leave it identical to a fresh child, with the same values,
    // PropSet flags, tag, class, id and em size.
    TProperties used;
    used.KeepFont = true;
    used.InheritFrom(parent);
    used.ApplyStyleRules(styles, "p", "note", "x", "", nullptr);
    EXPECT_EQ(used.PropClass, "note");
    for (int i = 0; i < PropCount; ++i)
        used.AssignIfUnset(i, int32_t(7));
    const TFontInfo before = used.GetFont();
    parent.Props[piColor] = int32_t(0x445566); // the next element's parent differs
    TProperties fresh;
    fresh.InheritFrom(parent);
    used.InheritFrom(parent);
    for (int i = 0; i < PropCount; ++i) {
        EXPECT_EQ(used.Props[i], fresh.Props[i]) << i;
        EXPECT_EQ(used.PropSet[i], fresh.PropSet[i]) << i;
    }
    EXPECT_EQ(used.PropTag, "");
    EXPECT_EQ(used.PropClass, "");
    EXPECT_EQ(used.PropID, "");
    EXPECT_EQ(used.EmSize, fresh.EmSize);
    // The kept font follows the values it is built from.
    EXPECT_NE(used.GetFont(), before);
    EXPECT_EQ(used.GetFont(), fresh.GetFont());
    used.Props[piFontWeight] = "bold";
    EXPECT_TRUE(used.GetFont().Bold);
}

TEST_F(StyleProps, ReinheritHonoursPropSet)
{
    TProperties a, b;
    b.Props[piColor] = int32_t(5);
    b.Props[piTextAlign] = "right";
    a.AssignIfUnset(piColor, int32_t(9));
    // The first AssignIfUnset marks the colour slot as set, so the second call is ignored.
    // Reinherit then keeps that 9 and copies only unset slots from b, such as the text alignment.
    a.AssignIfUnset(piColor, int32_t(10)); // already set: kept
    a.Reinherit(b);
    EXPECT_EQ(a.Props[piColor].AsInt(), 9);
    EXPECT_EQ(a.Props[piTextAlign].AsText(), "right");
}

// The border widths come out as 0 for a side whose style is none, 2 for thin, 6 for thick and 4
// when unset.
TEST_F(StyleProps, ConvertBoxValues)
{
    TProperties p;
    p.SetPropertyByName("border-top-style", "none");
    p.SetPropertyByName("border-right-style", "solid");
    p.SetPropertyByName("border-bottom-style", "solid");
    p.SetPropertyByName("border-left-style", "solid");
    p.SetPropertyByName("border-top-width", "10px"); // style none: width 0
    p.SetPropertyByName("border-right-width", "thin");
    p.SetPropertyByName("border-bottom-width", "thick");
    p.SetPropertyByName("margin-left", "auto");
    p.SetPropertyByName("margin-right", "10%");
    p.SetPropertyByName("padding-top", "3px");
    p.SetPropertyByName("height", "50%");
    TBoxVariants v;
    p.GetBoxVariants(v);
    TBoxValues m{};
    int autos = -1;
    // Here 200 is the base for widths and 100 the base for heights: margin-right 10% of 200 is 20,
    // and height 50% of 100 is 50. The autos count covers the auto left margin and the auto width.
    ConvertBoxValues(v, 200, 100, 8, 16, m, autos);
    EXPECT_EQ(m[piBorderTopWidth], 0);
    EXPECT_EQ(m[piBorderRightWidth], 2);
    EXPECT_EQ(m[piBorderBottomWidth], 6);
    EXPECT_EQ(m[piBorderLeftWidth], 4); // unset
    EXPECT_EQ(m[piMarginLeft], AutoMarker);
    EXPECT_EQ(m[piMarginRight], 20);
    EXPECT_EQ(m[piPaddingTop], 3);
    EXPECT_EQ(m[piPaddingLeft], 0);
    EXPECT_EQ(m[piHeight], 50);
    EXPECT_EQ(m[piWidth], AutoMarker);
    EXPECT_EQ(m[piBackgroundColor], NoColor);
    EXPECT_EQ(autos, 2); // the auto margin and the auto width

    TBoxValues pad{};
    p.SetPropertyByName("padding-bottom", "30%");
    p.GetBoxVariants(v);
    // ConvertPaddings keeps a percentage as its negative (30% becomes -30), keeps pixel values as
    // they are, and gives -1 for an unset padding.
    ConvertPaddings(v, 8, 16, pad);
    EXPECT_EQ(pad[piPaddingBottom], -30);
    EXPECT_EQ(pad[piPaddingTop], 3);
    EXPECT_EQ(pad[piPaddingLeft], -1);

    TProperties q;
    // A ParaMarker top margin sets topPara and is converted to 14 pixels. An explicit bottom
    // margin clears bottomPara and converts 2em × 16 to 32.
    q.Props[piMarginTop] = ParaMarker;
    q.SetPropertyByName("margin-bottom", "2em");
    q.GetBoxVariants(v);
    bool topPara = false, bottomPara = true;
    CollapseMarginValues(v, 100, 8, 16, topPara, bottomPara, m);
    EXPECT_TRUE(topPara);
    EXPECT_FALSE(bottomPara);
    EXPECT_EQ(m[piMarginTop], 14);
    EXPECT_EQ(m[piMarginBottom], 32);
}

// A single keyword centres the other axis. Keywords may come in either order, and a pixel value
// paired with "left" goes to Y. Percentages keep their number, and a missing position gives 0,0 in
// pixels. no-repeat turns off repeating on both axes, repeat-x keeps it only on X, and repeat-y
// keeps it only on Y.
TEST_F(StyleProps, GetBackgroundPos)
{
    struct Case {
        const char* pos;
        const char* repeat;
        TBgPosKind x;
        int xv;
        TBgPosKind y;
        int yv;
        bool rx, ry;
    } cases[] = {
        {"top", "", bpCenter, 0, bpTop, 0, true, true},
        {"right 10px", "no-repeat", bpRight, 0, bpPixels, 10, false, false},
        {"left top", "repeat-x", bpLeft, 0, bpTop, 0, true, false},
        {"top right", "repeat-y", bpRight, 0, bpTop, 0, false, true},
        {"10px left", "", bpLeft, 0, bpPixels, 10, true, true},
        {"50% 20%", "", bpPercent, 50, bpPercent, 20, true, true},
        {"bottom", "", bpCenter, 0, bpBottom, 0, true, true},
        {"5px", "", bpPixels, 5, bpCenter, 0, true, true},
        {nullptr, "", bpPixels, 0, bpPixels, 0, true, true},
    };
    for (const auto& c : cases) {
        TProperties p;
        if (c.pos)
            p.Props[piBackgroundPosition] = c.pos;
        p.Props[piBackgroundRepeat] = c.repeat;
        TBackgroundPos pos;
        p.GetBackgroundPos(100, 100, pos);
        const char* name = c.pos ? c.pos : "(none)";
        EXPECT_EQ(pos.X.PosType, c.x) << name;
        EXPECT_EQ(pos.Y.PosType, c.y) << name;
        if (c.x == bpPixels || c.x == bpPercent) {
            EXPECT_EQ(pos.X.Value, c.xv) << name;
        }
        if (c.y == bpPixels || c.y == bpPercent) {
            EXPECT_EQ(pos.Y.Value, c.yv) << name;
        }
        EXPECT_EQ(pos.X.RepeatD, c.rx) << name;
        EXPECT_EQ(pos.Y.RepeatD, c.ry) << name;
    }
}

TEST_F(StyleProps, GetFont)
{
    TProperties p;
    p.Context = &context;
    p.Props[piFontSize] = 10.5;
    p.Props[piFontWeight] = "600";
    p.Props[piFontStyle] = "oblique";
    p.Props[piTextDecoration] = "line-through";
    p.Props[piFontFamily] = "\"No Such Face\", monospace";
    // Weight 600 is bold and 500 is not, oblique counts as italic, and line-through sets
    // StrikeOut. A size of 10.5 rounds to even, giving 10. Families are tried in order: "No Such
    // Face" is not available, so monospace resolves to Courier New.
    TFontInfo f = p.GetFont();
    EXPECT_TRUE(f.Bold);
    EXPECT_TRUE(f.Italic);
    EXPECT_TRUE(f.StrikeOut);
    EXPECT_EQ(f.Size, 10); // halves to even
    EXPECT_EQ(f.Name, "Courier New");

    p.Props[piFontWeight] = "500";
    p.Props[piFontFamily] = "Nope, Gone";
    f = p.GetFont();
    EXPECT_FALSE(f.Bold);
    // When no family matches, the name is the last item tried, "Gone", not the resolver's "Arial".
    EXPECT_EQ(f.Name, "Gone"); // no match: the last item tried
    p.Props[piFontWeight] = "bold";
    EXPECT_TRUE(p.GetFont().Bold);

    // Negative, zero and huge sizes are all clamped into the range 1 to MaxFontPoints.
    for (double size : {-5.0, 0.0, 1e6}) {
        p.Props[piFontSize] = size;
        const int s = p.GetFont().Size;
        EXPECT_GE(s, 1);
        EXPECT_LE(s, MaxFontPoints);
    }
}

TEST_F(StyleProps, LinkFonts)
{
    TProperties p;
    p.Context = &context;
    p.Props[piColor] = int32_t(1);
    p.Props[piLinkColor] = int32_t(0x2000000 | 0xFF0000);
    p.Props[piLinkBackgroundColor] = NoColor;
    p.Props[piLinkTextDecoration] = "underline";
    p.Props[piHoverColor] = int32_t(0x20000FF);
    p.Props[piHoverTextDecoration] = "none";
    p.Props[piVisitedColor] = int32_t(0x2008000);
    // The link font takes the link colour, decoration and background. The hover font takes its
    // colour and decoration from the hover slots, starting from the link font. The visited font
    // takes the visited colour and keeps the link's underline, because no visited decoration is
    // set.
    const TFontInfo link = p.GetLinkFont();
    EXPECT_EQ(link.Color, 0x2000000 | 0xFF0000);
    EXPECT_TRUE(link.Underline);
    EXPECT_EQ(link.BGColor, NoColor);
    const TFontInfo hover = p.GetHoverFont(link);
    EXPECT_EQ(hover.Color, 0x20000FF);
    EXPECT_FALSE(hover.Underline);
    const TFontInfo visited = p.GetVisitedFont(link);
    EXPECT_EQ(visited.Color, 0x2008000);
    EXPECT_TRUE(visited.Underline);
}

TEST_F(StyleProps, Readers)
{
    TProperties p;
    std::string url = "x";
    // With no background image set, the call returns false. A "url(...)" value loses its quotes
    // but keeps inner spaces, and "none" returns true with an empty URL.
    EXPECT_FALSE(p.GetBackgroundImage(url));
    p.Props[piBackgroundImage] = "url(\"a b.gif\")";
    EXPECT_TRUE(p.GetBackgroundImage(url));
    EXPECT_EQ(url, "a b.gif");
    p.Props[piBackgroundImage] = "none";
    EXPECT_TRUE(p.GetBackgroundImage(url));
    EXPECT_EQ(url, "");
    for (const char* bad : {"url(", "ur", "url(\"\")", "url(x"})
        EXPECT_LE(UrlOfValue(bad).size(), 2u) << bad;
    p.Props[piListStyleType] = "upper-roman";
    // upper-roman reads as list style type 9, and an unknown keyword reads as 0.
    EXPECT_EQ(p.GetListStyleType(), 9);
    p.Props[piListStyleType] = "bogus";
    EXPECT_EQ(p.GetListStyleType(), 0);
    p.Props[piLineHeight] = "1.5";
    // A bare number multiplies the argument (1.5 × 20 is 30). A percentage uses EmSize instead
    // (150% of 10 is 15). 2.5 × 1 rounds half to even, giving 2.
    EXPECT_EQ(p.GetLineHeight(20), 30);
    p.EmSize = 10;
    p.Props[piLineHeight] = "150%";
    EXPECT_EQ(p.GetLineHeight(20), 15);
    p.Props[piLineHeight] = "2.5";
    EXPECT_EQ(p.GetLineHeight(1), 2);
    TAlignmentType a = ANone;
    p.Props[piVerticalAlign] = "text-top";
    // text-top maps to ATop, and an unknown float keyword makes GetFloat return false.
    EXPECT_TRUE(p.GetVertAlign(a));
    EXPECT_EQ(a, ATop);
    p.Props[piFloat] = "sideways";
    EXPECT_FALSE(p.GetFloat(a));
}

} // namespace
