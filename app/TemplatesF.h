// The list-file editor window; keeps its placement in the program ini.
#pragma once

#include "platform/gui/Forms.h"

class TTemplatesF : public TForm {
public:
    explicit TTemplatesF(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void OKClick(TObject* Sender);
    void CancelClick(TObject* Sender);
};

extern TTemplatesF* TemplatesF;
