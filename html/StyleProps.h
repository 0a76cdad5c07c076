// The style of one HTML element (TProperties: 51 property slots with their set flags), the colour parser
// with its named-colour table, length and font-size units, box conversions and font construction.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Object.h"

class TStyleList;

// Property indexes. 0-41 are the CSS names (PropertyIndex); 42-50 carry the link styles.
enum TPropIndex : int {
    piFontFamily,
    piFontSize,
    piFontStyle,
    piFontWeight,
    piTextAlign,
    piTextDecoration,
    piBorderStyle,
    piColor,
    piBackgroundColor,
    piBorderColor,
    piMarginTop,
    piMarginRight,
    piMarginBottom,
    piMarginLeft,
    piPaddingTop,
    piPaddingRight,
    piPaddingBottom,
    piPaddingLeft,
    piBorderTopWidth,
    piBorderRightWidth,
    piBorderBottomWidth,
    piBorderLeftWidth,
    piBorderTopStyle,
    piBorderRightStyle,
    piBorderBottomStyle,
    piBorderLeftStyle,
    piWidth,
    piHeight,
    piTop,
    piLeft,
    piVisibility,
    piLineHeight,
    piBackgroundImage,
    piBackgroundPosition,
    piBackgroundRepeat,
    piVerticalAlign,
    piPosition,
    piZIndex,
    piListStyleType,
    piListStyleImage,
    piFloat,
    piClear,
    piLinkColor,
    piLinkBackgroundColor,
    piLinkTextDecoration,
    piHoverColor,
    piHoverBackgroundColor,
    piHoverTextDecoration,
    piVisitedColor,
    piVisitedBackgroundColor,
    piVisitedTextDecoration,
};
constexpr int PropCount = 51;    // slots
constexpr int CssPropCount = 42; // slots with a CSS name
// The slots a child element takes from its parent.
constexpr std::array<uint8_t, 21> InheritedProps = {0,  1,  2,  3,  4,  5,  7,  30, 31, 37, 38,
                                                    39, 42, 43, 44, 45, 46, 47, 48, 49, 50};

// Markers stored in length properties.
constexpr int32_t IntNull = -12345678;    // not set
constexpr int32_t AutoMarker = -12348765; // auto
// A length that is "auto" counts as 0.
constexpr int AutoZero(int V) noexcept { return V == AutoMarker ? 0 : V; }
constexpr int32_t ParaMarker = -12348766; // paragraph margin
constexpr int ParaMarginPixels = 14;      // what the paragraph margin converts to

// Colours: $00BBGGRR. NoColor means transparent; PalRelative marks "#" and rgb() colours.
constexpr TColor NoColor = 0x1FFFFFFF;
constexpr TColor PalRelative = 0x2000000;

// Alignment values shared by images, panels and form controls.
enum TAlignmentType : int { ANone = 0, ATop = 1, AMiddle = 2, ABaseline = 3, ABottom = 4, ALeft = 5, ARight = 6 };

// Largest font size in points handed to the platform; smaller sizes are raised to 1 point.
constexpr int MaxFontPoints = 1000;

// One property value: unassigned, a 32-bit integer, a real or a text. A text is shared between the
// copies of a value (every element inherits its parent's), so a copy never copies the characters. The
// value takes 16 bytes: blocks and style contexts hold many of them.
class TPropValue {
public:
    TPropValue() noexcept = default;
    TPropValue(int32_t V) noexcept : FKind(KInt), FData{.Int = V} {}
    TPropValue(double V) noexcept : FKind(KReal), FData{.Real = V} {}
    TPropValue(std::string V) : FKind(KText), FData{.Text = new TText{{1}, std::move(V)}} {}
    TPropValue(std::string_view V) : FKind(KText), FData{.Text = new TText{{1}, std::string(V)}} {}
    TPropValue(const char* V) : FKind(KText), FData{.Text = new TText{{1}, std::string(V)}} {}
    TPropValue(const TPropValue& Other) noexcept : FKind(Other.FKind), FData(Other.FData) { Retain(); }
    TPropValue(TPropValue&& Other) noexcept : FKind(Other.FKind), FData(Other.FData) { Other.FKind = KNone; }
    TPropValue& operator=(const TPropValue& Other) noexcept
    {
        if (this != &Other) {
            Other.Retain();
            Release();
            FKind = Other.FKind;
            FData = Other.FData;
        }
        return *this;
    }
    TPropValue& operator=(TPropValue&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            FKind = Other.FKind;
            FData = Other.FData;
            Other.FKind = KNone;
        }
        return *this;
    }
    ~TPropValue() { Release(); }

    bool IsUnassigned() const noexcept { return FKind == KNone; }
    bool IsInt() const noexcept { return FKind == KInt; }
    bool IsReal() const noexcept { return FKind == KReal; }
    bool IsText() const noexcept { return FKind == KText; }
    int32_t AsInt() const noexcept { return IsInt() ? FData.Int : 0; }
    double AsReal() const noexcept { return IsReal() ? FData.Real : IsInt() ? FData.Int : 0.0; }
    const std::string& AsText() const noexcept;
    void Clear() noexcept
    {
        Release();
        FKind = KNone;
    }

    friend inline bool operator==(const TPropValue& A, const TPropValue& B) noexcept;
    // A hash consistent with ==.
    std::size_t Hash() const noexcept;
    // The same value in the same storage: equal numbers, or one shared text (a cheap test of "not
    // changed since copied").
    bool IsSameAs(const TPropValue& Other) const noexcept
    {
        if (FKind != Other.FKind)
            return false;
        switch (FKind) {
        case KInt: return FData.Int == Other.FData.Int;
        case KReal: return std::bit_cast<uint64_t>(FData.Real) == std::bit_cast<uint64_t>(Other.FData.Real);
        case KText: return FData.Text == Other.FData.Text;
        default: return true;
        }
    }

private:
    struct TText {
        std::atomic<int32_t> Refs;
        std::string Value;
    };
    enum : uint8_t { KNone, KInt, KReal, KText };
    void Retain() const noexcept
    {
        if (FKind == KText)
            FData.Text->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept
    {
        if (FKind == KText && FData.Text->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete FData.Text;
    }

    uint8_t FKind = KNone;
    union TPayload {
        int32_t Int;
        double Real;
        TText* Text;
    };
    TPayload FData{.Real = 0};
};
static_assert(sizeof(TPropValue) == 16);

inline bool operator==(const TPropValue& A, const TPropValue& B) noexcept
{
    if (A.FKind != B.FKind)
        return false;
    switch (A.FKind) {
    case TPropValue::KInt: return A.FData.Int == B.FData.Int;
    case TPropValue::KReal: return A.FData.Real == B.FData.Real;
    case TPropValue::KText: return A.FData.Text == B.FData.Text || A.FData.Text->Value == B.FData.Text->Value;
    default: return true;
    }
}

inline std::size_t TPropValue::Hash() const noexcept
{
    switch (FKind) {
    case KInt: return std::hash<int32_t>{}(FData.Int) * 3 + KInt;
    case KReal: return std::hash<double>{}(FData.Real) * 3 + KReal;
    case KText: { // the length and the first characters: texts in boxes are short
        const std::string& t = FData.Text->Value;
        uint64_t head = 0;
        std::memcpy(&head, t.data(), std::min<std::size_t>(t.size(), 8));
        return (std::hash<uint64_t>{}(head) ^ t.size()) * 3 + KText;
    }
    default: return 0;
    }
}

// Box properties 8-29 (background colour to left), indexed by property index; only those slots are
// stored, since every block keeps one of each.
template <typename T>
struct TBoxArray {
    static constexpr int First = 8, Last = 29;
    std::array<T, Last - First + 1> Slots{};
    T& operator[](int Index) noexcept { return Slots[static_cast<std::size_t>(Index - First)]; }
    const T& operator[](int Index) const noexcept { return Slots[static_cast<std::size_t>(Index - First)]; }
};
static_assert(piBackgroundColor == TBoxArray<int>::First && piLeft == TBoxArray<int>::Last);
using TBoxVariants = TBoxArray<TPropValue>;
using TBoxValues = TBoxArray<int>;

// Background position: horizontal and vertical records.
enum TBgPosKind : int { bpTop, bpCenter, bpBottom, bpLeft, bpRight, bpPercent, bpPixels };
struct TBgPosRec {
    TBgPosKind PosType = bpPixels;
    int Value = 0;
    bool RepeatD = true;
};
struct TBackgroundPos {
    TBgPosRec X, Y;
};

// A font described by the properties; the visual layer turns it into a platform font.
struct TFontInfo {
    std::string Name;
    int Size = 12; // points
    TColor Color = 0;
    TColor BGColor = NoColor;
    uint8_t Charset = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    friend bool operator==(const TFontInfo&, const TFontInfo&) = default;
};

// What font construction needs of the platform: the face it really selects for a font, and the
// font's character height (cell height minus internal leading) in pixels.
class TFontResolver {
public:
    virtual ~TFontResolver() = default;
    virtual std::string SelectedFace(const TFontInfo& Font) = 0;
    virtual int EmHeight(const TFontInfo& Font) = 0;
};

// The style facts of one document: its default font size and the font resolver of the viewer that
// shows it. Each style list holds its own, so documents in one program (a preview and a help viewer)
// never change each other's; nothing here is process-wide.
struct TStyleContext {
    double DefSize = 12;            // the document's default font size in points (TStyleList::Initialize)
    TFontResolver* Fonts = nullptr; // not owned; nullptr: the built-in resolver, which accepts every face
                                    // and gives size x PPI / 72
    TFontResolver& Resolver() const noexcept;
};
// The context of properties that belong to no style list: 12 points and the built-in resolver.
const TStyleContext& DefaultStyleContext() noexcept;

// Colours: Text trimmed and lower-cased; names, "#rgb"/"#rrggbb" (hexadecimal without '#' only when
// NeedHash is false) and rgb(r, g, b) with integers or percentages. False for text that is no colour.
bool ParseHtmlColor(std::string_view Text, bool NeedHash, TColor& Color);
// The named-colour table, in its order (for tests and pickers).
struct TNamedColor {
    const char* Name;
    TColor Value; // $00BBGGRR, or NoColor for transparent
};
std::span<const TNamedColor> NamedColors() noexcept;

// Units.
int ConvertLength(std::string_view Text, bool Relative, int Base, int Default, int ExSize, int EmSize);
// A font size in points; Base is the inherited size and DefSize the document's default size.
double ConvertFontSize(std::string_view Text, double Base, double DefSize);
// The address inside a url() value: after the first four characters up to ')', quotes removed.
std::string UrlOfValue(std::string_view Value);

// The slots one style rule sets, in slot order: a rule sets few of the 51. Read like the slots of a
// TProperties: a slot the rule does not set holds what a fresh TProperties holds (box slots IntNull,
// the z-index 0, the others unassigned).
class TRuleValues {
public:
    struct TEntry {
        uint8_t Index;
        TPropValue Value;
    };
    const TPropValue& operator[](int Index) const noexcept;
    // The slot for writing, made with its fresh value when the rule does not set it yet.
    TPropValue& operator[](int Index);
    std::span<const TEntry> Entries() const noexcept { return FEntries; }
    // The value a fresh TProperties holds in slot Index.
    static const TPropValue& Fresh(int Index) noexcept;

private:
    std::vector<TEntry> FEntries; // rising Index
};

// One rule of a style list: the values it sets, with the document facts a fresh entry of the property
// stack takes from the rule stored under "default".
class TStyleRule {
public:
    // As TProperties::SetProperty.
    void SetProperty(int Index, std::string_view Text);
    TRuleValues Props;
    // The slots an "!important" declaration set (bit i: slot i).
    uint64_t Important = 0;
    const TStyleContext* Context = &DefaultStyleContext();
    uint8_t Charset = 0;
};

class TProperties : public TObject {
public:
    TProperties();

    // Makes the entry a new child of Parent, whatever it held before (the parser reuses popped
    // entries): the inherited slots copied from Parent, the box slots unset (IntNull), every other slot
    // unassigned, nothing marked set, no tag, class, id or pseudo class; then measures EmSize.
    void InheritFrom(const TProperties& Parent);
    void Reinherit(const TProperties& Other);
    void CopyProperties(const TProperties& Other);
    void CopyProperties(const TStyleRule& Rule);
    void CopyDefaults(const TProperties& Other);
    void CopyDefaults(const TStyleRule& Defaults);
    void AssignIfUnset(int Index, const TPropValue& Value);
    void SetProperty(int Index, std::string_view Text);
    void SetPropertyByName(std::string_view Name, std::string_view Text);
    // Index among the 42 CSS names, or -1.
    static int PropertyIndex(std::string_view Name) noexcept;
    static const char* PropertyName(int Index) noexcept;

    // Readers.
    bool GetBackgroundImage(std::string& URL) const;
    void GetBackgroundPos(int Width, int Height, TBackgroundPos& Pos) const;
    bool GetVertAlign(TAlignmentType& Align) const;
    bool GetFloat(TAlignmentType& Align) const;
    bool GetClear(int& Clear) const;
    int GetListStyleType() const;
    std::string GetListStyleImage() const;
    int GetPosition() const;
    int GetVisibility() const;
    int GetZIndex() const;
    int GetLineHeight(int NormalHeight) const;
    TColor GetBackgroundColor() const;
    TColor GetStyledColor() const;
    bool HasBorderStyle() const;
    void TakeRunBackground();
    void GetBoxVariants(TBoxVariants& V) const;

    // Fonts. GetFont of an entry that keeps its font builds it once while the values it is built from
    // stay the same (the sections, runs and child elements of one element all ask for it).
    TFontInfo GetFont() const { return KeepFont ? KeptFont() : BuildFont(); }
    TFontInfo GetLinkFont() const;
    TFontInfo GetVisitedFont(const TFontInfo& Base) const;
    TFontInfo GetHoverFont(const TFontInfo& Base) const;

    // The cascade (the style list's unit): merges the rules that match the element, then the descendant
    // rules that match its ancestors, then its STYLE attribute. Ancestors holds the property stack
    // below the element: [0] the document defaults (never matched), back() the parent. AncestorIDs,
    // when given, holds in the same order the IDs their entries left out (no key named them as they
    // were cascaded: TStyleList::NamesID); where it holds none, the entry's PropID counts.
    void ApplyStyleRules(TStyleList& Styles, std::string_view Tag, std::string_view Clss, std::string_view ID,
                         std::string_view Pseudo, const TProperties* Style,
                         std::span<const TProperties* const> Ancestors = {},
                         std::span<const std::string> AncestorIDs = {});
    void MergeRuleProperties(const TStyleRule& Rule, std::string_view Pseudo);
    // A STYLE attribute's properties merged as a rule.
    void MergeRuleProperties(const TProperties& Rule, std::string_view Pseudo);
    // The slots a declaration of slot Index sets: the slot itself, with border-style and the four side
    // styles also those they set along. An "!important" one marks them, one without the mark leaves
    // marked slots as they are.
    static uint64_t ImportantSlots(int Index) noexcept;

    std::string PropTag, PropClass, PropID, PropPseudo;
    // The document's style facts (not owned): taken from the parent by InheritFrom and CopyDefaults,
    // and from the style list by its rules and by ApplyStyleRules.
    const TStyleContext* Context = &DefaultStyleContext();
    TColor RunBackground = NoColor;
    uint8_t Charset = 0;
    int EmSize = 0, ExSize = 0;
    std::array<TPropValue, PropCount> Props;
    std::array<bool, PropCount> PropSet{};
    // Of a STYLE attribute's properties: the slots its "!important" declarations set (bit i: slot i).
    uint64_t Important = 0;
    // Set on the parser's property stack, whose entries live for one parse (the answers of the
    // document's font resolver do not change within it).
    bool KeepFont = false;
    // The font of the entry, kept as GetFont describes (only when KeepFont).
    const TFontInfo& KeptFont() const;

private:
    // The cascade's last round: of a rule's or a STYLE attribute's values, those of the slots in Only
    // (bit i: slot i), which "!important" declarations set, merged as MergeRuleProperties does.
    template <class TValues>
    void MergeImportant(const TValues& Values, std::string_view Pseudo, uint64_t Only);
    // A :link, :hover or :visited rule's colour, background and decoration into the link slots.
    void MergeLinkEntries(const TPropValue& Color, const TPropValue& Background, const TPropValue& Decoration,
                          std::string_view Pseudo);
    TFontInfo BuildFont() const;
    TFontInfo ApplyLinkEntries(TFontInfo Font, int ColorIndex) const;
    // The font last built and what it was built from.
    struct TFontMemo {
        std::array<TPropValue, 6> From; // family, size, style, weight, decoration, colour
        TColor RunBackground = 0;
        uint8_t Charset = 0;
        const TStyleContext* Context = nullptr;
        const TFontResolver* Fonts = nullptr;
        double DefSize = 0;
        bool Valid = false;
        TFontInfo Font;
    };
    mutable TFontMemo FFontMemo;
};

// Box conversions (arrays indexed by property index 8-29).
void CollapseMarginValues(const TBoxVariants& V, int Base, int ExSize, int EmSize, bool& TopIsPara, bool& BottomIsPara,
                          TBoxValues& M);
void ConvertBoxValues(const TBoxVariants& V, int BaseWidth, int BaseHeight, int ExSize, int EmSize, TBoxValues& M,
                      int& AutoCount);
// What a box adds around its content across: the width (AutoMarker when automatic) and the left and
// right margins (an automatic one none), paddings and border widths together, as ConvertBoxValues gives
// them (a block's width range asks for them alone).
struct TBoxWidths {
    int Width = AutoMarker;
    int64_t Sides = 0;
};
TBoxWidths ConvertBoxWidths(const TBoxVariants& V, int BaseWidth, int ExSize, int EmSize);
// The two colours and the four border styles as ConvertBoxValues gives them (they need no base).
void ConvertBoxColoursAndStyles(const TBoxVariants& V, TBoxValues& M);
void ConvertPaddings(const TBoxVariants& V, int ExSize, int EmSize, TBoxValues& M);
void ConvertImageBox(const TBoxVariants& V, int Base, int ExSize, int EmSize, TBoxValues& M);
