// The script output window; keeps its placement in the program ini.
#pragma once

#include "platform/gui/Forms.h"

class TScriptF : public TForm {
public:
    explicit TScriptF(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
};

extern TScriptF* ScriptF;
