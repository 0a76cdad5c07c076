// The go-to-page dialog of the print preview.
#pragma once

#include "platform/gui/Forms.h"

class TGoPageForm : public TForm {
public:
    explicit TGoPageForm(TComponent* AOwner);
};

extern TGoPageForm* GoPageForm;
