// Extra controls: panel, bevel, paint box, image, splitter, radio group, speed button, scroll box, spin edit.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/StdCtrls.h"

#include <memory>

class QFrame;
class QGroupBox;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TBitmap;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A container with an optional caption and bevels.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* AOwner);
    TBevelCut BevelOuter() const noexcept { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const noexcept { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    int BevelWidth() const noexcept { return bevelWidth_; }
    void SetBevelWidth(int width);
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment alignment);

protected:
    void Paint() override;

private:
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    TBorderStyle borderStyle_ = bsNone;
    TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel {
public:
    // A click on the panel, or on a windowless control it holds, leaves the keyboard focus where it was.
    explicit TPanel(TComponent* AOwner);
};

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const noexcept { return shape_; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const noexcept { return style_; }
    void SetStyle(TBevelStyle style);

protected:
    void Paint() override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// A control that leaves its painting to OnPaint.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
};

// Shows a bitmap, stretched or centred.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TBitmap* Picture() noexcept { return picture_.get(); }
    bool Stretch() const noexcept { return stretch_; }
    void SetStretch(bool on);
    bool Center() const noexcept { return center_; }
    void SetCenter(bool on);

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> picture_;
    bool stretch_ = false;
    bool center_ = false;
};

// Resizes the aligned control before it (in the direction of its own Align) by dragging.
// A bar that sizes the control on its aligned side by dragging. Pressing finds the control and the largest
// size the parent allows; moving computes the new size (clamped to MinSize..largest, then DoCanResize) and
// shows a line where the bar will be (rsUpdate resizes at once); releasing applies the size, fires OnMoved
// and stops sizing (which fires OnMoved too). Escape during a drag stops it.
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* AOwner);
    ~TSplitter() override;
    int MinSize = 30;
    bool AutoSnap = true;
    TResizeStyle ResizeStyle = rsPattern;
    bool Beveled() const noexcept { return beveled_; }
    void SetBeveled(bool on);
    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;
    // The control the splitter sizes: the first visible, enabled control of the parent that holds the point
    // just outside the bar on its aligned side (a zero-width or zero-height control counts one pixel).
    virtual TControl* FindControl() const;
    bool Sizing() const noexcept { return control_ != nullptr; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint() override;
    // OnCanResize decides; an accepted size at or below MinSize snaps to 0 with AutoSnap.
    virtual bool DoCanResize(int& newSize);
    virtual void StopSizing();
    bool Horizontal() const noexcept { return Align() != alLeft && Align() != alRight; }

private:
    class KeyWatch;
    // The size a drag to (x, y) asks for, clamped to MinSize..the largest size.
    int CalcNewSize(int x, int y) const;
    void ShowLine(int split);
    void HideLine();
    void ApplySize();

    TControl* control_ = nullptr;
    TPoint downPos_;
    int maxSize_ = 0;
    int newSize_ = 0;
    int oldSize_ = 0;
    bool beveled_ = false;
    QWidget* line_ = nullptr;
    std::unique_ptr<KeyWatch> keyWatch_;
};

// The line shown where a dragged border will go: a dark band drawn over its parent's children, that
// mouse events pass through. While it is shown it watches for the end of a drag that never sees its button
// release: the keyboard focus moving (another window, a dialog) or the program losing the active state
// fires OnLost once.
class TDragLine : public TGraphicControl {
public:
    explicit TDragLine(TComponent* AOwner);
    ~TDragLine() override;
    // Shows the line at R in the parent's client coordinates, above the parent's other children.
    void ShowAt(const TRect& R);
    // Hiding the line ends the watch.
    void SetVisible(bool visible) override;
    TNotifyEvent OnLost;

private:
    class Watch;
    void StopWatch();
    std::unique_ptr<Watch> watch_;
};

class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* AOwner);
    ~TRadioGroup() override;
    TStrings* Items() const noexcept { return items_.get(); }
    int ItemIndex() const noexcept { return itemIndex_; }
    void SetItemIndex(int index);
    int Columns() const noexcept { return columns_; }
    void SetColumns(int columns);
    QWidget* ClientWidget() const override;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    void Rebuild();
    QGroupBox* box_;
    std::unique_ptr<TStrings> items_;
    std::vector<std::string> lines_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

// A flat tool-style button; buttons with one GroupIndex under one parent act as radio buttons.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    bool Down() const noexcept { return down_; }
    void SetDown(bool down);
    int GroupIndex() const noexcept { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    bool AllowAllUp = false;
    bool Flat() const noexcept { return flat_; }
    void SetFlat(bool on);
    void Click() override;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QToolButton* button_;
    bool down_ = false;
    int groupIndex_ = 0;
    bool flat_ = false;
};

// A scrolling container: children live on a page that scrolls inside the box.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* AOwner);
    QWidget* ClientWidget() const override;
    // Makes the page as large as the children need.
    void UpdatePage();
    // The visible part of the page.
    int ViewWidth() const;
    int ViewHeight() const;
    // Scroll positions (kept within the bars' ranges).
    int HorzPosition() const;
    void SetHorzPosition(int value);
    int VertPosition() const;
    void SetVertPosition(int value);
    // Both scroll bars shown, or both hidden.
    void SetScrollBarsVisible(bool on);
    bool ScrollBarsVisible() const;

protected:
    void InsertControl(TControl* control) override;

private:
    QScrollArea* area_;
    QWidget* page_;
};

class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent* AOwner);
    int Value() const;
    void SetValue(int value);
    int MinValue() const;
    void SetMinValue(int value);
    int MaxValue() const;
    void SetMaxValue(int value);
    int Increment() const;
    void SetIncrement(int value);
    void SelectAll();
    TNotifyEvent OnChange;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QSpinBox* spin_;
};
