// The object tree window; keeps its placement and the tree settings in the program ini.
#include "app/TreeF.h"

#include "app/IniFiles32.h"
#include "app/KovraU.h"
#include "app/qzFormIni.h"

TTreeF* TreeF = nullptr;

TTreeF::TTreeF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("FormCreate", &TTreeF::FormCreate);
    RegisterHandler("FormDestroy", &TTreeF::FormDestroy);
    ReadForm(TKovraF::FormFile("TreeF.form"));
    TreeF = this;
}

void TTreeF::FormCreate(TObject*)
{
    TqzFormIni(nullptr).LoadPlacement(*this);
    // The tree file and the auto-show flag belong to the main window's state; the tree window reads them.
    if (KovraF && !KovraF->IniName.empty()) {
        TIniFile32 file(KovraF->IniName);
        KovraF->TreeFile = file.ReadString("Settings", "Tree", "");
        KovraF->ShowTree = file.ReadBool("Settings", "showTree", false);
        KovraF->TreeFileLoaded = true;
    }
}

void TTreeF::FormDestroy(TObject*)
{
    if (KovraF && KovraF->TreeFileLoaded)
        TKovraF::SaveAtExit([] { TIniFile32(KovraF->IniName).WriteBool("Settings", "showTree", KovraF->ShowTree); });
    TKovraF::SaveAtExit([this] { TqzFormIni(nullptr).SavePlacement(*this); });
    if (TreeF == this)
        TreeF = nullptr;
}

void TTreeF::LoadTree(const std::string&) {}
