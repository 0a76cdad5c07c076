// Fitting a caption into the room a drawn control has for it.
#pragma once

#include <string>

class TCanvas;

// The text cut with "..." so it fits MaxWidth pixels in the canvas's font; the text itself when it fits.
std::string FitWithEllipsis(TCanvas& c, const std::string& text, int maxWidth);
