// The colour picker: a graphic button that shows the chosen colour and drops down TColorPopup, a pop-up of
// named colours with a colour comb, from a drop-down part at its right end.
#pragma once

#include "controls/ColorPickerLayout.h"
#include "controls/ColorPopup.h"

#include "platform/gui/Bitmap.h"
#include "platform/gui/Controls.h"

#include <functional>
#include <memory>
#include <string>

using TDropChangingEvent = std::function<void(TObject* Sender, bool& Allowed)>;
using THintEvent = std::function<void(TObject* Sender, int Cell, std::string& Hint)>;
enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };
using cpk::blGlyphBottom;
using cpk::blGlyphLeft;
using cpk::blGlyphRight;
using cpk::blGlyphTop;
using cpk::TButtonLayout;

// A graphic button showing SelectionColor, with a drop-down part at its right end that opens TColorPopup.
// The main part is a speed button: grouped buttons (GroupIndex) stay down one at a time.
class TColorPickerButton : public TGraphicControl {
public:
    enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

    explicit TColorPickerButton(TComponent* AOwner);
    ~TColorPickerButton() override;

    TColor SelectionColor() const noexcept { return selectionColor_; }
    void SetSelectionColor(TColor Value);
    const std::string& CustomText() const noexcept { return customText_; }
    void SetCustomText(const std::string& Value);
    const std::string& DefaultText() const noexcept { return defaultText_; }
    void SetDefaultText(const std::string& Value);
    bool ShowSystemColors() const noexcept { return showSystemColors_; }
    void SetShowSystemColors(bool Value);
    int PopupSpacing() const noexcept { return popupSpacing_; }
    void SetPopupSpacing(int Value);
    int DropDownWidth() const noexcept { return dropDownWidth_; }
    void SetDropDownWidth(int Value);
    TColor DropDownArrowColor() const noexcept { return arrowColor_; }
    void SetDropDownArrowColor(TColor Value);
    TIndicatorBorder IndicatorBorder() const noexcept { return indicatorBorder_; }
    void SetIndicatorBorder(TIndicatorBorder Value);
    bool Flat() const noexcept { return flat_; }
    void SetFlat(bool Value);
    bool Transparent() const noexcept { return transparent_; }
    void SetTransparent(bool Value);
    TBitmap* Glyph() const noexcept { return glyph_.get(); }
    void SetGlyph(const TBitmap* Value);
    int NumGlyphs() const noexcept { return numGlyphs_; }
    // 1 to 4; more is stored as 4, less than 1 is ignored.
    void SetNumGlyphs(int Value);
    TButtonLayout Layout() const noexcept { return layout_; }
    void SetLayout(TButtonLayout Value);
    int Margin() const noexcept { return margin_; }
    // -1 centres; below -1 is ignored.
    void SetMargin(int Value);
    int Spacing() const noexcept { return spacing_; }
    void SetSpacing(int Value);
    int GroupIndex() const noexcept { return groupIndex_; }
    void SetGroupIndex(int Value);
    bool Down() const noexcept { return down_; }
    void SetDown(bool Value);
    bool AllowAllUp() const noexcept { return allowAllUp_; }
    void SetAllowAllUp(bool Value);

    bool DroppedDown() const noexcept { return droppedDown_; }
    void SetDroppedDown(bool Value);
    TButtonState State() const noexcept { return state_; }
    TColorPopup* Popup() const noexcept { return popup_.get(); }
    // The indicator rectangle of the last painting.
    TRect IndicatorRect() const noexcept { return indicator_; }

    TNotifyEvent OnChange;
    TNotifyEvent OnDefaultSelect;
    TDropChangingEvent OnDropChanging;
    TNotifyEvent OnDropChanged;
    THintEvent OnHint;

    // Called by the pop-up when the default cell was chosen.
    virtual void DefaultSelect();

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    void WndProc(TMessage& message) override;

private:
    void UpdateExclusive();
    void Changed() { Invalidate(); }
    // The steps of Paint: the state, the frame (F shrinks to the face), the glyph and caption (giving the
    // indicator rectangle), the indicator and the arrow.
    void UpdatePaintState();
    void PaintFrame(TCanvas& c, TRect& face);
    void PaintDivider(TCanvas& c, bool down);
    void PaintExclusiveFace(TCanvas& c, const TRect& face);
    TRect PaintGlyphAndCaption(TCanvas& c, const TRect& face, TPoint offset);
    void PaintIndicator(TCanvas& c, const TRect& ind);
    void PaintArrow(TCanvas& c);

    TColor selectionColor_ = clBlack;
    std::string customText_, defaultText_;
    bool showSystemColors_ = false;
    int popupSpacing_ = 8;
    int dropDownWidth_ = 15;
    TColor arrowColor_ = clBlack;
    TIndicatorBorder indicatorBorder_ = ibFlat;
    bool flat_ = false;
    bool transparent_ = true;
    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;

    bool droppedDown_ = false;
    bool dropDownZone_ = false;
    TButtonState state_ = bsUp;
    bool dragging_ = false;
    bool mouseInControl_ = false;
    TRect indicator_;
    std::unique_ptr<TColorPopup> popup_;
};

// Registers TColorPickerButton with the form reader (once).
void RegisterColorPicker();
