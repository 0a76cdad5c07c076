// The script output window: shows the result of a script run; keeps its placement in the program ini.
#include "app/ScriptF.h"

#include "app/KovraU.h"
#include "app/StandIns.h"
#include "app/qzFormIni.h"
#include "editor/gui/ybCustomEdit.h"

TScriptF* ScriptF = nullptr;

TScriptF::TScriptF(TComponent* AOwner) : TForm(AOwner)
{
    standin::RegisterClasses(); // the placement component's class
    RegisterHandler("FormCreate", &TScriptF::FormCreate);
    RegisterHandler("FormDestroy", &TScriptF::FormDestroy);
    RegisterHandler("FormKeyDown", &TScriptF::FormKeyDown);
    BindField(ybOutput, "ybOutput");
    BindField(ini, "ini");
    ReadForm(TKovraF::FormFile("ScriptF.form"));
    ScriptF = this;
}

void TScriptF::FormCreate(TObject*) { ini->LoadPlacement(*this); }

void TScriptF::FormDestroy(TObject*)
{
    TKovraF::SaveAtExit([this] { ini->SavePlacement(*this); });
    if (ScriptF == this)
        ScriptF = nullptr;
}

void TScriptF::FormKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && Shift.Empty()) {
        Key = 0;
        Close();
    }
}

void TScriptF::ShowResult(const std::string& Text)
{
    ybOutput->SetAllText(Text);
    Show();
}
