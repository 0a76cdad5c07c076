// The HTML table dialog (columns, rows, border, width, colour); shown modally by Insert > HTML > Table.
#pragma once

#include "controls/ColorPicker.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <string>

class THTMLTableF1 : public TForm {
public:
    explicit THTMLTableF1(TComponent* AOwner);
    ~THTMLTableF1() override;

    // The markup of the table the dialog describes, every line ending with CR LF.
    std::string GetTableHTML() const;

    TSpinEdit* columns = nullptr;
    TSpinEdit* rows = nullptr;
    TCheckBox* ckBorder = nullptr;
    TCheckBox* ckWidth = nullptr;
    TColorPickerButton* TableColor = nullptr;
};

extern THTMLTableF1* HTMLTableF1;
