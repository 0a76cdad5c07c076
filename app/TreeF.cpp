// The object tree window: tree files read into the tree with their payloads, and the keys and clicks that
// put names, paths and snippets into the main window's editor.
#include "app/TreeF.h"

#include "app/KovraU.h"
#include "app/core/UserListFiles.h"
#include "app/qzFormIni.h"
#include "controls/obrSplitter.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFiles32.h"
#include "platform/core/ScopeGuard.h"

#include <cstdint>

// Unlike the other windows, the constructor sets this before ReadForm, so it already points at
// this window while the form description is read.
TTreeF* TreeF = nullptr;

namespace {

// Null when the main window does not exist, and then the helpers below do nothing.
TybCustomEdit* MainEditor() { return KovraF ? KovraF->Editor : nullptr; }

void FocusEditor()
{
    if (TybCustomEdit* editor = MainEditor(); editor && editor->CanFocus())
        editor->SetFocus();
}

void ReplaceSelection(const std::string& Text)
{
    if (TybCustomEdit* editor = MainEditor())
        editor->ReplaceSelection(Text);
}

} // namespace

TTreeF::TTreeF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterObrSplitter();
    RegisterHandler("FormCreate", &TTreeF::FormCreate);
    RegisterHandler("FormDestroy", &TTreeF::FormDestroy);
    RegisterHandler("treeDblClick", &TTreeF::treeDblClick);
    RegisterHandler("treeKeyUp", &TTreeF::treeKeyUp);
    RegisterHandler("treeKeyPress", &TTreeF::treeKeyPress);
    RegisterHandler("treeMouseMove", &TTreeF::treeMouseMove);
    BindField(tree, "tree");
    BindField(Label1, "Label1");
    TreeF = this;
    ReadForm(TKovraF::FormFile("TreeF.form"));
}

void TTreeF::FormCreate(TObject*)
{
    TqzFormIni(nullptr).LoadPlacement(*this);
    // The tree file and the auto-show flag belong to the main window's state; the tree window reads them.
    if (!KovraF || KovraF->IniName.empty())
        return;
    TIniFile32 file(KovraF->IniName);
    KovraF->TreeFile = file.ReadString("Settings", "Tree", "");
    KovraF->ShowTree = file.ReadBool("Settings", "showTree", false);
    // Marks that the settings were read, so FormDestroy writes showTree back only when it holds a
    // value read here and not the default.
    KovraF->TreeFileLoaded = true;
    if (KovraF->AutoshowTree1)
        KovraF->AutoshowTree1->SetChecked(KovraF->ShowTree);
    if (!KovraF->TreeFile.empty() && FileExists(KovraF->TreeFile)) {
        // The caption is the file name without its folder and extension, e.g. "c:\x\vcl.tree"
        // gives "vcl".
        SetCaption(ChangeFileExt(ExtractFileName(KovraF->TreeFile), ""));
        LoadTree(KovraF->TreeFile);
    }
    if (KovraF->ShowTree)
        Show();
}

void TTreeF::FormDestroy(TObject*)
{
    if (KovraF && KovraF->TreeFileLoaded)
        TKovraF::SaveAtExit([] { TIniFile32(KovraF->IniName).WriteBool("Settings", "showTree", KovraF->ShowTree); });
    TKovraF::SaveAtExit([this] { TqzFormIni(nullptr).SavePlacement(*this); });
    if (TreeF == this)
        TreeF = nullptr;
}

void TTreeF::LoadTree(const std::string& FileName)
{
    TStringList lines;
    lines.LoadFromFile(FileName);
    const TTreeFile file = ParseTreeLines(lines);
    TTreeNodes* nodes = tree->Items();
    nodes->BeginUpdate();
    {
        // EndUpdate runs even if a node cannot be added, and the block closes before the error
        // check so the tree is updated before the exception leaves.
        const auto endUpdate = OnScopeExit([&] { nodes->EndUpdate(); });
        nodes->Clear();
        payloads_.clear();
        payloads_.reserve(file.Nodes.size());
        // The last node made on each level: a node's parent is the last one a level above it.
        std::vector<TTreeNode*> last;
        for (const TTreeLine& line : file.Nodes) {
            const std::size_t level = static_cast<std::size_t>(line.Level);
            TTreeNode* parent = level == 0 ? nullptr : last[level - 1];
            TTreeNode* node = nodes->AddChildObject(
                parent, line.Caption, reinterpret_cast<void*>(static_cast<std::intptr_t>(payloads_.size())));
            payloads_.push_back(line.Payload);
            last.resize(level + 1);
            last[level] = node;
        }
    }
    // The error is thrown only after the tree holds every parsed node.
    if (!file.Error.empty())
        throw Exception(file.Error + " in " + FileName);
}

std::string TTreeF::Payload(const TTreeNode* Node) const
{
    // A single blank stands for a null node or an index outside payloads_, e.g. index 3 with three
    // payloads.
    if (Node == nullptr)
        return " ";
    const auto index = reinterpret_cast<std::intptr_t>(Node->Data);
    return index >= 0 && static_cast<std::size_t>(index) < payloads_.size() ? payloads_[static_cast<std::size_t>(index)]
                                                                            : std::string(" ");
}

std::string TTreeF::DottedPath(const TTreeNode* Node)
{
    // Walks up to the root, putting each caption in front: root "Form", child "Edit", grandchild
    // "Text" gives "Form.Edit.Text". Node must not be null.
    std::string path;
    while (Node->Parent() != nullptr) {
        path = "." + Node->Text() + path;
        Node = Node->Parent();
    }
    return Node->Text() + path;
}

void TTreeF::treeDblClick(TObject*)
{
    if (const TTreeNode* node = tree->Selected())
        ReplaceSelection(node->Text());
    // Focus returns to the editor even when no node is selected.
    FocusEditor();
}

void TTreeF::treeKeyUp(TObject*, WORD& Key, TShiftState Shift)
{
    // Escape needs no selected node.
    if (Key == VK_ESCAPE) {
        FocusEditor();
        return;
    }
    const TTreeNode* node = tree->Selected();
    if (node == nullptr)
        return;
    if (Key == VK_RETURN) {
        ReplaceSelection(Shift.Contains(ssCtrl) ? DottedPath(node) : node->Text());
        FocusEditor();
    } else if (Key == VK_SPACE) {
        // Space leaves focus in the tree, so several names can be inserted in a row.
        ReplaceSelection(node->Text() + " ");
    }
}

void TTreeF::treeKeyPress(TObject*, char& Key)
{
    const TTreeNode* node = tree->Selected();
    if (Key == ' ') {
        Key = '\0'; // a blank is Space's insertion, not a search in the tree
    } else if (Key == '=' && node) {
        // Zeroed so the tree does not treat the key as a search; the payload goes through
        // InsertSnippet, which places the caret.
        Key = '\0';
        if (KovraF)
            KovraF->InsertSnippet(Payload(node));
    } else if (Key == '.' && node) {
        Key = '\0';
        ReplaceSelection("." + node->Text());
    }
}

void TTreeF::treeMouseMove(TObject*, TShiftState, int X, int Y)
{
    // Empty space under the mouse leaves the label showing the last payload.
    if (const TTreeNode* node = tree->GetNodeAt(X, Y))
        Label1->SetCaption(ExpandLineBreaks(Payload(node)));
}
