// The object tree window; keeps its placement and the tree settings in the program ini.
#pragma once

#include "platform/gui/Forms.h"

class TTreeF : public TForm {
public:
    explicit TTreeF(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
};

extern TTreeF* TreeF;
