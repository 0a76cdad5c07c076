// The object tree window: a tree of names read from a tree file, each node with an optional snippet; keys
// and clicks put a node's name, its dotted path or its snippet into the main window's editor. Keeps its
// placement and the tree settings in the program ini.
#pragma once

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <string>
#include <vector>

class TTreeF : public TForm {
public:
    explicit TTreeF(TComponent* AOwner);
    TTreeView* tree = nullptr;
    TLabel* Label1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Fills the tree from a tree file; a node's "===" payload goes to the payload list and leaves its
    // caption. A depth error is raised after the nodes read before it are shown with their payloads.
    void LoadTree(const std::string& FileName);
    // The payload of a node (a single blank when it has none, or for no node).
    std::string Payload(const TTreeNode* Node) const;
    // The node's dotted path from its top-level node ("TForm.Show").
    static std::string DottedPath(const TTreeNode* Node);

    void treeDblClick(TObject* Sender);
    // Esc, Ctrl+Enter, Enter and Space.
    void treeKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    // "=" inserts the node's snippet, "." a dot and the node's name (by the character typed, so any
    // keyboard layout works).
    void treeKeyPress(TObject* Sender, char& Key);
    void treeMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

private:
    std::vector<std::string> payloads_; // by the node's place in the file
};

extern TTreeF* TreeF;
