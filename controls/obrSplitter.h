// The collapsible splitter: a splitter bar with a button in its middle that collapses the sized control to
// MinSize (the splitter is then Maximized) and gives it back the size it had.
#pragma once

#include "platform/gui/ExtCtrls.h"

#include <string>

enum TButtonWidthType { btwPixels, btwPercentage };

namespace obr {

// The button rectangle in a client area of ClientWidth x ClientHeight; empty when the length is 0.
TRect ButtonRect(int ClientWidth, int ClientHeight, bool Horizontal, TButtonWidthType WidthType, int ButtonWidth,
                 bool Beveled);
// The side length of an arrow drawn in an extent of Size pixels: Size, less 1 when even, at least 1.
int ArrowSize(int Size);
// The highlight colour 180/255 of the way from Caption to Face, per channel.
TColor AutoHighlight(TColor Caption, TColor Face);

} // namespace obr

class TobrSplitter : public TSplitter {
public:
    static constexpr TColor DefaultHighlightColor = 0xFFCFCF;
    // Presses and releases closer than this along the drag axis are clicks on the button.
    static constexpr int ClickDistance = 6;

    explicit TobrSplitter(TComponent* AOwner);

    bool AllowDrag() const noexcept { return allowDrag_; }
    void SetAllowDrag(bool Value);
    bool ShowButton() const noexcept { return showButton_; }
    void SetShowButton(bool Value);
    TButtonWidthType ButtonWidthType() const noexcept { return buttonWidthType_; }
    void SetButtonWidthType(TButtonWidthType Value);
    int ButtonWidth() const noexcept { return buttonWidth_; }
    void SetButtonWidth(int Value);
    TColor ButtonColor() const noexcept { return buttonColor_; }
    void SetButtonColor(TColor Value);
    TColor ButtonHighlightColor() const noexcept { return buttonHighlightColor_; }
    void SetButtonHighlightColor(TColor Value);
    bool AutoHighlightColor() const noexcept { return autoHighlightColor_; }
    void SetAutoHighlightColor(bool Value);
    TColor ArrowColor() const noexcept { return arrowColor_; }
    void SetArrowColor(TColor Value);
    TColor TextureColor1() const noexcept { return textureColor1_; }
    void SetTextureColor1(TColor Value);
    TColor TextureColor2() const noexcept { return textureColor2_; }
    void SetTextureColor2(TColor Value);
    std::string Version() const { return "TobrSplitter v1.10"; }
    void SetVersion(const std::string&) {}

    bool Maximized() const noexcept { return maximized_; }
    // Collapses the sized control (True) or gives it back its size (False).
    void SetMaximized(bool Value);
    int RestoreSize() const noexcept { return restoreSize_; }
    TRect ButtonRect() const noexcept { return buttonRect_; }

    TNotifyEvent OnMaximize;
    TNotifyEvent OnRestore;

    void Loaded() override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    virtual void DrawButton(bool Highlight);
    // Draws one arrow in R along the bar (Offset +1 at the start end, -1 at the far end); returns its base.
    virtual int DrawArrow(TCanvas* ACanvas, const TRect& R, TColor AColor, int ASize, int Offset);
    // Whether P (client) is on the button; sets the cursor for P.
    virtual bool ButtonHitTest(TPoint P);
    virtual void DoMaximize();
    virtual void DoRestore();
    // Sizes the control to NewSize through the splitter's own drag, so clamping and events apply.
    virtual void UpdateControlSize(int NewSize);

    void Paint() override;
    bool DoCanResize(int& newSize) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WndProc(TMessage& message) override;

private:
    int ControlSize(const TControl* c) const;
    void RecordRestoreSize();
    void CheckHighlight(TPoint P);
    bool OnForm() const;

    bool allowDrag_ = true;
    bool showButton_ = true;
    TButtonWidthType buttonWidthType_ = btwPixels;
    int buttonWidth_ = 100;
    TColor buttonColor_ = clBtnFace;
    TColor buttonHighlightColor_ = DefaultHighlightColor;
    bool autoHighlightColor_ = false;
    TColor arrowColor_ = clNavy;
    TColor textureColor1_ = clWhite;
    TColor textureColor2_ = clNavy;

    bool maximized_ = false;
    int restoreSize_ = -1;
    TRect buttonRect_{};
    bool highlighted_ = false;
    bool pressed_ = false;
    TPoint pressPos_{};
};

// Registers TobrSplitter with the form reader (once).
void RegisterObrSplitter();
