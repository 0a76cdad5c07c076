// Panels on the platform: the printed picture of a panel window.
#include "html/gui/FormControls.h"
#include "html/gui/HtmlDraw.h"
#include "platform/gui/Graphics.h"

// Draws a visible panel as a black-outlined box in the panel's colour with AltText wrapped 15
// pixels inside it, then puts back the brush colour and style and the pen colour it changed.
void TPanelObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    if (!Panel || !Panel->FVisible)
        return;
    // The canvas may be shared with other printed objects, so its brush and pen are saved here and
    // put back at the end.
    const TColor brushColor = Canvas.Brush()->Color(), penColor = Canvas.Pen()->Color();
    const TBrushStyle brushStyle = Canvas.Brush()->Style();
    Canvas.Pen()->SetColor(clBlack);
    Canvas.Brush()->SetColor(Panel->Color());
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Rectangle(X, Y, X + ObjWidth, Y + ObjHeight);
    WrapTextInRect(Canvas, X + 15, Y + 15, X + ObjWidth - 15, Y + ObjHeight - 15, AltText);
    Canvas.Brush()->SetColor(brushColor);
    Canvas.Brush()->SetStyle(brushStyle);
    Canvas.Pen()->SetColor(penColor);
}
