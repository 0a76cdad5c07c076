// The script output window; keeps its placement in the program ini.
#include "app/ScriptF.h"

#include "app/KovraU.h"
#include "app/qzFormIni.h"

TScriptF* ScriptF = nullptr;

TScriptF::TScriptF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("FormCreate", &TScriptF::FormCreate);
    RegisterHandler("FormDestroy", &TScriptF::FormDestroy);
    ReadForm(TKovraF::FormFile("ScriptF.form"));
    ScriptF = this;
}

void TScriptF::FormCreate(TObject*) { TqzFormIni(nullptr).LoadPlacement(*this); }

void TScriptF::FormDestroy(TObject*)
{
    TKovraF::SaveAtExit([this] { TqzFormIni(nullptr).SavePlacement(*this); });
    if (ScriptF == this)
        ScriptF = nullptr;
}
