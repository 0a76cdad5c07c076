// The desktop's fonts as fonts of the class library.
#pragma once

#include "platform/gui/Graphics.h"

// The window caption font: the desktop's title font (its general font where it names none) with its italic
// and bold, the name cut to 32 characters.
TFont SystemCaptionFont();
// The general font, for the text of controls: its name and size only.
TFont SystemGeneralFont();
