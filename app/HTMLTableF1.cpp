// The HTML table dialog (columns, rows, border, width, colour); shown modally by Insert > HTML > Table.
#include "app/HTMLTableF1.h"

#include "app/KovraU.h"

THTMLTableF1* HTMLTableF1 = nullptr;

THTMLTableF1::THTMLTableF1(TComponent* AOwner) : TForm(AOwner)
{
    ReadForm(TKovraF::FormFile("HTMLTableF1.form"));
    HTMLTableF1 = this;
}
