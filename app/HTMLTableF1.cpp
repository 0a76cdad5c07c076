// The HTML table dialog (columns, rows, border, width, colour); shown modally by Insert > HTML > Table.
#include "app/HTMLTableF1.h"

#include "app/KovraU.h"
#include "app/core/HtmlTools.h"

THTMLTableF1* HTMLTableF1 = nullptr;

// The color picker is registered and the five members are bound to their control names before
// ReadForm reads the form file; the global then points at this dialog.
THTMLTableF1::THTMLTableF1(TComponent* AOwner) : TForm(AOwner)
{
    RegisterColorPicker();
    BindField(columns, "columns");
    BindField(rows, "rows");
    BindField(ckBorder, "ckBorder");
    BindField(ckWidth, "ckWidth");
    BindField(TableColor, "TableColor");
    ReadForm(TKovraF::FormFile("HTMLTableF1.form"));
    HTMLTableF1 = this;
}

THTMLTableF1::~THTMLTableF1()
{
    // The global is cleared only while it still refers to this dialog, so a pointer to another
    // instance is left in place.
    if (HTMLTableF1 == this)
        HTMLTableF1 = nullptr;
}

std::string THTMLTableF1::GetTableHTML() const
{
    // The table is built from the controls' values at the moment of the call, normally after
    // ShowModal has returned.
    return htmltools::TableHTML(columns->Value(), rows->Value(), TableColor->SelectionColor(), ckBorder->Checked(),
                                ckWidth->Checked());
}
