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

std::string Unquote(std::string S)
{
    if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front())
        return S.substr(1, S.size() - 2);
    return S;
}

// A value without its "!important" mark (the declaration then applies as a normal one).
std::string WithoutImportant(std::string Value)
{
    constexpr std::string_view mark = "important";
    if (Value.size() <= mark.size() || LowerCase(Value.substr(Value.size() - mark.size())) != mark)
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

// The property store handed to the shorthand expansions.
using TPropertySetter = std::function<void(std::string_view Name, std::string_view Value)>;

class TShorthands {
public:
    TShorthands(const TPropertySetter& Set, std::string_view LinkPath) : Set(Set), LinkPath(LinkPath) {}

    // Stores Name: Value, expanding a shorthand. Raw is the value before quote removal.
    void Store(std::string_view Name, const std::string& Value, const std::string& Raw)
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
        case shNone: Set(Name, Resolve(Value)); break;
        }
    }

private:
    // The url() of a value in a linked sheet, when relative, made absolute against LinkPath; the
    // whole address is resolved, and absolute ones (a scheme, or a complete local path) are kept.
    std::string Resolve(const std::string& Value) const
    {
        const std::size_t at = Value.find("url(");
        if (LinkPath.empty() || at == std::string::npos)
            return Value;
        const std::size_t close = Value.find(')', at);
        const std::string after = close == std::string::npos ? std::string() : Value.substr(close + 1);
        std::string u = UrlOfValue(std::string_view(Value).substr(at));
        const bool fileUrl = LowerCase(u.substr(0, 5)) == "file:"; // read as a local path
        if (IsAbsoluteURL(u) && !fileUrl)
            return Value;
        if (LinkPath.find("://") != std::string_view::npos) {
            u = JoinURL(LinkPath, u);
        } else {
            u = HTMLPathToLocal(u);
            if (!IsCompleteLocalPath(u))
                u = std::string(LinkPath) + u;
        }
        return Value.substr(0, at) + "url(" + u + ")" + after;
    }

    void Box(Shorthand Sh, const std::string& Value)
    {
        static constexpr const char* sides[3][4] = {
            {"margin-top", "margin-right", "margin-bottom", "margin-left"},
            {"padding-top", "padding-right", "padding-bottom", "padding-left"},
            {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}};
        const auto& names = sides[Sh == shMargin ? 0 : Sh == shPadding ? 1 : 2];
        const std::vector<std::string> w = html::SplitValues(Value, 3);
        // Which word each side takes, by word count: top, right, bottom, left.
        static constexpr int pick[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        if (w.empty())
            return;
        for (int side = 0; side < 4; ++side)
            Set(names[side], w[static_cast<std::size_t>(pick[w.size()][side])]);
    }

    void Border(Shorthand Sh, const std::string& Value)
    {
        std::string rest = Value;
        for (const std::string& f : ExtractFunctions(rest)) {
            TColor c = 0;
            if (ParseHtmlColor(f, true, c))
                Set("border-color", f);
        }
        static constexpr const char* widths[4] = {"border-top-width", "border-right-width", "border-bottom-width",
                                                  "border-left-width"};
        const std::string name = kShorthands[Sh];
        for (const std::string& w : html::SplitValues(rest, MaxShorthandWords - 1)) {
            TColor c = 0;
            if (ParseHtmlColor(w, true, c)) {
                Set("border-color", w);
            } else if (IsBorderStyle(w)) {
                Set(name + "-style", w);
            } else if (Sh == shBorder) {
                for (const char* wn : widths)
                    Set(wn, w);
            } else {
                Set(name + "-width", w);
            }
        }
    }

    void Font(const std::string& Raw)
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
        for (const std::string& w : html::SplitValues(Raw, MaxShorthandWords - 1)) {
            if (w.empty())
                continue;
            if (w[0] == '/')
                Set("line-height", std::string_view(w).substr(1));
            else if (in(w, styles))
                Set("font-style", w);
            else if (in(w, weights))
                Set("font-weight", w);
            else if (w == "small-caps")
                Set("font-variant", w); // not one of the stored properties: dropped by the store
            else if (in(w, sizes) || IsDigit(w[0]))
                Set("font-size", w);
            else
                Set("font-family", w);
        }
    }

    void Background(const std::string& Value)
    {
        std::string rest = Value;
        for (const std::string& f : ExtractFunctions(rest)) {
            if (f.rfind("rgb(", 0) == 0)
                Set("background-color", f);
            else
                Set("background-image", Resolve(f));
        }
        std::vector<std::string> others;
        for (const std::string& w : html::SplitValues(rest, MaxShorthandWords - 1)) {
            TColor c = 0;
            if (ParseHtmlColor(w, true, c))
                Set("background-color", w);
            else if (w == "none")
                Set("background-image", w);
            else if (w.find("repeat") != std::string::npos)
                Set("background-repeat", w);
            else
                others.push_back(w);
        }
        if (!others.empty()) {
            std::string pos;
            for (std::size_t i = others.size() > 2 ? others.size() - 2 : 0; i < others.size(); ++i)
                pos += others[i] + ' ';
            Set("background-position", pos);
        }
    }

    void ListStyle(const std::string& Value)
    {
        // The url() is taken whole first: its address may hold blanks and '/'.
        std::string rest = Value;
        for (const std::string& f : ExtractFunctions(rest))
            if (f.rfind("url(", 0) == 0)
                Set("list-style-image", Resolve(f));
        for (const std::string& w : html::SplitValues(rest, MaxShorthandWords - 1))
            Set("list-style-type", w);
    }

    const TPropertySetter& Set;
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
        const TPropertySetter set = [this](std::string_view Name, std::string_view Value) {
            for (const std::string& key : Keys)
                Styles.SetRuleProperty(key, Name, Value);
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
                const std::string raw = WithoutImportant(Trim(LowerCase(value)));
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
    // Blanks: runs reduced to one, and none after a comma.
    std::string s;
    s.reserve(S.size());
    for (char c : S) {
        if (c == ' ' && !s.empty() && (s.back() == ' ' || s.back() == ','))
            continue;
        s += c;
    }
    std::vector<std::string> words;
    const std::size_t limit = MaxIndex < 0 ? 0 : static_cast<std::size_t>(MaxIndex) + 1;
    auto add = [&](std::string w) {
        if (words.size() >= limit)
            return;
        // A '/' after the first character starts a word of its own ("12pt/14pt").
        const std::size_t slash = w.find('/');
        if (slash != std::string::npos && slash >= 1) {
            words.push_back(w.substr(0, slash));
            if (words.size() < limit)
                words.push_back(w.substr(slash));
        } else {
            words.push_back(std::move(w));
        }
    };
    std::string word;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            word += c;
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            word += c;
        } else if (c == ' ') {
            if (!word.empty())
                add(std::move(word));
            word.clear();
            if (words.size() >= limit)
                break;
        } else {
            word += c;
        }
    }
    if (!word.empty())
        add(std::move(word));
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
    const std::string text = LowerCase(S);
    std::size_t pos = 0;
    char cur = ' ';
    auto next = [&]() {
        if (pos < text.size()) {
            cur = text[pos++];
            if (cur == '\r')
                cur = ' ';
        } else {
            cur = EofCh;
        }
    };
    const TPropertySetter set = [&Props](std::string_view Name, std::string_view Value) {
        Props.SetPropertyByName(Name, Value);
    };
    TShorthands shorthands(set, {});
    next();
    while (cur != EofCh) {
        while (cur == ' ')
            next();
        std::string name;
        while (IsNameChar(cur)) {
            name += cur;
            next();
        }
        while (cur == ' ')
            next();
        if (cur == ':') {
            next();
            std::string value;
            while (cur != EofCh && cur != ';') {
                value += cur;
                next();
            }
            const std::string raw = WithoutImportant(Trim(value));
            shorthands.Store(Trim(name), Unquote(raw), raw);
        }
        while (cur == ' ')
            next();
        if (cur == ';')
            next();
        while (cur != EofCh && !IsNameChar(cur))
            next();
    }
}
