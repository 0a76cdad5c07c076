// The regular-expression replace dialog; shown modally by Search > regExpr Replace.
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TreReplaceF : public TForm {
public:
    explicit TreReplaceF(TComponent* AOwner);
    ~TreReplaceF() override;
    // Every showing starts in the text to find, selected, wherever the last one left the focus.
    void FormShow(TObject* Sender);

    TEdit* repFind = nullptr;
    TEdit* repReplace = nullptr;
};

extern TreReplaceF* reReplaceF;
