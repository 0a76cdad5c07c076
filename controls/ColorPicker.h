// The colour picker: a graphic button that shows the chosen colour and drops down a pop-up of 40 named
// colours (optionally the 25 system colours), a default cell and a custom cell that opens a hexagonal colour
// comb with a row of greys and an intensity slider.
//
// The pop-up is a Qt popup window: while it is open it receives the mouse and the keys and hears of presses
// outside it; an outside press, losing the focus or the application being deactivated close it without a
// choice.
#pragma once

#include "platform/gui/Bitmap.h"
#include "platform/gui/Controls.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TColorPickerButton;
class QWidget;

namespace cpk {

constexpr int kColumns = 8;
constexpr int kNamedCount = 40;
constexpr int kSystemCount = 25;
constexpr int kBoxSize = 18;
constexpr int kLevels = 7;
// Cell indices besides 0..64.
constexpr int kNoCell = -1;
constexpr int kCustomCell = -2;
constexpr int kDefaultCell = -3;

struct ColorEntry {
    const char* name;
    TColor color;
};
// The 65 entries: 40 named colours, then the system colours 0..24.
const std::array<ColorEntry, 65>& ColorTable();

// What the pop-up shows.
struct PopupSettings {
    int margin = 2;  // the 3D edge width
    int spacing = 8; // horizontal inset of the grid
    TSize text;      // measured text size (larger of both texts); 0 by 0 without texts
    bool defaultCell = false;
    bool customCell = false;
    bool systemColors = false;
};

// The rectangles of the pop-up (window coordinates).
struct PopupLayout {
    TRect window; // the normal size, without the comb
    TRect defaultRect, customRect, preview, comb, grey, slider;
    TSize textSize;     // tw, th
    int combSize = 0;   // C
    int radius = 0;     // R
    int combHeight = 0; // the window's height while the comb shows
};
// The text size the layout uses from a measured size: 2m wider and 4m + 2 higher.
TSize TextBox(TSize measured, int margin);
PopupLayout LayOut(const PopupSettings& s);
// The rectangle of table cell Index (0..64).
TRect CellRect(const PopupSettings& s, const PopupLayout& l, int Index);
// The cell under a point: -2 custom, -3 default, 0..64 (system colours only when shown), else -1. Uses the
// same rectangles as painting.
int CellAtPos(const PopupSettings& s, const PopupLayout& l, TPoint P);
// Row and column of cells, and back (-2 and -3 map to themselves when present).
int RowColToIndex(const PopupSettings& s, int Row, int Column);
TPoint IndexToRowCol(int Index); // X = column, Y = row

enum class Key { Left, Right, Up, Down };
// The cell an arrow key moves to from Current.
int Walk(const PopupSettings& s, int Current, Key K);

// A cell of the comb or the grey row: its centre (relative to its area) and colour.
struct HexCell {
    int x = 0;
    int y = 0;
    TColor color = clBlack;
};
// Rounding to the nearest integer, ties to even.
int RoundEven(double v);
// The 127 comb cells around a centre colour (channels 0..1), comb size C.
std::vector<HexCell> CombCells(int C, double Red, double Green, double Blue);
// The 17 grey cells of radius R.
std::vector<HexCell> GreyCells(int R);
// The six corners of a hexagon of size s around (cx, cy).
std::vector<TPoint> Hexagon(int cx, int cy, int s);
// The first comb cell within R div 2 of P (relative to the comb's centre), or -1.
int CombCellAt(const std::vector<HexCell>& cells, TPoint P, int R);
// The first grey cell within R (the first and last) or R div 2 of P (relative to the grey area), or -1.
int GreyCellAt(const std::vector<HexCell>& cells, TPoint P, int R);

// The cell that shows Color: Cell is -1, -3 or a table index; or -2 with CustomIndex (k > 0 comb cell k - 1,
// k < 0 grey cell -k - 1). Comb colours count only with a custom cell.
struct Match {
    int cell = kNoCell;
    int customIndex = 0;
};
Match CellOfColor(const PopupSettings& s, TColor Color, const std::vector<HexCell>& comb,
                  const std::vector<HexCell>& grey);

// The pop-up's top-left on the screen: below the button (Button in screen coordinates), above it when there
// is no room below, moved left to end at the screen's right, never left of the screen.
TPoint Place(const TRect& Button, TSize Size, const TRect& Screen);

// The button's glyph and caption placement in an area Width by Height.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
struct FacePlacement {
    TPoint glyph;
    TRect text;
};
FacePlacement PlaceFace(int Width, int Height, TSize Glyph, TSize Text, TButtonLayout Layout, int Margin, int Spacing);

} // namespace cpk

using TDropChangingEvent = std::function<void(TObject* Sender, bool& Allowed)>;
using THintEvent = std::function<void(TObject* Sender, int Cell, std::string& Hint)>;
enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };
using cpk::blGlyphBottom;
using cpk::blGlyphLeft;
using cpk::blGlyphRight;
using cpk::blGlyphTop;
using cpk::TButtonLayout;

// The drop-down window of the colour picker button, owned by it.
class TColorPopup {
public:
    explicit TColorPopup(TColorPickerButton* Owner);
    ~TColorPopup();
    TColorPopup(const TColorPopup&) = delete;
    TColorPopup& operator=(const TColorPopup&) = delete;

    QWidget* Widget() const noexcept;
    // Selects the cell that shows Color.
    void SetSelectedColor(TColor Color);
    // Recomputes the layout (after a change of the texts or of the system colours).
    void AdjustLayout();
    // Places the window at the button and shows it.
    void AdjustWindow();
    void Hide();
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

    // Input, in window coordinates (what the window's mouse and key events call).
    void MouseMove(TPoint P, bool LeftDown);
    void MouseDown(TPoint P);
    void MouseUp(TPoint P);
    // An arrow, Enter, Space or Escape; an Alt accelerator as Accel. True when used.
    bool KeyDown(int QtKey, bool Alt, char Accel);
    void Paint(TCanvas& Canvas);
    // Closes without a choice (outside press, focus loss, application deactivation).
    void Cancel();

private:
    friend class TColorPickerButton;
    class PopupWidget;
    void EndSelection(bool Cancelled);
    void SelectCell(int Index);
    void CombTracking(TPoint P);
    void ShowHintAt(TPoint P, bool LeftDown);
    void Measure();
    TColor CustomColor() const;

    TColorPickerButton* button_;
    PopupWidget* widget_ = nullptr;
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
