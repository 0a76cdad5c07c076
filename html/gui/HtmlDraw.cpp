// Small drawing routines of the viewer: word-wrapped alternate text, 3-D edges of table borders,
// printed form-control frames and text extents.
#include "html/gui/HtmlDraw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Graphics.h"

namespace {

void FillSolid(TCanvas& Canvas, TColor Color, int L, int T, int R, int B)
{
    if (R <= L || B <= T)
        return;
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Color);
    Canvas.FillRect(TRect{L, T, R, B});
}

} // namespace

void WrapTextInRect(TCanvas& Canvas, int X, int Y, int Right, int Bottom, std::string_view Text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < Text.size()) {
        while (i < Text.size() && Text[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < Text.size() && Text[j] != ' ')
            ++j;
        if (j > i)
            words.push_back(Text.substr(i, j - i));
        i = j;
    }
    if (words.empty())
        return;
    // An over-long word makes a line of its own all the same: the rectangle clips it, so the text never
    // runs out of the box it is written in.
    Canvas.SaveDC();
    const auto restore = OnScopeExit([&Canvas] { Canvas.RestoreDC(-1); });
    Canvas.IntersectClipRect(X, Y, Right, Bottom);
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.SetTextAlign(0); // top-left (the saved state brings the caller's back)
    const int lineHeight = Canvas.TextHeight("A");
    const int width = Right - X;
    // Every line takes at least one word, so the loop ends even when nothing fits.
    for (std::size_t w = 0; w < words.size();) {
        std::string line(words[w++]);
        while (w < words.size()) {
            std::string longer = line + ' ' + std::string(words[w]);
            if (Canvas.TextWidth(longer) > width)
                break;
            line = std::move(longer);
            ++w;
        }
        if (Y + lineHeight > Bottom)
            break;
        Canvas.TextOut(X, Y, line);
        Y += lineHeight;
    }
}

void Draw3DRect(const T3DRectStyle& Document, TCanvas& Canvas, int X1, int Y1, int X2, int Y2, bool Raised)
{
    // Edges far outside the drawable area are cut to a margin round it (where nothing shows), so that
    // huge frames cost nothing and tall printed pages keep their lower edges.
    constexpr int Margin = 200;
    const TRect area = Canvas.ClipRect();
    Y1 = std::max(Y1, area.Top - Margin);
    Y2 = std::min(Y2, area.Bottom + Margin);
    if (Y2 < Y1)
        return;
    TColor topLeft, bottomRight;
    if (Document.Printing && Canvas.Monochrome()) {
        topLeft = bottomRight = clBlack;
    } else {
        // Document colours may carry the palette flag (0x2000000): only red, green and blue count.
        const bool whiteBack = Document.Printing || (ColorToRGB(Document.Background) & 0xFFFFFF) == clWhite;
        const TColor light = whiteBack ? clSilver : clBtnHighlight;
        topLeft = Raised ? light : clBtnShadow;
        bottomRight = Raised ? clBtnShadow : light;
    }
    const TColor oldColor = Canvas.Brush()->Color();
    const TBrushStyle oldStyle = Canvas.Brush()->Style();
    FillSolid(Canvas, topLeft, X1, Y1, X2 - 1, Y1 + 1); // top
    FillSolid(Canvas, topLeft, X1, Y1, X1 + 1, Y2 - 1); // left
    FillSolid(Canvas, bottomRight, X1, Y2 - 1, X2, Y2); // bottom
    FillSolid(Canvas, bottomRight, X2 - 1, Y1, X2, Y2); // right
    Canvas.Brush()->SetColor(oldColor);
    Canvas.Brush()->SetStyle(oldStyle);
}

void DrawFormControlRect(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, bool Raised)
{
    FillSolid(Canvas, clWhite, X1, Y1, X2 - 1, Y2 - 1);
    if (Canvas.Monochrome()) {
        Canvas.Brush()->SetColor(clBlack);
        Canvas.FrameRect(TRect{X1, Y1, X2 - 1, Y2 - 1});
        return;
    }
    const TColor topLeft = Raised ? clSilver : clBtnShadow;
    const TColor bottomRight = Raised ? clBtnShadow : clSilver;
    FillSolid(Canvas, topLeft, X1, Y1, X2 - 1, Y1 + 2);
    FillSolid(Canvas, topLeft, X1, Y1, X1 + 2, Y2 - 1);
    FillSolid(Canvas, bottomRight, X1, Y2 - 3, X2 - 1, Y2 - 1);
    FillSolid(Canvas, bottomRight, X2 - 3, Y1, X2 - 1, Y2 - 1);
}

int TextExtentX(TCanvas& Canvas, std::string_view Text, int Len)
{
    const std::size_t n = Len <= 0 ? 0 : std::min(Text.size(), static_cast<std::size_t>(Len));
    return Canvas.TextWidth(Text.substr(0, n));
}
