// What a highlighter may offer beside its token scan: the state a line ends in, found without cutting the
// line into tokens. The editor computes the line-start states of a whole text this way when the
// highlighter offers it.
#pragma once

#include "editor/store/ybRange.h"

#include <string_view>

class TybLineStateScan {
public:
    // The state after Text (one line without line breaks, or the rest of one) scanned from state Start:
    // exactly what SetRange(Start), SetLineView(Text, LineIndex, false), NextToEol and GetRange give. The
    // highlighter's current line and state are left undefined, as after any scan; Text is read in place
    // and need not outlive the call.
    virtual TybRange ScanLineState(TybRange Start, std::string_view Text, int LineIndex) = 0;

protected:
    ~TybLineStateScan() = default;
};
