// The CSS reader: style sheets into the style list and STYLE attribute values into a TProperties, with
// the shorthand expansions, descendant selector keys and absolute url() values for linked sheets.
#include "html/CssParse.h"

#include "html/HtmlSupport.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"
#include "html/UrlRoutines.h"
#include "platform/core/PasString.h"

namespace {

constexpr char EofCh = 26;

// ORDER: the shorthand names select the expansion.
constexpr const char* kShorthands[] = {"margin",     "padding",      "border-width",  "border",
                                       "border-top", "border-right", "border-bottom", "border-left",
                                       "font",       "background",   "list-style"};
enum Shorthand {
    shMargin,
    shPadding,
    shBorderWidth,
    shBorder,
    shBorderTop,
    shBorderRight,
    shBorderBottom,
    shBorderLeft,
    shFont,
    shBackground,
    shListStyle,
    shNone
};

constexpr const char* kBorderStyles[] = {"none",   "solid", "dashed", "dotted", "double",
                                         "groove", "inset", "outset", "ridge"};

// Largest count of words and functions a shorthand looks at.
constexpr int MaxShorthandWords = 7;

bool IsLetter(char C) noexcept { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsNameChar(char C) noexcept { return IsLetter(C) || IsDigit(C) || C == '-'; }
bool IsSelectorChar(char C) noexcept
{
    return IsLetter(C) || IsDigit(C) || C == ' ' || C == '#' || C == '-' || C == '.' || C == ':';
}

Shorthand FindShorthand(std::string_view Name)
{
    // Every shorthand name starts with one of these letters; most property names do not.
    if (Name.empty() || std::string_view("mpbfl").find(Name[0]) == std::string_view::npos)
        return shNone;
    for (int i = 0; i < shNone; ++i)
        if (Name == kShorthands[i])
            return static_cast<Shorthand>(i);
    return shNone;
}

bool IsBorderStyle(std::string_view W)
{
    for (const char* s : kBorderStyles)
        if (W == s)
            return true;
    return false;
}

// S without the blanks and control characters at its ends, as Trim gives it, without a copy.
std::string_view TrimmedView(std::string_view S) noexcept
{
    std::size_t b = 0, e = S.size();
    while (b < e && static_cast<unsigned char>(S[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ')
        --e;
    return S.substr(b, e - b);
}

std::string_view Unquote(std::string_view S) noexcept
{
    if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front())
        return S.substr(1, S.size() - 2);
    return S;
}

// A lower-case value without its "!important" mark.
std::string_view WithoutImportant(std::string_view Value) noexcept
{
    constexpr std::string_view mark = "important";
    if (Value.size() <= mark.size() || Value.substr(Value.size() - mark.size()) != mark)
        return Value;
    std::size_t end = Value.size() - mark.size();
    while (end > 0 && Value[end - 1] == ' ')
        --end;
    if (end == 0 || Value[end - 1] != '!')
        return Value;
    --end;
    while (end > 0 && Value[end - 1] == ' ')
        --end;
    return Value.substr(0, end);
}

// Hands Take the words of a property value, at most Limit. Blank runs count as one blank and blanks
// after a comma are dropped ("a,  b" is the one word "a,b"), also inside quotes; a quote runs to its
// closing quote; a '/' after a word's first character starts a word of its own ("12pt/14pt"). Words
// are views of S, except those that lost blanks: these are copied into Buffer, which is reserved
// once, so every word stays valid while Buffer lives and is not used again.
template <class TTake>
void ForEachWord(std::string_view S, std::size_t Limit, std::string& Buffer, TTake&& Take)
{
    std::size_t count = 0;
    auto add = [&](std::string_view W) {
        if (count >= Limit)
            return;
        const std::size_t slash = W.find('/');
        if (slash != std::string_view::npos && slash >= 1) {
            Take(W.substr(0, slash));
            if (++count < Limit) {
                Take(W.substr(slash));
                ++count;
            }
        } else {
            Take(W);
            ++count;
        }
    };
    auto droppedBlank = [S](std::size_t I) { return S[I] == ' ' && I > 0 && (S[I - 1] == ' ' || S[I - 1] == ','); };
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none; // where the word being read starts
    bool lostBlanks = false;
    auto word = [&](std::size_t End) -> std::string_view {
        if (!lostBlanks)
            return S.substr(start, End - start);
        if (Buffer.empty())
            Buffer.reserve(S.size());
        const std::size_t at = Buffer.size();
        for (std::size_t k = start; k < End; ++k)
            if (!droppedBlank(k))
                Buffer += S[k];
        return std::string_view(Buffer).substr(at);
    };
    char quote = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        if (droppedBlank(i)) {
            lostBlanks = lostBlanks || start != none;
            continue;
        }
        if (c == ' ' && !quote) {
            if (start != none)
                add(word(i));
            start = none;
            lostBlanks = false;
            if (count >= Limit)
                return;
            continue;
        }
        if (start == none)
            start = i;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    if (start != none)
        add(word(S.size()));
}

// Cuts url(...) functions (or, when none is left, rgb(...) ones) out of Value, at most
// MaxShorthandWords; stops at a function without its ')'.
std::vector<std::string> ExtractFunctions(std::string& Value)
{
    std::vector<std::string> funcs;
    while (static_cast<int>(funcs.size()) < MaxShorthandWords) {
        std::size_t p = Value.find("url(");
        if (p == std::string::npos)
            p = Value.find("rgb(");
        if (p == std::string::npos)
            break;
        const std::size_t close = Value.find(')', p);
        if (close == std::string::npos)
            break;
        funcs.push_back(Value.substr(p, close - p + 1));
        Value.erase(p, close - p + 1);
    }
    return funcs;
}

// The url() and rgb() functions of Value, cut out of it as ExtractFunctions does; Rest is what is left:
// Value itself when it holds none, else a view of Cut.
std::vector<std::string> CutFunctions(std::string_view Value, std::string& Cut, std::string_view& Rest)
{
    Rest = Value;
    if (Value.find("url(") == std::string_view::npos && Value.find("rgb(") == std::string_view::npos)
        return {};
    Cut = Value;
    std::vector<std::string> funcs = ExtractFunctions(Cut);
    Rest = Cut;
    return funcs;
}

// Expands shorthand declarations into the properties they stand for and hands each property to
// Set(Index, Value), Index a CSS property index.
template <class TSet>
class TShorthands {
public:
    TShorthands(const TSet& Set, std::string_view LinkPath) : Set(Set), LinkPath(LinkPath) {}

    // Stores Name: Value, expanding a shorthand. Raw is the value before quote removal.
    void Store(std::string_view Name, std::string_view Value, std::string_view Raw)
    {
        const Shorthand sh = FindShorthand(Name);
        switch (sh) {
        case shMargin:
        case shPadding:
        case shBorderWidth: Box(sh, Value); break;
        case shBorder:
        case shBorderTop:
        case shBorderRight:
        case shBorderBottom:
        case shBorderLeft: Border(sh, Value); break;
        case shFont: Font(Raw); break;
        case shBackground: Background(Value); break;
        case shListStyle: ListStyle(Value); break;
        case shNone:
            if (const int index = TProperties::PropertyIndex(Name); index >= 0)
                SetResolved(index, Value);
            break;
        }
    }

private:
    void SetResolved(int Index, std::string_view Value)
    {
        if (LinkPath.empty() || Value.find("url(") == std::string_view::npos)
            Set(Index, Value);
        else
            Set(Index, Resolve(Value));
    }

    // The url() of a value in a linked sheet, when relative, made absolute against LinkPath; the
    // whole address is resolved, and absolute ones (a scheme, or a complete local path) are kept.
    std::string Resolve(std::string_view Value) const
    {
        const std::size_t at = Value.find("url(");
        if (LinkPath.empty() || at == std::string_view::npos)
            return std::string(Value);
        const std::size_t close = Value.find(')', at);
        const std::string_view after = close == std::string_view::npos ? std::string_view() : Value.substr(close + 1);
        std::string u = UrlOfValue(Value.substr(at));
        const bool fileUrl = LowerCase(u.substr(0, 5)) == "file:"; // read as a local path
        if (IsAbsoluteURL(u) && !fileUrl)
            return std::string(Value);
        if (LinkPath.find("://") != std::string_view::npos) {
            u = JoinURL(LinkPath, u);
        } else {
            u = HTMLPathToLocal(u);
            if (!IsCompleteLocalPath(u))
                u = std::string(LinkPath) + u;
        }
        std::string r(Value.substr(0, at));
        r += "url(";
        r += u;
        r += ')';
        r += after;
        return r;
    }

    // Margins, paddings or border widths: the four sides, from the first index on (top, right,
    // bottom, left).
    void Box(Shorthand Sh, std::string_view Value)
    {
        const int first = Sh == shMargin ? piMarginTop : Sh == shPadding ? piPaddingTop : piBorderTopWidth;
        std::string buffer;
        std::string_view w[4];
        std::size_t count = 0;
        ForEachWord(Value, 4, buffer, [&](std::string_view W) { w[count++] = W; });
        // Which word each side takes, by word count: top, right, bottom, left.
        static constexpr int pick[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        if (count == 0)
            return;
        for (int side = 0; side < 4; ++side)
            Set(first + side, w[pick[count][side]]);
    }

    void Border(Shorthand Sh, std::string_view Value)
    {
        std::string cut;
        std::string_view rest;
        for (const std::string& f : CutFunctions(Value, cut, rest)) {
            TColor c = 0;
            if (ParseHtmlColor(f, true, c))
                Set(piBorderColor, f);
        }
        const int side = Sh - shBorderTop; // 0 to 3 for one side, else the whole border
        std::string buffer;
        ForEachWord(rest, MaxShorthandWords, buffer, [&](std::string_view W) {
            TColor c = 0;
            if (ParseHtmlColor(W, true, c)) {
                Set(piBorderColor, W);
            } else if (IsBorderStyle(W)) {
                Set(Sh == shBorder ? int(piBorderStyle) : piBorderTopStyle + side, W);
            } else if (Sh == shBorder) {
                for (int i = piBorderTopWidth; i <= piBorderLeftWidth; ++i)
                    Set(i, W);
            } else {
                Set(piBorderTopWidth + side, W);
            }
        });
    }

    void Font(std::string_view Raw)
    {
        static constexpr const char* styles[] = {"italic", "oblique"};
        static constexpr const char* weights[] = {"normal", "bolder", "lighter", "bold"};
        static constexpr const char* sizes[] = {"larger", "smaller", "xx-small", "x-small", "small",
                                                "medium", "large",   "x-large",  "xx-large"};
        auto in = [](std::string_view w, const auto& list) {
            for (const char* s : list)
                if (w == s)
                    return true;
            return false;
        };
        std::string buffer;
        ForEachWord(Raw, MaxShorthandWords, buffer, [&](std::string_view W) {
            if (W.empty())
                return;
            if (W[0] == '/')
                Set(piLineHeight, W.substr(1));
            else if (in(W, styles))
                Set(piFontStyle, W);
            else if (in(W, weights))
                Set(piFontWeight, W);
            else if (W == "small-caps")
                return; // not one of the stored properties
            else if (in(W, sizes) || IsDigit(W[0]))
                Set(piFontSize, W);
            else
                Set(piFontFamily, W);
        });
    }

    void Background(std::string_view Value)
    {
        std::string cut;
        std::string_view rest;
        for (const std::string& f : CutFunctions(Value, cut, rest)) {
            if (f.rfind("rgb(", 0) == 0)
                Set(piBackgroundColor, f);
            else
                Set(piBackgroundImage, Resolve(f));
        }
        std::string buffer;
        std::string_view others[MaxShorthandWords];
        std::size_t count = 0;
        ForEachWord(rest, MaxShorthandWords, buffer, [&](std::string_view W) {
            TColor c = 0;
            if (ParseHtmlColor(W, true, c))
                Set(piBackgroundColor, W);
            else if (W == "none")
                Set(piBackgroundImage, W);
            else if (W.find("repeat") != std::string_view::npos)
                Set(piBackgroundRepeat, W);
            else
                others[count++] = W;
        });
        if (count > 0) {
            std::string pos;
            for (std::size_t i = count > 2 ? count - 2 : 0; i < count; ++i) {
                pos += others[i];
                pos += ' ';
            }
            Set(piBackgroundPosition, pos);
        }
    }

    void ListStyle(std::string_view Value)
    {
        // The url() is taken whole first: its address may hold blanks and '/'.
        std::string cut;
        std::string_view rest;
        for (const std::string& f : CutFunctions(Value, cut, rest))
            if (f.rfind("url(", 0) == 0)
                Set(piListStyleImage, Resolve(f));
        std::string buffer;
        ForEachWord(rest, MaxShorthandWords, buffer, [&](std::string_view W) { Set(piListStyleType, W); });
    }

    const TSet& Set;
    std::string_view LinkPath;
};

// Reads a style sheet: one character of look-ahead, comments removed.
class TCssReader {
public:
    TCssReader(TStyleList& Styles, const TStyleGetChar& GetChar, const TStyleGetChar* PeekChar,
               std::string_view LinkPath)
        : Styles(Styles), GetChar(GetChar), PeekChar(PeekChar), LinkPath(LinkPath)
    {}

    char Parse(char Ch)
    {
        PushBack(Ch == '\r' ? ' ' : Ch);
        Cur = ' ';
        // Blanks, '!', '-', '>' and the '<' of an opening "<!--". When the source can peek, another
        // '<' (the end tag of an empty STYLE element) ends the sheet at once instead of being skipped.
        for (;;) {
            if (Cur == ' ' || Cur == '!' || Cur == '-' || Cur == '>') {
                Next();
            } else if (Cur == '<') {
                if (PeekChar && !HasPending && (*PeekChar)() != '!')
                    break;
                Next();
            } else {
                break;
            }
        }
        while (Cur != EofCh && Cur != '<') {
            if (Cur == '@') {
                SkipAtRule();
            } else {
                ReadSelectorList();
                ReadDeclarations();
            }
            while (Cur == ' ' || Cur == '-' || Cur == '>')
                Next();
        }
        return AsciiUpper(Cur);
    }

private:
    void PushBack(char C)
    {
        Pending = C;
        HasPending = true;
    }

    char RawChar()
    {
        char c;
        if (HasPending) {
            HasPending = false;
            c = Pending;
        } else {
            c = GetChar();
        }
        return c == '\r' ? ' ' : c;
    }

    // The next character with comments removed. A comment ends at "*/", at the end, or at a '<'
    // (so the STYLE end tag is never swallowed).
    void Next()
    {
        for (;;) {
            char c = RawChar();
            if (c != '/') {
                Cur = c;
                return;
            }
            const char d = RawChar();
            if (d != '*') {
                PushBack(d);
                Cur = '/';
                return;
            }
            char prev = 0;
            for (;;) {
                c = RawChar();
                if (c == EofCh || c == '<') {
                    Cur = c;
                    return;
                }
                if (prev == '*' && c == '/')
                    break;
                prev = c;
            }
        }
    }

    void SkipBlanks()
    {
        while (Cur == ' ')
            Next();
    }

    bool AtEnd() const { return Cur == EofCh || Cur == '<'; }

    // Cur opens a quoted string: passes over it (escapes included, comments not recognised inside)
    // to the character after its closing quote. A '<' or the end stops it, as everywhere.
    void SkipString()
    {
        const char quote = Cur;
        for (;;) {
            char c = RawChar();
            if (c == '\\') {
                c = RawChar(); // the escaped character
                if (c != EofCh && c != '<')
                    continue;
            }
            if (c == EofCh || c == '<') {
                Cur = c;
                return;
            }
            if (c == quote) {
                Next();
                return;
            }
        }
    }

    // An at-rule ends at its ';', or with its block: the whole block, nested braces balanced (braces
    // in strings and comments do not count), so no rule inside it applies and the rule after it is
    // read.
    void SkipAtRule()
    {
        int depth = 0;
        while (!AtEnd()) {
            if (Cur == '"' || Cur == '\'') {
                SkipString();
                continue;
            }
            if (depth == 0 && Cur == ';') {
                Next();
                return;
            }
            if (Cur == '{') {
                ++depth;
            } else if (Cur == '}' && depth > 0 && --depth == 0) {
                Next();
                return;
            }
            Next();
        }
    }

    // The keys of the selectors before '{'. A selector the style model cannot hold (child, sibling,
    // attribute or universal selectors) gives no key: its rule is dropped, never applied to a part of
    // the selector.
    void ReadSelectorList()
    {
        Keys.clear();
        for (;;) {
            SkipBlanks();
            std::string text;
            bool representable = true;
            while (!AtEnd() && Cur != ',' && Cur != '{') {
                const char c = Cur == '\t' || Cur == '\n' || Cur == '\f' ? ' ' : Cur;
                if (!IsSelectorChar(c))
                    representable = false;
                text += c;
                Next();
            }
            if (representable)
                Keys.push_back(html::SelectorKey(Trim(LowerCase(text)), Styles));
            if (Cur != ',')
                break;
            Next();
        }
    }

    void ReadDeclarations()
    {
        if (Cur != '{')
            return;
        Next();
        bool important = false;
        const auto set = [this, &important](int Index, std::string_view Value) {
            for (const std::string& key : Keys)
                Styles.SetRuleProperty(key, TProperties::PropertyName(Index), Value, important);
        };
        TShorthands shorthands(set, LinkPath);
        while (!AtEnd() && Cur != '}') {
            SkipBlanks();
            std::string name;
            while (IsNameChar(Cur)) {
                name += AsciiLower(Cur);
                Next();
            }
            SkipBlanks();
            if (Cur == ':') {
                Next();
                std::string value;
                while (!AtEnd() && Cur != ';' && Cur != '}') {
                    value += Cur;
                    Next();
                }
                for (char& c : value)
                    c = AsciiLower(c);
                const std::string_view trimmed = TrimmedView(value);
                const std::string_view raw = WithoutImportant(trimmed);
                important = raw.size() != trimmed.size();
                shorthands.Store(name, Unquote(raw), raw);
            }
            SkipBlanks();
            if (Cur == ';')
                Next();
            while (!AtEnd() && Cur != '}' && !IsNameChar(Cur))
                Next();
        }
        if (Cur == '}')
            Next();
    }

    TStyleList& Styles;
    const TStyleGetChar& GetChar;
    const TStyleGetChar* PeekChar;
    std::string_view LinkPath;
    std::vector<std::string> Keys;
    char Cur = ' ';
    char Pending = 0;
    bool HasPending = false;
};

} // namespace

namespace html {

std::vector<std::string> SplitValues(std::string_view S, int MaxIndex)
{
    std::vector<std::string> words;
    std::string buffer;
    ForEachWord(S, MaxIndex < 0 ? 0 : static_cast<std::size_t>(MaxIndex) + 1, buffer,
                [&](std::string_view W) { words.emplace_back(W); });
    return words;
}

std::string SelectorKey(std::string_view Selector, TStyleList& Styles)
{
    if (Selector.find(' ') == std::string_view::npos)
        return std::string(Selector);
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < Selector.size()) {
        while (i < Selector.size() && Selector[i] == ' ')
            ++i;
        const std::size_t j = std::min(Selector.find(' ', i), Selector.size());
        if (j > i)
            parts.push_back(Selector.substr(i, j - i));
        i = j;
    }
    if (parts.size() < 2)
        return parts.empty() ? std::string() : std::string(parts[0]);
    std::string key(parts.back());
    key += ' ';
    key += std::to_string(parts.size() - 1);
    key += Styles.NextSeq();
    for (std::size_t k = parts.size() - 1; k-- > 0;) {
        key += parts[k];
        key += ' ';
    }
    return key;
}

} // namespace html

void ParseStyleSheet(TStyleList& Styles, char& Ch, const TStyleGetChar& GetChar, std::string_view LinkPath,
                     const TStyleGetChar* PeekChar)
{
    TCssReader reader(Styles, GetChar, PeekChar, LinkPath);
    Ch = reader.Parse(Ch);
}

void ParseStyleSheetText(TStyleList& Styles, std::string_view AText, std::string_view LinkPath)
{
    // Line ends become one carriage return each (CR LF, lone LF, lone CR).
    std::string text;
    text.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '\n') {
            if (i == 0 || AText[i - 1] != '\r')
                text += '\r';
        } else {
            text += AText[i];
        }
    }
    const std::string_view Text = text;
    std::size_t pos = 0;
    const TStyleGetChar get = [&]() -> char { return pos < Text.size() ? Text[pos++] : EofCh; };
    const TStyleGetChar peek = [&]() -> char { return pos < Text.size() ? Text[pos] : EofCh; };
    char ch = get();
    ParseStyleSheet(Styles, ch, get, LinkPath, &peek);
}

void ParseStyleAttribute(std::string_view S, TProperties& Props)
{
    // The text in lower case, line ends as blanks; a character 26 ends it.
    std::string lowered(S.substr(0, S.find(EofCh)));
    for (char& c : lowered)
        c = c == '\r' ? ' ' : AsciiLower(c);
    const std::string_view text = lowered;
    // A declaration marked "!important" is kept against later ones without the mark.
    bool important = false;
    const auto set = [&Props, &important](int Index, std::string_view Value) {
        if (!important && Props.Important == 0) {
            Props.SetProperty(Index, Value);
            return;
        }
        const uint64_t slots = TProperties::ImportantSlots(Index);
        if (!important && (Props.Important & slots) != 0)
            return;
        Props.SetProperty(Index, Value);
        if (important)
            Props.Important |= slots;
    };
    TShorthands shorthands(set, {});
    auto skipBlanks = [&](std::size_t& I) {
        while (I < text.size() && text[I] == ' ')
            ++I;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        skipBlanks(i);
        const std::size_t nameAt = i;
        while (i < text.size() && IsNameChar(text[i]))
            ++i;
        const std::string_view name = text.substr(nameAt, i - nameAt);
        skipBlanks(i);
        if (i < text.size() && text[i] == ':') {
            const std::size_t valueAt = ++i;
            i = std::min(text.find(';', i), text.size());
            const std::string_view trimmed = TrimmedView(text.substr(valueAt, i - valueAt));
            const std::string_view raw = WithoutImportant(trimmed);
            important = raw.size() != trimmed.size();
            shorthands.Store(name, Unquote(raw), raw);
        }
        skipBlanks(i);
        if (i < text.size() && text[i] == ';')
            ++i;
        while (i < text.size() && !IsNameChar(text[i]))
            ++i;
    }
}
