// The print status window shown while pages are printed or previewed.
#pragma once

#include "platform/gui/Forms.h"

class TPrnStatusForm : public TForm {
public:
    explicit TPrnStatusForm(TComponent* AOwner);
};

extern TPrnStatusForm* PrnStatusForm;
