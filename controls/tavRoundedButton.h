// A graphic push button drawn as a rounded rectangle, an ellipse or an octagon, with a two-colour outline
// split along the diagonal (raised, or sunken while pressed), a glyph shown in grey until the mouse is over
// it, and a caption in a hot-track colour under the mouse.
#pragma once

#include "platform/gui/Bitmap.h"
#include "platform/gui/Controls.h"

#include <memory>

enum TrbsShape { rbsRounded, rbsEllipse, rbsOctagon };

namespace rbs {

// The octagon of a W x H button (Inner: one pixel further in, for clipping the glyph).
std::vector<TPoint> OctagonPoints(int Width, int Height, bool Inner);
// The grey of one pixel: (r + g + b) div 3 in every channel.
TColor GrayOf(TColor Color);

} // namespace rbs

class TtavRoundedButton : public TGraphicControl {
public:
    explicit TtavRoundedButton(TComponent* AOwner);
    ~TtavRoundedButton() override;

    TColor Color() const noexcept { return color_; }
    void SetColor(TColor Value);
    TrbsShape Shape() const noexcept { return shape_; }
    void SetShape(TrbsShape Value);
    int Rounding() const noexcept { return rounding_; }
    // Values below 3 are ignored.
    void SetRounding(int Value);
    TBitmap* Glyph() const noexcept { return glyph_.get(); }
    // Copies the picture (drawn transparent) and rebuilds its grey copy.
    void SetGlyph(const TBitmap* Value);
    bool Gray() const noexcept { return gray_; }
    void SetGray(bool Value);
    bool TrackGlyph() const noexcept { return trackGlyph_; }
    // Switching it on switches Gray on too.
    void SetTrackGlyph(bool Value);
    bool Flat() const noexcept { return flat_; }
    void SetFlat(bool Value) { flat_ = Value; }
    TColor HotTrackColor() const noexcept { return hotTrackColor_; }
    void SetHotTrackColor(TColor Value) { hotTrackColor_ = Value; }

    // In a dialog the default button is pressed by a Return and the cancel button by an Escape that no
    // other control took. The button is a tab stop: focused, it shows a dotted frame, Space presses it
    // (down on the key, clicked on its release) and Return clicks it.
    bool Default = false;
    bool Cancel = false;

    bool MouseInside() const noexcept { return mouseInside_; }
    bool Pressed() const noexcept { return pressed_; }
    const TBitmap* GrayGlyph() const noexcept { return grayGlyph_.get(); }

    void Loaded() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WndProc(TMessage& message) override;
    void FontChanged() override;
    void SetText(std::string_view text) override;

private:
    void MakeGrayGlyph();
    void DrawShape(TCanvas& c, TColor pen, bool outline, const std::vector<TPoint>& clip);

    TColor color_ = clSilver;
    TrbsShape shape_ = rbsRounded;
    int rounding_ = 14;
    std::unique_ptr<TBitmap> glyph_;
    std::unique_ptr<TBitmap> grayGlyph_;
    bool gray_ = true;
    bool trackGlyph_ = true;
    bool flat_ = true;
    TColor hotTrackColor_ = clBlue;
    bool mouseInside_ = false;
    bool pressed_ = false;
    bool spaceDown_ = false;
};

// Registers TtavRoundedButton with the form reader (once); its click is bound under "onclick".
void RegisterRoundedButton();
