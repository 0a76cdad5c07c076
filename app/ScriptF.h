// The script output window: shows the result of a script run; keeps its placement in the program ini.
#pragma once

#include "platform/gui/Forms.h"

#include <string>

class TybCustomEdit;
class TqzFormIni;

class TScriptF : public TForm {
public:
    explicit TScriptF(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Escape closes the window, as it does every tool window.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // Replaces the shown text with Text and shows the window.
    void ShowResult(const std::string& Text);

    TybCustomEdit* ybOutput = nullptr;
    TqzFormIni* ini = nullptr;
};

extern TScriptF* ScriptF;
