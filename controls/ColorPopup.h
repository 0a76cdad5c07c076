// The colour picker's drop-down window: 40 named colours (optionally the 25 system colours), a default cell
// and a custom cell that opens a hexagonal colour comb with a row of greys and an intensity slider.
//
// It is a pop-up window of the platform: while it is open it takes the mouse and the keys; a press outside
// it, losing it to the desktop or the application being deactivated close it without a choice.
#pragma once

#include "controls/ColorPickerLayout.h"

#include "platform/gui/PopupWindow.h"

#include <string>
#include <vector>

class TColorPickerButton;

// The drop-down window of the colour picker button, owned by it.
class TColorPopup : public TPopupWindow {
public:
    explicit TColorPopup(TColorPickerButton* Owner);
    ~TColorPopup() override;

    // Selects the cell that shows Color.
    void SetSelectedColor(TColor Color);
    // Recomputes the layout (after a change of the texts or of the system colours).
    void AdjustLayout();
    // Places the window at the button and shows it.
    void AdjustWindow();
    // Hides the window and its hint.
    void HidePopup();
    void SetSpacing(int Value);

    const cpk::PopupSettings& Settings() const noexcept { return settings_; }
    const cpk::PopupLayout& Layout() const noexcept { return layout_; }
    int SelectedIndex() const noexcept { return selected_; }
    int HoverIndex() const noexcept { return hover_; }
    int CustomIndex() const noexcept { return customIndex_; }
    double Intensity() const noexcept { return intensity_; }
    const std::vector<cpk::HexCell>& CombCells();
    const std::vector<cpk::HexCell>& GreyCells() const noexcept { return grey_; }
    // The hint last shown ("" for none).
    const std::string& LastHint() const noexcept { return lastHint_; }

    // Input in window coordinates (what the window's mouse messages call).
    void MouseMove(TPoint P, bool LeftDown);
    void MouseDown(TPoint P);
    void MouseUp(TPoint P);
    // Closes without a choice (outside press, focus loss, application deactivation).
    void Cancel();

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Arrows walk the cells, Enter and Space confirm, Escape cancels.
    void KeyDown(WORD& key, TShiftState shift) override;
    // Alt with the accelerator of the default or the custom text (a dialog character).
    void WndProc(TMessage& message) override;
    void Dismissed() override { Cancel(); }

private:
    void EndSelection(bool Cancelled);
    void SelectCell(int Index);
    void CombTracking(TPoint P);
    void ShowHintAt(TPoint P, bool LeftDown);
    void Measure();
    TColor CustomColor() const;
    bool Inside(TPoint P) const;
    void PaintCellFrame(TCanvas& c, TRect r, int index);
    void PaintCentredText(TCanvas& c, const TRect& r, const std::string& t);
    void PaintDefaultCell(TCanvas& c);
    void PaintTableCells(TCanvas& c);
    void PaintCustomCell(TCanvas& c);
    void PaintComb(TCanvas& c);
    void PaintSlider(TCanvas& c);

    TColorPickerButton* button_;
    cpk::PopupSettings settings_;
    cpk::PopupLayout layout_;
    std::string defaultText_, customText_;
    int selected_ = cpk::kNoCell;
    int hover_ = cpk::kNoCell;
    int customIndex_ = 0;
    double intensity_ = 1.0;
    int tracking_ = 0; // 0 none, 1 comb, 2 grey row, 3 slider
    bool leftDown_ = false;
    std::vector<cpk::HexCell> comb_;
    std::vector<cpk::HexCell> grey_;
    std::string lastHint_;
};
