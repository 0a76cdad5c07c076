// XML nodes, the two-pass reader, the writer and node paths.
#include "script/tavXMLTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/Cp1251.h"
#include "platform/core/Interrupt.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "script/ScriptError.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

bool IsEmptyValue(const Variant& v)
{
    // An empty, null or empty-string value counts as no value: WriteXML then writes no text line,
    // and a node with no children as a self-closing tag.
    return v.IsEmpty() || v.IsNull() || (v.VarType() == varString && v.StringRef().empty());
}

// The interrupt checks of reading, writing and selecting: every so many bytes, or nodes.
constexpr std::size_t kCheckBytes = 256 * 1024;

// Refuses to pass maxLength; room for a large text is made with the interrupt check (with a little to
// spare for the short pieces written after it).
void Grow(std::string& out, std::size_t more, std::size_t maxLength)
{
    // The limit is checked before every append and raises with the length the text would reach.
    if (out.size() + more > maxLength)
        throw EtavScriptError("string too long (" + std::to_string(out.size() + more) + " characters)");
    constexpr std::size_t kSpare = 16;
    // The text is moved by hand into at least twice the room, through AppendChecked, only when it
    // is past kCheckBytes and the capacity would not hold the piece plus the spare. Smaller texts
    // grow by the string's own appends.
    if (out.size() + more + kSpare > out.capacity() && out.size() + more > kCheckBytes) {
        std::string grown;
        grown.reserve(std::max(2 * out.capacity(), out.size() + more + kSpare));
        AppendChecked(grown, out);
        out.swap(grown);
    }
}

// "&", "<", ">", double quotes and control characters as references; with edges, also a blank at
// either end (reading trims a text).
std::string Escape(std::string_view s, bool edges)
{
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Single quotes are written as they are; both writers here always put values in double
        // quotes.
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default:
            // A control byte becomes a decimal reference, so a tab gives "&#9;". With edges, a
            // blank at the first or last place becomes "&#32;" so that the trim on reading keeps
            // it.
            if (c < 32 || (c == ' ' && edges && (i == 0 || i + 1 == s.size())))
                r += "&#" + std::to_string(c) + ";";
            else
                r += static_cast<char>(c);
        }
    }
    return r;
}

// The five named entities and the character references whose character the code page holds; anything
// else stays as written.
std::string Decode(std::string_view s)
{
    if (s.find('&') == std::string_view::npos)
        return std::string(s);
    static constexpr struct {
        const char* name;
        char c;
    } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            r += s[i];
            continue;
        }
        const std::string_view rest = s.substr(i + 1);
        bool done = false;
        for (const auto& e : kNamed) {
            if (rest.starts_with(e.name)) {
                r += e.c;
                // i is moved onto the ';' of the name, and the loop's ++i steps past it.
                i += std::strlen(e.name);
                done = true;
                break;
            }
        }
        if (!done && rest.starts_with("#")) {
            // A character reference names a Unicode character: the text holds its byte of the code page.
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            std::size_t j = hex ? 2 : 1;
            char32_t value = 0;
            // At least one digit and a closing ';' are needed, so "&#;" and "&#x;" stay as
            // written. A digit beyond the base, or a value passing 0x10FFFF, stops the parse,
            // which also keeps the sum from overflowing.
            bool ok = j < rest.size() && rest[j] != ';';
            for (; ok && j < rest.size() && rest[j] != ';'; ++j) {
                const int d = HexDigitValue(rest[j]);
                if (d < 0 || d >= (hex ? 16 : 10))
                    ok = false;
                else
                    value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
                ok = ok && value <= 0x10FFFF;
            }
            if (ok && j < rest.size()) {
                // Below 0x80 the value is the byte itself. Higher values go through
                // cp1251::FromUnicode, and a '?' from it is taken as no such character, so the
                // reference is kept. For example, "&#x41;" gives 'A' and moves i by 5, onto the
                // ';'.
                const unsigned char c = value < 0x80 ? static_cast<unsigned char>(value) : cp1251::FromUnicode(value);
                if (value < 0x80 || c != '?') {
                    r += static_cast<char>(c);
                    i += j + 1;
                    done = true;
                }
            }
        }
        // An '&' that starts no known reference is copied, and the text after it is read normally.
        if (!done)
            r += '&';
    }
    return r;
}

// Tag and text pieces: line breaks and tabs as blanks, then trimmed.
std::string Clean(std::string_view s)
{
    // Leading and trailing bytes up to the blank are dropped first; then each CR LF turns into one
    // blank, and each tab into one blank.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    std::string r;
    r.reserve(e - b);
    for (std::size_t i = b; i < e; ++i) {
        if (s[i] == '\r' && i + 1 < e && s[i + 1] == '\n') {
            r += ' ';
            ++i;
        } else {
            r += s[i] == '\t' ? ' ' : s[i];
        }
    }
    return r;
}

// Character data keeps its line breaks and tabs as "\n " and "\t ".
std::string EscapeCData(std::string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The two-character forms end in a blank, which UnescapeCData requires before turning them
        // back into CR LF and a tab.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            r += "\\n ";
            ++i;
        } else if (s[i] == '\t') {
            r += "\\t ";
        } else {
            r += s[i];
        }
    }
    return r;
}

std::string UnescapeCData(std::string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by 'n' or 't' and a blank is undone, so "\n " gives CR LF.
        if (s[i] == '\\' && i + 2 < s.size() && s[i + 2] == ' ' && (s[i + 1] == 'n' || s[i + 1] == 't')) {
            r += s[i + 1] == 'n' ? "\r\n" : "\t";
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Line breaks of any kind as CR LF, as when the file's lines are joined.
std::string JoinLines(std::string_view s)
{
    // The room for the joined text is counted first (a lone CR or LF becomes two characters): a string
    // that grows on the way moves all it holds in one go, past every check.
    std::size_t added = 0;
    // The count is taken in chunks of kCheckBytes with an interrupt check before each, so a long
    // text can be stopped before any copy.
    for (std::size_t at = 0; at < s.size(); at += kCheckBytes) {
        core::CheckInterrupt();
        const std::size_t end = std::min(s.size(), at + kCheckBytes);
        // Each lone LF or lone CR needs one character more; a CR LF pair needs none.
        for (std::size_t i = at; i < end; ++i)
            if (s[i] == '\n')
                added += i == 0 || s[i - 1] != '\r';
            else if (s[i] == '\r')
                added += i + 1 == s.size() || s[i + 1] != '\n';
    }
    std::string r;
    r.reserve(s.size() + added);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The copy checks for an interrupt once per kCheckBytes characters.
        if (i % kCheckBytes == kCheckBytes - 1)
            core::CheckInterrupt();
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            // A break at the very end is dropped, so "a\nb\r\n" becomes "a", CR LF, "b".
            if (i + 1 < s.size())
                r += "\r\n";
        } else {
            r += s[i];
        }
    }
    return r;
}

void AddLine(std::vector<TaggedLine>& lines, const char* kind, std::string text)
{
    TaggedLine line;
    // Four bytes are copied: the three characters of the kind and its terminating zero.
    std::memcpy(line.kind, kind, 4);
    line.text = std::move(text);
    lines.push_back(std::move(line));
}

void AddText(std::vector<TaggedLine>& lines, std::string_view raw)
{
    std::string text = Clean(raw);
    // Text that is only white space, as between tags, adds no line.
    if (!text.empty())
        AddLine(lines, "TX:", std::move(text));
}

// Splits the first step off a path.
void SplitStep(std::string_view path, std::string_view& step, std::string_view& rest, bool& hasRest)
{
    const std::size_t slash = path.find('/');
    step = path.substr(0, slash);
    // A path ending in '/' has an empty rest, so hasRest is false and the step is the last.
    rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    hasRest = !rest.empty();
}

} // namespace

// --- TtavXMLNode ---

TtavXMLNode::~TtavXMLNode()
{
    // Children are freed from a list of their own, and each node's children are moved onto it
    // before the node goes. Deep trees are therefore destroyed without recursion on the native
    // stack.
    std::vector<std::unique_ptr<TtavXMLNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<TtavXMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children)
            pending.push_back(std::move(child));
        node->children.clear();
    }
}

TtavXMLNode* TtavXMLNode::AddChild(std::string childName)
{
    // The new child's parent is this node, and it goes after the existing children.
    children.push_back(std::make_unique<TtavXMLNode>(std::move(childName), this));
    return children.back().get();
}

TtavXMLNode* TtavXMLNode::AddChildFromTag(std::string_view tag, bool empty)
{
    const std::size_t blank = tag.find(' ');
    std::string_view name = tag.substr(0, blank);
    // An empty-element tag without attributes, such as "br/", loses its '/' here; with attributes,
    // the '/' stays in the text after the name.
    if (empty && !name.empty() && name.back() == '/')
        name.remove_suffix(1);
    TtavXMLNode* child = AddChild(std::string(name));
    if (blank == std::string_view::npos)
        return child;
    const std::string_view rest = tag.substr(blank);
    std::size_t i = 0;
    for (;;) {
        // Each attribute is the trimmed text before '=' with the value between the next two double
        // quotes, decoded, so ' id="7" k="a&amp;b"' gives id "7" and k "a&b". A missing '=' or
        // quote ends the list; single quotes are not taken as delimiters.
        const std::size_t eq = rest.find('=', i);
        if (eq == std::string_view::npos)
            break;
        const std::size_t open = rest.find('"', eq + 1);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = rest.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        child->AddAttribute(Trim(rest.substr(i, eq - i)), Variant(Decode(rest.substr(open + 1, close - open - 1))));
        i = close + 1;
    }
    return child;
}

TtavXMLAttribute* TtavXMLNode::AddAttribute(std::string attrName, Variant attrValue)
{
    // Names are not checked for duplicates; FindAttribute then finds the first.
    auto a = std::make_unique<TtavXMLAttribute>();
    a->name = std::move(attrName);
    a->value = std::move(attrValue);
    a->owner = this;
    attributes.push_back(std::move(a));
    return attributes.back().get();
}

TtavXMLAttribute* TtavXMLNode::FindAttribute(std::string_view attrName) const
{
    for (const auto& a : attributes)
        if (a->name == attrName)
            return a.get();
    return nullptr;
}

TtavXMLNode* TtavXMLNode::FindChild(std::string_view childName) const
{
    // The comparison is exact and case-sensitive, and the first child of the name is returned.
    for (const auto& c : children)
        if (c->name == childName)
            return c.get();
    return nullptr;
}

void TtavXMLNode::DeleteChild(std::size_t index)
{
    // An index past the end is ignored. The erased child's subtree is destroyed with it, so
    // pointers into it become invalid.
    if (index < children.size())
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
}

void TtavXMLNode::DeleteAttribute(std::size_t index)
{
    if (index < attributes.size())
        attributes.erase(attributes.begin() + static_cast<std::ptrdiff_t>(index));
}

Variant TtavXMLNode::AttributeValue(std::string_view attrName) const
{
    const TtavXMLAttribute* a = FindAttribute(attrName);
    return a ? a->value : Variant::Null();
}

void TtavXMLNode::WriteXML(std::string& out, int level, std::size_t maxLength) const
{
    struct Frame {
        const TtavXMLNode* node;
        int level;
        bool closing;
    };
    // Writing uses its own stack, so depth is not bounded by the native stack. A node's closing
    // frame is pushed before its children, which are pushed in reverse, so children come out in
    // order and the closing tag follows the last of them.
    std::vector<Frame> stack{{this, level, false}};
    for (std::size_t round = 1; !stack.empty(); ++round) {
        if (round % kCheckNodes == 0)
            core::CheckInterrupt();
        const Frame f = stack.back();
        stack.pop_back();
        const TtavXMLNode& n = *f.node;
        const std::size_t indent = static_cast<std::size_t>(f.level) * 2;
        if (f.closing) {
            Grow(out, indent + n.name.size() + 5, maxLength);
            out.append(indent, ' ').append("</").append(n.name).append(">\r\n");
            continue;
        }
        Grow(out, indent + n.name.size() + 1, maxLength);
        out.append(indent, ' ').append("<").append(n.name);
        for (const auto& a : n.attributes) {
            const std::string v = Escape(ValueString(a->value), false);
            Grow(out, a->name.size() + v.size() + 4, maxLength);
            out.append(" ").append(a->name).append("=\"").append(v).append("\"");
        }
        const bool emptyValue = IsEmptyValue(n.value);
        // A node with neither children nor value is written as one self-closing tag, as in <a
        // x="1" />.
        if (n.children.empty() && emptyValue) {
            Grow(out, 4, maxLength);
            out.append(" />\r\n");
            continue;
        }
        out.append(">\r\n");
        if (!emptyValue) {
            // Character data holding "]]>" would end its section there: it is written as text instead,
            // which reads back whole.
            const std::string text = ValueString(n.value);
            // Only values read from a CDATA section (valueKind 1) are written back as one, with
            // UnescapeCData restoring the line breaks and tabs the reader encoded.
            const std::string v = n.valueKind == 1 && text.find("]]>") == std::string::npos
                                      ? "<![CDATA[" + UnescapeCData(text) + "]]>"
                                      : Escape(text, true);
            // The value goes on its own line, indented one level deeper than its tag.
            Grow(out, indent + v.size() + 4, maxLength);
            out.append(indent + 2, ' ').append(v).append("\r\n");
        }
        stack.push_back({&n, f.level, true});
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            stack.push_back({it->get(), f.level + 1, false});
    }
}

TtavXMLNode* TtavXMLNode::GetNode(std::string_view path)
{
    TtavXMLNode* n = this;
    for (;;) {
        // A node without children gives null, even for an empty path; an empty path on a node with
        // children gives that node.
        if (n->children.empty())
            return nullptr;
        if (path.empty())
            return n;
        std::string_view step, rest;
        bool hasRest = false;
        SplitStep(path, step, rest, hasRest);
        TtavXMLNode* found = nullptr;
        const std::size_t open = step.find('[');
        if (open == std::string_view::npos) {
            found = n->FindChild(step);
        } else {
            const std::string_view name = step.substr(0, open);
            // The index is the text between '[' and the step's last character, so "item[1]" takes
            // the second child named item and "item[end]" the last one.
            const std::string_view index =
                step.size() >= open + 2 ? step.substr(open + 1, step.size() - open - 2) : std::string_view();
            if (index == "end") {
                for (auto it = n->children.rbegin(); it != n->children.rend() && !found; ++it)
                    if ((*it)->name == name)
                        found = it->get();
            } else {
                int i = 0;
                // The index must be below the number of all children, of any name; when fewer
                // children have the name, none is found and the result is null.
                if (!TryStrToInt(index, i) || i < 0 || static_cast<std::size_t>(i) >= n->children.size())
                    return nullptr;
                for (const auto& c : n->children)
                    if (c->name == name && i-- == 0) {
                        found = c.get();
                        break;
                    }
            }
        }
        // The node of the last step is returned whether it has children or not.
        if (found == nullptr || !hasRest)
            return found;
        n = found;
        path = rest;
    }
}

TtavXMLNode* TtavXMLNode::ForceNode(std::string_view path)
{
    TtavXMLNode* n = this;
    for (;;) {
        std::string_view step, rest;
        bool hasRest = false;
        SplitStep(path, step, rest, hasRest);
        TtavXMLNode* child = nullptr;
        // A '+' anywhere in the step is removed from the name and always adds a new child. For
        // example, "list/item+" appends an item under the first list, which is made when there is
        // none.
        const std::size_t plus = step.find('+');
        if (plus != std::string_view::npos) {
            std::string name(step);
            name.erase(plus, 1);
            child = n->AddChild(std::move(name));
        } else {
            child = n->FindChild(step);
            if (child == nullptr)
                child = n->AddChild(std::string(step));
        }
        if (!hasRest)
            return child;
        n = child;
        path = rest;
    }
}

void TtavXMLNode::SetAttributeAt(std::string_view path, const std::string& attrName, const Variant& attrValue)
{
    TtavXMLNode* n = ForceNode(path);
    // The first attribute of the name is overwritten, or one is appended, on a node whose path is
    // made as needed.
    if (TtavXMLAttribute* a = n->FindAttribute(attrName))
        a->value = attrValue;
    else
        n->AddAttribute(attrName, attrValue);
}

TtavXMLAttribute* TtavXMLNode::GetAttributeAt(std::string_view path, std::string_view attrName)
{
    TtavXMLNode* n = GetNode(path);
    return n ? n->FindAttribute(attrName) : nullptr;
}

void TtavXMLNode::DeleteNode(TtavXMLNode* node)
{
    // The tree's root, which has no parent, cannot be deleted. The node is destroyed with its
    // subtree, so the pointer must not be used afterwards; a node not found among its parent's
    // children is left alone.
    TtavXMLNode* parent = node->parent;
    if (parent == nullptr)
        throw EtavScriptError("the root of XML tree " + node->name + " can not be deleted");
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == node) {
            parent->DeleteChild(i);
            return;
        }
}

void TtavXMLNode::DeleteNodeAt(std::string_view path)
{
    if (TtavXMLNode* n = GetNode(path))
        DeleteNode(n);
}

void TtavXMLNode::DeleteAttributeAt(std::string_view path, std::string_view attrName)
{
    TtavXMLNode* n = GetNode(path);
    if (n == nullptr)
        return;
    // Only the first attribute of the name is removed.
    for (std::size_t i = 0; i < n->attributes.size(); ++i)
        if (n->attributes[i]->name == attrName) {
            n->DeleteAttribute(i);
            return;
        }
}

// --- Reading ---

std::vector<TaggedLine> CutTaggedLines(std::string_view text)
{
    std::vector<TaggedLine> lines;
    const std::size_t n = text.size();
    // At most a tag and a text per "<" (and each line takes at least two characters).
    std::size_t tags = 0;
    // The count is taken in chunks of kCheckBytes with an interrupt check before each.
    for (std::size_t at = 0; at < n; at += kCheckBytes) {
        core::CheckInterrupt();
        const std::string_view piece = text.substr(at, kCheckBytes);
        tags += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '<'));
    }
    lines.reserve(std::min(2 * tags + 1, n / 2 + 1));
    std::size_t pos = 0;
    bool closers = true; // false once no ">" is left
    for (std::size_t round = 1; pos < n; ++round) {
        if (round % kCheckNodes == 0)
            core::CheckInterrupt();
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) {
            AddText(lines, text.substr(pos));
            break;
        }
        AddText(lines, text.substr(pos, lt - pos));
        // The opener is compared without regard to case, so "<![cdata[" opens a section too.
        if (n - lt >= 9 && UpperCase(text.substr(lt, 9)) == "<![CDATA[") {
            // An unterminated section takes the rest of the text.
            const std::size_t end = text.find("]]>", lt + 9);
            // The section's text is held in the escaped form of EscapeCData, and the writer undoes
            // it.
            AddLine(lines, "CD:",
                    EscapeCData(
                        text.substr(lt + 9, end == std::string_view::npos ? std::string_view::npos : end - lt - 9)));
            pos = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        // Once a '<' finds no '>', no later '<' can, so the search is skipped for the rest of the
        // text. That '<' is dropped, and what follows it is read as text.
        const std::size_t gt = closers ? text.find('>', lt + 1) : std::string_view::npos;
        if (gt == std::string_view::npos) {
            closers = false;
            pos = lt + 1;
            continue;
        }
        std::string tag = Clean(text.substr(lt + 1, gt - lt - 1));
        // A tag beginning with '/' closes, and its line holds the name without the '/'. A tag
        // ending with '/' is empty, and any other tag opens an element.
        if (!tag.empty() && tag.front() == '/')
            AddLine(lines, "CT:", tag.substr(1));
        else if (!tag.empty() && tag.back() == '/')
            AddLine(lines, "ET:", std::move(tag));
        else
            AddLine(lines, "OT:", std::move(tag));
        pos = gt + 1;
    }
    return lines;
}

void TtavXMLTree::FreeChecked(std::vector<std::unique_ptr<TtavXMLNode>> nodes)
{
    // Stopped: the rest goes with the tree, so that stopping does not wait for the freeing.
    const auto keepRest = OnScopeFailure([&] { discarded_.push_back(std::move(nodes)); });
    for (std::size_t round = 1; !nodes.empty(); ++round) {
        if (round % kCheckNodes == 0)
            core::CheckInterrupt();
        // Each node's children are moved onto the list before the node goes, so every node is
        // freed on its own with no recursion, and an interrupt can come between any two.
        const std::unique_ptr<TtavXMLNode> node = std::move(nodes.back());
        nodes.pop_back();
        for (auto& child : node->children)
            nodes.push_back(std::move(child));
        node->children.clear();
    }
}

void TtavXMLTree::DeleteSubtree(TtavXMLNode* node)
{
    TtavXMLNode* parent = node->parent;
    if (parent == nullptr)
        throw EtavScriptError("the root of XML tree " + node->name + " can not be deleted");
    auto& siblings = parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == node) {
            std::vector<std::unique_ptr<TtavXMLNode>> gone;
            gone.push_back(std::move(*it));
            siblings.erase(it);
            // The node is unlinked from its parent before freeing, so a stop during the free
            // leaves the tree without it.
            node->parent = nullptr;
            FreeChecked(std::move(gone));
            return;
        }
}

void TtavXMLTree::LoadFromText(std::string_view text)
{
    // What the tree held, and what earlier stopped loads left, is freed first.
    while (!discarded_.empty()) {
        std::vector<std::unique_ptr<TtavXMLNode>> nodes = std::move(discarded_.back());
        discarded_.pop_back();
        FreeChecked(std::move(nodes));
    }
    ClearAttributes();
    // A moved-from vector is only valid, not surely empty; clear makes it empty before reading.
    FreeChecked(std::move(children));
    children.clear();
    // Stopped on the way, the tree is left empty rather than half read.
    const auto emptied = OnScopeFailure([this] {
        try {
            discarded_.push_back(std::move(children));
        } catch (const std::bad_alloc&) {
            // No room to keep them for later: ClearChildren frees them now.
        }
        ClearChildren();
        ClearAttributes();
    });
    // A byte order mark marks the encoding; it is no text of the document.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Line breaks are made CR LF before the text is cut, so Clean and EscapeCData see only CR LF
    // pairs.
    const std::vector<TaggedLine> lines = CutTaggedLines(JoinLines(text));
    name = "root";
    // openTags counts every opening tag read, whether or not it is closed later.
    openTags = 0;
    TtavXMLNode* current = this;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % kCheckNodes == kCheckNodes - 1)
            core::CheckInterrupt();
        const TaggedLine& line = lines[i];
        switch (line.kind[0]) {
        case 'O':
            // An opening tag makes a child and descends into it.
            current = current->AddChildFromTag(line.text, false);
            ++openTags;
            break;
        case 'C':
            // kind[0] is 'C' for both closing tags and CDATA lines, and the second character tells
            // them apart. A closing tag returns to the parent whatever its name, so after
            // "<a><b></a>" the next element goes under a.
            if (line.kind[1] == 'T') {
                if (current->parent != nullptr) // a closing tag at the root is ignored
                    current = current->parent;
            } else {
                // A later text or section in the same element replaces the earlier value.
                current->value = Variant(line.text);
                current->valueKind = 1;
            }
            break;
        // An empty-element tag makes a child without descending into it.
        case 'E': current->AddChildFromTag(line.text, true); break;
        default:
            // Plain text is decoded when read; section text is kept in its escaped form.
            current->value = Variant(Decode(line.text));
            current->valueKind = 0;
            break;
        }
    }
}

std::string TtavXMLTree::SaveText(std::size_t maxLength) const
{
    std::string out;
    // The text is saved without the root element: each top child is written at level 0.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i % kCheckNodes == kCheckNodes - 1)
            core::CheckInterrupt();
        children[i]->WriteXML(out, 0, maxLength);
    }
    return out;
}

std::string TtavXMLTree::AsText(std::size_t maxLength) const
{
    // An empty tree gives an empty text, not an empty root element.
    if (children.empty())
        return {};
    // The root element carries the tree's name and attributes, and its children are indented one
    // level.
    std::string out = "<" + name;
    for (const auto& a : attributes)
        out.append(" ").append(a->name).append("=\"").append(Escape(ValueString(a->value), false)).append("\"");
    out.append(">\r\n");
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i % kCheckNodes == kCheckNodes - 1)
            core::CheckInterrupt();
        children[i]->WriteXML(out, 1, maxLength);
    }
    Grow(out, name.size() + 5, maxLength);
    out.append("</").append(name).append(">\r\n");
    return out;
}

// --- TtavXMLList ---

TtavXMLTree& TtavXMLList::Tree(const std::string& treeName)
{
    // Names are keyed upper-cased, so names differing only in case share one tree. That tree keeps
    // the spelling of its first request and stays at the same address while held in the map.
    std::unique_ptr<TtavXMLTree>& t = trees_[AnsiUpperCase(treeName)];
    if (!t)
        t = std::make_unique<TtavXMLTree>(treeName);
    return *t;
}

void CollectSubtree(const TtavXMLNode* root, std::vector<const TtavXMLNode*>& nodes)
{
    // Every node of the subtree, root first, is appended to nodes without clearing it. Children
    // are pushed in order and taken from the back, so later siblings come out before earlier ones.
    std::vector<const TtavXMLNode*> stack{root};
    for (std::size_t round = 1; !stack.empty(); ++round) {
        if (round % kCheckNodes == 0)
            core::CheckInterrupt();
        const TtavXMLNode* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        for (const auto& c : n->children)
            stack.push_back(c.get());
    }
}

} // namespace script
