// TPopupWindow: a window that drops down over the others (a colour grid, a chooser) and paints through its
// canvas.
#pragma once

#include "platform/gui/Controls.h"

#include <memory>

// Made hidden and without a parent. While shown it stays on top, takes the mouse and the keys like any
// windowed control (MouseDown, KeyDown, the WM_SYSKEYDOWN of Alt keys through WndProc) and closes itself on
// a press outside it, when the desktop takes it away or when the application is deactivated: then it is
// hidden and Dismissed runs. A press outside it reaches no handler.
class TPopupWindow : public TWinControl {
public:
    explicit TPopupWindow(TComponent* AOwner);
    ~TPopupWindow() override;

    // Valid while Paint runs.
    TCanvas* Canvas() noexcept { return canvas_.get(); }
    // Shows the window at Bounds (screen coordinates) and repaints it.
    void PopupAt(const TRect& Bounds);
    // Hides the window (Dismissed does not run).
    void CloseUp();
    bool IsOpen() const;
    // The working area (without the desktop's panels) of the screen that shows Near, or of the primary
    // screen; a very large area without a screen.
    static TRect WorkArea(const TControl* Near);

protected:
    // The window closed itself (outside press, taken away, application deactivated).
    virtual void Dismissed() {}

private:
    class Watch;
    friend class Watch;
    void Dismiss();
    std::unique_ptr<TCanvas> canvas_;
    Watch* watch_ = nullptr; // owned by the widget; freed first by the destructor
    bool closing_ = false;
};
