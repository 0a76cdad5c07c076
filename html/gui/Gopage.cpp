// The go-to-page dialog of the print preview.
#include "html/gui/Gopage.h"

#include "html/gui/PrintStatusForm.h"
#include "platform/core/ShortCut.h"

// Builds the go-to-page dialog from its form file, clears the global pointer when that dialog is
// destroyed, selects the page number on entry and turns Enter into a click on OK.
TGoPageForm* GoPageForm = nullptr;

TGoPageForm::TGoPageForm(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("PageNumEnter", &TGoPageForm::PageNumEnter);
    RegisterHandler("PageNumKeyDown", &TGoPageForm::PageNumKeyDown);
    BindField(Bevel1, "Bevel1");
    BindField(PageNum, "PageNum");
    BindField(OKBtn, "OKBtn");
    BindField(CancelBtn, "CancelBtn");
    ReadForm(HtmlFormFile("GoPageF.form"));
}

TGoPageForm::~TGoPageForm()
{
    // Only the global's own dialog clears it, so destroying another instance, such as the
    // preview's, leaves the global pointer alone.
    if (GoPageForm == this)
        GoPageForm = nullptr;
}

void TGoPageForm::PageNumEnter(TObject*) { PageNum->SelectAll(); }

void TGoPageForm::PageNumKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_RETURN) {
        Key = 0;
        OKBtn->Click();
    }
}
