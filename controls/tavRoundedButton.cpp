// The rounded button: shapes, the outline split along the diagonal, the grey glyph, the hot-track caption.
#include "controls/tavRoundedButton.h"
#include "controls/TextFit.h"

#include "platform/gui/FormReader.h"
#include "platform/gui/Regions.h"

#include <algorithm>

namespace rbs {

std::vector<TPoint> OctagonPoints(int Width, int Height, bool Inner)
{
    // Both axes are cut by q = Width / 4. For a 40-by-40 button q is 10, giving the points (10,0),
    // (29,0), (38,10), (38,29), (29,38), (10,38), (0,29) and (0,10).
    const int w1 = Width - 1, h1 = Height - 1, q = Width / 4;
    // The inner octagon moves each point one pixel inwards, for example (10,1) and (37,10).
    const int d = Inner ? 1 : 0;
    return {Point(q, d),
            Point(w1 - q, d),
            Point(w1 - 1 - d, q),
            Point(w1 - 1 - d, h1 - q),
            Point(w1 - q, h1 - 1 - d),
            Point(q, h1 - 1 - d),
            Point(d, h1 - q),
            Point(d, q)};
}

TColor GrayOf(TColor Color)
{
    // The grey is the plain mean of the channels, so (30, 60, 90) → (60, 60, 60).
    const int g = (GetRValue(Color) + GetGValue(Color) + GetBValue(Color)) / 3;
    return RGB(g, g, g);
}

} // namespace rbs

TtavRoundedButton::TtavRoundedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>()), grayGlyph_(std::make_unique<TBitmap>())
{
    // The button is 81 by 33 by default.
    SetBounds(Left(), Top(), 81, 33);
    SetTabStop(true);
    // Any change to the glyph repaints the button.
    glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TtavRoundedButton::~TtavRoundedButton() = default;

void TtavRoundedButton::SetColor(TColor Value)
{
    if (color_ == Value)
        return;
    color_ = Value;
    Invalidate();
}

void TtavRoundedButton::SetShape(TrbsShape Value)
{
    shape_ = Value;
    Invalidate();
}

void TtavRoundedButton::SetRounding(int Value)
{
    // Values below 3 are ignored.
    if (Value < 3 || rounding_ == Value)
        return;
    rounding_ = Value;
    Invalidate();
}

void TtavRoundedButton::SetGray(bool Value)
{
    if (gray_ == Value)
        return;
    gray_ = Value;
    Invalidate();
}

void TtavRoundedButton::SetTrackGlyph(bool Value)
{
    trackGlyph_ = Value;
    // Turning TrackGlyph on also turns Gray on; turning it off leaves Gray as it is.
    if (Value)
        SetGray(true);
}

void TtavRoundedButton::SetGlyph(const TBitmap* Value)
{
    // A null argument gives a fresh empty bitmap.
    if (Value)
        glyph_->Assign(*Value);
    else
        glyph_ = std::make_unique<TBitmap>();
    // The change handler is attached again because the glyph may now be a new bitmap.
    glyph_->OnChange = [this](TObject*) { Invalidate(); };
    glyph_->SetTransparent(true);
    MakeGrayGlyph();
    Invalidate();
}

void TtavRoundedButton::MakeGrayGlyph()
{
    // The grey copy is rebuilt from scratch. An empty glyph leaves it empty.
    grayGlyph_ = std::make_unique<TBitmap>();
    if (glyph_->Empty())
        return;
    // Both bitmaps are set to 24 bits so each row holds 3 bytes per pixel, as the loop reads them.
    // This converts the glyph itself as well.
    glyph_->SetPixelFormat(pf24bit);
    grayGlyph_->SetPixelFormat(pf24bit);
    grayGlyph_->SetSize(glyph_->Width(), glyph_->Height());
    for (int y = 0; y < glyph_->Height(); ++y) {
        const auto* in = static_cast<const std::uint8_t*>(glyph_->ScanLine(y));
        auto* out = static_cast<std::uint8_t*>(grayGlyph_->ScanLine(y));
        for (int x = 0; x < glyph_->Width(); ++x) {
            // The mean of the three bytes does not depend on their channel order.
            const std::uint8_t g = static_cast<std::uint8_t>((in[3 * x] + in[3 * x + 1] + in[3 * x + 2]) / 3);
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
        }
    }
    grayGlyph_->SetTransparent(true);
}

void TtavRoundedButton::Loaded()
{
    TGraphicControl::Loaded();
    // Glyphs read from a form get their grey copy here.
    if (!glyph_->Empty())
        MakeGrayGlyph();
    Invalidate();
}

void TtavRoundedButton::FontChanged()
{
    TGraphicControl::FontChanged();
    Invalidate();
}

void TtavRoundedButton::SetText(std::string_view text)
{
    TGraphicControl::SetText(text);
    Invalidate();
}

void TtavRoundedButton::WndProc(TMessage& message)
{
    if (message.Msg == CM_DIALOGKEY) {
        // Enter clicks a Default button and Escape a Cancel button, with Result 1 marking the key
        // handled. Every dialog-key message returns without reaching the base handler.
        if ((message.WParam == VK_RETURN && Default) || (message.WParam == VK_ESCAPE && Cancel)) {
            Click();
            message.Result = 1;
        }
        return;
    }
    switch (message.Msg) {
    case WM_KEYDOWN:
        if (message.WParam == VK_SPACE) {
            // Repeated key-downs while space is held are ignored. Repaint draws the pressed look
            // at once.
            if (!spaceDown_) {
                spaceDown_ = pressed_ = true;
                Repaint();
            }
            return;
        }
        if (message.WParam == VK_RETURN) {
            Click();
            return;
        }
        break;
    case WM_KEYUP:
        // Releasing space clicks only when the press began on this button.
        if (message.WParam == VK_SPACE && spaceDown_) {
            spaceDown_ = pressed_ = false;
            Repaint();
            Click();
            return;
        }
        break;
    case WM_CHAR:
        // Space and Enter characters are kept from the base handler; their key messages already
        // acted.
        if (message.WParam == ' ' || message.WParam == '\r')
            return;
        break;
    case WM_KILLFOCUS:
        // Losing focus while space is held cancels the press without a click.
        if (spaceDown_) {
            spaceDown_ = pressed_ = false;
            Invalidate();
        }
        break;
    default: break;
    }
    TGraphicControl::WndProc(message);
    // The hover state is set after the base handler and drives the outline, glyph and caption
    // colour at the next paint.
    if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) {
        mouseInside_ = message.Msg == CM_MOUSEENTER;
        Invalidate();
    }
}

void TtavRoundedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    pressed_ = true;
    // Repaint draws the pressed look before the base handler runs.
    Repaint();
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TtavRoundedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    pressed_ = false;
    Repaint();
    TGraphicControl::MouseUp(button, shift, x, y);
}

// The shape with the pen Pen (or none), clipped to the triangle Clip.
void TtavRoundedButton::DrawShape(TCanvas& c, TColor pen, bool outline, const std::vector<TPoint>& clip)
{
    const int w1 = Width() - 1, h1 = Height() - 1;
    // The saved state brings back the clip region and pen after drawing.
    const int saved = c.SaveDC();
    // The clip limits this pass to one triangle. Paint draws twice, split along the diagonal from
    // bottom-left to top-right, so each half of the outline gets its own pen while the fill covers
    // the whole shape.
    auto region = CreatePolygonRgn(clip.data(), static_cast<int>(clip.size()), WINDING);
    c.SelectClipRgn(region.get());
    c.Brush()->SetColor(color_);
    c.Pen()->SetColor(pen);
    // psClear draws the fill without an outline.
    c.Pen()->SetStyle(outline ? psSolid : psClear);
    switch (shape_) {
    case rbsRounded: c.RoundRect(0, 0, w1, h1, rounding_, rounding_); break;
    case rbsEllipse: c.Ellipse(0, 0, w1, h1); break;
    case rbsOctagon: c.Polygon(rbs::OctagonPoints(Width(), Height(), false)); break;
    }
    c.RestoreDC(saved);
}

void TtavRoundedButton::Paint()
{
    if (Width() < 2 || Height() < 2)
        return;
    TCanvas& c = *Canvas();
    const int w1 = Width() - 1, h1 = Height() - 1;
    c.SetFont(*Font());
    c.Brush()->SetStyle(bsSolid);
    TRect text = Rect(0, 0, w1, h1);
    // While pressed, the caption area shifts by one pixel down and right.
    if (pressed_)
        OffsetRect(text, 1, 1);

    // Raised in design, under the mouse or when not flat; sunken while pressed; no outline when flat and away.
    const bool designing = (ComponentState() & csDesigning) != 0;
    TColor topLeft = clWhite, bottomRight = clBlack;
    // While pressed, the colours swap for a sunken look and the outline always shows.
    bool outline = designing || mouseInside_ || !flat_;
    if (pressed_) {
        topLeft = clBlack;
        bottomRight = clWhite;
        outline = true;
    }
    DrawShape(c, topLeft, outline, {Point(0, h1), Point(0, 0), Point(w1, 0)});
    DrawShape(c, bottomRight, outline, {Point(w1, 0), Point(w1, h1), Point(0, h1)});

    // The glyph, clipped to the shape one pixel in.
    const bool coloured = !gray_ || (mouseInside_ && trackGlyph_);
    TBitmap* picture = coloured ? glyph_.get() : grayGlyph_.get();
    if (picture && !picture->Empty()) {
        std::unique_ptr<TRegion> clip;
        switch (shape_) {
        // The clip is one pixel inside the shape so the glyph does not cover the outline.
        case rbsRounded: clip = CreateRoundRectRgn(1, 1, w1 - 1, h1 - 1, rounding_, rounding_); break;
        case rbsEllipse: clip = CreateEllipticRgn(1, 1, w1 - 1, h1 - 1); break;
        case rbsOctagon: {
            const auto inner = rbs::OctagonPoints(Width(), Height(), true);
            clip = CreatePolygonRgn(inner.data(), static_cast<int>(inner.size()), WINDING);
            break;
        }
        }
        const int saved = c.SaveDC();
        c.SelectClipRgn(clip.get());
        // The glyph is centred, one pixel further right, and moves one more pixel each way while
        // pressed.
        int x = (Width() - picture->Width()) / 2 + 1, y = (Height() - picture->Height()) / 2;
        if (pressed_) {
            ++x;
            ++y;
        }
        picture->SetTransparent(true);
        c.Draw(x, y, picture);
        c.RestoreDC(saved);
    }

    // The caption: one line, centred, with an ellipsis when too long.
    const std::string caption = Caption();
    if (!caption.empty()) {
        c.SetBkMode(TRANSPARENT);
        c.Brush()->SetStyle(bsClear);
        // The hot-track colour is used only while hovering and not pressed.
        c.Font()->SetColor(mouseInside_ && !pressed_ ? hotTrackColor_ : Font()->Color());
        // For example, an 81-wide button gives a text width of 80 for fitting the caption.
        const std::string shown = FitWithEllipsis(c, caption, text.Width());
        const int tx = text.Left + (text.Width() - c.TextWidth(shown)) / 2;
        const int ty = text.Top + (text.Height() - c.TextHeight(shown)) / 2;
        c.TextOut(tx, ty, shown);
    }

    // The focus rectangle is inset 4 pixels and appears only when the button is more than 8 pixels
    // each way.
    if (Focused() && Width() > 8 && Height() > 8) {
        TRect mark = Rect(4, 4, w1 - 3, h1 - 3);
        if (pressed_)
            OffsetRect(mark, 1, 1);
        c.DrawFocusRect(mark);
    }
}

void RegisterRoundedButton()
{
    if (TClassRegistry::Instance().Find("TtavRoundedButton"))
        return;
    // The click event is registered under the lower-case name "onclick" and maps to OnClick.
    RegisterComponentClass<TtavRoundedButton>("TtavRoundedButton", "TGraphicControl")
        .String(
            "Caption", [](const TtavRoundedButton& b) { return b.Caption(); },
            [](TtavRoundedButton& b, const std::string& s) { b.SetCaption(s); })
        .Property("Color", [](TtavRoundedButton& b, const TFormValue& v) { b.SetColor(v.AsColor()); })
        .Property("Shape",
                  [](TtavRoundedButton& b, const TFormValue& v) {
                      b.SetShape(v.AsEnum<TrbsShape>(
                          {{"rbsRounded", rbsRounded}, {"rbsEllipse", rbsEllipse}, {"rbsOctagon", rbsOctagon}}));
                  })
        .Property("Rounding", [](TtavRoundedButton& b, const TFormValue& v) { b.SetRounding(v.AsInteger()); })
        .Property("Gray", [](TtavRoundedButton& b, const TFormValue& v) { b.SetGray(v.AsBoolean()); })
        .Property("TrackGlyph", [](TtavRoundedButton& b, const TFormValue& v) { b.SetTrackGlyph(v.AsBoolean()); })
        .Property("Flat", [](TtavRoundedButton& b, const TFormValue& v) { b.SetFlat(v.AsBoolean()); })
        .Property("HotTrackColor", [](TtavRoundedButton& b, const TFormValue& v) { b.SetHotTrackColor(v.AsColor()); })
        .Property("Default", [](TtavRoundedButton& b, const TFormValue& v) { b.Default = v.AsBoolean(); })
        .Property("Cancel", [](TtavRoundedButton& b, const TFormValue& v) { b.Cancel = v.AsBoolean(); })
        .Property("TabStop", [](TtavRoundedButton& b, const TFormValue& v) { b.SetTabStop(v.AsBoolean()); })
        .Event("onclick", static_cast<TNotifyEvent TtavRoundedButton::*>(&TControl::OnClick));
}
