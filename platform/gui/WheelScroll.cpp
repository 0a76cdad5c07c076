// The view of a scrolling control moves by the system's wheel lines per notch.
#include "platform/gui/WheelScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>

bool WheelScrollView(TControl& Control, int WheelDelta)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(Control.Widget());
    if (!area)
        return false;
    QScrollBar* bar = area->verticalScrollBar();
    const int lines = std::max(1, WheelScrollLines());
    int notches = WheelDelta / 120;
    if (notches == 0)
        notches = WheelDelta > 0 ? 1 : -1;
    for (; notches < 0; ++notches)
        bar->setValue(bar->value() + lines);
    for (; notches > 0; --notches)
        bar->setValue(std::max(0, bar->value() - lines));
    return true;
}
