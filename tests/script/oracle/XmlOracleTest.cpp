// The script's XML reader against libxml2 (installed as a benchmark peer) on random documents: element
// and attribute names with Cyrillic letters of the code page, attributes with references and line breaks,
// text with the predefined entities, character references and references to entities of the internal
// subset, CDATA sections, comments, processing instructions, an XML declaration, CR LF, tabs and deep
// nesting. libxml2 parses the document (in UTF-8); its tree is walked into the reader's pieces (start
// tags, end tags, texts and character data, comments and processing instructions as start tags whose
// text ends at the first blank) and these are put together as the reader puts its own together: the
// reader's tree must be the same, name for name, attribute for attribute and value for value.
// Documents with one random change, which libxml2 mostly refuses, are read too: the reader takes every
// text, and what it saves reads back to the same tree.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "script/tavXMLTree.h"
#include "support/SeededRandom.h"

namespace {

using kovra_test::SeededRandom;
using script::TtavXMLNode;
using script::TtavXMLTree;

// A tree written out with every name, attribute and value, one node a line after its depth, in one pass
// without recursion (documents nest hundreds deep).
std::string Dump(const TtavXMLNode& top)
{
    std::string r;
    std::vector<std::pair<const TtavXMLNode*, int>> stack{{&top, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        r += std::to_string(depth) + " <" + node->name;
        for (const auto& a : node->attributes)
            r += " " + a->name + "=[" + script::ValueString(a->value) + "]";
        r += "> " + std::to_string(node->valueKind) + " [" + script::ValueString(node->value) + "]\n";
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
    return r;
}

// --- Documents ---

class DocumentMaker {
public:
    explicit DocumentMaker(SeededRandom& random) : r_(random) {}

    // A well-formed document in the code page.
    std::string Make()
    {
        entities_.clear();
        std::string d;
        if (r_(3) == 0)
            d += "<?xml version=\"1.0\"?>" + Break();
        if (r_(3) == 0) {
            d += "<!DOCTYPE " + Name() + " [";
            for (int n = 1 + r_(2); n > 0; --n) {
                entities_.push_back("e" + std::to_string(n));
                d += "<!ENTITY " + entities_.back() + " \"v" + std::to_string(n) + "\">";
            }
            d += "]>" + Break();
        }
        if (r_(4) == 0)
            d += Misc() + Break();
        const int deep = r_(40) == 0 ? 200 + r_(200) : 0;
        d += Element(0, deep);
        if (r_(4) == 0)
            d += Break() + Misc();
        return d + Break();
    }

private:
    std::string Name()
    {
        static const char* const kStarts[] = {
            "a", "B", "item", "_x", "\xE8\xEC\xFF", "\xC4\xEE\xEA", "\xB8\xEB\xEA\xE0"};
        static const char* const kMore[] = {"", "", "1", "-2", ".b", "\xE0", "\xDF"};
        return std::string(kStarts[r_(static_cast<int>(std::size(kStarts)))]) +
               kMore[r_(static_cast<int>(std::size(kMore)))];
    }

    std::string Break()
    {
        static const char* const kBreaks[] = {"", "\r\n", "\n", " ", "\r\n  ", "\t", "\r"};
        return kBreaks[r_(static_cast<int>(std::size(kBreaks)))];
    }

    // A piece of character data: letters, blanks, references of every kind, tabs and line breaks.
    std::string Chars(bool attribute)
    {
        std::string s;
        for (int n = r_(7); n > 0; --n) {
            switch (r_(14)) {
            case 0: s += "&amp;"; break;
            case 1: s += "&lt;"; break;
            case 2: s += attribute ? "&quot;" : "&gt;"; break;
            case 3: s += "&apos;"; break;
            case 4: s += "&#1046;"; break;  // a capital Cyrillic letter
            case 5: s += "&#x451;"; break;  // the small letter IO
            case 6: s += "&#x20AC;"; break; // the euro sign, in the code page at 0x88
            case 7: s += r_(2) ? "&#65;" : "&#x004a;"; break;
            case 8:
                s += attribute ? (r_(2) ? "&#10;" : "&#13;") : (r_(2) ? "\r\n" : "\r");
                break; // a line break the attribute keeps
            case 9:
                s += entities_.empty()
                         ? std::string("\t")
                         : "&" + entities_[static_cast<std::size_t>(r_(static_cast<int>(entities_.size())))] + ";";
                break;
            case 10: s += attribute ? "'" : ">"; break;
            default: s += std::string(1, "ab \xE0\xC0\xFF\xB8z1"[r_(9)]); break;
            }
        }
        return s;
    }

    // A comment or processing instruction, whose text holds no "=", quote or ">".
    std::string Misc()
    {
        static const char* const kTexts[] = {"", " note ", "x", "\xEF\xF0\xE8\xEC\xE5\xF0 y", " a\r\nb "};
        const std::string text = kTexts[r_(static_cast<int>(std::size(kTexts)))];
        if (r_(2))
            return "<!--" + text + "-->";
        return "<?pi" + std::string(text.empty() || text[0] == ' ' ? "" : " ") + text + "?>";
    }

    std::string Element(int depth, int deep)
    {
        const std::string name = Name();
        std::string d = "<" + name;
        std::vector<std::string> names;
        for (int n = r_(depth == 0 ? 3 : 4); n > 0; --n) {
            std::string a = Name();
            if (std::find(names.begin(), names.end(), a) != names.end())
                continue;
            names.push_back(a);
            static const char* const kAround[] = {"=", "=", " = ", "\r\n=\t"};
            d += (r_(3) ? " " : "\r\n  ") + a + kAround[r_(4)] + "\"" + Chars(true) + "\"";
        }
        if (deep == 0 && (depth > 5 || r_(5) == 0))
            return d + (r_(2) ? "/>" : " />");
        d += ">";
        const int items = deep > 0 ? 1 : r_(5);
        bool cdata = false; // libxml2 joins sections that follow one another
        for (int i = 0; i < items; ++i) {
            int kind = deep > 0 ? 0 : r_(6);
            if (kind == 1 && cdata)
                kind = 0;
            const std::size_t before = d.size();
            switch (kind) {
            case 0: d += Element(depth + 1, deep > 0 ? deep - 1 : 0); break;
            case 1: d += "<![CDATA[" + std::string(r_(2) ? "x<y>&amp;\r\n\tz" : "\xE0]]") + "]]>"; break;
            case 2: d += Misc(); break;
            default: d += Chars(false); break;
            }
            cdata = kind == 1 || (cdata && d.size() == before);
        }
        return d + "</" + name + Break() + ">";
    }

    SeededRandom& r_;
    std::vector<std::string> entities_;
};

// --- libxml2's tree as the reader's pieces ---

std::string FromXml(const xmlChar* s) { return s ? cp1251::FromUtf8(reinterpret_cast<const char*>(s)) : std::string(); }

// Blanks, tabs and line breaks at the ends removed, and tabs and line breaks inside as blanks.
std::string Clean(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    std::string r = s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    for (char& c : r)
        if (c == '\t' || c == '\n')
            c = ' ';
    return r;
}

class Expected {
public:
    Expected() : tree_("root") {}

    const TtavXMLTree& Build(xmlDocPtr doc, bool declaration)
    {
        current_ = &tree_;
        if (declaration) {
            current_ = current_->AddChild("?xml");
            current_->AddAttribute("version", Variant(std::string("1.0")));
        }
        for (xmlNodePtr n = doc->children; n; n = n->next)
            Node(n);
        return tree_;
    }

private:
    void Text(const std::string& text) { pending_ += text; }
    void Flush()
    {
        const std::string text = Clean(pending_);
        pending_.clear();
        if (!text.empty()) {
            current_->value = Variant(text);
            current_->valueKind = 0;
        }
    }
    void Open(const std::string& name) { current_ = current_->AddChild(name); }

    // A comment or processing instruction read as a start tag: its name ends at the first blank.
    void OpenTag(std::string text)
    {
        text = Clean(text);
        Open(text.substr(0, text.find(' ')));
    }

    void Node(xmlNodePtr n)
    {
        switch (n->type) {
        case XML_TEXT_NODE: Text(FromXml(n->content)); break;
        case XML_ENTITY_REF_NODE: Text("&" + FromXml(n->name) + ";"); break;
        case XML_CDATA_SECTION_NODE: {
            Flush();
            std::string text;
            for (const char c : FromXml(n->content))
                text += c == '\n' ? std::string("\\n ") : c == '\t' ? std::string("\\t ") : std::string(1, c);
            current_->value = Variant(text);
            current_->valueKind = 1;
            break;
        }
        case XML_COMMENT_NODE:
            Flush();
            OpenTag("!--" + FromXml(n->content) + "--");
            break;
        case XML_PI_NODE: {
            Flush();
            const std::string data = FromXml(n->content);
            OpenTag("?" + FromXml(n->name) + (data.empty() ? "" : " " + data) + "?");
            break;
        }
        case XML_DTD_NODE: {
            // "<!DOCTYPE name [<!ENTITY ..." up to the first ">", then each further declaration, nested,
            // and the "]" as the last one's text.
            Open("!DOCTYPE");
            bool first = true;
            for (xmlNodePtr e = n->children; e; e = e->next) {
                if (e->type != XML_ENTITY_DECL)
                    continue;
                if (!first)
                    Open("!ENTITY");
                first = false;
            }
            Text("]>");
            break;
        }
        case XML_ELEMENT_NODE: {
            Flush();
            Open(FromXml(n->name));
            for (xmlAttrPtr a = n->properties; a; a = a->next) {
                std::string value;
                for (xmlNodePtr v = a->children; v; v = v->next)
                    value += v->type == XML_ENTITY_REF_NODE ? "&" + FromXml(v->name) + ";" : FromXml(v->content);
                current_->AddAttribute(FromXml(a->name), Variant(value));
            }
            for (xmlNodePtr c = n->children; c; c = c->next)
                Node(c);
            Flush();
            if (current_->parent)
                current_ = current_->parent;
            break;
        }
        default: break;
        }
    }

    TtavXMLTree tree_;
    TtavXMLNode* current_ = nullptr;
    std::string pending_;
};

struct Doc {
    xmlDocPtr p;
    ~Doc() { xmlFreeDoc(p); }
};

Doc Parse(const std::string& text)
{
    const std::string utf8 = cp1251::ToUtf8(text);
    return {xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE)};
}

// Whether the writer can write every name of the tree: a name that is empty or ends with "/" (which a
// changed document can give) is written as it is and reads back otherwise.
bool NamesWritable(const TtavXMLNode& node)
{
    for (const auto& c : node.children)
        if (c->name.empty() || c->name.back() == '/' || !NamesWritable(*c))
            return false;
    return true;
}

// What the reader saves (the root's elements) reads back to the same elements.
void ExpectSavedReadsBack(const TtavXMLTree& tree, const std::string& document)
{
    TtavXMLTree again("t");
    again.LoadFromText(tree.SaveText());
    std::string want, got;
    for (const auto& c : tree.children)
        want += Dump(*c);
    for (const auto& c : again.children)
        got += Dump(*c);
    ASSERT_EQ(got, want) << document;
}

TEST(XmlOracle, ReaderBuildsTheTreeLibxml2Reads)
{
    SeededRandom random(1);
    DocumentMaker maker(random);
    for (int round = 0; round < 3000; ++round) {
        const std::string document = maker.Make();
        const Doc doc = Parse(document);
        ASSERT_NE(doc.p, nullptr) << document; // the maker writes well-formed documents
        TtavXMLTree tree("t");
        tree.LoadFromText(document);
        Expected expected;
        ASSERT_EQ(Dump(tree), Dump(expected.Build(doc.p, document.starts_with("<?xml")))) << document;
        ExpectSavedReadsBack(tree, document);
    }
}

TEST(XmlOracle, ChangedDocumentsAreReadAndSavedWhole)
{
    SeededRandom random(2);
    DocumentMaker maker(random);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string document = maker.Make();
        // One change: a character dropped, doubled or replaced by one that markup is made of.
        const std::size_t at = static_cast<std::size_t>(random(static_cast<int>(document.size())));
        switch (random(3)) {
        case 0: document.erase(at, 1); break;
        case 1: document.insert(at, 1, document[at]); break;
        default: document[at] = "<>&\"/=]!?-"[random(10)]; break;
        }
        refused += Parse(document).p == nullptr;
        TtavXMLTree tree("t");
        tree.LoadFromText(document);
        if (NamesWritable(tree))
            ExpectSavedReadsBack(tree, document);
    }
    EXPECT_GT(refused, 1000); // most of the changes break the document for libxml2
}

// Trees built by a script (names from the maker's, values and attributes of any printable character, tabs,
// line breaks and blanks at the ends, character data holding "]]>") are saved as XML that libxml2 reads
// without an error, and read back the same.
TEST(XmlOracle, SavedTreesAreXmlAndReadBack)
{
    SeededRandom random(3);
    static const char* const kNames[] = {"a", "B", "item", "_x", "\xE8\xEC\xFF", "\xB8\xEB\xEA\xE0", "n-1.b"};
    const auto name = [&] { return std::string(kNames[random(static_cast<int>(std::size(kNames)))]); };
    const auto text = [&] {
        std::string s;
        for (int n = random(8); n > 0; --n)
            s += "ab <>&\"'\t\r\n]\xE0\xC0\x88\x98\xFF"[random(17)];
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        TtavXMLTree tree("t");
        std::vector<TtavXMLNode*> nodes;
        for (int n = 1 + random(12); n > 0; --n) {
            TtavXMLNode* parent = nodes.empty() || random(3) == 0
                                      ? static_cast<TtavXMLNode*>(&tree)
                                      : nodes[static_cast<std::size_t>(random(static_cast<int>(nodes.size())))];
            if (parent == &tree && !tree.children.empty())
                parent = tree.children.front().get(); // one document element
            TtavXMLNode* node = parent->AddChild(name());
            if (random(2))
                node->value = Variant(random(4) ? text() : text() + "]]>" + text());
            // Character data as it is kept: line breaks and tabs escaped, never empty, and without the "]]>"
            // that would end its section (such a value is written as text).
            const std::string value = script::ValueString(node->value);
            node->valueKind = static_cast<std::uint8_t>(random(3) == 0 && !value.empty() &&
                                                        value.find_first_of("\t\r\n") == std::string::npos &&
                                                        value.find("]]>") == std::string::npos);
            for (int a = random(3); a > 0; --a) {
                const std::string attribute = name();
                if (node->FindAttribute(attribute) == nullptr)
                    node->AddAttribute(attribute, Variant(text()));
            }
            nodes.push_back(node);
        }
        const std::string saved = tree.SaveText();
        ASSERT_NE(Parse(saved).p, nullptr) << saved;
        ExpectSavedReadsBack(tree, saved);
    }
}

} // namespace
