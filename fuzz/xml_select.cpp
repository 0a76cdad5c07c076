// Fuzz target: a filter path, a NUL byte, then an XML document. The path selects, finds, forces and
// deletes on the tree; every selected node must belong to the tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptError.h"
#include "script/tavXMLTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string path = input.substr(0, nul);
    script::TtavXMLTree tree("t");
    tree.LoadFromText(nul == std::string::npos ? std::string() : input.substr(nul + 1));
    std::vector<script::TtavXMLNode*> found;
    tree.SelectNodes(path, found);
    for (const script::TtavXMLNode* n : found) {
        const script::TtavXMLNode* up = n;
        while (up->parent != nullptr)
            up = up->parent;
        if (up != &tree || n == &tree)
            __builtin_trap();
        (void)n->MatchFilter(script::TtavXMLFilter(path));
    }
    (void)tree.GetNode(path);
    (void)tree.GetAttributeAt(path, "a");
    tree.SetAttributeAt(path, "a", Variant(std::string("v")));
    if (tree.GetNode(path) != nullptr && tree.GetNode(path) != &tree)
        tree.DeleteNodeAt(path);
    tree.DeleteAttributeAt(path, "a");
    return 0;
}
