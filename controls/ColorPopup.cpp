// The colour picker's pop-up: a platform pop-up window painted through its canvas, driven by the mouse and the
// keys, on the geometry of ColorPickerLayout.
#include "controls/ColorPopup.h"

#include "controls/ColorPicker.h"

#include "platform/gui/HintWindow.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SystemFonts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

// Lays the pop-up out at once, so that the layout and the grey row are ready before the first
// paint. AdjustLayout reads the texts and options from Owner, so Owner must be usable at this
// point.
TColorPopup::TColorPopup(TColorPickerButton* Owner) : TPopupWindow(nullptr), button_(Owner)
{
    SetColor(clBtnFace);
    AdjustLayout();
}

TColorPopup::~TColorPopup() = default;

// Tests a point in client coordinates against the pop-up's own size. The right and bottom edges
// count as outside.
bool TColorPopup::Inside(TPoint P) const { return P.X >= 0 && P.Y >= 0 && P.X < Width() && P.Y < Height(); }

// Copies the texts and options from the button on every call, and clamps a negative spacing to 0.
// Texts are measured only when at least one text cell is shown. The larger width and the larger
// height of the two texts are taken, then TextBox grows them. For example, 60 by 13 with margin 2
// becomes 64 by 23.
void TColorPopup::Measure()
{
    defaultText_ = button_->DefaultText();
    customText_ = button_->CustomText();
    settings_.defaultCell = !defaultText_.empty();
    settings_.customCell = !customText_.empty();
    settings_.systemColors = button_->ShowSystemColors();
    settings_.spacing = std::max(button_->PopupSpacing(), 0);
    settings_.text = TSize{0, 0};
    if (settings_.defaultCell || settings_.customCell) {
        TScreenCanvas canvas;
        canvas.Font()->Assign(SystemGeneralFont());
        const TSize d = canvas.TextExtent(defaultText_), c = canvas.TextExtent(customText_);
        settings_.text = cpk::TextBox(TSize{std::max(d.cx, c.cx), std::max(d.cy, c.cy)}, settings_.margin);
    }
}

// The order matters. The settings must be measured before LayOut, and the grey row depends on the
// new radius. The comb is only emptied, so CombCells rebuilds it lazily for the new comb size. A
// custom selection is dropped when the custom cell no longer exists.
void TColorPopup::AdjustLayout()
{
    Measure();
    layout_ = cpk::LayOut(settings_);
    grey_ = cpk::GreyCells(layout_.radius);
    comb_.clear();
    if (!settings_.customCell && selected_ == cpk::kCustomCell)
        selected_ = cpk::kNoCell;
    if (IsOpen())
        AdjustWindow();
}

// An empty comb_ marks the cache as stale. It is rebuilt around a grey centre, using the slider's
// intensity for all three channels. AdjustLayout and the slider clear it.
const std::vector<cpk::HexCell>& TColorPopup::CombCells()
{
    if (comb_.empty())
        comb_ = cpk::CombCells(layout_.combSize, intensity_, intensity_, intensity_);
    return comb_;
}

void TColorPopup::SetSelectedColor(TColor Color)
{
    // Comb colours match only at the current intensity, because the comb is built for that
    // intensity.
    const cpk::Match m = cpk::CellOfColor(settings_, Color, CombCells(), grey_);
    selected_ = m.cell;
    customIndex_ = m.customIndex;
    Invalidate();
}

void TColorPopup::SetSpacing(int Value)
{
    Value = std::max(Value, 0);
    // The new spacing reaches the layout through Measure, which reads PopupSpacing from the
    // button.
    if (settings_.spacing == Value)
        return;
    AdjustLayout();
    Invalidate();
}

void TColorPopup::AdjustWindow()
{
    // The window is taller while the custom cell is selected, because the comb and the slider are
    // shown below the cells.
    const int height = selected_ == cpk::kCustomCell ? layout_.combHeight : layout_.window.Bottom;
    const TSize size{layout_.window.Right, height};
    const TPoint topLeft = button_->ClientToScreen(Point(0, 0));
    const TRect buttonRect = Rect(topLeft.X, topLeft.Y, topLeft.X + button_->Width(), topLeft.Y + button_->Height());
    // Place receives the button's screen rectangle and the work area of its parent. It flips the
    // pop-up above the button or shifts it left so the whole pop-up stays within that area.
    const TPoint at = cpk::Place(buttonRect, size, WorkArea(button_->Parent()));
    PopupAt(Rect(at.X, at.Y, at.X + size.cx, at.Y + size.cy));
}

void TColorPopup::HidePopup()
{
    // The hint is hidden first, so it does not stay on screen after the pop-up closes.
    HideHintText();
    CloseUp();
}

void TColorPopup::Cancel()
{
    // Acts only while the button reports itself dropped down, so a second cancel does nothing.
    if (button_->DroppedDown())
        EndSelection(true);
}

// customIndex_ encodes the custom choice: k > 0 is comb cell k - 1, k < 0 is grey cell -k - 1, and
// 0 is none. For example, -3 gives grey_[2]. An index beyond the current vectors, such as one into
// a cleared comb, gives clNone.
TColor TColorPopup::CustomColor() const
{
    if (customIndex_ > 0 && static_cast<std::size_t>(customIndex_ - 1) < comb_.size())
        return comb_[static_cast<std::size_t>(customIndex_ - 1)].color;
    if (customIndex_ < 0 && static_cast<std::size_t>(-customIndex_ - 1) < grey_.size())
        return grey_[static_cast<std::size_t>(-customIndex_ - 1)].color;
    return clNone;
}

// Every path ends by closing the button's drop-down, including a cancel.
void TColorPopup::EndSelection(bool Cancelled)
{
    if (!Cancelled) {
        if (selected_ >= 0) {
            button_->SetSelectionColor(cpk::ColorTable()[static_cast<std::size_t>(selected_)].color);
        } else if (selected_ == cpk::kCustomCell) {
            // The slider may have cleared comb_, and CustomColor reads comb_ directly, so the comb
            // is rebuilt first. With no custom choice, the pop-up closes without setting a colour.
            CombCells();
            if (customIndex_ != 0)
                button_->SetSelectionColor(CustomColor());
        } else {
            // Any other selection goes here, both the default cell -3 and no cell -1.
            button_->DefaultSelect();
        }
    }
    button_->SetDroppedDown(false);
}

void TColorPopup::SelectCell(int Index)
{
    const bool wasCustom = selected_ == cpk::kCustomCell;
    selected_ = Index;
    // The window is resized only when the custom cell gains or loses the selection, since only
    // that changes its height.
    if ((Index == cpk::kCustomCell) != wasCustom && IsOpen())
        AdjustWindow();
    Invalidate();
}

void TColorPopup::CombTracking(TPoint P)
{
    // tracking_ records which area a drag started in: 1 for the comb, 2 for the grey row, 3 for
    // the slider, 0 for none. The drag stays bound to that area.
    if (selected_ != cpk::kCustomCell)
        return;
    const cpk::PopupLayout& l = layout_;
    // Once a slider drag has started, it continues while X stays within the slider's column, even
    // above or below the slider. The clamp then pins the value to 0 or 1.
    if ((tracking_ == 0 && PtInRect(l.slider, P)) || (tracking_ == 3 && P.X >= l.slider.Left && P.X < l.slider.Right)) {
        tracking_ = 3;
        // The top of the slider gives 1 and the bottom gives 0. For example, with Top 10, Bottom
        // 110 and Y 35, v is 1 - 25/100 = 0.75.
        const double v = 1.0 - double(P.Y - l.slider.Top) / (l.slider.Bottom - l.slider.Top);
        intensity_ = std::clamp(v, 0.0, 1.0);
        // Only the cache is cleared. customIndex_ keeps its position, which then shows the colour
        // at that position for the new intensity.
        comb_.clear();
    } else if (PtInRect(l.grey, P) && (tracking_ == 0 || tracking_ == 2)) {
        tracking_ = 2;
        const int i = cpk::GreyCellAt(grey_, Point(P.X - l.grey.Left, P.Y - l.grey.Top), l.radius);
        if (i >= 0)
            customIndex_ = -(i + 1);
    } else if (PtInRect(l.comb, P) && (tracking_ == 0 || tracking_ == 1)) {
        tracking_ = 1;
        // Comb cell positions are relative to the comb's centre, which sits combSize in from its
        // top-left corner.
        const int i = cpk::CombCellAt(CombCells(), Point(P.X - l.comb.Left - l.combSize, P.Y - l.comb.Top - l.combSize),
                                      l.radius);
        if (i >= 0)
            customIndex_ = i + 1;
    } else {
        // Dragging out of the tracked area clears the custom choice.
        customIndex_ = 0;
    }
    Invalidate();
}

void TColorPopup::MouseMove(TPoint P, bool LeftDown)
{
    int cell = cpk::CellAtPos(settings_, layout_, P);
    if (cell != hover_) {
        hover_ = cell;
        Invalidate();
    }
    // Comb tracking runs only while the left button is down and the pointer is inside the window
    // over no table, default or custom cell.
    if (cell == cpk::kNoCell && Inside(P) && LeftDown)
        CombTracking(P);
    ShowHintAt(P, LeftDown);
}

void TColorPopup::MouseDown(TPoint P)
{
    // A press outside the pop-up cancels it.
    if (!Inside(P)) {
        Cancel();
        return;
    }
    leftDown_ = true;
    const int cell = cpk::CellAtPos(settings_, layout_, P);
    // A press on a cell only highlights it. The choice is taken on release.
    hover_ = cell;
    if (cell == cpk::kNoCell)
        CombTracking(P);
    Invalidate();
}

void TColorPopup::MouseUp(TPoint P)
{
    leftDown_ = false;
    const int cell = cpk::CellAtPos(settings_, layout_, P);
    const int ended = tracking_;
    tracking_ = 0;
    // A release over no cell does nothing unless the custom cell holds a comb or grey choice.
    if (cell == cpk::kNoCell && (selected_ != cpk::kCustomCell || customIndex_ == 0)) {
        Invalidate();
        return;
    }
    // Over no cell the custom cell stays selected (a release after tracking in the comb area).
    if (cell != cpk::kNoCell)
        SelectCell(cell);
    // A drag that ends in the comb or the grey row commits the custom colour. A slider drag leaves
    // the pop-up open.
    if (selected_ == cpk::kCustomCell && (ended == 1 || ended == 2)) {
        EndSelection(false);
        return;
    }
    // Releasing on the custom cell opens the comb and keeps the pop-up open. Any table or default
    // cell commits.
    if (selected_ == cpk::kNoCell || selected_ == cpk::kCustomCell) {
        Invalidate();
        return;
    }
    EndSelection(false);
}

void TColorPopup::KeyDown(WORD& key, TShiftState shift)
{
    // The walk starts from the hovered cell, or else from the selection. With neither, the first
    // arrow key goes to cell 0.
    const int cur = hover_ != cpk::kNoCell ? hover_ : selected_;
    auto walk = [&](cpk::Key k) {
        hover_ = cur == cpk::kNoCell ? 0 : cpk::Walk(settings_, cur, k);
        Invalidate();
    };
    switch (key) {
    case VK_LEFT: walk(cpk::Key::Left); break;
    case VK_RIGHT: walk(cpk::Key::Right); break;
    case VK_UP: walk(cpk::Key::Up); break;
    case VK_DOWN: walk(cpk::Key::Down); break;
    case VK_RETURN:
    case VK_SPACE:
        // Commits the hovered cell. With nothing hovered, this is -1, which EndSelection treats as
        // the default.
        selected_ = hover_;
        EndSelection(false);
        break;
    case VK_ESCAPE: EndSelection(true); break;
    // Unhandled keys go to the base class and keep their value. Handled ones are zeroed at the end
    // of the switch.
    default: TPopupWindow::KeyDown(key, shift); return;
    }
    key = 0;
}

void TColorPopup::WndProc(TMessage& message)
{
    // Dialog characters are checked against the accelerators of the two texts. Unmatched ones are
    // not passed on to the base class.
    if (message.Msg != CM_DIALOGCHAR) {
        TPopupWindow::WndProc(message);
        return;
    }
    const char c = static_cast<char>(message.WParam);
    // The default cell's accelerator commits at once. The custom cell's accelerator only opens the
    // comb, and is ignored while the comb is already open.
    if (settings_.defaultCell && IsAccel(c, defaultText_)) {
        selected_ = cpk::kDefaultCell;
        message.Result = 1;
        EndSelection(false);
    } else if (selected_ != cpk::kCustomCell && settings_.customCell && IsAccel(c, customText_)) {
        message.Result = 1;
        SelectCell(cpk::kCustomCell);
    }
}

void TColorPopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The platform overrides call the base first, then the point-based handlers. Presses and
    // releases are handled for the left button only.
    TPopupWindow::MouseDown(button, shift, x, y);
    if (button == mbLeft)
        MouseDown(Point(x, y));
}

void TColorPopup::MouseMove(TShiftState shift, int x, int y)
{
    TPopupWindow::MouseMove(shift, x, y);
    MouseMove(Point(x, y), shift.Contains(ssLeft));
}

void TColorPopup::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TPopupWindow::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        MouseUp(Point(x, y));
}

void TColorPopup::ShowHintAt(TPoint P, bool LeftDown)
{
    // The hint text depends on the cell kind. A table cell shows its name. The slider and the comb
    // show values with a 5 second timeout. The text cells ask OnHint and fall back to the button's
    // Hint. Empty text hides the hint.
    lastHint_.clear();
    if (!button_->ShowHint())
        return;
    const int cell = cpk::CellAtPos(settings_, layout_, P);
    TRect area = Rect(0, 0, 0, 0);
    int timeout = -1;
    // By default the hint sits 16 pixels below the pointer.
    TPoint at = ClientToScreen(Point(P.X, P.Y + 16));
    if (cell >= 0) {
        lastHint_ = cpk::ColorTable()[static_cast<std::size_t>(cell)].name;
        area = cpk::CellRect(settings_, layout_, cell);
    } else if (cell == cpk::kNoCell) {
        const cpk::PopupLayout& l = layout_;
        char buf[64];
        if (selected_ == cpk::kCustomCell && PtInRect(l.slider, P)) {
            // For example, an intensity of 0.755 gives RoundEven(75.5), which is 76.
            std::snprintf(buf, sizeof buf, "Intensity: %d%%", cpk::RoundEven(100 * intensity_));
            lastHint_ = buf;
            at = ClientToScreen(Point(l.slider.Right, P.Y - 8));
            timeout = 5000;
        } else if (selected_ == cpk::kCustomCell && (PtInRect(l.grey, P) || PtInRect(l.comb, P))) {
            TColor color = clNone;
            // While dragging, the hint shows the chosen colour. Otherwise it shows the cell under
            // the pointer, preferring a grey cell when the pointer is inside the grey area.
            if (LeftDown) {
                color = CustomColor();
            } else {
                const int g = cpk::GreyCellAt(grey_, Point(P.X - l.grey.Left, P.Y - l.grey.Top), l.radius);
                const int c = cpk::CombCellAt(
                    CombCells(), Point(P.X - l.comb.Left - l.combSize, P.Y - l.comb.Top - l.combSize), l.radius);
                if (g >= 0 && PtInRect(l.grey, P))
                    color = grey_[static_cast<std::size_t>(g)].color;
                else if (c >= 0)
                    color = comb_[static_cast<std::size_t>(c)].color;
            }
            if (color != clNone) {
                std::snprintf(buf, sizeof buf, "red: %d, green: %d, blue: %d", GetRValue(color), GetGValue(color),
                              GetBValue(color));
                lastHint_ = buf;
                timeout = 5000;
            }
        } else if (button_->OnHint) {
            button_->OnHint(button_, cpk::kNoCell, lastHint_);
        }
    } else {
        if (button_->OnHint)
            button_->OnHint(button_, cell, lastHint_);
        if (lastHint_.empty())
            lastHint_ = button_->Hint();
        area = cell == cpk::kCustomCell ? layout_.customRect : layout_.defaultRect;
    }
    if (lastHint_.empty()) {
        HideHintText();
        return;
    }
    ShowHintText(at, lastHint_, this, area, timeout);
}

// Background and edge of a cell by its state: selected cells sunken on the highlight colour, the hovered
// one raised (sunken while the left button is down).
void TColorPopup::PaintCellFrame(TCanvas& c, TRect r, int index)
{
    const bool sel = index == selected_, hov = index == hover_;
    // A selected cell keeps its sunken edge while hovered, but then draws on the face colour.
    c.Brush()->SetColor(sel && !hov ? clBtnHighlight : clBtnFace);
    c.FillRect(r);
    if (sel)
        c.DrawEdge(r, EDGE_SUNKEN, BF_RECT);
    else if (hov)
        c.DrawEdge(r, leftDown_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void TColorPopup::PaintCentredText(TCanvas& c, const TRect& r, const std::string& t)
{
    // The hotkey mark is stripped before measuring, so the centring matches the text actually
    // drawn. The clear brush keeps the cell frame visible behind the text.
    const std::string shown = StripHotkey(t);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(r.Left + (r.Right - r.Left - c.TextWidth(shown)) / 2,
              r.Top + (r.Bottom - r.Top - c.TextHeight(shown)) / 2, shown);
    c.Brush()->SetStyle(bsSolid);
}

void TColorPopup::PaintDefaultCell(TCanvas& c)
{
    const int m = settings_.margin;
    TRect r = layout_.defaultRect;
    InflateRect(r, -1, -1);
    PaintCellFrame(c, r, cpk::kDefaultCell);
    TRect inner = layout_.defaultRect;
    // The inner shadow frame is inset m + 1 pixels, for example 3 pixels with margin 2.
    InflateRect(inner, -(m + 1), -(m + 1));
    c.Brush()->SetColor(clBtnShadow);
    c.FrameRect(inner);
    PaintCentredText(c, layout_.defaultRect, defaultText_);
}

// The named colours, and the system colours under an etched line when they are shown.
void TColorPopup::PaintTableCells(TCanvas& c)
{
    const cpk::PopupSettings& s = settings_;
    const int m = s.margin;
    const int last = s.systemColors ? cpk::kNamedCount + cpk::kSystemCount : cpk::kNamedCount;
    for (int i = 0; i < last; ++i) {
        if (i == cpk::kNamedCount) {
            // The line sits below the five rows of named colours (40 / 8 columns), plus the
            // default cell when it is shown. For example, margin 2 with no default cell gives y =
            // 92.
            const int y = 5 * cpk::kBoxSize + m + (s.defaultCell ? layout_.defaultRect.Bottom : 0);
            TRect line = Rect(m + s.spacing, y, Width() - m - s.spacing, y + 2);
            c.DrawEdge(line, EDGE_ETCHED, BF_TOP);
        }
        const TRect r = cpk::CellRect(s, layout_, i);
        PaintCellFrame(c, r, i);
        TRect swatch = r;
        InflateRect(swatch, -(m + 1), -(m + 1));
        c.Pen()->SetColor(clGray);
        c.Brush()->SetColor(cpk::ColorTable()[static_cast<std::size_t>(i)].color);
        c.Rectangle(swatch);
    }
}

// The custom cell under an etched line, with the preview of the comb choice at its right.
void TColorPopup::PaintCustomCell(TCanvas& c)
{
    const cpk::PopupLayout& l = layout_;
    const int m = settings_.margin;
    // The line is 2 pixels high, placed 2m above the custom cell.
    TRect line = Rect(l.customRect.Left, l.customRect.Top - 2 * m, l.customRect.Right, l.customRect.Top - 2 * m + 2);
    c.DrawEdge(line, EDGE_ETCHED, BF_TOP);
    TRect r = l.customRect;
    InflateRect(r, -1, 0);
    PaintCellFrame(c, r, cpk::kCustomCell);
    TRect textRect = l.customRect;
    textRect.Right = l.preview.Left;
    PaintCentredText(c, textRect, customText_);
    // Fills the comb before CustomColor reads it.
    CombCells();
    if (customIndex_ == 0) {
        c.Brush()->SetColor(clBtnShadow);
        c.FrameRect(l.preview);
    } else {
        c.Pen()->SetColor(clGray);
        c.Brush()->SetColor(CustomColor());
        c.Rectangle(l.preview);
    }
}

// The comb's hexagons and the grey row, the choice outlined in exclusive-or white.
void TColorPopup::PaintComb(TCanvas& c)
{
    const cpk::PopupLayout& l = layout_;
    const int C = l.combSize, R = l.radius;
    const auto& comb = CombCells();
    auto greyHexagon = [&](std::size_t i) {
        // The first and last grey hexagons are drawn at twice the radius, matching the larger hit
        // radius in GreyCellAt.
        const bool big = i == 0 || i + 1 == grey_.size();
        return cpk::Hexagon(l.grey.Left + grey_[i].x, l.grey.Top + grey_[i].y, big ? 2 * R : R);
    };
    // Without a pen, neighbouring hexagons meet with no outline.
    c.Pen()->SetStyle(psClear);
    for (const cpk::HexCell& cell : comb) {
        c.Brush()->SetColor(cell.color);
        c.Polygon(cpk::Hexagon(l.comb.Left + C + cell.x, l.comb.Top + C + cell.y, R));
    }
    for (std::size_t i = 0; i < grey_.size(); ++i) {
        c.Brush()->SetColor(grey_[i].color);
        c.Polygon(greyHexagon(i));
    }
    c.Pen()->SetStyle(psSolid);
    if (customIndex_ == 0)
        return;
    c.Pen()->SetColor(clWhite);
    c.Pen()->SetWidth(2);
    // An exclusive-or pen keeps the outline visible over any cell colour. pmCopy is restored
    // afterwards.
    c.Pen()->SetMode(pmXor);
    c.Brush()->SetStyle(bsClear);
    if (customIndex_ > 0) {
        const cpk::HexCell& cell = comb[static_cast<std::size_t>(customIndex_ - 1)];
        c.Polygon(cpk::Hexagon(l.comb.Left + C + cell.x, l.comb.Top + C + cell.y, R));
    } else {
        c.Polygon(greyHexagon(static_cast<std::size_t>(-customIndex_ - 1)));
    }
    c.Pen()->SetMode(pmCopy);
    c.Pen()->SetWidth(1);
    c.Brush()->SetStyle(bsSolid);
}

// The intensity slider, white at the top and black at the bottom, and its marker.
void TColorPopup::PaintSlider(TCanvas& c)
{
    const TRect& slider = layout_.slider;
    // Each row of the slider is one grey line, from 255 at the top to 0 at the bottom. For
    // example, with a height of 101, n is 100 and row 25 gets RoundEven(191.25), which is 191. The
    // n > 0 test avoids dividing by zero.
    const int n = slider.Bottom - slider.Top - 1;
    for (int i = 0; i <= n && n > 0; ++i) {
        const int g = cpk::RoundEven((n - i) * 255.0 / n);
        c.Pen()->SetColor(RGB(g, g, g));
        c.MoveTo(slider.Left, slider.Top + i);
        c.LineTo(slider.Left + 10, slider.Top + i);
    }
    // The marker points left at the row for the current intensity, so 1 is at the top.
    const int tipX = slider.Left + 11, tipY = slider.Top + cpk::RoundEven((1 - intensity_) * n);
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetColor(clBlack);
    c.Polygon(std::vector<TPoint>{Point(tipX, tipY), Point(tipX + 5, tipY - 3), Point(tipX + 5, tipY + 3)});
}

void TColorPopup::Paint()
{
    // Painting goes from the bottom layer up: the background, then the cells, then the comb and
    // slider only while the custom cell is selected, and the raised edge last.
    TCanvas& c = *Canvas();
    const TRect client = Rect(0, 0, Width(), Height());
    {
        TFont font = SystemGeneralFont();
        font.SetColor(clBtnText);
        c.Font()->Assign(font);
    }
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBtnFace);
    c.FillRect(client);
    if (settings_.defaultCell)
        PaintDefaultCell(c);
    PaintTableCells(c);
    if (settings_.customCell)
        PaintCustomCell(c);
    if (selected_ == cpk::kCustomCell) {
        PaintComb(c);
        PaintSlider(c);
    }
    TRect edge = client;
    c.DrawEdge(edge, EDGE_RAISED, BF_RECT);
}
