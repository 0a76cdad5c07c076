// Fuzz target: arbitrary bytes as an XML document for the script's trees: load, whole text, save and
// load again. A tree whose names the writer can express must save the same text after the reload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/PasString.h"
#include "script/ScriptError.h"
#include "script/tavXMLTree.h"

namespace {

constexpr std::size_t kMaxText = 4u << 20; // the indent makes deep documents' texts quadratic

bool PlainName(const std::string& name)
{
    if (name.empty() || UpperCase(name).starts_with("![CDATA["))
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == '/' || c == '"' || c == '=')
            return false;
    return true;
}

bool PlainNames(const script::TtavXMLNode& root)
{
    std::vector<const script::TtavXMLNode*> nodes;
    script::CollectSubtree(&root, nodes);
    for (const script::TtavXMLNode* n : nodes) {
        if (n != &root && !PlainName(n->name))
            return false;
        for (const auto& a : n->attributes)
            if (!PlainName(a->name))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    script::TtavXMLTree tree("t");
    tree.LoadFromText(text);
    std::string saved;
    try {
        (void)tree.AsText(kMaxText);
        saved = tree.SaveText(kMaxText);
    } catch (const EtavScriptError&) {
        return 0; // too long to write
    }
    script::TtavXMLTree again("t");
    again.LoadFromText(saved);
    if (PlainNames(tree) && again.SaveText(kMaxText) != saved)
        __builtin_trap();
    return 0;
}
