// The list-file editor window; keeps its placement in the program ini.
#include "app/TemplatesF.h"

#include "app/KovraU.h"
#include "app/core/UserListFiles.h"
#include "app/qzFormIni.h"
#include "controls/tavRoundedButton.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Clipboard.h"

// Set by the constructor and cleared in FormDestroy only while it still points at this window, so
// a later window is never cleared by an earlier one's destruction.
TTemplatesF* TemplatesF = nullptr;

TTemplatesF::TTemplatesF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("FormCreate", &TTemplatesF::FormCreate);
    RegisterHandler("FormDestroy", &TTemplatesF::FormDestroy);
    RegisterHandler("OKClick", &TTemplatesF::OKClick);
    RegisterHandler("CancelClick", &TTemplatesF::CancelClick);
    RegisterHandler("PasteLineClick", &TTemplatesF::PasteLineClick);
    RegisterHandler("PasteAutoselectClick", &TTemplatesF::PasteAutoselectClick);
    BindField(editor, "editor");
    RegisterRoundedButton();
    ReadForm(TKovraF::FormFile("TemplatesF.form"));
    TemplatesF = this;
}

void TTemplatesF::FormCreate(TObject*) { TqzFormIni(nullptr).LoadPlacement(*this); }

void TTemplatesF::FormDestroy(TObject*)
{
    TKovraF::SaveAtExit([this] { TqzFormIni(nullptr).SavePlacement(*this); });
    if (TemplatesF == this)
        TemplatesF = nullptr;
}

// mrOk ends ShowModal in a way EditListFile treats as a request to save; any other result ends its
// loop without saving.
void TTemplatesF::OKClick(TObject*) { SetModalResult(mrOk); }

void TTemplatesF::CancelClick(TObject*) { SetModalResult(mrCancel); }

void TTemplatesF::PasteLineClick(TObject*) { editor->ReplaceSelection(CompactLineBreaks(Clipboard().AsText())); }

void TTemplatesF::PasteAutoselectClick(TObject*)
{
    const std::string text = Clipboard().AsText();
    // An empty clipboard leaves the selection as it is, whereas PasteLineClick replaces it even
    // with nothing.
    if (!text.empty())
        editor->ReplaceSelection(AutoselectLines(text));
}

void TTemplatesF::TrimTrailingEmptyLines()
{
    TStrings& lines = editor->Lines();
    // Deletion stops at the first non-empty line from the end, so "a", "", "b", "", "" becomes
    // "a", "", "b"; an editor holding only empty lines ends with none.
    while (lines.Count() > 0 && lines[lines.Count() - 1].empty())
        lines.Delete(lines.Count() - 1);
}
