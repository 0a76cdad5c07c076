// The go-to-page dialog of the print preview.
#include "app/GoPageF.h"

#include "app/KovraU.h"

TGoPageForm* GoPageForm = nullptr;

TGoPageForm::TGoPageForm(TComponent* AOwner) : TForm(AOwner)
{
    ReadForm(TKovraF::FormFile("GoPageF.form"));
    GoPageForm = this;
}
