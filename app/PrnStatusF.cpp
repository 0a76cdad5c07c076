// The print status window shown while pages are printed or previewed.
#include "app/PrnStatusF.h"

#include "app/KovraU.h"

TPrnStatusForm* PrnStatusForm = nullptr;

TPrnStatusForm::TPrnStatusForm(TComponent* AOwner) : TForm(AOwner)
{
    ReadForm(TKovraF::FormFile("PrnStatusF.form"));
    PrnStatusForm = this;
}
