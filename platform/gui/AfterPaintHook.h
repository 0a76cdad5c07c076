// TAfterPaintHook: drawing over a control the platform's widget paints (a frame in its margin, an outline over
// a tree's items).
#pragma once

#include "platform/gui/Controls.h"

#include <functional>
#include <memory>

// While it lives, each time the surface of Control has painted itself, Paint runs with a canvas on the whole
// surface, drawing over what was painted. The surface is the control's window (with its margin), or its
// client area (the view of a scrolling control such as a list or a tree).
class TAfterPaintHook {
public:
    enum TSurface { psWindow, psClient };
    TAfterPaintHook(TControl& Control, TSurface Surface, std::function<void(TCanvas&)> Paint);
    ~TAfterPaintHook();
    TAfterPaintHook(const TAfterPaintHook&) = delete;
    TAfterPaintHook& operator=(const TAfterPaintHook&) = delete;

    // Repaints the surface (and so runs Paint again).
    void Invalidate();
    // Keeps a margin of Width pixels around the control's content for Paint to draw in: a scrolling control
    // lays its view out inside a plain frame that wide, others keep their children inside it. 0 gives the
    // control its own frame and margins back.
    void SetMargin(int Width);

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};
