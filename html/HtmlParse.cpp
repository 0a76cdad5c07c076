// HTML parsing: the tokenizer that turns source text into symbols (tags with their attributes, text runs
// with one source position per character, decoded character references), removing comments and
// declarations and reading include text in place of include directives. The parse state lives in one
// THtmlTokenizer; the element handlers of the parser build on it.
#include "html/HtmlParse.h"

#include <algorithm>
#include <array>

#include "html/CssParse.h"
#include "html/StyleProps.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

// The named character references: those of HTML 4 (Latin-1, Latin Extended, punctuation, Greek,
// symbols, arrows, mathematical operators, shapes) and "apos", each turned into the code page's byte
// through the one conversion from Unicode ('?' for a character the code page lacks). Sorted by name
// (byte order) once, at compile time, for a binary search.
struct TNamedCharacter {
    std::string_view Name;
    char32_t Code;
};
constexpr TNamedCharacter kEntityRows[] = {
    {"quot", 34},      {"amp", 38},      {"apos", 39},     {"lt", 60},       {"gt", 62},       {"nbsp", 160},
    {"iexcl", 161},    {"cent", 162},    {"pound", 163},   {"curren", 164},  {"yen", 165},     {"brvbar", 166},
    {"sect", 167},     {"uml", 168},     {"copy", 169},    {"ordf", 170},    {"laquo", 171},   {"not", 172},
    {"shy", 173},      {"reg", 174},     {"macr", 175},    {"deg", 176},     {"plusmn", 177},  {"sup2", 178},
    {"sup3", 179},     {"acute", 180},   {"micro", 181},   {"para", 182},    {"middot", 183},  {"cedil", 184},
    {"sup1", 185},     {"ordm", 186},    {"raquo", 187},   {"frac14", 188},  {"frac12", 189},  {"frac34", 190},
    {"iquest", 191},   {"Agrave", 192},  {"Aacute", 193},  {"Acirc", 194},   {"Atilde", 195},  {"Auml", 196},
    {"Aring", 197},    {"AElig", 198},   {"Ccedil", 199},  {"Egrave", 200},  {"Eacute", 201},  {"Ecirc", 202},
    {"Euml", 203},     {"Igrave", 204},  {"Iacute", 205},  {"Icirc", 206},   {"Iuml", 207},    {"ETH", 208},
    {"Ntilde", 209},   {"Ograve", 210},  {"Oacute", 211},  {"Ocirc", 212},   {"Otilde", 213},  {"Ouml", 214},
    {"times", 215},    {"Oslash", 216},  {"Ugrave", 217},  {"Uacute", 218},  {"Ucirc", 219},   {"Uuml", 220},
    {"Yacute", 221},   {"THORN", 222},   {"szlig", 223},   {"agrave", 224},  {"aacute", 225},  {"acirc", 226},
    {"atilde", 227},   {"auml", 228},    {"aring", 229},   {"aelig", 230},   {"ccedil", 231},  {"egrave", 232},
    {"eacute", 233},   {"ecirc", 234},   {"euml", 235},    {"igrave", 236},  {"iacute", 237},  {"icirc", 238},
    {"iuml", 239},     {"eth", 240},     {"ntilde", 241},  {"ograve", 242},  {"oacute", 243},  {"ocirc", 244},
    {"otilde", 245},   {"ouml", 246},    {"divide", 247},  {"oslash", 248},  {"ugrave", 249},  {"uacute", 250},
    {"ucirc", 251},    {"uuml", 252},    {"yacute", 253},  {"thorn", 254},   {"yuml", 255},    {"OElig", 338},
    {"oelig", 339},    {"Scaron", 352},  {"scaron", 353},  {"Yuml", 376},    {"fnof", 402},    {"circ", 710},
    {"tilde", 732},    {"ensp", 8194},   {"emsp", 8195},   {"thinsp", 8201}, {"zwnj", 8204},   {"zwj", 8205},
    {"lrm", 8206},     {"rlm", 8207},    {"ndash", 8211},  {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},
    {"sbquo", 8218},   {"ldquo", 8220},  {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},
    {"bull", 8226},    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},  {"lsaquo", 8249},
    {"rsaquo", 8250},  {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},   {"Alpha", 913},   {"Beta", 914},
    {"Gamma", 915},    {"Delta", 916},   {"Epsilon", 917}, {"Zeta", 918},    {"Eta", 919},     {"Theta", 920},
    {"Iota", 921},     {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Nu", 925},      {"Xi", 926},
    {"Omicron", 927},  {"Pi", 928},      {"Rho", 929},     {"Sigma", 931},   {"Tau", 932},     {"Upsilon", 933},
    {"Phi", 934},      {"Chi", 935},     {"Psi", 936},     {"Omega", 937},   {"alpha", 945},   {"beta", 946},
    {"gamma", 947},    {"delta", 948},   {"epsilon", 949}, {"zeta", 950},    {"eta", 951},     {"theta", 952},
    {"iota", 953},     {"kappa", 954},   {"lambda", 955},  {"mu", 956},      {"nu", 957},      {"xi", 958},
    {"omicron", 959},  {"pi", 960},      {"rho", 961},     {"sigmaf", 962},  {"sigma", 963},   {"tau", 964},
    {"upsilon", 965},  {"phi", 966},     {"chi", 967},     {"psi", 968},     {"omega", 969},   {"thetasym", 977},
    {"upsih", 978},    {"piv", 982},     {"weierp", 8472}, {"image", 8465},  {"real", 8476},   {"trade", 8482},
    {"alefsym", 8501}, {"larr", 8592},   {"uarr", 8593},   {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},
    {"crarr", 8629},   {"lArr", 8656},   {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},   {"hArr", 8660},
    {"forall", 8704},  {"part", 8706},   {"exist", 8707},  {"empty", 8709},  {"nabla", 8711},  {"isin", 8712},
    {"notin", 8713},   {"ni", 8715},     {"prod", 8719},   {"sum", 8721},    {"minus", 8722},  {"lowast", 8727},
    {"radic", 8730},   {"prop", 8733},   {"infin", 8734},  {"ang", 8736},    {"and", 8743},    {"or", 8744},
    {"cap", 8745},     {"cup", 8746},    {"int", 8747},    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},
    {"asymp", 8776},   {"ne", 8800},     {"equiv", 8801},  {"le", 8804},     {"ge", 8805},     {"sub", 8834},
    {"sup", 8835},     {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},   {"oplus", 8853},  {"otimes", 8855},
    {"perp", 8869},    {"sdot", 8901},   {"lceil", 8968},  {"rceil", 8969},  {"lfloor", 8970}, {"rfloor", 8971},
    {"lang", 9001},    {"rang", 9002},   {"loz", 9674},    {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829},
    {"diams", 9830},
};
constexpr std::size_t kEntityCount = std::size(kEntityRows);

constexpr std::array<TNamedCharacter, kEntityCount> SortedEntities()
{
    std::array<TNamedCharacter, kEntityCount> rows{};
    for (std::size_t i = 0; i < kEntityCount; ++i)
        rows[i] = kEntityRows[i];
    std::sort(rows.begin(), rows.end(),
              [](const TNamedCharacter& a, const TNamedCharacter& b) { return a.Name < b.Name; });
    return rows;
}
constexpr std::array<TNamedCharacter, kEntityCount> kEntities = SortedEntities();

constexpr std::size_t LongestEntityName()
{
    std::size_t n = 0;
    for (const TNamedCharacter& row : kEntityRows)
        n = std::max(n, row.Name.size());
    return n;
}
constexpr std::size_t MaxEntityName = LongestEntityName();
constexpr std::size_t MaxEntityDigits = 5;    // decimal
constexpr std::size_t MaxEntityHexDigits = 6; // hexadecimal

// The code point of a named reference, or 0 for a name that is not one.
char32_t NamedCharacter(std::string_view Name) noexcept
{
    const auto it = std::lower_bound(kEntities.begin(), kEntities.end(), Name,
                                     [](const TNamedCharacter& row, std::string_view n) { return row.Name < n; });
    return it != kEntities.end() && it->Name == Name ? it->Code : 0;
}

bool IsUpperLetter(char C) noexcept { return C >= 'A' && C <= 'Z'; }
bool IsAsciiAlnum(char C) noexcept { return IsDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

} // namespace

int32_t AttributeNumber(std::string_view Text)
{
    std::string t = Trim(Text);
    if (!t.empty() && t.back() == '%')
        t.pop_back();
    double v = 0;
    if (!html::TextToReal(t, v))
        return 0;
    return html::RoundToInt(v);
}

// ---------------------------------------------------------------------------------------------

TAttributeList::TAttributeList() = default;
TAttributeList::~TAttributeList() = default;

TAttribute* TAttributeList::Find(Symb Sym) const
{
    for (const auto& a : *this)
        if (a->Which == Sym)
            return a.get();
    return nullptr;
}

std::string TAttributeList::ClassValue() const
{
    const TAttribute* a = Find(Symb::ClassAttr);
    return a ? LowerCase(a->Text) : std::string();
}

std::string TAttributeList::IDValue()
{
    if (!HaveID) {
        const TAttribute* a = Find(Symb::IDAttr);
        TheID = a ? LowerCase(a->Text) : std::string();
        HaveID = true;
    }
    return TheID;
}

TProperties* TAttributeList::StyleProperties()
{
    const TAttribute* a = Find(Symb::Style);
    if (!a)
        return nullptr;
    // One entry serves every tag: a fresh one per tag would cost an allocation per styled element.
    if (!TheStyle)
        TheStyle = std::make_unique<TProperties>();
    else {
        std::destroy_at(TheStyle.get());
        std::construct_at(TheStyle.get());
    }
    ParseStyleAttribute(a->Text, *TheStyle);
    return TheStyle.get();
}

TAttribute* TAttributeList::Add(Symb Which, int32_t Value, std::string_view Text)
{
    if (FSpare.empty())
        return Add(std::make_unique<TAttribute>(Which, Value, std::string(Text)));
    std::unique_ptr<TAttribute> a = std::move(FSpare.back());
    FSpare.pop_back();
    a->Which = Which;
    a->Value = Value;
    a->Text.assign(Text);
    return Add(std::move(a));
}

void TAttributeList::Clear()
{
    TheID.clear();
    HaveID = false;
    for (auto& a : FItems)
        FSpare.push_back(std::move(a));
    FItems.clear();
}

// ---------------------------------------------------------------------------------------------

THtmlTokenizer::THtmlTokenizer() = default;
THtmlTokenizer::~THtmlTokenizer() = default;

void THtmlTokenizer::ResetState()
{
    FPos = 0;
    FInclude.clear();
    FIncludePos = 0;
    SourcePos = -1;
    LineEndState = 0;
    InComment = InScript = InPre = NoBreak = false;
    Sy = Symb::Eof;
    TagIndex = 0;
    HeadingLevel = 0;
    LCToken.Clear();
    Attributes.Clear();
    SavedInputKind = InputKind;
    Ch = LCh = ' ';
}

void THtmlTokenizer::SetInputText(std::string Text, TInputKind Kind)
{
    // Swapped, not moved: a move keeps the old buffer when the new text is short, and the parser would
    // hold a copy of the last page it read (as large as the page) after the parse has finished.
    FOwned.swap(Text);
    FInput = FOwned;
    InputKind = Kind == TInputKind::Include ? TInputKind::Buffer : Kind;
    ResetState();
}

void THtmlTokenizer::SetInputBuffer(const char* Buffer, std::size_t Size)
{
    SetInputText(std::string(), TInputKind::Buffer);
    if (Buffer && Size)
        FInput = std::string_view(Buffer, Size);
}

std::string THtmlTokenizer::TakeInputText()
{
    std::string text;
    if (FInput.data() == FOwned.data())
        text.swap(FOwned);
    else
        text.assign(FInput);
    FInput = {};
    return text;
}

void THtmlTokenizer::SetInputStrings(const TStrings& Strings)
{
    // Every line followed by CR LF, made in one piece (a list may know its size and not copy its lines).
    SetInputText(Strings.Text(), TInputKind::StringList);
}

void THtmlTokenizer::SetInputStream(TStream& Stream)
{
    std::string text;
    const int64_t size = Stream.Size();
    Stream.SetPosition(0);
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        text.resize(static_cast<std::size_t>(Stream.Read(text.data(), size)));
    }
    SetInputText(std::move(text), TInputKind::Stream);
}

void THtmlTokenizer::LoadFile(const std::string& FileName)
{
    SetInputText(core::ReadWholeFile(FileName), TInputKind::File);
}

// Include text carries the source position of the last main-input character read (the '>' of the
// directive); only main-input characters advance SourcePos.
char THtmlTokenizer::ReadSourceChar()
{
    if (InputKind == TInputKind::Include) {
        if (FIncludePos < FInclude.size())
            return FInclude[FIncludePos++];
        InputKind = SavedInputKind;
    }
    if (FPos >= FInput.size())
        return EofChar;
    ++SourcePos;
    return FInput[FPos++];
}

char THtmlTokenizer::PeekSourceChar()
{
    if (InputKind == TInputKind::Include) {
        if (FIncludePos < FInclude.size())
            return FInclude[FIncludePos];
        InputKind = SavedInputKind;
    }
    return FPos < FInput.size() ? FInput[FPos] : EofChar;
}

void THtmlTokenizer::NextRawChar()
{
    char c = ReadSourceChar();
    if ((c == '\n' && LineEndState == 1) || (c == '\r' && LineEndState == 2))
        c = ReadSourceChar(); // CR LF and LF CR count once
    if (c == '\n') {
        LineEndState = 2;
        c = '\r';
    } else if (c == '\r') {
        LineEndState = 1;
    } else {
        LineEndState = 0;
    }
    RawTab = c == '\t';
    if (RawTab)
        c = ' ';
    Ch = c;
    LCh = AsciiUpper(c);
    if (Ch == EofChar && InComment)
        throw EParseError("Open Comment at End of HTML File");
}

// Inside a comment or include directive (InComment) a further "<!" is not a new comment: the
// directive's parameters are read with NextChar, and nested directives would otherwise recurse once
// per "<!--#" of the input.
//
// "<?" (an XML declaration or processing instruction) and a "<!" that opens no comment (a DOCTYPE or a
// bogus declaration) are passed over up to the next '>', as browsers do.
void THtmlTokenizer::NextMarkupChar()
{
    for (;;) {
        NextRawChar();
        if (LCh != '<' || InScript || InComment)
            return;
        const char next = PeekSourceChar();
        if (next != '!' && next != '?')
            return;
        InComment = true;
        NextRawChar(); // the '!' or '?'
        NextRawChar();
        if (next == '!' && Ch == '-' && PeekSourceChar() == '-') {
            NextRawChar();
            NextRawChar();
            if (OnInclude && Ch == '#' && InputKind != TInputKind::Include)
                ReadInclude();
            else
                SkipComment();
        } else {
            while (Ch != '>')
                NextRawChar();
            InComment = false;
        }
    }
}

std::string_view THtmlTokenizer::PlainAhead(char Stop1, char Stop2, std::size_t Max) const
{
    if (InputKind == TInputKind::Include || FPos >= FInput.size())
        return {};
    const std::size_t limit = std::min(FInput.size() - FPos, Max);
    std::size_t n = 0;
    for (; n < limit; ++n) {
        const auto c = static_cast<unsigned char>(FInput[FPos + n]);
        if (c < 32 || c == '<' || c == static_cast<unsigned char>(Stop1) || c == static_cast<unsigned char>(Stop2))
            break;
    }
    return std::string_view(FInput).substr(FPos, n);
}

void THtmlTokenizer::TakePlain(std::size_t N)
{
    if (N == 0)
        return;
    FPos += N;
    SourcePos += static_cast<int32_t>(N);
    LineEndState = 0;
    RawTab = false;
    Ch = FInput[FPos - 1];
    LCh = AsciiUpper(Ch);
}

void THtmlTokenizer::SkipComment()
{
    for (;;) {
        while (LCh != '-')
            NextRawChar();
        NextRawChar();
        if (Ch != '-')
            continue;
        while (Ch == '-')
            NextRawChar();
        while (Ch == ' ' || Ch == '\r')
            NextRawChar();
        if (Ch == '>')
            break;
    }
    InComment = false;
}

void THtmlTokenizer::ReadInclude()
{
    NextRawChar(); // the '#'
    std::string command;
    while (IsUpperLetter(LCh)) {
        command += Ch;
        NextRawChar();
    }
    auto params = std::make_unique<TStringList>();
    Symb which;
    std::string name, text;
    int32_t value;
    while (ReadAttribute(which, name, text, value))
        params->Add(name + "=\"" + text + "\"");
    SkipComment();
    std::string buffer;
    OnInclude(IncludeSender, command, std::move(params), buffer);
    if (!buffer.empty()) {
        FInclude = std::move(buffer);
        FIncludePos = 0;
        SavedInputKind = InputKind;
        InputKind = TInputKind::Include;
    }
}

// Inside an include directive, "--" closes it: names and unquoted values stop there (so
// <!--#cmd file=x.html--> reads the value x.html and finds its end).
bool THtmlTokenizer::AtDirectiveEnd() { return InComment && Ch == '-' && PeekSourceChar() == '-'; }

void THtmlTokenizer::SkipWhiteSpace()
{
    while (Ch == ' ' || Ch == '\r' || Ch == '\t')
        NextChar();
}

void THtmlTokenizer::NextHtmlSymbol()
{
    LCToken.Clear();
    if (Ch == EofChar) {
        Sy = Symb::Eof;
        return;
    }
    if (LCh == '<') {
        ReadHtmlTag();
        return;
    }
    if (LCh == '&') {
        Sy = Symb::Text;
        ReadCharReference(LCToken);
        return;
    }
    if (ReadTextRun()) {
        Sy = Symb::Text;
        return;
    }
    Sy = Symb::OtherChar;
    LCToken.AddChar(Ch, SourcePos);
    NextChar();
}

void THtmlTokenizer::ReadHtmlTag()
{
    TagIndex = SourcePos;
    NextChar();
    bool endTag = false;
    if (LCh == '/') {
        endTag = true;
        NextChar();
    } else if (!IsUpperLetter(LCh)) {
        Sy = Symb::Text;
        LCToken.AddChar('<', TagIndex);
        return;
    }
    Sy = Symb::UnknownTag;
    std::string name;
    while (IsUpperLetter(LCh)) {
        if (name.size() < MaxTagName)
            name += LCh;
        NextChar();
    }
    const Symb start = TagSymbolOf(name);
    if (start != Symb::UnknownTag) {
        if (!endTag)
            Sy = start;
        else if (EndSymbolOf(start) != Symb::None)
            Sy = EndSymbolOf(start);
    }
    SkipWhiteSpace();
    HeadingLevel = 0;
    if ((Sy == Symb::H || Sy == Symb::HEnd) && LCh >= '1' && LCh <= '6') {
        HeadingLevel = LCh - '0';
        NextChar();
    }
    Attributes.Clear();
    Symb which;
    int32_t value;
    while (ReadAttribute(which, FAttrName, FAttrText, value))
        Attributes.Add(which, value, FAttrText);
    while (Ch != '>' && Ch != EofChar)
        NextChar();
    // After a STYLE start tag the '>' stays current: the style-sheet reader starts there.
    if (Sy != Symb::Style && Ch == '>')
        NextChar();
}

bool THtmlTokenizer::ReadAttribute(Symb& Which, std::string& Name, std::string& Text, int32_t& Value)
{
    Which = Symb::UnknownAttr;
    SkipWhiteSpace();
    Name.clear();
    if (!IsUpperLetter(LCh))
        return false;
    while (IsUpperLetter(LCh) || (LCh == '-' && !AtDirectiveEnd())) {
        Name += LCh;
        NextChar();
    }
    Which = AttributeSymbolOf(Name);
    SkipWhiteSpace();
    Text.clear();
    Value = Which == Symb::BorderAttr ? 1 : 0;
    if (LCh == '=') {
        NextChar();
        SkipWhiteSpace();
        if (Ch == '"' || Ch == '\'') {
            const char quote = Ch;
            const Symb saved = Sy;
            NextChar();
            TokenObj ref;
            while (Ch != quote && Ch != EofChar) {
                if (Ch == '\r') {
                    NextChar();
                } else if (Ch == '&') {
                    ref.Clear();
                    ReadCharReference(ref, true);
                    Text += ref.Text();
                } else {
                    Text += Ch;
                    const std::string_view run = PlainAhead(quote, '&', std::string_view::npos);
                    Text += run;
                    TakePlain(run.size());
                    NextChar();
                }
            }
            if (Ch == quote)
                NextChar();
            Sy = saved;
            Value = AttributeNumber(Text);
        } else if (Ch == '+' || Ch == '-' || IsDigit(Ch)) {
            while (Ch != ' ' && Ch != '\r' && Ch != '\t' && Ch != '%' && Ch != '>' && Ch != EofChar &&
                   !AtDirectiveEnd()) {
                Text += LCh;
                NextChar();
            }
            SkipWhiteSpace();
            Value = AttributeNumber(Text);
            if (Ch == '%') {
                Text += '%';
                NextChar();
            }
        } else {
            while (Ch != ' ' && Ch != '\r' && Ch != '\t' && Ch != '>' && Ch != EofChar && !AtDirectiveEnd()) {
                Text += Ch;
                NextChar();
            }
        }
    }
    if (Which == Symb::IDAttr && !Text.empty() && IDNameList && !InComment)
        IDNameList->AddChPosObject(Text, SourcePos);
    return true;
}

// "&#" with decimal digits, "&#x" with hexadecimal digits, or "&" with a name, each ended by an
// optional ';'. A tab becomes a space, a line feed and code points from 32 go through the code page's
// conversion (128-159 read as Western punctuation); other control characters, overlong digit runs and
// unknown names stay literal text.
void THtmlTokenizer::ReadCharReference(TokenObj& Out, bool InAttribute)
{
    // What was read, for a reference that is not recognised: at most "&#x", one digit more than a
    // reference holds and ';' (or '&', one letter more than the longest name and ';').
    constexpr std::size_t maxRead = std::max(3 + MaxEntityHexDigits + 2, MaxEntityName + 3);
    char text[maxRead];
    int32_t positions[maxRead];
    std::size_t count = 0;
    const int32_t start = SourcePos;
    auto take = [&] {
        text[count] = Ch;
        positions[count++] = SourcePos;
        NextChar();
    };
    auto literal = [&] { Out.AddChars(std::string_view(text, count), positions); };
    take(); // the '&'
    if (Ch == '#') {
        take();
        const bool hex = Ch == 'x' || Ch == 'X';
        if (hex)
            take();
        const std::size_t maxDigits = hex ? MaxEntityHexDigits : MaxEntityDigits;
        std::size_t digits = 0;
        uint32_t n = 0;
        for (;;) {
            const int d = hex ? HexDigitValue(Ch) : (IsDigit(Ch) ? Ch - '0' : -1);
            if (d < 0)
                break;
            take();
            if (digits == maxDigits) { // one digit too many: literal text
                literal();
                return;
            }
            ++digits;
            n = n * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (digits == 0) {
            literal();
            return;
        }
        if (Ch == ';')
            take();
        if (n == 9) {
            Out.AddChar(' ', start);
        } else if (n == 10 || n >= 32) {
            // A Unicode code point converted to the code page; one it lacks gives '?'. The C1 controls
            // 128-159 are read as the Western punctuation pages mean by them, as browsers do.
            const char32_t code = n >= 0x80 && n < 0xA0 ? cp1251::Windows1252ToUnicode(static_cast<unsigned char>(n))
                                                        : static_cast<char32_t>(n);
            Out.AddChar(static_cast<char>(cp1251::FromUnicode(code)), start);
        } else {
            literal();
        }
        return;
    }
    while (IsAsciiAlnum(Ch)) {
        take();
        if (count - 1 > MaxEntityName) { // longer than any name: literal text
            literal();
            return;
        }
    }
    const std::string_view name(text + 1, count - 1);
    if (Ch == ';') {
        take();
    } else if (InAttribute && Ch == '=') {
        literal();
        return;
    }
    if (const char32_t code = NamedCharacter(name)) {
        Out.AddChar(static_cast<char>(cp1251::FromUnicode(code)), start);
        return;
    }
    literal();
}

bool THtmlTokenizer::ReadTextRun()
{
    LCToken.Clear();
    while (LCToken.Count() < MaxTextRun &&
           (Ch == '\r' || (static_cast<unsigned char>(Ch) >= 32 && Ch != '&' && Ch != '<'))) {
        if (!InPre && (Ch == ' ' || Ch == '\r')) {
            LCToken.AddChar(NoBreak ? '\x05' : ' ', SourcePos);
            SkipWhiteSpace();
        } else {
            // Ch and the plain characters after it up to a blank (which folds unless in PRE) or a reference.
            const std::string_view run =
                PlainAhead(InPre ? '&' : ' ', '&', static_cast<std::size_t>(MaxTextRun - LCToken.Count() - 1));
            LCToken.AddRun(Ch, SourcePos, run);
            TakePlain(run.size());
            NextChar();
        }
    }
    return LCToken.Count() > 0;
}
