/*
 * Shortens text one character at a time from the end until it and "..." fit the width.
 */
#include "controls/TextFit.h"

#include "platform/gui/Graphics.h"

std::string FitWithEllipsis(TCanvas& c, const std::string& text, int maxWidth)
{
    if (c.TextWidth(text) <= maxWidth)
        return text;
    std::string cut = text;
    while (!cut.empty() && c.TextWidth(cut + "...") > maxWidth)
        cut.pop_back();
    return cut + "...";
}
