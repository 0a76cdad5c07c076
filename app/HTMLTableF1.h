// The HTML table dialog (columns, rows, border, width, colour); shown modally by Insert > HTML > Table.
#pragma once

#include "platform/gui/Forms.h"

class THTMLTableF1 : public TForm {
public:
    explicit THTMLTableF1(TComponent* AOwner);
};

extern THTMLTableF1* HTMLTableF1;
