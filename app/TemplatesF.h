// The list-file editor window: an editor for the user's list and settings files, with OK, Cancel and two
// paste buttons; keeps its placement in the program ini.
#pragma once

#include "platform/gui/Forms.h"

class TybCustomEdit;

class TTemplatesF : public TForm {
public:
    explicit TTemplatesF(TComponent* AOwner);
    TybCustomEdit* editor = nullptr;
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void OKClick(TObject* Sender);
    void CancelClick(TObject* Sender);
    // The clipboard's text with its line breaks as "~~" replaces the selection.
    void PasteLineClick(TObject* Sender);
    // The clipboard's lines, each with "=" in front, replace the selection.
    void PasteAutoselectClick(TObject* Sender);
    // Deletes the empty lines at the end of the text.
    void TrimTrailingEmptyLines();
};

extern TTemplatesF* TemplatesF;
