// Small drawing routines of the viewer: word-wrapped alternate text, 3-D edges of table borders,
// printed form-control frames and text extents.
#pragma once

#include <string_view>

#include "platform/core/Colors.h"

class TCanvas;

// Draws Text word-wrapped into (X, Y, Right, Bottom) with a transparent background: a line holds the
// words that fit Right - X (an over-long word still makes a line of its own, cut at Right); no line is
// drawn whose bottom would pass Bottom, and nothing is drawn outside the rectangle.
void WrapTextInRect(TCanvas& Canvas, int X, int Y, int Right, int Bottom, std::string_view Text);

// The document facts a 3-D edge depends on.
struct T3DRectStyle {
    bool Printing = false;
    TColor Background = clWindow; // the document background (a system colour is resolved)
};

// A one-pixel 3-D edge (table and cell borders); Y1 and Y2 are cut to the canvas's drawable area with a
// margin of 200 pixels, so a page of any height keeps its edges.
void Draw3DRect(const T3DRectStyle& Document, TCanvas& Canvas, int X1, int Y1, int X2, int Y2, bool Raised);

// The frame of a form control drawn when printing: white inside, a black one-pixel frame on a
// monochrome device, else a two-pixel raised or sunken frame.
void DrawFormControlRect(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, bool Raised);

// The width in pixels of the first Len characters of Text.
int TextExtentX(TCanvas& Canvas, std::string_view Text, int Len);
