// The script engine's own error: every compile and run failure the engine raises itself.
#pragma once

#include "platform/core/Exceptions.h"

class EtavScriptError : public Exception {
public:
    using Exception::Exception;
};
