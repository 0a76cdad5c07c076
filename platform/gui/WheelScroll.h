// Scrolling the view of a list or a tree by a wheel turn.
#pragma once

#include "platform/gui/Controls.h"

// Scrolls the view of a scrolling control (a list, a tree) by a wheel turn (WheelDelta in 120ths of a notch,
// the system's lines per notch). False for a control without such a view.
bool WheelScrollView(TControl& Control, int WheelDelta);
