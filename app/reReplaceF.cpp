// The regular-expression replace dialog; shown modally by Search > regExpr Replace.
#include "app/reReplaceF.h"

#include "app/KovraU.h"

TreReplaceF* reReplaceF = nullptr;

TreReplaceF::TreReplaceF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("FormShow", &TreReplaceF::FormShow);
    BindField(repFind, "repFind");
    BindField(repReplace, "repReplace");
    ReadForm(TKovraF::FormFile("reReplaceF.form"));
    // Set only after ReadForm returns, so a description that fails to load leaves the global
    // unset.
    reReplaceF = this;
}

TreReplaceF::~TreReplaceF()
{
    // A dialog that is no longer the current one leaves the global alone.
    if (reReplaceF == this)
        reReplaceF = nullptr;
}

void TreReplaceF::FormShow(TObject*)
{
    repFind->SetFocus();
    repFind->SelectAll();
}
