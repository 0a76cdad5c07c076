// The record-list family "_name.method" and the XML tree family "?name.method".
#include <unordered_set>

#include "platform/core/FileUtils.h"
#include "platform/core/Interrupt.h"
#include "script/ScriptData.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"

namespace script {

// Frees the whole data set of a run, meaning its record lists, XML trees, paged files and XML
// selection, in one delete.
void DataObjectsDeleter::operator()(DataObjects* data) const noexcept { delete data; }

// Removes from the XML selection every node of the subtree at root and keeps the current node
// selected wherever it survives. Callers run it before a subtree is deleted or a tree is reloaded,
// so the selection never keeps pointers to freed nodes. root must not be null.
void DataObjects::PurgeSelection(const TtavXMLNode* root)
{
    if (selection.empty())
        return;
    if (root->parent == nullptr) {
        // A whole tree: the selection comes from one select on one tree, so its first node tells
        // whether all of it goes.
        const TtavXMLNode* top = selection.front();
        while (top->parent != nullptr)
            top = top->parent;
        // The selection is dropped only when it lies in the tree being replaced. A selection on
        // another tree is left as it was.
        if (top == root) {
            selection.clear();
            // An index of -1 means no current node, so selectget raises until selectfirst or
            // selectnext moves it.
            selectionIndex = -1;
        }
        return;
    }
    // Made beside the selection with the interrupt check and put in place when whole: stopped on the way,
    // the selection and the tree stay as they were.
    std::vector<const TtavXMLNode*> gone;
    // The nodes being dropped go into a hash set first, so each selected node is tested in
    // constant time rather than by scanning the subtree.
    CollectSubtree(root, gone);
    std::unordered_set<const TtavXMLNode*> goneSet;
    goneSet.reserve(gone.size());
    for (std::size_t i = 0; i < gone.size(); ++i) {
        // The check runs once per kCheckNodes items, at indices kCheckNodes-1, 2*kCheckNodes-1 and
        // so on. A throw here leaves the selection untouched.
        if (i % kCheckNodes == kCheckNodes - 1)
            core::CheckInterrupt();
        goneSet.insert(gone[i]);
    }
    // The current node is kept by pointer, so its new index can be found after filtering. An index
    // that is out of range counts as no current node.
    const TtavXMLNode* current = selectionIndex >= 0 && selectionIndex < static_cast<int>(selection.size())
                                     ? selection[selectionIndex]
                                     : nullptr;
    std::vector<TtavXMLNode*> kept;
    int keptIndex = -1;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        if (i % kCheckNodes == kCheckNodes - 1)
            core::CheckInterrupt();
        TtavXMLNode* n = selection[i];
        if (goneSet.count(n))
            continue;
        // For example, a selection [A, B, C] with index 2 (C), where B is dropped, gives kept [A,
        // C] and keptIndex 1. If the current node itself is dropped, keptIndex stays -1.
        if (n == current)
            keptIndex = static_cast<int>(kept.size());
        kept.push_back(n);
    }
    // Both assignments come after the last interrupt check, so the selection is replaced whole or
    // not at all.
    selection = std::move(kept);
    selectionIndex = keptIndex;
}

// Resetting drops every list, tree and paged file and the selection together. The next data word
// then builds a fresh, empty set through Data.
void ClearRunData(ScriptState& s) noexcept { s.data.reset(); }

namespace {

// Builds the run's data objects on first use, so a run that uses no data word allocates none.
DataObjects& Data(ScriptState& s)
{
    if (!s.data)
        s.data.reset(new DataObjects());
    return *s.data;
}

// --- Record lists ---

void RecordList(ScriptState& s, const TAtom& a)
{
    DataObjects& data = Data(s);
    // List gets the list named by the token or makes it. fileName builds
    // "<dsoFolder><delimiter><stored name>.txt" and adds the delimiter only when the folder is
    // non-empty and does not already end in one. An empty folder gives just "<stored name>.txt".
    TtavDSO& list = data.dsoLists.List(a.name);
    const auto fileName = [&] {
        std::string folder = s.dsoFolder;
        if (!folder.empty() && folder.back() != PathDelim)
            folder += PathDelim;
        return folder + data.dsoLists.NameOf(a.name) + ".txt";
    };
    const std::string& m = a.method;
    if (m == "set") {
        // The row is on top of the stack, then the field, then the value, so a script pushes
        // value, field, row in that order.
        const std::string row = s.Pop().AsString();
        const std::string field = s.Pop().AsString();
        const std::string value = s.Pop().AsString();
        list.SetField(value, field, row);
    } else if (m == "get") {
        const std::string row = s.Pop().AsString();
        const std::string field = s.Pop().AsString();
        s.PushText(list.GetField(field, row));
    } else if (m == "load") {
        const std::string content = s.services->LoadFile(fileName());
        // The loaded text is measured against the run's string limit before the list takes it.
        s.CheckLength(content.size());
        list.SetLines(content);
    } else if (m == "save") {
        s.services->SaveFile(fileName(), list.TextChecked());
    } else if (m == "clear") {
        list.Clear();
    } else if (m == "count") {
        s.Push(Variant(list.Count()));
    }
    // any other method does nothing
}

// --- XML trees ---

TtavXMLNode& Selected(DataObjects& data)
{
    // There are three separate errors: nothing was matched, no node is current yet (-1, the state
    // after select or after selectnext runs past the end), and any other bad index.
    if (data.selection.empty())
        throw EtavScriptError("XML selection is empty");
    if (data.selectionIndex == -1)
        throw EtavScriptError("no XML selection selected");
    if (data.selectionIndex < 0 || data.selectionIndex >= static_cast<int>(data.selection.size()))
        throw EtavScriptError("XML selection out of range");
    return *data.selection[static_cast<std::size_t>(data.selectionIndex)];
}

void XmlTree(ScriptState& s, const TAtom& a)
{
    DataObjects& data = Data(s);
    // Tree gets the tree named by the token or makes it. Every method below works on that one
    // tree, while the selection is shared by all trees of the run.
    TtavXMLTree& tree = data.xmlTrees.Tree(a.name);
    const std::string& m = a.method;
    if (m == "set") {
        const std::string path = s.Pop().AsString();
        // The path is on top and the value below it. The value is stored as the Variant it is, not
        // converted to text.
        Variant value = s.Pop();
        tree.ForceNode(path)->value = std::move(value);
    } else if (m == "get") {
        const std::string path = s.Pop().AsString();
        const TtavXMLNode* n = tree.GetNode(path);
        // A missing node reads as an empty string rather than raising. @get does the same for a
        // missing attribute.
        s.Push(n ? n->value : Variant(std::string()));
    } else if (m == "@set") {
        const std::string path = s.Pop().AsString();
        const std::string attribute = s.Pop().AsString();
        const Variant value = s.Pop();
        tree.SetAttributeAt(path, attribute, value);
    } else if (m == "@get") {
        const std::string path = s.Pop().AsString();
        const std::string attribute = s.Pop().AsString();
        const TtavXMLAttribute* at = tree.GetAttributeAt(path, attribute);
        s.Push(at ? at->value : Variant(std::string()));
    } else if (m == "count") {
        // Only direct children of the node at path are counted, and only those whose name equals
        // name exactly. A missing path counts 0.
        const std::string path = s.Pop().AsString();
        const std::string name = s.Pop().AsString();
        int count = 0;
        if (const TtavXMLNode* n = tree.GetNode(path))
            for (const auto& c : n->children)
                count += c->name == name ? 1 : 0;
        s.Push(Variant(count));
    } else if (m == "delete") {
        const std::string path = s.Pop().AsString();
        if (TtavXMLNode* n = tree.GetNode(path)) {
            if (n->parent == nullptr)
                throw EtavScriptError("the root of XML tree " + a.name + " can not be deleted");
            // The selection is purged before DeleteSubtree, while the nodes still exist to be
            // walked.
            data.PurgeSelection(n);
            tree.DeleteSubtree(n);
        }
    } else if (m == "@delete") {
        const std::string path = s.Pop().AsString();
        const std::string attribute = s.Pop().AsString();
        tree.DeleteAttributeAt(path, attribute);
    } else if (m == "load") {
        const std::string file = s.ExpandFolder(s.Pop().AsString());
        // A missing file is reported by name before anything changes. The whole tree (the tree
        // itself is its root node) leaves the selection before LoadFromText replaces its nodes.
        if (!s.services->FileExists(file))
            throw EtavScriptError("File " + file + " does not exist");
        const std::string content = s.services->LoadFile(file);
        data.PurgeSelection(&tree);
        tree.LoadFromText(content);
    } else if (m == "save") {
        const std::string file = s.ExpandFolder(s.Pop().AsString());
        try {
            s.services->SaveFile(file, tree.SaveText(s.limits.maxStringLength));
        } catch (const std::exception&) {
            // Any std::exception from building or writing the text becomes "Can not save", except
            // once the run's time is up. In that case the original exception is passed on
            // unchanged.
            if (s.TimeUp())
                throw; // the time-out, not a failure of the file
            throw EtavScriptError("Can not save to file " + file);
        }
    } else if (m == "astext") {
        s.Push(Variant(tree.AsText(s.limits.maxStringLength)));
    } else if (m == "select") {
        std::string path = s.Pop().AsString();
        // For example, the path item[@id='a'] becomes item[@id="a"] before SelectNodes reads it.
        for (char& c : path)
            if (c == '\'')
                c = '"';
        // A new select always leaves no node current, so a script calls selectfirst or selectnext
        // before selectget.
        data.selection.clear();
        data.selectionIndex = -1;
        tree.SelectNodes(path, data.selection);
        s.Push(Variant(!data.selection.empty()));
    } else if (m == "selectfirst") {
        data.selectionIndex = data.selection.empty() ? -1 : 0;
        s.Push(Variant(!data.selection.empty()));
    } else if (m == "selectnext") {
        // Starting from -1, selectnext moves to 0, so a loop of selectnext after select visits
        // every node. With 2 nodes, index 1 moves to 2, which resets to -1 and pushes false.
        if (!data.selection.empty())
            ++data.selectionIndex;
        if (data.selection.empty() || data.selectionIndex >= static_cast<int>(data.selection.size())) {
            data.selectionIndex = -1;
            s.Push(Variant(false));
        } else {
            s.Push(Variant(true));
        }
    } else if (m == "selectget") {
        s.Push(Selected(data).value);
    } else if (m == "@selectget") {
        const std::string attribute = s.Pop().AsString();
        s.Push(Selected(data).AttributeValue(attribute));
    } else {
        // Unlike the record lists, which ignore unknown methods, an unknown XML method raises.
        throw EtavScriptError("invalid xml method specifier " + m);
    }
}

} // namespace

void DataFamily(ScriptState& s, const TAtom& a)
{
    // The DsoFamily op goes to the record lists. Every other op that reaches here is handled as an
    // XML tree.
    if (a.op == Op::DsoFamily)
        RecordList(s, a);
    else
        XmlTree(s, a);
}

} // namespace script
