// The HTML parser: property stack, element handlers, head elements, PRE, scripts and image maps.
#include "html/HtmlBuilder.h"

#include <algorithm>
#include <new>

#include "html/CssParse.h"
#include "html/HtmlSupport.h"
#include "html/StyleList.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

// A linked style sheet larger than this is left out as a missing one is.
constexpr int64_t kMaxStyleSheetBytes = 8 << 20;

// Gives empty text when the list has no attribute S, so a caller cannot tell an absent attribute
// from an empty one.
std::string AttrText(const TAttributeList& A, Symb S)
{
    const TAttribute* a = A.Find(S);
    return a ? a->Text : std::string();
}

// The symbols a paragraph or a CLEAR line break reads as its content. Any other symbol, such as a
// block tag, ends that content and stays current for the caller. End symbols are members, so a
// stray end of an inline element does not end a paragraph.
const TSymbSet& InlineSet()
{
    static const TSymbSet set = {
        Symb::Text,      Symb::UnknownTag, Symb::B,         Symb::I,       Symb::BR,          Symb::Em,
        Symb::Strong,    Symb::U,          Symb::Cite,      Symb::Var,     Symb::TT,          Symb::Code,
        Symb::Kbd,       Symb::Samp,       Symb::Img,       Symb::A,       Symb::Input,       Symb::TextArea,
        Symb::Select,    Symb::Font,       Symb::BaseFont,  Symb::Sub,     Symb::Sup,         Symb::Big,
        Symb::Small,     Symb::Map,        Symb::Page,      Symb::Script,  Symb::S,           Symb::Strike,
        Symb::Panel,     Symb::NoBr,       Symb::Wbr,       Symb::Span,    Symb::BEnd,        Symb::IEnd,
        Symb::EmEnd,     Symb::StrongEnd,  Symb::UEnd,      Symb::CiteEnd, Symb::VarEnd,      Symb::TTEnd,
        Symb::CodeEnd,   Symb::KbdEnd,     Symb::SampEnd,   Symb::AEnd,    Symb::TextAreaEnd, Symb::SelectEnd,
        Symb::FontEnd,   Symb::SubEnd,     Symb::SupEnd,    Symb::BigEnd,  Symb::SmallEnd,    Symb::MapEnd,
        Symb::ScriptEnd, Symb::SEnd,       Symb::StrikeEnd, Symb::NoBrEnd, Symb::SpanEnd,
    };
    return set;
}

// The symbols a heading may hold. Unlike InlineSet it holds P, which ParseHeading reads as a
// nested paragraph, and it lacks MAP and PAGE, so those end a heading.
const TSymbSet& HeadingSet()
{
    static const TSymbSet set = {
        Symb::Text,      Symb::UnknownTag,  Symb::P,       Symb::BR,        Symb::B,       Symb::I,
        Symb::Em,        Symb::Strong,      Symb::U,       Symb::Cite,      Symb::Var,     Symb::TT,
        Symb::Code,      Symb::Kbd,         Symb::Samp,    Symb::BEnd,      Symb::IEnd,    Symb::EmEnd,
        Symb::StrongEnd, Symb::UEnd,        Symb::CiteEnd, Symb::VarEnd,    Symb::TTEnd,   Symb::CodeEnd,
        Symb::KbdEnd,    Symb::SampEnd,     Symb::Img,     Symb::A,         Symb::AEnd,    Symb::Input,
        Symb::TextArea,  Symb::TextAreaEnd, Symb::Select,  Symb::Font,      Symb::FontEnd, Symb::BaseFont,
        Symb::Sub,       Symb::Sup,         Symb::Big,     Symb::Small,     Symb::SubEnd,  Symb::SupEnd,
        Symb::BigEnd,    Symb::SmallEnd,    Symb::Script,  Symb::ScriptEnd, Symb::S,       Symb::Strike,
        Symb::SEnd,      Symb::StrikeEnd,   Symb::Panel,   Symb::NoBr,      Symb::NoBrEnd, Symb::Wbr,
        Symb::Span,      Symb::SpanEnd,
    };
    return set;
}

// The start tags handled by pushing a property entry named after the tag and starting a new font
// run; SPAN counts among them.
bool IsFontStyle(Symb S) noexcept
{
    switch (S) {
    case Symb::B:
    case Symb::I:
    case Symb::Em:
    case Symb::Strong:
    case Symb::U:
    case Symb::Cite:
    case Symb::Var:
    case Symb::S:
    case Symb::Strike:
    case Symb::TT:
    case Symb::Code:
    case Symb::Kbd:
    case Symb::Samp:
    case Symb::Span: return true;
    default: return false;
    }
}

// Maps the end symbol to its tag name and back to a start symbol, so only the ends of the
// IsFontStyle tags match. A symbol with no tag name gives false.
bool IsFontStyleEnd(Symb S) noexcept
{
    const std::string_view name = TagNameOfEndSymbol(S);
    return !name.empty() && IsFontStyle(TagSymbolOf(UpperCase(name)));
}

} // namespace

// Looks for code page fragments in a META content-type text, ignoring case, and gives the charset
// number the table pairs with the fragment, or -1 when none occurs. In "text/html; charset=koi8-r;
// x=1252", koi8-r is found before 1252, so its entry decides.
int CharsetFromContentType(const std::string& Content)
{
    const std::string c = LowerCase(Content);
    struct Entry {
        const char* Fragment;
        int Charset;
    };
    static constexpr Entry table[] = {
        {"1252", 0},     {"8859-1", 0},   {"1253", 161},   {"8859-7", 161}, {"1250", 238},
        {"8859-2", 238}, {"1251", 204},   {"8859-5", 204}, {"koi8-r", 204}, {"1254", 162},
        {"8859-3", 162}, {"8859-9", 162}, {"1257", 186},   {"8859-4", 186},
    };
    // The fragment found first in the text decides.
    std::size_t best = std::string::npos;
    int charset = -1;
    for (const Entry& e : table) {
        const std::size_t at = c.find(e.Fragment);
        // The test is strict, so when two fragments are found at the same place the earlier table
        // entry keeps its place.
        if (at < best) {
            best = at;
            charset = e.Charset;
        }
    }
    return charset;
}

namespace {

// The encoding name an XML declaration at the start of Head gives, else the charset the first META tag
// that names one gives, else empty; Head is in lower case.
std::string_view DeclaredName(std::string_view Head)
{
    // Gives the word after the first Key in Tag, skipping blanks, '=' and quotes, up to a quote,
    // blank, ';', '/' or '?'. For encoding="utf-8"? that word is utf-8; it is empty when Key is
    // absent.
    const auto nameAt = [](std::string_view Tag, std::string_view Key) {
        std::size_t at = Tag.find(Key);
        if (at == std::string_view::npos)
            return std::string_view();
        at += Key.size();
        while (at < Tag.size() && (Tag[at] == ' ' || Tag[at] == '=' || Tag[at] == '"' || Tag[at] == '\''))
            ++at;
        const std::string_view rest = Tag.substr(at);
        return rest.substr(0, rest.find_first_of("\"' ;/?"));
    };
    // The index of the first character that is not a blank, or the size of an empty or all-blank
    // head, so the substr below stays in range.
    const std::size_t lead = std::min(Head.find_first_not_of(" \t\r\n"), Head.size());
    // Only a declaration at the very start, after blanks, counts; one without an encoding falls
    // through to the META tags.
    if (Head.substr(lead, 5) == "<?xml") {
        const std::string_view decl = Head.substr(lead, Head.find("?>", lead) - lead);
        if (const std::string_view name = nameAt(decl, "encoding"); !name.empty())
            return name;
    }
    // Each META tag in turn, from '<meta' to its '>', until one of them names a charset.
    for (std::size_t at = Head.find("<meta"); at != std::string_view::npos; at = Head.find("<meta", at + 5)) {
        const std::string_view tag = Head.substr(at, Head.find('>', at) - at);
        // "charset" followed by '=': the word elsewhere (in a description, say) names nothing.
        for (std::size_t cs = tag.find("charset"); cs != std::string_view::npos; cs = tag.find("charset", cs)) {
            // cs moves past the word, so the next search starts after it and the loop ends.
            cs += 7;
            const std::size_t sign = std::min(tag.find_first_not_of(' ', cs), tag.size());
            // The name is read from the word that was found, not from the first one in the tag. In
            // <meta name=x content="charset list" charset=cp866> the first word is followed by 'l'
            // and skipped; the second is followed by '=' and gives cp866.
            if (sign < tag.size() && tag[sign] == '=')
                return nameAt(tag.substr(cs - 7), "charset");
        }
    }
    return {};
}

// Compares whole names only: a name with other characters around it does not match. The heads it
// is used on were lower-cased first.
template <std::size_t N>
bool NameIn(std::string_view Name, const std::string_view (&Names)[N])
{
    return std::find(std::begin(Names), std::end(Names), Name) != std::end(Names);
}

// The names a UTF-16 page may declare. They count only in the branch for text whose first two
// bytes hold exactly one zero.
constexpr std::string_view kUtf16Names[] = {"utf-16", "utf-16le", "utf-16be", "utf16", "ucs-2", "unicode"};

// DeclaredCharset, with Declares told whether the page names an encoding at all (by a mark, zero bytes or
// a name).
TPageCharset DeclarationOf(std::string_view Text, bool& Declares);

// The encoding Text is converted from before it is read: a text of ASCII alone reads the same in every
// declared encoding but UTF-16, and is read where it is. A page that names no encoding and whose other
// bytes all make UTF-8 characters is read as UTF-8: text in the code page almost never does (a letter
// there is followed by another letter, not by the continuation bytes UTF-8 needs).
TPageCharset ConversionOf(std::string_view Text)
{
    bool declares = false;
    const TPageCharset charset = DeclarationOf(Text, declares);
    if (charset == TPageCharset::Utf16Le || charset == TPageCharset::Utf16Be)
        return charset;
    if (cp1251::IsAscii(Text))
        return TPageCharset::CodePage;
    // A page with no declaration whose only non-ASCII bytes pass IsUtf8 is read as UTF-8. The same
    // bytes under a code page name that none of the lists holds keep CodePage, because Declares is
    // then true.
    return !declares && IsUtf8(Text) ? TPageCharset::Utf8 : charset;
}

TPageCharset DeclarationOf(std::string_view Text, bool& Declares)
{
    // Declares starts true. A byte-order mark or the zero-byte test counts as a declaration, and
    // only the fall-through at the end sets it from whether a name was found. So text that looks
    // like UTF-16 but names no UTF-16 encoding returns CodePage with Declares true, and
    // ConversionOf does not try UTF-8 on it.
    Declares = true;
    // Byte-order marks are tested first and need nothing else in the text.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF")
        return TPageCharset::Utf8;
    if (Text.substr(0, 2) == "\xFF\xFE")
        return TPageCharset::Utf16Le;
    if (Text.substr(0, 2) == "\xFE\xFF")
        return TPageCharset::Utf16Be;
    // Declarations are looked for in the first 16384 characters only; a META tag further in is not
    // seen.
    constexpr std::size_t headSize = 16384;
    // UTF-16 without a byte-order mark begins with a character of the first 256 and a zero byte: its
    // declaration is read from the low bytes of the units.
    if (Text.size() >= 2 && (Text[0] == 0) != (Text[1] == 0)) {
        // '<' followed by a zero byte has its zero second, so the units are little-endian; a zero
        // followed by '<' is big-endian.
        const bool bigEndian = Text[0] == 0;
        std::string head;
        // Each two-byte unit becomes one character of head, so head covers the same 16384
        // characters as in the one-byte case. The i + 1 bound leaves out a trailing odd byte.
        for (std::size_t i = 0; i + 1 < std::min(Text.size(), 2 * headSize); i += 2) {
            const char high = Text[i + (bigEndian ? 0 : 1)], low = Text[i + (bigEndian ? 1 : 0)];
            // A unit outside the first 256 characters becomes \x01, so it cannot form part of a
            // name; the others are lower-cased.
            head += high == 0 ? cp1251::Lower(low) : '\x01';
        }
        // Any other name, or no name, gives CodePage: such a page is not converted from UTF-16.
        if (NameIn(DeclaredName(head), kUtf16Names))
            return bigEndian ? TPageCharset::Utf16Be : TPageCharset::Utf16Le;
        return TPageCharset::CodePage;
    }
    const std::string head = LowerCase(Text.substr(0, headSize));
    const std::string_view name = DeclaredName(head);
    // A page declared as ASCII keeps the code page for the bytes it should not hold.
    static constexpr std::string_view utf8[] = {"utf-8", "utf8"};
    static constexpr std::string_view western[] = {
        "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987",
        "iso88591",     "latin1", "l1",       "cp819",      "ibm819",    "iso-ir-100", "csisolatin1"};
    static constexpr std::string_view koi8r[] = {"koi8-r", "koi8_r", "koi8r", "koi8", "koi", "cskoi8r"};
    static constexpr std::string_view iso88595[] = {"iso-8859-5",      "iso8859-5",          "iso_8859-5",
                                                    "iso_8859-5:1988", "iso88595",           "cyrillic",
                                                    "iso-ir-144",      "csisolatincyrillic", "x-iso-8859-5"};
    static constexpr std::string_view cp866[] = {"ibm866", "cp866", "866", "csibm866", "x-cp866", "dos-866"};
    // The lists are tried in turn, and a name must equal an entry. A name in none of them,
    // windows-1251 for one, gives CodePage.
    if (NameIn(name, utf8))
        return TPageCharset::Utf8;
    if (NameIn(name, western))
        return TPageCharset::Western;
    if (NameIn(name, koi8r))
        return TPageCharset::Koi8r;
    if (NameIn(name, iso88595))
        return TPageCharset::Iso88595;
    if (NameIn(name, cp866))
        return TPageCharset::Cp866;
    Declares = !name.empty();
    return TPageCharset::CodePage;
}

} // namespace

// Only the charset is returned; the flag that DeclarationOf also sets is dropped.
TPageCharset DeclaredCharset(std::string_view Text)
{
    bool declares = false;
    return DeclarationOf(Text, declares);
}

// False for text of ASCII alone, whatever it declares, unless the result is UTF-16; such text is
// then read where it lies.
bool PageNeedsConversion(std::string_view Text) { return ConversionOf(Text) != TPageCharset::CodePage; }

void ConvertPageToCodePage(std::string& Text)
{
    // Skips the first Mark bytes only when they equal Bytes. UTF-16 found by the zero-byte test
    // has no mark to skip.
    const auto withoutMark = [&Text](std::size_t Mark, std::string_view Bytes) {
        return Text.compare(0, Mark, Bytes) == 0 ? std::string_view(Text).substr(Mark) : std::string_view(Text);
    };
    switch (ConversionOf(Text)) {
    case TPageCharset::Utf8: // never longer than before: converted where it lies
        // The offset leaves a UTF-8 byte-order mark out of the conversion.
        cp1251::FromUtf8InPlace(Text, Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
        break;
    case TPageCharset::Utf16Le: Text = cp1251::FromUtf16Bytes(withoutMark(2, "\xFF\xFE"), false); break;
    case TPageCharset::Utf16Be: Text = cp1251::FromUtf16Bytes(withoutMark(2, "\xFE\xFF"), true); break;
    case TPageCharset::Western: Text = cp1251::FromWindows1252(Text); break;
    case TPageCharset::Koi8r: Text = cp1251::FromKoi8r(Text); break;
    case TPageCharset::Iso88595: Text = cp1251::FromIso88595(Text); break;
    case TPageCharset::Cp866: Text = cp1251::FromCp866(Text); break;
    case TPageCharset::CodePage: break;
    }
}

// Sets the size tables for a 12-point default, where FontSizes 1 to 7 are the normal steps
// unscaled.
THtmlParser::THtmlParser() { SetFontSizeSteps(12); }

// Neighbouring elements mostly share their font: the last answer of each kind is checked before the
// maps, which saves building a key.
bool THtmlParser::TCachingResolver::TLast::Matches(const TFontInfo& Font) const
{
    // Every field that the two maps key on is compared, so a hit gives what the map would give.
    return Valid && Font.Size == Size && Font.Charset == Charset && Font.Bold == Bold && Font.Italic == Italic &&
           Font.Name == Name;
}

// Records the font whose answer was just looked up; the caller stores the answer beside it.
void THtmlParser::TCachingResolver::TLast::Take(const TFontInfo& Font)
{
    Name = Font.Name;
    Size = Font.Size;
    Charset = Font.Charset;
    Bold = Font.Bold;
    Italic = Font.Italic;
    Valid = true;
}

// Asks Inner only for a font this cache has not seen. The answer is kept by name, size, charset,
// bold and italic, both in the map and as the last answer.
std::string THtmlParser::TCachingResolver::SelectedFace(const TFontInfo& Font)
{
    if (FLastFace.Matches(Font))
        return FLastFaceValue;
    const auto key = std::make_tuple(Font.Name, Font.Size, Font.Charset, Font.Bold, Font.Italic);
    auto it = FFaces.find(key);
    if (it == FFaces.end())
        it = FFaces.emplace(key, Inner->SelectedFace(Font)).first;
    FLastFace.Take(Font);
    FLastFaceValue = it->second;
    return it->second;
}

// Uses the same two-level lookup as SelectedFace but has its own last-answer slot, so when faces
// and heights are asked alternately for one font, both calls hit.
int THtmlParser::TCachingResolver::EmHeight(const TFontInfo& Font)
{
    if (FLastHeight.Matches(Font))
        return FLastHeightValue;
    const auto key = std::make_tuple(Font.Name, Font.Size, Font.Charset, Font.Bold, Font.Italic);
    auto it = FHeights.find(key);
    if (it == FHeights.end())
        it = FHeights.emplace(key, Inner->EmHeight(Font)).first;
    FLastHeight.Take(Font);
    FLastHeightValue = it->second;
    return it->second;
}

THtmlParser::~THtmlParser() = default;

// Scales both step tables by DefSize/12 and leaves index 0 as it is. With DefSize 10, FontSizes[3]
// = 10*12/12 = 10, FontSizes[7] = 10*36/12 = 30, and PreFontSizes[7] = 10*30/12 = 25.
void THtmlParser::SetFontSizeSteps(double DefSize)
{
    static constexpr double normal[8] = {0, 8, 10, 12, 14, 18, 24, 36};
    static constexpr double pre[8] = {0, 7, 8, 10, 12, 15, 20, 30};
    for (int i = 1; i <= 7; ++i) {
        FontSizes[static_cast<std::size_t>(i)] = DefSize * normal[i] / 12;
        PreFontSizes[static_cast<std::size_t>(i)] = DefSize * pre[i] / 12;
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points

void THtmlParser::ResetParserState(TSectionList& Document)
{
    // Must run before a parse reads any input. It points the parser at Document, installs the font
    // cache, and builds the bottom property entry and the body block that the rest of the parse
    // relies on.
    MasterList = &Document;
    Cell = &Document;
    IncludeSender = Document.TheOwner;
    IDNameList = &Document.IDNameList;
    InPre = false;
    // For this parse the cache sits in front of the document's resolver. Saved keeps the previous
    // Fonts pointer, which FinishParse puts back.
    FFontCache = {};
    FFontCache.Context = &Document.Styles.Context;
    FFontCache.Saved = Document.Styles.Context.Fonts;
    FFontCache.Inner = &Document.Styles.Context.Resolver();
    Document.Styles.Context.Fonts = &FFontCache;
    // Defaults are made once per document; a document already initialized keeps its own.
    if (!Document.Styles.DefaultProp)
        Document.Styles.Initialize("Times New Roman", "Courier New", Document.MarginWidth, Document.MarginHeight, 0,
                                   true, 0x0000FF, 0x800080, 0xFF0000, 0, 12);
    FStack.clear();
    FAncestors.clear();
    FChains.clear();
    FIDs.clear();
    FSpare.clear(); // their kept fonts came from another parse's resolver
    Cascades.Clear();
    auto d = std::make_unique<TProperties>();
    d->CopyDefaults(*Document.Styles.DefaultProp);
    d->Context = &Document.Styles.Context;
    d->KeepFont = true;
    // At least 1, even when the resolver answers 0; ExSize is half of it, so 16 gives 8.
    d->EmSize = std::max(1, d->Context->Resolver().EmHeight(d->GetFont()));
    d->ExSize = d->EmSize / 2;
    // Index 0 of the three parallel stacks; neither PopProps nor PopPropsOfTag removes it.
    FAncestors.push_back(d.get());
    FChains.push_back(Cascades.NewChain());
    FStack.push_back(std::move(d));

    // A provisional body with the default properties. ParseBody swaps it for one with the BODY
    // tag's properties, which is why BodyOwner keeps the cell that holds it.
    auto body = std::make_unique<TBodyBlock>(MasterList, Top(), Cell);
    BodyBlock = body.get();
    BodyOwner = Cell;
    Cell->AddItem(std::move(body));
    Cell = BodyBlock->MyCell();

    CurrentUrlTarget.Clear();
    InLink = false;
    BaseFontSize = 3;
    Title.clear();
    Base.clear();
    BaseTarget.clear();
    MasterList->CurrentForm = nullptr;
    BlockDepth = 0;
    FSkippedTables = 0;
    // A section is open from the start, so text before any block has somewhere to go; HeadAllowed
    // checks that it is still empty.
    Section = std::make_unique<TSection>(MasterList, nullptr, Top(), nullptr, Cell);
    Attributes.Clear();
    SourcePos = -1;
    InScript = false;
    SetNoBreak(false);
    InComment = false;
}

void THtmlParser::Next()
{
    ++FSymbolsRead;
    // The flag tells KeepPendingText that an exception came from inside the tokenizer, while
    // LCToken may hold the text of the symbol being read.
    FReadingSymbol = true;
    NextHtmlSymbol();
    FReadingSymbol = false;
}

void THtmlParser::RefuseNestedParse() const
{
    // A parse started from a callback of a running one would reset the stacks and sections the
    // outer parse is using.
    if (Parsing)
        throw Exception("A page is already being read by this parser");
}

template <class F>
void THtmlParser::RunProtected(F&& Body)
{
    // The parse ends at an exception; the document keeps what was built, with the text read so far.
    Fault.clear();
    FaultInPage = false;
    Parsing = true;
    try {
        Body();
    } catch (const EParseError& e) {
        // FaultInPage marks a fault in the page so a caller can tell it from other failures; Fault
        // keeps the message in both cases.
        Fault = e.Message();
        FaultInPage = true;
        KeepPendingText();
    } catch (const std::bad_alloc&) {
        throw; // a page too large to hold is not kept in part: the caller lets it go
    } catch (const std::exception& e) {
        Fault = e.what();
        KeepPendingText();
    }
    // An exception may have left the flag set.
    FReadingSymbol = false;
    FinishParse();
    // The lists still open at the end, the body's and the document's, are complete too.
    if (Cell)
        Cell->Trim();
    if (BodyBlock)
        BodyBlock->MyCell()->Trim();
    if (MasterList)
        MasterList->Trim();
    Parsing = false;
}

void THtmlParser::KeepPendingText() noexcept
{
    try {
        // Inside PRE the pending text is in FPreText. Elsewhere it is in LCToken, and is kept only
        // when the fault hit during Next.
        if (InPre && Section) {
            Section->AppendRun(FPreText);
        } else if (FReadingSymbol && LCToken.Count() > 0 && Cell) {
            EnsureSection();
            Section->AppendRun(LCToken);
        }
    } catch (const std::exception&) {
        // Called while a fault ends the parse: text that cannot be kept then is dropped with the rest.
    }
    // Cleared even on failure, so the next parse starts with no PRE text.
    FPreText.Clear();
}

// Runs after every parse, faulted or not. The open section joins the current cell, the stacks are
// emptied, and the resolver pointer the document had before the parse is restored.
void THtmlParser::FinishParse()
{
    Attributes.Clear();
    if (Section && Cell)
        Cell->AddItem(std::move(Section));
    Section.reset();
    FStack.clear();
    FAncestors.clear();
    FChains.clear();
    CurrentUrlTarget.Clear();
    SetInputText(std::string());
    if (MasterList)
        MasterList->NoBreak = false;
    // Context is set only by ResetParserState and cleared here, so the resolver is put back once.
    if (FFontCache.Context) {
        FFontCache.Context->Fonts = FFontCache.Saved;
        FFontCache = {};
    }
}

// Text is taken by value: conversion and parsing work on this copy, which is then moved into the
// tokenizer rather than copied again.
void THtmlParser::ParseHTMLText(TSectionList& Document, std::string Text)
{
    RefuseNestedParse();
    // Text is the code page everywhere: a page declared in another encoding is converted before it is
    // read.
    ConvertPageToCodePage(Text);
    ResetParserState(Document);
    SetInputText(std::move(Text));
    ParseHtmlInput();
}

void THtmlParser::ParseHTMLBuffer(TSectionList& Document, const char* Buffer, std::size_t Size)
{
    RefuseNestedParse();
    // A null Buffer parses as an empty page.
    const std::string_view text = Buffer ? std::string_view(Buffer, Size) : std::string_view();
    if (PageNeedsConversion(text)) {
        // A page that needs converting is copied, because conversion rewrites it; otherwise the
        // caller's bytes are read in place.
        ParseHTMLText(Document, std::string(text));
        return;
    }
    // Read where it is: the buffer stays the caller's for the whole parse.
    ResetParserState(Document);
    SetInputBuffer(text.data(), text.size());
    ParseHtmlInput();
}

void THtmlParser::ParseHtmlInput()
{
    // NextChar primes Ch and Next reads the first symbol before the body loop. The loop runs with
    // no terminators, so it reads to the end of the input.
    RunProtected([this] {
        NextChar();
        Next();
        ParseHtmlBody(TSymbSet());
    });
}

// The input read below is handed on, not copied: the page is held once while it is parsed.
void THtmlParser::ParseHTMLFile(TSectionList& Document, const std::string& FileName)
{
    RefuseNestedParse();
    LoadFile(FileName); // raises when unreadable, before anything is built
    // The file's text is taken out of the tokenizer and handed back by ParseHTMLText after
    // conversion.
    ParseHTMLText(Document, TakeInputText());
}

void THtmlParser::ParseHTMLStrings(TSectionList& Document, const TStrings& Strings)
{
    RefuseNestedParse();
    SetInputStrings(Strings);
    ParseHTMLText(Document, TakeInputText());
}

void THtmlParser::ParseHTMLStream(TSectionList& Document, TStream& Stream)
{
    RefuseNestedParse();
    SetInputStream(Stream);
    ParseHTMLText(Document, TakeInputText());
}

// The text is neither converted nor read as HTML: every character goes into preformatted sections.
void THtmlParser::ParseTextFile(TSectionList& Document, const std::string& FileName)
{
    RefuseNestedParse();
    LoadFile(FileName);
    std::string text = TakeInputText();
    ResetParserState(Document);
    SetInputText(std::move(text));
    RunProtected([this] { ParseTextAsPre(); });
}

void THtmlParser::ParseTextStrings(TSectionList& Document, const TStrings& Strings)
{
    RefuseNestedParse();
    SetInputStrings(Strings);
    std::string text = TakeInputText();
    ResetParserState(Document);
    SetInputText(std::move(text));
    RunProtected([this] { ParseTextAsPre(); });
}

// Lines end at '\r', and each line is a new section; a long line is appended in runs of just over
// PreFlushChars characters. NextRawChar keeps '<' and '&' as plain characters.
void THtmlParser::ParseTextAsPre()
{
    // Moves the empty section that ResetParserState made into the body cell before the PRE
    // properties are pushed.
    CloseSection();
    PushProps("pre", "", "", "", nullptr);
    Section = std::make_unique<TPreFormated>(MasterList, nullptr, Top(), nullptr, Cell);
    InPre = true;
    TokenObj t;
    NextChar();
    for (;;) {
        if (Ch == '\r') {
            Section->AppendRun(t);
            t.Clear();
            NewPreSection();
        } else if (Ch == EofChar) {
            break;
        } else {
            AddPreChar(t);
            if (t.Count() > PreFlushChars) {
                Section->AppendRun(t);
                t.Clear();
            }
        }
        NextRawChar();
    }
    Section->AppendRun(t);
    CloseSection();
    InPre = false;
    PopPropsOfTag("pre");
}

// ---------------------------------------------------------------------------------------------
// The property stack

bool THtmlParser::PushElementProps(std::string_view Tag)
{
    // The class, ID and STYLE of the tag being read go into the cascade.
    return PushProps(Tag, Attributes.ClassValue(), Attributes.IDValue(), "", Attributes.StyleProperties());
}

bool THtmlParser::PushProps(std::string_view Tag, std::string_view Clss, std::string_view ID, std::string_view Pseudo,
                            const TProperties* Style)
{
    // At the depth cap nothing is pushed and false is returned, so Top stays the parent entry.
    if (PropStackIndex() + 1 >= MaxPropDepth)
        return false;
    // An ID no key names cannot make a rule match: the entry leaves it out, so that elements told apart
    // only by their IDs (a page's anchors) share their cascade, and the ID is kept beside the entry for
    // the descendant rules of rules read later.
    const std::size_t depth = FStack.size();
    // An anchor with id="n5" that no style rule names is cascaded as if it had no ID, so it shares
    // the entry of an anchor with id="n6"; "n5" is kept in FIDs at this depth.
    if (!ID.empty() && !MasterList->Styles.NamesID(ID)) {
        if (FIDs.size() <= depth)
            FIDs.resize(depth + 1);
        FIDs[depth].assign(ID);
        ID = {};
    } else if (depth < FIDs.size() && !FIDs[depth].empty()) {
        FIDs[depth].clear();
    }
    // An element alike one cascaded before takes that one's entry.
    const TCascadeMemo::TQuery q{MasterList->Styles, Top(), FChains.back(), Tag, Clss, ID, Pseudo, Style,
                                 &FStack.back()};
    uint64_t chain = 0;
    // On a miss, chain is either left 0 or set by Take; a new chain is made only when it is 0.
    std::shared_ptr<TProperties> p = Cascades.Take(q, chain);
    if (!p) {
        p = SpareEntry();
        // A fresh entry inherits from its parent before the rules apply, and records its tag for
        // PopPropsOfTag.
        p->InheritFrom(Top());
        p->ApplyStyleRules(MasterList->Styles, Tag, Clss, ID, Pseudo, Style, FAncestors,
                           std::span<const std::string>(FIDs.data(), std::min(depth, FIDs.size())));
        p->PropTag = Tag;
        if (!chain)
            chain = Cascades.NewChain();
        // Keep may hand back an entry the memo no longer holds; DropEntry puts it in the spare
        // pool when nothing else refers to it.
        DropEntry(Cascades.Keep(q, p, chain));
    }
    FAncestors.push_back(p.get());
    FChains.push_back(chain);
    FStack.push_back(std::move(p));
    return true;
}

std::shared_ptr<TProperties> THtmlParser::SpareEntry()
{
    // Entries popped earlier are reused: an entry is too large for the allocator's fast path, and a
    // page pushes one per element.
    std::shared_ptr<TProperties> p;
    // New entries start with KeepFont set. A reused entry keeps its old contents until the caller
    // overwrites them, by InheritFrom or by a copy.
    if (FSpare.empty()) {
        p = std::make_shared<TProperties>();
        p->KeepFont = true;
    } else {
        p = std::move(FSpare.back());
        FSpare.pop_back();
    }
    return p;
}

void THtmlParser::DropEntry(std::shared_ptr<TProperties> Entry)
{
    // A use count of 1 means this pointer is the last owner: neither the memo nor the stack holds
    // the entry, so reusing it changes nothing that is visible.
    if (Entry.use_count() == 1) // not kept by the cascade memo
        FSpare.push_back(std::move(Entry));
}

// Copy-on-write: the copy replaces the top of the stack, and FAncestors is updated too, because it
// holds raw pointers to the same entries.
TProperties& THtmlParser::TopForChange()
{
    // An entry the cascade memo keeps is shared: changes go to a copy of it.
    std::shared_ptr<TProperties>& top = FStack.back();
    if (top.use_count() > 1) {
        std::shared_ptr<TProperties> copy = SpareEntry();
        *copy = *top;
        top = std::move(copy);
        FAncestors.back() = top.get();
    }
    return *top;
}

// An unshared top is changed in place. A shared top is replaced by the memo's entry for the same
// top, chain and change when there is one, so alike elements that make the same change keep
// sharing. Otherwise a new copy is made and offered to the memo.
void THtmlParser::TopChange(const TCascadeMemo::TChange& Change)
{
    std::shared_ptr<TProperties>& top = FStack.back();
    if (top.use_count() == 1) {
        Change.ApplyTo(*top);
        return;
    }
    // A shared entry: the copy an earlier element alike made, else a new one kept for later ones.
    std::shared_ptr<TProperties> changed = Cascades.TakeChanged(*top, FChains.back(), Change);
    // With CheckingChanges on, the memo's answer is also recomputed and the two are compared; the
    // recomputed copy then goes back to the pool.
    if (changed && Cascades.CheckingChanges) {
        std::shared_ptr<TProperties> fresh = SpareEntry();
        *fresh = *top;
        Change.ApplyTo(*fresh);
        Cascades.Compare(*changed, *fresh);
        DropEntry(std::move(fresh));
    }
    if (!changed) {
        changed = SpareEntry();
        *changed = *top;
        Change.ApplyTo(*changed);
        DropEntry(Cascades.KeepChanged(top, FChains.back(), Change, changed));
    }
    top = std::move(changed);
    FAncestors.back() = top.get();
}

void THtmlParser::TopTakesRunBackground()
{
    // Only an entry whose background colour is an integer, was set on it, and differs from
    // RunBackground is changed; the change takes the same shared-entry path as any other.
    const TProperties& top = Top();
    if (top.Props[piBackgroundColor].IsInt() && top.PropSet[piBackgroundColor] &&
        top.RunBackground != top.Props[piBackgroundColor].AsInt())
        TopChange({-1, {}});
}

void THtmlParser::TopAssignIfUnset(int Index, const TPropValue& Value)
{
    // Indices out of range are ignored. A value already set on the entry, by the cascade or
    // earlier, wins over the one given here, so style rules override attributes such as ALIGN,
    // COLOR or SIZE.
    if (Index >= 0 && Index < PropCount && !Top().PropSet[static_cast<std::size_t>(Index)])
        TopChange({Index, Value});
}

void THtmlParser::PopProps()
{
    // The bottom entry stays, so Top always has an entry.
    if (FStack.size() > 1) {
        DropEntry(std::move(FStack.back()));
        FStack.pop_back();
        FAncestors.pop_back();
        FChains.pop_back();
    }
}

// Removes the nearest entry with Tag, even when it is below the top, as end tags may close out of
// order; nothing happens when no entry above the bottom has it. With default, b, font and i on the
// stack, popping font leaves default, b and i, and i is re-inherited from b.
void THtmlParser::PopPropsOfTag(std::string_view Tag)
{
    for (int i = PropStackIndex(); i >= 1; --i) {
        if (FStack[static_cast<std::size_t>(i)]->PropTag != Tag)
            continue;
        DropEntry(std::move(FStack[static_cast<std::size_t>(i)]));
        FStack.erase(FStack.begin() + i);
        FAncestors.erase(FAncestors.begin() + i);
        FChains.erase(FChains.begin() + i);
        // The slots of the IDs left out move down with their entries.
        std::size_t slot = static_cast<std::size_t>(i);
        // FIDs is indexed by depth: the slots from i up shift down one, and the last slot moved is
        // cleared.
        for (; slot + 1 < FIDs.size() && slot < FStack.size(); ++slot)
            FIDs[slot].swap(FIDs[slot + 1]);
        if (slot < FIDs.size())
            FIDs[slot].clear();
        // The entries above have other ancestors now (and may take other values): new chains.
        for (std::size_t j = static_cast<std::size_t>(i); j < FStack.size(); ++j) {
            // A shared entry is copied before Reinherit, so the memo's entry, and other elements
            // using it, keep their values.
            if (i >= 2 && FStack[j].use_count() > 1) {
                std::shared_ptr<TProperties> copy = SpareEntry();
                *copy = *FStack[j];
                FStack[j] = std::move(copy);
                FAncestors[j] = FStack[j].get();
            }
            if (i >= 2)
                FStack[j]->Reinherit(*FStack[j - 1]);
            // Fresh chains keep the memo from matching these entries with cascades that were made
            // under the old ancestors.
            FChains[j] = Cascades.NewChain();
        }
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Containers

void THtmlParser::SetNoBreak(bool On)
{
    // The state is mirrored onto the document, and FinishParse sets the document's copy back to
    // false.
    NoBreak = On;
    if (MasterList)
        MasterList->NoBreak = On;
}

void THtmlParser::CloseSection()
{
    // The section joins the current cell, and Section is null afterwards, which callers rely on.
    if (Section)
        Cell->AddItem(std::move(Section));
    Section.reset();
}

void THtmlParser::EnsureSection()
{
    // The section keeps a pointer to CurrentUrlTarget, which ParseAnchor and EndAnchor change in
    // place.
    if (!Section)
        Section = std::make_unique<TSection>(MasterList, nullptr, Top(), &CurrentUrlTarget, Cell);
}

THtmlParser::TOpenBlock THtmlParser::OpenBlock(std::string_view /*Tag*/)
{
    // The block is added to the current cell and then Cell moves inside it; the owner returned is
    // where CloseBlock puts Cell back.
    auto b = std::make_unique<TBlock>(MasterList, Top(), Cell);
    const TOpenBlock r{b.get(), Cell};
    Cell->AddItem(std::move(b));
    Cell = r.Block->MyCell();
    return r;
}

void THtmlParser::CloseBlock(const TOpenBlock& Block, std::string_view Tag)
{
    // Order matters here. The open section must go into the block's cell before Cell moves out,
    // and the properties are popped before anything later is built with Top.
    CloseSection();
    PopPropsOfTag(Tag);
    Block.Block->MyCell()->Trim();
    Cell = Block.Owner;
}

const TPropValue* THtmlParser::TextAlignValue(std::string_view Text)
{
    // One text per value for every element: entries alike then hold the same value.
    static const TPropValue values[] = {TPropValue("left"), TPropValue("center"), TPropValue("right")};
    // SameText ignores case, so ALIGN=Center matches; justify, or any other value, gives null and
    // leaves the property alone.
    for (const TPropValue& v : values)
        if (SameText(Text, v.AsText()))
            return &v;
    return nullptr;
}

void THtmlParser::AlignToProps()
{
    if (const TAttribute* a = Attributes.Find(Symb::AlignAttr))
        if (const TPropValue* v = TextAlignValue(a->Text))
            TopAssignIfUnset(piTextAlign, *v);
}

// ---------------------------------------------------------------------------------------------
// The main loop

bool THtmlParser::HeadAllowed() const
{
    // Head elements and BODY count only before any content: the body's cell is empty, no entry is
    // above the bottom, the open section is empty with no anchor, and Cell is still the body's
    // cell. Once BODY has pushed its entry the test fails, so a later TITLE, META or second BODY
    // is skipped.
    return BodyBlock && BodyBlock->MyCell()->Count() == 0 && PropStackIndex() == 0 &&
           (!Section || (Section->Len() == 0 && !Section->HasAnchor)) && Cell == BodyBlock->MyCell();
}

void THtmlParser::ParseHtmlBody(const TSymbSet& TermSet)
{
    // Returns at the end of the input or at a symbol in TermSet, which is left current so that the
    // caller that passed it can consume it.
    while (Sy != Symb::Eof) {
        if (TermSet.Contains(Sy))
            return;
        switch (Sy) {
        case Symb::Title:
        case Symb::Base:
        case Symb::Link:
        case Symb::BgSound:
        case Symb::Meta:
            // A head tag that comes too late is dropped together with its attributes.
            if (!HeadAllowed()) {
                Next();
                break;
            }
            if (Sy == Symb::Title)
                ParseTitle();
            else if (Sy == Symb::Base)
                ParseBase();
            else if (Sy == Symb::Link)
                ParseLinkedStyleSheet();
            else if (Sy == Symb::BgSound)
                ParseBgSound();
            else
                ParseMeta();
            break;
        case Symb::Body:
            if (HeadAllowed())
                ParseBody();
            else
                Next();
            break;
        case Symb::P: ParseParagraph(TermSet); break;
        case Symb::OL:
        case Symb::UL:
        case Symb::Dir:
        case Symb::Menu:
        case Symb::DL: ParseHtmlList(Sy, TermSet); break;
        case Symb::LI:
        case Symb::DD:
        case Symb::DT:
            // Outside any list: an LI is an item of no list, DD and DT are items of a definition list.
            ParseHtmlListItem(Sy == Symb::LI ? Symb::None : Symb::DL, Sy, 1, TermSet, false, '1');
            break;
        case Symb::Address:
        case Symb::BlockQuote:
            CloseSection();
            // The section is closed first, so the text before these blocks is not taken into them.
            ParseHtmlList(Sy, TermSet);
            break;
        case Symb::Center: ParseCenter(TermSet); break;
        case Symb::Div: ParseDiv(TermSet); break;
        case Symb::Form: ParseForm(TermSet); break;
        case Symb::FormEnd:
            // A stray FORM end outside ParseForm still stops later controls from joining the form.
            MasterList->CurrentForm = nullptr;
            Next();
            break;
        case Symb::Style: ParseStyleElement(); break;
        case Symb::Text:
        case Symb::Img:
        case Symb::Panel:
        case Symb::Input:
        case Symb::Select:
        case Symb::TextArea:
        case Symb::Page:
        case Symb::BR:
        case Symb::NoBr:
        case Symb::NoBrEnd:
        case Symb::Wbr:
        case Symb::Sub:
        case Symb::Sup:
        case Symb::Big:
        case Symb::Small:
        case Symb::SubEnd:
        case Symb::SupEnd:
        case Symb::BigEnd:
        case Symb::SmallEnd:
        case Symb::Font:
        case Symb::BaseFont:
        case Symb::FontEnd:
        case Symb::A:
        case Symb::AEnd:
        case Symb::H:
        case Symb::HEnd:
        case Symb::TextAreaEnd:
        case Symb::HR:
        case Symb::Pre:
        case Symb::Table:
        case Symb::Map:
        case Symb::Script: ParseHtmlElement(); break;
        default:
            // Font style tags and their ends are decided here by IsFontStyle, since they are not
            // among the cases above.
            if (IsFontStyle(Sy) || IsFontStyleEnd(Sy))
                ParseHtmlElement();
            else
                Next();
            break;
        }
    }
}

void THtmlParser::ParseHtmlElement()
{
    // sy keeps the symbol being handled, because the calls below move Sy on.
    const Symb sy = Sy;
    if (IsFontStyle(sy)) {
        FontStyleStart(sy);
        Next();
        return;
    }
    if (IsFontStyleEnd(sy)) {
        FontStyleEnd(sy);
        Next();
        return;
    }
    switch (sy) {
    case Symb::Text:
        EnsureSection();
        // LCToken holds the characters of the text symbol; they are appended before Next replaces
        // them.
        Section->AppendRun(LCToken);
        Next();
        break;
    case Symb::Img:
    case Symb::Panel:
    case Symb::Input:
    case Symb::Select:
    case Symb::TextArea:
        InsertObject(sy);
        // A select list that a symbol of the enclosing construct ended leaves that symbol current.
        if (sy != Symb::Select || Sy == Symb::SelectEnd)
            Next();
        break;
    case Symb::Page:
        CloseSection();
        Cell->AddItem(std::make_unique<TPage>(MasterList));
        Next();
        break;
    case Symb::BR: ParseBreak(TSymbSet()); break;
    case Symb::NoBr:
    case Symb::NoBrEnd:
        SetNoBreak(sy == Symb::NoBr);
        Next();
        break;
    case Symb::Wbr:
        // WBR adds a space only inside NOBR and only with an open section; elsewhere it adds
        // nothing.
        if (Section && NoBreak)
            Section->AppendChar(' ', TagIndex);
        Next();
        break;
    case Symb::Sub:
    case Symb::Sup:
    case Symb::Big:
    case Symb::Small:
        EnsureSection();
        // SubSuper is set on the document before the font run starts, and a SUB or SUP end sets it
        // back to 0; BIG and SMALL leave it alone.
        if (sy == Symb::Sub)
            MasterList->SubSuper = 1;
        else if (sy == Symb::Sup)
            MasterList->SubSuper = 2;
        FontStyleStart(sy);
        Next();
        break;
    case Symb::SubEnd:
    case Symb::SupEnd:
    case Symb::BigEnd:
    case Symb::SmallEnd:
        if (sy == Symb::SubEnd || sy == Symb::SupEnd)
            MasterList->SubSuper = 0;
        FontStyleEnd(sy);
        Next();
        break;
    case Symb::Font:
    case Symb::BaseFont:
        // ParseFont has pushed an entry either way; a new run starts only when an attribute
        // changed something.
        if (ParseFont(false) && Section)
            Section->StartFontRun(Top());
        Next();
        break;
    case Symb::FontEnd:
        // Pops the nearest font entry; BASEFONT entries are among them, since both tags push an
        // entry named font.
        PopPropsOfTag("font");
        if (Section)
            Section->StartFontRun(Top());
        Next();
        break;
    case Symb::A:
        ParseAnchor(false, nullptr);
        Next();
        break;
    case Symb::AEnd:
        EndAnchor();
        Next();
        break;
    case Symb::H: ParseHeading(); break;
    case Symb::HR: ParseHr(); break;
    case Symb::Pre: ParsePre(); break;
    case Symb::Table: ParseHtmlTable(); break;
    case Symb::Map: ParseMap(true); break;
    case Symb::Script:
        ParseScript();
        Next();
        break;
    default: Next(); break; // H end, TEXTAREA end and strays
    }
}

void THtmlParser::FontStyleStart(Symb Which)
{
    // Top's new values start a run in the open section; when no section is open, the next
    // EnsureSection takes Top anyway.
    const std::string cls = Attributes.ClassValue();
    const std::string id = Attributes.IDValue();
    if (PushProps(TagNameOfSymbol(Which), cls, id, "", Attributes.StyleProperties()))
        TopTakesRunBackground();
    if (Section)
        Section->StartFontRun(Top());
}

void THtmlParser::FontStyleEnd(Symb Which)
{
    PopPropsOfTag(TagNameOfEndSymbol(Which));
    if (Section)
        Section->StartFontRun(Top());
}

// The object's own entry is pushed so that its STYLE, class and ID apply, and it is popped once
// the object and its content are read.
void THtmlParser::InsertObject(Symb Which)
{
    EnsureSection();
    const std::string_view tag = TagNameOfSymbol(Which);
    PushElementProps(tag);
    if (Which == Symb::Img) {
        TImageObj* img = Section->InsertImage(Attributes, Cell, TagIndex);
        img->ApplyStyle(Top());
    } else if (Which == Symb::Panel) {
        Section->InsertPanel(Attributes, TagIndex);
    } else {
        // For SELECT and TEXTAREA the options or text are read here, before the style applies. c
        // may be null; the content is then read and dropped.
        TFormControlObj* c = Section->InsertFormControl(Which, Attributes, Cell, TagIndex, &Top());
        if (Which == Symb::Select)
            ReadSelectOptions(c);
        else if (Which == Symb::TextArea)
            ReadTextAreaContent(c);
        if (c)
            c->ApplyStyle(Top());
    }
    PopPropsOfTag(tag);
}

// ---------------------------------------------------------------------------------------------
// The content of form controls

void THtmlParser::ReadSelectOptions(TFormControlObj* Control)
{
    // The symbols that end a select list without its end tag; they are left current for the
    // caller.
    static const TSymbSet optionEnd{Symb::P,          Symb::Eof,   Symb::TableEnd, Symb::TD,    Symb::TDEnd,
                                    Symb::TR,         Symb::TREnd, Symb::TH,       Symb::THEnd, Symb::Caption,
                                    Symb::CaptionEnd, Symb::Input, Symb::SelectEnd};
    const bool savedNoBreak = NoBreak;
    // Option text is read without NOBR in force; the outer state is restored at the end.
    SetNoBreak(false);
    std::string text, value;
    bool selected = false, inOption = false;
    auto addOption = [&] {
        if (Control)
            Control->AddOption(Trim(text), value, selected);
        text.clear();
        value.clear();
        selected = false;
    };
    Next();
    // For <option value=a selected>One <option>Two</select>, (One, a, selected) is added when the
    // second OPTION starts, and (Two, empty value, not selected) when the SELECT end stops the
    // loop.
    while (!optionEnd.Contains(Sy)) {
        if (Sy == Symb::Text) {
            // Leading blanks are trimmed anyway; the rest is kept up to the cap, so that a list
            // without its end does not gather the rest of the page.
            if (inOption && text.size() < MaxOptionText) {
                std::string_view t = LCToken.Text();
                if (text.empty())
                    t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
                text.append(t.substr(0, MaxOptionText - text.size()));
            }
        } else if (Sy == Symb::Option || Sy == Symb::OptionEnd) {
            if (inOption)
                addOption();
            inOption = Sy == Symb::Option;
            if (inOption) {
                selected = Attributes.Find(Symb::Selected) != nullptr;
                // A missing VALUE leaves value empty.
                if (const TAttribute* a = Attributes.Find(Symb::ValueAttr))
                    value = a->Text.substr(0, MaxOptionText);
            }
        }
        Next();
    }
    if (inOption)
        addOption();
    if (Control)
        Control->RestoreInitial();
    SetNoBreak(savedNoBreak);
}

// Reads characters, not symbols, from just after the TEXTAREA tag up to its end tag, so markup
// inside stays text. With WRAP=off each line ends in CRLF, otherwise in a space, and each finished
// line is handed to the control as it ends.
void THtmlParser::ReadTextAreaContent(TFormControlObj* Control)
{
    const TAttribute* wrap = Attributes.Find(Symb::Wrap);
    const bool keepLines = wrap && LowerCase(wrap->Text) == "off";
    std::string line;
    TokenObj ref;
    for (;;) {
        if (Ch == EofChar)
            break;
        if (Ch == '\r') {
            line += keepLines ? "\r\n" : " ";
            if (Control)
                Control->AppendText(line);
            line.clear();
            NextChar();
        } else if (Ch == '&') {
            ref.Clear();
            // Character references are decoded, and their text joins the line.
            ReadCharReference(ref);
            line += ref.Text();
        } else if (Ch == '<') {
            // A tag is text, unless it is the end tag.
            std::string tag(1, Ch);
            NextChar();
            while (Ch != ' ' && Ch != '\r' && Ch != '>' && Ch != EofChar) {
                tag += Ch;
                NextChar();
            }
            // Exactly ten characters in any case, "</textarea" followed by a blank, '\r' or '>'.
            // "</textareax" is longer and stays text.
            if (tag.size() == 10 && LowerCase(tag) == "</textarea")
                break;
            line += tag;
        } else {
            // A run stops at MaxTextRun characters, but the outer loop goes on, so a long run is
            // read in pieces.
            for (int n = 0; n < MaxTextRun && Ch != '\r' && Ch != '&' && Ch != '<' && Ch != EofChar; ++n) {
                line += Ch;
                NextChar();
            }
        }
    }
    // Skips the rest of the end tag, such as its attributes, and then its '>'.
    while (Ch != '>' && Ch != EofChar)
        NextChar();
    if (Ch == '>')
        NextChar();
    if (Control) {
        if (!line.empty())
            Control->AppendText(line);
        Control->RestoreInitial();
    }
}

// ---------------------------------------------------------------------------------------------
// Head elements

void THtmlParser::ParseTitle()
{
    // Consecutive text symbols are joined. The first symbol that is not text, the TITLE end among
    // them, ends the title and is left current.
    Title.clear();
    Next();
    while (Sy == Symb::Text) {
        Title += LCToken.Text();
        Next();
    }
}

void THtmlParser::ParseBase()
{
    // A later BASE replaces both values; absent attributes give empty text.
    Base = AttrText(Attributes, Symb::HRefAttr);
    BaseTarget = AttrText(Attributes, Symb::TargetAttr);
    Next();
}

void THtmlParser::ParseLinkedStyleSheet()
{
    const std::string rel = LowerCase(AttrText(Attributes, Symb::RelAttr));
    const std::string rev = LowerCase(AttrText(Attributes, Symb::RevAttr));
    const std::string href = AttrText(Attributes, Symb::HRefAttr);
    // Only a REL or REV of stylesheet, in any case, with a non-empty HREF loads a sheet.
    if ((rel == "stylesheet" || rev == "stylesheet") && !href.empty()) {
        try {
            std::string text, path;
            bool loaded = false;
            // When the host callback is set, it supplies the text and no base path. Otherwise HREF
            // is read as a file, expanded when ExpandFileName is set, and its folder is the base
            // for the sheet's own references.
            if (OnStreamRequest) {
                loaded = OnStreamRequest(href, text);
            } else {
                const std::string name = ExpandFileName ? ExpandFileName(href) : href;
                path = ExtractFilePath(name);
                // Only a regular file, and only up to a size a style sheet may sensibly have.
                text = core::ReadWholeFile(name, kMaxStyleSheetBytes);
                loaded = true;
            }
            if (loaded) {
                // Line feeds out, a 26 ends the sheet.
                std::string clean;
                clean.reserve(text.size());
                for (char c : text) {
                    if (c == THtmlTokenizer::EofChar)
                        break;
                    if (c != '\n')
                        clean += c;
                }
                ParseStyleSheetText(MasterList->Styles, clean, path);
            }
        } catch (const Exception&) {
            // A missing or unreadable sheet, or one the host cannot hand over, is left out.
        }
    }
    Next();
}

void THtmlParser::ParseMeta()
{
    const std::string httpEq = AttrText(Attributes, Symb::HttpEquivAttr);
    const std::string name = AttrText(Attributes, Symb::NameAttr);
    const std::string content = AttrText(Attributes, Symb::ContentAttr);
    // Only a viewer's parse takes the charset from a content-type META, and only when a fragment
    // was found. The value goes to the top entry, which is the bottom one while head tags are
    // allowed.
    if (SenderIsViewer && LowerCase(httpEq) == "content-type") {
        const int cs = CharsetFromContentType(content);
        if (cs >= 0)
            TopForChange().Charset = static_cast<uint8_t>(cs);
    }
    // OnMeta sees every META tag, whatever its attributes.
    if (OnMeta)
        OnMeta(MetaSender ? MetaSender : MasterList->TheOwner, httpEq, name, content);
    Next();
}

void THtmlParser::ParseBgSound()
{
    if (OnSoundRequest) {
        if (const TAttribute* src = Attributes.Find(Symb::SrcAttr)) {
            const TAttribute* loop = Attributes.Find(Symb::LoopAttr);
            // A missing LOOP means 1.
            OnSoundRequest(MasterList->TheOwner, src->Text, loop ? loop->Value : 1, false);
        }
    }
    Next();
}

// Attributes are applied with AssignIfUnset, so body rules from style sheets read earlier win.
// Margins default to the document's margins and are clamped to 0..200, so MARGINWIDTH=500 gives
// 200.
void THtmlParser::ParseBody()
{
    // HeadAllowed held, so the section that is dropped here had no content.
    Section.reset();
    PushElementProps("body");
    int marginWidth = MasterList->MarginWidth, marginHeight = MasterList->MarginHeight;
    TProperties& p = TopForChange();
    for (const auto& a : Attributes) {
        TColor c = 0;
        switch (a->Which) {
        case Symb::MarginWidthAttr: marginWidth = std::clamp(a->Value, 0, 200); break;
        case Symb::MarginHeightAttr: marginHeight = std::clamp(a->Value, 0, 200); break;
        case Symb::TextAttr:
        case Symb::Link:
        case Symb::VLinkAttr:
        case Symb::OLinkAttr:
        case Symb::BgColorAttr:
            if (ParseHtmlColor(a->Text, false, c)) {
                const int index = a->Which == Symb::TextAttr    ? piColor
                                  : a->Which == Symb::Link      ? piLinkColor
                                  : a->Which == Symb::VLinkAttr ? piVisitedColor
                                  : a->Which == Symb::OLinkAttr ? piHoverColor
                                                                : piBackgroundColor;
                p.AssignIfUnset(index, int32_t(c | PalRelative));
                // Only an OLINK colour that parses turns on active links.
                if (a->Which == Symb::OLinkAttr)
                    MasterList->LinksActive = true;
            }
            break;
        case Symb::BackgroundAttr: p.AssignIfUnset(piBackgroundImage, "url(" + a->Text + ")"); break;
        default: break;
        }
    }
    p.AssignIfUnset(piMarginLeft, int32_t(marginWidth));
    p.AssignIfUnset(piMarginRight, int32_t(marginWidth));
    p.AssignIfUnset(piMarginTop, int32_t(marginHeight));
    p.AssignIfUnset(piMarginBottom, int32_t(marginHeight));

    TCellBasic* owner = BodyOwner;
    // The provisional body block is replaced, at the same owner, by one built with these
    // properties, and Cell moves into it.
    owner->RemoveItem(BodyBlock);
    auto body = std::make_unique<TBodyBlock>(MasterList, p, owner);
    BodyBlock = body.get();
    owner->AddItem(std::move(body));
    Cell = BodyBlock->MyCell();
    if (std::string url; p.GetBackgroundImage(url))
        MasterList->SetBackgroundImage(url);
    if (const TColor bg = p.GetBackgroundColor(); bg != NoColor)
        MasterList->SetBackgroundColor(bg | PalRelative);
    Section = std::make_unique<TSection>(MasterList, nullptr, p, nullptr, Cell);
    Next();
}

void THtmlParser::ParseStyleElement()
{
    // The style sheet parser reads raw characters straight from the tokenizer through these two
    // callbacks, and ch carries the current character in and out. Once it returns, Ch and LCh are
    // set from where it stopped, so Next reads on from there.
    const TStyleGetChar get = [this]() {
        NextRawChar();
        return Ch;
    };
    const TStyleGetChar peek = [this]() { return PeekSourceChar(); };
    char ch = Ch;
    ParseStyleSheet(MasterList->Styles, ch, get, "", &peek);
    Ch = ch;
    LCh = AsciiUpper(ch);
    Next();
}

// ---------------------------------------------------------------------------------------------
// Blocks

void THtmlParser::ParseParagraph(const TSymbSet& TermSet)
{
    // A P inside a context that lists P as a terminator returns at once, leaving P for that
    // context to end its current paragraph.
    if (TermSet.Contains(Symb::P))
        return;
    CloseSection();
    SkipWhiteSpace();
    // The STYLE properties stay in the attribute list's entry until its next StyleProperties call.
    auto take = [this](std::string& align, std::string& cls, std::string& id, const TProperties*& style) {
        align = LowerCase(AttrText(Attributes, Symb::AlignAttr));
        cls = Attributes.ClassValue();
        id = Attributes.IDValue();
        style = Attributes.StyleProperties();
    };
    std::string align, cls, id;
    const TProperties* style = nullptr;
    take(align, cls, id, style);
    Next();
    // A run of P and P end tags collapses into one paragraph, which uses the attributes of the
    // last P start tag in the run.
    while (Sy == Symb::P || Sy == Symb::PEnd) {
        if (Sy == Symb::P)
            take(align, cls, id, style);
        SkipWhiteSpace();
        Next();
    }
    PushProps("p", cls, id, "", style);
    // Only the three ALIGN words are taken, and only when the cascade set no text alignment.
    if (align == "left" || align == "center" || align == "right")
        TopAssignIfUnset(piTextAlign, align);
    const TOpenBlock block = OpenBlock("p");
    // Only inline symbols are content; the first block symbol ends the paragraph and is left
    // current.
    while (!TermSet.Contains(Sy) && InlineSet().Contains(Sy)) {
        if (Sy == Symb::UnknownTag)
            Next();
        else
            ParseHtmlElement();
    }
    CloseBlock(block, "p");
    // A P end that closes the paragraph is consumed.
    if (Sy == Symb::PEnd)
        Next();
}

void THtmlParser::ParseBreak(const TSymbSet& TermSet)
{
    if (TermSet.Contains(Symb::BR))
        return;
    // A plain BR with an open section becomes a line break character in it. With CLEAR, or with no
    // section open, the text up to the next BR or block symbol goes into a block of its own.
    if (Section && !Attributes.Find(Symb::ClearAttr)) {
        Section->AppendChar(DocChar::LineBreak, TagIndex);
        Next();
        return;
    }
    CloseSection();
    PushElementProps("br");
    const TOpenBlock block = OpenBlock("br");
    Section = std::make_unique<TSection>(MasterList, &Attributes, Top(), &CurrentUrlTarget, Cell);
    // The TagIndex of this BR, kept before the symbols after it are read; EnsureNotEmpty uses it
    // when the content left the section empty.
    const int32_t tagIndex = TagIndex;
    SkipWhiteSpace();
    Next();
    while (Sy != Symb::BR && InlineSet().Contains(Sy)) {
        if (Sy == Symb::UnknownTag)
            Next();
        else
            ParseHtmlElement();
    }
    // The content may have closed the section, as a PAGE inside does; a new one is made so that
    // the block is never empty.
    if (!Section)
        Section = std::make_unique<TSection>(MasterList, nullptr, Top(), &CurrentUrlTarget, Cell);
    Section->EnsureNotEmpty(tagIndex);
    CloseBlock(block, "br");
}

void THtmlParser::ParseCenter(const TSymbSet& TermSet)
{
    // Beyond MaxBlockDepth the tag is skipped and its content is read at the current level, so
    // nesting stays bounded.
    if (BlockDepth >= MaxBlockDepth) {
        Next();
        return;
    }
    CloseSection();
    PushProps("center", "", "", "", nullptr);
    EnsureSection();
    Next();
    ++BlockDepth;
    // A CENTER end ends the content; outer terminators still end it and are left for the outer
    // level.
    ParseHtmlBody(TermSet + TSymbSet{Symb::CenterEnd});
    --BlockDepth;
    CloseSection();
    PopPropsOfTag("center");
    EnsureSection();
    if (Sy == Symb::CenterEnd)
        Next();
}

void THtmlParser::ParseDiv(const TSymbSet& TermSet)
{
    if (BlockDepth >= MaxBlockDepth) {
        Next();
        return;
    }
    CloseSection();
    PushElementProps("div");
    // ALIGN is applied after the cascade, so a style rule's text-align wins.
    AlignToProps();
    const TOpenBlock block = OpenBlock("div");
    EnsureSection();
    Next();
    ++BlockDepth;
    ParseHtmlBody(TermSet + TSymbSet{Symb::DivEnd});
    --BlockDepth;
    CloseSection();
    PopPropsOfTag("div");
    block.Block->MyCell()->ZeroLastBottomMargin();
    block.Block->MyCell()->Trim();
    Cell = block.Owner;
    EnsureSection();
    if (Sy == Symb::DivEnd)
        Next();
}

void THtmlParser::OpenForm()
{
    // The new form becomes the current one, which form controls read afterwards join.
    MasterList->CurrentForm = MasterList->FormList.Add(std::make_unique<ThtmlForm>(MasterList, &Attributes));
}

void THtmlParser::ParseForm(const TSymbSet& TermSet)
{
    // Each pass reads one form. A FORM start that ended the previous form starts the next pass,
    // unless an outer level lists FORM as a terminator, so forms never nest.
    do {
        if (BlockDepth >= MaxBlockDepth) {
            Next();
            return;
        }
        CloseSection();
        PushElementProps("form");
        const TOpenBlock block = OpenBlock("form");
        OpenForm();
        Next();
        ++BlockDepth;
        ParseHtmlBody(TermSet + TSymbSet{Symb::Form, Symb::FormEnd});
        --BlockDepth;
        CloseSection();
        PopPropsOfTag("form");
        block.Block->MyCell()->ZeroLastBottomMargin();
        block.Block->MyCell()->Trim();
        Cell = block.Owner;
        if (Sy == Symb::FormEnd) {
            MasterList->CurrentForm = nullptr;
            Next();
        }
    } while (Sy == Symb::Form && !TermSet.Contains(Symb::Form));
}

bool THtmlParser::ParseFont(bool InPreBlock)
{
    // Handles FONT and BASEFONT. BASEFONT sets BaseFontSize and takes no FACE, but it does take
    // COLOR.
    const bool isFont = Sy == Symb::Font;
    int size = 0;
    TColor color = 0;
    bool haveColor = false;
    std::string face;
    for (const auto& a : Attributes) {
        if (a->Which == Symb::SizeAttr) {
            int32_t v = a->Value;
            if (a->Text.size() >= 2 && (a->Text[0] == '+' || a->Text[0] == '-'))
                v = static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + BaseFontSize, -1000, 1000));
            size = std::clamp(v, 1, 7);
            if (!isFont)
                BaseFontSize = size;
        } else if (a->Which == Symb::ColorAttr) {
            haveColor = ParseHtmlColor(a->Text, false, color);
        } else if (a->Which == Symb::FaceAttr && isFont && !a->Text.empty()) {
            // FACE is cut to 50 characters.
            face = a->Text.substr(0, 50);
        }
    }
    // The entry is pushed even when no attribute matters, so the matching end tag always finds a
    // font entry.
    PushElementProps("font");
    if (size == 0 && !haveColor && face.empty())
        return false;
    TopTakesRunBackground();
    if (haveColor)
        TopAssignIfUnset(piColor, int32_t(color | PalRelative));
    if (size)
        TopAssignIfUnset(piFontSize, InPreBlock ? PreFontSizes[static_cast<std::size_t>(size)]
                                                : FontSizes[static_cast<std::size_t>(size)]);
    if (!face.empty())
        TopAssignIfUnset(piFontFamily, face);
    return true;
}

// Every A pushes one plain entry. An HREF pushes three more, for the link, hover and visited
// pseudo-classes, which is why EndAnchor pops four when a link is open.
void THtmlParser::ParseAnchor(bool FlushPre, TokenObj* PreText)
{
    const std::string cls = Attributes.ClassValue();
    const std::string id = Attributes.IDValue();
    if (PushProps("a", cls, id, "", Attributes.StyleProperties()))
        TopTakesRunBackground();
    const std::string target = AttrText(Attributes, Symb::TargetAttr);
    for (const auto& a : Attributes) {
        if (a->Which != Symb::HRefAttr && a->Which != Symb::NameAttr)
            continue;
        // In PRE the text read so far is appended before the link or target starts, so it is not
        // part of the link.
        if (FlushPre && PreText && Section) {
            Section->AppendRun(*PreText);
            PreText->Clear();
        }
        if (a->Which == Symb::HRefAttr) {
            // An HREF inside an open link ends that link first, so links do not nest.
            if (InLink)
                EndAnchor();
            InLink = true;
            CurrentUrlTarget.Assign(a->Text, target);
            PushProps("a", cls, id, "link", nullptr);
            PushProps("a", cls, id, "hover", nullptr);
            PushProps("a", cls, id, "visited", nullptr);
            TopTakesRunBackground();
            if (Section)
                Section->StartLinkRun(true, CurrentUrlTarget, Top());
        } else {
            EnsureSection();
            Section->StartFontRun(Top());
            std::string n = a->Text;
            if (!n.empty() && n[0] == '#')
                n.erase(0, 1);
            // Targets are stored upper-cased with a leading '#' removed, so NAME="#top" and
            // NAME="top" register the same key, TOP.
            MasterList->IDNameList.AddObject(UpperCase(n), Section.get());
            Section->HasAnchor = true;
        }
    }
}

void THtmlParser::EndAnchor()
{
    // An open link pops its three pseudo-class entries and then the plain A entry; without an open
    // link only that one entry is popped.
    if (InLink) {
        CurrentUrlTarget.Clear();
        InLink = false;
        for (int i = 0; i < 3; ++i)
            PopPropsOfTag("a");
    }
    PopPropsOfTag("a");
    if (Section)
        Section->StartLinkRun(false, CurrentUrlTarget, Top());
}

void THtmlParser::ParseHeading()
{
    // A level outside 1..6 means the tag is skipped.
    if (HeadingLevel < 1 || HeadingLevel > 6) {
        Next();
        return;
    }
    const std::string tag = "h" + IntToStr(HeadingLevel);
    CloseSection();
    PushElementProps(tag);
    AlignToProps();
    const TOpenBlock block = OpenBlock(tag);
    Section = std::make_unique<TSection>(MasterList, &Attributes, Top(), &CurrentUrlTarget, Cell);
    Next();
    // A P inside a heading is read as a nested paragraph with no terminators. Any symbol outside
    // HeadingSet ends the heading, and an H end of any level is consumed.
    while (HeadingSet().Contains(Sy)) {
        if (Sy == Symb::UnknownTag)
            Next();
        else if (Sy == Symb::P)
            ParseParagraph(TSymbSet());
        else
            ParseHtmlElement();
    }
    CloseBlock(block, tag);
    if (Sy == Symb::HEnd)
        Next();
}

void THtmlParser::ParseHr()
{
    CloseSection();
    PushElementProps("hr");
    // The rule is built from the top entry after TopForChange has made it unshared, and the block
    // copies the rule's alignment.
    auto line = std::make_unique<THorzLine>(MasterList, &Attributes, TopForChange());
    auto block = std::make_unique<THRBlock>(MasterList, Top(), Cell);
    block->RuleAlign = line->RuleAlign;
    block->Rule = line.get();
    block->MyCell()->AddItem(std::move(line));
    Cell->AddItem(std::move(block));
    PopPropsOfTag("hr");
    Section.reset();
    Next();
}

// ---------------------------------------------------------------------------------------------
// PRE

void THtmlParser::AddPreChar(TokenObj& T)
{
    // When RawTab is set, Ch is not added; instead, spaces fill up to the next multiple of
    // PreTabColumns, counted from the start of the line's section. With PreTabColumns 8, a column
    // of 3 gives 5 spaces and a column of 8 gives a full 8.
    if (!RawTab) {
        T.AddChar(Ch, SourcePos);
        return;
    }
    // Each preformatted line is its own section: its characters and the pending ones are the column.
    const int column = (Section ? Section->Len() : 0) + T.Count();
    for (int i = PreTabColumns - column % PreTabColumns; i > 0; --i)
        T.AddChar(' ', SourcePos);
}

void THtmlParser::NewPreSection()
{
    // Each preformatted line starts its own section with the current properties and link target.
    CloseSection();
    Section = std::make_unique<TPreFormated>(MasterList, nullptr, Top(), &CurrentUrlTarget, Cell);
}

void THtmlParser::FlushPre()
{
    if (Section)
        Section->AppendRun(FPreText);
    FPreText.Clear();
}

void THtmlParser::DropOrAddPreSection()
{
    FlushPre();
    // An empty line section with no controls and no anchor is discarded, after its link
    // registrations are undone.
    if (Section && Section->Len() == 0 && !Section->HasControls() && !Section->HasAnchor) {
        Section->UnregisterLinks();
        Section.reset();
    }
    CloseSection();
}

void THtmlParser::EndPreP(TPreBlocks& Blocks)
{
    // Closes a P opened inside PRE: its section, its entry and its block, and Cell returns to the
    // block's owner.
    DropOrAddPreSection();
    PopPropsOfTag("p");
    Blocks.P.Block->MyCell()->Trim();
    Cell = Blocks.P.Owner;
    Blocks.P = {};
}

void THtmlParser::EndPreForm(TPreBlocks& Blocks)
{
    // The form ends too, so later controls in the PRE join none.
    MasterList->CurrentForm = nullptr;
    FlushPre();
    CloseSection();
    PopPropsOfTag("form");
    Blocks.Form.Block->MyCell()->Trim();
    Cell = Blocks.Form.Owner;
    Blocks.Form = {};
}

// Inlined into ParsePre's loop: as a call it saved and restored registers at every tag.
__attribute__((always_inline)) inline bool THtmlParser::PreTag(TPreBlocks& Blocks)
{
    const Symb sy = Sy;
    // For A the pending text is left to ParseAnchor, which appends it when the tag has HREF or
    // NAME.
    if (sy != Symb::A)
        FlushPre();
    // A section is made here when the previous tag left none.
    if (!Section)
        Section = std::make_unique<TPreFormated>(MasterList, nullptr, Top(), &CurrentUrlTarget, Cell);
    const auto skipCr = [&] {
        if (Ch == '\r')
            NextChar();
    };
    switch (sy) {
    // These end the PRE: true stops ParsePre's loop with the symbol still current.
    case Symb::PreEnd:
    case Symb::TDEnd:
    case Symb::THEnd: return true;
    case Symb::Font:
    case Symb::BaseFont:
        if (ParseFont(true))
            Section->StartFontRun(Top());
        break;
    case Symb::FontEnd:
        // Only entries pushed inside this PRE are popped, because the pre entry sits at
        // Blocks.Level.
        if (PropStackIndex() > Blocks.Level) {
            PopPropsOfTag("font");
            Section->StartFontRun(Top());
        }
        break;
    case Symb::A: ParseAnchor(true, &FPreText); break;
    case Symb::AEnd: EndAnchor(); break;
    case Symb::Img:
    case Symb::Panel:
    case Symb::Input:
    case Symb::Select:
    case Symb::TextArea: InsertObject(sy); break;
    case Symb::BR:
        NewPreSection();
        skipCr();
        break;
    // A P inside PRE opens a block of its own. A P already open is ended first; otherwise the
    // current line's section is kept or dropped.
    case Symb::P:
        if (Blocks.P.Block) {
            EndPreP(Blocks);
        } else {
            DropOrAddPreSection();
        }
        skipCr();
        PushElementProps("p");
        Blocks.P = OpenBlock("p");
        NewPreSection();
        break;
    case Symb::PEnd:
        if (Blocks.P.Block)
            EndPreP(Blocks);
        NewPreSection();
        break;
    // A FORM first ends any open P and form, so at most one of each is open inside the PRE.
    case Symb::Form:
        if (Blocks.P.Block)
            EndPreP(Blocks);
        if (Blocks.Form.Block)
            EndPreForm(Blocks);
        else
            CloseSection();
        PushElementProps("form");
        Blocks.Form = OpenBlock("form");
        OpenForm();
        NewPreSection();
        break;
    case Symb::FormEnd:
        if (Blocks.P.Block)
            EndPreP(Blocks);
        if (Blocks.Form.Block)
            EndPreForm(Blocks);
        if (!Section)
            NewPreSection();
        break;
    case Symb::Page:
        CloseSection();
        Cell->AddItem(std::make_unique<TPage>(MasterList));
        NewPreSection();
        break;
    case Symb::Script: ParseScript(); break;
    case Symb::Map: ParseMap(false); break;
    default:
        // The starts of TT, CODE, KBD and SAMP push nothing here and start no run.
        if (IsFontStyle(sy) && sy != Symb::TT && sy != Symb::Code && sy != Symb::Kbd && sy != Symb::Samp) {
            if (PushElementProps(TagNameOfSymbol(sy)))
                TopTakesRunBackground();
            Section->StartFontRun(Top());
        } else if (IsFontStyleEnd(sy)) {
            PopPropsOfTag(TagNameOfEndSymbol(sy));
            Section->StartFontRun(Top());
        }
        break;
    }
    return false;
}

void THtmlParser::ParsePre()
{
    // Reads the PRE's characters itself, line by line. '\r' ends a line, '&' and '<' go through
    // the tokenizer, and plain characters gather in FPreText and are flushed into the line's
    // section once they pass PreFlushChars.
    TokenObj& t = FPreText;
    t.Clear();
    CloseSection();
    PushElementProps("pre");
    TPreBlocks blocks;
    // The index of the pre entry. Tags inside the PRE use it to leave the entries below alone, and
    // the end pops down through it.
    blocks.Level = PropStackIndex();
    const TOpenBlock block = OpenBlock("pre");
    Section = std::make_unique<TPreFormated>(MasterList, nullptr, Top(), &CurrentUrlTarget, Cell);
    InPre = true;
    for (;;) {
        if (Ch == '\r') {
            FlushPre();
            NewPreSection();
            NextChar();
        } else if (Ch == EofChar) {
            break;
        } else if (Ch == '&') {
            Next();
            t.AddToken(LCToken);
        } else if (Ch == '<') {
            Next();
            // Text, or a '<' that starts no tag, is content; any other symbol is a tag.
            if (Sy == Symb::Text || Sy == Symb::OtherChar)
                t.AddToken(LCToken);
            else if (PreTag(blocks))
                break;
        } else {
            if (RawTab) {
                AddPreChar(t);
            } else {
                // Ch and the plain characters after it, up to the flush point.
                const std::string_view run =
                    PlainAhead('&', '&', static_cast<std::size_t>(std::max(0, PreFlushChars - t.Count())));
                t.AddRun(Ch, SourcePos, run);
                TakePlain(run.size());
            }
            if (t.Count() > PreFlushChars)
                FlushPre();
            NextChar();
        }
    }
    // An open P inside an open form is ended first, then the form. Without a form, a P is closed
    // in place.
    if (blocks.Form.Block) {
        if (blocks.P.Block)
            EndPreP(blocks);
        EndPreForm(blocks);
    } else {
        FlushPre();
        CloseSection();
        if (blocks.P.Block) {
            PopPropsOfTag("p");
            blocks.P.Block->MyCell()->Trim();
            Cell = blocks.P.Owner;
        }
    }
    Section.reset();
    InPre = false;
    // Pops the pre entry and anything the content left above it, but never the bottom entry.
    while (PropStackIndex() >= blocks.Level && PropStackIndex() > 0)
        PopProps();
    block.Block->MyCell()->Trim();
    Cell = block.Owner;
    // The loop already read the PRE end, or the symbol that ended the PRE; this reads the next
    // one.
    Next();
}

// ---------------------------------------------------------------------------------------------
// Image maps and scripts

void THtmlParser::ParseMap(bool AdvanceAfter)
{
    // The map is kept only when its end tag is reached. At the end of the input, or after three
    // symbols that are neither AREA nor text, it is dropped and the current symbol is left for the
    // caller.
    auto map = std::make_unique<TMapItem>();
    // Names are stored upper-cased; a map without NAME gets an empty name.
    map->MapName = UpperCase(AttrText(Attributes, Symb::NameAttr));
    Next();
    int foreign = 0;
    while (Sy != Symb::MapEnd && Sy != Symb::Eof && foreign < 3) {
        if (Sy == Symb::Area)
            map->AddArea(Attributes);
        else if (Sy != Symb::Text)
            ++foreign;
        Next();
    }
    if (Sy == Symb::MapEnd) {
        MasterList->MapList.Add(std::move(map));
        // PRE passes false, because its own loop reads on from the characters after the MAP end.
        if (AdvanceAfter)
            Next();
    }
}

// Reads raw characters up to the script's end tag and hands the text, with line ends as CRLF, to
// OnScript when it is set; without a handler the text is dropped.
void THtmlParser::ParseScript()
{
    InScript = true;
    const std::string language = AttrText(Attributes, Symb::LanguageAttr);
    const std::string name = AttrText(Attributes, Symb::NameAttr);
    std::string buffer;
    // Reads characters up to a "</script>" tag (any case) or the end of the input.
    for (;;) {
        if (Ch == EofChar)
            break;
        if (Ch == '\r') {
            buffer += "\r\n";
            NextChar();
            continue;
        }
        if (Ch != '<') {
            buffer += Ch;
            NextChar();
            continue;
        }
        std::string tag = "<";
        NextChar();
        // Gathers at most 8 characters, letters or '/', which is just "</script". A longer or
        // different tag is kept as text together with the characters read so far: "</SCRIPT>"
        // lower-cases to the end tag, while "<b>" goes into the buffer as it stands.
        while (tag.size() < 8 && ((LCh >= 'A' && LCh <= 'Z') || Ch == '/')) {
            tag += Ch;
            NextChar();
        }
        // Only a '>' right after the gathered name makes an end tag, so "</script >" is kept as
        // text.
        if (Ch == '>') {
            tag += '>';
            if (LowerCase(tag) == "</script>") {
                NextChar();
                break;
            }
            NextChar();
        }
        buffer += tag;
    }
    InScript = false;
    if (MasterList->OnScript) {
        // The handler gets a zero-terminated copy of its own and owns it.
        auto script = std::make_unique<char[]>(buffer.size() + 1);
        std::copy(buffer.begin(), buffer.end(), script.get());
        script[buffer.size()] = 0;
        MasterList->OnScript(MasterList->TheOwner, name, language, std::move(script));
    }
}
