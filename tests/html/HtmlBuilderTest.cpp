// Tests of the HTML parser: small pages and the model they build (a compact dump of blocks, text and font
// runs), head elements, the property stack, fonts, links, PRE, scripts, events, bad input and the bounds
// on nesting.
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "html/DocTables.h"
#include "html/HtmlBuilder.h"
#include "html/LayoutCanvas.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

std::string RunFlags(const TFontObj& f)
{
    const TFontInfo& n = f.NormalFont();
    std::string r;
    if (n.Bold)
        r += 'b';
    if (n.Italic)
        r += 'i';
    if (n.Underline)
        r += 'u';
    if (n.StrikeOut)
        r += 's';
    if (n.Size != 12)
        r += std::to_string(n.Size);
    if (!f.UrlTarget().Url.empty())
        r += "@" + f.UrlTarget().Url;
    if (f.SScript)
        r += f.SScript == 1 ? "_" : "^";
    return r;
}

void Compact(const TCellBasic& cell, std::string& out)
{
    bool first = true;
    for (const auto& item : cell) {
        if (!first)
            out += ' ';
        first = false;
        if (auto* s = dynamic_cast<const TSection*>(item.get())) {
            out += dynamic_cast<const TPreFormated*>(s) ? "pre\"" : "\"";
            // A run marker where the flags change (runs at the very end hold nothing).
            std::string flags;
            for (int i = 0; i < s->Len(); ++i) {
                for (const auto& f : s->Fonts)
                    if (f->Pos == i && RunFlags(*f) != flags) {
                        flags = RunFlags(*f);
                        out += "<" + flags + ">";
                    }
                const char c = s->Chars[static_cast<std::size_t>(i)];
                out += c == DocChar::LineBreak      ? std::string("^")
                       : c == DocChar::NoBreakSpace ? std::string("_")
                       : c < 32 && c >= 0           ? "{" + std::to_string(int(c)) + "}"
                                                    : std::string(1, c);
            }
            out += '"';
            if (s->Justify == TLineJustification::jRight)
                out += ":r";
            else if (s->Justify == TLineJustification::jCenter)
                out += ":c";
        } else if (dynamic_cast<const TPage*>(item.get())) {
            out += "page";
        } else if (auto* h = dynamic_cast<const THorzLine*>(item.get())) {
            out += "rule" + std::to_string(h->RuleHeight);
        } else if (auto* tb = dynamic_cast<const TTableBlock*>(item.get())) {
            // table[cap^[..] tr[td[..] td/1[..]]]: a caption above (^) or below (_), cells with their
            // VALIGN when it is not middle; ":c" for a centered table.
            const ThtmlTable* t = TableOf(*tb);
            out += std::string("table") + (tb->Centered ? ":c" : "") + "[";
            if (t && t->Caption && !t->Caption->Empty()) {
                out += t->TopCaption ? "cap^[" : "cap_[";
                Compact(*t->Caption->Cell, out);
                out += "] ";
            }
            for (std::size_t r = 0; t && r < t->Rows.size(); ++r) {
                out += r ? " tr[" : "tr[";
                bool firstCell = true;
                for (const auto& c : t->Rows[r]->Cells) {
                    out += firstCell ? "td" : " td";
                    firstCell = false;
                    if (c->VAlign() != 2)
                        out += "/" + std::to_string(c->VAlign());
                    out += "[";
                    Compact(*c->Cell, out);
                    out += "]";
                }
                out += "]";
            }
            out += "]";
        } else if (auto* li = dynamic_cast<const TBlockLI*>(item.get())) {
            // li/kind.style/marker: kind 1 ordered, 2 unordered, 3 definition, 4 outside any list.
            out += "li/" + std::to_string(li->ListType) + "." + std::to_string(li->ListStyle);
            if (const std::string m = li->MarkerText(); !m.empty())
                out += "/" + m;
            out += "[";
            Compact(*li->MyCell(), out);
            out += "]";
        } else if (auto* b = dynamic_cast<const TBlock*>(item.get())) {
            // "+": room kept for list markers.
            out += (dynamic_cast<const TBodyBlock*>(b) ? std::string("body") : std::string(b->MyCell()->OwnerTag())) +
                   (b->ListIndent ? "+[" : "[");
            Compact(*b->MyCell(), out);
            out += "]";
        }
    }
}

std::string Parse(const std::string& html, THtmlParser* parser = nullptr)
{
    THtmlParser local;
    THtmlParser& p = parser ? *parser : local;
    TSectionList doc;
    p.ParseHTMLText(doc, html);
    std::string out;
    Compact(doc, out);
    return out;
}

TEST(HtmlBuilder, PagesToModel)
{
    struct Case {
        std::string in;
        std::string want;
    } cases[] = {
        {"", "body[]"},
        {"a  b", "body[\"a b\"]"},
        {"x<P><P></P><P align=right>y", "body[\"x\" p[\"y\":r]]"},
        {"<p>a<div>b</div>c", "body[p[\"a\"] div[\"b\"] \"c\"]"},
        {"<B><I>x</B>y</I>", "body[\"<bi>xy\"]"},
        {"<BODY><B><I>x</B>y</I>", "body[\"<bi>x<i>y\"]"},
        {"a<br>b", "body[\"a^b\"]"},
        {"a <br> b", "body[\"a^b\"]"},
        {"a<br clear=all>b", "body[\"a\" br[\"b\"]]"},
        {"<nobr>a  b</nobr>", "body[\"a_b\"]"},
        {"<foo>a</foo><bar x=1>b", "body[\"ab\"]"},
        {"<h2>T</h2>x", "body[h2[\"<b18>T\"] \"x\"]"},
        {"<h7>x</h3>", "body[\"x\"]"},
        {"<hr size=5>x", "body[hr[rule5] \"x\"]"},
        {"a<page>b", "body[\"a\" page \"b\"]"},
        {"<center>x</center>", "body[\"x\":c]"},
        {"<a href=a>x<a href=b>y", "body[\"<u@a>x<u@b>y\"]"},
        {"a<sub>b</sub>c", "body[\"a<9_>b<>c\"]"},
        {"<pre>a  b\nc<td>d</td>e</pre>", "body[pre[pre\"<10>a  b\" pre\"<10>cd\"] \"e\"]"},
        {"<pre>a<table><tr><td>b<!-- open", "body[pre[pre\"<10>ab\"]]"},
        {"<pre><b>x</b>y</pre>", "body[pre[pre\"<b10>x<10>y\"]]"},
        // A tab in preformatted text goes on to the next multiple of 8 columns of its line; elsewhere it
        // is a blank.
        {"<pre>a\tb\n\tx\n12345678\ty</pre>",
         "body[pre[pre\"<10>a       b\" pre\"<10>        x\" pre\"<10>12345678        y\"]]"},
        {"<pre><b>ab</b>&amp;\tc<br>\t</pre>", "body[pre[pre\"<b10>ab<10>&     c\" pre\"<10>        \"]]"},
        // A line longer than the pending characters are kept for: its tab still counts every column before it.
        {"<pre>" + std::string(198, 'a') + "&amp;bbbbb\tc\nd</pre>",
         "body[pre[pre\"<10>" + std::string(198, 'a') + "&bbbbb    c\" pre\"<10>d\"]]"},
        // Paragraphs, forms and page breaks inside preformatted text: each opens a block or a line of its own.
        {"<pre>a<p>b</p>c<p>d<p></pre>e",
         "body[pre[pre\"<10>a\" p[pre\"<10>b\"] pre\"<10>c\" p[pre\"<10>d\"] p[pre\"\"]] \"e\"]"},
        {"<pre>a<form>b<input>c</form>d<form>e</pre>",
         "body[pre[pre\"<10>a\" form[pre\"<10>b{2}c\"] pre\"<10>d\" form[pre\"<10>e\"]]]"},
        {"<pre>a<p>b<form>c</pre>", "body[pre[pre\"<10>a\" p[pre\"<10>b\"] form[pre\"<10>c\"]]]"},
        {"<pre>a<page>b<br>\r\nc<font size=5>d</font>e<i>f</i></pre>",
         "body[pre[pre\"<10>a\" page pre\"<10>b\" pre\"<10>c<15>d<10>e<i10>f\"]]"},
        {"a\t\tb", "body[\"a b\"]"},
        {"<ul><li>a<li>b</ul>", "body[ul+[li/2.3[\"a\"] li/2.3[\"b\"]]]"},
        {"a<script>document.write('<b>x</b>')</script>b", "body[\"ab\"]"},
        {"<p title=\"&amp;\">&lt;&#65;&gt;", "body[p[\"<A>\"]]"},
        {"a<!-- open comment", "body[\"a\"]"},
        {"text at end", "body[\"text at end\"]"},
        {"\xE0\xFF \xC0", "body[\"\xE0\xFF \xC0\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
}

TEST(HtmlBuilder, StyleSheetsThroughTheCascade)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<style>p { font-weight: bold }</style><p>x", "body[p[\"<b>x\"]]"},
        {"<style>.k { font-style: italic }</style><span class=k>x</span>y", "body[\"<i>x<>y\"]"},
        {"<style>div b { text-decoration: underline }</style><b>a</b><div><b>c</b></div>",
         "body[\"<b>a\" div[\"<bu>c\"]]"},
        {"<span style=\"font-size: 20pt\">x</span>", "body[\"<20>x\"]"},
        {"<style>p { text-align: center }</style><p align=right>x", "body[p[\"x\":c]]"},
        // "!important" declarations win over the others, whatever their selector, place or STYLE attribute;
        // among themselves the usual order holds.
        {"<style>p { font-weight: bold !important } p { font-weight: normal }</style><p>x", "body[p[\"<b>x\"]]"},
        {"<style>#i { font-style: normal } p { font-style: italic ! important }</style><p id=i>x", "body[p[\"<i>x\"]]"},
        {"<style>div p { font-weight: bold } p { font-weight: normal !important }</style><div><p>x</div>",
         "body[div[p[\"x\"]]]"},
        {"<style>p { font: italic bold 12pt serif !important } p.c { font-weight: normal }</style><p class=c>x",
         "body[p[\"<bi>x\"]]"},
        {"<style>p { font-weight: bold !important }</style><p style=\"font-weight: normal\">x", "body[p[\"<b>x\"]]"},
        {"<style>p { font-weight: bold !important }</style><p style=\"font-weight: normal !important\">x",
         "body[p[\"x\"]]"},
        {"<p style=\"font-style: italic !important; font-style: normal\">x", "body[p[\"<i>x\"]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
}

TEST(HtmlBuilder, FontSizes)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"a<font size=+1>x", "body[\"a<14>x\"]"},          {"a<basefont size=5><font size=+1>x", "body[\"a<24>x\"]"},
        {"a<font size=9>x", "body[\"a<36>x\"]"},           {"a<font size=-5>x", "body[\"a<8>x\"]"},
        {"a<font size=99999999999>x", "body[\"a<36>x\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
}

TEST(HtmlBuilder, Utf8PagesAreConvertedToTheCodePage)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"\xEF\xBB\xBF\xD0\xAF\xE2\x82\xAC\xE4\xB8\x80", "body[\"\xDF\x88?\"]"},
        {"<meta charset=\"UTF-8\">\xD0\xAF", "body[\"\xDF\"]"},
        {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=utf-8\">\xD0\xAF", "body[\"\xDF\"]"},
        {"<meta charset=windows-1251>\xD0\xAF", "body[\"\xD0\xAF\"]"},
        {"<meta charset=us-ascii>\xD0\xAF", "body[\"\xD0\xAF\"]"},
        // A page naming no encoding is UTF-8 when all its bytes make UTF-8 characters, else the code page.
        {"\xD0\xAF", "body[\"\xDF\"]"},
        {"<p>\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x80\x94 \xC2\xAB\xD0\x81\xC2\xBB",
         "body[p[\"\xCF\xF0\xE8 \x97 \xAB\xA8\xBB\"]]"},
        {"<p>\xCF\xF0\xE8\xE2\xE5\xF2, \xAB\xDF\xBB", "body[p[\"\xCF\xF0\xE8\xE2\xE5\xF2, \xAB\xDF\xBB\"]]"},
        {"\xD0\xAF \xDF\xBB \xD0", "body[\"\xD0\xAF \xDF\xBB \xD0\"]"},
        {"<meta name=description content=\"on charset names\"><meta charset=utf-8>\xD0\xAF", "body[\"\xDF\"]"},
        // An overlong '<' is no character, so it opens no tag.
        {"<meta charset=utf-8>a\xC0\xBC"
         "b>c",
         "body[\"a??b>c\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
    // A buffer, otherwise read where it is, is looked at the same way.
    const std::string page = "\xD0\xAF";
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLBuffer(doc, page.data(), page.size());
    std::string out;
    Compact(doc, out);
    EXPECT_EQ(out, "body[\"\xDF\"]");
}

// A Western page's accented letters are not read as the Cyrillic letters of the same bytes: they have
// no character here and show as '?'; what both code pages have keeps its character.
TEST(HtmlBuilder, WesternPagesAreConvertedToTheCodePage)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=ISO-8859-1\">J\xE9r\xF4me \xA9\x93",
         "body[\"J?r?me \xA9\x93\"]"},
        {"<meta charset='windows-1252'/>\x80\x96\xE9", "body[\"\x88\x96?\"]"},
        {"<meta charset=us-ascii>\xE9", "body[\"\xE9\"]"},
        {"<meta charset=iso-8859-15>\xE9", "body[\"\xE9\"]"},
        {"<meta name=x><meta charset=windows-1251><meta charset=latin1>\xE9", "body[\"\xE9\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
    // A buffer, otherwise read where it is, is converted too.
    const std::string page = "<meta charset=latin1>\xE9";
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLBuffer(doc, page.data(), page.size());
    std::string out;
    Compact(doc, out);
    EXPECT_EQ(out, "body[\"?\"]");
}

// A page declared as KOI8-R shows its Russian letters, not the letters the same bytes are here.
TEST(HtmlBuilder, Koi8rPagesAreConvertedToTheCodePage)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=KOI8-R\">\xF0\xD2\xC9\xD7\xC5\xD4 \xA3\xCA",
         "body[\"\xCF\xF0\xE8\xE2\xE5\xF2 \xB8\xE9\"]"},
        {"<meta charset=\"koi8-r\">\xE1\xD1", "body[\"\xC0\xFF\"]"},
        {"<meta name=x><meta charset=koi8-r><meta charset=latin1>\xE9", "body[\"\xC8\"]"},
        {"<meta charset=koi8-u>\xE1", "body[\"\xE1\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
}

// Pages declared (by a byte-order mark, an XML declaration or META) as ISO-8859-5, CP866 or UTF-16 show
// their Russian letters; UTF-16 without a mark is read when its declaration says so.
TEST(HtmlBuilder, RussianAndUtf16PagesAreConvertedToTheCodePage)
{
    const auto utf16 = [](std::string_view Ascii, bool BigEndian) {
        std::string r;
        for (char c : Ascii)
            r += BigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return r;
    };
    // "Mir" and a sign the code page lacks, in each encoding.
    const std::string le =
        utf16("<html><meta charset=utf-16>", false) + std::string("\x1C\x04\x38\x04\x40\x04\x1B\x22", 8);
    const std::string be = utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><p>", true) +
                           std::string("\x04\x1C\x04\x38\x04\x40\x22\x1B", 8);
    struct Case {
        std::string in;
        const char* want;
    } cases[] = {
        {"<meta http-equiv=Content-Type content=\"text/html; charset=ISO-8859-5\">\xBC\xD8\xE0\xF0",
         "body[\"\xCC\xE8\xF0\xB9\"]"},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-5\"?>\n<p>\xBC\xD8\xE0", "body[p[\"\xCC\xE8\xF0\"]]"},
        {"<meta charset=cp866>\x8C\xA8\xE0\xB3", "body[\"\xCC\xE8\xF0?\"]"},
        {"<?xml version='1.0' encoding='IBM866'?><meta charset=koi8-r>\x8C\xA8\xE0", "body[\"\xCC\xE8\xF0\"]"},
        {"\xFF\xFE" + utf16("<p>", false) + std::string("\x1C\x04\x38\x04", 4), "body[p[\"\xCC\xE8\"]]"},
        {"\xFE\xFF" + utf16("<p>", true) + std::string("\x04\x1C\x04\x38", 4), "body[p[\"\xCC\xE8\"]]"},
        {le, "body[\"\xCC\xE8\xF0?\"]"},
        {be, "body[p[\"\xCC\xE8\xF0?\"]]"},
        // A mark alone declares UTF-16; zero bytes without a declaration, or a declaration in 8-bit text,
        // keep the page as it is.
        {utf16("<p>", false) + "\xC0", "body[\"<p>\xC0\"]"},
        {"<meta charset=utf-16>\xC0", "body[\"\xC0\"]"},
    };
    for (const Case& c : cases) {
        THtmlParser p;
        TSectionList doc;
        p.ParseHTMLBuffer(doc, c.in.data(), c.in.size());
        std::string out;
        Compact(doc, out);
        EXPECT_EQ(out, c.want) << c.in;
    }
}

TEST(HtmlBuilder, HeadElements)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc,
                    "<title>One</title><title>Two</title><base href=\"http://x/\" target=f>body<title>Three</title>");
    EXPECT_EQ(p.Title, "Two");
    EXPECT_EQ(p.Base, "http://x/");
    EXPECT_EQ(p.BaseTarget, "f");
}

// An XHTML page begins with an XML declaration: it is markup, so the title in the head still counts.
TEST(HtmlBuilder, XmlDeclarationBeforeTheHead)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                    "Strict//EN\">\n<html><head><title>Manual</title></head><body><p>Text</p></body></html>");
    EXPECT_EQ(p.Title, "Manual");
    std::string out;
    Compact(doc, out);
    EXPECT_EQ(out, "body[p[\"Text\"]]");
}

TEST(HtmlBuilder, BodyAttributes)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc, "<body bgcolor=#102030 marginwidth=500>x");
    ASSERT_EQ(doc.Count(), 1);
    auto* body = dynamic_cast<TBodyBlock*>(doc.Items(0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->BoxValues[piMarginLeft].AsInt(), 200);
    EXPECT_EQ(doc.Background, TColor(0x302010 | PalRelative));

    // A style rule wins over the BODY colour.
    TSectionList styled;
    p.ParseHTMLText(styled, "<style>body { background-color: red }</style><body bgcolor=#102030>x");
    EXPECT_EQ(styled.Background & 0xFFFFFF, TColor(0x0000FF));
}

TEST(HtmlBuilder, MetaAndSoundEvents)
{
    THtmlParser p;
    std::vector<std::string> seen;
    p.OnMeta = [&](TObject*, const std::string& h, const std::string& n, const std::string& c) {
        seen.push_back(h + "|" + n + "|" + c);
    };
    p.OnSoundRequest = [&](TObject*, const std::string& src, int loop, bool) {
        seen.push_back("sound " + src + " " + std::to_string(loop));
    };
    TSectionList doc;
    p.ParseHTMLText(doc,
                    "<meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\"><bgsound src=a.wav>"
                    "<bgsound src=b.wav loop=3>x");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Content-Type||text/html; charset=koi8-r");
    EXPECT_EQ(seen[1], "sound a.wav 1");
    EXPECT_EQ(seen[2], "sound b.wav 3");

    // An exception in a handler ends the parse quietly, keeping what was built.
    p.OnMeta = [](TObject*, const std::string&, const std::string&, const std::string&) { throw Exception("bad"); };
    TSectionList doc2;
    EXPECT_NO_THROW(p.ParseHTMLText(doc2, "<meta name=a>x"));
}

TEST(HtmlBuilder, ScriptHandlerGetsTheText)
{
    THtmlParser p;
    TSectionList doc;
    std::string got, lang;
    doc.OnScript = [&](TObject*, const std::string&, const std::string& l, std::unique_ptr<char[]> s) {
        got = s.get();
        lang = l;
    };
    p.ParseHTMLText(doc, "a<script language=js>if (a<b) x();\n</SCRIPT>b");
    EXPECT_EQ(got, "if (a<b) x();\r\n");
    EXPECT_EQ(lang, "js");
    std::string out;
    Compact(doc, out);
    EXPECT_EQ(out, "body[\"ab\"]");
}

TEST(HtmlBuilder, AnchorsRegisterUpperCaseNames)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc, "<a name=#Top></a><p>x");
    EXPECT_NE(doc.IDNameList.Find("TOP"), nullptr);
    EXPECT_EQ(doc.LinkList.size(), 0u);
}

TEST(HtmlBuilder, AnchorsInEmptySectionsStayValid)
{
    for (const char* page : {"<a name=x></a><body>y", "<pre><a name=x></a>\n<p>y</pre>", "<a name=x></a><p>y"}) {
        THtmlParser p;
        TSectionList doc;
        p.ParseHTMLText(doc, page);
        TIDObject* anchor = doc.IDNameList.Find("X");
        ASSERT_NE(anchor, nullptr) << page;
        EXPECT_EQ(anchor->AnchorY(), 0) << page; // the section is still alive (sanitizer builds check)
    }
}

TEST(HtmlBuilder, BodyAfterContentIsSkipped)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc, "x<body bgcolor=red>y");
    EXPECT_EQ(doc.Background, NoColor);
}

TEST(HtmlBuilder, RunsOfOneLinkHoverTogether)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc, "<a href=a>x<b>y</b></a><a href=b>z</a>");
    ASSERT_EQ(doc.LinkList.size(), 3u);
    doc.LinkList[0]->MarkHoverRun(doc.LinkList, true);
    EXPECT_TRUE(doc.LinkList[0]->Hover);
    EXPECT_TRUE(doc.LinkList[1]->Hover);
    EXPECT_FALSE(doc.LinkList[2]->Hover);
    EXPECT_EQ(&doc.LinkList[1]->TheFont(), doc.LinkList[1]->HoverFont());
    doc.LinkList[1]->MarkHoverRun(doc.LinkList, false);
    EXPECT_FALSE(doc.LinkList[0]->Hover);
    EXPECT_EQ(&doc.LinkList[0]->TheFont(), &doc.LinkList[0]->NormalFont());
}

TEST(HtmlBuilder, ImageMaps)
{
    THtmlParser p;
    TSectionList doc;
    p.ParseHTMLText(doc, "<map name=m><area href=a coords=\"0,0,5,5\"></map><map name=n><b><i><u>x</map>");
    ASSERT_EQ(doc.MapList.Count(), 1);
    EXPECT_EQ(doc.MapList[0]->MapName, "M");
}

TEST(HtmlBuilder, LinkedSheetThroughTheViewer)
{
    THtmlParser p;
    p.OnStreamRequest = [](const std::string& url, std::string& text) {
        if (url != "s.css")
            throw Exception("missing");
        text = "p { font-style: italic }\n";
        return true;
    };
    EXPECT_EQ(Parse("<link rel=stylesheet href=s.css><link rel=StyleSheet href=gone.css><p>x", &p),
              "body[p[\"<i>x\"]]");
    THtmlParser q;
    EXPECT_EQ(Parse("<link rel=stylesheet href=/no/such/sheet.css><p>x", &q), "body[p[\"x\"]]");
}

// A linked sheet is read only from a regular file and only up to a size: a pipe would block the parse for
// ever, and a huge file would be read whole. Either is left out as a missing sheet is.
TEST(HtmlBuilder, LinkedSheetsThatArePipesOrTooLargeAreLeftOut)
{
    const kovra_test::TempFolder folder;
    const std::string dir = folder.path();
    ASSERT_EQ(::mkfifo((dir + "/pipe.css").c_str(), 0600), 0);
    {
        std::ofstream(dir + "/good.css") << "p { font-style: italic }";
        std::ofstream(dir + "/huge.css") << "p { font-weight: bold }";
        std::filesystem::resize_file(dir + "/huge.css", std::uintmax_t{64} << 20);
        // Its size cut to 32 bits would be the length of its first rule alone.
        const std::string rule = "p { text-decoration: underline }";
        std::ofstream(dir + "/past4g.css") << rule;
        std::error_code failed;
        std::filesystem::resize_file(dir + "/past4g.css", (std::uintmax_t{1} << 32) + rule.size(), failed);
        if (failed)
            std::filesystem::remove(dir + "/past4g.css");
    }
    THtmlParser p;
    EXPECT_EQ(Parse("<link rel=stylesheet href=" + dir + "/pipe.css><link rel=stylesheet href=" + dir +
                        "/huge.css><link rel=stylesheet href=" + dir + "/past4g.css><link rel=stylesheet href=" + dir +
                        "/good.css><p>x",
                    &p),
              "body[p[\"<i>x\"]]");
}

TEST(HtmlBuilder, FileEntryPoints)
{
    THtmlParser p;
    TSectionList doc;
    EXPECT_THROW(p.ParseHTMLFile(doc, "/no/such/file.html"), Exception);
    TStringList lines;
    lines.Add("one  two");
    lines.Add("<b>x</b>");
    lines.Add("ab\tc\t");
    TSectionList text;
    p.ParseTextStrings(text, lines);
    std::string out;
    Compact(text, out);
    EXPECT_EQ(out, "body[pre\"<10>one  two\" pre\"<10><b>x</b>\" pre\"<10>ab      c       \" pre\"\"]");
}

// Every HTML entry point builds the same model as the text itself, a page declared as UTF-8 included; a
// buffer is read where it is and not one byte past its size (the bytes after it here would show).
TEST(HtmlBuilder, EveryEntryPointReadsThePageAlike)
{
    const kovra_test::TempFolder folder;
    // Lines end in CR LF, as the string list gives them back.
    for (const std::string& page : {std::string("<p>one <b>two</b>\r\n<ul><li>three</ul>\r\n"),
                                    std::string("<meta charset=\"UTF-8\"><p>\xD0\xAF\r\n")}) {
        const std::string want = Parse(page);
        const auto built = [](const std::function<void(THtmlParser&, TSectionList&)>& Read) {
            THtmlParser p;
            TSectionList doc;
            Read(p, doc);
            std::string out;
            Compact(doc, out);
            return out;
        };
        const std::string withMore = page + "<p>after the end";
        const std::unique_ptr<char[]> exact(new char[page.size()]);
        std::memcpy(exact.get(), page.data(), page.size());
        EXPECT_EQ(built([&](THtmlParser& p, TSectionList& d) { p.ParseHTMLBuffer(d, withMore.data(), page.size()); }),
                  want);
        EXPECT_EQ(built([&](THtmlParser& p, TSectionList& d) { p.ParseHTMLBuffer(d, exact.get(), page.size()); }),
                  want);
        TStringList lines;
        lines.SetText(page);
        EXPECT_EQ(built([&](THtmlParser& p, TSectionList& d) { p.ParseHTMLStrings(d, lines); }), want);
        TMemoryStream stream;
        stream.Write(page.data(), static_cast<int64_t>(page.size()));
        EXPECT_EQ(built([&](THtmlParser& p, TSectionList& d) { p.ParseHTMLStream(d, stream); }), want);
        const std::string file = folder.path() + "/page.htm";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << page;
        EXPECT_EQ(built([&](THtmlParser& p, TSectionList& d) { p.ParseHTMLFile(d, file); }), want);
    }
    // A buffer of nothing, also without an address, is an empty page.
    EXPECT_EQ(Parse(""), [] {
        THtmlParser p;
        TSectionList doc;
        p.ParseHTMLBuffer(doc, nullptr, 0);
        std::string out;
        Compact(doc, out);
        return out;
    }());
}

// 100,000 nested start tags (and as many stray end tags) neither exhaust the stack nor lose the text; the
// parse's cost is watched by the benchmarks, not here.
TEST(HtmlBuilder, DeepNestingIsBounded)
{
    struct Case {
        const char* tag;
        int count;
    } cases[] = {{"div", 100000},          {"center", 100000},
                 {"ul", 100000},           {"table", 100000},
                 {"form", 100000},         {"b", 100000},
                 {"font size=+1", 100000}, {"a href=x>y</a", 10000},
                 {"table><td", 100000},    {"table><caption", 100000},
                 {"ul><li", 100000},       {"dl><dd", 100000},
                 {"li", 100000},           {"blockquote", 100000}};
    for (const Case& c : cases) {
        std::string html;
        for (int i = 0; i < c.count; ++i)
            html += std::string("<") + c.tag + ">";
        html += "deep";
        for (int i = 0; i < c.count; ++i)
            html += "</i>";
        THtmlParser p;
        TFixedLayoutCanvas canvas;
        TSectionList doc(&canvas);
        p.ParseHTMLText(doc, html);
        int mw = 0, curs = 0;
        doc.Layout(canvas, 0, 800, 600, mw, curs);
        doc.SelEnd = curs;
        std::string sink;
        doc.AppendSelection(sink);
        EXPECT_NE(sink.find("deep"), std::string::npos) << c.tag;
    }
}

// A form control that logs what the parser hands it: options as [text|value|*selected], text-area
// lines as {text}, and "!" when the control restores its initial state.
class TLoggingControl : public TFormControlObj {
public:
    TLoggingControl(TSectionList* Document, int Pos, const TAttributeList& Attributes, std::string& Log)
        : TFormControlObj(Document, Pos, Attributes, TFormControlKind::ListBox), FLog(Log)
    {}
    void AddOption(const std::string& Text, const std::string& OptionValue, bool Selected) override
    {
        FLog += "[" + Text + "|" + OptionValue + (Selected ? "|*" : "") + "]";
    }
    void AppendText(const std::string& Text) override { FLog += "{" + Text + "}"; }
    void RestoreInitial() override { FLog += "!"; }

private:
    std::string& FLog;
};

class TLoggingHost : public TDocumentHost {
public:
    std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind,
                                                       const TAttributeList& Attributes, const TProperties*,
                                                       TCellBasic*) override
    {
        return std::make_unique<TLoggingControl>(Document, Pos, Attributes, Log);
    }
    void CreatePanel(TPanelObj&) override {}
    void ClonePanel(TPanelObj&, const TPanelObj&, TSectionList*) override {}
    std::string Log;
};

// A parser that checks that the content readers, tables, lists and list items leave the property
// stack, the current cell and the no-break state as they found them.
class TStateCheckingParser : public THtmlParser {
protected:
    template <class F>
    void Checked(const char* What, F&& Read)
    {
        const int depth = PropStackIndex();
        TCellBasic* const cell = Cell;
        const bool noBreak = NoBreak;
        Read();
        EXPECT_EQ(PropStackIndex(), depth) << What << " in " << Input;
        EXPECT_EQ(Cell, cell) << What << " in " << Input;
        EXPECT_EQ(NoBreak, noBreak) << What << " in " << Input;
    }
    void ReadSelectOptions(TFormControlObj* C) override
    {
        Checked("options", [&] { THtmlParser::ReadSelectOptions(C); });
        ++Reads;
    }
    void ReadTextAreaContent(TFormControlObj* C) override
    {
        Checked("text area", [&] { THtmlParser::ReadTextAreaContent(C); });
        ++Reads;
    }
    void ParseHtmlTable() override
    {
        Checked("table", [&] { THtmlParser::ParseHtmlTable(); });
    }
    void ParseHtmlList(Symb ListSy, const TSymbSet& TermSet) override
    {
        Checked("list", [&] { THtmlParser::ParseHtmlList(ListSy, TermSet); });
    }
    void ParseHtmlListItem(Symb ListSy, Symb ItemSy, int Index, const TSymbSet& TermSet, bool Plain,
                           char ListType) override
    {
        Checked("item", [&] { THtmlParser::ParseHtmlListItem(ListSy, ItemSy, Index, TermSet, Plain, ListType); });
    }

public:
    int Reads = 0;
    std::string Input;
};

std::string CheckedParse(const std::string& Html)
{
    TStateCheckingParser p;
    p.Input = Html;
    TSectionList doc;
    p.ParseHTMLText(doc, Html);
    EXPECT_TRUE(p.Fault.empty()) << Html << ": " << p.Fault;
    std::string out;
    Compact(doc, out);
    return out;
}

TEST(HtmlBuilder, TablesToModel)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<TABLE><TD>a<TD>b</TABLE>", "body[table[tr[td[\"a\"] td[\"b\"]]]]"},
        {"<table>x<tr><td>y</table>z", "body[\"x\" table[tr[td[\"y\"]]] \"z\"]"},
        {"<table><tr><th>h<td>d</table>", "body[table[tr[td[\"<b>h\":c] td[\"d\"]]]]"},
        {"<table><tr><th align=right>h<td align=center>d</table>", "body[table[tr[td[\"<b>h\":r] td[\"d\":c]]]]"},
        {"<table><tr><th align=RIGHT>h<td align=Center>d<th align=middle>e<td style=\"text-align: NONE\">f</table>",
         "body[table[tr[td[\"<b>h\":r] td[\"d\":c] td[\"<b>e\":c] td[\"f\"]]]]"},
        {"<style>th, td { text-align: right }</style><table><th>h<td>d</table>",
         "body[table[tr[td[\"<b>h\":r] td[\"d\":r]]]]"},
        {"<table><tr valign=bottom><td>a<td valign=TOP>b<td valign=baseline>c<td valign=middle>d<td valign=x>e"
         "</table>",
         "body[table[tr[td/4[\"a\"] td/1[\"b\"] td/1[\"c\"] td[\"d\"] td/4[\"e\"]]]]"},
        {"<table><td valign=junk>a</table>", "body[table[tr[td[\"a\"]]]]"},
        {"<table><td nowrap>a b<td nowrap width=50>c d<td>e f</table>",
         "body[table[tr[td[\"a_b\"] td[\"c d\"] td[\"e f\"]]]]"},
        {"<table><caption align=bottom>c</caption><td>x</table>", "body[table[cap_[\"c\":c] tr[td[\"x\"]]]]"},
        {"<table><caption align=top>c<td>x</table>", "body[table[cap^[\"c\":c] tr[td[\"x\"]]]]"},
        {"<table><caption align=junk>c</caption></table>", "body[table[cap^[\"c\":c] ]]"},
        {"<center><table><td>x</table></center>", "body[table:c[tr[td[\"x\"]]]]"},
        {"<div style=\"text-align: center\"><table><td>x</table></div>", "body[div[table:c[tr[td[\"x\"]]]]]"},
        {"<center><table align=left><td>x</table></center>", "body[table[tr[td[\"x\"]]]]"},
        {"<table style=\"float: right\"><td>x</table>", "body[table[tr[td[\"x\"]]]]"},
        {"<table><td><table><td>in</table>out</table>", "body[table[tr[td[table[tr[td[\"in\"]]] \"out\"]]]]"},
        {"<table><tr></tr><tr><td>a</table>", "body[table[tr[] tr[td[\"a\"]]]]"},
        {"<table><tr><td>a</tr><td>b</table>", "body[table[tr[td[\"a\"]] tr[td[\"b\"]]]]"},
        {"<table><td>a</td>b<b>c</b><td>d</table>", "body[\"b<b>c\" table[tr[td[\"a\"] td[\"d\"]]]]"},
        {"<table><td><b>a<td>b</table>c", "body[table[tr[td[\"<b>a\"] td[\"b\"]]] \"c\"]"},
        {"<table><td>a", "body[table[tr[td[\"a\"]]]]"},
        {"<table>", "body[table[]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckedParse(c.in), c.want) << c.in;
    // A table ends the link before it.
    EXPECT_EQ(Parse("<a href=u>x<table><td>y</table>z"), "body[\"<u@u>x\" table[tr[td[\"y\"]]] \"z\"]");
}

TEST(HtmlBuilder, ListsToModel)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<UL></UL>x", "body[ul+[] \"x\"]"},
        {"<UL><LI>a<LI>b</UL>", "body[ul+[li/2.3[\"a\"] li/2.3[\"b\"]]]"},
        {"<ul plain><li>a</ul>", "body[ul+[li/2.6[\"a\"]]]"},
        {"<OL START=5 TYPE=a><li>x<li>y</ol>", "body[ol+[li/1.4/e.[\"x\"] li/1.4/f.[\"y\"]]]"},
        {"<ol start=-1><li>x</ol>", "body[ol+[li/1.2/1.[\"x\"]]]"},
        {"<ol start=99999999999><li>x</ol>", "body[ol+[li/1.2/1.[\"x\"]]]"},
        {"<ol start=1e10><li>x</ol>", "body[ol+[li/1.2/1.[\"x\"]]]"},
        {"<ol start=2147483647><li>x<li>y</ol>", "body[ol+[li/1.2/2147483647.[\"x\"] li/1.2/2147483647.[\"y\"]]]"},
        {"<ol start=8388607><li>x<li>y</ol>", "body[ol+[li/1.2/8388607.[\"x\"] li/1.2/8388608.[\"y\"]]]"},
        {"<ul><li>a<ol><li>b</ol>c</ul>", "body[ul+[li/2.3[\"a\" ol+[li/1.2/1.[\"b\"]] \"c\"]]]"},
        {"<dir><li>a</dir><menu><li>b</menu>", "body[dir+[li/2.3[\"a\"]] menu+[li/2.3[\"b\"]]]"},
        {"<dl><dt>t<dd>d</dl>", "body[dl[li/3.6[\"t\"] li/3.6[\"d\"]]]"},
        {"<blockquote>q<li>i</blockquote>", "body[blockquote[\"q\" li/2.1[\"i\"]]]"},
        {"<address>a</address>", "body[address[\"<i>a\"]]"},
        {"<li>a<p>b", "body[li/4.3[\"a\"] p[\"b\"]]"},
        {"<dt>t<dd>d", "body[li/3.3[\"t\"] li/3.3[\"d\"]]"},
        {"<ul><li>a<hr size=3><pre>p</pre></ul>", "body[ul+[li/2.3[\"a\"] hr[rule3] pre[pre\"<10>p\"]]]"},
        {"<ul><li>a<p>b</ul>", "body[ul+[li/2.3[\"a\" p[\"b\"]]]]"},
        {"<table><TD><UL><LI>x</TD><TD>y</table>", "body[table[tr[td[ul+[li/2.3[\"x\"]]] td[\"y\"]]]]"},
        {"<table><td><ul><li>x<td>y</table>", "body[table[tr[td[ul+[li/2.3[\"x\"]]] td[\"y\"]]]]"},
        {"<ul><li>a<table><td>b</table>c</ul>", "body[ul+[li/2.3[\"a\" table[tr[td[\"b\"]]] \"c\"]]]"},
        {"<ul><li>a", "body[ul+[li/2.3[\"a\"]]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckedParse(c.in), c.want) << c.in;
}

// A handler that starts another parse on the same parser is refused; the running parse goes on.
TEST(HtmlBuilder, AParseStartedFromAHandlerIsRefused)
{
    THtmlParser p;
    TSectionList inner;
    int refused = 0;
    p.OnMeta = [&](TObject*, const std::string&, const std::string&, const std::string&) {
        try {
            p.ParseHTMLText(inner, "<p>inner");
        } catch (const Exception&) {
            ++refused;
        }
    };
    EXPECT_EQ(Parse("<meta name=a><table><td>x</table>y", &p), "body[table[tr[td[\"x\"]]] \"y\"]");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(inner.Count(), 0);
    EXPECT_EQ(Parse("z", &p), "body[\"z\"]"); // the parser is free again
}

// A fault inside a cell ends the parse; what was read stays in the table and the table in the page.
TEST(HtmlBuilder, FaultInsideATableCellKeepsTheTable)
{
    THtmlParser p;
    TSectionList doc;
    doc.OnScript = [](TObject*, const std::string&, const std::string&, std::unique_ptr<char[]>) {
        throw Exception("script fault");
    };
    p.ParseHTMLText(doc, "<table><tr><td>a<td><ul><li>b<script>x</script>c</ul></table>d");
    EXPECT_EQ(p.Fault, "script fault");
    std::string out;
    Compact(doc, out);
    EXPECT_EQ(out, "body[table[tr[td[\"a\"] td[ul+[li/2.3[\"b\"]]]]]]");
}

TEST(HtmlBuilder, SelectOptionsAndTextAreaContent)
{
    const std::string longText(300, 'x');
    struct Case {
        std::string in, model, log;
    } cases[] = {
        {"<SELECT><OPTION SELECTED VALUE=1> One <OPTION>Two</SELECT>z", "body[\"{2}z\"]", "[One|1|*][Two|]!"},
        {"<select>lost<option>a</option>between<option value=v>b  c</select>", "body[\"{2}\"]", "[a|][b c|v]!"},
        {"<select></select>", "body[\"{2}\"]", "!"},
        {"<select><option>" + longText + "<option value=" + longText + ">y", "body[\"{2}\"]",
         "[" + longText.substr(0, 255) + "|][y|" + longText.substr(0, 255) + "]!"},
        // Symbols of the enclosing construct end the list and stay current.
        {"<select><option>a<p>b", "body[\"{2}\" p[\"b\"]]", "[a|]!"},
        {"<nobr><select><option>a</select>b c</nobr>", "body[\"{6}b_c\"]", "[a|]!"},
        {"<textarea><b>x</b> &lt;&amp;</textarea>z", "body[\"{2}z\"]", "{<b>x</b> <&}!"},
        {"<textarea>a\r\nb\nc\rd</textarea>", "body[\"{2}\"]", "{a }{b }{c }{d}!"},
        {"<textarea wrap=OFF>a\r\nb\nc\rd</textarea>", "body[\"{2}\"]", "{a\r\n}{b\r\n}{c\r\n}{d}!"},
        {"<textarea>a</TEXTAREA >b", "body[\"{2}b\"]", "{a}!"},
        {"<textarea>a</textareax></textarea\tjunk>b", "body[\"{2}b\"]", "{a</textareax>}!"},
        {"<textarea><!-- c -->a</select><p>b", "body[\"{2}\"]", "{a</select><p>b}!"},
        {"<textarea>a<", "body[\"{2}\"]", "{a<}!"},
        {"<textarea></textarea>", "body[\"{2}\"]", "!"},
    };
    for (const Case& c : cases) {
        TLoggingHost host;
        TStateCheckingParser p;
        p.Input = c.in;
        TSectionList doc;
        doc.Host = &host;
        p.ParseHTMLText(doc, c.in);
        std::string model;
        Compact(doc, model);
        EXPECT_EQ(model, c.model) << c.in;
        EXPECT_EQ(host.Log, c.log) << c.in;
        EXPECT_EQ(p.Reads, 1) << c.in;
        EXPECT_TRUE(p.Fault.empty()) << c.in << ": " << p.Fault;
    }
}

// Pages kept with the dump of the model they build (DumpDocument); KOVRA_WRITE_DUMPS=1 rewrites them.
TEST(HtmlBuilder, FixturePagesMatchTheirDumps)
{
    for (const char* name : {"mixed", "xhtml", "manpage", "tablelist"}) {
        const std::string base = std::string(KOVRA_TEST_DATA) + "/html/model/" + name;
        THtmlParser p;
        TSectionList doc;
        p.ParseHTMLFile(doc, base + ".html");
        const std::string dump = "title " + p.Title + "\n" + DumpDocument(doc);
        if (std::getenv("KOVRA_WRITE_DUMPS")) {
            TFileStream out(base + ".dump", fmCreate);
            out.WriteBuffer(dump.data(), static_cast<int32_t>(dump.size()));
            continue;
        }
        TFileStream in(base + ".dump", fmOpenRead);
        std::string want(static_cast<std::size_t>(in.Size()), '\0');
        in.ReadBuffer(want.data(), static_cast<int32_t>(want.size()));
        EXPECT_EQ(dump, want) << name;
    }
}

// Committed pages of the shapes real pages come in (frame sets, scripts and styles holding markup, broken
// entities and attributes, unclosed and misnested elements, forms, a comment left open): each parses to its
// end, or stops at a fault of the page where the table says so, never at one of the parser's own.
TEST(HtmlBuilder, FixturePagesParseToTheirEndOrAFaultOfThePage)
{
    struct Row {
        const char* Page;
        bool StopsAtAFaultOfThePage;
    };
    const Row rows[] = {
        {"pages/frames", false}, {"pages/scripts", false},    {"pages/entities", false},   {"pages/unclosed", false},
        {"pages/forms", false},  {"pages/attributes", false}, {"pages/opencomment", true}, {"model/mixed", false},
        {"model/xhtml", false},  {"model/manpage", false},    {"model/tablelist", false},
    };
    for (const Row& row : rows) {
        const std::string path = std::string(KOVRA_TEST_DATA) + "/html/" + row.Page + ".html";
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        THtmlParser p;
        TSectionList doc;
        EXPECT_NO_THROW(p.ParseHTMLFile(doc, path)) << row.Page;
        EXPECT_EQ(!p.Fault.empty(), row.StopsAtAFaultOfThePage) << row.Page << ": " << p.Fault;
        EXPECT_EQ(p.FaultInPage, row.StopsAtAFaultOfThePage) << row.Page << ": " << p.Fault;
        EXPECT_GT(doc.Count(), 0) << row.Page;
    }
}

// An extra beside the committed pages: every page under /usr/share/doc parses to its end or stops at a
// fault of the page; a parse that an exception of the parser's own ended fails. It says how many pages it
// saw (a machine without pages passes).
TEST(HtmlBuilder, RealPagesParse)
{
    namespace fs = std::filesystem;
    int pages = 0, pageFaults = 0, parserFaults = 0;
    std::error_code ec;
    const auto start = std::chrono::steady_clock::now();
    for (auto it =
             fs::recursive_directory_iterator("/usr/share/doc", fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = it->path();
        std::error_code kindError; // a dangling link is no page, and no reason to stop the walk
        if (!it->is_regular_file(kindError) || (path.extension() != ".html" && path.extension() != ".htm"))
            continue;
        THtmlParser p;
        TSectionList doc;
        try {
            p.ParseHTMLFile(doc, path.string());
        } catch (const std::exception& e) {
            ADD_FAILURE() << path << ": " << e.what();
        }
        ++pages;
        if (!p.Fault.empty()) {
            ++(p.FaultInPage ? pageFaults : parserFaults);
            EXPECT_TRUE(p.FaultInPage) << path << ": " << p.Fault;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%d pages under /usr/share/doc parsed in %.2f s: %d stopped at a fault of the page, %d at a "
        "fault of the parser\n",
        pages, seconds, pageFaults, parserFaults);
}

} // namespace

// An ID no rule names is left out of an element's cascade; rules that name an element's ID, as the
// element or as an ancestor, match it all the same, also a rule read after the element was opened.
TEST(HtmlBuilder, RulesMatchTheIDsTheyName)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<style>#x { font-weight: bold }</style><span id=x>a</span><span id=y>b</span><span>c</span>",
         "body[\"<b>a<>bc\"]"},
        {"<style>#box b { text-decoration: underline }</style><div id=box><b>a</b></div><div id=other><b>b</b></div>"
         "<div><b>c</b></div>",
         "body[div[\"<bu>a\"] div[\"<b>b\"] div[\"<b>c\"]]"},
        {"<style>div#box span i { font-weight: bold }</style><div id=box><span id=s><i>a</i></span></div>"
         "<div id=s><span id=box><i>b</i></span></div>",
         "body[div[\"<bi>a\"] div[\"<i>b\"]]"},
        {"<div id=box><i>a</i><style>#box i { font-weight: bold }</style><i>b</i></div><div id=box><i>c</i></div>"
         "<div id=other><i>d</i></div>",
         "body[div[\"<i>a<bi>b\"] div[\"<bi>c\"] div[\"<i>d\"]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.in), c.want) << c.in;
}

// Elements alike take an earlier element's cascade, and the copy an attribute's change of it gave. Checked
// against a fresh cascade of every element that would take one and a fresh copy of every change taken (none
// may differ), and the model built with the results taken is the model built without.
TEST(HtmlBuilder, ElementsAlikeShareTheirCascadeOnlyWhereItIsTheSame)
{
    struct Row {
        const char* Why;
        const char* Page;
        int MinTaken;       // results taken at least, without checking
        int MinChanges = 0; // changed copies taken at least
    };
    const Row rows[] = {
        {"list items alike", "<ul><li>a<li>b<li>c</ul><ul><li>d<li>e</ul>", 4},
        {"links, each with its link, hover and visited entries",
         "<style>a:hover { color: red } a { text-decoration: none }</style><p><a href=1>x</a> <a href=2>y</a> "
         "<a href=3 class=k>z</a> <a href=4>w</a></p>",
         8},
        {"a descendant rule tells a P inside a DIV from one outside",
         "<style>div p { color: red } div.box p { color: blue }</style><p>a</p><div><p>b</p><p>c</p></div>"
         "<div class=box><p>d</p></div><p>e</p><div><p>f</p></div>",
         3},
        {"classes and ids tell elements apart",
         "<style>.a { color: red } #x { color: blue } p.b { font-weight: bold }</style><p class=a>1<p class=b>2"
         "<p id=x>3<p class=a>4<p>5<p class=b>6",
         2},
        {"a rule added between two elements",
         "<p class=x><b>a</b></p><style>.x { color: blue } b { color: red }</style><p class=x><b>b</b></p>", 0},
        {"attributes change a parent after its cascade",
         "<font color=red><b>a</b></font><font color=blue><b>b</b></font><font size=5><b>c</b></font>"
         "<p align=center><i>d</i></p><p><i>e</i></p>",
         2},
        {"STYLE attributes, equal and not",
         "<p style=\"color: red\"><b>a</b></p><p style=\"color: red\"><b>b</b></p><p style=\"color: blue\">"
         "<b>c</b></p><p style=\"color: red; margin-top: 2px\"><b>d</b></p><p><b>e</b></p>",
         2},
        {"an element closed out of order changes the ancestors of those above it",
         "<style>font em { color: red }</style><i><font><u><em>x</em></font><em>y</em></u></i>"
         "<i><font><u><em>z</em></u></font></i>",
         1},
        {"a character set read between two elements",
         "<font></font><meta http-equiv=content-type content=\"text/html; charset=windows-1251\"><font>x</font>", 0},
        {"cells, headers and nested lists",
         "<table><tr><th>h<td>a<td>b<tr><th align=left>i<td>c<td>d</table><ul><li>x<ul><li>y<li>z</ul>"
         "<li>w<ul><li>v</ul></ul>",
         4},
        {"cells take their alignment, a background or none",
         "<table><tr><th>h<td>a<td>b<tr><th>i<td style=\"background-color: red\">c<td>d<td bgcolor=blue>e"
         "<td style=\"background-color: red\">f<th style=\"text-align: right\">g<th>j</table>",
         4, 6},
        {"FONT attributes, alike and not, one after another",
         "<font color=red size=5><b>a</b></font><font color=red size=5><b>b</b></font><font color=red size=3>"
         "<b>c</b></font><font color=blue size=5><b>d</b></font><font size=5 color=red face=Arial><b>e</b></font>"
         "<font color=#ff0000 size=5><b>f</b></font>",
         2, 3},
        {"list types",
         "<ol type=a><li>x</ol><ol type=a><li>y</ol><ol type=i><li>z</ol><ol style=\"list-style-type: disc\" "
         "type=a><li>w</ol><ol><li>v</ol>",
         2, 1},
        {"anchors told apart only by IDs no rule names, and one a rule names",
         "<style>#named { color: red } #box b { color: blue }</style><h2><a href=#1 id=one>1</a></h2>"
         "<h2><a href=#2 id=two>2</a></h2><h2><a href=#3 id=named>3</a></h2><h2><a id=box>4</a></h2>",
         7},
    };
    for (const Row& row : rows) {
        THtmlParser checked;
        checked.Cascades.Checking = true;
        TSectionList checkedDoc;
        checked.ParseHTMLText(checkedDoc, row.Page);
        EXPECT_EQ(checked.Cascades.Disagreed, 0u) << row.Why;

        THtmlParser sharing;
        TSectionList doc;
        sharing.ParseHTMLText(doc, row.Page);
        EXPECT_EQ(DumpDocument(doc), DumpDocument(checkedDoc)) << row.Why;
        EXPECT_GE(sharing.Cascades.Taken, static_cast<uint64_t>(row.MinTaken)) << row.Why;
        EXPECT_EQ(sharing.Cascades.Taken, checked.Cascades.Agreed) << row.Why;
        EXPECT_GE(sharing.Cascades.ChangesTaken, static_cast<uint64_t>(row.MinChanges)) << row.Why;

        THtmlParser changes;
        changes.Cascades.CheckingChanges = true;
        TSectionList changesDoc;
        changes.ParseHTMLText(changesDoc, row.Page);
        EXPECT_EQ(changes.Cascades.Disagreed, 0u) << row.Why;
        // The checking parse finds the same kept changes as the sharing one (their slots follow the
        // entries' chain numbers, not where the entries were allocated) and checks every one of them.
        EXPECT_EQ(changes.Cascades.Agreed, sharing.Cascades.ChangesTaken) << row.Why;
        EXPECT_EQ(DumpDocument(changesDoc), DumpDocument(checkedDoc)) << row.Why;
    }
}
