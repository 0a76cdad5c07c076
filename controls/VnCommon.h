// Frame drawing for the file-system controls, the frame properties and behaviour they share, and small
// string routines.
//
// Widgets have no non-client area: a control whose frame is visible keeps a 2-pixel margin around its
// contents and paints the frame there (the background colour's two rings, then the frame itself).
#pragma once

#include "platform/core/Colors.h"
#include "platform/core/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TAfterPaintHook;
class TCanvas;
class TControl;
class TFont;
class TWinControl;

enum TFrameStyle { fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup };
enum TSide : unsigned { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = unsigned;
constexpr TSides kAllSides = sdLeft | sdTop | sdRight | sdBottom;

// Rectangles are left, top, right, bottom with right and bottom exclusive. An empty rectangle draws
// nothing and comes back unchanged.

// One ring: left and top in first, right and bottom in second (lines exclude their end point); returns
// the rectangle shrunk by 1 on each side drawn.
TRect DrawSides(TCanvas& canvas, TRect rect, TColor first, TColor second, TSides sides);
// Count rings inside each other.
TRect DrawBorder(TCanvas& canvas, TRect rect, TColor first, TColor second, int count, TSides sides);
// A frame of a style; returns the rectangle inside it.
TRect DrawBorderSides(TCanvas& canvas, TRect rect, TFrameStyle style, TSides sides);
// The frame of a control of width by height: two rings of the background, then the style (fsFlat: one line
// in the frame colour).
void DrawFrame(TCanvas& canvas, int width, int height, TFrameStyle style, TColor background, TColor frameColor,
               TSides sides);
// The font's character cell height plus 2.
int GetMinFontHeight(const TFont& font);

// The last character ('\0' for an empty string).
char LastChar(std::string_view s);
// How often c occurs in s.
int CountChar(char c, std::string_view s);
// s up to and including the n-th c counted from the 1-based position start; the whole of s when there are
// fewer.
std::string PrefixToNthChar(std::string_view s, char c, int n, int start = 1);

// The frame properties of a framed control and their behaviour: the flat look (the style follows focus and
// hover), the margin and the painting. The control forwards its focus, hover and size messages.
class TVnFrame {
public:
    explicit TVnFrame(TWinControl& control);
    ~TVnFrame();
    TVnFrame(const TVnFrame&) = delete;
    TVnFrame& operator=(const TVnFrame&) = delete;

    bool Visible() const noexcept { return visible_; }
    TFrameStyle Style() const noexcept { return style_; }
    TColor Color() const noexcept { return color_; }
    TSides Sides() const noexcept { return sides_; }
    bool Flat() const noexcept { return flat_; }
    TFrameStyle FlatStyle() const noexcept { return flatStyle_; }
    TFrameStyle FocusStyle() const noexcept { return focusStyle_; }
    bool MouseOver() const noexcept { return mouseOver_; }

    void SetVisible(bool on);
    void SetStyle(TFrameStyle style);
    void SetColor(TColor color);
    void SetSides(TSides sides);
    // On: visible, all sides, the flat style.
    void SetFlat(bool on);
    void SetFlatStyle(TFrameStyle style);
    void SetFocusStyle(TFrameStyle style);

    // From the mouse it records whether the pointer is over the control; with the flat look the style
    // becomes the focus style while focused or hovered, else the flat style; then the frame repaints.
    void Update(bool fromMouse, bool entered);
    void Repaint();
    // Frame repaints wait while this is set (the file list while it reads its entries).
    std::function<bool()> Suspended;
    // Paints the frame on a canvas of the control's size (the paint hook calls it).
    void Paint(TCanvas& canvas);

private:
    void ApplyMargins();
    TWinControl& control_;
    std::unique_ptr<TAfterPaintHook> hook_;
    bool visible_ = false;
    TFrameStyle style_ = fsFlat;
    TColor color_ = clBtnShadow;
    TSides sides_ = kAllSides;
    bool flat_ = false;
    TFrameStyle flatStyle_ = fsStatus;
    TFrameStyle focusStyle_ = fsLowered;
    bool mouseOver_ = false;
    bool focused_ = false;
};

// The wheel of the file list, directory list and directory tree: each notch moves the vertical position by
// the system's wheel lines (down adds, up subtracts, stopping at the top). Returns true (handled).
bool WheelScroll(TControl& control, int wheelDelta);
