// The object tree window; keeps its placement and the tree settings in the program ini.
#pragma once

#include "platform/gui/Forms.h"

#include <string>

class TTreeF : public TForm {
public:
    explicit TTreeF(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Fills the tree from a tree file.
    void LoadTree(const std::string& FileName);
};

extern TTreeF* TreeF;
