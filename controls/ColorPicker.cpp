// The colour picker button: a speed button with a colour indicator and a drop-down part that opens the
// pop-up.
#include "controls/ColorPicker.h"

#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

#include <algorithm>
#include <vector>

TColorPickerButton::TColorPickerButton(TComponent* AOwner)
    : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>())
{
    // Starts at 45 by 22 pixels, so with the default 15-pixel drop-down part the main face covers
    // x 0 to 30.
    SetBounds(0, 0, 45, 22);
    SetColor(clBtnFace);
    // Clicks come from the button's own press and release rules.
    ClicksOnRelease = false;
    // The pop-up is built once here and lives as long as the button, so setters such as
    // SetCustomText can reach popup_ without a null check.
    popup_ = std::make_unique<TColorPopup>(this);
    // A change made to the bitmap returned by Glyph() repaints the button. The lambda captures
    // this, which holds because glyph_ is owned by the button and dies with it.
    glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TColorPickerButton::~TColorPickerButton()
{
    // Clears the open flag before the pop-up is destroyed, so DroppedDown() reads false from then
    // on. The reset runs in the body, before any member is destroyed.
    droppedDown_ = false;
    popup_.reset();
}

void TColorPickerButton::SetSelectionColor(TColor Value)
{
    // Returns early on an equal value, so OnChange fires only on a real change and a pop-up
    // reporting the colour it already has does not echo.
    if (selectionColor_ == Value)
        return;
    selectionColor_ = Value;
    Invalidate();
    // An open pop-up follows the new colour at once. A closed one gets it when
    // SetDroppedDown(true) opens it.
    if (droppedDown_)
        popup_->SetSelectedColor(Value);
    if (OnChange)
        OnChange(this);
}

void TColorPickerButton::SetCustomText(const std::string& Value)
{
    if (customText_ == Value)
        return;
    customText_ = Value;
    // Calls AdjustLayout on every real change because these texts and the system colour switch
    // change which cells the pop-up lays out.
    popup_->AdjustLayout();
}

void TColorPickerButton::SetDefaultText(const std::string& Value)
{
    if (defaultText_ == Value)
        return;
    defaultText_ = Value;
    popup_->AdjustLayout();
}

void TColorPickerButton::SetShowSystemColors(bool Value)
{
    if (showSystemColors_ == Value)
        return;
    showSystemColors_ = Value;
    popup_->AdjustLayout();
}

void TColorPickerButton::SetPopupSpacing(int Value)
{
    // Negative spacing is stored as 0, and the comparison is made after clamping. So -5 followed
    // by -3 calls SetSpacing on the pop-up only once.
    Value = std::max(Value, 0);
    if (popupSpacing_ == Value)
        return;
    popupSpacing_ = Value;
    popup_->SetSpacing(Value);
}

void TColorPickerButton::SetDropDownWidth(int Value)
{
    // Each of these plain setters stores the value and repaints only when it differs. Changed()
    // does nothing more than Invalidate().
    if (dropDownWidth_ != Value)
        dropDownWidth_ = Value, Changed();
}

void TColorPickerButton::SetDropDownArrowColor(TColor Value)
{
    if (arrowColor_ != Value)
        arrowColor_ = Value, Changed();
}

void TColorPickerButton::SetIndicatorBorder(TIndicatorBorder Value)
{
    if (indicatorBorder_ != Value)
        indicatorBorder_ = Value, Changed();
}

void TColorPickerButton::SetFlat(bool Value)
{
    if (flat_ != Value)
        flat_ = Value, Changed();
}

void TColorPickerButton::SetTransparent(bool Value)
{
    if (transparent_ != Value)
        transparent_ = Value, Changed();
}

void TColorPickerButton::SetGlyph(const TBitmap* Value)
{
    // Assign copies the given picture into the owned bitmap. A null pointer empties it to 0 by 0,
    // which PaintGlyphAndCaption treats as no glyph. It repaints even when nothing changed.
    if (Value)
        glyph_->Assign(*Value);
    else
        glyph_->SetSize(0, 0);
    Changed();
}

void TColorPickerButton::SetNumGlyphs(int Value)
{
    if (Value < 1)
        return;
    // PaintGlyphAndCaption splits the glyph's width into this many frames of equal width.
    Value = std::min(Value, 4);
    if (numGlyphs_ != Value)
        numGlyphs_ = Value, Changed();
}

void TColorPickerButton::SetLayout(TButtonLayout Value)
{
    if (layout_ != Value)
        layout_ = Value, Changed();
}

void TColorPickerButton::SetMargin(int Value)
{
    if (Value < -1 || margin_ == Value)
        return;
    margin_ = Value;
    Changed();
}

void TColorPickerButton::SetSpacing(int Value)
{
    if (spacing_ != Value)
        spacing_ = Value, Changed();
}

void TColorPickerButton::SetGroupIndex(int Value)
{
    if (groupIndex_ == Value)
        return;
    groupIndex_ = Value;
    // UpdateExclusive gives this button's AllowAllUp to its group and, if it is down, releases the
    // others.
    UpdateExclusive();
}

void TColorPickerButton::SetAllowAllUp(bool Value)
{
    if (allowAllUp_ == Value)
        return;
    allowAllUp_ = Value;
    UpdateExclusive();
}

void TColorPickerButton::SetDown(bool Value)
{
    // A button outside any group (index 0) can never stay down.
    if (groupIndex_ == 0)
        Value = false;
    if (Value == down_)
        return;
    // In a group without AllowAllUp, a down button cannot be released through SetDown. It goes up
    // only when another button of its group goes down, through UpdateExclusive.
    if (down_ && !allowAllUp_)
        return;
    down_ = Value;
    if (Value) {
        // Repaints only when coming from the up look. After a mouse press, state_ is already
        // bsDown, and MouseUp repaints.
        if (state_ == bsUp)
            Invalidate();
        state_ = bsExclusive;
    } else {
        state_ = bsUp;
        // Repaint draws at once rather than waiting like Invalidate.
        Repaint();
    }
    // Runs only on going down, so that pressing one button releases the rest of its group.
    if (Value)
        UpdateExclusive();
}

void TColorPickerButton::UpdateExclusive()
{
    // Only siblings under the same parent are scanned, so buttons with equal GroupIndex on
    // different parents do not interact.
    if (groupIndex_ == 0 || !Parent())
        return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TColorPickerButton*>(Parent()->Controls(i));
        if (!other || other == this || other->groupIndex_ != groupIndex_)
            continue;
        // Peers are changed directly rather than through SetDown. This skips their AllowAllUp
        // refusal and does not recurse back into UpdateExclusive.
        if (down_ && other->down_) {
            other->down_ = false;
            other->state_ = bsUp;
            other->Invalidate();
        }
        // The whole group ends up with the AllowAllUp of the button changed last.
        other->allowAllUp_ = allowAllUp_;
    }
}

void TColorPickerButton::SetDroppedDown(bool Value)
{
    if (droppedDown_ == Value)
        return;
    bool allowed = true;
    // The handler can veto by clearing allowed. This applies to both opening and closing, and a
    // vetoed change leaves state and pop-up untouched.
    if (OnDropChanging)
        OnDropChanging(this, allowed);
    if (!allowed)
        return;
    droppedDown_ = Value;
    if (Value) {
        state_ = bsDown;
        // The pop-up gets the current colour before AdjustWindow, so it opens on the colour the
        // button shows.
        popup_->SetSelectedColor(selectionColor_);
        popup_->AdjustWindow();
    } else {
        state_ = bsUp;
        popup_->HidePopup();
    }
    if (OnDropChanged)
        OnDropChanged(this);
    Invalidate();
}

void TColorPickerButton::DefaultSelect()
{
    if (OnDefaultSelect)
        OnDefaultSelect(this);
}

void TColorPickerButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    // For example, with a width of 45 and a drop-down width of 15, presses at x 31 to 44 hit the
    // drop-down part. The flag stays set until the next left press and steers the painting in
    // between.
    dropDownZone_ = x > Width() - dropDownWidth_;
    if (dropDownZone_) {
        // A press on the drop-down part of an open button does nothing. It returns without setting
        // dragging_, so MouseMove and MouseUp ignore that press.
        if (!droppedDown_) {
            Repaint();
            SetDroppedDown(true);
        }
        return;
    }
    // A down button keeps its exclusive look while pressed. Otherwise the face shows pressed until
    // the release.
    if (!down_) {
        state_ = bsDown;
        Repaint();
    }
    dragging_ = true;
}

void TColorPickerButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_)
        return;
    const bool inside = x >= 0 && x < Width() && y >= 0 && y <= Height();
    // While dragging, a down button stays exclusive. Otherwise the face shows pressed only while
    // the pointer is over the button, where y equal to Height() still counts as inside.
    const TButtonState s = down_ ? bsExclusive : inside ? bsDown : bsUp;
    if (s != state_) {
        state_ = s;
        Invalidate();
    }
}

void TColorPickerButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    // Only a press that began on the main part, in MouseDown, gets here.
    if (!dragging_)
        return;
    dragging_ = false;
    const bool click = x >= 0 && x < Width() && y >= 0 && y <= Height();
    // An ungrouped button always returns to up. mouseInControl_ is cleared here and worked out
    // again from the cursor at the end.
    if (groupIndex_ == 0) {
        state_ = bsUp;
        mouseInControl_ = false;
        if (click)
            Invalidate();
    } else if (click) {
        // A grouped button toggles on a click. SetDown may refuse the release when AllowAllUp is
        // off.
        SetDown(!down_);
        if (down_)
            Invalidate();
    } else {
        // A release outside a down button restores its exclusive look.
        if (down_)
            state_ = bsExclusive;
        Invalidate();
    }
    if (click)
        Click();
    // Hover is taken from the real cursor position, because the pointer may have moved away during
    // the drag. Only flat buttons track hover.
    const TPoint p = ScreenToClient(GetCursorPos());
    mouseInControl_ = flat_ && p.X >= 0 && p.Y >= 0 && p.X < Width() && p.Y < Height();
}

void TColorPickerButton::DblClick()
{
    // Double clicks reach OnDblClick only while the button is down.
    if (down_ && OnDblClick)
        OnDblClick(this);
}

void TColorPickerButton::WndProc(TMessage& message)
{
    if (message.Msg == CM_DIALOGCHAR) {
        // An accelerator key from the caption clicks the button, but only while the button and its
        // parent are shown and enabled. Result 1 marks the key as used and skips the base
        // handling.
        if (IsAccel(static_cast<char>(message.WParam), Caption()) && Enabled() && Visible() && Parent() &&
            Parent()->Showing()) {
            Click();
            message.Result = 1;
        } else {
            TGraphicControl::WndProc(message);
        }
        return;
    }
    TGraphicControl::WndProc(message);
    // The base handling runs first. Flat buttons then repaint on entering and leaving to show or
    // drop their hover edge.
    if (message.Msg == CM_MOUSEENTER && flat_ && Enabled() && !mouseInControl_) {
        mouseInControl_ = true;
        Invalidate();
    } else if (message.Msg == CM_MOUSELEAVE && flat_ && mouseInControl_ && Enabled() && !dragging_) {
        mouseInControl_ = false;
        Invalidate();
    }
}

void TColorPickerButton::UpdatePaintState()
{
    if (!Enabled()) {
        // Disabling overrides any state and cancels a drag in progress.
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        // On re-enabling, a grouped down button returns to exclusive and any other button returns
        // to up.
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
}

// The two lines between the main part and the drop-down part.
void TColorPickerButton::PaintDivider(TCanvas& c, bool down)
{
    // x0 is the left edge of the drop-down part. For example, at width 45 and drop-down width 15:
    // up draws the highlight at x 30 and the shadow at x 29 from y 1. Down moves both one pixel
    // right and shortens them to y 2 through h - 2.
    const int x0 = Width() - dropDownWidth_, h = Height();
    c.Pen()->SetColor(clBtnHighlight);
    c.MoveTo(down ? x0 + 1 : x0, down ? 2 : 1);
    c.LineTo(down ? x0 + 1 : x0, down ? h - 2 : h - 1);
    c.Pen()->SetColor(clBtnShadow);
    c.MoveTo(down ? x0 : x0 - 1, down ? 2 : 1);
    c.LineTo(down ? x0 : x0 - 1, down ? h - 2 : h - 1);
}

// The edges of the face and the drop-down part by the state; face shrinks to what is inside them.
void TColorPickerButton::PaintFrame(TCanvas& c, TRect& face)
{
    // Both edges are drawn over the full face rectangle, and the drop-down edge is drawn over its
    // right end.
    const TRect drop = Rect(Width() - dropDownWidth_, 0, Width(), Height());
    const bool pushed = state_ == bsDown || state_ == bsExclusive;
    c.Brush()->SetStyle(bsSolid);
    if (flat_) {
        // A flat button fills its background only when idle, not hovered and opaque. A transparent
        // flat button leaves the parent showing through.
        if ((state_ == bsUp || state_ == bsDisabled) && (!mouseInControl_ || state_ == bsDisabled) && !transparent_) {
            c.Brush()->SetColor(Color());
            c.FillRect(face);
        }
        // A flat button has no edges until it is hovered or pressed.
        if (mouseInControl_ || pushed) {
            // BF_MIDDLE also fills the inside of the edge, which is left out for transparent
            // buttons.
            const unsigned flags = BF_RECT | (transparent_ ? 0u : unsigned(BF_MIDDLE));
            c.Brush()->SetColor(Color());
            TRect f = face, d = drop;
            // A press on the main part sinks the whole face and draws the divider, with no
            // separate drop-down edge.
            if (!dropDownZone_) {
                c.DrawEdge(f, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, flags);
                PaintDivider(c, pushed);
            } else if (droppedDown_) {
                c.DrawEdge(f, BDR_RAISEDINNER, flags);
                c.DrawEdge(d, BDR_SUNKENOUTER, flags);
            } else {
                c.DrawEdge(f, BDR_RAISEDINNER, flags);
                c.DrawEdge(d, BDR_RAISEDINNER, flags);
                PaintDivider(c, false);
            }
        }
        // The flat border is one pixel thick and the 3D one is two (486). The caller draws inside
        // what is left.
        InflateRect(face, -1, -1);
        return;
    }
    c.Brush()->SetColor(Color());
    TRect f = face, d = drop;
    // Non-flat buttons have three cases: main part pushed (one sunken edge), drop-down part open
    // (raised face with the drop-down part sunk), otherwise both raised.
    if (!dropDownZone_ && pushed) {
        c.DrawEdge(f, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    } else if (dropDownZone_ && droppedDown_) {
        c.DrawEdge(f, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        c.DrawEdge(d, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    } else {
        c.DrawEdge(f, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        c.DrawEdge(d, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    InflateRect(face, -2, -2);
}

// A button held down in its group: the face dithered in face and highlight colours.
void TColorPickerButton::PaintExclusiveFace(TCanvas& c, const TRect& face)
{
    TBitmap dither(8, 8);
    // An 8 by 8 checkerboard: a pixel is highlight where x + y is odd and face colour where it is
    // even.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dither.Canvas()->SetPixel(x, y, ColorToRGB((x + y) % 2 ? clBtnHighlight : clBtnFace));
    c.Brush()->SetBitmap(&dither);
    c.FillRect(face);
    // The brush drops the local bitmap before it is destroyed, and later fills are solid again.
    c.Brush()->SetBitmap(nullptr);
}

// Draws the glyph image of the state and the caption (both embossed when disabled) and returns the
// indicator rectangle: a bar under the caption, else the face left of the drop-down part beside the glyph.
TRect TColorPickerButton::PaintGlyphAndCaption(TCanvas& c, const TRect& face, TPoint offset)
{
    // The glyph holds numGlyphs_ frames side by side. For example, a 64-pixel-wide glyph with 4
    // frames gives frames 16 pixels wide.
    const TSize glyphSize = glyph_->Width() > 0 ? TSize{glyph_->Width() / numGlyphs_, glyph_->Height()} : TSize{0, 0};
    c.Font()->Assign(*Font());
    const std::string caption = StripHotkey(Caption());
    const TSize textSize = caption.empty() ? TSize{0, 0} : c.TextExtent(caption);
    // Glyph and caption are placed in the face minus the drop-down part, then shifted by offset,
    // which is (1, 1) while the main part is pressed.
    const int areaW = face.Right - face.Left - dropDownWidth_, areaH = face.Bottom - face.Top;
    const cpk::FacePlacement place = cpk::PlaceFace(areaW, areaH, glyphSize, textSize, layout_, margin_, spacing_);
    const TPoint glyphAt = Point(face.Left + place.glyph.X + offset.X, face.Top + place.glyph.Y + offset.Y);
    TRect textRect = place.text;
    OffsetRect(textRect, face.Left + offset.X, face.Top + offset.Y);
    if (glyphSize.cx > 0) {
        // Frames are ordered up, disabled, down, exclusive. A missing frame falls back to frame 0:
        // with 2 frames, the down state draws frame 0.
        const int image = state_ == bsDisabled ? 1 : state_ == bsDown ? 2 : state_ == bsExclusive ? 3 : 0;
        const int index = image < numGlyphs_ ? image : 0;
        TBitmap part(glyphSize.cx, glyphSize.cy);
        part.Canvas()->CopyRect(Rect(0, 0, glyphSize.cx, glyphSize.cy), glyph_->Canvas(),
                                Rect(index * glyphSize.cx, 0, (index + 1) * glyphSize.cx, glyphSize.cy));
        part.SetTransparent(true);
        if (state_ == bsDisabled && numGlyphs_ < 2) {
            // No image of its own for the disabled state: the picture's shape embossed in the 3D colours.
            const TColor clear = part.TransparentColor();
            // The inked pixels are collected before drawing. Highlight goes one pixel down-right
            // first, then shadow on top, which gives the embossed look.
            std::vector<TPoint> ink;
            for (int y = 0; y < glyphSize.cy; ++y)
                for (int x = 0; x < glyphSize.cx; ++x)
                    if (part.Canvas()->Pixel(x, y) != clear)
                        ink.push_back(Point(glyphAt.X + x, glyphAt.Y + y));
            for (const TPoint& p : ink)
                c.SetPixel(p.X + 1, p.Y + 1, ColorToRGB(clBtnHighlight));
            for (const TPoint& p : ink)
                c.SetPixel(p.X, p.Y, ColorToRGB(clBtnShadow));
        } else {
            c.Draw(glyphAt.X, glyphAt.Y, &part);
        }
    }
    if (!caption.empty()) {
        c.Brush()->SetStyle(bsClear);
        // A disabled caption is drawn twice, highlight offset by one and then shadow, the same as
        // the glyph.
        if (state_ == bsDisabled) {
            c.Font()->SetColor(clBtnHighlight);
            c.TextOut(textRect.Left + 1, textRect.Top + 1, caption);
            c.Font()->SetColor(clBtnShadow);
        }
        c.TextOut(textRect.Left, textRect.Top, caption);
        c.Brush()->SetStyle(bsSolid);
        // With a caption, the indicator is a bar under the text, up to 6 pixels tall but stopping
        // 2 pixels above the face bottom. For example, text bottom 14 and face bottom 18 give a
        // bar from 14 to 16.
        return Rect(textRect.Left, textRect.Bottom, textRect.Right, std::min(textRect.Bottom + 6, face.Bottom - 2));
    }
    // Without a caption, the indicator fills the face left of the drop-down part, inset by 2. A
    // glyph then trims it on the glyph's side with a 4-pixel gap, and left and right layouts match
    // the glyph's height.
    TRect ind = Rect(face.Left, face.Top, face.Right - dropDownWidth_ - 2, face.Bottom);
    InflateRect(ind, -2, -2);
    if (glyphSize.cx > 0) {
        switch (layout_) {
        case blGlyphLeft:
            ind.Left = glyphAt.X + glyphSize.cx + 4, ind.Top = glyphAt.Y, ind.Bottom = glyphAt.Y + glyphSize.cy;
            break;
        case blGlyphRight: ind.Right = glyphAt.X - 4, ind.Top = glyphAt.Y, ind.Bottom = glyphAt.Y + glyphSize.cy; break;
        case blGlyphTop: ind.Top = glyphAt.Y + glyphSize.cy + 4; break;
        case blGlyphBottom: ind.Bottom = glyphAt.Y - 4; break;
        }
    }
    return ind;
}

// The colour indicator in SelectionColor with its border.
void TColorPickerButton::PaintIndicator(TCanvas& c, const TRect& ind)
{
    c.Brush()->SetColor(selectionColor_);
    c.Pen()->SetColor(clBtnShadow);
    switch (indicatorBorder_) {
    // ibFlat draws a shadow-coloured border filled with the colour. The sunken and raised styles
    // draw an edge and fill one pixel inside it.
    case ibNone: c.FillRect(ind); break;
    case ibFlat: c.Rectangle(ind); break;
    case ibSunken:
    case ibRaised: {
        TRect r = ind;
        c.DrawEdge(r, indicatorBorder_ == ibSunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        InflateRect(r, -1, -1);
        c.Brush()->SetColor(selectionColor_);
        c.FillRect(r);
        break;
    }
    }
}

// The drop-down arrow, moved by (1, 1) while its part is pressed open or the button is down and closed.
void TColorPickerButton::PaintArrow(TCanvas& c)
{
    const bool pushed = state_ == bsDown || state_ == bsExclusive;
    // The arrow moves by (1, 1) when its own part is pressed open, or when the main part is
    // pressed while closed.
    const bool shifted = (dropDownZone_ && droppedDown_) || (pushed && !droppedDown_ && !dropDownZone_);
    // For example, width 45 and drop-down width 15 give 30 + 10 - 6 = 34. At height 22, the
    // 6-wide, 3-deep triangle points down from (34, 11).
    const int arrowLeft = Width() - dropDownWidth_ + (dropDownWidth_ + 5) / 2 - 6;
    const int ax = arrowLeft + (shifted ? 1 : 0), ay = Height() / 2 + (shifted ? 1 : 0);
    const std::vector<TPoint> arrow{Point(ax, ay), Point(ax + 6, ay), Point(ax + 3, ay + 3)};
    if (state_ == bsDisabled) {
        // A disabled arrow has no outline and is filled in the shadow colour. The pen style is put
        // back to solid after drawing.
        c.Pen()->SetStyle(psClear);
        c.Brush()->SetColor(clBtnShadow);
    } else {
        c.Pen()->SetColor(arrowColor_);
        c.Brush()->SetColor(arrowColor_);
    }
    c.Polygon(arrow);
    c.Pen()->SetStyle(psSolid);
}

void TColorPickerButton::Paint()
{
    TCanvas& c = *Canvas();
    // The order matters: the state is settled first, PaintFrame shrinks face for the later steps,
    // and the indicator rectangle comes from the glyph and caption placement.
    UpdatePaintState();
    TRect face = Rect(0, 0, Width(), Height());
    PaintFrame(c, face);
    const bool pushed = state_ == bsDown || state_ == bsExclusive;
    const TPoint offset = pushed && !dropDownZone_ ? Point(1, 1) : Point(0, 0);
    // The exclusive dither is skipped while a flat button is hovered.
    if (state_ == bsExclusive && !(flat_ && mouseInControl_))
        PaintExclusiveFace(c, face);
    // Kept for IndicatorRect, so callers can find where the colour was last shown.
    indicator_ = PaintGlyphAndCaption(c, face, offset);
    PaintIndicator(c, indicator_);
    PaintArrow(c);
}

// ---------------------------------------------------------------- form descriptions

void RegisterColorPicker()
{
    // The registry lookup makes repeated calls harmless.
    if (TClassRegistry::Instance().Find("TColorPickerButton"))
        return;
    // Caption gets a getter and a setter. The other entries only set values while a form is read,
    // through the same setters as code uses.
    RegisterComponentClass<TColorPickerButton>("TColorPickerButton", "TGraphicControl")
        .String(
            "Caption", [](const TColorPickerButton& b) { return b.Caption(); },
            [](TColorPickerButton& b, const std::string& s) { b.SetCaption(s); })
        .Property("SelectionColor",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetSelectionColor(v.AsColor()); })
        .Property("CustomText", [](TColorPickerButton& b, const TFormValue& v) { b.SetCustomText(v.AsString()); })
        .Property("DefaultText", [](TColorPickerButton& b, const TFormValue& v) { b.SetDefaultText(v.AsString()); })
        .Property("ShowSystemColors",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetShowSystemColors(v.AsBoolean()); })
        .Property("PopupSpacing", [](TColorPickerButton& b, const TFormValue& v) { b.SetPopupSpacing(v.AsInteger()); })
        .Property("DropDownWidth",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetDropDownWidth(v.AsInteger()); })
        .Property("DropDownArrowColor",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetDropDownArrowColor(v.AsColor()); })
        .Property("IndicatorBorder",
                  [](TColorPickerButton& b, const TFormValue& v) {
                      // Form text names the enum values, and the same names are used in code.
                      b.SetIndicatorBorder(v.AsEnum<TIndicatorBorder>(
                          {{"ibNone", ibNone}, {"ibFlat", ibFlat}, {"ibSunken", ibSunken}, {"ibRaised", ibRaised}}));
                  })
        .Property("Flat", [](TColorPickerButton& b, const TFormValue& v) { b.SetFlat(v.AsBoolean()); })
        .Property("Transparent", [](TColorPickerButton& b, const TFormValue& v) { b.SetTransparent(v.AsBoolean()); })
        .Property("NumGlyphs", [](TColorPickerButton& b, const TFormValue& v) { b.SetNumGlyphs(v.AsInteger()); })
        .Property("Layout",
                  [](TColorPickerButton& b, const TFormValue& v) {
                      b.SetLayout(v.AsEnum<TButtonLayout>({{"blGlyphLeft", blGlyphLeft},
                                                           {"blGlyphRight", blGlyphRight},
                                                           {"blGlyphTop", blGlyphTop},
                                                           {"blGlyphBottom", blGlyphBottom}}));
                  })
        .Property("Margin", [](TColorPickerButton& b, const TFormValue& v) { b.SetMargin(v.AsInteger()); })
        .Property("Spacing", [](TColorPickerButton& b, const TFormValue& v) { b.SetSpacing(v.AsInteger()); })
        .Property("GroupIndex", [](TColorPickerButton& b, const TFormValue& v) { b.SetGroupIndex(v.AsInteger()); })
        .Property("Down", [](TColorPickerButton& b, const TFormValue& v) { b.SetDown(v.AsBoolean()); })
        .Property("AllowAllUp", [](TColorPickerButton& b, const TFormValue& v) { b.SetAllowAllUp(v.AsBoolean()); })
        .Event("OnChange", &TColorPickerButton::OnChange)
        .Event("OnDefaultSelect", &TColorPickerButton::OnDefaultSelect)
        .Event("OnDropChanging", &TColorPickerButton::OnDropChanging)
        .Event("OnDropChanged", &TColorPickerButton::OnDropChanged)
        .Event("OnHint", &TColorPickerButton::OnHint);
}
