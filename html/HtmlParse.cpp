// HTML parsing: the tokenizer that turns source text into symbols (tags with their attributes, text runs
// with one source position per character, decoded character references), removing comments and
// declarations and reading include text in place of include directives. The parse state lives in one
// THtmlTokenizer; the element handlers of the parser build on it.
#include "html/HtmlParse.h"

#include "html/CssParse.h"
#include "html/StyleProps.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

// ORDER: the entity table. Rows 1-8 name their own characters; rows 9-104 name U+00A0-U+00FF. Every
// character goes through the code page's conversion from Unicode.
struct TNamedCharacter {
    std::string_view Name;
    char32_t Code;
};
constexpr TNamedCharacter kEntityText[8] = {
    {"amp", U'&'},        {"lt", U'<'},         {"gt", U'>'},         {"quot", U'"'},
    {"rsquo", U'\u2019'}, {"ndash", U'\u2013'}, {"trade", U'\u2122'}, {"hellip", U'\u2026'},
};
constexpr std::string_view kEntityHigh[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

constexpr std::size_t MaxEntityName = 6;
constexpr std::size_t MaxEntityDigits = 5;

bool IsUpperLetter(char C) noexcept { return C >= 'A' && C <= 'Z'; }
bool IsDigit(char C) noexcept { return C >= '0' && C <= '9'; }
bool IsAsciiAlnum(char C) noexcept { return IsDigit(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }

} // namespace

int32_t AttributeNumber(std::string_view Text)
{
    std::string t = TrimBlanks(Text);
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
    return a ? html::AsciiLowerCase(a->Text) : std::string();
}

std::string TAttributeList::IDValue()
{
    if (!HaveID) {
        const TAttribute* a = Find(Symb::IDAttr);
        TheID = a ? html::AsciiLowerCase(a->Text) : std::string();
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

void TAttributeList::Clear()
{
    TheID.clear();
    HaveID = false;
    TFreeList<TAttribute>::Clear();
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
    FInput = std::move(Text);
    InputKind = Kind == TInputKind::Include ? TInputKind::Buffer : Kind;
    ResetState();
}

void THtmlTokenizer::SetInputBuffer(const char* Buffer, std::size_t Size)
{
    SetInputText(Buffer && Size ? std::string(Buffer, Size) : std::string(), TInputKind::Buffer);
}

void THtmlTokenizer::SetInputStrings(const TStrings& Strings)
{
    std::string text;
    for (int i = 0; i < Strings.Count(); ++i) {
        text += Strings[i];
        text += "\r\n";
    }
    SetInputText(std::move(text), TInputKind::StringList);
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
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    std::string text;
    const int64_t size = f.Size();
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        text.resize(static_cast<std::size_t>(f.Read(text.data(), size)));
    }
    SetInputText(std::move(text), TInputKind::File);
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
        if (c == '\t')
            c = ' ';
    }
    Ch = c;
    LCh = html::AsciiUpper(c);
    if (Ch == EofChar && InComment)
        throw EParseError("Open Comment at End of HTML File");
}

// Inside a comment or include directive (InComment) a further "<!" is not a new comment: the
// directive's parameters are read with NextChar, and nested directives would otherwise recurse once
// per "<!--#" of the input.
void THtmlTokenizer::NextChar()
{
    for (;;) {
        NextRawChar();
        if (!(LCh == '<' && !InScript && !InComment && PeekSourceChar() == '!'))
            return;
        InComment = true;
        NextRawChar(); // the '!'
        NextRawChar();
        if (Ch == '-' && PeekSourceChar() == '-') {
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
    std::string attrName, text;
    int32_t value;
    while (ReadAttribute(which, attrName, text, value))
        Attributes.Add(std::make_unique<TAttribute>(which, value, text));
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
                    ReadCharReference(ref);
                    Text += ref.Text();
                } else {
                    Text += Ch;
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

void THtmlTokenizer::ReadCharReference(TokenObj& Out)
{
    TokenObj t; // what was read, for a reference that is not recognised
    const int32_t start = SourcePos;
    t.AddChar(Ch, SourcePos);
    NextChar();
    if (Ch == '#') {
        t.AddChar(Ch, SourcePos);
        NextChar();
        std::string digits;
        while (IsDigit(Ch)) {
            t.AddChar(Ch, SourcePos);
            NextChar();
            if (digits.size() == MaxEntityDigits) { // a sixth digit: literal text
                Out.AddToken(t);
                return;
            }
            digits += t.Text().back();
        }
        if (digits.empty()) {
            Out.AddToken(t);
            return;
        }
        if (Ch == ';') {
            t.AddChar(Ch, SourcePos);
            NextChar();
        }
        const int n = std::stoi(digits);
        if (n == 9) {
            Out.AddChar(' ', start);
        } else if (n == 10 || n >= 32) {
            // A Unicode code point converted to the code page; one it lacks gives '?'.
            Out.AddChar(static_cast<char>(cp1251::FromUnicode(static_cast<char32_t>(n))), start);
        } else {
            Out.AddToken(t);
        }
        return;
    }
    std::string name;
    while (IsAsciiAlnum(Ch)) {
        t.AddChar(Ch, SourcePos);
        NextChar();
        if (name.size() == MaxEntityName) { // a seventh character: literal text
            Out.AddToken(t);
            return;
        }
        name += t.Text().back();
    }
    if (Ch == ';') {
        t.AddChar(Ch, SourcePos);
        NextChar();
    }
    for (const TNamedCharacter& row : kEntityText) {
        if (name == row.Name) {
            Out.AddChar(static_cast<char>(cp1251::FromUnicode(row.Code)), start);
            return;
        }
    }
    for (int k = 0; k < 96; ++k) {
        if (name == kEntityHigh[k]) {
            Out.AddChar(static_cast<char>(cp1251::FromUnicode(static_cast<char32_t>(160 + k))), start);
            return;
        }
    }
    Out.AddToken(t);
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
            LCToken.AddChar(Ch, SourcePos);
            NextChar();
        }
    }
    return LCToken.Count() > 0;
}
