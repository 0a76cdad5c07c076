// Tests of the HTML tokenizer: the symbol stream for a table of inputs, source positions, attributes,
// includes, anchors and bad input.
#include <gtest/gtest.h>

#include "html/CssParse.h"
#include "html/HtmlParse.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Describe(const THtmlTokenizer& t)
{
    const int sy = static_cast<int>(t.Sy);
    switch (t.Sy) {
    case Symb::Text: return "T(" + t.LCToken.Text() + ")";
    case Symb::OtherChar: return "O(" + std::to_string(static_cast<unsigned char>(t.LCToken.Text()[0])) + ")";
    case Symb::UnknownTag: return "<?>";
    default: break;
    }
    std::string s = sy >= static_cast<int>(Symb::HtmlEnd) ? "</" : "<";
    s += std::string(SymbolName(t.Sy));
    if (t.HeadingLevel)
        s += std::to_string(t.HeadingLevel);
    for (const auto& a : t.Attributes)
        s += " " + std::string(a->Which == Symb::UnknownAttr ? "?" : SymbolName(a->Which)) + "=" + a->Text + "/" +
             std::to_string(a->Value);
    return s + ">";
}

std::string Tokens(THtmlTokenizer& t, std::string_view input, bool pre = false)
{
    t.SetInputText(std::string(input));
    t.InPre = pre;
    std::string out;
    try {
        t.NextChar();
        for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol())
            out += (out.empty() ? "" : " ") + Describe(t);
    } catch (const EParseError& e) {
        out += " !" + e.Message();
    }
    return out;
}

TEST(HtmlParse, SymbolStream)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"A&amp;B", "T(A) T(&) T(B)"},
        {"&AMP;", "T(&AMP;)"},
        {"&#65;&#0065;", "T(A) T(A)"},
        {"&#000065;", "T(&#000065) T(;)"},
        {"&#9;|&#13;", "T( ) T(|) T(&#13;)"},
        {"&#8364;", "T(\x88)"},
        {"&#55296;", "T(?)"},                                    // a lone surrogate has no character: '?'
        {"&#x41;&#X3c;&#x26&#x2122;", "T(A) T(<) T(&) T(\x99)"}, // hexadecimal, either case, ';' optional
        {"&#x000041;&#x0000041;", "T(A) T(&#x0000041) T(;)"},    // six digits at most
        {"&#x;&#xg", "T(&#x) T(;) T(&#x) T(g)"},                 // no digits: literal
        {"&#x9;&#xD;&#x110000;&#xD800;", "T( ) T(&#xD;) T(?) T(?)"},
        {"&Alpha;&rarr;&thetasym;&apos;", "T(?) T(?) T(?) T(')"}, // named, but not in the code page
        {"&#65601;", "T(?)"}, // past the 16-bit range: no character, not a wrapped one
        {"&#150;&#x92;&#128;&#133;&#138;&#129;", "T(\x96) T(\x92) T(\x88) T(\x85) T(?) T(?)"}, // 128-159: Western
        {"&#233;&#223;", "T(?) T(?)"}, // e acute and sharp s: the code page has neither
        {"&#0;&#8;&#11;&#31;&#32;", "T(&#0;) T(&#8;) T(&#11;) T(&#31;) T( )"}, // control characters stay
        {"a<!-->b-->c", "T(ac)"},             // "<!-->" closes nothing: the comment runs on to the next "-->"
        {"&#1081;&#171;", "T(\xE9) T(\xAB)"}, // short i and the left guillemet
        {"&hellip;&ndash;&rsquo;&trade;", "T(\x85) T(\x96) T(\x92) T(\x99)"},
        {"&eacute;&szlig;&yuml;&nbsp", "T(?) T(?) T(?) T(\xA0)"},
        {"&copy;&laquo;&deg;&sect;", "T(\xA9) T(\xAB) T(\xB0) T(\xA7)"},
        {"&abcdefghi;", "T(&abcdefghi) T(;)"},             // longer than any name
        {"&abcdefg;&Hellip;", "T(&abcdefg;) T(&Hellip;)"}, // names are case-sensitive
        {"&nosuch;", "T(&nosuch;)"},
        {"& x", "T(&) T( x)"},
        {"a<!-- x -- y -->b", "T(ab)"},
        {"a<!-- x -- >b", "T(ab)"},
        {"a<!-- x -- y ->b-->c", "T(ac)"},
        {"<!---->x<!-- a--b -->y", "T(xy)"},
        {"<!DOCTYPE HTML>x", "T(x)"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>x", "T(x)"}, // processing instructions are skipped
        {"a<?php echo 1 ?>b<!x y>c<![CDATA[d]]>e", "T(abce)"},   // so are bogus declarations
        {"a<?b", " !Open Comment at End of HTML File"},
        {"a<3 b<-c <", "T(a) T(<) T(3 b) T(<) T(-c ) T(<)"},
        {"x < y", "T(x ) T(<) T( y)"},
        {"<H2 align=center>", "<H2 ALIGN=center/0>"},
        {"<h7>", "<H>"},
        {"</BR>", "<?>"},
        {"</h3 >", "</H3>"},
        {"<Foo bar=1>", "<?>"},
        {"<IMG SRC=pic.gif WIDTH=50%>", "<IMG SRC=pic.gif/0 WIDTH=50%/50>"},
        {"<TD WIDTH=1a>", "<TD WIDTH=1A/0>"},
        {"<FONT SIZE=+2>", "<FONT SIZE=+2/2>"},
        {"<TABLE BORDER>", "<TABLE BORDER=/1>"},
        {"<TABLE BORDER=\"\">", "<TABLE BORDER=/0>"},
        {"<P ALIGN='a\r\nb' X=\"1&lt;2\">", "<P ALIGN=ab/0 ?=1<2/0>"},
        {"<TD WIDTH=\" 2.5% \" HEIGHT=3.5>", "<TD WIDTH= 2.5% /2 HEIGHT=3.5/4>"},
        {"<TD WIDTH=1e30>", "<TD WIDTH=1E30/2147483647>"},
        {"<BR/>", "<BR>"},
        {"<A HREF=x>y</A>", "<A HREF=x/0> T(y) </A>"},
        {"a  \r\n\t b", "T(a b)"},
        {"a\x01"
         "b",
         "T(a) O(1) T(b)"},
        {"x\x1Ay", "T(x)"},                                   // Ctrl-Z ends the document
        {"a<!-- open", " !Open Comment at End of HTML File"}, // raised while the run is read
        {"<P ALIGN=\"never closed>text", "<P ALIGN=never closed>text/0>"},
        {"\xC0\xE9\xFF", "T(\xC0\xE9\xFF)"}, // bytes 128-255 are text
    };
    THtmlTokenizer t;
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(t, c.in), c.want) << c.in;
}

// Every named reference whose character the code page holds, with its byte; in text, in attribute
// values and in link addresses alike.
TEST(HtmlParse, NamedReferencesInTheCodePage)
{
    struct Row {
        const char* name;
        unsigned char byte;
    } rows[] = {
        {"quot", 0x22},   {"amp", 0x26},    {"apos", 0x27},   {"lt", 0x3C},     {"gt", 0x3E},    {"sbquo", 0x82},
        {"bdquo", 0x84},  {"hellip", 0x85}, {"dagger", 0x86}, {"Dagger", 0x87}, {"euro", 0x88},  {"permil", 0x89},
        {"lsaquo", 0x8B}, {"lsquo", 0x91},  {"rsquo", 0x92},  {"ldquo", 0x93},  {"rdquo", 0x94}, {"bull", 0x95},
        {"ndash", 0x96},  {"mdash", 0x97},  {"trade", 0x99},  {"rsaquo", 0x9B}, {"nbsp", 0xA0},  {"curren", 0xA4},
        {"brvbar", 0xA6}, {"sect", 0xA7},   {"copy", 0xA9},   {"laquo", 0xAB},  {"not", 0xAC},   {"shy", 0xAD},
        {"reg", 0xAE},    {"deg", 0xB0},    {"plusmn", 0xB1}, {"micro", 0xB5},  {"para", 0xB6},  {"middot", 0xB7},
        {"raquo", 0xBB},
    };
    THtmlTokenizer t;
    for (const Row& r : rows) {
        const std::string ch(1, static_cast<char>(r.byte));
        EXPECT_EQ(Tokens(t, std::string("&") + r.name + ";"), "T(" + ch + ")") << r.name;
        EXPECT_EQ(Tokens(t, std::string("<A HREF=\"a&") + r.name + ";b\">"), "<A HREF=a" + ch + "b/0>") << r.name;
    }
    EXPECT_EQ(Tokens(t, "<A HREF=\"man.cgi?query=read&#x26;sektion=2\">"), "<A HREF=man.cgi?query=read&sektion=2/0>");
    EXPECT_EQ(Tokens(t, "<P TITLE=\"&nosuch;&#x3C;\">"), "<P ?=&nosuch;</0>");
    // In a value a name without its ';' and followed by '=' is part of an address, not a character.
    EXPECT_EQ(Tokens(t, "<A HREF=\"q?x=1&not=2&lang=ru&copy;&reg&amp=\">x &not=2"),
              "<A HREF=q?x=1&not=2&lang=ru\xA9\xAE&amp=/0> T(x ) T(\xAC) T(=2)");
}

TEST(HtmlParse, HighBytesAreText)
{
    THtmlTokenizer t;
    for (int c = 0x80; c <= 0xFF; ++c) {
        const std::string in = std::string("a") + static_cast<char>(c) + "b";
        EXPECT_EQ(Tokens(t, in), "T(" + in + ")") << c;
        EXPECT_EQ(Tokens(t, "<P TITLE=" + in + ">"), "<P ?=" + in + "/0>") << c; // kept as written
    }
}

TEST(HtmlParse, ScriptContentKeepsComments)
{
    THtmlTokenizer t;
    t.SetInputText("<!-- a --><x<!-- b -->");
    t.InScript = true; // set by the SCRIPT reader: comments are text
    t.NextChar();
    std::string text;
    for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol())
        text += t.Sy == Symb::Text || t.Sy == Symb::OtherChar ? t.LCToken.Text() : "[tag]";
    EXPECT_EQ(text, "<!-- a -->[tag]"); // "<x" reads as a tag; its body swallows the rest up to '>'
}

TEST(HtmlParse, WhiteSpaceRules)
{
    THtmlTokenizer t;
    EXPECT_EQ(Tokens(t, "a \r\n b", true), "T(a \r b)"); // PRE keeps blanks and line ends
    t.SetInputText("a   b");
    t.NoBreak = true;
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.LCToken.Text(),
              "a\x05"
              "b");
    // Line ends: CR LF, LF CR, CR and LF each count once.
    EXPECT_EQ(Tokens(t, "1\r\n2\n\r3\r4\n5", true), "T(1\r2\r3\r4\r5)");
    EXPECT_EQ(Tokens(t, "1\r\n\r\n2\n\n3", true), "T(1\r\r2\r\r3)");
    // Runs are at most 100 characters.
    const std::string long_text(250, 'x');
    EXPECT_EQ(Tokens(t, long_text),
              "T(" + std::string(100, 'x') + ") T(" + std::string(100, 'x') + ") T(" + std::string(50, 'x') + ")");
}

TEST(HtmlParse, SourcePositions)
{
    THtmlTokenizer t;
    t.SetInputText("ab&amp;c\r\nd&hellip;<B>e");
    t.NextChar();
    std::vector<int32_t> positions;
    std::string text;
    for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol()) {
        if (t.Sy != Symb::Text)
            continue;
        ASSERT_EQ(t.LCToken.Positions().size(), t.LCToken.Text().size());
        text += t.LCToken.Text();
        positions.insert(positions.end(), t.LCToken.Positions().begin(), t.LCToken.Positions().end());
    }
    EXPECT_EQ(text,
              "ab&c d\x85"
              "e"); // the ellipsis is one character of the code page
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 7, 8, 10, 11, 22}));
}

TEST(HtmlParse, TokenObjGrowsPastItsFirstCapacity)
{
    TokenObj a, b;
    for (int i = 0; i < 10000; ++i)
        a.AddChar(static_cast<char>('a' + i % 26), i);
    b.AddChar('x', -5);
    b.AddToken(a);
    ASSERT_EQ(b.Count(), 10001);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(b.Positions()[static_cast<std::size_t>(i + 1)], i);
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
}

TEST(HtmlParse, IncludeDirectives)
{
    THtmlTokenizer t;
    std::string command, params;
    t.OnInclude = [&](TObject*, const std::string& cmd, std::unique_ptr<TStringList> p, std::string& buffer) {
        command = cmd;
        params = p->Text();
        buffer = cmd == "none" ? "" : "in<!--c-->c<!--#inc-->";
    };
    EXPECT_EQ(Tokens(t, "x<!--#Inc a=1 b-->y"), "T(xincy)");
    EXPECT_EQ(command, "Inc");
    EXPECT_EQ(params, "A=\"1\"\r\nB=\"\"\r\n");
    // Include text carries the position of the directive's '>'.
    t.SetInputText("<!--#i-->z");
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.LCToken.Text(), "incz");
    EXPECT_EQ(t.LCToken.Positions(), (std::vector<int32_t>{8, 8, 8, 9}));
    EXPECT_EQ(Tokens(t, "a<!--#none-->b"), "T(ab)");
    EXPECT_EQ(Tokens(t, "a<!--#none file=x.html-->b"), "T(ab)"); // "--" ends an unquoted value
    EXPECT_EQ(params, "FILE=\"x.html\"\r\n");
    t.OnInclude = nullptr;
    EXPECT_EQ(Tokens(t, "a<!--#inc-->b"), "T(ab)"); // without a handler: a comment
    // Nested directives inside a directive are not followed (no recursion per directive).
    t.OnInclude = [](TObject*, const std::string&, std::unique_ptr<TStringList>, std::string& b) { b = "."; };
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<!--#a x=";
    EXPECT_NE(Tokens(t, deep).find("Open Comment"), std::string::npos);
}

TEST(HtmlParse, StyleTagLeavesItsCloseCurrentAndIDsRegister)
{
    THtmlTokenizer t;
    TIDNameList ids;
    t.IDNameList = &ids;
    t.SetInputText("<STYLE>p{}</STYLE><P ID=top><B ID=top>");
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.Sy, Symb::Style);
    EXPECT_EQ(t.Ch, '>');
    t.NextChar();
    t.NextHtmlSymbol();
    t.NextHtmlSymbol();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.Sy, Symb::P);
    t.NextHtmlSymbol();
    EXPECT_EQ(ids.Count(), 1);
    auto* anchor = dynamic_cast<TChPosObj*>(ids.Find("TOP"));
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->ChPos, 37); // the later ID wins, at the position after its value
}

// The STYLE element as the parser reads it: the sheet takes raw characters from the '>' of the tag on,
// and the tokenizer goes on at the '<' where the sheet ended.
std::string StyleThenTokens(const char* html, TStyleList& styles)
{
    THtmlTokenizer t;
    t.SetInputText(html);
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.Sy, Symb::Style);
    const TStyleGetChar get = [&t]() {
        t.NextRawChar();
        return t.Ch;
    };
    const TStyleGetChar peek = [&t]() { return t.PeekSourceChar(); };
    char ch = t.Ch;
    ParseStyleSheet(styles, ch, get, "", &peek);
    t.Ch = ch;
    t.LCh = ch;
    std::string out;
    for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol())
        out += Describe(t);
    return out;
}

TEST(HtmlParse, StyleElementThroughTheSheetReader)
{
    TStyleList styles;
    EXPECT_EQ(StyleThenTokens("<STYLE>\r\n<!-- p { color: red } -->\r\n</STYLE>x", styles), "</STYLE>T(x)");
    ASSERT_NE(styles.Find("p"), nullptr);
    EXPECT_EQ(styles.Find("p")->Props[piColor].AsInt(), 0x0000FF);
    TStyleList empty;
    EXPECT_EQ(StyleThenTokens("<STYLE>\r\n</STYLE>text", empty), "</STYLE>T(text)");
    EXPECT_EQ(empty.Count(), 0);
}

TEST(HtmlParse, AttributeList)
{
    THtmlTokenizer t;
    Tokens(t, "<P CLASS=Note ID=Top STYLE=\"COLOR:Red\">");
    t.SetInputText("<P CLASS=Note ID=Top STYLE=\"COLOR:Red\">");
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.Attributes.ClassValue(), "note");
    EXPECT_EQ(t.Attributes.IDValue(), "top");
    TProperties* style = t.Attributes.StyleProperties();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Props[piColor].AsInt(), 0x0000FF);
    TAttribute* a = nullptr;
    EXPECT_FALSE(t.Attributes.Find(Symb::WidthAttr, a));
}

TEST(HtmlParse, InputKinds)
{
    THtmlTokenizer t;
    TStringList lines;
    lines.Add("<B>a");
    lines.Add("b");
    t.SetInputStrings(lines);
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.Sy, Symb::B);
    t.NextHtmlSymbol();
    EXPECT_EQ(t.LCToken.Text(), "a b ");
    t.SetInputBuffer("xyz", 2);
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.LCToken.Text(), "xy");
    EXPECT_THROW(t.LoadFile("/nonexistent/dir/page.html"), Exception);

    // A file name from a link that decoded "%00" must not open the file named by its first part.
    const kovra_test::TempFolder dir("kovra-nul");
    const std::string page = dir / "page.html";
    {
        TFileStream f(page, fmCreate);
        f.Write("<B>x", 4);
    }
    t.LoadFile(page);
    t.NextChar();
    t.NextHtmlSymbol();
    EXPECT_EQ(t.Sy, Symb::B);
    const std::string decoded = HTMLPathToLocal("file://" + page + "%00.gif");
    ASSERT_EQ(decoded, page + std::string(1, '\0') + ".gif");
    EXPECT_THROW(t.LoadFile(decoded), EFOpenError);
}

TEST(HtmlSymbols, Names)
{
    EXPECT_EQ(TagNameOfSymbol(Symb::BlockQuote), "blockquote");
    EXPECT_EQ(TagNameOfSymbol(Symb::Link), "link");
    EXPECT_EQ(TagNameOfEndSymbol(Symb::SpanEnd), "span");
    EXPECT_EQ(EndSymbolOf(Symb::Span), Symb::SpanEnd);
    EXPECT_EQ(EndSymbolOf(Symb::LI), Symb::None);
    EXPECT_EQ(AttributeSymbolOf("STYLE"), Symb::Style);
    EXPECT_EQ(AttributeSymbolOf("HTTP-EQUIV"), Symb::HttpEquivAttr);
    EXPECT_EQ(TagSymbolOf("NOSUCH"), Symb::UnknownTag);
    // Every tag and attribute name finds its symbol (an end symbol: the name of its start tag); names
    // lengthened, cut short, changed in their last letter or in lower case find none (or the symbol of
    // that very name).
    const int firstEnd = static_cast<int>(Symb::HtmlEnd), firstAttr = firstEnd + 51;
    for (int i = 0; i < static_cast<int>(Symb::Text); ++i) {
        const auto sym = static_cast<Symb>(i);
        const std::string name(SymbolName(sym));
        ASSERT_FALSE(name.empty()) << i;
        const bool isTag = i < firstAttr;
        auto find = [isTag](const std::string& n) { return isTag ? TagSymbolOf(n) : AttributeSymbolOf(n); };
        if (i >= firstEnd && isTag)
            EXPECT_EQ(EndSymbolOf(find(name)), sym) << name;
        else
            EXPECT_EQ(find(name), sym) << name;
        const std::string cut = name.substr(0, name.size() - 1);
        for (const std::string& other : {name + "X", cut, cut + "@", LowerCase(name)}) {
            const Symb got = find(other);
            EXPECT_TRUE(got == (isTag ? Symb::UnknownTag : Symb::UnknownAttr) || SymbolName(got) == other) << other;
        }
    }
    EXPECT_EQ(TagSymbolOf(""), Symb::UnknownTag);
    EXPECT_EQ(AttributeSymbolOf("9"), Symb::UnknownAttr);
    TSymbSet set{Symb::TD, Symb::TREnd};
    EXPECT_TRUE(set.Contains(Symb::TREnd));
    EXPECT_FALSE(set.Contains(Symb::TR));
}

} // namespace
