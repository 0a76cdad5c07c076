// The regular-expression replace dialog; shown modally by Search > regExpr Replace.
#pragma once

#include "platform/gui/Forms.h"

class TreReplaceF : public TForm {
public:
    explicit TreReplaceF(TComponent* AOwner);
};

extern TreReplaceF* reReplaceF;
