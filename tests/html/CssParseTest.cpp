// Tests of the CSS reader: selector keys, declarations, shorthands, comments, url() resolution and
// malformed input.
#include <gtest/gtest.h>

#include "html/CssParse.h"
#include "html/HtmlSupport.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"

namespace {

// Looks up the rule stored under Key and returns its property at Index. When no rule has that key,
// it returns a reference to one shared default value instead of failing, so every check below can
// call AsInt, AsText or IsUnassigned on a missing rule.
const TPropValue& Prop(const TStyleList& s, const char* key, int index)
{
    // Static, so the reference handed back stays valid after the call returns.
    static const TPropValue none;
    const TStyleRule* p = s.Find(key);
    return p ? p->Props[index] : none;
}

// The text form of Prop, for the many checks that compare strings.
std::string Text(const TStyleList& s, const char* key, int index) { return Prop(s, key, index).AsText(); }

TEST(CssParse, SimpleRulesAndSelectorLists)
{
    TStyleList s;
    // The empty last argument gives no base for url() values. The list "h1, h2" must give each
    // selector its own rule with the same declarations, and the two-value margin fills top and
    // bottom from the first value and right and left from the second.
    ParseStyleSheetText(s, "p { color: red }\nh1, h2 { margin: 1em 2em }", "");
    // The colour is read back as the integer 0x0000FF, not as text.
    EXPECT_EQ(Prop(s, "p", piColor), TPropValue(int32_t(0x0000FF)));
    for (const char* key : {"h1", "h2"}) {
        EXPECT_EQ(Text(s, key, piMarginTop), "1em") << key;
        EXPECT_EQ(Text(s, key, piMarginBottom), "1em") << key;
        EXPECT_EQ(Text(s, key, piMarginRight), "2em") << key;
        EXPECT_EQ(Text(s, key, piMarginLeft), "2em") << key;
    }
}

TEST(CssParse, BoxShorthandForms)
{
    // One padding value and its four expected sides per row. Values past the fourth are ignored,
    // and values joined by commas count as one. In the last row "1px,  2px 3px,  4px 5px" splits
    // into "1px,2px", "3px,4px" and "5px", and takes the three-value form: top, then right and
    // left, then bottom.
    struct Case {
        const char* value;
        const char* top;
        const char* right;
        const char* bottom;
        const char* left;
    } cases[] = {
        {"1px", "1px", "1px", "1px", "1px"},
        {"1px 2px", "1px", "2px", "1px", "2px"},
        {"1px 2px 3px", "1px", "2px", "3px", "2px"},
        {"1px 2px 3px 4px", "1px", "2px", "3px", "4px"},
        {"1px  2px   3px 4px 5px 6px", "1px", "2px", "3px", "4px"},
        {"1px,  2px 3px,  4px 5px", "1px,2px", "3px,4px", "5px", "3px,4px"}, // blanks after commas go
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so rules from an earlier case cannot satisfy a later one.
        TStyleList s;
        ParseStyleSheetText(s, std::string("p{padding:") + c.value + "}", "");
        EXPECT_EQ(Text(s, "p", piPaddingTop), c.top) << c.value;
        EXPECT_EQ(Text(s, "p", piPaddingRight), c.right) << c.value;
        EXPECT_EQ(Text(s, "p", piPaddingBottom), c.bottom) << c.value;
        EXPECT_EQ(Text(s, "p", piPaddingLeft), c.left) << c.value;
    }
}

TEST(CssParse, DescendantKeysAndSequence)
{
    TStyleList s;
    ParseStyleSheetText(s, "div p.note a { color: blue }", "");
    // The key names the last part first and the ancestors after it, nearest first, each ending in
    // a blank.
    EXPECT_TRUE(s.Find("a 210p.note div ")) << "descendant key";
    // Parsed into the same list as the first sheet, without clearing it.
    ParseStyleSheetText(s, "ul  li { color: red }", ""); // a second sheet keeps counting
    EXPECT_TRUE(s.Find("li 111ul "));
    s.Clear();
    EXPECT_EQ(s.Seq, 10);
    // A 30-part selector makes a key; matching keeps its first parts only.
    std::string sel;
    // Builds "d0 d1 ... d29 ", one descendant selector of 30 parts.
    for (int i = 0; i < 30; ++i)
        sel += "d" + std::to_string(i) + " ";
    ParseStyleSheetText(s, sel + "{color:red}", "");
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(SplitSelector(s.Rules().begin()->first).size(), size_t(MaxSelectorParts));
}

TEST(CssParse, Comments)
{
    TStyleList s;
    ParseStyleSheetText(s, "/* a **/ p { color: red } /* x */ b { color: blue }", "");
    EXPECT_EQ(Prop(s, "p", piColor).AsInt(), 0x0000FF);
    EXPECT_EQ(Prop(s, "b", piColor).AsInt(), 0xFF0000);

    TStyleList t;
    // The markup comment markers around the sheet are skipped, and the rule between them still
    // applies.
    ParseStyleSheetText(t, "<!-- p { color: blue } -->", "");
    EXPECT_EQ(Prop(t, "p", piColor).AsInt(), 0xFF0000);

    // A comment ends at '<', which ends the sheet.
    std::string src = "p{color:red} /* open <b{color:blue}";
    std::size_t pos = 0;
    // Hands out one character per call and char(26) once the text runs out, which the reader takes
    // as the end.
    const TStyleGetChar get = [&]() -> char { return pos < src.size() ? src[pos++] : char(26); };
    TStyleList u;
    // ParseStyleSheet expects the current character already in ch, so the first one is read before
    // the call.
    char ch = get();
    ParseStyleSheet(u, ch, get, "");
    EXPECT_EQ(ch, '<');
    // Only the '<' has been consumed, which leaves the rest for the caller.
    EXPECT_EQ(src.substr(pos), "b{color:blue}");
    EXPECT_FALSE(u.Find("b"));
}

TEST(CssParse, AtRulesAreSkippedWithTheirWholeBlock)
{
    struct Case {
        const char* sheet;
    } cases[] = {
        {"@import url(x.css); @media print { p { color: red } h1 { color: red } } b { color: blue }"},
        {"@media screen { @supports (display: grid) { p { color: red } } h1 { color: red } } b { color: blue }"},
        {"@font-face { font-family: x; src: url(x.ttf) } b { color: blue }"},
        {"@page :first { margin: 1in } b { color: blue }"},
        // Braces inside strings and comments do not count.
        {"@font-face { src: url(\"a}b.ttf\") } b { color: blue }"},
        {"@font-face { src: url('a\\'}{b.ttf') } b { color: blue }"},
        {"@font-face { src: url(\"a\\\"}\") /* } */ } b { color: blue }"},
        {"@x { a: \"/*\" } b { color: blue }"},
        {"@media print { p { content: \"}\" } h1 { color: red } } b { color: blue }"},
    };
    for (const Case& c : cases) {
        TStyleList s;
        ParseStyleSheetText(s, c.sheet, "");
        // Nothing inside an at-rule's block may become a rule, neither under its own selector nor
        // under an empty key.
        EXPECT_TRUE(Prop(s, "p", piColor).IsUnassigned()) << c.sheet;
        EXPECT_TRUE(Prop(s, "h1", piColor).IsUnassigned()) << c.sheet;
        EXPECT_TRUE(Prop(s, "", piColor).IsUnassigned()) << c.sheet;
        EXPECT_EQ(Prop(s, "b", piColor).AsInt(), 0xFF0000) << c.sheet; // the rule after the block applies
    }
}

TEST(CssParse, SelectorsTheModelCannotHoldDropTheirRule)
{
    struct Case {
        const char* selector;
    } cases[] = {
        {"div.sidebar > p"}, {"h1 + p"}, {"a[href]"}, {"input[type=\"text\"]"}, {"*"}, {"div ~ p"}, {"ul>li"},
    };
    // Each unsupported selector is followed in the same sheet by a plain rule, which must still be
    // read in full.
    for (const Case& c : cases) {
        TStyleList s;
        ParseStyleSheetText(s, std::string(c.selector) + " { color: red } div.sidebar, p, a, h1, ul { margin: 1px }",
                            "");
        // The empty key catches a dropped selector whose rule was stored under no name.
        for (const char* key : {"div.sidebar", "p", "a", "h1", "ul", "input", ""})
            EXPECT_TRUE(Prop(s, key, piColor).IsUnassigned()) << c.selector << " / " << key;
        EXPECT_EQ(Text(s, "div.sidebar", piMarginTop), "1px") << c.selector;
    }
    // In a list only the selectors that cannot be held are dropped.
    TStyleList t;
    // A tab after a comma separates list items like a blank. Only "div > p" is dropped, and it
    // leaves no "div" rule behind.
    ParseStyleSheetText(t, "h1, div > p,\th2 { color: red }", "");
    EXPECT_EQ(Prop(t, "h1", piColor).AsInt(), 0x0000FF);
    EXPECT_EQ(Prop(t, "h2", piColor).AsInt(), 0x0000FF);
    EXPECT_TRUE(Prop(t, "div", piColor).IsUnassigned());
}

TEST(CssParse, Shorthands)
{
    TStyleList s;
    ParseStyleSheetText(s,
                        "p { font: bold 12pt/14pt Arial, sans-serif }"
                        "h1 { border-top: 2px dashed #ff0000 }"
                        "h2 { border: thin solid rgb(0,0,255) }"
                        "h3 { list-style: square url(dot.gif) }"
                        "h4 { font: italic \"Times New Roman\", serif }",
                        "");
    // The font shorthand splits "12pt/14pt" into size and line height. Family names are lowered
    // and joined by commas without blanks.
    EXPECT_EQ(Text(s, "p", piFontWeight), "bold");
    EXPECT_EQ(Text(s, "p", piFontSize), "12pt");
    EXPECT_EQ(Text(s, "p", piLineHeight), "14pt");
    EXPECT_EQ(Text(s, "p", piFontFamily), "arial,sans-serif");
    EXPECT_EQ(Text(s, "h1", piBorderTopWidth), "2px");
    EXPECT_EQ(Text(s, "h1", piBorderTopStyle), "dashed");
    // border-top sets the top width and style, and the one shared border colour.
    EXPECT_EQ(Prop(s, "h1", piBorderColor).AsInt(), 0x20000FF);
    EXPECT_TRUE(Prop(s, "h1", piBorderLeftWidth).IsInt()); // untouched: still "not set"
    // border sets all four widths. The loop relies on the width indexes running contiguously from
    // top to left.
    for (int i = piBorderTopWidth; i <= piBorderLeftWidth; ++i)
        EXPECT_EQ(Text(s, "h2", i), "thin");
    EXPECT_EQ(Text(s, "h2", piBorderLeftStyle), "solid");
    EXPECT_EQ(Prop(s, "h2", piBorderColor).AsInt(), 0x2FF0000);
    EXPECT_EQ(Text(s, "h3", piListStyleType), "square");
    EXPECT_EQ(Text(s, "h3", piListStyleImage), "url(dot.gif)");
    TStyleList l; // an address with folders stays whole; only relative addresses are resolved
    ParseStyleSheetText(l,
                        "ul { list-style: url(img/x.gif) disc } ol { list-style: url(http://o/n.gif) }"
                        "dl { background-image: url(https://o/b.gif) }",
                        "/site/css/");
    // A relative address is joined to the link's folder: "/site/css/" + "img/x.gif".
    EXPECT_EQ(Text(l, "ul", piListStyleImage), "url(/site/css/img/x.gif)");
    EXPECT_EQ(Text(l, "ul", piListStyleType), "disc");
    EXPECT_EQ(Text(l, "ol", piListStyleImage), "url(http://o/n.gif)");
    EXPECT_EQ(Text(l, "dl", piBackgroundImage), "url(https://o/b.gif)");
    EXPECT_EQ(Text(s, "h4", piFontStyle), "italic");
    // A quoted family keeps its quotes but is lowered.
    EXPECT_EQ(Text(s, "h4", piFontFamily), "\"times new roman\",serif");
}

TEST(CssParse, BackgroundAndUrlResolution)
{
    struct Case {
        const char* link;
        const char* want;
    } cases[] = {
        {"", "url(bg.gif)"},
        {"/site/css/", "url(/site/css/bg.gif)"},
        {"http://h/css/", "url(http://h/css/bg.gif)"},
    };
    for (const auto& c : cases) {
        TStyleList s;
        // "BG.gif" is lowered before it is joined to the link. The position keeps the blank that
        // followed "top".
        ParseStyleSheetText(s, "body { background: url(BG.gif) no-repeat left top #fff }", c.link);
        EXPECT_EQ(Text(s, "body", piBackgroundImage), c.want) << c.link;
        EXPECT_EQ(Text(s, "body", piBackgroundRepeat), "no-repeat");
        EXPECT_EQ(Text(s, "body", piBackgroundPosition), "left top ");
        EXPECT_EQ(Prop(s, "body", piBackgroundColor).AsInt(), 0x2FFFFFF);
    }
    TStyleList s;
    ParseStyleSheetText(s,
                        "a { background-image: url('../img/x.gif') }"
                        "b { background-image: url(http://o/y.gif) }"
                        "i { background-image: url(\"\") }"
                        "u { background-image: url(",
                        "http://h/css/");
    EXPECT_EQ(Text(s, "a", piBackgroundImage), "url(http://h/img/x.gif)");
    EXPECT_EQ(Text(s, "b", piBackgroundImage), "url(http://o/y.gif)");
    // An empty quoted address keeps its quotes and is joined to the base like any relative one.
    EXPECT_EQ(Text(s, "i", piBackgroundImage), "url(http://h/css/\"\")");
    // A "url(" cut off by the end of the sheet leaves the base alone inside the parentheses.
    EXPECT_EQ(Text(s, "u", piBackgroundImage), "url(http://h/css/)");
    TStyleList d;
    ParseStyleSheetText(d,
                        "p { background-image: url(/Img/X.gif) } q { list-style-image: url(file:///srv/x%20y.gif) }"
                        "b { background-image: url(img/x.gif) }",
                        "/site/css/");
    EXPECT_EQ(Text(d, "p", piBackgroundImage), "url(/img/x.gif)"); // complete paths stay; values are lower case
    // A file address becomes its local path, with "%20" turned into a blank.
    EXPECT_EQ(Text(d, "q", piListStyleImage), "url(/srv/x y.gif)");
    EXPECT_EQ(Text(d, "b", piBackgroundImage), "url(/site/css/img/x.gif)");
}

TEST(CssParse, DeclarationDetails)
{
    TStyleList s;
    ParseStyleSheetText(s,
                        "p { COLOR: Blue; font-weight: bold !important ; text-align: 'center' }"
                        "em { color: red !important } strong { color: lime ! IMPORTANT; margin: 2px!important }"
                        "b { color\t: red; \tfont-style: italic }"
                        "i { unknown-prop: 1; ;; color:green; }",
                        "/x/");
    // Property names and keyword values are matched without regard to case.
    EXPECT_EQ(Prop(s, "p", piColor).AsInt(), 0xFF0000);
    EXPECT_EQ(Text(s, "p", piFontWeight), "bold"); // "!important" is dropped: a normal declaration
    EXPECT_EQ(Prop(s, "em", piColor).AsInt(), 0x0000FF);
    // "! IMPORTANT", with a blank and in capitals, is dropped like "!important".
    EXPECT_EQ(Prop(s, "strong", piColor).AsInt(), 0x00FF00);
    EXPECT_EQ(Text(s, "strong", piMarginTop), "2px");
    // The quotes around a keyword value are taken off.
    EXPECT_EQ(Text(s, "p", piTextAlign), "center");
    EXPECT_TRUE(Prop(s, "b", piColor).IsUnassigned()); // a tab before the colon loses it
    EXPECT_EQ(Text(s, "b", piFontStyle), "italic");    // a tab before the name does not
    // An unknown property and empty declarations are skipped without losing the colour after them.
    EXPECT_EQ(Prop(s, "i", piColor).AsInt(), 0x008000);
}

TEST(CssParse, MalformedInputEndsCleanly)
{
    const char* inputs[] = {
        "p { color: red",    "}}}{{{ p{color:red}", "* { color: red }", "a > b { color: red }",
        "p { : ; : }",       "@media { ",           "/* never closed",  "p{font:}",
        "\x1a p{color:red}", "p{background:url(x}", "p{margin:",        "{}{}{}",
    };
    // Each input must only return. The check is that parsing finishes, not what it stores.
    for (const char* in : inputs) {
        TStyleList s;
        ParseStyleSheetText(s, in, "http://h/");
        SUCCEED() << in;
    }
    TStyleList s;
    ParseStyleSheetText(s, "p { color: red", "");
    // A block cut off by the end of the sheet still keeps the declarations read so far.
    EXPECT_EQ(Prop(s, "p", piColor).AsInt(), 0x0000FF);
}

TEST(CssParse, EndCharacterAndEmptyStyleElement)
{
    // The STYLE content starts at the '>' of the tag; the reader ends at the '<' of the end tag.
    for (const char* content : {">p{color:red}</style>after", "></style>after", ">\r\n </style>after"}) {
        std::string src = content;
        // Starts past the '>', which the caller passes in ch.
        std::size_t pos = 1;
        const TStyleGetChar get = [&]() -> char { return pos < src.size() ? src[pos++] : char(26); };
        // Gives the next character without moving on. Passing it is optional, and it lets the
        // reader look ahead at the end tag.
        const TStyleGetChar peek = [&]() -> char { return pos < src.size() ? src[pos] : char(26); };
        TStyleList s;
        char ch = '>';
        ParseStyleSheet(s, ch, get, "", &peek);
        EXPECT_EQ(ch, '<') << content;
        // The reader has taken the '<' of the end tag and nothing after it.
        EXPECT_EQ(src.substr(pos), "/style>after") << content;
    }
    TStyleList s;
    char ch = 'x';
    const TStyleGetChar eof = []() { return char(26); };
    // A source that is already at its end leaves char(26) in ch.
    ParseStyleSheet(s, ch, eof, "");
    EXPECT_EQ(ch, char(26));
}

TEST(CssParse, StyleAttribute)
{
    TProperties p;
    // A style attribute has no selector and fills the properties directly. "text-align" is set
    // despite "!important", and the final "bogus" with no colon is ignored.
    ParseStyleAttribute(
        "COLOR:Red; margin: 1px 2px; FONT: 10pt 'Arial'; background: url(X.gif) ; text-align: center !important; bogus",
        p);
    EXPECT_EQ(p.Props[piTextAlign].AsText(), "center");
    EXPECT_EQ(p.Props[piColor].AsInt(), 0x0000FF);
    EXPECT_EQ(p.Props[piMarginTop].AsText(), "1px");
    EXPECT_EQ(p.Props[piMarginLeft].AsText(), "2px");
    EXPECT_EQ(p.Props[piFontSize].AsText(), "10pt");
    // Quoted single family names keep their single quotes and are lowered.
    EXPECT_EQ(p.Props[piFontFamily].AsText(), "'arial'");
    EXPECT_EQ(p.Props[piBackgroundImage].AsText(), "url(x.gif)"); // never resolved
}

TEST(CssParse, SplitValues)
{
    using V = std::vector<std::string>;
    // Commas join their neighbours into one piece, and blanks after a comma go.
    EXPECT_EQ(html::SplitValues("a  b,  c 'd e' f", 6), (V{"a", "b,c", "'d e'", "f"}));
    // A '/' starts a new piece and stays at its front.
    EXPECT_EQ(html::SplitValues("12pt/14pt /x", 6), (V{"12pt", "/14pt", "/x"}));
    EXPECT_EQ(html::SplitValues("'d  e',  \"f ,  g\"", 6), (V{"'d e',\"f ,g\""})); // also inside quotes
    // The count allows one piece more than its value: 1 gives 2 pieces, and for 50 words 6 gives
    // 7.
    EXPECT_EQ(html::SplitValues("1 2 3 4 5", 1), (V{"1", "2"}));
    std::string many;
    for (int i = 0; i < 50; ++i)
        many += "w ";
    EXPECT_EQ(html::SplitValues(many, 6).size(), 7u);
}

// A declaration the reader cannot use, a string holding a ';' or a line break, and comments between
// any two tokens cost only the declaration they stand in.
TEST(CssParse, BadDeclarationsAndOddStringsSkipOnlyThemselves)
{
    const char* sheets[] = {
        "p { color: red; bogus decl here; font-style: italic }",
        "p { font-family: 'a;b'; font-style: italic; color: red }",
        "p { font-family: \"a\nb; color: red; font-style: italic }",
        "p/**/{/**/color/**/:/**/red/**/;font-style/**/:italic}",
        "q { x: 1 } @unknown { x } p { color: red;; ; font-style: italic; }",
    };
    for (const char* sheet : sheets) {
        TStyleList s;
        ParseStyleSheetText(s, sheet, "");
        // Each sheet holds one damaged declaration, string or comment run, and p must still get
        // both its colour and italic.
        EXPECT_EQ(Prop(s, "p", piColor).AsInt(), 0x0000FF) << sheet;
        EXPECT_EQ(Text(s, "p", piFontStyle), "italic") << sheet;
    }
    TStyleList s;
    ParseStyleSheetText(s, sheets[1], "");
    // The value ends at the ';' inside the quotes, so only "'a" is kept, and the rest of that
    // declaration is skipped.
    EXPECT_EQ(Text(s, "p", piFontFamily), "'a"); // a value ends at its ';', quoted or not
}

} // namespace
