// The symbols of the HTML tokenizer: one byte-sized value space holding the tag start symbols, the end
// symbols of the first 51 tags, the attribute symbols and the special symbols, plus sets of symbols.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// clang-format off
// ORDER: tags with an end symbol (table rows 1-51).
#define KOVRA_HTML_TAGS_WITH_END(X)                                                                         \
    X(Html, "HTML") X(Title, "TITLE") X(Body, "BODY") X(Head, "HEAD") X(B, "B") X(I, "I") X(H, "H")            \
    X(Em, "EM") X(Strong, "STRONG") X(U, "U") X(Cite, "CITE") X(Var, "VAR") X(TT, "TT") X(Code, "CODE")        \
    X(Kbd, "KBD") X(Samp, "SAMP") X(OL, "OL") X(UL, "UL") X(Dir, "DIR") X(Menu, "MENU") X(DL, "DL") X(A, "A")  \
    X(Address, "ADDRESS") X(BlockQuote, "BLOCKQUOTE") X(Pre, "PRE") X(Center, "CENTER") X(Table, "TABLE")      \
    X(TD, "TD") X(TH, "TH") X(Caption, "CAPTION") X(Form, "FORM") X(TextArea, "TEXTAREA") X(Select, "SELECT") \
    X(Option, "OPTION") X(Font, "FONT") X(Sub, "SUB") X(Sup, "SUP") X(Big, "BIG") X(Small, "SMALL") X(P, "P")  \
    X(Map, "MAP") X(FrameSet, "FRAMESET") X(NoFrames, "NOFRAMES") X(Script, "SCRIPT") X(Div, "DIV")          \
    X(S, "S") X(Strike, "STRIKE") X(TR, "TR") X(NoBr, "NOBR") X(Style, "STYLE") X(Span, "SPAN")

// ORDER: tags without an end symbol (table rows 52-71).
#define KOVRA_HTML_TAGS_START_ONLY(X)                                                                       \
    X(LI, "LI") X(BR, "BR") X(HR, "HR") X(DD, "DD") X(DT, "DT") X(Img, "IMG") X(Base, "BASE")                  \
    X(Button, "BUTTON") X(Input, "INPUT") X(Selected, "SELECTED") X(BaseFont, "BASEFONT") X(Area, "AREA")     \
    X(Frame, "FRAME") X(Page, "PAGE") X(BgSound, "BGSOUND") X(Wrap, "WRAP") X(Meta, "META") X(Panel, "PANEL") \
    X(Wbr, "WBR") X(Link, "LINK")

// ORDER: attributes with a symbol of their own (LINK, STYLE, SELECTED and WRAP share the tag's symbol).
#define KOVRA_HTML_ATTRIBUTES(X)                                                                            \
    X(HRefAttr, "HREF") X(NameAttr, "NAME") X(SrcAttr, "SRC") X(AltAttr, "ALT") X(AlignAttr, "ALIGN")          \
    X(TextAttr, "TEXT") X(BgColorAttr, "BGCOLOR") X(BackgroundAttr, "BACKGROUND") X(ColSpanAttr, "COLSPAN")   \
    X(RowSpanAttr, "ROWSPAN") X(BorderAttr, "BORDER") X(CellPaddingAttr, "CELLPADDING")                       \
    X(CellSpacingAttr, "CELLSPACING") X(VAlignAttr, "VALIGN") X(WidthAttr, "WIDTH") X(StartAttr, "START")     \
    X(ValueAttr, "VALUE") X(TypeAttr, "TYPE") X(CheckBoxAttr, "CHECKBOX") X(RadioAttr, "RADIO")               \
    X(MethodAttr, "METHOD") X(ActionAttr, "ACTION") X(CheckedAttr, "CHECKED") X(SizeAttr, "SIZE")             \
    X(MaxLengthAttr, "MAXLENGTH") X(ColsAttr, "COLS") X(RowsAttr, "ROWS") X(MultipleAttr, "MULTIPLE")         \
    X(FaceAttr, "FACE") X(ColorAttr, "COLOR") X(TranspAttr, "TRANSP") X(ClearAttr, "CLEAR")                   \
    X(IsMapAttr, "ISMAP") X(BorderColorAttr, "BORDERCOLOR") X(UseMapAttr, "USEMAP") X(ShapeAttr, "SHAPE")     \
    X(CoordsAttr, "COORDS") X(NoHRefAttr, "NOHREF") X(HeightAttr, "HEIGHT") X(PlainAttr, "PLAIN")             \
    X(TargetAttr, "TARGET") X(NoResizeAttr, "NORESIZE") X(ScrollingAttr, "SCROLLING") X(HSpaceAttr, "HSPACE") \
    X(LanguageAttr, "LANGUAGE") X(FrameBorderAttr, "FRAMEBORDER") X(MarginWidthAttr, "MARGINWIDTH")           \
    X(MarginHeightAttr, "MARGINHEIGHT") X(LoopAttr, "LOOP") X(OnClickAttr, "ONCLICK")                         \
    X(NoShadeAttr, "NOSHADE") X(HttpEquivAttr, "HTTP-EQUIV") X(ContentAttr, "CONTENT")                        \
    X(EncTypeAttr, "ENCTYPE") X(VLinkAttr, "VLINK") X(OLinkAttr, "OLINK") X(ActiveAttr, "ACTIVE")             \
    X(VSpaceAttr, "VSPACE") X(ClassAttr, "CLASS") X(IDAttr, "ID") X(RelAttr, "REL") X(RevAttr, "REV")         \
    X(NoWrapAttr, "NOWRAP")
// clang-format on

enum class Symb : uint8_t {
#define KOVRA_SYM(name, text) name,
#define KOVRA_END_SYM(name, text) name##End,
    KOVRA_HTML_TAGS_WITH_END(KOVRA_SYM) KOVRA_HTML_TAGS_START_ONLY(KOVRA_SYM) KOVRA_HTML_TAGS_WITH_END(KOVRA_END_SYM)
        KOVRA_HTML_ATTRIBUTES(KOVRA_SYM)
#undef KOVRA_SYM
#undef KOVRA_END_SYM
            Text, // a text run or a decoded character reference is in LCToken
    OtherChar,    // a single character that is neither text nor markup
    UnknownTag,   // a tag or end tag not in the table (or an end tag of a name without end symbol)
    UnknownAttr,
    Eof,
    Eol,  // used by the text-area reader only
    None, // no symbol (EndSymbolOf of a tag without end symbol)
};

constexpr int SymbCount = static_cast<int>(Symb::None) + 1;
static_assert(SymbCount <= 192, "symbol sets are 24-byte bit sets");

// A set of symbols (the parser's terminator sets).
class TSymbSet {
public:
    constexpr TSymbSet() = default;
    TSymbSet(std::initializer_list<Symb> Items)
    {
        for (Symb s : Items)
            FBits.set(static_cast<std::size_t>(s));
    }
    bool Contains(Symb S) const noexcept { return FBits.test(static_cast<std::size_t>(S)); }
    TSymbSet& operator+=(const TSymbSet& O) noexcept
    {
        FBits |= O.FBits;
        return *this;
    }
    TSymbSet& operator+=(Symb S) noexcept
    {
        FBits.set(static_cast<std::size_t>(S));
        return *this;
    }
    TSymbSet& operator-=(Symb S) noexcept
    {
        FBits.reset(static_cast<std::size_t>(S));
        return *this;
    }
    friend TSymbSet operator+(TSymbSet A, const TSymbSet& B) noexcept { return A += B; }

private:
    std::bitset<192> FBits;
};

// Start symbol -> lower-case tag name ("" when S is no tag).
std::string_view TagNameOfSymbol(Symb S) noexcept;
// End symbol -> lower-case tag name ("" when S is no end symbol).
std::string_view TagNameOfEndSymbol(Symb S) noexcept;
// Start symbol -> its end symbol, or Symb::None.
Symb EndSymbolOf(Symb S) noexcept;
// Upper-case name -> start symbol, or Symb::UnknownTag.
Symb TagSymbolOf(std::string_view UpperName) noexcept;
// Upper-case name -> attribute symbol, or Symb::UnknownAttr.
Symb AttributeSymbolOf(std::string_view UpperName) noexcept;
// The upper-case name of a tag or attribute symbol (for diagnostics and tests).
std::string_view SymbolName(Symb S) noexcept;
