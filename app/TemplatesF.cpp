// The list-file editor window; keeps its placement in the program ini.
#include "app/TemplatesF.h"

#include "app/KovraU.h"
#include "app/qzFormIni.h"
#include "controls/tavRoundedButton.h"

TTemplatesF* TemplatesF = nullptr;

TTemplatesF::TTemplatesF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("FormCreate", &TTemplatesF::FormCreate);
    RegisterHandler("FormDestroy", &TTemplatesF::FormDestroy);
    RegisterHandler("OKClick", &TTemplatesF::OKClick);
    RegisterHandler("CancelClick", &TTemplatesF::CancelClick);
    RegisterRoundedButton();
    ReadForm(TKovraF::FormFile("TemplatesF.form"));
    TemplatesF = this;
}

void TTemplatesF::FormCreate(TObject*) { TqzFormIni(nullptr).LoadPlacement(*this); }

void TTemplatesF::FormDestroy(TObject*)
{
    TKovraF::SaveAtExit([this] { TqzFormIni(nullptr).SavePlacement(*this); });
    if (TemplatesF == this)
        TemplatesF = nullptr;
}

void TTemplatesF::OKClick(TObject*) { SetModalResult(mrOk); }

void TTemplatesF::CancelClick(TObject*) { SetModalResult(mrCancel); }
