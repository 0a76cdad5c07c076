// XML trees of the "?" family: nodes with a name, a value and name/value attributes, a two-pass
// reader (tagged lines, then the tree), an indenting writer, paths and filters.
//
// Saving escapes "&", "<", ">", double quotes and control characters (and a blank at either end of a
// text) as references, and loading decodes the five named entities and character references, so that a
// saved tree reads back the same. Deep documents are written, searched and freed without recursion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Variant.h"

namespace script {

// Reading, writing and selecting make the interrupt check (platform/core/Interrupt.h) every so many
// nodes; a load stopped so leaves the tree empty.
inline constexpr std::size_t kCheckNodes = 4096;

class TtavXMLNode;

class TtavXMLAttribute {
public:
    std::string name;
    Variant value;
    TtavXMLNode* owner = nullptr;
};

// One condition of a filter step: "[@name op value]" (attribute) or "[name op value]" (child element).
class TtavXMLFilterAtom {
public:
    std::string name;
    std::string value;
    std::uint8_t op = 0; // 0: exists; 1 eq, 2 ieq, 3 ne, 4 ine, 5 ge, 6 ige, 7 le, 8 ile, 9 gt, 10 igt, 11 lt, 12 ilt
    std::uint8_t attribute = 0; // 1 for "@"

    // The operator test of text against value; numeric tests are false when either is no number.
    bool Test(const std::string& text) const;
};

// A filter built from one step of a filter path: "name", "name[cond][cond]..." or "[cond]...".
class TtavXMLFilter {
public:
    explicit TtavXMLFilter(std::string_view step);
    std::string name;
    std::vector<TtavXMLFilterAtom> conditions;
};

// Parses one condition (without its brackets); false when it does not parse.
bool ParseFilterCondition(std::string_view text, TtavXMLFilterAtom& atom);

class TtavXMLNode {
public:
    TtavXMLNode() = default;
    TtavXMLNode(std::string name, TtavXMLNode* parent) : name(std::move(name)), value(std::string()), parent(parent) {}
    virtual ~TtavXMLNode(); // frees the subtree without recursion
    TtavXMLNode(const TtavXMLNode&) = delete;
    TtavXMLNode& operator=(const TtavXMLNode&) = delete;

    std::string name;
    Variant value{std::string()};
    std::vector<std::unique_ptr<TtavXMLNode>> children;
    std::vector<std::unique_ptr<TtavXMLAttribute>> attributes;
    TtavXMLNode* parent = nullptr;
    std::uint8_t valueKind = 0; // 0 text, 1 character data

    TtavXMLNode* AddChild(std::string childName);
    // Adds a child from the text of a start tag: the name, then name="value" attributes.
    TtavXMLNode* AddChildFromTag(std::string_view tag, bool empty);
    TtavXMLAttribute* AddAttribute(std::string attrName, Variant attrValue);
    TtavXMLAttribute* FindAttribute(std::string_view attrName) const;
    TtavXMLNode* FindChild(std::string_view childName) const;
    void ClearAttributes() { attributes.clear(); }
    void ClearChildren() { children.clear(); }
    // Nothing happens when index is not below the count.
    void DeleteChild(std::size_t index);
    void DeleteAttribute(std::size_t index);
    // The named attribute's value, Null when missing.
    Variant AttributeValue(std::string_view attrName) const;
    // Appends the node as XML at level (two blanks of indent per level); EtavScriptError "string too
    // long" when out would pass maxLength.
    void WriteXML(std::string& out, int level, std::size_t maxLength = std::string::npos) const;

    // Paths: steps separated by "/".
    TtavXMLNode* GetNode(std::string_view path);
    TtavXMLNode* ForceNode(std::string_view path);
    void SetAttributeAt(std::string_view path, const std::string& attrName, const Variant& attrValue);
    TtavXMLAttribute* GetAttributeAt(std::string_view path, std::string_view attrName);
    // Removes the node at path with its subtree; nothing when there is none. The root (a node without
    // a parent) is refused with EtavScriptError.
    void DeleteNodeAt(std::string_view path);
    static void DeleteNode(TtavXMLNode* node);
    void DeleteAttributeAt(std::string_view path, std::string_view attrName);
    // Appends the nodes the filter path selects.
    void SelectNodes(std::string_view path, std::vector<TtavXMLNode*>& result);
    bool MatchFilter(const TtavXMLFilter& filter) const;
};

class TtavXMLTree : public TtavXMLNode {
public:
    explicit TtavXMLTree(std::string treeName) : TtavXMLNode(std::move(treeName), nullptr) {}
    // Replaces the tree by a document's text.
    void LoadFromText(std::string_view text);
    // The children at level 0 (what "save" writes).
    std::string SaveText(std::size_t maxLength = std::string::npos) const;
    // The whole tree inside the root element; empty for an empty tree.
    std::string AsText(std::size_t maxLength = std::string::npos) const;
    int openTags = 0; // start tags met by the last load
    // Takes node (not the root) with its subtree out of the tree at once, then frees them with the
    // interrupt check; stopped, the rest is freed later, as a stopped load's nodes are.
    void DeleteSubtree(TtavXMLNode* node);

private:
    // Frees nodes and their subtrees with the interrupt check; stopped, it leaves the rest in discarded_.
    void FreeChecked(std::vector<std::unique_ptr<TtavXMLNode>> nodes);

    // What a load stopped on the way had read or had still to free: out of the tree at once, freed by the
    // next load or with the tree (the run's data), so that stopping does not wait for the freeing.
    std::vector<std::vector<std::unique_ptr<TtavXMLNode>>> discarded_;
};

// One piece of a document: "TX:", "OT:", "ET:", "CT:" or "CD:" and its text.
struct TaggedLine {
    char kind[4];
    std::string text;
};
// The first pass of reading: a document cut into tagged lines.
std::vector<TaggedLine> CutTaggedLines(std::string_view text);

// The trees of a run by name, ignoring letter case.
class TtavXMLList {
public:
    TtavXMLTree& Tree(const std::string& name);
    void Clear() noexcept { trees_.clear(); }

private:
    std::unordered_map<std::string, std::unique_ptr<TtavXMLTree>> trees_;
};

// Nodes of a subtree (root included), for purging a selection; collected with the interrupt check.
void CollectSubtree(const TtavXMLNode* root, std::vector<const TtavXMLNode*>& nodes);

// A value as the tree keeps it in text: Null and Unassigned are the empty text.
inline std::string ValueString(const Variant& v) { return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString(); }

} // namespace script
