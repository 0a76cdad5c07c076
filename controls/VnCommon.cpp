// Frame drawing, the shared frame behaviour and the small string routines.
#include "controls/VnCommon.h"

#include "platform/gui/AfterPaintHook.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/WheelScroll.h"

#include <algorithm>

namespace {

// A colour pair as DrawSides takes it: first for the left and top lines, second for the right and
// bottom lines.
struct StyleColors {
    TColor first;
    TColor second;
};

// Colours of the single-line styles: groove and status put the shadow first, bump and popup the
// highlight, and every other style (fsFlat) gets the window-frame colour on both.
StyleColors OneLine(TFrameStyle style)
{
    switch (style) {
    case fsGroove:
    case fsStatus: return {clBtnShadow, clBtnHighlight};
    case fsBump:
    case fsPopup: return {clBtnHighlight, clBtnShadow};
    default: return {clWindowFrame, clWindowFrame};
    }
}

// Outer then inner ring of the two-ring styles.
void TwoRings(TFrameStyle style, StyleColors& outer, StyleColors& inner)
{
    // Only the four two-ring styles reach here; any other value falls into the fsButtonDown
    // colours.
    switch (style) {
    case fsRaised:
        outer = {cl3DLight, clBtnText};
        inner = {clBtnHighlight, clBtnShadow};
        break;
    case fsLowered:
        outer = {clBtnShadow, clBtnHighlight};
        inner = {clBtnText, cl3DLight};
        break;
    case fsButtonUp:
        outer = {clBtnHighlight, cl3DDkShadow};
        inner = {cl3DLight, clBtnShadow};
        break;
    default: // fsButtonDown
        outer = {clBtnText, clBtnText};
        inner = {clBtnShadow, clBtnShadow};
        break;
    }
}

void Line(TCanvas& canvas, TColor color, int x1, int y1, int x2, int y2)
{
    canvas.Pen()->SetColor(color);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

} // namespace

// Each drawn side is a one-pixel line along the edge of the original rectangle; for (0,0,10,5)
// with all sides the lines run at x 0, y 0, x 9 and y 4, and (1,1,9,4) comes back.
TRect DrawSides(TCanvas& canvas, TRect rect, TColor first, TColor second, TSides sides)
{
    if (IsRectEmpty(rect))
        return rect;
    // r keeps the original edges so every line spans the whole rectangle while rect shrinks.
    TRect r = rect;
    if (sides & sdLeft) {
        Line(canvas, first, r.Left, r.Top, r.Left, r.Bottom);
        ++rect.Left;
    }
    if (sides & sdTop) {
        Line(canvas, first, r.Left, r.Top, r.Right, r.Top);
        ++rect.Top;
    }
    if (sides & sdRight) {
        Line(canvas, second, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
        --rect.Right;
    }
    if (sides & sdBottom) {
        Line(canvas, second, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
        --rect.Bottom;
    }
    return rect;
}

TRect DrawBorder(TCanvas& canvas, TRect rect, TColor first, TColor second, int count, TSides sides)
{
    // With a count of zero only the pen width is set and the rectangle comes back unchanged.
    canvas.Pen()->SetWidth(1);
    for (int i = 0; i < count; ++i)
        rect = DrawSides(canvas, rect, first, second, sides);
    return rect;
}

TRect DrawBorderSides(TCanvas& canvas, TRect rect, TFrameStyle style, TSides sides)
{
    switch (style) {
    case fsNone: return rect;
    case fsFlat:
    case fsStatus:
    case fsPopup: {
        StyleColors c = OneLine(style);
        return DrawSides(canvas, rect, c.first, c.second, sides);
    }
    case fsLowered:
    case fsRaised:
    case fsButtonDown:
    case fsButtonUp: {
        StyleColors outer{}, inner{};
        TwoRings(style, outer, inner);
        // Each ring shrinks the drawn sides by 1, so these styles return the rectangle 2 pixels
        // smaller on every side drawn.
        rect = DrawBorder(canvas, rect, outer.first, outer.second, 1, sides);
        return DrawBorder(canvas, rect, inner.first, inner.second, 1, sides);
    }
    case fsGroove:
    case fsBump: break;
    }
    // Groove and bump: two offset one-colour rings that together take 2 pixels per drawn side.
    if (IsRectEmpty(rect))
        return rect;
    const StyleColors c = OneLine(style);
    const bool left = sides & sdLeft, top = sides & sdTop, right = sides & sdRight, bottom = sides & sdBottom;
    TRect r = rect;
    // Where a drawn side meets an undrawn one, the corner pixel finishes the groove or bump.
    if (right)
        canvas.SetPixel(r.Right - 1, r.Top, c.second);
    if (top && !right)
        canvas.SetPixel(r.Right - 1, r.Top, c.first);
    if (bottom)
        canvas.SetPixel(r.Left, r.Bottom - 1, c.second);
    if (left && !bottom)
        canvas.SetPixel(r.Left, r.Bottom - 1, c.first);
    if (top && !left)
        canvas.SetPixel(r.Left, r.Top + 1, c.second);
    if (left && !top)
        canvas.SetPixel(r.Left + 1, r.Top, c.second);
    if (bottom && !right)
        canvas.SetPixel(r.Right - 1, r.Bottom - 2, c.first);
    if (right && !bottom)
        canvas.SetPixel(r.Right - 2, r.Bottom - 1, c.first);
    // The second colour goes one pixel right and down, then the first colour at the original place
    // over it, so a groove is shadow over highlight and a bump the reverse.
    ++r.Left;
    ++r.Top;
    DrawSides(canvas, r, c.second, c.second, sides);
    OffsetRect(r, -1, -1);
    DrawSides(canvas, r, c.first, c.first, sides);
    // Only the drawn sides move in; an undrawn side keeps its edge.
    if (left)
        rect.Left += 2;
    if (top)
        rect.Top += 2;
    if (right)
        rect.Right -= 2;
    if (bottom)
        rect.Bottom -= 2;
    return rect;
}

void DrawFrame(TCanvas& canvas, int width, int height, TFrameStyle style, TColor background, TColor frameColor,
               TSides sides)
{
    // A zero width or height draws nothing; the two background rings cover the whole 2-pixel
    // margin, so a frame on fewer sides leaves the rest in the control's colour.
    const TRect r = Rect(0, 0, width, height);
    if (IsRectEmpty(r))
        return;
    DrawBorder(canvas, r, background, background, 2, kAllSides);
    if (style == fsFlat)
        DrawSides(canvas, r, frameColor, frameColor, sides);
    else
        DrawBorderSides(canvas, r, style, sides);
}

int GetMinFontHeight(const TFont& font)
{
    // A temporary canvas measures the font; a cell height of 13 gives 15.
    TCanvas canvas;
    canvas.SetFont(font);
    return canvas.GetTextMetricsWithoutWidest().tmHeight + 2;
}

char LastChar(std::string_view s) { return s.empty() ? '\0' : s.back(); }

int CountChar(char c, std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

// The search starts at start but the prefix always begins at position 0: for "a/b/c" with '/' and
// n 1 from start 3 it is "a/b/". An n of 0 or less never matches and gives the whole string.
std::string PrefixToNthChar(std::string_view s, char c, int n, int start)
{
    std::size_t pos = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
    for (int found = 0; pos < s.size(); ++pos)
        if (s[pos] == c && ++found == n)
            return std::string(s.substr(0, pos + 1));
    return std::string(s);
}

// ---------------------------------------------------------------- the shared frame

// The frame is painted in the control's margin after the control painted itself (a framed widget draws its
// own frame there first; this one goes over it).
TVnFrame::TVnFrame(TWinControl& control)
    : control_(control),
      hook_(std::make_unique<TAfterPaintHook>(control, TAfterPaintHook::psWindow, [this](TCanvas& c) {
          // The hook stays installed; a hidden frame just paints nothing.
          if (visible_)
              Paint(c);
      }))
{}

// Defined here, where TAfterPaintHook is complete, as the unique_ptr needs.
TVnFrame::~TVnFrame() = default;

void TVnFrame::Paint(TCanvas& canvas)
{
    // The control's own colour fills the background rings.
    DrawFrame(canvas, control_.Width(), control_.Height(), style_, control_.Color(), color_, sides_);
}

// A scrolling control lays out its view inside its own frame, so there the margin is a plain frame two pixels
// wide (painted over); other controls take it as contents margins.
void TVnFrame::ApplyMargins() { hook_->SetMargin(visible_ ? 2 : 0); }

void TVnFrame::Repaint()
{
    // An empty Suspended never holds repaints back; while it returns true the invalidation is
    // skipped.
    if (Suspended && Suspended())
        return;
    hook_->Invalidate();
}

void TVnFrame::SetVisible(bool on)
{
    if (on == visible_)
        return;
    visible_ = on;
    // The window is remade: the margin appears or goes.
    ApplyMargins();
}

void TVnFrame::SetStyle(TFrameStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    Repaint();
}

void TVnFrame::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    Repaint();
}

void TVnFrame::SetSides(TSides sides)
{
    if (sides == sides_)
        return;
    sides_ = sides;
    Repaint();
}

void TVnFrame::SetFlat(bool on)
{
    if (on == flat_)
        return;
    flat_ = on;
    // Turning flat on sets the fields directly so only one repaint follows; turning it off keeps
    // the current style, visibility and sides.
    if (on) {
        SetVisible(true);
        sides_ = kAllSides;
        style_ = flatStyle_;
    }
    Repaint();
    // The control repaints too, not only the frame.
    control_.Invalidate();
}

void TVnFrame::SetFlatStyle(TFrameStyle style)
{
    if (style == flatStyle_)
        return;
    flatStyle_ = style;
    Repaint();
}

void TVnFrame::SetFocusStyle(TFrameStyle style)
{
    if (style == focusStyle_)
        return;
    focusStyle_ = style;
    Repaint();
}

void TVnFrame::Update(bool fromMouse, bool entered)
{
    if (fromMouse)
        mouseOver_ = entered;
    else
        focused_ = entered;
    // Without the flat look the flags are still recorded, so they are current when flat is turned
    // on, but nothing repaints.
    if (!flat_)
        return;
    // Both flags count: leaving focus while the pointer stays over the control keeps the focus
    // style.
    style_ = focused_ || mouseOver_ ? focusStyle_ : flatStyle_;
    Repaint();
}

bool WheelScroll(TControl& control, int wheelDelta) { return WheelScrollView(control, wheelDelta); }
