// The document root's visual operations: a layout on the platform canvas that sizes the form controls,
// restarts the animated pictures on the one animation timer and registers the positions once; a paint
// of the whole document with its deferred pictures; showing, hiding or parking the form controls and
// panels after a scroll; hover tracking for the link and picture under the mouse.
#pragma once

#include "html/DocModel.h"
#include "html/gui/DocPaint.h"
#include "platform/core/Geometry.h"

class TCanvas;

// Lays the document out on Canvas (its fonts, or the metrics source it was given): Y the top,
// AWidth the width, AHeight the height percentages refer to. Result: the height.
int LayoutDocument(TCanvas& Canvas, TSectionList& Document, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs);

// Paints the document at (X, Y) in the clip rectangle (window coordinates; the document's ScrollY is
// subtracted from every document y). Painter collects where the child windows go: apply them with
// Painter.ApplyPlacements() once the paint is over (outside the paint event). PlaceIn (the window's
// whole area) also places the windows standing outside the clip, drawing nothing there. Result: the
// bottom.
int PaintDocument(TDocPainter& Painter, const TRect& Clip, int ClipWidth, int X, int Y, const TRect* PlaceIn = nullptr);

// After a paint that followed a scroll: controls the paint did not place are hidden, or parked out of
// sight while the keyboard focus is in one of the document's controls; panels not placed are hidden.
void ShowControls(TSectionList& Document);
