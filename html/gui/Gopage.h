// The go-to-page dialog of the print preview.
#pragma once

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TGoPageForm : public TForm {
public:
    explicit TGoPageForm(TComponent* AOwner);
    ~TGoPageForm() override;
    // Entering the box selects its text; Enter clicks OK.
    void PageNumEnter(TObject* Sender);
    void PageNumKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    TBevel* Bevel1 = nullptr;
    TSpinEdit* PageNum = nullptr;
    TBitBtn* OKBtn = nullptr;
    TBitBtn* CancelBtn = nullptr;
};

// The go-to-page dialog the program makes at start (the preview makes its own).
extern TGoPageForm* GoPageForm;
