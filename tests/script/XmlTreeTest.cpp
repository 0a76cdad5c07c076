// XML trees "?name.method": the reader, the writer, the methods with the selection, paths and filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

#include <sys/resource.h>
#include <random>

#include "ScriptDataSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/Interrupt.h"
#include "script/ScriptError.h"
#include "script/tavXMLTree.h"
#include "support/Sanitizers.h"

namespace {

using script::TtavXMLNode;
using script::TtavXMLTree;

// name[@a=v...]="value"(children...), with "~" after the value for character data.
std::string Dump(const TtavXMLNode& n)
{
    std::string r = n.name;
    for (const auto& a : n.attributes)
        r += "[@" + a->name + "=" + a->value.AsString() + "]";
    const std::string v = n.value.IsNull() ? "" : n.value.AsString();
    if (!v.empty())
        r += "=" + v + (n.valueKind == 1 ? "~" : "");
    if (!n.children.empty()) {
        r += "(";
        for (size_t i = 0; i < n.children.size(); ++i)
            r += (i ? "," : "") + Dump(*n.children[i]);
        r += ")";
    }
    return r;
}

std::string Read(const std::string& xml)
{
    TtavXMLTree t("t");
    t.LoadFromText(xml);
    return Dump(t);
}

TEST(XmlTree, Reader)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<a><b>x</b><b>y</b></a>", "root(a(b=x,b=y))"},
        {"<e/>", "root(e)"},
        {"<e />", "root(e)"},
        {"<e a=\"1\" b=\"2\"/>", "root(e[@a=1][@b=2])"},
        {"<?xml version=\"1.0\"?><a>t</a>", "root(?xml[@version=1.0](a=t))"},
        {"\xEF\xBB\xBF<a>t</a>", "root(a=t)"}, // a byte order mark is no text
        {"<!-- c --><a/>", "root(!--(a))"},
        {"<p>a<b/>c</p>", "root(p=c(b))"},
        {"<a x='1' y=\"2\">v</a>", "root(a[@x=2]=v)"}, // only double quotes delimit values
        {"<a>  two\r\n\tlines </a>", "root(a=two  lines)"},
        {"", "root"},
        {"  \r\n ", "root"},
        {"just text", "root=just text"},
        {"<a><![CDATA[x<y\r\n\tz]]></a>", "root(a=x<y\\n \\t z~)"},
        {"<a><![cdata[raw]]></a>", "root(a=raw~)"},
        // Entities are decoded: what a save writes reads back the same.
        {"<a t=\"&quot;&amp;\">&lt;b&gt; &#65;&#x42;&apos; &bogus; &#256;</a>",
         "root(a[@t=\"&]=<b> AB' &bogus; &#256;)"},
        // A character reference names a Unicode character: its byte of the code page, or as written when
        // the code page has none (e acute, a C1 control).
        {"<a t=\"&#x451;\">&#1025;&#8470;&#x0000041; &#233;&#150;&#xD800;</a>",
         "root(a[@t=\xB8]=\xA8\xB9"
         "A &#233;&#150;&#xD800;)"},
        // Line ends of any kind read as blanks, in text and in tags.
        {"<a\rb=\"1\">x\ry\nz\r\n\r\nw</a>", "root(a[@b=1]=x y z  w)"},
        // Character data at its edges: empty, a bracket before the end, markup inside.
        {"<a><![CDATA[]]></a><b><![CDATA[x]]]></b><c><![CDATA[<d>&amp;]]></c>", "root(a,b=x]~,c=<d>&amp;~)"},
        // Character references at the edges of the ranges and without their ";".
        {"<a>&#x7F;&#127;&#xA0;&#x10FFFF;&#x110000;&#65 &#x;&#;</a>",
         "root(a=\x7F\x7F\xA0&#x10FFFF;&#x110000;&#65 &#x;&#;)"},
        // Declared entities are not expanded, so a self-referring one costs nothing.
        {"<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>", "root(!DOCTYPE=]>(a=&e;))"},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?><a/>",
         "root(?xml[@version=1.0][@encoding=windows-1251][@standalone=yes](a))"},
        {"<a x=\"1\" x=\"2\"/>", "root(a[@x=1][@x=2])"}, // both kept; lookups find the first
        // Broken input: stray and extra closing tags are ignored at the root, "<" without ">" is skipped,
        // an unterminated section takes the rest.
        {"</a><b/>", "root(b)"},
        {"<a></a></x></y><b/>", "root(a,b)"},
        {"<a>x < y", "root(a=y)"},
        {"<a><![CDATA[open", "root(a=open~)"},
        {"<a\n b=\"1\"\r\n/>", "root(a[@b=1])"},
        {"<a b=\"1>2\">", "root(a=2\">)"},
    };
    for (const auto& [xml, dump] : cases)
        EXPECT_EQ(Read(xml), dump) << xml;
}

TEST(XmlTree, TaggedLines)
{
    std::string r;
    for (const auto& l : script::CutTaggedLines("<?xml?><a>t<b/></a><![CDATA[c]]>"))
        r += std::string(l.kind, 3) + l.text + "|";
    EXPECT_EQ(r, "OT:?xml?|OT:a|TX:t|ET:b/|CT:a|CD:c|");
}

TEST(XmlTree, Writer)
{
    TtavXMLTree t("doc");
    EXPECT_EQ(t.AsText(), "");
    t.LoadFromText("<a k=\"v\"><e/><b>x</b><c><![CDATA[1\r\n2]]></c></a>");
    EXPECT_EQ(t.SaveText(),
              "<a k=\"v\">\r\n  <e />\r\n  <b>\r\n    x\r\n  </b>\r\n  <c>\r\n"
              "    <![CDATA[1\r\n2]]>\r\n  </c>\r\n</a>\r\n");
    EXPECT_EQ(t.AsText().substr(0, 19), "<root>\r\n  <a k=\"v\">");
    // Values that would read back differently are escaped.
    TtavXMLTree u("u");
    u.ForceNode("a")->value = Variant(std::string(" <&\"> \r\n"));
    u.SetAttributeAt("a", "q", Variant(std::string("\"x\"\t")));
    EXPECT_EQ(u.SaveText(), "<a q=\"&quot;x&quot;&#9;\">\r\n  &#32;&lt;&amp;&quot;&gt; &#13;&#10;\r\n</a>\r\n");
    EXPECT_THROW(t.AsText(20), EtavScriptError);
    // Character data holding the end of a section is written as text, so it reads back whole.
    TtavXMLTree c("c");
    c.LoadFromText("<a><![CDATA[x]]></a>");
    c.GetNode("a")->value = Variant(std::string("p]]>q\\n r"));
    EXPECT_EQ(c.SaveText(), "<a>\r\n  p]]&gt;q\\n r\r\n</a>\r\n");
    TtavXMLTree back("c");
    back.LoadFromText(c.SaveText());
    EXPECT_EQ(Dump(back), "root(a=p]]>q\\n r)");
}

// Random trees with awkward texts survive save and load.
TEST(XmlTree, SaveLoadRoundTrip)
{
    std::mt19937 random(20);
    const std::string pieces[] = {"a",  "\"",  "<",     "&",    ">", "\r\n", " ",
                                  "\t", "x y", "&amp;", "\xE9", "'", "]]>",  std::string(1, '\0')};
    const auto text = [&] {
        std::string s;
        for (int i = std::uniform_int_distribution<int>(0, 5)(random); i > 0; --i)
            s += pieces[random() % std::size(pieces)];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        TtavXMLTree t("t");
        std::vector<TtavXMLNode*> nodes{&t};
        for (int i = std::uniform_int_distribution<int>(1, 20)(random); i > 0; --i) {
            TtavXMLNode* n = nodes[random() % nodes.size()]->AddChild("n" + std::to_string(random() % 3));
            n->value = Variant(text());
            if (random() % 2)
                n->AddAttribute("a" + std::to_string(random() % 3), Variant(text()));
            nodes.push_back(n);
        }
        TtavXMLTree back("t");
        back.LoadFromText(t.SaveText());
        t.name = "root";
        ASSERT_EQ(Dump(back), Dump(t)) << t.SaveText();
    }
}

TEST(XmlTree, DeepDocumentsNeedNoRecursion)
{
    const int depth = 200000;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    xml += "<x/>";
    TtavXMLTree t("t");
    t.LoadFromText(xml);
    std::vector<TtavXMLNode*> found;
    t.SelectNodes("//x", found);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_THROW(t.AsText(1 << 20), EtavScriptError); // the indent alone makes the text quadratic
    EXPECT_EQ(t.GetNode("d")->children.size(), 1u);
    TtavXMLNode::DeleteNode(t.GetNode("d"));
    EXPECT_TRUE(t.children.empty());
}

using scripttest::Check;

TEST(XmlTree, Methods)
{
    scripttest::DataScript d;
    d.folder.Write("ab.xml", "<a><b id=\"1\">x</b><b id=\"2\">y</b></a>");
    Check(d, {
                 {"'%ab.xml' ?t.load 'b' 'a' ?t.count", "int 2"},
                 {"'%ab.xml' ?t.load 'a/b[1]' ?t.get", "'y'"},
                 {"'%ab.xml' ?t.load 'id' 'a/b' ?t.@get", "'1'"},
                 {"'%ab.xml' ?t.load 'id' 'a/c' ?t.@get", "''"},
                 {"'%ab.xml' ?t.load 'a/none' ?t.get", "''"},
                 {"1 'b' 'a/none' ?t.count", "int 0"},
                 {"'v' 'x/y' ?t.set 'x/y' ?t.get", "'v'"},
                 {"12 'x' ?t.set 'x' ?T.get", "int 12"},
                 {"'v' 'k' 'x' ?t.@set 'w' 'k' 'x' ?t.@set 'k' 'x' ?t.@get", "'w'"},
                 {"'%ab.xml' ?t.load 'id' 'a/b' ?t.@delete 'id' 'a/b' ?t.@get", "''"},
                 {"'%ab.xml' ?t.load 'a/b' ?t.delete 'b' 'a' ?t.count", "int 1"},
                 {"'%ab.xml' ?t.load '' ?t.delete", "error: the root of XML tree t can not be deleted"},
                 {"'' ?t.delete 1", "int 1"}, // an empty tree: nothing found
                 {"'nofile.xml' ?t.load", "error: File nofile.xml does not exist"},
                 {"?t.frob", "error: invalid xml method specifier frob"},
                 {"?t.astext", "''"},
                 {"'v' 'a' ?Doc.set ?doc.astext", "'<Doc>\r\n  <a>\r\n    v\r\n  </a>\r\n</Doc>\r\n'"},
                 {"'v' 'a' ?t.set 'no/such/dir/f.xml' ?t.save", "error: Can not save to file no/such/dir/f.xml"},
                 // A CDATA value keeps its escapes and its kind when set.
             });
    d.folder.Write("c.xml", "<a><![CDATA[1\r\n2]]></a>");
    EXPECT_EQ(d.Run("'%c.xml' ?t.load 'a' ?t.get"), "'1\\n 2'");
    EXPECT_EQ(d.Run("'%c.xml' ?t.load '3\\n 4' 'a' ?t.set '%c.xml' ?t.save 1"), "int 1");
    EXPECT_EQ(d.folder.Read("c.xml"), "<a>\r\n  <![CDATA[3\r\n4]]>\r\n</a>\r\n");
}

TEST(XmlTree, Selection)
{
    scripttest::DataScript d;
    d.folder.Write("ab.xml", "<a><b id=\"1\">x</b><b id=\"2\">y</b></a>");
    const std::string load = "'%ab.xml' ?t.load ";
    Check(d, {
                 {load + "'a/b' ?t.select", "true"},
                 {load + "'a/c' ?t.select", "false"},
                 {load + "'a/b' ?t.select drop ?t.selectget", "error: no XML selection selected"},
                 {load + "'a/b' ?t.select drop ?t.selectfirst drop ?t.selectget", "'x'"},
                 {load + "'a/b' ?t.select drop ?t.selectfirst drop ?t.selectnext drop ?t.selectget", "'y'"},
                 {load + "'a/b' ?t.select ?t.selectfirst ?t.selectnext ?t.selectnext", "false"},
                 {load + "'a/b' ?t.select ?t.selectfirst ?t.selectnext ?t.selectnext ?t.selectget",
                  "error: no XML selection selected"},
                 {"?t.selectget", "error: XML selection is empty"},
                 {"?t.selectfirst", "false"},
                 {"?t.selectnext", "false"},
                 {load + "'a/b' ?t.select ?t.selectfirst 'id' ?t.@selectget", "'1'"},
                 {load + "'a/b' ?t.select ?t.selectfirst 'no' ?t.@selectget", "null"},
                 {load + "'a/b[@id = \"2\"]' ?t.select ?t.selectfirst ?t.selectget", "'y'"},
                 {load + "\"a/b[@id = '2']\" ?t.select ?t.selectfirst ?t.selectget", "'y'"},
                 // Freed nodes leave the selection; the current node keeps its place or the index goes.
                 {load + "'a/b' ?t.select ?t.selectfirst 'a' ?t.delete ?t.selectget", "error: XML selection is empty"},
                 {load + "'a/b' ?t.select ?t.selectfirst ?t.selectnext 'a/b' ?t.delete ?t.selectget", "'y'"},
                 {load + "'a/b' ?t.select ?t.selectfirst 'a/b' ?t.delete ?t.selectget",
                  "error: no XML selection selected"},
                 {load + "'a/b' ?t.select ?t.selectfirst " + load + "?t.selectget", "error: XML selection is empty"},
                 {load + "'a/b' ?t.select ?t.selectfirst 'v' 'z' ?u.set 'z' ?u.delete ?t.selectget", "'x'"},
             });
}

TEST(XmlPaths, GetAndForce)
{
    TtavXMLTree t("t");
    t.LoadFromText("<a><x/><a>1</a><b/><a>2</a><a>3</a></a>");
    TtavXMLNode* a = t.GetNode("a");
    ASSERT_NE(a, nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"a[end]", "3"}, {"a[0]", "1"},           {"a[2]", "3"}, {"a", "1"},
        {"a[x]", "-"},   {"a[3]", "-"},           {"a[5]", "-"}, {"a[-1]", "-"},
        {"a[", "-"},     {"a[99999999999]", "-"}, {"c", "-"},
    };
    for (const auto& [path, value] : cases) {
        const TtavXMLNode* n = a->GetNode(path);
        EXPECT_EQ(n ? n->value.AsString() : "-", value) << path;
    }
    EXPECT_EQ(a->GetNode(""), a);
    EXPECT_EQ(a->GetNode("x")->GetNode(""), nullptr); // no children: nothing, not even itself
    // Forcing creates each node once; "+" always adds; brackets are part of the name.
    TtavXMLTree f("f");
    EXPECT_EQ(f.ForceNode("p/q"), f.ForceNode("p/q"));
    f.ForceNode("p/+item");
    f.ForceNode("p/+item");
    f.ForceNode("p/item[2]");
    f.ForceNode("p//r");
    EXPECT_EQ(Dump(f), "f(p(q,item,item,item[2],(r)))");
}

TEST(XmlPaths, FilterParse)
{
    const auto parse = [](const char* step) {
        const script::TtavXMLFilter f(step);
        std::string r = f.name;
        for (const auto& c : f.conditions)
            r += "|" + std::string(c.attribute ? "@" : "") + c.name + " " + std::to_string(c.op) + " " + c.value;
        return r;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"b", "b"},
        {"b[@id = 1]", "b|@id 1 1"},
        {"b[@id $eq$ '1']", "b|@id 1 1"},
        {"b[x $ige$ \"M\"]", "b|x 6 M"},
        {"b[@*]", "b|@* 0 "},
        {"b[@* = v]", "b|@* 1 v"},
        {"b[ x ]", "b| x  0 "},
        {"[@a = 1] [c $lt$ 2]", "|@a 1 1|c 11 2"},
        {"b[a $ne$ b]", "b|a 3 b"},
        {"b[a $eq$ x $ne$ y]", "b|a $eq$ x 3 y"}, // the search order decides
        {"b[@a = 1][@b = ''][@c = 3]", "b|@a 1 1"},
        {"b[@a = ']", "b"},
        {"b[@a = 1][", "b|@a 1 1"},
        {"b[]", "b"},
    };
    for (const auto& [step, parsed] : cases)
        EXPECT_EQ(parse(step), parsed) << step;
}

TEST(XmlPaths, OperatorTruthTable)
{
    const TFormatSettings saved = FormatSettings;
    struct Row {
        int op;
        const char* text;
        const char* value;
        bool dot, comma; // result with "." and with "," as the decimal separator
    };
    const Row rows[] = {
        {1, "Ab", "Ab", true, true},  {1, "ab", "Ab", false, false},     {2, "ab", "AB", true, true},
        {3, "ab", "Ab", true, true},  {4, "ab", "AB", false, false},     {5, "10", "9", true, true},
        {6, "10", "9", false, false}, {7, "9", "10", true, true},        {8, "b", "A", false, false},
        {9, "10", "9", true, true},   {10, "10", "9", false, false},     {10, "b", "A", true, true},
        {11, "x", "9", false, false}, {12, "a", "B", true, true},        {9, "2.5", "2", true, false},
        {9, "2,5", "2", false, true}, {11, "1.5", "1.25", false, false}, {5, "", "0", false, false},
        {0, "", "", true, true},
    };
    for (const Row& r : rows) {
        script::TtavXMLFilterAtom atom;
        atom.op = static_cast<std::uint8_t>(r.op);
        atom.value = r.value;
        FormatSettings.DecimalSeparator = '.';
        EXPECT_EQ(atom.Test(r.text), r.dot) << r.op << " " << r.text << " " << r.value;
        FormatSettings.DecimalSeparator = ',';
        EXPECT_EQ(atom.Test(r.text), r.comma) << r.op << " " << r.text << " " << r.value << " (comma)";
    }
    FormatSettings = saved;
}

TEST(XmlPaths, Select)
{
    TtavXMLTree t("t");
    t.LoadFromText(
        "<r><b id=\"1\"><b id=\"2\"/></b><c><b id=\"3\"><k>7</k></b><d id=\"3\"/></c>"
        "<author id=\"1\"/></r>");
    const auto select = [&](const char* path) {
        std::vector<TtavXMLNode*> found;
        t.SelectNodes(path, found);
        std::string r;
        for (const TtavXMLNode* n : found)
            r += n->name + (n->FindAttribute("id") ? n->FindAttribute("id")->value.AsString() : "") + " ";
        return r;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"//b", "b1 b3 "}, // not inside a matched b
        {"r/b", "b1 "},
        {"r/b/b", "b2 "},
        {"r//b", "b1 b3 "},
        {"//b[@id = 3]", "b3 d3 "}, // with conditions the step's name is not compared
        {"//[@id = 3]", "b3 d3 "},
        {"//b[@id = 1]", "b1 author1 "},
        {"//[@id = 1]", "b1 author1 "},
        {"//b[k = 7]", "b3 "},
        {"//b[k $gt$ 6.5]", "b3 "},
        {"//*[@*]", "b1 b3 d3 author1 "},
        {"//[@*]", "b1 b3 d3 author1 "},
        {"//[@* = 3]", "b3 d3 "},
        {"r/c/b/k", "k "},
        {"x", ""},
        {"", ""},
        {"//", ""},
        {"a//b", ""},
        {"r[", "r "},
    };
    for (const auto& [path, result] : cases)
        EXPECT_EQ(select(path), result) << path;
}

// Paths and filters over names and values in the code page's letters: several matches, missing
// steps and attributes, indexes, and the letter case that only a to z may ignore.
TEST(XmlPaths, CyrillicNamesAndValues)
{
    // list, book, Book, title, author, year, none; Pushkin, Gogol (and in small letters), two titles.
    const std::string list = "\xF1\xEF\xE8\xF1\xEE\xEA", book = "\xEA\xED\xE8\xE3\xE0",
                      capital = "\xCA\xED\xE8\xE3\xE0", title = "\xED\xE0\xE7\xE2\xE0\xED\xE8\xE5",
                      author = "\xE0\xE2\xF2\xEE\xF0", year = "\xE3\xEE\xE4", none = "\xF0\xE5\xE4";
    const std::string pushkin = "\xCF\xF3\xF8\xEA\xE8\xED", gogol = "\xC3\xEE\xE3\xEE\xEB\xFC",
                      gogolSmall = "\xE3\xEE\xE3\xEE\xEB\xFC";
    const std::string first = "\xCE\xED\xE5\xE3\xE8\xED", second = "\xCC\xB8\xF0\xF2\xE2\xFB\xE5";
    const auto element = [](const std::string& name, const std::string& attributes, const std::string& inner) {
        return "<" + name + attributes + ">" + inner + "</" + name + ">";
    };
    TtavXMLTree t("t");
    t.LoadFromText(element(
        list, "",
        element(book, " " + author + "=\"" + pushkin + "\" " + year + "=\"1833\"", element(title, "", first)) +
            element(book, " " + author + "=\"" + gogol + "\" " + year + "=\"1842\"", element(title, "", second)) + "<" +
            capital + " " + author + "=\"x\"/>"));
    const auto select = [&](const std::string& path) {
        std::vector<TtavXMLNode*> found;
        t.SelectNodes(path, found);
        std::string r;
        for (const TtavXMLNode* n : found) {
            const script::TtavXMLAttribute* y = n->FindAttribute(year);
            const std::string v = y ? y->value.AsString() : n->value.AsString();
            r += (v.empty() ? "-" : v) + " ";
        }
        return r;
    };
    const std::string books = list + "/" + book;
    const std::pair<std::string, std::string> selects[] = {
        {books, "1833 1842 "}, // the name with a capital letter is another name
        {"//" + title, first + " " + second + " "},
        {books + "/" + title, first + " " + second + " "},
        {books + "[@" + author + " = \"" + gogol + "\"]", "1842 "},
        {books + "[@" + author + " $ieq$ \"" + gogolSmall + "\"]", ""},             // only a to z
        {books + "[@" + author + " $ine$ \"" + gogolSmall + "\"]", "1833 1842 - "}, // any name
        {books + "[@" + year + " $ge$ 1833][@" + year + " $lt$ 1842]", "1833 "},
        {books + "[" + title + " = \"" + second + "\"]", "1842 "},
        {books + "[" + title + "]", "1833 1842 "},
        {books + "[@" + none + "]", ""},
        {books + "[" + none + " = 1]", ""},
        {books + "/" + none, ""},
        {"//[@" + author + "]", "1833 1842 - "},
    };
    for (const auto& [path, result] : selects)
        EXPECT_EQ(select(path), result) << path;
    EXPECT_EQ(t.GetNode(books + "[end]/" + title)->value.AsString(), second);
    EXPECT_EQ(t.GetNode(books + "[2]"), nullptr);
    EXPECT_EQ(t.GetNode(list + "/" + capital + "[0]")->FindAttribute(author)->value.AsString(), "x");
    EXPECT_EQ(t.GetAttributeAt(books + "[1]", year)->value.AsString(), "1842");
    EXPECT_EQ(t.GetAttributeAt(books + "[1]", "\xC3\xEE\xE4"), nullptr); // "year" with a capital
    EXPECT_EQ(t.GetAttributeAt(list + "/" + none, year), nullptr);
}

// The most pages of fresh memory this thread touched between two interrupt checks of a run.
struct FreshPagesBetweenChecks {
    static inline long last = 0, most = 0;
    static long Faults()
    {
        rusage u{};
        ::getrusage(RUSAGE_THREAD, &u);
        return u.ru_minflt;
    }
    static void Check()
    {
        const long now = Faults();
        most = std::max(most, now - last);
        last = now;
    }
};

TEST(XmlTree, LoadingShortLinesTouchesLittleMemoryBetweenChecks)
{
    // Lines shorter than 32 characters ending in a bare LF: joined with CR LF, the text grows by more
    // than a thirty-second. The whole text must not move in one go, past the checks.
    if (kovra_test::kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator touches pages of its own";
    std::string text = "<list>\n";
    while (text.size() < (std::size_t{8} << 20))
        text += "<i>0123456789abcdefghij</i>\n";
    text += "</list>";
    TtavXMLTree tree("x");
    {
        const core::InterruptScope scope(&FreshPagesBetweenChecks::Check);
        FreshPagesBetweenChecks::last = FreshPagesBetweenChecks::Faults();
        tree.LoadFromText(text);
        FreshPagesBetweenChecks::Check();
    }
    ASSERT_EQ(tree.children.size(), 1u);
    EXPECT_GT(tree.children[0]->children.size(), 280000u);
    EXPECT_LT(FreshPagesBetweenChecks::most, 1024) << FreshPagesBetweenChecks::most; // 4 MB; the text is 8 MB
}

} // namespace
