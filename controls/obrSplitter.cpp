// The collapsible splitter: geometry, drawing, the button's click against the bar's drag, collapse and
// restore through the splitter's own sizing.
#include "controls/obrSplitter.h"

#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <cstdlib>

namespace obr {

TRect ButtonRect(int ClientWidth, int ClientHeight, bool Horizontal, TButtonWidthType WidthType, int ButtonWidth,
                 bool Beveled)
{
    const int along = Horizontal ? ClientWidth : ClientHeight;
    // In percent mode the length is a share of the bar's extent along its axis. For example, a
    // horizontal bar 200 wide with ButtonWidth 50 gives MulDiv(50, 200, 100) = 100.
    const int length = WidthType == btwPixels ? ButtonWidth : MulDiv(ButtonWidth, along, 100);
    if (length <= 0)
        return TRect{};
    TRect r = Rect(0, 0, ClientWidth, ClientHeight);
    if (Horizontal) {
        // The button is centred along the bar and inset one pixel across it. In the example
        // (height 10), Left 50, Right 150, Top 1 and Bottom 9.
        r.Left = (ClientWidth - length) / 2;
        r.Right = r.Left + length;
        InflateRect(r, 0, -1);
    } else {
        r.Top = (ClientHeight - length) / 2;
        r.Bottom = r.Top + length;
        InflateRect(r, -1, 0);
    }
    // The clamps keep a one-pixel margin inside the client area even when the length exceeds the
    // bar. A length of 300 in width 200 gives Left -50 → 1 and Right 250 → 199.
    r.Top = std::max(r.Top, 1);
    r.Left = std::max(r.Left, 1);
    r.Bottom = std::min(r.Bottom, ClientHeight - 1);
    r.Right = std::min(r.Right, ClientWidth - 1);
    // A bevelled bar takes 3 more pixels off each side across the bar. The example's Top 1 and
    // Bottom 9 become 4 and 6.
    if (Beveled) {
        if (Horizontal)
            InflateRect(r, 0, -3);
        else
            InflateRect(r, -3, 0);
    }
    return r;
}

int ArrowSize(int Size)
{
    // The result is odd so the arrow has a middle pixel. For example, 6 → 5, 7 → 7, and 0 → -1 →
    // 1.
    const int n = Size % 2 == 0 ? Size - 1 : Size;
    return std::max(n, 1);
}

TColor AutoHighlight(TColor Caption, TColor Face)
{
    // Each channel moves 180/255 of the way from Caption to Face. Caption 0 with face 255 gives
    // 180; caption 255 with face 0 gives 255 - 180 = 75.
    auto channel = [](int c, int f) { return c + MulDiv(180, f - c, 255); };
    return RGB(channel(GetRValue(Caption), GetRValue(Face)), channel(GetGValue(Caption), GetGValue(Face)),
               channel(GetBValue(Caption), GetBValue(Face)));
}

} // namespace obr

// The bar is 10 pixels wide by default.
TobrSplitter::TobrSplitter(TComponent* AOwner) : TSplitter(AOwner) { SetWidth(10); }

bool TobrSplitter::OnForm() const
{
    // This walks up the whole parent chain. DrawButton draws nothing unless some ancestor is a
    // TForm.
    for (TWinControl* p = Parent(); p; p = p->Parent())
        if (dynamic_cast<TForm*>(p))
            return true;
    return false;
}

int TobrSplitter::ControlSize(const TControl* c) const
{
    // Height is used for top and bottom bars, width for every other alignment, alNone and alClient
    // included.
    return Align() == alTop || Align() == alBottom ? c->Height() : c->Width();
}

void TobrSplitter::RecordRestoreSize()
{
    // Without a sized control, restoreSize_ keeps its value.
    if (TControl* c = FindControl())
        restoreSize_ = ControlSize(c);
}

void TobrSplitter::Loaded()
{
    TSplitter::Loaded();
    RecordRestoreSize();
}

void TobrSplitter::SetBounds(int left, int top, int width, int height)
{
    TSplitter::SetBounds(left, top, width, height);
    // -1 means no size has been recorded yet. Each resize tries again until a control is found,
    // and later resizes do not overwrite the recorded size.
    if (restoreSize_ == -1)
        RecordRestoreSize();
}

// ---------------------------------------------------------------- properties

void TobrSplitter::SetAllowDrag(bool Value)
{
    if (allowDrag_ == Value)
        return;
    allowDrag_ = Value;
    // The cursor depends on allowDrag_, so it is set again for the pointer's current position.
    ButtonHitTest(ScreenToClient(GetCursorPos()));
}

void TobrSplitter::SetShowButton(bool Value)
{
    if (showButton_ == Value)
        return;
    showButton_ = Value;
    // Hit tests see no button until the next paint computes the rectangle again.
    buttonRect_ = TRect{};
    Invalidate();
}

void TobrSplitter::SetButtonWidthType(TButtonWidthType Value)
{
    if (buttonWidthType_ == Value)
        return;
    buttonWidthType_ = Value;
    // Switching to percent caps the width at 100. Switching back to pixels keeps the capped value.
    if (Value == btwPercentage && buttonWidth_ > 100)
        buttonWidth_ = 100;
    if (showButton_)
        Invalidate();
}

void TobrSplitter::SetButtonWidth(int Value)
{
    // The percent cap comes first, then the floor of 0. For example, 150 in percent mode → 100,
    // and -5 → 0.
    if (buttonWidthType_ == btwPercentage)
        Value = std::min(Value, 100);
    Value = std::max(Value, 0);
    if (buttonWidth_ == Value)
        return;
    buttonWidth_ = Value;
    if (showButton_)
        Invalidate();
}

namespace {
void SetColorValue(TColor& field, TColor value, TControl& control)
{
    if (field == value)
        return;
    // The control repaints only when the colour actually changes.
    field = value;
    control.Invalidate();
}
} // namespace

void TobrSplitter::SetButtonColor(TColor Value) { SetColorValue(buttonColor_, Value, *this); }
void TobrSplitter::SetButtonHighlightColor(TColor Value) { SetColorValue(buttonHighlightColor_, Value, *this); }
void TobrSplitter::SetArrowColor(TColor Value) { SetColorValue(arrowColor_, Value, *this); }
void TobrSplitter::SetTextureColor1(TColor Value) { SetColorValue(textureColor1_, Value, *this); }
void TobrSplitter::SetTextureColor2(TColor Value) { SetColorValue(textureColor2_, Value, *this); }

void TobrSplitter::SetAutoHighlightColor(bool Value)
{
    if (autoHighlightColor_ == Value)
        return;
    autoHighlightColor_ = Value;
    // Turning the automatic colour off resets the highlight to DefaultHighlightColor, which drops
    // any colour given through SetButtonHighlightColor. While it is on, DrawButton recomputes the
    // colour at each paint.
    buttonHighlightColor_ =
        Value ? obr::AutoHighlight(ColorToRGB(clActiveCaption), ColorToRGB(clBtnFace)) : DefaultHighlightColor;
    Invalidate();
}

// ---------------------------------------------------------------- collapse and restore

void TobrSplitter::SetMaximized(bool Value)
{
    if (Value == maximized_)
        return;
    // Without a sized control the call is ignored and maximized_ does not change.
    if (!FindControl())
        return;
    // The flag changes before the alignment check. With alNone or alClient it turns on, but
    // nothing is resized and OnMaximize is not raised.
    maximized_ = Value;
    if (Value) {
        // The size before collapsing is recorded so the later restore returns to it.
        RecordRestoreSize();
        if (Align() == alNone || Align() == alClient)
            return;
        UpdateControlSize(MinSize);
        DoMaximize();
    } else {
        UpdateControlSize(restoreSize_);
        DoRestore();
    }
}

void TobrSplitter::UpdateControlSize(int NewSize)
{
    TControl* c = FindControl();
    if (!c)
        return;
    // A drag from the bar's own edge to where the control's edge must go.
    int from = 0, to = 0;
    // The press and the move differ by to - from. For example, with alLeft, the control at Left 0,
    // NewSize 30 and the bar at Left 200: from 200, to 30, a drag of -170.
    switch (Align()) {
    case alTop: from = Top(), to = c->Top() + NewSize; break;
    case alBottom: from = Top(), to = c->Top() + c->Height() - NewSize; break;
    case alLeft: from = Left(), to = c->Left() + NewSize; break;
    case alRight: from = Left(), to = c->Left() + c->Width() - NewSize; break;
    default: return;
    }
    const bool vertical = Align() == alTop || Align() == alBottom;
    // Only the coordinate along the drag axis varies; the other one is 0.
    const int x0 = vertical ? 0 : from, y0 = vertical ? from : 0;
    const int x1 = vertical ? 0 : to, y1 = vertical ? to : 0;
    // TSplitter's handlers are called directly, which bypasses this class's overrides. The button
    // click test and the restore-size bookkeeping in MouseUp therefore do not run.
    TSplitter::MouseDown(mbLeft, ssLeft, x0, y0);
    TSplitter::MouseMove(ssLeft, x1, y1);
    TSplitter::MouseUp(mbLeft, TShiftState{}, x1, y1);
    Invalidate();
}

void TobrSplitter::DoMaximize()
{
    if (OnMaximize)
        OnMaximize(this);
}

void TobrSplitter::DoRestore()
{
    if (OnRestore)
        OnRestore(this);
}

bool TobrSplitter::DoCanResize(int& newSize)
{
    // newSize is raised to MinSize only when the base accepts the resize. A drag below MinSize
    // stops there, and MouseUp then counts the control as collapsed.
    const bool accept = TSplitter::DoCanResize(newSize);
    if (accept && newSize < MinSize)
        newSize = MinSize;
    return accept;
}

// ---------------------------------------------------------------- drawing

void TobrSplitter::Paint()
{
    TSplitter::Paint();
    // The current highlight is passed on so a repaint keeps the hover look.
    DrawButton(highlighted_);
}

int TobrSplitter::DrawArrow(TCanvas* ACanvas, const TRect& R, TColor AColor, int ASize, int Offset)
{
    const int n = obr::ArrowSize(ASize);
    // base is the width of the widest row. For example, n = 5 gives rows of 1, 3, 5, 7 and 9
    // pixels, so base is 9.
    const int base = 2 * n - 1;
    const bool horizontal = Horizontal();
    // Which way it points: towards the sized control, the other way while collapsed.
    bool towardsStartAcross = Align() == alTop || Align() == alLeft || (Align() != alBottom && Align() != alRight);
    if (maximized_)
        towardsStartAcross = !towardsStartAcross;
    const int extent = horizontal ? R.Height() : R.Width();
    // The n rows are centred in R's extent across the bar, then moved one pixel further in.
    const int firstAcross = (horizontal ? R.Top : R.Left) + (extent - n) / 2 + 1;
    // The start arrow begins one pixel inside R. The far arrow's widest row ends two pixels before
    // R's far edge. With R.Right 100 and base 9, alongStart is 90 and the pixels run from 90 to
    // 98.
    const int alongStart =
        Offset > 0 ? (horizontal ? R.Left : R.Top) + 1 : (horizontal ? R.Right : R.Bottom) - 2 - (base - 1);
    ACanvas->Brush()->SetColor(AColor);
    for (int i = 0; i < n; ++i) {
        // Row i across the bar, counted from the tip: 2i+1 pixels, centred on the base.
        const int across = towardsStartAcross ? firstAcross + i : firstAcross + n - 1 - i;
        // Every row is centred on alongStart + n - 1, so the arrow stays symmetric.
        const int from = alongStart + (n - 1 - i);
        const int to = from + 2 * i + 1;
        if (horizontal)
            ACanvas->FillRect(Rect(from, across, to, across + 1));
        else
            ACanvas->FillRect(Rect(across, from, across + 1, to));
    }
    // The base is returned so DrawButton can step past the arrows.
    return base;
}

void TobrSplitter::DrawButton(bool Highlight)
{
    if (!showButton_ || !Enabled() || !OnForm())
        return;
    if (autoHighlightColor_)
        buttonHighlightColor_ = obr::AutoHighlight(ColorToRGB(clActiveCaption), ColorToRGB(clBtnFace));
    // buttonRect_ is stored at paint time. Hit tests and clicks use the rectangle from the last
    // paint.
    buttonRect_ =
        obr::ButtonRect(ClientWidth(), ClientHeight(), Horizontal(), buttonWidthType_, buttonWidth_, Beveled());
    if (IsRectEmpty(buttonRect_))
        return;
    TCanvas* c = Canvas();
    TRect r = buttonRect_;
    c->Brush()->SetColor(clGray);
    // A one-pixel grey frame is drawn first, then white lines along the inner left and top edges
    // for a raised look.
    c->FrameRect(r);
    InflateRect(r, -1, -1);
    c->Pen()->SetColor(clWhite);
    c->MoveTo(r.Left, r.Bottom);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right, r.Top);
    // The face fill starts after the white lines so they stay visible.
    ++r.Left;
    ++r.Top;
    const TColor face = Highlight ? buttonHighlightColor_ : buttonColor_;
    c->Brush()->SetColor(face);
    c->FillRect(r);
    // The drawn state is recorded so CheckHighlight compares against what is on screen.
    highlighted_ = Highlight;
    --r.Right;
    --r.Bottom;

    int size = 0;
    if (Horizontal()) {
        // Each end keeps a 4-pixel margin along the bar. The arrow's size is the extent across the
        // bar.
        InflateRect(r, -4, 0);
        size = r.Height();
    } else {
        InflateRect(r, 0, -4);
        size = r.Width();
    }
    DrawArrow(c, r, arrowColor_, size, 1);
    // Both arrows have the same base, so the second call's result serves for both.
    const int base = DrawArrow(c, r, arrowColor_, size, -1);
    // The arrow and its margin are skipped at both ends, which leaves the middle for the grip.
    if (Horizontal())
        InflateRect(r, -(4 + base), 0);
    else
        InflateRect(r, 0, -(4 + base));

    if (r.Width() >= 3 && r.Height() >= 3) {
        // The grip: 3-by-3 tiles of the face with two dots, from R's top-left corner on.
        c->Brush()->SetColor(face);
        c->FillRect(r);
        // Each tile at (x, y) gets TextureColor1 at (+1, +1) and TextureColor2 at (+2, +2). Dots
        // past R's right or bottom edge are skipped.
        for (int y = r.Top; y < r.Bottom; y += 3)
            for (int x = r.Left; x < r.Right; x += 3) {
                if (x + 1 < r.Right && y + 1 < r.Bottom)
                    c->SetPixel(x + 1, y + 1, textureColor1_);
                if (x + 2 < r.Right && y + 2 < r.Bottom)
                    c->SetPixel(x + 2, y + 2, textureColor2_);
            }
    }
}

// ---------------------------------------------------------------- mouse

bool TobrSplitter::ButtonHitTest(TPoint P)
{
    const bool on = PtInRect(buttonRect_, P);
    bool beyond = false;
    // "Beyond" looks only at the position along the bar. A point within the button's span but
    // outside its rectangle is neither on nor beyond, and gets the arrow cursor. Without a button
    // the whole bar counts as beyond.
    if (!IsRectEmpty(buttonRect_))
        beyond = Horizontal() ? (P.X < buttonRect_.Left || P.X >= buttonRect_.Right)
                              : (P.Y < buttonRect_.Top || P.Y >= buttonRect_.Bottom);
    else
        beyond = true;
    // The split cursor shows only where a drag can start; a horizontal bar gets crVSplit.
    if (allowDrag_ && beyond)
        SetCursor(Horizontal() ? crVSplit : crHSplit);
    else
        SetCursor(crArrow);
    return on;
}

void TobrSplitter::CheckHighlight(TPoint P)
{
    const bool on = ButtonHitTest(P);
    // The control repaints only when the hover state changes.
    if (on != highlighted_) {
        highlighted_ = on;
        Invalidate();
    }
}

void TobrSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Enabled()) {
        // A press counts only when it hits the button. Its position is kept in screen coordinates
        // so it stays comparable while the bar moves during a drag.
        pressed_ = ButtonHitTest(Point(x, y));
        if (pressed_)
            pressPos_ = ClientToScreen(Point(x, y));
    }
    // With dragging off, the TGraphicControl handler runs instead, so no drag starts.
    if (allowDrag_)
        TSplitter::MouseDown(button, shift, x, y);
    else
        TGraphicControl::MouseDown(button, shift, x, y);
}

void TobrSplitter::MouseMove(TShiftState shift, int x, int y)
{
    // With dragging off, moves update neither the drag nor the highlight.
    if (!allowDrag_) {
        TGraphicControl::MouseMove(shift, x, y);
        return;
    }
    TSplitter::MouseMove(shift, x, y);
    CheckHighlight(Point(x, y));
}

void TobrSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The state is captured before the base MouseUp ends any drag. This decides which event fires
    // below.
    const bool wasMaximized = maximized_;
    if (allowDrag_)
        TSplitter::MouseUp(button, shift, x, y);
    else
        TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft)
        return;

    bool clicked = false;
    if (pressed_) {
        const TPoint p = ClientToScreen(Point(x, y));
        // With alNone or alClient the distance stays -1, so a release there is never a click.
        int distance = -1;
        if (Align() == alLeft || Align() == alRight)
            distance = std::abs(p.X - pressPos_.X);
        else if (Align() == alTop || Align() == alBottom)
            distance = std::abs(p.Y - pressPos_.Y);
        // A release on the button close to the press is a click; one further away ends a drag.
        if (distance >= 0 && distance < ClickDistance && PtInRect(buttonRect_, Point(x, y))) {
            clicked = true;
            // The drag the base began at the press is ended, so the click does not also resize the
            // control.
            StopSizing();
            SetMaximized(!maximized_);
        }
        pressed_ = false;
    }
    // After a drag, or a release that was not a click, the state follows the control's size. At or
    // below MinSize the control counts as collapsed and snaps to MinSize; otherwise its size
    // becomes the new restore size. OnMaximize or OnRestore fires only when the state flips. For
    // example, with MinSize 30, a drag down to 30 collapses it.
    if (!clicked && allowDrag_) {
        if (TControl* c = FindControl()) {
            maximized_ = ControlSize(c) <= MinSize;
            if (maximized_) {
                UpdateControlSize(MinSize);
                if (!wasMaximized)
                    DoMaximize();
            } else {
                restoreSize_ = ControlSize(c);
                if (wasMaximized)
                    DoRestore();
            }
        }
    }
    Invalidate();
}

void TobrSplitter::WndProc(TMessage& message)
{
    TSplitter::WndProc(message);
    // On entering, the highlight follows the pointer only when dragging is allowed.
    if (message.Msg == CM_MOUSEENTER && allowDrag_) {
        CheckHighlight(ScreenToClient(GetCursorPos()));
    } else if (message.Msg == CM_MOUSELEAVE) {
        if (highlighted_) {
            highlighted_ = false;
            Invalidate();
        }
        // Leaving clears the highlight and forgets the press, so a later release is not taken as a
        // click.
        pressed_ = false;
    }
}

// ---------------------------------------------------------------- registration

void RegisterObrSplitter()
{
    // A second call finds the class already registered and does nothing.
    if (TClassRegistry::Instance().Find("TobrSplitter"))
        return;
    // The Version property is accepted from forms and ignored.
    RegisterComponentClass<TobrSplitter>("TobrSplitter", "TSplitter")
        .Property("AllowDrag", [](TobrSplitter& s, const TFormValue& v) { s.SetAllowDrag(v.AsBoolean()); })
        .Property("ShowButton", [](TobrSplitter& s, const TFormValue& v) { s.SetShowButton(v.AsBoolean()); })
        .Property("ButtonWidthType",
                  [](TobrSplitter& s, const TFormValue& v) {
                      s.SetButtonWidthType(
                          v.AsEnum<TButtonWidthType>({{"btwPixels", btwPixels}, {"btwPercentage", btwPercentage}}));
                  })
        .Property("ButtonWidth", [](TobrSplitter& s, const TFormValue& v) { s.SetButtonWidth(v.AsInteger()); })
        .Property("ButtonColor", [](TobrSplitter& s, const TFormValue& v) { s.SetButtonColor(v.AsColor()); })
        .Property("ButtonHighlightColor",
                  [](TobrSplitter& s, const TFormValue& v) { s.SetButtonHighlightColor(v.AsColor()); })
        .Property("AutoHighlightColor",
                  [](TobrSplitter& s, const TFormValue& v) { s.SetAutoHighlightColor(v.AsBoolean()); })
        .Property("ArrowColor", [](TobrSplitter& s, const TFormValue& v) { s.SetArrowColor(v.AsColor()); })
        .Property("TextureColor1", [](TobrSplitter& s, const TFormValue& v) { s.SetTextureColor1(v.AsColor()); })
        .Property("TextureColor2", [](TobrSplitter& s, const TFormValue& v) { s.SetTextureColor2(v.AsColor()); })
        .Property("Version", [](TobrSplitter&, const TFormValue&) {})
        .Event("OnMaximize", &TobrSplitter::OnMaximize)
        .Event("OnRestore", &TobrSplitter::OnRestore);
}
